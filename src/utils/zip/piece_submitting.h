#pragma once
// The submitting side of writing entries: the files the walk finds, cut into pieces of work submitted
// ahead to worker threads within ArchiveLimits, and taken back in the order submitted. A piece is a batch
// of small files (read by a BatchReader, or the ordinary way where it leaves one unread, and deflated
// whole), a chunk of a large file (read on the calling thread, deflated on a worker, hashed beside) or a
// failure met on the calling thread (a large file that cannot be opened or read), which takes its turn
// and ends the submitting.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "utils/base/ordered_work.h"
#include "utils/platform/processor.h"
#include "utils/zip/archive_limits.h"
#include "utils/zip/chunk_hashing.h"
#include "utils/zip/entry_pieces.h"
#include "utils/zip/file_chunks.h"
#include "utils/zip/write_entries.h"

namespace utils {

class PieceSubmitting {
public:
    explicit PieceSubmitting(const ArchiveLimits& limits) : limits_(limits) {}

    // Adds the next file the walk found. While the walk goes on, only whole batches of small files are
    // submitted, the same batches as after it, and further ahead, as nothing is taken back meanwhile; a
    // large file waits for the walk's end.
    void add(const FolderFile& file);
    // The walk is over: every file is added.
    void end_walk() { walk_over_ = true; }

    // The files as the walk found them so far, in walk order.
    const std::vector<FolderFile>& files() const noexcept { return files_; }

    // Submits pieces until the limits are reached, the files are all submitted or a failure is; then
    // gives what is planned for the oldest piece not yet taken, for take() to wait for. Nothing once
    // every piece is taken.
    std::optional<PlannedPiece> next_planned();
    // Waits for the piece next_planned() gave last. Throws its failure: a file that cannot be read, or
    // the failure submitted in its place.
    WorkedPiece take();

private:
    void submit_ahead();
    std::pair<std::size_t, std::uint64_t> small_files_batch() const;
    void submit_small_files(std::size_t batch_end, std::uint64_t batch_bytes);
    void start_large_file(const FolderFile& file);
    void submit_chunk();
    void plan(PlannedPiece piece);
    void submit_failure(std::exception_ptr failure, std::optional<HeaderOrFailure> begun_entry);

    const ArchiveLimits& limits_;
    std::vector<FolderFile> files_;
    bool walk_over_ = false;
    std::size_t next_file_ = 0;  // the first file not yet submitted
    std::optional<FileChunks> chunks_;  // the large file being submitted chunk by chunk
    std::shared_ptr<ChunkBuffers> chunk_buffers_ = std::make_shared<ChunkBuffers>();  // for every large file's chunks
    std::optional<HeaderOrFailure> first_chunk_entry_;  // its entry, until its first chunk is planned
    bool failed_ = false;  // a failure is submitted: nothing more is
    std::deque<PlannedPiece> planned_;  // of the pieces submitted and not yet taken, in order
    std::uint64_t bytes_in_flight_ = 0;

    // Each piece owns what it reads from (its files' paths, an open file or a chunk's bytes), so a
    // failure or a cancel may drop the unstarted ones and wait for the running ones in any order of
    // destruction.
    OrderedWork<WorkedPiece> work_{platform::usable_cores()};
    ChunkHashing chunk_hashing_;  // the MD5 of the large file being submitted, one chunk for each of its pieces
};

}  // namespace utils
