// The popup window service: a frameless stay-on-top tool window that borrows a list host for a while.
#pragma once

#include <functional>
#include <memory>

#include "platform/EditorHost.h"
#include "platform/Types.h"

namespace pendrel {

class TCanvas;

// An owner-drawn list the popup can borrow: rows painted by OnDrawItem.
class IListHost {
public:
    virtual ~IListHost() = default;
    virtual void SetCount(int Count) = 0;
    virtual int Count() const = 0;
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int Value) = 0;
    virtual void SetItemHeight(int Value) = 0;
    // Where it sits when the popup does not hold it: its parent (opaque), visibility and bounds.
    virtual void* Parent() const = 0;
    virtual void SetParent(void* Value) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool Value) = 0;
    virtual TRect Bounds() const = 0;
    virtual void SetBounds(const TRect& Value) = 0;

    std::function<void(TCanvas& Canvas, int Index, const TRect& Rect, bool Selected)> OnDrawItem;
    // Hosts call a copy: the handler may replace itself.
    std::function<void()> OnDblClick;
    // A typed character reaching the list.
    std::function<void(char Key)> OnKeyPress;
    // The user moved the current row (mouse or keys); setting ItemIndex does not report.
    std::function<void()> OnClick;
    virtual bool Focused() const { return false; }
};

// The window that shows a borrowed list at a screen point.
class IPopupWindow {
public:
    virtual ~IPopupWindow() = default;
    // A sizeable popup has a thick frame, any other a thin border.
    virtual void SetSizeable(bool Value) = 0;
    // The list becomes the window's filling child (Parent() then names this window).
    virtual void Adopt(IListHost& List) = 0;
    virtual void SetClientSize(int Width, int Height) = 0;
    // Placed with its top left at a screen point, shown and brought to the front.
    virtual void ShowAt(TPoint ScreenPos) = 0;
    // Hidden or shown again without touching the popup's own state (the owner's window was
    // minimised or restored).
    virtual void SetWindowShown(bool Value) = 0;
    virtual bool WindowShown() const = 0;
    // Ends a mouse grab or drag in progress.
    virtual void CancelMode() = 0;
    // Names the window, so an owner's watch can tell it among the windows activated.
    virtual void* Handle() const = 0;

    // A key with its modifiers, before the list sees it; true consumes it.
    std::function<bool(uint16_t Key, TShiftState Shift)> OnKeyDown;
    // The popup lost the activation; OwnerActivated when the window activated is the owner's.
    std::function<void(bool OwnerActivated)> OnDeactivate;
    // The window was hidden by the system (not through SetWindowShown).
    std::function<void()> OnHidden;
};

// A popup that holds one of our controls' windows, opened below a rectangle of its owner. It
// closes on a click outside it, on Escape or through Close, and reports every close.
class IHostPopup {
public:
    virtual ~IHostPopup() = default;
    // The control's window inside the popup.
    virtual IEditorHost& Host() = 0;
    virtual void SetHostBounds(const TRect& R) = 0;
    virtual void SetClientSize(int Width, int Height) = 0;
    virtual TSize ClientSize() const = 0;
    // The owner's rectangle in screen coordinates: the popup opens below it (above when the
    // screen has no room below).
    virtual void SetAnchor(const TRect& ScreenRect) = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
    virtual bool Shown() const = 0;
    std::function<void()> OnClosed;
};

// Watches the top-level window of a popup's owner.
class IOwnerWatch {
public:
    virtual ~IOwnerWatch() = default;
    // The window was activated (Active) or lost the activation to Other (none when no window
    // of this program took it).
    std::function<void(bool Active, void* Other)> OnActivate;
    // The window was shown or restored (true), or hidden or minimised (false).
    std::function<void(bool Shown)> OnShownChanged;
};

// Makes the platform's list hosts, popup windows and owner watches; the default makes headless ones.
struct TPopupWindowFactory {
    std::function<std::unique_ptr<IListHost>(void* Parent)> CreateListHost;
    std::function<std::unique_ptr<IPopupWindow>(void* Owner)> CreatePopupWindow;
    // The top-level window that holds Owner (none for none).
    std::function<void*(void* Owner)> OwnerWindow;
    std::function<std::unique_ptr<IOwnerWatch>(void* Window)> CreateOwnerWatch;
    std::function<std::unique_ptr<IHostPopup>(void* Owner)> CreateHostPopup;
};
std::unique_ptr<IListHost> CreateListHost(void* Parent);
std::unique_ptr<IPopupWindow> CreatePopupWindow(void* Owner);
void* OwnerWindow(void* Owner);
std::unique_ptr<IOwnerWatch> CreateOwnerWatch(void* Window);
std::unique_ptr<IHostPopup> CreateHostPopup(void* Owner);
// Installs a factory; returns the previous one.
TPopupWindowFactory SetPopupWindowFactory(TPopupWindowFactory Factory);

// Headless list, window and owner watch: they record what they are told, and tests drive their
// events. A headless owner is its own top-level window.
class THeadlessListHost : public IListHost {
public:
    void SetCount(int Value) override;
    int Count() const override { return FCount; }
    int ItemIndex() const override { return FIndex; }
    void SetItemIndex(int Value) override;
    void SetItemHeight(int Value) override { FItemHeight = Value; }
    int ItemHeight() const { return FItemHeight; }
    void* Parent() const override { return FParent; }
    void SetParent(void* Value) override { FParent = Value; }
    bool Visible() const override { return FVisible; }
    void SetVisible(bool Value) override { FVisible = Value; }
    TRect Bounds() const override { return FBounds; }
    void SetBounds(const TRect& Value) override { FBounds = Value; }

private:
    int FCount = 0;
    int FIndex = -1;
    int FItemHeight = 0;
    void* FParent = nullptr;
    bool FVisible = true;
    TRect FBounds;
};

class THeadlessPopupWindow : public IPopupWindow {
public:
    void SetSizeable(bool Value) override { FSizeable = Value; }
    bool Sizeable() const { return FSizeable; }
    void Adopt(IListHost& List) override;
    void SetClientSize(int Width, int Height) override { FClient = {Width, Height}; }
    TSize ClientSize() const { return FClient; }
    void ShowAt(TPoint ScreenPos) override;
    TPoint Position() const { return FPos; }
    void SetWindowShown(bool Value) override { FShown = Value; }
    bool WindowShown() const override { return FShown; }
    void CancelMode() override { ++FCancelModes; }
    int CancelModes() const { return FCancelModes; }
    void* Handle() const override { return const_cast<THeadlessPopupWindow*>(this); }

private:
    bool FSizeable = false;
    TSize FClient;
    TPoint FPos;
    bool FShown = false;
    int FCancelModes = 0;
};

class THeadlessHostPopup : public IHostPopup {
public:
    THeadlessHostPopup() : FHost(0, 0) { FHost.SetHandleAllocated(true); }
    IEditorHost& Host() override { return FHost; }
    THeadlessHost& HeadlessHost() { return FHost; }
    void SetHostBounds(const TRect& R) override;
    TRect HostBounds() const { return FHostBounds; }
    void SetClientSize(int Width, int Height) override { FClient = {Width, Height}; }
    TSize ClientSize() const override { return FClient; }
    void SetAnchor(const TRect& ScreenRect) override { FAnchor = ScreenRect; }
    TRect Anchor() const { return FAnchor; }
    void Show() override { FShown = true; }
    void Close() override;
    bool Shown() const override { return FShown; }

private:
    THeadlessHost FHost;
    TRect FHostBounds;
    TSize FClient;
    TRect FAnchor;
    bool FShown = false;
};

} // namespace pendrel
