#pragma once
// The folder archive: the chosen folder written into a ZIP file beside it.

#include <span>
#include <string>

#include "utils/archive_limits.h"
#include "utils/shared_state.h"
#include "utils/work_control.h"

namespace utils {

// Writes every file of the folder at folderPath (walk order, names below the folder joined with "/")
// into folderPath + ".zip", each deflated; GO's own outputs beside the folder (the archive, the
// manifests and their temporary files) are left out when the folder holds them. The archive comment
// is, in GBK: the record text of info, "创建时间:" + the time before the first file + "\n\n",
// "修改时间:" + the time after the last file; cut at the last whole character within 65535 bytes.
//
// The archive is written beside its final name and moved over it only when complete, so a failure
// never leaves a half-written archive there nor destroys an earlier one; temporary files that killed
// runs left beside it are removed first. Throws FileError (folderPath is not a folder, a file cannot be
// read or is not a regular file, the archive cannot be written, a modification time outside
// 1980..2107) or EncodingError (the record has a character without a GBK form, named with where it
// is); when several files fail, the first in walk order is reported, as if they were archived one by
// one.
//
// Files are compressed on all cores while entries are written in walk order; memory stays within
// ArchiveLimits whatever the files' sizes. control gets progress reports on the calling thread: files
// and bytes archived of the totals the walk found, also between the chunks of a large file. When it
// asks to stop, Cancelled is thrown and nothing is left behind: no temporary file, the earlier archive
// (if any) untouched.
void compressFolder(const std::string& folderPath, const WorkControl& control = {});
// The same with other limits than the defaults: smaller chunks or less memory.
void compressFolder(const std::string& folderPath, const WorkControl& control, const ArchiveLimits& limits);

// compressFolder with record in the comment instead of info, that also checks the archive against the
// manifest lines recorded for the folder (recorded_lines, in walk order): each entry's MD5 is taken
// from the very bytes archived, and the archive must hold the same files in the same order with the
// same MD5s. A difference fails it with a FileError naming the file and what happened to it (added,
// removed, moved or changed since its MD5 was taken), like any other failure. Returns the MD5 text of
// the archive, taken from its bytes as they were written (the archive is not read again for it).
std::string compress_folder_as_recorded(const std::string& folderPath, const ArchiveRecord& record,
                                        std::span<const std::string> recorded_lines, const WorkControl& control,
                                        const ArchiveLimits& limits = {});

}  // namespace utils
