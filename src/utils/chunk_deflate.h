#pragma once
// One chunk of a large file deflated on its own, so that the chunks of one file can be deflated on
// several threads and still make one raw deflate stream when written one after another (as pigz does).
//
// Each chunk is deflated by zlib at level 6 with the 32 KiB before it as its dictionary, so matches
// reach back across the cut as they would in one stream; a chunk that looks incompressible goes into
// stored blocks (incompressible_data.h). A chunk that is not the last ends with a sync
// flush: on a byte boundary and without a final block, so the next chunk's bytes simply follow. The
// last one ends the stream. The CRC-32 of each chunk is its own; crc32_combine joins them.

#include <string>
#include <string_view>

#include "utils/deflated_piece.h"

namespace utils {

// Deflates chunk; preceding holds bytes just before it in the file (its last 32 KiB are used, fewer or
// none for the first chunk). Reuses zlib streams from chunk to chunk. Throws FileError naming
// shown_path if zlib fails.
DeflatedPiece deflate_chunk(std::string_view chunk, std::string_view preceding, bool last_chunk,
                            const std::string& shown_path);

}  // namespace utils
