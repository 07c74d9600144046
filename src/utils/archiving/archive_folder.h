#pragma once
// GO's file work, shared by the window, the console program and the benchmark driver: one pass over the
// folder that archives every file and takes its MD5 from the bytes archived, the archive record made
// from those MD5s, then the archive's comment and both manifest files, each step reported to a
// listener.

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "utils/base/work_control.h"
#include "utils/record/shared_state.h"

namespace utils {

enum class ArchivingStep { archive, recovery_data, manifest_files };

// A step as the window and the console program show it: "正在压缩…", "正在生成修复数据…",
// "正在写入MD5文件…".
const char* step_label(ArchivingStep step);

// What GO logs after its three outputs when the archive comment could not hold the whole record, which
// had record_lines lines; comment is the record as read back from the comment written. Lines lost name
// the folder's manifest file (manifest_name, "proj.md5"), which holds them all: "注释已满：归档注释只记录了
// 2000 个文件中的 1032 个，完整记录见 proj.md5"; when only times were lost, "注释已满：归档注释未记下修改时间"
// (or "创建时间和修改时间"). No value when the comment holds the whole record.
std::optional<std::string> comment_full_note(std::size_t record_lines, const RecordReadBack& comment,
                                             std::string_view manifest_name);

// What the caller of archive_folder shows of the work. Called on the calling thread.
class ArchivingListener {
public:
    virtual ~ArchivingListener() = default;
    // The progress and cancel control of the archive step or the recovery data's, asked for as the step
    // begins.
    virtual WorkControl control_for(ArchivingStep step) = 0;
    // The manifest files' step begins. It is quick and half a manifest helps nobody: it has no control
    // and is never cancelled.
    virtual void manifest_files_begun() {}
    // The new record, made once every file has been read, which info takes as the archive is finished:
    // no output is in place yet, and no manifest file is written. Its times are not set.
    virtual void record_made(const ArchiveRecord& record) = 0;
    // One message for the log, without a time stamp: a step done ("备份文件成功！" + path + ".zip",
    // "MD5生成成功！" + path + ".md5", "MD5生成成功！" + path + ".zip.md5"), the note that the comment
    // is full (comment_full_note), the archive cancelled ("备份已取消！" + path + ".zip") or the report of
    // the step that failed.
    virtual void log(const std::string& message) = 0;
    // The failure whose report log has just been given, for a caller that also says it in one line of
    // its own (the console program's standard error).
    virtual void failed(const std::exception& /*failure*/) {}
};

// What a GO makes besides the three outputs.
struct ArchivingOptions {
    // Recovery data for the archive at this percent (1 to 30), made from the archive's bytes as they are
    // written, complete before any output is moved into place and moved in after the three
    // (recovery/recovery_files.h).
    std::optional<unsigned> recovery_percent;
};

enum class ArchivingOutcome {
    written,    // the archive and both manifest files
    cancelled,  // cancelled while the files were read: md5s and info as before, no output written
    failed,     // a step failed and was reported; the steps after it did not run
};

// For the folder at path and the person name: reads every file once into the archive, makes the record
// (name, today's date, and md5s once the folder's manifest lines are appended to it) and makes it info,
// then finishes path + ".zip" and writes path + ".md5" and path + ".zip.md5", reporting each step. All
// three are complete and flushed beside their names before the first replaces its earlier file, so a
// failure before the renames leaves the earlier three as they were; the log's messages follow the
// renames, the note of a full comment (comment_full_note) right after the three.
// Throws FileError when a file cannot be read or changed while it was read, as making the manifest
// lines does: the lines made before the failure stay in md5s, info is left as it was and nothing is
// written. A failure of the archive itself (the folder is not there, a modification time, a full disk,
// a record without a GBK form) or of a manifest is reported once the record is shown, naming the output.
// Throws FileError too, before anything is read, when another GO of the same folder is running, in this
// process or another, or when a folder or another file that is not a regular file holds an output's
// name (the recovery index's included); std::invalid_argument when name is no record name
// (is_record_name).
// With options.recovery_percent, the recovery files too, logged as "修复数据生成成功！" + path + ".zip.par2";
// a cancel while they are made ends GO as a cancel while the files are read does, and a name the volume
// cannot take (known once the archive is finished) is reported before any output is replaced. Either
// way, the recovery data of the archive replaced is removed just before the new archive takes its place
// (remove_recovery_files), and only that: other files beside it stay, whatever their names.
ArchivingOutcome archive_folder(const std::string& name, const std::string& path, ArchivingListener& listener,
                                const ArchivingOptions& options = {});

}  // namespace utils
