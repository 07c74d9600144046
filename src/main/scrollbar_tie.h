#pragma once
// A scrollbar outside a scrolling view that scrolls it, as if it were the view's own.

class QAbstractScrollArea;
class QScrollBar;

// The view's own vertical scrollbar is hidden; the outside one takes its range, steps and position
// whenever any of them changes, and moving the outside one scrolls the view.
void tie_vertical_scrollbar(QAbstractScrollArea* view, QScrollBar* outside);
