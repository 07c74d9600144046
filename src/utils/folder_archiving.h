#pragma once
// GO's file work, shared by the window, the console program and the benchmark driver: the archive
// record of a folder, then the archive and both manifest files, each step reported to a listener.

#include <string>

#include "utils/shared_state.h"
#include "utils/work_control.h"

namespace utils {

enum class ArchivingStep { manifest_lines, archive, manifest_files };

// What the caller of archive_folder shows of the work. Called on the calling thread.
class ArchivingListener {
public:
    virtual ~ArchivingListener() = default;
    // The progress and cancel control of a step, asked for as the step begins. The manifest files are
    // quick and half a manifest helps nobody: their step is never cancelled, whatever the control says.
    virtual WorkControl control_for(ArchivingStep step) = 0;
    // The new record, now also in info; nothing has been written yet.
    virtual void record_made(const ArchiveRecord& record) = 0;
    // One message for the log, without a time stamp: a step done ("备份文件成功！" + path + ".zip",
    // "MD5生成成功！" + path + ".md5", "MD5生成成功！" + path + ".zip.md5"), the archive cancelled
    // ("备份已取消！" + path + ".zip") or the report of the step that failed.
    virtual void log(const std::string& message) = 0;
};

enum class ArchivingOutcome {
    abandoned,  // cancelled while the manifest lines were made: md5s and info as before, nothing shown
    written,    // the archive and both manifest files
    cancelled,  // cancelled while the archive was written: no archive, no manifest file written
    failed,     // a step failed and was reported; the steps after it did not run
};

// For the folder at path and the person name: builds the record (name, today's date, and md5s once
// the folder's manifest lines are appended to it), makes it info, then writes path + ".zip",
// path + ".md5" and path + ".zip.md5", reporting each step. Throws what making the manifest lines
// throws (FileError); the lines made before the failure stay in md5s and info is left as it was.
ArchivingOutcome archive_folder(const std::string& name, const std::string& path, ArchivingListener& listener);

}  // namespace utils
