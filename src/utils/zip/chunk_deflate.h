#pragma once
// One chunk of a large file deflated on its own, so that the chunks of one file can be deflated on
// several threads and still make one raw deflate stream when written one after another.
//
// Each chunk is deflated whole by libdeflate at level 6, about three times as fast as zlib's streaming
// deflate at the same level; a chunk that looks incompressible goes into stored blocks
// (incompressible_data.h). libdeflate always ends what it writes with a final block, so a chunk that is
// not the last is then joined the way zlib's gzjoin example joins streams: the final-block bit is
// cleared and an empty stored block brings the end to a byte boundary (what zlib's sync flush writes),
// so the next chunk's bytes simply follow. The final block is found by walking the chunk's deflate
// codes (deflate_shape.h), which also checks that they stand for the chunk's length. Matches do not reach back
// across a cut: with chunks of a MiB that costs a fraction of a percent of the compressed size.
// The CRC-32 of each chunk is its own; crc32_combine joins them.

#include <string>
#include <string_view>

#include "utils/zip/deflated_piece.h"

namespace utils {

// Deflates chunk, the last of its file or not. Reuses compressors from chunk to chunk. Throws
// FileError naming shown_path if compressing fails.
DeflatedPiece deflate_chunk(std::string_view chunk, bool last_chunk, const std::string& shown_path);

}  // namespace utils
