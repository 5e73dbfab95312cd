// The desktop's MIME types through the toolkit's shared-MIME-info database.
#include <QMimeDatabase>

#include "platform/Freedesktop.h"
#include "platform/qt/QtText.h"

namespace pendrel {

std::string MimeTypeByGlob(const std::string& FileName)
{
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(FileNameToQString(FileName));
    return types.isEmpty() ? std::string() : types.first().name().toStdString();
}

} // namespace pendrel
