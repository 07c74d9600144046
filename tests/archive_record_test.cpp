// The archive record's comment written and read back: each field comes back from where it was
// written, and a comment cut at the ZIP limit keeps only its whole lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utils/record/archive_record.h"

namespace {

// Only the manifest lines vary between cases. The start and end times differ (07:08:09 and
// 07:09:10), so a reader that swapped them would fail the comparison.
utils::ArchiveRecord record_of(std::vector<std::string> lines)
{
    utils::ArchiveRecord record;
    record.archived_by = "张三";
    record.date = "2024-03-05";
    record.lines = std::move(lines);
    record.started = "2024-03-05 07:08:09";
    record.ended = "2024-03-05 07:09:10";
    return record;
}

}  // namespace

TEST(RecordComment, EachFieldReadsBackFromWhereItWasWritten)
{
    const struct {
        const char* what;
        std::vector<std::string> lines;
    } cases[] = {
        {"no files", {}},
        {"two files", {"0cc175b9c0f1b6a831c399e269772661 *\\proj\\a.txt",
                       "37268c91223d3ff769c0481b76b81b85 *\\proj\\资料\\文件.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const utils::ArchiveRecord record = record_of(c.lines);
        const std::string comment = utils::record_comment(record);
        // Nine bytes: three two-byte characters, the one-byte colon, then two bytes for the first
        // character of the name.
        EXPECT_EQ(comment.substr(0, 9), "\xb9\xe9\xb5\xb5\xc8\xcb:\xd5\xc5");  // "归档人:张" in GBK
        // The end time closes the comment, with no newline after it.
        EXPECT_TRUE(comment.ends_with(":2024-03-05 07:09:10")) << comment;

        const utils::RecordReadBack back = utils::read_record(comment);
        EXPECT_EQ(back.archived_by, record.archived_by);
        EXPECT_EQ(back.date, record.date);
        EXPECT_EQ(back.lines, record.lines);
        EXPECT_EQ(back.started, record.started);
        EXPECT_EQ(back.ended, record.ended);
        EXPECT_FALSE(back.cut);
        EXPECT_EQ(back.comment_bytes, comment.size());
    }
}

TEST(RecordComment, ACommentPastTheLimitKeepsItsWholeLinesAndLosesTheTimes)
{
    std::vector<std::string> lines;
    // Each line takes at least 49 bytes in GBK, so 2000 of them come to over 98,000, well past the
    // limit of 65535.
    for (int i = 0; i < 2000; ++i)
        lines.push_back("0cc175b9c0f1b6a831c399e269772661 *\\proj\\文件" + std::to_string(i) + ".txt");
    const std::string comment = utils::record_comment(record_of(lines));
    EXPECT_LE(comment.size(), utils::comment_limit_bytes);
    // The cut may fall one byte short of the limit, where a two-byte character would otherwise be
    // split.
    EXPECT_GE(comment.size() + 1, utils::comment_limit_bytes);

    const utils::RecordReadBack back = utils::read_record(comment);
    EXPECT_TRUE(back.cut);
    // Both times follow the manifest lines, so the cut removes them.
    EXPECT_FALSE(back.started);
    EXPECT_FALSE(back.ended);
    ASSERT_GT(back.lines.size(), 0u);
    // Must stop the test on failure: a larger count would carry the iterator below past the end of
    // lines.
    ASSERT_LT(back.lines.size(), lines.size());
    EXPECT_EQ(back.lines, std::vector<std::string>(lines.begin(), lines.begin() + back.lines.size()));
}
