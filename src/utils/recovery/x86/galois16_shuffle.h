#pragma once
// GF(2^16) multiply-add over regions, written once for every vector width. A per-ISA source defines
// its vector operations (Vector) and how a block's words are multiplied (Product), and instantiates
// Gf16Region with them; include this only there, as it is compiled with that source's flags.
//
// A block is two vectors of words. Within every 16-byte lane its words' low bytes and high bytes are
// gathered into vectors of their own, which the product takes; the products' low and high bytes are
// then interleaved back into words and added into the target. For many factors each block of the
// source is loaded and split once, and every factor's product taken from the same split.
//
// Vector: V, width (bytes), load/store (unaligned), lanes (16 bytes into every lane), bytes (one byte
// into all), xor_, and_, shift_right_4 (each 16-bit word), shuffle (PSHUFB), low_halves/high_halves
// (the lanes' low or high 8 bytes of two vectors), interleave_low/high (bytes of two vectors, in turn).
// Product: Operand operand(low_bytes, high_bytes); Factor factor(const Gf16Tables&);
// multiply(factor, operand, product_low, product_high).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "utils/recovery/galois16_tables.h"

namespace utils::x86 {

// Within 16 bytes: the even (low) bytes of the words, then the odd (high) ones.
alignas(16) inline constexpr std::uint8_t gf16_split_bytes[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15};

// The product by the nibbles' tables: eight shuffles, each looking up 16 entries.
template <class Vector>
struct Gf16NibbleProduct {
    using V = typename Vector::V;
    struct Operand {
        V nibbles[4];  // of the low byte's low, the low byte's high, the high byte's low, the high byte's high
    };
    struct Factor {
        V low[4];
        V high[4];
    };
    static Operand operand(V low_bytes, V high_bytes)
    {
        const V mask = Vector::bytes(0x0F);
        return {{Vector::and_(low_bytes, mask), Vector::and_(Vector::shift_right_4(low_bytes), mask),
                 Vector::and_(high_bytes, mask), Vector::and_(Vector::shift_right_4(high_bytes), mask)}};
    }
    static Factor factor(const Gf16Tables& tables)
    {
        return {{Vector::lanes(tables.low[0]), Vector::lanes(tables.low[1]), Vector::lanes(tables.low[2]),
                 Vector::lanes(tables.low[3])},
                {Vector::lanes(tables.high[0]), Vector::lanes(tables.high[1]), Vector::lanes(tables.high[2]),
                 Vector::lanes(tables.high[3])}};
    }
    static void multiply(const Factor& factor, const Operand& operand, V& low, V& high)
    {
        // Written out, not looped: GCC keeps a loop's tables in memory and loads them for every block.
        const V* n = operand.nibbles;
        low = Vector::xor_(Vector::xor_(Vector::shuffle(factor.low[0], n[0]), Vector::shuffle(factor.low[1], n[1])),
                           Vector::xor_(Vector::shuffle(factor.low[2], n[2]), Vector::shuffle(factor.low[3], n[3])));
        high = Vector::xor_(Vector::xor_(Vector::shuffle(factor.high[0], n[0]), Vector::shuffle(factor.high[1], n[1])),
                            Vector::xor_(Vector::shuffle(factor.high[2], n[2]), Vector::shuffle(factor.high[3], n[3])));
    }
};

template <class Vector, class Product>
struct Gf16Region {
    using V = typename Vector::V;
    using Operand = typename Product::Operand;
    using Factor = typename Product::Factor;
    static constexpr std::size_t block = 2 * Vector::width;
    // Many factors take the source a stretch at a time, its blocks split once and kept in the first
    // level of cache (2 to 4 KiB of operands), then each factor's tables loaded into registers once
    // and its products added into its target's stretch. Applying every factor to one block held in
    // registers reloads all the factors' tables for every block and writes to every target at once:
    // two thirds of this speed with 5 factors, half with 50 (bench/kernel_speed).
    static constexpr std::size_t stretch_blocks = 16;

    static void one(const Gf16Tables& tables, const std::uint8_t* source, std::uint8_t* target, std::size_t bytes)
    {
        const Factor factor = Product::factor(tables);
        const std::size_t whole = whole_bytes(bytes);
        for (std::size_t at = 0; at < whole; at += block) add_product(factor, operand_of(source + at), target + at);
        if (const std::size_t rest = bytes / 2 * 2 - whole; rest != 0)
            add_product_to_part(factor, tail_operand(source + whole, rest), target + whole, rest);
    }

    static void many(const Gf16Tables* tables, std::size_t count, const std::uint8_t* source,
                     std::uint8_t* const* targets, std::size_t bytes)
    {
        const std::size_t whole = whole_bytes(bytes);
        Operand operands[stretch_blocks];
        for (std::size_t at = 0; at < whole; at += stretch_blocks * block) {
            const std::size_t left = (whole - at) / block;
            const std::size_t blocks = left < stretch_blocks ? left : stretch_blocks;
            for (std::size_t j = 0; j < blocks; ++j) operands[j] = operand_of(source + at + j * block);
            for (std::size_t f = 0; f < count; ++f) {
                const Factor factor = Product::factor(tables[f]);
                std::uint8_t* target = targets[f] + at;
                for (std::size_t j = 0; j < blocks; ++j) add_product(factor, operands[j], target + j * block);
            }
        }
        if (const std::size_t rest = bytes / 2 * 2 - whole; rest != 0) {
            const Operand operand = tail_operand(source + whole, rest);
            for (std::size_t f = 0; f < count; ++f)
                add_product_to_part(Product::factor(tables[f]), operand, targets[f] + whole, rest);
        }
    }

private:
    static std::size_t whole_bytes(std::size_t bytes) { return bytes - bytes % block; }

    static Operand operand_of(const std::uint8_t* source)
    {
        const V split = Vector::lanes(gf16_split_bytes);
        const V a = Vector::shuffle(Vector::load(source), split);
        const V b = Vector::shuffle(Vector::load(source + Vector::width), split);
        return Product::operand(Vector::low_halves(a, b), Vector::high_halves(a, b));
    }

    // A tail shorter than a block is taken as a whole block padded with zero words, whose products
    // add nothing.
    static Operand tail_operand(const std::uint8_t* source, std::size_t bytes)
    {
        alignas(16) std::uint8_t padded[block] = {};
        std::memcpy(padded, source, bytes);
        return operand_of(padded);
    }

    static void add_product(const Factor& factor, const Operand& operand, std::uint8_t* target)
    {
        V low;
        V high;
        Product::multiply(factor, operand, low, high);
        Vector::store(target, Vector::xor_(Vector::load(target), Vector::interleave_low(low, high)));
        Vector::store(target + Vector::width,
                      Vector::xor_(Vector::load(target + Vector::width), Vector::interleave_high(low, high)));
    }

    static void add_product_to_part(const Factor& factor, const Operand& operand, std::uint8_t* target,
                                    std::size_t bytes)
    {
        alignas(16) std::uint8_t whole[block] = {};
        std::memcpy(whole, target, bytes);
        add_product(factor, operand, whole);
        std::memcpy(target, whole, bytes);
    }
};

}  // namespace utils::x86
