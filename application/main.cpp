// The program: sets up the application, shows the main window and runs the event loop.
#include "application/Startup.h"
#include "application/UMain.h"
#include "platform/qt/QtApplication.h"

int main(int argc, char** argv)
{
    // Every event handler runs through the guard: the application object's notify is the backstop.
    pendrel::TQtApplication app(argc, argv);
    pendrel::InitializeApplication();
    pendrel::TMain main;
    main.show();
    return app.exec();
}
