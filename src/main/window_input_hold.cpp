/*
 * Filters the whole application's events and sorts out those of one window. An event must first
 * prove to be for a widget, then for a widget of the held window; a close request is then handled
 * apart, and the rest is dropped if it is user input. Paint and timer events pass, so the window
 * keeps drawing.
 */
#include "main/window_input_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

bool is_user_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

}  // namespace

WindowInputHold::WindowInputHold(QWidget* window, std::function<void()> close_requested)
    : window_(window), on_close_request_(std::move(close_requested))
{
    // On the application, because input goes to whichever widget of the window is under the mouse or
    // has the focus, not to the window itself.
    QCoreApplication::instance()->installEventFilter(this);
}

WindowInputHold::~WindowInputHold()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowInputHold::eventFilter(QObject* watched, QEvent* event)
{
    // Native window objects get input first; it is let by here and stopped when Qt passes it on to
    // a widget.
    if (!watched->isWidgetType()) return false;
    const auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != window_) return false;
    if (event->type() == QEvent::Close && widget == window_) {
        // Set before the callback runs, so that the callback already sees the request.
        close_requested_ = true;
        // An ignored close event leaves the window open, and returning true keeps the window's own
        // close handler from running.
        event->ignore();
        on_close_request_();
        return true;
    }
    return is_user_input(event->type());
}
