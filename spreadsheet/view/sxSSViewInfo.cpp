// View layout of a sheet: the records of the visible headers, cells and merged ranges, hit testing, scrolling and selection tracking.
#include "spreadsheet/view/sxSSViewInfo.h"

#include <algorithm>

#include "spreadsheet/data/sxSSUtils.h"

namespace pendrel {

namespace {

// Highest valid column and row indices; TopLeft is kept within 0..MaxCol and 0..MaxRow.
constexpr int MaxCol = sxMaxCols - 1;
constexpr int MaxRow = sxMaxRows - 1;

TsxSSEdgeLineStyle Clamped(TsxSSEdgeLineStyle S)
{
    // A style at or past sxEdgeLineStyleCount reads as lsNone, so the width and inset tables
    // indexed by style in AdjustBorders see only styles below that count.
    return static_cast<int>(S) < sxEdgeLineStyleCount ? S : TsxSSEdgeLineStyle::lsNone;
}

// An edge as a cell shows it: the grid (lsDefault) does not show under a fill.
TsxSSEdgeLineStyle ShownEdge(const TsxSSStyleRecord& Style, int Index)
{
    const TsxSSEdgeLineStyle S = Clamped(Style.Edges[static_cast<size_t>(Index)].Style);
    if (S != TsxSSEdgeLineStyle::lsDefault)
        return S;
    // A default edge stays only when the fill is solid and Background is 56 or more; any other
    // fill style or a lower Background removes it.
    if (Style.FillStyle != TsxSSFillStyle::fsSolid || Style.Background < 56)
        return TsxSSEdgeLineStyle::lsNone;
    return S;
}

TRect Grown(TRect R, int D)
{
    InflateRect(R, D, D);
    return R;
}

bool Meets(const TRect& A, const TRect& B)
{
    TRect r;
    // True when the two rectangles overlap; the intersection itself is thrown away.
    return IntersectRect(r, A, B);
}

constexpr auto lsNone = TsxSSEdgeLineStyle::lsNone;
constexpr auto lsDouble = TsxSSEdgeLineStyle::lsDouble;

} // namespace

TsxSSheetViewInfo::TsxSSheetViewInfo(IsxSSViewSheet& Sheet) : FSheet(Sheet) {}

// With headers hidden both sizes are 0, so the first cell starts at the view's left and top edge.
int TsxSSheetViewInfo::RowHeaderWidth() { return FSheet.ShowHeaders() ? FSheet.BookRowHeaderWidth() : 0; }
int TsxSSheetViewInfo::ColHeaderHeight() { return FSheet.ShowHeaders() ? FSheet.BookColHeaderHeight() : 0; }

// ---- layout --------------------------------------------------------------------------------
void TsxSSheetViewInfo::Calculate()
{
    // The flag is raised even without a window handle; Layout measures text through the sheet's
    // canvas wrapper and runs only once the handle exists.
    FChanged = true;
    if (!FSheet.HandleAllocated())
        return;
    Layout();
}

void TsxSSheetViewInfo::Layout()
{
    TsxSSDataStorage& S = FSheet.Storage();
    TsxCanvasWrapper& Wr = FSheet.Wrapper();
    FShowFormulas = FSheet.ShowFormulas();
    FShowGrid = FSheet.ShowGrid();
    FData.ShowHeaders = FSheet.ShowHeaders();
    FData.Bounds = FSheet.ViewBounds();
    const int H = ColHeaderHeight(), W = RowHeaderWidth();
    TsxSSHeader& cols = S.Header(0);
    TsxSSHeader& rows = S.Header(1);
    // TopLeft is clamped before the cover lists are built from it.
    FData.TopLeft.X = std::clamp(FData.TopLeft.X, 0, MaxCol);
    FData.TopLeft.Y = std::clamp(FData.TopLeft.Y, 0, MaxRow);

    // The columns (rows) that cover the width (height), plus one beyond; never past the sheet's
    // last column (row), so that hidden or empty columns up to the edge end the count.
    auto cover = [](TsxSSHeader& Hd, int From, int Last, int64_t Avail) {
        std::vector<int> list;
        int64_t sum = 0;
        // With sizes 64, 64, 64, 64 and Avail 150 four columns are listed: the sum is checked
        // after each push, so the third column, which passes 150, and the one after it both get
        // in; with Avail 0 or less only the first visible one is listed.
        for (int i = From; i <= Last; ++i) {
            const int sz = Hd.Size(i);
            // Zero-size (hidden) columns or rows get no record at all.
            if (sz <= 0)
                continue;
            list.push_back(i);
            if (sum >= Avail)
                break;
            sum += sz;
        }
        return list;
    };
    // Available pixels are counted in 64 bits, after the header size is taken off.
    const std::vector<int> colList = cover(cols, FData.TopLeft.X, MaxCol, static_cast<int64_t>(FData.Bounds.Right) - W);
    const std::vector<int> rowList = cover(rows, FData.TopLeft.Y, MaxRow, static_cast<int64_t>(FData.Bounds.Bottom) - H);
    // Index 0 in each direction is the header, so C and R are one more than the listed columns and
    // rows and are at least 1.
    const int C = 1 + static_cast<int>(colList.size()), R = 1 + static_cast<int>(rowList.size());
    FData.Merged.clear();
    FData.ColCount = C;
    FData.RowCount = R;
    // Every record starts from its default, so nothing of the previous layout survives.
    FData.Cells.assign(static_cast<size_t>(C) * R, TsxSSViewCell{});

    // UpdateSelection compares later selections against this copy.
    FData.LastSelection = S.Selection();
    const TRect& sel = FData.LastSelection;
    FData.HeaderColor = ColorToRGB(FSheet.HeaderColor());
    FData.HeaderFontColor = ColorToRGB(FSheet.HeaderFont().Color());
    // The header font is selected before the header texts are prepared and measured.
    Wr.SetFont(FSheet.HeaderFont());

    int y = H;
    for (int r = 1; r < R; ++r) {
        TsxSSViewCell& h = FData.Cell(0, r);
        h.Col = 0;
        h.Row = rowList[static_cast<size_t>(r - 1)];
        const int sz = rows.Size(h.Row);
        // Rows stack down from the header height: with H 20 and two rows of 18 px the rects span
        // 20..38 and 38..56.
        h.CellRect = {0, y, W, y + sz};
        h.TextRect = h.CellRect;
        // Row numbers are shown one-based: sheet row 0 is labelled 1.
        Wr.PrepareHeaderText(std::to_string(h.Row + 1), h.CellRect, false, h.Text);
        h.Text.Lines[0].Y += 2;
        h.Text.FontColor = 65535;
        // A row header is selected when its row lies between the selection's top and bottom,
        // whatever the columns.
        h.Selected = h.Row >= sel.Top && h.Row <= sel.Bottom;
        y += sz;
    }
    int x = W;
    const bool r1c1 = FSheet.R1C1();
    for (int c = 1; c < C; ++c) {
        TsxSSViewCell& h = FData.Cell(c, 0);
        h.Col = colList[static_cast<size_t>(c - 1)];
        h.Row = 0;
        const int sz = cols.Size(h.Col);
        h.CellRect = {x, 0, x + sz, H};
        h.TextRect = h.CellRect;
        Wr.PrepareHeaderText(TsxSSUtils::ColumnNameByIndex(h.Col, r1c1), h.CellRect, true, h.Text);
        h.Text.Lines[0].Y += 2;
        h.Text.FontColor = 65535;
        h.Selected = h.Col >= sel.Left && h.Col <= sel.Right;
        x += sz;
    }
    // Extent is the right and bottom edge of the last listed column and row, which can lie past
    // the bounds because of the extra one.
    FData.Extent = {x, y};
    TsxSSViewCell& corner = FData.Cell(0, 0);
    corner.CellRect = corner.TextRect = {0, 0, W, H};

    for (int r = 1; r < R; ++r) {
        // A row's cells are all built before ResolveOverflow runs on it, since overflow looks at
        // neighbours on both sides.
        for (int c = C - 1; c >= 1; --c)
            InitCellRecord(c, r);
        ResolveOverflow(r);
    }
    // RemoveMergedGrid needs every row built, as it looks above and below; AdjustBorders comes
    // last so its lines and text insets use the edge styles left after the overflow and merged
    // passes.
    RemoveMergedGrid();
    for (int c = 1; c < C; ++c)
        for (int r = 1; r < R; ++r)
            AdjustBorders(FData.Cell(c, r));
    // The sheet selection is mapped onto laid-out indices for the painter's frame.
    FData.SelectionIndices = CellsToIndices(FData.LastSelection);
    FSheet.UpdateScrollBars();
}

std::string TsxSSheetViewInfo::DisplayText(const TsxSSCellRec& Rec, uint16_t& FontColor, bool& IsNumber, bool& IsBool)
{
    TsxSSDataStorage& S = FSheet.Storage();
    // A cell without its own style uses the style cache's Record0.
    const TsxSSStyleRecord& st = Rec.Style ? *Rec.Style : *S.Owner().StyleCache().Record0();
    IsNumber = IsBool = false;
    // FontColor keeps 65535 unless ValueToText hands back a different colour, and LayOutText uses
    // it only when it differs from 65535.
    FontColor = 65535;
    auto formatted = [&](double V) {
        TsxSSColor color = 65535;
        std::string t = TsxSSUtils::ValueToText(st.Format, FSheet.Precision(), V, color);
        if (color != 65535)
            FontColor = color;
        IsNumber = true;
        return t;
    };
    switch (Rec.ValueType) {
    case vtFormula: {
        IsxSSFormulaLink* link = S.Owner().FormulaLink();
        // Without a formula link a formula shows as empty text.
        if (!link)
            return {};
        // Shown formulas keep IsNumber and IsBool false, so under general alignment they sit left.
        if (FShowFormulas)
            return link->FormulaText(Rec.FormulaHandle());
        std::string t = link->ResultText(Rec.FormulaHandle());
        // A number result is a number however its format writes it ("2,734.50", "(18)").
        IsNumber = link->ResultIsNumber(Rec.FormulaHandle()) || IsNumberText(t);
        IsBool = IsBoolText(t);
        return t;
    }
    case vtNumber: return formatted(Rec.Value);
    default: {
        double v = 0;
        // Unless the format is 49, a non-empty text that parses as a number is shown through
        // ValueToText like a stored number and counts as one.
        if (st.Format != 49 && !Rec.Text.empty() && TextToNumber(Rec.Text, v))
            return formatted(v);
        IsBool = IsBoolText(Rec.Text);
        return Rec.Text;
    }
    }
}

TsxHorzTextAlign TsxSSheetViewInfo::EffectiveAlign(const TsxSSStyleRecord& Style, bool IsNumber, bool IsBool) const
{
    // Only haGENERAL is resolved here: format 49 keeps text left, then numbers go right, booleans
    // centre and everything else left.
    if (Style.HorzAlign != TsxHorzTextAlign::haGENERAL)
        return Style.HorzAlign;
    if (Style.Format == 49)
        return TsxHorzTextAlign::haLEFT;
    if (IsNumber)
        return TsxHorzTextAlign::haRIGHT;
    if (IsBool)
        return TsxHorzTextAlign::haCENTER;
    return TsxHorzTextAlign::haLEFT;
}

void TsxSSheetViewInfo::LayOutText(const TsxSSCellRec& Rec, const TsxSSStyleRecord& Style, TRect& TextRect,
                                   TsxTextLayout& Layout, bool Grow)
{
    uint16_t fontColor = 65535;
    bool isNumber = false, isBool = false;
    const std::string text = DisplayText(Rec, fontColor, isNumber, isBool);
    Layout = TsxTextLayout{};
    // Empty text leaves Layout with no lines, which ResolveOverflow treats as a free neighbour.
    if (text.empty())
        return;
    TsxCanvasWrapper& Wr = FSheet.Wrapper();
    Wr.SelectFont(Style.Font ? Style.Font->Handle : 0);
    const TsxHorzTextAlign align = EffectiveAlign(Style, isNumber, isBool);
    if (Grow && !Style.WordWrap) {
        // The rect grows by the text's excess plus 4 px on the side the alignment pushes it: width
        // 60 and text 80 give E 24, so left-aligned text gets Right +24, centred text 12 on each
        // side, right-aligned text Left -24; other alignments keep the rect.
        const int E = Wr.TextWidth(text) - TextRect.Width() + 4;
        if (E > 0) {
            switch (align) {
            case TsxHorzTextAlign::haLEFT: TextRect.Right += E; break;
            case TsxHorzTextAlign::haCENTER:
                TextRect.Left -= E / 2;
                TextRect.Right += E / 2;
                break;
            case TsxHorzTextAlign::haRIGHT: TextRect.Left -= E; break;
            default: break;
            }
        }
    }
    Wr.PrepareText(text, TextRect, Layout, Style.WordWrap != 0, Style.VertAlign, align);
    // The format's colour wins over the font's colour; without a font the colour is sxColorAuto.
    Layout.FontColor = fontColor != 65535 ? fontColor : (Style.Font ? Style.Font->Color : sxColorAuto);
}

void TsxSSheetViewInfo::InitCellRecord(int ColIndex, int RowIndex)
{
    TsxSSDataStorage& S = FSheet.Storage();
    TsxSSViewCell& cell = FData.Cell(ColIndex, RowIndex);
    // Headers were laid out first; the cell takes its sheet position and pixel rect from its
    // column and row header.
    const TsxSSViewCell& ch = FData.Cell(ColIndex, 0);
    const TsxSSViewCell& rh = FData.Cell(0, RowIndex);
    cell = TsxSSViewCell{};
    cell.Col = ch.Col;
    cell.Row = rh.Row;
    const TsxSSCellRec rec = S.GetCellRec(cell.Col, cell.Row);
    const TsxSSStyleRecord* record0 = S.Owner().StyleCache().Record0();
    const TsxSSStyleRecord& st = rec.Style ? *rec.Style : *record0;
    cell.CellRect = {ch.CellRect.Left, rh.CellRect.Top, ch.CellRect.Right, rh.CellRect.Bottom};
    cell.FillStyle = st.FillStyle;
    cell.Background = st.Background;
    cell.Foreground = st.Foreground;

    auto styleAt = [&](int Col, int Row) -> const TsxSSStyleRecord& {
        // Positions past the sheet's last column or row read as Record0.
        if (Col > MaxCol || Row > MaxRow)
            return *record0;
        const TsxSSCellRec n = S.GetCellRec(Col, Row);
        return n.Style ? *n.Style : *record0;
    };
    cell.Edges[eLeft].Style = ShownEdge(st, eLeft);
    cell.Edges[eTop].Style = ShownEdge(st, eTop);
    // The right and bottom edges a cell shows are the left edge of the cell to its right and the
    // top edge of the cell below, so a shared line has one style from either side; the colours of
    // all four come from the cell's own style.
    cell.Edges[eRight].Style = ShownEdge(styleAt(cell.Col + 1, cell.Row), eLeft);
    cell.Edges[eBottom].Style = ShownEdge(styleAt(cell.Col, cell.Row + 1), eTop);
    for (int e = 0; e < 4; ++e) {
        cell.Edges[static_cast<size_t>(e)].Color = st.Edges[static_cast<size_t>(e)].Color;
        // With the grid off only the default style is removed; drawn borders stay.
        if (!FShowGrid && cell.Edges[static_cast<size_t>(e)].Style == TsxSSEdgeLineStyle::lsDefault)
            cell.Edges[static_cast<size_t>(e)].Style = lsNone;
    }

    const TRect& sel = FData.LastSelection;
    int merged = -1;
    if (st.Flags & sfMerged)
        merged = AddMergedRecord(cell.Col, cell.Row);
    if (merged >= 0) {
        const TsxSSViewMerged& m = FData.Merged[static_cast<size_t>(merged)];
        cell.Merged = true;
        cell.MergedIndex = merged;
        // A merged cell takes its look and selection from the range's shared record and keeps no
        // text of its own.
        cell.FillStyle = m.FillStyle;
        cell.Background = m.Background;
        cell.Foreground = m.Foreground;
        cell.Selected = m.Selected;
        cell.TextRect = cell.CellRect;
        return;
    }
    // The active cell, the selection's top-left, is never marked selected even though it lies
    // inside the selection.
    cell.Selected = TsxSSUtils::PointInRect(sel, {cell.Col, cell.Row}) && !(cell.Col == sel.Left && cell.Row == sel.Top);
    cell.TextRect = {cell.CellRect.Left + 2, cell.CellRect.Top + 2, cell.CellRect.Right - 2, cell.CellRect.Bottom + 2};
    // Grow is on, so unwrapped text may spread over neighbours; ResolveOverflow trims it back
    // afterwards.
    LayOutText(rec, st, cell.TextRect, cell.Text, true);
}

int TsxSSheetViewInfo::AddMergedRecord(int Col, int Row)
{
    TsxSSDataStorage& S = FSheet.Storage();
    TRect M;
    if (!S.MergedCells().Find({Col, Row}, M))
        return -1;
    for (size_t i = 0; i < FData.Merged.size(); ++i)
        if (FData.Merged[i].Range == M)
            return static_cast<int>(i);
    const int H = ColHeaderHeight(), W = RowHeaderWidth();
    const TRect& sel = FData.LastSelection;
    TsxSSViewMerged m;
    m.Range = M;
    // A range counts as selected only when both corners are inside the selection and its top-left
    // is not the active cell.
    m.Selected = !(M.Left == sel.Left && M.Top == sel.Top) && TsxSSUtils::PointInRect(sel, {M.Left, M.Top}) &&
                 TsxSSUtils::PointInRect(sel, {M.Right, M.Bottom});
    // The range's pixels, counted from the first shown cell.
    TsxSSHeader& cols = S.Header(0);
    TsxSSHeader& rows = S.Header(1);
    const TPoint TL = FData.TopLeft;
    // Distances are measured from the first shown column and row; a range whose top or left comes
    // out inside the header area is pulled back to the header edge below.
    m.PixelRect.Left = cols.Distance(TL.X, M.Left) + W;
    m.PixelRect.Top = rows.Distance(TL.Y, M.Top) + H;
    m.PixelRect.Right = m.PixelRect.Left + cols.Distance(M.Left, M.Right + 1);
    m.PixelRect.Bottom = m.PixelRect.Top + rows.Distance(M.Top, M.Bottom + 1);
    const TsxSSCellRec rec = S.GetCellRec(M.Left, M.Top);
    const TsxSSStyleRecord& st = rec.Style ? *rec.Style : *S.Owner().StyleCache().Record0();
    m.FillStyle = st.FillStyle;
    m.Background = st.Background;
    m.Foreground = st.Foreground;
    m.TextRect = {m.PixelRect.Left + 1, m.PixelRect.Top + 1 + 2, m.PixelRect.Right - 1 - 2, m.PixelRect.Bottom - 1 + 2};
    // Text is laid out without growing and before that clamp, so its lines are placed against the
    // whole range; only the rect's top and left are clamped afterwards.
    LayOutText(rec, st, m.TextRect, m.Text, false);
    if (m.PixelRect.Top < H) {
        m.PixelRect.Top = H;
        m.TextRect.Top = std::max(m.TextRect.Top, H);
    }
    if (m.PixelRect.Left < W) {
        m.PixelRect.Left = W;
        m.TextRect.Left = std::max(m.TextRect.Left, W);
    }
    m.TextRect.Right += 1;
    FData.Merged.push_back(std::move(m));
    return static_cast<int>(FData.Merged.size()) - 1;
}

void TsxSSheetViewInfo::ResolveOverflow(int RowIndex)
{
    const int C = FData.ColCount;
    const int W = FData.Cell(0, RowIndex).CellRect.Right;
    // Cells are taken right to left; only unmerged cells with text are trimmed, and a neighbour
    // that is merged or has text stops the overflow.
    for (int c = C - 1; c >= 1; --c) {
        TsxSSViewCell& cell = FData.Cell(c, RowIndex);
        if (cell.Merged || cell.Text.Lines.empty())
            continue;
        TRect& tr = cell.TextRect;
        // Example: a cell whose CellRect.Left is 200 with text Left at 170, beside an empty cell
        // spanning 136..200: the line between them is cleared and, since 136 is at most 170, the
        // walk ends.
        if (tr.Left < cell.CellRect.Left) {
            for (int k = c - 1; k >= 1; --k) {
                TsxSSViewCell& nb = FData.Cell(k, RowIndex);
                // The overflow stops 2 px right of the first neighbour that has text or is merged.
                if (nb.Merged || !nb.Text.Lines.empty()) {
                    tr.Left = nb.CellRect.Right + 2;
                    break;
                }
                // A free neighbour the text runs over loses the shared vertical line, so no grid
                // crosses the text; the walk ends at the neighbour already holding the text's left
                // end.
                nb.Edges[eRight].Style = lsNone;
                FData.Cell(k + 1, RowIndex).Edges[eLeft].Style = lsNone;
                if (nb.CellRect.Left <= tr.Left)
                    break;
            }
            // Never left of the row headers.
            tr.Left = std::max(tr.Left, W);
        }
        // Spill to the right is trimmed the same way but not clamped to the view's right edge.
        if (tr.Right > cell.CellRect.Right) {
            for (int k = c + 1; k < C; ++k) {
                TsxSSViewCell& nb = FData.Cell(k, RowIndex);
                if (nb.Merged || !nb.Text.Lines.empty()) {
                    tr.Right = nb.CellRect.Left - 2;
                    break;
                }
                nb.Edges[eLeft].Style = lsNone;
                FData.Cell(k - 1, RowIndex).Edges[eRight].Style = lsNone;
                if (nb.CellRect.Right >= tr.Right)
                    break;
            }
        }
    }
}

void TsxSSheetViewInfo::RemoveMergedGrid()
{
    const int C = FData.ColCount, R = FData.RowCount;
    // True only for a laid-out body cell of the same merged range; indices outside the layout
    // count as different.
    auto same = [&](int c, int r, int m) {
        return c >= 1 && r >= 1 && c < C && r < R && FData.Cell(c, r).Merged && FData.Cell(c, r).MergedIndex == m;
    };
    // Lines between two shown cells of one range are removed on both sides; a range cut by the
    // view's edge keeps the line at that edge.
    for (int c = 1; c < C; ++c)
        for (int r = 1; r < R; ++r) {
            TsxSSViewCell& cell = FData.Cell(c, r);
            if (!cell.Merged)
                continue;
            const int m = cell.MergedIndex;
            if (same(c - 1, r, m))
                cell.Edges[eLeft].Style = lsNone;
            if (same(c + 1, r, m))
                cell.Edges[eRight].Style = lsNone;
            if (same(c, r - 1, m))
                cell.Edges[eTop].Style = lsNone;
            if (same(c, r + 1, m))
                cell.Edges[eBottom].Style = lsNone;
        }
}

void TsxSSheetViewInfo::AdjustBorders(TsxSSViewCell& Cell)
{
    auto style = [&](int e) { return Cell.Edges[static_cast<size_t>(e)].Style; };
    auto width = [&](int e) { return sxEdgeLineWidth[static_cast<size_t>(style(e))]; };
    auto inset = [&](int e) { return sxEdgeLineInset[static_cast<size_t>(style(e))]; };
    // Merged cells keep their text rect; an ordinary cell's text moves in from each drawn line:
    // left and top by the style's inset, right and bottom by 2 for 3-px lines and by 1 otherwise.
    if (!Cell.Merged) {
        TRect& tr = Cell.TextRect;
        if (style(eLeft) != lsNone)
            tr.Left += inset(eLeft);
        if (style(eTop) != lsNone)
            tr.Top += inset(eTop);
        if (style(eRight) != lsNone)
            tr.Right -= width(eRight) == 3 ? 2 : 1;
        if (style(eBottom) != lsNone)
            tr.Bottom -= width(eBottom) == 3 ? 2 : 1;
    }
    const TRect& R = Cell.CellRect;
    // Left line (x, top .. bottom - 1) and top line (left .. right - 1, y).
    auto make = [&](int e, bool Vertical) {
        TsxBorderLines lines{};
        const int w = width(e);
        // A 3-px line starts one pixel before the cell's edge and so straddles it: a left edge at
        // x 100 covers 99..101.
        int pos = Vertical ? R.Left : R.Top;
        if (w == 3)
            --pos;
        auto line = [&](int p, int thick) {
            // Rects are inclusive: the 1-px left line of {100,50,164,70} is {100,50,100,69}.
            return Vertical ? TRect{p, R.Top, p + thick - 1, R.Bottom - 1} : TRect{R.Left, p, R.Right - 1, p + thick - 1};
        };
        if (style(e) == lsDouble) {
            // A double line is three 1-px lines side by side; every other style repeats its one
            // line of width w in all three entries.
            lines = {line(pos, 1), line(pos + 1, 1), line(pos + 2, 1)};
        } else {
            lines[0] = lines[1] = lines[2] = line(pos, w);
        }
        if (style(e) == TsxSSEdgeLineStyle::lsThick)
            for (TRect& l : lines) {
                if (Vertical) {
                    l.Top -= 1;
                    l.Bottom += 2;
                } else {
                    l.Left -= 1;
                    l.Right += 2;
                }
            }
        return lines;
    };
    Cell.LeftLines = make(eLeft, true);
    Cell.TopLines = make(eTop, false);
    // Double lines that meet are joined: the outer line runs on into the corner, the inner one stops short.
    if (style(eTop) == lsDouble && style(eLeft) == lsDouble) {
        Cell.TopLines[0].Left -= 1;
        Cell.TopLines[2].Left += 1;
        Cell.LeftLines[0].Top -= 1;
        Cell.LeftLines[2].Top += 1;
    }
    if (style(eTop) == lsDouble && style(eRight) == lsDouble) {
        Cell.TopLines[0].Right += 1;
        Cell.TopLines[2].Right -= 1;
    }
    if (style(eLeft) == lsDouble && style(eBottom) == lsDouble) {
        Cell.LeftLines[0].Bottom += 1;
        Cell.LeftLines[2].Bottom -= 1;
    }
}

// ---- hit testing and indices -------------------------------------------------------------------
int TsxSSheetViewInfo::HitTest(int X, int Y, int& Col, int& Row)
{
    // Col and Row stay -1 and 0 is returned whenever the point finds no record.
    Col = Row = -1;
    const int C = FData.ColCount, R = FData.RowCount;
    if (C == 0 || R == 0)
        return 0;
    const TRect& b = FData.Bounds;
    // The point is clamped into the view bounds, so a point outside them hits the record at the
    // nearest edge, if the layout reaches that far.
    X = std::clamp(X, b.Left, std::max(b.Left, b.Right - 1));
    Y = std::clamp(Y, b.Top, std::max(b.Top, b.Bottom - 1));
    int c = -1, r = -1;
    for (int i = C - 1; i >= 0 && c < 0; --i) {
        const TRect& h = FData.Cell(i, 0).CellRect;
        if (X >= h.Left && X < h.Right)
            c = i;
    }
    // A point right of the laid-out columns hits nothing; the same holds below the rows.
    if (c < 0)
        return 0;
    for (int i = R - 1; i >= 0 && r < 0; --i) {
        const TRect& h = FData.Cell(0, i).CellRect;
        if (Y >= h.Top && Y < h.Bottom)
            r = i;
    }
    if (r < 0)
        return 0;
    if (c >= 1 && r >= 1) {
        Col = FData.Cell(c, r).Col;
        Row = FData.Cell(c, r).Row;
        return htCell;
    }
    if (c == 0 && r == 0)
        return htCorner;
    if (c == 0) {
        const TsxSSViewCell& h = FData.Cell(0, r);
        Row = h.Row;
        // Within 4 px below a row header's top the hit is the border of the row above: Y 22
        // against a top of 20 on row 7 gives Row 6 with htRowHeader | htBorder; sheet row 0 has no
        // such border.
        if (h.Row != 0 && Y - h.CellRect.Top <= 4) {
            Row = h.Row - 1;
            return htRowHeader | htBorder;
        }
        return htRowHeader;
    }
    const TsxSSViewCell& h = FData.Cell(c, 0);
    Col = h.Col;
    // Columns use a strict 4 px, so X exactly 4 px past the header's left is already the column
    // itself.
    if (h.Col != 0 && X - h.CellRect.Left < 4) {
        Col = h.Col - 1;
        return htColHeader | htBorder;
    }
    return htColHeader;
}

TRect TsxSSheetViewInfo::CellsToIndices(const TRect& Cells) const
{
    // Each field the cells do not reach stays -1.
    TRect res{-1, -1, -1, -1};
    const int C = FData.ColCount, R = FData.RowCount;
    // One dimension: the indices of [Lo, Hi] among the laid-out headers, when they meet.
    auto find = [](int N, auto&& At, int Lo, int Hi, int& OutLo, int& OutHi) {
        if (N < 2)
            return;
        const int first = At(1), last = At(N - 1);
        // No overlap with the laid-out span leaves both ends at -1.
        if (Lo > last || Hi < first)
            return;
        // A range starting before the first shown index leaves OutLo at -1.
        if (Lo >= first) {
            int idx = 1;
            for (int i = 1; i < N; ++i)
                if (At(i) <= Lo)
                    idx = i;
            // When Lo has no record of its own, the next laid-out index is taken: with columns 3,
            // 4, 6, 7 at indices 1..4, the span 5..9 gives Left 3 (column 6) and Right 4 (column
            // 7).
            if (At(idx) != Lo && idx + 1 < N)
                ++idx;
            OutLo = idx;
        }
        // Hi past the last shown index ends at N - 1.
        int idx = N - 1;
        for (int i = 1; i < N; ++i)
            if (At(i) <= Hi)
                idx = i;
        OutHi = idx;
    };
    find(
        C, [&](int i) { return FData.Cell(i, 0).Col; }, Cells.Left, Cells.Right, res.Left, res.Right);
    find(
        R, [&](int i) { return FData.Cell(0, i).Row; }, Cells.Top, Cells.Bottom, res.Top, res.Bottom);
    return res;
}

// ---- scrolling -------------------------------------------------------------------------------
void TsxSSheetViewInfo::SetTopLeft(TPoint Value)
{
    if (Value == FData.TopLeft)
        return;
    auto normal = [](TPoint& P) {
        P.X = std::clamp(P.X, 0, MaxCol);
        P.Y = std::clamp(P.Y, 0, MaxRow);
    };
    normal(Value);
    // The sheet may change Value in TopLeftChanging; it is clamped and compared again, so a
    // handler that sets it back to the current TopLeft cancels the scroll.
    FSheet.TopLeftChanging(Value);
    normal(Value);
    if (Value == FData.TopLeft)
        return;
    FData.TopLeft = Value;
    // A changed TopLeft lays out again and repaints the whole sheet.
    Calculate();
    FSheet.Repaint();
}

TPoint TsxSSheetViewInfo::BottomRight()
{
    TsxSSHeader& cols = FSheet.Storage().Header(0);
    TsxSSHeader& rows = FSheet.Storage().Header(1);
    const TRect b = FSheet.ViewBounds();
    auto last = [](TsxSSHeader& Hd, int From, int Max, int64_t Avail) {
        // Columns are added from TopLeft while the sum still fits: with 64-px sizes and 150 px the
        // result is TopLeft + 1, as the column passing 150 is left out; the first column counts
        // even when it does not fit.
        int i = From;
        int64_t sum = Hd.Size(i);
        while (i < Max && sum + Hd.Size(i + 1) <= Avail) {
            ++i;
            sum += Hd.Size(i);
        }
        // Trailing zero-size columns or rows are stepped back over, never past From.
        while (i > From && Hd.Size(i) == 0)
            --i;
        return i;
    };
    return {last(cols, FData.TopLeft.X, MaxCol, static_cast<int64_t>(b.Right) - RowHeaderWidth()),
            last(rows, FData.TopLeft.Y, MaxRow, static_cast<int64_t>(b.Bottom) - ColHeaderHeight())};
}

void TsxSSheetViewInfo::MakeBottomRight(TPoint Value)
{
    TsxSSHeader& cols = FSheet.Storage().Header(0);
    TsxSSHeader& rows = FSheet.Storage().Header(1);
    const TRect b = FSheet.ViewBounds();
    auto first = [](TsxSSHeader& Hd, int To, int Max, int64_t Avail) {
        To = std::clamp(To, 0, Max);
        int n = 0;
        int64_t sum = 0;
        // Walks left from To while the sum fits: with 64-px sizes and 150 px, To and To - 1 fit,
        // so TopLeft becomes To - 1 and To is the last fully shown; zero-size ones cost nothing.
        for (int i = To; i >= 0 && sum + Hd.Size(i) <= Avail; --i) {
            sum += Hd.Size(i);
            ++n;
        }
        // When not even To fits, n is 0 and the clamp keeps To as TopLeft.
        return std::clamp(To - n + 1, 0, To);
    };
    SetTopLeft({first(cols, Value.X, MaxCol, static_cast<int64_t>(b.Right) - RowHeaderWidth()),
                first(rows, Value.Y, MaxRow, static_cast<int64_t>(b.Bottom) - ColHeaderHeight())});
}

// ---- repainting ------------------------------------------------------------------------------
void TsxSSheetViewInfo::InvalidateRect(const TRect& R) { FSheet.InvalidateRect(Grown(R, 5)); }

void TsxSSheetViewInfo::InvalidateCell(int ColIndex, int RowIndex)
{
    // Indices outside the laid-out records are ignored.
    if (ColIndex < 0 || RowIndex < 0 || ColIndex >= FData.ColCount || RowIndex >= FData.RowCount)
        return;
    const TsxSSViewCell& cell = FData.Cell(ColIndex, RowIndex);
    TRect u;
    // The text rect is included because text can overflow the cell; with this grow and
    // InvalidateRect's own, the area reaches 8 px beyond.
    UnionRect(u, cell.CellRect, cell.TextRect);
    if (cell.Merged && cell.MergedIndex >= 0)
        UnionRect(u, u, FData.Merged[static_cast<size_t>(cell.MergedIndex)].PixelRect);
    InvalidateRect(Grown(u, 3));
}

void TsxSSheetViewInfo::InvalidateCells()
{
    if (FData.Cells.empty())
        return;
    const TsxSSViewCell& corner = FData.Cell(0, 0);
    // Everything right of and below the corner header: all body cells, no headers.
    InvalidateRect(Grown({corner.CellRect.Right, corner.CellRect.Bottom, FData.Bounds.Right, FData.Bounds.Bottom}, 3));
}

void TsxSSheetViewInfo::Recalc()
{
    // Unlike CellChanged, this repaints the headers too.
    Calculate();
    FSheet.Repaint();
}

void TsxSSheetViewInfo::CellChanged()
{
    Calculate();
    // Only the area right of and below the headers is invalidated.
    InvalidateRect({RowHeaderWidth(), ColHeaderHeight(), FData.Bounds.Right, FData.Bounds.Bottom});
}

void TsxSSheetViewInfo::ColumnResized(int Col)
{
    int index = -1;
    // The last laid-out record of Col is used; a column not on screen needs nothing.
    for (int c = 1; c < FData.ColCount; ++c)
        if (FData.Cell(c, 0).Col == Col)
            index = c;
    if (index < 0)
        return;
    // The column is invalidated at its old place, and its old left edge kept, before Calculate
    // replaces the records.
    for (int r = 0; r < FData.RowCount; ++r)
        InvalidateCell(index, r);
    const int left = FData.Cell(index, 0).CellRect.Left;
    Calculate();
    const TRect area{left, FData.Bounds.Top, FData.Bounds.Right, FData.Bounds.Bottom};
    // After the new layout everything from the old left edge rightwards is invalidated, plus cells
    // whose text reaches in from the left and merged ranges touching it.
    InvalidateRect(area);
    for (int c = 0; c < FData.ColCount; ++c)
        for (int r = 0; r < FData.RowCount; ++r) {
            const TsxSSViewCell& cell = FData.Cell(c, r);
            if (Meets(cell.CellRect, area) || Meets(cell.TextRect, area))
                InvalidateCell(c, r);
        }
    for (const TsxSSViewMerged& m : FData.Merged)
        if (Meets(m.PixelRect, area))
            InvalidateRect(m.PixelRect);
}

void TsxSSheetViewInfo::RowResized(int Row)
{
    // Same steps as ColumnResized, taken downwards from the row's old top edge.
    int index = -1;
    for (int r = 1; r < FData.RowCount; ++r)
        if (FData.Cell(0, r).Row == Row)
            index = r;
    if (index < 0)
        return;
    for (int c = 0; c < FData.ColCount; ++c)
        InvalidateCell(c, index);
    const int top = FData.Cell(0, index).CellRect.Top;
    Calculate();
    const TRect area{FData.Bounds.Left, top, FData.Bounds.Right, FData.Bounds.Bottom};
    InvalidateRect(area);
    for (int c = 0; c < FData.ColCount; ++c)
        for (int r = 0; r < FData.RowCount; ++r) {
            const TsxSSViewCell& cell = FData.Cell(c, r);
            if (Meets(cell.CellRect, area) || Meets(cell.TextRect, area))
                InvalidateCell(c, r);
        }
    for (const TsxSSViewMerged& m : FData.Merged)
        if (Meets(m.PixelRect, area))
            InvalidateRect(m.PixelRect);
}

// ---- selection -------------------------------------------------------------------------------
void TsxSSheetViewInfo::MarkSelected(int C, int R, bool Selected)
{
    TsxSSViewCell& cell = FData.Cell(C, R);
    // Only a change invalidates the cell.
    if (cell.Selected == Selected)
        return;
    cell.Selected = Selected;
    InvalidateCell(C, R);
}

void TsxSSheetViewInfo::UpdateSelection()
{
    // FChanged is raised even when the selection is unchanged.
    FChanged = true;
    const TRect sel = FSheet.Storage().Selection();
    if (sel == FData.LastSelection)
        return;
    const TPoint oldActive{FData.LastSelection.Left, FData.LastSelection.Top};
    const TPoint active{sel.Left, sel.Top};
    FData.LastSelection = sel;
    const int C = FData.ColCount, R = FData.RowCount;
    for (int c = 1; c < C; ++c) {
        const int col = FData.Cell(c, 0).Col;
        // Headers follow the selection's column and row span.
        MarkSelected(c, 0, col >= sel.Left && col <= sel.Right);
    }
    for (int r = 1; r < R; ++r) {
        const int row = FData.Cell(0, r).Row;
        MarkSelected(0, r, row >= sel.Top && row <= sel.Bottom);
    }
    // Merged ranges change as a whole: their record and every shown cell of them.
    for (size_t m = 0; m < FData.Merged.size(); ++m) {
        TsxSSViewMerged& rec = FData.Merged[m];
        const TRect& M = rec.Range;
        const bool activeHere = M.Left == active.X && M.Top == active.Y;
        const bool want = !activeHere && TsxSSUtils::PointInRect(sel, {M.Left, M.Top}) &&
                          TsxSSUtils::PointInRect(sel, {M.Right, M.Bottom});
        const bool wasActive = M.Left == oldActive.X && M.Top == oldActive.Y;
        // A range is repainted when its selected state changes or when it becomes or stops being
        // the active one, as the active range is shown unselected.
        if (rec.Selected == want && activeHere == wasActive)
            continue;
        rec.Selected = want;
        for (int c = 1; c < C; ++c)
            for (int r = 1; r < R; ++r) {
                TsxSSViewCell& cell = FData.Cell(c, r);
                if (cell.Merged && cell.MergedIndex == static_cast<int>(m)) {
                    cell.Selected = want;
                    InvalidateCell(c, r);
                }
            }
    }
    for (int c = 1; c < C; ++c)
        for (int r = 1; r < R; ++r) {
            TsxSSViewCell& cell = FData.Cell(c, r);
            if (cell.Merged)
                continue;
            const TPoint p{cell.Col, cell.Row};
            // The new active cell is shown unselected; the old one takes its plain state; both are
            // invalidated even when Selected keeps its value.
            const bool isActive = p == active;
            if (isActive && p != oldActive) {
                cell.Selected = false;
                InvalidateCell(c, r);
                continue;
            }
            if (!isActive && p == oldActive) {
                cell.Selected = TsxSSUtils::PointInRect(sel, p);
                InvalidateCell(c, r);
                continue;
            }
            // All other cells are invalidated only when their state changes.
            MarkSelected(c, r, TsxSSUtils::PointInRect(sel, p) && !isActive);
        }
    // Indices are refreshed last, for the frame the painter draws.
    FData.SelectionIndices = CellsToIndices(sel);
}

void TsxSSheetViewInfo::RepaintSelection()
{
    const TPoint active{FData.LastSelection.Left, FData.LastSelection.Top};
    for (int c = 1; c < FData.ColCount; ++c)
        for (int r = 1; r < FData.RowCount; ++r) {
            const TsxSSViewCell& cell = FData.Cell(c, r);
            // The active cell is invalidated too, although it is not marked selected.
            if (cell.Selected || (cell.Col == active.X && cell.Row == active.Y))
                InvalidateCell(c, r);
        }
    for (const TsxSSViewMerged& m : FData.Merged)
        if (m.Selected || (m.Range.Left == active.X && m.Range.Top == active.Y))
            InvalidateRect(m.PixelRect);
}

void TsxSSheetViewInfo::HideCellText(int ColIndex, int RowIndex)
{
    // Only body cells; headers and indices outside the layout are ignored.
    if (ColIndex < 1 || RowIndex < 1 || ColIndex >= FData.ColCount || RowIndex >= FData.RowCount)
        return;
    TsxSSViewCell& cell = FData.Cell(ColIndex, RowIndex);
    // For a merged cell the range's shared text is cleared, so the whole range's text goes and its
    // pixels are invalidated.
    if (cell.Merged && cell.MergedIndex >= 0) {
        TsxSSViewMerged& m = FData.Merged[static_cast<size_t>(cell.MergedIndex)];
        m.Text.Lines.clear();
        InvalidateRect(m.PixelRect);
        return;
    }
    // The text stays hidden only until the next Calculate lays the cell out again.
    cell.Text.Lines.clear();
    InvalidateCell(ColIndex, RowIndex);
}

void TsxSSheetViewInfo::SetChanged(bool Flag)
{
    // Raising the flag from false while painting is buffered also repaints the sheet; in every
    // other case the value is just stored.
    if (Flag && !FChanged && FSheet.BufferedPaint()) {
        FChanged = true;
        FSheet.Repaint();
        return;
    }
    FChanged = Flag;
}

} // namespace pendrel
