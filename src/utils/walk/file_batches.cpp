#include "utils/walk/file_batches.h"

#include <memory>

namespace utils {

ReusePool<platform::BatchReader>::Lease lease_batch_reader()
{
    // C++ constructs this pool once, on the first call, even when several threads arrive together.
    static ReusePool<platform::BatchReader> readers([] { return std::make_unique<platform::BatchReader>(); });
    return readers.acquire();
}

}  // namespace utils
