// Start-up of the program: the application title, the platform services, the guard and the user's locale.
#pragma once

#include <string>

namespace pendrel {

// The program's name, as the application title and in every window system list.
inline constexpr const char* PendrelApplicationTitle = "Pendrel Editor";

// Runs once the Qt application object exists and before the main window is created: sets the
// application title, installs the Qt dialog and shell services and takes the user's locale.
// Until the main window exists, errors reaching the guard show in the default error box.
void InitializeApplication();

// A command-line name as a full path: a relative one against the current folder, "." and
// ".." parts taken out; the bytes of the names stay as they are.
std::string ExpandArgument(const std::string& Name);

// The program: splash, main window, every argument opened as a file, the start documents,
// then the event loop. Returns the exit code.
int RunProgram(int argc, char** argv);

} // namespace pendrel
