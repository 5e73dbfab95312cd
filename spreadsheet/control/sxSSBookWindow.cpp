// The workbook's window: how its client area is shared, how it paints, and where keyboard and mouse input goes.
#include <algorithm>

#include "platform/Graphics.h"
#include "platform/SystemLocale.h"
#include "platform/SysUtils.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

namespace pendrel {

namespace {
bool HorzAllowed(TsxScrollBars B) { return B == TsxScrollBars::sbsBoth || B == TsxScrollBars::sbsHorizontal; }
bool VertAllowed(TsxScrollBars B) { return B == TsxScrollBars::sbsBoth || B == TsxScrollBars::sbsVertical; }
bool IsCtrlLetter(uint16_t Key) { return Key == 'C' || Key == 'X' || Key == 'V' || Key == 'Y' || Key == 'Z'; }
} // namespace

// ---- layout --------------------------------------------------------------------------------------

void TsxCustomSpreadSheetBook::PlaceScrollBars()
{
    const bool Horz = HorzAllowed(FScrollBars), Vert = VertAllowed(FScrollBars);
    const TRect C = FHost.ClientRect();
    const int W = C.Right - C.Left, H = C.Bottom - C.Top;
    const int SH = FHost.ScrollBarExtent(), SW = FHost.ScrollBarExtent();
    const bool Bar = FCaptionBar->Visible();
    const int Strip = Bar ? FCaptionBar->Height() : SH;
    // The tabs take the left half of the strip when the caption bar shows.
    const TRect HR{Bar ? W / 2 : 0, H - Strip, W - (Vert ? SW : 0), H};
    FHost.PlaceScrollBar(TScrollBarKind::sbHorizontal, HR, Horz);
    const TRect VR{W - SW, 0, W, H - (Horz || Bar ? Strip : 0)};
    FHost.PlaceScrollBar(TScrollBarKind::sbVertical, VR, Vert);
}

void TsxCustomSpreadSheetBook::Loaded()
{
    AlignSubControls();
    FCaptionBar->RecalcTabs();
    UpdateControl();
}

void TsxCustomSpreadSheetBook::VisibleChanging()
{
    UpdateControl();
    AlignSubControls();
}

void TsxCustomSpreadSheetBook::ShowingChanged(bool) { VisibleChanging(); }

void TsxCustomSpreadSheetBook::Resize()
{
    AlignSubControls();
    const TRect C = FHost.ClientRect();
    if (FPaintBitmap) {
        FPaintBitmap->SetSize(std::max(C.Right - C.Left, 1), std::max(C.Bottom - C.Top, 1));
        FBitmapStale = true;
    }
    // Taking the focus ends an edit; only a visible editor is ended, so a resize never steals the focus.
    const TsxSSInplaceTextEdit* Caption = FCaptionBar->CaptionEditor();
    const bool CaptionEditing = Caption && Caption->Memo().Visible();
    const bool CellEditing = FInplaceEditor && FInplaceEditor->Memo().Visible() && FHost.CanFocus();
    if (CaptionEditing || CellEditing)
        FHost.SetFocus();
    if (HasActiveSheet())
        ActiveSheet()->UpdateScrollBars();
}

void TsxCustomSpreadSheetBook::LocaleChanged()
{
    RereadSystemCurrency();
    UpdateControl();
}

// ---- painting ------------------------------------------------------------------------------------

void TsxCustomSpreadSheetBook::PaintSheetAndBar(TCanvas& Canvas)
{
    TsxSSBookSheet* S = ActiveSheet();
    if (!FCaptionBar->Visible() && HorzAllowed(FScrollBars) && VertAllowed(FScrollBars)) {
        // The corner between the two scroll bars belongs to neither the sheet nor a bar.
        const TRect C = FHost.ClientRect();
        const int E = FHost.ScrollBarExtent();
        FWrapper.FillRect({C.Right - E, C.Bottom - E, C.Right - 1, C.Bottom - 1}, TsxSSFillStyle::fsSolid,
                          ColorToRGB(clBtnFace), ColorToRGB(clBtnFace));
    }
    if (!FBufferedPaint) {
        {
            TCanvasStateSaver Saved(Canvas);
            if (FCaptionBar->Visible())
                Canvas.ExcludeClipRect(FCaptionBar->BoundsRect());
            if (S && S->Visible())
                S->Paint();
        }
        FCaptionBar->Paint();
        return;
    }
    // Buffered: the sheet is painted into the bitmap only when its view changed; the bitmap is always copied.
    const TRect C = FHost.ClientRect();
    const int W = std::max(C.Right - C.Left, 1), H = std::max(C.Bottom - C.Top, 1);
    if (!FPaintBitmap || FPaintBitmap->Width() != W || FPaintBitmap->Height() != H) {
        if (!FPaintBitmap)
            FPaintBitmap = std::make_unique<TBitmap>(W, H);
        else
            FPaintBitmap->SetSize(W, H);
        FBitmapStale = true;
    }
    TCanvas& B = FPaintBitmap->Canvas();
    FWrapper.SetCanvas(&B);
    B.RemoveClip();
    if (FCaptionBar->Visible())
        FCaptionBar->Paint();
    B.RemoveClip();
    if (S && S->Visible() && (FBitmapStale || S->View().Changed()))
        S->Paint();
    FBitmapStale = false;
    B.RemoveClip();
    FWrapper.SetCanvas(&Canvas);
    Canvas.Draw(0, 0, *FPaintBitmap);
}

void TsxCustomSpreadSheetBook::Paint(TCanvas& Canvas, const TRect&)
{
    FPainter->HideSelection = FHideSelection && !FHost.Focused();
    FWrapper.SetCanvas(&Canvas);
    struct TRelease {
        TsxCanvasWrapper& W;
        ~TRelease() { W.SetCanvas(nullptr); }
    } Release{FWrapper};
    if (FSheets.empty()) {
        // No sheet at all: a raised button-face panel.
        const TRect C = FHost.ClientRect();
        const TRect R{C.Left, C.Top, C.Right - 1, C.Bottom - 1};
        FWrapper.FillRect(R, TsxSSFillStyle::fsSolid, ColorToRGB(clBtnFace), ColorToRGB(clBtnFace));
        FWrapper.Draw3DFrame(R, ColorToRGB(clBtnHighlight), ColorToRGB(clBtnShadow));
        return;
    }
    PaintSheetAndBar(Canvas);
}

// ---- keyboard ------------------------------------------------------------------------------------

void TsxCustomSpreadSheetBook::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (!HasActiveSheet())
        return;
    TsxSSBookSheet& S = *ActiveSheet();
    if (Shift.Contains(ssCtrl) && IsCtrlLetter(Key)) {
        switch (Key) {
        case 'C': S.Copy(S.SelectionRect(), false); break;
        case 'X': S.Copy(S.SelectionRect(), true); break;
        case 'V': S.Paste(S.SelectionRect()); break;
        case 'Y': FHistory->Redo(1); break;
        case 'Z': FHistory->Undo(1); break;
        default: break;
        }
        return;
    }
    if (Key == vk::VK_F9) {
        // One unlock lets a book without automatic recalculation compute once; the lock comes back whatever happens.
        const bool WasLocked = FFormulas->Locked();
        if (WasLocked)
            FFormulas->Lock(false);
        try {
            Recalc();
        } catch (...) {
            if (WasLocked)
                FFormulas->Lock(true);
            throw;
        }
        if (WasLocked)
            FFormulas->Lock(true);
        UpdateControl();
        return;
    }
    if (FCapture == TsxMouseCapture::mcNone)
        S.KeyDown(Key, Shift);
}

