#pragma once
// A large file read in chunks, one after another, so that no more than a chunk of it is in memory at
// once and the chunks can be deflated on several threads (chunk_deflate.h).

#include <cstdint>
#include <memory>
#include <string>

#include "utils/platform/file_io.h"

namespace utils {

// A stretch of a large file.
struct FileChunk {
    std::shared_ptr<const std::string> bytes;
    bool last = false;
};

// Reads an opened file in chunks of chunk_bytes, in order, up to the size it had when opened; the chunk
// marked last is the final one to ask for.
class FileChunks {
public:
    FileChunks(std::shared_ptr<platform::InputFile> file, std::string shown_path, std::size_t chunk_bytes);

    // Reads the next chunk. Throws FileError when the file cannot be read, or changed while it was read:
    // it ends sooner or later than its size when it was opened, or, once read, its size or modification
    // time is no longer what it was then.
    FileChunk next();

    const std::string& shown_path() const noexcept { return shown_path_; }

private:
    std::shared_ptr<platform::InputFile> file_;
    std::string shown_path_;
    std::size_t chunk_bytes_;
    std::uint64_t read_bytes_ = 0;
};

}  // namespace utils
