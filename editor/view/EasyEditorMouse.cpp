// The editor's mouse: selection by dragging with auto-scroll, block drag, URL jumps, gutter clicks; edit-control messages.
#include "editor/view/EasyEditor.h"
#include "editor/view/EasyEditorScopes.h"

#include <algorithm>
#include <climits>

#include "editor/base/EasyUtils.h"
#include "platform/AppShell.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

using EO = TEasyEditorOption;
using SO = TEasySourceOption;
using BM = TEasyBlockMode;

// Ticks of this timer drive MouseTimerTick while a drag selection (mode 1) or a block drag (mode
// 2) is active. StopMouseMode and MouseTimerTick kill it.
constexpr int MouseTimerId = 11;
// A mouse press kills this timer, so a pending auto-complete never fires after a click.
constexpr int AutoCompleteTimerId = 12;
constexpr uint32_t MouseTimerPeriod = 30;
// This code is passed to KeyNotification after a double-click selects a line or word.
constexpr uint8_t NotifyDoubleClick = 63;

// Orders positions by row first, then column. For example, Before({9,1},{0,2}) is true because row
// 1 precedes row 2, whatever the columns.
bool Before(TPoint A, TPoint B) { return A.Y != B.Y ? A.Y < B.Y : A.X < B.X; }

uint32_t MakeLong(int Low, int High)
{
    // Packs the low 16 bits of each value. MakeLong(10, 25) gives 0x0019000A, and anything above
    // 16 bits is dropped.
    return (static_cast<uint32_t>(High) & 0xFFFFu) << 16 | (static_cast<uint32_t>(Low) & 0xFFFFu);
}

} // namespace

// ---- mouse --------------------------------------------------------------------------------------

TPoint TCustomEasyEdit::MouseClientPos() const
{
    // With no host there is no screen cursor, so the origin is answered.
    if (!FHost)
        return {};
    return FHost->ScreenToClient(FHost->CursorPos());
}

void TCustomEasyEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FDestroying)
        return;
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
    if (FHost)
        FHost->KillTimer(AutoCompleteTimerId);
    TCustomEasyEditSource& s = EditSource();
    const TPoint before = GetCaretPos();
    if (FHost && FHost->CanFocus() && !FHost->Focused())
        FHost->SetFocus();
    const TPoint point{X, Y};
    // Any button except the right one moves the caret. The right button moves it only with
    // eoMoveOnRightClick.
    if (Button != TMouseButton::mbRight || HasOption(EO::eoMoveOnRightClick)) {
        TPoint p;
        const uint8_t beyond = ClientToTextPos(point, 0, p);
        // A press on the caret's own position only refreshes the caret display, so the block is
        // left as it is.
        if (p == before) {
            UpdateCaretPos();
        } else {
            // The block stays until the press decides what to do with it.
            TCountScope lock(SelectLock);
            SetCaretPos(p);
        }
        // At the end of a wrapped row the caret shows on that row.
        if (FWordWrap) {
            // The caret side is 1 only when the press lay beyond the row's text and the caret
            // really landed there. Otherwise a later SetCaretPos adjustment would leave a wrong
            // side.
            FCaretSide = beyond != 0 && GetCaretPos() == p ? 1 : 0;
            UpdateCaretPos();
        }
    }
    if (Button == TMouseButton::mbLeft && CanSelect()) {
        if (Shift.Contains(ssDouble)) {
            // Double-clicks in the gutter are left to DblClick, which reports them as gutter
            // double-clicks.
            if (!IsPointInGutter(point)) {
                StopMouseMode();
                // Mode 3 keeps the double-click selection from being treated as a plain click when
                // the button is released.
                FMouseMode = 3;
                if (HasOption(EO::eoDblClickLine))
                    SelectLine();
                else
                    SelectWord();
                s.KeyNotification(NotifyDoubleClick);
            }
        } else if (FMouseMode == 0) {
            FWordSnapped = FAnchorWidened = false;
            const TPoint c = GetCaretPos();
            // A press inside an existing block starts a drag only when dragging is enabled and the
            // text is writable. With Shift it is handed to the host's BeginDrag; otherwise mode 2
            // moves the caret as a drop mark on each timer tick.
            if (FBlockMode != BM::bmNone && IsInSelection(c.X, c.Y) && HasOption(EO::eoEnableDragging) && !ReadOnly()) {
                if (Shift.Contains(ssShift)) {
                    FDragStartedWithShift = 1;
                    if (FHost)
                        FHost->BeginDrag(false);
                } else {
                    FMouseMode = 2;
                    FLastMousePos = c;
                    if (FHost)
                        FHost->SetTimer(MouseTimerId, MouseTimerPeriod);
                }
            } else {
                // Otherwise a new selection starts. Mode 1 plus the timer lets MouseTick extend it
                // while the button is held, even when the mouse stops outside the window.
                Unselect();
                FMouseMode = 1;
                if (Shift.Contains(ssShift)) {
                    // The block reaches from the caret before the press to the press.
                    FMouseAnchor = before;
                    FLastMousePos = before;
                    // FLastMousePos holds the old caret, so MouseTick sees a new position and
                    // spans the block from there to the press. If the press equals the old caret,
                    // MouseTick returns at once.
                    MouseTick(point);
                } else {
                    FMouseAnchor = c;
                    FLastMousePos = c;
                    // An empty stream block at the caret gives later ticks a block to grow from.
                    SelectBlock({c.X, c.Y, c.X, c.Y}, BM::bmStream);
                }
                if (FHost)
                    FHost->SetTimer(MouseTimerId, MouseTimerPeriod);
            }
        }
    } else if (Button == TMouseButton::mbRight) {
        StopMouseMode();
    }
    // Both flags are compared again on release. A URL jump or gutter click happens only when press
    // and release are over the same kind of area.
    FUrlAtMouseDown = IsUrlAt(point) ? 1 : 0;
    FGutterAtMouseDown = IsPointInGutter(point) ? 1 : 0;
}