void TsxCustomSpreadSheetBook::KeyPress(char& Key)
{
    if (FCapture == TsxMouseCapture::mcNone && HasActiveSheet())
        ActiveSheet()->KeyPress(Key);
}

void TsxCustomSpreadSheetBook::KeyUp(uint16_t& Key, TShiftState Shift)
{
    if (FCapture == TsxMouseCapture::mcNone && HasActiveSheet())
        ActiveSheet()->KeyUp(Key, Shift);
}

// ---- mouse ---------------------------------------------------------------------------------------

bool TsxCustomSpreadSheetBook::InCaptionBar(int X, int Y) const
{
    return FCaptionBar->Visible() && FCaptionBar->BoundsRect().Contains({X, Y});
}

bool TsxCustomSpreadSheetBook::ContextPopup(int X, int Y)
{
    // The press before it raised the sheet's or the tabs' popup and a handler claimed it: that
    // claim covers this one request (a later menu key is a request of its own).
    if (PopupHandled) {
        PopupHandled = false;
        return true;
    }
    // The window's own handling: the context-popup handler, then the attached menu.
    const TPoint Screen = FHost.ClientToScreen({X, Y});
    bool Handled = false;
    if (OnContextPopup)
        OnContextPopup(*this, Screen, Handled);
    if (Handled)
        return true;
    if (!PopupMenu)
        return false;
    PopupMenu(Screen);
    return true;
}

