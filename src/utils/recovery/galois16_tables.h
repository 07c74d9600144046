#pragma once
// The lookup tables of products by one constant of GF(2^16), which every path of galois16_region.h
// reads, and the portable path, which needs nothing of the processor.

#include <cstddef>
#include <cstdint>

namespace utils {

// A word's product with the factor is the sum of its four nibbles' products: nibble k (bits 4k to 4k+3)
// looks up low[k] and high[k] for the product's low and high byte (16 entries: one byte shuffle each).
// With GFNI, the product's low and high bytes are each the sum of two 8×8 bit matrices applied to the
// word's low and high bytes: affine[out][in], in the encoding of GF2P8AFFINEQB (row i in byte 7 - i).
struct alignas(16) Gf16Tables {
    std::uint8_t low[4][16];
    std::uint8_t high[4][16];
    std::uint64_t affine[2][2];
};
Gf16Tables gf16_tables(std::uint16_t factor);

// The same products by whole bytes, a word's product being two lookups: of its low byte and its high.
struct Gf16ByteTables {
    std::uint16_t of_low[256];
    std::uint16_t of_high[256];
};
Gf16ByteTables gf16_byte_tables(const Gf16Tables& tables);

// target ^= factor × source, word by word (little-endian), over bytes of each (a last odd byte is left).
void gf16_multiply_add_portable(const Gf16ByteTables& tables, const std::uint8_t* source, std::uint8_t* target,
                                std::size_t bytes);

}  // namespace utils
