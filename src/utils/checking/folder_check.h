#pragma once
// Checks a folder's files on disk against its manifest file (FOLDER.md5).

#include <string>

#include "utils/base/work_control.h"
#include "utils/checking/check_report.h"

namespace utils {

// Hashes every file of the folder at folder_path (shown form) on all cores and compares each with its
// last line in folder_path + ".md5": changed, missing, or new when the manifest does not list it. The
// files are the ones GO records: the tool's own outputs, which the folder holds when it is a drive root,
// are not new. A file that cannot be read is reported as such. Throws FileError when the folder, a
// folder in it or its manifest cannot be read, or it holds something that is not a regular file;
// ForeignInput when the manifest holds other lines; Cancelled when control asks.
CheckReport check_folder(const std::string& folder_path, const WorkControl& control = {});

}  // namespace utils
