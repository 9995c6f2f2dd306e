/*
 * Owns each test's temporary work folder and the X server, JACK server and app the test starts,
 * and stops them in order. The constructor makes the home and log folders; the destructor drops
 * JACK, then the app, under the JACK client names lock when both ran, removes the server's
 * leftovers by name, and stops X last. launchApp records the JACK server name the app is pointed
 * at, so a later startJack starts its server under that very name; settings and ALSA configuration
 * must be in place before launchApp, which hands them to the app.
 */
#include "E2eTest.h"

#include "BuildPaths.h"
#include "FailureReport.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace e2e
{
    E2eTest::E2eTest()
        : work ("velthorn-e2e-")
    {
        // Both folders exist before any process is started that writes into them.
        std::filesystem::create_directories (home());
        std::filesystem::create_directories (logDirectory());
    }

    E2eTest::~E2eTest()
    {
        {
            // The app may leave JACK as it dies; keep that clear of another
            // test's app start (see JackClientNamesLock).
            std::unique_ptr<JackClientNamesLock> lock;

            try
            {
                // Only when both ran can the app's leaving disturb another test's JACK clients.
                if (jack != nullptr && app != nullptr)
                    lock = std::make_unique<JackClientNamesLock>();
            }
            catch (const std::exception& e)
            {
                // Stopping must go on regardless; at worst another test's app
                // start fails and says so.
                std::cerr << "stopping without the JACK client names lock: " << e.what() << "\n";
            }

            // Taken before jack.reset destroys the server object that knows its name.
            const auto serverName = jack != nullptr ? jack->name() : std::string();
            jack.reset();
            app.reset();

            if (! serverName.empty())
                JackServer::removeLeftoversOf (serverName);
        }

        // X stops outside the lock's scope, which ends once JACK and the app are gone and the
        // leftovers removed.
        xvfb.reset();
    }

    void E2eTest::TearDown()
    {
        // A passing test reports nothing, and its logs go when the work folder does.
        if (! HasFailure())
            return;

        reportFailedTest ({ app != nullptr ? &app->process() : nullptr,
                             jack != nullptr ? &jack->process() : nullptr,
                             xvfb != nullptr ? &xvfb->process() : nullptr },
                           logDirectory(), artefact ("logs"));
    }

    XvfbServer& E2eTest::startXvfb (const std::string& screen)
    {
        if (xvfb == nullptr)
            xvfb = std::make_unique<XvfbServer> (logDirectory(), screen);

        return *xvfb;
    }

    JackServer& E2eTest::startJack()
    {
        // After launchApp the server takes the name the app already waits for; otherwise
        // JackServer picks one. A second call returns the existing server whatever its name.
        if (jack == nullptr && app != nullptr)
            jack = std::make_unique<JackServer> (logDirectory(), appJackServerName);
        else if (jack == nullptr)
            jack = std::make_unique<JackServer> (logDirectory());

        return *jack;
    }

    VelthornApp& E2eTest::launchApp (const std::filesystem::path& binary, const std::vector<std::string>& launcher,
                                     const std::vector<std::string>& arguments)
    {
        auto& x = startXvfb();
        // With no JACK server yet, a fresh unique name that no server runs under, which a later
        // startJack then adopts.
        appJackServerName = jack != nullptr ? jack->name() : JackServer::uniqueServerName();
        // A second launch replaces, and so destroys, the previous VelthornApp.
        app = std::make_unique<VelthornApp> (home(), x.display(), appJackServerName, logDirectory(), binary, launcher,
                                             arguments, alsaConfiguration);
        return *app;
    }

    AppWindow E2eTest::launchAppOnJack (const std::vector<std::string>& launcher)
    {
        auto& server = startJack();
        auto& started = launchApp (testsupport::velthornBinary(), launcher);

        // The failure's message becomes the exception's text, so the test shows why the device did
        // not open.
        if (const auto opened = started.waitForJackDevice (server); ! opened)
            throw std::runtime_error (opened.message());

        return started.waitForMainWindow();
    }

    VelthornApp& E2eTest::launchedApp()
    {
        if (app == nullptr)
            throw std::logic_error ("the test has not launched the app");

        return *app;
    }

    void E2eTest::writeSettingsFile (const std::string& content)
    {
        const auto file = VelthornApp::settingsFileIn (home());
        std::filesystem::create_directories (file.parent_path());
        // A temporary stream writes the content unchanged in binary mode and closes at the end of
        // the statement.
        std::ofstream (file, std::ios::binary) << content;
    }

    std::filesystem::path E2eTest::home() const
    {
        return work.path() / "home";
    }

    std::filesystem::path E2eTest::logDirectory() const
    {
        return work.path() / "logs";
    }

    std::filesystem::path E2eTest::artefact (const std::string& name) const
    {
        // Outside the work folder, so the path survives the test.
        return testsupport::artefactPathForCurrentTest (name);
    }
}
