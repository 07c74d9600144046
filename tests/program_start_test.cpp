// The built program opens its window, or its check window when started with paths, and keeps running
// until it is closed.

#include <QDir>
#include <QProcess>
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

    void printsItsVersion()
    {
        QProcess program;
        program.start(QStringLiteral(TARNWICK_PROGRAM), {QStringLiteral("--version")});
        QVERIFY(program.waitForFinished());
        QCOMPARE(program.exitCode(), 0);
#ifdef _WIN32
        // Into a pipe as Windows' console programs write there, with CR LF.
        QCOMPARE(program.readAllStandardOutput(), QByteArray("tarnwick 1.0\r\n"));
#else
        QCOMPARE(program.readAllStandardOutput(), QByteArray("tarnwick 1.0\n"));
#endif
    }
};

QTEST_MAIN(ProgramStart)
#include "program_start_test.moc"
