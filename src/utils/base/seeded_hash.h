#pragma once
// A hash of text under a key drawn afresh for each table, for indexes of names that come from outside
// (a manifest file, an archive's record). With a fixed hash, such as the standard library's, names can
// be made that all fall into a few slots of a table whose size is a power of two, and every lookup then
// walks all of them: the index turns quadratic. Without the key, no file can aim at slots.

#include <cstdint>
#include <string_view>

namespace utils {

class SeededHash {
public:
    // Draws the key from std::random_device.
    SeededHash();

    // SipHash-1-3 of text under the key: every bit of the result depends on the key.
    std::uint64_t operator()(std::string_view text) const noexcept;

private:
    std::uint64_t key0_;
    std::uint64_t key1_;
};

}  // namespace utils
