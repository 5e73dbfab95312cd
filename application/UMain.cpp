// The main window: hosts the documents and panels and routes commands to the active document.
#include "application/UMain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <cctype>

#include "application/storage/PDRPlacement.h"
#include "application/storage/PDStringHolder.h"
#include "application/UBarItems.h"
#include "application/UEditorForm.h"
#include "application/dialogs/UFormADOError.h"
#include "application/panels/UFormDB.h"
#include <QTableView>
#include "application/PDRRichEdit.h"
#include "application/UPrinting.h"
#include "editor/render/EasyPages.h"
#include "application/panels/UClipText.h"
#include "application/panels/UFileExplorer.h"
#include "application/URichEditorForm.h"
#include "application/UXLSEditorForm.h"
#include "application/dialogs/EasyColorBox.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "application/dialogs/EasySearchDlg.h"
#include "application/dialogs/UAbout.h"
#include "application/dialogs/UFileTypes.h"
#include "editor/convert/EasyPopupList.h"
#include "editor/convert/EasyHtmlExport.h"
#include "editor/convert/EasyHtmlImport.h"
#include "editor/convert/EasyRtfImport.h"
#include "editor/rich/EasyRichEdit.h"
#include "editor/convert/EasyRtfExport.h"
#include "editor/view/EasyEditor.h"
#include "editor/syntax/EasyParser.h"
#include "platform/AppShell.h"
#include "platform/EditorHost.h"
#include "platform/FileFacts.h"
#include "platform/Guard.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtGraphics.h"
#include "platform/qt/QtFileDrop.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtMainWindowHost.h"
#include "platform/qt/QtMenuKeys.h"
#include "platform/qt/QtPopupWindow.h"
#include "platform/qt/QtTipWindow.h"
#include "platform/qt/QtShortCutHook.h"
#include "platform/qt/QtText.h"

namespace pendrel {

// Set by FormCreate; the layout is kept under this key plus "\Layout".
std::string RegistryKey;
std::string SchemesPath;
std::string QuickTypePath;
std::string TemplatesPath;
std::string EditorIniName;
std::string ClipTextFileName;
std::string DatabaseIniName;
// Alt unless PDRStorageRestorePlacement reads another stored MenuKey; it also sets the menu-key
// filter's mode.
TShiftState MenuKeyShift{ssAlt};
// Shift+Alt unless a stored QuickTypeKey of 0, 1 or 2 selects otherwise in
// PDRStorageRestorePlacement.
TShiftState QuickTypeShift{ssShift, ssAlt};

namespace {

// These values are the indices of ApplyToolbarState's on[] array, so their numbering and that
// array must change together.
constexpr int GroupRTFStandard = 0, GroupRTFExtended = 1, GroupSearch = 2, GroupView = 3, GroupXLSEdit = 4,
              GroupTEXTEdit = 5;

// Group stays -1 for actions in none of the groups above, which ApplyToolbarState therefore never
// enables, disables or hides.
struct TActionDef {
    std::string Name;
    std::string Caption;  // empty: the name with blanks before its inner capitals
    std::vector<std::string> Keys;
    int Group = -1;
};

// Inserts a blank only where an upper-case letter follows a lower-case one. "IncreaseFontSize"
// becomes "Increase Font Size", while "R1C1ReferenceStyle" becomes "R1C1Reference Style" because
// digits never trigger a blank.
std::string CaptionOfName(const std::string& Name)
{
    std::string s;
    for (size_t i = 0; i < Name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(Name[i]);
        if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(Name[i - 1])))
            s += ' ';
        s += Name[i];
    }
    return s;
}

// Each Name is the key by which Action, SetOnExecute, the menus, the toolbars and ButtonDefs find
// the action afterwards.
std::vector<TActionDef> ActionDefs()
{
    std::vector<TActionDef> d = {
        {"NewFile", "&New", {"Ctrl+N"}},
        {"NewRTFFile", "New RT&F", {"Ctrl+Shift+N"}},
        {"NewXLSFile", "New &XLS", {"Ctrl+Shift+X"}},
        {"Open", "&Open", {"Ctrl+O"}},
        {"Save", "&Save", {"Ctrl+S"}},
        {"SaveAs", "Save &As", {}},
        {"SaveAll", "Sa&ve All", {}},
        {"FileClose", "&Close", {"Ctrl+F4"}},
        {"ImportFromHtml", "Import text from HTML file", {}},
        {"Print", "&Print ...", {"Ctrl+P"}},
        {"PrintPreview", "Print Previe&w", {}},
        {"ExitApplication", "&Exit", {"Alt+X"}},
        {"Undo", "&Undo", {"Ctrl+Z"}},
        {"Redo", "&Redo", {"Ctrl+Shift+Z"}},
        {"Cut", "Cu&t", {"Ctrl+X"}},
        {"CopyText", "&Copy", {"Ctrl+C", "Ctrl+Ins"}},
        {"Paste", "&Paste", {"Ctrl+V", "Shift+Ins"}},
        {"Delete", "&Delete", {"Ctrl+Del"}},
        {"WordWrap", "&Word Wrap", {"Ctrl+W"}},
        {"Find", "&Find ...", {"Ctrl+F"}, GroupSearch},
        {"Replace", "&Replace ...", {"Ctrl+R"}, GroupSearch},
        {"FindNextOccurence", "Find &Next", {"F3"}, GroupSearch},
        {"FindIncremental", "&Incremental Search", {"Ctrl+Q"}, GroupSearch},
        {"GoToLine", "Go To &Line", {"Ctrl+G"}, GroupSearch},
    };
    // Adds twenty actions, ToggleBookmark0..9 and GotoBookmark0..9, each captioned "Bookmark &n"
    // and placed in the view group.
    for (const char* kind : {"ToggleBookmark", "GotoBookmark"})
        for (int i = 0; i <= 9; ++i)
            d.push_back({kind + std::to_string(i), "Bookmark &" + std::to_string(i), {}, GroupView});
    const std::vector<TActionDef> rest = {
        {"FormattingMarks", "Show Formatting &Marks", {}, GroupView},
        {"PageNormal", "&Normal", {}, GroupView},
        {"PageBreak", "Page &Break", {}, GroupView},
        {"PageLayout", "Page &Layout", {}, GroupView},
        {"GetSyntaxParsers", "", {}},
        {"SetSyntaxParsers", "", {}},
        {"ChooseSyntaxParser", "", {}},
        {"ChangeFont", "&Font", {}, GroupRTFStandard},
        {"ChangeFontColor", "&Text Color", {}, GroupRTFStandard},
        {"ChangeFontBackColor", "&Background Color", {}, GroupRTFStandard},
        {"ChangeFontSize", "Si&ze", {}, GroupRTFStandard},
        {"IncreaseFontSize", "", {"Ctrl+]"}, GroupRTFStandard},
        {"DecreaseFontSize", "", {"Ctrl+["}, GroupRTFStandard},
        {"BoldFont", "&Bold", {"Ctrl+B"}, GroupRTFStandard},
        {"ItalicFont", "&Italic", {"Ctrl+I"}, GroupRTFStandard},
        {"UnderlineFont", "&Underline", {"Ctrl+U"}, GroupRTFStandard},
        {"StrikeoutFont", "&Strikeout", {}, GroupRTFStandard},
        {"ShowFontDialog", "F&ont properties ...", {}, GroupRTFStandard},
        {"Bullets", "", {"Ctrl+Alt+B"}, GroupRTFExtended},
        {"Numbers", "", {"Ctrl+Alt+N"}, GroupRTFExtended},
        {"AlignLeft", "", {}, GroupRTFStandard},
        {"AlignCenter", "", {}, GroupRTFStandard},
        {"AlignRight", "", {}, GroupRTFStandard},
        {"AlignJustify", "", {}, GroupRTFStandard},
        {"SubText", "Sub Te&xt", {}, GroupRTFExtended},
        {"SuperText", "Su&per Text", {}, GroupRTFExtended},
        {"IncreaseIndent", "", {}, GroupRTFExtended},
        {"DecreaseIndent", "", {}, GroupRTFExtended},
        {"InsertImageFromFile", "Ins&ert Image From File", {}, GroupRTFExtended},
    };
    d.insert(d.end(), rest.begin(), rest.end());
    // Workbook commands captioned from their names by CaptionOfName.
    for (const char* n : {"MergeCells", "SplitCells", "SumFunc", "AverageFunc", "CountFunc", "MaxFunc", "MinFunc",
                          "SortAscending", "SortDescending", "FormatCells"})
        d.push_back({n, "", {}, GroupXLSEdit});
    // Border0 to Border9 put their accelerator on the digit; Border 10 and Border 11 take theirs
    // on a letter instead.
    for (int i = 0; i <= 11; ++i)
        d.push_back({"Border" + std::to_string(i),
                     i <= 9 ? "Border &" + std::to_string(i) : i == 10 ? "&Border 10" : "B&order 11", {}, GroupXLSEdit});
    for (const char* n : {"InsertCells", "DeleteCells", "HideCells", "ShowCells", "InsertRows", "DeleteRows",
                          "HideRows", "ShowRows", "InsertColumns", "DeleteColumns", "HideColumns", "ShowColumns",
                          "InsertSheet", "DeleteSheet", "RenameSheet", "AutomaticCalculation", "RecalcFormulas",
                          "ShowFormulas", "ShowGrid", "ShowHeaders", "ShowCaptions", "R1C1ReferenceStyle"})
        d.push_back({n, "", {}, GroupXLSEdit});
    // These actions belong to no group, so toolbar state changes never touch them.
    const std::vector<TActionDef> tail = {
        {"ClipTextAddToMemory", "", {}},
        {"ClipTextInsertTextToEditor", "", {}},
        {"ClipTextRenameItem", "Rename", {}},
        {"ClipTextDeleteItem", "Delete", {}},
        {"ClipTextAddText", "Add Text", {}},
        {"ClipTextAddGroup", "Add Group", {}},
        {"ClipTextAddChildGroup", "Add Child Group", {}},
        {"ClipTextFullExpand", "Full Expand", {}},
        {"ClipTextFullColapse", "Full Colapse", {}},
        {"ClipTextEditText", "Edit Text", {}},
        {"StyleStandard", "&Standard", {}},
        {"StyleEnhanced", "&Enhanced", {}},
        {"StyleUltraFlat", "&Ultra Flat", {}},
        {"StyleOffice11", "&Office 11", {}},
        {"StyleWindowsXP", "Windows &XP", {}},
        {"FullMenuReset", "Full Menu Reset", {}},
        {"ViewFileExplorer", "&File Explorer", {}},
        {"ViewClipText", "&Clip Text", {}},
        {"ViewFormDB", "&Database", {}},
        {"FileTreeOnLeft", "&Tree On Left", {}},
        {"FileViewIcons", "View Icons", {}},
        {"FileViewSmallIcons", "View Small Icons", {}},
        {"FileViewList", "View List", {}},
        {"FileViewDetail", "View Details", {}},
        {"FolderUp", "Up One Level", {}},
        {"FolderNew", "Create New Folder", {}},
        {"Options", "&Preferences", {"Ctrl+Shift+O"}},
        {"RegFileTypes", "Associate File &Types", {}},
        {"HelpContents", "&Help contents", {"F1"}},
        {"AboutApplication", "&About", {}},
        // Check buttons of the Options menu.
        {"StartWithNew", "&Start with new Text file", {}},
        {"StartWithNewRTF", "Start with new &RTF file", {}},
        {"StartWithNewXLS", "Start with new &XLS file", {}},
        {"XLSOptions", "XLS Options", {}},
        {"DisableInaccessibleToolbarItems", "Disable Inaccessible Toolbar Items", {}},
        {"UseShowHideOfToolbars", "Hide Inaccessible Toolbar Items", {}},
    };
    d.insert(d.end(), tail.begin(), tail.end());
    return d;
}

// The 34 stored properties of the main window, in their order.
const char* const StoredPropLines[] = {
    "EditorSettings.FlatScrollBars", "EditorSettings.HideScrollBars", "EditorSettings.LineNumbers",
    "EditorSettings.Ruler", "EditorSettings.Background", "EditorSettings.WordWrap", "EditorSettings.LineBreak",
    "EditorSettings.LineDivider", "EditorSettings.DefaultPage", "uiComponentPrinterLink.PrinterPage",
    "uiComponentPrinterLinkXLS.PrinterPage", "uiBarMRUFiles.Items",
    "uiBarButtonDisableInaccessibleToolbarItems.Down", "uiBarButtonUseShowHideOfToolbars.Down",
    "uiBarButtonStyleEnhanced.Down", "uiBarButtonStyleStandard.Down", "uiBarButtonStyleUltraFlat.Down",
    "uiBarButtonStyleOffice11.Down", "uiBarButtonStyleWindowsXP.Down", "uiBarButtonStartWithNew.Down",
    "uiBarButtonStartWithNewRTF.Down", "uiBarButtonStartWithNewXLS.Down", "PDStringHolder.StringData",
    "uiBarButtonFileTreeOnLeft.Down", "uiBarButtonFileViewDetails.Down", "uiBarButtonFileViewIcons.Down",
    "uiBarButtonFileViewList.Down", "uiBarButtonFileViewSmallIcons.Down", "uiBarManager.Style",
    "uiStatusBar.PaintStyle", "uiDockingManager.ViewStyle", "RzSizePanelShellTree.Align",
    "RzSizePanelShellTree.Height", "RzSizePanelShellTree.Width"};

