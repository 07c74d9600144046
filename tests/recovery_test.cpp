// The arithmetic and the plan of recovery data; par2cmdline checks the files themselves
// (recovery_interop.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "utils/base/shown_paths.h"
#include "utils/recovery/galois16.h"
#include "utils/recovery/galois16_region.h"
#include "utils/platform/md5.h"
#include "utils/platform/processor.h"
#include "utils/recovery/recovery_files.h"
#include "utils/recovery/slice_md5s.h"
#include "temp_folder.h"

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

// Every path this processor has gives each word the field's product, at any alignment and with tails
// shorter than a vector.
TEST(Galois16, EveryMultiplyAddPathGivesTheProductOfEachWord)
{
    std::vector<std::uint8_t> source(4096 + 200);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : source) byte = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 16);
    for (const utils::Gf16Path path : utils::gf16_paths_here())
        for (const std::uint16_t factor : {1, 2, 0x8000, 0x100B, 0xFFFF, 0x1234})
            for (const std::size_t offset : {0, 1, 3})
                for (const std::size_t bytes : {0, 2, 30, 32, 62, 64, 126, 128, 130, 4096 + 190}) {
                    std::vector<std::uint8_t> target(bytes + offset, 0x5A);
                    utils::gf16_multiply_add(factor, source.data() + offset, target.data() + offset, bytes, path);
                    for (std::size_t i = 0; i < bytes; i += 2) {
                        const auto word = static_cast<std::uint16_t>(source[offset + i] | source[offset + i + 1] << 8);
                        const auto expected = static_cast<std::uint16_t>(utils::gf16_multiply(factor, word) ^ 0x5A5A);
                        const auto got = static_cast<std::uint16_t>(target[offset + i] | target[offset + i + 1] << 8);
                        ASSERT_EQ(got, expected) << "path " << static_cast<int>(path) << " factor " << factor
                                                 << " offset " << offset << " bytes " << bytes << " word " << i / 2;
                    }
                }
}

// A build that leaves out a wide kernel (as one for Windows once did, over its stack's alignment)
// still passes every comparison above: the widest kernels the processor has must be among the paths.
TEST(Galois16, ThePathsHereIncludeEveryKernelTheProcessorRuns)
{
    const utils::platform::CpuFeatures& cpu = utils::platform::cpu_features();
    const std::vector<utils::Gf16Path> paths = utils::gf16_paths_here();
    const std::vector<std::size_t> lanes = utils::slice_md5_lanes_here();
    const auto has = [](const auto& list, auto item) { return std::find(list.begin(), list.end(), item) != list.end(); };
#if defined(__x86_64__)
    EXPECT_EQ(has(paths, utils::Gf16Path::ssse3), cpu.ssse3);
    EXPECT_EQ(has(paths, utils::Gf16Path::avx2), cpu.avx2);
    EXPECT_EQ(has(paths, utils::Gf16Path::avx512bw), cpu.avx512bw);
    EXPECT_EQ(has(lanes, std::size_t{8}), cpu.avx2);
    EXPECT_EQ(has(lanes, std::size_t{16}), cpu.avx512f);
#endif
    EXPECT_EQ(paths.front(), utils::Gf16Path::portable);
    EXPECT_EQ(lanes.front(), 1u);
}

// A source multiplied into many targets at once gives each target what its factor alone gives, on
// every path: the multi-target form must not mix up factors and targets or skip a zero factor's target,
// and takes tails shorter than a block (up to 128 bytes) and targets at any alignment.
TEST(Galois16, ManyFactorsAtOnceGiveEachTargetItsOwnProduct)
{
    const std::vector<std::uint16_t> factors{0x1234, 0, 1, 0xFFFF, 2, 0x100B, 0x8000, 7, 0xABCD};
    std::vector<std::uint8_t> source(4096 + 130);
    std::uint32_t state = 777;
    for (std::uint8_t& byte : source) byte = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 16);
    for (const utils::Gf16Path path : utils::gf16_paths_here())
        for (const std::size_t bytes : {std::size_t{2}, std::size_t{30}, std::size_t{64}, std::size_t{126},
                                        std::size_t{130}, std::size_t{256}, source.size()}) {
            // Target i starts i bytes into its buffer.
            std::vector<std::vector<std::uint8_t>> targets;
            std::vector<std::uint8_t*> target_pointers;
            for (std::size_t i = 0; i < factors.size(); ++i) targets.emplace_back(bytes + i, 0x3C);
            for (std::size_t i = 0; i < factors.size(); ++i) target_pointers.push_back(targets[i].data() + i);
            utils::Gf16Factors(factors, path).multiply_add(source.data(), target_pointers.data(), bytes);
            for (std::size_t i = 0; i < factors.size(); ++i) {
                std::vector<std::uint8_t> alone(bytes + i, 0x3C);
                utils::gf16_multiply_add(factors[i], source.data(), alone.data() + i, bytes, utils::Gf16Path::portable);
                ASSERT_EQ(targets[i], alone) << "path " << static_cast<int>(path) << " factor " << factors[i]
                                             << " bytes " << bytes;
            }
        }
}

