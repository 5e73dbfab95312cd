// The main window's toolkit: named actions and bar groups, menus, bars, docks, tabs, status panels and layout.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/LockKeys.h"

class QAction;
class QDockWidget;

namespace pendrel {

class TRegistryStore;

// A menu section whose items the program replaces as a whole (recent files, the window list).
// Captions are file-system bytes (UTF-8) or other display texts; "&" shows as itself.
class TMenuList : public QObject {
public:
    TMenuList(QMenu& Menu, QObject* Parent = nullptr);
    ~TMenuList() override;

    // Replaces the items (appended to the menu after its other items).
    void SetItems(const std::vector<std::string>& Captions);
    const std::vector<std::string>& Items() const { return FItems; }
    // Marks one item (-1: none) as the current one.
    void SetChecked(int Index);
    int Checked() const { return FChecked; }
    QAction* ItemAction(int Index) const;
    // Runs the click handler of item Index (what a click on it does).
    void Click(int Index);

    // A click on item Index; runs through the guard.
    std::function<void(int Index)> OnClick;

private:
    QPointer<QMenu> FMenu;
    std::vector<std::string> FItems;
    std::vector<QPointer<QAction>> FActions;
    int FChecked = -1;
};

// The keyboard-state panel: CAPS, NUM and SCRL dimmed while off or unknown, and INS or OVR.
class TKeyStatePanel : public QWidget {
public:
    explicit TKeyStatePanel(QWidget* Parent = nullptr);
    // Reads the lock keys now (the panel also polls while they can be read).
    void Refresh();
    // Overwrite mode shows "OVR", insert mode "INS".
    void SetOverwrite(bool Overwrite);
    bool Overwrite() const { return FOverwrite; }
    const TLockKeys& LockKeys() const { return FKeys; }
    // "CAPS", "NUM", "SCRL" of the keys that are on, then "INS" or "OVR", blank-separated.
    std::string Text() const;
    // Replaces the reader of the lock keys (tests).
    void SetLockKeyReader(std::function<TLockKeys()> Reader);

private:
    void Show();
    QLabel* FCaps;
    QLabel* FNum;
    QLabel* FScroll;
    QLabel* FInsert;
    QTimer FPoll;
    TLockKeys FKeys;
    bool FOverwrite = false;
    std::function<TLockKeys()> FReader;
};

// One status-bar panel as designed.
struct TStatusPanelDef {
    int Width = 100;
    bool Centered = false;
    bool KeyState = false;  // the keyboard-state panel instead of a text label
    // The texts the panel shows: it is made wide enough for the longest in the bar's font.
    std::vector<std::string> Texts = {};
};

// Builds and names the parts of a main window. The window keeps ownership of every widget
// and action (Qt parents); the host keeps names, tags, groups and handlers.
class TMainWindowHost : public QObject {
public:
    explicit TMainWindowHost(QMainWindow& Window);
    ~TMainWindowHost() override;

    QMainWindow& Window() const { return *FWindow; }

    // ---- actions ------------------------------------------------------------------
    // A named action of the window. ShortCuts in portable text ("Ctrl+S", "Shift+Ins", "F3");
    // the first is the main one. GroupIndex -1: in no bar group. An action is enabled while it
    // has a handler, its own flag is on and its group is enabled. Raises on a duplicate name
    // or an unreadable shortcut.
    QAction* AddAction(const std::string& Name, const std::string& Caption,
                       const std::vector<std::string>& ShortCuts = {}, int GroupIndex = -1);
    // nullptr when unknown.
    QAction* Action(const std::string& Name) const;
    // Names in the order they were added.
    const std::vector<std::string>& ActionNames() const { return FActionOrder; }
    // The handler that runs (through the guard) when the action is triggered.
    void SetOnExecute(const std::string& Name, std::function<void()> Handler);
    bool HasHandler(const std::string& Name) const;
    void SetActionEnabled(const std::string& Name, bool Enabled);
    // The effective state: handler present, own flag on, group enabled.
    bool ActionEnabled(const std::string& Name) const;
    // Makes the action checkable when it was not.
    void SetActionChecked(const std::string& Name, bool Checked);
    bool ActionChecked(const std::string& Name) const;
    void SetActionTag(const std::string& Name, int Tag);
    int ActionTag(const std::string& Name) const;
    int ActionGroup(const std::string& Name) const;
    // Triggers the action when it is enabled; True when it ran.
    bool Execute(const std::string& Name);

