// The main window's toolkit: named actions and bar groups, menus, bars, docks, tabs, status panels and layout.
#include "platform/qt/QtMainWindowHost.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>

#include <algorithm>
#include <optional>

#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

// The version written with the window state; a state of another version is not restored.
constexpr int LayoutVersion = 1;

// The saved layout: a mark, the SHA-256 digest of the window state, then the state.
constexpr char LayoutMark[4] = {'P', 'D', 'L', '1'};
constexpr qsizetype DigestSize = 32;

QByteArray SealedState(const QByteArray& State)
{
    // The sealed form is the 4-byte mark, then the 32-byte digest of State, then State itself, so
    // it is always 36 bytes longer than State.
    QByteArray sealed(LayoutMark, sizeof(LayoutMark));
    sealed += QCryptographicHash::hash(State, QCryptographicHash::Sha256);
    sealed += State;
    return sealed;
}

// Rejects input of 36 bytes or fewer (so an empty state never passes), a wrong mark, or a digest
// that does not match. For example, 100 bytes yield the last 64 as the state, whose SHA-256 must
// equal bytes 4 to 35.
std::optional<QByteArray> UnsealedState(const QByteArray& Sealed)
{
    const qsizetype head = static_cast<qsizetype>(sizeof(LayoutMark)) + DigestSize;
    if (Sealed.size() <= head || !Sealed.startsWith(QByteArrayView(LayoutMark, sizeof(LayoutMark))))
        return std::nullopt;
    QByteArray state = Sealed.mid(head);
    if (QCryptographicHash::hash(state, QCryptographicHash::Sha256) != Sealed.mid(sizeof(LayoutMark), DigestSize))
        return std::nullopt;
    return state;
}

// Menu texts read "&" as the mnemonic mark: a file name shows it doubled.
QString MenuCaption(const std::string& Caption)
{
    // Captions are decoded as file-system bytes, and each "&" is then doubled so that "R&D.txt"
    // shows as typed instead of underlining "D".
    QString text = FileNameToQString(Caption);
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}

} // namespace

// ---- dynamic menu lists -------------------------------------------------------------

TMenuList::TMenuList(QMenu& Menu, QObject* Parent) : QObject(Parent), FMenu(&Menu) {}

// Only items still alive are deleted; a QPointer whose action Qt already destroyed yields null,
// and deleting null does nothing.
TMenuList::~TMenuList()
{
    for (const QPointer<QAction>& action : FActions)
        delete action.data();
}

// Each new action captures its own index, so item i always reports i to Click. The check mark
// survives only while its index still fits: with FChecked 5 and three new captions it becomes -1.
// When the menu is gone, the captions are still stored but no actions are made.
void TMenuList::SetItems(const std::vector<std::string>& Captions)
{
    // A click handler may replace the list it was clicked in: the old items leave the menu
    // now and are freed once the click is over.
    for (const QPointer<QAction>& action : FActions)
        if (action) {
            if (FMenu)
                FMenu->removeAction(action);
            action->deleteLater();
        }
    FActions.clear();
    FItems = Captions;
    if (FChecked >= static_cast<int>(FItems.size()))
        FChecked = -1;
    if (!FMenu)
        return;
    for (size_t i = 0; i < FItems.size(); ++i) {
        QAction* action = FMenu->addAction(MenuCaption(FItems[i]));
        action->setCheckable(true);
        action->setChecked(static_cast<int>(i) == FChecked);
        const int index = static_cast<int>(i);
        GuardedConnect(action, &QAction::triggered, this, [this, index] { Click(index); });
        FActions.emplace_back(action);
    }
}

// Any index outside the items, including -1, unchecks every item.
void TMenuList::SetChecked(int Index)
{
    FChecked = Index >= 0 && Index < static_cast<int>(FItems.size()) ? Index : -1;
    for (size_t i = 0; i < FActions.size(); ++i)
        if (FActions[i])
            FActions[i]->setChecked(static_cast<int>(i) == FChecked);
}

QAction* TMenuList::ItemAction(int Index) const
{
    return Index >= 0 && Index < static_cast<int>(FActions.size()) ? FActions[static_cast<size_t>(Index)].data()
                                                                    : nullptr;
}

