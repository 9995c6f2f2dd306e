/*
 * Gives each Windows-app test its own work folder and starts, on first request, the pieces the app
 * runs on: an Xvfb display, a JACK server and a private Wine prefix, each held in a unique_ptr.
 * launchWindowsApp builds any of those three still missing before it starts the app, and asking
 * for the app before that throws. The destructor takes them down in a fixed order, and TearDown
 * hands their processes to the failure report only when the test failed. Helpers open the Audio
 * Settings dialog through the File menu and retry work on it while its size keeps changing.
 */
#include "WindowsAppTestBase.h"

#include "BuildPaths.h"
#include "FailureReport.h"
#include "MainPanelLayout.h"
#include "Polling.h"
#include "PopupMenuWindow.h"

#include <optional>
#include <stdexcept>

namespace windowstest
{
    WindowsAppTestBase::WindowsAppTestBase()
        : work ("velthorn-wine-")
    {
        // The servers, the prefix and the app are all given this folder for their logs, so it has
        // to exist before any of them starts.
        std::filesystem::create_directories (logDirectory());
    }

    WindowsAppTestBase::~WindowsAppTestBase()
    {
        // A JACK server that goes first tells its clients; an app killed
        // first leaves the server timing out a client that never answers.
        const auto serverName = jack != nullptr ? jack->name() : std::string();
        jack.reset();
        app.reset();
        prefix.reset();

        if (! serverName.empty())
            e2e::JackServer::removeLeftoversOf (serverName);

        // The display goes last, after the app that was given its name.
        xvfb.reset();
    }

    void WindowsAppTestBase::TearDown()
    {
        // A passing test leaves no report.
        if (! HasFailure())
            return;

        // A null entry stands for a server or app that was never started.
        e2e::reportFailedTest ({ app != nullptr ? &app->process() : nullptr,
                                  jack != nullptr ? &jack->process() : nullptr,
                                  xvfb != nullptr ? &xvfb->process() : nullptr },
                                logDirectory(), artefact ("logs"));
    }

    e2e::XvfbServer& WindowsAppTestBase::startXvfb (const std::string& screen)
    {
        // An empty screen picks the XvfbServer constructor without one. A later call returns the
        // running server and ignores its argument.
        if (xvfb == nullptr)
            xvfb = screen.empty() ? std::make_unique<e2e::XvfbServer> (logDirectory())
                                  : std::make_unique<e2e::XvfbServer> (logDirectory(), screen);

        return *xvfb;
    }

    e2e::JackServer& WindowsAppTestBase::startJack()
    {
        // Repeated calls, including the one inside launchWindowsApp, share the first server.
        if (jack == nullptr)
            jack = std::make_unique<e2e::JackServer> (logDirectory());

        return *jack;
    }

    e2e::JackServer& WindowsAppTestBase::startJackEightTimesSlower()
    {
        // Wine's audio runs on its own clock: threads that move the sound
        // between ALSA and buffers of ten milliseconds every ten
        // milliseconds, and drop what does not fit when a busy machine holds
        // them up. On a dummy clock eight times slower than real time those
        // buffers last eight times as long; what passes through stays what
        // it would be. Everything else of the server slows down with it
        // (wine's start-up opens and closes hundreds of clients, each waiting
        // for the graph's next period), so only a test of the sound pays it.
        constexpr int periodIntervalUs = 8 * 1000000 * e2e::JackServer::periodFrames / e2e::JackServer::sampleRate;

        // A server started before, by startJack or launchWindowsApp, would already run on a
        // real-time clock, so this must be called first.
        if (jack != nullptr)
            throw std::logic_error ("the JACK server was started already");

        // The interval is integer microseconds; with 256 frames at 48000 Hz, for example, it is 8
        // × 1000000 × 256 / 48000 = 42666, eight times the 5333 of real time.
        jack = std::make_unique<e2e::JackServer> (logDirectory(), 0, periodIntervalUs);
        return *jack;
    }

    e2e::JackServer& WindowsAppTestBase::startJackWithPeriod (int framesPerPeriod)
    {
        // The period is fixed when the server starts, so a running one cannot take it.
        if (jack != nullptr)
            throw std::logic_error ("the JACK server was started already");

        jack = std::make_unique<e2e::JackServer> (logDirectory(), 0, 0, framesPerPeriod);
        return *jack;
    }

    PrivateWinePrefix& WindowsAppTestBase::winePrefix()
    {
        if (prefix == nullptr)
            prefix = std::make_unique<PrivateWinePrefix> (workFolder() / "wine", logDirectory());

        return *prefix;
    }

    WindowsVelthornApp& WindowsAppTestBase::launchWindowsApp (const std::vector<std::string>& arguments)
    {
        // A test runs at most one app.
        if (app != nullptr)
            throw std::logic_error ("the app was launched already");

        // Reuses a display started earlier with its own screen, if there is one.
        auto& display = startXvfb();
        auto& server = startJack();
        app = std::make_unique<WindowsVelthornApp> (winePrefix(), display.display(), server.name(), logDirectory(), arguments);
        return *app;
    }

    WindowsVelthornApp& WindowsAppTestBase::windowsApp()
    {
        if (app == nullptr)
            throw std::logic_error ("the app was not launched");

        return *app;
    }

    std::filesystem::path WindowsAppTestBase::workFolder() const
    {
        return work.path();
    }

    std::filesystem::path WindowsAppTestBase::logDirectory() const
    {
        return work.path() / "logs";
    }

