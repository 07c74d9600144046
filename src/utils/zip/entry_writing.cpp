#include "utils/zip/entry_writing.h"

#include <zlib.h>

#include <string>
#include <utility>

#include "utils/platform/md5.h"
#include "utils/zip/chunk_deflate.h"
#include "utils/zip/file_chunks.h"

namespace utils {

EntryWriting::EntryWriting(ZipWriter* writer, const std::vector<FolderFile>& files, std::size_t chunk_bytes,
                           Progress& progress, const WorkControl& control, const FileRead& file_read,
                           std::exception_ptr* entry_failure)
    : writer_(writer), files_(files), chunk_bytes_(chunk_bytes), progress_(progress), control_(control),
      file_read_(file_read), entry_failure_(entry_failure)
{
}

template <class Step>
void EntryWriting::write_step(Step step)
{
    if (!writing()) return;
    try {
        step();
    } catch (...) {
        entry_failed(std::current_exception());
    }
}

void EntryWriting::entry_failed(std::exception_ptr failure)
{
    if (!*entry_failure_) *entry_failure_ = failure;
}

void EntryWriting::begin_entry(const HeaderOrFailure& entry)
{
    entry_ = {};
    if (!writing()) return;
    if (entry.failure) entry_failed(entry.failure);
    else write_step([&] { writer_->begin_entry(entry.header); });
}

void EntryWriting::write(WorkedPiece& worked, bool ends_entry)
{
    if (worked.small_files.empty()) {
        write_piece(worked.chunk, ends_entry);
        return;
    }
    for (DeflatedFile& small : worked.small_files) write_small_file(small);
}

void EntryWriting::write_small_file(DeflatedFile& small)
{
    if (small.read_failure) std::rethrow_exception(small.read_failure);
    begin_entry(small.entry);
    if (!small.grown) {
        write_piece(small.deflated, true);
        return;
    }
    // Rare, so done here on the calling thread, one chunk at a time.
    const std::string& shown_path = files_[file_index_].shown_path;
    FileChunks chunks(std::move(small.grown), shown_path, chunk_bytes_);
    platform::Md5 md5;
    for (bool last = false; !last;) {
        const FileChunk chunk = chunks.next();
        last = chunk.last;
        md5.update(chunk.bytes->data(), chunk.bytes->size());
        DeflatedPiece piece = deflate_chunk(*chunk.bytes, chunk.last, shown_path);
        if (last) piece.file_md5 = md5_text(md5.digest());
        write_piece(piece, chunk.last);
    }
}

// Adds a piece to the open entry, ends the entry after its last piece, and reports.
void EntryWriting::write_piece(const DeflatedPiece& piece, bool ends_entry)
{
    const FolderFile& file = files_[file_index_];
    progress_.current_file = file.shown_path;
    write_step([&] { writer_->write_data(piece.deflated); });
    // An entry's first piece (for a small file, its only one) has the entry's CRC so far as its own.
    entry_.crc32 = entry_.size_bytes == 0 ? piece.crc32
                                          : static_cast<std::uint32_t>(crc32_combine(
                                                entry_.crc32, piece.crc32, static_cast<z_off_t>(piece.size_bytes)));
    entry_.compressed_size_bytes += piece.deflated.size();
    entry_.size_bytes += piece.size_bytes;
    progress_.bytes_done += piece.size_bytes;
    if (ends_entry) {
        if (file_read_) file_read_(file.shown_path, piece.file_md5);
        write_step([&] {
            writer_->end_entry(entry_.crc32, entry_.compressed_size_bytes, entry_.size_bytes, piece.file_md5);
        });
        // Counted as the walk found the file, so that the last report meets the totals exactly.
        bytes_before_file_ += file.size_bytes;
        progress_.bytes_done = bytes_before_file_;
        ++file_index_;
        ++progress_.files_done;
    }
    control_.update(progress_);
}

}  // namespace utils
