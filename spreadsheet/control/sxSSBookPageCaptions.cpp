// The sheet-tab bar along the book's bottom edge: tab layout and hit testing, scroll buttons, caption editing, painting.
#include "spreadsheet/control/sxSSBookPageCaptions.h"

#include <algorithm>

#include "spreadsheet/control/sxSpreadSheetBook.h"

namespace pendrel {

namespace {

// Right and Bottom are exclusive.
bool InRect(const TRect& R, int X, int Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

// A * 10 / B rounded half to even.
int RoundedTenths(int A, int B)
{
    if (B <= 0)
        return 0;
    const int Num = A * 10;
    int Q = Num / B;
    const int Rem = Num % B;
    // For example, A=7 and B=20 give Num 70, Q 3, Rem 10. That is a tie with Q odd, so the answer
    // is 4. A=5 and B=20 tie with Q 2, which is even, and stay 2. B of 0 or less answers 0.
    if (2 * Rem > B || (2 * Rem == B && (Q & 1)))
        ++Q;
    return Q;
}

} // namespace

// ---- painter ------------------------------------------------------------------------------------

void TsxPageCaptionPainter::Paint(TsxCanvasWrapper& Wrapper, const TsxSSCaptionBarData& Data)
{
    // DrawTabs and DrawButtons use the stored wrapper and the copied data, so Paint must set them
    // first. An empty or inverted bar rect skips the fill, but tabs and buttons are still drawn.
    FWrapper = &Wrapper;
    FData = Data;
    const TRect& B = FData.BarRect;
    if (B.Right > B.Left && B.Bottom > B.Top)
        Wrapper.FillRect({B.Left, B.Top, B.Right - 1, B.Bottom - 1}, TsxSSFillStyle::fsSolid, FData.BarColor,
                         FData.BarColor);
    DrawTabs();
    DrawButtons();
}

void TsxPageCaptionPainter::DrawTabs()
{
    int Active = -1;
    // Tabs are drawn from the last one down to FirstVisibleTab. Neighbours overlap by 10 px, so
    // each earlier tab is painted over the slant of the one after it. The active tab is skipped
    // here and drawn last, on top of all.
    for (int i = static_cast<int>(FData.Tabs.size()) - 1; i >= FData.FirstVisibleTab && i >= 0; --i) {
        const TsxSSTabRecord& T = FData.Tabs[static_cast<size_t>(i)];
        if (T.Flags & tfHidden)
            continue;
        if (T.Flags & tfActive) {
            Active = i;
            continue;
        }
        DrawTab(T.Rect, false, T.Caption);
    }
    if (Active >= FData.FirstVisibleTab && Active >= 0)
        DrawTab(FData.Tabs[static_cast<size_t>(Active)].Rect, true, FData.Tabs[static_cast<size_t>(Active)].Caption);
}

void TsxPageCaptionPainter::DrawTab(const TRect& R, bool Active, const std::string& Caption)
{
    TsxCanvasWrapper& W = *FWrapper;
    const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    // A trapezoid as wide as R at T, inset 10 px on each side at B. The active tab takes the
    // background colour, and the others take the bar colour.
    W.Polygon({{L, T}, {L + 10, B}, {Rt - 10, B}, {Rt, T}}, 3, Active ? W.AutoColor(akBackground) : FData.BarColor);
    TCanvas* C = W.Canvas();
    if (C) {
        C->Pen().SetStyle(TPenStyle::psSolid);
        C->Pen().SetWidth(1);
        // Inactive tabs get a highlight along the left slant and a shadow along the bottom, the
        // right slant and the top. The black outline after this leaves the top edge open.
        if (!Active) {
            C->Pen().SetColor(PainterColors().BtnHighlight);
            C->MoveTo(L + 2, T + 1);
            C->LineTo(L + 11, B);
            C->Pen().SetColor(PainterColors().BtnShadow);
            C->MoveTo(L + 11, B - 1);
            C->LineTo(Rt - 10, B - 1);
            C->MoveTo(Rt - 11, B);
            C->LineTo(Rt - 1, T);
            C->LineTo(L + 1, T);
        }
        C->Pen().SetColor(PainterColors().Black);
        C->MoveTo(L, T);
        C->LineTo(L + 10, B);
        C->LineTo(Rt - 10, B);
        C->LineTo(Rt, T);
    }
    if (FData.BarFont)
        W.SetFont(*FData.BarFont);
    // The caption is centred between the slant insets, 2 px above the bottom.
    W.DrawCenteredText(Caption, {L + 10, T, Rt - 10, B - 2});
}

void TsxPageCaptionPainter::DrawButtons()
{
    // A button draws pressed only while the press flag is set and it is the held button.
    for (int i = 0; i < 4; ++i)
        DrawButton(FData.Buttons[static_cast<size_t>(i)], i, FData.Pressed && FData.PressedButton == i);
}

void TsxPageCaptionPainter::DrawButton(TRect R, int Index, bool Pressed)
{
    TsxCanvasWrapper& W = *FWrapper;
    const TsxPainterColors& P = PainterColors();
    W.FrameRect(R, P.BtnShadow, false);
    // The 3D frame extends one pixel right of the shadow frame. A pressed button moves its arrow
    // one pixel down and right.
    R = {R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom};
    W.Draw3DFrame(R, Pressed ? P.BtnShadow : P.BtnHighlight, Pressed ? P.BtnHighlight : P.BtnShadow);
    R = {R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
    W.FillRect(R, TsxSSFillStyle::fsSolid, FData.BarColor, FData.BarColor);
    R.Left += 1;
    R.Right += 1;
    if (Pressed)
        R = {R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1};
    // The second argument is true for buttons 0 and 3, which jump to the first or last tab. The
    // third is true for buttons 2 and 3, which move forward.
    W.DrawArrow(R, Index == 0 || Index == 3, Index >= 2);
}

// ---- bar ----------------------------------------------------------------------------------------

TsxSSBookPageCaptions::TsxSSBookPageCaptions(TsxCustomSpreadSheetBook& Owner) : TsxWorkBookSubControl(Owner)
{
    // The painter comes from the owner's painter class, so the owner decides how the bar is drawn.
    FPainter = Owner.GetPageCaptionPainterClass()();
}

TsxSSBookPageCaptions::~TsxSSBookPageCaptions()
{
    // The editor's callbacks capture this, so they are cleared before the bar is gone.
    if (FEditor) {
        FEditor->OnDone = nullptr;
        FEditor->OnChange = nullptr;
    }
}

void TsxSSBookPageCaptions::RecalcTabs()
{
    // Skipped when there is no handle or the owner is locked. FRecalculating stops a nested call
    // made while the body runs.
    if (!FOwner.Host().HandleAllocated() || FOwner.Locked() || FRecalculating)
        return;
    FRecalculating = true;
    FData.Pressed = false;
    FData.PressedButton = -1;
    FData.BarFont = &FOwner.HeaderFont();
    FData.BarRect = BoundsRect();
    const int Count = FOwner.PageCount();
    FData.Tabs.resize(static_cast<size_t>(Count));
    const int H = FHeight;
    // Buttons are squares of the current FHeight, placed left to right from the bar's left edge.
    // For example, with H=20 and left 0 they span 0–20, 20–40, 40–60 and 60–80.
    for (int i = 0; i < 4; ++i)
        FData.Buttons[static_cast<size_t>(i)] = {FData.BarRect.Left + i * H, FData.BarRect.Top,
                                                 FData.BarRect.Left + (i + 1) * H, FData.BarRect.Bottom - 1};
    const std::vector<uint8_t>& PageFlags = FOwner.PageFlags();
    for (int i = 0; i < Count; ++i) {
        TsxSSTabRecord& T = FData.Tabs[static_cast<size_t>(i)];
        T.Caption = FOwner.Pages(i).Caption();
        // A zero entry in PageFlags hides its page. Pages past the end of the flags vector are
        // shown.
        T.Flags = static_cast<uint8_t>((static_cast<size_t>(i) < PageFlags.size() && PageFlags[i] == 0 ? tfHidden : 0) |
                                       (i == FOwner.ActivePage() ? tfActive : 0));
    }
    // Tab rects are shifted right by the end of the last button so the strip starts after the
    // buttons. Tabs before FirstVisibleTab keep their old rects.
    for (int i = FData.FirstVisibleTab; i < Count; ++i) {
        TRect R;
        CalcTabRect(i, R);
        const int Dx = FData.Buttons[3].Right;
        FData.Tabs[static_cast<size_t>(i)].Rect = {R.Left + Dx, R.Top, R.Right + Dx, R.Bottom};
    }
    CanvasWrapper().SetFont(FOwner.HeaderFont());
    // The bar is as tall as an "I" plus 5. When that changes, the owner re-aligns, and the new
    // height also sizes the buttons on the next pass.
    const int NewHeight = CanvasWrapper().TextHeight("I") + 5;
    FRecalculating = false;
    if (NewHeight != FHeight) {
        FHeight = NewHeight;
        FOwner.AlignSubControls();
    }
}

// Walks the visible tabs from FirstVisibleTab up to Index. Each tab is its caption width plus 30,
// and each after the first starts 10 px left of the previous end. For example, widths 40 and 50
// give 0..70 and 60..140. Without a handle every tab is 30 wide. An Index before FirstVisibleTab
// gets a zero-width rect.
void TsxSSBookPageCaptions::CalcTabRect(int Index, TRect& Rect)
{
    CanvasWrapper().SetFont(FOwner.HeaderFont());
    Rect = {0, FData.BarRect.Top, 0, FData.BarRect.Bottom - 1};
    if (Index < FData.FirstVisibleTab)
        return;
    const bool Measure = FOwner.Host().HandleAllocated();
    for (int j = FData.FirstVisibleTab; j <= Index && j < static_cast<int>(FData.Tabs.size()); ++j) {
        const TsxSSTabRecord& T = FData.Tabs[static_cast<size_t>(j)];
        if (T.Flags & tfHidden)
            continue;
        int Left = Rect.Right;
        int Right = Left + (Measure ? CanvasWrapper().TextWidth(T.Caption) : 0) + 30;
        if (Left != 0) {
            Left -= 10;
            Right -= 10;
        }
        Rect.Left = Left;
        Rect.Right = Right;
    }
}

// Follows the slant of the tab: Y px into the bar, each side is inset Y*10/height, rounded. With a
// bar 20 high, Y=10 gives D=5, and a tab spanning 0..70 is hit for X 5..65. The top and bottom
// rows never hit.
bool TsxSSBookPageCaptions::PtInTab(const TRect& R, int X, int Y) const
{
    const int BL = FData.BarRect.Left, BT = FData.BarRect.Top;
    const TRect Rel{R.Left - BL, R.Top - BT, R.Right - BL, R.Bottom - BT};
    X -= BL;
    Y -= BT;
    const int D = RoundedTenths(Y, FData.BarRect.Bottom - FData.BarRect.Top);
    return Rel.Top < Y && Y < Rel.Bottom && X >= Rel.Left + D && X <= Rel.Right - D;
}

int TsxSSBookPageCaptions::TabHitTest(int X, int Y, int& Index)
{
    // X and Y are moved by FLeft and FTop into the coordinates the tab and button rects are kept
    // in.
    X += FLeft;
    Y += FTop;
    for (int i = 0; i < 4; ++i)
        if (InRect(FData.Buttons[static_cast<size_t>(i)], X, Y)) {
            Index = i;
            return 2;
        }
    Index = -1;
    // It answers 2 with the button in Index, 1 with the tab in Index, or 0. Where tabs overlap,
    // the first one matched wins unless a later match is active, which fits the drawing order.
    for (int i = FData.FirstVisibleTab; i < static_cast<int>(FData.Tabs.size()); ++i) {
        const TsxSSTabRecord& T = FData.Tabs[static_cast<size_t>(i)];
        if (!(T.Flags & tfHidden) && PtInTab(T.Rect, X, Y) && (Index == -1 || (T.Flags & tfActive)))
            Index = i;
    }
    return Index >= 0 ? 1 : 0;
}

void TsxSSBookPageCaptions::SetTabActive(int Index, bool Active)
{
    if (Index < 0 || Index >= static_cast<int>(FData.Tabs.size()))
        return;
    uint8_t& F = FData.Tabs[static_cast<size_t>(Index)].Flags;
    // Only the flag changes; no rects are recalculated.
    F = static_cast<uint8_t>((F & ~tfActive) | (Active ? tfActive : 0));
    Invalidate();
}

void TsxSSBookPageCaptions::SetFirstVisibleTab(int Value)
{
    if (Value == FData.FirstVisibleTab)
        return;
    // A negative value is clamped to 0; there is no upper clamp here.
    FData.FirstVisibleTab = std::max(Value, 0);
    RecalcTabs();
    Invalidate();
}

void TsxSSBookPageCaptions::RepaintButton(int Index)
{
    if (Index < 0 || Index > 3 || FOwner.Locked() || !FOwner.Host().HandleAllocated())
        return;
    const TRect& B = FData.Buttons[static_cast<size_t>(Index)];
    // The rect is widened by one pixel because DrawButton paints its 3D frame one pixel past
    // Right.
    FOwner.Host().Invalidate({B.Left, B.Top, B.Right + 1, B.Bottom + 1}, false);
}

void TsxSSBookPageCaptions::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // While a caption is being edited, presses are ignored. A right press opens the caption popup
    // for the active sheet wherever it lands.
    if (FEditing)
        return;
    if (Button == TMouseButton::mbRight) {
        if (TsxSSBookSheet* S = FOwner.ActiveSheet())
            FOwner.BookListener().CaptionPopup(*S, ClientToScreen({X, Y}));
        return;
    }
    // Kept for DblClick, which gets no position of its own.
    FLastX = X;
    FLastY = Y;
    int Index = -1;
    const int Hit = TabHitTest(X, Y, Index);
    // A press on a button only marks it held; the scroll waits for the release. A press on a tab
    // activates the page at once.
    if (Hit == 2) {
        FData.Pressed = true;
        FData.PressedButton = static_cast<int8_t>(Index);
        RepaintButton(Index);
    } else if (Hit == 1)
        FOwner.SetActivePage(Index);
}

void TsxSSBookPageCaptions::MouseMove(TShiftState Shift, int X, int Y)
{
    SetCursor(crDefault);
    // Only a held button is tracked. Its pressed look follows whether the pointer is over that
    // same button, and it repaints only on a change.
    if (FData.PressedButton < 0)
        return;
    int Index = -1;
    const bool Over = TabHitTest(X, Y, Index) == 2 && Index == FData.PressedButton;
    if (Over != FData.Pressed) {
        FData.Pressed = Over;
        RepaintButton(FData.PressedButton);
    }
}

void TsxSSBookPageCaptions::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // This is the release that follows the double click which opened the editor. The font is set
    // and focus is given here, so the editor keeps the focus.
    if (FEditing) {
        FEditing = false;
        if (FEditor) {
            FEditor->Memo().SetFont(FOwner.HeaderFont());
            FEditor->Memo().SetFocus();
        }
        return;
    }
    FLastX = X;
    FLastY = Y;
    int Index = -1;
    const int Hit = TabHitTest(X, Y, Index);
    if (Hit == 2) {
        int First = FData.FirstVisibleTab;
        // Scrolls only when released over the button that was pressed. For example, with 5 pages
        // and First at 4, button 2 leaves it at 4. Button 3 with 0 pages asks for -1, which
        // SetFirstVisibleTab clamps to 0.
        if (Index == FData.PressedButton) {
            switch (Index) {
            case 0: First = 0; break;
            case 1:
                if (First > 0)
                    --First;
                break;
            case 2:
                if (First < FOwner.PageCount() - 1)
                    ++First;
                break;
            default: First = FOwner.PageCount() - 1; break;
            }
        }
        // The press is cleared before the repaint so the button draws raised again.
        const int Held = FData.PressedButton;
        FData.Pressed = false;
        FData.PressedButton = -1;
        RepaintButton(Held);
        SetFirstVisibleTab(First);
    } else if (Hit == 1)
        FOwner.SetActivePage(Index);
    // Any release ends the press, even one over nothing.
    FData.Pressed = false;
    FData.PressedButton = -1;
}

void TsxSSBookPageCaptions::DblClick()
{
    int Index = -1;
    // Editing needs the last pointer position to hit a tab, an active page, an unprotected sheet
    // and a book that is not read-only.
    if (TabHitTest(FLastX, FLastY, Index) != 1 || FOwner.ActivePage() < 0)
        return;
    TsxSSBookSheet* S = FOwner.ActiveSheet();
    if (!S || S->Protected || FOwner.ReadOnly())
        return;
    ShowCaptionEditor();
    FEditing = true;
}

void TsxSSBookPageCaptions::ShowCaptionEditor()
{
    const int Active = FOwner.ActivePage();
    if (Active < 0 || Active >= static_cast<int>(FData.Tabs.size()))
        return;
    if (!FEditor) {
        // Created once and reused for later edits.
        FEditor = FOwner.GetInplaceEditorClass(false);
        FEditor->CaptionMode = true;
        FEditor->OnChange = [this](TsxSSInplaceTextEdit& E) { CaptionEditChanged(E); };
        FEditor->OnDone = [this](TsxSSInplaceTextEdit& E) { EndCaptionEdit(E); };
    }
    FEditor->Memo().SetFont(FOwner.HeaderFont());
    TRect R = FData.Tabs[static_cast<size_t>(Active)].Rect;
    // The editor is laid over the active tab's rect, shifted right by 13 and inset by 2 at the
    // top-left.
    R.Left += 13;
    R.Right += 13;
    FEditor->Memo().SetBounds({R.Left + 2, R.Top + 2, R.Right, R.Bottom});
    const std::string Caption = FOwner.ActiveSheet()->Caption();
    FEditor->ShowEditor(Caption, Caption);
}

void TsxSSBookPageCaptions::CaptionEditChanged(TsxSSInplaceTextEdit& Sender)
{
    const int Active = FOwner.ActivePage();
    if (Active < 0 || Active >= static_cast<int>(FData.Tabs.size()))
        return;
    // The tab follows the typed text as it is typed, and the rects from the active tab on are
    // recomputed so it widens. The sheet's caption is set only in EndCaptionEdit.
    FData.Tabs[static_cast<size_t>(Active)].Caption = Sender.GetEditText();
    for (int i = std::max(Active, FData.FirstVisibleTab); i < static_cast<int>(FData.Tabs.size()); ++i) {
        TRect R;
        CalcTabRect(i, R);
        const int Dx = FData.Buttons[3].Right;
        FData.Tabs[static_cast<size_t>(i)].Rect = {R.Left + Dx, R.Top, R.Right + Dx, R.Bottom};
    }
    Invalidate();
}

void TsxSSBookPageCaptions::EndCaptionEdit(TsxSSInplaceTextEdit& Sender)
{
    // Focus goes back to the book only if the editor held it.
    if (Sender.Memo().Focused())
        FOwner.TakeFocus();
    Sender.Memo().Hide();
    FEditing = false;
    // The tab shows the sheet's caption again whether or not the new one was taken.
    struct TRefresh {
        TsxSSBookPageCaptions& Bar;
        ~TRefresh()
        {
            Bar.RecalcTabs();
            Bar.Invalidate();
        }
    } Refresh{*this};
    if (TsxSSBookSheet* S = FOwner.ActiveSheet())
        S->SetCaption(Sender.GetEditText());
}

void TsxSSBookPageCaptions::EditActiveCaption()
{
    const int Active = FOwner.ActivePage();
    if (Active < 0)
        return;
    // The strip scrolls back first if the active tab lies before it. It then moves forward one tab
    // at a time, each step recomputing rects, until the tab's right edge is left of End.
    if (FData.FirstVisibleTab > Active)
        SetFirstVisibleTab(Active);
    const bool HorzBar = FOwner.ScrollBars() == TsxScrollBars::sbsBoth ||
                         FOwner.ScrollBars() == TsxScrollBars::sbsHorizontal;
    // A horizontal scroll bar shares the row, so the tabs get half the width. For example, 600 px
    // gives End 300.
    const int End = HorzBar ? FWidth / 2 : FWidth;
    while (FData.FirstVisibleTab < Active && Active < static_cast<int>(FData.Tabs.size()) &&
           FData.Tabs[static_cast<size_t>(Active)].Rect.Right >= End)
        SetFirstVisibleTab(FData.FirstVisibleTab + 1);
    ShowCaptionEditor();
    if (FEditor)
        FEditor->Memo().SetFocus();
}

void TsxSSBookPageCaptions::Paint()
{
    if (!FVisible)
        return;
    // The colour and font are taken fresh on every paint, so changes to the owner's header show
    // without a recalculation.
    FData.BarColor = ColorToRGB(FOwner.HeaderColor());
    FData.BarFont = &FOwner.HeaderFont();
    FPainter->Paint(CanvasWrapper(), FData);
    TsxWorkBookSubControl::Paint();
}

void TsxSSBookPageCaptions::Changed()
{
    Invalidate();
    // The tabs are recalculated only when the bar rect no longer matches the current size;
    // invalidation happens either way.
    if (FData.BarRect != TRect{0, 0, FWidth, FHeight})
        RecalcTabs();
}

} // namespace pendrel
