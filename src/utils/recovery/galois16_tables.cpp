#include "utils/recovery/galois16_tables.h"

#include <array>

namespace utils {

namespace {

constexpr std::uint16_t reduction = 0x100B;  // x^16 in the field, by the generator x^16 + x^12 + x^3 + x + 1

}  // namespace

Gf16Tables gf16_tables(std::uint16_t factor)
{
    // factor × x^i for each bit i of a word, by doubling; every entry is a sum of four of them.
    std::array<std::uint16_t, 16> bit_products{};
    bit_products[0] = factor;
    for (std::size_t i = 1; i < 16; ++i) {
        const std::uint16_t previous = bit_products[i - 1];
        bit_products[i] = static_cast<std::uint16_t>((previous << 1) ^ ((previous & 0x8000) ? reduction : 0));
    }
    Gf16Tables tables{};
    for (std::size_t k = 0; k < 4; ++k)
        for (std::uint32_t nibble = 0; nibble < 16; ++nibble) {
            std::uint16_t product = 0;
            for (std::size_t bit = 0; bit < 4; ++bit)
                if (nibble >> bit & 1) product ^= bit_products[4 * k + bit];
            tables.low[k][nibble] = static_cast<std::uint8_t>(product);
            tables.high[k][nibble] = static_cast<std::uint8_t>(product >> 8);
        }
    for (std::size_t out = 0; out < 2; ++out)
        for (std::size_t in = 0; in < 2; ++in) {
            std::uint64_t matrix = 0;
            for (std::size_t row = 0; row < 8; ++row) {
                std::uint64_t row_bits = 0;
                for (std::size_t column = 0; column < 8; ++column)
                    row_bits |= std::uint64_t{(bit_products[8 * in + column] >> (8 * out + row)) & 1u} << column;
                matrix |= row_bits << (8 * (7 - row));
            }
            tables.affine[out][in] = matrix;
        }
    return tables;
}

Gf16ByteTables gf16_byte_tables(const Gf16Tables& tables)
{
    Gf16ByteTables bytes{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        const std::uint32_t below = byte & 15;
        const std::uint32_t above = byte >> 4;
        bytes.of_low[byte] = static_cast<std::uint16_t>((tables.low[0][below] ^ tables.low[1][above]) |
                                                        (tables.high[0][below] ^ tables.high[1][above]) << 8);
        bytes.of_high[byte] = static_cast<std::uint16_t>((tables.low[2][below] ^ tables.low[3][above]) |
                                                         (tables.high[2][below] ^ tables.high[3][above]) << 8);
    }
    return bytes;
}

void gf16_multiply_add_portable(const Gf16ByteTables& tables, const std::uint8_t* source, std::uint8_t* target,
                                std::size_t bytes)
{
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const std::uint16_t product = tables.of_low[source[i]] ^ tables.of_high[source[i + 1]];
        target[i] ^= static_cast<std::uint8_t>(product);
        target[i + 1] ^= static_cast<std::uint8_t>(product >> 8);
    }
}

}  // namespace utils
