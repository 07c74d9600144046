#pragma once
// Text from one character set to another with iconv (POSIX), refusing what does not convert exactly.

#include <optional>
#include <string>
#include <string_view>

namespace utils::platform {

// bytes in from_set converted to to_set; no value when a character has no form in to_set or the bytes
// are not text in from_set (glibc transliterates nothing unless asked with "//TRANSLIT"). Throws
// EncodingError when iconv has no converter between the two.
std::optional<std::string> iconv_text(std::string_view bytes, const char* from_set, const char* to_set);

}  // namespace utils::platform
