/*
 * Builds a child's environment as a map from name to value, starting either from a small fixed set
 * or from a copy of this process's environ. It is then edited with set and unset, and toStrings
 * flattens it into sorted "NAME=value" entries for execve.
 */
#include "Environment.h"

#include <cstdlib>

extern char** environ;

namespace testsupport
{
    Environment Environment::minimal()
    {
        Environment environment;

        const char* const path = std::getenv ("PATH");
        // With PATH unset, a standard search list stands in so that Process can still find
        // programs by name.
        environment.set ("PATH", path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
        environment.set ("LANG", "C.UTF-8");

        if (const char* const tmp = std::getenv ("TMPDIR"))
            environment.set ("TMPDIR", tmp);

        return environment;
    }

    Environment Environment::inherited()
    {
        Environment environment;

        for (auto** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string variable (*entry);
            const auto equals = variable.find ('=');

            // Entries without '=' are skipped, and only the first '=' splits, so "A=b=c" sets A to
            // "b=c"; a later duplicate name replaces an earlier one.
            if (equals != std::string::npos)
                environment.set (variable.substr (0, equals), variable.substr (equals + 1));
        }

        return environment;
    }

    Environment& Environment::set (const std::string& name, const std::string& value)
    {
        variables[name] = value;
        return *this;
    }

    Environment& Environment::unset (const std::string& name)
    {
        variables.erase (name);
        return *this;
    }

    std::string Environment::get (const std::string& name) const
    {
        const auto found = variables.find (name);
        return found != variables.end() ? found->second : std::string();
    }

    std::vector<std::string> Environment::toStrings() const
    {
        std::vector<std::string> result;
        result.reserve (variables.size());

        for (const auto& [name, value] : variables)
            result.push_back (name + "=" + value);

        return result;
    }
}
