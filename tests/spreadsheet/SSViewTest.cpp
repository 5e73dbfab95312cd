// View layout: headers and cell records, display texts, overflow, merged ranges, borders, hit tests, scrolling and selection.
#include <gtest/gtest.h>

#include "SSViewFakes.h"
#include "spreadsheet/data/sxSSUtils.h"

namespace pendrel {
namespace {

using test::ViewFixture;
// Short names for the two edge styles the checks compare most: no line at all and the ordinary
// grid line.
constexpr auto lsNone = TsxSSEdgeLineStyle::lsNone;
constexpr auto lsDefault = TsxSSEdgeLineStyle::lsDefault;

class SSView : public ::testing::Test, public ViewFixture {};

TEST_F(SSView, HeadersAndCellsCoverTheBoundsPlusOne)
{
    // The layout here has a 30-pixel row header, a 20-pixel column header, 64-pixel columns and
    // 17-pixel rows in 640 by 480 bounds, and the numbers below follow from that.
    View.Calculate();
    const TsxSSViewData& d = View.Data();
    // (640 - 30) / 64 needs 10 columns, (480 - 20) / 17 needs 28 rows; one more of each.
    EXPECT_EQ(d.ColCount, 2 + 10);
    EXPECT_EQ(d.RowCount, 2 + 28);
    // Column A's header starts right after the row header, at 30, ends at 30 + 64 = 94, and spans
    // the 20-pixel header strip.
    EXPECT_EQ(Cell(1, 0).CellRect, (TRect{30, 0, 94, 20}));
    EXPECT_EQ(Cell(1, 0).Text.Lines.at(0).Text, "A");
    // Row 1's header spans y 20 to 20 + 17 = 37 inside the 30-pixel strip.
    EXPECT_EQ(Cell(0, 1).CellRect, (TRect{0, 20, 30, 37}));
    EXPECT_EQ(Cell(0, 1).Text.Lines.at(0).Text, "1");
    EXPECT_EQ(Cell(0, 0).CellRect, (TRect{0, 0, 30, 20}));
    // The corner record belongs to no sheet column, so its index is -1.
    EXPECT_EQ(Cell(0, 0).Col, -1);
    // View record (2, 3) is sheet cell B3, at x 30 + 64 = 94 to 158 and y 20 + 2 * 17 = 54 to 71,
    // because view indices are sheet indices plus one.
    EXPECT_EQ(Cell(2, 3).CellRect, (TRect{94, 54, 158, 71}));
    EXPECT_EQ(Cell(2, 3).Col, 1);
    EXPECT_EQ(Cell(2, 3).Row, 2);
    // The extent covers the headers plus all 11 laid-out columns and 29 rows, 734 by 513, so it
    // reaches past the bounds.
    EXPECT_EQ(d.Extent, (TPoint{30 + 11 * 64, 20 + 29 * 17}));
    EXPECT_GE(Sheet.ScrollBarUpdates, 1);
    // In R1C1 style the column headers show numbers, so column B's header reads 2.
    Sheet.UseR1C1 = true;
    View.Calculate();
    EXPECT_EQ(Cell(2, 0).Text.Lines.at(0).Text, "2");
}

TEST_F(SSView, NothingIsLaidOutWithoutAWindow)
{
    // With the sheet reporting no window, Calculate lays out no records but still leaves the view
    // marked changed.
    Sheet.Handle = false;
    View.Calculate();
    EXPECT_EQ(View.Data().ColCount, 0);
    EXPECT_TRUE(View.Changed());
}

TEST_F(SSView, HiddenColumnsAndRowsGetNoIndex)
{
    // Two ways of hiding are tested: column B by visibility and row 3 by a zero size, and both
    // must be skipped.
    S.Header(0).SetVisible(1, false);
    S.Header(1).SetSize(2, 0);
    View.Calculate();
    // View column 2 is therefore column C, placed at 94 where B would have started.
    EXPECT_EQ(Cell(2, 0).Col, 2);
    EXPECT_EQ(Cell(2, 0).CellRect.Left, 94);
    // View row 3 is sheet row index 3, at 20 + 2 * 17 = 54, because the hidden row adds no height.
    EXPECT_EQ(Cell(0, 3).Row, 3);
    EXPECT_EQ(Cell(0, 3).CellRect.Top, 54);
}

TEST_F(SSView, LayoutEndsAtTheSheetsEdgeWhenEverythingIsHidden)
{
    for (int c = 1; c < sxMaxCols; ++c)
        S.Header(0).SetVisible(c, false);
    for (int r = 1; r < sxMaxRows; ++r)
        S.Header(1).SetVisible(r, false);
    View.Calculate();
    // Only the header and the one visible column or row are laid out, and no extra record past the
    // bounds is added once nothing visible is left.
    EXPECT_EQ(View.Data().ColCount, 2);
    EXPECT_EQ(View.Data().RowCount, 2);
    int col = 0, row = 0;
    // y 30 lies in row 1's band from 20 to 37, while x 400 is far right of column A's 30 to 94, so
    // no flags are set and the column is -1.
    EXPECT_EQ(View.HitTest(400, 10 + 20, col, row), 0) << "right of column A is no cell";
    EXPECT_EQ(col, -1);
    EXPECT_EQ(View.BottomRight(), (TPoint{0, 0}));
    // Scrolled onto the last column, the count ends there too.
    View.SetTopLeft({255, 65535});
    EXPECT_EQ(View.Data().ColCount, 1);
}

TEST_F(SSView, DisplayTextsColoursAndAlignment)
{
    S.SetCellValue(0, 0, 1234.5);
    // The table below expects this format to show 1234.5 as 1,234.50, aligned right.
    Style(0, 0)->SetStoredFormat(4);
    S.SetCellValue(1, 0, -12);
    Style(1, 0)->SetStoredFormat(38);
    S.SetCellText(2, 0, "12");
    Style(2, 0)->SetStoredFormat(49);
    S.SetCellText(3, 0, "TRUE");
    // A formula shows its result, 12, aligned right as a number, until Formulas mode is turned on.
    S.SetCellText(4, 0, "=12");
    S.SetCellText(5, 0, "text");
    // Text made only of digits is taken as the number 42, so it loses its leading zeros and aligns
    // right.
    S.SetCellText(6, 0, "0042");
    View.Calculate();
    // The colour of the default font in style record 0 is what every cell without a colour in its
    // format shows.
    const uint16_t font = Book.Cache->Record0()->Font->Color;
    struct Case {
        int Col;
        const char* Text;
        TsxHorzTextAlign Align;
        uint16_t Color;
    };
    const auto L = TsxHorzTextAlign::haLEFT, R = TsxHorzTextAlign::haRIGHT, C = TsxHorzTextAlign::haCENTER;
    // Only the red negative format names a colour; the others show the font's.
    for (const Case k : {Case{0, "1,234.50", R, font}, Case{1, "(12)", R, sxColorRed}, Case{2, "12", L, font},
                         Case{3, "TRUE", C, font}, Case{4, "12", R, font}, Case{5, "text", L, font},
                         Case{6, "42", R, font}}) {
        const TsxSSViewCell& cell = At(k.Col, 0);
        // ASSERT ends the test at the first case with no line, so the Lines[0] read below never
        // runs on an empty list.
        ASSERT_EQ(cell.Text.Lines.size(), 1u) << k.Col;
        EXPECT_EQ(cell.Text.Lines[0].Text, k.Text) << k.Col;
        EXPECT_EQ(cell.Text.HorzAlign, k.Align) << k.Col;
        EXPECT_EQ(cell.Text.FontColor, k.Color) << k.Col;
    }
    Sheet.Formulas = true;
    View.Calculate();
    EXPECT_EQ(At(4, 0).Text.Lines.at(0).Text, "=12");
}

TEST_F(SSView, TextOverflowsEmptyNeighboursAndStopsAtFilledOnes)
{
    const std::string longText(40, 'x');
    S.SetCellText(1, 1, longText);  // B2, left aligned
    View.Calculate();
    TsxSSViewCell& b2 = At(1, 1);
    // B2's text rectangle runs past C2's right edge because C2 and D2 are empty.
    EXPECT_GT(b2.TextRect.Right, At(2, 1).CellRect.Right);
    EXPECT_EQ(At(2, 1).Edges[eLeft].Style, lsNone) << "no grid line under the overflow";
    EXPECT_EQ(b2.Edges[eRight].Style, lsNone);
    // A filled neighbour cuts the text 2 pixels before it.
    S.SetCellText(3, 1, "y");
    View.Calculate();
    // D2 now holds text, so B2's overflow ends 2 pixels before D2's left edge and D2 keeps its
    // grid line.
    EXPECT_EQ(At(1, 1).TextRect.Right, At(3, 1).CellRect.Left - 2);
    EXPECT_EQ(At(3, 1).Edges[eLeft].Style, lsDefault);

    // Right-aligned overflows to the left, never over the row header.
    S.SetCellText(1, 4, longText);
    Style(1, 4)->SetHorzTextAlign(TsxHorzTextAlign::haRIGHT);
    // Centred overflows to both sides.
    S.SetCellText(4, 6, longText);
    Style(4, 6)->SetHorzTextAlign(TsxHorzTextAlign::haCENTER);
    View.Calculate();
    // B5's text would reach further left, but it stops at the row header's right edge, x 30.
    EXPECT_EQ(At(1, 4).TextRect.Left, View.RowHeaderWidth());
    // A5 is covered by B5's overflow, so its right grid line is dropped.
    EXPECT_EQ(At(0, 4).Edges[eRight].Style, lsNone);
    // E7's centred text spreads past both of its edges, so both E7's left line and F7's left line
    // go.
    EXPECT_LT(At(4, 6).TextRect.Left, At(4, 6).CellRect.Left);
    EXPECT_GT(At(4, 6).TextRect.Right, At(4, 6).CellRect.Right);
    EXPECT_EQ(At(4, 6).Edges[eLeft].Style, lsNone);
    EXPECT_EQ(At(5, 6).Edges[eLeft].Style, lsNone);
    // Word-broken text never overflows.
    S.SetCellText(1, 8, longText);
    Style(1, 8)->SetWordBreak(true);
    View.Calculate();
    // With word breaking on, the text wraps inside B9's own rectangle.
    EXPECT_LE(At(1, 8).TextRect.Right, At(1, 8).CellRect.Right);
}

TEST_F(SSView, MergedRangeHasOneRecordAndNoInnerGrid)
{
    S.SetCellText(1, 1, "title");
    S.SetMergedState({1, 1, 3, 2}, true);  // B2:D3
    View.Calculate();
    ASSERT_EQ(View.Data().Merged.size(), 1u);
    const TsxSSViewMerged& m = View.Data().Merged[0];
    // B2's corner is at (94, 37); three columns add 192 and two rows add 34, which gives right 286
    // and bottom 71.
    EXPECT_EQ(m.PixelRect, (TRect{94, 37, 94 + 3 * 64, 37 + 2 * 17}));
    EXPECT_EQ(m.Text.Lines.at(0).Text, "title");
    // The inner cells are flagged as merged and lose the grid lines that fall inside the range.
    EXPECT_TRUE(At(2, 1).Merged);
    EXPECT_EQ(At(2, 1).Edges[eLeft].Style, lsNone);
    EXPECT_EQ(At(1, 2).Edges[eTop].Style, lsNone);
    EXPECT_EQ(At(1, 1).Edges[eLeft].Style, lsDefault) << "the range's own outline stays";
    EXPECT_EQ(At(1, 1).Edges[eTop].Style, lsDefault);
    EXPECT_TRUE(At(1, 1).Text.Lines.empty()) << "the range's text lives in its record";

    // Half scrolled: the record is clipped at the headers.
    View.SetTopLeft({2, 2});
    ASSERT_EQ(View.Data().Merged.size(), 1u);
    const TsxSSViewMerged& h = View.Data().Merged[0];
    EXPECT_EQ(h.PixelRect.Left, 30);
    EXPECT_EQ(h.PixelRect.Top, 20);
    EXPECT_EQ(h.PixelRect.Right, 30 + 2 * 64);
    EXPECT_EQ(h.PixelRect.Bottom, 20 + 17);
}

TEST_F(SSView, BorderGeometryOfEveryStyle)
{
    // B2's left and top edges, C2's left edge (B2's right), B3's top edge (B2's bottom).
    for (int s = 0; s < sxEdgeLineStyleCount; ++s) {
        const auto st = static_cast<TsxSSEdgeLineStyle>(s);
        Style(1, 1)->Borders().Left().SetStyle(st);
        Style(1, 1)->Borders().Top().SetStyle(st);
        Style(2, 1)->Borders().Left().SetStyle(st);
        Style(1, 2)->Borders().Top().SetStyle(st);
        View.Calculate();
        const TsxSSViewCell& c = At(1, 1);
        const TRect& r = c.CellRect;
        // The width and inset of each style come from the library's tables, indexed by the style's
        // number.
        const int w = sxEdgeLineWidth[static_cast<size_t>(s)], in = sxEdgeLineInset[static_cast<size_t>(s)];
        // Without a border, the text sits 2 pixels inside the cell on the left, top and right.
        const TRect text{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom + 2};
        if (st == lsNone) {
            EXPECT_EQ(c.TextRect, text);
            continue;
        }
        // A border moves the text's left and top in by the style's inset, and moves its right and
        // bottom back by 2 for 3-pixel styles or by 1 for the others.
        const int back = w == 3 ? 2 : 1;
        EXPECT_EQ(c.TextRect, (TRect{text.Left + in, text.Top + in, text.Right - back, text.Bottom - back})) << s;
        // A 3-pixel line starts one pixel left of the cell edge, so it straddles the boundary.
        const int x = r.Left - (w == 3 ? 1 : 0);
        // The double style is drawn as three one-pixel vertical rectangles at x, x + 1 and x + 2.
        if (st == TsxSSEdgeLineStyle::lsDouble) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(c.LeftLines[static_cast<size_t>(i)].Left, x + i) << s;
                EXPECT_EQ(c.LeftLines[static_cast<size_t>(i)].Right, x + i) << s;
            }
        } else if (st == TsxSSEdgeLineStyle::lsThick) {
            // The thick style's rectangles start one pixel up and to the left of the cell and
            // extend two pixels past its far edge.
            EXPECT_EQ(c.LeftLines[0], (TRect{x, r.Top - 1, x + 2, r.Bottom - 1 + 2}));
            EXPECT_EQ(c.TopLines[0], (TRect{r.Left - 1, r.Top - 1, r.Right - 1 + 2, r.Top + 1}));
        } else {
            // Other styles draw from the cell's own left and top, w pixels thick counted
            // inclusively, and end one pixel short of the right or bottom.
            EXPECT_EQ(c.LeftLines[0], (TRect{x, r.Top, x + w - 1, r.Bottom - 1})) << s;
            EXPECT_EQ(c.TopLines[0], (TRect{r.Left, r.Top, r.Right - 1, r.Top + w - 1})) << s;
        }
    }
}

