// The popup that borrows a list: showing, the closing path and giving the list back.
#include "editor/assist/EasyPopup.h"

#include <algorithm>

namespace pendrel {

namespace {
TEasyPopup* GShown = nullptr;
std::unique_ptr<TPopupHooks> GHooks;
} // namespace

TPopupHooks* PopupHooks()
{
    return GHooks.get();
}

// ---- the owner's watch ----------------------------------------------------------------------------
TPopupHook::TPopupHook(void* Form) : FForm(Form), FWatch(CreateOwnerWatch(Form))
{
    FWatch->OnActivate = [this](bool Active, void* Other) { Activate(Active, Other); };
    FWatch->OnShownChanged = [this](bool Shown) { ShownChanged(Shown); };
}

// Each popup of this owner reacts only through OwnerShown, which acts just for the one shown
// popup, so at most one window changes here.
void TPopupHook::Activate(bool Active, void* Other)
{
    // Copies: a popup reacting may take itself off the hook.
    const std::vector<TEasyPopup*> popups = FPopups;
    if (!Active) {
        // The owner lost the activation to one of its popups: nothing to do.
        for (TEasyPopup* p : popups)
            if (Other && p->Window().Handle() == Other)
                return;
        for (TEasyPopup* p : popups)
            p->OwnerShown(false);
        return;
    }
    for (TEasyPopup* p : popups)
        if (!p->Window().WindowShown())
            p->OwnerShown(true);
}

void TPopupHook::ShownChanged(bool Shown)
{
    const std::vector<TEasyPopup*> popups = FPopups;
    for (TEasyPopup* p : popups)
        p->OwnerShown(Shown);
}

TPopupHook* TPopupHooks::Find(void* Form) const
{
    for (const auto& h : FHooks)
        if (h->Form() == Form)
            return h.get();
    return nullptr;
}

TPopupHook* TPopupHooks::AddHook(TEasyPopup& Popup)
{
    // A popup with no owner window gets no hook, and nullptr goes back to SetHostedControl.
    void* form = OwnerWindow(Popup.Owner());
    if (!form)
        return nullptr;
    TPopupHook* hook = Find(form);
    if (!hook) {
        FHooks.push_back(std::make_unique<TPopupHook>(form));
        hook = FHooks.back().get();
    }
    // The find keeps a popup from being listed twice when it is hooked again for the same form.
    if (std::find(hook->FPopups.begin(), hook->FPopups.end(), &Popup) == hook->FPopups.end())
        hook->FPopups.push_back(&Popup);
    return hook;
}

void TPopupHooks::RemoveHook(TEasyPopup& Popup)
{
    // A popup sits on at most one hook, its owner's, so the loop stops at the first match; the
    // break is also needed because erasing invalidates the iterator.
    for (auto it = FHooks.begin(); it != FHooks.end(); ++it) {
        auto& popups = (*it)->FPopups;
        const auto at = std::find(popups.begin(), popups.end(), &Popup);
        if (at == popups.end())
            continue;
        popups.erase(at);
        if (popups.empty())
            FHooks.erase(it);
        break;
    }
}

TEasyPopup* ShownPopup()
{
    return GShown;
}

std::unique_ptr<TEasyPopup> ShowPopup(IListHost& Control, TPoint ScreenPos, bool Sizeable,
                                      std::function<void(IListHost&)> OnClose, void* Owner)
{
    // Only one popup may show: a second call while one is open returns nullptr and leaves Control
    // where it is.
    if (GShown)
        return nullptr;
    auto popup = std::make_unique<TEasyPopup>(Owner, Sizeable);
    popup->FOnClose = std::move(OnClose);
    const TRect bounds = Control.Bounds();
    // The client area is sized from the control's bounds before Borrow moves it into the window,
    // so the popup fits the list as it was.
    popup->FWindow->SetClientSize(bounds.Width(), bounds.Height());
    popup->Borrow(Control);
    popup->FModalResult = TEasyPopup::mrNone;
    // GShown is set before ShowAt, because ClosePopup ignores every popup but GShown, and events
    // fired while showing must already find this one.
    GShown = popup.get();
    popup->FWindow->ShowAt(ScreenPos);
    return popup;
}

void HidePopup(bool Choose)
{
    if (GShown)
        GShown->ClosePopup(Choose);
}

TEasyPopup::TEasyPopup(void* Owner, bool Sizeable)
    : FOwner(Owner), FWindow(CreatePopupWindow(Owner)), FSizeable(Sizeable)
{
    FWindow->SetSizeable(Sizeable);
    // Enter and Escape close only without Shift, Ctrl or Alt.
    FWindow->OnKeyDown = [this](uint16_t Key, TShiftState Shift) {
        using E = TShiftStateElement;
        if (Shift.Contains(E::ssShift) || Shift.Contains(E::ssCtrl) || Shift.Contains(E::ssAlt))
            return false;
        if (Key == 13) {
            ClosePopup(true);
            return true;
        }
        if (Key == 27) {
            ClosePopup(false);
            return true;
        }
        return false;
    };
    // Losing activation always cancels; choosing happens only through Enter or a double click.
    FWindow->OnDeactivate = [this](bool) { ClosePopup(false); };
    FWindow->OnHidden = [this] {
        // A non-sizeable window hidden by OwnerShown(false) stays open, so OwnerShown(true) can
        // show it again.
        if (FSizeable)
            ClosePopup(false);
    };
}

TEasyPopup::~TEasyPopup()
{
    // A popup destroyed while still holding the list returns it first; after ClosePopup this does
    // nothing.
    GiveBack();
    if (GShown == this)
        GShown = nullptr;
}

void TEasyPopup::Borrow(IListHost& Control)
{
    // Parent, visibility, bounds and the double-click handler are saved before Adopt changes them,
    // and GiveBack restores all four.
    FSavedParent = Control.Parent();
    FSavedVisible = Control.Visible();
    FSavedBounds = Control.Bounds();
    FSavedDblClick = Control.OnDblClick;
    // Hosting registers the popup with its owner's hook before the window takes the control.
    SetHostedControl(&Control);
    FWindow->Adopt(Control);
    Control.SetVisible(true);
    // A double click chooses, like Enter; the list's own handler is held in FSavedDblClick
    // meanwhile.
    Control.OnDblClick = [this] { ClosePopup(true); };
}

void TEasyPopup::GiveBack()
{
    if (!FHosted)
        return;
    IListHost& c = *FHosted;
    // FHosted is cleared first, so a second GiveBack, such as the one in the destructor, returns
    // at once.
    SetHostedControl(nullptr);
    c.SetVisible(FSavedVisible);
    c.SetParent(FSavedParent);
    c.SetBounds(FSavedBounds);
    c.OnDblClick = FSavedDblClick;
}

void TEasyPopup::SetHostedControl(IListHost* Value)
{
    if (Value == FHosted)
        return;
    // The hook goes away with the old control, and the whole collection goes away with its last
    // hook.
    if (FHosted && GHooks) {
        GHooks->RemoveHook(*this);
        FHook = nullptr;
        if (GHooks->Count() == 0)
            GHooks.reset();
    }
    FHosted = Value;
    if (FHosted) {
        if (!GHooks)
            GHooks = std::make_unique<TPopupHooks>();
        FHook = GHooks->AddHook(*this);
        // AddHook returns nullptr without adding anything when the popup has no owner window; a
        // collection made just now would then stay empty, so it is freed.
        if (GHooks->Count() == 0)
            GHooks.reset();
    }
}

void TEasyPopup::ClosePopup(bool Choose)
{
    // Enter followed by the deactivation the hiding causes calls this twice; the guard makes every
    // call after the first do nothing.
    if (GShown != this)
        return;
    FWindow->CancelMode();
    // Cleared first: OnClose may show the next popup.
    GShown = nullptr;
    // The list is taken before GiveBack clears FHosted, so OnClose still receives it, by then back
    // under its saved parent.
    IListHost* hosted = FHosted;
    GiveBack();
    FWindow->SetWindowShown(false);
    if (Choose) {
        FModalResult = mrOk;
        if (FOnClose && hosted)
            FOnClose(*hosted);
    } else
        FModalResult = mrCancel;
}

void TEasyPopup::OwnerShown(bool Value)
{
    if (GShown == this)
        FWindow->SetWindowShown(Value);
}

} // namespace pendrel
