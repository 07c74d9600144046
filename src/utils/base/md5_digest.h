#pragma once
// An MD5 held as its 16 bytes: what a check keeps of each of a manifest's lines, at half the size of
// its text and without an allocation.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace utils {

using Md5Digest = std::array<std::uint8_t, 16>;

// The digest of an MD5 text of 32 lowercase hex digits; no value for any other text.
std::optional<Md5Digest> md5_digest(std::string_view text);
// 32 lowercase hex digits.
std::string md5_text(const Md5Digest& digest);

struct Md5DigestHash {
    std::size_t operator()(const Md5Digest& digest) const noexcept
    {
        // The bytes of a digest are spread evenly already.
        std::size_t hash = 0;
        for (std::size_t i = 0; i < sizeof hash; ++i) hash = hash << 8 | digest[i];
        return hash;
    }
};

}  // namespace utils
