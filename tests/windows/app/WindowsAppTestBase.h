#pragma once

#include "AppWindow.h"
#include "JackServer.h"
#include "PrivateWinePrefix.h"
#include "TempDirectory.h"
#include "WindowsVelthornApp.h"
#include "Screenshot.h"
#include "SettingsFile.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace windowstest
{
    // Base fixture of the tests of Velthorn.exe under wine: a private work
    // folder, and on demand the test's own X server, JACK server (dummy
    // driver), wine prefix and the app. Everything is stopped when the test
    // ends, pass or fail: JACK first, then the app, then the prefix's wine
    // processes, then X. On failure the processes' output is printed and the
    // logs are kept with the test's artefacts. Test thread only.
    class WindowsAppTestBase : public ::testing::Test
    {
    protected:
        WindowsAppTestBase();
        ~WindowsAppTestBase() override;

        void TearDown() override;

        // Test thread: the test's X server, started once; its screen as
        // Xvfb's -screen takes it, or the usual one when empty.
        e2e::XvfbServer& startXvfb (const std::string& screen = {});
        // Test thread: the test's JACK server, at real time, started once.
        e2e::JackServer& startJack();
        // Test thread: the test's JACK server with its dummy clock eight
        // times slower than real time, for a test of wine's sound; throws if
        // a server was started already.
        e2e::JackServer& startJackEightTimesSlower();
        // Test thread: the test's JACK server at real time with a period of
        // `framesPerPeriod`; throws if a server was started already.
        e2e::JackServer& startJackWithPeriod (int framesPerPeriod);
        // Test thread: the test's wine prefix, made once.
        PrivateWinePrefix& winePrefix();
        // Test thread: starts Velthorn.exe (once) in the prefix, on the X
        // server and the JACK server (both started here if need be), with
        // `arguments` on its command line.
        WindowsVelthornApp& launchWindowsApp (const std::vector<std::string>& arguments = {});
        // Test thread: the app launchWindowsApp started; throws if none was.
        WindowsVelthornApp& windowsApp();

        // Test thread: a folder of the test's own for anything.
        std::filesystem::path workFolder() const;
        // Test thread: where processes and tools write their output.
        std::filesystem::path logDirectory() const;
        // Test thread: a file under this test's artefact folder.
        std::filesystem::path artefact (const std::string& name) const;

        // The Audio Settings dialog, as a person at the keyboard and mouse
        // works it. Its width is fixed; its height follows what the chosen
        // device type has to show.
        static constexpr int audioSettingsWidth = 600;
        // How long the dialog may take to go after its close button is
        // clicked before the click is taken to be lost: far beyond a loaded
        // machine's second or two, so a slow close is not clicked at twice.
        static constexpr std::chrono::milliseconds closeAnswerTime { 20000 };

        // Test thread: File -> Audio Settings in `app`'s main `window` (the
        // app launchWindowsApp started, unless given); returns the dialog
        // once it shows, painted.
        e2e::AppWindow openAudioSettings (WindowsVelthornApp& app, const e2e::AppWindow& window);
        e2e::AppWindow openAudioSettings (const e2e::AppWindow& window);

        // Test thread: the dialog at its present size.
        static e2e::AppWindow dialogAsItIs (const e2e::AppWindow& window, const std::string& dialogId);

        // Test thread: does `act` with the dialog at its present size. The
        // selector resizes the dialog as it rebuilds, in steps and at a time
        // of its own: should that happen between reading the size and acting
        // on it (the act reads the size again and finds it changed), the size
        // is read afresh and the act done again. False if it could not be done
        // within the deadline for that reason.
        static bool tryOnDialogAsItIs (const e2e::AppWindow& window, const std::string& dialogId,
                                       const std::function<void (const e2e::AppWindow&)>& act);
        // Test thread: as tryOnDialogAsItIs, throwing if it could not be done.
        static void onDialogAsItIs (const e2e::AppWindow& window, const std::string& dialogId,
                                    const std::function<void (const e2e::AppWindow&)>& act);

        // Test thread: takes pictures of the dialog's content (saved as the
        // artefact `name`) until `shows` accepts one or the deadline passes,
        // and returns the last. The dialog's size is asked afresh for each.
        e2e::Screenshot waitForDialog (const e2e::AppWindow& window, const std::string& dialogId, const std::string& name,
                                       const std::function<bool (const e2e::Screenshot&)>& shows);

        // Test thread: closes the dialog with its close button and waits
        // until it has gone. A click the app did not see (the dialog still
        // shows closeAnswerTime later) is made again.
        static ::testing::AssertionResult closeDialog (const e2e::AppWindow& window, const std::string& dialogId);

        // Test thread: reads the app's settings file in the prefix until
        // `done` accepts it, and returns the last reading.
        e2e::SavedDeviceState waitForSavedState (const std::function<bool (const e2e::SavedDeviceState&)>& done);

    private:
        testsupport::TempDirectory work;
        std::unique_ptr<e2e::XvfbServer> xvfb;
        std::unique_ptr<PrivateWinePrefix> prefix;
        std::unique_ptr<WindowsVelthornApp> app;
        std::unique_ptr<e2e::JackServer> jack;
    };
}