    // ---- bar groups ---------------------------------------------------------------
    // A group's actions and widgets are enabled and shown together. Groups start enabled and visible.
    void AddToGroup(int GroupIndex, QWidget* Widget);
    void SetGroupEnabled(int GroupIndex, bool Enabled);
    bool GroupEnabled(int GroupIndex) const;
    void SetGroupVisible(int GroupIndex, bool Visible);
    bool GroupVisible(int GroupIndex) const;

    // ---- menus, toolbars, docks ---------------------------------------------------
    // Parent nullptr: a menu of the menu bar. Names are unique among menus.
    QMenu* AddMenu(const std::string& Name, const std::string& Caption, QMenu* Parent = nullptr);
    QMenu* Menu(const std::string& Name) const;
    // A context menu of the window, in no menu bar; found by Menu() like the others.
    QMenu* AddPopupMenu(const std::string& Name);
    QToolBar* AddToolBar(const std::string& Name, const std::string& Caption,
                         Qt::ToolBarArea Area = Qt::TopToolBarArea);
    QToolBar* ToolBar(const std::string& Name) const;
    // A dock panel holding Content (which it takes over); never a document.
    QDockWidget* AddDock(const std::string& Name, const std::string& Caption, Qt::DockWidgetArea Area,
                         QWidget* Content);
    QDockWidget* Dock(const std::string& Name) const;
    // Puts the dock Second on a tab beside First (both named docks).
    void TabifyDocks(const std::string& First, const std::string& Second);
    // A dynamic item list at the end of a menu.
    TMenuList* AddMenuList(const std::string& MenuName);

    // ---- documents ----------------------------------------------------------------
    // The central tab widget: one closable tab per document.
    QTabWidget& Documents() const { return *FTabs; }
    // Adds Page as a tab with Caption (file-system bytes are decoded for display) and makes it current.
    int AddDocument(QWidget* Page, const std::string& Caption);
    void SetDocumentCaption(QWidget* Page, const std::string& Caption);
    std::string DocumentCaption(QWidget* Page) const;
    QWidget* ActiveDocument() const;
    void SetActiveDocument(QWidget* Page);
    int DocumentCount() const;
    QWidget* DocumentAt(int Index) const;
    // A tab's close button; the handler decides (the host never closes a document itself).
    std::function<void(QWidget* Page)> OnDocumentCloseRequested;
    // The current tab changed (nullptr: no document).
    std::function<void(QWidget* Page)> OnActiveDocumentChanged;

    // ---- status bar ---------------------------------------------------------------
    // Creates the panels left to right with fixed widths; replaces earlier ones.
    void SetupStatusPanels(const std::vector<TStatusPanelDef>& Panels);
    int StatusPanelCount() const { return static_cast<int>(FPanels.size()); }
    QWidget* StatusPanel(int Index) const;
    // The text of a label panel (display text in the program's code page); ignored for a bad index.
    void SetStatusText(int Index, const std::string& Text);
    std::string StatusText(int Index) const;
    // The keyboard-state panel, or nullptr.
    TKeyStatePanel* KeyStatePanel() const { return FKeyState; }

    // ---- layout -------------------------------------------------------------------
    // Deletes Key and writes the window state (docks and bars) as the binary value "State",
    // sealed with its digest.
    void SaveLayout(TRegistryStore& Store, const std::string& Key) const;
    // Restores what SaveLayout wrote; missing or changed bytes, or a state that would lose a
    // named dock or bar, keep the layout as it is (False).
    bool RestoreLayout(TRegistryStore& Store, const std::string& Key);

private:
    struct TActionInfo {
        QPointer<QAction> Action;
        std::function<void()> Handler;
        bool OwnEnabled = true;
        int Group = -1;
        int Tag = 0;
    };
    struct TGroup {
        bool Enabled = true;
        bool Visible = true;
        std::vector<QPointer<QWidget>> Widgets;
    };
    TActionInfo& Info(const std::string& Name);
    const TActionInfo& Info(const std::string& Name) const;
    TGroup& Group(int Index);
    void UpdateAction(TActionInfo& Info);
    void UpdateGroup(int Index);
    // Every named dock and bar still has its place (docked or floating).
    bool LayoutIsWhole() const;

    QPointer<QMainWindow> FWindow;
    QPointer<QTabWidget> FTabs;
    std::map<std::string, TActionInfo> FActions;
    std::vector<std::string> FActionOrder;
    std::map<int, TGroup> FGroups;
    std::map<std::string, QPointer<QMenu>> FMenus;
    std::map<std::string, QPointer<QToolBar>> FToolBars;
    std::map<std::string, QPointer<QDockWidget>> FDocks;
    std::vector<std::unique_ptr<TMenuList>> FMenuLists;
    std::vector<QPointer<QWidget>> FPanels;
    TKeyStatePanel* FKeyState = nullptr;
};

} // namespace pendrel
