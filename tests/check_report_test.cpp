// compare_files: which rows a check reports for files found against the lists that record them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "utils/checking/check_facts.h"
#include "utils/checking/check_report.h"
#include "utils/checking/report_html.h"
#include "utils/checking/report_table.h"
#include "utils/checking/verdict_facts.h"

namespace {

const std::string md5_a(32, 'a');
const std::string md5_b(32, 'b');
const std::string md5_c(32, 'c');
const std::string md5_empty = "d41d8cd98f00b204e9800998ecf8427e";  // of an empty file

struct Listed {
    std::string path;
    std::string md5;
};

// The lines GO writes for the folder "proj" below a parent folder.
std::vector<std::string> lines_of(const std::vector<Listed>& files)
{
    std::vector<std::string> lines;
    for (const Listed& file : files) {
        std::string starred = "*\\proj\\" + file.path;
        std::replace(starred.begin(), starred.end(), '/', '\\');
        lines.push_back(file.md5 + " " + starred);
    }
    return lines;
}

// Each row as "STATE" or "STATE from <path>".
std::map<std::string, std::string> rows(const utils::CheckedFiles& checks)
{
    std::map<std::string, std::string> found;
    for (const utils::FileCheck& check : checks)
        found[check.path] = std::string(utils::state_name(check.state)) +
                            (check.moved_from.empty() ? "" : " from " + check.moved_from);
    return found;
}

// A folder's files against its manifest: a found file pairs with a missing one only on an equal MD5,
// each missing path at most once, in path order.
TEST(CompareFiles, PairsMovedFilesOnlyByEqualMd5AndOnceEach)
{
    struct Case {
        const char* what;
        std::vector<Listed> listed;
        std::vector<utils::FoundFile> found;
        std::map<std::string, std::string> rows;
    };
    const std::vector<Case> cases = {
        {"a renamed file", {{"a.txt", md5_a}, {"b.txt", md5_b}},
         {{"b.txt", md5_b, "", 1}, {"sub/a2.txt", md5_a, "", 1}},
         {{"b.txt", "OK"}, {"sub/a2.txt", "MOVED from a.txt"}}},
        {"a renamed file whose bytes changed", {{"a.txt", md5_a}},
         {{"a2.txt", md5_c, "", 1}},
         {{"a.txt", "MISSING"}, {"a2.txt", "NEW"}}},
        {"one copy of duplicated content moved, the other removed: which one moved is not known",
         {{"x/1.txt", md5_a}, {"x/2.txt", md5_a}},
         {{"y/1.txt", md5_a, "", 1}},
         {{"x/1.txt", "MISSING"}, {"x/2.txt", "MISSING"}, {"y/1.txt", "NEW"}}},
        {"copies found where one file was: which one moved is not known", {{"x/1.txt", md5_a}},
         {{"y/1.txt", md5_a, "", 1}, {"y/2.txt", md5_a, "", 1}},
         {{"x/1.txt", "MISSING"}, {"y/1.txt", "NEW"}, {"y/2.txt", "NEW"}}},
        {"an empty file removed, an unrelated empty file made", {{"a.txt", md5_empty}},
         {{"x.log", md5_empty, "", 0}},
         {{"a.txt", "MISSING"}, {"x.log", "NEW"}}},
        {"a copy beside a file still in place", {{"a.txt", md5_a}},
         {{"a.txt", md5_a, "", 1}, {"copy.txt", md5_a, "", 1}},
         {{"a.txt", "OK"}, {"copy.txt", "NEW"}}},
        {"an unreadable file is no move", {{"a.txt", md5_a}},
         {{"a2.txt", "", "Permission denied", std::nullopt}},
         {{"a.txt", "MISSING"}, {"a2.txt", "UNREADABLE"}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        utils::ListedFiles manifest(lines_of(test.listed), "proj", "proj.md5");
        EXPECT_EQ(rows(utils::compare_files(test.found, std::nullopt, false, std::move(manifest), utils::FileState::added)),
                  test.rows);
    }
}

// Inside an archive nothing moves: an entry renamed in its headers (or a record line forged to match
// it) is a path missing and an entry extra, both differences.
TEST(CompareFiles, NothingMovesInsideAnArchive)
{
    utils::ListedFiles record(lines_of({{"a.txt", md5_a}, {"b.txt", md5_b}}), "proj", "the archive comment");
    utils::ListedFiles manifest(lines_of({{"a.txt", md5_a}, {"b.txt", md5_b}}), "proj", "proj.md5");
    const std::vector<utils::FoundFile> found = {{"a2.txt", md5_a, "", 1}, {"b.txt", md5_b, "", 1}};
    utils::CheckReport report;
    report.files = utils::compare_files(found, std::move(record), false, std::move(manifest), utils::FileState::extra);
    EXPECT_EQ(rows(report.files), (std::map<std::string, std::string>{
                                      {"a.txt", "MISSING"}, {"a2.txt", "EXTRA"}, {"b.txt", "OK"}}));
    EXPECT_FALSE(report.all_match());
    EXPECT_EQ(utils::check_verdict(report), "有差异：缺失 1，多余 1");
}

// The verdict's facts count each state once; the window's verdict words them, and what the recovery
// data can do only when it finds the archive damaged.
TEST(VerdictFacts, EachStateIsCountedOnceAndRecoveryDataSpeaksOfDamageOnly)
{
    utils::ListedFiles record(lines_of({{"a.txt", md5_a}, {"b.txt", md5_b}, {"c.txt", md5_c}}), "proj",
                              "the archive comment");
    const std::vector<utils::FoundFile> found = {
        {"a.txt", md5_a, "", 1}, {"b.txt", md5_c, "", 1}, {"d.txt", md5_a, "", 1}, {"e.txt", md5_b, "", 1}};
    utils::CheckReport report;
    report.files = utils::compare_files(found, std::move(record), false, std::nullopt, utils::FileState::extra);
    report.archive_md5_state = utils::ArchiveMd5State::changed;
    report.recovery = utils::RecoveryFacts{10, 1, 4096, {}, false};

    utils::VerdictFacts facts = utils::verdict_facts(report);
    EXPECT_EQ(facts.files, 5u);
    EXPECT_EQ(facts.count(utils::FileState::ok), 1u);
    EXPECT_EQ(facts.count(utils::FileState::changed), 1u);
    EXPECT_EQ(facts.count(utils::FileState::missing), 1u);
    EXPECT_EQ(facts.count(utils::FileState::extra), 2u);
    EXPECT_TRUE(facts.archive_md5_changed);
    EXPECT_FALSE(facts.repairable) << "whole recovery data has nothing to say";
    EXPECT_FALSE(facts.all_match());
    EXPECT_EQ(utils::check_verdict(report), "有差异：已更改 1，缺失 1，多余 2，归档文件的 MD5 不符");

    report.recovery->damaged_slices = {3, 7};
    EXPECT_EQ(utils::verdict_facts(report).repairable, std::optional<bool>(false));
    EXPECT_EQ(utils::check_verdict(report),
              "有差异：已更改 1，缺失 1，多余 2，归档文件的 MD5 不符，修复数据不足，无法修复");
}

// With both lists there, a file only one of them holds is unrecorded: the manifest file lists every
// file, and so does the record unless it was cut.
TEST(CompareFiles, AFileOneListLacksIsUnrecorded)
{
    struct Case {
        const char* what;
        std::vector<Listed> record;
        bool record_cut;
        std::vector<Listed> manifest;
        const char* state;
    };
    const std::vector<Case> cases = {
        {"in both", {{"a.txt", md5_a}}, false, {{"a.txt", md5_a}}, "OK"},
        {"not in the manifest", {{"a.txt", md5_a}}, false, {}, "UNRECORDED"},
        {"not in the record", {}, false, {{"a.txt", md5_a}}, "UNRECORDED"},
        {"beyond a cut record", {}, true, {{"a.txt", md5_a}}, "OK"},
        {"not in the manifest, its bytes changed", {{"a.txt", md5_b}}, false, {}, "CHANGED"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        utils::ListedFiles record(lines_of(test.record), "proj", "the archive comment");
        utils::ListedFiles manifest(lines_of(test.manifest), "proj", "proj.md5");
        const std::vector<utils::FoundFile> found = {{"a.txt", md5_a, "", 1}};
        EXPECT_EQ(rows(utils::compare_files(found, std::move(record), test.record_cut, std::move(manifest),
                                            utils::FileState::extra)),
                  (std::map<std::string, std::string>{{"a.txt", test.state}}));
    }
}

// Beyond a cut record, with no manifest file to tell, an archive entry is recorded by the MD5 kept
// beside it when its data matches that MD5 (archive_check.cpp calls one that does not damaged);
// where the record is whole, an entry it lacks is extra whatever it keeps.
TEST(CompareFiles, BeyondACutRecordAnEntryIsRecordedByItsKeptMd5)
{
    const struct {
        const char* what;
        bool record_cut;
        bool matches_kept_md5;
        const char* state;
    } cases[] = {
        {"beyond a cut record, its kept MD5 matched", true, true, "OK"},
        {"beyond a cut record, no MD5 kept", true, false, "UNRECORDED"},
        {"not in a whole record, its kept MD5 matched", false, true, "EXTRA"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        utils::ListedFiles record(lines_of({{"b.txt", md5_b}}), "proj", "the archive comment");
        std::vector<utils::FoundFile> found = {{"a.txt", md5_a, "", 1, test.matches_kept_md5}, {"b.txt", md5_b, "", 1}};
        EXPECT_EQ(rows(utils::compare_files(std::move(found), std::move(record), test.record_cut, std::nullopt,
                                            utils::FileState::extra)),
                  (std::map<std::string, std::string>{{"a.txt", test.state}, {"b.txt", "OK"}}));
    }
}

}  // namespace

// A path listed twice with different MD5s is checked against its last line, and its row says so, with
// the earlier MD5, in the saved reports and the window; paths there read with backslashes.
TEST(ReportCells, NoteLinesThatDisagreeAndShowBackslashes)
{
    utils::ListedFiles manifest(lines_of({{"sub/a.txt", md5_b}, {"sub/a.txt", md5_a}}), "proj", "proj.md5");
    const utils::CheckedFiles checks =
        utils::compare_files({{"sub/a.txt", md5_a, "", 1}}, std::nullopt, false, std::move(manifest), utils::FileState::added);
    ASSERT_EQ(checks.size(), 1u);
    const utils::ReportCells cells = utils::report_cells(checks[0]);
    EXPECT_EQ(cells[0], "一致");
    EXPECT_EQ(cells[1], "sub\\a.txt");
    EXPECT_EQ(cells[6], "清单中列出多次且 MD5 不同，以最后一行为准，较早的为 " + md5_b);
}

// The saved page is Chinese throughout: a path listed twice with different MD5s is worded there as the
// window words it, by the fact 重复行 and the file's cause, and the console's English note about it
// never reaches the page.
TEST(ReportHtml, WordsRepeatedLinesInChineseOnly)
{
    utils::ListedFiles record(lines_of({{"a.txt", md5_b}, {"a.txt", md5_a}}), "proj", utils::archive_comment_source);
    utils::CheckReport report;
    report.path = "D:\\data\\proj.zip";
    report.record.emplace();
    utils::note_disagreeing_lines(record, utils::ListSource::archive_comment, report.disagreeing_lines);
    ASSERT_EQ(report.disagreeing_lines.size(), 1u);
    EXPECT_EQ(report.disagreeing_lines[0].path, "a.txt");
    EXPECT_EQ(report.disagreeing_lines[0].line_count, 2u);
    EXPECT_EQ(utils::md5_text(report.disagreeing_lines[0].last_md5), md5_a);
    ASSERT_EQ(report.disagreeing_lines[0].earlier_md5s.size(), 1u);
    EXPECT_EQ(utils::md5_text(report.disagreeing_lines[0].earlier_md5s[0]), md5_b);
    report.files = utils::compare_files({{"a.txt", md5_a, "", 1}}, std::move(record), false, std::nullopt,
                                        utils::FileState::extra);

    const std::string page = utils::check_report_html(report);
    EXPECT_NE(page.find("<th>重复行</th><td>1 个文件被重复列出且 MD5 不同"), std::string::npos) << page;
    EXPECT_NE(page.find("归档注释中列出多次且 MD5 不同，以最后一行为准，较早的为 " + md5_b), std::string::npos) << page;
    for (const char* english : {"listed", "different MD5s", "the archive comment", "earlier"})
        EXPECT_EQ(page.find(english), std::string::npos) << english << "\n" << page;
}
