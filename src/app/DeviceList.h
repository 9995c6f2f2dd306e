#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace velthorn::app
{
    // What `Velthorn --list-devices` prints: every audio device type this
    // build has, in the order Audio Settings offers them, each followed by its
    // input and output devices, one per line:
    //
    //   ASIO
    //     input: WineASIO
    //     output: WineASIO
    //   DirectSound
    //     no devices
    //
    // It is what a user sends with a report of a device problem, and what a
    // test can read, so its form stays as it is. The devices are scanned as
    // Audio Settings scans them; none is opened.
    class DeviceList final
    {
    public:
        struct DeviceType
        {
            std::string name;
            std::vector<std::string> inputs;
            std::vector<std::string> outputs;
        };

        // Process entry, before the application starts: starts the framework
        // for as long as the scan takes (the message thread is then this
        // thread), scans every device type and prints the list to `out`.
        static void print (std::FILE* out);

        // Any thread: the text print writes for `types`.
        static std::string format (const std::vector<DeviceType>& types);

        DeviceList() = delete;

    private:
        // Message thread: every device type with its devices.
        static std::vector<DeviceType> scan();
    };
}
