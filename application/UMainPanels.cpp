// The main window's tool panels, view commands and preferences: their handlers and settings.
#include "application/UMain.h"

#include <QDockWidget>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include "application/dialogs/EasyCustomDlg.h"
#include "application/panels/UClipText.h"
#include "application/panels/UFileExplorer.h"
#include "application/panels/UUserTools.h"
#include "platform/ProcessRunner.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "application/UBarItems.h"
#include "platform/AppShell.h"
#include "platform/FileFacts.h"
#include "platform/qt/QtText.h"
#include "platform/Services.h"
#include "application/UEditorForm.h"
#include "application/URichEditorForm.h"
#include "editor/rich/EasyRichEdit.h"
#include "editor/view/EasyEditor.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtMainWindowHost.h"

namespace pendrel {

namespace {

// The five looks: bar manager, status bar and docking styles, and our style sheet for them.
struct TStyleRow {
    // The action whose handler calls ApplyStyle for this row; ApplyStyle also marks this action
    // checked.
    const char* Action;
    // RestorePanelState finds the row to reapply by comparing this field with the bar manager's
    // current style, so each row needs its own value here.
    TuiBarManagerStyle Bars;
    TuiStatusBarPaintStyle Status;
    TuiDockingViewStyle Docking;
    // Passed to setStyleSheet as Latin-1 text, and it replaces the whole window's sheet rather
    // than adding to it.
    const char* Sheet;
};

// ApplyStyle and the loops in BindPanelHandlers and RestorePanelState index these rows 0 to 4, so
// the order and count must match those bounds.
const TStyleRow StyleRows[] = {
    {"StyleStandard", TuiBarManagerStyle::bmsStandard, TuiStatusBarPaintStyle::stpsStandard,
     TuiDockingViewStyle::vsStandard,
     "QToolBar { background: #d4d0c8; border: 1px outset #ffffff; }"
     "QStatusBar { background: #d4d0c8; }"
     "QDockWidget::title { background: #d4d0c8; padding: 2px; }"},
    {"StyleEnhanced", TuiBarManagerStyle::bmsEnhanced, TuiStatusBarPaintStyle::stpsFlat, TuiDockingViewStyle::vsNET,
     "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfbfb, stop:1 #dcdcdc); border: none; }"
     "QStatusBar { background: #ececec; }"
     "QDockWidget::title { background: #e2e2e2; padding: 3px; }"},
    {"StyleUltraFlat", TuiBarManagerStyle::bmsFlat, TuiStatusBarPaintStyle::stpsFlat, TuiDockingViewStyle::vsNET,
     "QToolBar { background: #ffffff; border: 1px solid #c0c0c0; }"
     "QStatusBar { background: #ffffff; border-top: 1px solid #c0c0c0; }"
     "QDockWidget::title { background: #ffffff; border: 1px solid #c0c0c0; padding: 2px; }"},
    {"StyleOffice11", TuiBarManagerStyle::bmsOffice11, TuiStatusBarPaintStyle::stpsOffice11,
     TuiDockingViewStyle::vsOffice11,
     "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e3efff, stop:1 #9ebfe9); border: none; }"
     "QStatusBar { background: #c4daf7; }"
     "QDockWidget::title { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e3efff, stop:1 #aecbf0);"
     " padding: 3px; }"},
    {"StyleWindowsXP", TuiBarManagerStyle::bmsXP, TuiStatusBarPaintStyle::stpsXP, TuiDockingViewStyle::vsXP,
     "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfaf6, stop:1 #e5e1d1); border: none; }"
     "QStatusBar { background: #ece9d8; }"
     "QDockWidget::title { background: #e1ddd0; padding: 3px; }"},
};

// "SaveFile": "True" or a non-zero number; anything else (also text that is no Boolean) is False.
bool ToolSaveFile(const std::string& Text)
{
    // Only the number path is trimmed, so " True" with a blank is false, while " 2 " gives 2 and
    // true; "False" and "0" also give false.
    if (SameText(Text, "True"))
        return true;
    int n = 0;
    return TryStrToInt(Trim(Text), n) && n != 0;
}

// The view buttons and their panels.
const std::pair<const char*, const char*> ViewPanels[] = {
    {"uiBarButtonViewFileExplorer", "uiDockPanelFileExplorer"},
    {"uiBarButtonViewClipText", "uiDockPanelClipText"},
    {"uiBarButtonViewFormDB", "uiDockPanelDatabase"},
};

} // namespace

// Each call replaces FPanelLinks, which drops the toggle links of an earlier call so they are not
// doubled; the user tool buttons are built only while FUserToolButtons is still empty.
void TMain::BindPanelHandlers()
{
    TMainWindowHost& h = Host();
    h.SetOnExecute("Options", [this] { OptionsExecute(); });

    FPanelLinks = std::make_unique<QObject>();
    // The clip text handlers keep the tree pointer as it is now, so a tree replaced later would
    // not be reached by them.
    TClipTextTree* t = uiTreeViewTextMemory;
    h.SetOnExecute("ClipTextAddText", [t] { t->AddText(); });
    h.SetOnExecute("ClipTextInsertTextToEditor", [t] { t->InsertTextToEditor(); });
    h.SetOnExecute("ClipTextEditText", [t] { t->EditText(); });
    h.SetOnExecute("ClipTextRenameItem", [t] { t->RenameItem(); });
    h.SetOnExecute("ClipTextDeleteItem", [t] { t->DeleteItem(); });
    h.SetOnExecute("ClipTextAddGroup", [t] { t->AddGroup(); });
    h.SetOnExecute("ClipTextAddChildGroup", [t] { t->AddChildGroup(); });
    h.SetOnExecute("ClipTextFullExpand", [t] { t->FullExpand(); });
    h.SetOnExecute("ClipTextFullColapse", [t] { t->FullColapse(); });
    // The editor is looked up when the action runs, not when it is bound, so the text comes from
    // whichever editor is active then.
    h.SetOnExecute("ClipTextAddToMemory", [this, t] { t->AddToMemory(ActiveEditor(false)); });
    t->UpdateActions();

    // i is captured by value, so each style action keeps its own row index.
    for (int i = 0; i < 5; ++i)
        h.SetOnExecute(StyleRows[i].Action, [this, i] { ApplyStyle(i); });
    for (const auto& [button, dock] : ViewPanels) {
        // Copied into strings so that the lambdas below own their names.
        const std::string b = button, d = dock;
        TuiBarButton* view = BarButton(b);
        view->Action()->setCheckable(true);
        // "uiBarButtonViewClipText" serves the action "ViewClipText".
        h.SetOnExecute(b.substr(std::string("uiBarButton").size()), [this, b, d] { ViewPanelExecute(b, d); });
        // Closing a panel by its own button releases its view button.
        QDockWidget* panel = h.Dock(d);
        // The link goes with FPanelLinks, before the buttons, when the window is destroyed.
        GuardedConnect(panel->toggleViewAction(), &QAction::toggled, FPanelLinks.get(), [view](bool On) {
            // Only a real change is passed on, so a button already in the panel's state is left
            // untouched.
            if (view->Down() != On)
                view->SetDown(On);
        });
    }
    // The tool buttons stand on the "User tools" bar, hidden until a tool is defined.
    if (FUserToolButtons.empty()) {
        QToolBar* bar = h.ToolBar("User tools");
        // k starts at 1 to match the "Tool K" registry keys that uiBarButtonUserToolClick reads
        // for the same k.
        for (int k = 1; k <= MaxUserToolButtons; ++k) {
            auto* button = new QAction(QStringLiteral("UserTool%1").arg(k), bar);
            button->setObjectName(QStringLiteral("uiBarButtonUserTool%1").arg(k));
            button->setIcon(QIcon::fromTheme(QStringLiteral("system-run")));
            button->setVisible(false);
            bar->addAction(button);
            // The button's own number is captured, so a click runs the tool stored under that
            // number.
            GuardedConnect(button, &QAction::triggered, this, [this, k] { uiBarButtonUserToolClick(k); });
            FUserToolButtons.push_back(button);
        }
    }
    h.SetOnExecute("FullMenuReset", [this] { FullMenuResetExecute(); });
    h.SetOnExecute("HelpContents", [this] { HelpContentsExecute(); });
    h.SetOnExecute("FileTreeOnLeft", [this] {
        // Pressed puts the tree on the left, otherwise on top; RestorePanelState applies the same
        // rule.
        RzSizePanelShellTree->Align = BarButton("uiBarButtonFileTreeOnLeft")->Down() ? TAlign::alLeft : TAlign::alTop;
        FileExplorer->ApplyTreePanel(*RzSizePanelShellTree);
    });
    const std::pair<const char*, TFileViewStyle> views[] = {{"FileViewIcons", TFileViewStyle::vsIcon},
                                                            {"FileViewSmallIcons", TFileViewStyle::vsSmallIcon},
                                                            {"FileViewList", TFileViewStyle::vsList},
                                                            {"FileViewDetail", TFileViewStyle::vsReport}};
    for (const auto& [action, style] : views)
        h.SetOnExecute(action, [this, s = style] { FileExplorer->SetViewStyle(s); });
    h.SetOnExecute("FolderUp", [this] { FileExplorer->FolderUp(); });
    h.SetOnExecute("FolderNew", [this] { FileExplorer->FolderNew(); });
    FileExplorer->OnOpenFile = [this](const std::string& FileName) { OpenFile(FileName); };
    // The buttons are tried in order and the first pressed one wins; if none is pressed, the
    // explorer keeps its current style.
    FileExplorer->OnFirstFill = [this] {
        // The first fill takes the pressed view button.
        const std::pair<const char*, TFileViewStyle> buttons[] = {
            {"uiBarButtonFileViewIcons", TFileViewStyle::vsIcon},
            {"uiBarButtonFileViewSmallIcons", TFileViewStyle::vsSmallIcon},
            {"uiBarButtonFileViewList", TFileViewStyle::vsList},
            {"uiBarButtonFileViewDetails", TFileViewStyle::vsReport}};
        for (const auto& [button, style] : buttons)
            if (BarButton(button)->Down()) {
                FileExplorer->SetViewStyle(style);
                return;
            }
    };
}

void TMain::LoadUserTools()
{
    // Every button is hidden first, so tools removed since the last load lose their buttons.
    for (QAction* button : FUserToolButtons)
        button->setVisible(false);
    // The tools fill the buttons in the order they are read: the first tool takes the first
    // button.
    const std::vector<TUserToolItem> tools = ReadUserTools(RegistryKey);
    // Tools beyond the twentieth get no button.
    for (size_t i = 0; i < tools.size() && i < FUserToolButtons.size(); ++i) {
        QAction* button = FUserToolButtons[i];
        button->setText(ToQString(tools[i].Name));
        button->setToolTip(ToQString(tools[i].Name));
        QPixmap picture;
        const std::string& image = tools[i].Image;
        // The image is read as BMP data; an empty or unreadable image falls back to the theme's
        // "system-run" icon.
        if (!image.empty() &&
            picture.loadFromData(reinterpret_cast<const uchar*>(image.data()), static_cast<uint>(image.size()), "BMP"))
            button->setIcon(QIcon(picture));
        else
            button->setIcon(QIcon::fromTheme(QStringLiteral("system-run")));
        button->setVisible(true);
    }
}

// Text without file macros needs no document and expands with an empty name. With file macros and
// an unsaved document, Save runs first, and a non-zero "Save" tag or a still empty name ends the
// call through Abort.
std::string TMain::ExpandToolMacros(const std::string& Text, const std::string& Command, bool CommandMacro)
{
    // Empty when the active form is no TDocumentForm or has no file name yet.
    auto documentName = [this] {
        auto* form = dynamic_cast<TDocumentForm*>(ActiveDocumentForm(false));
        return form ? form->SaveDialog.FileName : std::string();
    };
    if (!UsesFileMacros(Text))
        return ReplaceToolMacros(Text, ToolMacrosFor("", Command), CommandMacro);
    std::string name = documentName();
    if (name.empty()) {
        Host().Execute("Save");
        if (Host().ActionTag("Save") != 0)
            Abort();
        // The save may have replaced the document (a new format): ask again.
        name = documentName();
        if (name.empty())
            Abort();
    }
    return ReplaceToolMacros(Text, ToolMacrosFor(name, Command), CommandMacro);
}

// K is 1-based; for K = 3 the values come from RegistryKey + "\User Tools\Tool 3", and values that
// are missing read as empty text.
void TMain::uiBarButtonUserToolClick(int K)
{
    TRegistryStore& reg = CurrentUserStore();
    const std::string key = RegistryKey + "\\User Tools\\Tool " + std::to_string(K);
    if (!reg.KeyExists(key))
        return;
    const std::string command = reg.ReadString(key, "Command").value_or("");
    const std::string arguments = reg.ReadString(key, "Arguments").value_or("");
    const std::string folder = reg.ReadString(key, "InitialDirectory").value_or("");
    const std::string saveFile = reg.ReadString(key, "SaveFile").value_or("");
    // When the tool asks for a saved file, Save runs first, and a "Save" tag of 100 stops the tool
    // before it starts.
    if (ToolSaveFile(saveFile)) {
        Host().Execute("Save");
        if (Host().ActionTag("Save") == 100)
            return;
    }
    // Split first: a name with blanks or quotes stays one argument, and no shell sees it.
    TProcessCommand run;
    run.Program = command;
    // Each argument is expanded on its own with CommandMacro false, and the folder with
    // CommandMacro true.
    for (const std::string& argument : SplitToolArguments(arguments))
        run.Arguments.push_back(ExpandToolMacros(argument, command, false));
    run.Folder = ExpandToolMacros(folder, command, true);
    // The process is started detached; if it cannot start, the error is shown as a message and
    // nothing else happens.
    const TProcessStartResult started = ProcessRunner().StartDetached(run);
    if (!started.Ok())
        ShowMessage(ToolStartMessage(started.Error));
}

// Indices outside 0 to 4 are ignored. The bar, status bar and docking styles, the checked action
// and the window's style sheet all change together.
void TMain::ApplyStyle(int Style)
{
    if (Style < 0 || Style > 4)
        return;
    const TStyleRow& row = StyleRows[Style];
    uiBarManager->Style = row.Bars;
    uiStatusBar->PaintStyle = row.Status;
    uiDockingManager->ViewStyle = row.Docking;
    Host().SetActionChecked(row.Action, true);
    setStyleSheet(QString::fromLatin1(row.Sheet));
}

// The row whose bar style matches the bar manager is applied in full, so the status bar, docking,
// sheet and checked action follow the saved bar style; if no row matches, nothing is applied.
void TMain::RestorePanelState()
{
    for (int i = 0; i < 5; ++i)
        if (StyleRows[i].Bars == uiBarManager->Style) {
            ApplyStyle(i);
            break;
        }
    // The tree's place follows its button.
    RzSizePanelShellTree->Align = BarButton("uiBarButtonFileTreeOnLeft")->Down() ? TAlign::alLeft : TAlign::alTop;
    FileExplorer->ApplyTreePanel(*RzSizePanelShellTree);
    // Calls the first fill handler directly so the pressed view button sets the explorer's style.
    if (FileExplorer->OnFirstFill)
        FileExplorer->OnFirstFill();
}

void TMain::ViewPanelExecute(const std::string& Button, const std::string& Dock)
{
    QDockWidget* panel = Host().Dock(Dock);
    // The button's Down state decides: pressed shows the panel, raises it and gives its widget
    // focus; released hides it.
    if (BarButton(Button)->Down()) {
        panel->show();
        panel->raise();
        panel->widget()->setFocus();
    } else {
        panel->hide();
    }
}

void TMain::FullMenuResetExecute()
{
    if (MessageDlg("Are you sure to reset all toolbars ?", TMsgDlgType::mtConfirmation,
                   {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
        return;
    // restoreState runs only when a design layout was kept; afterwards the view buttons are synced
    // with whichever docks the layout left visible.
    if (!FDesignLayout.isEmpty())
        restoreState(FDesignLayout);
    for (const auto& [button, dock] : ViewPanels)
        BarButton(button)->SetDown(!Host().Dock(dock)->isHidden());
}

void TMain::HelpContentsExecute()
{
    // Our help page, through the desktop's handler; without it nothing happens.
    const std::string page = AppPath() + "Help/Pendrel Editor.html";
    if (!IsRegularFile(page))
        return;
    // The page is passed on as a fully encoded file URL, so blanks in the path survive.
    Shell().OpenUrl(FromQString(QUrl::fromLocalFile(FileNameToQString(page)).toString(QUrl::FullyEncoded)));
}

void TMain::OptionsExecute()
{
    TCustomizeForm form(*this, this);
    // The settings are saved only when the dialog ends with OK.
    if (Dialogs().ShowModal(form) == mrOk)
        form.Save();
}

void TMain::AttachClipTextDrops(TEditorForm& Form)
{
    // Each of the three text views gets a drop filter tied to the clip text tree; these hosts are
    // not checked for null, unlike in the rich text overload.
    const std::pair<TQtEditorHost*, TCustomEasyEdit*> views[] = {
        {Form.EasyEditHost, Form.EasyEdit}, {Form.EasyEditLeftHost, Form.EasyEditLeft}, {Form.EasyEditTopHost, Form.EasyEditTop}};
    for (const auto& [host, editor] : views)
        host->installEventFilter(new TClipTextDropFilter(*uiTreeViewTextMemory, *editor, host));
}

void TMain::AttachClipTextDrops(TRichEditorForm& Form)
{
    const std::pair<TQtEditorHost*, TCustomEasyEdit*> views[] = {{Form.EasyRichEditHost, Form.EasyRichEdit},
                                                                 {Form.EasyRichEditLeftHost, Form.EasyRichEditLeft},
                                                                 {Form.EasyRichEditTopHost, Form.EasyRichEditTop}};
    // A rich text form may lack a view, so pairs with a null host or editor are skipped.
    for (const auto& [host, editor] : views)
        if (host && editor)
            host->installEventFilter(new TClipTextDropFilter(*uiTreeViewTextMemory, *editor, host));
}

} // namespace pendrel
