#pragma once
// The rules of the shown form of a path, the same on every system: UTF-8 text with backslash
// separators ("D:\data\proj", or "\home\ana\proj" on POSIX), what users see and what manifests and the
// comment record. Only platform/paths turns it into a native path and back.

#include <optional>
#include <string>
#include <string_view>

namespace utils {

// A name below a folder: "D:\data" and "a.txt" -> "D:\data\a.txt"; a drive root keeps its one
// backslash: "D:\" -> "D:\a.txt".
std::string join_shown(std::string_view folder, std::string_view name);

// The last component: "D:\data\proj" -> "proj"; empty for a drive root ("D:\").
std::string last_component(std::string_view shown);

// The path without its last component and without the backslashes that end what remains; a root
// keeps its backslash. "D:\data\proj" -> "D:\data"; "D:\" -> "D:\"; "proj" -> "".
std::string parent_part(const std::string& path);

// The folder that holds the file at shown, as a path to list: its parent_part, "." for a bare name.
std::string folder_holding(const std::string& shown);

// A name in the folder that holds the file at shown: "D:\data\proj.zip" and "proj.zip.par2" ->
// "D:\data\proj.zip.par2"; a bare "proj.zip" gives the bare name.
std::string shown_beside(const std::string& shown, std::string_view name);

// The tail of folder_path that starts at the first occurrence of folder_name (as text, not as a whole
// component), or no value when folder_name does not occur. An empty folder_name gives the whole path.
std::optional<std::string> path_op(std::string_view folder_path, std::string_view folder_name);

// "/" for every backslash, as a ZIP entry name and a path below a checked folder have them:
// "sub\b.txt" -> "sub/b.txt".
std::string with_slashes(std::string_view shown);

// A backslash for every "/": "sub/b.txt" -> "sub\b.txt".
std::string with_backslashes(std::string_view slashed);

}  // namespace utils
