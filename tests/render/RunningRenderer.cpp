/*
 * Starts the renderer binary as a testsupport::Process and passes waiting, signalling and reaping
 * straight through to it. The spec puts the binary first, then the test's arguments, and runs it
 * in the given folder with the whole inherited environment. Standard error goes to a pipe and core
 * files are switched off.
 */
#include "RunningRenderer.h"

#include "BuildPaths.h"

#include <sys/resource.h>

namespace rendertest
{
    namespace
    {
        testsupport::ProcessSpec rendererSpec (const std::vector<std::string>& arguments, const std::string& workingDirectory)
        {
            testsupport::ProcessSpec spec;
            spec.label = "velthorn-render";
            spec.arguments.push_back (testsupport::rendererBinary().string());
            spec.arguments.insert (spec.arguments.end(), arguments.begin(), arguments.end());
            spec.environment = testsupport::Environment::inherited();
            spec.workingDirectory = workingDirectory;
            // Needed by waitForStderr: Process::waitForStandardError throws a logic_error when
            // standard error is not on a pipe.
            spec.standardErrorThroughPipe = true;
            // Signals that dump core by default must not leave a core file
            // in the folder the test inspects.
            spec.resourceLimits.push_back ({ RLIMIT_CORE, 0 });
            return spec;
        }
    }

    RunningRenderer::RunningRenderer (const std::vector<std::string>& arguments, const std::string& workingDirectory)
        : process (rendererSpec (arguments, workingDirectory))
    {
    }

    RunningRenderer::~RunningRenderer()
    {
        // Process::kill only signals a child that has not been reaped yet, so after wait() this
        // just returns the stored status.
        process.kill();
    }

    bool RunningRenderer::waitForStderr (const std::string& text)
    {
        return process.waitForStandardError (text);
    }

    void RunningRenderer::sendSignal (int signalNumber)
    {
        process.sendSignal (signalNumber);
    }

    RunResult RunningRenderer::wait()
    {
        return finishedRun (process);
    }
}
