#pragma once
// The folder archive: the chosen folder written into a ZIP file beside it, every file read once.

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "utils/base/work_control.h"
#include "utils/platform/replacement_file.h"
#include "utils/record/shared_state.h"
#include "utils/recovery/recovery_stream.h"
#include "utils/zip/archive_limits.h"
#include "utils/zip/archive_output.h"
#include "utils/zip/write_entries.h"
#include "utils/zip/zip_writer.h"

namespace utils {

// Writes every file of the folder at folderPath (walk order, names below the folder joined with "/")
// into folderPath + ".zip", each deflated; GO's own outputs beside the folder (the archive, the
// manifests and their temporary files) are left out when the folder holds them under their own names.
// The archive comment is, in GBK: the record text of info, "创建时间:" + the time before the first
// file + "\n\n", "修改时间:" + the time after the last file; cut at the last whole character within
// 65535 bytes.
//
// The archive is written beside its final name and moved over it only when complete, so a failure
// never leaves a half-written archive there nor destroys an earlier one; temporary files that killed
// runs left beside it are removed first. Throws FileError (folderPath is not a folder, a file cannot be
// read, is not a regular file or changed while it was read, the archive cannot be written, a
// modification time outside 1980..2107) or EncodingError (the record has a character without a GBK
// form, named with where it is); when several files fail, the first in walk order is reported, as if
// they were archived one by one.
//
// Files are compressed on all cores while entries are written in walk order; memory stays within
// ArchiveLimits whatever the files' sizes. control gets progress reports on the calling thread: files
// and bytes archived of the totals the walk found, also between the chunks of a large file. When it
// asks to stop, Cancelled is thrown and nothing is left behind: no temporary file, the earlier archive
// (if any) untouched.
void compressFolder(const std::string& folderPath, const WorkControl& control = {});
// The same with other limits than the defaults: smaller chunks or less memory.
void compressFolder(const std::string& folderPath, const WorkControl& control, const ArchiveLimits& limits);

// The archive of a folder written in one pass for GO, whose record is made from the files archived:
// the files first, each read once, its MD5 taken from the very bytes of its entry; then the comment,
// which stands after every entry in a ZIP file and so can hold a record of them. The record, the
// manifests made from the same MD5s and the archive cannot disagree about a file.
class FolderArchive {
public:
    // Nothing is read or written yet.
    explicit FolderArchive(std::string folderPath, const ArchiveLimits& limits = {});

    // What add_files does when the archive itself fails (the folder is not there, the archive cannot
    // be created or written, a modification time it cannot hold): throw at once, or read the remaining
    // files all the same, so that a record made from them still lists every file, and keep the failure
    // for finish().
    enum class OnArchiveFailure { stop, read_on };

    // Makes recovery data at percent (1 to 30) from the archive's bytes as they are written, in slices
    // sized for the files' total length: see recovery_stream(). Called before add_files.
    void make_recovery_data(unsigned percent) { recovery_percent_ = percent; }

    // Walks the folder, reads each file once and writes its entry, passing its shown path and MD5 to
    // file_read in walk order. Throws what a file that cannot be read throws (see compressFolder) and
    // Cancelled, and the archive's failures as on_failure says.
    void add_files(const WorkControl& control, const FileRead& file_read, OnArchiveFailure on_failure);

    // Throws the failure kept while the files were added, or the record's EncodingError; otherwise
    // writes the comment (record's text and the two times), flushes the archive to the disk beside its
    // final name and returns its MD5 text, taken as its bytes were written (the archive is not read
    // again for it).
    std::string finish(const ArchiveRecord& record);
    // With make_recovery_data, once finish() has returned: the stream that took every byte of the
    // archive (recovery/recovery_files.h makes the recovery files from it).
    RecoveryStream& recovery_stream() { return *recovery_; }
    // Moves the finished archive over its final name. Throws FileError.
    void commit();
    // The finished archive beside its final name, until commit().
    const std::string& temporary_path() const { return file_->temporary_path(); }

private:
    // Begins the archive, keeping what keeps it from being begun.
    void begin();

    std::string folder_path_;
    ArchiveLimits limits_;
    std::exception_ptr failure_;  // of the archive, not of reading the files
    std::optional<unsigned> recovery_percent_;
    std::optional<platform::ReplacementFile> file_;
    // Takes the bytes from output_'s hashing, which stops before it is destroyed.
    std::unique_ptr<RecoveryStream> recovery_;
    // Declared after file_, so that its hashing stops before the file is closed.
    std::optional<ArchiveOutput> output_;
    std::optional<ZipWriter> writer_;
    std::string start_time_;
    std::string end_time_;
};

}  // namespace utils
