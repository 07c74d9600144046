#include "main/scrollbar_tie.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <functional>

namespace {

// A scrollbar that reports every change of its range, steps or position. QScrollBar has signals for
// the range and the position only; the page step, which the view sets after the range, has none.
class ReportingScrollBar : public QScrollBar {
public:
    explicit ReportingScrollBar(std::function<void(const QScrollBar&)> on_change)
        : QScrollBar(Qt::Vertical), on_change_(std::move(on_change))
    {
    }

protected:
    void sliderChange(SliderChange change) override
    {
        QScrollBar::sliderChange(change);
        on_change_(*this);
    }

private:
    std::function<void(const QScrollBar&)> on_change_;
};

}  // namespace

void tie_vertical_scrollbar(QAbstractScrollArea* view, QScrollBar* outside)
{
    const QPointer<QScrollBar> follower = outside;
    auto* own = new ReportingScrollBar([follower](const QScrollBar& leader) {
        if (!follower) return;
        follower->setRange(leader.minimum(), leader.maximum());
        follower->setPageStep(leader.pageStep());
        follower->setSingleStep(leader.singleStep());
        follower->setValue(leader.value());
    });
    view->setVerticalScrollBar(own);  // the view owns it
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(outside, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
}
