#pragma once

#include "Process.h"
#include "RenderTestSupport.h"

#include <string>
#include <vector>

namespace rendertest
{
    // A velthorn-render that is still running, with its stderr on a pipe:
    // for the tests that interrupt a render and look at what it left.
    // Test thread only.
    class RunningRenderer final
    {
    public:
        // Test thread: starts it in `workingDirectory`.
        RunningRenderer (const std::vector<std::string>& arguments, const std::string& workingDirectory);
        // Test thread: kills it (SIGKILL) if it still runs.
        ~RunningRenderer();

        RunningRenderer (const RunningRenderer&) = delete;
        RunningRenderer& operator= (const RunningRenderer&) = delete;

        // Test thread: blocks until `text` has appeared on stderr (true) or
        // stderr closed.
        bool waitForStderr (const std::string& text);

        // Test thread.
        void sendSignal (int signalNumber);

        // Test thread: waits for it to end.
        RunResult wait();

    private:
        testsupport::Process process;
    };
}
