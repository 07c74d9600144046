#include "utils/parallel_hashing.h"

#include <algorithm>
#include <chrono>

#include "utils/errors.h"

namespace utils {

namespace {

// Batches queued ahead of the one waited for: enough to keep every core busy; the ones not yet
// started are dropped at once when the work ends early.
constexpr std::size_t batches_ahead = 16;
// A batch holds up to this many files, and stops at this many listed bytes; a larger file is a batch
// of its own, so that it never holds up small ones queued behind it in the same batch.
constexpr std::size_t files_per_batch = 32;
constexpr std::uint64_t bytes_per_batch = std::uint64_t{1} << 20;
constexpr std::chrono::milliseconds report_interval{100};

}  // namespace

ParallelHashing::ParallelHashing(std::vector<FolderFile> files)
    : files_(std::move(files)), meters_(new HashMeter[files_.size()])
{
}

ParallelHashing::~ParallelHashing()
{
    for (std::size_t i = next_to_take_; i < next_to_submit_; ++i) meters_[i].stop = true;
}

void ParallelHashing::submit_batch()
{
    const std::size_t first = next_to_submit_;
    std::uint64_t batch_bytes = 0;
    do {
        batch_bytes += files_[next_to_submit_++].size_bytes;
    } while (next_to_submit_ < files_.size() && next_to_submit_ - first < files_per_batch &&
             batch_bytes + files_[next_to_submit_].size_bytes <= bytes_per_batch);
    batch_ends_.push_back(next_to_submit_);
    work_.submit([this, first, end = next_to_submit_] {
        Batch batch;
        batch.first = first;
        for (std::size_t i = first; i < end && !meters_[i].stop; ++i) {
            Outcome& outcome = batch.outcomes.emplace_back();
            try {
                outcome.digest = get_file_digest(files_[i].shown_path, &meters_[i]);
            } catch (...) {
                outcome.failure = std::current_exception();
            }
        }
        return batch;
    });
}

std::optional<FileDigest> ParallelHashing::next(const WorkControl& control, Progress& progress)
{
    const auto show_bytes_done = [&](std::uint64_t bytes_done) {
        progress.bytes_done = std::min(bytes_done, progress.bytes_total);
    };
    if (next_to_take_ == taken_end_) {
        while (next_to_submit_ < files_.size() && work_.pending() < batches_ahead) submit_batch();
        taken_ = work_.take(report_interval, [&] {
            std::uint64_t in_batch = 0;
            for (std::size_t i = next_to_take_; i < batch_ends_.front(); ++i) in_batch += meters_[i].bytes_hashed;
            show_bytes_done(bytes_of_files_taken_ + in_batch);
            control.update(progress);
        });
        taken_end_ = batch_ends_.front();
        batch_ends_.pop_front();
    }
    // A batch stops short only when the hashing was stopped.
    if (next_to_take_ - taken_.first >= taken_.outcomes.size()) throw Cancelled();
    Outcome& outcome = taken_.outcomes[next_to_take_ - taken_.first];
    bytes_of_files_taken_ += meters_[next_to_take_].bytes_hashed;
    ++next_to_take_;
    show_bytes_done(bytes_of_files_taken_);
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    return std::move(outcome.digest);
}

}  // namespace utils
