#pragma once
// An MD5 held as its 16 bytes, as it is computed (platform::Md5) and as PAR2 packets and the ZIP field
// hold it: what a check keeps of each of a manifest's lines, at half the size of its text and without
// an allocation. It becomes text only where it is shown or stored as text (md5_text).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace utils {

using Md5Digest = std::array<std::uint8_t, 16>;

// An MD5 as text: 32 lowercase hex digits.
constexpr std::size_t md5_text_digits = 2 * std::tuple_size_v<Md5Digest>;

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
