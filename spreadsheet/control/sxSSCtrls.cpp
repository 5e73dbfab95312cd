// The workbook engine's small controls: the palette picker (panel and combo box), captioned bevel, paint panel and format list.
#include "spreadsheet/control/sxSSCtrls.h"

#include <algorithm>
#include <cmath>

#include "platform/Guard.h"
#include "spreadsheet/view/sxCanvasWrapper.h"

namespace pendrel {

// Rounds with std::nearbyint under the current floating-point rounding mode; in the default mode
// 2.5 gives 2 and 3.5 gives 4.
int sxNearest(double Value) { return static_cast<int>(std::nearbyint(Value)); }

// Position p is the colour cell at grid row p / 8 and column p % 8 (positions 0 to 55), then 56
// and 57, which have no cell. Entries are offset by 8 from the byte SelectedColor reports:
// position 0 holds 8, so selecting it reports 0.
const std::array<uint16_t, 58> ColorBoxExcelIndexes = {
    8,  60, 59, 58, 56, 18, 62, 63,  // standard grid
    16, 53, 19, 17, 21, 12, 54, 23,  //
    10, 52, 50, 57, 49, 48, 20, 55,  //
    14, 51, 13, 11, 15, 40, 61, 22,  //
    45, 47, 43, 42, 41, 44, 46, 9,   //
    24, 25, 26, 27, 28, 29, 30, 31,  // two further rows
    32, 33, 34, 35, 36, 37, 38, 39,  //
    64, 65};

int ColorToCellIndex(uint8_t Colour)
{
    // The sum wraps in 8 bits, so Colour 250 looks for 2, which no entry holds. Colour 57 finds 65
    // at position 57.
    const auto wanted = static_cast<uint8_t>(Colour + 8);
    for (size_t p = 0; p < ColorBoxExcelIndexes.size(); ++p)
        if (ColorBoxExcelIndexes[p] == wanted)
            return static_cast<int>(p);
    // One past the table, and beyond the 56 colour cells, so ItemRect gives an empty rect for it
    // and SelectedColor reports 248.
    return 58;
}

namespace {

// A negative D shrinks the rect, which is how the painter insets frames.
TRect Grown(const TRect& R, int DX, int DY) { return {R.Left - DX, R.Top - DY, R.Right + DX, R.Bottom + DY}; }
TRect Grown(const TRect& R, int D) { return Grown(R, D, D); }
// Right and Bottom are exclusive here, unlike the inclusive rectangles of the clipboard block.
bool Contains(const TRect& R, int X, int Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }
TRect Rounded(double L, double T, double R, double B) { return {sxNearest(L), sxNearest(T), sxNearest(R), sxNearest(B)}; }

} // namespace

// ---- view info ------------------------------------------------------------------------------
TsxSSColorBoxViewInfo::TsxSSColorBoxViewInfo(TsxSSColorPanel& AOwner) : Owner(AOwner) {}

// Gives an empty rect for ikNone or an index outside the computed cells. The automatic button
// ignores Index.
TRect TsxSSColorBoxViewInfo::ItemRect(int Kind, int Index) const
{
    if (Kind == ikFillStyle && Index >= 0 && Index < static_cast<int>(FillStyleCells.size()))
        return FillStyleCells[static_cast<size_t>(Index)];
    if (Kind == ikColor && Index >= 0 && Index < static_cast<int>(ColorCells.size()))
        return ColorCells[static_cast<size_t>(Index)];
    if (Kind == ikAutomatic)
        return AutomaticButton;
    return {};
}

void TsxSSColorBoxViewInfo::InvalidateItem(int Kind, int Index)
{
    const TRect R = ItemRect(Kind, Index);
    if (R.IsEmpty())
        return;
    // The 3-pixel margin matches the hot or selected frame, which the painter draws 3 pixels
    // outside the cell. InvalidateRect then adds 3 more before passing the area to the host.
    InvalidateRect(Grown(R, 3));
}

void TsxSSColorBoxViewInfo::InvalidateRect(const TRect& R) { Owner.Host().Invalidate(Grown(R, 3), true); }

int TsxSSColorBoxViewInfo::HitTest(int X, int Y, int& Index)
{
    // Stays sxNoItem when the result is ikNone or ikAutomatic, so the hot index of the automatic
    // button is 65535 after a mouse move.
    Index = sxNoItem;
    // Each cell is hit 3 pixels beyond its rect, and the loop does not stop at a hit, so where
    // margins overlap the later cell wins. Fill styles are tested before colours.
    for (size_t i = 0; i < FillStyleCells.size(); ++i)
        if (Contains(Grown(FillStyleCells[i], 3), X, Y))
            Index = static_cast<int>(i);
    if (Index != sxNoItem)
        return ikFillStyle;
    for (size_t i = 0; i < ColorCells.size(); ++i)
        if (Contains(Grown(ColorCells[i], 3), X, Y))
            Index = static_cast<int>(i);
    if (Index != sxNoItem)
        return ikColor;
    // The automatic button is hit without a margin.
    if (Contains(AutomaticButton, X, Y))
        return ikAutomatic;
    return ikNone;
}

void TsxSSColorBoxViewInfo::Calculate()
{
    Bounds = Owner.Host().ClientRect();
    const bool brushes = Owner.IncludeBrushes();
    const double W = Bounds.Width(), H = Bounds.Height();
    // Lays out in units of dx = W / 25. With brushes the vertical unit is H / 42; otherwise it is
    // W / 26, so the height follows the width. Example: W = 158 gives dx = 6.32 and HalfUnit = 3.
    const double dx = W / 25, dy = brushes ? H / 42 : W / 26;
    HalfUnit = sxNearest(dx / 2);
    ColorCells.assign(56, {});
    FillStyleCells.assign(brushes ? 18 : 0, {});
    // Separators[0] sits inside the colour grid. Separators[1], above the automatic button, exists
    // only with brushes.
    Separators.assign(brushes ? 2 : 1, {});
    double y = 0;
    if (brushes) {
        y += dy;
        for (int row = 0; row < 3; ++row) {
            for (int c = 0; c < 6; ++c) {
                // Gives 3 rows of 6 fill styles, each 3dx by 3dy at a 4dx and 4dy pitch. The last
                // one ends at 24dx, leaving a margin of dx on both sides.
                const double x = 4 * dx * c;
                FillStyleCells[static_cast<size_t>(row * 6 + c)] = Rounded(x + dx, y, x + 4 * dx, y + 3 * dy);
            }
            y += 4 * dy;
        }
        Separators[1] = Rounded(dx, y + dy, W - dx, y + dy + 1);
        y += dy + 2;
    }
    y += dy;
    AutomaticButton = Rounded(dx, y, W - dx, y + 4 * dy);
    y += 4 * dy;
    for (int r = 0; r < 7; ++r) {
        // Each colour row is preceded by a gap of dx, the horizontal unit, even though it is a
        // vertical step.
        y += dx;
        // Rows 5 and 6 hold the last 16 colours. The separator goes between them and the standard
        // 5 × 8 grid.
        if (r == 5) {
            const int top = sxNearest(y);
            Separators[0] = {sxNearest(dx), top, sxNearest(W - dx), top + 1};
            y += dy + 2;
        }
        for (int c = 0; c < 8; ++c) {
            // 8 cells, each 2dx wide at a 3dx pitch, so the last one ends at 24dx, matching the
            // fill styles.
            const double x = 3 * dx * c;
            ColorCells[static_cast<size_t>(8 * r + c)] = Rounded(x + dx, y, x + 3 * dx, y + 2 * dy);
        }
        y += 2 * dy;
    }
    // Any change of layout, size or state that reaches Calculate repaints the whole picker.
    InvalidateRect(Bounds);
}

void TsxSSColorBoxViewInfo::SetHotItem(int Kind, int Index)
{
    if (Kind == HotKind && Index == HotIndex)
        return;
    // Both the old and the new hot item are invalidated so the frame moves. Kind is stored in 8
    // bits and Index in 16, which sxNoItem fits.
    InvalidateItem(HotKind, HotIndex);
    HotKind = static_cast<uint8_t>(Kind);
    HotIndex = static_cast<uint16_t>(Index);
    InvalidateItem(HotKind, HotIndex);
}

bool TsxSSColorBoxViewInfo::Select(int Kind, int Index)
{
    bool changed = false;
    if (Kind == ikFillStyle) {
        if (Index != SelectedFillStyle) {
            InvalidateItem(ikFillStyle, SelectedFillStyle);
            InvalidateItem(ikFillStyle, Index);
            SelectedFillStyle = static_cast<uint16_t>(Index);
            changed = true;
        }
    } else if (Kind == ikColor) {
        if (Index != SelectedColor) {
            // With no colour selected the automatic button is the one shown sunken, so it is the
            // one that must repaint.
            if (SelectedColor == sxNoItem)
                InvalidateItem(ikAutomatic, 0);
            else
                InvalidateItem(ikColor, SelectedColor);
            InvalidateItem(ikColor, Index);
            SelectedColor = static_cast<uint16_t>(Index);
            changed = true;
        }
    } else if (Kind == ikAutomatic) {
        if (SelectedColor != sxNoItem) {
            InvalidateItem(ikColor, SelectedColor);
            InvalidateItem(ikAutomatic, 0);
            SelectedColor = sxNoItem;
            changed = true;
        }
    }
    // Raised even when nothing changed.
    Owner.Changed();
    return changed;
}

// ---- painter --------------------------------------------------------------------------------
void TsxSSExcelColorBoxPainter::Paint(TsxCanvasWrapper& W, TsxSSColorBoxViewInfo& V)
{
    // The view info's palette falls back to the engine's default when none is set.
    const TsxSSPalette& palette = V.Palette ? *V.Palette : sxDefaultPalette;
    auto paintItem = [&](int Kind, int Index, TRect R) {
        R.Left += 1;
        R.Top += 1;
        if (Kind == ikFillStyle) {
            // Fill styles are drawn as their pattern in black on white. Colour cells are drawn
            // solid with the palette entry at the cell's position and framed.
            W.FillRect(R, static_cast<TsxSSFillStyle>(Index), clBlack, clWhite);
        } else {
            W.FillRect(R, TsxSSFillStyle::fsSolid, clBlack, palette[static_cast<size_t>(Index)]);
            W.FrameRect(Grown(R, 1), clBtnShadow, false);
        }
        // Each drawn piece is excluded from the clip, so the final fill of Bounds paints only the
        // background left around them.
        W.ExcludeClipRect(R);
        const bool hot = V.HotKind == Kind && V.HotIndex == Index;
        const bool selected = Kind == ikFillStyle ? V.SelectedFillStyle == Index : V.SelectedColor == Index;
        // The 3-pixel ring around the swatch is filled with the button face. A selected item gets
        // a 50% grey dither and a sunken frame; an item that is only hot gets a raised frame.
        if (hot || selected) {
            R = Grown(R, 3);
            W.FillRect(R, TsxSSFillStyle::fsSolid, clBlack, clBtnFace);
            if (selected) {
                W.FillRect(R, TsxSSFillStyle::fsGray50, clBtnFace, clWhite);
                W.Draw3DFrame(R, clBtnShadow, clBtnHighlight);
            } else {
                W.Draw3DFrame(R, clBtnHighlight, clBtnShadow);
            }
            W.ExcludeClipRect(R);
        }
    };
    for (size_t i = 0; i < V.FillStyleCells.size(); ++i)
        paintItem(ikFillStyle, static_cast<int>(i), V.FillStyleCells[i]);
    for (size_t i = 0; i < V.ColorCells.size(); ++i)
        paintItem(ikColor, static_cast<int>(i), V.ColorCells[i]);

    for (const TRect& s : V.Separators) {
        // A two-pixel etched line: shadow above, highlight below.
        W.FillRect({s.Left, s.Top, s.Right, s.Top + 1}, TsxSSFillStyle::fsSolid, clBlack, clBtnShadow);
        W.FillRect({s.Left, s.Top + 1, s.Right, s.Top + 2}, TsxSSFillStyle::fsSolid, clBlack, clBtnHighlight);
        W.ExcludeClipRect(s);
    }

    // The automatic button: a swatch of the automatic colour and the fitted caption.
    TRect A = Grown(V.AutomaticButton, -3);
    // S is a square swatch at the left of the button, inset by HalfUnit, with its side equal to
    // its height, then shrunk by 1.
    TRect S = Grown(A, -V.HalfUnit);
    S.Right = S.Left + S.Height();
    S = Grown(S, -1);
    // The whole button is filled with the automatic colour. Once S is excluded, the later fills of
    // A leave that colour only in the swatch.
    W.FillCell(A, TsxSSFillStyle::fsSolid, false, 0, V.AutomaticColor);
    W.FrameRect(Grown(S, 1), clBtnShadow, false);
    W.ExcludeClipRect(S);
    // The button looks sunken while automatic is the selection (SelectedColor == sxNoItem).
    if (V.SelectedColor == sxNoItem) {
        W.FillRect(A, TsxSSFillStyle::fsGray50, clBtnFace, clWhite);
        W.Draw3DFrame(Grown(A, 1), clBtnShadow, clBtnHighlight);
        W.FrameRect(Grown(A, -1), clBtnShadow, false);
    } else {
        W.FillRect(A, TsxSSFillStyle::fsSolid, clBlack, clBtnFace);
        if (V.HotKind == ikAutomatic)
            W.Draw3DFrame(Grown(A, 1), clBtnHighlight, clBtnShadow);
        else
            W.FrameRect(Grown(A, 1), clBtnShadow, false);
    }
    // The caption spans the swatch too, but S is already excluded from the clip, so only text
    // beside it shows.
    const TRect caption{S.Left, A.Top, A.Right, A.Bottom};
    // Without a canvas no caption is drawn, but the remaining clip and background steps still run.
    if (TCanvas* canvas = W.Canvas()) {
        TFont font;
        font.Assign(&canvas->Font());
        // First shrinks the font while the text is taller than limit, then grows it while shorter.
        // It stops at the first size whose height reaches limit, capped at 400, and is never below
        // 2.
        const int limit = std::max(2, caption.Height() - 4);
        int size = std::max(1, font.Size());
        auto height = [&] {
            font.SetSize(size);
            W.SetFont(font);
            return W.TextHeight("Automatic");
        };
        while (size > 1 && height() > limit)
            --size;
        while (height() < limit && size < 400)
            ++size;
        size = std::max(2, size);
        font.SetSize(size);
        font.SetColor(clBlack);
        W.SetFont(font);
        W.SetForeColor(clBlack);
        W.DrawCenteredText("Automatic", caption);
    }
    W.ExcludeClipRect(caption);
    W.ExcludeClipRect(A);
    W.FillRect(V.Bounds, TsxSSFillStyle::fsSolid, clBlack, clBtnFace);
}

// ---- panel ----------------------------------------------------------------------------------
TsxSSColorPanel::TsxSSColorPanel(IEditorHost& Host)
    : FHost(Host), FPalette(sxDefaultPalette), FViewInfo(std::make_unique<TsxSSColorBoxViewInfo>(*this)),
      FWrapper(std::make_unique<TsxCanvasWrapper>(&FPalette))
{
    // Points at the panel's own copy, so SetPalette can replace the colours in place.
    FViewInfo->Palette = &FPalette;
    FHost.SetClient(this);
    // Needs the host's client rect, so it runs after SetClient.
    FViewInfo->Calculate();
}

TsxSSColorPanel::~TsxSSColorPanel() { FHost.SetClient(nullptr); }

void TsxSSColorPanel::Changed()
{
    if (OnChange)
        OnChange();
}

void TsxSSColorPanel::SetAutomaticColor(uint8_t Value)
{
    FViewInfo->AutomaticColor = Value;
    FViewInfo->Calculate();
}

void TsxSSColorPanel::SetIncludeBrushes(bool Value)
{
    // Skips the relayout when nothing changes.
    if (Value == FIncludeBrushes)
        return;
    FIncludeBrushes = Value;
    FViewInfo->Calculate();
}

TsxSSFillStyle TsxSSColorPanel::SelectedBrush() const
{
    // Reports solid whenever brushes are hidden or the stored index is not a fill style.
    if (!FIncludeBrushes || FViewInfo->SelectedFillStyle >= sxFillStyleCount)
        return TsxSSFillStyle::fsSolid;
    return static_cast<TsxSSFillStyle>(FViewInfo->SelectedFillStyle);
}

void TsxSSColorPanel::SetSelectedBrush(TsxSSFillStyle Value)
{
    // Stored unchecked. SelectedBrush filters it on the way out.
    FViewInfo->SelectedFillStyle = static_cast<uint16_t>(Value);
    FViewInfo->Calculate();
}

uint8_t TsxSSColorPanel::SelectedColor() const
{
    const uint16_t p = FViewInfo->SelectedColor;
    // Automatic reports 64. Position 0 reports 8 − 8 = 0, and position 56 reports 64 − 8 = 56.
    if (p == sxNoItem)
        return 64;
    if (p >= ColorBoxExcelIndexes.size())
        return 248;
    return static_cast<uint8_t>((ColorBoxExcelIndexes[p] & 0xFF) - 8);
}

void TsxSSColorPanel::SetSelectedColor(uint8_t Value)
{
    // Matching the automatic colour selects automatic directly, without the invalidation or
    // OnChange that Select would give. Example: Value 250 instead stores position 58 through
    // Select, and SelectedColor then reports 248.
    if (Value == FViewInfo->AutomaticColor)
        FViewInfo->SelectedColor = sxNoItem;
    else
        FViewInfo->Select(ikColor, ColorToCellIndex(Value));
    FViewInfo->Calculate();
}

void TsxSSColorPanel::SetPalette(const TsxSSPalette& Colors)
{
    FPalette = Colors;
    FViewInfo->Palette = &FPalette;
    // The wrapper is repointed and told to refresh its derived colours, then the whole control
    // repaints.
    FWrapper->SetPalette(&FPalette);
    FWrapper->UpdateSelectedColors();
    FHost.InvalidateAll();
}

void TsxSSColorPanel::Paint(TCanvas& Canvas, const TRect&)
{
    // The wrapper holds the canvas only for this paint. RemoveClip drops the painter's exclusions,
    // and Reset unbinds the wrapper afterwards.
    FWrapper->SetCanvas(&Canvas);
    Canvas.Font().Assign(&FFont);
    FWrapper->SetFont(FFont);
    TsxSSExcelColorBoxPainter::Paint(*FWrapper, *FViewInfo);
    Canvas.RemoveClip();
    FWrapper->Reset();
}

// Any mouse button selects. A click on nothing changes nothing.
void TsxSSColorPanel::MouseDown(TMouseButton, TShiftState, int X, int Y)
{
    int index = 0;
    const int kind = FViewInfo->HitTest(X, Y, index);
    if (kind != ikNone && FViewInfo->Select(kind, index))
        Changed();
}

void TsxSSColorPanel::MouseMove(TShiftState, int X, int Y)
{
    int index = 0;
    const int kind = FViewInfo->HitTest(X, Y, index);
    // Off every item, HitTest gives ikNone with sxNoItem, which clears the hot item.
    FViewInfo->SetHotItem(kind, index);
}

void TsxSSColorPanel::KeyDown(uint16_t& Key, TShiftState)
{
    TsxSSColorBoxViewInfo& v = *FViewInfo;
    const bool brushes = FIncludeBrushes;
    // Numbers every item in one line. With brushes: 0–17 are fill styles, 18 is automatic and
    // 19–74 are colours. Without brushes: 0 is automatic and 1–56 are colours. No hot item counts
    // as position 0.
    const int autoPos = brushes ? 18 : 0, firstColour = brushes ? 19 : 1, last = brushes ? 74 : 56;
    int p = 0;
    int kind = v.HotKind == ikNone ? ikColor : v.HotKind;
    if (v.HotKind == ikFillStyle)
        p = v.HotIndex;
    else if (v.HotKind == ikAutomatic)
        p = autoPos;
    else if (v.HotKind == ikColor)
        p = firstColour + v.HotIndex;
    (void)kind;
    auto moveTo = [&](int q) {
        // Wraps at both ends: below 0 goes to last, past last goes to 0.
        if (q < 0)
            q = last;
        else if (q > last)
            q = 0;
        if (brushes && q < 18)
            v.SetHotItem(ikFillStyle, q);
        else if (q == autoPos)
            v.SetHotItem(ikAutomatic, 0);
        else
            v.SetHotItem(ikColor, q - firstColour);
    };
    switch (Key) {
    // 39 steps one position forward and 37 one back, following the numbering above.
    case 39:
        moveTo(p + 1);
        break;
    case 37:
        moveTo(p - 1);
        break;
    case 40:
        // A step of 6 moves between fill-style rows, and 8 between colour rows. Example with
        // brushes: p = 3 goes to 9, p = 18 (automatic) to 19, and p = 19 to 27, the same column
        // one row lower.
        if (brushes)
            moveTo(p <= 12 ? p + 6 : p == 18 ? 19 : p + 8);
        else
            moveTo(p == 0 ? 1 : p + 8);
        break;
    case 38:
        // With brushes, p = 3 goes to −3, which wraps to 74, and 19–26 go to automatic. Without
        // brushes, 2–8 go to 1 and 0–1 wrap to 56.
        if (brushes)
            moveTo(p <= 18 ? p - 6 : p <= 26 ? 18 : p - 8);
        else
            moveTo(p > 8 ? p - 8 : p <= 1 ? -1 : 1);
        break;
    case 13:
        // With no hot item this selects automatic; otherwise it selects the hot item.
        if (v.HotKind == ikNone)
            v.Select(ikAutomatic, 0);
        else
            v.Select(v.HotKind, v.HotIndex);
        break;
    default:
        // Every other key closes the popup when the panel sits in one. Key itself is left
        // unchanged.
        if (ClosePopup)
            ClosePopup();
        break;
    }
}

// ---- combo box ------------------------------------------------------------------------------
TsxSSColorComboBox::TsxSSColorComboBox(IEditorHost& Host)
    : FHost(Host), FPopup(CreateHostPopup(Host.NativeWindow()))
{
    // Closing the popup by any path restores the button's unpressed look.
    FPopup->OnClosed = [this] { PopupClosed(); };
    // The panel lives on the popup's host, not on the combo box's own window.
    FPanel = std::make_unique<TsxSSColorPanel>(FPopup->Host());
    FPanel->OnChange = [this] { PanelChanged(); };
    FPanel->ClosePopup = [this] { FPopup->Close(); };
    // Draws with the panel's palette object, which SetPalette overwrites in place, so the face
    // picks up new colours.
    FWrapper = std::make_unique<TsxCanvasWrapper>(&FPanel->PaletteCopy());
    FPanel->SetIncludeBrushes(true);
    FHost.SetClient(this);
    Resize();
}

TsxSSColorComboBox::~TsxSSColorComboBox()
{
    FHost.SetClient(nullptr);
    // Cleared so nothing the popup does while it is destroyed after this body calls back into the
    // combo box.
    FPopup->OnClosed = nullptr;
}

void TsxSSColorComboBox::SetIncludeBrushes(bool Value)
{
    FPanel->SetIncludeBrushes(Value);
    Resize();
}

void TsxSSColorComboBox::Resize()
{
    // The panel is 158 pixels wide, and 280 tall with brushes or 175 without. Example with
    // brushes: host bounds {7, 5, 165, 285} in a client area of 168 × 290.
    const int height = FPanel->IncludeBrushes() ? 280 : 175;
    FPopup->SetHostBounds({7, 5, 7 + 158, 5 + height});
    FPopup->SetClientSize(158 + 10, height + 10);
    const TRect c = FHost.ClientRect();
    // The popup is anchored to the combo box's client rect in screen coordinates.
    const TPoint tl = FHost.ClientToScreen({c.Left, c.Top}), br = FHost.ClientToScreen({c.Right, c.Bottom});
    FPopup->SetAnchor({tl.X, tl.Y, br.X, br.Y});
}

void TsxSSColorComboBox::DropDown()
{
    // Shows the pressed button before the popup opens.
    FPressed = true;
    FHost.Invalidate(FButtonRect, false);
    Resize();
    FPopup->Show();
}

void TsxSSColorComboBox::PopupClosed()
{
    // Repaints only when the button was drawn pressed.
    if (FPressed) {
        FPressed = false;
        FHost.Invalidate(FButtonRect, false);
    }
}

void TsxSSColorComboBox::PanelChanged()
{
    FHost.InvalidateAll();
    if (OnChange)
        OnChange();
}

void TsxSSColorComboBox::KeyDown(uint16_t& Key, TShiftState)
{
    // Only these three codes open the drop-down; every other key is ignored.
    if (Key == 38 || Key == 40 || Key == 13)
        DropDown();
}

void TsxSSColorComboBox::MouseDown(TMouseButton, TShiftState, int X, int Y)
{
    // FButtonRect comes from the last Paint, so clicks are tested against the button as last
    // drawn.
    if (Contains(FButtonRect, X, Y))
        DropDown();
}

void TsxSSColorComboBox::Paint(TCanvas& Canvas, const TRect&)
{
    TRect C = FHost.ClientRect();
    FButtonRect = C;
    // The button is a square at the right edge, as wide as the client height.
    FButtonRect.Left = C.Right - C.Height();
    TsxCanvasWrapper& w = *FWrapper;
    w.SetCanvas(&Canvas);
    TRect I = Grown(FButtonRect, -2);
    if (FPressed) {
        w.FrameRect(I, clBtnShadow, false);
        I = Grown(I, -1);
    } else {
        w.Draw3DFrame(I, clBtnFace, clBlack);
        w.Draw3DFrame(Grown(I, -1), clBtnHighlight, clBtnShadow);
        I = Grown(I, -2);
    }
    w.FillRect(I, TsxSSFillStyle::fsSolid, clBlack, clBtnFace);
    I = Grown(I, 2);
    // A quarter of the height, rounded and then made even. Example: height 22 gives 5.5, which
    // rounds to 6 and stays 6; height 20 gives 5, which becomes 4.
    const int s = sxNearest(C.Height() / 4.0) & ~1;
    int cx = (I.Left + I.Right) / 2 - 1, cy = (I.Top + I.Bottom) / 2 - 2;
    // Pressed, the arrow shifts one pixel right and down.
    if (FPressed) {
        ++cx;
        ++cy;
    }
    // A downward triangle s wide, from cy − s/4 to cy + s/4 + 1.
    w.Polygon({{cx - s / 2, cy - s / 4}, {cx + s / 2, cy - s / 4}, {cx, cy + s / 4 + 1}}, 2, clBlack);
    w.ExcludeClipRect(I);
    w.Draw3DFrame(C, clBtnShadow, clBtnHighlight);
    w.Draw3DFrame(Grown(C, -1), clBlack, clBtnFace);
    C = Grown(C, -2);
    TRect F = C;
    F.Right = FButtonRect.Left;
    F = Grown(F, -4);
    // The panel's wrapper takes this face's background colour before the swatch is filled.
    FPanel->Wrapper().SetBackgroundColor(w.BackgroundColor());
    const uint8_t colour = SelectedColor();
    // A solid brush shows the colour index as a cell fill. A pattern is drawn in the palette entry
    // over white for indexes 0–55 and in black otherwise, for example for automatic's 64.
    if (SelectedBrush() == TsxSSFillStyle::fsSolid) {
        w.FillCell(F, TsxSSFillStyle::fsSolid, false, 0, colour);
    } else {
        const TColor pattern = colour <= 55 ? FPanel->PaletteCopy()[colour] : clBlack;
        w.FillRect(F, SelectedBrush(), pattern, clWhite);
    }
    w.FrameRect(Grown(F, 1), clBtnHighlight, false);
    w.FrameRect(Grown(F, 2), clBlack, false);
    w.ExcludeClipRect(Grown(F, 2));
    // Everything not excluded inside the frame becomes window colour.
    w.FillRect(C, TsxSSFillStyle::fsSolid, clBlack, clWindow);
    Canvas.RemoveClip();
    w.Reset();
}

// ---- bevel and paint panel ------------------------------------------------------------------
void TsxLabelBevel::SetCaptionText(const std::string& Value)
{
    FCaption = Value;
    FHost.InvalidateAll();
}

void TsxLabelBevel::Paint(TCanvas& Canvas, const TRect&)
{
    const TRect c = FHost.ClientRect();
    Canvas.Brush().SetBitmap(nullptr);
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(clBtnFace);
    Canvas.FillRect(c);
    int start = 0;
    if (!FCaption.empty()) {
        Canvas.Font().Assign(&FFont);
        Canvas.SetTextColor(FFont.Color());
        Canvas.SetBkMode(TBkMode::bmTransparent);
        const int width = Canvas.TextWidth(FCaption);
        // The caption is clipped to its own width or the client width, whichever is smaller.
        const TRect clip{0, 0, std::min(width, c.Right), c.Bottom};
        Canvas.ExtTextOut(0, 0, ETO_CLIPPED, &clip, FCaption, nullptr);
        start = width + 3;
    }
    // The etched line starts 3 pixels after the caption and is skipped when the caption fills the
    // width.
    if (start < c.Right) {
        Canvas.Brush().SetColor(clBtnShadow);
        Canvas.FillRect({start, c.Bottom - 4, c.Right, c.Bottom - 3});
        Canvas.Brush().SetColor(clBtnHighlight);
        Canvas.FillRect({start, c.Bottom - 3, c.Right, c.Bottom - 2});
    }
}

void TsxPaintPanel::InvalidateRect(const TRect& R, bool Erase)
{
    // Invalidation is dropped until the host has a window handle.
    if (FHost.HandleAllocated())
        FHost.Invalidate(R, Erase);
}

void TsxPaintPanel::Paint(TCanvas& Canvas, const TRect&)
{
    FCanvas = &Canvas;
    // Clears FCanvas on every way out of Paint, including an early return or an exception.
    struct TReset {
        TCanvas*& C;
        ~TReset() { C = nullptr; }
    } reset{FCanvas};
    // An OnPaint handler replaces the default face entirely.
    if (OnPaint) {
        OnPaint(*this);
        return;
    }
    Canvas.Brush().SetBitmap(nullptr);
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(clBtnFace);
    Canvas.Pen().SetStyle(TPenStyle::psSolid);
    Canvas.Pen().SetColor(clBtnShadow);
    Canvas.Rectangle(FHost.ClientRect());
}

void TsxPaintPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(*this, Button, Shift, X, Y);
}

