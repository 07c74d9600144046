#pragma once
// The check that an archive holds exactly the files that GO recorded for its folder: the same files,
// in the same order, with the same MD5s. GO hashes every file for the record, then reads every file
// again for the archive; a file edited, added or removed in between would otherwise leave a record and
// a folder manifest that describe other bytes than the archive holds.

#include <span>
#include <string>
#include <vector>

#include "utils/folder_files.h"

namespace utils {

class RecordedFiles {
public:
    // lines: the manifest lines recorded for the folder at folder_path, in walk order.
    RecordedFiles(std::span<const std::string> lines, const std::string& folder_path);

    // Before anything is written: the walk's files against the recorded ones. When found ends in a
    // failure only the files before it are compared, as that failure ends the archive anyway. Throws
    // FileError naming the first file that differs: "added after its MD5 was taken", "removed after
    // its MD5 was taken", or "moved among the folder's files after its MD5 was taken".
    void check_files(const FolderFiles& found) const;

    // Once file index of the walk is in the archive, md5 being the MD5 of the bytes archived. Throws
    // FileError when it is not the recorded one.
    void check_entry(std::size_t index, const std::string& shown_path, const std::string& md5) const;

private:
    std::string shown_path_of(std::string_view starred_path) const;

    std::span<const std::string> lines_;
    std::string folder_parent_;
};

}  // namespace utils