// Check buttons: component name, action, pressed at design.
struct TButtonDef {
    // The component name that BarButton and the stored properties look up.
    const char* Name;
    const char* Action;
    bool Down;
};
// Only the buttons that StoredPropLines lists with ".Down" keep their state between runs. The
// word-wrap, formatting-marks, page and view buttons are not stored.
const TButtonDef ButtonDefs[] = {
    {"uiBarButtonDisableInaccessibleToolbarItems", "DisableInaccessibleToolbarItems", true},
    {"uiBarButtonUseShowHideOfToolbars", "UseShowHideOfToolbars", false},
    {"uiBarButtonStyleEnhanced", "StyleEnhanced", false},
    {"uiBarButtonStyleStandard", "StyleStandard", false},
    {"uiBarButtonStyleUltraFlat", "StyleUltraFlat", false},
    {"uiBarButtonStyleOffice11", "StyleOffice11", true},
    {"uiBarButtonStyleWindowsXP", "StyleWindowsXP", false},
    {"uiBarButtonStartWithNew", "StartWithNew", false},
    {"uiBarButtonStartWithNewRTF", "StartWithNewRTF", false},
    {"uiBarButtonStartWithNewXLS", "StartWithNewXLS", false},
    {"uiBarButtonFileTreeOnLeft", "FileTreeOnLeft", false},
    {"uiBarButtonFileViewDetails", "FileViewDetail", false},
    {"uiBarButtonFileViewIcons", "FileViewIcons", false},
    {"uiBarButtonFileViewList", "FileViewList", false},
    {"uiBarButtonFileViewSmallIcons", "FileViewSmallIcons", true},
    {"uiBarButtonWordWrap", "WordWrap", false},
    {"uiBarButtonFormattingMarks", "FormattingMarks", false},
    {"uiBarButtonPageNormal", "PageNormal", true},
    {"uiBarButtonPageBreak", "PageBreak", false},
    {"uiBarButtonPageLayout", "PageLayout", false},
    {"uiBarButtonViewClipText", "ViewClipText", false},
    {"uiBarButtonViewFileExplorer", "ViewFileExplorer", false},
    {"uiBarButtonViewFormDB", "ViewFormDB", false},
};

// The editor operations that the input units provide, called when they are there.
template <class E>
void EditorUndo(E& Ed)
{
    // Chosen at compile time: the editor's own Undo when its type has one, else the undo of its
    // edit source.
    if constexpr (requires { Ed.Undo(); })
        Ed.Undo();
    else
        Ed.EditSource().Undo();
}
template <class E>
void EditorRedo(E& Ed)
{
    if constexpr (requires { Ed.Redo(); })
        Ed.Redo();
    else
        Ed.EditSource().Redo();
}
// An editor type without CutToClipboard makes the command do nothing; copy and paste below work
// the same way.
template <class E>
void EditorCut(E& Ed)
{
    if constexpr (requires { Ed.CutToClipboard(); })
        Ed.CutToClipboard();
}
template <class E>
void EditorCopy(E& Ed)
{
    if constexpr (requires { Ed.CopyToClipboard(); })
        Ed.CopyToClipboard();
}
template <class E>
void EditorPaste(E& Ed)
{
    if constexpr (requires { Ed.PasteFromClipboard(); })
        Ed.PasteFromClipboard();
}
template <class E>
void EditorToggleBookmark(E& Ed, int Index)
{
    // The fallback sets the bookmark on the source at the editor's caret position.
    if constexpr (requires { Ed.ToggleBookmark(Index); })
        Ed.ToggleBookmark(Index);
    else
        Ed.EditSource().ToggleBookmark(Index, Ed.GetCaretPos());
}
template <class E>
void EditorGotoBookmark(E& Ed, int Index)
{
    if constexpr (requires { Ed.GotoBookmark(Index); })
        Ed.GotoBookmark(Index);
    else
        Ed.EditSource().GotoBookmark(Index);
}

// An action's icon: theme names tried in order, then our own picture.
struct TIconDef {
    // The action whose icon this is, looked up through the host by name.
    const char* Action;
    // Up to three theme names; unused entries are null, which ends the search.
    std::array<const char*, 3> Names;
    // A file under the ":/icons/" resource prefix, used only when no theme name resolves.
    const char* Own = nullptr;
};

// Actions not listed here get no icon.
std::vector<TIconDef> IconDefs()
{
    return {
        {"NewFile", {"document-new"}},
        {"Open", {"document-open"}},
        {"Save", {"document-save"}},
        {"SaveAs", {"document-save-as"}},
        {"SaveAll", {"document-save-all"}},
        {"FileClose", {"document-close", "window-close"}},
        {"Print", {"document-print"}},
        {"PrintPreview", {"document-print-preview"}},
        {"ExitApplication", {"application-exit"}},
        {"Undo", {"edit-undo"}},
        {"Redo", {"edit-redo"}},
        {"Cut", {"edit-cut"}},
        {"CopyText", {"edit-copy"}},
        {"Paste", {"edit-paste"}},
        {"Delete", {"edit-delete"}},
        {"WordWrap", {"format-text-wrap", "text-wrap"}, "text-wrap.svg"},
        {"Find", {"edit-find"}},
        {"FindNextOccurence", {"go-down-search", "go-down"}},
        {"Replace", {"edit-find-replace"}},
        {"GoToLine", {"go-jump"}},
        {"FormattingMarks", {"format-text-show-marks"}, "formatting-marks.svg"},
        {"HelpContents", {"help-contents"}},
        {"AboutApplication", {"help-about"}},
        {"Options", {"preferences-system", "configure"}},
        {"ShowFontDialog", {"preferences-desktop-font", "fonts"}, "font-dialog.svg"},
        {"BoldFont", {"format-text-bold"}},
        {"ItalicFont", {"format-text-italic"}},
        {"UnderlineFont", {"format-text-underline"}},
        {"StrikeoutFont", {"format-text-strikethrough"}},
        {"AlignLeft", {"format-justify-left"}},
        {"AlignCenter", {"format-justify-center"}},
        {"AlignRight", {"format-justify-right"}},
        {"AlignJustify", {"format-justify-fill"}},
        {"Bullets", {"format-list-unordered"}},
        {"Numbers", {"format-list-ordered"}},
        {"IncreaseIndent", {"format-indent-more"}},
        {"DecreaseIndent", {"format-indent-less"}},
        {"MergeCells", {"edit-table-cell-merge"}, "format-cells.svg"},
        {"SplitCells", {"edit-table-cell-split"}, "format-cells.svg"},
        {"SumFunc", {"gnumeric-autosum"}, "sum.svg"},
        {"SortAscending", {"view-sort-ascending"}},
        {"SortDescending", {"view-sort-descending"}},
        {"FormatCells", {"tool_cellformatting"}, "format-cells.svg"},
        {"FolderUp", {"go-up"}},
        {"FolderNew", {"folder-new"}},
        {"FileTreeOnLeft", {"view-split-left-right"}},
        {"FileViewIcons", {"view-list-icons"}},
        {"FileViewSmallIcons", {"view-list-compact", "view-list-icons"}},
        {"FileViewList", {"view-list-text", "view-list-details"}},
        {"FileViewDetail", {"view-list-details"}},
        {"ClipTextAddText", {"list-add"}},
        {"ClipTextAddGroup", {"folder-new"}},
        {"ClipTextDeleteItem", {"edit-delete"}},
        {"ClipTextEditText", {"document-edit"}},
        {"ClipTextRenameItem", {"edit-rename"}},
        {"ClipTextAddChildGroup", {"folder-new"}},
        {"ClipTextFullExpand", {"expand-all"}},
        {"ClipTextFullColapse", {"collapse-all"}},
    };
}

// Lets Paste choose between a text paste and inserting a picture.
bool ClipboardHoldsBitmap()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

// Copies the clipboard's picture into Bitmap, drawn on white (a bitmap has no transparency); false when
// there is none or it is beyond the picture caps.
bool ClipboardBitmap(TBitmap& Bitmap)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // The byte count is taken in 64 bits, so width times height times 4 stays exact for any image
    // size.
    if (image.isNull() || image.width() > MaxPictureSide || image.height() > MaxPictureSide ||
        int64_t{image.width()} * image.height() * 4 > MaxPictureBytes)
        return false;
    // RGB32 has no alpha: filling with white first makes transparent pixels white once the image
    // is drawn over it.
    QImage rgb(image.size(), QImage::Format_RGB32);
    rgb.fill(Qt::white);
    {
        // The painter lives in its own scope so that it has finished with rgb before rgb is moved
        // into the bitmap.
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image);
    }
    Bitmap.Impl().Image = std::move(rgb);
    // The result is always a colour image, never monochrome.
    Bitmap.Impl().Mono = false;
    return true;
}

} // namespace

// ---- construction -------------------------------------------------------------------

TMain::TMain(QWidget* Parent) : QMainWindow(Parent)
{
    setObjectName("Main");
    setWindowTitle("Pendrel Editor");
    resize(792, 614);
    // The window opens maximized; the size above is what it returns to when restored.
    setWindowState(windowState() | Qt::WindowMaximized);
    // An exception escaping any handler reaches ApplicationEventsException. The destructor removes
    // this handler again.
    SetApplicationExceptionHandler([this](const std::exception& E) { ApplicationEventsException(E); });
    // FRoot owns the named components made below, which BarButton and the stored properties find
    // by name.
    FRoot = std::make_unique<TFormRoot>(this, "TMain");
    FRoot->SetName("Main");
    FHost = std::make_unique<TMainWindowHost>(*this);
    // The order matters: CreateStorage ties each button to an action that CreateInventory made,
    // BindHandlers attaches to those actions, and FormCreate needs the clip-text tree and the
    // database panel.
    CreateInventory();
    CreateEditorSettings();
    CreateStorage();
    BindHandlers();
    FormCreate();
    // Called once every component exists and carries its name.
    FRoot->Loaded();
}

TMain::~TMain()
{
    // Back to the default error box: this window no longer handles errors.
    SetApplicationExceptionHandler({});
    // The panels outlive this body (they are child widgets): cut their ties to what goes first.
    FPanelLinks.reset();
    // The tree keeps a pointer to this window, and the file explorer's callbacks capture this; all
    // are cut before the members they reach go.
    uiTreeViewTextMemory->SetMain(nullptr);
    FileExplorer->OnOpenFile = nullptr;
    FileExplorer->OnFirstFill = nullptr;
    // The hook's callback calls into this window, so it goes before the documents and components
    // it reaches.
    FShortCutHook.reset();
    // Documents are deleted directly, with no close query.
    for (TDocumentForm* form : Documents())
        delete form;
    // The window list holds only guarded pointers, now null after the deletes.
    FWindowList.clear();
    FDrop.reset();
    FMenuKeys.reset();
    FRoot.reset();
    // The settings host goes after FRoot, so the EditorSettings editor that points at it is gone
    // first.
    FSettingsHost.reset();
    // Pops the wait cursor that PDRStorageSavePlacement pushed.
    if (FCursorPushed)
        QApplication::restoreOverrideCursor();
}

TuiBarButton* TMain::BarButton(const std::string& Name) const
{
    // Null when no component has this name or it is not a bar button.
    return dynamic_cast<TuiBarButton*>(FRoot->FindComponent(Name));
}

// 1 gives "PageBreak", 2 gives "PageLayout", and any other value gives "PageNormal". ApplySettings
// passes an editor's page type as an int.
const char* TMain::PageButtonAction(int PageType)
{
    switch (PageType) {
    case 1:
        return "PageBreak";
    case 2:
        return "PageLayout";
    default:
        return "PageNormal";
    }
}

