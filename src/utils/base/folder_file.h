#pragma once
// A file as a walk of a folder found it: what a pick, a check and GO's archive take from the walk, and
// what the batch reader reads.

#include <cstddef>
#include <cstdint>
#include <string>

namespace utils {

struct FolderFile {
    std::string shown_path;
    std::uint64_t size_bytes = 0;     // as listed; counts for progress and sizes batches only
    std::size_t below_folder_at = 0;  // where in shown_path the part below the walked folder begins

    // The path below the walked folder, "/" between components: the file's entry name in the archive
    // and its name in a check.
    std::string path_below() const;
    // The length of path_below(), without making it.
    std::size_t path_below_bytes() const noexcept { return shown_path.size() - below_folder_at; }
};

}  // namespace utils
