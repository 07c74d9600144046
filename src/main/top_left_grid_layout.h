#pragma once
// The window's grid.

#include <QGridLayout>

// A grid that always takes its requested size, placed at the top-left corner of the space it is
// given: rows and columns never stretch, and a larger space leaves empty space to the right and
// below. The main window holds it in a scroll area, which scrolls over it when the window is smaller.
class TopLeftGridLayout : public QGridLayout {
public:
    using QGridLayout::QGridLayout;
    void setGeometry(const QRect& rect) override;
};
