// The popup that borrows a list and shows it at a screen point, giving it back when it closes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/PopupWindow.h"

namespace pendrel {

class TEasyPopup;

// The popup shown now (none at start); only one popup shows at a time.
TEasyPopup* ShownPopup();

// Shows Control in a new popup whose top left is at a screen point; does nothing (and returns
// none) while a popup shows. OnClose runs with the list when the popup closes by choice.
// The caller owns the popup returned.
std::unique_ptr<TEasyPopup> ShowPopup(IListHost& Control, TPoint ScreenPos, bool Sizeable,
                                      std::function<void(IListHost&)> OnClose, void* Owner = nullptr);
// Closes the shown popup, if any, choosing or cancelling.
void HidePopup(bool Choose);

// The watch on one owner window: its popups follow its activation, visibility and minimising.
class TPopupHook {
public:
    TPopupHook(void* Form);
    TPopupHook(const TPopupHook&) = delete;
    TPopupHook& operator=(const TPopupHook&) = delete;
    void* Form() const { return FForm; }
    IOwnerWatch& Watch() { return *FWatch; }
    const std::vector<TEasyPopup*>& Popups() const { return FPopups; }

private:
    friend class TPopupHooks;
    void Activate(bool Active, void* Other);
    void ShownChanged(bool Shown);
    void* FForm;
    std::unique_ptr<IOwnerWatch> FWatch;
    std::vector<TEasyPopup*> FPopups;
};

// The hooks, at most one per owner window; made on first use and freed with its last hook.
class TPopupHooks {
public:
    // The hook of the popup's owner window (made when missing), with the popup added to it;
    // none when the popup has no owner.
    TPopupHook* AddHook(TEasyPopup& Popup);
    // Takes the popup off its owner's hook; the hook goes with its last popup.
    void RemoveHook(TEasyPopup& Popup);
    TPopupHook* Find(void* Form) const;
    int Count() const { return static_cast<int>(FHooks.size()); }

private:
    std::vector<std::unique_ptr<TPopupHook>> FHooks;
};

// The hook collection now (none while no popup is hooked).
TPopupHooks* PopupHooks();

class TEasyPopup {
public:
    enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

    TEasyPopup(void* Owner, bool Sizeable);
    // Gives the borrowed list back when it is still held.
    ~TEasyPopup();
    TEasyPopup(const TEasyPopup&) = delete;
    TEasyPopup& operator=(const TEasyPopup&) = delete;

    // The one closing path: ends any grab, calls OnClose when choosing, gives the list back
    // and hides the window.
    void ClosePopup(bool Choose);
    IListHost* HostedControl() const { return FHosted; }
    IPopupWindow& Window() { return *FWindow; }
    TModalResult ModalResult() const { return FModalResult; }
    bool Sizeable() const { return FSizeable; }
    // The owner's window was minimised or hidden (false), or restored or shown (true).
    void OwnerShown(bool Value);
    void* Owner() const { return FOwner; }
    TPopupHook* Hook() const { return FHook; }

private:
    friend std::unique_ptr<TEasyPopup> ShowPopup(IListHost&, TPoint, bool, std::function<void(IListHost&)>, void*);
    void Borrow(IListHost& Control);
    void GiveBack();

    void SetHostedControl(IListHost* Value);

    void* FOwner;
    TPopupHook* FHook = nullptr;
    std::unique_ptr<IPopupWindow> FWindow;
    bool FSizeable;
    IListHost* FHosted = nullptr;
    void* FSavedParent = nullptr;
    bool FSavedVisible = false;
    TRect FSavedBounds;
    std::function<void()> FSavedDblClick;
    std::function<void(IListHost&)> FOnClose;
    TModalResult FModalResult = mrNone;
};

} // namespace pendrel
