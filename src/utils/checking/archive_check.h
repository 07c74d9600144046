#pragma once
// Checks an archive the tool wrote against what it recorded: the record in its comment, the folder's
// manifest file beside it (FOLDER.md5) and the archive's own manifest file (FOLDER.zip.md5).

#include <string>

#include "utils/base/work_control.h"
#include "utils/checking/check_report.h"

namespace utils {

// Reads archive_path (shown form) with libzip, inflating every entry on all cores. Each entry's MD5 is
// compared with its last line in the comment's record and in FOLDER.md5 when that is there; the
// archive's MD5 with FOLDER.zip.md5 when that is there. An archive that cannot be opened or read (not a
// ZIP archive, cut short, a bad central directory) gives a report that says why (unreadable) and holds
// its recovery data's facts, which can still repair it. Throws FileError when a manifest file cannot be
// read, ForeignInput when the comment is not an archive record or a manifest file holds other lines,
// Cancelled when control asks.
CheckReport check_archive(const std::string& archive_path, const WorkControl& control = {});

// The folder an archive was made of: its path without ".zip" ("D:\data\proj.zip" -> "D:\data\proj").
std::string folder_of_archive(const std::string& archive_path);

}  // namespace utils