void TMain::CreateInventory()
{
    TMainWindowHost& h = *FHost;
    // An empty Caption falls back to CaptionOfName.
    for (const TActionDef& def : ActionDefs())
        h.AddAction(def.Name, def.Caption.empty() ? CaptionOfName(def.Name) : def.Caption, def.Keys, def.Group);

    // Icons by their standard names in the desktop's icon theme (a theme's own name next, then a
    // picture of ours where no standard name fits). Without a theme of the desktop, the one the
    // program's packages bring.
    UseIconTheme("breeze");
    // The first theme name that yields an icon wins; a null entry ends the list early.
    for (const TIconDef& def : IconDefs()) {
        QIcon icon;
        for (const char* name : def.Names) {
            if (!name)
                break;
            icon = QIcon::fromTheme(QString::fromLatin1(name));
            if (!icon.isNull())
                break;
        }
        if (icon.isNull() && def.Own)
            icon = QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(def.Own));
        // When neither a theme name nor an own picture applies, the action gets an empty icon.
        h.Action(def.Action)->setIcon(icon);
    }

    // The page-type buttons are one radio group.
    auto* pages = new QActionGroup(this);
    // Checkable and grouped, so pressing one page type releases the other two.
    for (const char* name : {"PageNormal", "PageBreak", "PageLayout"}) {
        h.Action(name)->setCheckable(true);
        pages->addAction(h.Action(name));
    }
    // The five style actions likewise exclude one another.
    auto* styles = new QActionGroup(this);
    for (const char* name : {"StyleStandard", "StyleEnhanced", "StyleUltraFlat", "StyleOffice11", "StyleWindowsXP"}) {
        h.Action(name)->setCheckable(true);
        styles->addAction(h.Action(name));
    }

    // "-" adds a separator; any other entry is an action name looked up through the host.
    auto add = [&](QMenu* Menu, std::initializer_list<const char*> Names) {
        for (const char* n : Names) {
            if (std::string(n) == "-")
                Menu->addSeparator();
            else
                Menu->addAction(h.Action(n));
        }
    };
    QMenu* file = h.AddMenu("uiBarSubItemFile", "&File");
    add(file, {"NewFile", "NewRTFFile", "NewXLSFile", "Open", "Save", "SaveAll", "SaveAs", "FileClose", "-"});
    QMenu* import = h.AddMenu("uiBarSubItemImport", "&Import", file);
    add(import, {"ImportFromHtml"});
    add(file, {"-", "Print", "PrintPreview", "-"});
    QMenu* recent = h.AddMenu("uiBarSubItemRecentFiles", "&Recent Files", file);
    file->addSeparator();
    add(file, {"ExitApplication"});
    // The recent-files list hangs under the menu of that name; UpdateRecentFiles fills it and its
    // clicks go to uiBarMRUFilesClick.
    uiBarMRUFilesMenu = h.AddMenuList("uiBarSubItemRecentFiles");
    (void)recent;

    QMenu* edit = h.AddMenu("uiBarSubItemEdit", "&Edit");
    add(edit, {"Undo", "Redo", "-", "Cut", "CopyText", "Paste", "Delete", "-", "WordWrap", "-"});
    // The scheme combo's items, also as a menu.
    h.AddMenu("uiBarSubItemSyntaxParser", "Syntax Parser", edit);
    // SetSyntaxParsersExecute fills this list in the combo's order, so a click's index is also a
    // combo index.
    FSchemeMenu = h.AddMenuList("uiBarSubItemSyntaxParser");

    QMenu* rtf = h.AddMenu("uiBarSubItemRTFEdit", "&RTF Edit");
    add(rtf, {"ShowFontDialog", "ChangeFont", "ChangeFontSize", "ChangeFontColor", "ChangeFontBackColor",
              "IncreaseFontSize", "DecreaseFontSize", "-", "BoldFont", "ItalicFont", "UnderlineFont", "StrikeoutFont",
              "-", "AlignLeft", "AlignCenter", "AlignRight", "AlignJustify", "-", "Bullets", "Numbers", "SubText",
              "SuperText", "IncreaseIndent", "DecreaseIndent", "-", "InsertImageFromFile"});

    QMenu* xls = h.AddMenu("uiBarSubItemXLSEdit", "X&LS Edit");
    add(xls, {"MergeCells", "SplitCells", "-"});
    add(h.AddMenu("uiBarSubItemSummary", "&Summary", xls), {"SumFunc", "AverageFunc", "CountFunc", "MaxFunc", "MinFunc"});
    add(xls, {"SortAscending", "SortDescending", "FormatCells"});
    QMenu* borders = h.AddMenu("uiBarSubItemBorders", "&Borders", xls);
    // Border0 to Border11, in order.
    for (int i = 0; i <= 11; ++i)
        borders->addAction(h.Action("Border" + std::to_string(i)));
    add(h.AddMenu("uiBarSubItemCells", "Cells", xls), {"InsertCells", "DeleteCells", "HideCells", "ShowCells"});
    add(h.AddMenu("uiBarSubItemRows", "Rows", xls), {"InsertRows", "DeleteRows", "HideRows", "ShowRows"});
    add(h.AddMenu("uiBarSubItemColumns", "Columns", xls), {"InsertColumns", "DeleteColumns", "HideColumns", "ShowColumns"});
    add(h.AddMenu("uiBarSubItemSheets", "Sheets", xls), {"InsertSheet", "DeleteSheet", "RenameSheet"});
    add(xls, {"-", "AutomaticCalculation", "RecalcFormulas", "ShowFormulas", "ShowGrid", "ShowHeaders", "ShowCaptions",
              "R1C1ReferenceStyle"});

    QMenu* search = h.AddMenu("uiBarSubItemSearch", "&Search");
    add(search, {"Find", "FindNextOccurence", "Replace", "FindIncremental", "GoToLine", "-"});
    QMenu* toggle = h.AddMenu("uiBarSubItemToggleBookmarks", "&Toggle Bookmarks (Ctrl+Shift+#)", search);
    QMenu* go = h.AddMenu("uiBarSubItemGotoBookmarks", "&Goto Bookmarks (Ctrl+#)", search);
    // Both bookmark submenus list digits 0 to 9 in the same order.
    for (int i = 0; i <= 9; ++i) {
        toggle->addAction(h.Action("ToggleBookmark" + std::to_string(i)));
        go->addAction(h.Action("GotoBookmark" + std::to_string(i)));
    }

    QMenu* view = h.AddMenu("uiBarSubItemView", "&View");
    add(h.AddMenu("uiBarSubItemStyle", "&Style", view),
        {"StyleStandard", "StyleEnhanced", "StyleUltraFlat", "StyleOffice11", "StyleWindowsXP"});
    add(h.AddMenu("uiBarSubItemPageType", "&Page type", view), {"PageNormal", "PageBreak", "PageLayout"});
    // Filled below with each toolbar's show/hide toggle.
    QMenu* bars = h.AddMenu("uiBarSubItemToolbars", "&Toolbars", view);
    add(h.AddMenu("uiBarSubItemViewWindows", "&Windows", view), {"ViewFileExplorer", "ViewClipText", "ViewFormDB"});
    add(view, {"FormattingMarks", "-", "FullMenuReset"});

    QMenu* options = h.AddMenu("uiBarSubItemOptions", "&Options");
    add(options, {"StartWithNew", "StartWithNewRTF", "StartWithNewXLS", "-", "Options", "XLSOptions", "-",
                  "DisableInaccessibleToolbarItems", "UseShowHideOfToolbars"});
    QMenu* windows = h.AddMenu("uiBarSubItemWindows", "&Windows");
    // A disabled header line above the list of open documents.
    QAction* listCaption = windows->addAction("List of Current Windows");
    listCaption->setEnabled(false);
    windows->addSeparator();
    // UpdateWindowList fills it from FWindowList, so an item's index is that list's index.
    uiBarListWindows = h.AddMenuList("uiBarSubItemWindows");
    QMenu* help = h.AddMenu("uiBarSubItemHelp", "&Help");
    add(help, {"HelpContents", "AboutApplication", "-", "RegFileTypes"});

    QMenu* popup = h.AddPopupMenu("uiBarPopupMenu");
    add(popup, {"Undo", "Redo", "-", "Cut", "CopyText", "Paste", "Delete"});
    add(h.AddPopupMenu("uiBarPopupMenuSheets"), {"InsertSheet", "DeleteSheet", "RenameSheet"});
    // Created empty here.
    h.AddPopupMenu("uiBarPopupMenuWindows");
    add(h.AddPopupMenu("uiBarPopupMenuClipText"),
        {"ClipTextAddText", "ClipTextAddGroup", "ClipTextAddChildGroup", "ClipTextEditText", "ClipTextRenameItem",
         "ClipTextDeleteItem", "-", "ClipTextFullExpand", "ClipTextFullColapse"});

    // Toolbars.
    QToolBar* fileBar = h.AddToolBar("Toolbar", "File");
    for (const char* n : {"NewFile", "Open", "Save", "SaveAll", "FileClose"})
        fileBar->addAction(h.Action(n));
    QToolBar* editBar = h.AddToolBar("Edit", "Edit");
    for (const char* n : {"Undo", "Redo", "Cut", "CopyText", "Paste", "Delete", "WordWrap"})
        editBar->addAction(h.Action(n));
    editBar->addSeparator();
    for (const char* n : {"Find", "FindNextOccurence", "Replace", "GoToLine", "FormattingMarks"})
        editBar->addAction(h.Action(n));
    // The combo is in GroupTEXTEdit, so ApplyToolbarState disables or hides it like that group's
    // actions.
    uiBarComboSyntaxParsers = new QComboBox(editBar);
    uiBarComboSyntaxParsers->setObjectName("uiBarComboSyntaxParsers");
    uiBarComboSyntaxParsers->setToolTip("Syntax Parser");
    uiBarComboSyntaxParsers->setMinimumContentsLength(16);
    editBar->addWidget(uiBarComboSyntaxParsers);
    h.AddToGroup(GroupTEXTEdit, uiBarComboSyntaxParsers);
    QToolBar* helpBar = h.AddToolBar("Help", "Help");
    helpBar->addAction(h.Action("HelpContents"));
    QToolBar* rtfBar = h.AddToolBar("RTF Edit", "Extended Edit");
    rtfBar->addAction(h.Action("ShowFontDialog"));
    // The font boxes sit between the font-dialog button and the style buttons.
    CreateFontBoxes(rtfBar);
    for (const char* n : {"BoldFont", "ItalicFont", "UnderlineFont", "StrikeoutFont", "AlignLeft", "AlignCenter",
                          "AlignRight", "AlignJustify", "Bullets", "Numbers"})
        rtfBar->addAction(h.Action(n));
    QToolBar* xlsBar = h.AddToolBar("XLS Edit", "XLS Edit");
    for (const char* n : {"MergeCells", "SplitCells", "SumFunc", "SortAscending", "SortDescending", "FormatCells"})
        xlsBar->addAction(h.Action(n));
    QToolBar* toolsBar = h.AddToolBar("User tools", "User tools");
    // The user tools bar starts hidden.
    toolsBar->hide();
    for (QToolBar* bar : {fileBar, editBar, helpBar, rtfBar, xlsBar, toolsBar})
        bars->addAction(bar->toggleViewAction());

    // Tool panels: File Explorer and Clip Text share the left side, Database lies below.
    auto panel = [&](const char* BarName, QWidget* Body) {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QToolBar(BarName, w);
        bar->setObjectName(BarName);
        l->addWidget(bar);
        l->addWidget(Body, 1);
        return std::make_pair(w, bar);
    };
    FileExplorer = new TFileExplorer;
    auto explorer = panel("File Explorer", FileExplorer);
    // The tree toggle stands alone; the four view kinds below form a radio group.
    h.Action("FileTreeOnLeft")->setCheckable(true);
    auto* fileViews = new QActionGroup(this);
    for (const char* n : {"FileViewIcons", "FileViewSmallIcons", "FileViewList", "FileViewDetail"}) {
        h.Action(n)->setCheckable(true);
        fileViews->addAction(h.Action(n));
    }
    for (const char* n : {"FileTreeOnLeft", "FileViewIcons", "FileViewSmallIcons", "FileViewList", "FileViewDetail",
                          "FolderUp", "FolderNew"})
        explorer.second->addAction(h.Action(n));
    auto* tree = new TClipTextTree;
    tree->setObjectName("uiTreeViewTextMemory");
    // The destructor passes nullptr here again.
    tree->SetMain(this);
    uiTreeViewTextMemory = tree;
    auto clip = panel("Clip Text", tree);
    for (const char* n : {"ClipTextAddText", "ClipTextDeleteItem", "ClipTextEditText", "ClipTextAddGroup",
                          "ClipTextAddChildGroup", "ClipTextFullExpand", "ClipTextFullColapse"})
        clip.second->addAction(h.Action(n));
    h.AddDock("uiDockPanelFileExplorer", "File Explorer", Qt::LeftDockWidgetArea, explorer.first);
    h.AddDock("uiDockPanelClipText", "Clip Text", Qt::LeftDockWidgetArea, clip.first);
    // Puts both left docks into one tabbed area.
    h.TabifyDocks("uiDockPanelFileExplorer", "uiDockPanelClipText");
    FormDB = new TFormDB(*this);
    h.AddDock("uiDockPanelDatabase", "Database", Qt::BottomDockWidgetArea, FormDB);
    // File Explorer is the tab shown first.
    h.Dock("uiDockPanelFileExplorer")->raise();

    // Six panels. This file writes panel 0 (ready), 1 (database connection) and 4 (read only or
    // writable) by index, so their order must stay.
    h.SetupStatusPanels({{100, false, false, {StatusReady}},
                         {250, false, false, {"Not connected"}},
                         {80, true, false, {"99999 : 9999"}},
                         {70, false, false, {"Modified", "Not modified", "Not Modified"}},
                         {70, false, false, {"Read only", "Writable"}},
                         {100, false, true}});
    h.SetStatusText(0, StatusReady);

    // PDRStorageRestorePlacement later sets this filter's mode from MenuKeyShift.
    FMenuKeys = std::make_unique<TMenuKeyFilter>(*menuBar());
    // Installed after the menu-key filter, so it sees every key first.
    FShortCutHook = std::make_unique<TShortCutHook>(
        [this](uint16_t Key, TShiftState Shift, bool& Handled) { ApplicationEventsShortCut(Key, Shift, Handled); });
    // Editors show their completion and template lists in Qt popups, their hints in tip windows.
    InstallQtPopupWindows();
    InstallQtTipWindows();
    SetEasyAidsFactory(EasyPopupListFactory());
    // Each dropped file goes through OpenFile in turn.
    FDrop = std::make_unique<TFileDropTarget>(*this);
    FDrop->OnDrop = [this](const std::vector<std::string>& Files) { DropFileTargetDrop(Files); };
}

