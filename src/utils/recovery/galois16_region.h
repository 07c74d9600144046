#pragma once
// The bulk of making and using recovery data: a slice multiplied by a constant of GF(2^16) and added
// into another, word by word. On x86-64 processors with SSSE3, AVX2 or AVX-512BW a word's product is
// looked up by its four nibbles with byte shuffles, 16 to 64 words at once, or with GFNI computed by
// bit-matrix transforms of its two bytes; elsewhere two tables of 256 make each word two lookups.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "utils/recovery/galois16_tables.h"

namespace utils {

namespace x86 {
struct Gf16Kernel;
}

enum class Gf16Path { portable, ssse3, avx2, avx512bw, avx512_gfni };

// The paths this processor can run, the fastest last.
std::vector<Gf16Path> gf16_paths_here();

// target ^= factor × source, word by word (little-endian), over bytes (an even count) of each, by the
// fastest path here or by the one given, which must be one of gf16_paths_here().
void gf16_multiply_add(std::uint16_t factor, const std::uint8_t* source, std::uint8_t* target, std::size_t bytes);
void gf16_multiply_add(std::uint16_t factor, const std::uint8_t* source, std::uint8_t* target, std::size_t bytes,
                       Gf16Path path);

// One source multiplied by each of a fixed list of factors and added into a target per factor: the
// shape of making recovery slices, where every band of the input feeds every recovery slice. The
// factors' lookup tables are made once, when the list is, not on every call, and each block of the
// source is loaded and split into its bytes' nibbles once for all the factors.
class Gf16Factors {
public:
    explicit Gf16Factors(std::vector<std::uint16_t> factors);
    Gf16Factors(std::vector<std::uint16_t> factors, Gf16Path path);

    std::size_t size() const { return factors_.size(); }

    // targets[i] ^= factor i × source, for every factor, over bytes (an even count) of each.
    void multiply_add(const std::uint8_t* source, std::uint8_t* const* targets, std::size_t bytes) const;

private:
    std::vector<std::uint16_t> factors_;
    Gf16Path path_;
    const x86::Gf16Kernel* kernel_;            // none on the portable path
    std::vector<Gf16Tables> tables_;           // each factor's, for the vector kernels
    std::vector<Gf16ByteTables> byte_tables_;  // each factor's, on the portable path
};

}  // namespace utils
