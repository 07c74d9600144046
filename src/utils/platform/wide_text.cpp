/*
 * Converts text between UTF-8 and UTF-16 by calling the Win32 converter twice, first to measure
 * and then to fill, and turns file times and error codes into portable values.
 */
#include "utils/platform/wide_text.h"

#include <windows.h>

#include "utils/base/errors.h"

namespace utils::platform {

std::wstring wide_from_utf8(std::string_view utf8)
{
    // The converter fails on a length of zero, which would be reported below as invalid text.
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0) throw EncodingError("text is not valid UTF-8: " + std::string(utf8));
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), size);
    return wide;
}

// With no flags set, an unpaired surrogate becomes U+FFFD instead of an error, so such a name does
// not convert back to itself.
std::string utf8_from_wide(std::wstring_view wide)
{
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

// 116444736000000000 ticks give 11644473600 s, less the offset 0. The cast comes before the
// subtraction, so times before 1970 turn negative instead of wrapping.
std::time_t unix_time_from_filetime(std::uint64_t filetime_ticks)
{
    // 11644473600 s lie between 1601-01-01 and 1970-01-01.
    return static_cast<std::time_t>(filetime_ticks / 10000000) - std::time_t{11644473600};
}

std::string last_error_text()
{
    // Read before anything else, since a later system call may overwrite it.
    const DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // When no message is found, buffer stays null and length 0, and the result is just the code,
    // as in " (error 5)".
    std::wstring message(buffer ? buffer : L"", length);
    LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return utf8_from_wide(message) + " (error " + std::to_string(code) + ")";
}

}  // namespace utils::platform
