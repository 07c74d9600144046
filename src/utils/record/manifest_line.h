#pragma once
// The form of a manifest line, "<md5> <starred path>", as GO writes it and the checks read it back: the
// MD5 text, a space, and the file's path with its subject's parent folder replaced by "*".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "utils/base/md5_digest.h"

namespace utils {

// A manifest line: the MD5 text, a space and the starred path.
std::string manifest_line(const std::string& md5, const std::string& starred_path);
// The starred path of a manifest line: what follows the MD5 and its space.
std::string_view starred_path_of(std::string_view line);

// A file of a listed folder with the folder's parent replaced by "*": for the folder "D:\data\proj",
// "D:\data\proj\sub\b.txt" -> "*\proj\sub\b.txt". With an empty parent (a bare folder name) the star
// stands before the whole path: "proj\a.txt" -> "*\proj\a.txt".
std::string starred_folder_file(const std::string& file_path, const std::string& folder_parent);

// A single file with its parent and the separator after it replaced by "*":
// "D:\data\proj.zip" -> "*proj.zip", "D:\proj.zip" -> "*proj.zip", "proj.zip" -> "*proj.zip".
std::string starred_single_file(const std::string& file_path);

// A manifest line read back: the MD5 text, a space, a path beginning with "*".
struct ManifestLine {
    std::string md5;
    std::string starred_path;
};
// No value when the text is not a manifest line.
std::optional<ManifestLine> parse_manifest_line(std::string_view text);

// GO's starred path of a folder's file (starred_folder_file above) takes one of three forms, by
// the folder's parent: "*\proj\sub\b.txt" below a folder or for a bare name; "*proj\sub\b.txt" below a
// root ("D:\", "\" on POSIX, "\\server\share\"); and for a root itself, which has no name,
// "*sub\b.txt". Neither function knows the parent: an archive may have been moved since it was made.

// The path of a starred folder file below the folder named folder_name, "/" between components:
// "*\proj\sub\b.txt" and "*proj\sub\b.txt" -> "sub/b.txt" for "proj", "*sub\b.txt" -> "sub/b.txt" for a
// root (an empty name). No value for a line of another folder.
std::optional<std::string> path_below_folder(std::string_view starred_path, std::string_view folder_name);

// The name of the folder a starred path's file lies in: "proj" for "*\proj\a.txt" and "*proj\a.txt",
// empty for a root's file, "*a.txt".
std::string folder_named_by(std::string_view starred_path);

}  // namespace utils
