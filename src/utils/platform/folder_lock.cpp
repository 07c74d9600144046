#include "utils/platform/folder_lock.h"

#include "utils/base/errors.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <optional>

#include "utils/platform/file_system.h"
#include "utils/platform/wide_text.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "utils/platform/paths.h"
#endif

namespace utils::platform {

namespace {

[[noreturn]] void throw_held(const std::string& folder_shown)
{
    throw FolderBusy("cannot archive folder", folder_shown,
                     "another GO of this folder is running, or another program holds its lock");
}

}  // namespace

#ifdef _WIN32

namespace {

// The locked byte lies far past the end of the (empty) lock file: a lock on a byte range also stops
// reads of it, and nothing ever reads there.
constexpr DWORD locked_offset_high = 0x40000000;  // byte 2^62

// The folder that holds the lock files, made when missing; empty when the system names no local
// application data folder. A failure to make it shows when the lock file cannot be opened.
std::wstring lock_files_folder()
{
    wchar_t local[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring folder = std::wstring(local, length) + L"\\Tarnwick";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\locks";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

OVERLAPPED locked_range_start()
{
    OVERLAPPED start{};
    start.OffsetHigh = locked_offset_high;
    return start;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder_shown)
{
    // Named by identity, not by path, so that every path to the folder finds the same file.
    const std::optional<FileIdentity> identity = identity_of(folder_shown);
    if (!identity) return;
    const std::wstring folder = lock_files_folder();
    if (folder.empty()) return;
    char name[48];
    std::snprintf(name, sizeof name, "\\%08llx-%016llx.lock", static_cast<unsigned long long>(identity->device),
                  static_cast<unsigned long long>(identity->file));
    // Never removed: removing a lock file while another run opens it would give the two runs two locks.
    HANDLE file = CreateFileW((folder + wide_from_utf8(name)).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    OVERLAPPED start = locked_range_start();
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
        lock_file_ = file;
        return;
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (error == ERROR_LOCK_VIOLATION) throw_held(folder_shown);
}

FolderLock::~FolderLock()
{
    if (!lock_file_) return;
    // Unlocked before the close: Windows may release the lock of a closed handle only some time later.
    OVERLAPPED start = locked_range_start();
    UnlockFileEx(lock_file_, 0, 1, 0, &start);
    CloseHandle(lock_file_);
}

#else

FolderLock::FolderLock(const std::string& folder_shown)
{
    // Read-only is enough for flock, and a folder can be opened no other way.
    const int fd = ::open(native_path(folder_shown).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        folder_fd_ = fd;
        return;
    }
    const int error = errno;
    ::close(fd);
    // Anything else (ENOLCK, EOPNOTSUPP, EINVAL...) is a file system that keeps no locks.
    if (error == EWOULDBLOCK) throw_held(folder_shown);
}

FolderLock::~FolderLock()
{
    if (folder_fd_ >= 0) ::close(folder_fd_);  // which releases the lock
}

#endif

}  // namespace utils::platform
