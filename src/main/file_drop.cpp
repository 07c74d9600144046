/*
 * Turns a drag of local files over a window into one callback with their paths. A single filter
 * object is installed on the window and on each widget found in it at that moment, so it sees drag
 * events before they do. It takes a drag whose items are all local and leaves other events to the
 * widgets.
 */
#include "main/file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

// The paths of a drag's items when every one is a local file or folder; none otherwise.
std::vector<QString> local_paths(const QMimeData* data)
{
    std::vector<QString> paths;
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        // One item that is not local refuses the whole drag, so a mixed drop is not half taken.
        if (!url.isLocalFile()) return {};
        paths.push_back(url.toLocalFile());
    }
    return paths;
}

class FileDropFilter : public QObject {
public:
    FileDropFilter(std::function<void(const std::vector<QString>&)> dropped, QObject* parent)
        : QObject(parent), dropped_(std::move(dropped))
    {
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (local_paths(drag->mimeData()).empty()) return false;
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            std::vector<QString> paths = local_paths(drop->mimeData());
            if (paths.empty()) return false;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // The zero timer fires from the event loop, once this handler has returned. The filter
            // is its context object, so the call is discarded if the window, and the filter with
            // it, is destroyed first.
            QTimer::singleShot(0, this, [this, paths = std::move(paths)] { dropped_(paths); });
            return true;
        }
        default: return false;
        }
    }

private:
    std::function<void(const std::vector<QString>&)> dropped_;
};

}  // namespace

void accept_file_drops(QWidget* window, std::function<void(const std::vector<QString>& paths)> dropped)
{
    auto* filter = new FileDropFilter(std::move(dropped), window);
    window->setAcceptDrops(true);
    window->installEventFilter(filter);
    for (QWidget* widget : window->findChildren<QWidget*>()) widget->installEventFilter(filter);
}
