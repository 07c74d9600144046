// GO: the archive record in the result pane, then the archive and both manifests, each step logged,
// or the report of the step that failed.

#include <QAction>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <stdexcept>
#ifdef _WIN32
#include <windows.h>
#endif

#include "temp_folder.h"
#include "utils/platform/folder_lock.h"
#include "utils/record/shared_state.h"
#include "window_fixture.h"

namespace fs = std::filesystem;
using test_support::chooser_answer;
using test_support::log_rule;
using test_support::md5_text;
using test_support::PickedFolder;
using test_support::read_bytes;
using test_support::result_rule;
using test_support::ShownBox;
using test_support::TempFolder;
using test_support::time_stamp;
using test_support::WindowUnderTest;
using test_support::without_time_stamps;

namespace {

QString today()
{
    return QDate::currentDate().toString("yyyy-MM-dd");
}

// The picked folder "proj": a.txt and sub/b.txt.
const std::vector<std::pair<std::string, std::string>> proj_files{{"proj/a.txt", "a"}, {"proj/sub/b.txt", "bb"}};

// An entry of the folder that has no MD5 for its manifest line: a link to nothing; on Windows, where
// MinGW's library makes no symbolic links, a file held open by a handle that shares nothing, so that
// no one else can read it while the entry lives.
class UnreadableEntry {
public:
    explicit UnreadableEntry(const fs::path& path)
    {
#ifdef _WIN32
        handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot create " + path.string() + ": error " + std::to_string(GetLastError()));
#else
        fs::create_symlink(path.parent_path() / "nowhere", path);
#endif
    }
    ~UnreadableEntry()
    {
#ifdef _WIN32
        CloseHandle(handle_);
#endif
    }
    UnreadableEntry(const UnreadableEntry&) = delete;
    UnreadableEntry& operator=(const UnreadableEntry&) = delete;

private:
#ifdef _WIN32
    HANDLE handle_;
#endif
};

// The folder's manifest lines: its own files first, then each subfolder's.
const std::string a_line = md5_text("a") + " *\\proj\\a.txt";
const std::string b_line = md5_text("bb") + " *\\proj\\sub\\b.txt";

QString record_text(const QString& name, const std::vector<std::string>& lines)
{
    QString files;
    for (const std::string& line : lines) files += QString::fromStdString(line) + '\n';
    if (lines.empty()) files = "\n";
    return "归档人:" + name + "\n\n归档时间:" + today() + "\n\n归档文件:\n" + files + '\n';
}

}  // namespace

class ArchiveAction : public QObject {
    Q_OBJECT

private slots:
    void goWritesArchiveAndManifestsAndLogsThreeSteps()
    {
        PickedFolder picked("ana", proj_files);
        picked.window.click_go();

        QVERIFY(picked.window.boxes.empty());
        QCOMPARE(picked.window.result_text(), record_text("ana", {a_line, b_line}) + result_rule);

        const std::string archive = read_bytes(picked.beside(".zip"));
        QVERIFY(archive.starts_with("PK\x03\x04"));
        QCOMPARE(read_bytes(picked.beside(".md5")), a_line + "\r\n" + b_line + "\r\n");
        QCOMPARE(read_bytes(picked.beside(".zip.md5")), md5_text(archive) + " *proj.zip\r\n");

        const QString log = picked.window.log_text();
        QCOMPARE(log.count(time_stamp), 3);
        QCOMPARE(without_time_stamps(log), "备份文件成功！" + picked.shown(".zip") + "\n" +
                                               "MD5生成成功！" + picked.shown(".md5") + "\n" +
                                               "MD5生成成功！" + picked.shown(".zip.md5") + "\n" + log_rule);
        QCOMPARE(LOG_LINE_NUM, 3);
    }

    // A record longer than the archive comment holds: GO says so in a fourth message after the three,
    // counted as one.
    void goNotesACommentTooSmallForTheRecord()
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (int i = 0; i < 2000; ++i)
            files.emplace_back("proj/资料" + std::to_string(i % 20) + "/文件" + std::to_string(i) + ".txt",
                               "内容 " + std::to_string(i) + "\n");
        PickedFolder picked("ana", files);
        picked.window.click_go();

