/*
 * Implements read() on Windows by opening the path with a handle shared for reading, writing and
 * deleting, then asking the open handle whether it is a disk file that is not a folder, and only
 * then handing it to readOpenFile through a function that reads it in bounded pieces. The Handle
 * guard closes the handle on every return path, and kindOf turns what the handle reports into the
 * same kind names used on other systems.
 */
#include "RegularFileContents.h"

#include "FileKind.h"

#include <algorithm>
#include <windows.h>

#include <sys/stat.h>

namespace velthorn::files
{
    namespace
    {
        // Closes the handle however the read ends.
        struct Handle final
        {
            explicit Handle (HANDLE h) noexcept : handle (h) {}
            ~Handle() { if (handle != INVALID_HANDLE_VALUE) ::CloseHandle (handle); }
            Handle (const Handle&) = delete;
            Handle& operator= (const Handle&) = delete;

            const HANDLE handle;
        };

        // The same words as on other systems, from what the open handle is.
        std::string kindOf (HANDLE handle, const BY_HANDLE_FILE_INFORMATION& information)
        {
            // A folder is named as one first, whatever type its handle reports.
            if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                return FileKind::describe (_S_IFDIR);

            switch (::GetFileType (handle))
            {
                // A disk file gives no kind here; the caller then falls back to describe (0).
                case FILE_TYPE_DISK: return {};
                case FILE_TYPE_CHAR: return FileKind::describe (_S_IFCHR);
                case FILE_TYPE_PIPE: return FileKind::describe (_S_IFIFO);
                default:             return FileKind::describe (0);
            }
        }
    }

    RegularFileContents RegularFileContents::read (const juce::File& file, size_t limit)
    {
        RegularFileContents result;

        // Backup semantics: a folder opens too, so that it can be named as one.
        const Handle opened (::CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));

        if (opened.handle == INVALID_HANDLE_VALUE)
        {
            const auto error = ::GetLastError();
            // Both a missing file and a missing folder on its path count as nothing by that name;
            // any other failure, such as denied access, is unopenable.
            result.outcome = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Outcome::missing
                                                                                            : Outcome::unopenable;
            return result;
        }

        // A device or a pipe has no file information of its own; ask its type first.
        BY_HANDLE_FILE_INFORMATION information {};

        if (::GetFileType (opened.handle) != FILE_TYPE_DISK || ! ::GetFileInformationByHandle (opened.handle, &information)
            || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        {
            result.outcome = Outcome::notRegular;
            result.kind = kindOf (opened.handle, information);

            if (result.kind.empty())
                result.kind = FileKind::describe (0);

            return result;
        }

        return readOpenFile (limit, [handle = opened.handle] (char* destination, size_t room) -> std::ptrdiff_t
        {
            DWORD got = 0;

            // Each read asks for at most 1 MiB so that room always fits in a DWORD; readOpenFile
            // calls again for the rest.
            if (! ::ReadFile (handle, destination, static_cast<DWORD> (std::min (room, size_t { 1 } << 20)), &got, nullptr))
                return -1;

            return static_cast<std::ptrdiff_t> (got);
        });
    }
}
