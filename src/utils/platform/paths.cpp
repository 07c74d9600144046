#include "utils/platform/paths.h"

#include <algorithm>

#include "utils/base/errors.h"
#include "utils/base/shown_paths.h"

#ifdef _WIN32
#include "utils/platform/wide_text.h"
#endif

namespace utils::platform {

namespace {

// The bytes that no component of a shown path may hold.
constexpr std::string_view unshowable_bytes = "\\\n\r";

// text with each of those bytes written as "\xNN"; the result holds no line break, and every backslash
// in it begins an escape.
std::string escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += "\\x5C";
        else if (c == '\n') out += "\\x0A";
        else if (c == '\r') out += "\\x0D";
        else out += c;
    }
    return out;
}

}  // namespace

std::optional<std::string> unshowable_name_cause(std::string_view name)
{
    if (name.find_first_of(unshowable_bytes) == std::string_view::npos) return std::nullopt;
    return "it holds the name \"" + escaped(name) + "\", which a Windows path cannot carry";
}

#ifdef _WIN32

std::filesystem::path native_path(std::string_view shown)
{
    std::wstring wide = wide_from_utf8(shown);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    constexpr std::size_t classic_max_path = 260;
    const bool drive_absolute = wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\';
    const bool unc = wide.rfind(L"\\\\", 0) == 0 && wide.rfind(L"\\\\?\\", 0) != 0;
    if (wide.size() >= classic_max_path - 12) {
        if (drive_absolute) wide.insert(0, L"\\\\?\\");
        else if (unc) wide.replace(0, 2, L"\\\\?\\UNC\\");
    }
    return std::filesystem::path(wide);
}

std::string shown_from_native(std::string_view native)
{
    // Both separators are Windows' own, and no name holds a backslash or a line break.
    return with_backslashes(native);
}

#else

std::filesystem::path native_path(std::string_view shown)
{
    return std::filesystem::path(with_slashes(shown));
}

std::string shown_from_native(std::string_view native)
{
    // "/" is the only separator here: a byte the shown form cannot carry lies inside a name.
    const std::size_t bad = native.find_first_of(unshowable_bytes);
    if (bad != std::string_view::npos) {
        const std::size_t name_start = native.rfind('/', bad) + 1;  // 0 when the name begins the path
        const std::size_t name_end = std::min(native.find('/', bad), native.size());
        throw FileError("cannot use path", with_backslashes(escaped(native)),
                        *unshowable_name_cause(native.substr(name_start, name_end - name_start)));
    }
    return with_backslashes(native);
}

#endif

}  // namespace utils::platform
