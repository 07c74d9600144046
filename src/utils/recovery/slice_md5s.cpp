#include "utils/recovery/slice_md5s.h"

#include <array>
#include <cstring>
#include <string_view>

#include "utils/platform/md5.h"
#include "utils/platform/processor.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define MD5_LANES 1
#include <immintrin.h>
#endif

namespace utils {

namespace {

Md5Digest one_md5(const std::uint8_t* bytes, std::size_t size)
{
    return platform::md5_of(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

#ifdef MD5_LANES

constexpr std::size_t lanes = 16;

// RFC 1321's constants: the sines, the rotations, and which message word each of the 64 steps takes.
constexpr std::array<std::uint32_t, 64> sines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr std::array<std::uint32_t, 16> rotations = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

constexpr std::size_t word_of_step(std::size_t step)
{
    switch (step / 16) {
    case 0: return step;
    case 1: return (5 * step + 1) % 16;
    case 2: return (3 * step + 5) % 16;
    default: return (7 * step) % 16;
    }
}

// GCC 12's AVX-512 intrinsics start from a deliberately undefined vector, which its own warnings flag.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

struct LaneState {
    __m512i a, b, c, d;
};

// One 64-byte block of each lane's message (words[w] holds word w of every lane).
__attribute__((target("avx512f"))) void md5_block(LaneState& state, const __m512i* words)
{
    __m512i a = state.a, b = state.b, c = state.c, d = state.d;
    for (std::size_t step = 0; step < 64; ++step) {
        __m512i mixed;
        // The four rounds' functions as three-input truth tables: b ? c : d, d ? b : c, b ^ c ^ d,
        // c ^ (b | ~d).
        switch (step / 16) {
        case 0: mixed = _mm512_ternarylogic_epi32(b, c, d, 0xCA); break;
        case 1: mixed = _mm512_ternarylogic_epi32(b, c, d, 0xE4); break;
        case 2: mixed = _mm512_ternarylogic_epi32(b, c, d, 0x96); break;
        default: mixed = _mm512_ternarylogic_epi32(b, c, d, 0x39); break;
        }
        const __m512i sum = _mm512_add_epi32(
            _mm512_add_epi32(a, mixed),
            _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(sines[step])), words[word_of_step(step)]));
        const __m512i rotated =
            _mm512_rolv_epi32(sum, _mm512_set1_epi32(static_cast<int>(rotations[(step / 16) * 4 + step % 4])));
        a = d;
        d = c;
        c = b;
        b = _mm512_add_epi32(b, rotated);
    }
    state.a = _mm512_add_epi32(state.a, a);
    state.b = _mm512_add_epi32(state.b, b);
    state.c = _mm512_add_epi32(state.c, c);
    state.d = _mm512_add_epi32(state.d, d);
}

// Sixteen slices' MD5s (fewer slices fill the other lanes with the first), bytes a multiple of 64.
__attribute__((target("avx512f"))) void md5_lanes(const std::uint8_t* const* slices, std::size_t count,
                                                  std::size_t bytes, Md5Digest* digests)
{
    // Each lane's address as an offset from the first slice's, for gathering a word of every lane.
    alignas(64) std::array<long long, lanes> offsets{};
    for (std::size_t lane = 0; lane < lanes; ++lane)
        offsets[lane] = static_cast<long long>(reinterpret_cast<std::uintptr_t>(slices[lane < count ? lane : 0]) -
                                               reinterpret_cast<std::uintptr_t>(slices[0]));
    const __m512i low_lanes = _mm512_load_si512(offsets.data());
    const __m512i high_lanes = _mm512_load_si512(offsets.data() + 8);
    LaneState state{_mm512_set1_epi32(0x67452301), _mm512_set1_epi32(static_cast<int>(0xefcdab89)),
                    _mm512_set1_epi32(static_cast<int>(0x98badcfe)), _mm512_set1_epi32(0x10325476)};
    __m512i words[16];
    for (std::size_t block = 0; block < bytes; block += 64) {
        const std::uint8_t* base = slices[0] + block;
        for (std::size_t w = 0; w < 16; ++w) {
            const __m256i low = _mm512_i64gather_epi32(low_lanes, base + 4 * w, 1);
            const __m256i high = _mm512_i64gather_epi32(high_lanes, base + 4 * w, 1);
            words[w] = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
        }
        md5_block(state, words);
    }
    // The padding block every lane shares: 0x80, zeros, and the length in bits.
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes) * 8;
    for (std::size_t w = 0; w < 16; ++w) words[w] = _mm512_setzero_si512();
    words[0] = _mm512_set1_epi32(0x80);
    words[14] = _mm512_set1_epi32(static_cast<int>(bits & 0xFFFFFFFF));
    words[15] = _mm512_set1_epi32(static_cast<int>(bits >> 32));
    md5_block(state, words);

    alignas(64) std::array<std::array<std::uint32_t, lanes>, 4> parts{};
    _mm512_store_si512(parts[0].data(), state.a);
    _mm512_store_si512(parts[1].data(), state.b);
    _mm512_store_si512(parts[2].data(), state.c);
    _mm512_store_si512(parts[3].data(), state.d);
    for (std::size_t lane = 0; lane < count; ++lane)
        for (std::size_t part = 0; part < 4; ++part)
            for (std::size_t byte = 0; byte < 4; ++byte)
                digests[lane][4 * part + byte] = static_cast<std::uint8_t>(parts[part][lane] >> (8 * byte));
}

#pragma GCC diagnostic pop

#endif  // MD5_LANES

}  // namespace

std::size_t slice_md5_lanes()
{
#ifdef MD5_LANES
    static const bool here = platform::cpu_features().avx512f;
    return here ? lanes : 1;
#else
    return 1;
#endif
}

std::vector<Md5Digest> slice_md5s(const std::vector<const std::uint8_t*>& slices, std::size_t bytes)
{
    std::vector<Md5Digest> digests(slices.size());
    std::size_t done = 0;
#ifdef MD5_LANES
    // Gathering takes each lane's offset from the first as a 64-bit index, and a block's bytes whole.
    if (slice_md5_lanes() > 1 && bytes % 64 == 0)
        for (; done + 1 < slices.size(); done += lanes)
            md5_lanes(slices.data() + done, std::min(lanes, slices.size() - done), bytes, digests.data() + done);
#endif
    for (; done < slices.size(); ++done) digests[done] = one_md5(slices[done], bytes);
    return digests;
}

}  // namespace utils
