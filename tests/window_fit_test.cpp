// Both windows on a small screen with its text scaled up (1366x768 at 125 %, set by the test's
// environment): each opens inside what the screen leaves free, as large as it asks for where that
// fits, with the widgets inside at their own sizes and the log pane within reach.

#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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
        // The widgets keep their own sizes, and the window opens unscrolled with the log pane's label
        // in sight.
        QCOMPARE(window.gui.log_data_Text->size(), pane_size_px(window.gui.log_data_Text, 66, 9));
        QVERIFY(window.window.rect().contains(window.gui.log_label->geometry()));
        // The grid is taller than what the screen leaves (with Windows' fonts so much taller that the
        // log pane begins below the window's edge): the window scrolls, and the log pane, where a
        // failed GO reports, comes wholly into view when scrolled to the bottom.
        QScrollArea* area = window.gui.content_scroll;
        QScrollBar* vertical = area->verticalScrollBar();
        vertical->setValue(vertical->maximum());
        const QWidget* viewport = area->viewport();
        const QRect shown(viewport->mapTo(&window.window, QPoint(0, 0)), viewport->size());
        const QRect log(window.gui.log_data_Text->mapTo(&window.window, QPoint(0, 0)), window.gui.log_data_Text->size());
        QVERIFY(window.window.rect().contains(shown));
        QVERIFY2(shown.contains(log), qPrintable(QStringLiteral("log pane at %1,%2 %3x%4, shown %5,%6 %7x%8")
                                                     .arg(log.x()).arg(log.y()).arg(log.width()).arg(log.height())
                                                     .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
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
