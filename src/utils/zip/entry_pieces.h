#pragma once
// The pieces the entries are written from, as the submitting side (piece_submitting.h) hands them to
// the writing side (entry_writing.h): what it knows of a piece when submitting it, and what a worker
// gives back for it.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "utils/platform/file_io.h"
#include "utils/zip/deflated_piece.h"
#include "utils/zip/zip_writer.h"

namespace utils {

// The header of a file's entry, from the file as it was opened, or the failure that keeps a file that
// can be read from having an entry: a modification time that the entry cannot hold.
struct HeaderOrFailure {
    EntryHeader header;
    std::exception_ptr failure;
};

// A file the walk found no larger than the whole-file limit, read and deflated whole on a worker thread:
// its entry's header and its deflated bytes, or what kept it from them. A failure to read it ends the
// batch it is in: the files after it are not looked at.
struct DeflatedFile {
    std::exception_ptr read_failure;  // cannot be opened, read or compressed, or changed while read
    HeaderOrFailure entry;
    DeflatedPiece deflated;
    // Set when the file grew past the limit since the walk: it is not read there, so that it is never
    // held whole; the writing side deflates it chunk by chunk.
    std::shared_ptr<platform::InputFile> grown;
};

// What a worker gives back: a batch of small files, or one chunk of a large file, whose file_md5 is set
// on the file's last chunk.
struct WorkedPiece {
    std::vector<DeflatedFile> small_files;
    DeflatedPiece chunk;
};

// What the writing side needs to know of a submitted piece before taking it.
struct PlannedPiece {
    // Set on the first chunk of a large file (or on the failure that took its place): its entry, begun
    // before the chunk is taken.
    std::optional<HeaderOrFailure> begins_entry;
    bool ends_entry = false;  // the last chunk of a file, or a batch (whose files are whole)
    std::uint64_t size_bytes = 0;
};

}  // namespace utils
