#include "XSettingsDaemon.h"

#include "Polling.h"
#include "ToolRun.h"

#include <fstream>
#include <stdexcept>

namespace e2e
{
    XSettingsDaemon::XSettingsDaemon (const std::string& display, int windowScalingFactor, int screenWidth,
                                      int screenHeight, const std::filesystem::path& logDirectory)
    {
        const auto environment = testsupport::Environment::minimal().set ("DISPLAY", display);

        const auto configuration = logDirectory / "xsettingsd.conf";
        std::ofstream (configuration) << "Gdk/WindowScalingFactor " << windowScalingFactor << "\n";

        testsupport::ProcessSpec spec;
        spec.label = "xsettingsd";
        spec.arguments = { "xsettingsd", "-c", configuration.string() };
        spec.environment = environment;
        spec.logDirectory = logDirectory;
        spec.standardErrorThroughPipe = true;
        daemon = std::make_unique<testsupport::Process> (spec);

        // It says so on stderr once clients can read the settings from it.
        if (! daemon->waitForStandardError ("Took ownership of selection", testsupport::startupTimeout))
            throw std::runtime_error ("xsettingsd did not take the settings selection\n" + daemon->report());

        // Only now, with xsettingsd connected: an X server whose last client
        // leaves resets itself, and the root window's properties go with it.
        const auto workArea = runTool ({ "xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                                         "0, 0, " + std::to_string (screenWidth) + ", " + std::to_string (screenHeight) },
                                       environment, logDirectory, testsupport::toolTimeout);

        if (! workArea.succeeded())
            throw std::runtime_error ("cannot set the root window's work area: " + workArea.describe());
    }

    XSettingsDaemon::~XSettingsDaemon()
    {
        daemon->stop();
    }
}
