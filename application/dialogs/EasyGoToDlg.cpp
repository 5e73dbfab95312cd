// The go-to-line dialog: the line number, copied to and from the global search settings.
#include "application/dialogs/EasyGoToDlg.h"

#include <QLabel>
#include <QPushButton>

#include "application/dialogs/EasyHistoryEditor.h"
#include "application/dialogs/EasySearchDlg.h"
#include "editor/view/EasyEditSettings.h"
#include "platform/SysUtils.h"

namespace pendrel {

// Builds a fixed 245 by 78 form. It loads the combo's history first and the current line number
// last, so the stored number is the text the box shows when it opens.
TFrmGoToDlg::TFrmGoToDlg(QWidget* Parent) : TQtFixedForm("TFrmGoToDlg", "Goto Line", 245, 78, Parent)
{
    setObjectName(QStringLiteral("FrmGoToDlg"));
    cbNewLineNumber = new TEasyHistoryEditor(this);
    cbNewLineNumber->setObjectName(QStringLiteral("cbNewLineNumber"));
    Place(cbNewLineNumber, {148, 8, 90, 21});
    lbEnterNewLineNamber = AddLabel(this, "&Enter new line number:", {8, 9, 108, 13}, cbNewLineNumber);
    btOk = AddButton(this, "OK", {8, 48, 75, 25}, mrOk, [this](QObject* Sender) { btOkClick(Sender); });
    btCancel = AddButton(this, "Cancel", {88, 48, 75, 25}, mrCancel);
    // Help gets result 0 and no click handler.
    btHelp = AddButton(this, "&Help", {168, 48, 75, 25}, 0);
    SetDefaultButton(btOk);
    SetCancelButton(btCancel);
    // The tab order puts the line number box last, even though it receives focus first.
    SetTabOrder({btOk, btCancel, btHelp, cbNewLineNumber});
    // The number is what the user came to type.
    SetActiveControl(cbNewLineNumber);
    // The file name must be set before LoadHistory so that the load sees it.
    cbNewLineNumber->SetFileName(DialogsIniName());
    cbNewLineNumber->LoadHistory();
    ReadSettings();
}

// The stored number is written as decimal text, so 42 becomes "42".
void TFrmGoToDlg::ReadSettings() { cbNewLineNumber->SetText(IntToStr(GlobalSearchSettings().GotoLineNumber())); }

void TFrmGoToDlg::WriteSettings()
{
    const std::string text = cbNewLineNumber->Text();
    int value = 0;
    // A failed parse throws before SetGotoLineNumber is called, so the global setting keeps its
    // old value. For example, "12a" raises EConvertError with "'12a' is not a valid integer
    // value".
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + text + "' is not a valid integer value");
    GlobalSearchSettings().SetGotoLineNumber(value);
}

// An EConvertError from WriteSettings propagates out of the OK click.
void TFrmGoToDlg::btOkClick(QObject*) { WriteSettings(); }

} // namespace pendrel
