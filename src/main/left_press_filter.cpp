/*
 * Calls the stored action for each left press the filter sees, then passes the event on, as the
 * base class filter returns false.
 */
#include "main/left_press_filter.h"

#include <QMouseEvent>

LeftPressFilter::LeftPressFilter(std::function<void(QMouseEvent*)> on_left_press, QObject* parent)
    : QObject(parent), on_left_press_(std::move(on_left_press))
{
}

bool LeftPressFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) on_left_press_(press);
    }
    return QObject::eventFilter(watched, event);
}
