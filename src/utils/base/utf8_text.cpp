#include "utils/base/utf8_text.h"

namespace utils {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace

Utf8Start utf8_start(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {1, true};
    std::size_t length = 0;
    // The range of the second byte, narrower after some leads: it rules out overlong forms (E0, F0),
    // surrogates (ED) and code points past U+10FFFF (F4).
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        return {1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == text.size()) return {i, false};
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < (i == 1 ? second_low : 0x80) || byte > (i == 1 ? second_high : 0xBF)) return {i, false};
    }
    return {length, true};
}

std::string valid_utf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Start start = utf8_start(bytes.substr(at));
        if (start.well_formed) text += bytes.substr(at, start.bytes);
        else text += replacement_character;
        at += start.bytes;
    }
    return text;
}

}  // namespace utils
