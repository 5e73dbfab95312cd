// The main window's whole inventory as designed: every command with its caption and shortcuts,
// every menu and submenu text, the status panels' texts and the open dialog's filter.
#include "AppFixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <set>

namespace pendrel::apptest {
namespace {

using MainInventoryTable = AppFixture;

// One expected command. Name is the key passed to Host().Action. Keys lists the shortcuts in the
// order the action must report them, so an empty Keys means the action must have no shortcut at
// all.
struct TActionRow {
    std::string Name;
    const char* Caption;  // nullptr: the design names none
    std::vector<const char*> Keys;
};

// Builds the whole expected table. The literal rows come first, then loops append 20 bookmark
// rows, 32 spreadsheet commands and 12 border commands. The generated names must match Host's
// action names character for character.
std::vector<TActionRow> DesignActions()
{
    std::vector<TActionRow> rows = {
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
        {"Undo", nullptr, {"Ctrl+Z"}},
        {"Redo", nullptr, {"Ctrl+Shift+Z"}},
        {"Cut", nullptr, {"Ctrl+X"}},
        {"CopyText", nullptr, {"Ctrl+C", "Ctrl+Ins"}},
        {"Paste", nullptr, {"Ctrl+V", "Shift+Ins"}},
        {"Delete", nullptr, {"Ctrl+Del"}},
        {"WordWrap", nullptr, {"Ctrl+W"}},
        {"Find", nullptr, {"Ctrl+F"}},
        {"Replace", nullptr, {"Ctrl+R"}},
        {"FindNextOccurence", "Find &Next", {"F3"}},
        {"FindIncremental", "&Incremental Search", {"Ctrl+Q"}},
        {"GoToLine", "Go To &Line", {"Ctrl+G"}},
        {"FormattingMarks", "Show Formatting &Marks", {}},
        {"PageNormal", "&Normal", {}},
        {"PageBreak", "Page &Break", {}},
        {"PageLayout", "Page &Layout", {}},
        {"GetSyntaxParsers", nullptr, {}},
        {"SetSyntaxParsers", nullptr, {}},
        {"ChooseSyntaxParser", nullptr, {}},
        {"ChangeFont", "&Font", {}},
        {"ChangeFontColor", "&Text Color", {}},
        {"ChangeFontBackColor", "&Background Color", {}},
        {"ChangeFontSize", "Si&ze", {}},
        {"IncreaseFontSize", nullptr, {"Ctrl+]"}},
        {"DecreaseFontSize", nullptr, {"Ctrl+["}},
        {"BoldFont", nullptr, {"Ctrl+B"}},
        {"ItalicFont", nullptr, {"Ctrl+I"}},
        {"UnderlineFont", nullptr, {"Ctrl+U"}},
        {"StrikeoutFont", nullptr, {}},
        {"ShowFontDialog", "F&ont properties ...", {}},
        {"Bullets", nullptr, {"Ctrl+Alt+B"}},
        {"Numbers", nullptr, {"Ctrl+Alt+N"}},
        {"AlignLeft", nullptr, {}},
        {"AlignCenter", nullptr, {}},
        {"AlignRight", nullptr, {}},
        {"AlignJustify", nullptr, {}},
        {"SubText", "Sub Te&xt", {}},
        {"SuperText", "Su&per Text", {}},
        {"IncreaseIndent", nullptr, {}},
        {"DecreaseIndent", nullptr, {}},
        {"InsertImageFromFile", "Ins&ert Image From File", {}},
        {"ClipTextAddToMemory", nullptr, {}},
        {"ClipTextInsertTextToEditor", nullptr, {}},
        {"ClipTextRenameItem", "Rename", {}},
        {"ClipTextDeleteItem", "Delete", {}},
        {"ClipTextAddText", "Add Text", {}},
        {"ClipTextAddGroup", "Add Group", {}},
        {"ClipTextAddChildGroup", "Add Child Group", {}},
        {"ClipTextFullExpand", "Full Expand", {}},
        {"ClipTextFullColapse", "Full Colapse", {}},
        {"ClipTextEditText", "Edit Text", {}},
        {"StyleStandard", nullptr, {}},
        {"StyleEnhanced", nullptr, {}},
        {"StyleUltraFlat", nullptr, {}},
        {"StyleOffice11", nullptr, {}},
        {"StyleWindowsXP", nullptr, {}},
        {"FullMenuReset", nullptr, {}},
        {"ViewFileExplorer", nullptr, {}},
        {"ViewClipText", nullptr, {}},
        {"ViewFormDB", "&Database", {}},
        {"FileTreeOnLeft", nullptr, {}},
        {"FileViewIcons", nullptr, {}},
        {"FileViewSmallIcons", nullptr, {}},
        {"FileViewList", nullptr, {}},
        {"FileViewDetail", nullptr, {}},
        {"FolderUp", "Up One Level", {}},
        {"FolderNew", "Create New Folder", {}},
        {"Options", "&Preferences", {"Ctrl+Shift+O"}},
        {"RegFileTypes", "Associate File &Types", {}},
        {"HelpContents", "&Help contents", {"F1"}},
        {"AboutApplication", "&About", {}},
    };
    // Both bounds are inclusive, so i runs from 0 to 9 and reaches all ten captions. The toggle
    // and goto commands of one digit share a caption: i = 7 yields ToggleBookmark7 and
    // GotoBookmark7, both "Bookmark &7".
    for (int i = 0; i <= 9; ++i) {
        static const char* const captions[] = {"Bookmark &0", "Bookmark &1", "Bookmark &2", "Bookmark &3",
                                               "Bookmark &4", "Bookmark &5", "Bookmark &6", "Bookmark &7",
                                               "Bookmark &8", "Bookmark &9"};
        rows.push_back({"ToggleBookmark" + std::to_string(i), captions[i], {}});
        rows.push_back({"GotoBookmark" + std::to_string(i), captions[i], {}});
    }
    // These 32 commands get no caption of their own, so they are checked only for a non-empty text
    // and for having no shortcut.
    for (const char* n : {"MergeCells", "SplitCells", "SumFunc", "AverageFunc", "CountFunc", "MaxFunc", "MinFunc",
                          "SortAscending", "SortDescending", "FormatCells", "InsertCells", "DeleteCells", "HideCells",
                          "ShowCells", "InsertRows", "DeleteRows", "HideRows", "ShowRows", "InsertColumns",
                          "DeleteColumns", "HideColumns", "ShowColumns", "InsertSheet", "DeleteSheet", "RenameSheet",
                          "AutomaticCalculation", "RecalcFormulas", "ShowFormulas", "ShowGrid", "ShowHeaders",
                          "ShowCaptions", "R1C1ReferenceStyle"})
        rows.push_back({n, nullptr, {}});
    // The bound is inclusive, so this adds twelve rows, Border0 through Border11.
    for (int i = 0; i <= 11; ++i)
        rows.push_back({"Border" + std::to_string(i), nullptr, {}});
    return rows;
}

// Each row needs an existing action, the exact caption where one is given, and exactly the listed
// shortcuts in order. After that, no shortcut may appear on two actions.
TEST_F(MainInventoryTable, EveryCommandWithItsCaptionAndShortcuts)
{
    Start();
    for (const TActionRow& r : DesignActions()) {
        // Tags every failure inside this loop body with the command name, since the checks below
        // print only the compared values.
        SCOPED_TRACE(r.Name);
        QAction* a = Host().Action(r.Name);
        // ASSERT ends the test at the first missing action, because the lines after it would
        // dereference a null pointer.
        ASSERT_NE(a, nullptr);
        if (r.Caption)
            EXPECT_EQ(a->text().toStdString(), r.Caption);
        else
            EXPECT_FALSE(a->text().isEmpty());
        std::vector<std::string> keys, want;
        // Both sides are rendered through PortableText, so table spellings such as "Ctrl+Ins" are
        // compared as Qt parses them rather than as raw strings. The vector comparison also checks
        // count and order: a missing second shortcut or a swapped pair fails.
        for (const QKeySequence& k : a->shortcuts())
            keys.push_back(k.toString(QKeySequence::PortableText).toStdString());
        for (const char* k : r.Keys)
            want.push_back(QKeySequence(k).toString(QKeySequence::PortableText).toStdString());
        EXPECT_EQ(keys, want);
    }
    // A shortcut belongs to one command only.
    std::set<std::string> seen;
    // Walks every name Host reports, not only the table rows, so a clash involving a command
    // absent from the design still fails. set::insert returns false in .second when the string is
    // already present.
    for (const std::string& name : Host().ActionNames())
        for (const QKeySequence& k : Host().Action(name)->shortcuts())
            EXPECT_TRUE(seen.insert(k.toString(QKeySequence::PortableText).toStdString()).second)
                << name << " " << k.toString().toStdString();
}

// Looks up each submenu by object name and checks its title. It then checks the Options entries,
// the first line of the Windows menu, and the top-level order of the menu bar.
TEST_F(MainInventoryTable, EveryMenuAndSubmenuText)
{
    Start();
    struct TMenuRow {
        const char* Name;
        const char* Text;
    } const rows[] = {
        {"uiBarSubItemFile", "&File"},
        {"uiBarSubItemImport", "&Import"},
        {"uiBarSubItemRecentFiles", "&Recent Files"},
        {"uiBarSubItemEdit", "&Edit"},
        {"uiBarSubItemSyntaxParser", "Syntax Parser"},
        {"uiBarSubItemRTFEdit", "&RTF Edit"},
        {"uiBarSubItemXLSEdit", "X&LS Edit"},
        {"uiBarSubItemSummary", "&Summary"},
        {"uiBarSubItemBorders", "&Borders"},
        {"uiBarSubItemCells", "Cells"},
        {"uiBarSubItemRows", "Rows"},
        {"uiBarSubItemColumns", "Columns"},
        {"uiBarSubItemSheets", "Sheets"},
        {"uiBarSubItemSearch", "&Search"},
        {"uiBarSubItemToggleBookmarks", "&Toggle Bookmarks (Ctrl+Shift+#)"},
        {"uiBarSubItemGotoBookmarks", "&Goto Bookmarks (Ctrl+#)"},
        {"uiBarSubItemView", "&View"},
        {"uiBarSubItemStyle", "&Style"},
        {"uiBarSubItemPageType", "&Page type"},
        {"uiBarSubItemToolbars", "&Toolbars"},
        {"uiBarSubItemViewWindows", "&Windows"},
        {"uiBarSubItemOptions", "&Options"},
        {"uiBarSubItemWindows", "&Windows"},
        {"uiBarSubItemHelp", "&Help"},
    };
    // uiBarSubItemViewWindows and uiBarSubItemWindows are two distinct menus that both carry
    // "&Windows". The ASSERT stops the test at the first missing menu, before title() is called on
    // null.
    for (const TMenuRow& r : rows) {
        SCOPED_TRACE(r.Name);
        QMenu* m = Host().Menu(r.Name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->title().toStdString(), r.Text);
    }
    // The check items of the Options menu and the Windows menu's caption line.
    std::vector<std::string> options;
    // Separators are skipped so only captions count. The seven expected strings must appear in
    // exactly this menu order.
    for (QAction* a : Host().Menu("uiBarSubItemOptions")->actions())
        if (!a->isSeparator())
            options.push_back(a->text().toStdString());
    EXPECT_EQ(options, (std::vector<std::string>{"&Start with new Text file", "Start with new &RTF file",
                                                 "Start with new &XLS file", "&Preferences", "XLS Options",
                                                 "Disable Inaccessible Toolbar Items",
                                                 "Hide Inaccessible Toolbar Items"}));
    // Only the first entry is checked. first() on an empty action list is undefined, so this
    // relies on the menu having at least one item.
    EXPECT_EQ(Host().Menu("uiBarSubItemWindows")->actions().first()->text().toStdString(), "List of Current Windows");
    // The top-level order of the main menu.
    std::vector<std::string> top;
    // The expected bar is built from the submenus' own titles rather than literals. The titles
    // were already checked above, so this comparison tests only membership and order.
    for (const char* n : {"uiBarSubItemFile", "uiBarSubItemEdit", "uiBarSubItemRTFEdit", "uiBarSubItemXLSEdit",
                          "uiBarSubItemSearch", "uiBarSubItemView", "uiBarSubItemOptions", "uiBarSubItemWindows",
                          "uiBarSubItemHelp"})
        top.push_back(Host().Menu(n)->title().toStdString());
    std::vector<std::string> bar;
    // A submenu's entry in the menu bar carries the menu's title as its text. Any extra or
    // reordered top-level entry therefore makes the vectors differ.
    for (QAction* a : Main->menuBar()->actions())
        bar.push_back(a->text().toStdString());
    EXPECT_EQ(bar, top);
}

// Panels 2 to 4 are read only after NewFile, since their texts are checked against an open
// document.
TEST_F(MainInventoryTable, StatusPanelsAndTheOpenDialogFilter)
{
    Start();
    // ASSERT because the checks below index panels up to 5, which needs six panels.
    ASSERT_EQ(Host().StatusPanelCount(), 6);
    EXPECT_EQ(Main->StatusText(0), "Ready");
    EXPECT_EQ(Main->StatusText(1), "Not connected");
    EXPECT_EQ(Host().StatusPanel(1)->width() >= 250, true);
    EXPECT_EQ(Main->StatusText(5), "INS");
    // A fresh document is expected to report caret 1 : 1, unmodified and writable.
    Host().Execute("NewFile");
    EXPECT_EQ(Main->StatusText(3), "Not modified");
    EXPECT_EQ(Main->StatusText(4), "Writable");
    EXPECT_EQ(Main->StatusText(2), "1 : 1");

    // Scripts the next open dialog to be cancelled, so Open loads nothing and leaves only its
    // recorded call to inspect.
    Dialogs().Cancel(TDialogKind::dkOpenDialog);
    Host().Execute("Open");
    // ASSERT on the kind before reading File fields, so a call of another kind ends the test
    // instead of comparing unrelated data.
    ASSERT_EQ(Dialogs().Calls().back().Kind, TDialogKind::dkOpenDialog);
    // The filter is a pipe-separated list of description and pattern pairs, nine pairs here. Only
    // the HTML pair joins two patterns, with a semicolon.
    EXPECT_EQ(Dialogs().Calls().back().File.Filter,
              "All files (*.*)|*.*|TEXT files (*.txt)|*.txt|RTF files (*.rtf)|*.rtf|XLS files (*.xls)|*.xls|"
              "PASCAL files (*.pas)|*.pas|C files (*.c)|*.c|Java files (*.java)|*.java|"
              "HTML files (*.html,*.htm)|*.html;*.htm|SQL files (*.sql)|*.sql");
    // FilterIndex 1 selects the first pair, "All files".
    EXPECT_EQ(Dialogs().Calls().back().File.FilterIndex, 1);
}

TEST_F(MainInventoryTable, ThePictureDialogFilter)
{
    Start();
    // The picture dialog is reached from a rich-text document, so one is created first.
    Host().Execute("NewRTFFile");
    Dialogs().Cancel(TDialogKind::dkOpenDialog);
    Host().Execute("InsertImageFromFile");
    // Checked before back(), because back() on an empty vector is undefined.
    ASSERT_FALSE(Dialogs().Calls().empty());
    ASSERT_EQ(Dialogs().Calls().back().Kind, TDialogKind::dkOpenDialog);
    // Five pairs: the first combines all four patterns, the others list one each.
    EXPECT_EQ(Dialogs().Calls().back().File.Filter,
              "All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
              "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
    EXPECT_EQ(Dialogs().Calls().back().File.FilterIndex, 1);
}

} // namespace
} // namespace pendrel::apptest
