/*
 * Reads and writes files through system calls, with one half for Windows, one for POSIX and a
 * shared part at the end that builds on either. An InputFile notes its size and modification time
 * when opened, and check_unchanged compares the open file with those notes. An OutputFile gathers
 * small writes in buffer_, whose first byte belongs at position_ minus the buffer's size, and
 * passes them on at explicit offsets. Its close has to come last, since the destructor only
 * releases the handle.
 */
#include "utils/platform/file_io.h"

#include "utils/base/errors.h"
#include "utils/platform/paths.h"

#ifdef _WIN32
#include <windows.h>

#include "utils/platform/wide_text.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <algorithm>
#include <system_error>

namespace utils::platform {

namespace {

// What a file whose bytes cannot be trusted is said to have done.
const char* const changed_while_read = "it changed while it was read";

}  // namespace

#ifdef _WIN32

namespace {

HANDLE as_handle(void* handle) { return static_cast<HANDLE>(handle); }

// Each transfer is capped so that its size fits a DWORD.
constexpr std::size_t max_transfer = 1u << 30;

}  // namespace

// Returns false only with refuse_quietly set; otherwise a failure throws. The handle is closed
// before each later exit that fails, because handle_ is not set yet and a constructor that throws
// gets no destructor call.
bool InputFile::open(bool refuse_quietly)
{
    const std::wstring native = native_path(shown_path_).native();
    // Directories are sorted out by their attributes first: CreateFileW refuses one without
    // FILE_FLAG_BACKUP_SEMANTICS, and that would end in the throw below instead of a quiet false.
    if (refuse_quietly) {
        const DWORD attributes = GetFileAttributesW(native.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    }
    // The sharing flags let other processes write, rename or delete the file while it is being
    // read, which is why check_unchanged has something to detect.
    HANDLE handle = CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw FileError("cannot open file", shown_path_, last_error_text());
    LARGE_INTEGER size{};
    FILETIME written{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size) ||
        !GetFileTime(handle, nullptr, nullptr, &written)) {
        CloseHandle(handle);
        if (refuse_quietly) return false;
        throw FileError("cannot open file", shown_path_, "not a regular file");
    }
    handle_ = handle;
    size_bytes_ = static_cast<std::uint64_t>(size.QuadPart);
    // The two halves make one 64-bit count of 100-nanosecond ticks: high 1 and low 5 give
    // 4294967301. It keeps the full precision for check_unchanged, while modified_time_ is the
    // Unix time derived from it.
    modified_ticks_ = (std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
    modified_time_ = unix_time_from_filetime(modified_ticks_);
    return true;
}

// Asks the open handle rather than the path, so a different file put under the same name does not
// count as a change. Call it after the last read: it says nothing about changes that come later.
void InputFile::check_unchanged() const
{
    LARGE_INTEGER size{};
    FILETIME written{};
    if (!GetFileSizeEx(as_handle(handle_), &size) || !GetFileTime(as_handle(handle_), nullptr, nullptr, &written))
        throw FileError("cannot read file", shown_path_, last_error_text());
    const std::uint64_t ticks = (std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
    if (static_cast<std::uint64_t>(size.QuadPart) != size_bytes_ || ticks != modified_ticks_)
        throw FileError("cannot read file", shown_path_, changed_while_read);
}

InputFile::~InputFile()
{
    if (handle_) CloseHandle(as_handle(handle_));
}

// May return fewer bytes than asked for before the end of the file, as a request above 1 GiB is
// cut to that. So read() does not take a short result alone as the end.
std::size_t InputFile::read_some(void* buffer, std::size_t size)
{
    DWORD done = 0;
    if (!ReadFile(as_handle(handle_), buffer, static_cast<DWORD>(std::min(size, max_transfer)), &done, nullptr))
        throw FileError("cannot read file", shown_path_, last_error_text());
    return done;
}

// The offset is split into two 32-bit halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
// Windows also moves the handle's file pointer here, the one read_some goes by, so do not mix the
// two kinds of read on one object.
std::size_t InputFile::read_at(std::uint64_t offset, void* buffer, std::size_t size) const
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    if (!ReadFile(as_handle(handle_), buffer, static_cast<DWORD>(std::min(size, max_transfer)), &done, &at)) {
        // With an explicit offset, a read that starts at or past the end fails with this error
        // instead of succeeding with 0 bytes; it is turned into the 0 that pread gives on POSIX.
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        throw FileError("cannot read file", shown_path_, last_error_text());
    }
    return done;
}

// The file is created at shown_path, but errors carry named_as when it is not empty, here and in
// every later message, since shown_path_ serves only for messages.
OutputFile::OutputFile(const std::string& shown_path, Creation creation, const std::string& named_as)
    : shown_path_(named_as.empty() ? shown_path : named_as)
{
    const std::wstring native = native_path(shown_path).native();
    // Without FILE_SHARE_DELETE no other process can remove the file while it is open: that is the
    // lock of a new_locked file.
    const DWORD disposition = creation == Creation::new_locked ? CREATE_NEW : CREATE_ALWAYS;
    // Read access too, for reading back bytes already written (read_back).
    HANDLE handle = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw FileError("cannot create file", shown_path_, last_error_text());
    handle_ = handle;
}

OutputFile::~OutputFile()
{
    // Bytes still in buffer_ are dropped here: without a close() beforehand they never reach the
    // file.
    if (handle_) CloseHandle(as_handle(handle_));
}

void OutputFile::write_through(std::uint64_t offset, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // An explicit offset on every write: a synchronous handle moves its own file pointer after an
        // OVERLAPPED write, so mixing both kinds would misplace later bytes.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD done = 0;
        const DWORD chunk = static_cast<DWORD>(std::min(size, max_transfer));
        // A write that succeeds with 0 bytes counts as a failure, or the loop would repeat it
        // forever.
        if (!WriteFile(as_handle(handle_), bytes, chunk, &done, &at) || done == 0)
            throw FileError("cannot write file", shown_path_, last_error_text());
        bytes += done;
        size -= done;
        offset += done;
    }
}

// Windows writes a file's cached bytes to the disk soon after they are written, by itself.
void OutputFile::start_writeback(std::uint64_t) {}

// Fills the whole range or throws. It sees the file and not buffer_, so the range must lie before
// position_ minus the buffer's size.
void OutputFile::read_back(std::uint64_t offset, void* data, std::size_t size) const
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD done = 0;
        if (!ReadFile(as_handle(handle_), bytes, static_cast<DWORD>(std::min(size, max_transfer)), &done, &at) || done == 0)
            throw FileError("cannot read back file", shown_path_, last_error_text());
        bytes += done;
        size -= done;
        offset += done;
    }
}

