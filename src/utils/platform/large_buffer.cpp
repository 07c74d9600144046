#include "utils/platform/large_buffer.h"

#include <cstdlib>
#include <algorithm>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace utils::platform {

namespace {

// The size of a transparent huge page on x86-64 and most arm64 kernels. Memory aligned to it and in
// whole multiples of it can be backed by huge pages entirely.
constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

char* allocate(std::size_t size_bytes)
{
#ifdef __linux__
    void* bytes = nullptr;
    if (posix_memalign(&bytes, huge_page_bytes, size_bytes) != 0) throw std::bad_alloc();
    // Only advice: without huge pages the buffer works the same, just with more page faults.
    madvise(bytes, size_bytes, MADV_HUGEPAGE);
    return static_cast<char*>(bytes);
#else
    void* bytes = std::malloc(size_bytes);
    if (!bytes) throw std::bad_alloc();
    return static_cast<char*>(bytes);
#endif
}

}  // namespace

void LargeBuffer::Release::operator()(char* bytes) const noexcept
{
    std::free(bytes);
}

char* LargeBuffer::reserve(std::size_t size_bytes)
{
    if (size_bytes > capacity_ || !bytes_) {
        const std::size_t rounded = (std::max<std::size_t>(size_bytes, 1) + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
        bytes_.reset();
        capacity_ = 0;
        bytes_.reset(allocate(rounded));
        capacity_ = rounded;
    }
    return bytes_.get();
}

}  // namespace utils::platform
