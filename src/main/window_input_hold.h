#pragma once
// Keeps a window from taking input while work runs inside one of its handlers, so that the events
// handled to keep it painted cannot start a second action or change a field under the running one.

#include <QObject>
#include <functional>

class QWidget;

// While it lives, every user input event (mouse, keyboard, wheel, touch, drop) addressed to the window
// or to a widget inside it is dropped; other windows, such as a progress dialog over it, still get
// theirs. A request to close the window is refused and remembered instead, and close_requested is
// called: the work is to stop first.
class WindowInputHold : public QObject {
public:
    WindowInputHold(QWidget* window, std::function<void()> close_requested);
    ~WindowInputHold() override;
    WindowInputHold(const WindowInputHold&) = delete;
    WindowInputHold& operator=(const WindowInputHold&) = delete;

    // Whether the window was asked to close while held.
    bool close_requested() const noexcept { return close_requested_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::function<void()> on_close_request_;
    bool close_requested_ = false;
};
