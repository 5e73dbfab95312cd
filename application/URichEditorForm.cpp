// The rich-text document window: one rich text shown in a main view and two split views.
#include "application/URichEditorForm.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "application/UMain.h"
#include "editor/rich/EasyRichEdit.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtMainWindowHost.h"

namespace pendrel {

// Components are created and owned by FRoot, then the widget tree and event wiring are built.
// FRoot->Loaded comes last, after every component is named and configured.
TRichEditorForm::TRichEditorForm(TMain& Main, QWidget* Parent)
    : TDocumentForm(Main, "TRichEditorForm", "RichEditorForm", Parent)
{
    // This single source holds the text. The main view gets it at once, and the split views share
    // it when shown.
    EasyRichEditSource = FRoot->Own(std::make_unique<TEasyRichEditSource>(FRoot.get()));
    EasyRichEditSource->SetName("EasyRichEditSource");
    using O = TEasySourceOption;
    EasyRichEditSource->SetOptions({O::srAutoIndent, O::srBackUnindents, O::srAllowUndo, O::srGroupUndo, O::srBeyondEol,
                                    O::srHighlightUrls});
    EasyRichEditSource->SetTabStops("8");
    EasyRichEditSource->SetUseGlobalSettings(true);

    EasyRichEdit = FRoot->Own(std::make_unique<TEasyRichEdit>(FRoot.get()));
    EasyRichEdit->SetName("EasyRichEdit");
    EasyRichEditLeft = FRoot->Own(std::make_unique<TEasyRichEdit>(FRoot.get()));
    EasyRichEditLeft->SetName("EasyRichEditLeft");
    EasyRichEditTop = FRoot->Own(std::make_unique<TEasyRichEdit>(FRoot.get()));
    EasyRichEditTop->SetName("EasyRichEditTop");

    // SplitterHorizontal stacks the top view above SplitterVertical, which puts the left view
    // beside the main view.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SplitterHorizontal = new QSplitter(Qt::Vertical, this);
    SplitterHorizontal->setObjectName("SplitterHorizontal");
    EasyRichEditTopHost = new TQtEditorHost(SplitterHorizontal);
    EasyRichEditTopHost->setObjectName("EasyRichEditTop");
    SplitterVertical = new QSplitter(Qt::Horizontal, SplitterHorizontal);
    SplitterVertical->setObjectName("SplitterVertical");
    EasyRichEditLeftHost = new TQtEditorHost(SplitterVertical);
    EasyRichEditLeftHost->setObjectName("EasyRichEditLeft");
    EasyRichEditHost = new TQtEditorHost(SplitterVertical);
    EasyRichEditHost->setObjectName("EasyRichEdit");
    // Stretch 0 on the first child and 1 on the second sends every resize to the part holding the
    // main view. No child can be collapsed to zero.
    for (QSplitter* s : {SplitterHorizontal, SplitterVertical}) {
        s->setHandleWidth(3);
        s->setChildrenCollapsible(false);
        s->setStretchFactor(0, 0);
        s->setStretchFactor(1, 1);
    }
    // A 1-pixel minimum and sizes {1, 10000} start both split views almost closed. Below 11 pixels
    // EasyRichEditResize keeps them detached from the source.
    EasyRichEditTopHost->setMinimumHeight(1);
    EasyRichEditLeftHost->setMinimumWidth(1);
    SplitterHorizontal->setSizes({1, 10000});
    SplitterVertical->setSizes({1, 10000});
    layout->addWidget(SplitterHorizontal, 1);

    // Only the main view is attached here; the split views attach on resize.
    SetupView(*EasyRichEdit, *EasyRichEditHost);
    EasyRichEdit->SetEditSource(EasyRichEditSource);
    SetupView(*EasyRichEditLeft, *EasyRichEditLeftHost);
    SetupView(*EasyRichEditTop, *EasyRichEditTopHost);
    for (TEasyRichEdit* view : {EasyRichEdit, EasyRichEditLeft, EasyRichEditTop})
        view->OnSourceChanged = [this](TObject*, TEasyEditSourceStates State) { EasyRichEditSourceChanged(State); };
    // Only the main view's caret drives the status bar and the format buttons.
    EasyRichEdit->OnSelectionChanged = [this](TObject*) { EasyRichEditSelectionChanged(); };
    EasyRichEditLeft->OnResize = [this](TObject*) {
        EasyRichEditResize(*EasyRichEditLeft, *EasyRichEditLeftHost, false);
    };
    EasyRichEditTop->OnResize = [this](TObject*) { EasyRichEditResize(*EasyRichEditTop, *EasyRichEditTopHost, true); };

    SaveDialog.DefaultExt = "rtf";
    SaveDialog.Filter = "RTF files (*.rtf)|*.rtf|HTML files (*.html,*.htm)|*.html;*.htm|Text files (*.*)|*.*";
    // Filter index 1 selects the RTF entry.
    SaveDialog.FilterIndex = 1;
    SaveDialog.OverwritePrompt = true;
    SaveDialog.PathMustExist = true;
    SaveDialog.FileMustExist = false;
    FRoot->Loaded();
}

TRichEditorForm::~TRichEditorForm()
{
    // FDestroying is set first so callbacks fired during teardown return early. Views and hosts
    // are unlinked both ways before FRoot destroys the components, so no host keeps a pointer to a
    // destroyed view.
    FDestroying = true;
    for (TEasyRichEdit* view : {EasyRichEdit, EasyRichEditLeft, EasyRichEditTop}) {
        view->OnSourceChanged = nullptr;
        view->OnSelectionChanged = nullptr;
        view->OnResize = nullptr;
        view->SetHost(nullptr);
    }
    for (TQtEditorHost* host : {EasyRichEditHost, EasyRichEditLeftHost, EasyRichEditTopHost})
        host->SetClient(nullptr);
    FRoot.reset();
}

void TRichEditorForm::SetupView(TEasyRichEdit& View, TQtEditorHost& Host)
{
    View.PlainText = false;
    View.FontObject().SetName("Courier New");
    View.SetScrollBars(TScrollStyle::ssBoth);
    View.SetUseGlobalSettings(true);
    View.SetWantTabs(true);
    View.SetHost(&Host);
    // The form filters the events of every host it sets up.
    Host.installEventFilter(this);
}

TCustomEasyEdit* TRichEditorForm::MainEditor() const
{
    return EasyRichEdit;
}

std::vector<TCustomEasyEdit*> TRichEditorForm::Views() const
{
    return {EasyRichEdit, EasyRichEditLeft, EasyRichEditTop};
}

QWidget& TRichEditorForm::MainHost() const
{
    return *EasyRichEditHost;
}

void TRichEditorForm::FormCreate()
{
    FMain.ApplyEditorSettings(*this);
}

// The main window's check states, status panels and toolbar are set to match this document. The
// call to EasyRichEditSelectionChanged at the end refreshes the caret-dependent state.
void TRichEditorForm::FormActivate()
{
    TMainWindowHost& h = FMain.Host();
    h.SetActionChecked("WordWrap", EasyRichEdit->WordWrap());
    h.SetActionChecked("FormattingMarks", EasyRichEdit->HasOption(TEasyEditorOption::eoPaintFormattingMarks));
    FMain.SetColorBoxesCustom(true);
    // Panel 3 shows the modified state, panel 4 read-only, panel 0 readiness, and panel 2 the
    // caret.
    FMain.SetStatusText(3, FModified ? "Modified" : "Not modified");
    FMain.SetStatusText(4, EasyRichEdit->ReadOnly() ? "Read only" : "Writable");
    FMain.SetStatusText(0, StatusReady);
    FMain.ApplyToolbarState(TDocumentKind::dkRich);
    h.SetActionChecked(TMain::PageButtonAction(static_cast<int>(EasyRichEdit->PageType())), true);
    EasyRichEditSelectionChanged();
}

void TRichEditorForm::EasyRichEditSelectionChanged()
{
    if (FDestroying)
        return;
    const TPoint p = EasyRichEdit->GetDisplayCaretPos();
    // The caret is 0-based and shown 1-based: Y = 4, X = 0 shows "5 : 1".
    FMain.SetStatusText(2, std::to_string(p.Y + 1) + " : " + std::to_string(p.X + 1));
    if (TKeyStatePanel* keys = FMain.Host().KeyStatePanel())
        keys->SetOverwrite(TCustomEasyEdit::GetOverwrite());
    TMainWindowHost& h = FMain.Host();
    const TCustomEasyEditorAttributes& a = EasyRichEdit->GetCurrentAttributes();
    h.SetActionChecked("BoldFont", a.Style().Contains(TFontStyle::fsBold));
    h.SetActionChecked("ItalicFont", a.Style().Contains(TFontStyle::fsItalic));
    h.SetActionChecked("UnderlineFont", a.Style().Contains(TFontStyle::fsUnderline));
    h.SetActionChecked("StrikeoutFont", a.Style().Contains(TFontStyle::fsStrikeOut));
    // A background color of -1 is shown as clWindow.
    FMain.ShowBarFont(a.Name(), a.Size(), a.Color(), a.BackColor() == -1 ? clWindow : a.BackColor());
    const TCustomEasyParagraph& para = EasyRichEdit->GetCurrentParagraph();
    h.SetActionChecked("Bullets", para.Numbering() == pnBullets);
    h.SetActionChecked("Numbers", para.Numbering() == pnNumbers);
    h.SetActionChecked("AlignLeft", para.Alignment() == paLeft);
    h.SetActionChecked("AlignCenter", para.Alignment() == paCenter);
    h.SetActionChecked("AlignRight", para.Alignment() == paRight);
    h.SetActionChecked("AlignJustify", para.Alignment() == paJustify);
    h.SetActionChecked("SubText", a.SubSuperScript() == ssSubscript);
    h.SetActionChecked("SuperText", a.SubSuperScript() == ssSuperscript);
}

void TRichEditorForm::EasyRichEditSourceChanged(TEasyEditSourceStates State)
{
    using S = TEasyEditSourceState;
    if (EasyRichEdit->HasOption(TEasyEditorOption::eoSelectFoundText)) {
        const TRect& m = EasyRichEdit->MatchRect();
        // Only a match on one line with a positive width is selected, as a stream block.
        if (m.Top == m.Bottom && m.Right > m.Left)
            EasyRichEdit->SelectBlock(m, TEasyBlockMode::bmStream);
    }
    // Only edits that are not just visibility changes mark the document modified, and only while
    // the source has lines and the form is not being destroyed.
    if (State.Contains(S::csEdit) && !State.Contains(S::csVisibleChanged) && EasyRichEditSource->LineCount() > 0 &&
        !FDestroying)
        SetModified(true);
}

void TRichEditorForm::EasyRichEditResize(TEasyRichEdit& View, TQtEditorHost& Host, bool Vertical)
{
    if (FDestroying)
        return;
    // Vertical selects the host's height, otherwise its width. A 10-pixel top view is detached; at
    // 11 it attaches.
    const int size = Vertical ? Host.height() : Host.width();
    if (size >= 11) {
        // The source is set only when it differs, so resizing an open view does not attach it
        // again.
        if (View.ExternalSource() != EasyRichEditSource)
            View.SetEditSource(EasyRichEditSource);
    } else if (View.ExternalSource()) {
        View.SetEditSource(nullptr);
    }
}

} // namespace pendrel
