// The file-type association dialog: the user's extensions, checked while they open with the program.
#include "application/dialogs/UFileTypes.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "application/PDRFileAssociate.h"
#include "application/dialogs/sxCheckListBox.h"
#include "application/storage/PDRApplicationUtils.h"
#include "application/storage/PDRPlacement.h"
#include "application/UGetFileVersion.h"
#include "platform/AppShell.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/qt/QtText.h"

namespace pendrel {

// The steps run in a set order: controls, the root-owned components, Loaded, FormCreate (which
// registers the type), and then the restore that rebuilds and rechecks the list.
TFileTypes::TFileTypes(QWidget* Parent) : TQtFixedForm("TFileTypes", "Associate file types", 265, 301, Parent)
{
    setObjectName(QStringLiteral("FileTypes"));
    // FRoot owns the form's non-widget components (the check list, the associator and the storage)
    // and frees them along with itself.
    FRoot = std::make_unique<TFormRoot>(this, "TFileTypes");
    LabelHeading = AddLabel(this, "Associate File Types", {8, 8, 249, 20});
    QFont big = LabelHeading->font();
    big.setPixelSize(14);
    big.setBold(true);
    LabelHeading->setFont(big);
    sxCheckListBox = FRoot->Own(std::make_unique<TsxCheckListBox>(FRoot.get(), this));
    Place(sxCheckListBox->View(), {8, 34, 160, 226});
    sxCheckListBox->OnClickCheck = [this](int Index) { sxCheckListBoxClickCheck(Index); };
    EditFileExt = new QLineEdit(this);
    EditFileExt->setObjectName(QStringLiteral("EditFileExt"));
    // The edit is placed once so AddLabel can tie the label to it; both are then moved so the
    // label sits at x 8 to 62 and the edit at x 64 to 168 on the same row.
    Place(EditFileExt, {8, 270, 160, 21});
    LabelFileExt = AddLabel(this, "Extension :", {8, 256, 160, 13}, EditFileExt);
    Place(EditFileExt, {64, 270, 104, 21});
    Place(LabelFileExt, {8, 273, 54, 13});
    ButtonAdd = AddButton(this, "&Add", {178, 34, 79, 25}, 0, [this](QObject*) { ButtonAddClick(); });
    ButtonRemove = AddButton(this, "&Remove", {178, 66, 79, 25}, 0, [this](QObject*) { ButtonRemoveClick(); });
    ButtonClose = AddButton(this, "&Close", {178, 266, 79, 25}, mrOk);
    SetCancelButton(ButtonClose);
    SetActiveControl(EditFileExt);

    PDRFileAssociate = FRoot->Own(std::make_unique<TPDRFileAssociate>(FRoot.get()));
    PDRFileAssociate->SetName("PDRFileAssociate");
    PDRStorage = FRoot->Own(std::make_unique<TPDRStorage>(FRoot.get()));
    PDRStorage->SetName("PDRStorage");
    // Only the check list's items are stored, under section "File Types" of this store key; their
    // checks are then reset from the live associations.
    PDRStorage->SetIniFileName("Software\\Pendrel Software\\Pendrel Editor\\Stored Properties");
    PDRStorage->SetIniSection("File Types");
    PDRStorage->SetUseRegistry(true);
    PDRStorage->SetOptions({});
    TStringList props;
    props.Add("sxCheckListBox.Items");
    PDRStorage->SetStoredProps(&props);
    PDRStorage->OnRestorePlacement = [this](TObject*) { PDRStorageRestorePlacement(); };
    // Loaded runs before FormCreate and the restore, which both rely on the components being set
    // up.
    FRoot->Loaded();
    FormCreate();
    // The list is restored with the form, not first at its showing, so a scripted run sees it.
    PDRStorage->RestoreAll();
}

TFileTypes::~TFileTypes() = default;

void TFileTypes::FormCreate()
{
    TBusyCursor busy;
    const std::string program = TFileVersionInfo::ProgramFileName();
    // The program registers itself as the file type's handler on every creation of the dialog: the
    // open command is the program path followed by "%1" in quotes, with icon 0 of the program
    // file.
    PDRFileAssociate->SetKeyName(ApplicationTitle());
    PDRFileAssociate->SetPathToApp(program);
    PDRFileAssociate->SetIconPath(program);
    PDRFileAssociate->SetIcon(0);
    PDRFileAssociate->SetShellCmd("Open");
    PDRFileAssociate->SetShell(program + " \"%1\"");
    PDRFileAssociate->SetTypeName(ApplicationTitle() + " document");
    PDRFileAssociate->SetShowInNew(false);
    PDRFileAssociate->SetQuickView(true);
    PDRFileAssociate->RegisterType();
}

void TFileTypes::PDRStorageRestorePlacement()
{
    TBusyCursor busy;
    // Everything is unchecked first, so the stored check states give way to the current
    // associations; associated extensions that are not in the list are skipped (index -1).
    for (int i = 0; i < sxCheckListBox->Count(); ++i)
        sxCheckListBox->Item(i)->SetState(TCheckBoxState::cbsUnchecked);
    const std::unique_ptr<TStringList> associated = PDRFileAssociate->AssociatedList();
    for (int k = 0; k < associated->Count(); ++k) {
        const int i = sxCheckListBox->IndexOf(associated->Get(k));
        if (i >= 0)
            sxCheckListBox->Item(i)->SetState(TCheckBoxState::cbsChecked);
    }
    sxCheckListBox->Refresh();
}

void TFileTypes::ButtonAddClick()
{
    std::string ext = FromQString(EditFileExt->text());
    if (ext.empty())
        return;
    // A missing dot is added before validation, so "txt" becomes ".txt".
    if (ext.front() != '.')
        ext.insert(0, ".");
    if (!TPDRFileAssociate::ValidExtension(ext)) {
        ShowMessage("Invalid extension !");
        return;
    }
    // A duplicate is refused rather than added a second time; the message points the user to the
    // existing item's check box.
    if (sxCheckListBox->IndexOf(ext) >= 0) {
        ShowMessage("Extension already exist !\n\rTo register it, check appropriate item.");
        return;
    }
    // The new extension is associated first and then added to the list already checked, so the
    // list and the associations agree.
    PDRFileAssociate->Associate(ext);
    sxCheckListBox->Add(ext, true);
}

void TFileTypes::ButtonRemoveClick()
{
    // With nothing selected the index falls outside 0..Count-1, and the method returns without
    // asking.
    const int index = sxCheckListBox->ItemIndex();
    if (index < 0 || index >= sxCheckListBox->Count())
        return;
    if (MessageDlg("Remove selected extension ?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) !=
        mrYes)
        return;
    // Only a checked, and so associated, extension is unassociated; an unchecked one is just
    // dropped from the list.
    if (sxCheckListBox->Checked(index))
        PDRFileAssociate->Unassociate(sxCheckListBox->Item(index)->Text());
    sxCheckListBox->Delete(index);
}

void TFileTypes::sxCheckListBoxClickCheck(int Index)
{
    // The check state read here is the new one, after the click; checked associates the extension
    // and unchecked removes the association.
    const std::string text = sxCheckListBox->Item(Index)->Text();
    if (sxCheckListBox->Checked(Index))
        PDRFileAssociate->Associate(text);
    else
        PDRFileAssociate->Unassociate(text);
}

void TFileTypes::done(int Result)
{
    // The list is saved on every close path, whether Close, Escape or any other call to done,
    // before the base class closes with Result.
    Guard([this] { PDRStorage->SaveAll(); });
    TQtFixedForm::done(Result);
}

} // namespace pendrel
