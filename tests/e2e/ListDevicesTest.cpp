#include "E2eTest.h"
#include "ToolRun.h"

#include <filesystem>
#include <fstream>

namespace
{
    namespace fs = std::filesystem;

    struct ListCase
    {
        std::string label;
        bool jackServerRuns;
        std::string expected;   // the whole of standard output
    };

    void PrintTo (const ListCase& c, std::ostream* os)
    {
        *os << c.label;
    }

    class ListDevicesTest : public e2e::E2eTest,
                            public ::testing::WithParamInterface<ListCase>
    {
    };

    // `Velthorn --list-devices` on a machine with no sound card (ALSA given
    // an empty configuration) and a JACK server of the test's own, running or
    // not: every device type the app offers is listed, in Audio Settings'
    // order, with the devices it finds, and the app ends with status 0. It
    // needs no display, and it neither opens a device (the server has no
    // client but the test's afterwards) nor writes the settings file.
    TEST_P (ListDevicesTest, PrintsEveryDeviceTypeWithItsDevicesAndEndsWithZeroWithoutADisplay)
    {
        const auto alsaConfig = logDirectory() / "alsa-without-devices.conf";
        std::ofstream (alsaConfig).flush();

        auto serverName = e2e::JackServer::uniqueServerName();

        if (GetParam().jackServerRuns)
            serverName = startJack().name();

        const auto environment = testsupport::Environment::minimal()
                                     .set ("HOME", home().string())
                                     .set ("JACK_DEFAULT_SERVER", serverName)
                                     .set ("JACK_NO_START_SERVER", "1")
                                     .set ("ALSA_CONFIG_PATH", alsaConfig.string());

        const auto result = e2e::runTool ({ testsupport::velthornBinary().string(), "--list-devices" },
                                          environment, logDirectory(), testsupport::toolTimeout);

        ASSERT_TRUE (result.status.has_value()) << "the app was still running\n" << result.describe();
        EXPECT_TRUE (result.status->isExitCode (0)) << result.describe();
        EXPECT_EQ (result.standardOutput, GetParam().expected) << result.describe();
        EXPECT_FALSE (fs::exists (e2e::VelthornApp::settingsFileIn (home()))) << "the listing wrote the settings file";
    }

    INSTANTIATE_TEST_SUITE_P (
        ListDevices, ListDevicesTest,
        ::testing::Values (
            // The dummy server's system ports are JACK's one device, for input and output.
            ListCase { "WithAJackServer", true, "ALSA\n  no devices\nJACK\n  input: system\n  output: system\n" },
            ListCase { "WithoutAJackServer", false, "ALSA\n  no devices\nJACK\n  no devices\n" }),
        [] (const auto& info) { return info.param.label; });
}
