#pragma once
// Writes files into a ZIP archive as deflated entries, in the order given, while their compression runs
// on all cores.
//
// The calling thread opens each file, reads large files chunk by chunk, and submits pieces (a whole
// small file, or one chunk of a large one) to worker threads through OrderedWork, a bounded stretch
// ahead (ArchiveLimits). It takes the deflated pieces back in submission order and hands them to the
// ZIP writer, so the archive is the same sequence of entries the one-file-at-a-time loop would write.
// Between pieces it reports progress and asks whether to stop.
//
// Failures come out as that loop would meet them: a failure found while submitting (a file that cannot
// be opened, a date the ZIP fields cannot hold, a failed read) is itself submitted as a piece that
// throws, and submitting stops there, so the first failure in file order is the one thrown, after every
// entry before it has been written; the work already started for later files is dropped.

#include <cstdint>
#include <string>
#include <vector>

#include "utils/archive_limits.h"
#include "utils/work_control.h"
#include "utils/zip_writer.h"

namespace utils {

struct ArchivedFile {
    std::string shown_path;
    std::string entry_name;        // as stored: below the chosen folder, "/" between components
    std::uint64_t size_bytes = 0;  // as the walk found it; counts for progress only
};

// Adds each file of files to writer as an entry, in order. progress holds the totals; files_done and
// bytes_done grow as entries are written (within a large file, chunk by chunk), and control gets each
// step on the calling thread. Throws FileError (a file cannot be opened or read, or changed size while
// read; a modification time outside 1980..2107; a failed write), or Cancelled when control asks to stop.
void write_entries(ZipWriter& writer, const std::vector<ArchivedFile>& files, const ArchiveLimits& limits,
                   Progress& progress, const WorkControl& control);

}  // namespace utils
