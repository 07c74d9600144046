/*
 * Takes shown paths apart and joins them as plain text, without asking the file system. The root's
 * length limits how far parent_part may cut; folder_holding and shown_beside build on its result,
 * each treating an empty parent in its own way. The separator conversions swap single bytes, which
 * is sound in UTF-8 because neither separator can occur inside a multi-byte character.
 */
#include "utils/base/shown_paths.h"

#include <algorithm>

namespace utils {

namespace {

// Length of the root at the start of a Windows path: "D:\" 3, "D:" 2, "\\server\share\" up to and with
// its last backslash, "\" 1, none 0.
std::size_t root_length(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && path[2] == '\\' ? 3 : 2;
    if (path.rfind("\\\\", 0) == 0) {
        const std::size_t server_end = path.find('\\', 2);
        if (server_end == std::string::npos) return path.size();
        const std::size_t share_end = path.find('\\', server_end + 1);
        // "\\server\share" with no further backslash is all root, so parent_part returns it whole.
        return share_end == std::string::npos ? path.size() : share_end + 1;
    }
    return path.rfind('\\', 0) == 0 ? 1 : 0;
}

}  // namespace

std::string join_shown(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '\\') path += '\\';
    return path.append(name);
}

std::string last_component(std::string_view shown)
{
    const std::size_t separator = shown.rfind('\\');
    return std::string(separator == std::string_view::npos ? shown : shown.substr(separator + 1));
}

std::string parent_part(const std::string& path)
{
    const std::size_t root = root_length(path);
    const std::size_t last_separator = path.rfind('\\');
    // In "D:\a.txt" the last backslash, at 2, lies inside the root of length 3, so "D:\" is kept.
    if (last_separator == std::string::npos || last_separator < root) return path.substr(0, root);
    // Doubled separators go as well: "D:\a\\b" is cut at 4, not 5, giving "D:\a".
    std::size_t end = last_separator;
    while (end > root && path[end - 1] == '\\') --end;
    return path.substr(0, end);
}

std::string folder_holding(const std::string& shown)
{
    const std::string folder = parent_part(shown);
    return folder.empty() ? "." : folder;
}

std::string shown_beside(const std::string& shown, std::string_view name)
{
    const std::string folder = parent_part(shown);
    // join_shown would put a backslash before the name even for an empty folder.
    return folder.empty() ? std::string(name) : join_shown(folder, name);
}

std::optional<std::string> path_op(std::string_view folder_path, std::string_view folder_name)
{
    const std::size_t start = folder_path.find(folder_name);
    if (start == std::string_view::npos) return std::nullopt;
    return std::string(folder_path.substr(start));
}

std::string with_slashes(std::string_view shown)
{
    std::string path(shown);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string with_backslashes(std::string_view slashed)
{
    std::string path(slashed);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace utils
