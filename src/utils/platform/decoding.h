#pragma once
// Reading back what the tool wrote: the archive comment (GBK) and the manifest files (the system's
// default code page), as UTF-8.

#include <string>
#include <string_view>

namespace utils::platform {

// UTF-8 of GBK (Windows code page 936) bytes. Throws EncodingError when the bytes are not GBK text.
std::string from_gbk(std::string_view gbk);

// UTF-8 of bytes in the system's default code page: the ANSI code page on Windows, UTF-8 on systems
// that have none. Throws EncodingError when the bytes are not text in it.
std::string from_default_code_page(std::string_view bytes);

}  // namespace utils::platform
