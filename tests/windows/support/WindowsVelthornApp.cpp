/*
 * Starts the Windows build under wine with its audio routed through ALSA's jack plugin, and lets a
 * test wait for its window, its JACK ports and its exit. The constructor writes an ALSA
 * configuration naming a JACK client unique to this app, then launches the wine loader with the
 * prefix's environment pointed at the test's X display, JACK server and that file. chooseDevice
 * works on the prefix alone and has to come before construction, since the app reads its settings
 * when it starts. Each wait polls until its condition holds or the app has stopped, and a failure
 * carries the app's output.
 */
#include "WindowsVelthornApp.h"

#include "JackClient.h"
#include "Polling.h"
#include "XdoTool.h"

#include <fstream>
#include <stdexcept>

#if ! defined (VELTHORN_WINDOWS_APP_BINARY)
 #error "the build must name Velthorn.exe"
#endif

namespace windowstest
{
    namespace
    {
        // ALSA's default device as the jack plugin, under a client name of
        // this app's own: JACK names a client's socket after the client
        // alone, whatever its server, so apps of tests running side by side
        // must not share one.
        void writeAlsaConfiguration (const std::filesystem::path& file, const std::string& clientName)
        {
            std::ofstream out (file);
            out << "pcm.!default {\n"
                   "    type jack\n"
                   "    name \"" << clientName << "\"\n"
                   "    playback_ports {\n"
                   "        0 system:playback_1\n"
                   "        1 system:playback_2\n"
                   "    }\n"
                   "    capture_ports {\n"
                   "        0 system:capture_1\n"
                   "        1 system:capture_2\n"
                   "    }\n"
                   "}\n";

            // Checking the stream after the last write covers a file that could not be opened as
            // well as a write that failed.
            if (! out)
                throw std::runtime_error ("cannot write " + file.string());
        }
    }

    WindowsVelthornApp::WindowsVelthornApp (const PrivateWinePrefix& prefix, const std::string& displayToUse,
                                            const std::string& jackServerName, const std::filesystem::path& logs,
                                            const std::vector<std::string>& arguments)
        : logDirectory (logs), display (displayToUse), jackClientName (e2e::JackServer::uniqueClientName ("wine"))
    {
        std::filesystem::create_directories (logDirectory);
        const auto alsaConfig = logDirectory / "alsa-jack.conf";
        // The configuration lies in the log directory, beside the app's own output.
        writeAlsaConfiguration (alsaConfig, jackClientName);

        testsupport::ProcessSpec spec;
        spec.label = "velthorn-exe";
        spec.arguments = { PrivateWinePrefix::wineProgram(), binary().string() };
        spec.arguments.insert (spec.arguments.end(), arguments.begin(), arguments.end());
        // The prefix's environment comes first and these three are set on top, so the app draws on
        // the test's X server and libasound reads the file written above, whose jack plugin talks
        // to the named JACK server.
        spec.environment = prefix.environment()
                               .set ("DISPLAY", display)
                               .set ("JACK_DEFAULT_SERVER", jackServerName)
                               .set ("ALSA_CONFIG_PATH", alsaConfig.string());
        spec.logDirectory = logDirectory;
        // The process starts here; app is set whenever construction succeeded, which the
        // destructor's stop relies on.
        app = std::make_unique<testsupport::Process> (spec);
    }

    WindowsVelthornApp::~WindowsVelthornApp()
    {
        app->stop();
    }

    std::filesystem::path WindowsVelthornApp::binary()
    {
        return VELTHORN_WINDOWS_APP_BINARY;
    }

    std::filesystem::path WindowsVelthornApp::settingsFileIn (const PrivateWinePrefix& prefix)
    {
        return prefix.roamingAppData() / "Velthorn" / "Velthorn.settings";
    }

