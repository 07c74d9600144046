#pragma once
// Names as text that every reader takes. On POSIX a name is bytes, and may be no UTF-8 at all (a file
// named in Latin-1 or Shift-JIS): such a name is shown with U+FFFD where its bytes do not read as UTF-8,
// never passed on as it is, since a JSON parser, a browser or a spreadsheet may refuse the whole output.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utils {

// Whether a byte is ASCII, which reads the same in UTF-8 and in every code page here (GBK included).
// No byte of a character beyond ASCII is, so a run of other bytes is always whole characters.
constexpr bool is_ascii(char byte) noexcept
{
    return static_cast<unsigned char>(byte) < 0x80;
}
bool is_ascii(std::string_view text) noexcept;

// Whether a byte continues a UTF-8 character (10xxxxxx) rather than beginning one.
constexpr bool is_utf8_continuation(char byte) noexcept
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Whether text (not empty) begins with a control character: U+0000..U+001F, U+007F or the C1 range
// U+0080..U+009F (C2 80..C2 9F; a C2 before any byte up to 9F counts). A terminal acts on them, and in
// a line of a record they would break it.
bool starts_with_control(std::string_view text) noexcept;

// How text (not empty) begins: with a well-formed UTF-8 character of `bytes` bytes, or with `bytes`
// bytes that are not one: a byte that begins no character, or the longest start of a character that the
// next byte (or the end) cuts short. Well-formed as Unicode defines it: no overlong form, no surrogate,
// nothing past U+10FFFF.
struct Utf8Start {
    std::size_t bytes = 1;
    bool well_formed = false;
    std::uint32_t code_point = 0;  // of the character, when well_formed
};
Utf8Start utf8_start(std::string_view text);

// bytes as valid UTF-8: each ill-formed start (utf8_start) becomes one U+FFFD, as Unicode recommends
// ("a\xFF\xFE" -> "a\uFFFD\uFFFD"; "\xE4\xB8" before "a" -> "\uFFFDa"). Valid UTF-8 passes unchanged.
std::string valid_utf8(std::string_view bytes);

// The text with each byte a terminal would act on or could not show written as "\xNN", the form the
// errors use for the bytes a shown path cannot carry: control characters (0x00-0x1F, 0x7F and the C1
// range U+0080-U+009F) and bytes that are not part of a UTF-8 character. Everything else, Chinese
// included, passes as it is, so a tab cannot split a row of tab-separated fields, nor an escape byte
// reach the terminal.
std::string visible_text(std::string_view utf8);
// visible_text of each line, the line breaks kept: for a log line whose report spans several lines.
std::string visible_lines(std::string_view utf8);

}  // namespace utils
