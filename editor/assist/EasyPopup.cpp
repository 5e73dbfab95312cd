// The popup that borrows a list: showing, the closing path and giving the list back.
#include "editor/assist/EasyPopup.h"

namespace pendrel {

namespace {
TEasyPopup* GShown = nullptr;
} // namespace

TEasyPopup* ShownPopup()
{
    return GShown;
}

std::unique_ptr<TEasyPopup> ShowPopup(IListHost& Control, TPoint ScreenPos, bool Sizeable,
                                      std::function<void(IListHost&)> OnClose, void* Owner)
{
    if (GShown)
        return nullptr;
    auto popup = std::make_unique<TEasyPopup>(Owner, Sizeable);
    popup->FOnClose = std::move(OnClose);
    const TRect bounds = Control.Bounds();
    popup->FWindow->SetClientSize(bounds.Width(), bounds.Height());
    popup->Borrow(Control);
    popup->FModalResult = TEasyPopup::mrNone;
    GShown = popup.get();
    popup->FWindow->ShowAt(ScreenPos);
    return popup;
}

void HidePopup(bool Choose)
{
    if (GShown)
        GShown->ClosePopup(Choose);
}

TEasyPopup::TEasyPopup(void* Owner, bool Sizeable) : FWindow(CreatePopupWindow(Owner)), FSizeable(Sizeable)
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
    FWindow->OnDeactivate = [this](bool) { ClosePopup(false); };
    FWindow->OnHidden = [this] {
        if (FSizeable)
            ClosePopup(false);
    };
}

TEasyPopup::~TEasyPopup()
{
    GiveBack();
    if (GShown == this)
        GShown = nullptr;
}

void TEasyPopup::Borrow(IListHost& Control)
{
    FSavedParent = Control.Parent();
    FSavedVisible = Control.Visible();
    FSavedBounds = Control.Bounds();
    FSavedDblClick = Control.OnDblClick;
    FHosted = &Control;
    FWindow->Adopt(Control);
    Control.SetVisible(true);
    Control.OnDblClick = [this] { ClosePopup(true); };
}

void TEasyPopup::GiveBack()
{
    if (!FHosted)
        return;
    IListHost& c = *FHosted;
    FHosted = nullptr;
    c.SetVisible(FSavedVisible);
    c.SetParent(FSavedParent);
    c.SetBounds(FSavedBounds);
    c.OnDblClick = FSavedDblClick;
}

void TEasyPopup::ClosePopup(bool Choose)
{
    if (GShown != this)
        return;
    FWindow->CancelMode();
    // Cleared first: OnClose may show the next popup.
    GShown = nullptr;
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
