#pragma once
// Checks a folder's files on disk against its manifest file (FOLDER.md5).

#include <string>

#include "utils/check_report.h"
#include "utils/work_control.h"

namespace utils {

// Hashes every file of the folder at folder_path (shown form) on all cores and compares each with its
// last line in folder_path + ".md5": changed, missing, or new when the manifest does not list it. The
// tool's own outputs (the archive, its temporary file, both manifest files), which lie inside the folder
// only when it is a drive root, are not counted as new. A file that cannot be read is reported as such.
// Throws FileError when the folder or its manifest cannot be read, ForeignInput when the manifest holds
// other lines, Cancelled when control asks.
CheckReport check_folder(const std::string& folder_path, const WorkControl& control = {});

}  // namespace utils
