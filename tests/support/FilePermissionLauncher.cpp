/*
 * Only when the effective user is root does it give a setpriv prefix; the final "--" ends
 * setpriv's own options.
 */
#include "FilePermissionLauncher.h"

#include <unistd.h>

namespace testsupport
{
    std::vector<std::string> launcherHonouringFilePermissions()
    {
        if (::geteuid() != 0)
            return {};

        const std::string capabilities = "-dac_override,-dac_read_search";
        return { "setpriv", "--bounding-set=" + capabilities, "--inh-caps=" + capabilities, "--" };
    }
}
