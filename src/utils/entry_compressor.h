#pragma once
// Turns files into the pieces of their ZIP entries' raw deflate streams (level 6), each piece with its
// CRC-32 and sizes. A file up to a size limit is one piece, read and deflated whole by libdeflate. A
// larger one is read here in chunks, one after another, and each chunk deflated by deflate_chunk
// (chunk_deflate.h), so that no more than a chunk of it is in memory at once and the chunks can be
// deflated on several threads. Nothing is written here: the pieces go to the caller, in order.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "utils/platform/file_io.h"
#include "utils/platform/md5.h"

namespace utils {

struct DeflatedPiece {
    std::string deflated;            // raw deflate bytes: a whole stream, or a part ending on a byte boundary
    std::uint32_t crc32 = 0;         // of the uncompressed bytes of this piece
    std::uint64_t size_bytes = 0;    // uncompressed
    std::string file_md5;            // on the piece that ends a file: the MD5 text of the whole file
};

// Reads file (opened from shown_path) to its end, hashes it and deflates it whole, with a libdeflate compressor
// and read buffer reused from file to file. Throws FileError when the file cannot be read
// or its size differs from its size when it was opened.
DeflatedPiece deflate_whole_file(platform::InputFile& file, const std::string& shown_path);

// A stretch of a large file, with what the deflate of it needs from before it.
struct FileChunk {
    std::shared_ptr<const std::string> bytes;
    std::string preceding;  // the last 32 KiB of the chunk before, empty for the first
    bool last = false;
    std::string file_md5;   // on the last chunk: the MD5 text of the whole file
};

// Reads an opened file in chunks of chunk_bytes, in order, up to the size it had when opened, hashing
// what it reads; the chunk marked last is the final one to ask for.
class FileChunks {
public:
    FileChunks(std::shared_ptr<platform::InputFile> file, std::string shown_path, std::size_t chunk_bytes);

    // Reads the next chunk. Throws FileError when the file cannot be read, or ends sooner or later than
    // its size when it was opened (it changed while it was read).
    FileChunk next();

    const std::string& shown_path() const noexcept { return shown_path_; }

private:
    std::shared_ptr<platform::InputFile> file_;
    std::string shown_path_;
    std::size_t chunk_bytes_;
    std::uint64_t read_bytes_ = 0;
    std::string preceding_;
    platform::Md5 md5_;
};

}  // namespace utils
