// The program: sets up the application, shows the main window and runs the event loop.
#include "application/UMain.h"
#include "platform/Services.h"
#include "platform/qt/QtApplication.h"

int main(int argc, char** argv)
{
    pendrel::TQtApplication app(argc, argv);
    pendrel::InstallQtServices();
    pendrel::SetApplicationTitle("Pendrel Editor");
    QApplication::setApplicationName("Pendrel Editor");
    pendrel::TMain main;
    main.show();
    return app.exec();
}
