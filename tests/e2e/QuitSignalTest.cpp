/*
 * Sends SIGTERM, and then SIGHUP, to the app running on JACK while an audio device change is still
 * pending, and checks that the app ends as it does on Quit. First the test opens File, then Audio
 * Settings, unticks the second input and waits for that input's connection to drop. The settings
 * file must still hold no device setup at that point. After the signal, the app must exit with
 * status 0 within the shutdown timeout, its JACK ports must be gone while the server keeps
 * serving, and the saved setup must list one input channel.
 */
#include "E2eTest.h"
#include "JackClientNamesLock.h"
#include "MainPanelLayout.h"
#include "Polling.h"
#include "PopupMenuWindow.h"
#include "SettingsFile.h"
#include "ToolRun.h"

#include <csignal>
#include <string>

namespace
{
    using Row = e2e::PopupMenuWindow::Row;

    // Audio Settings is the first entry of the File menu.
    constexpr int audioSettingsItem = 0;
    // The dialog's content width, used when the dialog is wrapped as an AppWindow.
    constexpr int audioSettingsWidth = 600;

    // In the device dialog for this JACK server, the tick box of the second
    // input channel (capture_2); see FileMenuTest.
    constexpr e2e::Point secondInputTick { 225, 202 };

    struct QuitSignal
    {
        int number;
        const char* name;
    };

    // Names each instance after its signal, such as
    // Signals/QuitSignalTest.EndsTheApp...SavingThePendingSetup/SIGTERM.
    std::string nameOf (const ::testing::TestParamInfo<QuitSignal>& info)
    {
        return info.param.name;
    }

    class QuitSignalTest : public e2e::E2eTest,
                           public ::testing::WithParamInterface<QuitSignal>
    {
    protected:
        // Test thread: opens File -> Audio Settings and returns the dialog.
        e2e::AppWindow openAudioSettings (const e2e::AppWindow& window)
        {
            const auto pid = launchedApp().process().pid();
            window.clickContent (e2e::panel::fileButton.centre());
            e2e::PopupMenuWindow::waitFor (window.xdotool(), pid, { Row::item, Row::item, Row::separator, Row::item },
                                           testsupport::startupTimeout)
                .choose (audioSettingsItem, window.id(), testsupport::startupTimeout);

            // The anchored pattern matches only a window whose title is exactly "Audio Settings".
            const auto id = window.xdotool().waitForVisibleWindow (pid, "^Audio Settings$", testsupport::startupTimeout);
            if (! id.has_value())
                throw std::runtime_error ("no Audio Settings dialog appeared\n" + launchedApp().process().report());

            const auto main = window.layout();
            const auto g = window.xdotool().geometry (*id);
            // The content height is the outer height minus two borders and one title bar, taken
            // from the main window's decorations.
            const e2e::AppWindow dialog { window.xdotool(), *id, audioSettingsWidth, g.height - 2 * main.border - main.titleBarHeight };

            // Its controls take clicks once it shows them.
            if (! dialog.waitUntilDrawn (testsupport::startupTimeout))
                throw std::runtime_error ("the Audio Settings dialog was mapped but not painted\n" + launchedApp().process().report());

            return dialog;
        }
    };

    TEST_P (QuitSignalTest, EndsTheAppLikeQuitClosingItsJackClientAndSavingThePendingSetup)
    {
        const auto window = launchAppOnJack();
        auto& jack = startJack();
        auto& app = launchedApp();
        const auto observer = jack.openClient (e2e::JackServer::uniqueClientName ("observer"));

        // True while in_2 is still connected to capture_2; the observer's own client reads the
        // connections from outside the app.
        const auto secondInputConnected = [&]
        {
            for (const auto& other : observer->connectionsOf (e2e::VelthornApp::jackPort ("in_2")))
                if (other == "system:capture_2")
                    return true;

            return false;
        };

        // A change made in the dialog applies at once but is written to the
        // settings file only when the dialog closes: with the dialog still
        // open, it is pending when the signal comes.
        const e2e::JackClientNamesLock dialogLock;
        const auto dialog = openAudioSettings (window);
        // Clicking the tick turns the second input off; the poll below then waits for its
        // connection to disappear.
        dialog.clickContent (secondInputTick);
        ASSERT_TRUE (testsupport::pollUntil (testsupport::startupTimeout, [&] { return ! secondInputConnected(); }))
            << "the second input stayed on\n" << app.process().report();

        const auto settingsFile = e2e::VelthornApp::settingsFileIn (home());
        // With no device setup in the file yet, any setup found later can only have been written
        // during the quit.
        ASSERT_FALSE (e2e::SavedDeviceState::read (settingsFile).deviceSetup.has_value())
            << "the setup was written before the signal, so the test shows nothing";

        const auto pid = app.process().pid();
        // quitBy runs the lambda to deliver the signal; an empty status means the app was still
        // running at the shutdown timeout.
        const auto status = app.quitBy ([&] { ::kill (pid, GetParam().number); });

        ASSERT_TRUE (status.has_value()) << "still running " << testsupport::shutdownTimeout.count() << " ms after "
                                         << GetParam().name << "\n" << app.process().report();
        EXPECT_TRUE (status->isExitCode (0)) << "ended with " << status->describe() << "\n" << app.process().report();

        // The server still serves, and lists none of the app's ports: the
        // app's client left with the app.
        const auto lsp = e2e::runTool ({ "jack_lsp" }, testsupport::Environment::minimal().set ("JACK_DEFAULT_SERVER", jack.name()),
                                       logDirectory(), testsupport::toolTimeout);
        ASSERT_TRUE (lsp.succeeded()) << lsp.describe();
        // Any port listed with the app's "Velthorn:" prefix would mean its JACK client outlived
        // the process.
        EXPECT_EQ (lsp.standardOutput.find ("Velthorn:"), std::string::npos) << lsp.standardOutput;
        // capture_1 still being listed shows the server answers after the app has gone.
        EXPECT_NE (lsp.standardOutput.find ("system:capture_1"), std::string::npos) << lsp.standardOutput;

        const auto saved = e2e::SavedDeviceState::read (settingsFile);
        ASSERT_TRUE (saved.deviceSetup.has_value()) << "no DEVICESETUP under audioDeviceState in\n" << saved.text;
        const auto channels = saved.deviceSetup->find ("audioDeviceInChans");
        ASSERT_NE (channels, saved.deviceSetup->end()) << saved.text;
        // The value "1" stands for the state with only capture_1 on, which is the untick that was
        // pending when the signal came.
        EXPECT_EQ (channels->second, "1") << "only capture_1 should be on in\n" << saved.text;
    }

    INSTANTIATE_TEST_SUITE_P (Signals, QuitSignalTest,
                              ::testing::Values (QuitSignal { SIGTERM, "SIGTERM" }, QuitSignal { SIGHUP, "SIGHUP" }),
                              nameOf);
}
