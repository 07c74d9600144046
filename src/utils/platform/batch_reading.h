#pragma once
// Small files read whole, a batch at a time. On Linux a batch is read one of two ways: through io_uring,
// where three system calls open, examine and read (and close) all its files, or with the same calls
// made one by one, five for each file. The ring saves entering the kernel, which costs more than reading
// a file of a few hundred bytes on some virtual machines; but the kernel hands most of its opens and
// examinations to worker threads of its own, and where cores are idle the plain calls cost about half as
// much. Which is cheaper depends on the machine and how busy it is, so the first batches of a process
// are read both ways in turn and timed, and the faster way reads the rest (TimedChoice). Elsewhere
// nothing is read here.
//
// Only a file for which everything went as expected is given back; any other outcome (it cannot be
// opened, is not a regular file, has another size than the walk saw, a read fails, its size or
// modification time after the read differs from before it, its path is too long to open whole) leaves it unread,
// for the caller to read the ordinary way (InputFile), which then meets and reports the cause itself.
// Both ways give the same results.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/base/folder_file.h"

namespace utils::platform {

struct BatchedFile {
    bool read = false;
    // Of the opened file; with read set, bytes is all of it, exactly its expected size.
    std::time_t modified_time = 0;
    std::string_view bytes;
};

// How a batch's files are opened, examined, read and closed.
enum class BatchWay {
    ring,        // io_uring: a few system calls for the whole batch
    one_by_one,  // plain system calls, file after file
};

// One per thread at a time.
class BatchReader {
public:
    // Larger files are left unread: a batch's bytes are held together in one buffer.
    static constexpr std::uint64_t largest_file_bytes = 256u << 10;
    // A larger batch is left unread as a whole.
    static constexpr std::size_t largest_batch_files = 32;

    // Never throws for want of io_uring: then the files are read one by one.
    BatchReader();
    ~BatchReader();
    BatchReader(const BatchReader&) = delete;
    BatchReader& operator=(const BatchReader&) = delete;

    // Whether files can be read here at all (on Linux).
    bool reads_files() const noexcept;
    // Whether they can be read the given way: the ring needs io_uring, which a sandbox may forbid.
    bool reads_files(BatchWay way) const noexcept;

    // One result for each of files, in order, each read at the size the walk found; the bytes stay valid
    // until the next call. Read the way the process's timed choice gives, and timed for it. Throws
    // std::bad_alloc.
    const std::vector<BatchedFile>& read(std::span<const FolderFile> files);
    // The same, read the given way (none read when it does not work here).
    const std::vector<BatchedFile>& read(std::span<const FolderFile> files, BatchWay way);

private:
    // Reads into results_; returns how many of files were tried (opened, or tried to be).
    std::size_t read_into_results(std::span<const FolderFile> files, BatchWay way);

    struct Ring;
    std::unique_ptr<Ring> ring_;
    std::vector<BatchedFile> results_;
};

}  // namespace utils::platform