        QVERIFY(picked.window.boxes.empty());
        const QString log = picked.window.log_text();
        QCOMPARE(log.count(time_stamp), 4);
        const QStringList messages = without_time_stamps(log).split('\n');
        QCOMPARE(messages.size(), 5);
        QVERIFY(messages[2].startsWith("MD5生成成功！"));
        static const QRegularExpression note(
            "^注释已满：归档注释只记录了 2000 个文件中的 (\\d+) 个，完整记录见 proj\\.md5$");
        const QRegularExpressionMatch match = note.match(messages[3]);
        QVERIFY2(match.hasMatch(), qPrintable(messages[3]));
        QVERIFY(match.captured(1).toInt() > 0 && match.captured(1).toInt() < 2000);
        QCOMPARE(messages[4], log_rule);
        QCOMPARE(LOG_LINE_NUM, 4);
    }

    void secondGoListsEveryFileTwiceAndStartsOnTheRules()
    {
        PickedFolder picked("ana", proj_files);
        picked.window.click_go();
        picked.window.click_go();

        QCOMPARE(picked.window.result_text(), record_text("ana", {a_line, b_line}) + result_rule +
                                                  record_text("ana", {a_line, b_line, a_line, b_line}) + result_rule);
        QCOMPARE(read_bytes(picked.beside(".md5")),
                 a_line + "\r\n" + b_line + "\r\n" + a_line + "\r\n" + b_line + "\r\n");
        // The second GO's first message starts on the first GO's rule line.
        QCOMPARE(picked.window.log_text().split('\n')[3].remove(time_stamp),
                 log_rule + "备份文件成功！" + picked.shown(".zip"));
        QCOMPARE(LOG_LINE_NUM, 6);
    }

    // A name whose line break or control character would break or forge the record is refused
    // before anything is read or written.
    // A GO refused for the folder's lock says so in Chinese, naming the folder; nothing is written.
    void folderHeldByAnotherGoIsRefusedInChinese()
    {
        PickedFolder picked("ana", proj_files);
        const utils::platform::FolderLock other_go(picked.shown().toStdString());
        picked.window.click_go();

        QCOMPARE(picked.window.boxes,
                 (std::vector<ShownBox>{{"失败", "此文件夹正由另一个 GO 归档，或被其他程序锁定：" + picked.shown()}}));
        QVERIFY(picked.window.log_text().isEmpty());
        for (const char* suffix : {".zip", ".md5", ".zip.md5"}) QVERIFY(!fs::exists(picked.beside(suffix)));
    }

    void nameWithAControlCharacterChangesNothing()
    {
        PickedFolder picked("ana", proj_files);
        picked.window.gui.init_name_content->setText(QStringLiteral("ana\t归档时间:1999-01-01"));
        picked.window.click_go();

        QCOMPARE(picked.window.boxes, (std::vector<ShownBox>{{"失败", "姓名不能含换行符或其他控制字符"}}));
        QVERIFY(picked.window.result_text().isEmpty());
        QVERIFY(picked.window.log_text().isEmpty());
        QVERIFY(utils::md5s.empty());
        for (const char* suffix : {".zip", ".md5", ".zip.md5"}) QVERIFY(!fs::exists(picked.beside(suffix)));
    }

    void emptyNameChangesNothing()
    {
        PickedFolder picked("ana", proj_files);
        picked.window.gui.init_name_content->clear();
        picked.window.click_go();

        QCOMPARE(picked.window.boxes, (std::vector<ShownBox>{{"失败", "姓名或文件为空"}}));
        QVERIFY(picked.window.result_text().isEmpty());
        QVERIFY(picked.window.log_text().isEmpty());
        QVERIFY(utils::info.empty());
        QVERIFY(utils::md5s.empty());
        for (const char* suffix : {".zip", ".md5", ".zip.md5"}) QVERIFY(!fs::exists(picked.beside(suffix)));
    }

    void failedFileStepIsReportedAndLaterStepsSkipped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("name without a GBK form") << "ä";
        QTest::newRow("Korean name") << "김민준";
    }

    void failedFileStepIsReportedAndLaterStepsSkipped()
    {
        QFETCH(QString, name);

        PickedFolder picked(name, proj_files);
        picked.window.click_go();

        QVERIFY(picked.window.boxes.empty());
        QCOMPARE(picked.window.result_text(), record_text(name, {a_line, b_line}) + result_rule);
        const QString log = without_time_stamps(picked.window.log_text());
        // What failed in Chinese first, then the kind and the place.
        QVERIFY2(log.startsWith(QStringLiteral("有字符无法转换为所需的编码（")), qPrintable(log));
        QVERIFY2(log.section('\n', 1, 1).startsWith("  EncodingError in "), qPrintable(log));
        QVERIFY2(log.count('\n') > 1, "the report spans several lines");
        QVERIFY2(log.endsWith('\n'), "no rule after a failure");
        QCOMPARE(picked.window.log_text().count(time_stamp), 1);
        QCOMPARE(LOG_LINE_NUM, 1);
        for (const char* suffix : {".zip", ".md5", ".zip.md5"}) QVERIFY2(!fs::exists(picked.beside(suffix)), suffix);
    }

    // A GO that fails in its file work logs first one Chinese line naming the file and the cause,
    // then where the failure arose: here the picked folder is gone before GO.
    void failedGoLogsTheFileAndTheCauseInChineseFirst()
    {
        PickedFolder picked("ana", proj_files);
        fs::rename(picked.proj(), picked.folder.native() / "moved");
        picked.window.click_go();

        QVERIFY(picked.window.boxes.empty());
        const QStringList lines = without_time_stamps(picked.window.log_text()).split('\n');
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n')));
        QVERIFY2(lines[0].startsWith(QStringLiteral("无法")) && lines[0].contains(picked.shown()) &&
                     lines[0].endsWith(QStringLiteral("：文件夹不存在（folder not found）")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("  FileError in "), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith("  at src/utils/"), qPrintable(lines[2]));
        for (const char* suffix : {".zip", ".md5", ".zip.md5"}) QVERIFY2(!fs::exists(picked.beside(suffix)), suffix);
    }

    // The GO button's right-click menu turns on recovery data for GO, kept as the user's setting: GO
    // then logs it after the three outputs; turned off, the next GO removes the earlier archive's.
    void goMakesRecoveryDataWhenTheUserTurnsItOn()
    {
        QStandardPaths::setTestModeEnabled(true);
        MY_GUI::set_go_makes_recovery_data(false);
        PickedFolder picked("ana", proj_files);
        QAction* turn_on = picked.window.gui.go_menu->actions().at(0);
        QCOMPARE(turn_on->text(), QStringLiteral("GO 时同时生成修复数据（5 %）"));
        turn_on->setChecked(true);
        QVERIFY(MY_GUI::go_makes_recovery_data());

        picked.window.click_go();
        QVERIFY2(without_time_stamps(picked.window.log_text())
                     .contains("MD5生成成功！" + picked.shown(".zip.md5") + "\n修复数据生成成功！" + picked.shown(".zip.par2")),
                 qPrintable(picked.window.log_text()));
        QVERIFY(fs::is_regular_file(picked.beside(".zip.par2")));
        QVERIFY(fs::is_regular_file(picked.beside(".zip.vol00+01.par2")));

        turn_on->setChecked(false);
        QVERIFY(!MY_GUI::go_makes_recovery_data());
        picked.window.click_go();
        QVERIFY(!fs::exists(picked.beside(".zip.par2")));
        QVERIFY(!fs::exists(picked.beside(".zip.vol00+01.par2")));
    }

    // A folder where an output goes is refused before any file is read, in a box naming that output:
    // no record, no log, and no output written beside it.
    void outputNameTakenByAFolderIsRefusedBeforeReading_data()
    {
        QTest::addColumn<QString>("output");
        QTest::newRow("the archive") << ".zip";
        QTest::newRow("the folder's manifest") << ".md5";
        QTest::newRow("the archive's manifest") << ".zip.md5";
    }

    void outputNameTakenByAFolderIsRefusedBeforeReading()
    {
        QFETCH(QString, output);

        PickedFolder picked("ana", proj_files);
        fs::create_directory(picked.beside(output.toStdString()));
        picked.window.click_go();

        QCOMPARE(picked.window.boxes.size(), std::size_t{1});
        QCOMPARE(picked.window.boxes[0].title, QString("失败"));
        QVERIFY2(picked.window.boxes[0].text.contains(picked.shown(output.toStdString()) + "：已有同名文件夹（a folder has that name）"),
                 qPrintable(picked.window.boxes[0].text));
        QVERIFY(picked.window.result_text().isEmpty());
        QVERIFY(picked.window.log_text().isEmpty());
        QVERIFY(utils::info.empty());
        QVERIFY(utils::md5s.empty());
        for (const char* suffix : {".zip", ".md5", ".zip.md5"})
            if (output != suffix) QVERIFY2(!fs::exists(picked.beside(suffix)), suffix);
    }

    void manifestLineThatCannotBeMadeIsShownInABox()
    {
        PickedFolder picked("ana", proj_files);
        const UnreadableEntry entry(picked.proj() / "z.lnk");
        picked.window.click_go();

        QCOMPARE(picked.window.boxes.size(), std::size_t{1});
        QCOMPARE(picked.window.boxes[0].title, QString("失败"));
        QVERIFY2(picked.window.boxes[0].text.contains(picked.shown("/z.lnk")), qPrintable(picked.window.boxes[0].text));
        QVERIFY(picked.window.result_text().isEmpty());
        QVERIFY(picked.window.log_text().isEmpty());
        QVERIFY(utils::info.empty());
        for (const char* suffix : {".zip", ".md5", ".zip.md5"}) QVERIFY(!fs::exists(picked.beside(suffix)));
    }
};

QTEST_MAIN(ArchiveAction)
#include "archive_action_test.moc"
