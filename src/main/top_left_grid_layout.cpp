/*
 * Keeps the offered corner but replaces the offered size with the layout's size hint.
 */
#include "main/top_left_grid_layout.h"

void TopLeftGridLayout::setGeometry(const QRect& rect)
{
    QGridLayout::setGeometry(QRect(rect.topLeft(), sizeHint()));
}
