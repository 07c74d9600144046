#include "main/scrollbar_tie.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

void tie_vertical_scrollbar(QAbstractScrollArea* view, QScrollBar* outside)
{
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* own = view->verticalScrollBar();
    // The page step has no signal of its own; it changes together with the range.
    const auto follow = [own, outside] {
        outside->setRange(own->minimum(), own->maximum());
        outside->setPageStep(own->pageStep());
        outside->setSingleStep(own->singleStep());
        outside->setValue(own->value());
    };
    QObject::connect(own, &QScrollBar::rangeChanged, outside, follow);
    QObject::connect(own, &QScrollBar::valueChanged, outside, &QScrollBar::setValue);
    QObject::connect(outside, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    follow();
}
