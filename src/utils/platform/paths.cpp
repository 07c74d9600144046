#include "utils/platform/paths.h"

#include <algorithm>

#ifdef _WIN32
#include "utils/platform/wide_text.h"
#endif

namespace utils::platform {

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

#else

std::filesystem::path native_path(std::string_view shown)
{
    std::string native(shown);
    std::replace(native.begin(), native.end(), '\\', '/');
    return std::filesystem::path(native);
}

#endif

}  // namespace utils::platform
