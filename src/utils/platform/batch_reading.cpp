#include "utils/platform/batch_reading.h"

#ifdef TARNWICK_IO_URING

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>

#include "utils/base/timed_choice.h"
#include "utils/platform/paths.h"
#include "utils/platform/uring.h"

namespace utils::platform {

namespace {

// A descriptor opened here, closed exactly once: by the ring when a close is submitted for it
// (release), otherwise here when it is dropped. A released descriptor is not closed here even when the
// ring fails afterwards: its close may have run, and closing a number the system may have given to
// another file meanwhile would be worse than leaving one open.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd >= 0 ? fd : -1) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.release();
        }
        return *this;
    }

    bool is_open() const noexcept { return fd_ >= 0; }
    int get() const noexcept { return fd_; }
    // For a close submitted to the ring: from now on the descriptor is the ring's to close.
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// The tag of a close's completion; a read's carries the index of its file in the batch, the
// examination after it that index with examined_after_tag added.
constexpr std::uint64_t close_tag = UINT64_MAX;
constexpr std::uint64_t examined_after_tag = std::uint64_t{1} << 32;

// What is known of one file of a batch on its way through the rounds.
struct FileInFlight {
    std::size_t index = 0;  // in the caller's list
    std::uint64_t expected_size_bytes = 0;
    std::string native_path;
    // The folder it is opened relative to, and its name there: a lookup of one name instead of a walk
    // down the whole path. AT_FDCWD and the whole path where its folder could not be opened.
    int folder_fd = AT_FDCWD;
    const char* name = nullptr;
    FileDescriptor fd;
    bool examined = false;
    struct statx facts{};  // before the read
    int read_result = -1;  // the bytes read, or a negative errno
    bool examined_after = false;
    struct statx facts_after{};
    std::size_t buffer_offset = 0;

    // One byte more than expected, so that a file that grew is not mistaken for a whole one.
    std::size_t buffer_room_bytes() const noexcept { return expected_size_bytes + 1; }
};

// The folders of a batch's files, open for lookups relative to them; the files of a batch are mostly in
// one folder.
class OpenFolders {
public:
    // Points each file's folder_fd and name at its folder, opening each folder once. A file whose
    // folder cannot be opened keeps its whole path.
    explicit OpenFolders(std::span<FileInFlight> in_flight)
    {
        for (FileInFlight& file : in_flight) place(file);
    }

private:
    void place(FileInFlight& file)
    {
        const std::size_t slash = file.native_path.rfind('/');
        if (slash == std::string::npos || slash == 0) return;
        const std::string_view folder(file.native_path.data(), slash);
        if (folders_.empty() || folders_.back().first != folder) {
            FileDescriptor fd(::open(std::string(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!fd.is_open()) return;
            folders_.emplace_back(std::string(folder), std::move(fd));
        }
        file.folder_fd = folders_.back().second.get();
        file.name = file.native_path.c_str() + slash + 1;
    }

    std::vector<std::pair<std::string, FileDescriptor>> folders_;
};

// The files of the batch that can be read here, each given its room in the batch's buffer. Larger
// files are left unread, since a batch's bytes are held together; so is a path the system cannot open
// whole, left to InputFile, which fails naming it, so that a file has the same fate whatever its size
// (larger files are never read here).
std::vector<FileInFlight> choose_files(std::span<const FolderFile> files)
{
    std::vector<FileInFlight> in_flight;
    in_flight.reserve(files.size());
    std::size_t buffer_bytes = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].size_bytes > BatchReader::largest_file_bytes) continue;
        std::string path = native_path(files[i].shown_path);
        if (path.size() >= PATH_MAX) continue;
        FileInFlight& file = in_flight.emplace_back();
        file.index = i;
        file.expected_size_bytes = files[i].size_bytes;
        file.native_path = std::move(path);
        file.buffer_offset = buffer_bytes;
        buffer_bytes += file.buffer_room_bytes();
    }
    return in_flight;
}

// The bytes of buffer the chosen files take, one after another.
std::size_t buffer_bytes_of(std::span<const FileInFlight> in_flight)
{
    return in_flight.empty() ? 0 : in_flight.back().buffer_offset + in_flight.back().buffer_room_bytes();
}

// Whether the examination before the read found what the walk saw: only a regular file of the expected
// size is read.
bool as_the_walk_saw(const FileInFlight& file)
{
    return file.examined && S_ISREG(file.facts.stx_mode) && file.facts.stx_size == file.expected_size_bytes;
}