void TCustomEasyEdit::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FDestroying)
        return;
    FLastClientPoint = {X, Y};
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
    // While selecting or dragging, the pointer cursor is left alone; only an idle mouse gets the
    // URL hand.
    if (FMouseMode == 0)
        UpdateUrlCursor(X, Y);
}

void TCustomEasyEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FDestroying)
        return;
    const TPoint point{X, Y};
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft)
        return;
    switch (FMouseMode) {
    // No mouse mode on release means a plain click, or a drag already handed to the host with
    // Shift. Only the plain click drops the block.
    case 0:
        if (FDragStartedWithShift == 0)
            Unselect();
        break;
    case 1: {
        StopMouseMode();
        const TPoint c = GetCaretPos();
        const TRect& r = FBlockRect;
        // The block survives only if the caret ends on one of its ends. A column block also
        // accepts the other two corners, since the caret may sit on any of them.
        const bool onEdge = FBlockMode != BM::bmNone &&
                            ((c.X == r.Left && c.Y == r.Top) || (c.X == r.Right && c.Y == r.Bottom) ||
                             (FBlockMode == BM::bmColumn && (c.Y == r.Top || c.Y == r.Bottom) &&
                              (c.X == r.Left || c.X == r.Right)));
        if (!onEdge)
            Unselect();
        break;
    }
    case 2:
        StopMouseMode();
        // The argument is false while Ctrl is held. A failed copy or move clears the block.
        if (!CopyMoveBlock(!Shift.Contains(ssCtrl)))
            Unselect();
        break;
    // Ending a double-click returns to idle, so the URL and gutter checks below may run.
    case 3: FMouseMode = 0; break;
    default: FMouseMode = 0; break;
    }
    FDragStartedWithShift = 0;
    if (FMouseMode == 0) {
        if (FUrlAtMouseDown != 0 && IsUrlAt(point)) {
            TPoint p;
            ClientToTextPos(point, 0, p);
            JumpToUrlAt(p);
        }
        if (FGutterAtMouseDown != 0 && IsPointInGutter(point)) {
            TPoint p;
            ClientToTextPos(point, 0, p);
            DoGutterClick(p.Y, GutterHitTest(X, Y));
        }
    }
    FUrlAtMouseDown = 0;
    FGutterAtMouseDown = 0;
}

void TCustomEasyEdit::DblClick()
{
    if (FDestroying)
        return;
    if (OnDblClick)
        OnDblClick(this);
    // Without a host there is no live cursor position, so the last point seen by MouseMove is
    // used.
    const TPoint point = FHost ? MouseClientPos() : FLastClientPoint;
    if (IsPointInGutter(point)) {
        TPoint p;
        ClientToTextPos(point, 0, p);
        DoGutterDblClick(p.Y, GutterHitTest(point.X, point.Y));
    }
}