// ---- format list ----------------------------------------------------------------------------
TsxSSStyleListBox::TsxSSStyleListBox(IListHost& List) : FList(List)
{
    FList.OnDrawItem = [this](TCanvas& Canvas, int Index, const TRect& R, bool Selected) {
        DrawItem(Canvas, Index, R, Selected);
    };
    FList.OnClick = [this] { ItemClick(); };
}

TsxSSStyleListBox::~TsxSSStyleListBox()
{
    FList.OnDrawItem = nullptr;
    FList.OnClick = nullptr;
}

void TsxSSStyleListBox::SelectItem(int Index)
{
    FStoredIndex = Index;
    FList.SetItemIndex(Index);
}

void TsxSSStyleListBox::SetItems(const TsxSSFormatEntry* Entries, int High)
{
    // A negative High or null Entries empties and hides the list.
    if (High < 0 || !Entries) {
        FEntries.clear();
        FList.SetCount(0);
        FList.SetVisible(false);
        return;
    }
    FList.SetCount(0);
    SelectItem(0);
    // High is the last index, not a count: High = 2 copies 3 entries.
    FEntries.assign(Entries, Entries + High + 1);
    FList.SetCount(High + 1);
    FList.SetVisible(true);
    SelectItem(0);
    // Reports the first entry's format as if it were clicked.
    ItemClick();
    // −1 still satisfies FStoredIndex <= 0, so row 0 stays highlighted while the list is unfocused
    // until SelectItem picks another row.
    FStoredIndex = -1;
}

