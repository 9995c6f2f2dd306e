#include "RegularFileContents.h"

#include "FileKind.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velthorn::files
{
    namespace
    {
        // Closes the descriptor however the read ends.
        struct Descriptor final
        {
            explicit Descriptor (int fileDescriptor) noexcept : fd (fileDescriptor) {}
            ~Descriptor() { if (fd >= 0) ::close (fd); }
            Descriptor (const Descriptor&) = delete;
            Descriptor& operator= (const Descriptor&) = delete;

            const int fd;
        };
    }

    RegularFileContents RegularFileContents::read (const juce::File& file, size_t limit)
    {
        RegularFileContents result;
        const auto path = file.getFullPathName();

        // Non-blocking: a named pipe opens at once, writer or not. Regular files
        // ignore the flag. Never a terminal that becomes the process's own.
        const Descriptor opened (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));

        if (opened.fd < 0)
        {
            const auto error = errno;

            // A socket cannot be opened at all, and a device may refuse this
            // user: say what is there when it is not a file, since that is why.
            struct stat info {};

            if (::stat (path.toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
            {
                result.outcome = Outcome::notRegular;
                result.kind = FileKind::describe (info.st_mode);
            }
            else
            {
                result.outcome = error == ENOENT ? Outcome::missing : Outcome::unopenable;
            }

            return result;
        }

        struct stat info {};

        if (::fstat (opened.fd, &info) != 0)
        {
            result.outcome = Outcome::unopenable;
            return result;
        }

        if (! S_ISREG (info.st_mode))
        {
            result.outcome = Outcome::notRegular;
            result.kind = FileKind::describe (info.st_mode);
            return result;
        }

        return readOpenFile (limit, [fd = opened.fd] (char* destination, size_t room) -> std::ptrdiff_t
        {
            for (;;)
            {
                const auto got = ::read (fd, destination, room);

                if (got >= 0 || errno != EINTR)
                    return got;
            }
        });
    }
}