// Qt toggles a checkable action when it is triggered. Re-applying FChecked undoes that toggle, so
// the check mark moves only when the handler calls SetChecked. Out-of-range indexes and a missing
// handler do nothing.
void TMenuList::Click(int Index)
{
    // A list item only marks what is current; the handler decides.
    SetChecked(FChecked);
    if (Index >= 0 && Index < static_cast<int>(FItems.size()) && OnClick)
        OnClick(Index);
}

// ---- keyboard state panel -------------------------------------------------------------

TKeyStatePanel::TKeyStatePanel(QWidget* Parent)
    : QWidget(Parent),
      FCaps(new QLabel(QStringLiteral("CAPS"), this)),
      FNum(new QLabel(QStringLiteral("NUM"), this)),
      FScroll(new QLabel(QStringLiteral("SCRL"), this)),
      FInsert(new QLabel(QStringLiteral("INS"), this)),
      FReader(QueryLockKeys)
{
    // The four labels sit side by side in the order CAPS, NUM, SCRL, INS/OVR.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(6);
    for (QLabel* label : {FCaps, FNum, FScroll, FInsert})
        layout->addWidget(label);
    // Room for the wider of "INS" and "OVR", so that the panel never cuts either.
    const QFontMetrics metrics = FInsert->fontMetrics();
    FInsert->setMinimumWidth(std::max(metrics.horizontalAdvance(QStringLiteral("INS")),
                                      metrics.horizontalAdvance(QStringLiteral("OVR"))) +
                             2 * FInsert->margin());
    // While at least one lock key is readable, the keys are read again every 300 ms.
    FPoll.setInterval(300);
    GuardedTimeout(&FPoll, this, [this] { Refresh(); });
    Refresh();
}

void TKeyStatePanel::SetLockKeyReader(std::function<TLockKeys()> Reader)
{
    // A null reader falls back to QueryLockKeys, so FReader is never empty when Refresh calls it.
    FReader = Reader ? std::move(Reader) : std::function<TLockKeys()>(QueryLockKeys);
    Refresh();
}

void TKeyStatePanel::Refresh()
{
    // When all three keys read as unknown the timer stops, and only explicit calls to Refresh or
    // SetLockKeyReader read the keys again. The insert/overwrite flag is not read here; only
    // SetOverwrite changes it.
    FKeys = FReader();
    // Polling is only worth it where the keys can be read at all.
    const bool known = FKeys.Caps != TLockState::lsUnknown || FKeys.Num != TLockState::lsUnknown ||
                       FKeys.Scroll != TLockState::lsUnknown;
    if (known && !FPoll.isActive())
        FPoll.start();
    else if (!known)
        FPoll.stop();
    Show();
}

void TKeyStatePanel::SetOverwrite(bool Overwrite)
{
    FOverwrite = Overwrite;
    Show();
}

void TKeyStatePanel::Show()
{
    // Off and unknown keys are dimmed.
    FCaps->setEnabled(FKeys.Caps == TLockState::lsOn);
    FNum->setEnabled(FKeys.Num == TLockState::lsOn);
    FScroll->setEnabled(FKeys.Scroll == TLockState::lsOn);
    FInsert->setText(FOverwrite ? QStringLiteral("OVR") : QStringLiteral("INS"));
}

// Unknown keys are left out like keys that are off. For example, Caps on, Num unknown, Scroll off
// and insert mode give "CAPS INS".
std::string TKeyStatePanel::Text() const
{
    std::string text;
    auto add = [&](TLockState State, const char* Caption) {
        if (State == TLockState::lsOn)
            text += std::string(Caption) + " ";
    };
    add(FKeys.Caps, "CAPS");
    add(FKeys.Num, "NUM");
    add(FKeys.Scroll, "SCRL");
    return text + (FOverwrite ? "OVR" : "INS");
}

// ---- the host ---------------------------------------------------------------------------

TMainWindowHost::TMainWindowHost(QMainWindow& Window) : QObject(&Window), FWindow(&Window)
{
    // The tab widget is parented to the window, which owns it. Tabs can be closed but not
    // reordered, so tab indexes change only when pages are added or removed.
    auto* tabs = new QTabWidget(&Window);
    tabs->setObjectName(QStringLiteral("Documents"));
    tabs->setTabsClosable(true);
    tabs->setMovable(false);
    tabs->setDocumentMode(true);
    Window.setCentralWidget(tabs);
    FTabs = tabs;
    // Only the handler acts on a close button; without one, clicking it leaves the tab open.
    GuardedConnect(tabs, &QTabWidget::tabCloseRequested, this, [this](int Index) {
        if (QWidget* page = DocumentAt(Index); page && OnDocumentCloseRequested)
            OnDocumentCloseRequested(page);
    });
    // Qt reports index -1 once the last tab is gone, and DocumentAt turns that into nullptr for
    // the handler.
    GuardedConnect(tabs, &QTabWidget::currentChanged, this, [this](int Index) {
        if (OnActiveDocumentChanged)
            OnActiveDocumentChanged(DocumentAt(Index));
    });
}