void TsxCustomSpreadSheetBook::SetAutoScroll(bool On)
{
    if (On == FAutoScroll)
        return;
    FAutoScroll = On;
    if (On)
        FAutoScroll = FHost.SetTimer(AutoScrollTimerId, AutoScrollInterval);
    else
        FHost.KillTimer(AutoScrollTimerId);
}

void TsxCustomSpreadSheetBook::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    PopupHandled = false;
    if (!HasActiveSheet())
        return;
    if (FHost.CanFocus() && !FHost.Focused())
        FHost.SetFocus();
    FMousePoint = FMouseDownPoint = {X, Y};
    if (InCaptionBar(X, Y)) {
        if (Button != TMouseButton::mbRight)
            FCapture = TsxMouseCapture::mcCaptionBar;
        FCaptionBar->MouseDown(Button, Shift, X - FCaptionBar->Left(), Y - FCaptionBar->Top());
        return;
    }
    if (Button != TMouseButton::mbRight)
        FCapture = TsxMouseCapture::mcSheet;
    // Taking the focus may have ended an edit whose handler removed the sheet.
    if (HasActiveSheet())
        ActiveSheet()->MouseDown(Button, Shift, X, Y);
}

void TsxCustomSpreadSheetBook::MouseMove(TShiftState Shift, int X, int Y)
{
    FMousePoint = {X, Y};
    if (!HasActiveSheet()) {
        SetAutoScroll(false);
        return;
    }
    if (FCapture != TsxMouseCapture::mcCaptionBar && (FCapture != TsxMouseCapture::mcNone || !InCaptionBar(X, Y))) {
        TsxSSBookSheet& S = *ActiveSheet();
        S.MouseMove(Shift, X, Y);
        FMouseShift = Shift;
        // Only a drag the sheet holds keeps scrolling: a timer replaying a move without buttons would do nothing.
        const TRect Cells{S.View().RowHeaderWidth(), S.View().ColHeaderHeight(), S.Width(), S.Height()};
        SetAutoScroll(FCapture == TsxMouseCapture::mcSheet && !Cells.Contains({X, Y}));
        return;
    }
    FCaptionBar->MouseMove(Shift, X - FCaptionBar->Left(), Y - FCaptionBar->Top());
}

void TsxCustomSpreadSheetBook::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    SetAutoScroll(false);
    const TsxMouseCapture Capture = FCapture;
    FCapture = TsxMouseCapture::mcNone;
    if (!HasActiveSheet())
        return;
    if (!InCaptionBar(X, Y) && Capture != TsxMouseCapture::mcCaptionBar)
        ActiveSheet()->MouseUp(Button, Shift, X, Y);
    else
        FCaptionBar->MouseUp(Button, Shift, X - FCaptionBar->Left(), Y - FCaptionBar->Top());
}

void TsxCustomSpreadSheetBook::DblClick()
{
    if (!HasActiveSheet())
        return;
    if (InCaptionBar(FMouseDownPoint.X, FMouseDownPoint.Y))
        FCaptionBar->DblClick();
    else
        ActiveSheet()->DblClick();
}

bool TsxCustomSpreadSheetBook::MouseWheel(TShiftState Shift, int Delta, int X, int Y)
{
    if (!HasActiveSheet() || FCapture == TsxMouseCapture::mcCaptionBar)
        return false;
    return ActiveSheet()->MouseWheel(Shift, Delta, {X, Y});
}

void TsxCustomSpreadSheetBook::FocusChanged(bool)
{
    FCaptionBar->FocusChanged();
    if (HasActiveSheet())
        ActiveSheet()->FocusChanged();
}

void TsxCustomSpreadSheetBook::Timer(int Id)
{
    if (Id != AutoScrollTimerId)
        return;
    if (!HasActiveSheet()) {
        SetAutoScroll(false);
        return;
    }
    MouseMove(FMouseShift, FMousePoint.X, FMousePoint.Y);
}

// ---- scroll bars ---------------------------------------------------------------------------------

void TsxCustomSpreadSheetBook::Scroll(TScrollBarKind Bar, TScrollCode Code, int Pos)
{
    if (!HasActiveSheet())
        return;
    TsxSSBookSheet& S = *ActiveSheet();
    // A dragged thumb scrolls as it goes: its track position is a position.
    const TScrollCode Sheet = Code == TScrollCode::scTrack ? TScrollCode::scPosition : Code;
    S.Scroll(Bar == TScrollBarKind::sbHorizontal ? 0 : 1, static_cast<int>(Sheet), Pos, true);
    S.UpdateScrollBars();
}

} // namespace pendrel
