// Reading an archive back reads one archive, even when its path is given to another meanwhile.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "temp_folder.h"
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
