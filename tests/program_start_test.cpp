// The built program opens its window and keeps running until it is closed.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class ProgramStart : public QObject {
    Q_OBJECT

private slots:
    void staysUpUntilClosed()
    {
        QTemporaryDir working_folder;
        QProcess program;
        program.setWorkingDirectory(working_folder.path());
        program.setProgram(QStringLiteral(TARNWICK_PROGRAM));
        program.start();
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

        // Still running after two seconds: the window is up and its event loop waits for input.
        QVERIFY2(!program.waitForFinished(2000), program.readAllStandardError().constData());
        QCOMPARE(program.state(), QProcess::Running);

        program.terminate();
        QVERIFY(program.waitForFinished());
        QVERIFY2(QDir(working_folder.path()).isEmpty(), "nothing is written at start or exit");
    }
};

QTEST_MAIN(ProgramStart)
#include "program_start_test.moc"
