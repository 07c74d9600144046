#include "utils/listing/folder_listing.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "utils/base/shown_paths.h"
#include "utils/listing/parallel_hashing.h"
#include "utils/base/errors.h"
#include "utils/platform/file_system.h"
#include "utils/record/shared_state.h"
#include "utils/record/shown_facts.h"
#include "utils/walk/folder_walk.h"
#include "utils/walk/walked_up_to_failure.h"

namespace utils {

namespace {

// Temporary files of editors and office programs ("~$report.docx", "data.tmp") stay out of the table.
bool looks_temporary(const std::string& file_name)
{
    return file_name.find('~') != std::string::npos || file_name.find(".tmp") != std::string::npos;
}

// One step of the listing, in the order the steps happen: a folder entered or a file to show.
struct Step {
    enum class Kind { enter_folder, show_file } kind;
    std::string name;       // the folder's last component, or the file's name
    std::string full_path;  // of a file
};

// Lists path depth-first, a subfolder where it stands among its siblings, handing each file to the
// hashing as it is found. Throws FileError when a folder cannot be listed, after the steps before it.
// control gets the files found so far before each folder is listed and every few thousand files, and
// stops the listing by throwing Cancelled.
void list_steps(const std::string& path, std::vector<Step>& steps, Progress& totals, ParallelHashing& hashing,
                const WorkControl& control)
{
    const auto report_found = [&] {
        Progress found = totals;
        found.finding_files = true;
        control.update(found);
    };
    report_found();
    steps.push_back({Step::Kind::enter_folder, last_component(path), {}});
    for (FolderEntry& entry : platform::list_folder(path)) {
        std::string full_path = join_shown(path, entry.name);
        if (entry.kind == EntryKind::folder) {
            list_steps(full_path, steps, totals, hashing, control);
        } else if (entry.kind == EntryKind::regular_file && !looks_temporary(entry.name)) {
            if (++totals.files_total % files_between_walk_reports == 0) report_found();
            const std::uint64_t size_bytes = entry.size_bytes.value_or(0);
            totals.bytes_total += size_bytes;
            hashing.add({full_path, size_bytes});
            steps.push_back({Step::Kind::show_file, std::move(entry.name), std::move(full_path)});
        }
    }
}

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
    // Files are hashed on all cores from the first one the walk finds, ahead of the rows being
    // inserted; rows still go in one by one in walk order, and the first failure in that order is the
    // one that ends the listing.
    Progress progress;
    ParallelHashing hashing;
    WalkedUpToFailure<Step> walked;
    try {
        list_steps(path, walked.items, progress, hashing, control);
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        walked.failure_after = std::current_exception();
    }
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
