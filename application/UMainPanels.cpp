// The main window's tool panels, view commands and preferences: their handlers and settings.
#include "application/UMain.h"

#include "application/dialogs/EasyCustomDlg.h"
#include "platform/qt/QtMainWindowHost.h"

namespace pendrel {

void TMain::BindPanelHandlers()
{
    TMainWindowHost& h = Host();
    h.SetOnExecute("Options", [this] { OptionsExecute(); });
}

void TMain::OptionsExecute()
{
    TCustomizeForm form(*this, this);
    if (Dialogs().ShowModal(form) == mrOk)
        form.Save();
}

} // namespace pendrel
