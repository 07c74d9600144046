// Solving for damaged slices: the inverse of the equations' matrix, and a file rebuilt from its
// recovery set; par2cmdline repairs with our files and we with its (recovery_interop.py).

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "utils/platform/file_io.h"
#include "utils/platform/md5.h"
#include "utils/recovery/galois16.h"
#include "utils/recovery/par2_reading.h"
#include "utils/recovery/recovery_files.h"
#include "utils/recovery/slice_repair.h"
#include "temp_folder.h"

namespace {

std::vector<std::uint16_t> product(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b,
                                   std::size_t size)
{
    std::vector<std::uint16_t> result(size * size, 0);
    for (std::size_t i = 0; i < size; ++i)
        for (std::size_t j = 0; j < size; ++j)
            for (std::size_t k = 0; k < size; ++k)
                result[i * size + j] ^= utils::gf16_multiply(a[i * size + k], b[k * size + j]);
    return result;
}

std::vector<std::uint16_t> identity(std::size_t size)
{
    std::vector<std::uint16_t> result(size * size, 0);
    for (std::size_t i = 0; i < size; ++i) result[i * size + i] = 1;
    return result;
}

std::string random_bytes(std::size_t size, std::uint32_t state)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
    return bytes;
}

// original written as a.zip in folder with recovery data of 30 %, and the set read back from it.
utils::RecoverySet protected_archive(const test_support::TempFolder& folder, const std::string& original)
{
    folder.write("a.zip", original);
    const std::string archive = folder.shown("a.zip");
    utils::PreparedRecovery prepared(archive, archive, 30);
    prepared.commit();
    std::optional<utils::RecoverySet> set = utils::read_recovery_set(archive);
    if (!set) throw std::runtime_error("no recovery set was read back for " + archive);
    return std::move(*set);
}

}  // namespace

// Random matrices (invertible but for a chance of 1 in 65,536 each) give the identity with their
// inverse on either side, those whose first rows start with zeros (a pivot from further down) too.
TEST(InvertedMatrix, TimesTheMatrixGivesTheIdentity)
{
    std::uint32_t state = 2024;
    const auto next = [&] { return static_cast<std::uint16_t>((state = state * 1103515245 + 12345) >> 16); };
    for (const std::size_t size : {1, 2, 3, 7, 16, 33})
        for (const bool zeros_on_top : {false, true}) {
            std::vector<std::uint16_t> matrix(size * size);
            for (std::uint16_t& value : matrix) value = next();
            if (zeros_on_top)
                for (std::size_t row = 0; row + 1 < size; ++row) matrix[row * size] = 0;
            const std::vector<std::uint16_t> inverse = utils::inverted_matrix(matrix, size);
            EXPECT_EQ(product(matrix, inverse, size), identity(size)) << size << " " << zeros_on_top;
            EXPECT_EQ(product(inverse, matrix, size), identity(size)) << size << " " << zeros_on_top;
        }
}

// A matrix with no inverse is refused, not given a wrong one: a row that is a multiple of another, a
// column of zeros, a zero.
TEST(InvertedMatrix, ASingularMatrixIsRefused)
{
    const std::uint16_t c = 0x1234;
    const std::vector<std::vector<std::uint16_t>> singular = {
        {0},
        {5, 7, utils::gf16_multiply(c, 5), utils::gf16_multiply(c, 7)},
        {1, 0, 2, 3, 0, 4, 5, 0, 6},
        {1, 2, 3, 4, 5, 6, 1 ^ 4, 2 ^ 5, 3 ^ 6},
    };
    for (const std::vector<std::uint16_t>& matrix : singular) {
        const std::size_t size = matrix.size() == 1 ? 1 : matrix.size() == 4 ? 2 : 3;
        EXPECT_THROW(utils::inverted_matrix(matrix, size), std::runtime_error) << size;
    }
}

// An archive of 11 slices (the last one partial) with 4 recovery slices, damaged in several ways,
// rebuilt: the bytes are the archive's again, and the MD5 the rebuild gives is theirs.
TEST(RebuildFile, KnownDamageGivesBackTheBytes)
{
    const test_support::TempFolder folder;
    const std::string original = random_bytes(10 * 4096 + 1000, 11);
    const utils::RecoverySet set = protected_archive(folder, original);
    ASSERT_EQ(set.description.slices.size(), 11u);
    ASSERT_EQ(set.slices.size(), 4u);
    const utils::Md5Digest original_md5 = utils::platform::md5_of(original);

    struct Case {
        const char* what;
        std::vector<std::size_t> spoiled_at;  // bytes flipped
        std::size_t cut_to;                   // the damaged file's length
        std::vector<std::uint32_t> damaged;
    };
    const Case cases[] = {
        {"nothing damaged", {}, original.size(), {}},
        {"the first and a middle slice", {0, 5 * 4096 + 17}, original.size(), {0, 5}},
        {"the partial last slice and its neighbour", {9 * 4096, 10 * 4096 + 999}, original.size(), {9, 10}},
        {"four slices, as many as recovery slices", {100, 3 * 4096, 4 * 4096 + 4095, 8 * 4096 + 1}, original.size(), {0, 3, 4, 8}},
        {"cut short in the tenth slice", {}, 9 * 4096 + 10, {9, 10}},
    };
    for (const Case& test : cases) {
        std::string damaged_bytes = original.substr(0, test.cut_to);
        for (const std::size_t at : test.spoiled_at) damaged_bytes[at] = static_cast<char>(damaged_bytes[at] ^ 0x5A);
        folder.write("damaged.zip", damaged_bytes);
        const utils::platform::InputFile damaged(folder.shown("damaged.zip"));
        ASSERT_EQ(utils::damaged_slices(damaged, set.description), test.damaged) << test.what;
        utils::Md5Digest written{};
        {
            utils::platform::OutputFile rebuilt(folder.shown("rebuilt.zip"));
            written = utils::rebuild_file(&damaged, set, test.damaged, rebuilt);
            rebuilt.close();
        }
        EXPECT_EQ(test_support::read_bytes(folder.native() / "rebuilt.zip"), original) << test.what;
        EXPECT_EQ(written, original_md5) << test.what;
    }
}

// Without the file every slice is damaged: a one-slice archive comes back from its recovery slice alone.
TEST(RebuildFile, AMissingFileComesBackFromItsRecoverySlices)
{
    const test_support::TempFolder folder;
    const std::string original = random_bytes(3000, 5);
    const utils::RecoverySet set = protected_archive(folder, original);
    {
        utils::platform::OutputFile rebuilt(folder.shown("rebuilt.zip"));
        EXPECT_EQ(utils::rebuild_file(nullptr, set, {0}, rebuilt), utils::platform::md5_of(original));
        rebuilt.close();
    }
    EXPECT_EQ(test_support::read_bytes(folder.native() / "rebuilt.zip"), original);
    utils::platform::OutputFile unused(folder.shown("unused.zip"));
    EXPECT_THROW(utils::rebuild_file(nullptr, set, {0, 1}, unused), std::runtime_error);
}
