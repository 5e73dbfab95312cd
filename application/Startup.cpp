// Start-up of the program: the application title, the platform services, the guard and the user's locale.
#include "application/Startup.h"

#include <QApplication>

#include <filesystem>

#include "application/UAppLoading.h"
#include "application/UMain.h"
#include "editor/render/EasyCompanions.h"
#include "editor/view/EasyEditSettings.h"
#include "platform/AppShell.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtLocale.h"

namespace pendrel {

void InitializeApplication()
{
    InstallQtServices();
    UseSystemLocale();
    SetApplicationTitle(PendrelApplicationTitle);
    QApplication::setApplicationName(PendrelApplicationTitle);
}

std::string ExpandArgument(const std::string& Name)
{
    if (Name.empty())
        return Name;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(Name), ec);
    if (ec)
        return Name;
    return p.lexically_normal().string();
}

int RunProgram(int argc, char** argv)
{
    TCommandLine commandLine(argc, argv);
    TQtApplication app(commandLine);
    InitializeApplication();
    QApplication::setQuitOnLastWindowClosed(true);
    TFormAppLoading splash;
    splash.show();
    QCoreApplication::processEvents();
    SetEasyResourceDir(AppPath());
    TEasySettingsFinalization settings;
    TMain main;
    // Shown at once: the stored placement and settings apply before any document opens.
    main.show();
    for (const std::string& arg : commandLine.Arguments()) {
        const std::string name = ExpandArgument(arg);
        Guard([&] { main.OpenFile(name); });
    }
    splash.close();
    Guard([&] { main.ApplicationEventsActivate(); });
    return app.exec();
}

} // namespace pendrel
