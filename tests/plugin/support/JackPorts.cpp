/*
 * Waits until every named port can be seen on a JACK server, checking through a single probe
 * client until the timeout runs out.
 */
#include "JackPorts.h"

#include "Polling.h"

namespace hosttest
{
    bool waitForPorts (const e2e::JackServer& server, const std::vector<std::string>& portNames,
                       std::chrono::milliseconds timeout)
    {
        const auto probe = server.openClient (e2e::JackServer::uniqueClientName ("probe"));

        return testsupport::pollUntil (timeout, [&]
        {
            // The check fails while any port is still absent, so an empty list passes at once.
            for (const auto& port : portNames)
                if (! probe->portExists (port))
                    return false;

            return true;
        });
    }
}
