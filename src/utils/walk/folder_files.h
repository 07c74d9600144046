#pragma once
// The files of a chosen folder as GO records and archives them, in walk order (a folder's files, then
// each subfolder in full), without GO's own outputs beside it.

#include <cstdint>
#include <functional>
#include <string>

#include "utils/base/folder_file.h"
#include "utils/base/work_control.h"
#include "utils/walk/walked_up_to_failure.h"

namespace utils {

// The walk's files up to its first failure: a file that is not a regular file (a link to nothing, a
// FIFO, a device: it is never opened) or a folder that cannot be listed. The record and the archive
// both keep to the rule of WalkedUpToFailure, so they fail at the same file.
struct FolderFiles : WalkedUpToFailure<FolderFile> {
    std::uint64_t bytes_total = 0;
};

// A folder that does not exist gives no files and no failure. Each file is also passed to on_file as
// it is found, so that work on it can start while the walk goes on. control gets the files found so
// far (files_total, bytes_total) after each folder and every few thousand files, and is asked whether
// to stop before each folder: Cancelled is thrown at once, not kept as a failure.
FolderFiles folder_files(const std::string& folder_path, const std::function<void(const FolderFile&)>& on_file = {},
                         const WorkControl& control = {});

}  // namespace utils
