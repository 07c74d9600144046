#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "recording_table.h"
#include "temp_folder.h"
#include "utils/base/errors.h"
#include "utils/listing/folder_listing.h"
#include "utils/record/shared_state.h"
#include "utils/record/shown_facts.h"
#include "utils/walk/folder_files.h"
#include "utils/walk/folder_walk.h"

namespace fs = std::filesystem;
using test_support::file_system_order;
using test_support::RecordingTable;
using test_support::TempFolder;
using utils::FileRow;

namespace {

class FolderListing : public testing::Test {
protected:
    void SetUp() override { utils::reset_shared_state(); }
    void TearDown() override { utils::reset_shared_state(); }
    TempFolder folder;
    RecordingTable table;
};

}  // namespace

TEST_F(FolderListing, RowsOfNestedFoldersNewestOnTop)
{
    folder.write("proj/a.txt", "a");
    folder.write("proj/sub/b.txt", "bb");
    utils::get_file_info(folder.shown("proj"), table, "ana");

    // Whichever of a.txt and sub the file system gives first is listed first, so it ends up lower.
    const bool a_first = file_system_order(folder.native() / "proj").front() == "a.txt";
    const FileRow a_row{"a.txt", "proj\\a.txt", "1Byte", "0cc175b9c0f1b6a831c399e269772661"};
    const FileRow b_row{"b.txt", "proj\\sub\\b.txt", "2Byte", "21ad0bd836b90d08f4cf640b4c298e7c"};
    const std::vector<FileRow> expected = a_first ? std::vector{b_row, a_row} : std::vector{a_row, b_row};
    EXPECT_EQ(table.rows, expected);
    EXPECT_EQ(utils::folder_names, (std::vector<std::string>{"proj", "sub"}));
}

TEST_F(FolderListing, TemporaryNamesStayOutOfTheTable)
{
    for (const char* name : {"~$report.docx", "data.tmp", "a.tmp.bak", "x.TMP", "tmp.txt", "old~/in.txt", "old~/b~.txt"})
        folder.write(std::string("proj/") + name, "x");
    utils::get_file_info(folder.shown("proj"), table, "ana");

    std::vector<std::string> names = table.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.txt", "tmp.txt", "x.TMP"}));
}

TEST_F(FolderListing, EmptyFoldersAddNoRows)
{
    folder.make_folder("proj/empty/deeper");
    folder.write("proj/only/sub/c.txt", "c");
    utils::get_file_info(folder.shown("proj"), table, "ana");
    EXPECT_EQ(table.names(), std::vector<std::string>{"c.txt"});
}

TEST_F(FolderListing, SecondPickStacksOnTopWithTheFirstAnchor)
{
    folder.write("first/a.txt", "a");
    folder.write("second/b.txt", "b");
    utils::get_file_info(folder.shown("first"), table, "ana");
    utils::get_file_info(folder.shown("second"), table, "ana");

    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0][0], "b.txt");
    // "first" does not occur in the second folder's paths: no relative path.
    EXPECT_EQ(table.rows[0][1], std::nullopt);
    EXPECT_EQ(table.rows[1][1], "first\\a.txt");
    EXPECT_EQ(utils::folder_names.front(), "first");
}

// Making links needs a right that Windows users rarely hold.
#ifndef _WIN32
TEST_F(FolderListing, LinkCyclesAreNotFollowed)
{
    folder.write("proj/a.txt", "a");
    fs::create_directory_symlink(folder.native() / "proj", folder.native() / "proj" / "loop");
    fs::create_symlink(folder.native() / "proj" / "a.txt", folder.native() / "proj" / "link.txt");
    utils::get_file_info(folder.shown("proj"), table, "ana");

    std::vector<std::string> names = table.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "link.txt"}));
}

// The size shown is that of the bytes hashed, not what the folder's entry said: here a file whose entry
// says 0 bytes (as /proc files do, and as a stale directory entry can on Windows) yet reads whole.
TEST_F(FolderListing, TheSizeShownIsThatOfTheBytesHashed)
{
    fs::create_symlink("/proc/version", folder.make_folder("proj") / "version");
    const std::string bytes = test_support::read_bytes("/proc/version");
    ASSERT_GT(bytes.size(), 0u);
    utils::get_file_info(folder.shown("proj"), table, "ana");

    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0][2], utils::size_text(bytes.size()));
    EXPECT_EQ(table.rows[0][3], utils::get_file_md5(folder.write("copy", bytes).string()));
}
#endif

