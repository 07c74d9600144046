// Reading an archive back reads one archive, even when its path is given to another meanwhile, and
// each entry by its own bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "temp_folder.h"
#include "zip_readers.h"
#include "utils/archiving/archive_folder.h"
#include "utils/platform/md5.h"
#include "utils/reading/zip_reading.h"
#include "utils/record/shared_state.h"
#include "utils/record/shown_facts.h"

namespace fs = std::filesystem;
using test_support::TempFolder;

namespace {

struct Silent : utils::ArchivingListener {
    utils::WorkControl control_for(utils::ArchivingStep) override { return {}; }
    void record_made(const utils::ArchiveRecord&) override {}
    void log(const std::string&) override {}
};

void go(const TempFolder& temp)
{
    Silent listener;
    utils::reset_shared_state();
    ASSERT_EQ(utils::archive_folder("ana", temp.shown("proj"), listener), utils::ArchivingOutcome::written);
}

}  // namespace

// GO moves a new archive over the one being checked: the entries and the archive's own MD5 still come
// from the archive whose central directory was read, never from a mix of the two.
TEST(ZipReading, ReadsTheArchiveItOpenedWhenItsPathIsReplaced)
{
    TempFolder temp;
    temp.write("proj/a.txt", "the first archive's a");
    temp.write("proj/b.txt", "the first archive's b");
    go(temp);
    const std::string first_md5 = *utils::get_file_md5(temp.shown("proj.zip"));
    fs::rename(temp.native() / "proj.zip", temp.native() / "first.zip");
    temp.write("proj/a.txt", "the second archive's a, longer than the first's");
    go(temp);
    fs::rename(temp.native() / "proj.zip", temp.native() / "second.zip");
    fs::rename(temp.native() / "first.zip", temp.native() / "proj.zip");

    const utils::ZipReading reading(temp.shown("proj.zip"));
    // Windows refuses to replace the open archive at all (a GO's rename fails until the check ends);
    // elsewhere it is replaced, and the check reads on from the file it opened.
    std::error_code not_replaced;
    fs::rename(temp.native() / "second.zip", temp.native() / "proj.zip", not_replaced);
#ifndef _WIN32
    EXPECT_FALSE(not_replaced) << not_replaced.message();
#endif
    const utils::ArchiveReadBack read_back = reading.digest_entries(true, {});

    EXPECT_EQ(read_back.archive_md5, first_md5);
    ASSERT_EQ(read_back.entries.size(), 2u);
    for (const utils::EntryDigest& entry : read_back.entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.error, "");
        EXPECT_EQ(entry.md5, utils::md5_text(utils::platform::md5_of(entry.name == "a.txt" ? "the first archive's a" : "the first archive's b")));
    }
}

#ifndef _WIN32  // the test's writer, Python's zipfile, runs in the POSIX suites only
// Entries are read in batches, the data of a batch's small entries in one read: each still gets the
// verdict of its own bytes. The archive comes from another writer (Python's zipfile), stored and
// deflated entries taking turns over several batches, one stored entry in the middle with a byte of
// its data changed.
TEST(ZipReading, EachEntryOfABatchIsCheckedByItsOwnBytes)
{
    constexpr int entry_count = 700;
    constexpr int damaged = 301;  // odd: stored
    const auto content = [](int i) { return "entry " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x'); };
    TempFolder temp;
    const fs::path archive = temp.native() / "other.zip";
    const test_support::CommandResult written = test_support::run_command(
        "python3 -c \"import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    for i in range(" + std::to_string(entry_count) + "):\n"
        "        method = zipfile.ZIP_STORED if i % 2 else zipfile.ZIP_DEFLATED\n"
        "        z.writestr(zipfile.ZipInfo('e%04d.txt' % i), 'entry %d' % i + 'x' * (i % 97), compress_type=method)\n"
        "\" " + test_support::quoted(archive));
    ASSERT_EQ(written.exit_code, 0) << written.output;

    // The damaged entry's first data byte, just after its local header's name (zipfile writes no extra).
    const test_support::ZipFacts facts = test_support::read_with_zipfile(archive);
    ASSERT_EQ(facts.entries.size(), static_cast<std::size_t>(entry_count));
    const std::uint64_t data_offset = facts.entries[damaged].header_offset + 30 + facts.entries[damaged].name.size();
    std::string bytes = test_support::read_bytes(archive);
    ASSERT_EQ(bytes.substr(data_offset, 6), "entry ");
    bytes[data_offset] = 'E';
    temp.write("other.zip", bytes);

    const utils::ArchiveReadBack read_back = utils::ZipReading(temp.shown("other.zip")).digest_entries(false, {});
    ASSERT_EQ(read_back.entries.size(), static_cast<std::size_t>(entry_count));
    for (int i = 0; i < entry_count; ++i) {
        const utils::EntryDigest& entry = read_back.entries[static_cast<std::size_t>(i)];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.name, facts.entries[static_cast<std::size_t>(i)].name);
        if (i == damaged) {
            EXPECT_EQ(entry.error, "CRC error");
            continue;
        }
        EXPECT_EQ(entry.error, "");
        EXPECT_EQ(entry.md5, utils::md5_text(utils::platform::md5_of(content(i))));
    }
}
#endif
