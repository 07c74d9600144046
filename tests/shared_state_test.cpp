#include <gtest/gtest.h>

#include "utils/record/archive_record.h"
#include "utils/record/shared_state.h"

using utils::RecordEntries;

TEST(RecordText, EntriesInInsertionOrder)
{
    RecordEntries record;
    record.set("归档人", std::string("张三"));
    record.set("归档时间", std::string("2024-03-05"));
    record.set("归档文件", std::vector<std::string>{"l1", "l2"});
    EXPECT_EQ(utils::record_text(record), "归档人:张三\n\n归档时间:2024-03-05\n\n归档文件:\nl1\nl2\n\n");
}

TEST(RecordText, EmptyListAndEmptyRecord)
{
    RecordEntries record;
    EXPECT_EQ(utils::record_text(record), "");
    record.set("归档文件", std::vector<std::string>{});
    EXPECT_EQ(utils::record_text(record), "归档文件:\n\n\n");
}

TEST(RecordText, SettingAKeyAgainKeepsItsPlace)
{
    RecordEntries record;
    record.set("a", std::string("1"));
    record.set("b", std::string("2"));
    record.set("a", std::string("3"));
    EXPECT_EQ(utils::record_text(record), "a:3\n\nb:2\n\n");
}

TEST(SharedState, ResetEmptiesAllThree)
{
    utils::folder_names.push_back("proj");
    utils::md5s.push_back("line");
    utils::info.set("归档人", std::string("x"));
    utils::reset_shared_state();
    EXPECT_TRUE(utils::folder_names.empty());
    EXPECT_TRUE(utils::md5s.empty());
    EXPECT_TRUE(utils::info.empty());
}

// A name that would break the record's lines, or forge a field of it, cannot be the archiver's name.
TEST(RecordName, LineBreaksAndOtherControlCharactersAreRefused)
{
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"张三", true},
        {"Ana María O'Neil", true},
        {"  ", true},
        {"two\n\nlines", false},
        {"ana\n\n归档时间:1999-01-01", false},
        {"carriage\rreturn", false},
        {"tab\there", false},
        {"delete\x7f", false},
        {"c1 \xc2\x85 next line", false},
        {"latin \xc2\xa0 no-break space", true},
    };
    for (const auto& c : cases) EXPECT_EQ(utils::is_record_name(c.name), c.accepted) << c.name;
}
