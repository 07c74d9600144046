#include "utils/platform/encoding.h"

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

std::string from_wide(std::wstring_view wide, UINT code_page, std::string_view utf8, const char* what)
{
    if (wide.empty()) return {};
    // WC_NO_BEST_FIT_CHARS keeps Windows from mapping, say, "ä" to "a"; a character without an exact
    // form then sets used_default instead.
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    const int size = WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, &used_default);
    if (size <= 0 || used_default)
        throw EncodingError("no " + std::string(what) + " form for text: " + std::string(utf8));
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

// Converts with iconv, which stops with EILSEQ at a character the target has no form for (glibc adds
// no transliteration unless asked with "//TRANSLIT").
std::string convert(std::string_view utf8, const char* target, const char* what)
{
    iconv_t converter = iconv_open(target, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw EncodingError(std::string("no converter from UTF-8 to ") + target);
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in_ptr = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    const std::size_t result = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
    const int error = errno;
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1) || in_left != 0) {
        if (error == E2BIG) throw EncodingError("text grew past its buffer while encoding");
        throw EncodingError("no " + std::string(what) + " form for text: " + std::string(utf8));
    }
    out.resize(out.size() - out_left);
    return out;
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