    std::filesystem::path WindowsAppTestBase::artefact (const std::string& name) const
    {
        return testsupport::artefactPathForCurrentTest (name);
    }

    e2e::AppWindow WindowsAppTestBase::openAudioSettings (const e2e::AppWindow& window)
    {
        return openAudioSettings (windowsApp(), window);
    }

    e2e::AppWindow WindowsAppTestBase::openAudioSettings (WindowsVelthornApp& running, const e2e::AppWindow& window)
    {
        using Row = e2e::PopupMenuWindow::Row;
        const auto pid = running.process().pid();
        // The File button's menu must show two items, a separator and an item before row 0 is
        // chosen; the call then waits for the menu to close.
        e2e::PopupMenuWindow::openBy ([&] { window.clickContent (e2e::panel::fileButton.centre()); }, window.xdotool(), pid,
                                      { Row::item, Row::item, Row::separator, Row::item }, wineStartupTimeout)
            .chooseAndWaitClosed (0, window.id(), wineStartupTimeout);

        // The anchored pattern matches only a window titled exactly "Audio Settings" that belongs
        // to the app's process.
        const auto id = window.xdotool().waitForVisibleWindow (pid, "^Audio Settings$", wineStartupTimeout);

        if (! id.has_value())
            throw std::runtime_error ("no Audio Settings dialog appeared\n" + running.process().report());

        // Its controls take clicks once it shows them.
        bool drawn = false;
        onDialogAsItIs (window, *id, [&] (const e2e::AppWindow& dialog)
        {
            drawn = dialog.waitUntilDrawn (wineStartupTimeout);
        });

        if (! drawn)
            throw std::runtime_error ("the Audio Settings dialog was mapped but not painted\n" + running.process().report());

        // The dialog is measured again here, since the size read inside the retry may have been
        // before its last change.
        return dialogAsItIs (window, *id);
    }

    e2e::AppWindow WindowsAppTestBase::dialogAsItIs (const e2e::AppWindow& window, const std::string& dialogId)
    {
        // Framed and titled as the main window is.
        const auto main = window.layout();
        const auto g = window.xdotool().geometry (dialogId);
        // The width is the fixed audioSettingsWidth; the height is the outer height less two
        // borders and the title bar, for example 400 − 2 × 4 − 24 = 368.
        return { window.xdotool(), dialogId, audioSettingsWidth, g.height - 2 * main.border - main.titleBarHeight };
    }

    bool WindowsAppTestBase::tryOnDialogAsItIs (const e2e::AppWindow& window, const std::string& dialogId,
                                                const std::function<void (const e2e::AppWindow&)>& act)
    {
        // Each round measures the dialog afresh, so a size change between measuring and acting
        // costs one retry; returns false if the timeout ends first.
        return testsupport::pollUntil (wineStartupTimeout, [&]
        {
            try
            {
                act (dialogAsItIs (window, dialogId));
                return true;
            }
            catch (const e2e::WindowSizeMismatch&)
            {
                return false;
            }
            catch (const std::out_of_range&)
            {
                return false;   // a picture smaller than the size read before it
            }
        });
    }

    void WindowsAppTestBase::onDialogAsItIs (const e2e::AppWindow& window, const std::string& dialogId,
                                             const std::function<void (const e2e::AppWindow&)>& act)
    {
        if (! tryOnDialogAsItIs (window, dialogId, act))
            throw std::runtime_error ("the Audio Settings dialog kept changing its size");
    }

    e2e::Screenshot WindowsAppTestBase::waitForDialog (const e2e::AppWindow& window, const std::string& dialogId, const std::string& name,
                                                       const std::function<bool (const e2e::Screenshot&)>& shows)
    {
        std::optional<e2e::Screenshot> shot;

        // The poll's result is dropped: the last screenshot taken is returned even if shows never
        // accepted it, leaving the check to the caller.
        testsupport::pollUntil (wineStartupTimeout, [&]
        {
            if (! tryOnDialogAsItIs (window, dialogId, [&] (const e2e::AppWindow& dialog)
                {
                    shot = dialog.screenshotOfContent (artefact (name));
                }))
                return false;

            return shows (*shot);
        });

        // Reached only when no attempt got a screenshot; this last one is not retried, so its
        // exception goes to the caller.
        if (! shot.has_value())
            shot = dialogAsItIs (window, dialogId).screenshotOfContent (artefact (name));

        return *shot;
    }

    ::testing::AssertionResult WindowsAppTestBase::closeDialog (const e2e::AppWindow& window, const std::string& dialogId)
    {
        const auto closed = testsupport::pollUntil (wineStartupTimeout, [&]
        {
            // Clicks again each round, in case an earlier click was not taken; this throws if the
            // size never settles.
            onDialogAsItIs (window, dialogId, [] (const e2e::AppWindow& dialog) { dialog.clickCloseButton(); });
            return window.xdotool().waitUntilWindowHidden (dialogId, closeAnswerTime);
        });

        if (closed)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "the Audio Settings dialog was still open after its close button was clicked";
    }

    e2e::SavedDeviceState WindowsAppTestBase::waitForSavedState (const std::function<bool (const e2e::SavedDeviceState&)>& done)
    {
        const auto file = WindowsVelthornApp::settingsFileIn (winePrefix());
        e2e::SavedDeviceState state;

        // The file is read afresh each round, and the last state read is returned even when done
        // never held.
        testsupport::pollUntil (wineStartupTimeout, [&]
        {
            state = e2e::SavedDeviceState::read (file);
            return done (state);
        });

        return state;
    }
}
