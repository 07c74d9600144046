#include "main/screen_fit.h"

#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

QRect fitted_frame(QSize size, QMargins frame_margins, std::optional<QPoint> frame_at, QPoint at_now,
                   const QRect& available)
{
    const QSize frame_extra(frame_margins.left() + frame_margins.right(), frame_margins.top() + frame_margins.bottom());
    const QSize frame_size = (size + frame_extra).boundedTo(available.size());
    const QPoint wanted = frame_at.value_or(at_now);
    // Moved back inside from the right and bottom edges first, so that a frame as large as the area
    // ends at its top-left corner.
    const int x = std::max(available.left(), std::min(wanted.x(), available.left() + available.width() - frame_size.width()));
    const int y = std::max(available.top(), std::min(wanted.y(), available.top() + available.height() - frame_size.height()));
    return {QPoint(x, y), frame_size};
}

void set_first_geometry(QWidget* window, QSize size, std::optional<QPoint> frame_at)
{
    // Made now, so that Windows tells the frame's margins; elsewhere they are known once shown.
    window->winId();
    const QMargins margins = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = fitted_frame(size, margins, frame_at, window->frameGeometry().topLeft(), available);
    window->resize(frame.size().shrunkBy(margins));
    if (frame_at || frame.size() != size.grownBy(margins)) window->move(frame.topLeft());
}
