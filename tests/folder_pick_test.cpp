// The folder pick: a left press on the path field checks the name, asks for a folder, lists it into
// the table, shows its path and locks both fields.

#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <set>
#include <string>

#include "temp_folder.h"
#include "utils/record/shared_state.h"
#include "window_fixture.h"

using test_support::chooser_answer;
using test_support::md5_text;
using test_support::ShownBox;
using test_support::ShownRow;
using test_support::TempFolder;
using test_support::WindowUnderTest;

namespace {

// What the path field shows while no folder has been listed; the checks use it to tell that a
// cancelled or refused pick left the field as it was.
const QString prompt = "点击文本框获取文件名路径...";

// Builds an expected row. The fourth column is worked out from the file's bytes, so a test passes
// the same bytes it wrote and never spells out an MD5; the size is given as the text the table
// shows.
ShownRow row(const std::string& name, const std::string& relative_path, const std::string& size,
             const std::string& bytes)
{
    return {QString::fromStdString(name), QString::fromStdString(relative_path), QString::fromStdString(size),
            QString::fromStdString(md5_text(bytes))};
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. Every test makes its own TempFolder and WindowUnderTest, but
// utils::folder_names belongs to the whole process, and the checks count on it being empty
// whenever a new window starts. Chooser answers have to be queued before the press, because the
// chooser is asked during click_path_field().
class FolderPick : public QObject {
    Q_OBJECT

private slots:
    // Besides the boxes, each row gives the number of times the chooser is asked, which pins the
    // order of the checks: an empty name is refused with 0 calls, a cancelled chooser only after
    // 1.
    void nameAndChooserChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("chooser_cancels");
        QTest::addColumn<QList<ShownBox>>("boxes");
        QTest::addColumn<int>("chooser_calls");
        QTest::addColumn<bool>("listed");

        QTest::newRow("empty name") << "" << false << QList<ShownBox>{{"失败", "姓名或文件为空"}} << 0 << false;
        QTest::newRow("cancelled chooser") << "ana" << true << QList<ShownBox>{{"失败", "文件为空"}} << 1 << false;
        // The name is not trimmed: three spaces count as a name, so the folder is listed.
        QTest::newRow("name of spaces") << "   " << false << QList<ShownBox>{} << 1 << true;
    }

    void nameAndChooserChecks()
    {
        QFETCH(QString, name);
        QFETCH(bool, chooser_cancels);
        QFETCH(QList<ShownBox>, boxes);
        QFETCH(int, chooser_calls);
        QFETCH(bool, listed);

        TempFolder folder;
        folder.write("proj/a.txt", "a");
        WindowUnderTest window;
        window.type_name(name);
        // An empty string stands for a cancelled chooser. The answer is queued for the empty name
        // too, where chooser_calls of 0 shows that it was not asked for.
        window.chooser_answers.push_back(chooser_cancels ? QString() : chooser_answer(folder.native() / "proj"));
        window.click_path_field();

        // QCOMPARE wants the same type on both sides, so the QList of the data table is copied
        // into a vector.
        QCOMPARE(window.boxes, std::vector<ShownBox>(boxes.begin(), boxes.end()));
        QCOMPARE(window.chooser_calls, chooser_calls);
        // The bool becomes a count: 1 row for the single file when the folder was listed,
        // otherwise 0. The same conversion below expects one folder name, as proj has no
        // subfolders here.
        QCOMPARE(window.rows().size(), std::size_t{listed});
        QCOMPARE(window.path_field(), listed ? QString::fromStdString(folder.shown("proj")) : prompt);
        QCOMPARE(WindowUnderTest::is_locked(window.gui.init_path_content), listed);
        QCOMPARE(WindowUnderTest::is_locked(window.gui.init_name_content), listed);
        QCOMPARE(utils::folder_names.size(), std::size_t{listed});
        QCOMPARE(window.gui.init_name_content->text(), name);
    }

    // The folder holds three files but two rows are expected: ~$a.txt has a temporary name and
    // stays out of the table.
    void pickListsTheFolderAndLocksTheFields()
    {
        TempFolder folder;
        folder.write("proj/a.txt", "a");
        folder.write("proj/sub/b.txt", "bb");
        folder.write("proj/~$a.txt", "lock");
        WindowUnderTest window;
        window.type_name("ana");
        window.chooser_answers.push_back(chooser_answer(folder.native() / "proj"));
        window.click_path_field();

        // Each row went in on top, so the first file the listing found is the last row.
        const std::vector<std::string> order = test_support::file_system_order(folder.native() / "proj");
        // The file system's order is not fixed, so the expected rows follow from it. If it gives
        // sub before a.txt, b.txt is listed first and pushed down by a.txt, which makes the rows
        // a, b; otherwise they are b, a.
        const bool a_found_first = std::find(order.begin(), order.end(), "a.txt") <
                                   std::find(order.begin(), order.end(), "sub");
        const ShownRow a_row = row("a.txt", "proj\\a.txt", "1Byte", "a");
        const ShownRow b_row = row("b.txt", "proj\\sub\\b.txt", "2Byte", "bb");
        const std::vector<ShownRow> expected = a_found_first ? std::vector{b_row, a_row} : std::vector{a_row, b_row};
        QCOMPARE(window.rows(), expected);

        QVERIFY(window.boxes.empty());
        QCOMPARE(window.path_field(), QString::fromStdString(folder.shown("proj")));
        QVERIFY(WindowUnderTest::is_locked(window.gui.init_path_content));
        QVERIFY(WindowUnderTest::is_locked(window.gui.init_name_content));
        QCOMPARE(window.gui.init_name_content->text(), QString("ana"));

        // A locked field takes no typing.
        QTest::keyClicks(window.gui.init_name_content, "x");
        QCOMPARE(window.gui.init_name_content->text(), QString("ana"));
    }

    // The lock stops typing, not the press: a second press asks the chooser again and adds to the
    // first pick's rows instead of replacing them.
    void pressOnTheLockedFieldPicksAgainAndStacksRowsOnTop()
    {
        TempFolder folder;
        folder.write("proj/a.txt", "a");
        folder.write("old_proj/c.txt", "ccc");
        WindowUnderTest window;
        window.type_name("ana");
        window.chooser_answers = {chooser_answer(folder.native() / "proj"), chooser_answer(folder.native() / "old_proj")};
        window.click_path_field();
        window.click_path_field();

        QCOMPARE(window.chooser_calls, 2);
        // Relative paths still start at the first folder's name, here found inside "old_proj".
        QCOMPARE(window.rows(), (std::vector{row("c.txt", "proj\\c.txt", "3Byte", "ccc"),
                                             row("a.txt", "proj\\a.txt", "1Byte", "a")}));
        // The second pick appends its folder name; the first stays in front, where relative paths
        // take their anchor from.
        QCOMPARE(utils::folder_names, (std::vector<std::string>{"proj", "old_proj"}));
        QCOMPARE(window.path_field(), QString::fromStdString(folder.shown("old_proj")));
        QVERIFY(WindowUnderTest::is_locked(window.gui.init_path_content));
    }

    void cancelAfterAPickKeepsWhatThePickShowed()
    {
        TempFolder folder;
        folder.write("proj/a.txt", "a");
        WindowUnderTest window;
        window.type_name("ana");
        window.chooser_answers = {chooser_answer(folder.native() / "proj"), QString()};
        window.click_path_field();
        window.click_path_field();

        // Only the second press is cancelled, so exactly one box is expected over both presses.
        QCOMPARE(window.boxes, (std::vector<ShownBox>{{"失败", "文件为空"}}));
        QCOMPARE(window.rows(), std::vector{row("a.txt", "proj\\a.txt", "1Byte", "a")});
        QCOMPARE(window.path_field(), QString::fromStdString(folder.shown("proj")));
        QVERIFY(WindowUnderTest::is_locked(window.gui.init_path_content));
        QVERIFY(WindowUnderTest::is_locked(window.gui.init_name_content));
    }

#ifndef _WIN32
    // Only POSIX names can hold these bytes. Columns: the chosen folder below a fresh temporary folder,
    // and the error's escaped forms of the path below it and of the name that a Windows path cannot carry.
    void pathsTheShownFormCannotCarryAreRefused_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("escaped_below");
        QTest::addColumn<QByteArray>("escaped_name");

        // An offending byte is escaped as \x and two hex digits, so a backslash inside a name
        // becomes \x5C while the separator between folders is shown as a plain backslash. The last
        // column holds just the offending name, here the parent a\b and not proj.
        QTest::newRow("backslash") << QByteArray("a\\b/proj") << QByteArray("a\\x5Cb\\proj") << QByteArray("a\\x5Cb");
        QTest::newRow("line feed") << QByteArray("pro\nj") << QByteArray("pro\\x0Aj") << QByteArray("pro\\x0Aj");
        QTest::newRow("carriage return") << QByteArray("pro\rj") << QByteArray("pro\\x0Dj") << QByteArray("pro\\x0Dj");
    }

