#include "utils/recovery/galois16_region.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "utils/platform/processor.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GF16_SHUFFLES 1
#include <immintrin.h>
#endif

namespace utils {

namespace {

constexpr std::uint16_t reduction = 0x100B;  // x^16 in the field, by the generator x^16 + x^12 + x^3 + x + 1

// A word's product with the factor is the sum of its four nibbles' products: nibble k (bits 4k to 4k+3)
// looks up low[k] and high[k] for the product's low and high byte.
// With GFNI, the product's low and high bytes are each the sum of two 8×8 bit matrices applied to the
// word's low and high bytes: affine[out][in], in the encoding of GF2P8AFFINEQB (row i in byte 7 - i).
struct NibbleTables {
    alignas(16) std::uint8_t low[4][16];
    alignas(16) std::uint8_t high[4][16];
    std::uint64_t affine[2][2];
};

NibbleTables nibble_tables(std::uint16_t factor)
{
    // factor × x^i for each bit i of a word, by doubling; every entry is a sum of four of them.
    std::array<std::uint16_t, 16> bit_products{};
    bit_products[0] = factor;
    for (std::size_t i = 1; i < 16; ++i) {
        const std::uint16_t previous = bit_products[i - 1];
        bit_products[i] = static_cast<std::uint16_t>((previous << 1) ^ ((previous & 0x8000) ? reduction : 0));
    }
    NibbleTables tables{};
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

void multiply_add_portable(const NibbleTables& tables, const std::uint8_t* source, std::uint8_t* target, std::size_t bytes)
{
    if (bytes < 2) return;
    // By bytes: a low byte's product and a high byte's product, 256 of each.
    std::array<std::uint16_t, 256> of_low{};
    std::array<std::uint16_t, 256> of_high{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        const std::uint32_t below = byte & 15;
        const std::uint32_t above = byte >> 4;
        of_low[byte] = static_cast<std::uint16_t>((tables.low[0][below] ^ tables.low[1][above]) |
                                                  (tables.high[0][below] ^ tables.high[1][above]) << 8);
        of_high[byte] = static_cast<std::uint16_t>((tables.low[2][below] ^ tables.low[3][above]) |
                                                   (tables.high[2][below] ^ tables.high[3][above]) << 8);
    }
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const std::uint16_t product = of_low[source[i]] ^ of_high[source[i + 1]];
        target[i] ^= static_cast<std::uint8_t>(product);
        target[i + 1] ^= static_cast<std::uint8_t>(product >> 8);
    }
}

#ifdef GF16_SHUFFLES

// Each kernel takes words in two vectors' worth at a time. Within every 16-byte lane it gathers the
// words' low bytes and high bytes into vectors of their own, splits them into nibbles, looks the nibbles'
// products up with byte shuffles and interleaves the products' bytes back into words. It returns how
// many bytes it did; the portable path does the rest.

__attribute__((target("ssse3"))) std::size_t multiply_add_ssse3(const NibbleTables& tables, const std::uint8_t* source,
                                                                 std::uint8_t* target, std::size_t bytes)
{
    const __m128i split = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i low[4];
    __m128i high[4];
    for (std::size_t k = 0; k < 4; ++k) {
        low[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.low[k]));
        high[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.high[k]));
    }
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)), split);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 16)), split);
        const __m128i low_bytes = _mm_unpacklo_epi64(a, b);
        const __m128i high_bytes = _mm_unpackhi_epi64(a, b);
        const __m128i n[4] = {_mm_and_si128(low_bytes, nibble), _mm_and_si128(_mm_srli_epi16(low_bytes, 4), nibble),
                              _mm_and_si128(high_bytes, nibble), _mm_and_si128(_mm_srli_epi16(high_bytes, 4), nibble)};
        __m128i product_low = _mm_shuffle_epi8(low[0], n[0]);
        __m128i product_high = _mm_shuffle_epi8(high[0], n[0]);
        for (std::size_t k = 1; k < 4; ++k) {
            product_low = _mm_xor_si128(product_low, _mm_shuffle_epi8(low[k], n[k]));
            product_high = _mm_xor_si128(product_high, _mm_shuffle_epi8(high[k], n[k]));
        }
        auto* out = reinterpret_cast<__m128i*>(target + i);
        _mm_storeu_si128(out, _mm_xor_si128(_mm_loadu_si128(out), _mm_unpacklo_epi8(product_low, product_high)));
        _mm_storeu_si128(out + 1, _mm_xor_si128(_mm_loadu_si128(out + 1), _mm_unpackhi_epi8(product_low, product_high)));
    }
    return i;
}

