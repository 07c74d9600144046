/*
 * Turns the text of an MD5 manifest into a lookup from a file's path below one folder to the MD5
 * listed for it. read_manifest_file splits and decodes the file's bytes into lines; ListedFiles
 * passes each line through parse_manifest_line and then path_below_folder, and indexes what
 * belongs to its folder. Malformed input ends in ForeignInput, while well-formed lines of other
 * folders are only counted.
 */
#include "utils/manifest_reading.h"

#include <algorithm>

#include "utils/errors.h"
#include "utils/foreign_input.h"
#include "utils/platform/decoding.h"
#include "utils/platform/file_io.h"

namespace utils {

namespace {

constexpr std::size_t md5_digits = 32;

// Uppercase hex digits are refused, so MD5 texts can be compared as plain strings.
bool is_md5_text(std::string_view text)
{
    return text.size() == md5_digits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::optional<ManifestLine> parse_manifest_line(std::string_view text)
{
    // The length check comes first, so that both indexed characters exist.
    if (text.size() < md5_digits + 2 || !is_md5_text(text.substr(0, md5_digits)) || text[md5_digits] != ' ' ||
        text[md5_digits + 1] != '*')
        return std::nullopt;
    // The star stays in the path, since path_below_folder requires it: after 32 digits and a
    // space, the path starts at offset 33.
    return ManifestLine{std::string(text.substr(0, md5_digits)), std::string(text.substr(md5_digits + 1))};
}

std::optional<std::string> path_below_folder(std::string_view starred_path, std::string_view folder_name)
{
    if (!starred_path.starts_with('*')) return std::nullopt;
    std::string_view below = starred_path.substr(1);
    if (!folder_name.empty()) {
        if (below.starts_with('\\')) below.remove_prefix(1);
        // The backslash must follow the name directly: for "proj", "*\proj\sub\b.txt" gives
        // "sub/b.txt", but "*\proj2\b.txt" is refused.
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
    // Without a separator no folder is named: "*proj.zip" gives "", "*\proj\a.txt" gives "proj".
    return end == std::string_view::npos ? std::string() : std::string(below.substr(0, end));
}

ListedFiles::ListedFiles(const std::vector<std::string>& lines, std::string_view folder_name,
                         std::string_view source)
{
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const std::optional<ManifestLine> line = parse_manifest_line(lines[number - 1]);
        if (!line)
            throw ForeignInput("line " + std::to_string(number) + " of " + std::string(source) +
                               " is not a manifest line: " + lines[number - 1]);
        std::optional<std::string> path = path_below_folder(line->starred_path, folder_name);
        if (!path) {
            ++other_folder_lines_;
            continue;
        }
        // The index gets a copy of the path, which leaves the original free to be moved into
        // files_ below.
        const auto [found, inserted] = index_.try_emplace(*path, files_.size());
        if (inserted) files_.push_back({std::move(*path), {}, 0, {}});
        ListedFile& file = files_[found->second];
        // The last line for a path wins. For MD5s A, B, A the replaced ones collected are A and B,
        // and the final pass drops A, leaving B.
        if (file.line_count > 0 && file.md5 != line->md5 &&
            std::find(file.other_md5s.begin(), file.other_md5s.end(), file.md5) == file.other_md5s.end())
            file.other_md5s.push_back(file.md5);
        file.md5 = line->md5;
        ++file.line_count;
    }
    // Kept were the MD5s that a later line replaced; only those that differ from the last one count.
    for (ListedFile& file : files_)
        std::erase(file.other_md5s, file.md5);
}

const ListedFile* ListedFiles::find(const std::string& path) const
{
    // Paths match only in the form path_below_folder gives, with forward slashes.
    const auto found = index_.find(path);
    return found == index_.end() ? nullptr : &files_[found->second];
}

std::vector<std::string> read_manifest_file(const std::string& shown_path)
{
    platform::InputFile file(shown_path);
    std::string bytes;
    char buffer[65536];
    for (std::size_t got; (got = file.read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);

    std::vector<std::string> lines;
    std::size_t start = 0;
    // An empty file gives no lines; bytes after the last CR LF are an error.
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos)
            throw ForeignInput(shown_path + " is not a manifest file: its last line has no CR LF");
        try {
            lines.push_back(platform::from_default_code_page(std::string_view(bytes).substr(start, end - start)));
        } catch (const EncodingError&) {
            throw ForeignInput(shown_path + " is not a manifest file: line " + std::to_string(lines.size() + 1) +
                               " is not text in the system's code page");
        }
        start = end + 2;
    }
    return lines;
}

}  // namespace utils