void TMain::CreateEditorSettings()
{
    // The display settings' model: a hidden editor with the design values.
    FSettingsHost = std::make_unique<THeadlessHost>();
    // Named "EditorSettings" so that the stored properties "EditorSettings.*" save and restore it.
    // ApplyEditorSettings copies its values into every view.
    EditorSettings = FRoot->Own(std::make_unique<TEasyEdit>(FRoot.get()));
    EditorSettings->SetName("EditorSettings");
    // The editor draws on the headless host, not on a window.
    EditorSettings->SetHost(FSettingsHost.get());
    EditorSettings->SetFlatScrollBars(true);
    EditorSettings->SetHideScrollBars(false);
    EditorSettings->SetWordWrap(false);
    // Text files on this system end their lines in LF.
    EditorSettings->SetLineBreak(TEasyLineBreak::lbLF);
    EditorSettings->LineNumbers()->SetVisible(true);
    EditorSettings->LineNumbers()->SetOptions({TEasyLineNumbersOption::lnPaintOnGutter, TEasyLineNumbersOption::lnPaintBeyondEof});
    EditorSettings->LineNumbers()->SetStartFrom(1);
    EditorSettings->Ruler().SetOptions({});
    EditorSettings->Ruler().SetUnits(TEasyRulerUnits::erCharacters);
    EditorSettings->Background()->SetGradientStartColor(clSilver);
    EditorSettings->Background()->SetGradientEndColor(clGray);
    EditorSettings->LineDivider()->SetOptions({});
    EditorSettings->LineDivider()->Pen().SetColor(clSilver);
    EditorSettings->LineDivider()->Brush().SetColor(clInfoBk);
    // The page defaults are set only when a default page exists.
    if (TEasyPage* page = EditorSettings->DefaultPage()) {
        page->SetPageSize(TEasyPageSize::psA4);
        page->SetLeftGutterWidth(24);
        page->SetNumAlignment(TAlignment::taCenter);
        page->SetPaintPageNumber(true);
    }
    EditorSettings->PageNumFont().SetName("MS Sans Serif");
    EditorSettings->PageNumFont().SetColor(clGray);
    EditorSettings->PopupWindow().SetWidth(300);
    EditorSettings->PopupWindow().SetHeight(192);
    EditorSettings->PopupWindow().SetSizeAble(true);
    EditorSettings->FontObject().SetName("Courier New");
    EditorSettings->SetUseGlobalSettings(true);

    // Its "StringData" is a stored property, so saved values replace these defaults.
    PDStringHolder = FRoot->Own(std::make_unique<TPDStringHolder>(FRoot.get()));
    PDStringHolder->SetName("PDStringHolder");
    // This file reads MenuKey and QuickTypeKey when placement is restored and BackgroundImage in
    // ApplyEditorSettings, all through StoredValue.
    PDStringHolder->AddItem("StoredValues", "DefaultUncollapsed=False\nMenuKey=0\nQuickTypeKey=1\nBackgroundImage=\nDBPartSize=300");
    PDStringHolder->AddItem("SQLQuickType", "");
}

void TMain::CreateStorage()
{
    TMainWindowHost& h = *FHost;
    // Each button is tied to its action by name and starts with its design state, until the stored
    // properties restore the saved ones.
    for (const TButtonDef& b : ButtonDefs) {
        auto* button = FRoot->Own(std::make_unique<TuiBarButton>(FRoot.get(), h.Action(b.Action), b.Down));
        button->SetName(b.Name);
    }
    uiBarMRUFiles = FRoot->Own(std::make_unique<TuiBarMRUFiles>(FRoot.get()));
    uiBarMRUFiles->SetName("uiBarMRUFiles");
    // Every change of the list rebuilds the Recent Files menu.
    uiBarMRUFiles->OnChange = [this] { UpdateRecentFiles(); };
    uiBarManager = FRoot->Own(std::make_unique<TuiBarManager>(FRoot.get()));
    uiBarManager->SetName("uiBarManager");
    uiStatusBar = FRoot->Own(std::make_unique<TuiStatusBar>(FRoot.get()));
    uiStatusBar->SetName("uiStatusBar");
    uiDockingManager = FRoot->Own(std::make_unique<TuiDockingManager>(FRoot.get()));
    uiDockingManager->SetName("uiDockingManager");
    uiComponentPrinter = FRoot->Own(std::make_unique<TComponentPrinter>(FRoot.get()));
    uiComponentPrinter->SetName("uiComponentPrinter");
    // The rich-text link prints PDRRichEditPrint, the workbook link a workbook; PrintActive picks
    // one per print.
    uiComponentPrinterLink = FRoot->Own(std::make_unique<TRichEditPrinterLink>(FRoot.get(), "Tahoma"));
    uiComponentPrinterLink->SetName("uiComponentPrinterLink");
    uiComponentPrinterLinkXLS = FRoot->Own(std::make_unique<TWorkbookPrinterLink>(FRoot.get(), "Times New Roman"));
    uiComponentPrinterLinkXLS->SetName("uiComponentPrinterLinkXLS");
    // Not owned by FRoot: it only holds the RTF that PrintActive loads before printing.
    PDRRichEditPrint = std::make_unique<TPDRRichEdit>();
    // The Align, Height and Width of the shell-tree panel are stored properties;
    // PDRStorageSavePlacement copies the explorer's tree panel into it.
    RzSizePanelShellTree = FRoot->Own(std::make_unique<TRzSizePanel>(FRoot.get()));
    RzSizePanelShellTree->SetName("RzSizePanelShellTree");

    PDRStorage = FRoot->Own(std::make_unique<TPDRStorage>(FRoot.get()));
    PDRStorage->SetName("PDRStorage");
    PDRStorage->SetIniFileName("Software\\Pendrel Software\\Pendrel Editor\\Stored Properties\\Main");
    PDRStorage->SetIniSection("Main");
    PDRStorage->SetUseRegistry(true);
    PDRStorage->SetOptions({fpPosition});
    // The property list is built from StoredPropLines in its order.
    TStringList props;
    for (const char* line : StoredPropLines)
        props.Add(line);
    PDRStorage->SetStoredProps(&props);
    // Restoring placement applies the stored keys and settings; saving it stores the tree panel
    // and shows the wait cursor.
    PDRStorage->OnRestorePlacement = [this](TObject*) { PDRStorageRestorePlacement(); };
    PDRStorage->OnSavePlacement = [this](TObject*) { PDRStorageSavePlacement(); };
}

void TMain::EditAction(const std::string& Name, void (*Fn)(TMain&, TCustomEasyEdit&))
{
    // Name is captured by value because the handler outlives this call. A workbook gets the first
    // chance; otherwise ActiveEditor calls Abort when there is no editor, and Fn never runs.
    FHost->SetOnExecute(Name, [this, Name, Fn] {
        if (WorkbookEditAction(Name))
            return;
        Fn(*this, ActiveEditor(false));
    });
}

void TMain::BindHandlers()
{
    TMainWindowHost& h = *FHost;
    h.SetOnExecute("NewFile", [this] { NewFileExecute(); });
    h.SetOnExecute("Open", [this] { OpenExecute(); });
    h.SetOnExecute("Save", [this] { SaveExecute(); });
    h.SetOnExecute("SaveAs", [this] { SaveAsExecute(); });
    h.SetOnExecute("SaveAll", [this] { SaveAllExecute(); });
    h.SetOnExecute("FileClose", [this] { FileCloseExecute(); });
    h.SetOnExecute("ExitApplication", [this] { ExitApplicationExecute(); });
    h.SetOnExecute("GetSyntaxParsers", [this] { GetSyntaxParsersExecute(); });
    h.SetOnExecute("SetSyntaxParsers", [this] { SetSyntaxParsersExecute(); });
    h.SetOnExecute("ChooseSyntaxParser", [this] { ChooseSyntaxParserExecute(); });
    h.SetOnExecute("AboutApplication", [this] { AboutApplicationExecute(); });
    h.SetOnExecute("Print", [this] { PrintExecute(); });
    h.SetOnExecute("PrintPreview", [this] { PrintPreviewExecute(); });
    h.SetOnExecute("RegFileTypes", [this] { RegFileTypesExecute(); });
    // The check buttons of the Options menu switch themselves.
    for (const char* n : {"StartWithNew", "StartWithNewRTF", "StartWithNewXLS"})
        h.SetOnExecute(n, [] {});
    // Rich is tested before workbook and workbook before plain text; with no document the toolbars
    // get dkNone.
    auto toolbarState = [this] {
        QWidget* form = ActiveDocumentForm(true);
        ApplyToolbarState(dynamic_cast<TRichEditorForm*>(form)  ? TDocumentKind::dkRich
                          : dynamic_cast<TXLSEditorForm*>(form) ? TDocumentKind::dkWorkbook
                          : form                                 ? TDocumentKind::dkText
                                                                 : TDocumentKind::dkNone);
    };
    h.SetOnExecute("DisableInaccessibleToolbarItems", toolbarState);
    h.SetOnExecute("UseShowHideOfToolbars", toolbarState);
    h.SetOnExecute("NewRTFFile", [this] { NewRTFFileExecute(); });
    h.SetOnExecute("ImportFromHtml", [this] { ImportFromHtmlExecute(); });
    h.SetOnExecute("BoldFont", [this] { BoldFontExecute(); });
    h.SetOnExecute("ItalicFont", [this] { ItalicFontExecute(); });
    h.SetOnExecute("UnderlineFont", [this] { UnderlineFontExecute(); });
    h.SetOnExecute("StrikeoutFont", [this] { StrikeoutFontExecute(); });
    h.SetOnExecute("AlignLeft", [this] { AlignLeftExecute(); });
    h.SetOnExecute("AlignCenter", [this] { AlignCenterExecute(); });
    h.SetOnExecute("AlignRight", [this] { AlignRightExecute(); });
    h.SetOnExecute("AlignJustify", [this] { AlignJustifyExecute(); });
    h.SetOnExecute("Bullets", [this] { BulletsExecute(); });
    h.SetOnExecute("Numbers", [this] { NumbersExecute(); });
    h.SetOnExecute("SubText", [this] { SubTextExecute(); });
    h.SetOnExecute("SuperText", [this] { SuperTextExecute(); });
    h.SetOnExecute("IncreaseIndent", [this] { IncreaseIndentExecute(); });
    h.SetOnExecute("DecreaseIndent", [this] { DecreaseIndentExecute(); });
    h.SetOnExecute("ShowFontDialog", [this] { ShowFontDialogExecute(); });
    h.SetOnExecute("InsertImageFromFile", [this] { InsertImageFromFileExecute(); });
    // The format buttons are pressed and released: their state is what the commands read.
    for (const char* n : {"BoldFont", "ItalicFont", "UnderlineFont", "StrikeoutFont", "AlignLeft", "AlignCenter",
                          "AlignRight", "AlignJustify", "Bullets", "Numbers", "SubText", "SuperText"})
        h.Action(n)->setCheckable(true);

    EditAction("Undo", [](TMain&, TCustomEasyEdit& E) { EditorUndo(E); });
    EditAction("Redo", [](TMain&, TCustomEasyEdit& E) { EditorRedo(E); });
    EditAction("Cut", [](TMain&, TCustomEasyEdit& E) { EditorCut(E); });
    EditAction("CopyText", [](TMain&, TCustomEasyEdit& E) { EditorCopy(E); });
    EditAction("Paste", [](TMain& M, TCustomEasyEdit& E) {
        if (!ClipboardHoldsBitmap()) {
            EditorPaste(E);
            return;
        }
        // A picture on the clipboard goes only into rich text, at the caret.
        auto* rich = dynamic_cast<TCustomEasyRichEdit*>(&E);
        if (!rich)
            return;
        // Created at the first picture paste and reused after that.
        if (!M.ImageTemp)
            M.ImageTemp = std::make_unique<TBitmap>();
        if (ClipboardBitmap(*M.ImageTemp))
            rich->InsertGraphic(*M.ImageTemp, "");
    });
    // Delete removes the selection only; it is not a cut.
    EditAction("Delete", [](TMain&, TCustomEasyEdit& E) { E.ClearSelection(); });
    EditAction("WordWrap", [](TMain& M, TCustomEasyEdit& E) {
        // Flips the wrap and makes the button show the result.
        E.SetWordWrap(!E.WordWrap());
        M.Host().SetActionChecked("WordWrap", E.WordWrap());
    });
    EditAction("FormattingMarks", [](TMain& M, TCustomEasyEdit& E) {
        TEasyEditorOptions o = E.Options();
        // Toggles this one option and leaves the editor's other options as they are.
        const TEasyEditorOptions mark{TEasyEditorOption::eoPaintFormattingMarks};
        if (o.Contains(TEasyEditorOption::eoPaintFormattingMarks))
            o -= mark;
        else
            o += mark;
        E.SetOptions(o);
        // The button shows what the editor reports after SetOptions.
        M.Host().SetActionChecked("FormattingMarks", E.HasOption(TEasyEditorOption::eoPaintFormattingMarks));
    });
    EditAction("PageNormal", [](TMain&, TCustomEasyEdit& E) { E.SetPageType(TEasyPageType::ptNormal); });
    EditAction("PageBreak", [](TMain&, TCustomEasyEdit& E) { E.SetPageType(TEasyPageType::ptPageBreaks); });
    EditAction("PageLayout", [](TMain& M, TCustomEasyEdit& E) {
        E.SetPageType(TEasyPageType::ptPageLayout);
        // A text that may hide lines keeps its wrapping.
        if (E.SourceOptions().Contains(TEasySourceOption::srAllowHiddenLines))
            return;
        // Otherwise page layout always wraps, and the button follows.
        E.SetWordWrap(true);
        M.Host().SetActionChecked("WordWrap", true);
    });
    // Search: the editor's dialogs 26 find, 27 replace, 28 go to line.
    EditAction("Find", [](TMain&, TCustomEasyEdit& E) { E.ShowEditDialog(26); });
    EditAction("Replace", [](TMain&, TCustomEasyEdit& E) { E.ShowEditDialog(27); });
    EditAction("GoToLine", [](TMain&, TCustomEasyEdit& E) { E.ShowEditDialog(28); });
    EditAction("FindNextOccurence", [](TMain&, TCustomEasyEdit& E) { E.FindNext(26); });
    EditAction("FindIncremental", [](TMain&, TCustomEasyEdit& E) { E.StartIncrementalSearch(); });
    // i is captured by value, so each action keeps its digit. These bypass EditAction, so a
    // workbook never takes them.
    for (int i = 0; i <= 9; ++i) {
        h.SetOnExecute("ToggleBookmark" + std::to_string(i), [this, i] { EditorToggleBookmark(ActiveEditor(false), i); });
        h.SetOnExecute("GotoBookmark" + std::to_string(i), [this, i] { EditorGotoBookmark(ActiveEditor(false), i); });
    }

    // Page is null when no document is left; the ticks are refreshed either way.
    h.OnActiveDocumentChanged = [this](QWidget* Page) {
        if (Page)
            FileDockPanelActivate(Page);
        UpdateMenuTicks();
    };
    // Ticks are refreshed right before these menus open.
    for (const char* menu : {"uiBarSubItemSyntaxParser", "uiBarSubItemWindows"})
        GuardedConnect(h.Menu(menu), &QMenu::aboutToShow, this, [this] { UpdateMenuTicks(); });
    // A tab's close button goes through CloseDocument, so the form's close query runs.
    h.OnDocumentCloseRequested = [this](QWidget* Page) {
        if (auto* form = dynamic_cast<TDocumentForm*>(Page))
            CloseDocument(*form);
    };
    GuardedConnect(uiBarComboSyntaxParsers, &QComboBox::activated, this, [this] { uiBarComboSyntaxParsersChange(); });
    uiBarMRUFilesMenu->OnClick = [this](int Index) { uiBarMRUFilesClick(Index); };
    FSchemeMenu->OnClick = [this](int Index) {
        // Indexes outside the combo's items are ignored.
        if (Index < 0 || Index >= uiBarComboSyntaxParsers->count())
            return;
        {
            // The combo's signals are blocked while its index is set, and the change handler then
            // runs once directly.
            const QSignalBlocker block(uiBarComboSyntaxParsers);
            uiBarComboSyntaxParsers->setCurrentIndex(Index);
        }
        uiBarComboSyntaxParsersChange();
    };
    uiBarListWindows->OnClick = [this](int Index) { uiBarListWindowsClick(Index); };
    // The panel and workbook handlers are bound last, after all actions have their main handlers.
    BindPanelHandlers();
    BindWorkbookHandlers();
}

