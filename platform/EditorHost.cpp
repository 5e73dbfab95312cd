// The headless window: a fixed-size window without a screen that records what its control asks.
#include "platform/EditorHost.h"

#include <algorithm>

#include "platform/Graphics.h"
#include "platform/Guard.h"
#include "platform/MemoEdit.h"

namespace pendrel {

// The destructor unlinks both ways: docked children forget this parent, so their DockRect falls
// back to their own size, and the parent drops this child from its list, so its resize and layout
// loops no longer reach it.
THeadlessHost::~THeadlessHost()
{
    for (THeadlessHost* c : FDocked)
        c->FDockParent = nullptr;
    if (FDockParent)
        std::erase(FDockParent->FDocked, this);
}

// An undocked window's rect is its own size. A top child spans the parent's client width, with its
// height cut to the parent's height. A left child starts below the summed thickness of every top
// child and runs to the parent's bottom. Example: parent 640x480, top children 20 and 30, left
// child thickness 100 at offset 10 gives {10, 50, 110, 480}.
TRect THeadlessHost::DockRect() const
{
    if (!FDockParent)
        return {0, 0, FWidth, FHeight};
    const TRect pr = FDockParent->ClientRect();
    if (FDockSide == TDockSide::dsTop)
        return {0, 0, pr.Right, std::min(FDockThickness, pr.Bottom)};
    int top = 0;
    for (const THeadlessHost* c : FDockParent->FDocked)
        if (c->FDockSide == TDockSide::dsTop)
            top += c->FDockThickness;
    top = std::min(top, pr.Bottom);
    return {FDockOffset, top, FDockOffset + FDockThickness, pr.Bottom};
}

// A docked child's client area is its DockRect moved to the origin, so it follows the parent's
// size rather than its own FWidth and FHeight.
TRect THeadlessHost::ClientRect() const
{
    if (!FDockParent)
        return {0, 0, FWidth, FHeight};
    const TRect r = DockRect();
    return {0, 0, std::max(r.Width(), 0), std::max(r.Height(), 0)};
}

// The child starts at 0x0; its real size comes from DockRect. The parent keeps only a raw pointer,
// while the caller owns the child, so whichever dies first unlinks the other in the destructor.
std::unique_ptr<IEditorHost> THeadlessHost::CreateChildHost(TDockSide Side, int Thickness)
{
    auto child = std::make_unique<THeadlessHost>(0, 0);
    child->FDockParent = this;
    child->FDockSide = Side;
    child->FDockThickness = std::max(Thickness, 0);
    FDocked.push_back(child.get());
    return child;
}

// Both values are clamped to 0 or more; no Resize or invalidation is delivered here.
void THeadlessHost::SetDock(int Thickness, int Offset)
{
    FDockThickness = std::max(Thickness, 0);
    FDockOffset = std::max(Offset, 0);
}

// Any negative position is stored as -1 (no line). Every call is appended to GuideMoves, including
// repeats of the same position.
void THeadlessHost::SetGuideLine(bool Vertical, int Position)
{
    GuideVertical = Vertical;
    GuidePosition = Position < 0 ? -1 : Position;
    GuideMoves.push_back(GuidePosition);
}

// Docked children get Resize too, because their rects are derived from this window's client rect.
void THeadlessHost::SetClientSize(int Width, int Height)
{
    FWidth = std::max(Width, 0);
    FHeight = std::max(Height, 0);
    if (FClient)
        Guard([&] { FClient->Resize(); });
    for (THeadlessHost* c : FDocked)
        if (c->FClient)
            Guard([&] { c->FClient->Resize(); });
}

// Nothing is recorded while the handle is switched off, and Erase is ignored. Only the part inside
// the client rect is kept, and a rect wholly outside it is dropped.
void THeadlessHost::Invalidate(const TRect& R, bool)
{
    if (!FHandle)
        return;
    TRect r;
    if (IntersectRect(r, R, ClientRect()))
        Invalidated.push_back(r);
}

void THeadlessHost::InvalidateAll()
{
    if (!FHandle)
        return;
    ++InvalidateAllCount;
    Invalidated.push_back(ClientRect());
}

// The scroll is recorded, then each axis invalidates its own uncovered strip, clamped to R.
// Example: DY = 10 on {0, 0, 100, 50} invalidates {0, 0, 100, 10}; DY = 80 invalidates all of R.
void THeadlessHost::ScrollRect(int DX, int DY, const TRect& R)
{
    if (!FHandle)
        return;
    Scrolls.push_back({DX, DY, R});
    // The uncovered strips.
    if (DY > 0)
        Invalidate({R.Left, R.Top, R.Right, std::min(R.Bottom, R.Top + DY)}, false);
    else if (DY < 0)
        Invalidate({R.Left, std::max(R.Top, R.Bottom + DY), R.Right, R.Bottom}, false);
    if (DX > 0)
        Invalidate({R.Left, R.Top, std::min(R.Right, R.Left + DX), R.Bottom}, false);
    else if (DX < 0)
        Invalidate({std::max(R.Left, R.Right + DX), R.Top, R.Right, R.Bottom}, false);
}

// A new caret starts with one hide, so it stays invisible until the first ShowCaret. DestroyCaret
// resets the count so the next caret also starts hidden.
void THeadlessHost::CreateCaret(int Width, int Height)
{
    CaretCreated = true;
    CaretSize = {Width, Height};
    FCaretHides = 1;
}

void THeadlessHost::DestroyCaret()
{
    CaretCreated = false;
    FCaretHides = 1;
}

// The count never drops below 0, so surplus shows don't cancel later hides. Show and hide are
// ignored while no caret exists.
void THeadlessHost::ShowCaret()
{
    if (CaretCreated && FCaretHides > 0)
        --FCaretHides;
}

void THeadlessHost::HideCaret()
{
    if (CaretCreated)
        ++FCaretHides;
}

// Max is raised to Min at least, and Pos is clamped to [Min, Max - Page + 1], with a negative Page
// counting as 0. Example: Min 0, Max 99, Page 10 caps Pos at 90.
void THeadlessHost::SetScrollRange(TScrollBarKind Bar, int Min, int Max, int Page)
{
    TScrollBarState& s = FBars[Index(Bar)];
    s.Min = Min;
    s.Max = std::max(Min, Max);
    s.Page = Page;
    s.Pos = std::clamp(s.Pos, s.Min, std::max(s.Min, s.Max - std::max(Page, 0) + 1));
}

void THeadlessHost::SetScrollPos(TScrollBarKind Bar, int Pos)
{
    TScrollBarState& s = FBars[Index(Bar)];
    // The track position is reset to the clamped position, so a later GetScrollTrackPos agrees
    // with it.
    s.Pos = std::clamp(Pos, s.Min, std::max(s.Min, s.Max - std::max(s.Page, 0) + 1));
    s.TrackPos = s.Pos;
}

// Setting an Id that is already set replaces its interval.
bool THeadlessHost::SetTimer(int Id, uint32_t Ms)
{
    if (RefuseTimers || !FHandle)
        return false;
    Timers[Id] = Ms;
    return true;
}

// The timer stays set after firing, as a repeating timer would. The result is True for a set timer
// even when there is no client to deliver to.
bool THeadlessHost::FireTimer(int Id)
{
    if (!Timers.count(Id))
        return false;
    if (FClient)
        Guard([&] { FClient->Timer(Id); });
    return true;
}

std::unique_ptr<IMemoEdit> IEditorHost::CreateMemoEdit() { return nullptr; }

// The memo is bound to this host.
std::unique_ptr<IMemoEdit> THeadlessHost::CreateMemoEdit() { return std::make_unique<THeadlessMemo>(*this); }

void THeadlessHost::LocaleChange()
{
    if (FClient)
        Guard([&] { FClient->LocaleChanged(); });
}

void THeadlessHost::ShowingChange(bool Showing)
{
    if (FClient)
        Guard([&] { FClient->ShowingChanged(Showing); });
}

bool THeadlessHost::ContextPopup(int X, int Y)
{
    bool Taken = false;
    if (FClient)
        Guard([&] { Taken = FClient->ContextPopup(X, Y); });
    // False when there is no client, or when the client didn't take the menu.
    return Taken;
}

void THeadlessHost::SetFocus()
{
    // A memo on this window loses the focus first, as its window would.
    for (THeadlessMemo* m : std::vector<THeadlessMemo*>(Memos))
        Guard([&] { m->LoseFocus(); });
    if (FHandle && !FFocused)
        SetFocused(true);
}

// FocusChanged is delivered even when Value equals the current state; SetFocus is the path that
// skips a repeat.
void THeadlessHost::SetFocused(bool Value)
{
    FFocused = Value;
    if (FClient)
        Guard([&] { FClient->FocusChanged(Value); });
}

void THeadlessHost::Paint(TCanvas& Canvas)
{
    TRect clip{};
    for (const TRect& r : Invalidated)
        clip = clip.IsEmpty() ? r : (UnionRect(clip, clip, r), clip);
    // The record is cleared before painting, so invalidations the client makes while painting
    // survive for the next paint.
    Invalidated.clear();
    if (!clip.IsEmpty())
        Paint(Canvas, clip);
}

void THeadlessHost::Paint(TCanvas& Canvas, const TRect& Clip)
{
    if (!FClient)
        return;
    Guard([&] {
        // The saver restores the canvas after the client's paint, so the clip set here doesn't
        // outlive this call.
        TCanvasStateSaver saver(Canvas);
        Canvas.SetClipRect(Clip);
        FClient->Paint(Canvas, Clip);
    });
}

void THeadlessHost::KeyDown(uint16_t Key, TShiftState Shift)
{
    if (!FClient)
        return;
    Guard([&] {
        // When EarlyKey returns True, KeyDown is never called. Changes the client makes to Key
        // only reach this local copy.
        if (!FClient->EarlyKey(Key, Shift))
            FClient->KeyDown(Key, Shift);
    });
}

void THeadlessHost::KeyPress(char Key)
{
    if (FClient)
        Guard([&] { FClient->KeyPress(Key); });
}

void THeadlessHost::Scroll(TScrollBarKind Bar, TScrollCode Code, int Pos)
{
    if (FClient)
        Guard([&] { FClient->Scroll(Bar, Code, Pos); });
}

// Only the invalidation, update and scroll records are reset; caret, timers, guide moves and drag
// counts stay.
void THeadlessHost::ClearRecord()
{
    Invalidated.clear();
    InvalidateAllCount = 0;
    UpdateCount = 0;
    Scrolls.clear();
}

} // namespace pendrel
