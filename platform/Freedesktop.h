// The desktop's shared folders and MIME types: XDG base folders and the type of a file name by glob.
#pragma once

#include <string>

namespace pendrel {

// $XDG_DATA_HOME and $XDG_CONFIG_HOME as the user folders resolve them (an unset or relative
// variable means ~/.local/share and ~/.config), without a trailing "/".
std::string XdgDataHome();
std::string XdgConfigHome();

// The MIME type the desktop's globs give a file name ("a.txt" → "text/plain"); the contents
// are never looked at. Empty when no glob matches.
std::string MimeTypeByGlob(const std::string& FileName);

} // namespace pendrel