// ---- life cycle -----------------------------------------------------------------------

void TMain::FormCreate()
{
    QCoreApplication::processEvents();
    // Where the bars stand at design, for the full menu reset.
    FDesignLayout = saveState();
    const std::string app = AppPath();
    RegistryKey = "Software\\Pendrel Software\\Pendrel Editor";
    // Shipped folders lie under the program's folder.
    SchemesPath = app + "Syntax Schemes/";
    QuickTypePath = app + "Quick Type/";
    TemplatesPath = app + "Templates/";
    // What the program writes lives in the user's folder, never beside the program.
    EditorIniName = UserConfigFile("PendrelEditor.ini");
    ClipTextFileName = UserConfigFile("TextMemory.mem");
    DatabaseIniName = UserConfigFile("PendrelEDB.ini");
    RegisterSearchDialogs();
    uiTreeViewTextMemory->SetFileName(ClipTextFileName);
    // The clip-text tree is loaded from the user's file before any document exists.
    uiTreeViewTextMemory->LoadFromFile();
    // GetSyntaxParsers reads the saved scheme name and scans the scheme folders. SetSyntaxParsers
    // needs both results to fill the combo, so this order must hold.
    FHost->Execute("GetSyntaxParsers");
    FHost->Execute("SetSyntaxParsers");
    FormDB->FormCreate();
    SetStatusText(1, "Not connected");
    // No document is open yet, so the toolbars are set for none.
    ApplyToolbarState(TDocumentKind::dkNone);
    LoadUserTools();
}

void TMain::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    // Runs FormActivate only at the first show, through Guard.
    if (!FFirstActivationDone)
        Guard([this] { FormActivate(); });
}

void TMain::FormActivate()
{
    if (FFirstActivationDone)
        return;
    // The flag is set first, so a show or activation during the steps below does nothing more.
    FFirstActivationDone = true;
    QCoreApplication::processEvents();
    // Reads the layout that FormClose saves under the same key.
    FHost->RestoreLayout(CurrentUserStore(), RegistryKey + "\\Layout");
    for (const char* dock : {"uiDockPanelClipText", "uiDockPanelFileExplorer", "uiDockPanelDatabase"}) {
        // Maps each dock to its View button: the ClipText, FileExplorer or FormDB button.
        const std::string button = std::string("uiBarButtonView") +
                                   (std::string(dock) == "uiDockPanelClipText"       ? "ClipText"
                                    : std::string(dock) == "uiDockPanelFileExplorer" ? "FileExplorer"
                                                                                      : "FormDB");
        // The button is pressed exactly when its dock is not hidden; a missing button is skipped.
        if (TuiBarButton* b = BarButton(button))
            b->SetDown(!FHost->Dock(dock)->isHidden());
    }
}

void TMain::ApplicationEventsActivate()
{
    // Runs once; each pressed start button opens its own new document, so up to three are opened.
    if (FStartDocumentsCreated)
        return;
    FStartDocumentsCreated = true;
    if (BarButton("uiBarButtonStartWithNew")->Down())
        CreateDocument(true, "", false, false);
    if (BarButton("uiBarButtonStartWithNewRTF")->Down())
        CreateDocument(true, "", true, false);
    if (BarButton("uiBarButtonStartWithNewXLS")->Down())
        CreateDocument(true, "", false, true);
}

void TMain::closeEvent(QCloseEvent* Event)
{
    bool canClose = true;
    // A refusal ignores the event, and the window and its documents stay.
    FormCloseQuery(canClose);
    if (!canClose) {
        Event->ignore();
        return;
    }
    FormClose();
    Event->accept();
}

void TMain::FormCloseQuery(bool& CanClose)
{
    CanClose = true;
    // Documents are asked in order; the first refusal stops the query, and the rest are not asked.
    for (TDocumentForm* form : Documents()) {
        form->FormCloseQuery(CanClose);
        if (!CanClose)
            return;
    }
    // Stores the chosen scheme's name where GetSyntaxParsersExecute reads it at the next start.
    if (uiBarComboSyntaxParsers->currentIndex() >= 0) {
        TIniFile ini(EditorIniName);
        ini.WriteString("EditorOptions", "SyntaxParser", FromQString(uiBarComboSyntaxParsers->currentText()));
    }
    if (FormDB && FormDB->Connected())
        FormDB->DisconnectExecute();
}

void TMain::FormClose()
{
    // Documents builds a new vector, so removing forms while walking it does not disturb the loop.
    for (TDocumentForm* form : Documents())
        RemoveDocument(*form);
    // Writes the layout that FormActivate restores.
    FHost->SaveLayout(CurrentUserStore(), RegistryKey + "\\Layout");
    Guard([this] { FormDB->SaveState(); });
    Guard([this] { uiTreeViewTextMemory->SaveToFile(); });
}

void TMain::PDRStorageSavePlacement()
{
    // The explorer's tree panel is copied into RzSizePanelShellTree, whose Align, Height and Width
    // are stored properties.
    FileExplorer->StoreTreePanel(*RzSizePanelShellTree);
    // The hourglass stays until the program ends.
    if (!FCursorPushed && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FCursorPushed = true;
    }
}

void TMain::ExitApplicationExecute()
{
    close();
}

std::string TMain::StoredValue(const std::string& Name) const
{
    // Values are "Name=value" lines of the StoredValues item; a missing item gives "".
    TStrings* values = PDStringHolder->StringsByName("StoredValues");
    return values ? values->Values(Name) : std::string();
}

void TMain::PDRStorageRestorePlacement()
{
    // A value that is not a number keeps the shift state as it is.
    int key = 0;
    // 0 gives Alt and 1 gives Shift+Alt; any other number keeps the current state.
    if (TryStrToInt(StoredValue("MenuKey"), key)) {
        if (key == 0)
            MenuKeyShift = {ssAlt};
        else if (key == 1)
            MenuKeyShift = {ssShift, ssAlt};
    }
    // Here 2 also gives Shift+Ctrl.
    if (TryStrToInt(StoredValue("QuickTypeKey"), key)) {
        if (key == 0)
            QuickTypeShift = {ssAlt};
        else if (key == 1)
            QuickTypeShift = {ssShift, ssAlt};
        else if (key == 2)
            QuickTypeShift = {ssShift, ssCtrl};
    }
    // The filter's mode depends only on whether Shift is in MenuKeyShift.
    FMenuKeys->SetMode(MenuKeyShift.Contains(ssShift) ? TMenuKeyMode::mkShiftAlt : TMenuKeyMode::mkAlt);
    RestorePanelState();
    uiBarMRUFiles->Trim();
    // The restored settings reach every open document.
    ApplySettings();
}

void TMain::ApplyEditorSettings(TDocumentForm& Form)
{
    TEasyEdit& s = *EditorSettings;
    const std::string image = StoredValue("BackgroundImage");
    for (TCustomEasyEdit* e : Form.Views()) {
        const bool rich = e->IsFormattedText();
        TEasyPage* page = e->GetCurrentPage();
        // Page changes are grouped until the end of this pass of the loop.
        TUpdateGuard<TEasyPage> pageUpdate(page);
        // Only TEasyEditorParser parsers take the global styles.
        if (auto* parser = dynamic_cast<TEasyEditorParser*>(e->Parser()))
            parser->SetStyles(GlobalEditSettings().Styles());
        if (s.DefaultPage()) {
            e->SetDefaultPage(*s.DefaultPage());
            // A rich page keeps room left of its text.
            if (rich && e->DefaultPage())
                e->DefaultPage()->SetLeftGutterWidth(24);
        }
        e->SetLineNumbers(*s.LineNumbers());
        e->SetLineBreak(s.LineBreak());
        e->SetLineDivider(*s.LineDivider());
        e->SetPageNumFont(s.PageNumFont());
        e->SetRuler(s.Ruler());
        e->Ruler().SetUnits(s.Ruler().Units());
        e->SetBackground(*s.Background());
        // The background image is loaded only when the stored name is a regular file.
        if (!image.empty() && IsRegularFile(image)) {
            // A picture that does not decode keeps the settings' own bitmap.
            try {
                e->Background()->Bitmap().LoadFromFile(image);
            } catch (const std::exception&) {
            }
        }
        e->SetFlatScrollBars(s.FlatScrollBars());
        e->SetHideScrollBars(s.HideScrollBars());
        // Rich rows are laid out to the window's width: a rich editor always wraps.
        if (!e->Focused() && !rich)
            e->SetWordWrap(s.WordWrap());
        // Page layout forces wrapping for rich views and for texts that do not hide lines.
        if (e->PageType() == TEasyPageType::ptPageLayout &&
            (rich || !e->SourceOptions().Contains(TEasySourceOption::srAllowHiddenLines)))
            e->SetWordWrap(true);
        // After this, a view never has wrapping and hidden lines at once.
        if (e->WordWrap() && e->SourceOptions().Contains(TEasySourceOption::srAllowHiddenLines)) {
            TEasySourceOptions o = e->SourceOptions();
            o -= TEasySourceOptions{TEasySourceOption::srAllowHiddenLines};
            e->SetSourceOptions(o);
        }
        // The button follows each view in turn; the main view's state is set last below.
        FHost->SetActionChecked("WordWrap", e->WordWrap());
        // The formatting-marks button is only cleared here, never pressed.
        if (!e->HasOption(TEasyEditorOption::eoPaintFormattingMarks))
            FHost->SetActionChecked("FormattingMarks", false);
        e->SetPopupWindow(s.PopupWindow());
    }
    // The buttons show the main view.
    if (TCustomEasyEdit* main = Form.MainEditor())
        FHost->SetActionChecked("WordWrap", main->WordWrap());
}

