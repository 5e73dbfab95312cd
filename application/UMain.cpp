// The main window: hosts the documents and panels and routes commands to the active document.
#include "application/UMain.h"

#include <QApplication>

#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

namespace pendrel {

TMain::TMain(QWidget* Parent) : QMainWindow(Parent)
{
    setObjectName("Main");
    setWindowTitle("Pendrel Editor");
    resize(792, 614);
    setWindowState(windowState() | Qt::WindowMaximized);
    SetApplicationExceptionHandler([this](const std::exception& E) { ApplicationEventsException(E); });
}

TMain::~TMain()
{
    // Back to the default error box: this window no longer handles errors.
    SetApplicationExceptionHandler({});
}

void TMain::ApplicationEventsException(const std::exception& E)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    const auto* ours = dynamic_cast<const Exception*>(&E);
    const std::string text = ours ? ours->Message() : std::string(E.what());
    MessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbHelp}, 0);
}

} // namespace pendrel
