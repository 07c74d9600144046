// The GF(2^16) kernel on 64-byte vectors with GFNI: four bit-matrix transforms of the words' bytes in
// place of the nibbles' eight shuffles; compiled with -mavx512bw -mgfni.
#include "utils/recovery/x86/kernels.h"

#ifdef TARNWICK_X86_KERNELS
#include "utils/recovery/x86/galois16_avx512.h"
#include "utils/recovery/x86/galois16_shuffle.h"

namespace utils::x86 {

namespace {

// Multiplying by a fixed factor is linear over XOR, so it is a 16 by 16 bit matrix, held here as
// four 8 by 8 quarters. Factor's names give the product byte first and the source byte second:
// low_of_high is what the high source byte adds to the low product byte.
struct AffineProduct {
    using V = __m512i;
    struct Operand {
        V low_bytes;
        V high_bytes;
    };
    struct Factor {
        V low_of_low, low_of_high, high_of_low, high_of_high;
    };
    static Operand operand(V low_bytes, V high_bytes) { return {low_bytes, high_bytes}; }
    static Factor factor(const Gf16Tables& tables)
    {
        // The transform takes its matrix from the same 8-byte element as the bytes it changes, so
        // each quarter is repeated in all eight.
        return {_mm512_set1_epi64(static_cast<long long>(tables.affine[0][0])),
                _mm512_set1_epi64(static_cast<long long>(tables.affine[0][1])),
                _mm512_set1_epi64(static_cast<long long>(tables.affine[1][0])),
                _mm512_set1_epi64(static_cast<long long>(tables.affine[1][1]))};
    }
    static void multiply(const Factor& factor, const Operand& operand, V& low, V& high)
    {
        // The constant 0 keeps the transform linear: zero words give zero products, as
        // Gf16Region's padded tail needs.
        low = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(operand.low_bytes, factor.low_of_low, 0),
                               _mm512_gf2p8affine_epi64_epi8(operand.high_bytes, factor.low_of_high, 0));
        high = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(operand.low_bytes, factor.high_of_low, 0),
                                _mm512_gf2p8affine_epi64_epi8(operand.high_bytes, factor.high_of_high, 0));
    }
};

using Region = Gf16Region<Avx512, AffineProduct>;

}  // namespace

const Gf16Kernel gf16_avx512_gfni{&Region::one, &Region::many};

}  // namespace utils::x86
#endif
