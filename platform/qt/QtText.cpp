// Text at the Qt edge: our Windows-1252 strings to and from QString.
#include "platform/qt/QtText.h"

#include "platform/Cp1252.h"

namespace pendrel {

QString ToQString(std::string_view Text)
{
    // Converts through UTF-8, which is the only form passed to QString here.
    const std::string utf8 = Cp1252ToUtf8(Text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& Text)
{
    const QByteArray utf8 = Text.toUtf8();
    return Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString FileNameToQString(std::string_view FileName)
{
    // No code page conversion is done: the bytes are taken as UTF-8 in both directions.
    return QString::fromUtf8(FileName.data(), static_cast<qsizetype>(FileName.size()));
}

std::string FileNameFromQString(const QString& FileName)
{
    const QByteArray utf8 = FileName.toUtf8();
    // Any QString round-trips through its UTF-8 bytes.
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

} // namespace pendrel
