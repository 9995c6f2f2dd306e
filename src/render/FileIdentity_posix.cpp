/*
 * Two paths name the same file when stat, which follows symbolic links, reports the same device
 * and inode for both.
 */
#include "FileIdentity.h"

#include <sys/stat.h>

namespace velthorn::render
{
    bool FileIdentity::isSameFile (const std::string& a, const std::string& b)
    {
        struct stat infoA {}, infoB {};

        return ::stat (a.c_str(), &infoA) == 0 && ::stat (b.c_str(), &infoB) == 0
            && infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
    }
}
