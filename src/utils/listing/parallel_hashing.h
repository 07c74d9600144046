#pragma once
// Hashes a list of files on all cores and hands the digests back in the list's order, so the rows
// and manifest lines made from them keep the order of the walk. Files can be added while the walk
// goes on, so the hashing starts with the first files found instead of after the last.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "utils/base/ordered_work.h"
#include "utils/base/work_control.h"
#include "utils/platform/file_system.h"
#include "utils/platform/processor.h"
#include "utils/record/shown_facts.h"
#include "utils/walk/folder_files.h"

namespace utils {

class ParallelHashing {
public:
    ParallelHashing() = default;
    // Stops the hashing still running, mid-file if need be, and waits for it.
    ~ParallelHashing();
    ParallelHashing(const ParallelHashing&) = delete;
    ParallelHashing& operator=(const ParallelHashing&) = delete;

    // Looks up count entries of folder from first on (ListedFolder::look_up) on the hashing's threads:
    // in a tree of many small files the lookups cost as much as the hashing, and on one thread they
    // would hold up every core. Lookups and files may be added in any order; the lookups are taken with
    // looked_up, in the order asked, and every one before the first next().
    void look_up(std::shared_ptr<const platform::ListedFolder> folder, std::size_t first, std::size_t count);
    // Whether the oldest lookup not yet taken is done, so that looked_up() would not wait.
    bool looked_up_ready();
    // The entries of the oldest lookup not yet taken, once it is done; while it waits (on it, or on
    // files added before it) it calls while_waiting every report_interval, and whatever that throws
    // ends the wait.
    std::vector<platform::FolderEntry> looked_up(const std::function<void()>& while_waiting);

    // Adds a file to the end of the list; its size is the walk's and only decides how the files are
    // shared out among the cores.
    void add(FolderFile file);

    // get_file_digest of the next file of the list. It sets progress.bytes_done to the bytes of the files
    // given back so far (at most progress.bytes_total); while it waits on a large file it adds the part
    // of that file hashed so far and passes progress to control every tenth of a second, so the caller
    // sees progress within the file and can stop it.
    // Throws what hashing that file threw (the first failure in list order), or Cancelled.
    std::optional<FileDigest> next(const WorkControl& control, Progress& progress);

private:
    // What hashing one file gave.
    struct Outcome {
        std::optional<FileDigest> digest;
        std::exception_ptr failure;
    };
    // Consecutive files go to a worker together, so that handing work over, which costs as much as
    // hashing a tiny file, is shared by many of them; batches are cut by batch_takes.
    struct Batch {
        std::size_t first = 0;
        std::vector<FolderFile> files;
        std::vector<HashMeter*> meters;
        std::uint64_t bytes = 0;
        std::vector<Outcome> outcomes;  // one per file from first on, in order
        std::vector<platform::FolderEntry> looked_up;  // of a lookup instead
    };

    void submit_open_batch();
    // Takes the batches ahead of the oldest lookup out of the queue, waiting for them only with wait.
    void take_batches_ahead(bool wait, const std::function<void()>& while_waiting);

    std::deque<HashMeter> meters_;  // one per file added; a deque, so that the workers' pointers stay put
    Batch open_batch_;              // the files added and not yet submitted
    std::deque<std::size_t> batch_ends_;  // of the batches submitted and not yet taken
    Batch taken_;                   // the batch the files are given back from
    std::size_t taken_end_ = 0;     // and the end of its files
    std::size_t next_to_take_ = 0;
    std::uint64_t bytes_of_files_taken_ = 0;
    std::size_t lookups_not_taken_ = 0;
    // Of each task submitted and not yet taken, in order: whether it is a lookup (or else a batch).
    std::deque<bool> queued_lookups_;
    // Batches taken out of the queue to reach a lookup behind them, in order: given back before the rest.
    std::deque<Batch> taken_ahead_;
    // Declared last, so that it is destroyed first: destroying it waits for the running hashes, which use
    // meters_.
    OrderedWork<Batch> work_{platform::usable_cores()};
};

}  // namespace utils
