// MD5 in the sixteen 32-bit lanes of 64-byte vectors; compiled with -mavx512f.
#include "utils/recovery/x86/kernels.h"

#ifdef TARNWICK_X86_KERNELS
#include <immintrin.h>

#include "utils/recovery/x86/md5_lanes.h"

// GCC 12's AVX-512 intrinsics start from a deliberately undefined vector, which its own warnings flag.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace utils::x86 {

namespace {

struct Avx512Lanes {
    using V = __m512i;
    static constexpr std::size_t count = md5_lanes_avx512_count;
    static V set(std::uint32_t word) { return _mm512_set1_epi32(static_cast<int>(word)); }
    static V add(V a, V b) { return _mm512_add_epi32(a, b); }
    // The rounds' functions as three-input truth tables: b ? c : d, d ? b : c, b ^ c ^ d, c ^ (b | ~d).
    static V f(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, 0xCA); }
    static V g(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, 0xE4); }
    static V h(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, 0x96); }
    static V i(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, 0x39); }
    template <int bits>
    static V rotate(V v)
    {
        return _mm512_rol_epi32(v, bits);
    }
    static void store(std::uint32_t* words, V v) { _mm512_storeu_si512(words, v); }

    // A word of every lane gathered at once, each lane's address taken as a 64-bit offset from the first's.
    class Loader {
    public:
        explicit Loader(const std::uint8_t* const* starts) : first_(starts[0])
        {
            long long offsets[count];
            for (std::size_t lane = 0; lane < count; ++lane)
                offsets[lane] = static_cast<long long>(reinterpret_cast<std::uintptr_t>(starts[lane]) -
                                                       reinterpret_cast<std::uintptr_t>(first_));
            low_lanes_ = _mm512_loadu_si512(offsets);
            high_lanes_ = _mm512_loadu_si512(offsets + 8);
        }
        void words(std::size_t at, V* out) const
        {
            const std::uint8_t* base = first_ + at;
            for (std::size_t w = 0; w < 16; ++w) {
                const __m256i low = _mm512_i64gather_epi32(low_lanes_, base + 4 * w, 1);
                const __m256i high = _mm512_i64gather_epi32(high_lanes_, base + 4 * w, 1);
                out[w] = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
            }
        }

    private:
        const std::uint8_t* first_;
        V low_lanes_;
        V high_lanes_;
    };
};

}  // namespace

void md5_lanes_avx512(const std::uint8_t* const* slices, std::size_t count, std::size_t bytes, std::uint8_t* digests)
{
    md5_lanes<Avx512Lanes>(slices, count, bytes, digests);
}

}  // namespace utils::x86
#endif
