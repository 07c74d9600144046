#pragma once
// A large file read in chunks, one after another, so that no more than a chunk of it is in memory at
// once and the chunks can be deflated on several threads (chunk_deflate.h).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "utils/platform/file_io.h"

namespace utils {

// A stretch of a large file.
struct FileChunk {
    std::shared_ptr<const std::string> bytes;
    bool last = false;
};

// The buffers chunks are read into, each back here once the last holder of its chunk lets go of it, so
// that the next chunk is read into memory already touched: fresh memory for every chunk would cost the
// system a zeroed page for every 4 KiB read. Holds at most as many buffers as chunks were ever held at
// once, and lives as long as a buffer of it does.
class ChunkBuffers : public std::enable_shared_from_this<ChunkBuffers> {
public:
    // A free buffer of size_bytes, or a new one. Its bytes are whatever it held last.
    std::shared_ptr<std::string> take(std::size_t size_bytes);

private:
    void give_back(std::string* buffer) noexcept;

    std::mutex mutex_;
    std::vector<std::unique_ptr<std::string>> free_;
};

// Reads an opened file in chunks of chunk_bytes, in order, up to the size it had when opened; the chunk
// marked last is the final one to ask for.
class FileChunks {
public:
    FileChunks(std::shared_ptr<platform::InputFile> file, std::string shown_path, std::size_t chunk_bytes,
               std::shared_ptr<ChunkBuffers> buffers = std::make_shared<ChunkBuffers>());

    // Reads the next chunk. Throws FileError when the file cannot be read, or changed while it was read:
    // it ends sooner or later than its size when it was opened, or, once read, its size or modification
    // time is no longer what it was then.
    FileChunk next();

    const std::string& shown_path() const noexcept { return shown_path_; }

private:
    std::shared_ptr<platform::InputFile> file_;
    std::string shown_path_;
    std::size_t chunk_bytes_;
    std::shared_ptr<ChunkBuffers> buffers_;
    std::uint64_t read_bytes_ = 0;
};

}  // namespace utils
