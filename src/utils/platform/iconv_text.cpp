#include "utils/platform/iconv_text.h"

#include <iconv.h>

#include "utils/errors.h"

namespace utils::platform {

std::optional<std::string> iconv_text(std::string_view bytes, const char* from_set, const char* to_set)
{
    iconv_t converter = iconv_open(to_set, from_set);
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw EncodingError(std::string("no converter from ") + from_set + " to " + to_set);
    // Room for the largest growth between GBK and UTF-8: one byte to three (GBK's "€" is the one byte
    // 0x80, three bytes in UTF-8).
    std::string out(bytes.size() * 3 + 4, '\0');
    char* in_ptr = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    const std::size_t result = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(converter);
    // EILSEQ (no form, or no meaning), EINVAL (a character cut at the end): refused alike.
    if (result == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace utils::platform
