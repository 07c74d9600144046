// The window as built: title, geometry, every widget in its grid cell, the table's columns, and sizes
// given in characters.

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <map>
#include <utility>

#include "main/information_box.h"
#include "temp_folder.h"
#include "window_fixture.h"

using test_support::WindowUnderTest;

namespace {

QWidget* member_named(const MY_GUI& gui, const QString& name)
{
    const std::map<QString, QWidget*> members{
        {"init_name_label", gui.init_name_label},
        {"init_name_content", gui.init_name_content},
        {"init_path_label", gui.init_path_label},
        {"init_path_content", gui.init_path_content},
        {"result_data_label", gui.result_data_label},
        {"log_label", gui.log_label},
        {"result_data_Text", gui.result_data_Text},
        {"log_data_Text", gui.log_data_Text},
        {"tree_date", gui.tree_date},
        {"str_trans_to_md5_button", gui.str_trans_to_md5_button},
        {"clean_button", gui.clean_button},
    };
    return members.at(name);
}

// What holds the grid: the widget of the scroll area that fills the window.
QWidget& content_of(WindowUnderTest& window)
{
    return *window.gui.content_scroll->widget();
}

// The scrollbar beside the table is no member; it is the content's only scrollbar of its own.
QScrollBar* table_scrollbar(WindowUnderTest& window)
{
    const QList<QScrollBar*> scrollbars = content_of(window).findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly);
    return scrollbars.size() == 1 ? scrollbars.front() : nullptr;
}

QString shown_text(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) return button->text();
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) return field->text();
    if (const auto* pane = qobject_cast<const QPlainTextEdit*>(widget)) return pane->toPlainText();
    return {};
}

QGridLayout& grid_of(WindowUnderTest& window)
{
    return *qobject_cast<QGridLayout*>(content_of(window).layout());
}

// Where the widget stands against the grid's cells as they are laid out on screen: inside the cells
// from (row, column) spanning row_span rows and column_span columns, stuck to their left edge (west)
// or in their middle (centred), a pixel of rounding allowed.
void verify_placed_in_cells(WindowUnderTest& window, const QWidget* widget, int row, int column, int row_span,
                            int column_span, Qt::Alignment alignment)
{
    // The cells' geometry is the grid's last layout: one still pending (a font met late, as on
    // Windows) is done first, which places the widgets too.
    QCoreApplication::processEvents();
    QGridLayout& grid = grid_of(window);
    grid.activate();
    const QRect cells =
        grid.cellRect(row, column).united(grid.cellRect(row + row_span - 1, column + column_span - 1));
    const QRect placed = widget->geometry();
    QVERIFY2(cells.contains(placed), qPrintable(QStringLiteral("%1 at (%2,%3 %4x%5), its cells at (%6,%7 %8x%9)")
                                                    .arg(widget->objectName())
                                                    .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())
                                                    .arg(cells.x()).arg(cells.y()).arg(cells.width()).arg(cells.height())));
    QVERIFY(std::abs(placed.center().y() - cells.center().y()) <= 1);
    if (alignment == (Qt::AlignLeft | Qt::AlignVCenter)) QCOMPARE(placed.left(), cells.left());
    else QVERIFY(std::abs(placed.center().x() - cells.center().x()) <= 1);
}

const Qt::Alignment centred = Qt::AlignCenter;
const Qt::Alignment west = Qt::AlignLeft | Qt::AlignVCenter;

}  // namespace

