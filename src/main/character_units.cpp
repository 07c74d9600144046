/*
 * Turns counts of characters and lines into pixel sizes by measuring the widget's font and adding
 * what its style or frame takes around the text. Nothing is stored or set on the widget: a result
 * holds for the font, style and margins in force at the call, so these must be set first.
 */
#include "main/character_units.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QTreeView>
#include <cmath>

namespace {

// QLineEdit keeps this much space between its frame and its text on either side.
constexpr int field_side_margin_px = 2;

}  // namespace

int character_width_px(const QWidget* widget)
{
    return widget->fontMetrics().horizontalAdvance(QLatin1Char('0'));
}

int field_width_px(const QLineEdit* field, int characters)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QMargins text_margins = field->textMargins();
    // With digits 7 px wide and no text margins, 10 characters need 10 * 7 + 2 * 2 = 74 px; the
    // style adds the frame around that.
    const QSize text_px(characters * character_width_px(field) + 2 * field_side_margin_px + text_margins.left() +
                            text_margins.right(),
                        field->fontMetrics().height());
    return field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text_px, field).width();
}

int button_width_px(const QPushButton* button, int characters)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QSize label_px(characters * character_width_px(button), button->fontMetrics().height());
    return button->style()->sizeFromContents(QStyle::CT_PushButton, &option, label_px, button).width();
}

QSize pane_size_px(const QPlainTextEdit* pane, int characters, int lines)
{
    // The document margin may be fractional; rounding up keeps the text area from coming out
    // short. A margin of 4 and a frame of 1 give 5 px a side.
    const int border_px =
        static_cast<int>(std::ceil(pane->document()->documentMargin())) + pane->frameWidth();
    return {characters * character_width_px(pane) + 2 * border_px,
            lines * pane->fontMetrics().lineSpacing() + 2 * border_px};
}

QSize table_size_px(const QTreeView* table, int rows)
{
    // A row is as high as the style makes a cell of one line of text.
    QStyleOptionViewItem cell;
    cell.initFrom(table);
    cell.features = QStyleOptionViewItem::HasDisplay;
    cell.text = QStringLiteral("0");
    const int row_px = table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), table).height();

    const QHeaderView* headings = table->header();
    const int frame_px = table->frameWidth();
    // length() is the sum of the column widths, so the columns must have theirs before this is
    // called.
    return {headings->length() + 2 * frame_px, headings->sizeHint().height() + rows * row_px + 2 * frame_px};
}
