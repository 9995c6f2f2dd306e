/*
 * Converts text between the system's narrow code page (CP_ACP) and UTF-16 with the Win32
 * conversion calls. Each direction makes two calls: the first asks for the output length, and the
 * second fills a string of exactly that size.
 */
#include "WindowsText.h"

#include <windows.h>

#include <algorithm>

namespace velthorn::files
{
    std::wstring WindowsText::widen (const std::string& text)
    {
        if (text.empty())
            return {};

        // With no output buffer, the call only returns the number of wide characters needed. A
        // result of 0 means the conversion failed, and an empty string is returned.
        const auto length = ::MultiByteToWideChar (CP_ACP, 0, text.data(), static_cast<int> (text.size()), nullptr, 0);
        std::wstring wide (static_cast<size_t> (std::max (length, 0)), L'\0');

        if (length > 0)
            ::MultiByteToWideChar (CP_ACP, 0, text.data(), static_cast<int> (text.size()), wide.data(), length);

        return wide;
    }

    std::string WindowsText::narrow (const std::wstring& text)
    {
        if (text.empty())
            return {};

        const auto length = ::WideCharToMultiByte (CP_ACP, 0, text.data(), static_cast<int> (text.size()), nullptr, 0,
                                                   nullptr, nullptr);
        std::string narrowed (static_cast<size_t> (std::max (length, 0)), '\0');

        // Here too a failed length query leaves the result empty rather than calling again.
        if (length > 0)
            ::WideCharToMultiByte (CP_ACP, 0, text.data(), static_cast<int> (text.size()), narrowed.data(), length,
                                   nullptr, nullptr);

        return narrowed;
    }
}
