/*
 * Multiplies and raises to powers in GF(2^16) by adding or scaling logarithms and looking the
 * result up again. One pair of tables, built on first use, serves all the functions. Zero has no
 * logarithm, so it is dealt with before any lookup.
 */
#include "utils/recovery/galois16.h"

#include <array>
#include <numeric>

namespace utils {

namespace {

constexpr std::uint32_t field_order = 65535;  // of the multiplicative group
constexpr std::uint32_t generator_polynomial = 0x1100B;

struct Tables {
    std::array<std::uint16_t, field_order + 1> log{};
    std::array<std::uint16_t, 2 * field_order> antilog{};  // doubled, so that a sum of logs needs no modulo

    Tables()
    {
        std::uint32_t value = 1;
        for (std::uint32_t power = 0; power < field_order; ++power) {
            antilog[power] = antilog[power + field_order] = static_cast<std::uint16_t>(value);
            log[value] = static_cast<std::uint16_t>(power);
            value <<= 1;
            // Doubling 0x8000 gives 0x10000; the exclusive or clears that bit and leaves 0x100B,
            // which fits 16 bits again.
            if (value & 0x10000) value ^= generator_polynomial;
        }
    }
};

const Tables& tables()
{
    static const Tables built;
    return built;
}

}  // namespace

std::uint16_t gf16_multiply(std::uint16_t a, std::uint16_t b) noexcept
{
    if (a == 0 || b == 0) return 0;
    const Tables& t = tables();
    return t.antilog[std::uint32_t{t.log[a]} + t.log[b]];
}

std::uint16_t gf16_power(std::uint16_t base, std::uint32_t exponent) noexcept
{
    if (exponent == 0) return 1;
    if (base == 0) return 0;
    const Tables& t = tables();
    // The product is taken in 64 bits so that it cannot overflow; logs may be reduced modulo 65535
    // because the powers repeat after that many.
    return t.antilog[static_cast<std::uint32_t>(std::uint64_t{t.log[base]} * exponent % field_order)];
}

std::vector<std::uint16_t> input_slice_constants(std::size_t count)
{
    std::vector<std::uint16_t> constants;
    constants.reserve(count);
    // 65535 is 3 × 5 × 17 × 257, so n = 3, 5 and 6 are skipped. Only 32,768 values of n pass, and
    // a larger count gets just those.
    for (std::uint32_t n = 1; constants.size() < count && n < field_order; ++n)
        if (std::gcd(n, field_order) == 1) constants.push_back(tables().antilog[n]);
    return constants;
}

}  // namespace utils