// The same work as the ring's three rounds, with a plain system call for each step of each file: open,
// examine, read, examine again, close.
void read_one_by_one(std::span<FileInFlight> in_flight, char* buffer)
{
    constexpr unsigned facts_wanted = STATX_TYPE | STATX_SIZE | STATX_MTIME;
    for (FileInFlight& file : in_flight) {
        file.fd = FileDescriptor(::openat(file.folder_fd, file.name ? file.name : file.native_path.c_str(),
                                          O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!file.fd.is_open()) continue;
        file.examined = ::statx(file.fd.get(), "", AT_EMPTY_PATH, facts_wanted, &file.facts) == 0;
        if (as_the_walk_saw(file)) {
            const ssize_t got = ::pread(file.fd.get(), buffer + file.buffer_offset, file.buffer_room_bytes(), 0);
            file.read_result = got >= 0 ? static_cast<int>(got) : -errno;
            file.examined_after = ::statx(file.fd.get(), "", AT_EMPTY_PATH, facts_wanted, &file.facts_after) == 0;
        }
        file.fd = FileDescriptor();
    }
}

// Round one opens every file: the rounds after it work on descriptors, which cannot change to another
// file between them. O_NONBLOCK, as for InputFile: opening a FIFO with no writer would otherwise wait
// forever.
Uring::Round open_files(Uring& uring, std::span<FileInFlight> in_flight)
{
    for (std::size_t k = 0; k < in_flight.size(); ++k) {
        const FileInFlight& file = in_flight[k];
        io_uring_prep_openat(uring.next_entry(k), file.folder_fd, file.name ? file.name : file.native_path.c_str(),
                             O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    }
    const auto opened = [&](std::uint64_t k, int result) { in_flight[k].fd = FileDescriptor(result); };
    return uring.complete(static_cast<unsigned>(in_flight.size()), opened);
}

// Round two examines every file opened, since nothing is read from a file before it is known to be a
// regular file of the size the walk saw.
Uring::Round examine_files(Uring& uring, std::span<FileInFlight> in_flight)
{
    unsigned examining = 0;
    for (std::size_t k = 0; k < in_flight.size(); ++k) {
        if (!in_flight[k].fd.is_open()) continue;
        io_uring_prep_statx(uring.next_entry(k), in_flight[k].fd.get(), "", AT_EMPTY_PATH,
                            STATX_TYPE | STATX_SIZE | STATX_MTIME, &in_flight[k].facts);
        ++examining;
    }
    const auto examined = [&](std::uint64_t k, int result) { in_flight[k].examined = result == 0; };
    return uring.complete(examining, examined);
}

// Round three reads each file as the walk saw it, examines it again and closes it, all in one
// submission so that a batch costs three system calls in all; a file not to be read is only closed.
// Every descriptor is handed to the ring here.
Uring::Round read_examine_again_and_close(Uring& uring, std::span<FileInFlight> in_flight, char* buffer)
{
    static_assert(BatchReader::largest_batch_files * 3 <= Uring::entries, "a file takes three entries");
    unsigned finishing = 0;
    for (std::size_t k = 0; k < in_flight.size(); ++k) {
        FileInFlight& file = in_flight[k];
        if (!file.fd.is_open()) continue;
        if (as_the_walk_saw(file)) {
            io_uring_sqe* read = uring.next_entry(k);
            io_uring_prep_read(read, file.fd.get(), buffer + file.buffer_offset,
                               static_cast<unsigned>(file.buffer_room_bytes()), 0);
            // Hard links: the examination and the close run even when the read fails or comes back short.
            read->flags |= IOSQE_IO_HARDLINK;
            io_uring_sqe* examine = uring.next_entry(k + examined_after_tag);
            io_uring_prep_statx(examine, file.fd.get(), "", AT_EMPTY_PATH, STATX_SIZE | STATX_MTIME,
                                &file.facts_after);
            examine->flags |= IOSQE_IO_HARDLINK;
            finishing += 2;
        }
        io_uring_prep_close(uring.next_entry(close_tag), file.fd.release());
        ++finishing;
    }
    const auto finished = [&](std::uint64_t tag, int result) {
        if (tag == close_tag) return;
        if (tag >= examined_after_tag) in_flight[tag - examined_after_tag].examined_after = result == 0;
        else in_flight[tag].read_result = result;
    };
    return uring.complete(finishing, finished);
}

bool same_time(const statx_timestamp& a, const statx_timestamp& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the file was left as it was while it was read: a writer at work meanwhile may have torn its
// bytes.
bool unchanged_by_read(const FileInFlight& file)
{
    return file.examined_after && file.facts_after.stx_size == file.facts.stx_size &&
           same_time(file.facts_after.stx_mtime, file.facts.stx_mtime);
}

// Whether all of the file is in the buffer, exactly as it was before and after the read.
bool read_whole(const FileInFlight& file)
{
    return file.read_result >= 0 && static_cast<std::uint64_t>(file.read_result) == file.expected_size_bytes &&
           unchanged_by_read(file);
}

}  // namespace

struct BatchReader::Ring {
    Uring uring;
    std::unique_ptr<char[]> buffer;
    std::size_t buffer_capacity = 0;

    char* reserve(std::size_t size_bytes)
    {
        if (size_bytes > buffer_capacity) {
            buffer.reset();
            buffer.reset(new char[size_bytes]);
            buffer_capacity = size_bytes;
        }
        return buffer.get();
    }

    // After operations were abandoned in flight, the kernel may still write into the batch's buffer and
    // into the facts of its files: both stay allocated. The ring is not used again.
    void keep_forever(std::vector<FileInFlight>&& in_flight)
    {
        Uring::keep_forever(std::move(in_flight));
        Uring::keep_forever(std::move(buffer));
        buffer_capacity = 0;
    }
};

BatchReader::BatchReader() : ring_(std::make_unique<Ring>()) {}

BatchReader::~BatchReader() = default;

bool BatchReader::reads_files() const noexcept
{
    return true;
}

bool BatchReader::reads_files(BatchWay way) const noexcept
{
    return way == BatchWay::one_by_one || ring_->uring.works();
}

const std::vector<BatchedFile>& BatchReader::read(std::span<const FolderFile> files)
{
    static TimedChoice<BatchWay> way_choice(BatchWay::ring, BatchWay::one_by_one);
    const BatchWay way = reads_files(BatchWay::ring) ? way_choice.next() : BatchWay::one_by_one;
    const auto started = std::chrono::steady_clock::now();
    const std::size_t tried = read_into_results(files, way);
    way_choice.timed(way, tried, std::chrono::steady_clock::now() - started);
    return results_;
}

const std::vector<BatchedFile>& BatchReader::read(std::span<const FolderFile> files, BatchWay way)
{
    read_into_results(files, way);
    return results_;
}

std::size_t BatchReader::read_into_results(std::span<const FolderFile> files, BatchWay way)
{
    results_.assign(files.size(), {});
    if (!reads_files(way) || files.size() > largest_batch_files) return 0;
    // Its descriptors are closed when it is dropped, unless the ring was given them to close: only
    // after a round the ring failed are any closed here.
    std::vector<FileInFlight> in_flight = choose_files(files);
    if (in_flight.empty()) return 0;
    char* const buffer = ring_->reserve(buffer_bytes_of(in_flight));
    const OpenFolders folders(in_flight);
    if (way == BatchWay::one_by_one) {
        read_one_by_one(in_flight, buffer);
    } else {
        Uring& uring = ring_->uring;
        // A round that failed, or that the kernel took in several submissions, leaves every file of the
        // batch unread; the descriptors still open are closed as they are dropped.
        const auto done = [](Uring::Round round) { return round == Uring::Round::done; };
        if (!done(open_files(uring, in_flight)) || !done(examine_files(uring, in_flight)) ||
            !done(read_examine_again_and_close(uring, in_flight, buffer))) {
            if (uring.abandoned()) ring_->keep_forever(std::move(in_flight));
            return 0;
        }
    }
    for (const FileInFlight& file : in_flight) {
        if (!read_whole(file)) continue;
        results_[file.index] = {true, static_cast<std::time_t>(file.facts.stx_mtime.tv_sec),
                                std::string_view(buffer + file.buffer_offset, file.expected_size_bytes)};
    }
    return in_flight.size();
}

}  // namespace utils::platform

#else

namespace utils::platform {

struct BatchReader::Ring {};

BatchReader::BatchReader() = default;
BatchReader::~BatchReader() = default;

bool BatchReader::reads_files() const noexcept
{
    return false;
}

bool BatchReader::reads_files(BatchWay) const noexcept
{
    return false;
}

const std::vector<BatchedFile>& BatchReader::read(std::span<const FolderFile> files)
{
    results_.assign(files.size(), {});
    return results_;
}

const std::vector<BatchedFile>& BatchReader::read(std::span<const FolderFile> files, BatchWay)
{
    return read(files);
}

std::size_t BatchReader::read_into_results(std::span<const FolderFile> files, BatchWay)
{
    results_.assign(files.size(), {});
    return 0;
}

}  // namespace utils::platform

#endif
