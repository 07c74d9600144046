#pragma once
// A window's first geometry, kept on its screen. The windows are laid out for a large screen; on a
// small one, or with the text scaled up (125 % of 1366x768 leaves 1093x614), they would open partly
// off it, with the title bar or the log pane where nobody can reach them.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

// The frame's place for a window of size inside frame_margins wanted at frame_at (or, with no place
// wanted, kept where the system put it, at_now): as large as asked but no larger than available, and
// moved as little as needed to lie wholly inside it.
QRect fitted_frame(QSize size, QMargins frame_margins, std::optional<QPoint> frame_at, QPoint at_now,
                   const QRect& available);

// Gives window, not yet shown, the size size and, when frame_at is given, its frame's top-left corner
// there, both fitted to the available area (without the taskbar) of the screen it opens on. The
// frame counts as far as the system knows it before the window is shown. The widgets inside keep their
// sizes: a smaller window shows less of them at once.
void set_first_geometry(QWidget* window, QSize size, std::optional<QPoint> frame_at);