void OutputFile::close_handle(bool durable)
{
    HANDLE handle = as_handle(handle_);
    // Cleared before anything can throw, so that the destructor does not close the same handle
    // again.
    handle_ = nullptr;
    const bool flushed = !durable || FlushFileBuffers(handle);
    // The text is taken now because CloseHandle may replace the last error. The handle is closed
    // even after a failed flush, and a failure to close is the one reported when both fail.
    const std::string flush_error = flushed ? "" : last_error_text();
    if (!CloseHandle(handle)) throw FileError("cannot close file", shown_path_, last_error_text());
    if (!flushed) throw FileError("cannot flush file", shown_path_, flush_error);
}

void replace_file(const std::string& from_shown, const std::string& to_shown)
{
    const std::wstring from = native_path(from_shown).native();
    const std::wstring to = native_path(to_shown).native();
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
    // during which a half-written target could be seen. The call returns only once the move has
    // reached the disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw FileError("cannot replace file", to_shown, last_error_text());
}

bool link_file(const std::string& existing_shown, const std::string& new_shown) noexcept
{
    try {
        // CreateHardLinkW takes the new name first, the reverse of POSIX link. An exception from
        // the path conversion also becomes false, as the function is noexcept.
        return CreateHardLinkW(native_path(new_shown).c_str(), native_path(existing_shown).c_str(), nullptr) != 0;
    } catch (...) {
        return false;
    }
}

