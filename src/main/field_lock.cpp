#include "main/field_lock.h"

#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <cmath>

namespace {

// The least contrast of text with its background that reads without effort (WCAG's 4.5:1).
constexpr double least_text_contrast = 4.5;

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
double luminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor& one, const QColor& other)
{
    const double a = luminance(one);
    const double b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The style's greyed text colour, moved towards the normal text colour only as far as it must go to
// read on background: still lighter than normal text, but no longer the faint grey of a disabled
// field (#BFBFBF on #EFEFEF is 1.6:1).
QColor legible_greyed(const QColor& greyed, const QColor& normal, const QColor& background)
{
    QColor colour = greyed;
    for (int step = 1; step <= 20 && contrast(colour, background) < least_text_contrast; ++step) {
        const double share = step / 20.0;
        colour = QColor::fromRgbF(static_cast<float>(greyed.redF() + (normal.redF() - greyed.redF()) * share),
                                  static_cast<float>(greyed.greenF() + (normal.greenF() - greyed.greenF()) * share),
                                  static_cast<float>(greyed.blueF() + (normal.blueF() - greyed.blueF()) * share));
    }
    return colour;
}

}  // namespace

void set_field_locked(QLineEdit* field, bool locked)
{
    field->setReadOnly(locked);
    if (!locked) {
        field->setPalette(QPalette());  // back to the inherited palette
        return;
    }
    QPalette greyed = field->palette();
    const QColor background = greyed.color(QPalette::Disabled, QPalette::Window);
    const QColor text = legible_greyed(greyed.color(QPalette::Disabled, QPalette::Text),
                                       greyed.color(QPalette::Active, QPalette::Text), background);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        greyed.setColor(group, QPalette::Base, background);
        greyed.setColor(group, QPalette::Text, text);
    }
    field->setPalette(greyed);
}
