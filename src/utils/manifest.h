#pragma once
// MD5 manifests: a line per file, "<md5> <starred path>", where the starred path is the file's path
// with its subject's parent folder replaced by "*".

#include <string>
#include <vector>

#include "utils/work_control.h"

namespace utils {

// The path without its last component and without the backslashes that end what remains; a root
// keeps its backslash. "D:\data\proj" -> "D:\data"; "D:\" -> "D:\"; "proj" -> "".
std::string parent_part(const std::string& path);

// A file of a listed folder with the folder's parent replaced by "*": for the folder "D:\data\proj",
// "D:\data\proj\sub\b.txt" -> "*\proj\sub\b.txt". With an empty parent (a bare folder name) the star
// stands before the whole path: "proj\a.txt" -> "*\proj\a.txt".
std::string starred_folder_file(const std::string& file_path, const std::string& folder_parent);

// A single file with its parent and the separator after it replaced by "*":
// "D:\data\proj.zip" -> "*proj.zip", "D:\proj.zip" -> "*proj.zip", "proj.zip" -> "*proj.zip".
std::string starred_single_file(const std::string& file_path);

// Walks the folder at path (files of a folder, then each subfolder in full) and appends a manifest line
// for every file to md5s, names with "~" or ".tmp" included. Returns md5s, the lines of earlier calls
// since the last clean included. Files are hashed in parallel; lines are appended in walk order on the
// calling thread, which gets control's progress reports between lines. Throws FileError when a folder
// cannot be listed or a file cannot be read or is no longer a regular file, Cancelled when control asks
// to stop; the lines appended before it stay.
const std::vector<std::string>& create_md5_info(const std::string& path, const WorkControl& control = {});

// Writes path + ".md5" in the system's default code page, each line ended by CR LF: one line for path
// itself when it is a regular file, otherwise every line of md5s. The file is created (or emptied)
// first. Hashing path gives control progress reports within the file. Throws FileError when it cannot
// be written, EncodingError for a line the code page has no form for (the file then keeps the lines
// before the failing one), Cancelled when control asks to stop (the file is then left empty).
void create_md5_file(const std::string& path, const WorkControl& control = {});

}  // namespace utils
