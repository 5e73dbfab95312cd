// The popup window service: the installed factory and the headless list and window.
#include "platform/PopupWindow.h"

#include <algorithm>

namespace pendrel {

namespace {
// Holds one factory for the whole program, built on first use. Each Create function below asks it
// first and falls back to a headless object when the matching member is empty.
TPopupWindowFactory& Installed()
{
    static TPopupWindowFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<IListHost> CreateListHost(void* Parent)
{
    if (Installed().CreateListHost)
        return Installed().CreateListHost(Parent);
    // With no maker installed, the list is headless and simply records Parent as given.
    auto list = std::make_unique<THeadlessListHost>();
    list->SetParent(Parent);
    return list;
}

std::unique_ptr<IPopupWindow> CreatePopupWindow(void* Owner)
{
    if (Installed().CreatePopupWindow)
        return Installed().CreatePopupWindow(Owner);
    return std::make_unique<THeadlessPopupWindow>();
}

void* OwnerWindow(void* Owner)
{
    if (Installed().OwnerWindow)
        return Installed().OwnerWindow(Owner);
    // In the headless case the owner stands for its own top-level window.
    return Owner;
}

std::unique_ptr<IOwnerWatch> CreateOwnerWatch(void* Window)
{
    if (Installed().CreateOwnerWatch)
        return Installed().CreateOwnerWatch(Window);
    // The base watch has nothing behind it, so its events fire only when a test calls them.
    return std::make_unique<IOwnerWatch>();
}

std::unique_ptr<IHostPopup> CreateHostPopup(void* Owner)
{
    if (Installed().CreateHostPopup)
        return Installed().CreateHostPopup(Owner);
    return std::make_unique<THeadlessHostPopup>();
}

void THeadlessHostPopup::SetHostBounds(const TRect& R)
{
    FHostBounds = R;
    // The hosted window's client size follows the new bounds' width and height.
    FHost.SetClientSize(R.Width(), R.Height());
}

void THeadlessHostPopup::Close()
{
    // Closing a popup that is not shown does nothing, so OnClosed reports each close exactly once.
    if (!FShown)
        return;
    FShown = false;
    if (OnClosed)
        OnClosed();
}

TPopupWindowFactory SetPopupWindowFactory(TPopupWindowFactory Factory)
{
    // The caller gets the previous members back. Any empty member of Factory makes its function
    // fall back to the headless object again.
    TPopupWindowFactory old = std::move(Installed());
    Installed() = std::move(Factory);
    return old;
}

void THeadlessListHost::SetCount(int Value)
{
    // Negative counts become 0. A current row past the new end moves to the last row: index 5 with
    // count 3 becomes 2, and any index with count 0 becomes -1.
    FCount = std::max(0, Value);
    if (FIndex >= FCount)
        FIndex = FCount - 1;
}

void THeadlessListHost::SetItemIndex(int Value)
{
    // An out-of-range value clears the selection. With count 3, for example, 3 or -2 both give -1.
    FIndex = Value >= 0 && Value < FCount ? Value : -1;
}

void THeadlessPopupWindow::Adopt(IListHost& List)
{
    // The list fills the client area from 0,0 at the size given by the last SetClientSize; a later
    // SetClientSize does not resize it.
    List.SetParent(this);
    List.SetBounds({0, 0, FClient.cx, FClient.cy});
}

void THeadlessPopupWindow::ShowAt(TPoint ScreenPos)
{
    FPos = ScreenPos;
    FShown = true;
}

} // namespace pendrel