// A background fill on C3 removes that cell's grid lines while B2 keeps them; with the grid turned
// off, even unfilled cells have none.
TEST_F(SSView, GridOffAndFillsHideTheGrid)
{
    Style(2, 2)->Brush().SetBackgroundColor(5);
    View.Calculate();
    EXPECT_EQ(At(2, 2).Edges[eLeft].Style, lsNone) << "no grid under a fill";
    EXPECT_EQ(At(1, 1).Edges[eLeft].Style, lsDefault);
    Sheet.Grid = false;
    View.Calculate();
    EXPECT_EQ(At(1, 1).Edges[eLeft].Style, lsNone);
}

TEST_F(SSView, HitTestFlagsAndBorders)
{
    View.Calculate();
    struct Case {
        int X, Y, Flags, Col, Row;
    };
    // Column C's header starts at x 158, row 3's at y 54.
    for (const Case k : {Case{100, 40, htCell, 1, 1}, Case{5, 5, htCorner, -1, -1}, Case{161, 5, htColHeader | htBorder, 1, -1},
                         Case{162, 5, htColHeader, 2, -1}, Case{32, 5, htColHeader, 0, -1},
                         Case{5, 58, htRowHeader | htBorder, -1, 1}, Case{5, 59, htRowHeader, -1, 2},
                         Case{5, 22, htRowHeader, -1, 0}, Case{-50, 45, htRowHeader, -1, 1},
                         Case{5000, 5000, htCell, 9, 27}}) {
        // x 161 still counts as column B's right border, while 162 is already column C; y 58 is
        // row 2's bottom border, while 59 is row 3; a point left of the window maps to the row
        // header at its y; and one far past the bounds still reports cell (9, 27).
        int col = 0, row = 0;
        EXPECT_EQ(View.HitTest(k.X, k.Y, col, row), k.Flags) << k.X << "," << k.Y;
        EXPECT_EQ(col, k.Col) << k.X << "," << k.Y;
        EXPECT_EQ(row, k.Row) << k.X << "," << k.Y;
    }
    // Without headers the cells start at the window's corner, so (0, 0) hits A1 and view column 1
    // starts at x 0.
    Sheet.Headers = false;
    View.Calculate();
    int col = 0, row = 0;
    EXPECT_EQ(View.HitTest(0, 0, col, row), htCell);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(Cell(1, 1).CellRect.Left, 0);
}

