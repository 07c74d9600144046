/*
 * Shows text literally in a modal box and returns once it is closed.
 */
#include "main/information_box.h"

#include <QMessageBox>

void show_plain_information(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
