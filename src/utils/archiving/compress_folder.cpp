#include "utils/archiving/compress_folder.h"

#include <utility>

#include "utils/archiving/archive_comment.h"
#include "utils/base/errors.h"
#include "utils/platform/file_system.h"
#include "utils/record/time_stamps.h"
#include "utils/recovery/recovery_files.h"
#include "utils/walk/folder_files.h"

namespace utils {

namespace {

// At least the archive's length for these files: their bytes, deflate's worst growth (stored blocks),
// each entry's headers and its name twice, and the comment and the end records at their largest.
std::uint64_t archive_bytes_at_most(std::uint64_t file_bytes, std::uint64_t files, std::uint64_t name_bytes)
{
    return file_bytes + file_bytes / 1024 + files * 256 + 2 * name_bytes + 65'536 + 1024;
}

}  // namespace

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

void FolderArchive::add_files(const WorkControl& control, const FileRead& file_read, OnArchiveFailure on_failure)
{
    begin();
    if (failure_ && on_failure == OnArchiveFailure::stop) std::rethrow_exception(failure_);
    start_time_ = get_current_time();
    FolderFiles found;
    Progress progress;
    std::uint64_t name_bytes = 0;
    const FileWalk walk = [&](const FileSink& archive_file) {
        found = folder_files(
            folder_path_,
            [&](const FolderFile& file) {
                ArchivedFile archived{file.shown_path, path_below(folder_path_, file.shown_path), file.size_bytes};
                name_bytes += archived.entry_name.size();
                archive_file(std::move(archived));
            },
            control);
        progress.files_total = found.items.size();
        progress.bytes_total = found.bytes_total;
        // Nothing is written before the walk returns: the stream takes the archive from its first byte.
        if (recovery_percent_ && output_) {
            recovery_ = recovery_stream_for(archive_bytes_at_most(found.bytes_total, found.items.size(), name_bytes),
                                            *recovery_percent_);
            output_->pass_final_bytes_to([stream = recovery_.get()](std::string_view bytes) { stream->add(bytes); });
        }
    };
    write_entries(writer_ ? &*writer_ : nullptr, walk, limits_, progress, control, file_read,
                  on_failure == OnArchiveFailure::read_on ? &failure_ : nullptr);
    found.rethrow_failure();
    end_time_ = get_current_time();
}

std::string FolderArchive::finish(const ArchiveRecord& record)
{
    if (failure_) std::rethrow_exception(failure_);
    writer_->finish(archive_comment(gbk_record_text(record), start_time_, end_time_));
    // Hashed to the last byte before the file is closed.
    std::string md5 = output_->finish();
    file_->complete();
    return md5;
}

void FolderArchive::commit()
{
    file_->commit();
}

void compressFolder(const std::string& folderPath, const WorkControl& control)
{
    compressFolder(folderPath, control, ArchiveLimits{});
}

void compressFolder(const std::string& folderPath, const WorkControl& control, const ArchiveLimits& limits)
{
    FolderArchive archive(folderPath, limits);
    archive.add_files(control, {}, FolderArchive::OnArchiveFailure::stop);
    archive.finish(info);
    archive.commit();
}

}  // namespace utils
