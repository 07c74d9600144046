#pragma once
// Arithmetic in GF(2^16) as PAR2 2.0 defines it: the generator polynomial x^16 + x^12 + x^3 + x + 1,
// data read as little-endian 16-bit words. Recovery data is the Reed-Solomon code over this field.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace utils {

std::uint16_t gf16_multiply(std::uint16_t a, std::uint16_t b) noexcept;
std::uint16_t gf16_power(std::uint16_t base, std::uint32_t exponent) noexcept;

// The constants of the first count input slices, in the order of the recovery set's slices: 2^n for
// each n whose greatest common divisor with 65535 is 1, in increasing n (2, 4, 16, 128, 256, …).
std::vector<std::uint16_t> input_slice_constants(std::size_t count);

}  // namespace utils
