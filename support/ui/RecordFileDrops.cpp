/*
 * Finds the first local file with the record extension in a drag's data. The filter object is
 * parented to the window and installed on it, and it runs that check on every drag enter, drag
 * move and drop, so the window accepts only drags that carry such a file. On a drop it hands the
 * path to the open callback later, from the event loop.
 */
#include "support/ui/RecordFileDrops.h"

#include "support/ProductInfo.h"
#include "support/ui/LocalText.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

std::string DroppedRecordFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (path.endsWith(QString::fromUtf8(RecordFileExtension), Qt::CaseInsensitive))
            return ToLocal(path);
    }
    return {};
}

TRecordFileDrops::TRecordFileDrops(QWidget* window, std::function<void(const std::string&)> open)
    : QObject(window),
      FOpen(std::move(open))
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool TRecordFileDrops::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Drag enter and drag move events both derive from QDropEvent, so one cast serves both;
        // returning true keeps the window from handling the drag itself, accepted or not.
        auto* drag = static_cast<QDropEvent*>(event);
        if (DroppedRecordFile(drag->mimeData()).empty()) {
            drag->ignore();
        } else {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::string file = DroppedRecordFile(drop->mimeData());
        if (file.empty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The zero-delay timer runs the callback after the drop has returned. The path is captured
        // by value, and with this as context the call is dropped if the filter goes first.
        QTimer::singleShot(0, this, [this, file] { FOpen(file); });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
