#include "utils/zip/write_entries.h"

#include <optional>
#include <utility>

#include "utils/zip/entry_pieces.h"
#include "utils/zip/entry_writing.h"
#include "utils/zip/piece_submitting.h"

namespace utils {

void write_entries(ZipWriter* writer, const FileWalk& walk, const ArchiveLimits& limits, Progress& progress,
                   const WorkControl& control, const FileRead& file_read, std::exception_ptr* entry_failure)
{
    PieceSubmitting pieces(limits);
    walk([&](const FolderFile& file) { pieces.add(file); });
    pieces.end_walk();
    EntryWriting entries(writer, pieces.files(), limits.chunk_bytes, progress, control, file_read, entry_failure);
    control.update(progress);
    while (std::optional<PlannedPiece> piece = pieces.next_planned()) {
        // Begun before its first piece is waited for, so that a header that fails is met before a read
        // failure of the same file, as in the loop that writes one file at a time.
        if (piece->begins_entry) entries.begin_entry(*piece->begins_entry);
        WorkedPiece worked = pieces.take();
        entries.write(worked, piece->ends_entry);
    }
}

}  // namespace utils
