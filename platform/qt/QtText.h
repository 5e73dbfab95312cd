// Text at the Qt edge: our Windows-1252 strings to and from QString.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace pendrel {

// Windows-1252 bytes (the program's text) to a QString and back; unmappable characters become "?".
QString ToQString(std::string_view Text);
std::string FromQString(const QString& Text);

// File names are the system's bytes (UTF-8) and cross unchanged.
QString FileNameToQString(std::string_view FileName);
std::string FileNameFromQString(const QString& FileName);

} // namespace pendrel
