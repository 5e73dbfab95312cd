// The rich-text document window: one rich text shown in a main view and two split views.
#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "application/UDocumentForm.h"
#include "editor/buffer/EasyEditSource.h"
#include "platform/Types.h"

class QSplitter;

namespace pendrel {

class TEasyRichEdit;
class TEasyRichEditSource;
class TQtEditorHost;

class TRichEditorForm : public TDocumentForm {
public:
    TRichEditorForm(TMain& Main, QWidget* Parent = nullptr);
    ~TRichEditorForm() override;

    // The components of the form (owned by its root).
    TEasyRichEditSource* EasyRichEditSource = nullptr;
    TEasyRichEdit* EasyRichEdit = nullptr;
    TEasyRichEdit* EasyRichEditLeft = nullptr;
    TEasyRichEdit* EasyRichEditTop = nullptr;
    TQtEditorHost* EasyRichEditHost = nullptr;
    TQtEditorHost* EasyRichEditLeftHost = nullptr;
    TQtEditorHost* EasyRichEditTopHost = nullptr;
    QSplitter* SplitterVertical = nullptr;
    QSplitter* SplitterHorizontal = nullptr;

    // The style set the style commands start from: replaced by the font dialog's, never read from the caret.
    TFontStyles FontStyle;

    TCustomEasyEdit* MainEditor() const override;
    std::vector<TCustomEasyEdit*> Views() const override;
    QWidget& MainHost() const override;

    void FormCreate();
    void FormActivate() override;
    // Status panel 2 and the format buttons follow the caret.
    void EasyRichEditSelectionChanged();
    void EasyRichEditSourceChanged(TEasyEditSourceStates State);
    // A split view is attached to the text from 11 pixels on and detached below.
    void EasyRichEditResize(TEasyRichEdit& View, TQtEditorHost& Host, bool Vertical);

private:
    void SetupView(TEasyRichEdit& View, TQtEditorHost& Host);
};

} // namespace pendrel
