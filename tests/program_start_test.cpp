// The built program opens its window, or its check window when started with paths, and keeps running
// until it is closed.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class ProgramStart : public QObject {
    Q_OBJECT

private slots:
    void staysUpUntilClosed_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("main window") << QStringList{};
        // The archive does not exist: its tab says so, and the window stays up.
        QTest::newRow("check window for a path") << QStringList{QStringLiteral("proj.zip")};
        QTest::newRow("check window to choose") << QStringList{QStringLiteral("--check")};
    }

    void staysUpUntilClosed()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir working_folder;
        QProcess program;
        program.setWorkingDirectory(working_folder.path());
        program.setProgram(QStringLiteral(TARNWICK_PROGRAM));
        program.setArguments(arguments);
        program.start();
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

        // Still running after two seconds: the window is up and its event loop waits for input.
        QVERIFY2(!program.waitForFinished(2000), program.readAllStandardError().constData());
        QCOMPARE(program.state(), QProcess::Running);

        program.terminate();
        QVERIFY(program.waitForFinished());
        QVERIFY2(QDir(working_folder.path()).isEmpty(), "nothing is written at start or exit");
    }

    // Asked how to start it or which version it is, it prints that and ends, needing no display: the
    // arguments never become a check tab named after them.
    void printsItsUsageOrVersionWithoutADisplay_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("printed");
        // Into a pipe, Windows' console programs end their lines with CR LF.
        const QString usage = QStringLiteral("^用法：tarnwick \\[PATH\\.\\.\\.\\]\r?\n(  tarnwick [^\r\n]+\r?\n){5}$");
        QTest::newRow("--help") << "--help" << usage;
        QTest::newRow("-h") << "-h" << usage;
        QTest::newRow("--version") << "--version" << QStringLiteral("^tarnwick 1\\.0\r?\n$");
    }

    void printsItsUsageOrVersionWithoutADisplay()
    {
        QFETCH(QString, argument);
        QFETCH(QString, printed);
        QProcess program;
        // A display that is not there: a window, or Qt's start of one, fails the program.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TARNWICK_PROGRAM), {argument});
        QVERIFY(program.waitForFinished());
#ifdef _WIN32
        // Into a pipe it writes as Windows' console programs do: in the code page (GBK here).
        const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
#else
        const QString output = QString::fromUtf8(program.readAllStandardOutput());
#endif
        QVERIFY2(QRegularExpression(printed).match(output).hasMatch(), qPrintable(output));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_MAIN(ProgramStart)
#include "program_start_test.moc"
