#include <gtest/gtest.h>

#include "recording_table.h"
#include "temp_folder.h"
#include "utils/archiving/manifest.h"
#include "utils/listing/folder_listing.h"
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

// clean between two picks makes the second a fresh one, as the user sees it: its rows are anchored on
// its own folder's name and the manifest lines made next are its files' alone. Without clean the first
// folder stays the anchor and its lines stay in what GO records, which is what clean is there to end.
TEST(SharedState, ResetMakesTheNextPickAFreshOne)
{
    test_support::TempFolder temp;
    temp.write("first/a.txt", "alpha\n");
    temp.write("second/b.txt", "bravo\n");
    const std::string second_line = "df34f5f71a4e812327ac9b04538386af *\\second\\b.txt";

    utils::reset_shared_state();
    test_support::RecordingTable without_clean;
    utils::get_file_info(temp.shown("first"), without_clean, "");
    utils::create_md5_info(temp.shown("first"));
    utils::info.set("归档人", std::string("张三"));
    utils::get_file_info(temp.shown("second"), without_clean, "");
    ASSERT_EQ(without_clean.rows.size(), 2u);
    EXPECT_NE(without_clean.rows.front()[1], std::optional<std::string>("second\\b.txt"));
    EXPECT_NE(utils::create_md5_info(temp.shown("second")), std::vector<std::string>{second_line});

    utils::reset_shared_state();
    test_support::RecordingTable fresh;
    utils::get_file_info(temp.shown("second"), fresh, "");
    ASSERT_EQ(fresh.rows.size(), 1u);
    EXPECT_EQ(fresh.rows.front()[1], std::optional<std::string>("second\\b.txt"));
    EXPECT_EQ(utils::create_md5_info(temp.shown("second")), std::vector<std::string>{second_line});
    EXPECT_EQ(utils::record_text(utils::info), "");
    utils::reset_shared_state();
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
