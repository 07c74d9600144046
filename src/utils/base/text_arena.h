#pragma once
// Many short texts kept back to back in large blocks, for lists of hundreds of thousands of paths: one
// allocation per block instead of one (and a string's own 32 bytes) per text.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace utils {

class TextArena {
public:
    // A copy of text, valid as long as the arena, which may be moved meanwhile: a block never moves.
    std::string_view keep(std::string_view text)
    {
        if (text.size() > block_bytes_ - used_in_last_) {
            blocks_.push_back(std::make_unique<char[]>(std::max(text.size(), block_bytes)));
            block_bytes_ = std::max(text.size(), block_bytes);
            used_in_last_ = 0;
        }
        char* place = blocks_.back().get() + used_in_last_;
        std::memcpy(place, text.data(), text.size());
        used_in_last_ += text.size();
        return {place, text.size()};
    }

private:
    static constexpr std::size_t block_bytes = std::size_t{1} << 20;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_bytes_ = 0;   // of the last block
    std::size_t used_in_last_ = 0;
};

}  // namespace utils
