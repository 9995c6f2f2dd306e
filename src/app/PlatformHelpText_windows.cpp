#include "PlatformHelpText.h"

namespace velthorn::app
{
    // The framework's settings file on Windows: the user's application data
    // folder, a folder named after the app, the app's name with the suffix.
    const char* const PlatformHelpText::devicesAndSettings =
        "master volume, played live through an audio interface (ASIO, Windows\n"
        "Audio or DirectSound). Choose the devices under File > Audio Settings; the\n"
        "choice is kept in %APPDATA%\\Velthorn\\Velthorn.settings.\n";

    const char* const PlatformHelpText::exitStatus =
        "Exit status: 0 when the window was closed normally, 1 when the session has\n"
        "no screen to show it on, 2 for a bad command line.\n";

    const char* const PlatformHelpText::rendererHelp = "velthorn-render --help";
}