TEST_F(SSView, SelectionChangeRepaintsOnlyChangedRecords)
{
    S.SetSelection({0, 0, 0, 0});
    View.Calculate();
    // A1 lies at view indices (1, 1).
    EXPECT_EQ(View.Data().SelectionIndices, (TRect{1, 1, 1, 1}));
    Sheet.Invalidated.clear();
    S.SetSelection({1, 1, 2, 2});  // B2:C3, B2 active
    View.UpdateSelection();
    EXPECT_TRUE(At(2, 2).Selected);
    EXPECT_FALSE(At(1, 1).Selected) << "the active cell is framed, not tinted";
    // The headers of selected columns are marked too: B's header is, A's is not.
    EXPECT_TRUE(Cell(2, 0).Selected);
    EXPECT_FALSE(Cell(1, 0).Selected);
    EXPECT_EQ(View.Data().SelectionIndices, (TRect{2, 2, 3, 3}));
    ASSERT_FALSE(Sheet.Invalidated.empty());
    // H13's record lies outside both the old selection and the new one.
    const TRect far = At(7, 12).CellRect;
    for (const TRect& r : Sheet.Invalidated) {
        TRect x;
        EXPECT_FALSE(IntersectRect(x, r, far)) << "a record that did not change is repainted";
    }
    // The same selection again repaints nothing.
    Sheet.Invalidated.clear();
    View.UpdateSelection();
    EXPECT_TRUE(Sheet.Invalidated.empty());
    // Even with nothing to repaint, the view stays marked changed.
    EXPECT_TRUE(View.Changed());
}

