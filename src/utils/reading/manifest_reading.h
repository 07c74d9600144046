#pragma once
// Manifest lines read back, from a manifest file or an archive record, as the files they list.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/record/manifest_line.h"

namespace utils {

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
