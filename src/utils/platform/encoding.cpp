#include "utils/platform/encoding.h"

#include <cstdint>
#include <cstdio>

#include "utils/errors.h"

#ifdef _WIN32
#include <windows.h>

#include "utils/platform/wide_text.h"
#else
#include <optional>

#include "utils/platform/iconv_text.h"
#endif

namespace utils::platform {

namespace {

// The message for text that has a character without a form in the target encoding: that first
// character and its code point, never the whole text, which may be a record of thousands of lines.
// encodes tells whether one character (its UTF-8 bytes) has a form; it runs only on this failure path.
template <class Encodes>
std::string no_form_message(std::string_view utf8, const char* what, Encodes encodes)
{
    for (std::size_t at = 0; at < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string_view character = utf8.substr(at, length);
        if (!encodes(character)) {
            std::uint32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
            for (const char c : character.substr(1)) code_point = code_point << 6 | (static_cast<unsigned char>(c) & 0x3F);
            char number[16];
            std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code_point));
            return "no " + std::string(what) + " form for \"" + std::string(character) + "\" (" + number + ")";
        }
        at += length;
    }
    return "no " + std::string(what) + " form for the text";
}

}  // namespace

#ifdef _WIN32

namespace {

std::string from_wide(std::wstring_view wide, UINT code_page, std::string_view utf8, const char* what)
{
    if (wide.empty()) return {};
    // WC_NO_BEST_FIT_CHARS keeps Windows from mapping, say, "ä" to "a"; a character without an exact
    // form then sets used_default instead.
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    const int size = WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, &used_default);
    if (size <= 0 || used_default) throw EncodingError(no_form_message(utf8, what, [&](std::string_view character) {
        const std::wstring wide_character = wide_from_utf8(character);
        BOOL character_used_default = FALSE;
        return WideCharToMultiByte(code_page, flags, wide_character.data(), static_cast<int>(wide_character.size()),
                                   nullptr, 0, nullptr, &character_used_default) > 0 &&
               !character_used_default;
    }));
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

}  // namespace

std::string to_gbk(std::string_view utf8)
{
    return from_wide(wide_from_utf8(utf8), 936, utf8, "GBK");
}

std::string to_default_code_page(std::string_view utf8)
{
    // A system set to use UTF-8 as its ANSI code page takes the text as it is (the conversion call
    // refuses the no-best-fit flag for UTF-8).
    const std::wstring wide = wide_from_utf8(utf8);
    if (GetACP() == CP_UTF8) return std::string(utf8);
    return from_wide(wide, CP_ACP, utf8, "ANSI code page");
}

#else

namespace {

// Whether a byte is ASCII, which reads the same in UTF-8 and in every target here (GBK, UTF-8). No
// byte of a character beyond ASCII is, so a run of other bytes is always whole characters.
bool is_ascii(char byte)
{
    return static_cast<unsigned char>(byte) < 0x80;
}

// utf8 in target, its ASCII copied as it is and only the runs of other characters converted by iconv:
// most of a record is ASCII (MD5s, separators, Latin names), which iconv converts a character at a time.
std::optional<std::string> converted_text(std::string_view utf8, const char* target)
{
    IconvConverter converter("UTF-8", target);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t start = 0; start < utf8.size();) {
        std::size_t end = start;
        while (end < utf8.size() && is_ascii(utf8[end])) ++end;
        out.append(utf8.substr(start, end - start));
        start = end;
        while (end < utf8.size() && !is_ascii(utf8[end])) ++end;
        if (end > start && !converter.append(utf8.substr(start, end - start), out)) return std::nullopt;
        start = end;
    }
    return out;
}

std::string convert(std::string_view utf8, const char* target, const char* what)
{
    if (std::optional<std::string> converted = converted_text(utf8, target)) return std::move(*converted);
    throw EncodingError(no_form_message(utf8, what, [&](std::string_view character) {
        return iconv_text(character, "UTF-8", target).has_value();
    }));
}

}  // namespace

std::string to_gbk(std::string_view utf8)
{
    return convert(utf8, "GBK", "GBK");
}

std::string to_default_code_page(std::string_view utf8)
{
    return convert(utf8, "UTF-8", "UTF-8");
}

#endif

}  // namespace utils::platform