void TsxSSStyleListBox::ItemClick()
{
    const int i = FList.ItemIndex();
    // Passes the entry's FormatIndex, not the row number.
    if (OnSelectFormat && i >= 0 && i < static_cast<int>(FEntries.size()))
        OnSelectFormat(*this, FEntries[static_cast<size_t>(i)].FormatIndex);
}

void TsxSSStyleListBox::DrawItem(TCanvas& Canvas, int Index, const TRect& R, bool Selected)
{
    const bool focused = FList.Focused();
    // Row 0 also looks selected while the list is unfocused and no later row has been stored.
    const bool highlighted = Selected || (Index == 0 && !focused && FStoredIndex <= 0);
    Canvas.Brush().SetBitmap(nullptr);
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(highlighted ? clHighlight : clWindow);
    Canvas.Pen().SetStyle(TPenStyle::psSolid);
    Canvas.Pen().SetColor(clBtnFace);
    Canvas.Rectangle(R);
    TColor text;
    if (Index >= 0 && Index < static_cast<int>(FEntries.size())) {
        text = ColorToRGB(FEntries[static_cast<size_t>(Index)].Color);
        if (highlighted)
            text ^= 0xFFFFFF;
    } else {
        // Rows past the entries use Color, inverted when not highlighted; no text is drawn for
        // them.
        text = ColorToRGB(Color);
        if (!highlighted)
            text ^= 0xFFFFFF;
    }
    Canvas.SetTextColor(text);
    Canvas.Font().SetColor(text);
    Canvas.SetBkMode(TBkMode::bmTransparent);
    // Text is indented 10 pixels and clipped to the row.
    if (Index >= 0 && Index < static_cast<int>(FEntries.size()))
        Canvas.ExtTextOut(R.Left + 10, R.Top, ETO_CLIPPED, &R, FEntries[static_cast<size_t>(Index)].FormatText, nullptr);
}

} // namespace pendrel