    void WindowsVelthornApp::chooseDevice (const PrivateWinePrefix& prefix, const std::string& deviceType,
                                           const std::string& deviceName, double sampleRate, int bufferSize)
    {
        // As the app's settings file holds it (the framework's properties
        // file as XML, the device manager's state under audioDeviceState).
        const auto file = settingsFileIn (prefix);
        std::filesystem::create_directories (file.parent_path());
        // An existing settings file is overwritten whole, so no other saved setting survives this
        // call.
        std::ofstream out (file);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<PROPERTIES>\n"
               "  <VALUE name=\"audioDeviceState\">\n"
               "    <DEVICESETUP deviceType=\"" << deviceType << "\" audioOutputDeviceName=\"" << deviceName
            << "\" audioInputDeviceName=\"" << deviceName << "\" audioDeviceRate=\"" << sampleRate
            << "\" audioDeviceBufferSize=\"" << bufferSize << "\"/>\n"
               "  </VALUE>\n"
               "</PROPERTIES>\n";

        if (! out)
            throw std::runtime_error ("cannot write " + file.string());
    }

    e2e::AppWindow WindowsVelthornApp::waitForMainWindow (std::chrono::milliseconds timeout)
    {
        e2e::XdoTool xdo (display, logDirectory);
        std::vector<std::string> windows;

        // The predicate also ends the wait when the app has exited, so a dead app fails at once
        // rather than at the deadline; windows then stays empty and the throw below reports it.
        testsupport::pollUntil (timeout, [&]
        {
            if (! app->isRunning())
                return true;

            // Wine names the X window after the Windows one and gives it the
            // pid of the process, which is the one started here.
            windows = xdo.findVisibleWindows (app->pid(), "^Velthorn$");
            return ! windows.empty();
        });

        if (windows.empty())
            throw std::runtime_error ("Velthorn.exe showed no window titled \"Velthorn\" within "
                                      + std::to_string (timeout.count()) + " ms\n" + app->report());

        // The paint wait gets the same timeout again, so the two waits together can take up to
        // twice the timeout.
        e2e::AppWindow window (xdo, windows.front(), contentWidth, contentHeight);

        if (! window.waitUntilDrawn (timeout))
            throw std::runtime_error ("Velthorn.exe's window was mapped but not painted within "
                                      + std::to_string (timeout.count()) + " ms\n" + app->report());

        return window;
    }

    ::testing::AssertionResult WindowsVelthornApp::waitForJackPorts (const e2e::JackServer& server, e2e::PortsUnderTest& ports,
                                                                      std::chrono::milliseconds timeout)
    {
        // A separate client under a unique name queries the server, so the app's own clients are
        // only observed.
        const auto probe = server.openClient (e2e::JackServer::uniqueClientName ("observer"));

        // The capture and the playback stream are a client each; the one
        // that opens second gets "-01" added to the name.
        const std::string names[] { jackClientName, jackClientName + "-01" };

        // Returns the full name from whichever client has the port, or an empty string: in_000
        // found only on the second client gives that client's name plus "-01:in_000".
        const auto find = [&] (const std::string& shortName) -> std::string
        {
            for (const auto& client : names)
                if (probe->portExists (client + ":" + shortName))
                    return client + ":" + shortName;

            return {};
        };

        const auto running = [&]
        {
            // ports is rewritten on each poll, so after a timeout it holds whatever the last poll
            // found.
            ports = { find ("in_000"), find ("in_001"), find ("out_000"), find ("out_001") };

            return ! ports.leftIn.empty() && ! ports.rightIn.empty() && ! ports.leftOut.empty() && ! ports.rightOut.empty()
                   && probe->areConnected (ports.leftIn, "system:capture_1") && probe->areConnected (ports.rightIn, "system:capture_2")
                   && probe->areConnected (ports.leftOut, "system:playback_1") && probe->areConnected (ports.rightOut, "system:playback_2");
        };

        const bool found = testsupport::pollUntil (timeout, [&] { return ! app->isRunning() || running(); });

        // pollUntil also reports success when the app has exited, so the app must still be running
        // for the ports to count.
        if (found && app->isRunning())
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "wine opened no JACK clients " << jackClientName << " with connected ports "
                                             << "in_000, in_001, out_000 and out_001 on server " << server.name() << " within "
                                             << timeout.count() << " ms\n" << app->report();
    }

    std::optional<testsupport::ExitStatus> WindowsVelthornApp::quitBy (const std::function<void()>& action, std::chrono::milliseconds timeout)
    {
        // The action runs before the wait, and the timeout only starts counting once it has
        // returned.
        action();
        return app->waitForExit (timeout);
    }
}
