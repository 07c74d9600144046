#include "utils/listing/folder_listing.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "utils/base/shown_paths.h"
#include "utils/listing/listing_walk.h"
#include "utils/listing/parallel_hashing.h"
#include "utils/base/errors.h"
#include "utils/platform/file_system.h"
#include "utils/record/shared_state.h"
#include "utils/record/shown_facts.h"
#include "utils/walk/walked_up_to_failure.h"

namespace utils {

namespace {

// The size of a file that was not hashed, looked up by path; when it cannot be read either, no value,
// and the table is told why.
std::optional<std::uint64_t> unhashed_size_bytes(const std::string& full_path, FileTable& tree_date)
{
    try {
        return platform::file_facts(full_path).size_bytes;
    } catch (const FileError& error) {
        tree_date.size_unreadable(error.what());
        return std::nullopt;
    }
}

}  // namespace

void get_file_info(const std::string& path, FileTable& tree_date, const std::string&,
                   const WorkControl& control)
{
    // The walk's lookups, then the files, are worked on all cores, ahead of the rows being inserted;
    // rows still go in one by one in walk order, and the first failure in that order is the one that
    // ends the listing.
    Progress progress;
    ParallelHashing hashing;
    ListingWalk walk(hashing, progress, control);
    WalkedUpToFailure<Step> walked;
    try {
        walk.list(path);
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        walked.failure_after = std::current_exception();
    }
    walked.items = walk.finish();
    const std::vector<Step>& steps = walked.items;
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Kind::enter_folder:
            folder_names.push_back(step.name);
            break;
        case Step::Kind::show_file:
            progress.current_file = step.full_path;
            std::optional<FileDigest> digest = hashing.next(control, progress);
            // The size of the file as it was hashed, so the row's size and MD5 describe the same bytes;
            // looked up by path (reporting why it cannot be read) only for a file that was not hashed.
            std::optional<std::uint64_t> size_bytes;
            if (digest) size_bytes = digest->size_bytes;
            else size_bytes = unhashed_size_bytes(step.full_path, tree_date);
            std::optional<std::string> size;
            if (size_bytes) size = size_text(*size_bytes);
            std::optional<std::string> md5;
            if (digest) md5 = std::move(digest->md5);
            std::optional<std::string> relative_path = path_op(step.full_path, folder_names.front());
            tree_date.insert_sized_row_at_top({step.name, std::move(relative_path), std::move(size), std::move(md5)},
                                              size_bytes);
            ++progress.files_done;
            control.update(progress);
            break;
        }
    }
    walked.rethrow_failure();
}

}  // namespace utils
