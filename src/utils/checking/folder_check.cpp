#include "utils/checking/folder_check.h"

#include <algorithm>
#include <chrono>

#include "utils/base/errors.h"
#include "utils/base/ordered_work.h"
#include "utils/platform/file_system.h"
#include "utils/platform/paths.h"
#include "utils/record/shown_facts.h"
#include "utils/walk/folder_files.h"

namespace utils {

namespace {

constexpr std::size_t files_ahead = 64;
constexpr std::chrono::milliseconds report_interval{100};

struct FileOnDisk {
    std::string shown_path;
    std::string path;  // below the folder, "/" between components
};

// The folder's files as GO records them, its own outputs left out, named below the folder.
std::vector<FileOnDisk> files_below(const std::string& folder_path, Progress& totals)
{
    const FolderFiles found = folder_files(folder_path);
    // A folder that cannot be listed, or a file that is no regular file: the check cannot be whole.
    found.rethrow_failure();
    std::vector<FileOnDisk> files;
    for (const FolderFile& file : found.items) {
        files.push_back({file.shown_path, path_below(folder_path, file.shown_path)});
    }
    totals.files_total = files.size();
    totals.bytes_total = found.bytes_total;
    return files;
}

FoundFile hashed(const FileOnDisk& file, HashMeter& meter)
{
    try {
        std::optional<FileDigest> digest = get_file_digest(file.shown_path, &meter);
        if (!digest) return {file.path, "", "not a regular file", std::nullopt};
        return {file.path, std::move(digest->md5), "", digest->size_bytes};
    } catch (const FileError& failure) {
        return {file.path, "", failure.what(), std::nullopt};
    }
}

}  // namespace

CheckReport check_folder(const std::string& folder_path, const WorkControl& control)
{
    CheckReport report;
    report.subject = Subject::folder;
    report.path = folder_path;
    if (!platform::is_folder(folder_path)) throw FileError("cannot check folder", folder_path, "not a folder");
    report.manifest_path = folder_path + ".md5";
    report.manifest_present = true;
    const std::string manifest_name = platform::last_component(report.manifest_path);
    const ListedFiles manifest(read_manifest_file(report.manifest_path), platform::last_component(folder_path), manifest_name);
    report.manifest_files = report.recorded_files = manifest.files().size();
    report.other_folder_lines = manifest.other_folder_lines();
    note_disagreeing_lines(manifest, manifest_name, report.disagreeing_lines);

    Progress progress;
    const std::vector<FileOnDisk> files = files_below(folder_path, progress);
    report.found_files = files.size();

    // Hashed on all cores, a window of files ahead of the one taken; a stop reaches the running ones
    // through the meter, and the work's destructor drops the rest.
    HashMeter meter;
    std::vector<FoundFile> found;
    {
        OrderedWork<FoundFile> work;
        struct StopOnExit {
            HashMeter& meter;
            ~StopOnExit() { meter.stop = true; }
        } stop_on_exit{meter};
        std::size_t submitted = 0;
        const auto report_progress = [&] {
            progress.bytes_done = std::min(meter.bytes_hashed.load(), progress.bytes_total);
            control.update(progress);
        };
        for (std::size_t taken = 0; taken < files.size(); ++taken) {
            for (; submitted < files.size() && work.pending() < files_ahead; ++submitted)
                work.submit([&meter, &file = files[submitted]] { return hashed(file, meter); });
            found.push_back(work.take(report_interval, report_progress));
            ++progress.files_done;
            report_progress();
        }
    }
    report.files = compare_files(found, nullptr, false, &manifest, FileState::added);
    return report;
}

}  // namespace utils
