// The document window base: caption, file name, modified flag and close question shared by every document kind.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "application/storage/PDRApplicationUtils.h"
#include "platform/Services.h"

namespace pendrel {

class TMain;
class TCustomEasyEdit;

class TDocumentForm : public QWidget {
public:
    TDocumentForm(TMain& Main, const char* ClassName, const char* Name, QWidget* Parent);
    ~TDocumentForm() override;

    TFormRoot& Root() const { return *FRoot; }
    TMain& Main() const { return FMain; }

    // The document's file name (empty: never saved), filter and default extension.
    TFileDialogParams SaveDialog;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    bool Modified() const { return FModified; }

    // The document's main editor (nullptr for a workbook) and all its text views (main view first).
    virtual TCustomEasyEdit* MainEditor() const = 0;
    virtual std::vector<TCustomEasyEdit*> Views() const = 0;
    // The window of the main view, which takes the focus.
    virtual QWidget& MainHost() const = 0;
    virtual void FormActivate() = 0;

    // The document contract: the modified flag, its status panels and the save-changes question.
    void SetModified(bool Value);
    void FormCloseQuery(bool& CanClose);

protected:
    // The right button on a view opens the main window's editing popup.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    TMain& FMain;
    std::unique_ptr<TFormRoot> FRoot;
    std::string FCaption;
    bool FModified = false;
    bool FDestroying = false;
};

} // namespace pendrel
