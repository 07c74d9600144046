/*
 * Walks UTF-8 text one character or malformed piece at a time. utf8_start judges the piece at the
 * front and gives its length, at least 1, so the loops that advance by it come to an end.
 * valid_utf8 puts U+FFFD in place of a malformed piece, while visible_text spells out the bytes of
 * malformed pieces and control characters. visible_lines applies visible_text between newlines, so
 * that these survive.
 */
#include "utils/base/utf8_text.h"

#include <algorithm>
#include <cstdio>

namespace utils {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";


void append_escaped(std::string& out, std::string_view bytes)
{
    for (const char c : bytes) {
        char escaped[5];
        // Without the cast to unsigned char, a signed char holding E9 would widen to FFFFFFE9 and
        // be cut to "\xFF".
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += escaped;
    }
}

}  // namespace

bool starts_with_control(std::string_view text) noexcept
{
    // The text must not be empty: its first byte is read unchecked.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x20 || lead == 0x7F) return true;
    // U+0080..U+009F: C2 80 .. C2 9F.
    return lead == 0xC2 && text.size() > 1 && static_cast<unsigned char>(text[1]) <= 0x9F;
}

bool is_ascii(std::string_view text) noexcept
{
    return std::all_of(text.begin(), text.end(), [](char byte) { return is_ascii(byte); });
}

Utf8Start utf8_start(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {1, true, lead};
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
        // A stray continuation byte, C0 or C1 (which could only begin overlong forms), or F5 and
        // above.
        return {1, false};
    }
    // The lead keeps the bits below its length marker; each byte after it adds its low six.
    std::uint32_t code_point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == text.size()) return {i, false};
        const auto byte = static_cast<unsigned char>(text[i]);
        // The malformed piece stops before the byte that does not fit: E4 B8 41 gives 2, and the
        // 'A' is then read afresh.
        if (byte < (i == 1 ? second_low : 0x80) || byte > (i == 1 ? second_high : 0xBF)) return {i, false};
        // E4 B8 AD: 4, then 0x138, then 0x4E2D.
        code_point = code_point << 6 | (byte & 0x3F);
    }
    return {length, true, code_point};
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

std::string visible_text(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Start start = utf8_start(utf8.substr(at));
        const std::string_view character = utf8.substr(at, start.bytes);
        if (!start.well_formed || starts_with_control(character)) append_escaped(out, character);
        else out += character;
        at += start.bytes;
    }
    return out;
}

std::string visible_lines(std::string_view utf8)
{
    std::string out;
    // With <=, the empty rest after a final newline is still a line; start then passes the size
    // and ends the loop.
    for (std::size_t start = 0; start <= utf8.size();) {
        const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
        out += visible_text(utf8.substr(start, end - start));
        if (end < utf8.size()) out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace utils
