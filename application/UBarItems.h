// Bar items the main window's storage remembers: check buttons, the recent-files list and the style switches.
#pragma once

#include <QPointer>

#include <functional>
#include <string>

#include "platform/Classes.h"

class QAction;

namespace pendrel {

// A check button of the bars; Down follows its action's checked state.
class TuiBarButton : public TComponent {
public:
    explicit TuiBarButton(TComponent* Owner, QAction* Action = nullptr, bool Down = false);
    std::string ClassName() const override { return "TuiBarButton"; }
    const TPropertyTable* PropertyTable() const override;

    bool Down() const;
    void SetDown(bool Value);
    QAction* Action() const { return FAction.data(); }
    void SetAction(QAction* Action);

private:
    QPointer<QAction> FAction;
    bool FDown = false;
};

// The recent files: full names, newest first, at most MaxItems.
class TuiBarMRUFiles : public TComponent {
public:
    static constexpr int MaxItems = 9;
    explicit TuiBarMRUFiles(TComponent* Owner);
    std::string ClassName() const override { return "TuiBarMRUFiles"; }
    const TPropertyTable* PropertyTable() const override;

    TStringList& Items() { return FItems; }
    // Puts FileName on top (an entry already there moves up) and keeps MaxItems.
    void Add(const std::string& FileName);
    // Drops what lies beyond MaxItems, then tells OnChange.
    void Trim();
    std::function<void()> OnChange;

private:
    TStringList FItems;
};

enum class TuiBarManagerStyle { bmsStandard, bmsEnhanced, bmsFlat, bmsXP, bmsOffice11 };
enum class TuiStatusBarPaintStyle { stpsStandard, stpsFlat, stpsXP, stpsOffice11 };
enum class TuiDockingViewStyle { vsStandard, vsNET, vsOffice11, vsXP };

// The bar manager's look.
class TuiBarManager : public TComponent {
public:
    explicit TuiBarManager(TComponent* Owner) : TComponent(Owner) {}
    std::string ClassName() const override { return "TuiBarManager"; }
    const TPropertyTable* PropertyTable() const override;
    TuiBarManagerStyle Style = TuiBarManagerStyle::bmsOffice11;
};

// The status bar's look.
class TuiStatusBar : public TComponent {
public:
    explicit TuiStatusBar(TComponent* Owner) : TComponent(Owner) {}
    std::string ClassName() const override { return "TuiStatusBar"; }
    const TPropertyTable* PropertyTable() const override;
    TuiStatusBarPaintStyle PaintStyle = TuiStatusBarPaintStyle::stpsOffice11;
};

// The docking manager's look.
class TuiDockingManager : public TComponent {
public:
    explicit TuiDockingManager(TComponent* Owner) : TComponent(Owner) {}
    std::string ClassName() const override { return "TuiDockingManager"; }
    const TPropertyTable* PropertyTable() const override;
    TuiDockingViewStyle ViewStyle = TuiDockingViewStyle::vsOffice11;
};

} // namespace pendrel
