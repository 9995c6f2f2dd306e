#pragma once

#include "Process.h"
#include "RenderTestSupport.h"

#include <string>
#include <vector>

namespace wintest
{
    // A Windows program that is still running under wine (see
    // WineProgram.h), with its stderr on a pipe. Test thread only.
    class RunningUnderWine final
    {
    public:
        // Test thread: starts it in `workingDirectory`.
        RunningUnderWine (const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingDirectory, const std::vector<std::string>& environment = {});
        // Test thread: kills it (SIGKILL) if it still runs.
        ~RunningUnderWine();

        RunningUnderWine (const RunningUnderWine&) = delete;
        RunningUnderWine& operator= (const RunningUnderWine&) = delete;

        // Test thread: blocks until `text` has appeared on stderr (true) or
        // stderr closed.
        bool waitForStderr (const std::string& text);

        // Test thread: what a console's Ctrl+C is to a program under wine:
        // SIGINT to its process, which wine hands to the console control
        // handlers.
        void pressControlC();

        // Test thread: waits for it to end. What is in the pipe then is
        // taken, not read to its end: a wine server the program started may
        // hold it open for a while after.
        rendertest::RunResult wait();

    private:
        testsupport::Process process;
    };
}
