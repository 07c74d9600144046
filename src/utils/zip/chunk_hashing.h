#pragma once
// The MD5 of a large file, taken from its chunks in order on a thread of its own. One MD5 cannot be
// split, and taken on the thread that writes the archive (which takes the archive's own MD5 as well)
// it would set the pace for every file larger than a chunk; here it runs beside both.

#include <memory>
#include <string>

#include "utils/base/ordered_work.h"
#include "utils/platform/md5.h"

namespace utils {

class ChunkHashing {
public:
    ChunkHashing() : work_(1) {}

    // Hashes the next chunk of the file being read; the last chunk of a file ends its MD5, and the
    // next chunk added begins another file's.
    void add(std::shared_ptr<const std::string> bytes, bool last);

    // What the oldest chunk added gave, in the order added: on the last chunk of a file its MD5 text,
    // else empty. Throws what hashing it threw.
    std::string take() { return work_.take(); }

private:
    std::shared_ptr<platform::Md5> md5_;  // of the file whose chunks are being added
    OrderedWork<std::string> work_;       // one thread, so the chunks are hashed in the order added
};

}  // namespace utils
