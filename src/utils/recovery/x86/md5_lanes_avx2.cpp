// MD5 in the eight 32-bit lanes of 32-byte vectors; compiled with -mavx2.
#include "utils/recovery/x86/kernels.h"

#ifdef TARNWICK_X86_KERNELS
#include <immintrin.h>

#include "utils/recovery/x86/md5_lanes.h"

namespace utils::x86 {

namespace {

struct Avx2Lanes {
    using V = __m256i;
    static constexpr std::size_t count = md5_lanes_avx2_count;
    static V set(std::uint32_t word) { return _mm256_set1_epi32(static_cast<int>(word)); }
    static V add(V a, V b) { return _mm256_add_epi32(a, b); }
    // Chooses c where b's bit is 1 and d where it is 0: d ^ (c ^ d) is c, d ^ 0 is d.
    static V f(V b, V c, V d) { return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d))); }
    static V g(V b, V c, V d) { return _mm256_xor_si256(c, _mm256_and_si256(d, _mm256_xor_si256(b, c))); }
    static V h(V b, V c, V d) { return _mm256_xor_si256(_mm256_xor_si256(b, c), d); }
    // AVX2 has no bitwise NOT, so XOR with all ones makes ~d.
    static V i(V b, V c, V d) { return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1)))); }
    template <int bits>
    static V rotate(V v)
    {
        // AVX2 has no 32-bit rotate. md5_rotations runs from 4 to 23, so neither shift count
        // reaches 0 or 32.
        return _mm256_or_si256(_mm256_slli_epi32(v, bits), _mm256_srli_epi32(v, 32 - bits));
    }
    static void store(std::uint32_t* words, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(words), v); }

    // Eight rows of eight words (one row from each lane) turned into eight vectors of one word of every lane.
    class Loader {
    public:
        explicit Loader(const std::uint8_t* const* starts)
        {
            // Only the pointers are copied; the messages must outlive the Loader.
            for (std::size_t lane = 0; lane < count; ++lane) starts_[lane] = starts[lane];
        }
        void words(std::size_t at, V* out) const
        {
            // A 64-byte block is two rows per lane: the first half fills out[0] to out[7], the
            // second out[8] to out[15].
            for (std::size_t half = 0; half < 2; ++half) {
                V rows[8];
                for (std::size_t lane = 0; lane < count; ++lane)
                    rows[lane] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts_[lane] + at + 32 * half));
                transpose(rows, out + 8 * half);
            }
        }

    private:
        static void transpose(const V* rows, V* out)
        {
            // Pairs of lanes' words, then fours, each 16-byte half on its own; then the halves swapped in.
            V pairs[8];
            for (std::size_t k = 0; k < 4; ++k) {
                // Unpacking works within each 16-byte half, so lanes 0 and 1 give their words as 0
                // 0 1 1 | 4 4 5 5.
                pairs[2 * k] = _mm256_unpacklo_epi32(rows[2 * k], rows[2 * k + 1]);      // words 0 1 | 4 5
                pairs[2 * k + 1] = _mm256_unpackhi_epi32(rows[2 * k], rows[2 * k + 1]);  // words 2 3 | 6 7
            }
            V fours[8];
            for (std::size_t k = 0; k < 2; ++k) {
                // k = 0 gathers lanes 0 to 3 and k = 1 lanes 4 to 7, so fours[1] and fours[5] both
                // hold words 1 | 5.
                const V* p = pairs + 4 * k;
                fours[4 * k] = _mm256_unpacklo_epi64(p[0], p[2]);      // word 0 | 4
                fours[4 * k + 1] = _mm256_unpackhi_epi64(p[0], p[2]);  // word 1 | 5
                fours[4 * k + 2] = _mm256_unpacklo_epi64(p[1], p[3]);  // word 2 | 6
                fours[4 * k + 3] = _mm256_unpackhi_epi64(p[1], p[3]);  // word 3 | 7
            }
            for (std::size_t w = 0; w < 4; ++w) {
                // 0x20 joins the two low halves and 0x31 the two high ones: fours[1] and fours[5]
                // give word 1 of lanes 0 to 7 in out[1], and word 5 in out[5].
                out[w] = _mm256_permute2x128_si256(fours[w], fours[4 + w], 0x20);
                out[w + 4] = _mm256_permute2x128_si256(fours[w], fours[4 + w], 0x31);
            }
        }

        const std::uint8_t* starts_[count];
    };
};

}  // namespace

void md5_lanes_avx2(const std::uint8_t* const* slices, std::size_t count, std::size_t bytes, std::uint8_t* digests)
{
    md5_lanes<Avx2Lanes>(slices, count, bytes, digests);
}

}  // namespace utils::x86
#endif
