#include "utils/archive.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <random>
#include <vector>

#include "utils/archive_entries.h"
#include "utils/errors.h"
#include "utils/file_facts.h"
#include "utils/folder_walk.h"
#include "utils/platform/encoding.h"
#include "utils/platform/file_io.h"
#include "utils/shared_state.h"
#include "utils/zip_writer.h"

namespace utils {

namespace {

constexpr std::size_t max_comment_bytes = 65535;

// A name beside the archive that no other run picks, so two runs never write into the same file.
std::string temporary_path_for(const std::string& archive_path)
{
    std::random_device seed;
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%08x%08x", seed(), seed());
    return archive_path + ".tmp-" + suffix;
}

// The entry name of a file: its path below the chosen folder, "/" between components.
// below_folder is the walked folder's path with the chosen folder's path removed from its start:
// empty for the chosen folder itself, "\sub" for its subfolder (or "sub" when the chosen folder is a
// drive root, whose path ends in a backslash).
std::string entry_name(std::string_view below_folder, const std::string& file_name)
{
    std::string name = std::string(below_folder) + "\\" + file_name;
    if (name.front() == '\\') name.erase(0, 1);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The files to archive in walk order, with the totals for progress. A folder that cannot be listed ends
// the walk; its failure is kept in walk_failure, to be thrown once the files met before it are archived.
std::vector<ArchivedFile> walked_files(const std::string& folderPath, const std::string& archive_path,
                                       const std::string& temporary_path, Progress& totals,
                                       std::exception_ptr& walk_failure)
{
    std::vector<ArchivedFile> files;
    try {
        walk_folder(folderPath, [&](const WalkedFolder& folder) {
            // The walk builds every path from folderPath, so it is always the leading part.
            const std::string_view below_folder = std::string_view(folder.path).substr(folderPath.size());
            for (std::size_t i = 0; i < folder.file_names.size(); ++i) {
                const std::string& file_name = folder.file_names[i];
                std::string shown_path = join_shown(folder.path, file_name);
                // Met when the folder is a drive root, which holds the archive beside it.
                if (shown_path == archive_path || shown_path == temporary_path) continue;
                // Unknown for what is not a regular file: only the progress misses it, and opening the
                // file reports the failure in its turn.
                const std::uint64_t size_bytes = folder.file_sizes_bytes[i].value_or(0);
                totals.bytes_total += size_bytes;
                files.push_back({std::move(shown_path), entry_name(below_folder, file_name), size_bytes});
            }
        });
    } catch (...) {
        walk_failure = std::current_exception();
    }
    totals.files_total = files.size();
    return files;
}

// Writes the whole archive into temporary_path and closes it, flushed to the disk.
void write_archive(const std::string& folderPath, const std::string& archive_path,
                   const std::string& temporary_path, const WorkControl& control, const ArchiveLimits& limits)
{
    std::string comment_gbk = platform::to_gbk(record_text(info));
    platform::OutputFile out(temporary_path);
    ZipWriter writer(out);
    comment_gbk += platform::to_gbk("创建时间:" + get_current_time() + "\n\n");

    Progress progress;
    std::exception_ptr walk_failure;
    const std::vector<ArchivedFile> files =
        walked_files(folderPath, archive_path, temporary_path, progress, walk_failure);
    write_entries(writer, files, limits, progress, control);
    if (walk_failure) std::rethrow_exception(walk_failure);

    comment_gbk += platform::to_gbk("修改时间:" + get_current_time());
    // Cut by bytes: the cut may split a two-byte character, and the end time goes first.
    comment_gbk.resize(std::min(comment_gbk.size(), max_comment_bytes));
    writer.finish(comment_gbk);
    out.close(true);
}

}  // namespace

void compressFolder(const std::string& folderPath, const WorkControl& control)
{
    compressFolder(folderPath, control, ArchiveLimits{});
}

void compressFolder(const std::string& folderPath, const WorkControl& control, const ArchiveLimits& limits)
{
    const std::string archive_path = folderPath + ".zip";
    const std::string temporary_path = temporary_path_for(archive_path);
    // Only a complete archive replaces the one of that name; a failure or a cancel removes the
    // unfinished file.
    try {
        write_archive(folderPath, archive_path, temporary_path, control, limits);
        platform::replace_file(temporary_path, archive_path);
    } catch (...) {
        platform::remove_file_quietly(temporary_path);
        throw;
    }
}

}  // namespace utils
