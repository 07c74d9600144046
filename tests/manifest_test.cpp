#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "temp_folder.h"
#include "utils/archiving/manifest.h"
#include "utils/base/errors.h"
#include "utils/base/shown_paths.h"
#include "utils/base/foreign_input.h"
#include "utils/reading/manifest_reading.h"
#include "utils/record/shared_state.h"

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

// The reader takes back what the writer makes of a folder's file below each kind of parent, knowing only
// the folder's name; and it takes no line of another folder for one of this folder's.
TEST(StarredPath, ReadBackBelowEveryKindOfParent)
{
    const struct {
        const char* folder;
        const char* file;
    } cases[] = {
        {R"(D:\data\proj)", R"(D:\data\proj\sub\b.txt)"},
        {R"(D:\资料盘)", R"(D:\资料盘\sub\b.txt)"},
        {R"(D:\)", R"(D:\sub\b.txt)"},
        {"proj", R"(proj\sub\b.txt)"},
        {R"(\home\ana\proj)", R"(\home\ana\proj\sub\b.txt)"},
        {R"(\proj)", R"(\proj\sub\b.txt)"},
        {R"(\)", R"(\sub\b.txt)"},
        {R"(\\server\share\proj)", R"(\\server\share\proj\sub\b.txt)"},
        {R"(\\server\share\data\proj)", R"(\\server\share\data\proj\sub\b.txt)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string name = utils::last_component(c.folder);
        const std::string starred = utils::starred_folder_file(c.file, utils::parent_part(c.folder));
        EXPECT_EQ(utils::path_below_folder(starred, name), "sub/b.txt") << starred;
        if (!name.empty()) {
            EXPECT_EQ(utils::folder_named_by(starred), name) << starred;
        }
    }
    const struct {
        const char* starred;
        const char* folder_name;
    } other_folders[] = {
        {R"(*\projx\a.txt)", "proj"}, {R"(*projx\a.txt)", "proj"}, {R"(*\proj)", "proj"},
        {R"(*proj\)", "proj"},          {R"(*\proj\a.txt)", ""},    {R"(\proj\a.txt)", "proj"},
        {R"(*\\proj\a.txt)", "proj"},
    };
    for (const auto& c : other_folders) {
        SCOPED_TRACE(c.starred);
        EXPECT_EQ(utils::path_below_folder(c.starred, c.folder_name), std::nullopt);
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

TEST_F(Manifests, ManyFilesKeepTheWalkOrder)
{
    // Files of very different sizes finish hashing out of order; the lines must not.
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i)
        folder.write("proj/f" + std::to_string(i), std::string(static_cast<std::size_t>((i * 7919) % 200000), 'x'));
    for (const auto& entry : fs::directory_iterator(folder.native() / "proj"))
        expected.push_back(entry.path().filename().string());
    utils::create_md5_info(folder.shown("proj"));
    ASSERT_EQ(utils::md5s.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string& line = utils::md5s[i];
        EXPECT_EQ(line.substr(line.rfind('\\') + 1), expected[i]) << i;
    }
}

TEST_F(Manifests, CancellingStopsBetweenFiles)
{
    for (int i = 0; i < 5; ++i) folder.write("proj/f" + std::to_string(i), "x");
    std::uint64_t files_done = 0;
    utils::WorkControl control;
    control.report = [&](const utils::Progress& progress) {
        if (progress.finding_files) return;  // the walk's, before any file is hashed
        EXPECT_EQ(progress.files_total, 5u);
        EXPECT_EQ(progress.bytes_total, 5u);
        // One file at a time, each line made before the file counts as done.
        EXPECT_LE(progress.files_done, files_done + 1);
        files_done = progress.files_done;
        EXPECT_EQ(utils::md5s.size(), files_done);
    };
    control.cancel_requested = [&] { return files_done == 2; };
    EXPECT_THROW(utils::create_md5_info(folder.shown("proj"), control), utils::Cancelled);
    EXPECT_EQ(utils::md5s.size(), 2u);
}

TEST_F(Manifests, ALargeFileShowsProgressWithinItAndStopsMidFile)
{
    // 1 GiB without data blocks: quick to make, a second or so to hash.
    constexpr std::uint64_t size_bytes = std::uint64_t{1} << 30;
    folder.write("proj/large.bin", "");
    fs::resize_file(folder.native() / "proj" / "large.bin", size_bytes);
    utils::Progress last;
    utils::WorkControl control;
    control.report = [&](const utils::Progress& progress) { last = progress; };
    control.cancel_requested = [&] { return last.bytes_done > 0; };

    EXPECT_THROW(utils::create_md5_info(folder.shown("proj"), control), utils::Cancelled);
    EXPECT_EQ(last.files_done, 0u);
    EXPECT_GT(last.bytes_done, 0u);
    EXPECT_LT(last.bytes_done, size_bytes);
    EXPECT_EQ(last.bytes_total, size_bytes);
    EXPECT_TRUE(utils::md5s.empty());
}

TEST_F(Manifests, AMissingFolderGivesNoLines)
{
    EXPECT_TRUE(utils::create_md5_info(folder.shown("nowhere")).empty());
}

#ifndef _WIN32
TEST_F(Manifests, ASpecialFileEndsTheWalkWithoutBlockingAfterTheLinesBeforeIt)
{
    folder.write("proj/a.txt", "a");
    folder.write("proj/sub/b.txt", "b");
    folder.write("proj/sub/sub2/c.txt", "c");
    ASSERT_EQ(::mkfifo((folder.native() / "proj" / "sub" / "pipe").c_str(), 0600), 0);
    EXPECT_THROW(utils::create_md5_info(folder.shown("proj")), utils::FileError);
    // a.txt comes before the FIFO in walk order; sub2 after it. b.txt may come on either side.
    ASSERT_GE(utils::md5s.size(), 1u);
    EXPECT_NE(utils::md5s[0].find("a.txt"), std::string::npos);
    for (const std::string& line : utils::md5s) EXPECT_EQ(line.find("c.txt"), std::string::npos);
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

// A manifest replaces the earlier one only when complete: a failure leaves it as it was and leaves no
// temporary file beside it.
TEST_F(Manifests, AFailureLeavesTheEarlierManifestAndNoTemporaryFile)
{
    const struct {
        const char* fault;
        std::vector<std::string> lines;
        const char* message_part;
    } cases[] = {
        {"a line the code page cannot hold", {"good one", "0123456789abcdef0123456789abcdef *\\proj\\bad \xff", "never"},
         "in the line of *\\proj\\bad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        folder.write("proj.md5", "earlier\r\n");
        utils::md5s = c.lines;
        try {
            utils::create_md5_file(folder.shown("proj"));
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        }
        EXPECT_EQ(read_bytes(folder.native() / "proj.md5"), "earlier\r\n");
        EXPECT_EQ(test_support::names_in(folder.native()), (std::set<std::string>{"proj.md5"}));
    }
}

#ifndef _WIN32
// A link planted at a manifest's name is replaced by the manifest, never written through: the file it
// leads to (outside the folder, or another name of the same file) keeps its bytes.
TEST_F(Manifests, ALinkAtTheManifestsNameIsReplacedNotWrittenThrough)
{
    const struct {
        const char* link;
        std::function<void(const fs::path& target, const fs::path& at)> make;
    } cases[] = {
        {"symbolic link", [](const fs::path& target, const fs::path& at) { fs::create_symlink(target, at); }},
        {"hard link", [](const fs::path& target, const fs::path& at) { fs::create_hard_link(target, at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        TempFolder case_folder;
        case_folder.write("proj/a.txt", "a");
        const fs::path precious = case_folder.write("precious.txt", "keep me");
        c.make(precious, case_folder.native() / "proj.md5");
        c.make(precious, case_folder.native() / "proj.zip.md5");
        case_folder.write("proj.zip", "abc");
        utils::md5s = {"0cc175b9c0f1b6a831c399e269772661 *\\proj\\a.txt"};

        utils::create_md5_file(case_folder.shown("proj"));
        utils::create_md5_file(case_folder.shown("proj.zip"));

        EXPECT_EQ(read_bytes(precious), "keep me");
        EXPECT_EQ(read_bytes(case_folder.native() / "proj.md5"), utils::md5s[0] + "\r\n");
        EXPECT_EQ(read_bytes(case_folder.native() / "proj.zip.md5"), "900150983cd24fb0d6963f7d28e17f72 *proj.zip\r\n");
        EXPECT_FALSE(fs::is_symlink(case_folder.native() / "proj.md5"));
    }
}
#endif

TEST_F(Manifests, AnUnwritableManifestFails)
{
    folder.make_folder("proj.md5");  // a folder where the file should go
    EXPECT_THROW(utils::create_md5_file(folder.shown("proj")), utils::FileError);
}

// Lines longer than one read of the file come back whole, in order.
TEST_F(Manifests, LongLinesReadBackAcrossReads)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 5; ++i)
        lines.push_back(std::string(32, 'a' + i) + " *\\proj\\" + std::string(70000 + i * 6000, 'x') + ".txt");
    utils::write_manifest_file(folder.shown("proj.md5"), lines);
    EXPECT_EQ(utils::read_manifest_file(folder.shown("proj.md5")), lines);
}

// A file that is not the tool's is refused in one short line at the first line it cannot hold, and an
// archive's manifest file at anything but one line.
TEST_F(Manifests, AFileOfOtherLinesIsRefusedInOneShortLine)
{
    const std::string md5_line = "900150983cd24fb0d6963f7d28e17f72 *proj.zip\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        bool archive_manifest;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a line longer than any path", std::string(200000, 'a') + "\r\n", false,
         "proj.md5 is not a manifest file: line 1 is longer than a manifest line can be"},
        {"a long line after good ones", md5_line + md5_line + std::string(200000, 'a'), false,
         "proj.md5 is not a manifest file: line 3 is longer than a manifest line can be"},
        {"no CR LF at the end", md5_line + "x", false, "proj.md5 is not a manifest file: its last line has no CR LF"},
        {"two lines", md5_line + md5_line, true, "proj.md5 is not an archive's manifest file: one manifest line expected"},
        {"no line", "", true, "proj.md5 is not an archive's manifest file: one manifest line expected"},
        {"a line longer than a name", std::string(5000, '0') + "\r\n", true,
         "proj.md5 is not a manifest file: line 1 is longer than a manifest line can be"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::ofstream(folder.native() / "proj.md5", std::ios::binary) << test.bytes;
        try {
            if (test.archive_manifest) utils::read_archive_manifest_file(folder.shown("proj.md5"));
            else utils::read_manifest_file(folder.shown("proj.md5"));
            ADD_FAILURE() << "read as a manifest file";
        } catch (const utils::ForeignInput& refused) {
            const std::string message = refused.what();
            EXPECT_NE(message.find(test.message), std::string::npos) << message;
            EXPECT_LT(message.size(), folder.shown("proj.md5").size() + 100) << message;
        }
    }
    std::ofstream(folder.native() / "proj.md5", std::ios::binary) << md5_line;
    EXPECT_EQ(utils::read_archive_manifest_file(folder.shown("proj.md5")).md5, "900150983cd24fb0d6963f7d28e17f72");
}
