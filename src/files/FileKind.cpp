/*
 * Names the kind of file a stat mode describes, for a message, and returns an empty string for a
 * regular file.
 */
#include "FileKind.h"

#include <sys/stat.h>

namespace velthorn::files
{
    std::string FileKind::describe (mode_t mode)
    {
        if (S_ISREG (mode))
            return {};

        if (S_ISDIR (mode))
            return "a directory";

        if (S_ISFIFO (mode))
            return "a pipe";

       #ifdef S_ISSOCK   // Windows' C library knows no sockets or links among files
        if (S_ISSOCK (mode))
            return "a socket";
       #endif

        if (S_ISCHR (mode))
            return "a character device";

        if (S_ISBLK (mode))
            return "a block device";

       #ifdef S_ISLNK
        if (S_ISLNK (mode))
            return "a symbolic link";
       #endif

        // Reached only by a mode that matches none of the checks above.
        return "not a file";
    }
}
