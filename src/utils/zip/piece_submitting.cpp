#include "utils/zip/piece_submitting.h"

#include <exception>
#include <memory>
#include <utility>

#include "utils/base/errors.h"
#include "utils/platform/batch_reading.h"
#include "utils/platform/clock.h"
#include "utils/platform/file_io.h"
#include "utils/walk/file_batches.h"
#include "utils/zip/chunk_deflate.h"
#include "utils/zip/whole_file_piece.h"

namespace utils {

namespace {

// rw-r--r--, a regular file: what the entries get when unpacked on Unix. The source's own bits are not
// kept, as Windows has none to give.
constexpr std::uint32_t regular_file_mode = 0100644;

// The header of file's entry, or the failure of a modification time it cannot hold; streamed for a file
// written chunk by chunk.
HeaderOrFailure header_or_failure(const FolderFile& file, std::time_t modified_time, std::uint64_t size_bytes,
                                  bool streamed = false)
{
    const std::optional<DosDateTime> modified = dos_date_time(platform::local_time(modified_time));
    if (!modified)
        return {{}, std::make_exception_ptr(FileError(
                        "cannot add file", file.shown_path,
                        "its modification time is outside 1980..2107, which a ZIP entry cannot hold"))};
    return {{file.path_below(), *modified, regular_file_mode, size_bytes, streamed}, nullptr};
}

// A small file read whole with its batch.
DeflatedFile deflate_batched_file(const FolderFile& file, const platform::BatchedFile& batched)
{
    DeflatedFile small;
    small.entry = header_or_failure(file, batched.modified_time, batched.bytes.size());
    try {
        small.deflated = hash_and_deflate_bytes(batched.bytes, file.shown_path);
    } catch (...) {
        small.read_failure = std::current_exception();
    }
    return small;
}

// A small file the batch left unread, read the ordinary way.
DeflatedFile deflate_small_file(const FolderFile& file, std::size_t whole_file_limit_bytes)
{
    DeflatedFile small;
    try {
        auto input = std::make_shared<platform::InputFile>(file.shown_path);
        const bool grown = input->size_bytes() > whole_file_limit_bytes;
        small.entry = header_or_failure(file, input->modified_time(), input->size_bytes(), grown);
        if (grown) small.grown = std::move(input);
        else small.deflated = hash_and_deflate_file(*input, file.shown_path);
    } catch (...) {
        small.read_failure = std::current_exception();
    }
    return small;
}

// What a worker does with a batch of small files.
WorkedPiece deflate_small_files(const std::vector<FolderFile>& batch, std::size_t whole_file_limit_bytes)
{
    const auto reader = lease_batch_reader();
    const std::vector<platform::BatchedFile>& batched = reader->read(batch);
    WorkedPiece worked;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const FolderFile& file = batch[i];
        worked.small_files.push_back(batched[i].read ? deflate_batched_file(file, batched[i])
                                                     : deflate_small_file(file, whole_file_limit_bytes));
        if (worked.small_files.back().read_failure) break;
    }
    return worked;
}

}  // namespace

void PieceSubmitting::add(const FolderFile& file)
{
    files_.push_back(file);
    // Looked for once more files wait than a batch holds, not after every file, which would go over the
    // same waiting files again and again; a batch ended sooner by its bytes or by a large file is
    // submitted a few files later.
    if (files_.size() - next_file_ > platform::BatchReader::largest_batch_files) submit_ahead();
}

std::optional<PlannedPiece> PieceSubmitting::next_planned()
{
    submit_ahead();
    if (planned_.empty()) return std::nullopt;
    PlannedPiece piece = std::move(planned_.front());
    planned_.pop_front();
    bytes_in_flight_ -= piece.size_bytes;
    return piece;
}

WorkedPiece PieceSubmitting::take()
{
    WorkedPiece worked = work_.take();
    if (worked.small_files.empty()) worked.chunk.file_md5 = chunk_hashing_.take();
    return worked;
}

void PieceSubmitting::submit_ahead()
{
    const std::size_t pieces_limit = walk_over_ ? limits_.pieces_in_flight : limits_.pieces_ahead_of_walk;
    while (!failed_ && planned_.size() < pieces_limit && bytes_in_flight_ < limits_.bytes_in_flight) {
        if (chunks_) {
            submit_chunk();
        } else if (next_file_ == files_.size()) {
            return;
        } else if (files_[next_file_].size_bytes > limits_.whole_file_limit_bytes) {
            if (!walk_over_) return;
            start_large_file(files_[next_file_++]);
        } else {
            const auto [batch_end, batch_bytes] = small_files_batch();
            if (!walk_over_ && batch_end == files_.size()) return;
            submit_small_files(batch_end, batch_bytes);
        }
    }
}

// The end and the listed bytes of the batch of small files beginning at next_file_: consecutive small
// files go to a worker together (cut by batch_takes), so that the cost of handing work over is
// shared by many files when they are tiny.
std::pair<std::size_t, std::uint64_t> PieceSubmitting::small_files_batch() const
{
    std::size_t end = next_file_;
    std::uint64_t batch_bytes = 0;
    while (end < files_.size() && files_[end].size_bytes <= limits_.whole_file_limit_bytes &&
           batch_takes(end - next_file_, batch_bytes, files_[end].size_bytes))
        batch_bytes += files_[end++].size_bytes;
    return {end, batch_bytes};
}

void PieceSubmitting::submit_small_files(std::size_t batch_end, std::uint64_t batch_bytes)
{
    const std::size_t first = next_file_;
    next_file_ = batch_end;
    plan({std::nullopt, true, batch_bytes});
    work_.submit([batch = std::vector<FolderFile>(files_.begin() + first, files_.begin() + next_file_),
                  whole_file_limit_bytes = limits_.whole_file_limit_bytes] {
        return deflate_small_files(batch, whole_file_limit_bytes);
    });
}

void PieceSubmitting::start_large_file(const FolderFile& file)
{
    try {
        auto input = std::make_shared<platform::InputFile>(file.shown_path);
        first_chunk_entry_ = header_or_failure(file, input->modified_time(), input->size_bytes(), true);
        chunks_.emplace(std::move(input), file.shown_path, limits_.chunk_bytes, chunk_buffers_);
    } catch (...) {
        submit_failure(std::current_exception(), std::nullopt);
    }
}

void PieceSubmitting::submit_chunk()
{
    std::optional<HeaderOrFailure> entry = std::move(first_chunk_entry_);
    first_chunk_entry_.reset();
    try {
        FileChunk chunk = chunks_->next();
        plan({std::move(entry), chunk.last, chunk.bytes->size()});
        chunk_hashing_.add(chunk.bytes, chunk.last);
        work_.submit([chunk, shown_path = chunks_->shown_path()] {
            return WorkedPiece{{}, deflate_chunk(*chunk.bytes, chunk.last, shown_path)};
        });
        if (chunk.last) chunks_.reset();
    } catch (...) {
        submit_failure(std::current_exception(), std::move(entry));
    }
}

void PieceSubmitting::plan(PlannedPiece piece)
{
    bytes_in_flight_ += piece.size_bytes;
    planned_.push_back(std::move(piece));
}

// The failure takes its turn behind the pieces before it; nothing after it is submitted.
void PieceSubmitting::submit_failure(std::exception_ptr failure, std::optional<HeaderOrFailure> begun_entry)
{
    plan({std::move(begun_entry), false, 0});
    work_.submit([failure]() -> WorkedPiece { std::rethrow_exception(failure); });
    chunks_.reset();
    failed_ = true;
}

}  // namespace utils
