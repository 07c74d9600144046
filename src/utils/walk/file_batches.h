#pragma once
// How the walk's small files are cut into the batches a BatchReader reads, and the readers themselves,
// shared by every thread that reads batches (the listing's hashing and the archive's entries alike).

#include <cstddef>
#include <cstdint>

#include "utils/base/reuse_pool.h"
#include "utils/platform/batch_reading.h"

namespace utils {

// The listed bytes past which a batch takes no further file: its files are read, and their results
// held, together.
constexpr std::uint64_t batch_bytes_bound = std::uint64_t{1} << 20;

// Whether a batch of files_in_batch files and bytes_in_batch listed bytes takes a file of size_bytes
// next. A batch holds up to BatchReader::largest_batch_files files and stops before the file that would
// take its bytes past batch_bytes_bound; a file over that goes alone, so that it never holds up small
// ones queued behind it in the same batch.
constexpr bool batch_takes(std::size_t files_in_batch, std::uint64_t bytes_in_batch, std::uint64_t size_bytes) noexcept
{
    return files_in_batch == 0 ||
           (files_in_batch < platform::BatchReader::largest_batch_files && bytes_in_batch + size_bytes <= batch_bytes_bound);
}

// A BatchReader for this thread's batch, the pool's again when the lease ends. Readers are kept for
// reuse: each holds an io_uring and a buffer, which cost much to make.
ReusePool<platform::BatchReader>::Lease lease_batch_reader();

}  // namespace utils