class WindowLayout : public QObject {
    Q_OBJECT

private slots:
    void titleAndGeometry()
    {
        WindowUnderTest window;
        QCOMPARE(window.window.windowTitle(), QString("Tarnwick_v1.0"));
        QCOMPARE(window.window.size(), QSize(1068, 681));
        QCOMPARE(window.window.frameGeometry().topLeft(), QPoint(10, 10));
        QCOMPARE(window.window.minimumSize(), QSize(0, 0));
        QCOMPARE(window.window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    // The grid lies at the top-left corner of the scroll area's content, and the content, unscrolled,
    // at the window's: a place in the content is the same place in the window. The content is never
    // smaller than the grid, so scrolling reaches every widget.
    void contentStartsAtTheWindowsTopLeftCorner()
    {
        WindowUnderTest window;
        const QWidget& content = content_of(window);
        QCOMPARE(content.mapTo(&window.window, QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(content.minimumSizeHint(), content.layout()->sizeHint());
        QVERIFY(QRect(QPoint(0, 0), content.minimumSizeHint()).contains(content.childrenRect()));
    }

    void widgetsInTheirGridCells_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row_span");
        QTest::addColumn<int>("column_span");
        QTest::addColumn<Qt::Alignment>("alignment");
        QTest::addColumn<QString>("text");

        QTest::newRow("name label") << "init_name_label" << 0 << 0 << 1 << 1 << centred << "输入姓名：";
        QTest::newRow("name field") << "init_name_content" << 0 << 1 << 1 << 1 << west << "";
        QTest::newRow("path label") << "init_path_label" << 1 << 0 << 1 << 1 << centred << "文件路径：";
        QTest::newRow("path field") << "init_path_content" << 1 << 1 << 1 << 1 << west << "点击文本框获取文件名路径...";
        QTest::newRow("result label") << "result_data_label" << 0 << 12 << 1 << 1 << centred << "输出结果";
        QTest::newRow("log label") << "log_label" << 12 << 0 << 1 << 1 << centred << "日志";
        QTest::newRow("result pane") << "result_data_Text" << 1 << 12 << 15 << 10 << centred << "";
        QTest::newRow("log pane") << "log_data_Text" << 13 << 0 << 1 << 10 << centred << "";
        QTest::newRow("file table") << "tree_date" << 2 << 0 << 10 << 10 << centred << "";
        QTest::newRow("GO") << "str_trans_to_md5_button" << 1 << 11 << 1 << 1 << centred << "GO";
        QTest::newRow("clean") << "clean_button" << 2 << 11 << 1 << 1 << centred << "clean";
    }

    void widgetsInTheirGridCells()
    {
        QFETCH(QString, member);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, row_span);
        QFETCH(int, column_span);
        QFETCH(Qt::Alignment, alignment);
        QFETCH(QString, text);

        WindowUnderTest window;
        QWidget* widget = member_named(window.gui, member);
        QCOMPARE(widget->parentWidget(), &content_of(window));
        QVERIFY(widget->isVisible());
        verify_placed_in_cells(window, widget, row, column, row_span, column_span, alignment);
        QCOMPARE(shown_text(widget), text);
    }

    // Every widget of the window has a place of its own: each is in the grid, and none covers another
    // on screen, so nothing is hidden behind a neighbour whatever cells the widgets were given.
    void noWidgetCoversAnother()
    {
        WindowUnderTest window;
        const QList<QWidget*> widgets = content_of(window).findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(widgets.size(), 12);  // the eleven members and the table's scrollbar
        for (qsizetype i = 0; i < widgets.size(); ++i) {
            QVERIFY(widgets[i]->isVisible());
            QVERIFY(grid_of(window).indexOf(widgets[i]) >= 0);
            for (qsizetype j = i + 1; j < widgets.size(); ++j)
                QVERIFY2(!widgets[i]->geometry().intersects(widgets[j]->geometry()),
                         qPrintable(widgets[i]->metaObject()->className() + QStringLiteral(" and ") +
                                    widgets[j]->metaObject()->className()));
        }
    }

    void scrollbarBesideTheTable()
    {
        WindowUnderTest window;
        QScrollBar* scrollbar = table_scrollbar(window);
        QVERIFY(scrollbar);
        QCOMPARE(scrollbar->orientation(), Qt::Vertical);
        verify_placed_in_cells(window, scrollbar, 2, 10, 10, 1, west);
        // 120 px of padding above and below its own height.
        QCOMPARE(scrollbar->height(), QScrollBar(Qt::Vertical).sizeHint().height() + 240);
    }

    void scrollbarScrollsTheTable()
    {
        test_support::TempFolder folder;
        for (int file = 0; file < 60; ++file) folder.write("many/f" + std::to_string(file) + ".txt", "x");
        WindowUnderTest window;
        window.type_name("ana");
        window.chooser_answers.push_back(test_support::chooser_answer(folder.native() / "many"));
        window.click_path_field();
        QCOMPARE(window.rows().size(), std::size_t{60});
        QCoreApplication::processEvents();  // the table lays out its new rows

        QScrollBar* scrollbar = table_scrollbar(window);
        QScrollBar* own = window.gui.tree_date->verticalScrollBar();
        QVERIFY(scrollbar->maximum() > 0);
        QCOMPARE(scrollbar->maximum(), own->maximum());
        QCOMPARE(scrollbar->pageStep(), own->pageStep());
        QVERIFY(!own->isVisible());

        scrollbar->setValue(scrollbar->maximum());
        QCOMPARE(own->value(), own->maximum());
        window.gui.tree_date->scrollToTop();
        QCOMPARE(scrollbar->value(), 0);
    }

    void tableColumns()
    {
        WindowUnderTest window;
        QTreeView* table = window.gui.tree_date;
        QVERIFY(!table->rootIsDecorated());
        QVERIFY(!table->isHeaderHidden());
        const QAbstractItemModel* model = table->model();
        const QStringList headings{"文件名", "文件地址", "文件大小", "文件MD5"};
        const QList<int> widths_px{120, 135, 60, 150};
        QCOMPARE(model->columnCount(), 4);
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), headings[column]);
            QCOMPARE(table->columnWidth(column), widths_px[column]);
            QCOMPARE(model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                         Qt::AlignHorizontal_Mask,
                     Qt::AlignLeft);
        }
        QCOMPARE(table->width(), 465 + 2 * table->frameWidth());
    }

    void cellsAreLeftAligned()
    {
        test_support::TempFolder folder;
        folder.write("proj/a.txt", "a");
        WindowUnderTest window;
        window.type_name("ana");
        window.chooser_answers.push_back(test_support::chooser_answer(folder.native() / "proj"));
        window.click_path_field();
        const QAbstractItemModel* model = window.gui.tree_date->model();
        for (int column = 0; column < 4; ++column)
            QCOMPARE(model->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                         Qt::AlignHorizontal_Mask,
                     Qt::AlignLeft);
    }

    void sizesInCharactersFollowTheFont()
    {
        WindowUnderTest window;
        const MY_GUI& gui = window.gui;
        const QFontMetrics field_font = gui.init_path_content->fontMetrics();
        const QFontMetrics pane_font = gui.result_data_Text->fontMetrics();
        const int field_character_px = field_font.horizontalAdvance(QLatin1Char('0'));
        const int pane_character_px = pane_font.horizontalAdvance(QLatin1Char('0'));

        // Frames and margins are the same for both fields and both panes; only the text area differs.
        QCOMPARE(gui.init_path_content->width() - gui.init_name_content->width(), 30 * field_character_px);
        QCOMPARE(gui.result_data_Text->width() - gui.log_data_Text->width(), 4 * pane_character_px);
        QCOMPARE(gui.result_data_Text->height() - gui.log_data_Text->height(), 40 * pane_font.lineSpacing());
        QVERIFY(gui.init_name_content->width() >= 10 * field_character_px);
        QVERIFY(gui.log_data_Text->width() >= 66 * pane_character_px);
        QVERIFY(gui.log_data_Text->height() >= 9 * pane_font.lineSpacing());

        // Both buttons are 7 characters wide, whatever their labels.
        QCOMPARE(gui.str_trans_to_md5_button->width(), gui.clean_button->width());
        QVERIFY(gui.clean_button->width() >= 7 * gui.clean_button->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    }

    void buttonsAreLightblue()
    {
        WindowUnderTest window;
        const QColor lightblue(173, 216, 230);
        for (QPushButton* button : {window.gui.str_trans_to_md5_button, window.gui.clean_button}) {
            const QImage look = button->grab().toImage();
            // Inside the edge, left of the label.
            QCOMPARE(look.pixelColor(3, look.height() / 2), lightblue);
        }
    }

    void gridKeepsItsSizeFromTheTopLeftCorner()
    {
        WindowUnderTest window;
        const QList<QWidget*> widgets = content_of(window).findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        std::vector<QRect> placed;
        for (const QWidget* widget : widgets) placed.push_back(widget->geometry());

        // Larger, the window leaves empty space; smaller, it scrolls over the grid.
        const QScrollArea* area = window.gui.content_scroll;
        for (const auto& [size, scrolls] : {std::pair{QSize(1600, 1000), false}, {QSize(300, 200), true}}) {
            window.window.resize(size);
            QCoreApplication::processEvents();  // the scroll area lays out its scrollbars
            QCOMPARE(window.window.size(), size);
            for (qsizetype index = 0; index < widgets.size(); ++index)
                QCOMPARE(widgets[index]->geometry(), placed[static_cast<std::size_t>(index)]);
            QCOMPARE(area->horizontalScrollBar()->isVisible(), scrolls);
            QCOMPARE(area->verticalScrollBar()->isVisible(), scrolls);
        }
    }

    // A file name that looks like markup, in a failure box, reads as the characters it is made of.
    void informationBoxesShowTheirTextAsPlainText()
    {
        WindowUnderTest window;
        const QString marked_up = QStringLiteral("cannot open file <font color=green size=7>备份文件成功: gone");
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shown = box->text();
            format = box->textFormat();
            box->accept();
        });
        show_plain_information(&window.window, QStringLiteral("失败"), marked_up);
        QCOMPARE(shown, marked_up);
        QCOMPARE(format, Qt::PlainText);
    }
};

QTEST_MAIN(WindowLayout)
#include "window_layout_test.moc"
