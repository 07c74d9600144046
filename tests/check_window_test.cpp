// The check window: what it shows for a clean archive, a damaged one, a changed folder, an input it
// cannot read and an archive libzip cannot open that its recovery data repairs; cancel in the middle
// of a check; items dropped on the main window; and the tabs.

#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "archive_damage.h"
#include "main/check_tab.h"
#include "main/check_table_model.h"
#include "main/check_window.h"
#include "main/file_table_model.h"
#include "main/qt_translation.h"
#include "utils/record/shared_state.h"
#include "window_fixture.h"

namespace fs = std::filesystem;
using test_support::chooser_answer;
using test_support::PickedFolder;
using test_support::read_bytes;

namespace {

const std::vector<std::pair<std::string, std::string>> proj_files{
    {"proj/a.txt", "a"}, {"proj/sub/b.txt", std::string(5000, 'b')}, {"proj/资料.txt", "资料"}};

// The picked folder "proj" after GO: proj.zip, proj.md5 and proj.zip.md5 beside it.
struct ArchivedFolder : PickedFolder {
    ArchivedFolder() : PickedFolder(QStringLiteral("张三"), proj_files)
    {
        window.click_go();
        if (!fs::exists(beside(".zip"))) throw std::runtime_error("GO wrote no archive");
    }
};

void write_bytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The archive with one byte of its first entry's data changed.
void damage_first_entry(const fs::path& archive)
{
    std::string bytes = read_bytes(archive);
    const auto field = [&bytes](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    const std::size_t data = 30 + field(26) + field(28);
    bytes[data] = static_cast<char>(bytes[data] ^ 0x55);
    write_bytes(archive, bytes);
}

QString cell(const CheckTab& tab, int row, int column)
{
    return tab.rows->data(tab.rows->index(row, column)).toString();
}

QColor row_colour(const CheckTab& tab, int row)
{
    return tab.rows->data(tab.rows->index(row, 0), Qt::ForegroundRole).value<QColor>();
}

// The value the tab shows beside a fact's label ("修复数据"); a null text when it shows no such fact.
QString shown_fact(const CheckTab& tab, const QString& label)
{
    for (const QFormLayout* form : tab.verdict->parentWidget()->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            const QLayoutItem* name = form->itemAt(row, QFormLayout::LabelRole);
            const QLayoutItem* value = form->itemAt(row, QFormLayout::FieldRole);
            const auto* name_label = name ? qobject_cast<const QLabel*>(name->widget()) : nullptr;
            const auto* value_label = value ? qobject_cast<const QLabel*>(value->widget()) : nullptr;
            if (name_label && value_label && name_label->text() == label + QStringLiteral("：")) return value_label->text();
        }
    }
    return {};
}

bool is_green(const QLabel* verdict)
{
    return verdict->styleSheet().contains(QStringLiteral("rgb(0, 140, 0)"));
}

// Drags local items onto widget and drops them there, as a file manager does; whether the drop was
// taken.
bool drop_on(QWidget* widget, const std::vector<fs::path>& items)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& item : items) urls.push_back(QUrl::fromLocalFile(chooser_answer(item)));
    data.setUrls(urls);
    const QPoint centre = widget->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

