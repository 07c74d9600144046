// The log pane: time-stamped messages, and from the ninth message on the pane's first line goes
// before each new one.

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>

#include "window_fixture.h"

using test_support::time_stamp;
using test_support::WindowUnderTest;
using test_support::without_time_stamps;

namespace {


void write_all(MY_GUI& gui, const QStringList& messages)
{
    for (const QString& message : messages) gui.write_log_to_Text(message.toStdString());
}

// Both ends are included: numbered("m", 2, 4) gives m2, m3, m4.
QStringList numbered(const QString& stem, int first, int last)
{
    QStringList messages;
    for (int number = first; number <= last; ++number) messages << stem + QString::number(number);
    return messages;
}

// Three lines in one message, with no line break at its end, so rows can tell counting messages
// from counting lines.
const QString report = "FileError: cannot open\n  in f\n  at x.cpp:1";

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the rows for
// its namesake, which then runs once per row.
class ActivityLog : public QObject {
    Q_OBJECT

private slots:
    void eachMessageIsATimeStampedLine()
    {
        WindowUnderTest window;
        window.gui.write_log_to_Text("备份文件成功！D:\\a.zip");
        const QString text = window.log_text();
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d 备份文件成功！D:\\a\.zip\n$)").match(text).hasMatch(),
                 qPrintable(text));
        QCOMPARE(LOG_LINE_NUM, 1);
    }

    void oldestLinesGoFromTheNinthMessageOn_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("shown");

        QTest::newRow("eight kept") << numbered("m", 1, 8) << numbered("m", 1, 8).join('\n') + '\n';
        QTest::newRow("ninth drops the first") << numbered("m", 1, 9) << numbered("m", 2, 9).join('\n') + '\n';
        QTest::newRow("twelfth drops four") << numbered("m", 1, 12) << numbered("m", 5, 12).join('\n') + '\n';
        // Eight messages make ten lines here, yet nothing goes: the limit is on messages, not on
        // lines shown.
        QTest::newRow("a report counts as one message")
            << QStringList{report} + numbered("m", 2, 8) << report + '\n' + numbered("m", 2, 8).join('\n') + '\n';
        QTest::newRow("a report loses one line per later message")
            << QStringList{report} + numbered("m", 2, 9)
            << "  in f\n  at x.cpp:1\n" + numbered("m", 2, 9).join('\n') + '\n';
        // Eleven messages are three past the eighth, so three lines go, which is the whole report;
        // ten messages stay on show.
        QTest::newRow("a report leaves over three messages")
            << QStringList{report} + numbered("m", 2, 11) << numbered("m", 2, 11).join('\n') + '\n';
    }

    void oldestLinesGoFromTheNinthMessageOn()
    {
        QFETCH(QStringList, messages);
        QFETCH(QString, shown);

        WindowUnderTest window;
        write_all(window.gui, messages);
        QCOMPARE(without_time_stamps(window.log_text()), shown);
        // The count stops at 8 even where more lines are shown, as the ten of the last row.
        QCOMPARE(LOG_LINE_NUM, 8 < messages.size() ? 8 : messages.size());
    }

    void textAppendedWithoutLineBreakSharesTheNextMessagesLine()
    {
        WindowUnderTest window;
        write_all(window.gui, numbered("m", 1, 2));
        // Inserting through the document bypasses write_log_to_Text, so the dashes are not counted
        // as a message and m8 is still only the eighth.
        QTextCursor end(window.gui.log_data_Text->document());
        end.movePosition(QTextCursor::End);
        end.insertText("-----");
        write_all(window.gui, numbered("m", 3, 8));
        QCOMPARE(without_time_stamps(window.log_text()), QString("m1\nm2\n-----m3\nm4\nm5\nm6\nm7\nm8\n"));

        // The line of dashes and the message after them leave together.
        write_all(window.gui, numbered("m", 9, 11));
        // Three messages past the eighth remove three lines: m1, m2 and the joined "-----m3". That
        // leaves eight lines, m4 to m11.
        QCOMPARE(without_time_stamps(window.log_text()), numbered("m", 4, 11).join('\n') + '\n');
    }

    void userEditsCountAsLines()
    {
        WindowUnderTest window;
        // This line is in the pane but not in LOG_LINE_NUM, so after eight messages the pane holds
        // nine lines and the count is 8.
        window.gui.log_data_Text->setPlainText("typed by hand\n");
        write_all(window.gui, numbered("m", 1, 8));
        QCOMPARE(LOG_LINE_NUM, 8);
        write_all(window.gui, {"m9"});
        // The ninth message removes the pane's first line whatever wrote it: the typed line goes
        // and m1 stays.
        QCOMPARE(without_time_stamps(window.log_text()), numbered("m", 1, 9).join('\n') + '\n');
    }

    void cleanLeavesTheLogAndItsCount()
    {
        WindowUnderTest window;
        write_all(window.gui, numbered("m", 1, 8));
        window.click_clean();
        QCOMPARE(LOG_LINE_NUM, 8);
        QCOMPARE(without_time_stamps(window.log_text()), numbered("m", 1, 8).join('\n') + '\n');
        write_all(window.gui, {"m9"});
        // m1 goes at once because the count was still 8; had clean reset it, m1 would still be
        // shown.
        QCOMPARE(without_time_stamps(window.log_text()), numbered("m", 2, 9).join('\n') + '\n');
    }
};

QTEST_MAIN(ActivityLog)
#include "activity_log_test.moc"
