// The file work of a pick and of GO: a progress dialog follows it and can cancel it, the window takes
// no input meanwhile, and closing the window cancels the work before the window goes. The tests act
// from MY_GUI::progress_shown, that is in the middle of the work, on the real dialog and window.

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>

#include "main/check_tab.h"
#include "main/check_window.h"
#include "temp_folder.h"
#include "utils/record/shared_state.h"
#include "window_fixture.h"

namespace fs = std::filesystem;
using test_support::chooser_answer;
using test_support::md5_text;
using test_support::PickedFolder;
using test_support::read_bytes;
using test_support::ShownRow;
using test_support::TempFolder;
using test_support::time_stamp;
using test_support::WindowUnderTest;

namespace {

const QString finding_step = "正在查找文件…";
const QString listing_step = "正在列出文件…";
const QString archive_step = "正在压缩…";
const QString manifest_step = "正在写入MD5文件…";

// Every file below a folder, by its path relative to the folder, with its bytes.
std::map<std::string, std::string> files_in(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = read_bytes(entry.path());
    return files;
}

// What the window and the shared state show, and every file on disk around the picked folders.
struct Everything {
    explicit Everything(const WindowUnderTest& window, const TempFolder& folder)
        : rows(window.rows()),
          path_field(window.path_field()),
          name_locked(WindowUnderTest::is_locked(window.gui.init_name_content)),
          path_locked(WindowUnderTest::is_locked(window.gui.init_path_content)),
          result_text(window.result_text()),
          log_text(window.log_text()),
          log_line_num(LOG_LINE_NUM),
          folder_names(utils::folder_names),
          info_text(utils::record_text(utils::info)),
          md5s(utils::md5s),
          files(files_in(folder.native()))
    {
    }

    std::vector<ShownRow> rows;
    QString path_field;
    bool name_locked;
    bool path_locked;
    QString result_text;
    QString log_text;
    int log_line_num;
    std::vector<std::string> folder_names;
    std::string info_text;
    std::vector<std::string> md5s;
    std::map<std::string, std::string> files;
};

void compare(const Everything& after, const Everything& before)
{
    QCOMPARE(after.rows, before.rows);
    QCOMPARE(after.path_field, before.path_field);
    QCOMPARE(after.name_locked, before.name_locked);
    QCOMPARE(after.path_locked, before.path_locked);
    QCOMPARE(after.result_text, before.result_text);
    QCOMPARE(after.log_text, before.log_text);
    QCOMPARE(after.log_line_num, before.log_line_num);
    QCOMPARE(after.folder_names, before.folder_names);
    QCOMPARE(after.info_text, before.info_text);
    QCOMPARE(after.md5s, before.md5s);
    QVERIFY(after.files == before.files);
}

// "proj" (a.txt, sub/b.txt), to be picked; "second" waits beside it.
const std::vector<std::pair<std::string, std::string>> two_folders{{"proj/a.txt", std::string(1000, 'a')},
                                                                   {"proj/sub/b.txt", std::string(3000, 'b')},
                                                                   {"second/c.txt", "c"},
                                                                   {"second/d/e.txt", "ee"}};

// Cancels the work the first time the dialog shows step: with its "取消" button, with Esc, or by
// closing the window. Counts the cancels into cancels.
void cancel_at(WindowUnderTest& window, const QString& step, const QString& how, int& cancels)
{
    window.gui.progress_shown = [&window, step, how, &cancels](QProgressDialog& dialog) {
        if (cancels > 0 || !dialog.labelText().startsWith(step)) return;
        ++cancels;
        if (how == "取消") {
            auto* button = dialog.findChild<QPushButton*>();
            QVERIFY(button);
            QCOMPARE(button->text(), QString("取消"));
            button->click();
        } else if (how == "Esc") {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            window.window.close();
        }
    };
}

// The turns of the window thread's event loop while file work runs, seen by a timer that asks to run
// every 5 ms. Only turns between which work ran throughout count: the window's own steps before and
// after the work (a window or a tab made, a table filled) are not the work's, and on a busy machine
// or under Wine they take what they take.
class LoopGaps {
public:
    LoopGaps()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const bool working = work_runs();
            const qint64 gap = since_turn_.restart();
            if (working && worked_at_last_turn_) {
                longest_ms_ = std::max(longest_ms_, gap);
                ++turns_;
            }
            worked_at_last_turn_ = working;
        });
        since_turn_.start();
        timer_.start();
    }
    // The longest gap and the number of turns while work ran, since the last call.
    std::pair<qint64, int> take()
    {
        worked_at_last_turn_ = false;
        return {std::exchange(longest_ms_, 0), std::exchange(turns_, 0)};
    }

