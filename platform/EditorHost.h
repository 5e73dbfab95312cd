// Windows of our controls: what a control asks of its window, what the window delivers, and a headless window for tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace pendrel {

class TCanvas;
class IMemoEdit;
class THeadlessMemo;

// Cursors, numbered as the class library numbers them; 91 is the hand cursor over URLs.
using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12,
                  crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
                  crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22, crUrlHand = 91;

enum class TScrollBarKind { sbHorizontal, sbVertical };

// The side of its parent a child window docks on.
enum class TDockSide { dsTop, dsLeft };

// Scroll codes as the scroll messages number them.
enum class TScrollCode : int {
    scLineUp = 0, scLineDown = 1, scPageUp = 2, scPageDown = 3, scPosition = 4, scTrack = 5, scTop = 6,
    scBottom = 7, scEndScroll = 8
};

// Everything a window delivers to its control. The host runs each call through the error guard.
class IEditorHostClient {
public:
    virtual ~IEditorHostClient() = default;
    virtual void Paint(TCanvas& Canvas, const TRect& Clip) {}
    virtual void Resize() {}
    virtual void FocusChanged(bool Focused) {}
    virtual void KeyDown(uint16_t& Key, TShiftState Shift) {}
    // One Windows-1252 byte; 0 drops it.
    virtual void KeyPress(char& Key) {}
    virtual void KeyUp(uint16_t& Key, TShiftState Shift) {}
    // Before shortcuts are looked at; True consumes the key (its key press is swallowed).
    virtual bool EarlyKey(uint16_t Key, TShiftState Shift) { return false; }
    virtual bool WantTabs() const { return false; }
    virtual bool WantReturns() const { return true; }
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {}
    virtual void MouseMove(TShiftState Shift, int X, int Y) {}
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {}
    virtual void DblClick() {}
    // Delta in 120ths of a notch; True when handled.
    virtual bool MouseWheel(TShiftState Shift, int Delta, int X, int Y) { return false; }
    virtual void Scroll(TScrollBarKind Bar, TScrollCode Code, int Pos) {}
    virtual void Timer(int Id) {}
    // The cursor query at a client point: True shows the arrow there; False shows the cursor
    // the control set on the window.
    virtual bool CursorQuery(int X, int Y) { return false; }
    // The mouse left the window.
    virtual void MouseLeave() {}
    // The text a drag started by BeginDrag carries.
    virtual std::string DragText() { return {}; }
    // A drag over the window (Source: the control that started it in this process, or nullptr);
    // True accepts a drop there.
    virtual bool DragOver(IEditorHostClient* Source, int X, int Y) { return false; }
    virtual void DragDrop(IEditorHostClient* Source, int X, int Y, const std::string& Text) {}
    // The system's regional settings changed.
    virtual void LocaleChanged() {}
    // The program showed (Showing) or hid the window, or a window it lies in, before its next paint.
    virtual void ShowingChanged(bool Showing) {}
    // A context menu is asked for at a client point (the right button, or the menu key); True when
    // the control took it, else the window's parent gets it.
    virtual bool ContextPopup(int X, int Y) { return false; }
};

struct TScrollBarState {
    int Min = 0;
    int Max = 0;
    int Page = 0;  // -1 hides the bar
    int Pos = 0;
    int TrackPos = 0;
    bool Visible() const { return Page >= 0 && Max - Min + 1 > Page; }
};

// What a control asks of its window.
class IEditorHost {
public:
    virtual ~IEditorHost() = default;
    virtual void SetClient(IEditorHostClient* Client) = 0;

    virtual bool HandleAllocated() const = 0;
    virtual TRect ClientRect() const = 0;
    virtual void Invalidate(const TRect& R, bool Erase) = 0;
    virtual void InvalidateAll() = 0;
    virtual void Update() = 0;
    // Moves the pixels of R by (DX, DY) and invalidates the strip left uncovered.
    virtual void ScrollRect(int DX, int DY, const TRect& R) = 0;

    virtual void CreateCaret(int Width, int Height) = 0;
    virtual void DestroyCaret() = 0;
    // Hides nest: each HideCaret needs its ShowCaret.
    virtual void ShowCaret() = 0;
    virtual void HideCaret() = 0;
    virtual void SetCaretPos(int X, int Y) = 0;

