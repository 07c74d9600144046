#pragma once
// The folder archive: the chosen folder written into a ZIP file beside it.

#include <string>

#include "utils/work_control.h"

namespace utils {

// Writes every file of the folder at folderPath (walk order, names below the folder joined with "/")
// into folderPath + ".zip", each deflated. The archive comment is, in GBK: the record text of info,
// "创建时间:" + the time before the first file + "\n\n", "修改时间:" + the time after the last file;
// cut to its first 65535 bytes.
//
// The archive is written beside its final name and moved over it only when complete, so a failure
// never leaves a half-written archive there nor destroys an earlier one. Throws FileError (a file
// cannot be read, the archive cannot be written, a modification time outside 1980..2107) or
// EncodingError (the record has a character without a GBK form). control gets progress reports (files
// and bytes archived) on the calling thread; when it asks to stop, Cancelled is thrown and nothing is
// left behind.
void compressFolder(const std::string& folderPath, const WorkControl& control = {});

}  // namespace utils
