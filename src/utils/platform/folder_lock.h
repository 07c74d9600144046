#pragma once
// One GO of a folder at a time, across processes: two windows, or the window and tarnwick-cli, would
// otherwise both write the folder's three outputs. The lock is the system's own, so it ends with the
// process however the process ends, and no stale lock is ever left behind. On POSIX it is taken on the
// folder itself (flock), on Windows on a byte named by the folder's identity in the one file
// %LOCALAPPDATA%\Tarnwick\locks\folders.lock (LockFileEx); either way no file is made in or beside the
// folder, none is made per folder, and every path to the folder (through a link, another drive letter)
// meets the same lock. A file can be locked the same way: repair and protect take the lock of the
// archive itself besides its folder's, so that no two of them work on one archive at once.

#include <string>

#include "utils/base/errors.h"

namespace utils::platform {

// The folder's lock is held elsewhere: by another GO (in this process or another), or by another
// program, which the system cannot tell apart.
class FolderBusy : public FileError {
public:
    using FileError::FileError;
};

class FolderLock {
public:
    // Takes the lock of the folder at folder_shown, without waiting, for as long as the object lives.
    // Throws FolderBusy ("cannot archive folder <folder_shown>: another GO of this folder is running,
    // or another program holds its lock") when another FolderLock, in this process or another, or
    // another program holds it. Takes nothing and throws nothing
    // when the folder cannot be opened (GO then reports the folder itself) or its file system keeps no
    // locks (GO then runs as it would without them).
    explicit FolderLock(const std::string& folder_shown);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
#ifdef _WIN32
    void* lock_file_ = nullptr;  // the HANDLE of the lock file; null when nothing is locked
    unsigned long long locked_byte_ = 0;
#else
    int folder_fd_ = -1;  // the locked folder; -1 when nothing is locked
#endif
};

}  // namespace utils::platform
