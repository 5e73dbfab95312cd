// The file explorer, the view commands, the bar styles, the full menu reset and help.
#include <QDockWidget>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QListView>
#include <QSplitter>
#include <QThread>
#include <QTreeView>

#include "AppFixture.h"
#include "application/panels/UFileExplorer.h"
#include "application/UBarItems.h"

namespace pendrel::apptest {
namespace {

// Installs a headless shell after the app fixture starts, so tests can see which URLs would have
// been opened outside the editor. FShell does not own the shell and stays valid until TearDown.
class Explorer : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Ownership moves to the shell service; FShell keeps only a raw pointer to it.
        auto shell = std::make_unique<THeadlessShell>();
        FShell = shell.get();
        SetShellService(std::move(shell));
    }
    void TearDown() override
    {
        // The app fixture is torn down first, so the shell service is still set while the
        // application closes.
        AppFixture::TearDown();
        SetShellService(nullptr);
    }
    TFileExplorer& X() { return *Main->FileExplorer; }
    // Waits until the list shows Name in its folder; returns its index.
    QModelIndex WaitFor(const std::string& Name)
    {
        // Assumes the list's model is a QFileSystemModel.
        auto* model = static_cast<QFileSystemModel*>(X().RzShellList->model());
        QModelIndex index;
        // The model fills asynchronously, so this polls up to 200 times at 10 ms each (about 2 s),
        // processing events each time. It returns an invalid index if Name never appears.
        for (int i = 0; i < 200 && !index.isValid(); ++i) {
            QThread::msleep(10);
            QCoreApplication::processEvents();
            const QModelIndex candidate = model->index(QString::fromStdString(X().Folder() + "/" + Name));
            // The parent check requires the entry to be shown in the list's current folder, not
            // merely known to the model.
            if (candidate.isValid() && candidate.parent() == X().RzShellList->rootIndex())
                index = candidate;
        }
        return index;
    }
    // Sets both the current index and the selection, because Enter with an empty selection does
    // nothing.
    void Select(const QModelIndex& Index)
    {
        X().RzShellList->setCurrentIndex(Index);
        X().RzShellList->selectionModel()->select(Index, QItemSelectionModel::ClearAndSelect);
    }
    THeadlessShell* FShell = nullptr;
};

TEST_F(Explorer, EnterOrDoubleClickOpensFilesHereAndFoldersInTheList)
{
    std::filesystem::create_directories(Files + "sub");
    File("a.txt", "hello");
    Start();
    // Files ends with a separator, which is stripped here. Folder() returns paths without it,
    // which is why the FolderUp check adds "/".
    X().SetFolder(Files.substr(0, Files.size() - 1));
    const QModelIndex file = WaitFor("a.txt");
    ASSERT_TRUE(file.isValid());
    // Enter with nothing selected does nothing.
    X().RzShellList->selectionModel()->clear();
    Type(X().RzShellList, Qt::Key_Return);
    EXPECT_EQ(Host().DocumentCount(), 0);
    Select(file);
    Type(X().RzShellList, Qt::Key_Return);
    ASSERT_EQ(Host().DocumentCount(), 1);
    EXPECT_EQ(Active()->EasyEdit->Lines()[0], "hello");
    // The file opens in the editor, so no URL reaches the shell.
    EXPECT_TRUE(FShell->OpenedUrls.empty());  // never another program
    const QModelIndex sub = WaitFor("sub");
    ASSERT_TRUE(sub.isValid());
    Select(sub);
    // Opening a selected folder moves the list into it instead of opening a document.
    X().OpenSelected();
    EXPECT_EQ(X().Folder(), Files + "sub");
    Host().Execute("FolderUp");
    EXPECT_EQ(X().Folder() + "/", Files);
}

TEST_F(Explorer, NewFoldersAreNumbered)
{
    Start();
    X().SetFolder(Files.substr(0, Files.size() - 1));
    Host().Execute("FolderNew");
    Host().Execute("FolderNew");
    EXPECT_TRUE(std::filesystem::is_directory(Files + "New Folder"));
    // The second folder, whose name would clash, gets the suffix " (2)".
    EXPECT_TRUE(std::filesystem::is_directory(Files + "New Folder (2)"));
}

