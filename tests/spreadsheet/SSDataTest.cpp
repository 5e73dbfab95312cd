// Tests of a sheet's cell storage: writing cells, growth, clearing, shifting, merging, selection and sorting.
#include <gtest/gtest.h>

#include "SSFakes.h"
#include "spreadsheet/data/sxSSUtils.h"

namespace pendrel {
namespace {

// Each test gets a fresh FakeBook and sheet S under the pinned locale, through the shared fixture.
class SSData : public ::testing::Test, public test::SheetFixture {
protected:
    // Writes a grid of texts with its top-left corner at (Col, Row), so Rows[r][c] lands at column
    // Col+c, row Row+r. Empty strings are skipped, so those cells get no record at all.
    void Fill(const std::vector<std::vector<std::string>>& Rows, int Col = 0, int Row = 0)
    {
        for (size_t r = 0; r < Rows.size(); ++r)
            for (size_t c = 0; c < Rows[r].size(); ++c)
                if (!Rows[r][c].empty())
                    S.SetCellText(Col + static_cast<int>(c), Row + static_cast<int>(r), Rows[r][c]);
    }
    // Reads the texts of column Col from row From to row To inclusive, so Column(1, 0, 2) has
    // three entries.
    std::vector<std::string> Column(int Col, int From, int To) const
    {
        std::vector<std::string> Out;
        for (int r = From; r <= To; ++r)
            Out.push_back(Text(Col, r));
        return Out;
    }
};

TEST_F(SSData, SetCellTextFormulaRules)
{
    // With stored format 49 on A1's style, text starting with "=" is kept as plain text and no
    // formula is registered.
    TsxSSCellStyle TextStyle(*Book.Cache, 0, 0, &S);
    TextStyle.SetStoredFormat(49);
    S.SetCellText(0, 0, "=A1");
    EXPECT_EQ(S.GetCellRec(0, 0).ValueType, vtText);
    EXPECT_TRUE(Book.Formulas.Live.empty());
    // A lone "=" and "=A1#" are also kept as text, so none of the three cells adds a formula.
    S.SetCellText(1, 0, "=");
    S.SetCellText(2, 0, "=A1#");
    EXPECT_EQ(S.GetCellRec(1, 0).ValueType, vtText);
    EXPECT_EQ(S.GetCellRec(2, 0).ValueType, vtText);
    EXPECT_TRUE(Book.Formulas.Live.empty());
    // Surrounding spaces do not stop a formula: " =B2 " is registered at column 3, while the edit
    // text keeps the spaces as typed.
    S.SetCellText(3, 0, " =B2 ");
    const TsxSSCellRec F = S.GetCellRec(3, 0);
    EXPECT_EQ(F.ValueType, vtFormula);
    ASSERT_EQ(Book.Formulas.Live.count(F.FormulaHandle()), 1u);
    EXPECT_EQ(Book.Formulas.Live[F.FormulaHandle()].Col, 3);
    EXPECT_EQ(S.GetCellEditText(3, 0), " =B2 ");
    // Replacing a formula by text removes it from the cache.
    S.SetCellText(3, 0, "plain");
    EXPECT_TRUE(Book.Formulas.Live.empty());
    EXPECT_EQ(S.GetCellRec(3, 0).Value, 0);
    EXPECT_TRUE(CountsRight());
}

TEST_F(SSData, PercentFormats)
{
    // With stored format 9, "50%" shows as "0.5" yet stays text, and the edit text gives back what
    // was typed; a non-numeric "abc%" only loses the percent sign.
    TsxSSCellStyle P(*Book.Cache, 0, 0, &S);
    P.SetStoredFormat(9);
    S.SetCellText(0, 0, "50%");
    EXPECT_EQ(Text(0, 0), "0.5");
    EXPECT_EQ(S.GetCellRec(0, 0).ValueType, vtText);
    EXPECT_EQ(S.GetCellEditText(0, 0), "50%");
    S.SetCellText(0, 0, "abc%");
    EXPECT_EQ(Text(0, 0), "abc");
    // With format 14 on B1, the value 45000 edits as a date and time in the pinned locale's
    // m/d/yyyy and h:nn:ss AM/PM patterns.
    TsxSSCellStyle D(*Book.Cache, 1, 0, &S);
    D.SetStoredFormat(14);
    S.SetCellValue(1, 0, 45000);
    EXPECT_EQ(S.GetCellEditText(1, 0), "3/15/2023 12:00:00 AM");
}

TEST_F(SSData, GrowthAndEqualRecords)
{
    // Capacity grows past the written index: column 12 gives 22 columns and, at row 0, at least
    // 1000 rows. The used extent is the index plus one, 13 columns by 1 row, and the change is
    // reported once for each of kinds 0 and 1.
    TsxSSCellRec R;
    R.Text = "x";
    S.SetCellRec(12, 0, R);
    EXPECT_EQ(S.ColCapacity(), 22);
    EXPECT_GE(S.RowCapacity(), 1000);
    EXPECT_EQ(S.UsedCols(), 13);
    EXPECT_EQ(S.UsedRows(), 1);
    EXPECT_EQ(Book.Events.Count("UsedExtentChanged 0"), 1);
    EXPECT_EQ(Book.Events.Count("UsedExtentChanged 1"), 1);
    // Writing a record equal to the stored one sends no history request and no event, which the
    // saved sizes check.
    const size_t Requests = Book.History.Requests.size();
    const size_t Events = Book.Events.Events.size();
    S.SetCellRec(12, 0, R);
    EXPECT_EQ(Book.History.Requests.size(), Requests);
    EXPECT_EQ(Book.Events.Events.size(), Events);
    // Beyond the sheet and negative coordinates are ignored.
    S.SetCellRec(256, 0, R);
    S.SetCellRec(0, 65536, R);
    S.SetCellRec(-1, 0, R);
    EXPECT_EQ(S.RecordCount(), 1);
    EXPECT_EQ(S.GetCellRec(-1, 0).Text, "");
    // The last cell, (255, 65535), is accepted. Capacities become 265 and 66535, the same +10
    // columns and +1000 rows as before, and the used counts reach the full 256 by 65536.
    S.SetCellValue(255, 65535, 1.5);
    EXPECT_EQ(S.ColCapacity(), 265);
    EXPECT_EQ(S.RowCapacity(), 66535);
    EXPECT_EQ(S.UsedColCount(), 256);
    EXPECT_EQ(S.UsedRowCount(), 65536);
    EXPECT_EQ(S.GetCellRec(255, 65535).Value, 1.5);
    EXPECT_EQ(Text(255, 65535), "1.5");
}

TEST_F(SSData, UsedCountsFollowEmptiness)
{
    // One text at (5,7) makes the used counts 6 columns and 8 rows, one past the indices.
    S.SetCellText(5, 7, "a");
    EXPECT_EQ(S.UsedColCount(), 6);
    EXPECT_EQ(S.UsedRowCount(), 8);
    {
        TsxSSCellStyle F(*Book.Cache, 9, 9, &S);
        F.Font().SetSize(20);  // a font alone leaves the cell empty
    }
    EXPECT_TRUE(S.IsEmptyCell(9, 9));
    EXPECT_EQ(S.UsedColCount(), 6);
    Background(9, 9, 57);  // automatic colours count alike
    EXPECT_TRUE(S.IsEmptyCell(9, 9));
    // A real background colour makes (9,9) count, so the used columns reach 10.
    Background(9, 9, 5);
    EXPECT_FALSE(S.IsEmptyCell(9, 9));
    EXPECT_EQ(S.UsedColCount(), 10);
    // Clearing (5,7) leaves the rows at 10, because (9,9) still counts.
    S.ClearCells({5, 7, 5, 7}, false);
    EXPECT_EQ(S.UsedRowCount(), 10);
    // A default style with the same background makes the cell empty again.
    Book.Cache->DefaultStyle().Brush().SetBackgroundColor(5);
    EXPECT_TRUE(S.IsEmptyCell(9, 9));
    // With no non-empty cell left, the used count drops to 0.
    EXPECT_EQ(S.UsedColCount(), 0);
}

TEST_F(SSData, ClearCells)
{
    // Texts, a formula, a styled A1 and the merge A1:B1 give a full clear records, a formula, a
    // merge and a style record to remove.
    Fill({{"a", "b"}, {"c", "=A1"}});
    Background(0, 0, 3);
    S.SetMergedState({0, 0, 1, 0}, true);
    Book.History.Requests.clear();
    // The all -1 rectangle clears the whole sheet. Records, formulas and merges go, only one style
    // record is left in the cache, and the history gets one group opened as "Delete cells" and
    // closed by "end".
    S.ClearCells({-1, -1, -1, -1}, true);
    EXPECT_EQ(S.RecordCount(), 0);
    EXPECT_TRUE(Book.Formulas.Live.empty());
    EXPECT_EQ(S.MergedCells().Count(), 0);
    EXPECT_EQ(Book.Cache->Count(), 1);
    EXPECT_EQ(Book.History.Requests.front(), "begin Delete cells");
    EXPECT_EQ(Book.History.Requests.back(), "end");
    EXPECT_EQ(Book.Events.Count("CellsCleared"), 1);
    // A veto changes nothing; without styles the style stays.
    Fill({{"x"}});
    Background(0, 0, 4);
    Book.Events.VetoClear = true;
    S.ClearCells({0, 0, 0, 0}, true);
    EXPECT_EQ(Text(0, 0), "x");
    Book.Events.VetoClear = false;
    S.ClearCells({0, 0, 0, 0}, false);
    EXPECT_EQ(Text(0, 0), "");
    EXPECT_EQ(S.GetCellRec(0, 0).Style->Background, 4);
    EXPECT_TRUE(CountsRight());
}

TEST_F(SSData, ShiftModes)
{
    // The grid holds a to i row by row, so row 0 is a b c; each step below is traced from the
    // previous one.
    Fill({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
    // Deleting A1 with a horizontal shift pulls b and c left and leaves C1 empty; inserting there
    // pushes them back.
    S.DeleteCells({0, 0, 0, 0}, TsxSSShiftMode::smCellsHorizontal);
    EXPECT_EQ(Text(0, 0), "b");
    EXPECT_EQ(Text(1, 0), "c");
    EXPECT_EQ(Text(2, 0), "");
    S.InsertCells({0, 0, 0, 0}, TsxSSShiftMode::smCellsHorizontal);
    EXPECT_EQ(Text(1, 0), "b");
    // Deleting B1 with a vertical shift pulls column 1 (b, e, h) up to e, h, empty. Inserting two
    // cells at B1:B2 then pushes it to empty, empty, e, h.
    S.DeleteCells({1, 0, 1, 0}, TsxSSShiftMode::smCellsVertical);
    EXPECT_EQ((Column(1, 0, 2)), (std::vector<std::string>{"e", "h", ""}));
    S.InsertCells({1, 0, 1, 1}, TsxSSShiftMode::smCellsVertical);
    EXPECT_EQ((Column(1, 0, 3)), (std::vector<std::string>{"", "", "e", "h"}));
    // Deleting column 0 moves column 1 into it and column 2 (c, f, i) into column 1, so B2 is f
    // and A3 is e.
    S.DeleteCells({0, 0, 0, 0}, TsxSSShiftMode::smEntireColumns);
    EXPECT_EQ(Text(1, 1), "f");
    EXPECT_EQ(Text(0, 2), "e");
    // Inserting one whole row at row 1 moves f to row 2 and e to row 3.
    S.InsertCells({0, 1, 0, 1}, TsxSSShiftMode::smEntireRows);
    EXPECT_EQ(Text(1, 2), "f");
    EXPECT_EQ(Text(0, 3), "e");
    // Deleting rows 0 and 1 lifts both by two rows, back to f at B1 and e at A2.
    S.DeleteCells({0, 0, 5, 1}, TsxSSShiftMode::smEntireRows);
    EXPECT_EQ(Text(1, 0), "f");
    EXPECT_EQ(Text(0, 1), "e");
    EXPECT_TRUE(CountsRight());
    // The history's update depth is back to 0, so the shifts leave it unlocked.
    EXPECT_EQ(Book.History.UpdateDepth, 0);
}

TEST_F(SSData, ShiftsMoveFormulasAndHeaders)
{
    S.SetCellText(2, 2, "=A1");
    const uint32_t H = S.GetCellRec(2, 2).FormulaHandle();
    S.Header(0).SetSize(3, 100);
    // Inserting a column at 1 moves the formula from column 2 to 3, and the width 100 from column
    // 3 to 4.
    S.InsertCells({1, 0, 1, 0}, TsxSSShiftMode::smEntireColumns);
    EXPECT_EQ(Book.Formulas.Live[H].Col, 3);
    EXPECT_EQ(S.Header(0).Size(4), 100);
    // Five whole rows inserted at the top move the formula from row 2 to row 7.
    S.InsertCells({0, 0, 0, 4}, TsxSSShiftMode::smEntireRows);
    EXPECT_EQ(Book.Formulas.Live[H].Row, 7);
    // Deleting column 0 brings both back one column: the formula to column 2 and the width to
    // column 3. The cell at (2,7) is still a formula.
    S.DeleteCells({0, 0, 0, 0}, TsxSSShiftMode::smEntireColumns);
    EXPECT_EQ(Book.Formulas.Live[H].Col, 2);
    EXPECT_EQ(S.Header(0).Size(3), 100);
    EXPECT_EQ(S.GetCellRec(2, 7).ValueType, vtFormula);
}

TEST_F(SSData, MergedRangesAndShifts)
{
    // The merge spans columns 1 to 2 and rows 3 to 4, and its cells are flagged sfMerged in their
    // styles.
    S.SetMergedState({1, 3, 2, 4}, true);
    EXPECT_TRUE(S.GetCellRec(2, 4).Style->Flags & sfMerged);
    // Rows above move it down.
    S.InsertCells({0, 0, 0, 1}, TsxSSShiftMode::smEntireRows);
    // Rows 0 and 1 inserted above shift rows 3..4 to 5..6.
    EXPECT_EQ(S.MergedCells().GetMergedRect(0), (TRect{1, 5, 2, 6}));
    // Rows through its middle make it taller; the new cells are merged.
    S.InsertCells({0, 6, 0, 6}, TsxSSShiftMode::smEntireRows);
    // Row 6 is the merge's second row, so inserting there stretches 5..6 to 5..7.
    EXPECT_EQ(S.MergedCells().GetMergedRect(0), (TRect{1, 5, 2, 7}));
    EXPECT_TRUE(S.GetCellRec(1, 6).Style->Flags & sfMerged);
    EXPECT_TRUE(S.GetCellRec(1, 7).Style->Flags & sfMerged);
    // Deleting all its rows deletes it.
    S.DeleteCells({0, 5, 0, 7}, TsxSSShiftMode::smEntireRows);
    EXPECT_EQ(S.MergedCells().Count(), 0);
    EXPECT_TRUE(CountsRight());
}

TEST_F(SSData, ShiftsThatCutMergedRangesAreRefused)
{
    S.SetCellText(1, 9, "below");
    S.SetMergedState({1, 0, 2, 1}, true);
    const int64_t Records = S.RecordCount();
    // The merge lies far above row 500 but spans columns 1 and 2. Shifting column 1 alone
    // vertically is refused with a message, and neither B10 nor the record count changes.
    S.DeleteCells({1, 500, 1, 500}, TsxSSShiftMode::smCellsVertical);
    ASSERT_EQ(Book.Messages.size(), 1u);
    EXPECT_EQ(Book.Messages[0], "Some modify cells is merged");
    EXPECT_EQ(Text(1, 9), "below");
    EXPECT_EQ(S.RecordCount(), Records);
    // Shifting row 1 right from column 0 would move part of the merge, so it is refused as well.
    S.InsertCells({0, 1, 0, 1}, TsxSSShiftMode::smCellsHorizontal);
    EXPECT_EQ(Book.Messages.size(), 2u);
    // Column 3 is outside the merge, so the same delete there goes ahead without a message.
    S.DeleteCells({3, 500, 3, 500}, TsxSSShiftMode::smCellsVertical);
    EXPECT_EQ(Book.Messages.size(), 2u);
}

TEST_F(SSData, InsertionNeverPushesCellsOffTheSheet)
{
    // A record in the last row, 65535, blocks inserting a whole row, because it would have to move
    // below the sheet.
    S.SetCellText(0, 65535, "last");
    S.InsertCells({0, 3, 0, 3}, TsxSSShiftMode::smEntireRows);
    ASSERT_EQ(Book.Messages.size(), 1u);
    EXPECT_EQ(Book.Messages[0], "Cells would be moved off the sheet");
    EXPECT_EQ(Text(0, 65535), "last");
    // With the last row empty, the text in row 65534 moves into row 65535 and no message is added.
    S.SetCellText(0, 65535, "");
    S.SetCellText(0, 65534, "next");
    S.InsertCells({0, 3, 0, 3}, TsxSSShiftMode::smEntireRows);
    EXPECT_EQ(Book.Messages.size(), 1u);
    EXPECT_EQ(Text(0, 65535), "next");
    // The same rule holds for columns: a record in column 255 blocks a horizontal insert in its
    // row.
    S.SetCellText(255, 0, "edge");
    S.InsertCells({0, 0, 0, 0}, TsxSSShiftMode::smCellsHorizontal);
    EXPECT_EQ(Book.Messages.size(), 2u);
    EXPECT_EQ(Text(255, 0), "edge");
}

TEST_F(SSData, MergeAbsorbsOverlappingRanges)
{
    // The third range overlaps both earlier ones, so all three become one range covering their
    // union, 0..4 by 0..4.
    S.SetMergedState({0, 0, 1, 1}, true);
    S.SetMergedState({3, 3, 4, 4}, true);
    S.SetMergedState({1, 1, 3, 3}, true);
    ASSERT_EQ(S.MergedCells().Count(), 1);
    EXPECT_EQ(S.MergedCells().GetMergedRect(0), (TRect{0, 0, 4, 4}));
    // Expanding any cell inside gives the whole merged range.
    EXPECT_EQ(S.ExpandToMerged({2, 2, 2, 2}), (TRect{0, 0, 4, 4}));
    // With the listener vetoing, the split is not done.
    Book.Events.VetoMerge = true;
    S.SetMergedState({0, 0, 4, 4}, false);
    EXPECT_EQ(S.MergedCells().Count(), 1);
    Book.Events.VetoMerge = false;
    // A rectangle touching any part of the merge, here its centre cell, splits the whole range.
    // This clears sfMerged and lets the cache drop back to one style record.
    S.SetMergedState({2, 2, 2, 2}, false);
    EXPECT_EQ(S.MergedCells().Count(), 0);
    EXPECT_FALSE(S.GetCellRec(4, 4).Style->Flags & sfMerged);
    EXPECT_EQ(Book.Cache->Count(), 1);
    // An index past the end of the merge list gives the all -1 rectangle.
    EXPECT_EQ(S.MergedCells().GetMergedRect(7), (TRect{-1, -1, -1, -1}));
}

TEST_F(SSData, SelectionAndActiveCell)
{
    // Selecting (3,3) widens the selection to the whole merge 2..3, and that selection gives kind
    // 2.
    S.SetMergedState({2, 2, 3, 3}, true);
    S.SetSelection({3, 3, 3, 3});
    EXPECT_EQ(S.Selection(), (TRect{2, 2, 3, 3}));
    EXPECT_EQ(S.SelectionKind(), 2);
    // A selection overlapping the merge in part grows to include it, 0..2 becoming 0..3, and gives
    // kind 1; a single unmerged cell gives kind 0.
    S.SetSelection({0, 0, 2, 2});
    EXPECT_EQ(S.Selection(), (TRect{0, 0, 3, 3}));
    EXPECT_EQ(S.SelectionKind(), 1);
    S.SetSelection({5, 5, 5, 5});
    EXPECT_EQ(S.SelectionKind(), 0);
    // When the listener vetoes the change, the active cell stays at (5,5).
    Book.Events.VetoActive = true;
    S.SetSelection({6, 6, 6, 6});
    EXPECT_EQ(S.ActiveCell(), (TPoint{5, 5}));
    Book.Events.VetoActive = false;
    // Moving the active row onto hidden rows lands on the next visible row in that direction.
    S.Header(1).SetVisible(6, false);
    S.Header(1).SetVisible(7, false);
    // From row 5, moving to hidden row 6 goes down past 7 to row 8. From row 8, moving to hidden
    // row 7 goes up past 6 back to row 5.
    S.SetActiveRow(6);
    EXPECT_EQ(S.ActiveCell(), (TPoint{5, 8}));
    S.SetActiveRow(7);
    EXPECT_EQ(S.ActiveCell(), (TPoint{5, 5}));
    // Column 0 is hidden and has nothing to its left, so moving there from column 5 lands on
    // column 1.
    S.Header(0).SetVisible(0, false);
    S.SetActiveCol(0);
    EXPECT_EQ(S.ActiveCell(), (TPoint{1, 5}));
    // Moving the active column into the merge makes the selection the merged range.
    S.SetSelection({1, 3, 1, 3});
    S.SetActiveCol(2);
    EXPECT_EQ(S.Selection(), (TRect{2, 2, 3, 3}));
}

TEST_F(SSData, SortTexts)
{
    // One column mixes numbers, text, an empty cell and two boolean-like texts; the empty cell
    // gets no record.
    Fill({{"10"}, {"9"}, {"abc"}, {""}, {"TRUE"}, {"FALSE"}});
    // Ascending puts the empty cell first, compares 9 and 10 as numbers, then text, then FALSE
    // before TRUE. Descending is the exact reverse.
    S.Sort({0, 0, 0, 5}, {TsxSSSortDirection::sdAscending});
    EXPECT_EQ((Column(0, 0, 5)), (std::vector<std::string>{"", "9", "10", "abc", "FALSE", "TRUE"}));
    S.Sort({0, 0, 0, 5}, {TsxSSSortDirection::sdDescending});
    EXPECT_EQ((Column(0, 0, 5)), (std::vector<std::string>{"TRUE", "FALSE", "abc", "10", "9", ""}));
}

TEST_F(SSData, SortKeepsRowsWholeAndStable)
{
    // Row A sorts before row B, so y and x in column 2 stay where they were, moving with their
    // rows.
    Fill({{"A", "1", "y"}, {"B", "1", "x"}});
    S.Sort({0, 0, 2, 1}, {TsxSSSortDirection::sdAscending});
    EXPECT_EQ(Text(2, 0), "y");
    EXPECT_EQ(Text(2, 1), "x");
    S.ClearCells({-1, -1, -1, -1}, true);
    // The keys compare without case, so b, B and b tie, and keeping their original order gives a,
    // b, B, b.
    Fill({{"b", "1"}, {"B", "2"}, {"a", "3"}, {"b", "4"}});
    Book.History.Requests.clear();
    // An empty direction list sorts ascending, as the result shows.
    S.Sort({0, 0, 0, 3}, {});
    // Rows 0 to 2 get new contents while row 3 keeps its b, which gives three requests.
    EXPECT_EQ((Column(0, 0, 3)), (std::vector<std::string>{"a", "b", "B", "b"}));
    // Each moved cell is recorded once; unmoved cells are not.
    EXPECT_EQ(Book.History.Requests.size(), 3u);
    // Second key decides within equal first keys; a missing direction takes the previous one.
    S.ClearCells({-1, -1, -1, -1}, true);
    // Descending on column 0 puts both x rows first. The second key, column 1, is also descending,
    // so they go 3 then 1, and w with 2 comes last.
    Fill({{"x", "1"}, {"x", "3"}, {"w", "2"}});
    S.Sort({0, 0, 1, 2}, {TsxSSSortDirection::sdDescending});
    EXPECT_EQ((Column(1, 0, 2)), (std::vector<std::string>{"3", "1", "2"}));
}

TEST_F(SSData, SortMovesFormulas)
{
    S.SetCellText(0, 0, "=B");
    S.SetCellText(0, 1, "=A");
    const uint32_t HB = S.GetCellRec(0, 0).FormulaHandle();
    // The "=B" cell sorts below the "=A" cell, so the handle HB follows its cell to row 1.
    S.Sort({0, 0, 0, 1}, {});
    EXPECT_EQ(Book.Formulas.Live[HB].Row, 1);
    EXPECT_EQ(S.GetCellRec(0, 1).FormulaHandle(), HB);
    EXPECT_EQ(Book.Formulas.Moves.size(), 4u);  // each parked off the sheet, then placed
    // The first two moves park both formulas. The last two are the placements: row 0's new handle
    // to 0,0, then HB to 0,1.
    EXPECT_EQ(Book.Formulas.Moves[2] + " " + Book.Formulas.Moves[3],
              std::to_string(S.GetCellRec(0, 0).FormulaHandle()) + "->0,0 " + std::to_string(HB) + "->0,1");
    EXPECT_TRUE(CountsRight());
}

TEST_F(SSData, MoveCellsCopiesOrMoves)
{
    S.SetCellText(0, 0, "=X");
    Background(0, 1, 6);
    S.SetCellText(0, 1, "t");
    // With false, the cells are copied to column 2 from row 10. The copy gets a cloned formula
    // with its own handle, the original stays, and the cache holds two formulas.
    S.MoveCells(0, 0, 5, 2, 10, false);
    EXPECT_EQ(S.GetCellRec(2, 10).ValueType, vtFormula);
    EXPECT_NE(S.GetCellRec(2, 10).FormulaHandle(), S.GetCellRec(0, 0).FormulaHandle());
    EXPECT_EQ(Book.Formulas.Live.size(), 2u);
    EXPECT_EQ(Text(2, 11), "t");
    EXPECT_TRUE(CountsRight());
    // With true, the block moves down one row. A1 loses its record, the formula lands in A2 with
    // its cached row updated to 1, and the text lands in A3.
    S.MoveCells(0, 0, 2, 0, 1, true);
    EXPECT_FALSE(S.HasRecord(0, 0));
    EXPECT_EQ(S.GetCellRec(0, 1).ValueType, vtFormula);
    EXPECT_EQ(Text(0, 2), "t");
    EXPECT_EQ(Book.Formulas.Live[S.GetCellRec(0, 1).FormulaHandle()].Row, 1);
    EXPECT_TRUE(CountsRight());
}

TEST_F(SSData, AssignCopiesEverything)
{
    Fill({{"a", "=B"}});
    Background(3, 4, 7);
    S.SetMergedState({5, 5, 6, 6}, true);
    S.SetCaption("Sheet1");
    S.SetSelection({1, 1, 1, 1});
    test::FakeBook Other;
    // The copy belongs to a second FakeBook, so its formula and style records must be made in that
    // book's caches.
    TsxSSDataStorage Copy(Other);
    Copy.Assign(S);
    EXPECT_EQ(Copy.GetCellRec(0, 0).Text, "a");
    EXPECT_EQ(Copy.GetCellRec(1, 0).ValueType, vtFormula);
    EXPECT_EQ(Other.Formulas.Live.size(), 1u);
    EXPECT_EQ(Copy.GetCellRec(3, 4).Style->Background, 7);
    // An index above 0 means the background record was added to the other book's cache and is not
    // its record 0.
    EXPECT_EQ(Other.Cache->IndexOfRecord(Copy.GetCellRec(3, 4).Style) > 0, true);
    EXPECT_EQ(Copy.UsedCols(), S.UsedCols());
    EXPECT_EQ(Copy.UsedRows(), S.UsedRows());
    EXPECT_EQ(Copy.MergedCells().Count(), 1);
    EXPECT_EQ(Copy.Caption(), "Sheet1");
    EXPECT_EQ(Copy.Selection(), S.Selection());
}

TEST_F(SSData, CompareCellsAndRects)
{
    TsxSSCellRec A, B;
    // Numeric texts compare as numbers, 2 before 10, and any text sorts after an empty one.
    A.Text = "2";
    B.Text = "10";
    EXPECT_EQ(S.CompareCells(A, B), -1);
    B.Text = "";
    EXPECT_EQ(S.CompareCells(A, B), 1);
    // Case is ignored, and a number cell equals a text with the same digits.
    A.Text = "Apple";
    B.Text = "apple";
    EXPECT_EQ(S.CompareCells(A, B), 0);
    A.ValueType = vtNumber;
    A.Value = 3;
    B.Text = "3";
    EXPECT_EQ(S.CompareCells(A, B), 0);
    // Column 1 becomes 100 wide, while other columns stay 64 and rows 17.
    S.Header(0).SetSize(1, 100);
    S.SetMergedState({1, 1, 2, 2}, true);
    // For (2,2) inside the merge B2:C3, true gives the merged rect: left 64, top 17, width 100+64
    // = 164, height 2*17 = 34. False gives the cell alone: left 64+100 = 164, top 34, right 164+64
    // = 228, bottom 34+17 = 51.
    EXPECT_EQ(S.GetCellRect(2, 2, true), (TRect{64, 17, 64 + 164, 17 + 34}));
    EXPECT_EQ(S.GetCellRect(2, 2, false), (TRect{164, 34, 228, 51}));
}

} // namespace
} // namespace pendrel
