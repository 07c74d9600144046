#pragma once
// The walk of a pick: the steps the listing takes (folders entered, files shown) in walk order, each
// file handed to the hashing as soon as its lookup is back. The main thread only reads the folders'
// entries; their lookups (a system call for each entry, which on a tree of tiny files costs as much as
// hashing them) run on the hashing's threads.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "utils/base/work_control.h"
#include "utils/listing/parallel_hashing.h"
#include "utils/platform/file_system.h"

namespace utils {

// One step of the listing, in the order the steps happen: a folder entered or a file to show.
struct Step {
    enum class Kind { enter_folder, show_file } kind;
    std::string name;       // the folder's last component, or the file's name
    std::string full_path;  // of a file
};

class ListingWalk {
public:
    // totals gets the files found and their bytes; control gets them before each folder is listed and
    // every few thousand files, and stops the walk by throwing Cancelled.
    ListingWalk(ParallelHashing& hashing, Progress& totals, const WorkControl& control);

    // Lists path depth-first, a subfolder where it stands among its siblings, its files left out of
    // the table when their names mark them temporary. Throws FileError when a folder cannot be listed:
    // the steps before it are still made by finish().
    void list(const std::string& path);
    // Takes the lookups still out, adding their files to the hashing; gives the steps, whole.
    std::vector<Step> finish();

private:
    // What the walk met, in walk order, before the lookups are back.
    struct Met {
        enum class Kind {
            enter_folder,          // name
            looked_up_by_workers,  // entries of folder_path: the next lookup ParallelHashing gives back
            looked_up,             // entries of folder_path, looked up here
        } kind;
        std::string name;
        std::string folder_path;
        std::vector<platform::FolderEntry> entries;
    };

    // Has count entries of folder from first on looked up: a short run here, where handing it over
    // would cost more than the lookups, a longer one on the hashing's threads.
    void look_up(const std::shared_ptr<const platform::ListedFolder>& folder, std::size_t first, std::size_t count);
    // Makes the steps of what was met, as far as the lookups are back (all of them with wait).
    void take_met(bool wait);
    void take_entry(const std::string& folder_path, platform::FolderEntry& entry);
    void report_found() const;

    ParallelHashing& hashing_;
    Progress& totals_;
    const WorkControl& control_;
    std::vector<Met> met_;
    std::size_t met_taken_ = 0;
    std::vector<Step> steps_;
};

}  // namespace utils
