// The text document window: one text shown in a main view and two split views, with an HTML/XML preview.
#pragma once

#include <QPointer>

#include <memory>
#include <string>

#include "application/UDocumentForm.h"
#include "editor/buffer/EasyEditSource.h"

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

class TEditorForm : public TDocumentForm {
public:
    TEditorForm(TMain& Main, QWidget* Parent = nullptr);
    ~TEditorForm() override;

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
    // The index of the chosen scheme in the scheme combo.
    int ParserTag = 0;

    TCustomEasyEdit* MainEditor() const override;
    std::vector<TCustomEasyEdit*> Views() const override;
    QWidget& MainHost() const override;

    void FormCreate();
    void FormActivate() override;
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

private:
    void SetupView(TEasyEdit& View, TQtEditorHost& Host);

    QStackedWidget* FStack = nullptr;
    bool FRescanning = false;
};

} // namespace pendrel
