// Recovery data made band by band, when its recovery slices do not fit in memory: the same files as
// one pass makes, which par2cmdline verifies and repairs with, from two reads of the archive at most.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "utils/base/errors.h"
#include "utils/platform/md5.h"
#include "utils/platform/paths.h"
#include "utils/recovery/recovery_bands.h"
#include "utils/recovery/recovery_files.h"
#include "utils/recovery/recovery_stream.h"
#include "zip_readers.h"

namespace {

std::string noise(std::size_t bytes, std::uint32_t seed)
{
    std::string out(bytes, '\0');
    for (char& byte : out) byte = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return out;
}

// The recovery files' bytes, index then volume, put in place by a run held to held_bytes.
std::vector<std::string> made_with(const std::string& archive, unsigned percent, std::uint64_t held_bytes)
{
    utils::PreparedRecovery prepared(archive, archive, percent, {}, held_bytes);
    prepared.commit();
    std::vector<std::string> contents;
    for (const std::string& path : prepared.files().paths)
        contents.push_back(test_support::read_bytes(utils::platform::native_path(path)));
    return contents;
}

// The bytes this process has read through system calls so far, from the page cache or the disk.
std::uint64_t bytes_read_by_process()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

struct BandCase {
    const char* what;
    std::size_t bytes;
    unsigned percent;
    std::uint64_t band_bytes;  // the band asked for, through the memory allowed
};

}  // namespace

