/*
 * Builds a testsupport::Process from wineProgramSpec with stderr forced onto a pipe, then passes
 * each test action (waiting for stderr text, sending SIGINT, collecting the result) through to
 * that process. The destructor's kill ends a run the test never waited for.
 */
#include "RunningUnderWine.h"

#include "WineProgram.h"

#include <csignal>

namespace wintest
{
    namespace
    {
        testsupport::ProcessSpec withStderrOnPipe (testsupport::ProcessSpec spec)
        {
            // waitForStderr and wait read stderr through this pipe.
            spec.standardErrorThroughPipe = true;
            return spec;
        }
    }

    RunningUnderWine::RunningUnderWine (const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& workingDirectory, const std::vector<std::string>& environment)
        : process (withStderrOnPipe (wineProgramSpec (program, arguments, workingDirectory, environment)))
    {
    }

    RunningUnderWine::~RunningUnderWine()
    {
        process.kill();
    }

    bool RunningUnderWine::waitForStderr (const std::string& text)
    {
        return process.waitForStandardError (text);
    }

    void RunningUnderWine::pressControlC()
    {
        process.sendSignal (SIGINT);
    }

    rendertest::RunResult RunningUnderWine::wait()
    {
        // finishedRun gives the same RunResult shape the Linux renderer's runs produce.
        return rendertest::finishedRun (process);
    }
}