// Copies the creation, access and write times and nothing else; flags such as read-only stay as
// the target has them. Both files must exist.
void copy_file_attributes(const std::string& from_shown, const std::string& to_shown)
{
    FILETIME created{}, accessed{}, written{};
    {
        HANDLE from = CreateFileW(native_path(from_shown).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (from == INVALID_HANDLE_VALUE) throw FileError("cannot read the facts of", from_shown, last_error_text());
        const BOOL got = GetFileTime(from, &created, &accessed, &written);
        CloseHandle(from);
        if (!got) throw FileError("cannot read the facts of", from_shown, last_error_text());
    }
    HANDLE to = CreateFileW(native_path(to_shown).c_str(), FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (to == INVALID_HANDLE_VALUE) throw FileError("cannot write file", to_shown, last_error_text());
    const BOOL set = SetFileTime(to, &created, &accessed, &written);
    CloseHandle(to);
    if (!set) throw FileError("cannot write file", to_shown, last_error_text());
}

void remove_file_quietly(const std::string& shown_path) noexcept
{
    try {
        DeleteFileW(native_path(shown_path).c_str());
    } catch (...) {
    }
}

#else

namespace {

std::string errno_text(int error)
{
    return std::generic_category().message(error);
}

// Whole nanoseconds, 2 s and 5 ns giving 2000000005, so that check_unchanged notices two changes
// within the same second. The value is compared for equality only, so wrapping for times before
// 1970 does no harm.
std::uint64_t nanoseconds_of(const timespec& time)
{
    return static_cast<std::uint64_t>(time.tv_sec) * 1000000000u + static_cast<std::uint64_t>(time.tv_nsec);
}

}  // namespace

bool InputFile::open(bool refuse_quietly)
{
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever.
    const int fd = ::open(native_path(shown_path_).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only a name that leads nowhere is refused quietly; another cause, such as a missing
        // permission, throws even then. A directory does open read-only and is turned away by the
        // S_ISREG test below.
        if (refuse_quietly && (errno == ENOENT || errno == ENOTDIR)) return false;
        throw FileError("cannot open file", shown_path_, errno_text(errno));
    }
    struct stat facts{};
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(fd);
        if (refuse_quietly) return false;
        throw FileError("cannot open file", shown_path_, "not a regular file");
    }
    // From here the destructor owns the descriptor; the failing exit above had to close it itself.
    fd_ = fd;
    size_bytes_ = static_cast<std::uint64_t>(facts.st_size);
    modified_time_ = facts.st_mtime;
    modified_ticks_ = nanoseconds_of(facts.st_mtim);
    // Worth a call only where read-ahead can matter.
    constexpr std::uint64_t large_file_bytes = 4 * 1024 * 1024;
    if (size_bytes_ >= large_file_bytes) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

InputFile::~InputFile()
{
    if (fd_ >= 0) ::close(fd_);
}

void InputFile::check_unchanged() const
{
    struct stat facts{};
    if (::fstat(fd_, &facts) != 0) throw FileError("cannot read file", shown_path_, errno_text(errno));
    if (static_cast<std::uint64_t>(facts.st_size) != size_bytes_ || nanoseconds_of(facts.st_mtim) != modified_ticks_)
        throw FileError("cannot read file", shown_path_, changed_while_read);
}

std::size_t InputFile::read_some(void* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t done = ::read(fd_, buffer, size);
        if (done >= 0) return static_cast<std::size_t>(done);
        // EINTR means a signal arrived before any byte was read, so the same call is simply made
        // again.
        if (errno != EINTR) throw FileError("cannot read file", shown_path_, errno_text(errno));
    }
}

// pread leaves the descriptor's own position alone, so these reads do not disturb read(). A result
// of 0 means the offset is at or past the end.
std::size_t InputFile::read_at(std::uint64_t offset, void* buffer, std::size_t size) const
{
    for (;;) {
        const ssize_t done = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
        if (done >= 0) return static_cast<std::size_t>(done);
        if (errno != EINTR) throw FileError("cannot read file", shown_path_, errno_text(errno));
    }
}

OutputFile::OutputFile(const std::string& shown_path, Creation creation, const std::string& named_as)
    : shown_path_(named_as.empty() ? shown_path : named_as)
{
    // O_EXCL makes creation fail when the name exists, even as a symbolic link, so new_locked
    // never takes over another's file. The other way empties an existing file and, returning early
    // below, takes no lock.
    const int flags = creation == Creation::new_locked ? O_CREAT | O_EXCL | O_NOFOLLOW : O_CREAT | O_TRUNC;
    // Read access too, for reading back bytes already written (read_back).
    fd_ = ::open(native_path(shown_path).c_str(), O_RDWR | O_CLOEXEC | flags, 0666);
    if (fd_ < 0) throw FileError("cannot create file", shown_path_, errno_text(errno));
    if (creation == Creation::replace_existing) return;
    // A cleanup by another run may have taken the new name between its creation and the lock; the
    // file is then no longer linked anywhere.
    struct stat facts{};
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd_, &facts) != 0 || facts.st_nlink == 0) {
        // Saved first, since close may overwrite errno. The descriptor has to be closed here
        // because the destructor does not run for a constructor that throws.
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw FileError("cannot lock file", shown_path_, facts.st_nlink == 0 ? "another run removed it" : errno_text(error));
    }
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0) ::close(fd_);
}