TEST_F(SSView, SelectionOfAMergedRangeMarksAllItsCells)
{
    S.SetMergedState({1, 1, 2, 2}, true);
    S.SetSelection({0, 0, 3, 3});
    View.Calculate();
    // The merged range lies inside A1:D4, so its record and its cells are tinted.
    EXPECT_TRUE(View.Data().Merged.at(0).Selected);
    EXPECT_TRUE(At(2, 2).Selected);
    S.SetSelection({1, 1, 2, 2});  // the range itself, its top-left active
    View.UpdateSelection();
    // The selection is exactly the range with its top-left active, so the range counts as the
    // active cell and nothing is tinted.
    EXPECT_FALSE(View.Data().Merged.at(0).Selected);
    EXPECT_FALSE(At(2, 2).Selected);
}

TEST_F(SSView, CellsToIndices)
{
    S.Header(0).SetVisible(2, false);  // C hidden
    // With the top-left at B2 and C hidden, view column 1 is B, view column 2 is D, and view row 1
    // is row index 1.
    View.SetTopLeft({1, 1});
    struct Case {
        TRect Cells, Indices;
    };
    for (const Case k : {Case{{1, 1, 1, 1}, {1, 1, 1, 1}}, Case{{2, 1, 3, 1}, {2, 1, 2, 1}},
                         Case{{0, 0, 1, 1}, {-1, -1, 1, 1}}, Case{{200, 1, 201, 1}, {-1, 1, -1, 1}},
                         Case{{3, 3, 250, 60000}, {2, 3, 11, 29}}}) {
        // In these cases the hidden C maps to D's index 2, cells before the top-left give -1,
        // columns past the layout give -1, and a range reaching past the layout is cut at the last
        // indices, 11 and 29.
        EXPECT_EQ(View.CellsToIndices(k.Cells), k.Indices) << k.Cells.Left << "," << k.Cells.Top;
    }
}

