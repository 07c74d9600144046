#include "utils/recovery/galois16_tables.h"

#include <array>
#include <bit>

namespace utils {

namespace {

constexpr std::uint16_t reduction = 0x100B;  // x^16 in the field, by the generator x^16 + x^12 + x^3 + x + 1

// An 8×8 bit matrix (bit j of byte i) transposed to bit i of byte j, by three exchanges of blocks.
std::uint64_t transposed(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    return x ^ t ^ (t << 28);
}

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
    // Made on every single multiply-add call: each entry is an earlier one plus one bit's product.
    Gf16Tables tables{};
    for (std::size_t k = 0; k < 4; ++k) {
        std::array<std::uint16_t, 16> products{};
        for (std::uint32_t nibble = 1; nibble < 16; ++nibble) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(nibble));
            products[nibble] = static_cast<std::uint16_t>(products[nibble & (nibble - 1)] ^ bit_products[4 * k + bit]);
            tables.low[k][nibble] = static_cast<std::uint8_t>(products[nibble]);
            tables.high[k][nibble] = static_cast<std::uint8_t>(products[nibble] >> 8);
        }
    }
    // Column c of matrix [out][in] is byte out of the product of the input byte's bit c: byte c of
    // columns, turned so that row i (bit i of the output byte) lies in byte 7 - i.
    for (std::size_t out = 0; out < 2; ++out)
        for (std::size_t in = 0; in < 2; ++in) {
            std::uint64_t columns = 0;
            for (std::size_t column = 0; column < 8; ++column)
                columns |= std::uint64_t{static_cast<std::uint8_t>(bit_products[8 * in + column] >> (8 * out))} << (8 * column);
            const std::uint64_t rows = transposed(columns);
            std::uint64_t matrix = 0;
            for (std::size_t row = 0; row < 8; ++row) matrix |= (rows >> (8 * row) & 0xFF) << (8 * (7 - row));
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
