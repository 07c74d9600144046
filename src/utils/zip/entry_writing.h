#pragma once
// The writing side of writing entries: the pieces taken back in order (piece_submitting.h) written into
// the ZipWriter as entries, each begun, continued piece by piece and ended, with progress reported
// between pieces. It records the first entry failure and passes each file's MD5 to file_read once the
// file is read.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "utils/base/work_control.h"
#include "utils/zip/deflated_piece.h"
#include "utils/zip/entry_pieces.h"
#include "utils/zip/write_entries.h"
#include "utils/zip/zip_writer.h"

namespace utils {

class EntryWriting {
public:
    // files are the walk's, in the order their entries are written; they and the rest must outlive this.
    // writer, file_read and entry_failure are as write_entries takes them.
    EntryWriting(ZipWriter* writer, const std::vector<FolderFile>& files, std::size_t chunk_bytes,
                 Progress& progress, const WorkControl& control, const FileRead& file_read,
                 std::exception_ptr* entry_failure);

    // Begins the entry of the next file, whose pieces follow; or, when its header is a failure, records
    // that failure.
    void begin_entry(const HeaderOrFailure& entry);
    // Writes what a worker gave back: each small file of a batch as a whole entry, or a chunk into the
    // entry begun for it, which ends with it when ends_entry. Throws a small file's read failure.
    void write(WorkedPiece& worked, bool ends_entry);

private:
    void write_small_file(DeflatedFile& small);
    void write_piece(const DeflatedPiece& piece, bool ends_entry);
    // Whether entries are still written: there is an archive, and no entry of it has failed.
    bool writing() const { return writer_ && (!entry_failure_ || !*entry_failure_); }
    // Runs one step of the ZIP writer while entries are still written; its failure is the entry's.
    template <class Step>
    void write_step(Step step);
    // Keeps failure when it is the first.
    void entry_failed(std::exception_ptr failure);

    ZipWriter* writer_;
    const std::vector<FolderFile>& files_;
    std::size_t chunk_bytes_;
    Progress& progress_;
    const WorkControl& control_;
    const FileRead& file_read_;
    std::exception_ptr* entry_failure_;

    // The deflate stream of the entry being written, piece by piece.
    struct EntrySoFar {
        std::uint32_t crc32 = 0;
        std::uint64_t compressed_size_bytes = 0;
        std::uint64_t size_bytes = 0;
    };
    EntrySoFar entry_;

    std::size_t file_index_ = 0;           // in files_, of the file being written
    std::uint64_t bytes_before_file_ = 0;  // the walk's sizes of the files written
};

}  // namespace utils
