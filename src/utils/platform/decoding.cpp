#include "utils/platform/decoding.h"

#include "utils/base/errors.h"

#ifdef _WIN32
#include <windows.h>

#include "utils/platform/wide_text.h"
#else
#include <optional>

#include "utils/base/utf8_text.h"
#include "utils/platform/iconv_text.h"
#endif

namespace utils::platform {

#ifdef _WIN32

namespace {

std::string to_utf8(std::string_view bytes, UINT code_page, const char* what)
{
    if (bytes.empty()) return {};
    // MB_ERR_INVALID_CHARS refuses bytes without a meaning instead of putting U+FFFD in their place.
    const int size = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
    if (size <= 0) throw EncodingError("not " + std::string(what) + " text");
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                        size);
    return utf8_from_wide(wide);
}

}  // namespace

std::string from_gbk(std::string_view gbk)
{
    return to_utf8(gbk, 936, "GBK");
}

std::string from_default_code_page(std::string_view bytes)
{
    return to_utf8(bytes, CP_ACP, "ANSI code page");
}

#else

namespace {

std::string to_utf8(std::string_view bytes, const char* source, const char* what)
{
    if (std::optional<std::string> converted = iconv_text(bytes, source, "UTF-8")) return std::move(*converted);
    throw EncodingError("not " + std::string(what) + " text");
}

}  // namespace

std::string from_gbk(std::string_view gbk)
{
    return to_utf8(gbk, "GBK", "GBK");
}

std::string from_default_code_page(std::string_view bytes)
{
    // The code page is UTF-8 itself: the bytes pass as they are once they are well-formed, checked
    // here rather than by an iconv opened for each line of a manifest of millions.
    for (std::size_t at = 0; at < bytes.size();) {
        if (is_ascii(bytes[at])) {
            ++at;
            continue;
        }
        const Utf8Start start = utf8_start(bytes.substr(at));
        if (!start.well_formed) throw EncodingError("not UTF-8 text");
        at += start.bytes;
    }
    return std::string(bytes);
}

#endif

}  // namespace utils::platform
