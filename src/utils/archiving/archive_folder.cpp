#include "utils/archiving/archive_folder.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "utils/archiving/compress_folder.h"
#include "utils/archiving/manifest.h"
#include "utils/base/errors.h"
#include "utils/base/shown_paths.h"
#include "utils/platform/file_system.h"
#include "utils/platform/folder_lock.h"
#include "utils/platform/freed_memory.h"
#include "utils/record/time_stamps.h"
#include "utils/recovery/recovery_files.h"

namespace utils {

const char* step_label(ArchivingStep step)
{
    switch (step) {
    case ArchivingStep::archive: return "正在压缩…";
    case ArchivingStep::recovery_data: return "正在生成修复数据…";
    case ArchivingStep::manifest_files: return "正在写入MD5文件…";
    }
    return "";
}

std::optional<std::string> comment_full_note(std::size_t record_lines, const RecordReadBack& comment,
                                             std::string_view manifest_name)
{
    if (!comment.cut) return std::nullopt;
    if (comment.lines.size() < record_lines)
        return "注释已满：归档注释只记录了 " + std::to_string(record_lines) + " 个文件中的 " +
               std::to_string(comment.lines.size()) + " 个，完整记录见 " + std::string(manifest_name);
    return std::string("注释已满：归档注释未记下") + (comment.started ? "修改时间" : "创建时间和修改时间");
}

namespace {

// Hands what GO's work freed back to the system once GO ends, however it ends.
struct FreedMemoryReturned {
    ~FreedMemoryReturned() { platform::return_freed_memory(); }
};

// GO's outputs beside the folder at path.
struct Outputs {
    explicit Outputs(const std::string& path)
        : archive(path + ".zip"), folder_manifest(path + ".md5"), archive_manifest(path + ".zip.md5")
    {
    }
    std::string archive;
    std::string folder_manifest;
    std::string archive_manifest;
};

}  // namespace

ArchivingOutcome archive_folder(const std::string& name, const std::string& path, ArchivingListener& listener,
                                const ArchivingOptions& options)
{
    if (!is_record_name(name))
        throw std::invalid_argument("the archiver's name holds a line break or another control character");
    const FreedMemoryReturned freed_memory_returned;
    // One GO at a time writes a folder's outputs, so that the archive and its manifests come from one
    // run even when two windows, or a window and the console program, archive the same folder.
    const platform::FolderLock folder_lock(path);
    const Outputs outputs(path);
    // A name that an output cannot take (a folder, a FIFO stands there) fails GO before any file is read.
    // The recovery volume's name waits for the archive's length: PreparedRecovery refuses it, still
    // before any output replaces its earlier file.
    std::vector<std::string> known_outputs{outputs.archive, outputs.folder_manifest, outputs.archive_manifest};
    if (options.recovery_percent) known_outputs.push_back(recovery_index_path(outputs.archive));
    platform::refuse_unreplaceable(known_outputs);
    // GO replaces or removes the archive's recovery data: what killed runs left of it is GO's to remove.
    remove_abandoned_recovery_temporaries(outputs.archive);
    // The shared state is read and written here only: the steps below take what they use.
    const std::string date = get_current_date();
    const std::size_t lines_before = md5s.size();
    const std::string parent = parent_part(path);
    FolderArchive archive(path);
    if (options.recovery_percent) archive.make_recovery_data(*options.recovery_percent);
    try {
        // The manifest lines come from the MD5s of the bytes archived, in walk order.
        archive.add_files(
            listener.control_for(ArchivingStep::archive),
            [&](const std::string& file_path, const std::string& md5) {
                md5s.push_back(manifest_line(md5, starred_folder_file(file_path, parent)));
            });
    } catch (const Cancelled&) {
        // Abandoned before the record was made: this GO leaves no trace but its message.
        md5s.resize(lines_before);
        listener.log("备份已取消！" + outputs.archive);
        return ArchivingOutcome::cancelled;
    }
    // The record is made only once complete: if a file cannot be read, info keeps the previous record.
    const RecordEntries info_before = info;
    ArchiveRecord record;
    record.archived_by = name;
    record.date = date;
    record.lines = md5s;
    listener.record_made(record);
    // All three outputs are made complete beside their names before any replaces an earlier one: a
    // failure up to the renames leaves the earlier archive and manifests as they were, together.
    // info takes the record's lines only once its comment is written, however that ends, so that a
    // folder's lines are held twice at most (md5s and info), not three times.
    std::string archive_md5;
    std::optional<std::string> comment_note;
    std::exception_ptr archive_failure;
    try {
        archive_md5 = archive.finish(record);
        // Counted as a check will count it: what the comment's reader finds in it.
        comment_note = comment_full_note(record.lines.size(), read_record(archive.comment()),
                                         last_component(outputs.folder_manifest));
    } catch (const std::exception&) {
        archive_failure = std::current_exception();
    }
    info = record_entries(std::move(record));

    try {
        if (archive_failure) std::rethrow_exception(archive_failure);
        std::optional<PreparedRecovery> recovery;
        if (options.recovery_percent) {
            // Read from the archive's file, which is closed first.
            archive.complete();
            try {
                recovery.emplace(archive.recovery_stream(), *md5_digest(archive_md5), archive.temporary_path(),
                                 outputs.archive, *options.recovery_percent,
                                 listener.control_for(ArchivingStep::recovery_data));
            } catch (const Cancelled&) {
                md5s.resize(lines_before);
                info = info_before;
                listener.log("备份已取消！" + outputs.archive);
                return ArchivingOutcome::cancelled;
            }
        }
        listener.manifest_files_begun();
        PreparedManifest folder_manifest(outputs.folder_manifest, md5s);
        // The archive's MD5 was taken as it was written: it is not read again for its manifest.
        PreparedManifest archive_manifest(outputs.archive_manifest,
                                          {manifest_line(archive_md5, starred_single_file(outputs.archive))});
        // The archive reached the disk while the manifests were made; should it have failed, nothing is
        // replaced.
        archive.complete();
        // Recovery data of the earlier archive would call the new one damaged.
        remove_recovery_files(outputs.archive);
        archive.commit();
        listener.log("备份文件成功！" + outputs.archive);
        folder_manifest.commit();
        listener.log("MD5生成成功！" + outputs.folder_manifest);
        archive_manifest.commit();
        listener.log("MD5生成成功！" + outputs.archive_manifest);
        if (comment_note) listener.log(*comment_note);
        if (recovery) {
            recovery->commit();
            listener.log("修复数据生成成功！" + recovery->files().paths[0]);
        }
        return ArchivingOutcome::written;
    } catch (const std::exception& failure) {
        listener.log(failure_report(failure));
        listener.failed(failure);
        return ArchivingOutcome::failed;
    }
}

}  // namespace utils
