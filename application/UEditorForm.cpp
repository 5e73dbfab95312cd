// The text document window: one text shown in a main view and two split views, with an HTML/XML preview.
#include "application/UEditorForm.h"

#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "application/storage/PDStringHolder.h"
#include "application/UMain.h"
#include "application/USchemes.h"
#include "editor/base/EasyTimer.h"
#include "editor/view/EasyEditor.h"
#include "editor/syntax/EasyParser.h"
#include "platform/AppShell.h"
#include "platform/Guard.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtMainWindowHost.h"
#include "platform/qt/QtPreview.h"
#include "platform/qt/QtText.h"

namespace pendrel {

TEditorForm::TEditorForm(TMain& Main, QWidget* Parent) : TDocumentForm(Main, "TEditorForm", "EditorForm", Parent)
{

    // The parser is created first because the source is given it below. Every component is owned
    // by FRoot.
    EasyEditorParser = FRoot->Own(std::make_unique<TEasyEditorParser>(FRoot.get()));
    EasyEditorParser->SetName("EasyEditorParser");
    EasyEditorParser->SetUseGlobalSettings(true);
    EasyEditSource = FRoot->Own(std::make_unique<TEasyEditSource>(FRoot.get()));
    EasyEditSource->SetName("EasyEditSource");
    // Tabs stay in the lines so that a file saved unchanged keeps its bytes.
    EasyEditSource->SetOptions(DefaultSourceOptions);
    EasyEditSource->SetTabStops("8");
    EasyEditSource->SetParser(EasyEditorParser);
    EasyEditSource->SetUseGlobalSettings(true);
    StringHolderEditorForm = FRoot->Own(std::make_unique<TPDStringHolder>(FRoot.get()));
    StringHolderEditorForm->SetName("StringHolderEditorForm");
    StringHolderEditorForm->AddItem("QuickType", "");
    // The fold timer: one re-scan of this document a second after an edit.
    Timer = FRoot->Own(std::make_unique<TEasyTimer>(FRoot.get()));
    Timer->SetName("Timer");
    // The timer starts disabled. EasyEditSourceChanged enables it and TimerTimer disables it at
    // once, so each start gives one tick.
    Timer->SetEnabled(false);
    Timer->SetInterval(1000);
    Timer->SetOnTimer([this](TObject*) { TimerTimer(); });

    // The three views share one source. Only EasyEdit is attached here; the two split views are
    // attached and detached by EasyEditResize according to their size.
    EasyEdit = FRoot->Own(std::make_unique<TEasyEdit>(FRoot.get()));
    EasyEdit->SetName("EasyEdit");
    EasyEditLeft = FRoot->Own(std::make_unique<TEasyEdit>(FRoot.get()));
    EasyEditLeft->SetName("EasyEditLeft");
    EasyEditTop = FRoot->Own(std::make_unique<TEasyEdit>(FRoot.get()));
    EasyEditTop->SetName("EasyEditTop");

    // The stack sits above the tab bar. Its first page is the splitter tree and its second the
    // preview.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FStack = new QStackedWidget(this);
    layout->addWidget(FStack, 1);
    // SplitterHorizontal stacks the top view above SplitterVertical, which puts the left view
    // beside the main view.
    SplitterHorizontal = new QSplitter(Qt::Vertical, FStack);
    SplitterHorizontal->setObjectName("SplitterHorizontal");
    EasyEditTopHost = new TQtEditorHost(SplitterHorizontal);
    EasyEditTopHost->setObjectName("EasyEditTop");
    SplitterVertical = new QSplitter(Qt::Horizontal, SplitterHorizontal);
    SplitterVertical->setObjectName("SplitterVertical");
    EasyEditLeftHost = new TQtEditorHost(SplitterVertical);
    EasyEditLeftHost->setObjectName("EasyEditLeft");
    EasyEditHost = new TQtEditorHost(SplitterVertical);
    EasyEditHost->setObjectName("EasyEdit");
    // Stretch 0 on the side view and 1 on the rest sends any extra space to the main view.
    // Children cannot collapse, which is why minimums of 1 pixel are set below.
    for (QSplitter* s : {SplitterHorizontal, SplitterVertical}) {
        s->setHandleWidth(3);
        s->setChildrenCollapsible(false);
        s->setStretchFactor(0, 0);
        s->setStretchFactor(1, 1);
    }
    EasyEditTopHost->setMinimumHeight(1);
    EasyEditLeftHost->setMinimumWidth(1);
    // {1, 10000} starts each side view at about one pixel, under the 11-pixel threshold, so it
    // begins detached.
    SplitterHorizontal->setSizes({1, 10000});
    SplitterVertical->setSizes({1, 10000});
    FStack->addWidget(SplitterHorizontal);

    PanelHTMLPreview = new QWidget(FStack);
    PanelHTMLPreview->setObjectName("PanelHTMLPreview");
    auto* previewLayout = new QVBoxLayout(PanelHTMLPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    WebBrowser = new TPreviewBrowser(PanelHTMLPreview);
    previewLayout->addWidget(WebBrowser);
    FStack->addWidget(PanelHTMLPreview);
    FStack->setCurrentWidget(SplitterHorizontal);

    // Tab 0 is the code and tab 1 the preview, matching the NewTab != 1 test in
    // TabSetHTMLPreviewChange.
    TabSetHTMLPreview = new QTabBar(this);
    TabSetHTMLPreview->setObjectName("TabSetHTMLPreview");
    TabSetHTMLPreview->setShape(QTabBar::RoundedSouth);
    TabSetHTMLPreview->addTab("Code");
    TabSetHTMLPreview->addTab("Preview");
    layout->addWidget(TabSetHTMLPreview, 0, Qt::AlignLeft);
    // The rethrow at the end of TabSetHTMLPreviewChange ends up in Guard here.
    QObject::connect(TabSetHTMLPreview, &QTabBar::currentChanged, this,
                     [this](int Index) { Guard([&] { TabSetHTMLPreviewChange(Index); }); });

    // SetupView installs this form as the event filter of each host, so right clicks on any view
    // reach eventFilter.
    SetupView(*EasyEdit, *EasyEditHost);
    EasyEdit->SetEditSource(EasyEditSource);
    SetupView(*EasyEditLeft, *EasyEditLeftHost);
    SetupView(*EasyEditTop, *EasyEditTopHost);
    // Only the main view reports the caret. All three report source changes, since an edit in any
    // view changes the shared source.
    EasyEdit->OnSelectionChanged = [this](TObject*) { EasyEditSelectionChanged(); };
    for (TEasyEdit* view : {EasyEdit, EasyEditLeft, EasyEditTop})
        view->OnSourceChanged = [this](TObject*, TEasyEditSourceStates State) { EasyEditSourceChanged(State); };
    // The left view is measured by its width and the top view by its height.
    EasyEditLeft->OnResize = [this](TObject*) { EasyEditResize(*EasyEditLeft, *EasyEditLeftHost, false); };
    EasyEditTop->OnResize = [this](TObject*) { EasyEditResize(*EasyEditTop, *EasyEditTopHost, true); };

    SaveDialog.DefaultExt = "txt";
    SaveDialog.Filter = "Text files (*.*)|*.*|HTML files (*.html,*.htm)|*.html;*.htm|RTF files (*.rtf)|*.rtf";
    SaveDialog.FilterIndex = 1;
    SaveDialog.OverwritePrompt = true;
    SaveDialog.PathMustExist = true;
    SaveDialog.FileMustExist = false;
    // Loaded comes after every component has been created and set up.
    FRoot->Loaded();
}

TEditorForm::~TEditorForm()
{
    // FDestroying is set first so that eventFilter, EasyEditSourceChanged, TimerTimer and
    // EasyEditResize return early during teardown.
    FDestroying = true;
    Timer->SetEnabled(false);
    // Handlers are cleared and views and hosts unlinked in both directions before the components
    // are destroyed, so no host reaches a destroyed view.
    for (TEasyEdit* view : {EasyEdit, EasyEditLeft, EasyEditTop}) {
        view->OnSourceChanged = nullptr;
        view->OnSelectionChanged = nullptr;
        view->OnResize = nullptr;
        view->SetHost(nullptr);
    }
    for (TQtEditorHost* host : {EasyEditHost, EasyEditLeftHost, EasyEditTopHost})
        host->SetClient(nullptr);
    // The components are destroyed here, before the base class destructor runs.
    FRoot.reset();
}

void TEditorForm::SetupView(TEasyEdit& View, TQtEditorHost& Host)
{
    View.FontObject().SetName("Courier New");
    View.SetScrollBars(TScrollStyle::ssBoth);
    View.SetUseGlobalSettings(true);
    View.LineNumbers()->SetVisible(true);
    View.LineNumbers()->SetOptions({TEasyLineNumbersOption::lnPaintOnGutter});
    View.LineNumbers()->SetStartFrom(1);
    // Tab and Shift+Tab are editing keys here, not focus moves (Ctrl+Tab still leaves); on a block
    // of several lines they indent and unindent it.
    View.SetWantTabs(true);
    // eoEnTabBlock is added to the view's current options rather than replacing them.
    View.SetOptions(View.Options() + TEasyEditorOptions{TEasyEditorOption::eoEnTabBlock});
    View.SetHost(&Host);
    Host.installEventFilter(this);
}

TCustomEasyEdit* TEditorForm::MainEditor() const
{
    return EasyEdit;
}

std::vector<TCustomEasyEdit*> TEditorForm::Views() const
{
    return {EasyEdit, EasyEditLeft, EasyEditTop};
}

QWidget& TEditorForm::MainHost() const
{
    return *EasyEditHost;
}

void TEditorForm::FormCreate()
{
    FMain.ApplyEditorSettings(*this);
}

void TEditorForm::FormActivate()
{
    FMain.Host().SetActionChecked("WordWrap", EasyEdit->WordWrap());
    FMain.Host().SetActionChecked("FormattingMarks", EasyEdit->HasOption(TEasyEditorOption::eoPaintFormattingMarks));
    // Signals are blocked so that showing this document's scheme does not fire the combo's change
    // handling.
    if (QComboBox* combo = FMain.uiBarComboSyntaxParsers; combo && combo->count() >= ParserTag) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(ParserTag);
    }
    FMain.SetStatusText(3, FModified ? "Modified" : "Not modified");
    FMain.SetStatusText(4, EasyEdit->ReadOnly() ? "Read only" : "Writable");
    FMain.SetStatusText(0, StatusReady);
    FMain.ApplyToolbarState(TDocumentKind::dkText);
    FMain.Host().SetActionChecked(TMain::PageButtonAction(static_cast<int>(EasyEdit->PageType())), true);
    // Refreshes panel 2 and the overwrite state for this document.
    EasyEditSelectionChanged();
}

void TEditorForm::EasyEditSelectionChanged()
{
    // The display caret is 0-based. Y = 0, X = 4 shows "1 : 5".
    const TPoint p = EasyEdit->GetDisplayCaretPos();
    FMain.SetStatusText(2, std::to_string(p.Y + 1) + " : " + std::to_string(p.X + 1));
    if (TKeyStatePanel* keys = FMain.Host().KeyStatePanel())
        keys->SetOverwrite(TCustomEasyEdit::GetOverwrite());
}

void TEditorForm::EasyEditSourceChanged(TEasyEditSourceStates State)
{
    using S = TEasyEditSourceState;
    // Only a found match on one line with a nonzero width is selected, as a stream block.
    if (EasyEdit->HasOption(TEasyEditorOption::eoSelectFoundText)) {
        const TRect& m = EasyEdit->MatchRect();
        if (m.Top == m.Bottom && m.Right > m.Left)
            EasyEdit->SelectBlock(m, TEasyBlockMode::bmStream);
    }
    // An edit counts only for csEdit without csVisibleChanged, which folding produces, on a text
    // with lines, outside teardown.
    const bool edit = State.Contains(S::csEdit) && !State.Contains(S::csVisibleChanged) &&
                      EasyEditSource->LineCount() > 0 && !FDestroying;
    // A further edit before the tick does not restart the timer.
    if (edit && EasyEdit->SourceOptions().Contains(TEasySourceOption::srAllowHiddenLines) && !FRescanning &&
        !Timer->Enabled())
        Timer->SetEnabled(true);
    // Every counted edit sets the modified flag, whether or not the fold timer starts.
    if (edit)
        SetModified(true);
}

void TEditorForm::TimerTimer()
{
    // Disabling first makes each start give a single tick.
    Timer->SetEnabled(false);
    if (FDestroying)
        return;
    // FRescanning stops source changes made by UpdateCollapsing from restarting the timer. TClear
    // resets it even if the rescan throws.
    FRescanning = true;
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{FRescanning};
    // This document's marks, whichever document is active now.
    FMain.UpdateCollapsing(*this, false, false);
}

void TEditorForm::EasyEditResize(TEasyEdit& View, TQtEditorHost& Host, bool Vertical)
{
    if (FDestroying)
        return;
    // 11 is the threshold: a left view dragged to 10 pixels wide is detached, and at 11 it is
    // attached. The source is set only when it differs.
    const int size = Vertical ? Host.height() : Host.width();
    if (size >= 11) {
        if (View.ExternalSource() != EasyEditSource)
            View.SetEditSource(EasyEditSource);
    } else if (View.ExternalSource()) {
        View.SetEditSource(nullptr);
    }
}

std::string TEditorForm::PreviewFileName(const std::string& FileName, const std::string& SchemeName)
{
    const std::string ext = LowerFileExt(FileName);
    // The HTML test comes first, so a ".xml" file under the "HTML" scheme gets Preview.html.
    // "page.php" gives Preview.html, an unsaved text under "XML" gives Preview.xml, and anything
    // else gives Preview.txt.
    if (ext == ".html" || ext == ".htm" || ext == ".asp" || ext == ".php" || SchemeName == "HTML" ||
        SchemeName == "ASP in HTML" || SchemeName == "PHP in HTML" || SchemeName == "Java Script in HTML" ||
        SchemeName == "VB Script in HTML")
        return "Preview.html";
    if (ext == ".xml" || SchemeName == "XML")
        return "Preview.xml";
    return "Preview.txt";
}

void TEditorForm::TabSetHTMLPreviewChange(int NewTab)
{
    // Any tab other than 1 shows the code.
    if (NewTab != 1) {
        FStack->setCurrentWidget(SplitterHorizontal);
        return;
    }
    // The page is switched before the save, so the catch below can switch back.
    FStack->setCurrentWidget(PanelHTMLPreview);
    try {
        // The scheme is the combo's current text, or empty when there is no combo.
        const std::string scheme =
            FMain.uiBarComboSyntaxParsers ? FromQString(FMain.uiBarComboSyntaxParsers->currentText()) : std::string();
        // The folder is created if missing. A later preview of the same kind overwrites the file.
        const std::string folder = UserFolder(TUserFolder::ufCache) + "Temp/";
        ForceUserFolder(folder);
        const std::string file = folder + PreviewFileName(SaveDialog.FileName, scheme);
        EasyEdit->Lines().SaveToFile(file);
        WebBrowser->ShowFile(file);
    } catch (...) {
        FStack->setCurrentWidget(SplitterHorizontal);
        const QSignalBlocker block(TabSetHTMLPreview);
        TabSetHTMLPreview->setCurrentIndex(0);
        throw;
    }
}

} // namespace pendrel
