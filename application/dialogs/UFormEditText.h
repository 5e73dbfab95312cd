// The "Edit text" dialog: a rich editor over OK and Cancel, for a Clip Text snippet.
#pragma once

#include <memory>
#include <string>

#include "platform/qt/QtFixedForm.h"

class QPushButton;

namespace pendrel {

class TEasyRichEdit;
class TFormRoot;
class TPDRStorage;
class TQtEditorHost;

class TFormEditText : public TQtFixedForm {
public:
    explicit TFormEditText(QWidget* Parent = nullptr);
    ~TFormEditText() override;
    // The editor's text as RTF, replaced or read whole.
    void SetRtf(const std::string& Rtf);
    std::string Rtf() const;

    TEasyRichEdit& EasyRichEdit() const { return *FEdit; }
    TQtEditorHost* EasyRichEditHost = nullptr;
    QPushButton* BitBtnOk = nullptr;
    QPushButton* BitBtnCancel = nullptr;
    // Keeps the dialog's place in the store, section "Edit Text".
    TPDRStorage* PDRStorage = nullptr;

protected:
    // Centred as every fixed form, then placed where the store says.
    void showEvent(QShowEvent* Event) override;

private:
    std::unique_ptr<TFormRoot> FRoot;
    std::unique_ptr<TEasyRichEdit> FEdit;
};

} // namespace pendrel
