/*
 * Checks that Velthorn.exe, run under a private wine prefix, prints its answers where they belong
 * and ends with the expected exit codes. One test starts it through a console parent program on a
 * terminal and looks for whole lines in the terminal text. The other lets the caller capture
 * standard output and error and checks each stream on its own. Each test gets a fresh fixture: a
 * temporary directory holding the wine prefix and its logs.
 */
#include "ConsoleRun.h"
#include "PrivateWinePrefix.h"
#include "TempDirectory.h"
#include "WindowsVelthornApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#if ! defined (VELTHORN_CONSOLE_PARENT) || ! defined (VELTHORN_PROJECT_VERSION)
 #error "the build must name the console program and the version"
#endif

namespace
{
    using windowstest::PrivateWinePrefix;
    using windowstest::WindowsVelthornApp;

    // Bound on every run; a run still going after it comes back without a status, which the tests
    // treat as failure.
    constexpr auto runTimeout = std::chrono::minutes (2);

    class WindowsConsoleTest : public ::testing::Test
    {
    protected:
        // Must stay declared before prefix: members are built in declaration order, and prefix is
        // built from work's path.
        testsupport::TempDirectory work { "velthorn-wine-console-" };
        PrivateWinePrefix prefix { work.path() / "wine", work.path() / "logs" };

        // Velthorn.exe with these arguments, started from a console on a
        // terminal, as a person types it at a command prompt.
        windowstest::ConsoleRun startFromConsole (const std::vector<std::string>& arguments) const
        {
            // Wine runs the console parent, which is given Velthorn.exe's Windows path; the case's
            // arguments follow, so {"--bogus"} ends the command with "--bogus".
            std::vector<std::string> command { PrivateWinePrefix::wineProgram(), VELTHORN_CONSOLE_PARENT,
                                               PrivateWinePrefix::windowsPathOf (WindowsVelthornApp::binary()) };
            command.insert (command.end(), arguments.begin(), arguments.end());
            return windowstest::runOnTerminal (command, prefix.environment(), runTimeout);
        }
    };

    // A windowed program gets no standard handles from the console it is
    // started from; Velthorn.exe's answers still appear there, and the exit
    // code is the Linux app's.
    TEST_F (WindowsConsoleTest, AnswersPrintInTheConsoleVelthornWasStartedFrom)
    {
        struct Case
        {
            std::vector<std::string> arguments;
            int exitCode;
            std::vector<std::string> lines;
        };

        // Exit code 0 for --version and -h, 2 for an unknown option or a stray argument.
        const Case cases[] {
            { { "--version" }, 0, { std::string ("Velthorn ") + VELTHORN_PROJECT_VERSION,
                                    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>." } },
            { { "-h" }, 0, { "Usage: Velthorn [OPTION]",
                             "master volume, played live through an audio interface (ASIO, Windows",
                             "Audio or DirectSound). Choose the devices under File > Audio Settings; the",
                             "choice is kept in %APPDATA%\\Velthorn\\Velthorn.settings.",
                             "To process audio files offline, see velthorn-render --help." } },
            { { "--bogus" }, 2, { "Velthorn: unrecognized option '--bogus'", "Try 'Velthorn --help' for more information." } },
            { { "take.wav" }, 2, { "Velthorn: unexpected argument 'take.wav'" } },
        };

        for (const auto& c : cases)
        {
            // Tags any failure inside this iteration with the case's first argument, so a failing
            // case can be told apart.
            SCOPED_TRACE (c.arguments.front());
            const auto run = startFromConsole (c.arguments);

            // Without a status the run timed out, and the checks below would read an empty
            // optional.
            ASSERT_TRUE (run.status.has_value()) << "still running after " << runTimeout.count() << " minutes:\n" << run.text;
            EXPECT_TRUE (run.status->isExitCode (c.exitCode)) << run.status->describe() << "\n" << run.text;

            // Adding "\n" means each expected text must end a line of the output, not merely
            // appear inside one.
            for (const auto& line : c.lines)
                EXPECT_NE (run.text.find (line + "\n"), std::string::npos) << "no line \"" << line << "\" in:\n" << run.text;
        }
    }

    // Windows text: lines end in CR LF.
    std::string withoutCarriageReturns (std::string text)
    {
        // The erase-remove idiom drops every '\r', so "...\r\n" compares equal to "...\n".
        text.erase (std::remove (text.begin(), text.end(), '\r'), text.end());
        return text;
    }

    // Given somewhere to print by the caller (a file, a pipe), Velthorn.exe
    // prints there and not on a console.
    TEST_F (WindowsConsoleTest, AnswersGoWhereTheCallerRedirectedThem)
    {
        auto version = prefix.run ({ WindowsVelthornApp::binary().string(), "--version" }, runTimeout);
        version.standardOutput = withoutCarriageReturns (version.standardOutput);
        ASSERT_TRUE (version.succeeded()) << version.describe();
        // An rfind starting at position 0 can only match there, so this checks that standard
        // output begins with the version line.
        EXPECT_EQ (version.standardOutput.rfind (std::string ("Velthorn ") + VELTHORN_PROJECT_VERSION + "\n", 0), 0u)
            << version.describe();
        EXPECT_EQ (version.standardError, "");

        auto refused = prefix.run ({ WindowsVelthornApp::binary().string(), "--bogus" }, runTimeout);
        refused.standardError = withoutCarriageReturns (refused.standardError);
        ASSERT_TRUE (refused.status.has_value()) << refused.describe();
        EXPECT_TRUE (refused.status->isExitCode (2)) << refused.describe();
        // A refused option must print nothing on standard output; its message goes to standard
        // error alone.
        EXPECT_EQ (refused.standardOutput, "");
        EXPECT_EQ (refused.standardError.rfind ("Velthorn: unrecognized option '--bogus'\n", 0), 0u) << refused.describe();
    }
}