private:
    // An action's progress dialog lives exactly as long as its file work.
    static bool work_runs()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(widget) || widget->findChild<QProgressDialog*>()) return true;
        return false;
    }

    QTimer timer_;
    QElapsedTimer since_turn_;
    bool worked_at_last_turn_ = false;
    qint64 longest_ms_ = 0;
    int turns_ = 0;
};

void add_ways_to_cancel(const char* point)
{
    for (const char* how : {"取消", "Esc", "closing the window"})
        QTest::newRow((std::string(point) + ", " + how).c_str()) << QString(point) << QString(how);
}

}  // namespace

class LongWork : public QObject {
    Q_OBJECT

private slots:
    void dialogFollowsEveryStepAndTheOutcomeIsUnchanged()
    {
        PickedFolder picked("ana", two_folders);
        struct Seen {
            QString label;
            int value;
            int maximum;
            bool has_cancel_button;
            bool busy_cursor;
        };
        std::vector<Seen> seen;
        // The walk's reports, and the others.
        const auto finding_apart = [](std::vector<Seen> all) {
            std::pair<std::vector<Seen>, std::vector<Seen>> apart;
            for (Seen& one : all) (one.label.startsWith(finding_step) ? apart.first : apart.second).push_back(std::move(one));
            return apart;
        };
        picked.window.gui.progress_shown = [&](QProgressDialog& dialog) {
            // As the user sees it once the work has lasted: the dialog up, over the window.
            dialog.show();
            seen.push_back({dialog.labelText(), dialog.value(), dialog.maximum(),
                            dialog.findChild<QPushButton*>() != nullptr,
                            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor});
        };
        picked.window.click_go();
        const auto [go_finding, go_seen] = finding_apart(std::exchange(seen, {}));
        picked.pick("second");
        const auto [pick_finding, pick_seen] = finding_apart(std::move(seen));

        // First the walk, with the files found so far and a busy bar.
        const QRegularExpression found_so_far("^" + finding_step + " 已找到 [0-2] 个文件$");
        for (const std::vector<Seen>& finding : {go_finding, pick_finding}) {
            QVERIFY(!finding.empty());
            for (const Seen& report : finding) {
                QVERIFY2(found_so_far.match(report.label).hasMatch(), qPrintable(report.label));
                QCOMPARE(report.maximum, 0);
                QVERIFY(report.has_cancel_button);
            }
        }

        // The pick of "second": a report per file, naming it, with the share of bytes (c 1, e 2) done.
        QCOMPARE(pick_seen.size(), std::size_t{2});
        for (const Seen& report : pick_seen) {
            QVERIFY2(report.label.startsWith(listing_step + "\n"), qPrintable(report.label));
            QVERIFY(report.label.endsWith("c.txt") || report.label.endsWith("e.txt"));
            QVERIFY(report.has_cancel_button);
            QVERIFY(report.busy_cursor);
        }
        QCOMPARE(pick_seen[0].value, pick_seen[0].label.endsWith("c.txt") ? 333 : 666);
        QCOMPARE(pick_seen[1].value, 1000);

        // GO: the archive, each file read once (a 1000 bytes, then b 3000) up to the whole, then the
        // manifests with no cancel button and a busy bar.
        QVERIFY(go_seen.size() >= 3);
        for (std::size_t i = 0; i + 1 < go_seen.size(); ++i) {
            QVERIFY2(go_seen[i].label.startsWith(archive_step), qPrintable(go_seen[i].label));
            QVERIFY(go_seen[i].has_cancel_button);
        }
        QCOMPARE(go_seen[0].value, 0);
        QCOMPARE(go_seen[go_seen.size() - 2].label,
                 archive_step + QStringLiteral("\n已完成 2/2 个文件，3.91KB/3.91KB\n") + picked.shown("/sub/b.txt"));
        QCOMPARE(go_seen[go_seen.size() - 2].value, 1000);
        QCOMPARE(go_seen.back().label, manifest_step);
        QVERIFY(!go_seen.back().has_cancel_button);
        QCOMPARE(go_seen.back().maximum, 0);
        for (const Seen& report : go_seen) QVERIFY(report.busy_cursor);

        // Afterwards: no dialog, the normal cursor, and exactly what the actions always gave.
        QVERIFY(picked.window.window.findChildren<QProgressDialog*>().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(picked.window.boxes.empty());
        QCOMPARE(picked.window.rows().size(), std::size_t{4});
        QCOMPARE(utils::folder_names, (std::vector<std::string>{"proj", "sub", "second", "d"}));
        const std::string a_line = md5_text(std::string(1000, 'a')) + " *\\proj\\a.txt";
        const std::string b_line = md5_text(std::string(3000, 'b')) + " *\\proj\\sub\\b.txt";
        QCOMPARE(utils::md5s, (std::vector<std::string>{a_line, b_line}));
        QCOMPARE(picked.window.result_text(),
                 "归档人:ana\n\n归档时间:" + QDate::currentDate().toString("yyyy-MM-dd") + "\n\n归档文件:\n" +
                     QString::fromStdString(a_line + "\n" + b_line + "\n\n") + QString(59, '-'));
        QCOMPARE(QString(picked.window.log_text()).remove(time_stamp),
                 "备份文件成功！" + picked.shown(".zip") + "\nMD5生成成功！" + picked.shown(".md5") +
                     "\nMD5生成成功！" + picked.shown(".zip.md5") + "\n" + QString(42, '-'));
        QCOMPARE(read_bytes(picked.folder.native() / "proj.md5"), a_line + "\r\n" + b_line + "\r\n");
        QCOMPARE(read_bytes(picked.folder.native() / "proj.zip.md5"),
                 md5_text(read_bytes(picked.folder.native() / "proj.zip")) + " *proj.zip\r\n");
    }

    // Whatever step the work is in, the dialog comes up by itself once the work has lasted a moment,
    // without a share on its bar to foretell long work: each action is held at its first report (the
    // walk's busy one, for a pick and a GO; an archive's check before its first file) until the dialog
    // has appeared, or for six times its delay.
    void dialogAppearsByItselfWhateverTheStep_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("held_step");
        QTest::newRow("pick") << "pick" << finding_step;
        QTest::newRow("GO") << "GO" << finding_step;
        QTest::newRow("check") << "check" << QStringLiteral("正在校验…");
    }

