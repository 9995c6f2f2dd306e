/*
 * Wraps a libjack client handle: opening by server name without ever starting a server, querying
 * ports and connections by full name, and changing connections. libjack's error and info output is
 * silenced once per process before the first open. Port lists libjack returns are copied into
 * vectors and released with jack_free; connect accepts an already existing connection, while
 * disconnect throws on any non-zero result.
 */
#include "JackClient.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace e2e
{
    namespace
    {
        // libjack reports every failed attempt on stderr, which drowns a test's
        // output while a server is still starting. The status codes say enough.
        void quiet (const char*) {}

        void silenceLibJack()
        {
            static std::once_flag once;
            // call_once installs the handlers a single time however many clients are opened; they
            // stay for the rest of the process.
            std::call_once (once, []
            {
                jack_set_error_function (quiet);
                jack_set_info_function (quiet);
            });
        }
    }

    std::unique_ptr<JackClient> JackClient::tryOpen (const std::string& serverName, const std::string& clientName)
    {
        silenceLibJack();

        jack_status_t status {};
        // JackNoStartServer makes the open fail rather than start a server; JackServerName makes
        // libjack use serverName.
        const auto options = static_cast<jack_options_t> (JackNoStartServer | JackServerName);

        // Success rests only on a non-null handle; the status libjack fills in is not read.
        if (auto* const opened = jack_client_open (clientName.c_str(), options, &status, serverName.c_str()))
            return std::unique_ptr<JackClient> (new JackClient (opened));

        return nullptr;
    }

    std::unique_ptr<JackClient> JackClient::open (const std::string& serverName, const std::string& clientName)
    {
        auto client = tryOpen (serverName, clientName);

        if (client == nullptr)
            throw std::runtime_error ("cannot open JACK client '" + clientName + "' on server '" + serverName + "'");

        return client;
    }

    JackClient::~JackClient()
    {
        // Deactivating first stops the process callbacks before the handle is closed.
        jack_deactivate (client);
        jack_client_close (client);
    }

    std::string JackClient::name() const
    {
        return jack_get_client_name (client);
    }

    bool JackClient::portExists (const std::string& portName) const
    {
        return jack_port_by_name (client, portName.c_str()) != nullptr;
    }

    std::vector<std::string> JackClient::portsMatching (const std::string& pattern, unsigned long flags) const
    {
        std::vector<std::string> result;

        // A null result means no port matched and leaves the list empty; otherwise the array ends
        // at a null entry.
        if (const auto** const names = jack_get_ports (client, pattern.c_str(), nullptr, flags))
        {
            for (auto** name = names; *name != nullptr; ++name)
                result.emplace_back (*name);

            jack_free (names);
        }

        return result;
    }

    bool JackClient::areConnected (const std::string& portName, const std::string& otherPortName) const
    {
        // False also when portName does not exist, since connectionsOf then returns nothing.
        const auto connections = connectionsOf (portName);
        return std::find (connections.begin(), connections.end(), otherPortName) != connections.end();
    }

    std::vector<std::string> JackClient::connectionsOf (const std::string& portName) const
    {
        std::vector<std::string> result;
        const auto* const port = jack_port_by_name (client, portName.c_str());

        // An unknown port yields an empty list rather than an exception.
        if (port == nullptr)
            return result;

        if (const char** const names = jack_port_get_all_connections (client, port))
        {
            for (auto** name = names; *name != nullptr; ++name)
                result.emplace_back (*name);

            jack_free (names);
        }

        return result;
    }

    void JackClient::connect (const std::string& sourcePort, const std::string& destinationPort)
    {
        const int result = jack_connect (client, sourcePort.c_str(), destinationPort.c_str());

        // EEXIST means the two ports are already connected, which counts as success.
        if (result != 0 && result != EEXIST)
            throw std::runtime_error ("JACK refused to connect " + sourcePort + " -> " + destinationPort
                                      + " (error " + std::to_string (result) + ")");
    }

    void JackClient::disconnect (const std::string& sourcePort, const std::string& destinationPort)
    {
        const int result = jack_disconnect (client, sourcePort.c_str(), destinationPort.c_str());

        if (result != 0)
            throw std::runtime_error ("JACK refused to disconnect " + sourcePort + " -> " + destinationPort
                                      + " (error " + std::to_string (result) + ")");
    }

    double JackClient::sampleRate() const
    {
        // The server's rate comes back as a frame count per second and is widened to double.
        return static_cast<double> (jack_get_sample_rate (client));
    }

    int JackClient::bufferSize() const
    {
        return static_cast<int> (jack_get_buffer_size (client));
    }
}
