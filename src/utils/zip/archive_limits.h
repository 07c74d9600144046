#pragma once
// How much of an archive in the making is held in memory at once, and how its work is cut up. The
// bound holds whatever the files' sizes: a file larger than whole_file_limit_bytes is never held whole.

#include <cstddef>
#include <cstdint>

namespace utils {

struct ArchiveLimits {
    // Files up to this size are read whole and deflated in one call to libdeflate, which is about twice
    // as fast as zlib but cannot continue a stream. A larger file is one worker's call while the entries
    // after it wait to be written in order: past a chunk, its chunks keep every core busy instead.
    std::size_t whole_file_limit_bytes = 1u << 20;
    // Larger files are cut into chunks of this size, deflated in parallel by libdeflate and joined into
    // one stream (chunk_deflate.h). Progress is reported and a cancel request honoured between chunks.
    std::size_t chunk_bytes = 1u << 20;
    // Uncompressed bytes of the pieces (batches of files, or chunks) submitted and not yet written to
    // the archive. The limit is checked before a piece is submitted, so it is passed by at most one
    // piece. Room for a chunk or more for every core of a large machine, so that the writer's wait
    // for the oldest piece does not leave the others without work.
    std::uint64_t bytes_in_flight = 48u << 20;
    // Pieces submitted and not yet written: the work held ahead when the files are tiny.
    std::size_t pieces_in_flight = 64;
    // While the walk goes on, nothing is written yet, so the work is let further ahead: up to this many
    // pieces (65,536 tiny files, whose deflated copies and headers take some tens of MiB), within
    // bytes_in_flight.
    std::size_t pieces_ahead_of_walk = 2048;
};

}  // namespace utils
