#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "temp_folder.h"
#include "utils/errors.h"
#include "utils/manifest.h"
#include "utils/shared_state.h"

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::TempFolder;

TEST(ParentPart, OfFoldersRootsAndBareNames)
{
    const struct {
        const char* path;
        const char* parent;
    } cases[] = {
        {R"(D:\data\proj)", R"(D:\data)"},
        {R"(D:\data)", R"(D:\)"},
        {R"(D:\)", R"(D:\)"},
        {"proj", ""},
        {R"(\home\ana\proj)", R"(\home\ana)"},
        {R"(\proj)", R"(\)"},
        {R"(\\server\share\proj)", R"(\\server\share\)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(utils::parent_part(c.path), c.parent);
    }
}

TEST(StarredPath, BothForms)
{
    const struct {
        const char* file;
        const char* folder_parent;
        const char* starred;
    } folder_cases[] = {
        {R"(D:\data\proj\a.txt)", R"(D:\data)", R"(*\proj\a.txt)"},
        {R"(D:\data\proj\sub\b.txt)", R"(D:\data)", R"(*\proj\sub\b.txt)"},
        {R"(D:\x\y.txt)", R"(D:\)", R"(*x\y.txt)"},
        {R"(proj\a.txt)", "", R"(*\proj\a.txt)"},
        // Only the leading parent is replaced, not a later repeat of the same text.
        {R"(\home\a\proj\home\a\f)", R"(\home\a)", R"(*\proj\home\a\f)"},
    };
    for (const auto& c : folder_cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(utils::starred_folder_file(c.file, c.folder_parent), c.starred);
    }
    for (const char* single : {R"(D:\data\proj.zip)", R"(D:\proj.zip)", "proj.zip"}) {
        SCOPED_TRACE(single);
        EXPECT_EQ(utils::starred_single_file(single), "*proj.zip");
    }
}

class Manifests : public testing::Test {
protected:
    void SetUp() override { utils::reset_shared_state(); }
    void TearDown() override { utils::reset_shared_state(); }
    TempFolder folder;
};

TEST_F(Manifests, LinesFollowTheWalkAndAccumulate)
{
    folder.write("proj/a.txt", "a");
    folder.write("proj/~$lock.tmp", "b");
    folder.write("proj/sub/c.txt", "c");
    const std::string proj = folder.shown("proj");
    const std::string star = "*" + proj.substr(utils::parent_part(proj).size());  // "*\proj"

    const std::vector<std::string>& lines = utils::create_md5_info(proj);
    ASSERT_EQ(lines.size(), 3u);
    // The top folder's files (in file-system order) come before the subfolder's.
    std::vector<std::string> top(lines.begin(), lines.begin() + 2);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"0cc175b9c0f1b6a831c399e269772661 " + star + "\\a.txt",
                                             "92eb5ffee6ae2fec3ad71c777531578f " + star + "\\~$lock.tmp"}));
    EXPECT_EQ(lines[2], "4a8a08f09d37b73795649038408b5f33 " + star + "\\sub\\c.txt");

    const std::vector<std::string> first(lines);
    utils::create_md5_info(proj);
    std::vector<std::string> twice(first);
    twice.insert(twice.end(), first.begin(), first.end());
    EXPECT_EQ(utils::md5s, twice);
}

TEST_F(Manifests, AMissingFolderGivesNoLines)
{
    EXPECT_TRUE(utils::create_md5_info(folder.shown("nowhere")).empty());
}

#ifndef _WIN32
TEST_F(Manifests, ASpecialFileEndsTheWalkWithoutBlocking)
{
    folder.write("proj/sub/a.txt", "a");
    ASSERT_EQ(::mkfifo((folder.native() / "proj" / "pipe").c_str(), 0600), 0);
    EXPECT_THROW(utils::create_md5_info(folder.shown("proj")), utils::FileError);
    EXPECT_TRUE(utils::md5s.empty());  // the top folder's FIFO comes before the subfolder
}
#endif

TEST_F(Manifests, FolderManifestIsMd5sWithCrLf)
{
    folder.make_folder("proj");
    utils::md5s = {"l1 *\\proj\\a.txt", "l2 *\\proj\\中文.txt"};
    utils::create_md5_file(folder.shown("proj"));
#ifdef _WIN32
    const std::string chinese = "\xd6\xd0\xce\xc4";  // the ANSI code page, 936 where the tests run
#else
    const std::string chinese = "中文";  // UTF-8: POSIX has no code page
#endif
    EXPECT_EQ(read_bytes(folder.native() / "proj.md5"), "l1 *\\proj\\a.txt\r\nl2 *\\proj\\" + chinese + ".txt\r\n");
}

TEST_F(Manifests, EmptyMd5sGiveAnEmptyFile)
{
    folder.write("proj.md5", "old contents");
    utils::create_md5_file(folder.shown("proj"));
    EXPECT_EQ(read_bytes(folder.native() / "proj.md5"), "");
}

TEST_F(Manifests, SingleFileManifestHasOneStarredLine)
{
    folder.write("proj.zip", "abc");
    utils::md5s = {"not used"};
    utils::create_md5_file(folder.shown("proj.zip"));
    EXPECT_EQ(read_bytes(folder.native() / "proj.zip.md5"), "900150983cd24fb0d6963f7d28e17f72 *proj.zip\r\n");
}

TEST_F(Manifests, ALineWithoutAnEncodingFailsAfterTheEarlierLines)
{
    utils::md5s = {"good one", "bad \xff line", "never written"};
    EXPECT_THROW(utils::create_md5_file(folder.shown("proj")), utils::EncodingError);
    EXPECT_EQ(read_bytes(folder.native() / "proj.md5"), "good one\r\n");
}

TEST_F(Manifests, AnUnwritableManifestFails)
{
    folder.make_folder("proj.md5");  // a folder where the file should go
    EXPECT_THROW(utils::create_md5_file(folder.shown("proj")), utils::FileError);
}
