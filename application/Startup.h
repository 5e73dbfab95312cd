// Start-up of the program: the application title, the platform services, the guard and the user's locale.
#pragma once

namespace pendrel {

// The program's name, as the application title and in every window system list.
inline constexpr const char* PendrelApplicationTitle = "Pendrel Editor";

// Runs once the Qt application object exists and before the main window is created: sets the
// application title, installs the Qt dialog and shell services and takes the user's locale.
// Until the main window exists, errors reaching the guard show in the default error box.
void InitializeApplication();

} // namespace pendrel
