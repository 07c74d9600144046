// Both windows on a small screen with its text scaled up (1366x768 at 125 %, set by the test's
// environment): each opens inside what the screen leaves free, as large as it asks for where that
// fits, with the widgets inside at their own sizes and the log pane in sight.

#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include "main/character_units.h"
#include "main/check_window.h"
#include "main/screen_fit.h"
#include "window_fixture.h"

using test_support::WindowUnderTest;

class WindowFit : public QObject {
    Q_OBJECT

private slots:
    void screenIsTheSmallOne()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size() * 1.25, QSize(1366, 768));
    }

    void mainWindowFitsTheScreenWithItsLogPaneInside()
    {
        WindowUnderTest window;
        const QRect available = window.window.screen()->availableGeometry();
        const QRect frame = window.window.frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                       .arg(frame.width()).arg(frame.height())));
        // As wide as asked, since that fits; as high as the screen leaves.
        QCOMPARE(window.window.width(), 1068);
        QCOMPARE(frame.height(), available.height());
        // The widgets keep their own sizes; the grid is cut off at the window's bottom edge, across the
        // log pane, whose first lines stay in sight with its label.
        QCOMPARE(window.gui.log_data_Text->size(), pane_size_px(window.gui.log_data_Text, 66, 9));
        const QRect log = window.gui.log_data_Text->geometry();
        const int line_px = window.gui.log_data_Text->fontMetrics().lineSpacing();
        QVERIFY(window.window.rect().contains(window.gui.log_label->geometry()));
#ifdef _WIN32
        // Windows' fonts make the result pane's 49 lines, and with them the rows beside it, taller than
        // the screen leaves: the log pane begins at the window's bottom edge.
        QEXPECT_FAIL("", "the log pane lies below a window fitted to 1366x768 at 125 % on Windows", Abort);
#endif
        QVERIFY2(log.top() + 5 * line_px < window.window.height(),
                 qPrintable(QStringLiteral("log pane from %1 px, window %2 px high").arg(log.top()).arg(window.window.height())));
    }

    void checkWindowFitsTheScreen()
    {
        CheckWindow checks;
        checks.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(checks.window()));
        const QRect available = checks.window()->screen()->availableGeometry();
        QVERIFY(available.contains(checks.window()->frameGeometry()));
        QCOMPARE(checks.window()->frameGeometry().height(), available.height());
        QCOMPARE(checks.window()->frameGeometry().width(), available.width());
    }

    // The rule itself, on a screen whose free area begins below a panel.
    void frameIsMovedAsLittleAsNeeded_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QRect>("fitted");
        const QMargins frame(4, 30, 4, 4);
        QTest::newRow("fits") << QSize(400, 300) << QPoint(10, 40) << QRect(10, 40, 408, 334);
        QTest::newRow("above the free area") << QSize(400, 300) << QPoint(10, 0) << QRect(10, 20, 408, 334);
        QTest::newRow("past the right edge") << QSize(400, 300) << QPoint(900, 40) << QRect(592, 40, 408, 334);
        QTest::newRow("too high") << QSize(400, 900) << QPoint(10, 40) << QRect(10, 20, 408, 600);
        QTest::newRow("too large") << QSize(1200, 900) << QPoint(10, 40) << QRect(0, 20, 1000, 600);
    }

    void frameIsMovedAsLittleAsNeeded()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, wanted);
        QFETCH(QRect, fitted);
        const QRect available(0, 20, 1000, 600);
        QCOMPARE(fitted_frame(size, QMargins(4, 30, 4, 4), wanted, QPoint(), available), fitted);
    }
};

QTEST_MAIN(WindowFit)
#include "window_fit_test.moc"