    void dialogAppearsByItselfWhateverTheStep()
    {
        QFETCH(QString, action);
        QFETCH(QString, held_step);
        PickedFolder picked("ana", two_folders);
        picked.window.click_go();
        QString held_label;
        bool appeared = false;
        const auto hold_first_report = [&](QProgressDialog& dialog) {
            if (!held_label.isNull()) return;
            held_label = dialog.labelText();
            // Held here, a dialog that nothing raises never appears; how soon it does (half a second)
            // is a goal for the real window (scripts/real-window-check.sh), not a bound for a busy
            // machine, so the wait only guards against a hang.
            appeared = QTest::qWaitFor([&dialog] { return dialog.isVisible(); }, 60'000);
        };
        picked.window.gui.progress_shown = hold_first_report;
        picked.window.gui.check_window().progress_shown = hold_first_report;
        if (action == "pick") picked.pick("second");
        else if (action == "GO") picked.window.click_go();
        else picked.window.gui.check_dropped({chooser_answer(picked.beside(".zip"))});

        QVERIFY2(held_label.startsWith(held_step), qPrintable(held_label));
        QVERIFY(appeared);
        QVERIFY(picked.window.boxes.empty());
    }

    void cancelledPickLeavesEverythingAsBefore_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("how");
        add_ways_to_cancel("finding");
        add_ways_to_cancel("listing");
    }

    void cancelledPickLeavesEverythingAsBefore()
    {
        QFETCH(QString, point);
        QFETCH(QString, how);

        // The state to come back to is not empty: a folder picked.
        PickedFolder picked("ana", two_folders);
        const Everything before(picked.window, picked.folder);

        int cancels = 0;
        cancel_at(picked.window, point == "finding" ? finding_step : listing_step, how, cancels);
        picked.pick("second");

        QCOMPARE(cancels, 1);
        compare(Everything(picked.window, picked.folder), before);
        QVERIFY(picked.window.boxes.empty());
        QCOMPARE(picked.window.window.isVisible(), how != "closing the window");
    }

