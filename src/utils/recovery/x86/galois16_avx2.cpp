// The GF(2^16) shuffle kernel on 32-byte vectors; compiled with -mavx2.
#include "utils/recovery/x86/kernels.h"

#ifdef TARNWICK_X86_KERNELS
#include <immintrin.h>

#include "utils/recovery/x86/galois16_shuffle.h"

namespace utils::x86 {

namespace {

// The vector operations from which Gf16Region and Gf16NibbleProduct build the kernel. Shuffles,
// halves and interleaves work within each 16-byte half, not across all 32 bytes.
struct Avx2 {
    using V = __m256i;
    static constexpr std::size_t width = 32;
    static V load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // Both halves get the same 16 bytes, because shuffle looks each index up in its own half of
    // the table.
    static V lanes(const std::uint8_t* sixteen)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteen)));
    }
    static V bytes(std::uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
    static V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    // Shifts 16-bit words, so bits cross between bytes: 0x1234 becomes 0x0123, whose low byte 0x23
    // needs masking with 0x0f to leave the nibble 3.
    static V shift_right_4(V v) { return _mm256_srli_epi16(v, 4); }
    static V shuffle(V table, V index) { return _mm256_shuffle_epi8(table, index); }
    static V low_halves(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
    static V high_halves(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
    static V interleave_low(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V interleave_high(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
};

using Region = Gf16Region<Avx2, Gf16NibbleProduct<Avx2>>;

}  // namespace

const Gf16Kernel gf16_avx2{&Region::one, &Region::many};

}  // namespace utils::x86
#endif
