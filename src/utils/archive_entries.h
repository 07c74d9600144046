#pragma once
// Writes files into a ZIP archive as deflated entries, in the order given, while their compression runs
// on all cores.
//
// Work goes to worker threads through OrderedWork in pieces: a batch of small files, which the worker
// opens, dates, reads and deflates whole, or one chunk of a large file, which the calling thread opens
// and reads chunk by chunk. The calling thread stays a bounded stretch ahead (ArchiveLimits), takes the
// deflated pieces back in submission order and hands them to the ZIP writer, so the archive is the same
// sequence of entries the one-file-at-a-time loop would write. Between pieces it reports progress and
// asks whether to stop.
//
// Failures come out as that loop would meet them. A worker stops its batch at a failure and gives it
// back in its place; a failure the calling thread meets (a large file that cannot be opened, dated or
// read) is itself submitted as a piece that throws, and submitting stops there. Either way the first
// failure in file order is thrown, after every entry before it has been written, and the work already
// started for later files is dropped. A failure in reading a file comes after its entry has begun, so
// that the writer's own failures for that entry come first, as they would in the loop.

#include <cstdint>
#include <functional>
#include <string>

#include "utils/archive_limits.h"
#include "utils/work_control.h"
#include "utils/zip_writer.h"

namespace utils {

struct ArchivedFile {
    std::string shown_path;
    std::string entry_name;        // as stored: below the chosen folder, "/" between components
    std::uint64_t size_bytes = 0;  // as the walk found it; counts for progress only
};

// Called for each file once all its bytes are in its entry, with its index in walk order and the MD5 of
// those very bytes; throws to fail the archive at that file. May be empty.
using EntryCheck = std::function<void(std::size_t file_index, const std::string& md5)>;

// Passes each file the walk finds to this, in walk order.
using FileSink = std::function<void(ArchivedFile)>;
// The walk of the files to archive: it passes each file it finds to the sink and returns when it is
// over, having set progress's totals; it throws to end the archive before anything is written.
using FileWalk = std::function<void(const FileSink&)>;

// Adds each file that walk finds to writer as an entry, in walk order. Work on the files already found
// starts while the walk goes on (the walk costs a lookup per file, which the workers would otherwise
// sit out), but nothing is written before the walk has returned, so its failures come first.
// progress holds the totals; files_done and bytes_done grow as entries are written (within a large
// file, chunk by chunk), and control gets each step on the calling thread. Throws what walk throws,
// FileError (a file cannot be opened or read, or changed size while read; a modification time outside
// 1980..2107; a failed write), or Cancelled when control asks to stop.
void write_entries(ZipWriter& writer, const FileWalk& walk, const ArchiveLimits& limits, Progress& progress,
                   const WorkControl& control, const EntryCheck& check);

}  // namespace utils
