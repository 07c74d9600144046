#include "utils/walk/file_batches.h"

#include <memory>

namespace utils::platform {

ReusePool<BatchReader>::Lease lease_batch_reader()
{
    static ReusePool<BatchReader> readers([] { return std::make_unique<BatchReader>(); });
    return readers.acquire();
}

}  // namespace utils::platform
