/*
 * Builds manifest lines and takes them apart again. The two functions that add a star swap a
 * path's parent for "*", manifest_line puts the MD5 in front, and parse_manifest_line checks and
 * splits such a line. The last two functions relate a starred path to a folder by its text alone.
 */
#include "utils/record/manifest_line.h"

#include <algorithm>

#include "utils/base/shown_paths.h"

namespace utils {

std::string manifest_line(const std::string& md5, const std::string& starred_path)
{
    return md5 + " " + starred_path;
}

std::string_view starred_path_of(std::string_view line)
{
    // The start is held to the line's length because substr throws beyond it; a line that is too
    // short gives an empty path.
    return line.substr(std::min(line.size(), md5_text_digits + 1));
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
    // The length is tested first, which keeps both index reads below in range.
    if (text.size() < md5_text_digits + 2 || !md5_digest(text.substr(0, md5_text_digits)) || text[md5_text_digits] != ' ' ||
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
        // A separator must follow the name, so for "proj" the path "*\project\a.txt" is refused.
        if (!below.starts_with(folder_name) || below.substr(folder_name.size(), 1) != "\\") return std::nullopt;
        below.remove_prefix(folder_name.size() + 1);
    }
    // A file's path below its folder never starts with a separator: "*\proj\a.txt" is no root's file.
    if (below.empty() || below.starts_with('\\')) return std::nullopt;
    return with_slashes(below);
}

std::string folder_named_by(std::string_view starred_path)
{
    std::string_view below = starred_path.substr(starred_path.starts_with('*') ? 1 : 0);
    if (below.starts_with('\\')) below.remove_prefix(1);
    const std::size_t end = below.find('\\');
    return end == std::string_view::npos ? std::string() : std::string(below.substr(0, end));
}

}  // namespace utils
