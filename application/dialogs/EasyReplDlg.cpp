// The replace dialog: the find dialog with the replacement text, the prompt and Replace All.
#include "application/dialogs/EasyReplDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "application/dialogs/EasyHistoryEditor.h"
#include "editor/view/EasyEditSettings.h"

namespace pendrel {

// Uses the protected frame constructor, so the find dialog's public constructor steps do not run;
// this body builds the shared controls, shifts them and calls FormCreate itself.
TFrmReplDlg::TFrmReplDlg(QWidget* Parent) : TFrmFindDlg("TFrmReplDlg", "Replace With", 374, 268, Parent)
{
    // BuildControls places every find control at its find-dialog position; the Place calls below
    // move the groups, radio groups and button panel down to free the row at y 32 for the
    // replacement text.
    BuildControls();
    // The Options group grows from 73 to 88 pixels high so the prompt check box at y 64 fits
    // inside it.
    Place(gbOptions, {8, 56, 169, 88});
    Place(gbDirection, {184, 56, 169, 88});
    Place(rgScope, {8, 150, 169, 57});
    Place(rgOrigin, {184, 149, 169, 57});
    Place(plButtons, {0, 227, 374, 41});
    Place(btOK, {38, 8, 75, 25});
    cbReplaceWith = new TEasyHistoryEditor(this);
    cbReplaceWith->setObjectName(QStringLiteral("cbReplaceWith"));
    Place(cbReplaceWith, {96, 32, 257, 21});
    lbReplaceWith = AddLabel(this, "&Replace with:", {8, 32, 65, 13}, cbReplaceWith);
    chbPromptOnReplace = AddCheckBox(gbOptions, "&Prompt on replace", {8, 64, 135, 17});
    // Replace All closes with mrAll and runs the same handler as OK; the handler tells the two
    // apart by Sender.
    btReplaceAll = AddButton(plButtons, "Replace &All", {118, 8, 78, 25}, mrAll,
                             [this](QObject* Sender) { btOKClick(Sender); });
    SetTabOrder({cbTextToFind, cbReplaceWith, cbCaseSensitive, cbWholeWord, cbRegularExpr, chbPromptOnReplace,
                 rbForward, rbBackward, rgScope->Item(0), rgScope->Item(1), rgOrigin->Item(0), rgOrigin->Item(1), btOK,
                 btReplaceAll, btCancel, btHelp});
    // FormCreate gives cbTextToFind its history file name, loads that history and calls
    // ReadSettings, which dispatches here to this class's override.
    FormCreate();
    // The replacement history shares the find history's file, so it can only be loaded after
    // FormCreate has set that name on cbTextToFind.
    cbReplaceWith->SetFileName(cbTextToFind->FileName());
    cbReplaceWith->LoadHistory();
    // The stored replacement text is set again once the history has been loaded.
    cbReplaceWith->SetText(GlobalSearchSettings().ReplaceWith());
}

void TFrmReplDlg::ReadSettings()
{
    TFrmFindDlg::ReadSettings();
    // The find part runs while the form is still being built.
    if (!cbReplaceWith)
        return;
    const TEasySearchSettings& s = GlobalSearchSettings();
    cbReplaceWith->SetText(s.ReplaceWith());
    chbPromptOnReplace->setChecked(s.PromptOnReplace());
}

void TFrmReplDlg::WriteSettings()
{
    TFrmFindDlg::WriteSettings();
    TEasySearchSettings& s = GlobalSearchSettings();
    s.SetReplaceWith(cbReplaceWith->Text());
    s.SetPromptOnReplace(chbPromptOnReplace->isChecked());
}

void TFrmReplDlg::btOKClick(QObject* Sender)
{
    WriteSettings();
    // ReplaceAll is true only when the click came from btReplaceAll; a click on OK stores false.
    GlobalSearchSettings().SetReplaceAll(Sender == btReplaceAll);
}

} // namespace pendrel
