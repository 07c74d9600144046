#include "utils/checking/folder_check.h"

#include <optional>

#include "utils/base/errors.h"
#include "utils/base/shown_paths.h"
#include "utils/listing/parallel_hashing.h"
#include "utils/platform/file_system.h"
#include "utils/record/shown_facts.h"
#include "utils/walk/folder_files.h"

namespace utils {

CheckReport check_folder(const std::string& folder_path, const WorkControl& control)
{
    CheckReport report;
    report.subject = Subject::folder;
    report.path = folder_path;
    if (!platform::is_folder(folder_path)) throw FileError("cannot check folder", folder_path, "not a folder");
    report.manifest_path = folder_path + ".md5";
    report.manifest_present = true;
    ListedFiles manifest =
        ListedFiles::from_manifest_file(report.manifest_path, last_component(folder_path), control);
    report.manifest_files = report.recorded_files = manifest.size();
    report.other_folder_lines = manifest.other_folder_lines();
    note_disagreeing_lines(manifest, ListSource::manifest_file, report.disagreeing_lines);

    // Hashed on all cores through the listing's batched reads, the hashing starting with the first
    // files the walk finds; a file that cannot be read is reported as such, and the check goes on.
    ParallelHashing hashing;
    const FolderFiles on_disk = folder_files(folder_path, [&](const FolderFile& file) { hashing.add(file); }, control);
    // A folder that cannot be listed, or a file that is no regular file: the check cannot be whole.
    on_disk.rethrow_failure();
    report.found_files = on_disk.items.size();
    Progress progress;
    progress.files_total = on_disk.items.size();
    progress.bytes_total = on_disk.bytes_total;
    std::vector<FoundFile> found;
    for (const FolderFile& file : on_disk.items) {
        const std::string path = file.path_below();
        progress.current_file = file.shown_path;
        try {
            const std::optional<FileDigest> digest = hashing.next(control, progress);
            if (digest) found.push_back({path, digest->md5, "", digest->size_bytes});
            else found.push_back({path, "", "not a regular file", std::nullopt});
        } catch (const FileError& failure) {
            found.push_back({path, "", failure.what(), std::nullopt});
        }
        ++progress.files_done;
        control.update(progress);
    }
    report.files = compare_files(std::move(found), std::nullopt, false, std::move(manifest), FileState::added);
    return report;
}

}  // namespace utils