void TCustomEasyEdit::StopMouseMode()
{
    // Only modes 1 and 2 own the timer and may have changed the screen cursor. Mode 3 is left for
    // MouseUp to clear.
    if (FMouseMode == 1 || FMouseMode == 2) {
        if (FHost) {
            FHost->KillTimer(MouseTimerId);
            FHost->SetScreenCursor(crDefault);
        }
        FMouseMode = 0;
    }
    // The word-snap flags always reset, so the next drag starts with a fresh anchor.
    FWordSnapped = FAnchorWidened = false;
}

void TCustomEasyEdit::MouseTimerTick()
{
    // A tick that arrives after the drag ended stops its own timer instead of acting.
    if (FMouseMode != 1 && FMouseMode != 2) {
        if (FHost)
            FHost->KillTimer(MouseTimerId);
        return;
    }
    MouseTick(MouseClientPos());
}

void TCustomEasyEdit::MouseTick(TPoint Client)
{
    TPoint p;
    const uint8_t beyond = ClientToTextPos(Client, 0, p);
    const uint8_t side = FWordWrap && beyond != 0 ? 1 : 0;
    // When the text position has not changed, nothing happens. Timer ticks with a still mouse are
    // therefore cheap.
    if (p == FLastMousePos)
        return;
    TCustomEasyEditSource& s = EditSource();
    if (FMouseMode == 1) {
        bool column = false;
        {
            // The lock outlives the bracket: the caret moves reported at its end keep the block.
            TCountScope lock(SelectLock);
            TSourceUpdateScope bracket(s, opOther);
            // The drag direction changes only when the row changes, so sideways moves keep the
            // last vertical direction.
            if (p.Y != FLastMousePos.Y)
                FMouseForward = p.Y > FLastMousePos.Y;
            FLastMousePos = p;
            // Holding Alt asks for a column block, but NormalizeBlockMode may overrule the
            // request. The final mode decides which path is taken.
            column = FHost && FHost->KeyShiftState().Contains(ssAlt);
            TEasyBlockMode mode = column ? BM::bmColumn : BM::bmStream;
            NormalizeBlockMode(mode);
            column = mode == BM::bmColumn;
            TPoint target = p;
            // Word snapping applies to stream blocks only. Once a drag has snapped, the anchor is
            // widened to word bounds a single time.
            if (!column && HasOption(EO::eoWordSelection) && SnapToWord(target))
                FWordSnapped = true;
            ExtendMouseBlock(target, column, side);
            if (!column && FWordSnapped && !FAnchorWidened)
                WidenAnchor();
        }
    } else {
        {
            TCountScope lock(SelectLock);
            FLastMousePos = p;
            // In mode 2 the caret marks the drop point. The cursor then shows whether the drop
            // would land inside the dragged block.
            SetCaretPos(p);
            FCaretSide = side;
        }
        if (FHost)
            FHost->SetScreenCursor(IsInSelection(p.X, p.Y) ? crNoDrop : FDragCursor);
    }
}

void TCustomEasyEdit::ExtendMouseBlock(TPoint Target, bool Column, uint8_t Side)
{
    SetCaretPos(Target);
    FCaretSide = Side;
    const TPoint c = GetCaretPos();
    const TPoint a = FMouseAnchor;
    if (Column) {
        // A column block spans the rectangle between anchor and caret. Anchor (5,2) and caret
        // (3,7) give {3,2,5,7}.
        SelectBlock({std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y)},
                    BM::bmColumn);
        return;
    }
    const bool forward = !Before(c, a);
    // A stream block always runs from its earlier to its later end. The caret may be either end,
    // depending on the drag direction.
    const TPoint b = forward ? a : c, e = forward ? c : a;
    SelectBlock({b.X, b.Y, e.X, e.Y}, BM::bmStream);
    if (FBlockMode != BM::bmNone)
        FBlockSide[forward ? 1 : 0] = FCaretSide;
}