TEST_F(SSView, ScrollingThroughTheHandler)
{
    View.Calculate();
    const int repaints = Sheet.Repaints;
    // The handler may rewrite the proposed top-left; when it answers with the current one, there
    // is nothing to redraw.
    Sheet.OnTopLeftChanging = [](TPoint& P) { P = {0, 0}; };
    View.SetTopLeft({3, 4});
    EXPECT_EQ(View.TopLeft(), (TPoint{0, 0}));
    EXPECT_EQ(Sheet.Repaints, repaints) << "a handler answering the current top-left changes nothing";
    // A negative column from the handler is clamped to 0, while the row stays at 4.
    Sheet.OnTopLeftChanging = [](TPoint& P) { P.X = -5; };
    View.SetTopLeft({3, 4});
    EXPECT_EQ(View.TopLeft(), (TPoint{0, 4}));
    EXPECT_EQ(Cell(0, 1).Row, 4);
    Sheet.OnTopLeftChanging = nullptr;
    View.SetTopLeft({-3, -4});
    EXPECT_EQ(View.TopLeft(), (TPoint{0, 0}));
    // 610 pixels hold 9 whole columns, 460 hold 27 whole rows.
    EXPECT_EQ(View.BottomRight(), (TPoint{8, 26}));
    // To end on (20, 100) with 9 whole columns and 27 whole rows showing, the top-left becomes 20
    // - 8 = 12 and 100 - 26 = 74.
    View.MakeBottomRight({20, 100});
    EXPECT_EQ(View.TopLeft(), (TPoint{12, 74}));
    EXPECT_EQ(View.BottomRight(), (TPoint{20, 100}));
}

