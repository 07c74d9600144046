#pragma once
// The MD5s of several messages of one length side by side, one message in each 32-bit lane of a
// vector, written once for every vector width. A per-ISA source defines its lane operations (Lanes)
// and instantiates md5_lanes with them; include this only there, as it is compiled with its flags.
//
// Lanes: V; count (lanes); set (one word into all); add; f, g, h, i (the rounds' functions of b, c,
// d); rotate<bits>; store (count words); Loader(lane pointers), whose words(at, out) gives out[w] =
// word w of every lane's 64 bytes from at.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace utils::x86 {

// RFC 1321's constants: the sines, the rotations, and which message word each of the 64 steps takes.
inline constexpr std::uint32_t md5_sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
inline constexpr int md5_rotations[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

constexpr std::size_t md5_word_of_step(std::size_t step)
{
    switch (step / 16) {
    case 0: return step;
    case 1: return (5 * step + 1) % 16;
    case 2: return (3 * step + 5) % 16;
    default: return (7 * step) % 16;
    }
}

template <class Lanes>
struct Md5State {
    typename Lanes::V a, b, c, d;
};

// Each step a constant of its own: written out by the compiler, as a hand-unrolled MD5 is.
template <class Lanes, std::size_t step>
__attribute__((always_inline)) inline void md5_step(Md5State<Lanes>& s, const typename Lanes::V* words)
{
    using V = typename Lanes::V;
    V mixed;
    if constexpr (step < 16)
        mixed = Lanes::f(s.b, s.c, s.d);
    else if constexpr (step < 32)
        mixed = Lanes::g(s.b, s.c, s.d);
    else if constexpr (step < 48)
        mixed = Lanes::h(s.b, s.c, s.d);
    else
        mixed = Lanes::i(s.b, s.c, s.d);
    const V sum = Lanes::add(Lanes::add(s.a, mixed), Lanes::add(Lanes::set(md5_sines[step]), words[md5_word_of_step(step)]));
    const V rotated = Lanes::template rotate<md5_rotations[step / 16 * 4 + step % 4]>(sum);
    s.a = s.d;
    s.d = s.c;
    s.c = s.b;
    s.b = Lanes::add(s.b, rotated);
}

template <class Lanes, std::size_t... steps>
__attribute__((always_inline)) inline void md5_steps(Md5State<Lanes>& s, const typename Lanes::V* words,
                                                     std::index_sequence<steps...>)
{
    (md5_step<Lanes, steps>(s, words), ...);
}

template <class Lanes>
void md5_block(Md5State<Lanes>& state, const typename Lanes::V* words)
{
    Md5State<Lanes> s = state;
    md5_steps(s, words, std::make_index_sequence<64>());
    state.a = Lanes::add(state.a, s.a);
    state.b = Lanes::add(state.b, s.b);
    state.c = Lanes::add(state.c, s.c);
    state.d = Lanes::add(state.d, s.d);
}

// The MD5s of count (1 to Lanes::count) slices of bytes each, slice k's at digests + 16 k. Unused
// lanes hash the first slice again.
template <class Lanes>
void md5_lanes(const std::uint8_t* const* slices, std::size_t count, std::size_t bytes, std::uint8_t* digests)
{
    using V = typename Lanes::V;
    constexpr std::size_t lanes = Lanes::count;
    const std::uint8_t* starts[lanes];
    for (std::size_t lane = 0; lane < lanes; ++lane) starts[lane] = slices[lane < count ? lane : 0];
    Md5State<Lanes> state{Lanes::set(0x67452301), Lanes::set(0xefcdab89), Lanes::set(0x98badcfe), Lanes::set(0x10325476)};
    V words[16];
    const std::size_t whole = bytes - bytes % 64;
    const typename Lanes::Loader slice_words(starts);
    for (std::size_t at = 0; at < whole; at += 64) {
        slice_words.words(at, words);
        md5_block(state, words);
    }
    // Each lane's end: its last bytes, 0x80, zeros and the length in bits, in one block or two. Every
    // lane has the same length, so the same number of end blocks.
    const std::size_t rest = bytes - whole;
    const std::size_t end_bytes = rest < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes) * 8;
    std::uint8_t ends[lanes][128];
    const std::uint8_t* end_starts[lanes];
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        std::uint8_t* end = ends[lane];
        if (rest != 0) std::memcpy(end, starts[lane] + whole, rest);
        end[rest] = 0x80;
        std::memset(end + rest + 1, 0, end_bytes - 8 - (rest + 1));
        for (std::size_t byte = 0; byte < 8; ++byte) end[end_bytes - 8 + byte] = static_cast<std::uint8_t>(bits >> (8 * byte));
        end_starts[lane] = end;
    }
    const typename Lanes::Loader end_words(end_starts);
    for (std::size_t at = 0; at < end_bytes; at += 64) {
        end_words.words(at, words);
        md5_block(state, words);
    }
    std::uint32_t parts[4][lanes];
    Lanes::store(parts[0], state.a);
    Lanes::store(parts[1], state.b);
    Lanes::store(parts[2], state.c);
    Lanes::store(parts[3], state.d);
    for (std::size_t lane = 0; lane < count; ++lane)
        for (std::size_t part = 0; part < 4; ++part)
            for (std::size_t byte = 0; byte < 4; ++byte)
                digests[16 * lane + 4 * part + byte] = static_cast<std::uint8_t>(parts[part][lane] >> (8 * byte));
}

}  // namespace utils::x86
