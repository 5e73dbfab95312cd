// The program: sets up the application, shows the main window and runs the event loop.
#include "application/Startup.h"

int main(int argc, char** argv)
{
    return pendrel::RunProgram(argc, argv);
}
