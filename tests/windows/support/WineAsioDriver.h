#pragma once

#include "AppRecording.h"
#include "JackServer.h"
#include "PrivateWinePrefix.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace windowstest
{
    // WineASIO (vendored under tests/windows/asio), a real ASIO driver whose
    // sound goes to and from a JACK server, registered in a test's private
    // wine prefix, for tests of a Windows program's ASIO path.
    //
    // Registering it takes three things: its placeholder DLL in the
    // prefix's system32 (what Windows programs and COM see), its Unix
    // library in a folder that WINEDLLPATH names (what wine really loads),
    // and `regsvr32 wineasio64.dll`, which writes the driver's COM class and
    // HKLM\Software\ASIO\WineASIO, where ASIO hosts look for drivers.
    // WINEDLLPATH must then be set for every later program in the prefix;
    // this object adds it to the prefix's environment.
    //
    // The driver reads its settings from HKCU\Software\Wine\WineASIO when a
    // program opens it (and writes its defaults there if they are missing):
    // "Number of inputs" and "Number of outputs" (JACK ports in_1.. and
    // out_1.., default 16 each), "Connect to hardware" (its ports to the
    // server's physical ones, system:capture_N -> in_N and out_N ->
    // system:playback_N, when its buffers are made; default on), "Fixed
    // buffersize" (the buffer is JACK's period, which the program cannot
    // change; default on), "Preferred buffersize" (offered when not fixed)
    // and "Autostart server" (start jackd when no server answers; default
    // off). These are written here before any program opens it. Its JACK
    // client is named after the program ("Velthorn") unless the environment
    // says WINEASIO_CLIENT_NAME, which it does here: JACK names a client's
    // socket after the client alone, whatever its server, so tests side by
    // side must not share one (see JackClientNamesLock). Its server is the
    // one JACK_DEFAULT_SERVER names, as for any JACK client.
    //
    // Test thread only.
    class WineAsioDriver final
    {
    public:
        // The driver's key under HKLM\Software\ASIO, which is also what it
        // calls itself (ASIOGetDriverName).
        static constexpr const char* driverName = "WineASIO";
        // The name hosts list it under, the framework's among them: the
        // key's Description, which regsvr32 writes.
        static constexpr const char* listedName = "WineASIO Driver";

        struct Settings final
        {
            int inputs = 2;
            int outputs = 2;
            bool connectToHardware = true;
            bool fixedBufferSize = true;
            int preferredBufferSize = 1024;
            // Off, so a server that is not there is a fault the test sees,
            // not a jackd started behind its back.
            bool autostartServer = false;
        };

        // Test thread: registers WineASIO in `prefix` with `settings`, and
        // adds WINEDLLPATH and WINEASIO_CLIENT_NAME to the prefix's
        // environment. Throws, with wine's output, if it cannot.
        WineAsioDriver (PrivateWinePrefix& prefix, Settings settings);
        // Test thread: with the default settings above.
        explicit WineAsioDriver (PrivateWinePrefix& prefix);

        WineAsioDriver (const WineAsioDriver&) = delete;
        WineAsioDriver& operator= (const WineAsioDriver&) = delete;

        // Test thread: the built driver: the placeholder DLL and the Unix library.
        static std::filesystem::path placeholderDll();
        static std::filesystem::path unixLibrary();

        // Test thread: the JACK client a program that opens the driver in
        // this prefix gets.
        const std::string& jackClientName() const noexcept { return clientName; }
        // Test thread: "client:in_N" and "client:out_N", N from 1.
        std::string inputPort (int channel) const;
        std::string outputPort (int channel) const;

        // Test thread: waits until the driver's JACK client has its first two
        // inputs and outputs connected to system:capture_1/2 and
        // system:playback_1/2, which it does once a program has opened it and
        // made its buffers (with "Connect to hardware" on), and gives those
        // ports; fails with `program`'s output if that has not happened by
        // the deadline or the program has ended.
        ::testing::AssertionResult waitUntilRunning (const e2e::JackServer& server, testsupport::Process& program,
                                                     e2e::PortsUnderTest& ports, std::chrono::milliseconds timeout) const;

    private:
        std::string clientName;
    };
}
