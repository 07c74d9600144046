#pragma once
// Encodings of the archive comment and the manifest files.

#include <string>
#include <string_view>

namespace utils::platform {

// GBK (Windows code page 936) bytes of UTF-8 text. Throws EncodingError naming the first character
// that has no GBK form and its code point ("no GBK form for "ä" (U+00E4)"), or the first byte that is
// not part of well-formed UTF-8 ("a byte that is not UTF-8 (0xFF)"; a POSIX name is bytes, and may
// hold any); never substitutes a replacement character.
std::string to_gbk(std::string_view utf8);

// The bytes of UTF-8 text in the system's default code page: the ANSI code page on Windows, UTF-8 on
// systems that have no code page. Throws EncodingError as to_gbk does, naming the first character that
// has no form there or the first byte that is not UTF-8.
std::string to_default_code_page(std::string_view utf8);

}  // namespace utils::platform
