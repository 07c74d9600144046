/*
 * Keeps no copy of the text; the field stores it, converted from and to UTF-8.
 */
#include "main/text_variable.h"

#include <QLineEdit>

void TextVariable::set(const std::string& text)
{
    field_->setText(QString::fromStdString(text));
}

std::string TextVariable::get() const
{
    return field_->text().toStdString();
}
