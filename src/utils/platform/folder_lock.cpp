#include "utils/platform/folder_lock.h"

#include "utils/base/chinese_text.h"
#include "utils/base/errors.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdint>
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
    throw FolderBusy("cannot archive folder", folder_shown, std::string(folder_busy_cause));
}

}  // namespace

#ifdef _WIN32

namespace {

// One lock file for every folder, each folder's lock a byte of its own far past the file's end (the
// file stays empty): a lock on a byte range also stops reads of it, and nothing ever reads there. No
// file is made per folder, so none is left behind when a GO ends, and there is nothing whose removal
// could race another run's opening of it.
constexpr std::uint64_t first_locked_byte = std::uint64_t{1} << 62;

// The folder's byte: its identity mixed (splitmix64's finaliser) into 61 bits, where two folders of
// a user's machine share a byte with a chance of one in 2^61 per pair.
std::uint64_t locked_byte(const FileIdentity& identity)
{
    std::uint64_t mixed = identity.file ^ (static_cast<std::uint64_t>(identity.device) * 0x9E3779B97F4A7C15u);
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
    mixed ^= mixed >> 31;
    return first_locked_byte + (mixed & ((std::uint64_t{1} << 61) - 1));
}

// The lock file, made with its folder when missing; empty when the system names no local application
// data folder. A failure to make it shows when the lock file cannot be opened.
std::wstring lock_file_path()
{
    wchar_t local[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring folder = std::wstring(local, length) + L"\\Tarnwick";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\locks";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\folders.lock";
}

OVERLAPPED range_start(std::uint64_t byte)
{
    OVERLAPPED start{};
    start.Offset = static_cast<DWORD>(byte);
    start.OffsetHigh = static_cast<DWORD>(byte >> 32);
    return start;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder_shown)
{
    // By identity, not by path, so that every path to the folder meets the same lock.
    const std::optional<FileIdentity> identity = identity_of(folder_shown);
    if (!identity) return;
    const std::wstring path = lock_file_path();
    if (path.empty()) return;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::uint64_t byte = locked_byte(*identity);
    OVERLAPPED start = range_start(byte);
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
        lock_file_ = file;
        locked_byte_ = byte;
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
    OVERLAPPED start = range_start(locked_byte_);
    UnlockFileEx(lock_file_, 0, 1, 0, &start);
    CloseHandle(lock_file_);
}

#else

FolderLock::FolderLock(const std::string& folder_shown)
{
    // Read-only is enough for flock, and a folder can be opened no other way; non-blocking, so that a
    // FIFO at an archive's name does not hang the opening.
    const int fd = ::open(native_path(folder_shown).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
