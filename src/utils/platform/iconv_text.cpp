#include "utils/platform/iconv_text.h"

#include <cerrno>

#include "utils/base/errors.h"

namespace utils::platform {

IconvConverter::IconvConverter(const char* from_set, const char* to_set) : converter_(iconv_open(to_set, from_set))
{
    if (converter_ == reinterpret_cast<iconv_t>(-1))
        throw EncodingError(std::string("no converter from ") + from_set + " to " + to_set);
}

IconvConverter::~IconvConverter()
{
    iconv_close(converter_);
}

bool IconvConverter::append(std::string_view bytes, std::string& out)
{
    const std::size_t size_before = out.size();
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);  // from the initial state
    char* in_ptr = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    // Room for the text's size at first: the conversions here shrink or keep it, all but GBK's "€"
    // (one byte, three in UTF-8) and characters taking more bytes in UTF-8; the room grows as needed.
    std::size_t written = size_before;
    out.resize(size_before + bytes.size() + 16);
    for (;;) {
        char* out_ptr = out.data() + written;
        std::size_t out_left = out.size() - written;
        const std::size_t result = iconv(converter_, &in_ptr, &in_left, &out_ptr, &out_left);
        written = out.size() - out_left;
        if (result != static_cast<std::size_t>(-1)) break;
        // EILSEQ (no form, or no meaning), EINVAL (a character cut at the end): refused alike.
        if (errno != E2BIG) {
            out.resize(size_before);
            return false;
        }
        out.resize(out.size() + in_left * 3 + 16);
    }
    out.resize(written);
    return true;
}

std::optional<std::string> iconv_text(std::string_view bytes, const char* from_set, const char* to_set)
{
    IconvConverter converter(from_set, to_set);
    std::string out;
    if (!converter.append(bytes, out)) return std::nullopt;
    return out;
}

}  // namespace utils::platform
