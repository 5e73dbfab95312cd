// Bar items the main window's storage remembers: check buttons, the recent-files list and the style switches.
#include "application/UBarItems.h"

#include <QAction>

#include "platform/TypInfo.h"

namespace pendrel {

// Down is stored before SetAction, so an action passed here is made checkable and takes that
// initial state.
TuiBarButton::TuiBarButton(TComponent* Owner, QAction* Action, bool Down) : TComponent(Owner), FDown(Down)
{
    SetAction(Action);
}

const TPropertyTable* TuiBarButton::PropertyTable() const
{
    // The table is built once, on the first call, and shared by every instance. "Down" goes
    // through Down and SetDown, so a stored value reaches the attached action.
    static const TPropertyTable Table =
        TPropertyTable::Of<TuiBarButton>("TuiBarButton").Boolean("Down", &TuiBarButton::Down, &TuiBarButton::SetDown).Build();
    return &Table;
}

bool TuiBarButton::Down() const
{
    // The action's checked state wins while an action is attached, since it can be toggled from
    // the action itself. QPointer nulls FAction if the action is destroyed, and FDown then
    // answers.
    return FAction ? FAction->isChecked() : FDown;
}

void TuiBarButton::SetDown(bool Value)
{
    // FDown is kept even with an action attached, so a later SetAction or a lost action still has
    // the last value set here.
    FDown = Value;
    if (FAction) {
        // Qt only checks checkable actions, so setCheckable must come first.
        FAction->setCheckable(true);
        FAction->setChecked(Value);
    }
}

void TuiBarButton::SetAction(QAction* Action)
{
    // The new action takes the button's FDown, not the reverse. Passing nullptr only detaches, and
    // Down then reports FDown.
    FAction = Action;
    if (FAction) {
        FAction->setCheckable(true);
        FAction->setChecked(FDown);
    }
}

TuiBarMRUFiles::TuiBarMRUFiles(TComponent* Owner) : TComponent(Owner) {}

const TPropertyTable* TuiBarMRUFiles::PropertyTable() const
{
    static const TPropertyTable Table = TPropertyTable::Of<TuiBarMRUFiles>("TuiBarMRUFiles")
                                            .Strings("Items", [](TuiBarMRUFiles& m) { return &m.FItems; })
                                            .Build();
    return &Table;
}

void TuiBarMRUFiles::Add(const std::string& FileName)
{
    // The walk goes backwards so that Delete does not shift indices not yet visited, and every
    // exact duplicate goes. Example: [a, b, a] plus "a" deletes index 2, then index 0, leaving
    // [b], and the insert gives [a, b].
    for (int i = FItems.Count() - 1; i >= 0; --i)
        if (FItems.Get(i) == FileName)
            FItems.Delete(i);
    FItems.Insert(0, FileName);
    // Trim also calls OnChange, so every Add notifies, even when nothing is dropped.
    Trim();
}

void TuiBarMRUFiles::Trim()
{
    // The oldest entries are at the end. After the insert, a tenth entry is removed.
    while (FItems.Count() > MaxItems)
        FItems.Delete(FItems.Count() - 1);
    if (OnChange)
        OnChange();
}

const TPropertyTable* TuiBarManager::PropertyTable() const
{
    // The names follow the declaration order of TuiBarManagerStyle; getter and setter both name
    // the member Style.
    static const TPropertyTable Table =
        TPropertyTable::Of<TuiBarManager>("TuiBarManager")
            .Enum("Style", &TuiBarManager::Style, &TuiBarManager::Style,
                  {"bmsStandard", "bmsEnhanced", "bmsFlat", "bmsXP", "bmsOffice11"})
            .Build();
    return &Table;
}

const TPropertyTable* TuiStatusBar::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TuiStatusBar>("TuiStatusBar")
            .Enum("PaintStyle", &TuiStatusBar::PaintStyle, &TuiStatusBar::PaintStyle,
                  {"stpsStandard", "stpsFlat", "stpsXP", "stpsOffice11"})
            .Build();
    return &Table;
}

const TPropertyTable* TuiDockingManager::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TuiDockingManager>("TuiDockingManager")
            .Enum("ViewStyle", &TuiDockingManager::ViewStyle, &TuiDockingManager::ViewStyle,
                  {"vsStandard", "vsNET", "vsOffice11", "vsXP"})
            .Build();
    return &Table;
}

} // namespace pendrel
