// clean: empties the shared state and the table, shows the prompt again and makes the fields
// editable, and leaves the name, both panes and the log's count alone.

#include <QLineEdit>
#include <QTest>

#include "temp_folder.h"
#include "utils/record/shared_state.h"
#include "window_fixture.h"

using test_support::chooser_answer;
using test_support::md5_text;
using test_support::TempFolder;
using test_support::WindowUnderTest;

namespace {

// Both a new window and a cleaned one must show this text in the path field, so the comparisons
// below are exact.
const QString prompt = "点击文本框获取文件名路径...";

}  // namespace

class ResetAction : public QObject {
    Q_OBJECT

private slots:
    void cleanRestoresThePromptAndEditableFieldsAndKeepsTheRest()
    {
        TempFolder folder;
        folder.write("proj/a.txt", "a");
        WindowUnderTest window;
        window.type_name("ana");
        window.chooser_answers.push_back(chooser_answer(folder.native() / "proj"));
        window.click_path_field();
        window.click_go();
        // Both panes are captured and checked to be non-empty before clean, as the equality checks
        // afterwards would also pass on two panes that had never held anything.
        const QString result_before = window.result_text();
        const QString log_before = window.log_text();
        QVERIFY(!result_before.isEmpty());
        QVERIFY(!log_before.isEmpty());

        window.click_clean();

        QCOMPARE(window.path_field(), prompt);
        QVERIFY(WindowUnderTest::is_editable(window.gui.init_path_content));
        QVERIFY(WindowUnderTest::is_editable(window.gui.init_name_content));
        QCOMPARE(window.gui.init_name_content->text(), QString("ana"));
        QVERIFY(window.rows().empty());
        QVERIFY(utils::folder_names.empty());
        QVERIFY(utils::md5s.empty());
        QVERIFY(utils::info.empty());
        QCOMPARE(window.result_text(), result_before);
        QCOMPARE(window.log_text(), log_before);
        // The pick and GO have brought the count to 3, so a clean that reset it or added a line of
        // its own would fail here.
        QCOMPARE(LOG_LINE_NUM, 3);
        QVERIFY(window.boxes.empty());
    }

    void cleanAtStartChangesNothingVisible()
    {
        WindowUnderTest window;
        // The images are compared pixel by pixel, so even a moved focus frame would count as a
        // change.
        const QImage before = window.window.grab().toImage();
        window.gui.clean_click();  // a click would also move the focus to the button
        QCOMPARE(window.window.grab().toImage(), before);
        QCOMPARE(window.path_field(), prompt);
        QVERIFY(WindowUnderTest::is_editable(window.gui.init_path_content));
    }

    void afterCleanThePickAndGoStartOver()
    {
        TempFolder folder;
        folder.write("proj/a.txt", "a");
        folder.write("other/c.txt", "ccc");
        WindowUnderTest window;
        window.type_name("ana");
        window.chooser_answers = {chooser_answer(folder.native() / "proj"), chooser_answer(folder.native() / "other")};
        window.click_path_field();
        window.click_go();
        window.click_clean();
        // This second pick takes the second queued answer, "other". Had clean left "proj" in the
        // shared state, the row below would not be the only one.
        window.click_path_field();  // the name is still there

        QCOMPARE(window.rows().size(), std::size_t{1});
        // The path starts at the newly picked folder's own name, which shows that the earlier pick
        // no longer anchors it.
        QCOMPARE(window.rows()[0][1], QString("other\\c.txt"));
        QVERIFY(WindowUnderTest::is_locked(window.gui.init_path_content));

        window.click_go();
        // GO must record exactly one line, the MD5 of "ccc" with its path; a line for proj\a.txt
        // would mean that the first run's results had survived clean.
        QCOMPARE(utils::md5s, std::vector<std::string>{md5_text("ccc") + " *\\other\\c.txt"});
        QVERIFY(window.boxes.empty());
    }
};

QTEST_MAIN(ResetAction)
#include "reset_action_test.moc"
