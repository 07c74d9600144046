/*
 * Queues each chunk with a shared hold on its file's MD5, which therefore outlives the reset after
 * the last chunk.
 */
#include "utils/zip/chunk_hashing.h"

namespace utils {

void ChunkHashing::add(std::shared_ptr<const std::string> bytes, bool last)
{
    if (!md5_) md5_ = std::make_shared<platform::Md5>();
    work_.submit([md5 = md5_, bytes = std::move(bytes), last] {
        md5->update(bytes->data(), bytes->size());
        return last ? md5_text(md5->digest()) : std::string();
    });
    if (last) md5_.reset();
}

}  // namespace utils
