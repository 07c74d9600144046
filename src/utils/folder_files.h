#pragma once
// The files of a chosen folder as GO records and archives them, in walk order (a folder's files, then
// each subfolder in full), without GO's own outputs beside it.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace utils {

struct FolderFile {
    std::string shown_path;
    std::uint64_t size_bytes = 0;  // as listed; counts for progress only
};

// The walk's files up to the first failure in walk order, and that failure, which ends the work once
// the files before it are done. Every caller keeps that rule, so the record and the archive fail at the
// same file and a failure names the first file that caused it.
struct FolderFiles {
    std::vector<FolderFile> files;
    std::uint64_t bytes_total = 0;
    // A file that is not a regular file (a link to nothing, a FIFO, a device: it is never opened) or a
    // folder that cannot be listed; empty when every file can be read.
    std::exception_ptr failure_after;

    void rethrow_failure() const
    {
        if (failure_after) std::rethrow_exception(failure_after);
    }
};

// A folder that does not exist gives no files and no failure.
FolderFiles folder_files(const std::string& folder_path);

}  // namespace utils
