#pragma once
// The vector kernels of recovery data, one source per instruction set, each compiled with that set's
// flags (src/utils/CMakeLists.txt). Call one only when platform::cpu_features() says the processor has
// its instructions; the choice is made once, in galois16_region.cpp and slice_md5s.cpp.
// These sources include nothing that defines inline code of its own (no standard containers): an
// inline function compiled with AVX2 in one of them could be the copy the linker keeps for everyone.

#include <cstddef>
#include <cstdint>

#include "utils/recovery/galois16_tables.h"

namespace utils::x86 {

// GF(2^16): target ^= the tables' factor × source, word by word, over bytes of each (a last odd byte
// is left); and the same for count factors into a target each, every block of the source loaded once
// for all of them.
struct Gf16Kernel {
    void (*one)(const Gf16Tables& tables, const std::uint8_t* source, std::uint8_t* target, std::size_t bytes);
    void (*many)(const Gf16Tables* tables, std::size_t count, const std::uint8_t* source, std::uint8_t* const* targets,
                 std::size_t bytes);
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARNWICK_X86_KERNELS 1

extern const Gf16Kernel gf16_ssse3;        // SSSE3: 16-byte shuffles
extern const Gf16Kernel gf16_avx2;         // AVX2: 32-byte shuffles
extern const Gf16Kernel gf16_avx512bw;     // AVX-512BW: 64-byte shuffles
extern const Gf16Kernel gf16_avx512_gfni;  // AVX-512BW and GFNI: 64-byte bit-matrix transforms

// MD5s of up to lanes slices of one length side by side, slice k's 16 bytes at digests + 16 k;
// 1 <= count <= lanes, any length.
void md5_lanes_avx2(const std::uint8_t* const* slices, std::size_t count, std::size_t bytes, std::uint8_t* digests);
constexpr std::size_t md5_lanes_avx2_count = 8;
void md5_lanes_avx512(const std::uint8_t* const* slices, std::size_t count, std::size_t bytes, std::uint8_t* digests);
constexpr std::size_t md5_lanes_avx512_count = 16;

#endif

}  // namespace utils::x86