bool TCustomEasyEdit::SnapToWord(TPoint& Target)
{
    TCustomEasyEditSource& s = EditSource();
    // MouseTick has already stored the new mouse position here, so the word is taken at the
    // current mouse point.
    const TPoint p = FLastMousePos;
    if (p.Y < 0 || p.Y >= s.LineCount())
        return false;
    const int x = DisplayToChar(p.Y, p.X);
    int start = 0, end = 0;
    s.GetWordBounds({x, p.Y}, start, 0, end);
    // GetWordBounds answers a 1-based first character and the 0-based end.
    if (start <= 0 || end < start || x < start - 1 || x >= end)
        return false;
    const TPoint anchor{DisplayToChar(FMouseAnchor.Y, FMouseAnchor.X), FMouseAnchor.Y};
    const bool forward = !Before(p, FMouseAnchor);
    // Forward, the target jumps to the word's end only when the word begins at or after the
    // anchor. Backward, it jumps to the word's start only when the word ends at or before the
    // anchor. A word holding the anchor is left to WidenAnchor.
    if (forward && !Before({start - 1, p.Y}, anchor)) {
        Target = {end, p.Y};
    } else if (!forward && !Before(anchor, {end, p.Y})) {
        Target = {start - 1, p.Y};
    } else {
        return false;
    }
    if (s.HasOption(SO::srUseTab)) {
        const std::string raw = s.GetRawText(p.Y);
        // Target.X is a character index here. With tabs it is turned back into a display column
        // before it is used as a caret position.
        Target.X = s.TabStopList().CharToDisplay(raw, Target.X);
    }
    return true;
}

void TCustomEasyEdit::WidenAnchor()
{
    TCustomEasyEditSource& s = EditSource();
    const TPoint a = FMouseAnchor;
    if (a.Y < 0 || a.Y >= s.LineCount() || FBlockMode != BM::bmStream)
        return;
    const int x = DisplayToChar(a.Y, a.X);
    int start = 0, end = 0;
    s.GetWordBounds({x, a.Y}, start, 0, end);
    // Only an anchor strictly inside a word widens.
    if (start <= 0 || end < start || x <= start - 1 || x >= end)
        return;
    const TPoint c = GetCaretPos();
    const bool forward = !Before(c, a);
    // Forward drags move the anchor to the word's start; backward drags move it to the word's end.
    // In the example these are columns 4 and 8.
    int column = forward ? start - 1 : end;
    if (s.HasOption(SO::srUseTab))
        column = s.TabStopList().CharToDisplay(s.GetRawText(a.Y), column);
    FMouseAnchor = {column, a.Y};
    FAnchorWidened = true;
    // Only the block end that holds the anchor is rewritten; the caret's end stays where
    // ExtendMouseBlock put it.
    TRect r = FBlockRect;
    if (forward) {
        r.Left = FMouseAnchor.X;
        r.Top = FMouseAnchor.Y;
    } else {
        r.Right = FMouseAnchor.X;
        r.Bottom = FMouseAnchor.Y;
    }
    // The sides are saved before SelectBlock and put back after it, so widening does not disturb
    // them.
    const uint8_t sides[2] = {FBlockSide[0], FBlockSide[1]};
    SelectBlock(r, BM::bmStream);
    if (FBlockMode != BM::bmNone) {
        FBlockSide[0] = sides[0];
        FBlockSide[1] = sides[1];
    }
}

bool TCustomEasyEdit::IsPointInGutter(TPoint Point)
{
    if (!HasOption(EO::eoPaintGutter))
        return false;
    // In page layout, the gutter is the strip between the page's outer left edge and its text
    // paint rect. It is taken on the page found for the point, with the index clamped into the
    // page list.
    if (PageLayout() && FPages->Count() > 0) {
        TPoint pos;
        ClientToTextPos(Point, 0, pos);
        const int index = std::clamp(FPages->FindPage(pos, true), 0, FPages->Count() - 1);
        TEasyPage& page = FPages->Page(index);
        TRect outer, text;
        page.GetPageRect(false, outer);
        page.GetPaintRect(true, false, text);
        return Point.X >= outer.Left && Point.X < text.Left;
    }
    return Point.X >= 0 && Point.X < TextLeftOffset();
}