    virtual void SetScrollRange(TScrollBarKind Bar, int Min, int Max, int Page) = 0;
    virtual void SetScrollPos(TScrollBarKind Bar, int Pos) = 0;
    virtual int GetScrollTrackPos(TScrollBarKind Bar) const = 0;
    virtual TScrollBarState ScrollBar(TScrollBarKind Bar) const = 0;

    // False when the timer can't be set.
    virtual bool SetTimer(int Id, uint32_t Ms) = 0;
    virtual void KillTimer(int Id) = 0;

    virtual void SetCursor(TCursor Cursor) = 0;
    virtual TCursor Cursor() const = 0;
    // Overrides every window's cursor; crDefault ends the override.
    virtual void SetScreenCursor(TCursor Cursor) = 0;

    virtual TPoint ScreenToClient(TPoint P) const = 0;
    virtual TPoint ClientToScreen(TPoint P) const = 0;
    virtual TPoint CursorPos() const = 0;  // screen coordinates
    // Shift, Ctrl and Alt as they are now.
    virtual TShiftState KeyShiftState() const = 0;

    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
    virtual bool CanFocus() const = 0;
    virtual int WheelScrollLines() const = 0;
    // Starts a drag of the client's DragText with the window as source: at once, or once the
    // mouse has moved past the drag distance with the button held.
    virtual void BeginDrag(bool Immediate) {}
    // A hidden in-place memo, a child of this window (nullptr when the window makes none).
    virtual std::unique_ptr<IMemoEdit> CreateMemoEdit();
    // Places a scroll bar where the control lays it out; the window's own layout then leaves
    // that bar (its place and its visibility) alone.
    virtual void PlaceScrollBar(TScrollBarKind Bar, const TRect& R, bool Visible) {}
    // The style's scroll bar thickness (16 without a screen).
    virtual int ScrollBarExtent() const { return 16; }
    // The window as the platform's other services name it (popup owners); none when headless.
    virtual void* NativeWindow() const { return nullptr; }
    // A child window docked on a side of this window's client area, lying over it: top children
    // span the width; left children start below the top children. It paints, takes the mouse and
    // sets its cursor on its own, and never takes the focus. Nullptr when the window makes none.
    virtual std::unique_ptr<IEditorHost> CreateChildHost(TDockSide Side, int Thickness) { return nullptr; }
    // A docked child's thickness across its side and its distance from the parent's edge along
    // the other axis (a left child's x); nothing for other windows.
    virtual void SetDock(int Thickness, int Offset) {}
    // A dotted guide line through the whole client area above the client's painting: at x =
    // Position when Vertical, else at y = Position; -1 removes it.
    virtual void SetGuideLine(bool Vertical, int Position) {}
    // The window keeps what its client painted last and asks the client only for the parts
    // invalidated since (a client that invalidates every change of its picture turns it on).
    virtual void KeepPicture(bool On) {}
};

// A window without a screen: fixed size, a switch for "window exists", and a record of what
// the control asked. Timers fire only through FireTimer; the inbound calls run guarded.
class THeadlessHost : public IEditorHost {
public:
    explicit THeadlessHost(int Width = 640, int Height = 480) : FWidth(Width), FHeight(Height) {}
    ~THeadlessHost() override;
    void SetClient(IEditorHostClient* Client) override { FClient = Client; }
    IEditorHostClient* Client() const { return FClient; }

    bool HandleAllocated() const override { return FHandle; }
    void SetHandleAllocated(bool Value) { FHandle = Value; }
    TRect ClientRect() const override;
    void SetClientSize(int Width, int Height);
    void Invalidate(const TRect& R, bool Erase) override;
    void InvalidateAll() override;
    void Update() override { ++UpdateCount; }
    void ScrollRect(int DX, int DY, const TRect& R) override;

    void CreateCaret(int Width, int Height) override;
    void DestroyCaret() override;
    void ShowCaret() override;
    void HideCaret() override;
    void SetCaretPos(int X, int Y) override { CaretPos = {X, Y}; }
    bool CaretVisible() const { return CaretCreated && FCaretHides <= 0; }

    void SetScrollRange(TScrollBarKind Bar, int Min, int Max, int Page) override;
    void SetScrollPos(TScrollBarKind Bar, int Pos) override;
    int GetScrollTrackPos(TScrollBarKind Bar) const override { return FBars[Index(Bar)].TrackPos; }
    TScrollBarState ScrollBar(TScrollBarKind Bar) const override { return FBars[Index(Bar)]; }
    void SetTrackPos(TScrollBarKind Bar, int Pos) { FBars[Index(Bar)].TrackPos = Pos; }

