#include <gtest/gtest.h>

#include "utils/record/shared_state.h"

using utils::ArchiveRecord;

TEST(RecordText, EntriesInInsertionOrder)
{
    ArchiveRecord record;
    record.set("归档人", std::string("张三"));
    record.set("归档时间", std::string("2024-03-05"));
    record.set("归档文件", std::vector<std::string>{"l1", "l2"});
    EXPECT_EQ(utils::record_text(record), "归档人:张三\n\n归档时间:2024-03-05\n\n归档文件:\nl1\nl2\n\n");
}

TEST(RecordText, EmptyListAndEmptyRecord)
{
    ArchiveRecord record;
    EXPECT_EQ(utils::record_text(record), "");
    record.set("归档文件", std::vector<std::string>{});
    EXPECT_EQ(utils::record_text(record), "归档文件:\n\n\n");
}

TEST(RecordText, SettingAKeyAgainKeepsItsPlace)
{
    ArchiveRecord record;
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
