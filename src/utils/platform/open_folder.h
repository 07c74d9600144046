#pragma once
// A folder open for reading its entries, on POSIX: closed however the reading ends.

#include <dirent.h>

#include <memory>

namespace utils::platform {

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};
using OpenFolder = std::unique_ptr<DIR, FolderCloser>;

}  // namespace utils::platform