    bool SetTimer(int Id, uint32_t Ms) override;
    void KillTimer(int Id) override { Timers.erase(Id); }
    // Delivers timer Id when it is set; False otherwise.
    bool FireTimer(int Id);
    bool RefuseTimers = false;

    void SetCursor(TCursor Value) override { FCursor = Value; }
    TCursor Cursor() const override { return FCursor; }
    void SetScreenCursor(TCursor Value) override { ScreenCursor = Value; }

    TPoint ScreenToClient(TPoint P) const override { return {P.X - Origin.X, P.Y - Origin.Y}; }
    TPoint ClientToScreen(TPoint P) const override { return {P.X + Origin.X, P.Y + Origin.Y}; }
    TPoint CursorPos() const override { return MousePos; }
    TShiftState KeyShiftState() const override { return Shift; }

    void SetFocus() override;
    bool Focused() const override { return FFocused; }
    bool CanFocus() const override { return FHandle; }
    int WheelScrollLines() const override { return WheelLines; }
    void BeginDrag(bool Immediate) override
    {
        ++DragStarts;
        DragImmediate = Immediate;
    }
    std::unique_ptr<IMemoEdit> CreateMemoEdit() override;
    std::unique_ptr<IEditorHost> CreateChildHost(TDockSide Side, int Thickness) override;
    void SetDock(int Thickness, int Offset) override;
    void SetGuideLine(bool Vertical, int Position) override;
    // A docked child: its parent (nullptr once the parent is gone) and its place in the parent.
    THeadlessHost* DockParent() const { return FDockParent; }
    TRect DockRect() const;
    const std::vector<THeadlessHost*>& DockedChildren() const { return FDocked; }
    // The guide line shown (Position -1: none) and every move of it.
    bool GuideVertical = false;
    int GuidePosition = -1;
    std::vector<int> GuideMoves;
    void PlaceScrollBar(TScrollBarKind Bar, const TRect& R, bool Visible) override
    {
        PlacedBars[Index(Bar)] = {R, Visible, true};
    }
    struct TPlacedBar {
        TRect Rect;
        bool Visible = false;
        bool Placed = false;
    };
    TPlacedBar PlacedBars[2];
    // Inbound: the regional settings changed.
    void LocaleChange();
    // Inbound: the window is shown or hidden.
    void ShowingChange(bool Showing);
    // Inbound: a context menu is asked for; the client's answer (False: nothing took it).
    bool ContextPopup(int X, int Y);
    // The memos made on this window; taking the window's focus takes theirs.
    std::vector<THeadlessMemo*> Memos;

    // Inbound: paints the invalid area (or Clip) into Canvas and clears the record.
    void Paint(TCanvas& Canvas);
    void Paint(TCanvas& Canvas, const TRect& Clip);
    void SetFocused(bool Value);
    void KeyDown(uint16_t Key, TShiftState Shift);
    void KeyPress(char Key);
    void Scroll(TScrollBarKind Bar, TScrollCode Code, int Pos);

    // The record.
    struct TScroll {
        int DX, DY;
        TRect Rect;
    };
    std::vector<TRect> Invalidated;
    int InvalidateAllCount = 0;
    int UpdateCount = 0;
    std::vector<TScroll> Scrolls;
    bool CaretCreated = false;
    TSize CaretSize;
    TPoint CaretPos;
    std::map<int, uint32_t> Timers;
    TCursor ScreenCursor = crDefault;
    TPoint Origin;
    TPoint MousePos;
    TShiftState Shift;
    int WheelLines = 3;
    int DragStarts = 0;
    bool DragImmediate = false;
    void ClearRecord();

private:
    static int Index(TScrollBarKind Bar) { return Bar == TScrollBarKind::sbHorizontal ? 0 : 1; }
    IEditorHostClient* FClient = nullptr;
    int FWidth;
    int FHeight;
    THeadlessHost* FDockParent = nullptr;
    TDockSide FDockSide = TDockSide::dsTop;
    int FDockThickness = 0;
    int FDockOffset = 0;
    std::vector<THeadlessHost*> FDocked;
    bool FHandle = true;
    bool FFocused = false;
    int FCaretHides = 1;
    TScrollBarState FBars[2];
    TCursor FCursor = crDefault;
};

} // namespace pendrel
