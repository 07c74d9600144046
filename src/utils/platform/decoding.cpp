#include "utils/platform/decoding.h"

#include "utils/errors.h"

#ifdef _WIN32
#include <windows.h>

#include "utils/platform/wide_text.h"
#else
#include <iconv.h>

#include <cerrno>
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
    iconv_t converter = iconv_open("UTF-8", source);
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw EncodingError(std::string("no converter from ") + source + " to UTF-8");
    // A GBK character of two bytes takes at most three in UTF-8, a UTF-8 one the same bytes.
    std::string out(bytes.size() * 3 / 2 + 4, '\0');
    char* in_ptr = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    const std::size_t result = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(converter);
    // Both EILSEQ (a byte without a meaning) and EINVAL (a character cut at the end) are refused.
    if (result == static_cast<std::size_t>(-1) || in_left != 0)
        throw EncodingError("not " + std::string(what) + " text");
    out.resize(out.size() - out_left);
    return out;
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
