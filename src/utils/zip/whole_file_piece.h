#pragma once
// A file up to the whole-file limit read, hashed and deflated in one piece by libdeflate, which is about
// twice as fast as zlib but cannot continue a stream (larger files go in chunks: file_chunks.h,
// chunk_deflate.h). Nothing is written here: the piece goes to the caller.

#include <string>

#include "utils/platform/file_io.h"
#include "utils/zip/deflated_piece.h"

namespace utils {

// Reads file (opened from shown_path) to its end, hashes it and deflates it whole, with a libdeflate
// compressor and read buffer reused from file to file. Throws FileError when the file cannot be read
// or changed while it was read (its size or modification time differs from when it was opened).
DeflatedPiece hash_and_deflate_file(platform::InputFile& file, const std::string& shown_path);

// The same for a file's bytes already read whole.
DeflatedPiece hash_and_deflate_bytes(std::string_view bytes, const std::string& shown_path);

}  // namespace utils
