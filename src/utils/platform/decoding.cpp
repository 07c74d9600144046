#include "utils/platform/decoding.h"

#include "utils/base/errors.h"

#ifdef _WIN32
#include <windows.h>

#include "utils/platform/wide_text.h"
#else
#include <optional>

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
    return to_utf8(bytes, "UTF-8", "UTF-8");
}

#endif

}  // namespace utils::platform
