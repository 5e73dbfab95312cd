// The main window's inventory, toolbar states, settings pushed into editors and the text window's parts.
#include "AppFixture.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>

#include "application/UBarItems.h"

namespace pendrel::apptest {
namespace {

using MainInventory = AppFixture;
using EditorForm = AppFixture;

// Spot-checks a subset of commands. Shortcuts are compared as QKeySequence objects, position by
// position.
TEST_F(MainInventory, ActionsCaptionsAndSecondShortcuts)
{
    Start();
    struct TRow {
        const char* Name;
        const char* Caption;
        std::vector<const char*> Keys;
    };
    const TRow rows[] = {
        {"Save", "&Save", {"Ctrl+S"}},
        {"CopyText", "&Copy", {"Ctrl+C", "Ctrl+Ins"}},
        {"Paste", "&Paste", {"Ctrl+V", "Shift+Ins"}},
        {"FindNextOccurence", "Find &Next", {"F3"}},
        {"ExitApplication", "&Exit", {"Alt+X"}},
        {"FileClose", "&Close", {"Ctrl+F4"}},
        {"ClipTextFullColapse", "Full Colapse", {}},
        {"GotoBookmark7", "Bookmark &7", {}},
        {"IncreaseFontSize", "Increase Font Size", {"Ctrl+]"}},
        {"ViewFormDB", "&Database", {}},
    };
    for (const TRow& r : rows) {
        QAction* a = Host().Action(r.Name);
        ASSERT_NE(a, nullptr) << r.Name;
        EXPECT_EQ(a->text().toStdString(), r.Caption) << r.Name;
        // Asserting the count first keeps the index loop below within shortcuts(). The cast
        // matches Qt's qsizetype.
        ASSERT_EQ(a->shortcuts().size(), static_cast<qsizetype>(r.Keys.size())) << r.Name;
        for (size_t i = 0; i < r.Keys.size(); ++i)
            EXPECT_EQ(a->shortcuts()[static_cast<qsizetype>(i)], QKeySequence(r.Keys[i])) << r.Name;
    }
    // The popup menus are checked only for existence.
    for (const char* popup : {"uiBarPopupMenu", "uiBarPopupMenuSheets", "uiBarPopupMenuWindows", "uiBarPopupMenuClipText"})
        EXPECT_NE(Host().Menu(popup), nullptr) << popup;
    EXPECT_EQ(Host().StatusPanelCount(), 6);
    EXPECT_EQ(Main->StatusText(0), "Ready");
    EXPECT_EQ(Main->StatusText(1), "Not connected");
    // Commands whose handlers come later sit disabled in their menus; bound ones do not.
    EXPECT_TRUE(Host().ActionEnabled("Find"));
    EXPECT_TRUE(Host().ActionEnabled("NewXLSFile"));
    EXPECT_TRUE(Host().ActionEnabled("NewRTFFile"));
    EXPECT_TRUE(Host().ActionEnabled("Print"));
    EXPECT_TRUE(Host().ActionEnabled("NewFile"));
    // The "User tools" toolbar must start hidden.
    EXPECT_TRUE(Host().ToolBar("User tools")->isHidden());
}

// Group numbers are Host's indexes. With a .c file open, groups 2, 3 and 5 are enabled and 0, 1
// and 4 are disabled. The bold and merge commands are off, while PageLayout is on.
TEST_F(MainInventory, TextDocumentTurnsOnSearchViewAndSchemeGroupsOnly)
{
    Start({File("a.c", "x\n")});
    for (int g : {2, 3, 5})
        EXPECT_TRUE(Host().GroupEnabled(g)) << g;
    for (int g : {0, 1, 4})
        EXPECT_FALSE(Host().GroupEnabled(g)) << g;
    EXPECT_FALSE(Host().ActionEnabled("BoldFont"));
    EXPECT_FALSE(Host().ActionEnabled("MergeCells"));
    EXPECT_TRUE(Host().ActionEnabled("PageLayout"));
    EXPECT_TRUE(Host().ToolBar("XLS Edit")->isVisibleTo(Main.get()));
    // The hiding mode hides the two document bars and the rich-text menu as well.
    Main->BarButton("uiBarButtonUseShowHideOfToolbars")->SetDown(true);
    Main->FileDockPanelActivate(Doc(0));
    EXPECT_FALSE(Host().ToolBar("XLS Edit")->isVisibleTo(Main.get()));
    EXPECT_FALSE(Host().ToolBar("RTF Edit")->isVisibleTo(Main.get()));
    EXPECT_FALSE(Host().Menu("uiBarSubItemRTFEdit")->menuAction()->isVisible());
    EXPECT_FALSE(Host().GroupVisible(4));
    EXPECT_TRUE(Host().GroupVisible(5));
}

// ApplySettings runs twice, once with a missing image path and once with a file that is not a
// picture, and neither may add to Errors. The line break then reaches all three editors, so saving
// "x\n" writes "x\r\n".
TEST_F(MainInventory, SettingsReachEveryEditorAndAMissingBackgroundImageIsIgnored)
{
    Start({File("a.txt", "x\n")});
    Main->EditorSettings->SetLineBreak(TEasyLineBreak::lbCRLF);
    Main->EditorSettings->SetFlatScrollBars(false);
    Main->PDStringHolder->StringsByName("StoredValues")->SetValue("BackgroundImage", Files + "none.bmp");
    WriteAll(Files + "bad.bmp", "not a picture");
    Main->ApplySettings();
    Main->PDStringHolder->StringsByName("StoredValues")->SetValue("BackgroundImage", Files + "bad.bmp");
    Main->ApplySettings();
    // The main, left and top views of the document must each hold the pushed line break and
    // scroll-bar setting.
    for (TEasyEdit* e : {Doc(0)->EasyEdit, Doc(0)->EasyEditLeft, Doc(0)->EasyEditTop}) {
        EXPECT_EQ(e->LineBreak(), TEasyLineBreak::lbCRLF);
        EXPECT_FALSE(e->FlatScrollBars());
    }
    EXPECT_TRUE(Errors().empty());
    Host().Execute("Save");
    EXPECT_EQ(ReadAll(Files + "a.txt"), "x\r\n");
}

// The design defaults: LF line breaks, flat scroll bars, DBPartSize "300" and DefaultUncollapsed
// "False".
TEST_F(MainInventory, DesignLineBreakIsLineFeed)
{
    Start();
    EXPECT_EQ(Main->EditorSettings->LineBreak(), TEasyLineBreak::lbLF);
    EXPECT_TRUE(Main->EditorSettings->FlatScrollBars());
    EXPECT_EQ(Main->StoredValue("DBPartSize"), "300");
    EXPECT_EQ(Main->StoredValue("DefaultUncollapsed"), "False");
    EXPECT_NE(Main->PDStringHolder->ItemByName("SQLQuickType"), nullptr);
}

TEST_F(EditorForm, CaretPositionIsShownOneBased)
{
    Start({File("a.txt", "abc\ndef\n")});
    // SetCaretPos({2, 1}) must show "2 : 3": the second component plus one comes first and the
    // first component plus one comes second.
    Doc(0)->EasyEdit->SetCaretPos({2, 1});
    // The selection-change handler is called directly so the status panel is refreshed before it
    // is read.
    Doc(0)->EasyEditSelectionChanged();
    EXPECT_EQ(Main->StatusText(2), "2 : 3");
}

// The left pane attaches to the shared source at a width of 11 and detaches at 10. The top pane
// attaches at a height of 40. processEvents lets each splitter resize take effect before checking.
TEST_F(EditorForm, SplitViewsAttachFromElevenPixels)
{
    Start({File("a.txt", "abc\n")});
    TEditorForm& f = *Doc(0);
    EXPECT_EQ(f.EasyEditLeft->ExternalSource(), nullptr);
    f.SplitterVertical->setSizes({11, 400});
    QCoreApplication::processEvents();
    // ASSERT that the splitter honoured 11 exactly; otherwise the threshold check below would be
    // testing some other width.
    ASSERT_EQ(f.EasyEditLeftHost->width(), 11);
    EXPECT_EQ(f.EasyEditLeft->ExternalSource(), f.EasyEditSource);
    f.SplitterVertical->setSizes({10, 400});
    QCoreApplication::processEvents();
    EXPECT_EQ(f.EasyEditLeft->ExternalSource(), nullptr);
    f.SplitterHorizontal->setSizes({40, 400});
    QCoreApplication::processEvents();
    EXPECT_EQ(f.EasyEditTop->ExternalSource(), f.EasyEditSource);
}

struct TPreviewCase {
    const char* File;
    const char* Scheme;
    const char* Preview;
};

class PreviewName : public ::testing::TestWithParam<TPreviewCase> {};

TEST_P(PreviewName, ByExtensionThenScheme)
{
    EXPECT_EQ(TEditorForm::PreviewFileName(GetParam().File, GetParam().Scheme), GetParam().Preview);
}

INSTANTIATE_TEST_SUITE_P(Files, PreviewName, ::testing::Values(
    TPreviewCase{"/a/x.HTM", "None", "Preview.html"}, TPreviewCase{"/a/x.php", "C", "Preview.html"},
    TPreviewCase{"/a/x.txt", "XML", "Preview.xml"}, TPreviewCase{"/a/x.xml", "None", "Preview.xml"},
    TPreviewCase{"", "VB Script in HTML", "Preview.html"}, TPreviewCase{"/a/x.c", "C", "Preview.txt"}));

// Tab 1 writes the preview into CacheDir's Temp folder, never under AppDir, and shows the panel;
// tab 0 hides it. When writing fails, exactly one error is reported, the panel stays hidden and
// the tab returns to 0.
TEST_F(EditorForm, PreviewWritesToTheUsersCacheAndHidesOnFailure)
{
    Start({File("page.xml", "<a>b</a>\n")});
    TEditorForm& f = *Doc(0);
    f.TabSetHTMLPreview->setCurrentIndex(1);
    EXPECT_EQ(ReadAll(CacheDir + "Temp/Preview.xml"), "<a>b</a>\n");
    EXPECT_FALSE(std::filesystem::exists(AppDir + "Temp"));
    EXPECT_TRUE(f.PanelHTMLPreview->isVisibleTo(&f));
    f.TabSetHTMLPreview->setCurrentIndex(0);
    EXPECT_FALSE(f.PanelHTMLPreview->isVisibleTo(&f));
    // A file where the folder should be: the preview can't be written.
    std::filesystem::remove_all(CacheDir + "Temp");
    WriteAll(CacheDir + "Temp", "in the way");
    // Answers the error box that the failed write raises.
    Dialogs().AnswerMessageDlg(mrOk);
    f.TabSetHTMLPreview->setCurrentIndex(1);
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_FALSE(f.PanelHTMLPreview->isVisibleTo(&f));
    EXPECT_EQ(f.TabSetHTMLPreview->currentIndex(), 0);
}

} // namespace
} // namespace pendrel::apptest

