#pragma once
// Small files read whole, a batch at a time. On Linux the batch goes through io_uring: three system
// calls open, examine and read (and close) all its files, where reading them one by one costs four
// calls each, and on a virtual machine a system call costs more than reading a file of a few hundred
// bytes. Elsewhere, and where io_uring is not allowed, nothing is read here.
//
// Only a file for which everything went as expected is given back; any other outcome (it cannot be
// opened, is not a regular file, has another size than the walk saw, a read fails, its size or
// modification time after the read differs from before it, its path is too long to open whole) leaves it unread,
// for the caller to read the ordinary way (InputFile), which then meets and reports the cause itself.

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

// One per thread at a time.
class BatchReader {
public:
    // Larger files are left unread: a batch's bytes are held together in one buffer.
    static constexpr std::uint64_t largest_file_bytes = 256u << 10;
    // A larger batch is left unread as a whole.
    static constexpr std::size_t largest_batch_files = 32;

    // Never throws for want of io_uring: then every file is left unread.
    BatchReader();
    ~BatchReader();
    BatchReader(const BatchReader&) = delete;
    BatchReader& operator=(const BatchReader&) = delete;

    // Whether files can be read here at all (io_uring on Linux).
    bool reads_files() const noexcept;

    // One result for each of files, in order, each read at the size the walk found; the bytes stay valid
    // until the next call. Throws std::bad_alloc.
    const std::vector<BatchedFile>& read(std::span<const FolderFile> files);

private:
    struct Ring;
    std::unique_ptr<Ring> ring_;
    std::vector<BatchedFile> results_;
};

}  // namespace utils::platform