// Not on Windows: GCC does not keep the stack aligned to 32 bytes there, and its spills of 32- and
// 64-byte vectors would fault.
#ifndef _WIN32
#define GF16_WIDE_SHUFFLES 1

__attribute__((target("avx2"))) std::size_t multiply_add_avx2(const NibbleTables& tables, const std::uint8_t* source,
                                                              std::uint8_t* target, std::size_t bytes)
{
    const __m256i split = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12,
                                           14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i low[4];
    __m256i high[4];
    for (std::size_t k = 0; k < 4; ++k) {
        low[k] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.low[k])));
        high[k] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.high[k])));
    }
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        const __m256i a = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)), split);
        const __m256i b = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 32)), split);
        const __m256i low_bytes = _mm256_unpacklo_epi64(a, b);
        const __m256i high_bytes = _mm256_unpackhi_epi64(a, b);
        const __m256i n[4] = {_mm256_and_si256(low_bytes, nibble), _mm256_and_si256(_mm256_srli_epi16(low_bytes, 4), nibble),
                              _mm256_and_si256(high_bytes, nibble),
                              _mm256_and_si256(_mm256_srli_epi16(high_bytes, 4), nibble)};
        __m256i product_low = _mm256_shuffle_epi8(low[0], n[0]);
        __m256i product_high = _mm256_shuffle_epi8(high[0], n[0]);
        for (std::size_t k = 1; k < 4; ++k) {
            product_low = _mm256_xor_si256(product_low, _mm256_shuffle_epi8(low[k], n[k]));
            product_high = _mm256_xor_si256(product_high, _mm256_shuffle_epi8(high[k], n[k]));
        }
        auto* out = reinterpret_cast<__m256i*>(target + i);
        _mm256_storeu_si256(out, _mm256_xor_si256(_mm256_loadu_si256(out), _mm256_unpacklo_epi8(product_low, product_high)));
        _mm256_storeu_si256(out + 1,
                            _mm256_xor_si256(_mm256_loadu_si256(out + 1), _mm256_unpackhi_epi8(product_low, product_high)));
    }
    return i;
}

// GCC 12's AVX-512 intrinsics start from a deliberately undefined vector, which its own warnings flag.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512bw"))) std::size_t multiply_add_avx512bw(const NibbleTables& tables,
                                                                      const std::uint8_t* source, std::uint8_t* target,
                                                                      std::size_t bytes)
{
    const __m512i split = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15));
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    __m512i low[4];
    __m512i high[4];
    for (std::size_t k = 0; k < 4; ++k) {
        low[k] = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.low[k])));
        high[k] = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.high[k])));
    }
    std::size_t i = 0;
    for (; i + 128 <= bytes; i += 128) {
        const __m512i a = _mm512_shuffle_epi8(_mm512_loadu_si512(source + i), split);
        const __m512i b = _mm512_shuffle_epi8(_mm512_loadu_si512(source + i + 64), split);
        const __m512i low_bytes = _mm512_unpacklo_epi64(a, b);
        const __m512i high_bytes = _mm512_unpackhi_epi64(a, b);
        const __m512i n[4] = {_mm512_and_si512(low_bytes, nibble), _mm512_and_si512(_mm512_srli_epi16(low_bytes, 4), nibble),
                              _mm512_and_si512(high_bytes, nibble),
                              _mm512_and_si512(_mm512_srli_epi16(high_bytes, 4), nibble)};
        __m512i product_low = _mm512_shuffle_epi8(low[0], n[0]);
        __m512i product_high = _mm512_shuffle_epi8(high[0], n[0]);
        for (std::size_t k = 1; k < 4; ++k) {
            product_low = _mm512_xor_si512(product_low, _mm512_shuffle_epi8(low[k], n[k]));
            product_high = _mm512_xor_si512(product_high, _mm512_shuffle_epi8(high[k], n[k]));
        }
        std::uint8_t* out = target + i;
        _mm512_storeu_si512(out, _mm512_xor_si512(_mm512_loadu_si512(out), _mm512_unpacklo_epi8(product_low, product_high)));
        _mm512_storeu_si512(out + 64,
                            _mm512_xor_si512(_mm512_loadu_si512(out + 64), _mm512_unpackhi_epi8(product_low, product_high)));
    }
    return i;
}

