#pragma once
// The folder archive: the chosen folder written into a ZIP file beside it, every file read once.

#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "utils/base/work_control.h"
#include "utils/platform/replacement_file.h"
#include "utils/record/archive_record.h"
#include "utils/recovery/recovery_stream.h"
#include "utils/zip/archive_limits.h"
#include "utils/zip/archive_output.h"
#include "utils/zip/write_entries.h"
#include "utils/zip/zip_writer.h"

namespace utils {

// Writes every file of the folder at folderPath (walk order, names below the folder joined with "/")
// into folderPath + ".zip", each deflated; GO's own outputs beside the folder (the archive, the
// manifests and their temporary files) are left out when the folder holds them under their own names.
// The archive comment is the record that info holds, with the times before the first file and after
// the last (record/archive_record.h).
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

// Reads every file of the folder at folder_path as the archive reads it (walk order, each file once,
// deflated as for its entry) without writing one, passing each file's shown path and the MD5 of the bytes
// read to file_read. Throws what compressFolder throws for a file, and Cancelled; a folder that is not
// there has no files.
void read_folder_files(const std::string& folder_path, const WorkControl& control, const FileRead& file_read);

// The archive of a folder written in one pass for GO, whose record is made from the files archived:
// the files first, each read once, its MD5 taken from the very bytes of its entry; then the comment,
// which stands after every entry in a ZIP file and so can hold a record of them. The record, the
// manifests made from the same MD5s and the archive cannot disagree about a file.
class FolderArchive {
public:
    // Nothing is read or written yet.
    explicit FolderArchive(std::string folderPath, const ArchiveLimits& limits = {});

    // Makes recovery data at percent (1 to 30) from the archive's bytes as they are written, in slices
    // sized for the files' total length: see recovery_stream(). Called before add_files.
    void make_recovery_data(unsigned percent) { recovery_percent_ = percent; }

    // Walks the folder, reads each file once and writes its entry, passing its shown path and MD5 to
    // file_read in walk order. Throws what a file that cannot be read throws (see compressFolder) and
    // Cancelled. When the archive itself fails (the folder is not there, the archive cannot be created or
    // written, a modification time it cannot hold), the remaining files are read all the same, so that a
    // record made from them still lists every file, and the failure is kept for finish().
    void add_files(const WorkControl& control, const FileRead& file_read);

    // Throws the failure kept while the files were added, or the record's EncodingError; otherwise
    // sets the record's times (before the first file and after the last), writes it as the comment,
    // begins flushing the archive to the disk beside its final name (see complete()) and returns its MD5
    // text, taken as its bytes were written (the archive is not read again for it). The record is not
    // copied: its lines may be a whole folder's.
    std::string finish(ArchiveRecord& record);
    // Once finish() has returned: waits until the archive is on the disk and closed. The flush runs on a
    // thread of its own meanwhile, as it takes seconds for a large archive, which the manifests' work
    // need not wait for. Throws FileError when it failed.
    void complete();
    // Once finish() has returned: the comment it wrote, the record's GBK bytes as cut at the ZIP limit.
    const std::string& comment() const { return comment_; }
    // With make_recovery_data, once finish() has returned: the stream that took every byte of the
    // archive (recovery/recovery_files.h makes the recovery files from it).
    RecoveryStream& recovery_stream() { return *recovery_; }
    // Completes the archive if that is not done, and moves it over its final name. Throws FileError.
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
    std::string comment_;
    // The flush that finish() began. Declared last, so that it is waited for before anything it uses is
    // destroyed.
    std::future<void> completing_;
};

}  // namespace utils
