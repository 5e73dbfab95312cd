// The main window: hosts the documents and panels and routes commands to the active document.
#include "application/UMain.h"

namespace pendrel {

TMain::TMain(QWidget* Parent) : QMainWindow(Parent)
{
    setObjectName("Main");
    setWindowTitle("Pendrel Editor");
    resize(792, 614);
    setWindowState(windowState() | Qt::WindowMaximized);
}

TMain::~TMain() = default;

} // namespace pendrel
