// Window hook: lets components see a widget's events before and after the widget itself handles them.
#include "application/storage/PDRHook.h"

#include <algorithm>

#include "application/storage/PDRApplicationUtils.h"
#include "platform/Guard.h"
#include "platform/TypInfo.h"

namespace pendrel {

// ---- TPDRWindowHook ----------------------------------------------------------------

TPDRWindowHook::TPDRWindowHook(TComponent* Owner) : TComponent(Owner) {}

// Leaves the widget's control hook before the widget pointer is cleared, so no control hook keeps
// a pointer to this hook after it is freed; when this was the last hook, the control hook is
// released as well.
TPDRWindowHook::~TPDRWindowHook()
{
    SetActive(false);
    FControl = nullptr;
}

// Built once and shared by all instances. Active defaults to true, and IsForm is stored only while
// it is true.
const TPropertyTable* TPDRWindowHook::PropertyTable() const
{
    static const TPropertyTable Table = TPropertyTable::Of<TPDRWindowHook>("TPDRWindowHook")
        .Boolean("Active", &TPDRWindowHook::Active, &TPDRWindowHook::SetActive).Default(true)
        .Boolean("IsForm", &TPDRWindowHook::IsForm, &TPDRWindowHook::SetIsForm).StoredWhen(&TPDRWindowHook::IsForm)
        .Build();
    return &Table;
}

// Turning on registers only when a widget is already set. Turning off unregisters first and then
// clears the flag, so a later SetWinControl will not hook again.
void TPDRWindowHook::SetActive(bool Value)
{
    if (Value) {
        FActive = true;
        if (FControl)
            HookControl();
    } else {
        UnhookControl();
        FActive = false;
    }
}

// While registered, reports the control hook's widget, which SetControl on that control hook may
// have changed; otherwise the stored widget.
QWidget* TPDRWindowHook::WinControl() const
{
    if (FControlHook)
        return FControlHook->Control();
    return FControl.data();
}

// The same widget does nothing. Otherwise the old registration is dropped, and the new widget is
// hooked only if the hook was active. Setting nullptr leaves the hook unhooked but keeps Active as
// it was.
void TPDRWindowHook::SetWinControl(QWidget* Value)
{
    if (Value == WinControl())
        return;
    const bool wasActive = FActive;
    UnhookControl();
    FControl = Value;
    if (wasActive && Value)
        HookControl();
}

// Walks up the owner chain, and the nearest TFormRoot gives the window; that is nullptr once the
// form's window is gone.
QWidget* TPDRWindowHook::OwningFormWindow() const
{
    for (TComponent* c = Owner(); c; c = c->Owner())
        if (auto* form = dynamic_cast<TFormRoot*>(c))
            return form->Form();
    return nullptr;
}

bool TPDRWindowHook::IsForm() const
{
    QWidget* w = WinControl();
    return w && w == OwningFormWindow();
}

// False does nothing: the widget that is already set stays.
void TPDRWindowHook::SetIsForm(bool Value)
{
    if (Value)
        SetWinControl(OwningFormWindow());
}

void TPDRWindowHook::DoBeforeMessage(QEvent& Msg, bool& Handled)
{
    if (BeforeMessage)
        BeforeMessage(this, Msg, Handled);
}

void TPDRWindowHook::DoAfterMessage(QEvent& Msg, bool& Handled)
{
    if (AfterMessage)
        AfterMessage(this, Msg, Handled);
}

// Does nothing when there is no widget or the hook is already registered. Otherwise it finds or
// makes the single control hook for the widget, and AddHook sets FControlHook back to it.
void TPDRWindowHook::HookControl()
{
    if (!FControl || FControlHook)
        return;
    THookList::Instance().ControlHookFor(FControl.data())->AddHook(this);
}

void TPDRWindowHook::UnhookControl()
{
    if (TControlHook* hook = FControlHook)
        hook->RemoveHook(this);
}

// ---- TControlHook ------------------------------------------------------------------

TControlHook::TControlHook(QWidget* Control)
{
    SetControl(Control);
}

// FDestroying is set first so that the filter passes events through during teardown. Hooks are
// only cut loose here, and none is asked to unhook, so RemoveHook cannot start another release of
// this object.
TControlHook::~TControlHook()
{
    FDestroying = true;
    while (!FList.empty()) {
        FList.back()->FControlHook = nullptr;
        FList.pop_back();
    }
    Uninstall();
    QObject::disconnect(FDestroyedConnection);
}

bool TControlHook::Registered(const TPDRWindowHook* Hook) const
{
    return std::find(FList.begin(), FList.end(), Hook) != FList.end();
}

// A hook is listed at most once. Clearing FFreePending keeps a control hook that emptied during a
// dispatch and was refilled before that dispatch ended.
void TControlHook::AddHook(TPDRWindowHook* Hook)
{
    if (!Hook)
        return;
    if (!Registered(Hook))
        FList.push_back(Hook);
    Hook->FControlHook = this;
    FFreePending = false;
    Install();
}

// The back pointer is cleared only when it points here, so a hook already moved to another control
// hook keeps its registration there.
void TControlHook::RemoveHook(TPDRWindowHook* Hook)
{
    if (Hook && Hook->FControlHook == this)
        Hook->FControlHook = nullptr;
    FList.erase(std::remove(FList.begin(), FList.end(), Hook), FList.end());
    if (FList.empty()) {
        Uninstall();
        THookList::Instance().Release(this);  // may free this object: nothing after it
    }
}

// Moves the filter and the destroyed-signal connection from the old widget to the new one. The
// filter goes on only when hooks are waiting.
void TControlHook::SetControl(QWidget* Control)
{
    Uninstall();
    QObject::disconnect(FDestroyedConnection);
    FControl = Control;
    if (Control)
        FDestroyedConnection = QObject::connect(Control, &QObject::destroyed, this, [this] { ControlDestroyed(); });
    if (!FList.empty())
        Install();
}

void TControlHook::Install()
{
    if (!FControl || FDestroying || FInstalled)
        return;
    FControl->installEventFilter(this);
    FInstalled = true;
}

void TControlHook::Uninstall()
{
    // Only our own filter goes; filters others added later stay as they are.
    if (FInstalled && FControl)
        FControl->removeEventFilter(this);
    FInstalled = false;
}

// Called from the widget's destroyed signal, when the filter has already gone with the widget.
// Each hook loses both its widget and its registration but keeps Active; the empty control hook is
// then released, and that release waits if a dispatch is running.
void TControlHook::ControlDestroyed()
{
    FInstalled = false;
    FControl = nullptr;
    while (!FList.empty()) {
        TPDRWindowHook* hook = FList.back();
        hook->FControlHook = nullptr;
        hook->FControl = nullptr;
        FList.pop_back();
    }
    THookList::Instance().Release(this);  // may free this object: nothing after it
}

bool TControlHook::eventFilter(QObject* Watched, QEvent* Event)
{
    // A deferred delete frees the widget itself: Qt delivers that one as usual.
    if (FDestroying || FList.empty() || !Event || Watched != FControl.data() || Event->type() == QEvent::DeferredDelete)
        return false;
    // The depth counts nested dispatches, so a release that a handler triggers through RemoveHook
    // only marks the free as pending.
    ++FDispatchDepth;
    QPointer<QWidget> control = FControl;
    const std::vector<TPDRWindowHook*> hooks = FList;  // hooks may leave while being called
    bool handled = false;
    // The hook registered last runs first. A hook removed by an earlier handler fails the
    // Registered check, and Handled set to true stops the rest.
    for (auto it = hooks.rbegin(); it != hooks.rend() && !handled; ++it)
        if (Registered(*it))
            Guard([&] { (*it)->DoBeforeMessage(*Event, handled); });
    // A before-handler may destroy the widget; the QPointer then reads null, and neither event()
    // nor the after-phase runs.
    if (!handled && control) {
        // The widget's own handling, then the after-phase in the same order.
        QObject* target = control.data();
        // Because the filter returns true, Qt stops delivery here, so filters installed on the
        // widget before this one never see the event.
        Guard([&] { target->event(Event); });
        for (auto it = hooks.rbegin(); it != hooks.rend() && !handled; ++it)
            if (Registered(*it))
                Guard([&] { (*it)->DoAfterMessage(*Event, handled); });
    }
    --FDispatchDepth;
    // Frees itself only at the outermost dispatch, once no local variable still refers to this
    // object.
    if (FDispatchDepth == 0 && FFreePending && FList.empty()) {
        FFreePending = false;
        THookList::Instance().Release(this);  // frees this object: nothing after it
    }
    // The event was delivered here (or consumed by a before-handler).
    return true;
}

// ---- THookList ---------------------------------------------------------------------

THookList& THookList::Instance()
{
    // A function-local static, built on first use and destroyed at program exit.
    static THookList list;
    return list;
}

THookList::~THookList()
{
    FHooks.clear();
}

TControlHook* THookList::FindControlHook(const QWidget* Control) const
{
    if (!Control)
        return nullptr;
    for (const auto& hook : FHooks)
        if (hook->Control() == Control)
            return hook.get();
    return nullptr;
}

// Each widget gets one control hook: a second hook on the same widget receives the existing one.
TControlHook* THookList::ControlHookFor(QWidget* Control)
{
    if (TControlHook* hook = FindControlHook(Control))
        return hook;
    FHooks.push_back(std::make_unique<TControlHook>(Control));
    return FHooks.back().get();
}

// A control hook that still has hooks is kept. During a dispatch it is only marked, and
// eventFilter frees it when the depth returns to zero. Otherwise it is erased, and its unique_ptr
// deletes it.
void THookList::Release(TControlHook* Hook)
{
    if (!Hook || !Hook->FList.empty())
        return;
    if (Hook->FDispatchDepth > 0) {
        Hook->FFreePending = true;
        return;
    }
    auto it = std::find_if(FHooks.begin(), FHooks.end(), [&](const auto& h) { return h.get() == Hook; });
    if (it != FHooks.end())
        FHooks.erase(it);
}

} // namespace pendrel
