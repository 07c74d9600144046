#pragma once
// Numbers stored least significant byte first, as ZIP and PAR2 store them.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace utils {

// The width bytes (at most 8) of bytes from at, read as one little-endian number.
inline std::uint64_t little_endian(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace utils
