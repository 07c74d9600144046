#include "utils/parallel_hashing.h"

#include <algorithm>
#include <chrono>

namespace utils {

namespace {

// Files queued ahead of the one waited for: enough to keep every core busy on small files; the ones not
// yet started are dropped at once when the work ends early.
constexpr std::size_t files_ahead = 64;
constexpr std::chrono::milliseconds report_interval{100};

}  // namespace

ParallelHashing::ParallelHashing(std::vector<std::string> file_paths)
    : file_paths_(std::move(file_paths)), meters_(new HashMeter[file_paths_.size()])
{
}

ParallelHashing::~ParallelHashing()
{
    for (std::size_t i = next_to_take_; i < next_to_submit_; ++i) meters_[i].stop = true;
}

std::optional<FileDigest> ParallelHashing::next(const WorkControl& control, Progress& progress)
{
    for (; next_to_submit_ < file_paths_.size() && work_.pending() < files_ahead; ++next_to_submit_) {
        HashMeter* meter = &meters_[next_to_submit_];
        work_.submit([meter, path = file_paths_[next_to_submit_]] { return get_file_digest(path, meter); });
    }
    const HashMeter& meter = meters_[next_to_take_];
    const auto show_bytes_done = [&](std::uint64_t bytes_done) {
        progress.bytes_done = std::min(bytes_done, progress.bytes_total);
    };
    std::optional<FileDigest> digest = work_.take(report_interval, [&] {
        show_bytes_done(bytes_of_files_taken_ + meter.bytes_hashed);
        control.update(progress);
    });
    bytes_of_files_taken_ += meter.bytes_hashed;
    ++next_to_take_;
    show_bytes_done(bytes_of_files_taken_);
    return digest;
}

}  // namespace utils