namespace {

// Print and Print Preview share their steps and differ in the last one.
void PrintActive(TMain& Main, bool Preview)
{
    // The busy cursor stays for the whole call.
    TBusyCursor busy;
    // The database panel's result grid, when it has the focus, prints itself.
    if (Main.FormDB && Main.FormDB->GridFocused()) {
        Main.FormDB->PrintGrid(Preview);
        return;
    }
    // The form is null when no document is active or the database panel is active.
    auto* form = dynamic_cast<TDocumentForm*>(Main.ActiveDocumentForm(false));
    if (auto* book = dynamic_cast<TXLSEditorForm*>(form)) {
        TWorkbookPrinterLink& link = *Main.uiComponentPrinterLinkXLS;
        Main.uiComponentPrinter->CurrentLink = &link;
        link.Component = &book->Book();
        link.Caption = form->Caption();
        if (Preview)
            Main.uiComponentPrinter->Preview();
        else
            Main.uiComponentPrinter->Print();
        // Focus goes back to the workbook's host.
        form->MainHost().setFocus();
        return;
    }
    // Otherwise the active editor's text: the SQL editor while it has the focus, else the document's.
    TCustomEasyEdit* editor = nullptr;
    QWidget* host = nullptr;
    std::string caption;
    auto* rich = dynamic_cast<TRichEditorForm*>(form);
    // ActiveDocumentForm(false) returns the database panel while its SQL editor has the focus.
    if (Main.FormDB && Main.ActiveDocumentForm(false) == Main.FormDB) {
        editor = Main.FormDB->EasyEdit;
        host = Main.FormDB->EasyEditHost;
        caption = "SQL";
    } else if (form && (rich || dynamic_cast<TEditorForm*>(form))) {
        editor = form->MainEditor();  // text and rich forms always have one
        host = &form->MainHost();
        caption = form->Caption();
    }
    if (!editor)
        return;  // nothing to print
    {
        // Rich text as its own RTF; a text as RTF too, so the printout keeps the highlighting colours and fonts.
        TMemoryStream stream;
        // Only the rich form's main editor saves its own RTF; every other editor is exported.
        if (rich && editor == form->MainEditor())
            rich->EasyRichEdit->SaveToStream(stream, false);
        else
            editor->ExportToStream(stream, false, TEasyExporterClass::Of<TEasyRtfExporter>("TEasyRtfExporter"));
        // The stream is rewound so that loading reads from its start.
        stream.SetPosition(0);
        Main.PDRRichEditPrint->Lines().LoadFromStream(stream);
    }
    TRichEditPrinterLink& link = *Main.uiComponentPrinterLink;
    Main.uiComponentPrinter->CurrentLink = &link;
    link.Component = Main.PDRRichEditPrint.get();
    link.Caption = caption;
    const TEasyPage* page = editor->DefaultPage();
    // Landscape only when the editor's default page says so; without a page the printout is
    // portrait.
    link.PrinterPage()->SetOrientation(page && page->Orientation() == TEasyPageOrientation::pgLandscape
                                           ? TPrinterOrientation::poLandscape
                                           : TPrinterOrientation::poPortrait);
    if (Preview)
        Main.uiComponentPrinter->Preview();
    else
        Main.uiComponentPrinter->Print();
    // host was set together with editor, so it is there whenever this line is reached.
    host->setFocus();
}

} // namespace

void TMain::PrintExecute() { PrintActive(*this, false); }

void TMain::PrintPreviewExecute() { PrintActive(*this, true); }

void TMain::AboutApplicationExecute()
{
    TAbout about(this);
    Dialogs().ShowModal(about);
}

void TMain::RegFileTypesExecute()
{
    TFileTypes types(this);
    Dialogs().ShowModal(types);
}

void TMain::ApplySettings()
{
    LoadUserTools();
    if (FormDB)
        FormDB->ApplySettings();
    // Presses the page button of the active document's main editor; its radio group releases the
    // others.
    if (auto* form = dynamic_cast<TDocumentForm*>(ActiveDocumentForm(true)))
        if (TCustomEasyEdit* main = form->MainEditor())
            FHost->SetActionChecked(PageButtonAction(static_cast<int>(main->PageType())), true);
    for (TDocumentForm* form : Documents())
        ApplyEditorSettings(*form);
}

void TMain::ApplicationEventsException(const std::exception& E)
{
    // Pops every override cursor, including the one PDRStorageSavePlacement pushed, so the flag is
    // cleared to match.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    FCursorPushed = false;
    // While the connection holds errors, they are shown in place of the exception's own text.
    if (FormDB && FormDB->DBConnection && !FormDB->DBConnection->Errors().empty()) {
        // The database's own errors, paged; the list is cleared once shown.
        const bool editorFocused = FormDB->EasyEditHost->hasFocus();
        const bool gridFocused = FormDB->sxGridDBTableView->hasFocus();
        // The list is copied before ClearErrors empties it.
        std::vector<TDBError> errors = FormDB->DBConnection->Errors();
        FormDB->DBConnection->ClearErrors();
        TFormADOError dialog(std::move(errors), this);
        Dialogs().ShowModal(dialog);
        // Focus goes back to whichever database part had it before the dialog.
        if (editorFocused)
            FormDB->EasyEditHost->setFocus();
        else if (gridFocused)
            FormDB->sxGridDBTableView->setFocus();
        return;
    }
    // Own exceptions show their Message; any other shows what().
    const auto* ours = dynamic_cast<const Exception*>(&E);
    const std::string text = ours ? ours->Message() : std::string(E.what());
    MessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbHelp}, 0);
}

void TMain::ApplyToolbarState(TDocumentKind Kind)
{
    const bool disable = BarButton("uiBarButtonDisableInaccessibleToolbarItems")->Down();
    const bool hide = BarButton("uiBarButtonUseShowHideOfToolbars")->Down();
    // Rich text uses the format groups, search and view; text documents (and the database form)
    // search, view and the scheme combo.
    // Workbooks use the standard format group and the workbook group.
    const bool rich = Kind == TDocumentKind::dkRich;
    const bool book = Kind == TDocumentKind::dkWorkbook;
    // on[g] follows the group constants. Rich gives {1,1,1,1,0,0}, a workbook {1,0,0,0,1,0}, a
    // text {0,0,1,1,0,1}, and none the same as text. With both option buttons up, every group is
    // enabled and visible.
    const bool on[6] = {rich || book, rich, !book, !book, book, !rich && !book};
    for (int g = 0; g < 6; ++g) {
        FHost->SetGroupEnabled(g, !disable || on[g]);
        FHost->SetGroupVisible(g, !hide || on[g]);
    }
    // While hiding, the XLS bar shows only for workbooks, and the RTF bar and menu for rich texts
    // and workbooks.
    FHost->ToolBar("XLS Edit")->setVisible(!hide || book);
    FHost->ToolBar("RTF Edit")->setVisible(!hide || rich || book);
    FHost->Menu("uiBarSubItemRTFEdit")->menuAction()->setVisible(!hide || rich || book);
}

// ---- documents --------------------------------------------------------------------------

namespace {
// Pairs of description and pattern separated by '|'; FilterIndex counts the pairs from 1, so 1 is
// "All files" and 8 is HTML.
const char* const OpenFilter =
    "All files (*.*)|*.*|TEXT files (*.txt)|*.txt|RTF files (*.rtf)|*.rtf|XLS files (*.xls)|*.xls|"
    "PASCAL files (*.pas)|*.pas|C files (*.c)|*.c|Java files (*.java)|*.java|"
    "HTML files (*.html,*.htm)|*.html;*.htm|SQL files (*.sql)|*.sql";
} // namespace

std::vector<TDocumentForm*> TMain::Documents() const
{
    std::vector<TDocumentForm*> result;
    // Host pages that are not document forms are skipped; the order is the host's.
    for (int i = 0; i < FHost->DocumentCount(); ++i)
        if (auto* form = dynamic_cast<TDocumentForm*>(FHost->DocumentAt(i)))
            result.push_back(form);
    return result;
}

QWidget* TMain::ActiveDocumentForm(bool SkipDatabase) const
{
    // Only while the SQL editor has the focus, and only without SkipDatabase.
    if (!SkipDatabase && FormDB && FormDB->EasyEditHost->hasFocus())
        return FormDB;
    return FHost->ActiveDocument();
}

TFormDB& TMain::FormDBInstance() const
{
    // Abort ends the command when there is no database panel.
    if (!FormDB)
        Abort();
    return *FormDB;
}

TCustomEasyEdit& TMain::ActiveEditor(bool SkipDatabase) const
{
    // The SQL editor only while it has the focus.
    if (!SkipDatabase && FormDB && FormDB->EasyEditHost->hasFocus())
        return *FormDB->EasyEdit;
    if (auto* form = dynamic_cast<TDocumentForm*>(ActiveDocumentForm(SkipDatabase)))
        if (TCustomEasyEdit* main = form->MainEditor())
            return *main;
    // Abort ends the command: callers never receive an editor when there is none.
    Abort();
}

TCustomEasyRichEdit* TMain::ActiveRichEditor() const
{
    auto* form = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false));
    // Null also while the database panel is active.
    return form ? form->EasyRichEdit : nullptr;
}

void TMain::SetStatusText(int Panel, const std::string& Text)
{
    FHost->SetStatusText(Panel, Text);
}

std::string TMain::StatusText(int Panel) const
{
    return FHost->StatusText(Panel);
}

void TMain::UpdateWindowList()
{
    std::vector<std::string> captions;
    std::vector<QPointer<TDocumentForm>> alive;
    // Drops forms that were deleted and keeps the order, so menu index i always names
    // FWindowList[i].
    for (const QPointer<TDocumentForm>& form : FWindowList)
        if (form) {
            alive.push_back(form);
            captions.push_back(form->Caption());
        }
    FWindowList = std::move(alive);
    uiBarListWindows->SetItems(captions);
    UpdateMenuTicks();
}

void TMain::UpdateMenuTicks()
{
    FSchemeMenu->SetChecked(uiBarComboSyntaxParsers->currentIndex());
    // -1 ticks no window.
    int active = -1;
    for (size_t i = 0; i < FWindowList.size(); ++i)
        if (FWindowList[i] && FWindowList[i] == FHost->ActiveDocument())
            active = static_cast<int>(i);
    uiBarListWindows->SetChecked(active);
}

void TMain::UpdateRecentFiles()
{
    std::vector<std::string> items;
    for (int i = 0; i < uiBarMRUFiles->Items().Count(); ++i)
        items.push_back(uiBarMRUFiles->Items().Get(i));
    uiBarMRUFilesMenu->SetItems(items);
}

void TMain::AddRecentFile(const std::string& FileName)
{
    uiBarMRUFiles->Add(FileName);
}