TEST_F(Explorer, TreePlaceAndViewFollowTheButtonsAndAreStored)
{
    Start();
    auto* splitter = qobject_cast<QSplitter*>(X().RzShellTree->parentWidget());
    ASSERT_NE(splitter, nullptr);
    // A vertical splitter places the tree above the list.
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);  // top at design
    EXPECT_EQ(X().ViewStyle(), TFileViewStyle::vsSmallIcon);
    EXPECT_TRUE(Main->BarButton("uiBarButtonFileViewSmallIcons")->Down());
    // Triggering an action updates both the layout and the matching bar buttons.
    Host().Action("FileTreeOnLeft")->trigger();
    EXPECT_EQ(splitter->orientation(), Qt::Horizontal);
    Host().Action("FileViewDetail")->trigger();
    EXPECT_EQ(X().ViewStyle(), TFileViewStyle::vsReport);
    EXPECT_FALSE(Main->BarButton("uiBarButtonFileViewSmallIcons")->Down());
    ASSERT_TRUE(CloseMain());
    // After the restart, the orientation, the view style and the button state are restored from
    // storage.
    Restart();
    auto* again = qobject_cast<QSplitter*>(X().RzShellTree->parentWidget());
    EXPECT_EQ(again->orientation(), Qt::Horizontal);
    EXPECT_TRUE(Main->BarButton("uiBarButtonFileViewDetails")->Down());
    EXPECT_EQ(X().ViewStyle(), TFileViewStyle::vsReport);
}

TEST_F(Explorer, StylesSetTheThreeLooksAndAreStored)
{
    Start();
    // The style sheet of the starting Office look, kept so the XP switch can be shown to change
    // it.
    const QString office = Main->styleSheet();
    Host().Action("StyleWindowsXP")->trigger();
    EXPECT_EQ(Main->uiBarManager->Style, TuiBarManagerStyle::bmsXP);
    EXPECT_EQ(Main->uiStatusBar->PaintStyle, TuiStatusBarPaintStyle::stpsXP);
    EXPECT_EQ(Main->uiDockingManager->ViewStyle, TuiDockingViewStyle::vsXP);
    EXPECT_NE(Main->styleSheet(), office);
    Host().Action("StyleEnhanced")->trigger();
    EXPECT_EQ(Main->uiStatusBar->PaintStyle, TuiStatusBarPaintStyle::stpsFlat);
    EXPECT_EQ(Main->uiDockingManager->ViewStyle, TuiDockingViewStyle::vsNET);
    ASSERT_TRUE(CloseMain());
    Restart();
    EXPECT_EQ(Main->uiBarManager->Style, TuiBarManagerStyle::bmsEnhanced);
    EXPECT_TRUE(Main->BarButton("uiBarButtonStyleEnhanced")->Down());
    EXPECT_FALSE(Main->BarButton("uiBarButtonStyleOffice11")->Down());
}

TEST_F(Explorer, ViewCommandsFollowThePanels)
{
    Start();
    QDockWidget* clip = Host().Dock("uiDockPanelClipText");
    EXPECT_TRUE(Main->BarButton("uiBarButtonViewClipText")->Down());
    Host().Action("ViewClipText")->trigger();
    EXPECT_TRUE(clip->isHidden());
    EXPECT_FALSE(Main->BarButton("uiBarButtonViewClipText")->Down());
    Host().Action("ViewClipText")->trigger();
    EXPECT_FALSE(clip->isHidden());
    // The panel's own close button releases the view button.
    clip->close();
    EXPECT_FALSE(Main->BarButton("uiBarButtonViewClipText")->Down());
    // The full reset asks first, then puts bars and panels back.
    Dialogs().AnswerMessageDlg(mrNo);
    Host().Execute("FullMenuReset");
    EXPECT_EQ(Dialogs().LastCall().Text, "Are you sure to reset all toolbars ?");
    EXPECT_TRUE(clip->isHidden());
    Dialogs().AnswerMessageDlg(mrYes);
    Host().Execute("FullMenuReset");
    EXPECT_FALSE(clip->isHidden());
    EXPECT_TRUE(Main->BarButton("uiBarButtonViewClipText")->Down());
}

TEST_F(Explorer, HelpOpensOurPageOnlyWhenItIsThere)
{
    Start();
    // Without a help file, HelpContents does nothing: no URL is opened and no dialog is shown.
    Host().Execute("HelpContents");
    EXPECT_TRUE(FShell->OpenedUrls.empty());
    EXPECT_TRUE(Dialogs().Calls().empty());
    std::filesystem::create_directories(AppDir + "Help");
    WriteAll(AppDir + "Help/Pendrel Editor.html", "<html></html>");
    Host().Execute("HelpContents");
    ASSERT_EQ(FShell->OpenedUrls.size(), 1u);
    EXPECT_EQ(FShell->OpenedUrls[0].rfind("file://", 0), 0u);
    EXPECT_NE(FShell->OpenedUrls[0].find("Pendrel%20Editor.html"), std::string::npos);
}

} // namespace
} // namespace pendrel::apptest