void OutputFile::write_through(std::uint64_t offset, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = ::pwrite(fd_, bytes, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        // A result of 0 sets no errno, so it is reported as a full disk; going on would loop
        // without progress.
        if (done <= 0) throw FileError("cannot write file", shown_path_, errno_text(done < 0 ? errno : ENOSPC));
        bytes += done;
        size -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
}

void OutputFile::start_writeback([[maybe_unused]] std::uint64_t up_to)
{
#ifdef __linux__
    // Linux otherwise holds written bytes in its cache for up to half a minute, and the flush before
    // the rename then waits for all of them at once. Started every 16 MiB; a failure here changes
    // nothing, as the flush still writes and reports everything.
    constexpr std::uint64_t step_bytes = 16 << 20;
    // With writeback_from_ at 0, a call for 10 MiB returns here, one for 17 MiB starts all 17 and
    // moves the mark there, and the next start comes at 33 MiB or later.
    if (up_to < writeback_from_ + step_bytes) return;
    ::sync_file_range(fd_, static_cast<off_t>(writeback_from_), static_cast<off_t>(up_to - writeback_from_),
                      SYNC_FILE_RANGE_WRITE);
    writeback_from_ = up_to;
#endif
}

void OutputFile::read_back(std::uint64_t offset, void* data, std::size_t size) const
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t done = ::pread(fd_, bytes, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        // A result of 0 means the file ends before the range does. As there is no errno for that,
        // it is reported as EIO.
        if (done <= 0) throw FileError("cannot read back file", shown_path_, errno_text(done < 0 ? errno : EIO));
        bytes += done;
        size -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
}

void OutputFile::close_handle(bool durable)
{
    const int fd = fd_;
    fd_ = -1;
    // errno is kept before close can change it, and the descriptor is closed whether or not the
    // flush worked. Without durable no fsync is made, and the bytes may still be only in the
    // system's cache.
    const int flush_error = durable && ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0) throw FileError("cannot close file", shown_path_, errno_text(errno));
    if (flush_error != 0) throw FileError("cannot flush file", shown_path_, errno_text(flush_error));
}

void replace_file(const std::string& from_shown, const std::string& to_shown)
{
    // rename replaces an existing target in one step, so others see either the old file or the new
    // one. It fails when the two paths are on different file systems.
    if (::rename(native_path(from_shown).c_str(), native_path(to_shown).c_str()) != 0)
        throw FileError("cannot replace file", to_shown, errno_text(errno));
}

bool link_file(const std::string& existing_shown, const std::string& new_shown) noexcept
{
    try {
        return ::link(native_path(existing_shown).c_str(), native_path(new_shown).c_str()) == 0;
    } catch (...) {
        return false;
    }
}

void copy_file_attributes(const std::string& from_shown, const std::string& to_shown)
{
    struct stat facts{};
    if (::stat(native_path(from_shown).c_str(), &facts) != 0)
        throw FileError("cannot read the facts of", from_shown, errno_text(errno));
    const std::filesystem::path to = native_path(to_shown);
    const timespec times[2] = {facts.st_atim, facts.st_mtim};
    // The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100644
    // becomes 0644. Owner and group are not copied.
    if (::chmod(to.c_str(), facts.st_mode & 07777) != 0 || ::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0)
        throw FileError("cannot write file", to_shown, errno_text(errno));
}

