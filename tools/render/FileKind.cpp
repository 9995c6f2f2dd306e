/*
 * Names the kind of a stat mode that is not a regular file, for use in messages.
 */
#include "FileKind.h"

#include <sys/stat.h>

std::string FileKind::describe (mode_t mode)
{
    // An empty string marks a regular file, so there is nothing to report.
    if (S_ISREG (mode))
        return {};

    if (S_ISDIR (mode))
        return "a directory";

    if (S_ISFIFO (mode))
        return "a pipe";

    if (S_ISSOCK (mode))
        return "a socket";

    if (S_ISCHR (mode))
        return "a character device";

    if (S_ISBLK (mode))
        return "a block device";

    if (S_ISLNK (mode))
        return "a symbolic link";

    return "not a file";
}