// Slices hashed side by side get the MD5 each gets alone, in every lane count this processor has
// (8 with AVX2, 16 with AVX-512), whatever their number (one, a partial set of lanes, a full set,
// more than one set) and their length (none, within a block, the end's one block or two, many).
TEST(SliceMd5s, EachSliceGetsItsOwnMd5)
{
    std::uint32_t state = 99;
    for (const std::size_t lanes : utils::slice_md5_lanes_here())
        for (const std::size_t count : {1, 2, 7, 8, 9, 15, 16, 17, 33})
            for (const std::size_t bytes : {0, 1, 55, 56, 63, 64, 100, 119, 120, 4096, 4160}) {
                std::vector<std::string> slices(count, std::string(bytes, '\0'));
                std::vector<const std::uint8_t*> pointers;
                for (std::string& slice : slices) {
                    for (char& byte : slice) byte = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
                    pointers.push_back(reinterpret_cast<const std::uint8_t*>(slice.data()));
                }
                const std::vector<utils::Md5Digest> md5s = utils::slice_md5s(pointers, bytes, lanes);
                ASSERT_EQ(md5s.size(), count);
                for (std::size_t k = 0; k < count; ++k)
                    EXPECT_EQ(md5s[k], utils::platform::md5_of(slices[k]))
                        << lanes << " lanes, " << count << " slices of " << bytes << " bytes, slice " << k;
            }
    EXPECT_EQ(utils::slice_md5_lanes(), utils::slice_md5_lanes_here().back());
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

// Recovery slices made in several passes over the archive, a few held at a time, are the very bytes
// made in one pass; par2cmdline checks the one-pass files (recovery_interop.py).
TEST(RecoveryFiles, PassesOverTheArchiveMakeTheSameFilesAsOnePass)
{
    const test_support::TempFolder folder;
    std::string bytes(300'000, '\0');
    std::uint32_t state = 7;
    for (char& byte : bytes) byte = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
    folder.write("a.zip", bytes);
    const std::string archive = folder.shown("a.zip");

    const auto made = [&](std::uint64_t held_bytes) {
        utils::PreparedRecovery prepared(archive, archive, 30, {}, held_bytes);
        prepared.commit();
        std::vector<std::string> contents;
        for (const std::string& path : prepared.files().paths)
            contents.push_back(test_support::read_bytes(folder.native() / utils::last_component(path)));
        EXPECT_EQ(prepared.files().plan.recovery_slices, 23u);
        return contents;
    };
    const std::vector<std::string> one_pass = made(utils::recovery_bytes_held);
    ASSERT_EQ(one_pass.size(), 2u);
    EXPECT_GT(one_pass[1].size(), 23u * 4096);
    EXPECT_EQ(made(3 * 4096), one_pass);
}

// The names GO takes for an archive's recovery files: its index and volumes in par2cmdline's form, of
// any width, and nothing that only begins or ends like them.
TEST(RecoveryFiles, OnlyTheIndexAndVolumesOfTheArchiveAreItsRecoveryFileNames)
{
    const struct {
        const char* name;
        bool recovery_file;
    } cases[] = {
        {"proj.zip.par2", true},
        {"proj.zip.vol00+01.par2", true},
        {"proj.zip.vol000+123.par2", true},
        {"proj.zip.vol7+2.par2", true},
        {"proj.zip.notes.par2", false},
        {"proj.zip.bak.par2", false},
        {"proj.zip.bak.vol00+02.par2", false},
        {"proj.zip.vol00+.par2", false},
        {"proj.zip.vol+01.par2", false},
        {"proj.zip.vol00-01.par2", false},
        {"proj.zip.vol00+01x.par2", false},
        {"proj.zip.vol00+01.par2.tmp-0123456789abcdef", false},
        {"proj.zip", false},
        {"other.zip.par2", false},
        {"xproj.zip.par2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(utils::is_recovery_file_name(c.name, "proj.zip"), c.recovery_file) << c.name;
    // An archive whose own name ends as an index does.
    EXPECT_FALSE(utils::is_recovery_file_name("a.par2", "a.par2"));
    EXPECT_TRUE(utils::is_recovery_file_name("a.par2.par2", "a.par2"));
}
