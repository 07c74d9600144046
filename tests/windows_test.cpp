// What only Windows does: wide paths with Chinese names, drive roots, paths past 260 characters and
// the ANSI code page 936 of Chinese Windows.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "recording_table.h"
#include "shown_files.h"
#include "temp_folder.h"
#include "utils/archiving/compress_folder.h"
#include "utils/archiving/manifest.h"
#include "utils/base/errors.h"
#include "utils/listing/folder_listing.h"
#include "utils/platform/file_system.h"
#include "utils/platform/paths.h"
#include "utils/record/shared_state.h"
#include "utils/record/shown_facts.h"

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::TempFolder;
using test_support::write_shown;

namespace {


class WindowsPaths : public testing::Test {
protected:
    void SetUp() override { utils::reset_shared_state(); }
    void TearDown() override { utils::reset_shared_state(); }
    TempFolder folder;
    test_support::RecordingTable table;
};

}  // namespace

TEST(WindowsCodePage, TheSuiteRunsUnderCodePage936)
{
    // Everything below about GBK bytes in manifests assumes a Chinese system.
    EXPECT_EQ(GetACP(), 936u);
}

TEST_F(WindowsPaths, ChineseNamesThroughListingHashAndManifest)
{
    const std::string proj = folder.shown("项目");
    write_shown(proj + "\\文件.txt", "abc");
    utils::get_file_info(proj, table, "张三");
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0][0], "文件.txt");
    EXPECT_EQ(table.rows[0][1], "项目\\文件.txt");
    EXPECT_EQ(table.rows[0][3], "900150983cd24fb0d6963f7d28e17f72");

    utils::create_md5_info(proj);
    utils::create_md5_file(proj);
    // "*\项目\文件.txt" in code page 936.
    EXPECT_EQ(read_bytes(folder.native() / test_support::from_utf8("项目.md5")),
              "900150983cd24fb0d6963f7d28e17f72 *\\\xcf\xee\xc4\xbf\\\xce\xc4\xbc\xfe.txt\r\n");
}

// The failure names the character and the line that holds it, in one line, and the earlier manifest
// stays as it was, with no temporary file beside it.
TEST_F(WindowsPaths, ANameOutsideTheCodePageFailsTheManifestAndKeepsTheEarlierOne)
{
    const std::string proj = folder.shown("proj");
    write_shown(proj + "\\a.txt", "a");
    write_shown(proj + "\\sub\\한국어.txt", "b");
    write_shown(proj + ".md5", "earlier\r\n");
    utils::create_md5_info(proj);  // hashing works with any name
    ASSERT_EQ(utils::md5s.size(), 2u);
    try {
        utils::create_md5_file(proj);
        ADD_FAILURE() << "no error";
    } catch (const utils::EncodingError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "no ANSI code page form for \"한\" (U+D55C) in the line of *\\proj\\sub\\한국어.txt");
    }
    EXPECT_EQ(read_bytes(folder.native() / "proj.md5"), "earlier\r\n");
    EXPECT_EQ(test_support::names_in(folder.native()), (std::set<std::string>{"proj", "proj.md5"}));
}

// Only name surrogates (symbolic links, junctions) are links; a cloud placeholder or a deduplicated
// file is an ordinary folder or file, not left out.
TEST(WindowsListing, ReparsePointsAreLinksOnlyWhenTheyAreNameSurrogates)
{
    using utils::platform::EntryKind;
    const struct {
        const char* entry;
        DWORD attributes;
        DWORD tag;
        EntryKind kind;
    } cases[] = {
        {"folder", FILE_ATTRIBUTE_DIRECTORY, 0, EntryKind::folder},
        {"junction", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_MOUNT_POINT,
         EntryKind::link_to_folder},
        {"link to a folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK,
         EntryKind::link_to_folder},
        {"OneDrive placeholder folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0x9000601A,
         EntryKind::folder},
        {"deduplicated file", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_DEDUP,
         EntryKind::regular_file},
        {"link to a file", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK,
         EntryKind::regular_file},
        {"file", FILE_ATTRIBUTE_NORMAL, 0, EntryKind::regular_file},
        {"device", FILE_ATTRIBUTE_DEVICE, 0, EntryKind::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(utils::platform::listed_kind(c.attributes, c.tag), c.kind);
    }
}

// A Windows name cannot hold a backslash or a line break, so the listing refuses nothing here: names
// that only look like such characters, or that some other code page maps to one, are listed as they are.
TEST_F(WindowsPaths, NamesAreNotRefusedOnWindows)
{
    const std::string proj = folder.shown("proj");
    const std::vector<std::string> names{"a b.txt", "x＼y.txt", "¥.txt", "%0A.txt"};
    for (const std::string& name : names) write_shown(proj + "\\" + name, "x");
    utils::get_file_info(proj, table, "ana");
    std::vector<std::string> listed;
    for (const utils::FileRow& row : table.rows) listed.push_back(row[0].value_or("?"));
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

// A link to a file that is not there is passed over by the listing, as on POSIX.
TEST_F(WindowsPaths, ALinkToNothingIsPassedOverByTheListing)
{
    const std::string proj = folder.shown("proj");
    write_shown(proj + "\\a.txt", "a");
    const std::wstring link = utils::platform::native_path(proj + "\\gone.lnk").native();
    const std::wstring target = utils::platform::native_path(proj + "\\gone.txt").native();
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        GTEST_SKIP() << "this system makes no symbolic links here: error " << GetLastError();
    utils::get_file_info(proj, table, "ana");
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0][0], "a.txt");
}