bool TCustomEasyEdit::IsUrlAt(TPoint Point)
{
    TCustomEasyEditSource& s = EditSource();
    if (!s.HasOption(SO::srHighlightUrls) || Point.X < TextLeftOffset())
        return false;
    TPoint p;
    // A nonzero result means the point lies beyond the text. Such points never count as a URL,
    // even next to one.
    if (ClientToTextPos(Point, 0, p) != 0 || p.Y < 0 || p.Y >= s.LineCount() || p.X < 0)
        return false;
    const std::vector<uint16_t>* tokens = LineTokens(p.Y);
    // The token vector is indexed by p.X, and only an entry equal to UrlToken counts.
    return tokens && static_cast<size_t>(p.X) < tokens->size() && (*tokens)[static_cast<size_t>(p.X)] == s.UrlToken;
}

void TCustomEasyEdit::JumpToUrlAt(TPoint Pos)
{
    TCustomEasyEditSource& s = EditSource();
    if (Pos.Y < 0 || Pos.Y >= s.LineCount() || Pos.X < 0)
        return;
    const std::vector<uint16_t>* tokens = LineTokens(Pos.Y);
    const std::string text = LineText(Pos.Y);
    if (!tokens)
        return;
    // The run is bounded by both the token list and the text, so substr never reads past either.
    const size_t n = std::min(tokens->size(), text.size());
    const size_t at = static_cast<size_t>(Pos.X);
    if (at >= n)
        return;
    const uint16_t style = (*tokens)[at];
    // The URL is the run of equal tokens around the position. Tokens [0,U,U,U,0] at Pos.X 2 give
    // first 1, last 4 and a 3-character string.
    size_t first = at, last = at + 1;
    while (first > 0 && (*tokens)[first - 1] == style)
        --first;
    while (last < n && (*tokens)[last] == style)
        ++last;
    DoUrlJump(text.substr(first, last - first));
}

void TCustomEasyEdit::DoUrlJump(const std::string& Url)
{
    std::string url = Url;
    // The mailto check uses UpperCase, so an existing prefix in any case is not added twice.
    if (IsEMail(url) && UpperCase(url).find("MAILTO:") == std::string::npos)
        url = "mailto:" + url;
    bool handled = false;
    // A handler that sets handled stops OpenSafeUrl from being called.
    if (OnUrlJump)
        OnUrlJump(this, url, handled);
    // Only web and mail targets reach the desktop; anything else is shown, never executed.
    if (!handled)
        OpenSafeUrl(url);
}

void TCustomEasyEdit::UpdateUrlCursor(int X, int Y)
{
    if (IsUrlAt({X, Y})) {
        // The current cursor is saved only when switching to the hand. Repeated moves over a URL
        // therefore cannot overwrite it with the hand itself.
        if (FCursor != crUrlHand) {
            FSavedCursor = FCursor;
            SetCursor(crUrlHand);
        }
    } else if (FCursor == crUrlHand) {
        SetCursor(FSavedCursor);
    }
}

bool TCustomEasyEdit::CursorQuery(int X, int Y)
{
    if (FDestroying)
        return false;
    bool arrow = false;
    const int width = ClientWidth();
    if (PageLayout() && FPages->Count() > 0) {
        TPoint pos;
        ClientToTextPos({X, Y}, 0, pos);
        const int index = std::clamp(FPages->FindPage(pos, true), 0, FPages->Count() - 1);
        TRect text;
        FPages->Page(index).GetPaintRect(true, false, text);
        // In page layout the left limit is the later of the page's text left and the vertical
        // ruler. Points left of it or right of the text get the arrow.
        arrow = X < std::max(text.Left, VertRulerWidth()) || X >= text.Right;
    } else {
        arrow = X < TextLeftOffset() || X >= width;
    }
    if (!arrow && FBlockMode != BM::bmNone) {
        TPoint pos;
        ClientToTextPos({X, Y}, 0, pos);
        // Over a selection the arrow is answered as well, which signals the block can be dragged.
        arrow = pos.Y >= 0 && pos.Y < GetLineCount() && IsInSelection(pos.X, pos.Y);
    }
    // The window shows the control cursor (I-beam or hand) unless the arrow is answered.
    if (!arrow && FHost && FHost->Cursor() != FCursor)
        FHost->SetCursor(FCursor);
    return arrow;
}

void TCustomEasyEdit::MouseLeave()
{
    if (FDestroying)
        return;
    if (OnMouseLeave)
        OnMouseLeave(this);
}

