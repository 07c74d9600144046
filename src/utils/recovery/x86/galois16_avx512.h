#pragma once
// The 64-byte vector operations of the GF(2^16) kernels, for the AVX-512BW sources (with and without
// GFNI); include only from them.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace utils::x86 {

// GCC 12's AVX-512 intrinsics start from a deliberately undefined vector, which its own warnings flag
// wherever the kernels are inlined: off for the rest of the source that includes this.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Unnamed: each source that includes this has its own copy, compiled with its own flags, and so do the
// kernels instantiated with it; none is shared through the linker.
namespace {

struct Avx512 {
    using V = __m512i;
    static constexpr std::size_t width = 64;
    static V load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
    static void store(std::uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    static V lanes(const std::uint8_t* sixteen)
    {
        return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteen)));
    }
    static V bytes(std::uint8_t byte) { return _mm512_set1_epi8(static_cast<char>(byte)); }
    static V xor_(V a, V b) { return _mm512_xor_si512(a, b); }
    static V and_(V a, V b) { return _mm512_and_si512(a, b); }
    static V shift_right_4(V v) { return _mm512_srli_epi16(v, 4); }
    static V shuffle(V table, V index) { return _mm512_shuffle_epi8(table, index); }
    static V low_halves(V a, V b) { return _mm512_unpacklo_epi64(a, b); }
    static V high_halves(V a, V b) { return _mm512_unpackhi_epi64(a, b); }
    static V interleave_low(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static V interleave_high(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
};

}  // namespace

}  // namespace utils::x86