    // Refused before anything is listed, in the failure box of every handler: with a backslash the path
    // would name another folder (a/b/proj, which is there too) and GO would archive that one; with a
    // line break every line of the record would break.
    void pathsTheShownFormCannotCarryAreRefused()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, escaped_below);
        QFETCH(QByteArray, escaped_name);

        TempFolder temp;
        // The decoy makes the wrong path a real folder, so a pick that mistook the backslash for a
        // separator would find something to list. It also gives the last check a folder a/b to
        // look into in every row.
        temp.write("a/b/proj/decoy.txt", "the folder a backslash would name");
        temp.write(folder.toStdString() + "/x.txt", "x");
        const std::filesystem::path chosen = temp.native() / test_support::from_utf8(folder.toStdString());
        // Taken before the pick, so that any output put beside the chosen folder shows up as a
        // difference after GO.
        const std::set<std::string> beside_before = test_support::names_in(chosen.parent_path());
        WindowUnderTest window;
        window.type_name("ana");
        window.chooser_answers.push_back(chooser_answer(chosen));
        window.click_path_field();

        const std::string name = "\"" + escaped_name.toStdString() + "\"";
        const std::string message = "无法使用路径 " + temp.shown() + "\\" + escaped_below.toStdString() +
                                    "：含有 Windows 路径无法表示的名称 " + name + "（it holds the name " + name +
                                    ", which a Windows path cannot carry）";
        QCOMPARE(window.boxes, (std::vector<ShownBox>{{"失败", QString::fromStdString(message)}}));
        QVERIFY(window.rows().empty());
        QCOMPARE(window.path_field(), prompt);
        QVERIFY(WindowUnderTest::is_editable(window.gui.init_path_content));
        QVERIFY(WindowUnderTest::is_editable(window.gui.init_name_content));
        QVERIFY(utils::folder_names.empty());

        // GO after the refusal writes nothing, beside the chosen folder or the one a backslash would name.
        window.click_go();
        QCOMPARE(test_support::names_in(chosen.parent_path()), beside_before);
        // GO puts its outputs beside the folder, so archiving the decoy would add proj.zip and its
        // manifests next to proj here.
        QCOMPARE(test_support::names_in(temp.native() / "a" / "b"), std::set<std::string>{"proj"});
    }
