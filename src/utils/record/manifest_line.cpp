#include "utils/record/manifest_line.h"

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
        return share_end == std::string::npos ? path.size() : share_end + 1;
    }
    return path.rfind('\\', 0) == 0 ? 1 : 0;
}

bool is_md5_text(std::string_view text)
{
    return text.size() == md5_text_digits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::string manifest_line(const std::string& md5, const std::string& starred_path)
{
    return md5 + " " + starred_path;
}

std::string_view starred_path_of(std::string_view line)
{
    return line.substr(std::min(line.size(), md5_text_digits + 1));
}

std::string parent_part(const std::string& path)
{
    const std::size_t root = root_length(path);
    const std::size_t last_separator = path.rfind('\\');
    if (last_separator == std::string::npos || last_separator < root) return path.substr(0, root);
    std::size_t end = last_separator;
    while (end > root && path[end - 1] == '\\') --end;
    return path.substr(0, end);
}

std::string starred_folder_file(const std::string& file_path, const std::string& folder_parent)
{
    if (folder_parent.empty()) return "*\\" + file_path;
    if (file_path.rfind(folder_parent, 0) == 0) return "*" + file_path.substr(folder_parent.size());
    return file_path;
}

std::string starred_single_file(const std::string& file_path)
{
    std::string parent = parent_part(file_path);
    if (!parent.empty() && parent.back() != '\\') parent += '\\';
    return "*" + file_path.substr(parent.size());
}

std::optional<ManifestLine> parse_manifest_line(std::string_view text)
{
    if (text.size() < md5_text_digits + 2 || !is_md5_text(text.substr(0, md5_text_digits)) || text[md5_text_digits] != ' ' ||
        text[md5_text_digits + 1] != '*')
        return std::nullopt;
    return ManifestLine{std::string(text.substr(0, md5_text_digits)), std::string(text.substr(md5_text_digits + 1))};
}

std::optional<std::string> path_below_folder(std::string_view starred_path, std::string_view folder_name)
{
    if (!starred_path.starts_with('*')) return std::nullopt;
    std::string_view below = starred_path.substr(1);
    if (!folder_name.empty()) {
        if (below.starts_with('\\')) below.remove_prefix(1);
        if (!below.starts_with(folder_name) || below.substr(folder_name.size(), 1) != "\\") return std::nullopt;
        below.remove_prefix(folder_name.size() + 1);
    }
    // A file's path below its folder never starts with a separator: "*\proj\a.txt" is no root's file.
    if (below.empty() || below.starts_with('\\')) return std::nullopt;
    std::string path(below);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string folder_named_by(std::string_view starred_path)
{
    std::string_view below = starred_path.substr(starred_path.starts_with('*') ? 1 : 0);
    if (below.starts_with('\\')) below.remove_prefix(1);
    const std::size_t end = below.find('\\');
    return end == std::string_view::npos ? std::string() : std::string(below.substr(0, end));
}

}  // namespace utils
