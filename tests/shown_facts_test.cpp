/*
 * Checks the facts shown about a file: its size as text, its MD5, its path from a chosen name
 * onward, and the form of time stamps. Most tests run a table of inputs against exact expected
 * text, while the size and MD5 tests also read real files from a temporary folder. A file that
 * can't be read, or a name that isn't in the path, must give no value rather than a misleading
 * one.
 */
#include <gtest/gtest.h>

#include <regex>

#include "temp_folder.h"
#include "utils/base/shown_paths.h"
#include "utils/record/shown_facts.h"
#include "utils/record/time_stamps.h"

using test_support::TempFolder;

// A size moves to the next unit only when it is above 1024, so 1024 stays in Byte and 1048576 in
// KB, and MB is the largest unit. Two decimals are kept without a trailing zero, but at least one
// remains: 5000000 / 1048576 = 4.768 gives 4.77MB, and 1536 / 1024 gives 1.5KB.
TEST(SizeText, UnitsBoundariesAndRounding)
{
    const struct {
        std::uint64_t size_bytes;
        const char* text;
    } cases[] = {
        {0, "0Byte"},
        {1, "1Byte"},
        {1024, "1024Byte"},
        {1025, "1.0KB"},
        {1152, "1.12KB"},  // 1.125: an exact tie, to even
        {1408, "1.38KB"},  // 1.375: an exact tie, to even
        {1536, "1.5KB"},
        {2048, "2.0KB"},
        {1048576, "1024.0KB"},
        {1048577, "1.0MB"},
        {5000000, "4.77MB"},
        {1073741824, "1024.0MB"},
        {4294967296, "4096.0MB"},
        {1099511627776, "1048576.0MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size_bytes);
        EXPECT_EQ(utils::size_text(c.size_bytes), c.text);
    }
}

TEST(FileSize, OfARealFileAndOfAMissingOne)
{
    TempFolder folder;
    folder.write("a.bin", std::string(1536, 'x'));
    EXPECT_EQ(utils::get_file_size_bytes(folder.shown("a.bin")), "1.5KB");

    // The cause goes to the caller; nothing is printed, so a console program's output stays its own.
    testing::internal::CaptureStdout();
    std::string failure;
    EXPECT_EQ(utils::get_file_size_bytes(folder.shown("gone.bin"), &failure), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(failure.find("gone.bin"), std::string::npos) << failure;
}

TEST(FileMd5, Rfc1321Vectors)
{
    const struct {
        std::string bytes;
        const char* md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Many reads, and a last piece shorter than the buffer.
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.md5);
        // The same file is rewritten for each case; write truncates it, so the digest covers only
        // the current bytes.
        folder.write("f.bin", c.bytes);
        EXPECT_EQ(utils::get_file_md5(folder.shown("f.bin")), c.md5);
    }
}

// An empty file has a digest of its own, so a failed read must be told apart from it by having no
// value.
TEST(FileMd5, NoValueForAFolderOrAMissingFile)
{
    TempFolder folder;
    folder.make_folder("sub");
    EXPECT_EQ(utils::get_file_md5(folder.shown("sub")), std::nullopt);
    EXPECT_EQ(utils::get_file_md5(folder.shown("missing.txt")), std::nullopt);
}

// The name is matched as plain text, not as a whole folder name: "proj" is first found inside
// "myproj", so the result starts there and reads proj\proj\a.txt. An empty name matches at the
// start and returns the whole path.
TEST(PathOp, TailFromTheFirstOccurrence)
{
    const struct {
        const char* path;
        const char* name;
        std::optional<std::string> relative;
    } cases[] = {
        {R"(D:\data\proj\sub\a.txt)", "proj", R"(proj\sub\a.txt)"},
        {R"(D:\myproj\proj\a.txt)", "proj", R"(proj\proj\a.txt)"},
        {R"(D:\a.txt)", "", R"(D:\a.txt)"},
        {R"(D:\data\a.txt)", "other", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(utils::path_op(c.path, c.name), c.relative);
    }
}

// Only the shape is checked, so the result doesn't depend on the clock; regex_match also rejects
// extra text on either side.
TEST(TimeStamps, Formats)
{
    EXPECT_TRUE(std::regex_match(utils::get_current_time(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    EXPECT_TRUE(std::regex_match(utils::get_current_date(), std::regex(R"(\d{4}-\d{2}-\d{2})")));
}