TEST_F(FolderListing, ManyFilesKeepTheWalkOrder)
{
    for (int i = 0; i < 300; ++i)
        folder.write("proj/f" + std::to_string(i), std::string(static_cast<std::size_t>((i * 7919) % 200000), 'x'));
    std::vector<std::string> expected = file_system_order(folder.native() / "proj");
    std::reverse(expected.begin(), expected.end());
    utils::get_file_info(folder.shown("proj"), table, "ana");
    EXPECT_EQ(table.names(), expected);
}

// A large folder's lookups are shared out among threads, in runs between its subfolders and in parts
// of a run: the rows still follow the walk, each subfolder where it stands among its siblings, and
// entries that are not regular files (a FIFO, a link to a folder, a link to nothing) are passed over
// wherever they fall, while a link to a file is shown with that file's MD5.
TEST_F(FolderListing, LookupsSharedOutKeepTheWalkOrder)
{
    for (int i = 0; i < 700; ++i)
        folder.write("proj/f" + std::to_string(i), std::string(static_cast<std::size_t>(i % 50), 'x'));
    for (int d = 0; d < 6; ++d)
        for (int i = 0; i < d * 3; ++i) folder.write("proj/d" + std::to_string(d) + "/g" + std::to_string(i), "g");
    const fs::path proj = folder.native() / "proj";
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((proj / "fifo").c_str(), 0600), 0);
    fs::create_directory_symlink(proj / "d1", proj / "to_folder");
    fs::create_symlink(proj / "f49", proj / "to_file");
    fs::create_symlink(proj / "nowhere", proj / "dangling");
#endif
    // The walk's order, found here by the standard library's own listing.
    std::vector<std::string> expected;
    std::function<void(const fs::path&, const std::string&)> walk;
    walk = [&](const fs::path& at, const std::string& shown) {
        for (const std::string& name : file_system_order(at)) {
            std::error_code error;
            if (fs::is_directory(fs::symlink_status(at / name))) walk(at / name, shown + "\\" + name);
            else if (fs::is_regular_file(fs::status(at / name, error))) expected.push_back(shown + "\\" + name);
        }
    };
    walk(proj, "proj");
    std::reverse(expected.begin(), expected.end());

    utils::get_file_info(folder.shown("proj"), table, "ana");
    std::vector<std::string> shown;
    for (const FileRow& row : table.rows) shown.push_back(row[1].value_or("?"));
    EXPECT_EQ(shown, expected);
#ifndef _WIN32
    const auto row_of = [&](const std::string& relative) {
        const auto is_row = [&](const FileRow& row) { return row[1] == relative; };
        return *std::find_if(table.rows.begin(), table.rows.end(), is_row);
    };
    EXPECT_EQ(row_of("proj\\to_file")[3], row_of("proj\\f49")[3]);
#endif
}

TEST_F(FolderListing, AMissingFolderFails)
{
    EXPECT_THROW(utils::get_file_info(folder.shown("nowhere"), table, "ana"), utils::FileError);
}

// A walk of a large tree stops where it is asked to, before it has found everything: before its first
// folder, or after it. The listing and GO's walk pass the stop on at once, with nothing listed.
TEST_F(FolderListing, AWalkStopsWhereItIsAsked)
{
    for (int f = 0; f < 40; ++f)
        for (int i = 0; i < 3; ++i) folder.write("proj/d" + std::to_string(f) + "/" + std::to_string(i) + ".txt", "x");
    const std::string proj = folder.shown("proj");

    int visits = 0;
    const auto count_visit = [&](const utils::WalkedFolder&) { ++visits; };
    EXPECT_THROW(utils::walk_folder(proj, count_visit, {{}, [] { return true; }}), utils::Cancelled);
    EXPECT_EQ(visits, 0);
    EXPECT_THROW(utils::walk_folder(proj, count_visit, {{}, [&] { return visits >= 1; }}), utils::Cancelled);
    EXPECT_EQ(visits, 1);

    // Stopped on the walk's second report of what it has found so far.
    const auto after_reports = [](int& reports) {
        return utils::WorkControl{[&](const utils::Progress& progress) { reports += progress.finding_files; },
                                  [&] { return reports >= 2; }};
    };
    int found_reports = 0;
    EXPECT_THROW(utils::folder_files(proj, {}, after_reports(found_reports)), utils::Cancelled);
    EXPECT_EQ(found_reports, 2);
    int listing_reports = 0;
    EXPECT_THROW(utils::get_file_info(proj, table, "ana", after_reports(listing_reports)), utils::Cancelled);
    EXPECT_EQ(listing_reports, 2);
    EXPECT_TRUE(table.rows.empty());
}
