// The find dialog: the search text and options, copied to and from the global search settings.
#include "application/dialogs/EasySearchDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "application/dialogs/EasyGoToDlg.h"
#include "application/dialogs/EasyHistoryEditor.h"
#include "application/dialogs/EasyReplDlg.h"
#include "editor/base/EasyUtils.h"
#include "editor/view/EasyEditSettings.h"
#include "platform/qt/QtDialogs.h"

namespace pendrel {

std::string DialogsIniName()
{
    // An empty folder gives "/dialogs.ini"; "/tmp" gives "/tmp/dialogs.ini", while "/tmp/" keeps
    // its single slash.
    std::string folder = GetTempDirectory();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + "dialogs.ini";
}

void RegisterSearchDialogs()
{
    // The names match the FormName each constructor passes to TQtFixedForm, so a form is found by
    // its class name.
    RegisterModalForm("TFrmFindDlg", [](QWidget* Parent) { return std::make_unique<TFrmFindDlg>(Parent); });
    RegisterModalForm("TFrmReplDlg", [](QWidget* Parent) { return std::make_unique<TFrmReplDlg>(Parent); });
    RegisterModalForm("TFrmGoToDlg", [](QWidget* Parent) { return std::make_unique<TFrmGoToDlg>(Parent); });
}

// The order matters: FormCreate reads and writes the controls, so BuildControls has to create them
// first.
TFrmFindDlg::TFrmFindDlg(QWidget* Parent) : TFrmFindDlg("TFrmFindDlg", "Find Text", 373, 236, Parent)
{
    BuildControls();
    FormCreate();
}

TFrmFindDlg::TFrmFindDlg(std::string FormName, const std::string& Caption, int Width, int Height, QWidget* Parent)
    : TQtFixedForm(std::move(FormName), Caption, Width, Height, Parent)
{
    // The form's name without its class letter leads the history names.
    setObjectName(QString::fromStdString(this->FormName().substr(1)));
}

// The positions here suit the find dialog; the replace dialog moves several of these controls
// after this call.
void TFrmFindDlg::BuildControls()
{
    cbTextToFind = new TEasyHistoryEditor(this);
    cbTextToFind->setObjectName(QStringLiteral("cbTextToFind"));
    Place(cbTextToFind, {96, 8, 257, 21});
    lbTextToFind = AddLabel(this, "&Text to Find", {8, 8, 56, 13}, cbTextToFind);
    gbOptions = AddGroupBox(this, "Options:", {8, 40, 169, 73});
    cbCaseSensitive = AddCheckBox(gbOptions, "&Case sensitive", {8, 16, 121, 17});
    cbWholeWord = AddCheckBox(gbOptions, "&Whole words only", {8, 32, 130, 17});
    cbRegularExpr = AddCheckBox(gbOptions, "Regular e&xpressions", {8, 48, 150, 17});
    gbDirection = AddGroupBox(this, "Direction", {184, 40, 169, 73});
    rbForward = AddRadioButton(gbDirection, "Forward", {8, 16, 113, 17});
    rbBackward = AddRadioButton(gbDirection, "Backward", {8, 36, 113, 17});
    // These defaults (forward, global scope, entire-scope origin) stay in place only until
    // ReadSettings overwrites them from the global settings.
    rbForward->setChecked(true);
    rgScope = AddRadioGroup(this, "Scope:", {"&Global", "&Selected text"}, {8, 120, 169, 57});
    rgScope->SetItemIndex(0);
    rgOrigin = AddRadioGroup(this, "Origin:", {"&From cursor", "&Entire scope"}, {184, 120, 169, 57});
    rgOrigin->SetItemIndex(1);
    plButtons = new QWidget(this);
    Place(plButtons, {0, 195, 373, 41});
    // OK closes with mrOk and calls the virtual btOKClick, so a derived dialog's override stores
    // its own settings as well.
    btOK = AddButton(plButtons, "OK", {120, 8, 75, 25}, mrOk, [this](QObject* Sender) { btOKClick(Sender); });
    btCancel = AddButton(plButtons, "Cancel", {200, 8, 75, 25}, mrCancel);
    // Help has modal result 0 and no handler.
    btHelp = AddButton(plButtons, "&Help", {280, 8, 75, 25}, 0);
    SetDefaultButton(btOK);
    SetCancelButton(btCancel);
    SetTabOrder({cbTextToFind, cbCaseSensitive, cbWholeWord, cbRegularExpr, rbForward, rbBackward, rgScope->Item(0),
                 rgScope->Item(1), rgOrigin->Item(0), rgOrigin->Item(1), btOK, btCancel, btHelp});
    SetActiveControl(cbTextToFind);
}

void TFrmFindDlg::FormCreate()
{
    // The histories live in the store; the file name is kept for a history file.
    cbTextToFind->SetFileName(DialogsIniName());
    cbTextToFind->LoadHistory();
    // Settings are read after LoadHistory, so the stored search text is what shows in the combo.
    ReadSettings();
}

void TFrmFindDlg::ReadSettings()
{
    const TEasySearchSettings& s = GlobalSearchSettings();
    cbTextToFind->SetText(s.TextToFind());
    cbCaseSensitive->setChecked(s.CaseSensitive());
    cbWholeWord->setChecked(s.WholeWordsOnly());
    cbRegularExpr->setChecked(s.RegularExpr());
    // Any direction other than srBackward checks Forward.
    if (s.Direction() == TEasySearchDirection::srBackward)
        rbBackward->setChecked(true);
    else
        rbForward->setChecked(true);
    // Index 0 stands for scGlobal and sgFromCursor; any other value maps to index 1, and
    // WriteSettings reverses the same mapping.
    rgScope->SetItemIndex(s.Scope() == TEasySearchScope::scGlobal ? 0 : 1);
    rgOrigin->SetItemIndex(s.Origin() == TEasySearchOrigin::sgFromCursor ? 0 : 1);
}

void TFrmFindDlg::WriteSettings()
{
    TEasySearchSettings& s = GlobalSearchSettings();
    s.SetTextToFind(cbTextToFind->Text());
    s.SetCaseSensitive(cbCaseSensitive->isChecked());
    s.SetWholeWordsOnly(cbWholeWord->isChecked());
    s.SetRegularExpr(cbRegularExpr->isChecked());
    // Forward unchecked always means srBackward; the two radio buttons share one group box.
    s.SetDirection(rbForward->isChecked() ? TEasySearchDirection::srForward : TEasySearchDirection::srBackward);
    s.SetScope(rgScope->ItemIndex() == 0 ? TEasySearchScope::scGlobal : TEasySearchScope::scSelectedText);
    s.SetOrigin(rgOrigin->ItemIndex() == 0 ? TEasySearchOrigin::sgFromCursor : TEasySearchOrigin::sgEntireScope);
}

// The sender is ignored; the find dialog has only one button that stores settings.
void TFrmFindDlg::btOKClick(QObject*) { WriteSettings(); }

} // namespace pendrel
