// File drop: local files dropped on a window from the desktop, handed over in their delivery order.
#include "platform/qt/QtFileDrop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/Guard.h"

namespace pendrel {

// Parented to Target, so Qt destroys the filter along with the widget; accepting drops and
// installing the filter together make every drag on Target pass through eventFilter first.
TFileDropTarget::TFileDropTarget(QWidget& Target) : QObject(&Target), FTarget(&Target)
{
    Target.setAcceptDrops(true);
    Target.installEventFilter(this);
}

TFileDropTarget::~TFileDropTarget()
{
    // FTarget is a QPointer, so the filter is removed only while it still reports the widget as
    // alive.
    if (FTarget)
        FTarget->removeEventFilter(this);
}

// Keeps only URLs that name local files and skips everything else, so a mixed drag yields just its
// local entries, in their original order.
std::vector<std::string> TFileDropTarget::LocalFiles(const QMimeData* Data)
{
    std::vector<std::string> files;
    if (!Data || !Data->hasUrls())
        return files;
    for (const QUrl& url : Data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString host = url.host();
        // An empty host or "localhost" in any letter case counts as local; a file URL naming any
        // other host is skipped.
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            continue;
        // The path's own bytes: a name that is no valid UTF-8 still names its file.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // A URL whose path decodes to nothing adds no entry.
        if (!bytes.isEmpty())
            files.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    return files;
}

bool TFileDropTarget::eventFilter(QObject* Watched, QEvent* Event)
{
    // Events on any other object are passed on untouched.
    if (Watched != FTarget)
        return false;
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The Qt drag-enter event derives from the drag-move event, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(Event);
        // Returning false leaves a drag without local files to the widget's own drag handlers.
        if (LocalFiles(drag->mimeData()).empty())
            return false;
        // Copy or link, never a move: the dropped files stay where they are.
        const Qt::DropActions allowed = drag->possibleActions() & (Qt::CopyAction | Qt::LinkAction);
        if (!allowed)
            return false;
        // When the source proposes an action outside copy or link, copy is chosen if allowed, else
        // link: possible Move|Link with Move proposed gives allowed = Link, so Link is set.
        if (!(allowed & drag->proposedAction()))
            drag->setDropAction(allowed & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
        drag->accept();
        // Returning true consumes the event, so the widget itself never sees an accepted drag.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(Event);
        std::vector<std::string> files = LocalFiles(drop->mimeData());
        if (files.empty())
            return false;
        const Qt::DropActions allowed = drop->possibleActions() & (Qt::CopyAction | Qt::LinkAction);
        if (!(allowed & drop->proposedAction()))
            drop->setDropAction(allowed & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
        // The drop is accepted before OnDrop runs, which happens inside Guard, and the event
        // counts as handled however the handler ends.
        drop->accept();
        Guard([&] {
            if (OnDrop)
                OnDrop(files);
        });
        return true;
    }
    default:
        return false;
    }
}

} // namespace pendrel
