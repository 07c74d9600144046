#include "utils/zip/file_chunks.h"

#include <algorithm>

namespace utils {

std::shared_ptr<std::string> ChunkBuffers::take(std::size_t size_bytes)
{
    std::unique_ptr<std::string> buffer;
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            buffer = std::move(free_.back());
            free_.pop_back();
        }
    }
    if (!buffer) buffer = std::make_unique<std::string>();
    // Of the same size as the chunk it held before, but for a file's last chunk: nothing is written.
    buffer->resize(size_bytes);
    return {buffer.release(), [buffers = shared_from_this()](std::string* held) { buffers->give_back(held); }};
}

void ChunkBuffers::give_back(std::string* buffer) noexcept
{
    std::unique_ptr<std::string> owned(buffer);
    std::lock_guard lock(mutex_);
    // Should keeping it fail, the buffer is simply freed.
    try {
        free_.push_back(std::move(owned));
    } catch (...) {
    }
}

FileChunks::FileChunks(std::shared_ptr<platform::InputFile> file, std::string shown_path, std::size_t chunk_bytes,
                       std::shared_ptr<ChunkBuffers> buffers)
    : file_(std::move(file)), shown_path_(std::move(shown_path)), chunk_bytes_(chunk_bytes),
      buffers_(std::move(buffers))
{
}

FileChunk FileChunks::next()
{
    const std::uint64_t size_bytes = file_->size_bytes();
    const std::size_t chunk_size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_bytes_, size_bytes - read_bytes_));
    FileChunk chunk;
    chunk.last = read_bytes_ + chunk_size == size_bytes;
    // The last chunk asks for one byte more, to notice a file that grew since it was opened.
    std::shared_ptr<std::string> bytes = buffers_->take(chunk_size + (chunk.last ? 1 : 0));
    const std::size_t got = file_->read_fully(bytes->data(), bytes->size());
    platform::check_read_size(read_bytes_ + got, read_bytes_ + chunk_size, shown_path_);
    bytes->resize(chunk_size);
    read_bytes_ += chunk_size;
    if (chunk.last) file_->check_unchanged();

    chunk.bytes = std::move(bytes);
    return chunk;
}

}  // namespace utils