// Failures are ignored, a file that is already gone included, so it can serve in cleanup that must
// not throw.
void remove_file_quietly(const std::string& shown_path) noexcept
{
    try {
        ::unlink(native_path(shown_path).c_str());
    } catch (...) {
    }
}

#endif

InputFile::InputFile(const std::string& shown_path) : shown_path_(shown_path)
{
    open(false);
}

std::unique_ptr<InputFile> InputFile::open_if_regular(const std::string& shown_path)
{
    std::unique_ptr<InputFile> file(new InputFile(shown_path, nullptr));
    // When open refuses, the object holds no handle, and its destructor has nothing to close.
    // Errors that open does not refuse quietly still pass through as FileError.
    if (!file->open(true)) return nullptr;
    return file;
}

std::size_t InputFile::read(void* buffer, std::size_t size)
{
    // A read of a regular file comes back short only at the file's end. Once one has, with the file
    // read to at least the size it had when opened, the read that would only confirm the end is
    // skipped: for a tiny file it is one system call of five. A file that grows after that short read
    // is one that grew after it was read.
    if (at_end_) return 0;
    const std::size_t got = read_some(buffer, size);
    bytes_read_ += got;
    // A 300-byte file read into 4096 bytes gives 300, and the next call returns 0 without a system
    // call. A 4096-byte file fills the buffer exactly, so one more read is needed. If the file
    // shrank, bytes_read_ stays below size_bytes_ and the system is asked each time. Bytes from
    // read_at are not counted.
    at_end_ = got < size && bytes_read_ >= size_bytes_;
    return got;
}

// Repeats read() until the buffer is full, so a result below size means that the end was reached.
std::size_t InputFile::read_fully(void* buffer, std::size_t size)
{
    char* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = read(bytes + done, size - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

// For callers that count the bytes themselves: a total below the size at opening and one above it
// are both refused.
void check_read_size(std::uint64_t read_bytes, std::uint64_t opened_size_bytes, const std::string& shown_path)
{
    if (read_bytes != opened_size_bytes)
        throw FileError("cannot read file", shown_path, changed_while_read);
}

namespace {

constexpr std::size_t buffer_limit_bytes = 1 << 20;

}  // namespace

void OutputFile::write(const void* data, std::size_t size)
{
    // Flushing first keeps the order and the limit: with 1000000 bytes held and 100000 more to
    // come, the sum passes 1048576, so the held ones go out and the new ones start a fresh buffer.
    // A write of the limit or more therefore always finds the buffer empty and can go straight to
    // position_.
    if (buffer_.size() + size > buffer_limit_bytes) write_buffer();
    if (size >= buffer_limit_bytes) write_through(position_, data, size);
    else buffer_.append(static_cast<const char*>(data), size);
    // Moved only after the flush and the direct write above, which both take their offset from the
    // old value.
    position_ += size;
    start_writeback(position_ - buffer_.size());
}

// Overwrites bytes written earlier and leaves position_ as it is. With position_ 1000 and 200
// bytes held, the buffer starts at 800: 50 bytes at 850 are patched in memory, while 20 bytes at
// 790 straddle the start and take the way through the file.
void OutputFile::write_at(std::uint64_t offset, const void* data, std::size_t size)
{
    const std::uint64_t buffer_start = position_ - buffer_.size();
    if (offset >= buffer_start && offset + size <= position_) {
        buffer_.replace(static_cast<std::size_t>(offset - buffer_start), size, static_cast<const char*>(data), size);
        return;
    }
    // Held bytes must go out before the patch; written later, they would cover the part of it that
    // overlaps them.
    write_buffer();
    write_through(offset, data, size);
}

void OutputFile::write_buffer()
{
    if (buffer_.empty()) return;
    write_through(position_ - buffer_.size(), buffer_.data(), buffer_.size());
    // Cleared only after write_through has succeeded, and position_ does not change, so the next
    // buffered byte belongs exactly where these ended.
    buffer_.clear();
}

// Call it once, after the last write. If writing the buffer throws, the handle is still held and
// the destructor releases it.
void OutputFile::close(bool durable)
{
    write_buffer();
    close_handle(durable);
}

}  // namespace utils::platform