std::string TCustomEasyEdit::DragText() { return SelText(); }

bool TCustomEasyEdit::DragOver(IEditorHostClient* Source, int X, int Y)
{
    bool accept = false;
    if (OnDragOver)
        OnDragOver(this, dynamic_cast<TObject*>(Source), X, Y, accept);
    return accept;
}

void TCustomEasyEdit::DragDrop(IEditorHostClient* Source, int X, int Y, const std::string& Text)
{
    // FDropText holds the dropped text only while OnDragDrop runs and is cleared right after.
    FDropText = Text;
    if (OnDragDrop)
        OnDragDrop(this, dynamic_cast<TObject*>(Source), X, Y);
    FDropText.clear();
}

// ---- edit-control messages -----------------------------------------------------------------------

TCustomEasyEdit::TEasyCharRange TCustomEasyEdit::EmExGetSel()
{
    if (FBlockMode == BM::bmNone)
        return {};
    // The range spans the character indexes of the block's top-left and bottom-right corners. With
    // no block it is empty.
    return {PosToCharIndex(FBlockRect.TopLeft()), PosToCharIndex(FBlockRect.BottomRight())};
}

uint32_t TCustomEasyEdit::EmGetSel()
{
    const TEasyCharRange r = EmExGetSel();
    // Indexes that are negative or do not fit 16 bits give 0, since MakeLong would truncate them.
    // Otherwise cpMin 10 and cpMax 25 give 0x0019000A.
    if (r.cpMin < 0 || r.cpMax < 0 || r.cpMin > 0xFFFF || r.cpMax > 0xFFFF)
        return 0;
    return MakeLong(r.cpMin, r.cpMax);
}

int TCustomEasyEdit::EmSetSel(int Start, int End)
{
    // The pair 0 and -1 means the whole text.
    if (Start == 0 && End == -1) {
        SelectAll();
    } else {
        // A reversed range selects nothing.
        const TPoint b = CharIndexToPos(Start), e = CharIndexToPos(End);
        if (Before(e, b))
            Unselect();
        else
            SelectBlock({b.X, b.Y, e.X, e.Y}, BM::bmStream);
    }
    return SelLength();
}

int TCustomEasyEdit::EmExSetSel(const TEasyCharRange& Range) { return EmSetSel(Range.cpMin, Range.cpMax); }

int TCustomEasyEdit::EmGetSelText(std::string& Text)
{
    Text.clear();
    if (FBlockMode == BM::bmNone)
        return 0;
    Text = SelText();
    // The length is capped at INT_MAX so a huge selection cannot overflow the int result.
    return static_cast<int>(std::min<size_t>(Text.size(), INT_MAX));
}

void TCustomEasyEdit::EmHideSelection(bool Hide) { SetHideSelection(Hide); }

int TCustomEasyEdit::EmGetTextRange(const TEasyCharRange& Range, std::string& Text)
{
    Text.clear();
    // The whole text is built from raw lines joined by CRLF, with no line break after the last
    // line.
    if (Range.cpMin == 0 && Range.cpMax == -1) {
        const int count = GetLineCount();
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                Text += "\r\n";
            Text += EditSource().GetRawText(i);
        }
    } else {
        const TPoint b = CharIndexToPos(Range.cpMin), e = CharIndexToPos(Range.cpMax);
        if (!Before(e, b)) {
            // Any other range is read by briefly selecting it and reusing SelText. A reversed
            // range yields empty text.
            const TRect oldRect = FBlockRect;
            const TEasyBlockMode oldMode = FBlockMode;
            const uint8_t oldSides[2] = {FBlockSide[0], FBlockSide[1]};
            {
                TCountScope paint(FPaintLock);
                // The previous block comes back also when reading fails.
                struct TRestore {
                    TCustomEasyEdit& E;
                    TRect R;
                    TEasyBlockMode M;
                    uint8_t S0, S1;
                    ~TRestore()
                    {
                        E.SelectBlock(R, M);
                        E.FBlockSide[0] = S0;
                        E.FBlockSide[1] = S1;
                    }
                } restore{*this, oldRect, oldMode, oldSides[0], oldSides[1]};
                SelectBlock({b.X, b.Y, e.X, e.Y}, BM::bmStream);
                if (FBlockMode != BM::bmNone)
                    Text = SelText();
            }
        }
    }
    return static_cast<int>(std::min<size_t>(Text.size(), INT_MAX));
}

