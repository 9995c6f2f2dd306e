#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport
{
    // A fresh private directory under the system temp folder, removed with
    // everything in it when this object goes. Test thread only.
    class TempDirectory final
    {
    public:
        // Test thread: creates <tmp>/<prefix>XXXXXX.
        explicit TempDirectory (const std::string& prefix = "velthorn-test-");
        // Test thread: removes the directory tree.
        ~TempDirectory();

        TempDirectory (const TempDirectory&) = delete;
        TempDirectory& operator= (const TempDirectory&) = delete;

        // Any thread.
        const std::filesystem::path& path() const noexcept { return directory; }

        // Any thread: <directory>/<name>, as the file helpers of the
        // renderer's tests take it.
        std::string path (const std::string& name) const;

        // Any thread: the directory, likewise.
        std::string root() const { return directory.string(); }

        // Test thread: names of the entries, hidden ones included, sorted.
        std::vector<std::string> entries() const;

    private:
        std::filesystem::path directory;
    };
}