QWidget* TMain::CreateDocument(bool IsNew, const std::string& FileName, bool IsRTF, bool IsXLS)
{
    // A workbook or a rich text has its own path; everything else becomes a text document.
    if (IsXLS)
        return CreateWorkbookDocument(IsNew, FileName);
    if (IsRTF)
        return CreateRichDocument(IsNew, FileName);
    auto form = std::make_unique<TEditorForm>(*this);
    form->FormCreate();
    if (IsNew) {
        // One counter serves all kinds and never goes back: "New file 1", then "New RTF file 2".
        ++FDocumentCounter;
        form->SetCaption("New file " + std::to_string(FDocumentCounter));
    } else {
        form->SetCaption(FileNameOnly(FileName));
        // The name is set so that Save writes back to this file.
        form->SaveDialog.FileName = FileName;
        try {
            TBusyCursor busy;
            // Only a regular file is read: a folder, FIFO or device never is.
            CheckRegularFile(FileName);
            // When the load throws, the unique_ptr deletes the form.
            form->EasyEdit->Lines().LoadFromFile(FileName);
        } catch (const std::exception& e) {
            // A file that did not load opens no document: nothing could overwrite it with a part.
            ShowExceptionBox(e);
            return nullptr;
        }
        // The load's own change notices don't count as edits.
        form->SetModified(false);
        // Read only when the file's owner may not write it.
        form->EasyEdit->SetReadOnly(IsOwnerReadOnly(FileName));
        // Clearing the undo list keeps the load from being undone.
        form->EasyEditSource->UndoList().Clear();
    }
    // The host takes the form only after a successful load.
    TEditorForm* f = form.release();
    FHost->AddDocument(f, f->Caption());
    AttachClipTextDrops(*f);
    f->SetModified(false);
    SetStatusText(4, f->EasyEdit->ReadOnly() ? "Read only" : "Writable");
    FWindowList.emplace_back(f);
    UpdateWindowList();
    if (!IsNew)
        AddRecentFile(FileName);
    f->EasyEditHost->setFocus();
    // Only an opened file picks its scheme by extension; the call below then applies the combo's
    // scheme, for new files the current one.
    if (!IsNew)
        FHost->Execute("ChooseSyntaxParser");
    uiBarComboSyntaxParsersChange();
    FileDockPanelActivate(f);
    return f;
}

TRichEditorForm* TMain::CreateRichDocument(bool IsNew, const std::string& FileName)
{
    auto form = std::make_unique<TRichEditorForm>(*this);
    form->FormCreate();
    const std::string ext = LowerFileExt(FileName);
    const bool html = ext == ".htm" || ext == ".html";
    if (IsNew || html) {
        // An imported page is a new document: a Save asks for a name.
        ++FDocumentCounter;
        form->SetCaption("New RTF file " + std::to_string(FDocumentCounter));
    } else {
        form->SetCaption(FileNameOnly(FileName));
        form->SaveDialog.FileName = FileName;
    }
    if (!IsNew) {
        try {
            TBusyCursor busy;
            CheckRegularFile(FileName);
            if (html)
                form->EasyRichEdit->ImportFromFile(FileName,
                                                  TEasyImporterClass::Of<TEasyHtmlImporter>("TEasyHtmlImporter"));
            else
                form->EasyRichEdit->LoadFromFile(FileName);
        } catch (const std::exception& e) {
            // A file that did not load opens no document: nothing could overwrite it with a part.
            ShowExceptionBox(e);
            return nullptr;
        }
        form->EasyRichEdit->Unselect();
        form->EasyRichEdit->SetCaretPos({0, 0});
        if (!html)
            form->EasyRichEdit->SetReadOnly(IsOwnerReadOnly(FileName));
        form->EasyRichEditSource->UndoList().Clear();
    }
    TRichEditorForm* f = form.release();
    FHost->AddDocument(f, f->Caption());
    AttachClipTextDrops(*f);
    f->SetModified(false);
    SetStatusText(4, f->EasyRichEdit->ReadOnly() ? "Read only" : "Writable");
    FWindowList.emplace_back(f);
    UpdateWindowList();
    // Imported pages do not enter the recent files.
    if (!IsNew && !html)
        AddRecentFile(FileName);
    f->EasyRichEditHost->setFocus();
    FileDockPanelActivate(f);
    return f;
}

void TMain::OpenFile(const std::string& FileName)
{
    if (FileSize64(FileName) > LargeFileSize &&
        MessageDlg("File size is greater than 50 MB, file operations may be very slow, open anyway ?",
                   TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    const std::string ext = LowerFileExt(FileName);
    // Only .rtf opens as rich text and .xls as a workbook; an .htm or .html opened here is a text,
    // while ImportFromHtml makes it rich.
    CreateDocument(false, FileName, ext == ".rtf", ext == ".xls");
}

void TMain::FileDockPanelActivate(QWidget* Page)
{
    auto* form = dynamic_cast<TDocumentForm*>(Page);
    if (!form)
        return;
    form->FormActivate();
    form->MainHost().setFocus();
}

void TMain::NewFileExecute()
{
    CreateDocument(true, "", false, false);
}

void TMain::NewRTFFileExecute()
{
    CreateDocument(true, "", true, false);
}

void TMain::ImportFromHtmlExecute()
{
    // The open dialog on its HTML filter; the page becomes a new unnamed rich text.
    TFileDialogParams p;
    p.Filter = OpenFilter;
    // The eighth pair of OpenFilter is HTML.
    p.FilterIndex = 8;
    p.FileMustExist = true;
    if (Dialogs().OpenDialog(p))
        CreateDocument(false, p.FileName, true, false);
}

void TMain::OpenExecute()
{
    TFileDialogParams p;
    p.Filter = OpenFilter;
    p.FilterIndex = 1;
    p.FileMustExist = true;
    if (Dialogs().OpenDialog(p))
        OpenFile(p.FileName);
}

void TMain::WriteDocument(TDocumentForm& Form, const std::string& FileName)
{
    TBusyCursor busy;
    // A file whose owner may not write it is refused, as the owner's system would.
    if (IsOwnerReadOnly(FileName))
        throw EFCreateError("Cannot create file \"" + FileName + "\". Permission denied");
    // Rich is tested first, then workbook, then any main editor; a form with none of these writes
    // nothing.
    if (auto* rich = dynamic_cast<TRichEditorForm*>(&Form))
        rich->EasyRichEdit->SaveToFile(FileName);
    else if (auto* book = dynamic_cast<TXLSEditorForm*>(&Form))
        book->Book().SaveToFile(FileName);
    else if (TCustomEasyEdit* main = Form.MainEditor())
        main->Lines().SaveToFile(FileName);
}

bool TMain::SaveDocument(TDocumentForm& Form)
{
    if (Form.SaveDialog.FileName.empty())
        return SaveDocumentAs(Form);
    WriteDocument(Form, Form.SaveDialog.FileName);
    Form.SetModified(false);
    return true;
}

namespace {

// Writes a rich text's lines as plain text; the editor is rich again afterwards, also after a failure.
void WriteRichAsText(TCustomEasyRichEdit& Editor, const std::string& FileName)
{
    struct TRestore {
        TCustomEasyRichEdit& E;
        // Runs on every exit, so an exception from SaveToFile still leaves the editor rich.
        ~TRestore() { E.PlainText = false; }
    } restore{Editor};
    Editor.PlainText = true;
    Editor.Lines().SaveToFile(FileName);
}

} // namespace

bool TMain::SaveDocumentAs(TDocumentForm& Form)
{
    // The tag is 100 while this runs and returns to 0 only after a completed save. A cancel or an
    // error leaves 100, which SaveExecute copies into Save's tag.
    FHost->SetActionTag("SaveAs", 100);
    TFileDialogParams p = Form.SaveDialog;
    // The modal dialog runs events that may close the form; then the save is dropped.
    QPointer<TDocumentForm> form(&Form);
    if (!Dialogs().SaveDialog(p) || !form)
        return false;
    auto* richForm = dynamic_cast<TRichEditorForm*>(&Form);
    // A rich text saved as HTML or text, and a text saved as HTML or RTF, reopen in their new kind.
    bool reopen = false;
    bool reopenRich = false;
    {
        TBusyCursor busy;
        // The permission check comes before any of the writers below.
        if (IsOwnerReadOnly(p.FileName))
            throw EFCreateError("Cannot create file \"" + p.FileName + "\". Permission denied");
        if (!Form.MainEditor()) {
            // A workbook is written as XLS whatever the filter, and never reopened.
            WriteDocument(Form, p.FileName);
        } else {
            TCustomEasyEdit& editor = *Form.MainEditor();
            TCustomEasyEditSource& source = editor.EditSource();
            // The source's file name is put back after writing, so exports do not rename it.
            const std::string keptName = source.FileName;
            if (richForm) {
                // Indexes of the form's save dialog: for rich text 2 is HTML and 3 is plain text;
                // anything else saves RTF.
                if (p.FilterIndex == 2)
                    editor.ExportToFile(p.FileName, TEasyExporterClass::Of<TEasyHtmlExporter>("TEasyHtmlExporter"));
                else if (p.FilterIndex == 3)
                    WriteRichAsText(*richForm->EasyRichEdit, p.FileName);
                else
                    richForm->EasyRichEdit->SaveToFile(p.FileName);
                reopen = p.FilterIndex == 2 || p.FilterIndex == 3;
            } else if (p.FilterIndex == 2 || p.FilterIndex == 3) {
                // HTML or RTF with the syntax colours.
                if (p.FilterIndex == 2)
                    editor.ExportToFile(p.FileName, TEasyExporterClass::Of<TEasyHtmlExporter>("TEasyHtmlExporter"));
                else
                    editor.ExportToFile(p.FileName, TEasyExporterClass::Of<TEasyRtfExporter>("TEasyRtfExporter"));
                reopen = true;
                // Text saved as RTF reopens as rich text; saved as HTML it reopens as text.
                reopenRich = p.FilterIndex == 3;
            } else {
                WriteDocument(Form, p.FileName);
            }
            source.FileName = keptName;
        }
    }
    AddRecentFile(p.FileName);
    if (reopen) {
        // The document is closed and the file opened again in its new kind.
        Form.SetModified(false);
        // When the close is refused, the new file is not opened.
        if (CloseDocument(Form))
            CreateDocument(false, p.FileName, reopenRich, false);
        FHost->SetActionTag("SaveAs", 0);
        return true;
    }
    // The name, caption and lists change only once the file is written.
    Form.SaveDialog.FileName = p.FileName;
    Form.SaveDialog.FilterIndex = p.FilterIndex;
    Form.SetCaption(FileNameOnly(p.FileName));
    FHost->SetDocumentCaption(&Form, Form.Caption());
    UpdateWindowList();
    Form.SetModified(false);
    FHost->SetActionTag("SaveAs", 0);
    return true;
}

void TMain::SaveExecute()
{
    FHost->SetActionTag("Save", 100);
    auto* form = dynamic_cast<TDocumentForm*>(ActiveDocumentForm(false));
    if (!form)
        return;
    // An unnamed document goes through Save As.
    if (form->SaveDialog.FileName.empty()) {
        SaveDocumentAs(*form);
        FHost->SetActionTag("Save", FHost->ActionTag("SaveAs"));
        return;
    }
    SaveDocument(*form);
    FHost->SetActionTag("Save", 0);
}

void TMain::SaveAsExecute()
{
    FHost->SetActionTag("SaveAs", 100);
    if (auto* form = dynamic_cast<TDocumentForm*>(ActiveDocumentForm(false)))
        SaveDocumentAs(*form);
}

void TMain::SaveAllExecute()
{
    // A save may close documents (a format change reopens it, a dialog, a tool): go through guarded
    // pointers and skip the ones that vanished.
    QPointer<QWidget> active = FHost->ActiveDocument();
    std::vector<QPointer<TDocumentForm>> snapshot;
    for (TDocumentForm* form : Documents())
        snapshot.emplace_back(form);
    for (const QPointer<TDocumentForm>& form : snapshot) {
        if (!form)
            continue;
        // SaveExecute works on the active document, so each one is made active first.
        FHost->SetActiveDocument(form);
        SaveExecute();
    }
    if (active)
        FHost->SetActiveDocument(active);
}

void TMain::RemoveDocument(TDocumentForm& Form)
{
    // The entry is nulled before the delete, and the list is then rebuilt without it.
    for (QPointer<TDocumentForm>& p : FWindowList)
        if (p == &Form)
            p = nullptr;
    delete &Form;
    UpdateWindowList();
}

bool TMain::CloseDocument(TDocumentForm& Form)
{
    QPointer<TDocumentForm> form(&Form);
    bool canClose = true;
    Form.FormCloseQuery(canClose);
    // A refusal returns false while the form lives. A form that vanished during its query counts
    // as closed.
    if (!canClose || !form)
        return !form;
    RemoveDocument(*form);
    return true;
}

void TMain::FileCloseExecute()
{
    if (auto* form = dynamic_cast<TDocumentForm*>(FHost->ActiveDocument()))
        CloseDocument(*form);
}

void TMain::uiBarMRUFilesClick(int Index)
{
    if (Index < 0 || Index >= uiBarMRUFiles->Items().Count())
        return;
    const std::string name = uiBarMRUFiles->Items().Get(Index);
    // Only a missing file is reported here; OpenFile's regular-file check refuses folders and the
    // like.
    if (GetFileFacts(name).Kind != TFileKind::fkMissing)
        OpenFile(name);
    else
        MessageDlg("File not found !\r\n(" + name + ")", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

void TMain::uiBarListWindowsClick(int Index)
{
    // Pruned first so that Index refers to the list the menu shows.
    UpdateWindowList();
    if (Index >= 0 && Index < static_cast<int>(FWindowList.size()) && FWindowList[static_cast<size_t>(Index)])
        FHost->SetActiveDocument(FWindowList[static_cast<size_t>(Index)]);
}

void TMain::DropFileTargetDrop(const std::vector<std::string>& Files)
{
    for (const std::string& f : Files)
        OpenFile(f);
}

// ---- rich-text formatting ----------------------------------------------------------------

void TMain::StyleCommand(const char* Action, TFontStyle Style)
{
    if (ActiveWorkbookForm()) {
        using M = TCellsStyleMember;
        // Any style other than bold, italic or underline is treated as strikeout.
        const M member = Style == TFontStyle::fsBold     ? M::csBold
                         : Style == TFontStyle::fsItalic ? M::csItalic
                         : Style == TFontStyle::fsUnderline ? M::csUnderline
                                                            : M::csStrikeout;
        WorkbookStyleCommand(Action, static_cast<int>(member));
        return;
    }
    auto* form = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false));
    if (!form)
        return;
    // The form's own set, not the caret's: the button's state adds or removes one style.
    if (FHost->ActionChecked(Action))
        form->FontStyle.Include(Style);
    else
        form->FontStyle.Exclude(Style);
    form->EasyRichEdit->GetCurrentAttributes().SetStyle(form->FontStyle);
}

void TMain::BoldFontExecute() { StyleCommand("BoldFont", TFontStyle::fsBold); }
void TMain::ItalicFontExecute() { StyleCommand("ItalicFont", TFontStyle::fsItalic); }
void TMain::UnderlineFontExecute() { StyleCommand("UnderlineFont", TFontStyle::fsUnderline); }
void TMain::StrikeoutFontExecute() { StyleCommand("StrikeoutFont", TFontStyle::fsStrikeOut); }

void TMain::AlignCommand(uint8_t Alignment)
{
    if (TXLSEditorForm* book = ActiveWorkbookForm()) {
        TCellsStyleValues v;
        // Any alignment other than center, right or justify gives left.
        v.HorzAlign = Alignment == paCenter  ? TsxHorzTextAlign::haCENTER
                      : Alignment == paRight ? TsxHorzTextAlign::haRIGHT
                      : Alignment == paJustify ? TsxHorzTextAlign::haJUSTIFY
                                               : TsxHorzTextAlign::haLEFT;
        book->SetCellsStyle({TCellsStyleMember::csHorzAlign}, v);
        book->SetModified(true);
        // The four buttons show the one alignment.
        FHost->SetActionChecked("AlignLeft", v.HorzAlign == TsxHorzTextAlign::haLEFT);
        FHost->SetActionChecked("AlignCenter", v.HorzAlign == TsxHorzTextAlign::haCENTER);
        FHost->SetActionChecked("AlignRight", v.HorzAlign == TsxHorzTextAlign::haRIGHT);
        FHost->SetActionChecked("AlignJustify", v.HorzAlign == TsxHorzTextAlign::haJUSTIFY);
        return;
    }
    auto* form = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false));
    if (!form)
        return;
    form->EasyRichEdit->GetCurrentParagraph().SetAlignment(Alignment);
    form->EasyRichEditSelectionChanged();
}

