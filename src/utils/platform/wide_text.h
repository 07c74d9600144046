#pragma once
// UTF-8 <-> UTF-16 for the Win32 calls, the text of their errors, and their times. Windows only.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace utils::platform {

// Throws EncodingError on text that is not valid UTF-8.
std::wstring wide_from_utf8(std::string_view utf8);
std::string utf8_from_wide(std::wstring_view wide);

// Seconds since the epoch of a FILETIME's 100 ns steps since 1601-01-01.
std::time_t unix_time_from_filetime(std::uint64_t filetime_ticks);

// The OS's message for GetLastError(), in UTF-8 (std::system_category() gives the ANSI code page).
std::string last_error_text();

}  // namespace utils::platform
