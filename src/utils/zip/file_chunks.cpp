#include "utils/zip/file_chunks.h"

#include <algorithm>

namespace utils {

FileChunks::FileChunks(std::shared_ptr<platform::InputFile> file, std::string shown_path, std::size_t chunk_bytes)
    : file_(std::move(file)), shown_path_(std::move(shown_path)), chunk_bytes_(chunk_bytes)
{
}

FileChunk FileChunks::next()
{
    const std::uint64_t size_bytes = file_->size_bytes();
    const std::size_t chunk_size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_bytes_, size_bytes - read_bytes_));
    FileChunk chunk;
    chunk.last = read_bytes_ + chunk_size == size_bytes;
    // The last chunk asks for one byte more, to notice a file that grew since it was opened.
    auto bytes = std::make_shared<std::string>(chunk_size + (chunk.last ? 1 : 0), '\0');
    const std::size_t got = file_->read_fully(bytes->data(), bytes->size());
    platform::check_read_size(read_bytes_ + got, read_bytes_ + chunk_size, shown_path_);
    bytes->resize(chunk_size);
    read_bytes_ += chunk_size;
    if (chunk.last) file_->check_unchanged();

    chunk.bytes = std::move(bytes);
    return chunk;
}

}  // namespace utils