void TMain::AlignLeftExecute() { AlignCommand(paLeft); }
void TMain::AlignCenterExecute() { AlignCommand(paCenter); }
void TMain::AlignRightExecute() { AlignCommand(paRight); }
void TMain::AlignJustifyExecute() { AlignCommand(paJustify); }

void TMain::ListCommand(uint8_t Numbering)
{
    auto* form = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false));
    if (!form)
        return;
    TEasyParagraph& para = form->EasyRichEdit->GetCurrentParagraph();
    // The same list again removes it. A different list replaces it and keeps the indents.
    if (para.Numbering() == Numbering) {
        // The same list again removes it, with its indents, as one change.
        TUpdateGuard<TEasyParagraph> update(&para);
        para.SetNumbering(pnNone);
        para.SetLeftIndent(0);
        para.SetFirstIndent(0);
    } else {
        para.SetNumbering(Numbering);
    }
    form->EasyRichEditSelectionChanged();
}

void TMain::BulletsExecute() { ListCommand(pnBullets); }
void TMain::NumbersExecute() { ListCommand(pnNumbers); }

void TMain::ScriptCommand(uint8_t Script)
{
    auto* form = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false));
    if (!form)
        return;
    TEasyEditorAttributes& attr = form->EasyRichEdit->GetCurrentAttributes();
    if (attr.SubSuperScript() != Script) {
        attr.SetSubSuperScript(Script);
        // Choosing one script releases the other's button; choosing the same one again returns to
        // normal.
        FHost->SetActionChecked(Script == ssSubscript ? "SuperText" : "SubText", false);
    } else {
        attr.SetSubSuperScript(ssNormal);
    }
}

void TMain::SubTextExecute() { ScriptCommand(ssSubscript); }
void TMain::SuperTextExecute() { ScriptCommand(ssSuperscript); }

void TMain::IncreaseIndentExecute()
{
    if (auto* form = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false))) {
        TEasyParagraph& para = form->EasyRichEdit->GetCurrentParagraph();
        // Indents move in steps of 50.
        para.SetLeftIndent(para.LeftIndent() + 50);
    }
}

void TMain::DecreaseIndentExecute()
{
    if (auto* form = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false))) {
        TEasyParagraph& para = form->EasyRichEdit->GetCurrentParagraph();
        // Never below 0: 30 becomes 0.
        if (para.LeftIndent() > 0)
            para.SetLeftIndent(std::max(0, para.LeftIndent() - 50));
    }
}

void TMain::ShowFontDialogExecute()
{
    if (ActiveWorkbookForm()) {
        // Filled from the bar; the chosen font goes back to the bar and reaches the cells through
        // the bar's commands, in this order.
        TFontDialogParams p;
        p.Name = FromQString(uiBarFontNameCombo->currentText());
        p.Color = uiBarColorComboFont->SelectedColor();
        p.Size = XlsFontSizeOfText(FromQString(uiBarFontSizeCombo->currentText()));
        p.Bold = FHost->ActionChecked("BoldFont");
        p.Italic = FHost->ActionChecked("ItalicFont");
        p.Underline = FHost->ActionChecked("UnderlineFont");
        p.StrikeOut = FHost->ActionChecked("StrikeoutFont");
        if (!Dialogs().FontDialog(p))
            return;
        ShowBarFont(p.Name, p.Size, p.Color, uiBarColorComboFontBack->SelectedColor());
        FHost->SetActionChecked("BoldFont", p.Bold);
        FHost->SetActionChecked("ItalicFont", p.Italic);
        FHost->SetActionChecked("UnderlineFont", p.Underline);
        FHost->SetActionChecked("StrikeoutFont", p.StrikeOut);
        ChangeFontExecute();
        ChangeFontColorExecute();
        ChangeFontSizeExecute();
        BoldFontExecute();
        ItalicFontExecute();
        UnderlineFontExecute();
        StrikeoutFontExecute();
        return;
    }
    auto* form = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false));
    if (!form)
        return;
    // The dialog starts from the attributes at the caret.
    TEasyEditorAttributes& attr = form->EasyRichEdit->GetCurrentAttributes();
    TFontDialogParams p;
    p.Name = attr.Name();
    p.Color = attr.Color();
    p.Size = attr.Size();
    p.Bold = attr.Style().Contains(TFontStyle::fsBold);
    p.Italic = attr.Style().Contains(TFontStyle::fsItalic);
    p.Underline = attr.Style().Contains(TFontStyle::fsUnderline);
    p.StrikeOut = attr.Style().Contains(TFontStyle::fsStrikeOut);
    if (!Dialogs().FontDialog(p))
        return;
    TFontStyles style;
    if (p.Bold)
        style.Include(TFontStyle::fsBold);
    if (p.Italic)
        style.Include(TFontStyle::fsItalic);
    if (p.Underline)
        style.Include(TFontStyle::fsUnderline);
    if (p.StrikeOut)
        style.Include(TFontStyle::fsStrikeOut);
    // The form's set is replaced, so later style buttons start from the dialog's choice.
    form->FontStyle = style;
    // The whole dialog font as one format request.
    TEasyEditorAttributes& target = form->EasyRichEdit->GetCurrentAttributes();
    {
        TUpdateGuard<TEasyEditorAttributes> update(&target);
        target.SetName(p.Name);
        target.SetColor(p.Color);
        target.SetSize(p.Size);
        target.SetStyle(style);
    }
    // The bar shows the chosen font; the back colour stays as the bar has it.
    ShowBarFont(p.Name, p.Size, p.Color, uiBarColorComboFontBack->SelectedColor());
    FHost->SetActionChecked("BoldFont", p.Bold);
    FHost->SetActionChecked("ItalicFont", p.Italic);
    FHost->SetActionChecked("UnderlineFont", p.Underline);
    FHost->SetActionChecked("StrikeoutFont", p.StrikeOut);
}

void TMain::InsertImageFromFileExecute()
{
    auto* form = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false));
    if (!form)
        return;
    TFileDialogParams p;
    p.Filter = "All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
               "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";
    p.FilterIndex = 1;
    p.FileMustExist = true;
    // The dialog's choice must also be a regular file.
    if (!Dialogs().OpenDialog(p) || !IsRegularFile(p.FileName))
        return;
    form->EasyRichEdit->InsertImageFromFile(p.FileName);
}

// ---- syntax schemes ---------------------------------------------------------------------

void TMain::GetSyntaxParsersExecute()
{
    TIniFile ini(EditorIniName);
    FSavedSchemeName = ini.ReadString("EditorOptions", "SyntaxParser", "");
    // The user's own schemes first: one of the same file name replaces the shipped one.
    FSchemeList = ScanSchemes(UserFolder(TUserFolder::ufData) + "Syntax Schemes/");
    // A shipped scheme is added only when no user scheme has the same file name; the user's
    // schemes stay first.
    for (const TSchemeEntry& e : ScanSchemes(SchemesPath))
        if (std::none_of(FSchemeList.begin(), FSchemeList.end(),
                         [&](const TSchemeEntry& Own) { return Own.FileName == e.FileName; }))
            FSchemeList.push_back(e);
}

void TMain::SetSyntaxParsersExecute()
{
    QComboBox& c = *uiBarComboSyntaxParsers;
    // Signals are blocked so that filling and selecting do not run the change handler.
    const QSignalBlocker block(&c);
    c.clear();
    std::vector<TSchemeEntry> sorted = FSchemeList;
    // The sort is stable and ignores case, so equal names keep the user scheme first.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TSchemeEntry& A, const TSchemeEntry& B) {
        return LowerCase(A.Name) < LowerCase(B.Name);
    });
    for (const TSchemeEntry& e : sorted)
        c.addItem(ToQString(e.Name), FileNameToQString(e.FileName));
    // The saved name is matched without case, then "None", then the first item. An empty combo
    // ends at -1.
    int index = c.findText(ToQString(FSavedSchemeName), Qt::MatchFixedString);
    if (index < 0)
        index = c.findText("None", Qt::MatchFixedString);
    if (index < 0 && c.count() > 0)
        index = 0;
    c.setCurrentIndex(index);
    std::vector<std::string> names;
    for (const TSchemeEntry& e : sorted)
        names.push_back(e.Name);
    // The menu gets the same sorted names, so its indexes match the combo's.
    FSchemeMenu->SetItems(names);
    UpdateMenuTicks();
}

void TMain::ChooseSyntaxParserExecute()
{
    // Only text documents choose a scheme; no extension, or no scheme for it, keeps the combo as
    // it is.
    auto* form = dynamic_cast<TEditorForm*>(ActiveDocumentForm(false));
    if (!form)
        return;
    const std::string ext = LowerFileExt(form->SaveDialog.FileName);
    if (ext.empty())
        return;
    const std::string scheme = SchemeNameForExtension(ext);
    if (scheme.empty())
        return;
    const int index = uiBarComboSyntaxParsers->findText(ToQString(scheme), Qt::MatchFixedString);
    if (index >= 0) {
        // Only the combo moves here; CreateDocument's following call to
        // uiBarComboSyntaxParsersChange loads the scheme.
        const QSignalBlocker block(uiBarComboSyntaxParsers);
        uiBarComboSyntaxParsers->setCurrentIndex(index);
    }
}

void TMain::uiBarComboSyntaxParsersChange()
{
    auto* form = dynamic_cast<TEditorForm*>(ActiveDocumentForm(false));
    QComboBox& c = *uiBarComboSyntaxParsers;
    if (!form || c.count() == 0 || c.currentIndex() < 0)
        return;
    // The file comes from the item's data, not its caption.
    const std::string file = FileNameFromQString(c.currentData().toString());
    form->EasyEditorParser->SetRulesText(LoadFileBytes(ResourceFile("Syntax Schemes/" + file)));
    // The form records which combo index it uses.
    form->ParserTag = c.currentIndex();
    LoadSchemeCompanions(*form, file);
    UpdateMenuTicks();
}

} // namespace pendrel
