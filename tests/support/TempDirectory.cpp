/*
 * Creates a uniquely named directory with mkdtemp, removes its whole tree on destruction, and
 * hands out paths inside it and a sorted listing of its entries.
 */
#include "TempDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace testsupport
{
    TempDirectory::TempDirectory (const std::string& prefix)
    {
        const auto pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
        // pattern.
        std::vector<char> buffer (pattern.begin(), pattern.end());
        buffer.push_back ('\0');

        if (::mkdtemp (buffer.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary directory from " + pattern + ": "
                                      + std::strerror (errno));

        directory = buffer.data();
    }

    TempDirectory::~TempDirectory()
    {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing; anything that fails to go is
        // left behind without notice.
        std::filesystem::remove_all (directory, ignored);
    }

    std::string TempDirectory::path (const std::string& name) const
    {
        return directory.string() + "/" + name;
    }

    std::vector<std::string> TempDirectory::entries() const
    {
        std::vector<std::string> names;

        // directory_iterator skips . and .. and throws filesystem_error if the directory cannot be
        // read.
        for (const auto& entry : std::filesystem::directory_iterator (directory))
            names.push_back (entry.path().filename().string());

        // Sorting makes the listing independent of the order the file system returns entries in.
        std::sort (names.begin(), names.end());
        return names;
    }
}
