#pragma once
// Hashes a list of files on all cores and hands the MD5 texts back in the list's order, so the rows
// and manifest lines made from them keep the order of the walk.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "utils/file_facts.h"
#include "utils/ordered_work.h"
#include "utils/work_control.h"

namespace utils {

class ParallelHashing {
public:
    explicit ParallelHashing(std::vector<std::string> file_paths);
    // Stops the hashing still running, mid-file if need be, and waits for it.
    ~ParallelHashing();
    ParallelHashing(const ParallelHashing&) = delete;
    ParallelHashing& operator=(const ParallelHashing&) = delete;

    // get_file_md5 of the next file of the list. While it waits (on a large file, say) it sets
    // progress.bytes_done to the bytes hashed so far, at most progress.bytes_total, and passes progress
    // to control every tenth of a second, so the caller sees progress within a file and can stop it.
    // Throws what hashing that file threw (the first failure in list order), or Cancelled.
    std::optional<std::string> next(const WorkControl& control, Progress& progress);

private:
    std::vector<std::string> file_paths_;
    std::size_t next_to_submit_ = 0;
    HashMeter meter_;
    OrderedWork<std::optional<std::string>> work_;
};

}  // namespace utils
