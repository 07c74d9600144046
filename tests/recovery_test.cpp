// The arithmetic and the plan of recovery data; par2cmdline checks the files themselves
// (recovery_interop.py).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "utils/recovery/galois16.h"
#include "utils/recovery/recovery_files.h"

// Every non-zero element has its inverse at the power 65534, and the input slices' constants are the
// powers of 2 whose exponents share no factor with 65535, as every PAR2 reader assumes.
TEST(Galois16, InversesAndInputConstantsAreThoseOfPar2)
{
    for (const std::uint16_t a : {1, 2, 3, 0x100B, 0x8000, 0xFFFF})
        EXPECT_EQ(utils::gf16_multiply(a, utils::gf16_power(a, 65534)), 1) << a;
    EXPECT_EQ(utils::input_slice_constants(6), (std::vector<std::uint16_t>{2, 4, 16, 128, 256, 2048}));
    // x^16 reduces by the generator polynomial 0x1100B.
    EXPECT_EQ(utils::gf16_multiply(0x8000, 2), 0x100B);
}

// Slices of 4 KiB up to 500 of them, then larger ones; at least one recovery slice.
TEST(RecoveryPlan, SlicesFollowTheArchivesSize)
{
    struct Case {
        std::uint64_t bytes;
        unsigned percent;
        std::uint64_t slice_bytes;
        std::uint32_t input_slices;
        std::uint32_t recovery_slices;
    };
    const Case cases[] = {
        {22, 5, 4096, 1, 1},
        {10'000, 5, 4096, 3, 1},
        {2'048'000, 5, 4096, 500, 25},
        {2'048'001, 30, 8192, 251, 76},
        {std::uint64_t{1} << 30, 5, 2'150'400, 500, 25},
    };
    for (const Case& test : cases) {
        const utils::RecoveryPlan plan = utils::plan_recovery(test.bytes, test.percent);
        EXPECT_EQ(plan.slice_bytes, test.slice_bytes) << test.bytes;
        EXPECT_EQ(plan.input_slices, test.input_slices) << test.bytes;
        EXPECT_EQ(plan.recovery_slices, test.recovery_slices) << test.bytes;
    }
    EXPECT_THROW(utils::plan_recovery(1000, 31), std::invalid_argument);
    EXPECT_THROW(utils::plan_recovery(1000, 0), std::invalid_argument);
}
