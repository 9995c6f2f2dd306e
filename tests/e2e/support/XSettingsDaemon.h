#pragma once

#include "Process.h"

#include <filesystem>
#include <memory>
#include <string>

namespace e2e
{
    // A desktop's display scale on a bare X server: xsettingsd serving
    // Gdk/WindowScalingFactor, and the root window's _NET_WORKAREA, which the
    // framework needs before it reads that setting at all (without a work
    // area it takes the screens without asking for their scale). Stopped by
    // its pid when the object goes. Test thread only.
    class XSettingsDaemon final
    {
    public:
        // Test thread: starts xsettingsd on the display with the scale, waits
        // until it owns the settings selection, then sets the work area to the
        // whole screen of screenWidth x screenHeight; throws with its log if
        // either fails.
        XSettingsDaemon (const std::string& display, int windowScalingFactor, int screenWidth, int screenHeight,
                         const std::filesystem::path& logDirectory);
        // Test thread: stops xsettingsd by its pid.
        ~XSettingsDaemon();

        XSettingsDaemon (const XSettingsDaemon&) = delete;
        XSettingsDaemon& operator= (const XSettingsDaemon&) = delete;

    private:
        std::unique_ptr<testsupport::Process> daemon;
    };
}
