#include "utils/archiving/compress_folder.h"

#include <functional>
#include <utility>

#include "utils/base/errors.h"
#include "utils/platform/file_system.h"
#include "utils/record/archive_record.h"
#include "utils/record/shared_state.h"
#include "utils/record/time_stamps.h"
#include "utils/recovery/recovery_files.h"
#include "utils/walk/folder_files.h"

namespace utils {

namespace {

// At least the archive's length for these files: their bytes, deflate's worst growth (stored blocks),
// each entry's headers (its MD5 field included) and its name twice, and the comment and the end records
// at their largest.
std::uint64_t archive_bytes_at_most(std::uint64_t file_bytes, std::uint64_t files, std::uint64_t name_bytes)
{
    return file_bytes + file_bytes / 1024 + files * entry_bytes_at_most_besides_name_and_data + 2 * name_bytes +
           comment_limit_bytes + 1025;
}

// Reads the folder's files into writer, or for their MD5s alone when there is none (see write_entries).
// walk_over is told what the walk found and the length of the entries' names once it is over, before
// anything is written. Throws what write_entries throws, and the walk's own failure once the files before
// it are read.
void read_folder_into(ZipWriter* writer, const std::string& folder_path, const ArchiveLimits& limits,
                      const WorkControl& control, const FileRead& file_read, std::exception_ptr* entry_failure,
                      const std::function<void(const FolderFiles&, std::uint64_t name_bytes)>& walk_over)
{
    FolderFiles found;
    Progress progress;
    std::uint64_t name_bytes = 0;
    const FileWalk walk = [&](const FileSink& archive_file) {
        found = folder_files(
            folder_path,
            [&](const FolderFile& file) {
                name_bytes += file.path_below_bytes();
                archive_file(file);
            },
            control);
        progress.files_total = found.items.size();
        progress.bytes_total = found.bytes_total;
        if (walk_over) walk_over(found, name_bytes);
    };
    write_entries(writer, walk, limits, progress, control, file_read, entry_failure);
    found.rethrow_failure();
}

}  // namespace

void read_folder_files(const std::string& folder_path, const WorkControl& control, const FileRead& file_read)
{
    read_folder_into(nullptr, folder_path, ArchiveLimits{}, control, file_read, nullptr, {});
}

FolderArchive::FolderArchive(std::string folderPath, const ArchiveLimits& limits)
    : folder_path_(std::move(folderPath)), limits_(limits)
{
}

void FolderArchive::begin()
{
    try {
        // A folder renamed or unplugged since it was picked must not turn into an empty archive that
        // replaces a good one.
        if (!platform::is_folder(folder_path_))
            throw FileError("cannot archive folder", folder_path_, "folder not found");
        const std::string archive_path = folder_path_ + ".zip";
        platform::remove_abandoned_temporary_files(archive_path);
        // Only a complete archive replaces the one of that name; a failure or a cancel removes the
        // unfinished file.
        file_.emplace(archive_path);
        output_.emplace(file_->out());
        writer_.emplace(*output_);
    } catch (...) {
        failure_ = std::current_exception();
    }
}

void FolderArchive::add_files(const WorkControl& control, const FileRead& file_read)
{
    begin();
    start_time_ = get_current_time();
    const auto walk_over = [&](const FolderFiles& found, std::uint64_t name_bytes) {
        // Nothing is written before the walk returns: the stream takes the archive from its first byte.
        if (!recovery_percent_ || !output_) return;
        recovery_ = recovery_stream_for(archive_bytes_at_most(found.bytes_total, found.items.size(), name_bytes),
                                        *recovery_percent_);
        output_->pass_final_bytes_to([stream = recovery_.get()](std::string_view bytes) { stream->add(bytes); });
    };
    read_folder_into(writer_ ? &*writer_ : nullptr, folder_path_, limits_, control, file_read, &failure_, walk_over);
    end_time_ = get_current_time();
}

std::string FolderArchive::finish(ArchiveRecord& record)
{
    if (failure_) std::rethrow_exception(failure_);
    record.started = start_time_;
    record.ended = end_time_;
    comment_ = record_comment(record);
    writer_->finish(comment_);
    // Hashed to the last byte before the file is closed.
    std::string md5 = output_->finish();
    completing_ = std::async(std::launch::async, [file = &*file_] { file->complete(); });
    return md5;
}

void FolderArchive::complete()
{
    if (completing_.valid()) completing_.get();
}

void FolderArchive::commit()
{
    complete();
    file_->commit();
}

void compressFolder(const std::string& folderPath, const WorkControl& control)
{
    compressFolder(folderPath, control, ArchiveLimits{});
}

void compressFolder(const std::string& folderPath, const WorkControl& control, const ArchiveLimits& limits)
{
    FolderArchive archive(folderPath, limits);
    archive.add_files(control, {});
    ArchiveRecord record = record_of(info);
    archive.finish(record);
    archive.commit();
}

}  // namespace utils
