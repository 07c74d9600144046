#include "main/field_lock.h"

#include <QLineEdit>
#include <QPalette>

void set_field_locked(QLineEdit* field, bool locked)
{
    field->setReadOnly(locked);
    if (!locked) {
        field->setPalette(QPalette());  // back to the inherited palette
        return;
    }
    QPalette greyed = field->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        greyed.setColor(group, QPalette::Base, greyed.color(QPalette::Disabled, QPalette::Window));
        greyed.setColor(group, QPalette::Text, greyed.color(QPalette::Disabled, QPalette::Text));
    }
    field->setPalette(greyed);
}