    void cancelledArchiveLeavesEverythingAsBeforeButItsMessage_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("how");
        add_ways_to_cancel("archive");
    }

    void cancelledArchiveLeavesEverythingAsBeforeButItsMessage()
    {
        QFETCH(QString, how);

        // The state to come back to is not empty: a folder picked and one GO done, with its outputs.
        PickedFolder picked("ana", two_folders);
        picked.window.click_go();
        const Everything before(picked.window, picked.folder);
        int cancels = 0;
        cancel_at(picked.window, archive_step, how, cancels);
        picked.window.click_go();

        QCOMPARE(cancels, 1);
        // The files were not all read, so no record was made: only the log tells of the cancel.
        Everything after(picked.window, picked.folder);
        QCOMPARE(QString(after.log_text).remove(time_stamp),
                 QString(before.log_text).remove(time_stamp) + "备份已取消！" + picked.shown(".zip") + "\n");
        QCOMPARE(after.log_line_num, before.log_line_num + 1);
        after.log_text = before.log_text;
        after.log_line_num = before.log_line_num;
        compare(after, before);
        QVERIFY(picked.window.boxes.empty());
        QCOMPARE(picked.window.window.isVisible(), how != "closing the window");
    }

    void closingWhileManifestsAreWrittenLosesNothing()
    {
        PickedFolder picked("ana", two_folders);
        int closes = 0;
        picked.window.gui.progress_shown = [&](QProgressDialog& dialog) {
            if (dialog.labelText() != manifest_step || closes++ > 0) return;
            picked.window.window.close();
            QVERIFY2(picked.window.window.isVisible(), "the window waits for the manifests");
        };
        picked.window.click_go();

        QCOMPARE(closes, 1);
        QVERIFY(!picked.window.window.isVisible());
        for (const char* suffix : {".zip", ".md5", ".zip.md5"})
            QVERIFY2(fs::is_regular_file(picked.folder.native() / ("proj" + std::string(suffix))), suffix);
        QCOMPARE(picked.window.log_text().count(time_stamp), 3);
        QVERIFY(picked.window.log_text().endsWith(QString(42, '-')));
    }

    void eventLoopKeepsTurningWhilePickGoAndCheckRun()
    {
        // Long enough on every machine to show a frozen window: thousands of files to find and list,
        // and a large file that deflates slowly.
        TempFolder folder;
        std::string noise(48u << 20, '\0');
        std::uint64_t state = 88172645463325252u;
        for (char& byte : noise) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            byte = static_cast<char>(state);
        }
        folder.write("proj/large.bin", noise);
        constexpr int small_files = 3000;
        for (int i = 0; i < small_files; ++i)
            folder.write("proj/d" + std::to_string(i % 30) + "/f" + std::to_string(i) + ".txt", std::to_string(i));
        WindowUnderTest window;
        window.type_name("ana");
        window.chooser_answers.push_back(chooser_answer(folder.native() / "proj"));
        // Made before the work is watched: opening a window is not file work.
        window.gui.check_window();

        LoopGaps gaps;
        window.click_path_field();
        const auto [pick_gap, pick_turns] = gaps.take();
        window.click_go();
        const auto [go_gap, go_turns] = gaps.take();
        window.gui.check_dropped({chooser_answer(folder.native() / "proj.zip")});
        const auto [check_gap, check_turns] = gaps.take();

        QCOMPARE(window.rows().size(), std::size_t{small_files + 1});
        QVERIFY2(fs::is_regular_file(folder.native() / "proj.zip.md5"), qPrintable(window.log_text()));
        QCOMPARE(window.gui.check_window().tab(0).verdict->text(),
                 QStringLiteral("全部一致：%1 个文件").arg(small_files + 1));
        const QByteArray gaps_text = QStringLiteral("while the work ran: pick %1 turns, longest gap %2 ms; "
                                                    "GO %3 turns, %4 ms; check %5 turns, %6 ms")
                                         .arg(pick_turns).arg(pick_gap).arg(go_turns).arg(go_gap)
                                         .arg(check_turns).arg(check_gap).toUtf8();
        qInfo("%s", gaps_text.constData());
        // A window frozen by the work does not turn while it runs. How long its gaps are (under 20 ms on
        // a quiet machine, printed above) depends on the machine's load: a figure to watch, not a bound.
        QVERIFY2(pick_turns > 0 && go_turns > 0 && check_turns > 0, gaps_text.constData());
    }

    void windowTakesNoInputWhileWorkRuns()
    {
        TempFolder folder;
        folder.write("proj/a.txt", "a");
        folder.write("proj/b.txt", "b");
        WindowUnderTest window;
        window.type_name("ana");
        window.chooser_answers = {chooser_answer(folder.native() / "proj"), chooser_answer(folder.native() / "proj")};
        int presses_tried = 0;
        window.gui.progress_shown = [&](QProgressDialog&) {
            if (presses_tried++ > 0) return;
            window.type_name("x");
            window.click_path_field();
            window.click_go();
            window.click_clean();
        };
        window.click_path_field();
        // The walk's state, then one for each file.
        QCOMPARE(presses_tried, 3);

        // One pick, as if nothing had been pressed while it ran.
        QCOMPARE(window.chooser_calls, 1);
        QCOMPARE(window.gui.init_name_content->text(), QString("ana"));
        QCOMPARE(window.rows().size(), std::size_t{2});
        QVERIFY(window.result_text().isEmpty());
        QVERIFY(WindowUnderTest::is_locked(window.gui.init_path_content));

        // The window takes input again once the work has ended.
        window.gui.progress_shown = nullptr;
        window.click_clean();
        QVERIFY(window.rows().empty());
    }
};

QTEST_MAIN(LongWork)
#include "long_work_test.moc"