#ifdef OUTPUT_CHECK_SCRIPT
// What Python's reader (output_check.py names them) finds in a saved report.
QJsonObject read_back(const QString& reader, const fs::path& report)
{
    QProcess python;
    python.start(QStringLiteral(TARNWICK_PYTHON),
                 {QStringLiteral(OUTPUT_CHECK_SCRIPT), reader, QString::fromStdString(report.string())});
    if (!python.waitForFinished() || python.exitCode() != 0) {
        qWarning() << "Python's reader refuses" << report.c_str() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
#endif

// A check window whose boxes are recorded, not shown.
struct CheckWindowUnderTest {
    CheckWindowUnderTest()
    {
        window.show_information = [this](const QString&, const QString& text) { boxes.push_back(text); };
    }
    CheckTab& check(const fs::path& path)
    {
        window.check({chooser_answer(path)});
        return window.tab(window.tab_count() - 1);
    }
    CheckWindow window;
    std::vector<QString> boxes;
};

}  // namespace

class CheckWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanArchiveIsAllGreen()
    {
        ArchivedFolder picked;
        CheckWindowUnderTest checks;
        CheckTab& tab = checks.check(picked.beside(".zip"));

        QCOMPARE(checks.window.window()->windowTitle(), QStringLiteral("Tarnwick_v1.0 - 校验"));
        QCOMPARE(tab.verdict->text(), QStringLiteral("全部一致：3 个文件"));
        QVERIFY(is_green(tab.verdict));
        QVERIFY(!tab.problems_only->isChecked());
        QCOMPARE(tab.rows->rowCount(), 3);
        for (int row = 0; row < 3; ++row) QCOMPARE(cell(tab, row, 0), QStringLiteral("一致"));
        QCOMPARE(cell(tab, 0, 1), QStringLiteral("a.txt"));
        QCOMPARE(cell(tab, 1, 2), QStringLiteral("5000"));
        QVERIFY(tab.save_button->isEnabled());
    }

    void damagedArchiveShowsTheDamagedFileFirstInRed()
    {
        ArchivedFolder picked;
        damage_first_entry(picked.beside(".zip"));
        CheckWindowUnderTest checks;
        CheckTab& tab = checks.check(picked.beside(".zip"));

        QVERIFY2(tab.verdict->text().startsWith(QStringLiteral("有差异：损坏 1")), qPrintable(tab.verdict->text()));
        QVERIFY(tab.verdict->text().contains(QStringLiteral("归档文件的 MD5 不符")));
        QVERIFY(!is_green(tab.verdict));
        QVERIFY(tab.problems_only->isChecked());
        QCOMPARE(tab.rows->rowCount(), 1);
        QCOMPARE(cell(tab, 0, 0), QStringLiteral("损坏"));
        QCOMPARE(row_colour(tab, 0), QColor(200, 0, 0));
        // The state and its cause read whole, the cause also in its tooltip.
        const QString cause = cell(tab, 0, 6);
        QVERIFY2(cause.startsWith(QStringLiteral("压缩数据损坏")) || cause.startsWith(QStringLiteral("CRC")), qPrintable(cause));
        QCOMPARE(tab.rows->data(tab.rows->index(0, 6), Qt::ToolTipRole).toString(), cause);
        const QFontMetrics metrics = tab.table->fontMetrics();
        QVERIFY(tab.table->columnWidth(6) > metrics.horizontalAdvance(cause));
        QVERIFY(tab.table->columnWidth(0) > metrics.horizontalAdvance(QStringLiteral("无法读取")));
        QCOMPARE(tab.table->textElideMode(), Qt::ElideRight);
        // Beside the file's size, within the table's width, before the MD5s.
        QCOMPARE(tab.table->header()->visualIndex(6), 3);
        QVERIFY(tab.table->header()->sectionViewportPosition(6) + tab.table->columnWidth(6) <= tab.table->viewport()->width());

        tab.problems_only->setChecked(false);
        QCOMPARE(tab.rows->rowCount(), 3);
        QCOMPARE(cell(tab, 0, 0), QStringLiteral("损坏"));
        QCOMPARE(cell(tab, 1, 0), QStringLiteral("一致"));
        QVERIFY(!row_colour(tab, 1).isValid());
    }

    void changedFolderListsEachDifference()
    {
        ArchivedFolder picked;
        picked.folder.write("proj/a.txt", "changed");
        fs::remove(picked.proj() / "sub" / "b.txt");
        picked.folder.write("proj/new.txt", "new");
        CheckWindowUnderTest checks;
        CheckTab& tab = checks.check(picked.proj());

        QCOMPARE(tab.verdict->text(), QStringLiteral("有差异：已更改 1，缺失 1，新增 1"));
        QCOMPARE(tab.rows->rowCount(), 3);
        std::set<std::pair<QString, QString>> shown;
        for (int row = 0; row < 3; ++row) shown.insert({cell(tab, row, 0), cell(tab, row, 1)});
        const std::set<std::pair<QString, QString>> expected{{QStringLiteral("已更改"), QStringLiteral("a.txt")},
                                                              {QStringLiteral("缺失"), QStringLiteral("sub\\b.txt")},
                                                              {QStringLiteral("新增"), QStringLiteral("new.txt")}};
        QCOMPARE(shown, expected);
        for (int row = 0; row < 3; ++row) {
            const bool added = cell(tab, row, 0) == QStringLiteral("新增");
            QCOMPARE(row_colour(tab, row), added ? QColor(0, 70, 200) : QColor(200, 0, 0));
        }
    }

    void unreadableInputSaysWhy()
    {
        ArchivedFolder picked;
        const std::string archive = read_bytes(picked.beside(".zip"));
        write_bytes(picked.beside(".zip"), archive.substr(0, archive.size() / 2));
        CheckWindowUnderTest checks;
        CheckTab& tab = checks.check(picked.beside(".zip"));

        QVERIFY2(tab.verdict->text().startsWith(QStringLiteral("无法校验：")), qPrintable(tab.verdict->text()));
        QVERIFY(tab.verdict->text().contains(QStringLiteral("proj.zip")));
        // Why, in Chinese first: the English wording follows in brackets.
        const QString verdict = tab.verdict->text();
        QVERIFY2(verdict.indexOf(QStringLiteral("不是 ZIP 归档，或归档末尾被截断或损坏")) >= 0 &&
                     verdict.indexOf(QStringLiteral("不是 ZIP 归档")) < verdict.indexOf(QStringLiteral("not a ZIP archive")),
                 qPrintable(verdict));
        QVERIFY(!tab.save_button->isEnabled());
        QCOMPARE(tab.rows->rowCount(), 0);
    }

    // An empty window says what it is for; tabs of items with one name show as much of their paths as
    // tells them apart, and take their shorter names again once the other is closed.
    void emptyWindowExplainsItselfAndSameNamedTabsShowTheirFolders()
    {
        ArchivedFolder picked;
        fs::create_directories(picked.folder.native() / "copy");
        fs::copy_file(picked.beside(".zip"), picked.folder.native() / "copy" / "proj.zip");
        CheckWindowUnderTest checks;
        checks.window.window()->show();
        QVERIFY(checks.window.empty_hint->isVisible());
        QVERIFY(checks.window.empty_hint->text().contains(QStringLiteral("校验归档")));
        QVERIFY(!checks.window.tabs->isVisible());

        checks.check(picked.beside(".zip"));
        checks.check(picked.folder.native() / "copy" / "proj.zip");
        QVERIFY(!checks.window.empty_hint->isVisible());
        const QString parent = QString::fromStdString(picked.folder.native().filename().string());
        QCOMPARE(checks.window.tabs->tabText(0), parent + QStringLiteral("\\proj.zip"));
        QCOMPARE(checks.window.tabs->tabText(1), QStringLiteral("copy\\proj.zip"));
        checks.window.tabs->tabCloseRequested(1);
        QCOMPARE(checks.window.tabs->tabText(0), QStringLiteral("proj.zip"));
        checks.window.tabs->tabCloseRequested(0);
        QVERIFY(checks.window.empty_hint->isVisible());
    }

    // The window started alone takes drops itself, as its empty page says: on that page, and on a
    // tab's table once there are tabs; each dropped item is checked in a tab of its own.
    void itemsDroppedOnTheCheckWindowAreChecked()
    {
        ArchivedFolder picked;
        CheckWindowUnderTest checks;
        checks.window.window()->show();
        QVERIFY2(checks.window.empty_hint->text().contains(QStringLiteral("拖到这里")),
                 qPrintable(checks.window.empty_hint->text()));
        QVERIFY(!checks.window.empty_hint->text().contains(QStringLiteral("主窗口")));

        QVERIFY(drop_on(checks.window.empty_hint, {picked.beside(".zip")}));
        QTRY_COMPARE(checks.window.tab_count(), 1);
        QTRY_VERIFY(checks.window.tab(0).report() != nullptr);
        QCOMPARE(checks.window.tab(0).verdict->text(), QStringLiteral("全部一致：3 个文件"));

        QVERIFY(drop_on(checks.window.tab(0).table->viewport(), {picked.proj(), picked.beside(".md5")}));
        QTRY_COMPARE(checks.window.tab_count(), 3);
        QTRY_VERIFY(checks.window.tab(2).report() != nullptr);
        QCOMPARE(checks.window.tabs->tabText(1), QStringLiteral("proj"));
        QCOMPARE(checks.window.tabs->tabText(2), QStringLiteral("proj.md5"));
        QVERIFY(checks.boxes.empty());
    }

    // A whole archive without recovery data offers to make it; once one of its slices is damaged, the
    // check says it can be repaired, and 修复 rebuilds it, keeping the damaged one beside it.
    void recoveryDataIsMadeAndRepairsTheArchive()
    {
        ArchivedFolder picked;
        const std::string good = read_bytes(picked.beside(".zip"));
        CheckWindowUnderTest checks;
        checks.window.choose_recovery_percent = [] { return std::optional<int>(30); };
        CheckTab& first = checks.check(picked.beside(".zip"));
        QVERIFY(first.protect_button->isVisibleTo(first.protect_button->parentWidget()));
        QVERIFY(!first.repair_button->isVisibleTo(first.repair_button->parentWidget()));
        first.protect_button->click();

        QCOMPARE(checks.window.tab_count(), 2);
        const CheckTab& protected_tab = checks.window.tab(1);
        QVERIFY(protected_tab.report()->recovery && protected_tab.report()->recovery->whole());
        QVERIFY(!protected_tab.protect_button->isVisibleTo(protected_tab.protect_button->parentWidget()));

        damage_first_entry(picked.beside(".zip"));
        CheckTab& damaged = checks.check(picked.beside(".zip"));
        QVERIFY2(damaged.verdict->text().contains(QStringLiteral("可用修复数据修复")), qPrintable(damaged.verdict->text()));
        QVERIFY(damaged.repair_button->isVisibleTo(damaged.repair_button->parentWidget()));
        const std::string damaged_bytes = read_bytes(picked.beside(".zip"));
        damaged.repair_button->click();

        QCOMPARE(read_bytes(picked.beside(".zip")), good);
        QCOMPARE(read_bytes(picked.beside(".zip.damaged")), damaged_bytes);
        QCOMPARE(checks.boxes.size(), std::size_t{1});
        QVERIFY2(checks.boxes[0].startsWith(QStringLiteral("已修复 1 个损坏的数据块")), qPrintable(checks.boxes[0]));
        QCOMPARE(checks.window.tab(checks.window.tab_count() - 1).verdict->text(), QStringLiteral("全部一致：3 个文件"));

        // Four checks of one archive: the one before the repair says so, and no two labels are alike.
        QCOMPARE(checks.window.tab_count(), 4);
        QStringList labels;
        for (int index = 0; index < checks.window.tabs->count(); ++index) labels.push_back(checks.window.tabs->tabText(index));
        QCOMPARE(labels, (QStringList{"proj.zip", "proj.zip（2）", "proj.zip（修复前）", "proj.zip（3）"}));
    }

    // A dropped archive manifest is checked as the archive it names, and 修复 repairs that archive.
    void repairFromTheArchivesManifestRepairsTheArchive()
    {
        ArchivedFolder picked;
        const std::string good = read_bytes(picked.beside(".zip"));
        CheckWindowUnderTest checks;
        checks.window.choose_recovery_percent = [] { return std::optional<int>(30); };
        checks.check(picked.beside(".zip.md5")).protect_button->click();
        QVERIFY(fs::is_regular_file(picked.beside(".zip.par2")));
        damage_first_entry(picked.beside(".zip"));
        CheckTab& damaged = checks.check(picked.beside(".zip.md5"));
        QVERIFY(damaged.repair_button->isVisibleTo(damaged.repair_button->parentWidget()));
        damaged.repair_button->click();

        QCOMPARE(read_bytes(picked.beside(".zip")), good);
        QVERIFY2(checks.boxes.size() == 1 && checks.boxes[0].startsWith(QStringLiteral("已修复")),
                 qPrintable(checks.boxes.empty() ? QString() : checks.boxes.back()));
    }

    // An archive that libzip cannot open still shows its recovery data: 无法校验 with the fact 修复数据
    // and 修复, which restores the archive GO wrote; its check in the new tab then finds every file.
    void unopenableArchiveIsRepairedFromItsRecoveryData_data()
    {
        QTest::addColumn<int>("damage");
        const std::vector<test_support::OpeningDamage>& damage = test_support::damage_libzip_cannot_open();
        for (std::size_t i = 0; i < damage.size(); ++i) QTest::newRow(damage[i].what) << static_cast<int>(i);
    }

    void unopenableArchiveIsRepairedFromItsRecoveryData()
    {
        QFETCH(int, damage);
        // 160 KiB that do not deflate: 41 slices, enough for 2 recovery slices at 5 %.
        std::vector<std::pair<std::string, std::string>> files = proj_files;
        files.emplace_back("proj/noise.bin", test_support::random_bytes(160u << 10, 11));
        PickedFolder picked(QStringLiteral("张三"), files);
        picked.window.click_go();
        const std::string good = read_bytes(picked.beside(".zip"));
        CheckWindowUnderTest checks;
        checks.window.choose_recovery_percent = [] { return std::optional<int>(5); };
        checks.check(picked.beside(".zip")).protect_button->click();
        QVERIFY(fs::exists(picked.beside(".zip.par2")));

        const test_support::OpeningDamage& opening = test_support::damage_libzip_cannot_open()[std::size_t(damage)];
        const std::string spoilt = opening.spoil(good);
        write_bytes(picked.beside(".zip"), spoilt);
        CheckTab& tab = checks.check(picked.beside(".zip"));
        const QString verdict = tab.verdict->text();
        QVERIFY2(verdict.startsWith(QStringLiteral("无法校验：")) && verdict.contains(picked.shown(".zip")) &&
                     verdict.endsWith(QStringLiteral("；可用修复数据修复")),
                 qPrintable(verdict));
        QVERIFY(!is_green(tab.verdict));
        static const QRegularExpression repairable(
            QStringLiteral("^\\d+ %（\\d+ 个恢复块），可修复 \\d+ 个损坏的数据块$"));
        const QString recovery = shown_fact(tab, QStringLiteral("修复数据"));
        QVERIFY2(repairable.match(recovery).hasMatch(), qPrintable(recovery));
        QCOMPARE(shown_fact(tab, QStringLiteral("归档文件")), picked.shown(".zip"));
        QVERIFY(tab.repair_button->isVisibleTo(tab.repair_button->parentWidget()));
        QVERIFY(!tab.protect_button->isVisibleTo(tab.protect_button->parentWidget()));
        QVERIFY(!tab.save_button->isEnabled());
        QCOMPARE(tab.rows->rowCount(), 0);

        tab.repair_button->click();
        QVERIFY(read_bytes(picked.beside(".zip")) == good);
        QVERIFY(read_bytes(picked.beside(".zip.damaged")) == spoilt);
        QCOMPARE(checks.boxes.size(), std::size_t{1});
        QVERIFY2(checks.boxes[0].startsWith(QStringLiteral("已修复 ")), qPrintable(checks.boxes[0]));
        const CheckTab& repaired = checks.window.tab(checks.window.tab_count() - 1);
        QVERIFY(&repaired != &tab);
        QCOMPARE(repaired.verdict->text(), QStringLiteral("全部一致：4 个文件"));
        QVERIFY(is_green(repaired.verdict));
    }

    // An archive damaged since its check gets no recovery data: recovery data made from it would
    // rebuild the damage.
    void recoveryDataIsRefusedForAnArchiveDamagedSinceItsCheck()
    {
        ArchivedFolder picked;
        CheckWindowUnderTest checks;
        checks.window.choose_recovery_percent = [] { return std::optional<int>(5); };
        CheckTab& whole = checks.check(picked.beside(".zip"));
        damage_first_entry(picked.beside(".zip"));
        whole.protect_button->click();

        QCOMPARE(checks.boxes.size(), std::size_t{1});
        QVERIFY2(checks.boxes[0].startsWith(QStringLiteral("归档未通过校验，未生成修复数据：")), qPrintable(checks.boxes[0]));
        QVERIFY(!fs::exists(picked.beside(".zip.par2")));
    }

    void cancelLeavesTheTabSayingSo()
    {
        test_support::TempFolder folder;
        folder.write("big/one.txt", "x");
        write_bytes(folder.native() / "big.md5", "");
        fs::resize_file(folder.write("big/large.bin", ""), 512u << 20);
        CheckWindowUnderTest checks;
        int cancels = 0;
        checks.window.progress_shown = [&cancels](QProgressDialog& dialog) {
            if (cancels++ == 0) dialog.cancel();
        };
        CheckTab& tab = checks.check(folder.native() / "big");

        QCOMPARE(tab.verdict->text(), QStringLiteral("校验已取消"));
        QVERIFY(cancels > 0);
        QVERIFY(!tab.save_button->isEnabled());
    }

    // "保存报告…" proposes a file beside the checked item and writes the check there, OK rows too.
    void savesTheShownCheckAsCsvOrHtml()
    {
        ArchivedFolder picked;
        picked.folder.write("proj/a.txt", "changed");
        CheckWindowUnderTest checks;
        QString proposed;
        fs::path answer;
        checks.window.choose_report_path = [&](const QString& proposed_path) {
            proposed = proposed_path;
            return chooser_answer(answer);
        };
        CheckTab& tab = checks.check(picked.proj());

        answer = picked.beside(" 校验报告.csv");
        tab.save_button->click();
        QCOMPARE(proposed, chooser_answer(picked.proj()) + QStringLiteral(" 校验报告.html"));
        answer = picked.beside(" 校验报告.html");
        tab.save_button->click();
        QVERIFY2(checks.boxes.empty(), qPrintable(checks.boxes.empty() ? QString() : checks.boxes.front()));
        QVERIFY(fs::exists(picked.beside(" 校验报告.csv")));
        QVERIFY(fs::exists(picked.beside(" 校验报告.html")));
#ifdef OUTPUT_CHECK_SCRIPT
        const QJsonArray csv_rows = read_back(QStringLiteral("csv"), picked.beside(" 校验报告.csv"))["rows"].toArray();
        QCOMPARE(csv_rows.size(), 4);  // the header and the three files
        QCOMPARE(csv_rows[1].toArray()[0].toString(), QStringLiteral("已更改"));
        QCOMPARE(csv_rows[3].toArray()[1].toString(), QStringLiteral("资料.txt"));
        const QJsonObject page = read_back(QStringLiteral("html"), picked.beside(" 校验报告.html"));
        QCOMPARE(page["rows"].toArray().size(), 3);
#endif

        answer = picked.folder.native() / "absent" / "report.csv";
        tab.save_button->click();
        QCOMPARE(checks.boxes.size(), std::size_t{1});
        QVERIFY2(checks.boxes.front().contains(QStringLiteral("report.csv")), qPrintable(checks.boxes.front()));
    }

    // Qt's own buttons, in the boxes and dialogs of both windows, read in Chinese as the windows do.
    void qtOwnButtonsReadChinese()
    {
        load_qt_translation(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    }

    // The archive and the folder dropped on the name field: both are checked, and the field, the table
    // and the shared state stay as they were; then the archive's tab is closed.
    void itemsDroppedOnTheMainWindowAreCheckedEachInATab()
    {
        ArchivedFolder picked;
        auto& gui = picked.window.gui;
        const QString name_before = gui.init_name_content->text();
        const int rows_before = gui.file_rows->rowCount();
        const std::size_t folders_before = utils::folder_names.size();

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(chooser_answer(picked.beside(".zip"))),
                      QUrl::fromLocalFile(chooser_answer(picked.proj()))});
        data.setText(QStringLiteral("not for the field"));
        const QPoint centre = gui.init_name_content->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(gui.init_name_content, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(gui.init_name_content, &drop);
        QVERIFY(drop.isAccepted());

        QTRY_COMPARE(gui.check_window().tab_count(), 2);
        QTRY_VERIFY(gui.check_window().tab(1).report() != nullptr);
        QCOMPARE(gui.check_window().tab(0).verdict->text(), QStringLiteral("全部一致：3 个文件"));
        QCOMPARE(gui.check_window().tab(1).verdict->text(), QStringLiteral("全部一致：3 个文件"));
        QCOMPARE(gui.check_window().tabs->tabText(0), QStringLiteral("proj.zip"));
        QVERIFY(gui.check_window().window()->isVisible());
        QCOMPARE(gui.init_name_content->text(), name_before);
        QCOMPARE(gui.file_rows->rowCount(), rows_before);
        QCOMPARE(utils::folder_names.size(), folders_before);

        // A tab closed takes its check with it; the others stay.
        emit gui.check_window().tabs->tabCloseRequested(0);
        QCOMPARE(gui.check_window().tab_count(), 1);
        QCOMPARE(gui.check_window().tabs->tabText(0), QStringLiteral("proj"));
        QCOMPARE(gui.check_window().tab(0).checked_path(), picked.shown().toStdString());
    }
};

QTEST_MAIN(CheckWindowTest)
#include "check_window_test.moc"