TEST_F(SSView, HideCellTextAndBufferedChange)
{
    S.SetCellText(0, 0, "abc");
    View.Calculate();
    ASSERT_FALSE(At(0, 0).Text.Lines.empty());
    Sheet.Invalidated.clear();
    // Hiding the text of view record (1, 1), which is A1, empties its lines and invalidates
    // exactly one rectangle.
    View.HideCellText(1, 1);
    EXPECT_TRUE(At(0, 0).Text.Lines.empty());
    EXPECT_EQ(Sheet.Invalidated.size(), 1u);
    View.SetChanged(false);
    Sheet.Buffered = true;
    const int repaints = Sheet.Repaints;
    // In buffered mode only the change from unchanged to changed repaints; a second true finds the
    // view already changed.
    View.SetChanged(true);
    EXPECT_EQ(Sheet.Repaints, repaints + 1);
    View.SetChanged(true);
    EXPECT_EQ(Sheet.Repaints, repaints + 1);
}

TEST_F(SSView, ColumnResizeRepaintsFromItsLeftEdge)
{
    View.Calculate();
    Sheet.Invalidated.clear();
    // Column D starts at 30 + 3 * 64 = 222; widening it shifts everything to its right, so the
    // repaint must start there and reach the right and bottom of the bounds.
    S.Header(0).SetSize(3, 100);
    View.ColumnResized(3);
    ASSERT_FALSE(Sheet.Invalidated.empty());
    bool wholeRest = false;
    for (const TRect& r : Sheet.Invalidated)
        wholeRest = wholeRest || (r.Left <= 222 && r.Right >= 640 && r.Bottom >= 480);
    EXPECT_TRUE(wholeRest);
    EXPECT_EQ(At(3, 0).CellRect.Width(), 100);
    Sheet.Invalidated.clear();
    // Column 200 is not among the laid-out columns.
    View.ColumnResized(200);
    EXPECT_TRUE(Sheet.Invalidated.empty()) << "a column not laid out repaints nothing";
}

} // namespace
} // namespace pendrel
