/*
 * Checks that the app, started with no usable display, fails in a set way: exit status 1, a
 * message on standard error that starts with a fixed phrase and names the reason, and nothing on
 * standard output. It also checks that the saved settings keep their bytes and modification time,
 * and that no other file appears beside them. Each run also has no sound card and no JACK server.
 * Four cases cover DISPLAY unset, DISPLAY empty, a number that no server answers on, and a
 * malformed value.
 */
#include "E2eTest.h"
#include "ToolRun.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace
{
    namespace fs = std::filesystem;

    // ":N" for the first N from 900 up with neither an X socket nor a lock
    // file: no X server answers there. (Xvfb -displayfd takes the lowest
    // free numbers, far below.)
    std::string displayNobodyServes()
    {
        // The loop has no upper bound and returns the first free number it finds.
        for (int number = 900;; ++number)
        {
            const auto n = std::to_string (number);

            // Both the socket and the lock file must be absent, because either one can mean that a
            // server holds the number.
            if (! fs::exists ("/tmp/.X11-unix/X" + n) && ! fs::exists ("/tmp/.X" + n + "-lock"))
                return ":" + n;
        }
    }

    std::string contentOf (const fs::path& file)
    {
        // Binary mode reads the bytes exactly as stored, so the comparison with the written text
        // is byte for byte.
        std::ifstream in (file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    struct DisplayCase
    {
        std::string label;
        std::optional<std::string> display;   // unset when empty
        std::string reason;                   // what the message must say
    };

    // Lets the test framework show a case by its label instead of dumping the struct's bytes.
    void PrintTo (const DisplayCase& c, std::ostream* os)
    {
        *os << c.label;
    }

    class NoDisplayTest : public e2e::E2eTest,
                          public ::testing::WithParamInterface<DisplayCase>
    {
    };

    TEST_P (NoDisplayTest, TheAppSaysWhyEndsWithStatus1AndLeavesItsSettingsAlone)
    {
        // A saved setup the app must neither rewrite nor lose.
        const std::string settings =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
            "  <VALUE name=\"audioDeviceState\">\n"
            "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"/>\n"
            "  </VALUE>\n</PROPERTIES>\n";
        writeSettingsFile (settings);
        const auto settingsFile = e2e::VelthornApp::settingsFileIn (home());
        // The time is taken before the run, so a rewrite with the same content still shows up as a
        // new timestamp.
        const auto writtenAt = fs::last_write_time (settingsFile);

        // No sound card and no JACK server either, as on a headless server.
        const auto alsaConfig = logDirectory() / "alsa-without-devices.conf";
        // The temporary stream creates an empty file, which gives ALSA a configuration with no
        // devices in it.
        std::ofstream (alsaConfig).flush();

        auto environment = testsupport::Environment::minimal()
                               .set ("HOME", home().string())
                               .set ("JACK_DEFAULT_SERVER", e2e::JackServer::uniqueServerName())
                               .set ("ALSA_CONFIG_PATH", alsaConfig.string());

        // The unset case depends on DISPLAY being left out of the minimal environment.
        if (GetParam().display.has_value())
            environment.set ("DISPLAY", *GetParam().display);

        // The status is empty when the app is still running at the timeout, which the next
        // assertion reports.
        const auto result = e2e::runTool ({ testsupport::velthornBinary().string() }, environment, logDirectory(), testsupport::toolTimeout);

        ASSERT_TRUE (result.status.has_value()) << "the app was still running\n" << result.describe();
        EXPECT_TRUE (result.status->isExitCode (1)) << result.describe();
        // rfind with start position 0 matches only at the beginning, so this checks the message's
        // prefix.
        EXPECT_EQ (result.standardError.rfind ("Velthorn: cannot open display", 0), 0u) << result.describe();
        EXPECT_NE (result.standardError.find (GetParam().reason), std::string::npos) << result.describe();
        EXPECT_EQ (result.standardOutput, "");

        EXPECT_EQ (contentOf (settingsFile), settings);
        EXPECT_EQ (fs::last_write_time (settingsFile), writtenAt);
        // Exactly one entry in the settings directory means no backup, lock or temporary file was
        // left behind.
        EXPECT_EQ (std::distance (fs::directory_iterator (settingsFile.parent_path()), fs::directory_iterator()), 1)
            << "nothing beside the settings file";
    }

    // Each label becomes the instance's test name, such as Displays/NoDisplayTest.unset/0.
    INSTANTIATE_TEST_SUITE_P (
        Displays, NoDisplayTest,
        ::testing::Values (DisplayCase { "unset", std::nullopt, "DISPLAY is not set" },
                           DisplayCase { "empty", std::string(), "DISPLAY is not set" },
                           DisplayCase { "nobody_there", displayNobodyServes(), "\"" + displayNobodyServes() + "\"" },
                           DisplayCase { "malformed", std::string ("no-display-here"), "\"no-display-here\"" }),
        [] (const ::testing::TestParamInfo<DisplayCase>& info) { return info.param.label; });
}
