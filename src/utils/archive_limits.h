#pragma once
// How much of an archive in the making is held in memory at once, and how its work is cut up. The
// bound holds whatever the files' sizes: a file larger than whole_file_limit_bytes is never held whole.

#include <cstddef>
#include <cstdint>

namespace utils {

struct ArchiveLimits {
    // Files up to this size are read whole and deflated in one call to libdeflate, which is about twice
    // as fast as zlib but cannot continue a stream. Each worker thread keeps a buffer of this size.
    std::size_t whole_file_limit_bytes = 4u << 20;
    // Larger files are cut into chunks of this size, deflated in parallel by zlib and joined into one
    // stream. Progress is reported and a cancel request honoured between chunks.
    std::size_t chunk_bytes = 1u << 20;
    // Uncompressed bytes of the pieces (whole files or chunks) submitted and not yet written to the
    // archive. The limit is checked before a piece is submitted, so it is passed by at most one piece.
    std::uint64_t bytes_in_flight = 32u << 20;
    // Pieces submitted and not yet written: bounds the files held open when there are many small ones.
    std::size_t pieces_in_flight = 64;
};

}  // namespace utils
