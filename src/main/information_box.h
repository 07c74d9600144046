#pragma once
// The windows' information boxes.

#include <QString>

class QWidget;

// A modal information box over parent whose text is shown as it is: a file name or a system message
// that looks like markup ("<font color=green>") is never rendered as rich text.
void show_plain_information(QWidget* parent, const QString& title, const QString& text);
