#include "utils/platform/encoding.h"

#include <cstdio>

#include "utils/base/errors.h"
#include "utils/base/utf8_text.h"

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
// character and its code point, never the whole text, which may be a record of thousands of lines; or,
// when a byte before it is not UTF-8 (a POSIX name is bytes), that byte, which has no character to show.
// encodes tells whether one character (its UTF-8 bytes) has a form; it runs only on this failure path.
template <class Encodes>
std::string no_form_message(std::string_view utf8, const char* what, Encodes encodes)
{
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Start start = utf8_start(utf8.substr(at));
        const std::size_t length = start.bytes;
        if (!start.well_formed) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(utf8[at])));
            return std::string("a byte that is not UTF-8 (") + byte + ")";
        }
        const std::string_view character = utf8.substr(at, length);
        if (!encodes(character)) {
            char number[16];
            std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(start.code_point));
            return "no " + std::string(what) + " form for \"" + std::string(character) + "\" (" + number + ")";
        }
        at += length;
    }
    return "no " + std::string(what) + " form for the text";
}

}  // namespace

#ifdef _WIN32

namespace {

// WC_NO_BEST_FIT_CHARS keeps Windows from mapping, say, "ä" to "a"; a character without an exact form
// then sets used_default instead.
constexpr DWORD exact_forms_only = WC_NO_BEST_FIT_CHARS;

// Whether one character (its UTF-8 bytes) has an exact form in code_page. Runs only on the failure path.
bool has_form(std::string_view character, UINT code_page)
{
    // The conversion call refuses the no-best-fit flag for UTF-8, where every character has a form.
    if (code_page == CP_UTF8) return true;
    const std::wstring wide_character = wide_from_utf8(character);
    BOOL used_default = FALSE;
    return WideCharToMultiByte(code_page, exact_forms_only, wide_character.data(),
                               static_cast<int>(wide_character.size()), nullptr, 0, nullptr, &used_default) > 0 &&
           !used_default;
}

// utf8 as UTF-16 for the conversion call. Text that is not UTF-8 is refused as on POSIX, naming what
// comes first: a character without a form in code_page, or the first byte that is not UTF-8; not with
// the whole text that wide_from_utf8 names.
std::wstring wide_for(std::string_view utf8, UINT code_page, const char* what)
{
    try {
        return wide_from_utf8(utf8);
    } catch (const EncodingError&) {
        throw EncodingError(
            no_form_message(utf8, what, [&](std::string_view character) { return has_form(character, code_page); }));
    }
}

std::string from_wide(std::wstring_view wide, UINT code_page, std::string_view utf8, const char* what)
{
    if (wide.empty()) return {};
    BOOL used_default = FALSE;
    const int size = WideCharToMultiByte(code_page, exact_forms_only, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, &used_default);
    if (size <= 0 || used_default)
        throw EncodingError(
            no_form_message(utf8, what, [&](std::string_view character) { return has_form(character, code_page); }));
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, exact_forms_only, wide.data(), static_cast<int>(wide.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

}  // namespace

std::string to_gbk(std::string_view utf8)
{
    constexpr UINT gbk = 936;
    return from_wide(wide_for(utf8, gbk, "GBK"), gbk, utf8, "GBK");
}

std::string to_default_code_page(std::string_view utf8)
{
    // A system set to use UTF-8 as its ANSI code page takes the text as it is (the conversion call
    // refuses the no-best-fit flag for UTF-8).
    const UINT code_page = GetACP();
    const std::wstring wide = wide_for(utf8, code_page, "ANSI code page");
    if (code_page == CP_UTF8) return std::string(utf8);
    return from_wide(wide, code_page, utf8, "ANSI code page");
}

#else

namespace {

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
