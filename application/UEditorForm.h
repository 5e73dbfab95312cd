// The text document window: one text shown in a main view and two split views, with an HTML/XML preview.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "application/storage/PDRApplicationUtils.h"
#include "editor/buffer/EasyEditSource.h"
#include "platform/Services.h"

class QSplitter;
class QStackedWidget;
class QTabBar;

namespace pendrel {

class TMain;
class TEasyEdit;
class TEasyEditorParser;
class TEasyTimer;
class TPDStringHolder;
class TPreviewBrowser;
class TQtEditorHost;

class TEditorForm : public QWidget {
public:
    TEditorForm(TMain& Main, QWidget* Parent = nullptr);
    ~TEditorForm() override;

    TFormRoot& Root() const { return *FRoot; }
    TMain& Main() const { return FMain; }

    // The components of the form (owned by its root).
    TEasyEditSource* EasyEditSource = nullptr;
    TEasyEditorParser* EasyEditorParser = nullptr;
    TEasyEdit* EasyEdit = nullptr;
    TEasyEdit* EasyEditLeft = nullptr;
    TEasyEdit* EasyEditTop = nullptr;
    TPDStringHolder* StringHolderEditorForm = nullptr;
    TEasyTimer* Timer = nullptr;
    // The windows of the three views.
    TQtEditorHost* EasyEditHost = nullptr;
    TQtEditorHost* EasyEditLeftHost = nullptr;
    TQtEditorHost* EasyEditTopHost = nullptr;
    QSplitter* SplitterVertical = nullptr;
    QSplitter* SplitterHorizontal = nullptr;
    QTabBar* TabSetHTMLPreview = nullptr;
    QWidget* PanelHTMLPreview = nullptr;
    TPreviewBrowser* WebBrowser = nullptr;
    // The document's file name (empty: never saved), filter and default extension.
    TFileDialogParams SaveDialog;
    // The index of the chosen scheme in the scheme combo.
    int ParserTag = 0;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    bool Modified() const { return FModified; }

    // The document contract: the modified flag, its status panels and the save-changes question.
    void SetModified(bool Value);
    void FormCloseQuery(bool& CanClose);

    void FormCreate();
    void FormActivate();
    // Status panel 2: "line : column" of the caret, 1-based.
    void EasyEditSelectionChanged();
    void EasyEditSourceChanged(TEasyEditSourceStates State);
    // The fold timer's tick: one re-scan of this document's fold marks.
    void TimerTimer();
    // A split view is attached to the text from 11 pixels on and detached below.
    void EasyEditResize(TEasyEdit& View, TQtEditorHost& Host, bool Vertical);
    // 1 shows the preview of the text, 0 the code.
    void TabSetHTMLPreviewChange(int NewTab);
    // The preview file's name beside the program for a file name and a scheme name.
    static std::string PreviewFileName(const std::string& FileName, const std::string& SchemeName);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void SetupView(TEasyEdit& View, TQtEditorHost& Host);

    TMain& FMain;
    std::unique_ptr<TFormRoot> FRoot;
    QStackedWidget* FStack = nullptr;
    std::string FCaption;
    bool FModified = false;
    bool FDestroying = false;
    bool FRescanning = false;
};

} // namespace pendrel
