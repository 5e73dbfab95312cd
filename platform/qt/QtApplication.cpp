// The Qt application object: every event handler runs through the guard, and the Qt services are installed.
#include "platform/qt/QtApplication.h"

#include "platform/AppShell.h"
#include "platform/Guard.h"

namespace pendrel {

TQtApplication::TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TQtApplication::TQtApplication(TCommandLine& CommandLine)
    : QApplication(CommandLine.ToolkitArgc(), CommandLine.ToolkitArgv())
{
}

TQtApplication::~TQtApplication() = default;

bool TQtApplication::notify(QObject* Receiver, QEvent* Event)
{
    bool result = false;
    Guard([&] { result = QApplication::notify(Receiver, Event); });
    return result;
}

} // namespace pendrel