#endif

    // A failed listing must leave no rows, no path and no locks, or the second press could not
    // start from a fresh state.
    void listingFailureIsShownAndTheWindowGoesOn()
    {
        TempFolder folder;
        folder.write("proj/a.txt", "a");
        WindowUnderTest window;
        window.type_name("ana");
        // The chosen folder is gone by the time it is listed.
        window.chooser_answers = {chooser_answer(folder.native() / "gone"), chooser_answer(folder.native() / "proj")};
        window.click_path_field();

        QCOMPARE(window.boxes.size(), std::size_t{1});
        QCOMPARE(window.boxes[0].title, QString("失败"));
        // Only the title and the path are checked, which leaves the rest of the message free to
        // differ between systems.
        QVERIFY2(window.boxes[0].text.contains(QString::fromStdString(folder.shown("gone"))),
                 qPrintable(window.boxes[0].text));
        QVERIFY(window.rows().empty());
        QCOMPARE(window.path_field(), prompt);
        QVERIFY(WindowUnderTest::is_editable(window.gui.init_path_content));
        QVERIFY(WindowUnderTest::is_editable(window.gui.init_name_content));

        window.click_path_field();
        // One row, that of a.txt, shows that the failed pick left nothing behind in the table.
        QCOMPARE(window.rows().size(), std::size_t{1});
        QCOMPARE(window.path_field(), QString::fromStdString(folder.shown("proj")));
    }
};

// Supplies main(), which runs the slots above. The .moc include after it is needed because a
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FolderPick)
#include "folder_pick_test.moc"
