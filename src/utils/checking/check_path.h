#pragma once
// A check of whatever a person hands over: an archive, a folder, or the manifest file of either.

#include <string>

#include "utils/base/work_control.h"
#include "utils/checking/check_report.h"

namespace utils {

// Checks what shown_path names: a folder against its manifest; a folder's manifest (FOLDER.md5) as
// that folder; an archive's manifest (FOLDER.zip.md5) as that archive; anything else as an archive.
// The report holds when the check began. Throws as check_archive and check_folder do.
CheckReport check_path(const std::string& shown_path, const WorkControl& control = {});

}  // namespace utils