int TCustomEasyEdit::EmLineScroll(int Columns, int Lines)
{
    if (!PageLayout()) {
        // Sums are done in 64 bits before clamping, so large offsets cannot overflow int. Rows
        // stay within 0 to LastRow.
        ScrollToRow(static_cast<int>(std::clamp<int64_t>(int64_t{FTopRow} + Lines, 0, LastRow())));
        ScrollToColumn(static_cast<int>(std::clamp<int64_t>(int64_t{FLeftColumn} + Columns, 0, INT_MAX)));
    } else {
        // In page layout the scroll position is compared with pixel totals. Counts are scaled by
        // the line height and by one column's pixel width, which is at least 1.
        const int64_t lh = PainterLineHeight();
        const int64_t cw = std::max(PainterColumnToPixel(1) - PainterColumnToPixel(0), 1);
        const int64_t maxTop = std::max(GetTotalHeight() - ClientHeight(), 0);
        const int64_t maxLeft = std::max(GetMaxWidth() - ClientWidth(), 0);
        ScrollToRow(static_cast<int>(std::clamp<int64_t>(FTopRow + Lines * lh, 0, maxTop)));
        ScrollToColumn(static_cast<int>(std::clamp<int64_t>(FLeftColumn + Columns * cw, 0, maxLeft)));
    }
    // The result is 1 whatever was requested, even when clamping stopped the scroll.
    return 1;
}

int TCustomEasyEdit::EmGetFirstVisibleLine()
{
    TPoint p;
    // The first visible line is the text row under the client origin.
    ClientToTextPos({0, 0}, 0, p);
    return p.Y;
}

int TCustomEasyEdit::EmGetLineCount() { return GetLineCount(); }

int TCustomEasyEdit::EmLineIndex(int Line)
{
    // A line of -1 stands for the caret's line.
    const int line = Line == -1 ? GetCaretPos().Y : Line;
    return PosToCharIndex({0, line});
}

int TCustomEasyEdit::EmLineFromChar(int Index) { return CharIndexToPos(Index).Y; }

int TCustomEasyEdit::EmExLineFromChar(int Index) { return EmLineFromChar(Index); }

int TCustomEasyEdit::EmGetLine(int Line, int Size, std::string& Text)
{
    Text.clear();
    if (Line < 0 || Line >= GetLineCount() || Size <= 0)
        return 0;
    const std::string line = EditSource().GetRawText(Line);
    // At most Size bytes are copied, with no terminator added. The result is the number copied.
    Text = line.substr(0, std::min(line.size(), static_cast<size_t>(Size)));
    return static_cast<int>(Text.size());
}

bool TCustomEasyEdit::EmGetModify() { return EditSource().Modified; }

bool TCustomEasyEdit::EmCanUndo() { return EditSource().CanUndo(); }

bool TCustomEasyEdit::EmUndo()
{
    // The answer reflects whether undo was possible before Undo ran, not whether it changed
    // anything.
    const bool can = EmCanUndo();
    Undo();
    return can;
}

bool TCustomEasyEdit::WmUndo() { return EmUndo(); }

void TCustomEasyEdit::EmEmptyUndoBuffer()
{
    EditSource().UndoList().Clear();
    EditSource().RedoList().Clear();
}

// Only formats 0 and 1 are accepted, and then only when CanPaste agrees.
bool TCustomEasyEdit::EmCanPaste(int Format) { return (Format == 0 || Format == 1) && CanPaste(); }

uint32_t TCustomEasyEdit::EmCharFromPos(uint32_t Param)
{
    TPoint p;
    // The low 16 bits of Param are taken as X and the high 16 as Y. They are mapped through
    // TextToClient, and the point comes back packed, truncated to 16 bits per half.
    TextToClient({static_cast<int>(Param & 0xFFFFu), static_cast<int>(Param >> 16)}, 0, p);
    return MakeLong(p.X, p.Y);
}

void TCustomEasyEdit::WmCut() { CutToClipboard(); }

void TCustomEasyEdit::WmCopy() { CopyToClipboard(); }

void TCustomEasyEdit::WmPaste() { PasteFromClipboard(); }

} // namespace pendrel
