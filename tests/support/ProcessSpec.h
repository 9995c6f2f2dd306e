#pragma once

#include "Environment.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport
{
    // What to start, how it starts and where its output goes.
    struct ProcessSpec final
    {
        // One limit the child starts with: setrlimit (resource) with the soft
        // and the hard limit both at value.
        struct ResourceLimit final
        {
            int resource = 0;       // RLIMIT_FSIZE, RLIMIT_AS, RLIMIT_CORE ...
            int64_t value = 0;
        };

        // Names the log files and every message about the process.
        std::string label;
        // arguments[0] is the program; without a slash it is looked up on the
        // PATH of `environment`.
        std::vector<std::string> arguments;
        // The child's whole environment.
        Environment environment = Environment::minimal();
        // The folder it starts in; empty: this process's own.
        std::filesystem::path workingDirectory;
        // stdout and stderr go to <logDirectory>/<label>.stdout and .stderr,
        // which stay for a person to read after the run. Empty: to unnamed
        // temporary files that go with the Process (files, not pipes: a pipe
        // could fill up while the test waits for the process to end).
        std::filesystem::path logDirectory;
        // stderr on a pipe instead, read as it comes, so that a test can wait
        // for a message (Process::waitForStandardError).
        bool standardErrorThroughPipe = false;
        // Fed to stdin through a pipe, written whole before the program
        // starts, as `cat FILE | program` would; at most what a pipe holds
        // (64 KiB). Empty: stdin is /dev/null.
        std::string standardInput;
        // Signals the child starts with ignored (SIGXFSZ, so that writes past
        // a file size limit fail with EFBIG as on a full disk). Every other
        // signal starts at its default action and none blocked, as a shell
        // starts a program, whatever the test runner left ignored.
        std::vector<int> ignoredSignals;
        std::vector<ResourceLimit> resourceLimits;
        // A descriptor of this process to hand to the child as its fd 3
        // (Xvfb's -displayfd), or -1.
        int descriptorForChildFd3 = -1;
    };
}
