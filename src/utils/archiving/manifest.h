#pragma once
// MD5 manifests: the lines of a folder's files, of the archive, and the files they are written to.
// The form of a line is record/manifest_line.h.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/base/work_control.h"
#include "utils/platform/replacement_file.h"
#include "utils/record/manifest_line.h"

namespace utils {

// Walks the folder at path (files of a folder, then each subfolder in full) and appends a manifest line
// for every file to lines, names with "~" or ".tmp" included; GO's own outputs beside the folder (its
// archive, manifests and their temporary files) are left out when the folder holds them. Files are
// hashed in parallel; lines are appended in walk order on the calling thread, which gets control's
// progress reports between lines. Throws FileError when a folder cannot be listed or a file cannot be
// read or is not a regular file (which is never opened), Cancelled when control asks to stop; the lines
// appended before it stay.
void append_folder_manifest_lines(const std::string& path, std::vector<std::string>& lines,
                                  const WorkControl& control = {});

// The manifest line of a single file: its MD5 and its starred path. Hashing gives control progress
// reports within the file. Throws FileError when the file cannot be read or is not a regular file,
// Cancelled when control asks to stop.
std::string single_file_manifest_line(const std::string& path, const WorkControl& control = {});

// A manifest file written whole beside its final name and flushed, then moved over it by commit(): GO
// makes every output complete before any replaces its earlier file.
class PreparedManifest {
public:
    // Encodes lines in the system's default code page, each ended by CR LF, and writes them to a
    // temporary file beside manifest_path; temporary files that killed runs left there are removed
    // first. Throws FileError when it cannot be written (naming manifest_path), EncodingError naming
    // the first character the code page has no form for and the line that holds it. Until commit(),
    // manifest_path stays as it was, and the temporary file is removed when this is dropped.
    PreparedManifest(const std::string& manifest_path, const std::vector<std::string>& lines);
    // Moves the file over manifest_path, replacing a link there rather than writing through it. Throws
    // FileError.
    void commit() { file_->commit(); }

private:
    std::optional<platform::ReplacementFile> file_;
};

// A PreparedManifest of lines, committed at once.
void write_manifest_file(const std::string& manifest_path, const std::vector<std::string>& lines);

// append_folder_manifest_lines on md5s; returns md5s, the lines of earlier calls since the last clean
// included.
const std::vector<std::string>& create_md5_info(const std::string& path, const WorkControl& control = {});

// Writes path + ".md5" with write_manifest_file: single_file_manifest_line of path when it names a
// regular file, otherwise every line of md5s.
void create_md5_file(const std::string& path, const WorkControl& control = {});

}  // namespace utils