// The same with GFNI: four affine transforms in place of the nibbles' eight shuffles.
__attribute__((target("avx512bw,gfni"))) std::size_t multiply_add_avx512_gfni(const NibbleTables& tables,
                                                                               const std::uint8_t* source,
                                                                               std::uint8_t* target, std::size_t bytes)
{
    const __m512i split = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15));
    const __m512i low_of_low = _mm512_set1_epi64(static_cast<long long>(tables.affine[0][0]));
    const __m512i low_of_high = _mm512_set1_epi64(static_cast<long long>(tables.affine[0][1]));
    const __m512i high_of_low = _mm512_set1_epi64(static_cast<long long>(tables.affine[1][0]));
    const __m512i high_of_high = _mm512_set1_epi64(static_cast<long long>(tables.affine[1][1]));
    std::size_t i = 0;
    for (; i + 128 <= bytes; i += 128) {
        const __m512i a = _mm512_shuffle_epi8(_mm512_loadu_si512(source + i), split);
        const __m512i b = _mm512_shuffle_epi8(_mm512_loadu_si512(source + i + 64), split);
        const __m512i low_bytes = _mm512_unpacklo_epi64(a, b);
        const __m512i high_bytes = _mm512_unpackhi_epi64(a, b);
        const __m512i product_low = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(low_bytes, low_of_low, 0),
                                                     _mm512_gf2p8affine_epi64_epi8(high_bytes, low_of_high, 0));
        const __m512i product_high = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(low_bytes, high_of_low, 0),
                                                      _mm512_gf2p8affine_epi64_epi8(high_bytes, high_of_high, 0));
        std::uint8_t* out = target + i;
        _mm512_storeu_si512(out, _mm512_xor_si512(_mm512_loadu_si512(out), _mm512_unpacklo_epi8(product_low, product_high)));
        _mm512_storeu_si512(out + 64,
                            _mm512_xor_si512(_mm512_loadu_si512(out + 64), _mm512_unpackhi_epi8(product_low, product_high)));
    }
    return i;
}
#pragma GCC diagnostic pop

#endif  // _WIN32
#endif  // GF16_SHUFFLES

std::vector<Gf16Path> detect_paths()
{
    std::vector<Gf16Path> paths{Gf16Path::portable};
#ifdef GF16_SHUFFLES
    const platform::CpuFeatures& cpu = platform::cpu_features();
    if (cpu.ssse3) paths.push_back(Gf16Path::ssse3);
#ifdef GF16_WIDE_SHUFFLES
    if (cpu.avx2) paths.push_back(Gf16Path::avx2);
    if (cpu.avx512bw) paths.push_back(Gf16Path::avx512bw);
    if (cpu.avx512bw && cpu.gfni) paths.push_back(Gf16Path::avx512_gfni);
#endif
#endif
    return paths;
}

}  // namespace

std::vector<Gf16Path> gf16_paths_here()
{
    static const std::vector<Gf16Path> paths = detect_paths();
    return paths;
}

void gf16_multiply_add(std::uint16_t factor, const std::uint8_t* source, std::uint8_t* target, std::size_t bytes)
{
    static const Gf16Path fastest = gf16_paths_here().back();
    gf16_multiply_add(factor, source, target, bytes, fastest);
}

void gf16_multiply_add(std::uint16_t factor, const std::uint8_t* source, std::uint8_t* target, std::size_t bytes,
                       Gf16Path path)
{
    if (factor == 0) return;
    const NibbleTables tables = nibble_tables(factor);
    std::size_t done = 0;
    switch (path) {
    case Gf16Path::portable: break;
#ifdef GF16_SHUFFLES
    case Gf16Path::ssse3: done = multiply_add_ssse3(tables, source, target, bytes); break;
#ifdef GF16_WIDE_SHUFFLES
    case Gf16Path::avx2: done = multiply_add_avx2(tables, source, target, bytes); break;
    case Gf16Path::avx512bw: done = multiply_add_avx512bw(tables, source, target, bytes); break;
    case Gf16Path::avx512_gfni: done = multiply_add_avx512_gfni(tables, source, target, bytes); break;
#endif
#endif
    default: throw std::invalid_argument("a GF(2^16) path this processor does not have");
    }
    multiply_add_portable(tables, source + done, target + done, bytes - done);
}

Gf16Factors::Gf16Factors(std::vector<std::uint16_t> factors)
    : Gf16Factors(std::move(factors), gf16_paths_here().back())
{
}

Gf16Factors::Gf16Factors(std::vector<std::uint16_t> factors, Gf16Path path)
    : factors_(std::move(factors)), path_(path)
{
}

void Gf16Factors::multiply_add(const std::uint8_t* source, std::uint8_t* const* targets, std::size_t bytes) const
{
    for (std::size_t i = 0; i < factors_.size(); ++i) gf16_multiply_add(factors_[i], source, targets[i], bytes, path_);
}

}  // namespace utils