TMainWindowHost::~TMainWindowHost() = default;

// Every named accessor goes through here, so an unknown action name raises instead of failing
// silently.
TMainWindowHost::TActionInfo& TMainWindowHost::Info(const std::string& Name)
{
    const auto it = FActions.find(Name);
    if (it == FActions.end())
        throw Exception("Action \"" + Name + "\" not found");
    return it->second;
}

const TMainWindowHost::TActionInfo& TMainWindowHost::Info(const std::string& Name) const
{
    // The const overload reuses the lookup and its exception; nothing is changed through the cast.
    return const_cast<TMainWindowHost*>(this)->Info(Name);
}

// operator[] creates a group on first use with the defaults enabled and visible. Queries that must
// not create one use find instead.
TMainWindowHost::TGroup& TMainWindowHost::Group(int Index) { return FGroups[Index]; }

QAction* TMainWindowHost::AddAction(const std::string& Name, const std::string& Caption,
                                    const std::vector<std::string>& ShortCuts, int GroupIndex)
{
    if (Name.empty() || FActions.count(Name))
        throw Exception("Action \"" + Name + "\" already exists");
    QList<QKeySequence> keys;
    for (const std::string& shortCut : ShortCuts) {
        const QKeySequence key(ToQString(shortCut), QKeySequence::PortableText);
        if (key.isEmpty() || key.count() != 1 || key[0].key() == Qt::Key_unknown)
            throw Exception("Invalid shortcut \"" + shortCut + "\" of action \"" + Name + "\"");
        keys.append(key);
    }
    auto* action = new QAction(ToQString(Caption), FWindow);
    action->setObjectName(ToQString(Name));
    action->setShortcuts(keys);
    // Shortcuts work wherever the focus is in the window, also for actions in no visible menu.
    FWindow->addAction(action);
    TActionInfo info;
    info.Action = action;
    info.Group = GroupIndex;
    // Map nodes never move, so the reference stays valid while more actions are added.
    auto& stored = FActions.emplace(Name, std::move(info)).first->second;
    FActionOrder.push_back(Name);
    // The name, not the handler, is captured, so SetOnExecute can replace the handler later. The
    // handler is copied before it runs so it stays alive even if it replaces or clears itself
    // during the call.
    GuardedConnect(action, &QAction::triggered, this, [this, Name] {
        // Looked up at run time: the handler may be replaced while the program runs.
        const auto it = FActions.find(Name);
        if (it != FActions.end() && it->second.Handler) {
            const std::function<void()> handler = it->second.Handler;
            handler();
        }
    });
    // Creates the group entry so that the group exists with its default state before UpdateAction
    // reads it.
    if (GroupIndex >= 0)
        Group(GroupIndex);
    // There is no handler yet, so every action starts disabled until SetOnExecute gives it one.
    UpdateAction(stored);
    return action;
}

QAction* TMainWindowHost::Action(const std::string& Name) const
{
    const auto it = FActions.find(Name);
    return it == FActions.end() ? nullptr : it->second.Action.data();
}

// The effective state is handler && own flag && group enabled. Visibility is set only for actions
// in a group, and changes whenever the group's Visible flag is applied.
void TMainWindowHost::UpdateAction(TActionInfo& I)
{
    if (!I.Action)
        return;
    bool groupOn = true;
    if (I.Group >= 0) {
        const TGroup& group = Group(I.Group);
        groupOn = group.Enabled;
        // Only a group decides visibility; an action in none keeps what the program set.
        I.Action->setVisible(group.Visible);
    }
    I.Action->setEnabled(I.Handler && I.OwnEnabled && groupOn);
}

void TMainWindowHost::SetOnExecute(const std::string& Name, std::function<void()> Handler)
{
    TActionInfo& info = Info(Name);
    info.Handler = std::move(Handler);
    UpdateAction(info);
}

bool TMainWindowHost::HasHandler(const std::string& Name) const { return static_cast<bool>(Info(Name).Handler); }

