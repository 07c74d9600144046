/*
 * Lists a folder's files by walking it, with the visitor skipping own outputs, adding each file to
 * the result and reporting progress. An entry that is not a regular file ends the walk by an
 * exception. Failures other than cancellation are kept in failure_after, beside the files found
 * before them.
 */
#include "utils/walk/folder_files.h"

#include "utils/base/errors.h"
#include "utils/base/shown_paths.h"
#include "utils/walk/folder_walk.h"
#include "utils/walk/own_outputs.h"

namespace utils {

namespace {

// Ends the walk at the first file that is not a regular file.
struct NotARegularFile {
    std::string shown_path;
};

}  // namespace

FolderFiles folder_files(const std::string& folder_path, const std::function<void(const FolderFile&)>& on_file,
                         const WorkControl& control)
{
    FolderFiles found;
    const OwnOutputs own_outputs(folder_path);
    // The walk joins every path onto folder_path, so the part below it begins where a name joined to
    // folder_path would.
    const std::size_t below_folder_at = join_shown(folder_path, "").size();
    Progress progress;
    progress.finding_files = true;
    const auto report_found = [&] {
        progress.files_total = found.items.size();
        progress.bytes_total = found.bytes_total;
        control.update(progress);
    };
    const auto visit = [&](const WalkedFolder& folder) {
        for (const platform::FolderEntry& entry : folder.files) {
            if (own_outputs.contains(folder.path, entry)) continue;
            std::string shown_path = join_shown(folder.path, entry.name);
            if (entry.kind != platform::EntryKind::regular_file) throw NotARegularFile{std::move(shown_path)};
            // An entry without a known size is listed, and counted, as 0 bytes.
            const std::uint64_t size_bytes = entry.size_bytes.value_or(0);
            found.bytes_total += size_bytes;
            found.items.push_back({std::move(shown_path), size_bytes, below_folder_at});
            if (on_file) on_file(found.items.back());
            if (found.items.size() % files_between_walk_reports == 0) report_found();
        }
        // Covers the files since the last multiple of files_between_walk_reports, and folders too
        // small to reach one.
        report_found();
    };
    try {
        walk_folder(folder_path, visit, control);
    } catch (const Cancelled&) {
        // Must stand before the catch-all, which would turn a cancellation into a stored failure
        // with a partial list.
        throw;
    } catch (const NotARegularFile& file) {
        found.failure_after = std::make_exception_ptr(FileError("cannot read file", file.shown_path, "not a regular file"));
    } catch (...) {
        // Exceptions thrown by on_file land here too.
        found.failure_after = std::current_exception();
    }
    return found;
}

}  // namespace utils
