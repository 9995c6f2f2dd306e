/*
 * Starts Xvfb with -displayfd pointing at a pipe and reads the display number that Xvfb writes
 * there once it accepts clients. The number is kept as ":N" for DISPLAY, and the destructor stops
 * the server.
 */
#include "XvfbServer.h"

#include "Polling.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace e2e
{
    namespace
    {
        // Xvfb writes the display number and a newline to the -displayfd
        // descriptor once it is ready for clients. Returns the text read, or
        // empty if the server closed the pipe (it died) or the time ran out.
        std::string readDisplayNumber (int fd, testsupport::Process& server, std::chrono::milliseconds timeout)
        {
            std::string text;
            const auto deadline = std::chrono::steady_clock::now() + timeout;

            while (text.find ('\n') == std::string::npos)
            {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
                // Checking between polls ends the wait soon after the server dies, instead of at
                // the deadline.
                if (left.count() <= 0 || ! server.isRunning())
                    return {};

                pollfd request { fd, POLLIN, 0 };
                // Each poll waits at most 200 ms, so death is noticed promptly; with 1500 ms left
                // the poll waits 200 ms, with 50 ms left it waits 50 ms.
                const int ready = ::poll (&request, 1, static_cast<int> (std::min<long long> (left.count(), 200)));

                // An interrupted poll is simply retried by the loop; any other error gives up.
                if (ready < 0 && errno != EINTR)
                    return {};

                if (ready > 0)
                {
                    char buffer[32];
                    const auto got = ::read (fd, buffer, sizeof (buffer));

                    // Zero bytes means end of file: no write end is open any more.
                    if (got == 0)
                        return {};

                    if (got > 0)
                        text.append (buffer, static_cast<size_t> (got));
                }
            }

            // "99\n" gives "99"; anything after the newline is dropped.
            return text.substr (0, text.find ('\n'));
        }
    }

    XvfbServer::XvfbServer (const std::filesystem::path& logDirectory, const std::string& screen)
    {
        int displayPipe[2];
        // Both ends close on exec, so no other child keeps a copy; Xvfb is handed the write end as
        // its descriptor 3.
        if (::pipe2 (displayPipe, O_CLOEXEC) != 0)
            throw std::runtime_error ("pipe2 failed: " + std::string (std::strerror (errno)));

        testsupport::ProcessSpec spec;
        spec.label = "xvfb";
        spec.arguments = { "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp" };
        spec.logDirectory = logDirectory;
        spec.descriptorForChildFd3 = displayPipe[1];

        try
        {
            server = std::make_unique<testsupport::Process> (spec);
        }
        catch (...)
        {
            ::close (displayPipe[0]);
            ::close (displayPipe[1]);
            // Both ends are closed before the error propagates, so a failed start leaks no
            // descriptors.
            throw;
        }

        // Only the child may hold the write end, or a dying server would not
        // close the pipe.
        ::close (displayPipe[1]);
        const auto number = readDisplayNumber (displayPipe[0], *server, testsupport::startupTimeout);
        ::close (displayPipe[0]);

        // Empty text (the server died or time ran out) or text with non-digits is rejected.
        if (number.empty() || number.find_first_not_of ("0123456789") != std::string::npos)
            throw std::runtime_error ("Xvfb did not report a display within "
                                      + std::to_string (testsupport::startupTimeout.count()) + " ms (got '" + number + "')\n"
                                      + server->report());

        displayName = ":" + number;
    }

    XvfbServer::~XvfbServer()
    {
        server->stop();
    }
}
