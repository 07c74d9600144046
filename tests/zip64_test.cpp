// Archives that need the ZIP64 records: more than 65534 entries, and an entry and offsets past 4 GiB.
// They write a few GiB and take minutes, so they run under the "slow" label.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "temp_folder.h"
#include "utils/archiving/compress_folder.h"
#include "utils/reading/zip_reading.h"
#include "utils/record/shared_state.h"
#include "zip_readers.h"

namespace fs = std::filesystem;
using test_support::expect_readers_pass;
using test_support::TempFolder;
using test_support::ZipFacts;

namespace {

constexpr std::uint64_t four_gib = std::uint64_t{1} << 32;

// The 4 bytes 20 before the end of central directory record, as a little-endian number: the ZIP64 end
// locator's signature when there is one. The end record is the last "PK\5\6" in the archive's tail.
std::uint32_t signature_before_end_record(const fs::path& archive)
{
    const std::uint64_t size = fs::file_size(archive);
    const std::uint64_t tail_size = std::min<std::uint64_t>(size, 22 + 65535 + 20);
    std::ifstream in(archive, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(size - tail_size));
    std::string tail(tail_size, '\0');
    in.read(tail.data(), static_cast<std::streamsize>(tail_size));
    const std::size_t end_record = tail.rfind("PK\5\6");
    if (end_record == std::string::npos || end_record < 20) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data() + end_record - 20);
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// verify's own reader, which checks the end records, the data descriptors and that the entries tile
// the file, finds every entry whole.
void expect_check_reads_whole(const std::string& shown_archive, std::size_t entries)
{
    const utils::ArchiveReadBack read_back = utils::ZipReading(shown_archive).digest_entries(false, {});
    EXPECT_EQ(read_back.entries.size(), entries);
    for (const utils::EntryDigest& entry : read_back.entries) EXPECT_EQ(entry.error, "") << entry.name;
}

class Zip64 : public testing::Test {
protected:
    void TearDown() override { utils::reset_shared_state(); }
    TempFolder temp;
};

TEST_F(Zip64, SeventyThousandEntriesAreReadBackWhole)
{
    constexpr int folders = 70;
    constexpr int files_per_folder = 1000;
    std::set<std::string> expected;
    for (int f = 0; f < folders; ++f) {
        for (int i = 0; i < files_per_folder; ++i) {
            const std::string name = "d" + std::to_string(f) + "/f" + std::to_string(i);
            temp.write("proj/" + name, name);
            expected.insert(name);
        }
    }
    utils::compressFolder(temp.shown("proj"));
    const fs::path archive = temp.native() / "proj.zip";

    EXPECT_EQ(signature_before_end_record(archive), 0x07064b50u);
    const ZipFacts facts = test_support::read_with_zipfile(archive);
    EXPECT_EQ(facts.bad_entry, "");
    std::set<std::string> names;
    for (const auto& entry : facts.entries) {
        names.insert(entry.name);
        if (entry.data != entry.name) ADD_FAILURE() << entry.name << " holds " << entry.data;
    }
    EXPECT_EQ(facts.entries.size(), expected.size());
    EXPECT_EQ(names, expected);
    expect_readers_pass(archive);
    expect_check_reads_whole(temp.shown("proj.zip"), expected.size());
}

TEST_F(Zip64, EntryOverFourGibAndAnEntryPastItAreReadBackWhole)
{
    // Bytes that deflate cannot shrink (an xorshift sequence), so the compressed entry and the offset of
    // the next one pass 4 GiB as well.
    constexpr std::uint64_t big_size = four_gib + (1u << 20);
    std::uint32_t big_crc = 0;
    {
        std::ofstream out(temp.make_folder("proj") / "big.bin", std::ios::binary);
        std::vector<std::uint64_t> piece(1u << 17);  // 1 MiB
        std::uint64_t state = 88172645463325252ull;
        for (std::uint64_t written = 0; written < big_size; written += piece.size() * 8) {
            for (auto& word : piece) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                word = state;
            }
            const auto* bytes = reinterpret_cast<const char*>(piece.data());
            out.write(bytes, static_cast<std::streamsize>(piece.size() * 8));
            big_crc = static_cast<std::uint32_t>(
                crc32_z(big_crc, reinterpret_cast<const Bytef*>(bytes), piece.size() * 8));
        }
        ASSERT_TRUE(out.good());
    }
    // In a subfolder, so the walk reaches it after big.bin.
    temp.write("proj/z/small.txt", "after the big one");

    utils::compressFolder(temp.shown("proj"));
    const fs::path archive = temp.native() / "proj.zip";
    fs::remove(temp.native() / "proj" / "big.bin");  // room for the readers

    const ZipFacts facts = test_support::read_with_zipfile(archive);
    EXPECT_EQ(facts.bad_entry, "");
    ASSERT_EQ(facts.entries.size(), 2u);
    const auto& big = facts.entries[0];
    EXPECT_EQ(big.name, "big.bin");
    EXPECT_EQ(big.file_size, big_size);
    EXPECT_GT(big.compress_size, four_gib);
    EXPECT_EQ(big.crc, big_crc);
    EXPECT_EQ(big.extract_version, 45u);
    const auto& small = facts.entries[1];
    EXPECT_EQ(small.name, "z/small.txt");
    EXPECT_GT(small.header_offset, four_gib);
    EXPECT_EQ(small.data, "after the big one");
    EXPECT_EQ(small.extract_version, 45u);
    EXPECT_EQ(signature_before_end_record(archive), 0x07064b50u);
    expect_readers_pass(archive);
    expect_check_reads_whole(temp.shown("proj.zip"), 2);
}

}  // namespace
