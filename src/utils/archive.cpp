#include "utils/archive.h"

#include <algorithm>

#include "utils/archive_comment.h"
#include "utils/archive_entries.h"
#include "utils/errors.h"
#include "utils/file_facts.h"
#include "utils/folder_files.h"
#include "utils/platform/file_system.h"
#include "utils/platform/replacement_file.h"
#include "utils/recorded_files.h"
#include "utils/zip_writer.h"

namespace utils {

namespace {

// The entry name of a file: its path below the chosen folder, "/" between components. The walk builds
// every path from folderPath, so it is always the leading part.
std::string entry_name(const std::string& folderPath, const std::string& shown_path)
{
    std::string name = shown_path.substr(folderPath.size());
    if (name.front() == '\\') name.erase(0, 1);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Writes the archive of folderPath with the record's text in its comment; with recorded, checks that it
// holds exactly the files recorded. Returns the archive's MD5 text, taken as its bytes were written.
std::string write_archive(const std::string& folderPath, const ArchiveRecord& record, const RecordedFiles* recorded,
                   const WorkControl& control, const ArchiveLimits& limits)
{
    // A folder renamed or unplugged since it was picked must not turn into an empty archive that
    // replaces a good one.
    if (!platform::is_folder(folderPath)) throw FileError("cannot archive folder", folderPath, "folder not found");
    std::string gbk_record = gbk_record_text(record);
    const std::string archive_path = folderPath + ".zip";
    platform::remove_abandoned_temporary_files(archive_path);
    // Only a complete archive replaces the one of that name; a failure or a cancel removes the
    // unfinished file.
    platform::ReplacementFile archive(archive_path);
    archive.out().hash_final_bytes();
    ZipWriter writer(archive.out());
    const std::string start_time = get_current_time();

    FolderFiles found;
    Progress progress;
    const FileWalk walk = [&](const FileSink& archive_file) {
        found = folder_files(folderPath, [&](const FolderFile& file) {
            archive_file({file.shown_path, entry_name(folderPath, file.shown_path), file.size_bytes});
        });
        if (recorded) recorded->check_files(found);
        progress.files_total = found.items.size();
        progress.bytes_total = found.bytes_total;
    };
    EntryCheck check;
    if (recorded)
        check = [&](std::size_t index, const std::string& md5) {
            recorded->check_entry(index, found.items[index].shown_path, md5);
        };
    write_entries(writer, walk, limits, progress, control, check);
    found.rethrow_failure();

    writer.finish(archive_comment(std::move(gbk_record), start_time, get_current_time()));
    archive.commit();
    return archive.out().final_md5();
}

}  // namespace

void compressFolder(const std::string& folderPath, const WorkControl& control)
{
    compressFolder(folderPath, control, ArchiveLimits{});
}

void compressFolder(const std::string& folderPath, const WorkControl& control, const ArchiveLimits& limits)
{
    write_archive(folderPath, info, nullptr, control, limits);
}

std::string compress_folder_as_recorded(const std::string& folderPath, const ArchiveRecord& record,
                                        std::span<const std::string> recorded_lines, const WorkControl& control,
                                        const ArchiveLimits& limits)
{
    const RecordedFiles recorded(recorded_lines, folderPath);
    return write_archive(folderPath, record, &recorded, control, limits);
}

}  // namespace utils
