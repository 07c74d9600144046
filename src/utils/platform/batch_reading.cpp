#include "utils/platform/batch_reading.h"

#ifdef TARNWICK_IO_URING

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "utils/platform/paths.h"
#include "utils/platform/uring.h"

namespace utils::platform {

namespace {

// The tag of a close's completion; a read's carries the index of its file in the batch, the
// examination after it that index with examined_after_tag added.
constexpr std::uint64_t close_tag = UINT64_MAX;
constexpr std::uint64_t examined_after_tag = std::uint64_t{1} << 32;

// What is known of one file of a batch on its way through.
struct FileInFlight {
    std::size_t index = 0;  // in the caller's list
    std::string native_path;
    // The folder it is opened relative to, and its name there: a lookup of one name instead of a walk
    // down the whole path. AT_FDCWD and the whole path where its folder could not be opened.
    int folder_fd = AT_FDCWD;
    const char* name = nullptr;
    int fd = -1;
    bool examined = false;
    struct statx facts{};  // before the read
    int read_result = -1;  // the bytes read, or a negative errno
    bool examined_after = false;
    struct statx facts_after{};
    std::size_t buffer_offset = 0;
};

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

}  // namespace

// The folders of a batch's files, open for lookups relative to them; the files of a batch are mostly in
// one folder.
class OpenFolders {
public:
    OpenFolders() = default;
    ~OpenFolders()
    {
        for (const auto& [path, fd] : folders_) ::close(fd);
    }
    OpenFolders(const OpenFolders&) = delete;
    OpenFolders& operator=(const OpenFolders&) = delete;

    // Points file's folder_fd and name at its folder, opening it once.
    void place(FileInFlight& file)
    {
        const std::size_t slash = file.native_path.rfind('/');
        if (slash == std::string::npos || slash == 0) return;
        const std::string_view folder(file.native_path.data(), slash);
        if (folders_.empty() || folders_.back().first != folder) {
            const int fd = ::open(std::string(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return;
            folders_.emplace_back(std::string(folder), fd);
        }
        file.folder_fd = folders_.back().second;
        file.name = file.native_path.c_str() + slash + 1;
    }

private:
    std::vector<std::pair<std::string, int>> folders_;
};

struct BatchReader::Ring {
    Uring uring;
    std::unique_ptr<char[]> buffer;
    std::size_t buffer_capacity = 0;
    std::vector<FileInFlight> in_flight;

    char* reserve(std::size_t size_bytes)
    {
        if (size_bytes > buffer_capacity) {
            buffer.reset();
            buffer.reset(new char[size_bytes]);
            buffer_capacity = size_bytes;
        }
        return buffer.get();
    }
};

BatchReader::BatchReader() : ring_(std::make_unique<Ring>()) {}

BatchReader::~BatchReader() = default;

bool BatchReader::reads_files() const noexcept
{
    return ring_->uring.works();
}

const std::vector<BatchedFile>& BatchReader::read(std::span<const FileToRead> files)
{
    results_.assign(files.size(), {});
    // Each file takes three entries at once: its read, its examination after the read, and its close.
    static_assert(largest_batch_files * 3 <= Uring::entries);
    if (!reads_files() || files.size() > largest_batch_files) return results_;
    std::vector<FileInFlight>& in_flight = ring_->in_flight;
    in_flight.clear();
    std::size_t buffer_bytes = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].expected_size_bytes > largest_file_bytes) continue;
        std::string path = native_path(*files[i].shown_path);
        // A path the system cannot open whole is left to InputFile, which fails naming it, so that a
        // file has the same fate whatever its size (larger files are never read here).
        if (path.size() >= PATH_MAX) continue;
        FileInFlight& file = in_flight.emplace_back();
        file.index = i;
        file.native_path = std::move(path);
        file.buffer_offset = buffer_bytes;
        // One byte more than expected, so that a file that grew is not mistaken for a whole one.
        buffer_bytes += files[i].expected_size_bytes + 1;
    }
    if (in_flight.empty()) return results_;
    char* const buffer = ring_->reserve(buffer_bytes);
    Uring& uring = ring_->uring;
    OpenFolders folders;
    for (FileInFlight& file : in_flight) folders.place(file);

    // O_NONBLOCK, as for InputFile: opening a FIFO with no writer would otherwise wait forever.
    for (std::size_t k = 0; k < in_flight.size(); ++k) {
        const FileInFlight& file = in_flight[k];
        io_uring_prep_openat(uring.next_entry(k), file.folder_fd, file.name ? file.name : file.native_path.c_str(),
                             O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    }
    const auto opened = [&](std::uint64_t k, int result) { in_flight[k].fd = result >= 0 ? result : -1; };
    bool working = uring.complete(static_cast<unsigned>(in_flight.size()), opened);

    // Nothing is read from a file before it is known to be a regular file of the expected size.
    unsigned examining = 0;
    for (std::size_t k = 0; working && k < in_flight.size(); ++k) {
        if (in_flight[k].fd < 0) continue;
        io_uring_prep_statx(uring.next_entry(k), in_flight[k].fd, "", AT_EMPTY_PATH,
                            STATX_TYPE | STATX_SIZE | STATX_MTIME, &in_flight[k].facts);
        ++examining;
    }
    const auto examined = [&](std::uint64_t k, int result) { in_flight[k].examined = result == 0; };
    working = working && uring.complete(examining, examined);

    // Every file opened is closed, whatever else happened to it.
    unsigned finishing = 0;
    for (std::size_t k = 0; k < in_flight.size(); ++k) {
        FileInFlight& file = in_flight[k];
        if (file.fd < 0) continue;
        if (!working) {
            ::close(file.fd);
            continue;
        }
        const std::uint64_t expected = files[file.index].expected_size_bytes;
        if (file.examined && S_ISREG(file.facts.stx_mode) && file.facts.stx_size == expected) {
            io_uring_sqe* read = uring.next_entry(k);
            io_uring_prep_read(read, file.fd, buffer + file.buffer_offset, static_cast<unsigned>(expected + 1), 0);
            // Hard links: the examination and the close run even when the read fails or comes back short.
            read->flags |= IOSQE_IO_HARDLINK;
            io_uring_sqe* examine = uring.next_entry(k + examined_after_tag);
            io_uring_prep_statx(examine, file.fd, "", AT_EMPTY_PATH, STATX_SIZE | STATX_MTIME, &file.facts_after);
            examine->flags |= IOSQE_IO_HARDLINK;
            finishing += 2;
        }
        io_uring_prep_close(uring.next_entry(close_tag), file.fd);
        ++finishing;
    }
    if (!working) return results_;
    const auto finished = [&](std::uint64_t tag, int result) {
        if (tag == close_tag) return;
        if (tag >= examined_after_tag) in_flight[tag - examined_after_tag].examined_after = result == 0;
        else in_flight[tag].read_result = result;
    };
    if (!uring.complete(finishing, finished)) return results_;

    for (const FileInFlight& file : in_flight) {
        const std::uint64_t expected = files[file.index].expected_size_bytes;
        if (file.read_result < 0 || static_cast<std::uint64_t>(file.read_result) != expected ||
            !unchanged_by_read(file))
            continue;
        results_[file.index] = {true, static_cast<std::time_t>(file.facts.stx_mtime.tv_sec),
                                std::string_view(buffer + file.buffer_offset, expected)};
    }
    return results_;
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

const std::vector<BatchedFile>& BatchReader::read(std::span<const FileToRead> files)
{
    results_.assign(files.size(), {});
    return results_;
}

}  // namespace utils::platform

#endif
