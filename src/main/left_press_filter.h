#pragma once
// Runs an action on a left mouse press on the watched widget.

#include <QObject>
#include <functional>

class QMouseEvent;

// Install on a widget with installEventFilter; make it the widget's child so both go together. The
// press still reaches the widget afterwards (the cursor is placed as usual).
class LeftPressFilter : public QObject {
public:
    LeftPressFilter(std::function<void(QMouseEvent*)> on_left_press, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QMouseEvent*)> on_left_press_;
};
