#pragma once
// A buffer of many megabytes that is filled again and again: a whole file to deflate, an archive entry
// to inflate. It only grows, and its bytes are not kept when it does. On Linux it asks for transparent
// huge pages: memory first touched 4 KiB at a time costs a page fault per page, which for a buffer
// filled once and read once costs as much as the inflating itself; with 2 MiB pages it costs 1/512 of
// that. Elsewhere it is plain memory.

#include <cstddef>
#include <memory>

namespace utils::platform {

class LargeBuffer {
public:
    // Room for at least size_bytes; what the buffer held is gone when it has to grow.
    // Throws std::bad_alloc.
    char* reserve(std::size_t size_bytes);

private:
    struct Release {
        void operator()(char* bytes) const noexcept;
    };
    std::unique_ptr<char, Release> bytes_;
    std::size_t capacity_ = 0;
};

}  // namespace utils::platform
