#pragma once
// What hashing a file on another thread shares with the thread that waits for it.

#include <atomic>
#include <cstdint>

namespace utils {

// The bytes hashed so far (for progress within a large file) and a request to stop.
struct HashMeter {
    std::atomic<std::uint64_t> bytes_hashed{0};
    std::atomic<bool> stop{false};
};

}  // namespace utils
