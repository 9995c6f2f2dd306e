/*
 * Runs a command-line tool as a child process and waits for it until a deadline, stopping it if it
 * is still running then. Its exit status, output and command line go into a ToolResult, whose
 * describe() turns them into one failure message.
 */
#include "ToolRun.h"

#include "Polling.h"
#include "Process.h"

#include <atomic>
#include <filesystem>

namespace e2e
{
    std::string ToolResult::describe() const
    {
        return "`" + commandLine + "` "
               + (status.has_value() ? "ended with " + status->describe() : std::string ("did not finish in time"))
               + "\nstdout: " + standardOutput + "\nstderr: " + standardError;
    }

    ToolResult runTool (const std::vector<std::string>& arguments, const testsupport::Environment& environment,
                        const std::filesystem::path& logDirectory,
                        std::chrono::milliseconds timeout)
    {
        // Each run gets log files of its own, so a failure shows its own output.
        static std::atomic<int> runCounter { 0 };
        // Precondition: arguments is not empty; "/usr/bin/xdotool" gives "xdotool" for the label.
        const auto name = std::filesystem::path (arguments.front()).filename().string();

        testsupport::ProcessSpec spec;
        // If the third run overall is an xdotool run, its label is "tool-3-xdotool".
        spec.label = "tool-" + std::to_string (++runCounter) + "-" + name;
        spec.arguments = arguments;
        spec.environment = environment;
        spec.logDirectory = logDirectory / "tools";

        ToolResult result;

        for (const auto& argument : arguments)
            result.commandLine += (result.commandLine.empty() ? "" : " ") + argument;

        testsupport::Process process (spec);
        result.status = process.waitForExit (timeout);

        // The output is read only after the process has ended or been stopped, so a run that timed
        // out still reports what it printed.
        if (! result.status.has_value())
            process.stop();

        result.standardOutput = process.standardOutput();
        result.standardError = process.standardError();
        return result;
    }
}
