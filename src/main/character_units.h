#pragma once
// Widget sizes given in characters and lines of the widget's own font, turned into pixels. A
// character is the advance of the digit "0"; a line is the font's line spacing. The frame and inner
// margins that the style adds come on top, so the text area itself holds that many characters.

#include <QSize>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

int character_width_px(const QWidget* widget);

// The width of a single-line field that shows `characters` characters.
int field_width_px(const QLineEdit* field, int characters);

// The width of a push button whose label area is `characters` characters wide.
int button_width_px(const QPushButton* button, int characters);

// The size of a text pane that shows `characters` characters by `lines` lines.
QSize pane_size_px(const QPlainTextEdit* pane, int characters, int lines);

class QTreeView;

// The size of a table that shows its column headings and `rows` rows of one line each, as wide as
// its columns are together.
QSize table_size_px(const QTreeView* table, int rows);
