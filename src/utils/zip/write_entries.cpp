#include "utils/zip/write_entries.h"

#include <zlib.h>

#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "utils/base/errors.h"
#include "utils/base/ordered_work.h"
#include "utils/platform/batch_reading.h"
#include "utils/platform/clock.h"
#include "utils/platform/file_batches.h"
#include "utils/platform/file_io.h"
#include "utils/platform/md5.h"
#include "utils/zip/chunk_deflate.h"
#include "utils/zip/chunk_hashing.h"
#include "utils/zip/deflated_piece.h"
#include "utils/zip/file_chunks.h"
#include "utils/zip/whole_file_piece.h"

namespace utils {

namespace {

// rw-r--r--, a regular file: what the entries get when unpacked on Unix. The source's own bits are not
// kept, as Windows has none to give.
constexpr std::uint32_t regular_file_mode = 0100644;

// The header of a file's entry, from the file as it was opened, or the failure that keeps a file that
// can be read from having an entry: a modification time that the entry cannot hold. streamed for a file
// written chunk by chunk.
struct HeaderOrFailure {
    EntryHeader header;
    std::exception_ptr failure;
};

HeaderOrFailure header_or_failure(const ArchivedFile& file, std::time_t modified_time, std::uint64_t size_bytes,
                                  bool streamed = false)
{
    const std::optional<DosDateTime> modified = dos_date_time(platform::local_time(modified_time));
    if (!modified)
        return {{}, std::make_exception_ptr(FileError(
                        "cannot add file", file.shown_path,
                        "its modification time is outside 1980..2107, which a ZIP entry cannot hold"))};
    return {{file.entry_name, *modified, regular_file_mode, size_bytes, streamed}, nullptr};
}

// A file the walk found no larger than the whole-file limit, opened, dated, read and deflated whole on a
// worker thread. A failure to read it ends the batch it is in: the files after it are not looked at.
struct SmallFile {
    std::exception_ptr read_failure;  // cannot be opened, read or compressed, or changed while read
    HeaderOrFailure entry;
    DeflatedPiece deflated;
    // Set when the file grew past the limit since the walk: it is not read here, so that it is never
    // held whole; the writing side deflates it chunk by chunk.
    std::shared_ptr<platform::InputFile> grown;
};

// What a worker gives back: a batch of small files, or one chunk of a large file.
struct WorkedPiece {
    std::vector<SmallFile> small_files;
    DeflatedPiece chunk;
};

// A small file read whole with its batch.
SmallFile deflate_batched_file(const ArchivedFile& file, const platform::BatchedFile& batched)
{
    SmallFile small;
    small.entry = header_or_failure(file, batched.modified_time, batched.bytes.size());
    try {
        small.deflated = hash_and_deflate_bytes(batched.bytes, file.shown_path);
    } catch (...) {
        small.read_failure = std::current_exception();
    }
    return small;
}

SmallFile deflate_small_file(const ArchivedFile& file, std::size_t whole_file_limit_bytes)
{
    SmallFile small;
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

// What the writing side needs to know of a submitted piece, kept in submission order beside the work.
struct PlannedPiece {
    // Set on the first chunk of a large file: its entry, begun before the chunk is taken.
    std::optional<HeaderOrFailure> begins_entry;
    bool ends_entry = false;
    std::uint64_t size_bytes = 0;
};

// The deflate stream of the entry being written, piece by piece.
struct EntrySoFar {
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size_bytes = 0;
    std::uint64_t size_bytes = 0;
};

class EntryWriting {
public:
    EntryWriting(ZipWriter* writer, const ArchiveLimits& limits, Progress& progress, const WorkControl& control,
                 const FileRead& file_read, std::exception_ptr* entry_failure)
        : writer_(writer), limits_(limits), progress_(progress), control_(control), file_read_(file_read),
          entry_failure_(entry_failure)
    {
    }

    void run(const FileWalk& walk)
    {
        walk([this](ArchivedFile file) {
            files_.push_back(std::move(file));
            // Looked for once more files wait than a batch holds, not after every file, which would go
            // over the same waiting files again and again; a batch ended sooner by its bytes or by a
            // large file is submitted a few files later.
            if (files_.size() - next_file_ > platform::BatchReader::largest_batch_files) submit_ahead();
        });
        walk_over_ = true;
        control_.update(progress_);
        for (;;) {
            submit_ahead();
            if (planned_.empty()) return;
            PlannedPiece piece = std::move(planned_.front());
            planned_.pop_front();
            if (piece.begins_entry) begin_entry(*piece.begins_entry);
            WorkedPiece worked = work_.take();
            bytes_in_flight_ -= piece.size_bytes;
            if (worked.small_files.empty()) {
                worked.chunk.file_md5 = chunk_hashing_.take();
                write_piece(worked.chunk, piece.ends_entry);
            } else {
                for (SmallFile& small : worked.small_files) write_small_file(small);
            }
        }
    }

private:
    // Submits pieces until the limits are reached, the files are all submitted or a failure is. While
    // the walk goes on, only whole batches of small files are submitted, the same batches as after it,
    // and further ahead, as nothing is taken back meanwhile; a large file waits for the walk's end.
    void submit_ahead()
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
    // files go to a worker together (cut by platform::batch_takes), so that the cost of handing work over
    // is shared by many files when they are tiny.
    std::pair<std::size_t, std::uint64_t> small_files_batch() const
    {
        std::size_t end = next_file_;
        std::uint64_t batch_bytes = 0;
        while (end < files_.size() && files_[end].size_bytes <= limits_.whole_file_limit_bytes &&
               platform::batch_takes(end - next_file_, batch_bytes, files_[end].size_bytes))
            batch_bytes += files_[end++].size_bytes;
        return {end, batch_bytes};
    }

    void submit_small_files(std::size_t batch_end, std::uint64_t batch_bytes)
    {
        const std::size_t first = next_file_;
        next_file_ = batch_end;
        plan({std::nullopt, true, batch_bytes});
        work_.submit([batch = std::vector<ArchivedFile>(files_.begin() + first, files_.begin() + next_file_),
                      whole_file_limit_bytes = limits_.whole_file_limit_bytes] {
            const auto reader = platform::lease_batch_reader();
            std::vector<platform::FileToRead> to_read;
            for (const ArchivedFile& file : batch) to_read.push_back({&file.shown_path, file.size_bytes});
            const std::vector<platform::BatchedFile>& batched = reader->read(to_read);
            WorkedPiece worked;
            for (std::size_t i = 0; i < batch.size(); ++i) {
                const ArchivedFile& file = batch[i];
                worked.small_files.push_back(batched[i].read ? deflate_batched_file(file, batched[i])
                                                             : deflate_small_file(file, whole_file_limit_bytes));
                if (worked.small_files.back().read_failure) break;
            }
            return worked;
        });
    }

    void start_large_file(const ArchivedFile& file)
    {
        try {
            auto input = std::make_shared<platform::InputFile>(file.shown_path);
            first_chunk_entry_ = header_or_failure(file, input->modified_time(), input->size_bytes(), true);
            chunks_.emplace(std::move(input), file.shown_path, limits_.chunk_bytes);
        } catch (...) {
            submit_failure(std::current_exception(), std::nullopt);
        }
    }

    void submit_chunk()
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

    void plan(PlannedPiece piece)
    {
        bytes_in_flight_ += piece.size_bytes;
        planned_.push_back(std::move(piece));
    }

    // The failure takes its turn behind the pieces before it; nothing after it is submitted.
    void submit_failure(std::exception_ptr failure, std::optional<HeaderOrFailure> begun_entry)
    {
        plan({std::move(begun_entry), false, 0});
        work_.submit([failure]() -> WorkedPiece { std::rethrow_exception(failure); });
        chunks_.reset();
        failed_ = true;
    }

    // Whether entries are still written: no entry has failed, or none since the archive was begun.
    bool writing() const { return !entry_failure_ || !*entry_failure_; }

    // Runs one step of the ZIP writer while entries are still written; its failure is the entry's.
    template <class Step>
    void write(Step step)
    {
        if (!writing()) return;
        try {
            step();
        } catch (...) {
            entry_failed(std::current_exception());
        }
    }

    void entry_failed(std::exception_ptr failure)
    {
        if (!entry_failure_) std::rethrow_exception(failure);
        if (!*entry_failure_) *entry_failure_ = failure;
    }

    void begin_entry(const HeaderOrFailure& entry)
    {
        entry_ = {};
        if (!writing()) return;
        if (entry.failure) entry_failed(entry.failure);
        else write([&] { writer_->begin_entry(entry.header); });
    }

    void write_small_file(SmallFile& small)
    {
        if (small.read_failure) std::rethrow_exception(small.read_failure);
        begin_entry(small.entry);
        if (!small.grown) {
            write_piece(small.deflated, true);
            return;
        }
        // Rare, so done here on the calling thread, one chunk at a time.
        const std::string& shown_path = files_[progress_.files_done].shown_path;
        FileChunks chunks(std::move(small.grown), shown_path, limits_.chunk_bytes);
        platform::Md5 md5;
        for (bool last = false; !last;) {
            const FileChunk chunk = chunks.next();
            last = chunk.last;
            md5.update(chunk.bytes->data(), chunk.bytes->size());
            DeflatedPiece piece = deflate_chunk(*chunk.bytes, chunk.last, shown_path);
            if (last) piece.file_md5 = md5.hex_digest();
            write_piece(piece, chunk.last);
        }
    }

    // Adds a piece to the open entry, ends the entry after its last piece, and reports.
    void write_piece(const DeflatedPiece& piece, bool ends_entry)
    {
        const ArchivedFile& file = files_[progress_.files_done];
        progress_.current_file = file.shown_path;
        write([&] { writer_->write_data(piece.deflated); });
        entry_.crc32 = static_cast<std::uint32_t>(
            crc32_combine(entry_.crc32, piece.crc32, static_cast<z_off_t>(piece.size_bytes)));
        entry_.compressed_size_bytes += piece.deflated.size();
        entry_.size_bytes += piece.size_bytes;
        progress_.bytes_done += piece.size_bytes;
        if (ends_entry) {
            if (file_read_) file_read_(file.shown_path, piece.file_md5);
            write([&] { writer_->end_entry(entry_.crc32, entry_.compressed_size_bytes, entry_.size_bytes); });
            // Counted as the walk found the file, so that the last report meets the totals exactly.
            bytes_before_file_ += file.size_bytes;
            progress_.bytes_done = bytes_before_file_;
            ++progress_.files_done;
        }
        control_.update(progress_);
    }

    ZipWriter* writer_;
    const ArchiveLimits& limits_;
    Progress& progress_;
    const WorkControl& control_;
    const FileRead& file_read_;
    std::exception_ptr* entry_failure_;

    std::vector<ArchivedFile> files_;  // as the walk found them so far
    bool walk_over_ = false;
    std::size_t next_file_ = 0;
    std::optional<FileChunks> chunks_;  // the large file being submitted chunk by chunk
    std::optional<HeaderOrFailure> first_chunk_entry_;
    bool failed_ = false;
    std::deque<PlannedPiece> planned_;
    std::uint64_t bytes_in_flight_ = 0;

    EntrySoFar entry_;
    std::uint64_t bytes_before_file_ = 0;

    // Each piece owns what it reads from (its files' paths, an open file or a chunk's bytes), so a
    // failure or a cancel may drop the unstarted ones and wait for the running ones in any order of
    // destruction.
    OrderedWork<WorkedPiece> work_;
    ChunkHashing chunk_hashing_;  // the MD5 of the large file being written, one chunk for each of its pieces
};

}  // namespace

void write_entries(ZipWriter* writer, const FileWalk& walk, const ArchiveLimits& limits, Progress& progress,
                   const WorkControl& control, const FileRead& file_read, std::exception_ptr* entry_failure)
{
    EntryWriting(writer, limits, progress, control, file_read, entry_failure).run(walk);
}

}  // namespace utils
