#pragma once
// Writes files into a ZIP archive as deflated entries, in the order given, while their compression runs
// on all cores: the submitting side is piece_submitting.h, the writing side entry_writing.h. How the
// threads share the work, keep the order, bound memory and pass on a failure or a cancel is told whole
// in docs/threads.md.
//
// A file that cannot be read (or changed while it was read) fails the whole work; a file that was read
// but whose entry cannot be written (its modification time, a failed write) is kept as the archive's
// failure while the remaining files are read and hashed, for a record that must still describe every
// file.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "utils/base/work_control.h"
#include "utils/walk/folder_files.h"
#include "utils/zip/archive_limits.h"
#include "utils/zip/zip_writer.h"

namespace utils {

// Called for each file once all its bytes are read, in walk order, with the MD5 of those very bytes:
// the bytes that went into its entry. May be empty.
using FileRead = std::function<void(const std::string& shown_path, const std::string& md5)>;

// Passes each file the walk finds to this, in walk order; its entry is named by its path below the
// folder.
using FileSink = std::function<void(const FolderFile&)>;
// The walk of the files to archive: it passes each file it finds to the sink and returns when it is
// over, having set progress's totals; it throws to end the archive before anything is written.
using FileWalk = std::function<void(const FileSink&)>;

// Reads each file that walk finds once and adds it to writer as an entry, in walk order, passing its
// MD5 to file_read. Work on the files already found starts while the walk goes on (the walk costs a
// lookup per file, which the workers would otherwise sit out), but nothing is written before the walk
// has returned. progress holds the totals; files_done and bytes_done grow as files are done (within a
// large file, chunk by chunk), and control gets each step on the calling thread.
//
// Throws what walk throws, FileError when a file cannot be opened or read or changed while it was read,
// Cancelled when control asks to stop. An entry's own failure (a modification time outside 1980..2107,
// a failed write) is not thrown: the first one is stored in entry_failure, which a writer needs, and the
// remaining files are still read and passed to file_read, with nothing more written. With a null writer
// nothing is written at all: the files are read as for an archive, for their MD5s alone (a manifest made
// without one, or an archive that could not be begun, whose failure entry_failure holds).
void write_entries(ZipWriter* writer, const FileWalk& walk, const ArchiveLimits& limits, Progress& progress,
                   const WorkControl& control, const FileRead& file_read, std::exception_ptr* entry_failure);

}  // namespace utils
