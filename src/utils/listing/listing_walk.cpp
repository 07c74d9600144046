#include "utils/listing/listing_walk.h"

#include <algorithm>

#include "utils/base/shown_paths.h"
#include "utils/walk/folder_walk.h"

namespace utils {

namespace {

// Temporary files of editors and office programs ("~$report.docx", "data.tmp") stay out of the table.
bool looks_temporary(const std::string& file_name)
{
    return file_name.find('~') != std::string::npos || file_name.find(".tmp") != std::string::npos;
}

// Runs of fewer entries are looked up on the walking thread: handing work to another thread costs
// about as much as a few lookups.
constexpr std::size_t fewest_entries_handed_over = 8;
// Runs are handed over in parts of at most this many entries, so that a large folder's lookups are
// shared among the threads.
constexpr std::size_t most_entries_handed_over = 256;

}  // namespace

ListingWalk::ListingWalk(ParallelHashing& hashing, Progress& totals, const WorkControl& control)
    : hashing_(hashing), totals_(totals), control_(control)
{
}

void ListingWalk::report_found() const
{
    Progress found = totals_;
    found.finding_files = true;
    control_.update(found);
}

void ListingWalk::list(const std::string& path)
{
    take_met(false);
    report_found();
    met_.push_back({Met::Kind::enter_folder, last_component(path), {}, {}});
    const auto folder = std::make_shared<const platform::ListedFolder>(path);
    // The entries between two subfolders go to their lookups as one run, so that the steps keep the
    // order of the entries.
    std::size_t run_first = 0;
    const auto end_run = [&](std::size_t end) {
        if (end > run_first) look_up(folder, run_first, end - run_first);
        run_first = end + 1;
    };
    for (std::size_t i = 0; i < folder->size(); ++i) {
        const std::optional<bool> is_folder = folder->listed_as_folder(i);
        if (is_folder && !*is_folder) continue;
        end_run(i);
        if (is_folder) {
            list(join_shown(path, folder->name(i)));
            continue;
        }
        // Only a lookup tells, and the walk must know now whether to enter it.
        std::vector<platform::FolderEntry> entry = folder->look_up(i, 1);
        if (entry[0].kind == platform::EntryKind::folder) {
            list(join_shown(path, folder->name(i)));
        } else {
            met_.push_back({Met::Kind::looked_up, {}, path, std::move(entry)});
        }
    }
    end_run(folder->size());
}

void ListingWalk::look_up(const std::shared_ptr<const platform::ListedFolder>& folder, std::size_t first,
                          std::size_t count)
{
    if (count < fewest_entries_handed_over) {
        met_.push_back({Met::Kind::looked_up, {}, folder->shown_path(), folder->look_up(first, count)});
        return;
    }
    for (std::size_t part = first; part < first + count; part += most_entries_handed_over) {
        hashing_.look_up(folder, part, std::min(most_entries_handed_over, first + count - part));
        met_.push_back({Met::Kind::looked_up_by_workers, {}, folder->shown_path(), {}});
    }
}

void ListingWalk::take_met(bool wait)
{
    for (; met_taken_ < met_.size(); ++met_taken_) {
        Met& met = met_[met_taken_];
        switch (met.kind) {
        case Met::Kind::enter_folder:
            steps_.push_back({Step::Kind::enter_folder, std::move(met.name), {}});
            break;
        case Met::Kind::looked_up_by_workers:
            if (!wait && !hashing_.looked_up_ready()) return;
            met.entries = hashing_.looked_up([this] { report_found(); });
            [[fallthrough]];
        case Met::Kind::looked_up:
            for (platform::FolderEntry& entry : met.entries) take_entry(met.folder_path, entry);
            met.entries = {};
            break;
        }
    }
}

void ListingWalk::take_entry(const std::string& folder_path, platform::FolderEntry& entry)
{
    // An entry listed as something else and found a folder by its lookup was put there since: it is
    // passed over, as the walk has gone past the place to enter it.
    if (entry.kind != platform::EntryKind::regular_file || looks_temporary(entry.name)) return;
    std::string full_path = join_shown(folder_path, entry.name);
    if (++totals_.files_total % files_between_walk_reports == 0) report_found();
    const std::uint64_t size_bytes = entry.size_bytes.value_or(0);
    totals_.bytes_total += size_bytes;
    hashing_.add({full_path, size_bytes});
    steps_.push_back({Step::Kind::show_file, std::move(entry.name), std::move(full_path)});
}

std::vector<Step> ListingWalk::finish()
{
    take_met(true);
    met_ = {};
    return std::move(steps_);
}

}  // namespace utils