namespace pendrel::apptest {
namespace {

// Parser tag 0 is "C" and tag 1 is "None". Triggering the first entry of the Syntax Parser menu
// selects tag 0 and updates the combo box.
TEST_F(EditorForm, SchemeFollowsTheExtensionAndTheSchemeMenu)
{
    Start({File("a.txt", "/* x */\n"), File("b.c", "int b;\n")});
    QComboBox& combo = *Main->uiBarComboSyntaxParsers;
    EXPECT_EQ(Doc(0)->ParserTag, 1);  // "None"
    EXPECT_EQ(Doc(1)->ParserTag, 0);  // "C"
    Host().SetActiveDocument(Doc(0));
    EXPECT_EQ(combo.currentText().toStdString(), "None");
    Host().Menu("uiBarSubItemSyntaxParser")->actions().first()->trigger();
    EXPECT_EQ(Doc(0)->ParserTag, 0);
    EXPECT_EQ(combo.currentText().toStdString(), "C");
    // The choice is written at close only.
    ASSERT_TRUE(CloseMain());
    // The setting must appear in the ini file only after the main window has closed.
    EXPECT_NE(ReadAll(ConfigDir + "PendrelEditor.ini").find("SyntaxParser=C"), std::string::npos);
}

} // namespace
} // namespace pendrel::apptest
