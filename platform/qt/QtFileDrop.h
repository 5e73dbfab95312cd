// File drop: local files dropped on a window from the desktop, handed over in their delivery order.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QMimeData;

namespace pendrel {

// Watches Target (which it makes accept drops). A drag that carries at least one local file is
// accepted as a copy or link; the drop hands the local files, in order, to OnDrop (guarded).
// Other URLs in the same drag are left out.
class TFileDropTarget : public QObject {
public:
    explicit TFileDropTarget(QWidget& Target);
    ~TFileDropTarget() override;

    // The local file names (file-system bytes) a drag carries, in order.
    static std::vector<std::string> LocalFiles(const QMimeData* Data);

    std::function<void(const std::vector<std::string>& Files)> OnDrop;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPointer<QWidget> FTarget;
};

} // namespace pendrel
