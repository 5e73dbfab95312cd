// The main window's toolkit: actions and groups, menus and lists, document tabs, status panels, layout.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/Guard.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtMainWindowHost.h"

namespace pendrel {
namespace {

// The window owns the host, which is created on it and kept as a raw pointer. The handler collects
// every routed exception message into Errors, and TearDown clears it before the window and host
// are destroyed.
class MainWindowHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        FWindow = std::make_unique<QMainWindow>();
        FHost = new TMainWindowHost(*FWindow);
        SetApplicationExceptionHandler([this](const std::exception& E) { Errors.push_back(E.what()); });
    }
    void TearDown() override
    {
        SetApplicationExceptionHandler({});
        FWindow.reset();
    }
    TMainWindowHost& Host() { return *FHost; }
    QMainWindow& Window() { return *FWindow; }

    std::vector<std::string> Errors;

private:
    std::unique_ptr<QMainWindow> FWindow;
    TMainWindowHost* FHost = nullptr;  // owned by the window
};

// An action is enabled only when it has a handler, its own flag is on and its group is on; the
// other four rows each lack one of these.
TEST_F(MainWindowHost, ActionIsEnabledWithHandlerOwnFlagAndGroup)
{
    struct Case {
        bool Handler, Own, Group, Enabled;
    };
    const Case cases[] = {
        {false, true, true, false}, {true, true, true, true},   {true, false, true, false},
        {true, true, false, false}, {false, false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Action" + std::to_string(n++);
        Host().AddAction(name, "&Do", {}, 5);
        if (c.Handler)
            Host().SetOnExecute(name, [] {});
        Host().SetActionEnabled(name, c.Own);
        Host().SetGroupEnabled(5, c.Group);
        EXPECT_EQ(Host().ActionEnabled(name), c.Enabled) << name;
        EXPECT_EQ(Host().Action(name)->isEnabled(), c.Enabled) << name;
        // Group 5 is switched back on so the next case starts from an enabled group.
        Host().SetGroupEnabled(5, true);
    }
}

TEST_F(MainWindowHost, GroupSwitchesItsActionsAndWidgetsTogether)
{
    Host().AddAction("Find", "&Find", {"Ctrl+F"}, 2);
    Host().AddAction("Replace", "&Replace", {"Ctrl+R"}, 2);
    Host().AddAction("Save", "&Save", {"Ctrl+S"});
    for (const char* name : {"Find", "Replace", "Save"})
        Host().SetOnExecute(name, [] {});
    auto* combo = new QComboBox(&Window());
    // Widgets join groups too: turning group 5 off disables the combo box.
    Host().AddToGroup(5, combo);

    Host().SetGroupEnabled(2, false);
    EXPECT_FALSE(Host().ActionEnabled("Find"));
    EXPECT_FALSE(Host().ActionEnabled("Replace"));
    EXPECT_TRUE(Host().ActionEnabled("Save"));
    EXPECT_FALSE(Host().GroupEnabled(2));
    // A group that was never set reports enabled.
    EXPECT_TRUE(Host().GroupEnabled(7));  // never touched: on

    Host().SetGroupEnabled(5, false);
    EXPECT_FALSE(combo->isEnabled());
    Host().SetGroupVisible(2, false);
    EXPECT_FALSE(Host().Action("Find")->isVisible());
    Host().SetGroupVisible(2, true);
    Host().SetGroupEnabled(2, true);
    EXPECT_TRUE(Host().ActionEnabled("Find"));
    EXPECT_TRUE(Host().Action("Find")->isVisible());
    Host().Action("Save")->setVisible(false);  // hidden by the program, not by a group
    Host().SetActionEnabled("Save", true);
    // SetActionEnabled does not show an action that the program itself hid.
    EXPECT_FALSE(Host().Action("Save")->isVisible());
    EXPECT_EQ(Host().ActionGroup("Find"), 2);
    // An action added without a group reports group -1.
    EXPECT_EQ(Host().ActionGroup("Save"), -1);
}

TEST_F(MainWindowHost, ShortcutListsAreReadInPortableText)
{
    Host().AddAction("CopyText", "&Copy", {"Ctrl+C", "Ctrl+Ins"});
    Host().AddAction("Paste", "&Paste", {"Ctrl+V", "Shift+Ins"});
    Host().AddAction("Redo", "&Redo", {"Ctrl+Shift+Z"});
    Host().AddAction("IncreaseFontSize", "Grow", {"Ctrl+]"});
    Host().AddAction("FindNextOccurence", "Find &Next", {"F3"});
    Host().AddAction("Delete", "&Delete", {"Ctrl+Del"});
    // Shortcut text is parsed in portable form, so "Ctrl+Ins" becomes Ctrl plus Insert; every
    // listed shortcut is kept in order.
    EXPECT_EQ(Host().Action("CopyText")->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}));
    EXPECT_EQ(Host().Action("Paste")->shortcuts().value(1), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    EXPECT_EQ(Host().Action("Redo")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(Host().Action("IncreaseFontSize")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    EXPECT_EQ(Host().Action("FindNextOccurence")->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(Host().Action("Delete")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    EXPECT_EQ(Host().Action("FindNextOccurence")->text(), "Find &Next");
    EXPECT_EQ(Host().Action("Paste")->objectName(), "Paste");
    // Actions are added to the window itself, and ActionNames lists them in the order they were
    // added.
    EXPECT_TRUE(Window().actions().contains(Host().Action("Paste")));
    EXPECT_EQ(Host().ActionNames(), (std::vector<std::string>{"CopyText", "Paste", "Redo", "IncreaseFontSize",
                                                              "FindNextOccurence", "Delete"}));
}

TEST_F(MainWindowHost, BadNamesAndShortcutsAreRefused)
{
    Host().AddAction("Save", "&Save");
    // Repeated or empty names, unknown key names and multi-chord shortcuts throw, and a refused
    // action is not registered.
    EXPECT_THROW(Host().AddAction("Save", "again"), Exception);
    EXPECT_THROW(Host().AddAction("", "nameless"), Exception);
    EXPECT_THROW(Host().AddAction("Bad", "x", {"Ctrl+Nothing"}), Exception);
    EXPECT_THROW(Host().AddAction("Two", "x", {"Ctrl+K, Ctrl+D"}), Exception);
    EXPECT_THROW(Host().SetOnExecute("Unknown", [] {}), Exception);
    EXPECT_EQ(Host().Action("Unknown"), nullptr);
    EXPECT_EQ(Host().Action("Bad"), nullptr);
}

TEST_F(MainWindowHost, ExecuteRunsTheHandlerThroughTheGuard)
{
    std::vector<std::string> ran;
    Host().AddAction("Save", "&Save", {"Ctrl+S"});
    Host().AddAction("Open", "&Open", {"Ctrl+O"});
    Host().AddAction("Close", "&Close");
    // Execute returns false when there is no handler or the action is disabled, and true once the
    // handler has run, even if it threw.
    EXPECT_FALSE(Host().Execute("Save"));  // no handler yet
    Host().SetOnExecute("Save", [&] { ran.push_back("Save"); });
    Host().SetOnExecute("Open", [&] {
        ran.push_back("Open");
        throw EFOpenError("Cannot open file");
    });
    Host().SetOnExecute("Close", [&] {
        ran.push_back("Close");
        throw EAbort();
    });
    EXPECT_TRUE(Host().Execute("Save"));
    EXPECT_TRUE(Host().Execute("Open"));
    EXPECT_TRUE(Host().Execute("Close"));
    Host().SetActionEnabled("Save", false);
    EXPECT_FALSE(Host().Execute("Save"));
    EXPECT_EQ(ran, (std::vector<std::string>{"Save", "Open", "Close"}));
    // EFOpenError reaches the handler with its message, while EAbort is dropped without a message.
    EXPECT_EQ(Errors, std::vector<std::string>{"Cannot open file"});  // the abort stays silent
}

TEST_F(MainWindowHost, TagsAndCheckedStateBelongToTheAction)
{
    Host().AddAction("Save", "&Save");
    Host().AddAction("WordWrap", "Word &Wrap");
    EXPECT_EQ(Host().ActionTag("Save"), 0);
    Host().SetActionTag("Save", 100);
    EXPECT_EQ(Host().ActionTag("Save"), 100);
    EXPECT_FALSE(Host().ActionChecked("WordWrap"));
    Host().SetActionChecked("WordWrap", true);
    EXPECT_TRUE(Host().ActionChecked("WordWrap"));
    // Setting the checked state also makes the action checkable.
    EXPECT_TRUE(Host().Action("WordWrap")->isCheckable());
}

TEST_F(MainWindowHost, MenusToolbarsAndDocksAreNamed)
{
    QMenu* file = Host().AddMenu("File", "&File");
    QMenu* recent = Host().AddMenu("RecentFiles", "&Recent Files", file);
    QToolBar* bar = Host().AddToolBar("Toolbar", "File");
    QDockWidget* dock = Host().AddDock("ClipText", "Clip Text", Qt::LeftDockWidgetArea, new QLabel("tree"));
    EXPECT_EQ(Host().Menu("File"), file);
    EXPECT_EQ(Host().Menu("RecentFiles"), recent);
    EXPECT_EQ(Host().Menu("None"), nullptr);
    // A menu without a parent goes into the menu bar; one with a parent becomes that menu's first
    // item.
    EXPECT_EQ(Window().menuBar()->actions().value(0), file->menuAction());
    EXPECT_EQ(file->actions().value(0), recent->menuAction());
    EXPECT_EQ(Host().ToolBar("Toolbar"), bar);
    EXPECT_EQ(bar->objectName(), "Toolbar");
    EXPECT_EQ(bar->windowTitle(), "File");
    EXPECT_EQ(Host().Dock("ClipText"), dock);
    EXPECT_EQ(dock->windowTitle(), "Clip Text");
    EXPECT_EQ(Window().dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    QMenu* popup = Host().AddPopupMenu("uiBarPopupMenu");
    EXPECT_EQ(Host().Menu("uiBarPopupMenu"), popup);
    // A popup menu is named like the others but stays out of the menu bar.
    EXPECT_FALSE(Window().menuBar()->actions().contains(popup->menuAction()));
    QDockWidget* files = Host().AddDock("FileExplorer", "File Explorer", Qt::LeftDockWidgetArea, new QLabel("tree"));
    Host().TabifyDocks("ClipText", "FileExplorer");
    EXPECT_EQ(Window().tabifiedDockWidgets(dock), QList<QDockWidget*>{files});
    // Unknown dock names and names already used, by a menu, a popup, a toolbar or a dock, throw.
    EXPECT_THROW(Host().TabifyDocks("ClipText", "Nowhere"), Exception);
    EXPECT_THROW(Host().AddPopupMenu("File"), Exception);
    EXPECT_THROW(Host().AddMenu("File", "again"), Exception);
    EXPECT_THROW(Host().AddToolBar("Toolbar", "again"), Exception);
    EXPECT_THROW(Host().AddDock("ClipText", "again", Qt::LeftDockWidgetArea, nullptr), Exception);
}

TEST_F(MainWindowHost, DocumentsAreClosableTabsThatTheProgramCloses)
{
    std::vector<QWidget*> asked, active;
    Host().OnDocumentCloseRequested = [&](QWidget* Page) { asked.push_back(Page); };
    Host().OnActiveDocumentChanged = [&](QWidget* Page) { active.push_back(Page); };
    auto* a = new QTextEdit;
    auto* b = new QTextEdit;
    EXPECT_EQ(Host().AddDocument(a, "a.txt"), 0);
    // Captions are UTF-8 and are shown as decoded text; the newest document becomes active.
    EXPECT_EQ(Host().AddDocument(b, "\xC3\xA9t\xC3\xA9 & co.c"), 1);  // UTF-8 file name
    EXPECT_EQ(Host().ActiveDocument(), b);
    EXPECT_EQ(Host().DocumentCount(), 2);
    EXPECT_TRUE(Host().Documents().tabsClosable());
    EXPECT_EQ(Host().Documents().tabText(1), QString::fromUtf8("\u00E9t\u00E9 & co.c"));
    EXPECT_EQ(Host().DocumentCaption(b), "\xC3\xA9t\xC3\xA9 & co.c");

    // A close request only calls OnDocumentCloseRequested; the tab stays until the program removes
    // it.
    emit Host().Documents().tabCloseRequested(0);
    EXPECT_EQ(asked, std::vector<QWidget*>{a});
    EXPECT_EQ(Host().DocumentCount(), 2);  // the program decides

    Host().SetDocumentCaption(a, "c.txt");
    EXPECT_EQ(Host().DocumentCaption(a), "c.txt");
    Host().SetActiveDocument(a);
    EXPECT_EQ(Host().ActiveDocument(), a);
    // Deleting the page widget removes its tab, and the remaining document b becomes active.
    delete a;
    EXPECT_EQ(Host().DocumentCount(), 1);
    EXPECT_EQ(Host().DocumentAt(0), b);
    // An index past the end gives nullptr.
    EXPECT_EQ(Host().DocumentAt(5), nullptr);
    ASSERT_FALSE(active.empty());
    EXPECT_EQ(active.back(), b);
}

TEST_F(MainWindowHost, StatusPanelsHaveFixedWidths)
{
    // Each panel is a width, with optional flags: a second true centres the text, a third true
    // makes the panel the keyboard-state panel.
    Host().SetupStatusPanels({{100}, {250}, {80, true}, {70}, {70}, {160, false, true}});
    ASSERT_EQ(Host().StatusPanelCount(), 6);
    const int widths[] = {100, 250, 80, 70, 70, 160};
    for (int i = 0; i < 6; ++i) {
        // Minimum and maximum width are equal, so the panels never stretch.
        EXPECT_EQ(Host().StatusPanel(i)->minimumWidth(), widths[i]) << i;
        EXPECT_EQ(Host().StatusPanel(i)->maximumWidth(), widths[i]) << i;
    }
    EXPECT_TRUE(qobject_cast<QLabel*>(Host().StatusPanel(2))->alignment() & Qt::AlignHCenter);
    ASSERT_NE(Host().KeyStatePanel(), nullptr);
    EXPECT_EQ(Host().StatusPanel(5), Host().KeyStatePanel());

    Host().SetStatusText(0, "Ready");
    Host().SetStatusText(3, "Not modified");
    Host().SetStatusText(2, "1 : 2");
    // An index past the last panel is ignored on write and reads as empty.
    Host().SetStatusText(9, "ignored");
    EXPECT_EQ(Host().StatusText(0), "Ready");
    EXPECT_EQ(Host().StatusText(3), "Not modified");
    EXPECT_EQ(Host().StatusText(2), "1 : 2");
    EXPECT_EQ(Host().StatusText(9), "");
    // The key-state panel shows only "INS" when no lock key can be read.
    EXPECT_EQ(Host().StatusText(5), "INS");  // lock keys unknown offscreen
    Host().SetStatusText(1, "<b>Connected : x</b>");
    // Status text is set as plain text, so markup in it is shown as typed.
    EXPECT_EQ(qobject_cast<QLabel*>(Host().StatusPanel(1))->textFormat(), Qt::PlainText);
}

// ---- the saved layout ---------------------------------------------------------------------------

class MainWindowHostLayout : public MainWindowHost {
protected:
    // Points XDG_CONFIG_HOME at a fresh temp directory, so anything written under the config home
    // lands there and is removed in TearDown. The old value is kept and put back. The window is
    // shown and events are processed before any layout is saved.
    void SetUp() override
    {
        MainWindowHost::SetUp();
        char pattern[] = "/tmp/pendrel-layout-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        FDir = pattern;
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            FOld = old;
        ::setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
        Host().AddToolBar("Edit", "Edit");
        Host().AddDock("Database", "Database", Qt::BottomDockWidgetArea, new QLabel("db"));
        Host().AddDock("ClipText", "Clip Text", Qt::LeftDockWidgetArea, new QLabel("clip"));
        Window().resize(792, 614);
        Window().show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (FOld)
            ::setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::system(("rm -rf '" + FDir + "'").c_str());
        MainWindowHost::TearDown();
    }
    // The path under which the layout values are saved and read.
    const std::string Key = "Software\\Pendrel Software\\Pendrel Editor\\Layout";

private:
    std::string FDir;
    std::optional<std::string> FOld;
};

TEST_F(MainWindowHostLayout, SavedStateComesBack)
{
    TRegistryStore store;
    store.WriteString(Key, "Stale", "x");
    Host().Dock("Database")->hide();
    Window().addDockWidget(Qt::RightDockWidgetArea, Host().Dock("ClipText"));
    Host().SaveLayout(store, Key);
    // SaveLayout rewrites the whole key, so the unrelated value "Stale" is gone.
    EXPECT_FALSE(store.ValueExists(Key, "Stale"));  // the key is rewritten whole
    EXPECT_EQ(store.GetDataType(Key, "State"), TRegDataType::rdBinary);

    Host().Dock("Database")->show();
    Window().addDockWidget(Qt::LeftDockWidgetArea, Host().Dock("ClipText"));
    TRegistryStore reread;
    // A new store reads what the first wrote, and the restore brings back both the hidden dock and
    // the right-hand area.
    EXPECT_TRUE(Host().RestoreLayout(reread, Key));
    EXPECT_TRUE(Host().Dock("Database")->isHidden());
    EXPECT_EQ(Window().dockWidgetArea(Host().Dock("ClipText")), Qt::RightDockWidgetArea);
}

TEST_F(MainWindowHostLayout, BadBytesKeepTheDesignedLayout)
{
    TRegistryStore store;
    Host().SaveLayout(store, Key);
    const std::string good = *store.ReadBinary(Key, "State");
    // Text that is not a state, half of a real state, a real-length run of 0xFF, and a short
    // header followed by filler bytes.
    const std::string bad[] = {
        std::string("garbage"),
        good.substr(0, good.size() / 2),
        std::string(good.size(), '\xFF'),
        std::string("\x00\x00\x00\xFF\x00\x00\x00\x01", 8) + std::string(64, '\x7F'),
    };
    for (const std::string& bytes : bad) {
        store.WriteBinary(Key, "State", bytes);
        // Each bad value must be refused and leave the designed layout untouched: both docks in
        // their areas and the toolbar shown.
        EXPECT_FALSE(Host().RestoreLayout(store, Key));
        EXPECT_FALSE(Host().Dock("Database")->isHidden());
        EXPECT_EQ(Window().dockWidgetArea(Host().Dock("Database")), Qt::BottomDockWidgetArea);
        EXPECT_EQ(Window().dockWidgetArea(Host().Dock("ClipText")), Qt::LeftDockWidgetArea);
        EXPECT_FALSE(Host().ToolBar("Edit")->isHidden());
    }
    store.DeleteKey(Key);
    EXPECT_FALSE(Host().RestoreLayout(store, Key));
    store.WriteString(Key, "State", "text, not bytes");
    // A missing key and a value stored as a string are refused as well.
    EXPECT_FALSE(Host().RestoreLayout(store, Key));
}

TEST_F(MainWindowHostLayout, DamagedBytesAreSurvived)
{
    // A settings file edited by hand or cut short: every single-byte change and every cut of a
    // real state either restores or keeps the layout, and never brings the program down.
    TRegistryStore store;
    Host().SaveLayout(store, Key);
    const std::string good = *store.ReadBinary(Key, "State");
    const QByteArray designed = Window().saveState(1);
    // For each position i, the byte there is replaced by each of three values and the state is cut
    // to its first i bytes; each attempt is restored with the result ignored. Afterwards both
    // docks must still sit in some dock area. restoreState with version 1 then resets the window
    // so the next position starts from the designed layout.
    for (size_t i = 0; i < good.size(); ++i) {
        for (const char change : {'\x00', '\xFF', '\x7F'}) {
            std::string bytes = good;
            bytes[i] = change;
            store.WriteBinary(Key, "State", bytes);
            Host().RestoreLayout(store, Key);
        }
        store.WriteBinary(Key, "State", good.substr(0, i));
        Host().RestoreLayout(store, Key);
        for (const char* name : {"Database", "ClipText"})
            EXPECT_NE(Window().dockWidgetArea(Host().Dock(name)), Qt::NoDockWidgetArea) << name << " " << i;
        Window().restoreState(designed, 1);
    }
    store.WriteBinary(Key, "State", good);
    // The untouched state still restores after all the damaged attempts.
    EXPECT_TRUE(Host().RestoreLayout(store, Key));
}

TEST_F(MainWindowHostLayout, OlderStateKeepsTheDocksItDoesNotName)
{
    // Written by a window that knew only one of the docks (an older program).
    QMainWindow older;
    TMainWindowHost olderHost(older);
    olderHost.AddDock("Database", "Database", Qt::TopDockWidgetArea, new QLabel("db"));
    TRegistryStore store;
    olderHost.SaveLayout(store, Key);
    // The saved state names only Database; it moves to the top area, while ClipText and the
    // toolbar keep their designed places.
    EXPECT_TRUE(Host().RestoreLayout(store, Key));
    EXPECT_EQ(Window().dockWidgetArea(Host().Dock("Database")), Qt::TopDockWidgetArea);
    EXPECT_EQ(Window().dockWidgetArea(Host().Dock("ClipText")), Qt::LeftDockWidgetArea);
    EXPECT_NE(Window().toolBarArea(Host().ToolBar("Edit")), Qt::NoToolBarArea);
}

// ---- dynamic menu lists ---------------------------------------------------------------------------

TEST_F(MainWindowHost, MenuListReplacesItsItemsAndReportsClicks)
{
    QMenu* recent = Host().AddMenu("RecentFiles", "&Recent Files");
    recent->addAction("Static item");
    // A list attaches to a menu added earlier; its items follow the menu's existing static item.
    TMenuList* list = Host().AddMenuList("RecentFiles");
    std::vector<int> clicked;
    list->OnClick = [&](int Index) { clicked.push_back(Index); };
    list->SetItems({"/tmp/a&b.txt", "/tmp/\xC3\xA9.c"});
    ASSERT_EQ(recent->actions().size(), 3);
    // '&' is doubled so the menu shows it literally instead of taking it as a mnemonic.
    EXPECT_EQ(list->ItemAction(0)->text(), "/tmp/a&&b.txt");  // shows a single "&"
    EXPECT_EQ(list->ItemAction(1)->text(), QString::fromUtf8("/tmp/\u00E9.c"));
    list->ItemAction(1)->trigger();
    EXPECT_EQ(clicked, std::vector<int>{1});

    // The check mark is set only by SetChecked; triggering another item reports the click but
    // leaves the mark where it was.
    list->SetChecked(0);
    EXPECT_TRUE(list->ItemAction(0)->isChecked());
    list->ItemAction(1)->trigger();  // a click does not move the mark
    EXPECT_TRUE(list->ItemAction(0)->isChecked());
    EXPECT_FALSE(list->ItemAction(1)->isChecked());

    list->SetItems({"/tmp/c.txt"});
    EXPECT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(list->Items(), std::vector<std::string>{"/tmp/c.txt"});
    // Shrinking to one item keeps the mark on index 0; an empty list sets it to -1 and removes
    // every item action.
    EXPECT_EQ(list->Checked(), 0);
    list->SetItems({});
    EXPECT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(list->Checked(), -1);
    EXPECT_EQ(list->ItemAction(0), nullptr);
    EXPECT_THROW(Host().AddMenuList("NoSuchMenu"), Exception);
}

TEST_F(MainWindowHost, MenuListClickMayReplaceTheList)
{
    QMenu* windows = Host().AddMenu("Windows", "&Windows");
    TMenuList* list = Host().AddMenuList("Windows");
    list->SetItems({"a.txt", "b.c"});
    // The handler replaces the items while one of them is being triggered; the test expects one
    // item and no routed error afterwards.
    list->OnClick = [&](int) { list->SetItems({"only.txt"}); };
    list->ItemAction(0)->trigger();
    EXPECT_EQ(windows->actions().size(), 1);
    EXPECT_EQ(Errors, std::vector<std::string>{});
}

// ---- the keyboard-state panel ---------------------------------------------------------------------

TEST(KeyStatePanel, DimsKeysThatAreOffOrUnknown)
{
    TKeyStatePanel panel;
    // Caps on, Num off, Scroll unknown: the text names only the keys that are on, plus the insert
    // mode.
    panel.SetLockKeyReader([] { return TLockKeys{TLockState::lsOn, TLockState::lsOff, TLockState::lsUnknown}; });
    EXPECT_EQ(panel.Text(), "CAPS INS");
    const QList<QLabel*> labels = panel.findChildren<QLabel*>();
    // Four labels: the three lock keys and the insert mode. Keys that are off or unknown are
    // disabled, which dims them.
    ASSERT_EQ(labels.size(), 4);
    EXPECT_TRUE(labels[0]->isEnabled());
    EXPECT_FALSE(labels[1]->isEnabled());
    EXPECT_FALSE(labels[2]->isEnabled());
    // Overwrite mode changes the last label from "INS" to "OVR".
    panel.SetOverwrite(true);
    EXPECT_EQ(panel.Text(), "CAPS OVR");
    EXPECT_EQ(labels[3]->text(), "OVR");
}

TEST(LockKeys, AreUnknownWithoutX11)
{
    // On X11 the keys can be read, so this case does not apply there.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "running on X11: the keys can be read";
    const TLockKeys keys = QueryLockKeys();
    EXPECT_EQ(keys.Caps, TLockState::lsUnknown);
    EXPECT_EQ(keys.Num, TLockState::lsUnknown);
    EXPECT_EQ(keys.Scroll, TLockState::lsUnknown);
}

TEST(LockKeys, AreReadFromAnXServer)
{
    // The nested run started below lands here, on a virtual X server where all three lock keys are
    // readable and off.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The run started below: on a virtual X server every lock key is known (and off).
        const TLockKeys keys = QueryLockKeys();
        EXPECT_EQ(keys.Caps, TLockState::lsOff);
        EXPECT_EQ(keys.Num, TLockState::lsOff);
        EXPECT_EQ(keys.Scroll, TLockState::lsOff);
        return;
    }
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run or xauth is missing: no X server to ask";
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    // Reruns this same test binary under xvfb-run with the xcb platform and a filter selecting
    // only this test; leak detection is turned off for the child, and its output is discarded.
    // Success is the child's exit status 0.
    const std::string command = "xvfb-run -a env QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 '" + self +
                                "' --gtest_filter=LockKeys.AreReadFromAnXServer >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace
} // namespace pendrel
