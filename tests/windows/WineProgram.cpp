/*
 * Runs Windows programs under wine for the tests. winePrefix() takes the prefix from
 * VELTHORN_WINEPREFIX when that is set and not empty. Otherwise, on its first call, it makes a
 * temporary folder and has the prefix script turn it into a prefix, which the same script removes
 * when the program exits. wineProgramSpec() builds the command line (wine, then the program, then
 * its arguments) and the environment: the test's own, without display variables, with wine's
 * settings, then the caller's entries. runUnderWine() starts that spec and waits, and both
 * renderer helpers go through it with the renderer binary.
 */
#include "WineProgram.h"

#include "Process.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace wintest
{
    namespace
    {
        // The script gets the action, the prefix folder and the wine binary. Any exit other than
        // code 0 throws, carrying the script's report.
        void runScript (const std::string& action, const std::string& prefix)
        {
            testsupport::ProcessSpec spec;
            spec.label = "wine-prefix-" + action;
            spec.arguments = { VELTHORN_WINE_PREFIX_SCRIPT, action, prefix, VELTHORN_WINE };
            spec.environment = testsupport::Environment::inherited();
            testsupport::Process script (spec);

            if (! script.waitForExit().isExitCode (0))
                throw std::runtime_error ("cannot " + action + " a wine prefix in " + prefix + ":\n" + script.report());
        }

        // Owns a temporary folder made into a wine prefix for the life of the test program.
        struct OwnPrefix
        {
            std::string path;

            OwnPrefix()
            {
                // mkdtemp replaces the six X's in place, so the name must be a writable array and
                // not a string literal.
                char name[] = "/tmp/velthorn-wine-XXXXXX";

                if (::mkdtemp (name) == nullptr)
                    throw std::runtime_error ("mkdtemp failed");

                path = name;
                // If creating the prefix throws, the constructor throws too. The destructor then
                // never runs, so a failed prefix is not removed.
                runScript ("create", path);
            }

            // An exception escaping a destructor would call std::terminate at program exit, so a
            // failed removal is swallowed here.
            ~OwnPrefix()
            {
                try
                {
                    runScript ("remove", path);
                }
                catch (const std::exception&)
                {
                    // Left behind in /tmp; nothing to fail at exit.
                }
            }
        };
    }

    std::string winePrefix()
    {
        // A set but empty variable counts as unset. When the variable is given, no prefix of our
        // own is ever made.
        if (const auto* const given = std::getenv ("VELTHORN_WINEPREFIX"); given != nullptr && *given != '\0')
            return given;

        // Removed when the program exits, after every test.
        static const OwnPrefix own;
        // Made on the first call without the variable, and the same path is returned after that.
        // If its construction throws, the next call tries again, as the language does for
        // function-local statics.
        return own.path;
    }

    testsupport::ProcessSpec wineProgramSpec (const std::string& program, const std::vector<std::string>& arguments,
                                              const std::string& workingDirectory,
                                              const std::vector<std::string>& environment)
    {
        testsupport::ProcessSpec spec;
        spec.label = "wine";
        spec.arguments = { VELTHORN_WINE, program };
        spec.arguments.insert (spec.arguments.end(), arguments.begin(), arguments.end());
        spec.workingDirectory = workingDirectory;
        // Removing DISPLAY and WAYLAND_DISPLAY keeps wine off any display. WINEDEBUG=-all silences
        // wine's own messages on standard error.
        spec.environment = testsupport::Environment::inherited()
                               .unset ("DISPLAY")
                               .unset ("WAYLAND_DISPLAY")
                               .set ("WINEPREFIX", winePrefix())
                               .set ("WINEDEBUG", "-all")
                               // No offer to download Mono or Gecko, should the prefix be updated.
                               .set ("WINEDLLOVERRIDES", "mscoree,mshtml=");

        // The caller's entries come after the defaults, so for a name such as WINEDEBUG theirs is
        // the value set last. Each entry is split at its first '=': "A=b=c" sets A to "b=c", and
        // "FOO" with no '=' sets FOO to an empty value.
        for (const auto& variable : environment)
        {
            const auto equals = variable.find ('=');
            spec.environment.set (variable.substr (0, equals),
                                  equals == std::string::npos ? std::string() : variable.substr (equals + 1));
        }

        return spec;
    }

    rendertest::RunResult runUnderWine (const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& workingDirectory, const std::vector<std::string>& environment)
    {
        testsupport::Process wine (wineProgramSpec (program, arguments, workingDirectory, environment));
        return rendertest::finishedRun (wine);
    }

    rendertest::RunResult runWindowsRenderer (const std::vector<std::string>& arguments, const std::string& workingDirectory)
    {
        // Passes no extra environment, so wine's messages stay off.
        return runUnderWine (VELTHORN_WINDOWS_RENDER_BINARY, arguments, workingDirectory);
    }

    rendertest::RunResult runWindowsRendererShowingWineErrors (const std::vector<std::string>& arguments,
                                                               const std::string& workingDirectory)
    {
        // WINEDEBUG=err+all is set after the default -all, so wine's error messages reach the
        // captured standard error.
        return runUnderWine (VELTHORN_WINDOWS_RENDER_BINARY, arguments, workingDirectory, { "WINEDEBUG=err+all" });
    }
}
