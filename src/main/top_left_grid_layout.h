#pragma once
// The window's grid.

#include <QGridLayout>

// A grid that always takes its requested size, placed at the top-left corner of the space it is
// given: rows and columns never stretch, a larger window leaves empty space to the right and below,
// and a smaller one cuts the grid off at its edges. Set QLayout::SetNoConstraint on it so the window
// may be made smaller than the grid.
class TopLeftGridLayout : public QGridLayout {
public:
    using QGridLayout::QGridLayout;
    void setGeometry(const QRect& rect) override;
};
