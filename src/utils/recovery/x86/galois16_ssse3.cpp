// The GF(2^16) shuffle kernel on 16-byte vectors; compiled with -mssse3.
#include "utils/recovery/x86/kernels.h"

#ifdef TARNWICK_X86_KERNELS
#include <immintrin.h>

#include "utils/recovery/x86/galois16_shuffle.h"

namespace utils::x86 {

namespace {

struct Ssse3 {
    using V = __m128i;
    static constexpr std::size_t width = 16;
    static V load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(std::uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // The vector is a single 16-byte lane, so filling every lane is one load.
    static V lanes(const std::uint8_t* sixteen) { return load(sixteen); }
    static V bytes(std::uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
    static V xor_(V a, V b) { return _mm_xor_si128(a, b); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    // The shift crosses bytes, so Gf16NibbleProduct masks afterwards: 0xAB12 becomes 0x0AB1, whose
    // low byte 0xB1 masked with 0x0F gives 1, the high nibble of 0x12.
    static V shift_right_4(V v) { return _mm_srli_epi16(v, 4); }
    // An index byte with its top bit set would give 0; the masked nibbles and gf16_split_bytes
    // stay within 0 to 15.
    static V shuffle(V table, V index) { return _mm_shuffle_epi8(table, index); }
    static V low_halves(V a, V b) { return _mm_unpacklo_epi64(a, b); }
    static V high_halves(V a, V b) { return _mm_unpackhi_epi64(a, b); }
    // With a the low bytes, each pair comes out as a little-endian word.
    static V interleave_low(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V interleave_high(V a, V b) { return _mm_unpackhi_epi8(a, b); }
};

using Region = Gf16Region<Ssse3, Gf16NibbleProduct<Ssse3>>;

}  // namespace

const Gf16Kernel gf16_ssse3{&Region::one, &Region::many};

}  // namespace utils::x86
#endif