// The band's width fits the allowed memory, in whole 64 bytes, never below 4 KiB nor past a slice.
TEST(RecoveryBands, BandsFitTheMemoryAllowed)
{
    struct Case {
        std::uint64_t slice_bytes;
        std::uint32_t count;
        std::uint64_t held_bytes;
        std::uint64_t band_bytes;
    };
    const Case cases[] = {
        {8'589'312, 150, utils::recovery_bytes_held, 1'789'568},  // 4 GiB at 30 %: 5 bands
        {268'439'552, 25, utils::recovery_bytes_held, 10'737'408},  // 128 GiB at 5 %: 25 bands
        {24'576, 147, 147 * 5000, 4992},
        {4096, 23, 3 * 4096, 4096},
        {8192, 4, 1, 4096},
        {8192, 1, std::uint64_t{1} << 30, 8192},
    };
    for (const Case& test : cases)
        EXPECT_EQ(utils::recovery_band_bytes(test.slice_bytes, test.count, test.held_bytes), test.band_bytes)
            << test.slice_bytes << " × " << test.count;
}

// Bands that do not divide the slice, groups of input slices that do not divide the slices, the last
// slice cut short or whole, fewer recovery slices than lanes: the very bytes of one pass, which
// par2cmdline finds complete and repairs the archive with after damage within the redundancy.
TEST(RecoveryBands, BandPassMakesTheFilesOfOnePass)
{
    const BandCase cases[] = {
        {"92 recovery slices of 8 KiB in bands of 4992 bytes", 2'500'123, 30, 4992},
        {"30 recovery slices of 8 KiB, the last slice whole", 2'457'600, 10, 4096},
        {"4 recovery slices, fewer than the lanes", 3'000'000, 1, 4096},
    };
    for (const BandCase& test : cases) {
        SCOPED_TRACE(test.what);
        const test_support::TempFolder folder;
        const std::string original = noise(test.bytes, static_cast<std::uint32_t>(test.bytes));
        folder.write("a.zip", original);
        const std::string archive = folder.shown("a.zip");
        const utils::RecoveryPlan plan = utils::plan_recovery(test.bytes, test.percent);
        ASSERT_GT(plan.recovery_slices * plan.slice_bytes, plan.recovery_slices * test.band_bytes);

        const std::vector<std::string> one_pass = made_with(archive, test.percent, utils::recovery_bytes_held);
        const std::vector<std::string> in_bands = made_with(archive, test.percent, plan.recovery_slices * test.band_bytes);
        ASSERT_EQ(in_bands.size(), 2u);
        EXPECT_GT(in_bands[1].size(), plan.recovery_slices * plan.slice_bytes);
        EXPECT_TRUE(in_bands == one_pass);

        const std::string index = test_support::quoted(folder.native() / "a.zip.par2");
        // One thread: par2cmdline's threads spin while they wait, for seconds on a file this small.
        const test_support::CommandResult verify = test_support::run_command("par2 verify -q -t1 " + index);
        EXPECT_EQ(verify.exit_code, 0) << verify.output;
        {
            // A byte changed in as many slices as there are recovery slices, spread over the archive.
            std::fstream damaged(folder.native() / "a.zip", std::ios::in | std::ios::out | std::ios::binary);
            for (std::uint32_t k = 0; k < plan.recovery_slices; ++k) {
                damaged.seekp(static_cast<std::streamoff>(k * (plan.input_slices / plan.recovery_slices) * plan.slice_bytes + 100));
                damaged.put('\x5A' ^ original[k * (plan.input_slices / plan.recovery_slices) * plan.slice_bytes + 100]);
            }
        }
        const test_support::CommandResult repair = test_support::run_command("par2 repair -q -t1 " + index);
        EXPECT_EQ(repair.exit_code, 0) << repair.output;
        EXPECT_TRUE(test_support::read_bytes(folder.native() / "a.zip") == original);
    }
}

// GO's stream holds some recovery slices; the others come from one band pass over its finished file,
// read once, and the files are those of one pass.
TEST(RecoveryBands, StreamAndBandPassMakeTheFilesOfOnePass)
{
    const test_support::TempFolder folder;
    const std::string bytes = noise(3'000'000, 5);
    folder.write("a.zip", bytes);
    const std::string archive = folder.shown("a.zip");
    const std::vector<std::string> one_pass = made_with(archive, 30, utils::recovery_bytes_held);

    const utils::RecoveryPlan plan = utils::plan_recovery(bytes.size(), 30);
    utils::RecoveryStream stream(plan.slice_bytes, 0, 7, utils::StreamHashing::slices);
    stream.add(bytes);
    const std::uint64_t read_before = bytes_read_by_process();
    utils::PreparedRecovery prepared(stream, utils::platform::md5_of(bytes), archive, archive, 30);
    const std::uint64_t read = bytes_read_by_process() - read_before;
    prepared.commit();
    std::vector<std::string> contents;
    for (const std::string& path : prepared.files().paths)
        contents.push_back(test_support::read_bytes(utils::platform::native_path(path)));
    EXPECT_TRUE(contents == one_pass);
    if (read_before > 0) {
        EXPECT_LE(read, bytes.size() + (64u << 10));
    }
}

// However many recovery slices, the band pass reads the archive twice at most: band by band, and in
// order for its MD5; passes of as many recovery slices as fit in memory would read it 147 times here.
TEST(RecoveryBands, BandPassReadsTheArchiveTwiceAtMost)
{
    if (bytes_read_by_process() == 0) GTEST_SKIP() << "no /proc/self/io here";
    const test_support::TempFolder folder;
    const std::size_t bytes = 10'000'123;
    folder.write("a.zip", noise(bytes, 11));
    const std::string archive = folder.shown("a.zip");
    const utils::RecoveryPlan plan = utils::plan_recovery(bytes, 30);
    ASSERT_EQ(plan.recovery_slices, 147u);

    const std::uint64_t before = bytes_read_by_process();
    utils::PreparedRecovery prepared(archive, archive, 30, {}, plan.slice_bytes);
    const std::uint64_t read = bytes_read_by_process() - before;
    EXPECT_GE(read, bytes);
    EXPECT_LE(read, 2 * bytes + (64u << 10));
}

// A band pass that fails or is stopped leaves nothing beside the archive: an archive cut short while
// it is read, a cancel.
TEST(RecoveryBands, BandPassCutShortOrCancelledLeavesNothing)
{
    enum class Fault { cut_short, cancelled };
    for (const Fault fault : {Fault::cut_short, Fault::cancelled}) {
        SCOPED_TRACE(fault == Fault::cut_short ? "cut short" : "cancelled");
        const test_support::TempFolder folder;
        const std::size_t bytes = 10'000'123;
        folder.write("a.zip", noise(bytes, 13));
        const std::string archive = folder.shown("a.zip");
        bool faulted = false;
        utils::WorkControl control;
        control.report = [&](const utils::Progress& progress) {
            EXPECT_EQ(progress.bytes_total, 2 * bytes);
            if (faulted || fault != Fault::cut_short) return;
            std::filesystem::resize_file(folder.native() / "a.zip", bytes / 2);
            faulted = true;
        };
        control.cancel_requested = [&] {
            if (fault == Fault::cancelled) faulted = true;
            return fault == Fault::cancelled;
        };
        try {
            utils::PreparedRecovery prepared(archive, archive, 30, control, 4096);
            ADD_FAILURE() << "made recovery data";
        } catch (const utils::FileError& error) {
            EXPECT_EQ(fault, Fault::cut_short);
            EXPECT_EQ(error.cause(), "it changed while it was read");
            EXPECT_EQ(error.path(), archive);
        } catch (const utils::Cancelled&) {
            EXPECT_EQ(fault, Fault::cancelled);
        }
        EXPECT_TRUE(faulted);
        EXPECT_EQ(test_support::names_in(folder.native()), std::set<std::string>{"a.zip"});
    }
}
