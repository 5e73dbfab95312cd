// Start-up of the program: the application title, the platform services, the guard and the user's locale.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

namespace pendrel {

class IDialogService;

// The program's name, as the application title and in every window system list.
inline constexpr const char* PendrelApplicationTitle = "Pendrel Editor";

// Runs once the Qt application object exists and before the main window is created: sets the
// application title, installs the Qt dialog and shell services and takes the user's locale.
// Until the main window exists, errors reaching the guard show in the default error box.
void InitializeApplication();

// A command-line name as a full path: a relative one against the current folder, "." and
// ".." parts taken out; the bytes of the names stay as they are.
std::string ExpandArgument(const std::string& Name);

// While it lives, the splash closes before any box or dialog is shown, so that nothing hides
// behind it; at its end the splash closes anyway and the dialog service is the one before.
class TSplashScope {
public:
    explicit TSplashScope(QWidget& Splash);
    ~TSplashScope();
    TSplashScope(const TSplashScope&) = delete;
    TSplashScope& operator=(const TSplashScope&) = delete;
    void End();

private:
    QPointer<QWidget> FSplash;
    IDialogService* FInner = nullptr;
    std::unique_ptr<IDialogService> FSaved;
    bool FEnded = false;
};

// The program: splash, main window, every argument opened as a file, the start documents,
// then the event loop. Returns the exit code.
int RunProgram(int argc, char** argv);

} // namespace pendrel