// The comment is cut at the last whole GBK character within the 65535 bytes the format holds.
TEST_F(WindowsPaths, ALongCommentIsCutAtAWholeCharacter)
{
    const std::string proj = folder.shown("proj");
    write_shown(proj + "\\a.txt", "a");
    std::string many = "a";  // "归档人:a" is 8 GBK bytes; then every "档" is two
    for (int i = 0; i < 40000; ++i) many += "档";
    utils::info.set("归档人", many);
    utils::compressFolder(proj);

    const std::string archive = read_bytes(folder.native() / "proj.zip");
    const std::size_t comment_size = 65534;
    const std::size_t length_at = archive.size() - comment_size - 2;
    EXPECT_EQ(static_cast<unsigned char>(archive[length_at]) | static_cast<unsigned char>(archive[length_at + 1]) << 8,
              static_cast<int>(comment_size));
    EXPECT_EQ(archive.substr(archive.size() - 4), "\xb5\xb5\xb5\xb5");  // "档档", not a lone lead byte
}

TEST_F(WindowsPaths, PathsLongerThan260Characters)
{
    std::string deep = folder.shown("long");
    for (int level = 0; level < 6; ++level) deep += "\\" + std::string(50, static_cast<char>('a' + level));
    ASSERT_GT(deep.size(), 300u);
    write_shown(deep + "\\长.txt", "abc");

    utils::get_file_info(folder.shown("long"), table, "ana");
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0][2], "3Byte");
    EXPECT_EQ(table.rows[0][3], "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(utils::create_md5_info(folder.shown("long")).size(), 1u);

    utils::compressFolder(folder.shown("long"));
    const std::string archive = read_bytes(folder.native() / "long.zip");
    EXPECT_NE(archive.find(std::string(50, 'f') + "/长.txt"), std::string::npos);
}

TEST_F(WindowsPaths, ADriveRootAsThePickedFolder)
{
    // A drive whose root is an empty scratch folder: under Wine the test command links one into the
    // prefix's drives; on Windows, "subst T: <empty folder>" and set the variable to "T:\".
    const char* drive_root = std::getenv("TARNWICK_TEST_DRIVE_ROOT");
    if (!drive_root) GTEST_SKIP() << "TARNWICK_TEST_DRIVE_ROOT names no scratch drive";
    const std::string root = drive_root;
    write_shown(root + "sub\\b.txt", "b");
    write_shown(root + "a.txt", "a");

    utils::get_file_info(root, table, "ana");
    EXPECT_EQ(utils::folder_names.front(), "");
    std::vector<std::string> relative_paths;
    for (const utils::FileRow& row : table.rows) relative_paths.push_back(row[1].value_or("?"));
    std::sort(relative_paths.begin(), relative_paths.end());
    EXPECT_EQ(relative_paths, (std::vector<std::string>{root + "a.txt", root + "sub\\b.txt"}));

    std::vector<std::string> lines = utils::create_md5_info(root);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"0cc175b9c0f1b6a831c399e269772661 *a.txt",
                                               "92eb5ffee6ae2fec3ad71c777531578f *sub\\b.txt"}));
}

namespace {

std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(WindowsPaths, ChineseNamesInTheArchiveWhichReplacesTheEarlierOne)
{
    const std::string proj = folder.shown("项目");
    write_shown(proj + "\\文件.txt", "abc");
    write_shown(proj + "\\a.txt", "a");
    write_shown(proj + ".zip", "the earlier archive");
    utils::info.set("归档人", std::string("张三"));

    utils::compressFolder(proj);

    const std::string archive = read_bytes(folder.native() / test_support::from_utf8("项目.zip"));
    EXPECT_EQ(archive.substr(0, 4), "PK\x03\x04");
    // The name reaches the archive as UTF-8 (from the wide file name), the comment as GBK.
    EXPECT_NE(archive.find("文件.txt"), std::string::npos);
    EXPECT_NE(archive.find("\xb9\xe9\xb5\xb5\xc8\xcb:\xd5\xc5\xc8\xfd"), std::string::npos);  // 归档人:张三
    EXPECT_EQ(names_in(folder.native()), (std::vector<std::string>{"项目", "项目.zip"}));
}

TEST_F(WindowsPaths, AFailedArchiveLeavesTheEarlierOneAndNoTemporaryFile)
{
    const std::string proj = folder.shown("proj");
    write_shown(proj + "\\a.txt", "a");
    write_shown(proj + ".zip", "the earlier archive");
    utils::info.set("归档文件", std::vector<std::string>{"d41d8cd98f00b204e9800998ecf8427e *\\proj\\한국어.txt"});

    EXPECT_THROW(utils::compressFolder(proj), utils::EncodingError);
    EXPECT_EQ(read_bytes(folder.native() / "proj.zip"), "the earlier archive");
    EXPECT_EQ(names_in(folder.native()), (std::vector<std::string>{"proj", "proj.zip"}));
}
