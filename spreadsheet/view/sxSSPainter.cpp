// Sheet painters: merged ranges, headers, cell fills, borders, texts and the selection frame drawn from the view's records.
#include "spreadsheet/view/sxSSPainter.h"

#include <algorithm>

namespace pendrel {

namespace {
constexpr auto fsSolid = TsxSSFillStyle::fsSolid;

// Returns a copy moved in by D on every side: {0,0,40,20} with D 3 becomes {3,3,37,17}.
TRect Shrunk(TRect R, int D)
{
    InflateRect(R, -D, -D);
    return R;
}
} // namespace

// Both pointers are kept for the draw methods, so Wrapper and ViewData must outlive any later call
// that reads them; a view with no records in either direction draws nothing.
void TsxSheetPainter::Paint(TsxCanvasWrapper& Wrapper, const TsxSSViewData& ViewData)
{
    FWrapper = &Wrapper;
    FView = &ViewData;
    if (ViewData.ColCount < 1 || ViewData.RowCount < 1)
        return;
    // The frame goes first because each bar is cut out of the clip region, so the cell fills drawn
    // after it cannot cover it.
    DrawSelectionFrame();
    DrawCells();
}

void TsxSheetPainter::DrawSelectionFrame()
{
    if (HideSelection)
        return;
    const TsxSSViewData& v = View();
    TRect s = v.SelectionIndices;
    // SelectionIndices holds -1 where the selection starts before the first shown column or row;
    // clamped to 0, that side falls on the header, where the bars are dropped or clipped below.
    s.Left = std::max(s.Left, 0);
    s.Top = std::max(s.Top, 0);
    if (s.Right >= v.ColCount)
        s.Right = v.ColCount - 1;
    if (s.Bottom >= v.RowCount)
        s.Bottom = v.RowCount - 1;
    // A selection wholly outside the laid-out cells comes as all -1, which leaves Left above Right
    // (or Top above Bottom) here, and no frame is drawn.
    if (s.Left > s.Right || s.Bottom < s.Top)
        return;
    const int x0 = v.Cell(s.Left, 0).CellRect.Left, x1 = v.Cell(s.Right, 0).CellRect.Right;
    const int y0 = v.Cell(0, s.Top).CellRect.Top, y1 = v.Cell(0, s.Bottom).CellRect.Bottom;
    // W and H are the corner header's right and bottom edges, so no part of the frame is drawn
    // over the headers.
    const int W = v.Cell(0, 0).CellRect.Right, H = v.Cell(0, 0).CellRect.Bottom;
    // Three pixels thick: the bars' right and bottom edges lie outside them.
    const TRect bars[4] = {{x0 - 1, y0 - 1, x0 + 2, y1 - 1},
                           {x0 + 2, y0 - 1, x1 - 1, y0 + 2},
                           {x1 - 2, y0 - 1, x1 + 1, y1 - 1},
                           {x0 - 1, y1 - 2, x1 + 1, y1 + 1}};
    const TColor black = PainterColors().Black;
    for (TRect b : bars) {
        // A bar ending at or before the header edge lies wholly on the headers.
        if (b.Bottom <= H || b.Right <= W)
            continue;
        b.Left = std::max(b.Left, W);
        b.Top = std::max(b.Top, H);
        // Right and Bottom are pulled in by one, so that they name the last pixel of the bar.
        const TRect inclusive{b.Left, b.Top, b.Right - 1, b.Bottom - 1};
        if (inclusive.Right < inclusive.Left || inclusive.Bottom < inclusive.Top)
            continue;
        Wrapper().FillRect(inclusive, fsSolid, black, black);
        Wrapper().ExcludeClipRect(inclusive);
    }
}

void TsxSheetPainter::DrawCells()
{
    const TsxSSViewData& v = View();
    TsxCanvasWrapper& w = Wrapper();
    // Each merged range is filled and written once, 3 px inside its bounds, and that inside is cut
    // from the clip so the per-cell fills below leave it alone.
    for (const TsxSSViewMerged& m : v.Merged) {
        const TRect inner = Shrunk(m.PixelRect, 3);
        w.FillCell(inner, m.FillStyle, m.Selected && !HideSelection, m.Foreground, m.Background);
        w.DrawTextBlock(m.TextRect, m.Text);
        w.ExcludeClipRect(inner);
    }
    const int C = v.ColCount, R = v.RowCount;
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < C; ++c) {
            // Row 0 and column 0 hold the headers; with ShowHeaders off they are skipped.
            if (c == 0 || r == 0) {
                if (v.ShowHeaders)
                    DrawHeader(c, r);
                continue;
            }
            const TsxSSViewCell& cell = v.Cell(c, r);
            w.FillCell(cell.CellRect, cell.FillStyle, cell.Selected && !HideSelection, cell.Foreground, cell.Background);
            // Borders lag one row: a cell's top and left lines are drawn after the cell below it
            // is filled, so thick lines reaching down into that row are not covered; the last row
            // draws its own lines right after its fill.
            if (r > 1)
                DrawCellBorders(v.Cell(c, r - 1));
            if (r == R - 1)
                DrawCellBorders(cell);
        }
        // Texts come after the whole row is filled and bordered, so text overflowing into a
        // neighbour is not covered by that neighbour's fill; merged cells are skipped because
        // their range's text was drawn above.
        if (r >= 1)
            for (int c = 1; c < C; ++c) {
                const TsxSSViewCell& cell = v.Cell(c, r);
                if (!cell.Merged)
                    w.DrawTextBlock(cell.TextRect, cell.Text);
            }
    }
}

