#pragma once
// Text from one character set to another with iconv (POSIX), refusing what does not convert exactly.

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace utils::platform {

// One conversion between two character sets, kept open for many pieces of text.
class IconvConverter {
public:
    // Throws EncodingError when iconv has no converter between the two.
    IconvConverter(const char* from_set, const char* to_set);
    ~IconvConverter();
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    // Appends bytes in from_set converted to to_set to out; false, with out as it was, when a character
    // has no form in to_set or the bytes are not whole text in from_set (glibc transliterates nothing
    // unless asked with "//TRANSLIT").
    bool append(std::string_view bytes, std::string& out);

private:
    iconv_t converter_;
};

// bytes in from_set converted to to_set; no value when IconvConverter::append refuses them. Throws
// EncodingError when iconv has no converter between the two.
std::optional<std::string> iconv_text(std::string_view bytes, const char* from_set, const char* to_set);

}  // namespace utils::platform
