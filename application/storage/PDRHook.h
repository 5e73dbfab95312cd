// Window hook: lets components see a widget's events before and after the widget itself handles them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/Classes.h"

namespace pendrel {

class TControlHook;

// Sender, the event, and a flag that stops the phase (and, before, keeps the event from the widget).
using THookMessageEvent = std::function<void(TObject* Sender, QEvent& Msg, bool& Handled)>;

// Watches one widget while Active. Several hooks may watch one widget: the one registered
// last sees each event first, in both phases.
class TPDRWindowHook : public TComponent {
public:
    explicit TPDRWindowHook(TComponent* Owner = nullptr);
    ~TPDRWindowHook() override;
    std::string ClassName() const override { return "TPDRWindowHook"; }
    const TPropertyTable* PropertyTable() const override;

    bool Active() const { return FActive; }
    // True joins the widget's hook (when a widget is set); false leaves it.
    void SetActive(bool Value);
    QWidget* WinControl() const;
    void SetWinControl(QWidget* Value);
    // The watched widget is the window of the form that owns this hook; object text keeps
    // this flag instead of a reference.
    bool IsForm() const;
    void SetIsForm(bool Value);
    // Registered with a widget's hook now.
    bool Hooked() const { return FControlHook != nullptr; }

    THookMessageEvent BeforeMessage;
    THookMessageEvent AfterMessage;

protected:
    virtual void DoBeforeMessage(QEvent& Msg, bool& Handled);
    virtual void DoAfterMessage(QEvent& Msg, bool& Handled);

private:
    friend class TControlHook;
    void HookControl();
    void UnhookControl();
    QWidget* OwningFormWindow() const;

    bool FActive = true;
    QPointer<QWidget> FControl;
    TControlHook* FControlHook = nullptr;
};

// One per watched widget: a Qt event filter that runs the before-phase, then the widget's
// own event(), then the after-phase.
class TControlHook : public QObject {
public:
    explicit TControlHook(QWidget* Control);
    ~TControlHook() override;

    QWidget* Control() const { return FControl.data(); }
    // Adds Hook once and installs the filter.
    void AddHook(TPDRWindowHook* Hook);
    // Removes Hook; with none left the filter is removed and this control hook freed
    // (after the event being handled, when there is one).
    void RemoveHook(TPDRWindowHook* Hook);
    void SetControl(QWidget* Control);
    int HookCount() const { return static_cast<int>(FList.size()); }
    bool Installed() const { return FInstalled; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend class THookList;
    void Install();
    void Uninstall();
    void ControlDestroyed();
    bool Registered(const TPDRWindowHook* Hook) const;

    QPointer<QWidget> FControl;
    QMetaObject::Connection FDestroyedConnection;
    std::vector<TPDRWindowHook*> FList;
    bool FInstalled = false;
    bool FDestroying = false;
    int FDispatchDepth = 0;
    bool FFreePending = false;
};

// The control hooks of the program, one per widget; made on first use.
class THookList {
public:
    static THookList& Instance();
    ~THookList();
    // The control hook of Control, or nullptr (also for no control).
    TControlHook* FindControlHook(const QWidget* Control) const;
    // The existing one, or a new one bound to Control.
    TControlHook* ControlHookFor(QWidget* Control);
    int Count() const { return static_cast<int>(FHooks.size()); }

private:
    friend class TControlHook;
    THookList() = default;
    // Frees Hook when it has no hooks left; while it is handling an event, once that is done.
    void Release(TControlHook* Hook);
    std::vector<std::unique_ptr<TControlHook>> FHooks;
};

} // namespace pendrel
