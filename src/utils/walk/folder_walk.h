#pragma once
// The top-down walk of a folder tree that the manifests and the archive share.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "utils/base/work_control.h"
#include "utils/platform/file_system.h"

namespace utils {

using platform::EntryKind;
using platform::FolderEntry;

struct WalkedFolder {
    std::string path;                          // shown form
    std::vector<std::string> subfolder_names;  // in file-system order
    // In file-system order: everything that is not a folder, with its kind, size and identity as listed.
    std::vector<FolderEntry> files;
};

// Within a folder of many files, a walk's caller reports the files found, and asks whether to stop,
// this often.
inline constexpr std::uint64_t files_between_walk_reports = 4096;

// Visits top first, then walks each subfolder in order, each in full before the next. Entries keep
// the order the file system gives (not sorted). A link to a folder is listed among the subfolders but
// not entered, so link cycles cannot make the walk endless.
//
// A top folder that does not exist gives no visit at all. A folder that exists but cannot be listed
// throws FileError: skipping it would leave its files out of a manifest or an archive without a word.
// control is asked whether to stop before each folder is listed (Cancelled), so that a walk of a slow
// drive can be stopped wherever it is.
void walk_folder(const std::string& top, const std::function<void(const WalkedFolder&)>& visit,
                 const WorkControl& control = {});

}  // namespace utils
