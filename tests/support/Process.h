#pragma once

#include "ExitStatus.h"
#include "ProcessSpec.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace testsupport
{
    // One child process, owned: it is stopped by its own process id (SIGTERM,
    // then SIGKILL) and reaped when this object goes, also when a test fails or
    // throws. Should the test process itself die, the child gets SIGTERM from
    // the kernel (parent-death signal), so nothing outlives a crashed test.
    // This is the one way the tests start a program; what a family adds (a
    // server's readiness, wine's prefix) is built on it.
    //
    // Everything here runs on the thread that created the object (the kernel
    // ties the parent-death signal to that thread).
    class Process final
    {
    public:
        // Test thread: starts the process; throws std::runtime_error when the
        // program cannot be found or executed, or its working folder entered.
        explicit Process (ProcessSpec spec);
        // Test thread: stop() if still running.
        ~Process();

        Process (const Process&) = delete;
        Process& operator= (const Process&) = delete;

        // Test thread.
        pid_t pid() const noexcept { return childPid; }
        // Test thread.
        const std::string& label() const noexcept { return spec.label; }

        // Test thread: false once the process has ended (it is then reaped).
        bool isRunning();

        // Test thread: waits up to timeout for the process to end by itself.
        std::optional<ExitStatus> waitForExit (std::chrono::milliseconds timeout);

        // Test thread: waits as long as it takes for the process to end by
        // itself (for programs that end on their own, under CTest's timeout).
        ExitStatus waitForExit();

        // Test thread: with stderr on a pipe, reads it until `text` has
        // appeared (true), the pipe has closed or the timeout has passed
        // (false). Without a timeout, waits as long as it takes.
        bool waitForStandardError (const std::string& text,
                                   std::optional<std::chrono::milliseconds> timeout = std::nullopt);

        // Test thread: sends the signal; harmless when it has ended already.
        void sendSignal (int signalNumber);

        // Test thread: SIGTERM, up to gracePeriod for it to end, then SIGKILL.
        // Returns how it ended; harmless when it has ended already.
        ExitStatus stop (std::chrono::milliseconds gracePeriod = std::chrono::seconds (10));

        // Test thread: SIGKILL at once, as a crash or `kill -9` ends it, with
        // no chance to say goodbye. Returns how it ended.
        ExitStatus kill();

        // Test thread: how it ended, if it has ended and been reaped.
        std::optional<ExitStatus> exitStatus() const noexcept { return status; }

        // Test thread: everything the process wrote so far.
        std::string standardOutput() const;
        // Test thread: likewise; through a pipe, what has been read from it so
        // far (all of it once a wait has seen the process end).
        std::string standardError() const;

        // Test thread: label, pid, state and both logs, for failure messages.
        std::string report() const;

    private:
        bool reap (bool block);
        std::optional<ExitStatus> waitUntil (std::optional<std::chrono::steady_clock::time_point> deadline);
        void readStandardErrorPipe();

        ProcessSpec spec;
        pid_t childPid = -1;
        std::optional<ExitStatus> status;
        // Where stdout and stderr went: files this object holds open (named
        // log files or unnamed temporary ones), or for stderr a pipe.
        int outputFd = -1, errorFd = -1, errorPipe = -1;
        std::string errorText;
    };
}