// Only the top and left edges of a cell are drawn here.
void TsxSheetPainter::DrawCellBorders(const TsxSSViewCell& Cell)
{
    const bool selected = Cell.Selected && !HideSelection;
    auto edge = [&](int Index, const TsxBorderLines& Lines, bool Vertical) {
        const TsxSSViewEdge& e = Cell.Edges[static_cast<size_t>(Index)];
        if (e.Style == TsxSSEdgeLineStyle::lsNone)
            return;
        // The plain grid takes sxColorAuto for both colours; every other style uses the edge's own
        // colour over the cell's background.
        if (e.Style == TsxSSEdgeLineStyle::lsDefault)
            Wrapper().DrawCellEdge(Lines, true, selected, sxColorAuto, sxColorAuto, Vertical, e.Style);
        else
            Wrapper().DrawCellEdge(Lines, true, selected, e.Color, Cell.Background, Vertical, e.Style);
    };
    edge(eTop, Cell.TopLines, false);
    edge(eLeft, Cell.LeftLines, true);
}

void TsxSheetPainter::FinishHeader(int ColIndex, int RowIndex, const TRect& R)
{
    const TsxSSViewCell& h = View().Cell(ColIndex, RowIndex);
    // The corner header has no text and is only cut out.
    if (ColIndex == 0 && RowIndex == 0) {
        Wrapper().ExcludeClipRect(R);
        return;
    }
    TRect text = h.CellRect;
    // Header text is placed 2 px lower than its cell.
    OffsetRect(text, 0, 2);
    Wrapper().SetForeColor(View().HeaderFontColor);
    Wrapper().DrawTextBlock(text, h.Text);
    Wrapper().ExcludeClipRect(R);
}

void TsxSheetPainter::DrawHeader(int ColIndex, int RowIndex)
{
    const TsxSSViewCell& h = View().Cell(ColIndex, RowIndex);
    const bool selected = h.Selected && !HideSelection;
    const TsxPainterColors& pc = PainterColors();
    TsxCanvasWrapper& w = Wrapper();
    const TRect R = h.CellRect;
    // A selected header gets a black outer frame and button shadow as the inner frame's second
    // colour; otherwise button shadow and button face are used.
    w.FrameRect(R, selected ? pc.Black : pc.BtnShadow, false);
    w.Draw3DFrame(Shrunk(R, 1), pc.BtnHighlight, selected ? pc.BtnShadow : pc.BtnFace);
    w.FillRect(Shrunk(R, 2), fsSolid, View().HeaderColor, View().HeaderColor);
    FinishHeader(ColIndex, RowIndex, R);
}

void TsxXPPainter::DrawHeader(int ColIndex, int RowIndex)
{
    const TsxSSViewCell& h = View().Cell(ColIndex, RowIndex);
    const bool selected = h.Selected && !HideSelection;
    TsxCanvasWrapper& w = Wrapper();
    TRect R = h.CellRect;
    // The first shown column header starts one pixel further left, and the first row header one
    // pixel higher, over the corner header's edge.
    if (ColIndex == 1 && RowIndex == 0)
        R.Left -= 1;
    if (ColIndex == 0 && RowIndex == 1)
        R.Top -= 1;
    const TColor fill = selected ? w.BlendWithSelection(clWindow) : View().HeaderColor;
    w.FillRect(R, fsSolid, fill, fill);
    w.FrameRect(R, PainterColors().BtnShadow, selected);
    FinishHeader(ColIndex, RowIndex, R);
}

TsxSheetPainterClass GetPainterClass(TsxSSPainterType Type, const TsxSSCustomPaintEvent& OnCustomPaint)
{
    // ptOfficeXPStyle ignores any handler.
    if (Type == TsxSSPainterType::ptOfficeXPStyle)
        return [] { return std::make_unique<TsxXPPainter>(); };
    TsxSheetPainterClass cls = [] { return std::make_unique<TsxSheetPainter>(); };
    if (Type == TsxSSPainterType::ptCustom && OnCustomPaint) {
        OnCustomPaint(cls);
        // A handler that empties the class falls back to the classic painter, so the result is
        // never empty.
        if (!cls)
            cls = [] { return std::make_unique<TsxSheetPainter>(); };
    }
    return cls;
}

} // namespace pendrel
