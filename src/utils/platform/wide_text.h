#pragma once
// UTF-8 <-> UTF-16 for the Win32 calls. Windows only.

#include <string>
#include <string_view>

namespace utils::platform {

// Throws EncodingError on text that is not valid UTF-8 (or UTF-16).
std::wstring wide_from_utf8(std::string_view utf8);
std::string utf8_from_wide(std::wstring_view wide);

}  // namespace utils::platform
