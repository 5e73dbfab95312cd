// Start-up of the program: the application title, the platform services, the guard and the user's locale.
#include "application/Startup.h"

#include <QApplication>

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

} // namespace pendrel
