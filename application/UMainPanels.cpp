// The main window's tool panels, view commands and preferences: their handlers and settings.
#include "application/UMain.h"

#include "application/dialogs/EasyCustomDlg.h"
#include "application/panels/UClipText.h"
#include "application/UEditorForm.h"
#include "editor/view/EasyEditor.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtMainWindowHost.h"

namespace pendrel {

void TMain::BindPanelHandlers()
{
    TMainWindowHost& h = Host();
    h.SetOnExecute("Options", [this] { OptionsExecute(); });

    TClipTextTree* t = uiTreeViewTextMemory;
    h.SetOnExecute("ClipTextAddText", [t] { t->AddText(); });
    h.SetOnExecute("ClipTextInsertTextToEditor", [t] { t->InsertTextToEditor(); });
    h.SetOnExecute("ClipTextEditText", [t] { t->EditText(); });
    h.SetOnExecute("ClipTextRenameItem", [t] { t->RenameItem(); });
    h.SetOnExecute("ClipTextDeleteItem", [t] { t->DeleteItem(); });
    h.SetOnExecute("ClipTextAddGroup", [t] { t->AddGroup(); });
    h.SetOnExecute("ClipTextAddChildGroup", [t] { t->AddChildGroup(); });
    h.SetOnExecute("ClipTextFullExpand", [t] { t->FullExpand(); });
    h.SetOnExecute("ClipTextFullColapse", [t] { t->FullColapse(); });
    h.SetOnExecute("ClipTextAddToMemory", [this, t] { t->AddToMemory(ActiveEditor(false)); });
    t->UpdateActions();
}

void TMain::OptionsExecute()
{
    TCustomizeForm form(*this, this);
    if (Dialogs().ShowModal(form) == mrOk)
        form.Save();
}

void TMain::AttachClipTextDrops(TEditorForm& Form)
{
    const std::pair<TQtEditorHost*, TCustomEasyEdit*> views[] = {
        {Form.EasyEditHost, Form.EasyEdit}, {Form.EasyEditLeftHost, Form.EasyEditLeft}, {Form.EasyEditTopHost, Form.EasyEditTop}};
    for (const auto& [host, editor] : views)
        host->installEventFilter(new TClipTextDropFilter(*uiTreeViewTextMemory, *editor, host));
}

} // namespace pendrel
