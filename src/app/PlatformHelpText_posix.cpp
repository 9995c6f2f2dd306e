/*
 * Linux wording for the help text's device, settings-file and exit-status lines.
 */
#include "PlatformHelpText.h"

namespace velthorn::app
{
    const char* const PlatformHelpText::devicesAndSettings =
        "master volume, played live through an audio interface (ALSA or JACK).\n"
        "Choose the devices under File > Audio Settings; the choice is kept in\n"
        "~/.Velthorn/Velthorn.settings.\n";

    // Status 1 matches VelthornApplication::noDisplay.
    const char* const PlatformHelpText::exitStatus =
        "Exit status: 0 when the window was closed normally, 1 when there is no\n"
        "display to show it on (DISPLAY unset or not answering), 2 for a bad\n"
        "command line.\n";

    // A manual page, where the Windows text points to the command's own --help.
    const char* const PlatformHelpText::rendererHelp = "velthorn-render(1)";
}