void TMainWindowHost::SetActionEnabled(const std::string& Name, bool Enabled)
{
    TActionInfo& info = Info(Name);
    info.OwnEnabled = Enabled;
    UpdateAction(info);
}

bool TMainWindowHost::ActionEnabled(const std::string& Name) const
{
    const TActionInfo& info = Info(Name);
    return info.Action && info.Action->isEnabled();
}

void TMainWindowHost::SetActionChecked(const std::string& Name, bool Checked)
{
    TActionInfo& info = Info(Name);
    // An action Qt has already destroyed is skipped without error.
    if (!info.Action)
        return;
    info.Action->setCheckable(true);
    info.Action->setChecked(Checked);
}

bool TMainWindowHost::ActionChecked(const std::string& Name) const
{
    const TActionInfo& info = Info(Name);
    return info.Action && info.Action->isChecked();
}

void TMainWindowHost::SetActionTag(const std::string& Name, int Tag) { Info(Name).Tag = Tag; }

int TMainWindowHost::ActionTag(const std::string& Name) const { return Info(Name).Tag; }

int TMainWindowHost::ActionGroup(const std::string& Name) const { return Info(Name).Group; }

// QAction::trigger emits triggered synchronously, so the handler has run by the time this returns
// true. A disabled or destroyed action returns false and runs nothing.
bool TMainWindowHost::Execute(const std::string& Name)
{
    QAction* action = Info(Name).Action.data();
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

// A null widget is ignored. The widget takes the group's enabled state at once, but it is only
// hidden when the group is hidden; a visible group leaves the widget's own visibility alone.
// Later, UpdateGroup sets visibility both ways.
void TMainWindowHost::AddToGroup(int GroupIndex, QWidget* Widget)
{
    if (!Widget)
        return;
    TGroup& group = Group(GroupIndex);
    group.Widgets.emplace_back(Widget);
    Widget->setEnabled(group.Enabled);
    if (!group.Visible)
        Widget->setVisible(false);
}

void TMainWindowHost::UpdateGroup(int Index)
{
    // Scans every action, since actions record their group instead of groups listing their
    // actions.
    TGroup& group = Group(Index);
    for (auto& [name, info] : FActions)
        if (info.Group == Index)
            UpdateAction(info);
    // Widgets Qt has destroyed are dropped here before the loop dereferences the rest.
    group.Widgets.erase(std::remove_if(group.Widgets.begin(), group.Widgets.end(),
                                       [](const QPointer<QWidget>& w) { return w.isNull(); }),
                        group.Widgets.end());
    for (const QPointer<QWidget>& widget : group.Widgets) {
        widget->setEnabled(group.Enabled);
        widget->setVisible(group.Visible);
    }
}

void TMainWindowHost::SetGroupEnabled(int GroupIndex, bool Enabled)
{
    Group(GroupIndex).Enabled = Enabled;
    UpdateGroup(GroupIndex);
}

// A group that has never been used reports enabled without being created, matching the default.
bool TMainWindowHost::GroupEnabled(int GroupIndex) const
{
    const auto it = FGroups.find(GroupIndex);
    return it == FGroups.end() || it->second.Enabled;
}

void TMainWindowHost::SetGroupVisible(int GroupIndex, bool Visible)
{
    Group(GroupIndex).Visible = Visible;
    UpdateGroup(GroupIndex);
}

bool TMainWindowHost::GroupVisible(int GroupIndex) const
{
    const auto it = FGroups.find(GroupIndex);
    return it == FGroups.end() || it->second.Visible;
}

// Menus and popup menus share one name map, so a popup cannot reuse a menu's name. An empty name
// is rejected too.
QMenu* TMainWindowHost::AddMenu(const std::string& Name, const std::string& Caption, QMenu* Parent)
{
    if (Name.empty() || FMenus.count(Name))
        throw Exception("Menu \"" + Name + "\" already exists");
    QMenu* menu = Parent ? Parent->addMenu(ToQString(Caption)) : FWindow->menuBar()->addMenu(ToQString(Caption));
    menu->setObjectName(ToQString(Name));
    FMenus.emplace(Name, menu);
    return menu;
}

QMenu* TMainWindowHost::Menu(const std::string& Name) const
{
    const auto it = FMenus.find(Name);
    return it == FMenus.end() ? nullptr : it->second.data();
}

QMenu* TMainWindowHost::AddPopupMenu(const std::string& Name)
{
    if (Name.empty() || FMenus.count(Name))
        throw Exception("Menu \"" + Name + "\" already exists");
    // The popup is parented to the window, which deletes it, and it appears in no menu bar.
    auto* menu = new QMenu(FWindow);
    menu->setObjectName(ToQString(Name));
    FMenus.emplace(Name, menu);
    return menu;
}

QToolBar* TMainWindowHost::AddToolBar(const std::string& Name, const std::string& Caption, Qt::ToolBarArea Area)
{
    if (Name.empty() || FToolBars.count(Name))
        throw Exception("Toolbar \"" + Name + "\" already exists");
    auto* bar = new QToolBar(ToQString(Caption), FWindow);
    // The saved window state finds bars by their object names.
    bar->setObjectName(ToQString(Name));
    FWindow->addToolBar(Area, bar);
    FToolBars.emplace(Name, bar);
    return bar;
}

QToolBar* TMainWindowHost::ToolBar(const std::string& Name) const
{
    const auto it = FToolBars.find(Name);
    return it == FToolBars.end() ? nullptr : it->second.data();
}

QDockWidget* TMainWindowHost::AddDock(const std::string& Name, const std::string& Caption, Qt::DockWidgetArea Area,
                                      QWidget* Content)
{
    if (Name.empty() || FDocks.count(Name))
        throw Exception("Dock panel \"" + Name + "\" already exists");
    // Content may be null, which gives an empty dock; a non-null Content is reparented into the
    // dock.
    auto* dock = new QDockWidget(ToQString(Caption), FWindow);
    dock->setObjectName(ToQString(Name));
    if (Content)
        dock->setWidget(Content);
    FWindow->addDockWidget(Area, dock);
    FDocks.emplace(Name, dock);
    return dock;
}

QDockWidget* TMainWindowHost::Dock(const std::string& Name) const
{
    const auto it = FDocks.find(Name);
    return it == FDocks.end() ? nullptr : it->second.data();
}

// When both are missing, the error names First.
void TMainWindowHost::TabifyDocks(const std::string& First, const std::string& Second)
{
    QDockWidget* first = Dock(First);
    QDockWidget* second = Dock(Second);
    if (!first || !second)
        throw Exception("Dock panel \"" + (first ? Second : First) + "\" not found");
    FWindow->tabifyDockWidget(first, second);
}

// The list belongs to the host, not to a Qt parent, and is destroyed with it.
TMenuList* TMainWindowHost::AddMenuList(const std::string& MenuName)
{
    QMenu* menu = Menu(MenuName);
    if (!menu)
        throw Exception("Menu \"" + MenuName + "\" not found");
    FMenuLists.push_back(std::make_unique<TMenuList>(*menu));
    return FMenuLists.back().get();
}

// Returns -1 for a null page or a destroyed tab widget. Making the tab current emits
// currentChanged, so OnActiveDocumentChanged may run before this returns.
int TMainWindowHost::AddDocument(QWidget* Page, const std::string& Caption)
{
    if (!Page || !FTabs)
        return -1;
    const int index = FTabs->addTab(Page, FileNameToQString(Caption));
    FTabs->setCurrentIndex(index);
    return index;
}

void TMainWindowHost::SetDocumentCaption(QWidget* Page, const std::string& Caption)
{
    if (!FTabs)
        return;
    const int index = FTabs->indexOf(Page);
    if (index >= 0)
        FTabs->setTabText(index, FileNameToQString(Caption));
}

// Decoding back through FileNameFromQString returns the caption in file-system bytes; a page that
// is not a tab gives an empty string.
std::string TMainWindowHost::DocumentCaption(QWidget* Page) const
{
    if (!FTabs)
        return {};
    const int index = FTabs->indexOf(Page);
    return index >= 0 ? FileNameFromQString(FTabs->tabText(index)) : std::string();
}

QWidget* TMainWindowHost::ActiveDocument() const { return FTabs ? FTabs->currentWidget() : nullptr; }

void TMainWindowHost::SetActiveDocument(QWidget* Page)
{
    if (FTabs && FTabs->indexOf(Page) >= 0)
        FTabs->setCurrentWidget(Page);
}

int TMainWindowHost::DocumentCount() const { return FTabs ? FTabs->count() : 0; }

QWidget* TMainWindowHost::DocumentAt(int Index) const
{
    return FTabs && Index >= 0 && Index < FTabs->count() ? FTabs->widget(Index) : nullptr;
}

// The old panels are deleted first, and the key-state panel was among them, so FKeyState is
// cleared before any new one is made. At most one FKeyState is kept: with two key-state
// definitions, it points to the later one.
void TMainWindowHost::SetupStatusPanels(const std::vector<TStatusPanelDef>& Panels)
{
    QStatusBar* bar = FWindow->statusBar();
    for (const QPointer<QWidget>& panel : FPanels)
        delete panel.data();
    FPanels.clear();
    FKeyState = nullptr;
    for (const TStatusPanelDef& panelDef : Panels) {
        QWidget* panel = nullptr;
        if (panelDef.KeyState) {
            FKeyState = new TKeyStatePanel(bar);
            panel = FKeyState;
        } else {
            auto* label = new QLabel(bar);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment((panelDef.Centered ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
            label->setFrameShape(QFrame::StyledPanel);
            panel = label;
        }
        // The designed width, or more where a text of the panel needs it in this system's font.
        int width = std::max(panelDef.Width, 0);
        if (auto* label = qobject_cast<QLabel*>(panel)) {
            for (const std::string& text : panelDef.Texts) {
                label->setText(ToQString(text));
                width = std::max(width, label->sizeHint().width());
            }
            // The texts were only for measuring; the label starts empty.
            label->clear();
        } else {
            width = std::max(width, panel->sizeHint().width());
        }
        panel->setFixedWidth(width);
        bar->addPermanentWidget(panel);
        FPanels.emplace_back(panel);
    }
}

// May still be nullptr for a valid index if Qt has destroyed that panel widget.
QWidget* TMainWindowHost::StatusPanel(int Index) const
{
    return Index >= 0 && Index < StatusPanelCount() ? FPanels[static_cast<size_t>(Index)].data() : nullptr;
}

void TMainWindowHost::SetStatusText(int Index, const std::string& Text)
{
    if (auto* label = qobject_cast<QLabel*>(StatusPanel(Index)))
        label->setText(ToQString(Text));
}

// The key-state panel is not a QLabel, so the label case fails for it and its text comes from
// TKeyStatePanel::Text instead.
std::string TMainWindowHost::StatusText(int Index) const
{
    if (auto* label = qobject_cast<QLabel*>(StatusPanel(Index)))
        return FromQString(label->text());
    if (FKeyState && StatusPanel(Index) == FKeyState)
        return FKeyState->Text();
    return {};
}

void TMainWindowHost::SaveLayout(TRegistryStore& Store, const std::string& Key) const
{
    // The state is built before the store is touched. The key is deleted and created again so that
    // no value from an earlier layout remains beside "State".
    const QByteArray state = SealedState(FWindow->saveState(LayoutVersion));
    TRegistryStore::TBatch batch(Store);
    Store.DeleteKey(Key);
    Store.CreateKey(Key);
    Store.WriteBinary(Key, "State", std::string_view(state.constData(), static_cast<size_t>(state.size())));
}

// A dock or bar that is neither floating nor in any area has been dropped from the layout.
bool TMainWindowHost::LayoutIsWhole() const
{
    for (const auto& [name, dock] : FDocks)
        if (dock && !dock->isFloating() && FWindow->dockWidgetArea(dock) == Qt::NoDockWidgetArea)
            return false;
    for (const auto& [name, bar] : FToolBars)
        if (bar && !bar->isFloating() && FWindow->toolBarArea(bar) == Qt::NoToolBarArea)
            return false;
    return true;
}

bool TMainWindowHost::RestoreLayout(TRegistryStore& Store, const std::string& Key)
{
    const std::optional<std::string> bytes = Store.ReadBinary(Key, "State");
    if (!bytes || bytes->empty())
        return false;
    // Qt's reader trusts its input (damaged bytes can crash it): only a state that we wrote,
    // unchanged, reaches it.
    const std::optional<QByteArray> saved =
        UnsealedState(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
    if (!saved)
        return false;
    // Qt also accepts a state that names only some docks and bars and drops the others: such a
    // state is undone, and the designed layout stays.
    const QByteArray designed = FWindow->saveState(LayoutVersion);
    if (FWindow->restoreState(*saved, LayoutVersion) && LayoutIsWhole())
        return true;
    FWindow->restoreState(designed, LayoutVersion);
    return false;
}

} // namespace pendrel
