/*
 * Runs folder lookups and batches of files to hash as jobs of one queue, and gives both kinds of
 * result back in the order they were asked for. Files gather in an open batch until it is full;
 * queued_lookups_ mirrors the queue, telling for each job not yet taken whether it is a lookup.
 * Batches that stand before a wanted lookup are set aside in taken_ahead_. Every lookup has to be
 * taken before the first call of next, which then yields one digest per added file.
 */
#include "utils/listing/parallel_hashing.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string_view>

#include "utils/base/errors.h"
#include "utils/platform/batch_reading.h"
#include "utils/platform/md5.h"
#include "utils/walk/file_batches.h"

namespace utils {

namespace {

// get_file_digest of a file read whole with its batch.
FileDigest digest_of(std::string_view bytes, HashMeter& meter)
{
    meter.bytes_hashed += bytes.size();
    return {md5_text(platform::md5_of(bytes)), bytes.size()};
}

}  // namespace

ParallelHashing::~ParallelHashing()
{
    // Batches look at a file's stop flag before starting on it, so those still queued or running
    // end early instead of hashing files nobody will take.
    for (std::size_t i = next_to_take_; i < meters_.size(); ++i) meters_[i].stop = true;
}

void ParallelHashing::look_up(std::shared_ptr<const platform::ListedFolder> folder, std::size_t first,
                              std::size_t count)
{
    ++lookups_not_taken_;
    // Each submit needs its entry here, in the same order, or a batch would be mistaken for a
    // lookup.
    queued_lookups_.push_back(true);
    work_.submit([folder = std::move(folder), first, count] {
        Batch lookup;
        lookup.looked_up = folder->look_up(first, count);
        return lookup;
    });
}

void ParallelHashing::take_batches_ahead(bool wait, const std::function<void()>& while_waiting)
{
    // With batch, batch, lookup queued, the marks are false, false, true: two batches move to
    // taken_ahead_ and the lookup becomes the oldest job. Without wait, it stops at the first
    // batch still running.
    while (!queued_lookups_.empty() && !queued_lookups_.front() && (wait || work_.oldest_done())) {
        taken_ahead_.push_back(work_.take(report_interval, while_waiting));
        queued_lookups_.pop_front();
    }
}

bool ParallelHashing::looked_up_ready()
{
    if (lookups_not_taken_ == 0) return false;
    take_batches_ahead(false, {});
    // The front exists because a lookup is still queued; it is false when an unfinished batch
    // stands before that lookup.
    return queued_lookups_.front() && work_.oldest_done();
}

std::vector<platform::FolderEntry> ParallelHashing::looked_up(const std::function<void()>& while_waiting)
{
    if (lookups_not_taken_ == 0) throw std::logic_error("ParallelHashing::looked_up with no lookup asked for");
    take_batches_ahead(true, while_waiting);
    --lookups_not_taken_;
    queued_lookups_.pop_front();
    return std::move(work_.take(report_interval, while_waiting).looked_up);
}

void ParallelHashing::add(FolderFile file)
{
    if (!batch_takes(open_batch_.files.size(), open_batch_.bytes, file.size_bytes)) submit_open_batch();
    // Read before the meter is added, so first is the index in meters_ of the batch's first file.
    if (open_batch_.files.empty()) open_batch_.first = meters_.size();
    // The batch keeps this pointer while later files add more meters, so meters_ must not move its
    // elements.
    open_batch_.meters.push_back(&meters_.emplace_back());
    open_batch_.bytes += file.size_bytes;
    open_batch_.files.push_back(std::move(file));
}

void ParallelHashing::submit_open_batch()
{
    // One past the batch's last file: first 5 with 3 files gives 8. It is computed before the
    // batch is moved into the job.
    batch_ends_.push_back(open_batch_.first + open_batch_.files.size());
    queued_lookups_.push_back(false);
    work_.submit([batch = std::move(open_batch_)]() mutable {
        const auto reader = lease_batch_reader();
        const std::vector<platform::BatchedFile>& batched = reader->read(batch.files);
        for (std::size_t i = 0; i < batch.files.size() && !batch.meters[i]->stop; ++i) {
            // Added before the hashing, so a file that fails still has its outcome at its own
            // index and the files after it are hashed as usual.
            Outcome& outcome = batch.outcomes.emplace_back();
            try {
                outcome.digest = batched[i].read ? digest_of(batched[i].bytes, *batch.meters[i])
                                                 : get_file_digest(batch.files[i].shown_path, batch.meters[i]);
            } catch (...) {
                outcome.failure = std::current_exception();
            }
        }
        // A captured batch is not a local variable, so a plain return would copy it.
        return std::move(batch);
    });
    open_batch_ = {};
}

std::optional<FileDigest> ParallelHashing::next(const WorkControl& control, Progress& progress)
{
    const auto show_bytes_done = [&](std::uint64_t bytes_done) {
        // A file may have grown since its size was listed; the cap keeps the bytes done from
        // passing the total.
        progress.bytes_done = std::min(bytes_done, progress.bytes_total);
    };
    // A lookup left in the queue would be taken for a batch below.
    if (lookups_not_taken_ > 0) throw std::logic_error("ParallelHashing::next before every lookup was taken");
    if (next_to_take_ == taken_end_) {
        // The last batch is seldom full, so it is submitted once no other is left to take.
        if (batch_ends_.empty() && !open_batch_.files.empty()) submit_open_batch();
        if (batch_ends_.empty()) throw std::logic_error("ParallelHashing::next past the last file added");
        // Batches set aside are older than those still queued, and their marks in queued_lookups_
        // are already gone.
        if (!taken_ahead_.empty()) {
            taken_ = std::move(taken_ahead_.front());
            taken_ahead_.pop_front();
        } else {
            taken_ = work_.take(report_interval, [&] {
                std::uint64_t in_batch = 0;
                // Adds up what the workers have counted so far for the batch being waited for.
                for (std::size_t i = next_to_take_; i < batch_ends_.front(); ++i) in_batch += meters_[i].bytes_hashed;
                show_bytes_done(bytes_of_files_taken_ + in_batch);
                control.update(progress);
            });
            queued_lookups_.pop_front();
        }
        taken_end_ = batch_ends_.front();
        batch_ends_.pop_front();
    }
    // A batch stops short only when the hashing was stopped.
    if (next_to_take_ - taken_.first >= taken_.outcomes.size()) throw Cancelled();
    Outcome& outcome = taken_.outcomes[next_to_take_ - taken_.first];
    bytes_of_files_taken_ += meters_[next_to_take_].bytes_hashed;
    // Advances before the rethrow, so a failed file counts as taken and a further call goes on to
    // the next one.
    ++next_to_take_;
    show_bytes_done(bytes_of_files_taken_);
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    return std::move(outcome.digest);
}

}  // namespace utils
