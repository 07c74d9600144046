/*
 * Makes a command-line path absolute and tidies it as text, without resolving symbolic links.
 */
#include "cli/operand_path.h"

#include <filesystem>

#include "utils/platform/paths.h"

namespace cli {

std::string shown_path_of(const std::string& argument)
{
    // As char8_t the bytes are read as UTF-8; plain char would mean the code page on Windows.
    const std::u8string utf8(argument.begin(), argument.end());
    const std::u8string normal = std::filesystem::absolute(std::filesystem::path(utf8)).lexically_normal().u8string();
    std::string shown = utils::platform::shown_from_native(std::string(normal.begin(), normal.end()));
    // A root keeps its separator: "\" on POSIX, "D:\" on Windows.
    const auto is_root = [&] { return shown.size() == 1 || (shown.size() == 3 && shown[1] == ':'); };
    while (shown.size() > 1 && shown.back() == '\\' && !is_root()) shown.pop_back();
    return shown;
}

}  // namespace cli
