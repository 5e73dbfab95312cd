// The "Edit text" dialog: a rich editor over OK and Cancel, for a Clip Text snippet.
#include "application/dialogs/UFormEditText.h"

#include <QPushButton>

#include "application/storage/PDRApplicationUtils.h"
#include "application/storage/PDRPlacement.h"
#include "editor/convert/EasyConverters.h"
#include "editor/convert/EasyRtfExport.h"
#include "editor/convert/EasyRtfImport.h"
#include "editor/rich/EasyRichEdit.h"
#include "platform/Classes.h"
#include "platform/qt/QtEditorHost.h"

namespace pendrel {

// The editor object exists before its window: the host is made a child of this form, the editor is
// set up and then bound to it, and the storage is created under a separate form root.
TFormEditText::TFormEditText(QWidget* Parent)
    : TQtFixedForm("TFormEditText", "Edit text", 548, 453, Parent), FEdit(std::make_unique<TEasyRichEdit>())
{
    setObjectName(QStringLiteral("FormEditText"));
    EasyRichEditHost = new TQtEditorHost(this);
    EasyRichEditHost->setObjectName(QStringLiteral("EasyRichEdit"));
    Place(EasyRichEditHost, {0, 0, 548, 412});
    FEdit->SetName("EasyRichEdit");
    FEdit->FontObject().SetName("Courier New");
    FEdit->SetFlatScrollBars(true);
    FEdit->SetScrollBars(TScrollStyle::ssBoth);
    FEdit->SetHost(EasyRichEditHost);
    BitBtnOk = AddButton(this, "OK", {380, 420, 75, 25}, mrOk);
    BitBtnCancel = AddButton(this, "Cancel", {464, 420, 75, 25}, mrCancel);
    SetDefaultButton(BitBtnOk);
    SetCancelButton(BitBtnCancel);
    SetActiveControl(EasyRichEditHost);
    // The root owns the storage component, so PDRStorage stays valid only while FRoot lives.
    FRoot = std::make_unique<TFormRoot>(this, "TFormEditText");
    FRoot->SetName("FormEditText");
    PDRStorage = FRoot->Own(std::make_unique<TPDRStorage>(FRoot.get()));
    PDRStorage->SetName("PDRStorage");
    PDRStorage->SetIniFileName("Software\\Pendrel Software\\Pendrel Editor\\Stored Properties");
    PDRStorage->SetIniSection("Edit Text");
    PDRStorage->SetUseRegistry(true);
    // Called only after the storage has its name, key and section.
    FRoot->Loaded();
}

TFormEditText::~TFormEditText()
{
    // Unlinks editor and host both ways. FEdit dies with the members, while the host, a Qt child,
    // lives until the QWidget base destructor runs, so neither may keep a pointer to the other.
    FEdit->SetHost(nullptr);
    EasyRichEditHost->SetClient(nullptr);
    // Frees the root and with it the storage it owns; PDRStorage points at freed memory from here
    // on.
    FRoot.reset();
}

void TFormEditText::showEvent(QShowEvent* Event)
{
    TQtFixedForm::showEvent(Event);
    // Runs after the base handler, so the stored placement is applied last and overrides the
    // base's positioning.
    PDRStorage->RestoreAll();
}

void TFormEditText::SetRtf(const std::string& Rtf)
{
    TMemoryStream stream;
    stream.Write(Rtf.data(), static_cast<int64_t>(Rtf.size()));
    // Write leaves the position at the end; the importer has to read from the start.
    stream.Seek(0, TSeekOrigin::soBeginning);
    FEdit->ImportFromStream(stream, false, TEasyImporterClass::Of<TEasyRtfImporter>("TEasyRtfImporter"));
}

std::string TFormEditText::Rtf() const
{
    TMemoryStream stream;
    FEdit->ExportToStream(stream, false, TEasyExporterClass::Of<TEasyRtfExporter>("TEasyRtfExporter"));
    // The whole stream's bytes, i.e. the complete RTF document.
    return stream.DataString();
}

} // namespace pendrel
