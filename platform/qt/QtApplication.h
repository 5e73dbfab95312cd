// The Qt application object: every event handler runs through the guard, and the Qt services are installed.
#pragma once

#include <QApplication>

namespace pendrel {

class TCommandLine;

class TQtApplication : public QApplication {
public:
    TQtApplication(int& argc, char** argv);
    // Gives the toolkit the program name alone: no argument is ever read as a toolkit option.
    explicit TQtApplication(TCommandLine& CommandLine);
    ~TQtApplication() override;
    // The backstop: an exception that escapes a handler goes to the application's handler.
    bool notify(QObject* Receiver, QEvent* Event) override;
};

// The desktop's icon theme when it names one; else Fallback, found in the system's icon folders
// (the data folders of the freedesktop base directories) even where the platform lists none.
void UseIconTheme(const char* Fallback);

// Installs the Qt implementations of the dialog and shell services.
void InstallQtServices();

} // namespace pendrel
