#include "WineAsioDriver.h"

#include "JackClient.h"
#include "Polling.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#if ! defined (VELTHORN_WINEASIO_DLL) || ! defined (VELTHORN_WINEASIO_DLL_SO)
 #error "the build must name WineASIO's placeholder DLL and Unix library"
#endif

namespace windowstest
{
    namespace fs = std::filesystem;

    namespace
    {
        std::string dword (int value)
        {
            char text[16];
            std::snprintf (text, sizeof (text), "dword:%08x", static_cast<unsigned> (value));
            return text;
        }

        // The driver's settings as a file for `reg import`: one program start
        // for all of them rather than one per value.
        void writeSettings (const fs::path& file, const WineAsioDriver::Settings& settings)
        {
            std::ofstream out (file);
            out << "Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_CURRENT_USER\\Software\\Wine\\WineASIO]\r\n"
                   "\"Number of inputs\"=" << dword (settings.inputs) << "\r\n"
                   "\"Number of outputs\"=" << dword (settings.outputs) << "\r\n"
                   "\"Connect to hardware\"=" << dword (settings.connectToHardware ? 1 : 0) << "\r\n"
                   "\"Fixed buffersize\"=" << dword (settings.fixedBufferSize ? 1 : 0) << "\r\n"
                   "\"Preferred buffersize\"=" << dword (settings.preferredBufferSize) << "\r\n"
                   "\"Autostart server\"=" << dword (settings.autostartServer ? 1 : 0) << "\r\n";

            if (! out)
                throw std::runtime_error ("cannot write " + file.string());
        }
    }

    WineAsioDriver::WineAsioDriver (PrivateWinePrefix& prefix)
        : WineAsioDriver (prefix, Settings {})
    {
    }

    WineAsioDriver::WineAsioDriver (PrivateWinePrefix& prefix, Settings settings)
        : clientName (e2e::JackServer::uniqueClientName ("asio"))
    {
        // The placeholder is copied (the prefix is removed with the test);
        // the Unix library lives in a folder of its own, which holds
        // nothing else wine could take for a DLL of the prefix's.
        fs::copy_file (placeholderDll(), prefix.onDriveC ("C:\\windows\\system32") / placeholderDll().filename(),
                       fs::copy_options::overwrite_existing);

        const auto unixFolder = prefix.path() / "wineasio-unix";
        fs::create_directories (unixFolder);
        fs::copy_file (unixLibrary(), unixFolder / unixLibrary().filename(), fs::copy_options::overwrite_existing);

        prefix.addToEnvironment ("WINEDLLPATH", unixFolder.string());
        prefix.addToEnvironment ("WINEASIO_CLIENT_NAME", clientName);

        const auto registered = prefix.run ({ "regsvr32", "/s", placeholderDll().filename().string() });

        if (! registered.succeeded())
            throw std::runtime_error ("regsvr32 did not register WineASIO: " + registered.describe());

        // regsvr32 may answer well of a library it did not load; the key ASIO
        // hosts read is the proof.
        const auto listed = prefix.run ({ "reg", "query", std::string ("HKLM\\Software\\ASIO\\") + driverName });

        if (! listed.succeeded())
            throw std::runtime_error ("WineASIO is not under HKLM\\Software\\ASIO after regsvr32: " + listed.describe()
                                      + "\nregsvr32: " + registered.describe());

        const auto settingsFile = prefix.path() / "wineasio-settings.reg";
        writeSettings (settingsFile, settings);
        const auto imported = prefix.run ({ "reg", "import", PrivateWinePrefix::windowsPathOf (settingsFile) });

        if (! imported.succeeded())
            throw std::runtime_error ("cannot write WineASIO's settings: " + imported.describe());

        // Programs run here without a display; the desktop their wine server
        // set up has none either, and a program started on that server later
        // would show its windows there, nowhere on X. The next program starts
        // a server of its own, on its display.
        if (! prefix.waitUntilAllProgramsEnded())
            throw std::runtime_error ("the wine server that registered WineASIO did not end");
    }

    fs::path WineAsioDriver::placeholderDll()
    {
        return VELTHORN_WINEASIO_DLL;
    }

    fs::path WineAsioDriver::unixLibrary()
    {
        return VELTHORN_WINEASIO_DLL_SO;
    }

    std::string WineAsioDriver::inputPort (int channel) const
    {
        return clientName + ":in_" + std::to_string (channel);
    }

    std::string WineAsioDriver::outputPort (int channel) const
    {
        return clientName + ":out_" + std::to_string (channel);
    }

    ::testing::AssertionResult WineAsioDriver::waitUntilRunning (const e2e::JackServer& server, testsupport::Process& program,
                                                                 e2e::PortsUnderTest& ports, std::chrono::milliseconds timeout) const
    {
        const auto probe = server.openClient (e2e::JackServer::uniqueClientName ("observer"));
        ports = { inputPort (1), inputPort (2), outputPort (1), outputPort (2) };

        const auto running = [&]
        {
            return probe->portExists (ports.leftIn) && probe->portExists (ports.rightIn)
                   && probe->portExists (ports.leftOut) && probe->portExists (ports.rightOut)
                   && probe->areConnected (ports.leftIn, "system:capture_1") && probe->areConnected (ports.rightIn, "system:capture_2")
                   && probe->areConnected (ports.leftOut, "system:playback_1") && probe->areConnected (ports.rightOut, "system:playback_2");
        };

        const bool found = testsupport::pollUntil (timeout, [&] { return ! program.isRunning() || running(); });

        if (found && program.isRunning())
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "WineASIO's JACK client " << clientName << " did not connect in_1, in_2, out_1 "
                                             << "and out_2 to the system ports on server " << server.name() << " within "
                                             << timeout.count() << " ms\n" << program.report();
    }
}
