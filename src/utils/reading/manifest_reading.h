#pragma once
// Manifest lines read back, from a manifest file or an archive record, as the files they list.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace utils {

// One manifest line, "<md5> <starred path>": 32 lowercase hex digits, a space, a path beginning with "*".
struct ManifestLine {
    std::string md5;
    std::string starred_path;
};
// No value when the text is not a manifest line.
std::optional<ManifestLine> parse_manifest_line(std::string_view text);

// GO's starred path of a folder's file (manifest.h, starred_folder_file) takes one of three forms, by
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

// The files that manifest lines list for one folder. A path listed several times (GO pressed again
// without clean) counts with its last line; earlier lines with another MD5 are kept to be reported.
struct ListedFile {
    std::string path;                        // below the folder, "/" between components
    std::string md5;                         // of its last line
    std::size_t line_count = 0;              // lines that list it
    std::vector<std::string> other_md5s;     // MD5s of its earlier lines that differ from the last
};

class ListedFiles {
public:
    // Throws ForeignInput naming the first line that is not a manifest line; source names the lines'
    // home in that message ("the archive comment", "proj.md5").
    ListedFiles(const std::vector<std::string>& lines, std::string_view folder_name, std::string_view source);

    // In the order of each path's first line.
    const std::vector<ListedFile>& files() const noexcept { return files_; }
    const ListedFile* find(const std::string& path) const;
    // Lines of other folders: picked and archived earlier without clean, they share the record.
    std::size_t other_folder_lines() const noexcept { return other_folder_lines_; }

private:
    std::vector<ListedFile> files_;
    std::unordered_map<std::string, std::size_t> index_;
    std::size_t other_folder_lines_ = 0;
};

// The lines of a manifest file: text in the system's default code page, each line ended by CR LF. Read
// line by line, so that a file that is no manifest is refused at its first line longer than a manifest
// line can be, without being held whole. Throws FileError when it cannot be read or is not a regular
// file, ForeignInput when it is not such text.
std::vector<std::string> read_manifest_file(const std::string& shown_path);

// The one line of an archive's manifest file (FOLDER.zip.md5), "<md5> *proj.zip". Reads no further
// than a second line or a first one longer than a line naming a file can be. Throws as
// read_manifest_file does, and ForeignInput when the file holds anything but that one line.
ManifestLine read_archive_manifest_file(const std::string& shown_path);

}  // namespace utils
