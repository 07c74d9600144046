#include "utils/archive_entries.h"

#include <zlib.h>

#include <deque>
#include <exception>
#include <memory>
#include <optional>

#include "utils/chunk_deflate.h"
#include "utils/entry_compressor.h"
#include "utils/errors.h"
#include "utils/ordered_work.h"
#include "utils/platform/clock.h"
#include "utils/platform/file_io.h"

namespace utils {

namespace {

// rw-r--r--, a regular file: what the entries get when unpacked on Unix. The source's own bits are not
// kept, as Windows has none to give.
constexpr std::uint32_t regular_file_mode = 0100644;

DosDateTime entry_time(const std::string& shown_path)
{
    const std::optional<DosDateTime> fields =
        dos_date_time(platform::local_time(platform::file_modified_time(shown_path)));
    if (!fields)
        throw FileError("cannot add file", shown_path,
                        "its modification time is outside 1980..2107, which a ZIP entry cannot hold");
    return *fields;
}

// What the writing side needs to know of a submitted piece, kept in submission order beside the work.
struct PlannedPiece {
    // Set on a file's first piece: the entry is begun before the piece is taken, so that a failure in
    // reading it comes after the entry's own failures (a name too long, a failed write), as it would when
    // files are archived one by one.
    std::optional<EntryHeader> begins_entry;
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
    EntryWriting(ZipWriter& writer, const std::vector<ArchivedFile>& files, const ArchiveLimits& limits,
                 Progress& progress, const WorkControl& control)
        : writer_(writer), files_(files), limits_(limits), progress_(progress), control_(control)
    {
    }

    void run()
    {
        control_.update(progress_);
        for (;;) {
            submit_ahead();
            if (planned_.empty()) return;
            PlannedPiece piece = std::move(planned_.front());
            planned_.pop_front();
            if (piece.begins_entry) {
                writer_.begin_entry(*piece.begins_entry);
                entry_ = {};
            }
            const DeflatedPiece deflated = work_.take();
            bytes_in_flight_ -= piece.size_bytes;
            write_piece(deflated, piece.ends_entry);
            control_.update(progress_);
        }
    }

private:
    // Submits pieces until the limits are reached, the files are all submitted or a failure is.
    void submit_ahead()
    {
        while (!failed_ && planned_.size() < limits_.pieces_in_flight && bytes_in_flight_ < limits_.bytes_in_flight) {
            if (chunks_) {
                submit_chunk();
            } else if (next_file_ < files_.size()) {
                start_file(files_[next_file_++]);
            } else {
                return;
            }
        }
    }

    void start_file(const ArchivedFile& file)
    {
        try {
            auto input = std::make_shared<platform::InputFile>(file.shown_path);
            EntryHeader header;
            header.name = file.entry_name;
            header.modified = entry_time(file.shown_path);
            header.unix_mode = regular_file_mode;
            header.expected_size_bytes = input->size_bytes();
            if (input->size_bytes() > limits_.whole_file_limit_bytes) {
                chunks_.emplace(std::move(input), file.shown_path, limits_.chunk_bytes);
                first_chunk_header_ = std::move(header);
                return;
            }
            plan({std::move(header), true, input->size_bytes()});
            work_.submit([input, shown_path = file.shown_path] { return deflate_whole_file(*input, shown_path); });
        } catch (...) {
            submit_failure(std::current_exception(), std::nullopt);
        }
    }

    void submit_chunk()
    {
        std::optional<EntryHeader> header = std::move(first_chunk_header_);
        first_chunk_header_.reset();
        try {
            FileChunk chunk = chunks_->next();
            plan({std::move(header), chunk.last, chunk.bytes->size()});
            work_.submit([chunk, shown_path = chunks_->shown_path()] {
                return deflate_chunk(*chunk.bytes, chunk.preceding, chunk.last, shown_path);
            });
            if (chunk.last) chunks_.reset();
        } catch (...) {
            submit_failure(std::current_exception(), std::move(header));
        }
    }

    void plan(PlannedPiece piece)
    {
        bytes_in_flight_ += piece.size_bytes;
        planned_.push_back(std::move(piece));
    }

    // The failure takes its turn behind the pieces before it; nothing after it is submitted.
    void submit_failure(std::exception_ptr failure, std::optional<EntryHeader> begun_entry)
    {
        plan({std::move(begun_entry), false, 0});
        work_.submit([failure]() -> DeflatedPiece { std::rethrow_exception(failure); });
        chunks_.reset();
        failed_ = true;
    }

    void write_piece(const DeflatedPiece& piece, bool ends_entry)
    {
        writer_.write_data(piece.deflated);
        entry_.crc32 = static_cast<std::uint32_t>(
            crc32_combine(entry_.crc32, piece.crc32, static_cast<z_off_t>(piece.size_bytes)));
        entry_.compressed_size_bytes += piece.deflated.size();
        entry_.size_bytes += piece.size_bytes;
        progress_.bytes_done += piece.size_bytes;
        if (!ends_entry) return;

        writer_.end_entry(entry_.crc32, entry_.compressed_size_bytes, entry_.size_bytes);
        // Counted as the walk found the file, so that the last report meets the totals exactly.
        bytes_before_file_ += files_[progress_.files_done].size_bytes;
        progress_.bytes_done = bytes_before_file_;
        ++progress_.files_done;
    }

    ZipWriter& writer_;
    const std::vector<ArchivedFile>& files_;
    const ArchiveLimits& limits_;
    Progress& progress_;
    const WorkControl& control_;

    std::size_t next_file_ = 0;
    std::optional<FileChunks> chunks_;  // the large file being submitted chunk by chunk
    std::optional<EntryHeader> first_chunk_header_;
    bool failed_ = false;
    std::deque<PlannedPiece> planned_;
    std::uint64_t bytes_in_flight_ = 0;

    EntrySoFar entry_;
    std::uint64_t bytes_before_file_ = 0;

    // Each piece owns what it reads from (the open file or the chunk's bytes), so a failure or a cancel
    // may drop the unstarted ones and wait for the running ones in any order of destruction.
    OrderedWork<DeflatedPiece> work_;
};

}  // namespace

void write_entries(ZipWriter& writer, const std::vector<ArchivedFile>& files, const ArchiveLimits& limits,
                   Progress& progress, const WorkControl& control)
{
    EntryWriting(writer, files, limits, progress, control).run();
}

}  // namespace utils
