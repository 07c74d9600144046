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

// Appends to md5s a manifest line for every file of the folder at path, names with "~" or ".tmp"
// included, each from the MD5 of the bytes read as GO reads them for its archive (read_folder_files): walk
// order, GO's own outputs beside the folder left out. Returns md5s, the lines of earlier calls since the
// last clean included. control gets progress reports on the calling thread between files and within a
// large one. Throws FileError when a folder cannot be listed or a file cannot be read or is not a regular
// file (which is never opened), Cancelled when control asks to stop; the lines appended before it stay.
const std::vector<std::string>& create_md5_info(const std::string& path, const WorkControl& control = {});

// Writes path + ".md5" with write_manifest_file: when path names a regular file, its one line (its MD5
// and its starred path); otherwise every line of md5s. Throws FileError when the file cannot be read or
// the manifest cannot be written, EncodingError as PreparedManifest does.
void create_md5_file(const std::string& path);

}  // namespace utils
