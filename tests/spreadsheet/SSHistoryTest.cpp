// Tests of the undo history: limits, complex actions, the two lists, and cells, rows and merges put back exactly.
#include <gtest/gtest.h>

#include <cstring>

#include "spreadsheet/data/sxSSHistory.h"
#include "tests/spreadsheet/FormulaFixture.h"

using namespace pendrel;

namespace {

// Points the book at the history for the object's lifetime. The destructor body clears the pointer
// before History, declared after Book, is destroyed.
struct HistoryBook {
    test::FormulaBook Book;
    TsxSpreadSheetHistory History{&Book};
    HistoryBook() { Book.History = &History; }
    ~HistoryBook() { Book.History = nullptr; }
    TsxSSDataStorage& S() { return Book.Page(0); }
};

uint64_t Bits(double V)
{
    // The double's bytes are copied into an integer, so equality checks the exact bits and not
    // just a near value.
    uint64_t B;
    std::memcpy(&B, &V, 8);
    return B;
}

// An action whose Undo always throws, used to check how the history recovers.
class TThrowingAction : public TsxCustomAction {
public:
    void Undo() override { throw ESpreadSheetError("broken"); }
};

TEST(SSHistory, Lists)
{
    struct Case {
        const char* Name;
        std::function<void(TsxSpreadSheetHistory&)> Run;
        int Undo, Redo;
    };
    // Adds N plain change actions.
    auto Simple = [](TsxSpreadSheetHistory& H, int N) {
        for (int i = 0; i < N; ++i)
            H.AddAction<TsxChangeDataAction>();
    };
    // Each case runs on a fresh history, with Undo and Redo as the expected list sizes. The
    // same-limit case shows the default limit is 15.
    const Case Cases[] = {
        {"limit 15 drops the oldest", [&](TsxSpreadSheetHistory& H) { Simple(H, 16); }, 15, 0},
        {"inside a group nothing drops",
         [&](TsxSpreadSheetHistory& H) {
             Simple(H, 14);
             // The group counts as one entry, so 14 plus the group makes 15 even with 20 actions
             // inside.
             H.BeginComplexAction("Group");
             Simple(H, 20);
             H.EndComplexAction();
         },
         15, 0},
        {"limit 0: the first action is kept",
         [&](TsxSpreadSheetHistory& H) {
             H.SetUndoLimit(0);
             Simple(H, 1);
         },
         1, 0},
        {"limit 0: nothing is dropped",
         [&](TsxSpreadSheetHistory& H) {
             H.SetUndoLimit(0);
             Simple(H, 1000);
         },
         1000, 0},
        {"same limit keeps the lists",
         [&](TsxSpreadSheetHistory& H) {
             Simple(H, 3);
             H.SetUndoLimit(15);
         },
         3, 0},
        {"another limit empties them",
         [&](TsxSpreadSheetHistory& H) {
             Simple(H, 3);
             H.Undo(1);
             // A limit other than the current 15 empties both lists.
             H.SetUndoLimit(16);
         },
         0, 0},
        {"an empty group disappears",
         [&](TsxSpreadSheetHistory& H) {
             // Opened through the TsxCustomHistory base, as in the locked case, where that version
             // returns a pointer rather than a bool.
             TsxCustomHistory& Base = H;
             Base.BeginComplexAction("Empty");
             Base.BeginComplexAction("Inner");
             H.EndComplexAction();
             H.EndComplexAction();
         },
         0, 0},
        {"a new action empties the redo list",
         [&](TsxSpreadSheetHistory& H) {
             Simple(H, 3);
             H.Undo(2);
             // After 3 actions and two undos the lists are 1 and 2; a new action makes them 2 and
             // 0.
             Simple(H, 1);
         },
         2, 0},
        {"opening a group alone keeps it",
         [&](TsxSpreadSheetHistory& H) {
             Simple(H, 3);
             H.Undo(2);
             // A group opened and closed with nothing in it leaves the redo list at 2.
             H.BeginComplexAction("Group");
             H.EndComplexAction();
         },
         1, 2},
        {"undo 3 with one action",
         [&](TsxSpreadSheetHistory& H) {
             Simple(H, 1);
             // Undo asks for more than there is and stops after the one action.
             H.Undo(3);
         },
         0, 1},
        {"redo moves back",
         [&](TsxSpreadSheetHistory& H) {
             Simple(H, 2);
             H.Undo(2);
             H.Redo(1);
         },
         1, 1},
        {"locked: no action",
         [&](TsxSpreadSheetHistory& H) {
             H.BeginUpdate();
             EXPECT_EQ(H.AddAction<TsxChangeDataAction>(), nullptr);
             EXPECT_EQ(static_cast<TsxCustomHistory&>(H).BeginComplexAction("G"), nullptr);
             H.EndUpdate();
         },
         0, 0},
        {"a failing undo clears both lists",
         [&](TsxSpreadSheetHistory& H) {
             Simple(H, 2);
             H.Undo(1);
             // The action comes from a factory and empties the redo list, so the lists are 2 and 0
             // before the failing undo.
             H.AddAction([] { return std::make_unique<TThrowingAction>(); });
             EXPECT_THROW(H.Undo(1), ESpreadSheetError);
             EXPECT_FALSE(H.IsLocked());
         },
         0, 0},
    };
    // After every case the book is left with no update open, and the undo list is current again.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        HistoryBook B;
        C.Run(B.History);
        EXPECT_EQ(B.History.UndoList().Count(), C.Undo);
        EXPECT_EQ(B.History.RedoList().Count(), C.Redo);
        EXPECT_EQ(B.Book.UpdateCount, 0);
        EXPECT_EQ(B.History.CurrentList(), &B.History.UndoList());
    }
}

TEST(SSHistory, GroupsKeepTheirCaptionAndPruneLeadingEmptyGroups)
{
    HistoryBook B;
    TsxCustomHistory& H = B.History;
    H.BeginComplexAction("Paste");
    H.AddAction<TsxChangeDataAction>();
    // The empty inner group is pruned, leaving Paste with its one change action.
    H.BeginComplexAction("Nothing");
    H.EndComplexAction();
    H.EndComplexAction();
    ASSERT_EQ(H.UndoList().Count(), 1);
    EXPECT_EQ(H.UndoList().First()->GetCaption(), "Paste");
    EXPECT_EQ(H.UndoList().First()->Count(), 1);
    EXPECT_EQ(H.UndoList().First()->First()->GetCaption(), "Change cells");
    // The cells' link opens no group inside an open one.
    IsxSSHistoryLink& Link = B.History;
    // Through the link, the outer group opens and returns true while the inner one is refused, so
    // one EndComplexAction closes all that was opened.
    EXPECT_TRUE(Link.BeginComplexAction("Outer"));
    EXPECT_FALSE(Link.BeginComplexAction("Inner"));
    H.EndComplexAction();
}

// Changes undone and redone come back exactly: texts stay texts, doubles keep their bits.
TEST(SSHistory, CellsComeBackExactly)
{
    HistoryBook B;
    TsxSSDataStorage& S = B.S();
    {
        // As in the data tests, stored format 49 keeps "=B1" in A1 as text.
        TsxSSCellStyle St(*B.Book.Styles, 0, 0, &S);
        St.SetStoredFormat(49);
    }
    S.SetCellText(0, 0, "=B1", false);
    // 0.1+0.2 is not exactly 0.3, so its bits show whether undo restores the double without
    // rounding.
    S.SetCellValue(1, 0, 0.1 + 0.2);
    S.SetCellText(2, 0, "=B1*2");
    S.SetCellText(3, 0, "5%", false);
    // Clearing the history puts the setup above out of undo's reach, so only the edits below are
    // recorded.
    B.History.Clear();
    const TsxSSCellRec A1 = S.GetCellRec(0, 0);
    ASSERT_EQ(A1.ValueType, vtText);
    S.SetCellText(0, 0, "changed", false);
    S.SetCellText(1, 0, "7", false);
    S.SetCellText(2, 0, "plain", false);
    S.SetCellText(3, 0, "x", false);
    {
        // A font change on B1's style is recorded and undone as well.
        TsxSSCellStyle St(*B.Book.Styles, 1, 0, &S);
        St.Font().SetFont("Courier New", 14, 3, sxfsBold, 1);
    }
    S.SetCellText(4, 0, "new", false);
    // Asking for 100 undoes every recorded step and then stops.
    B.History.Undo(100);
    EXPECT_EQ(S.GetCellRec(0, 0).ValueType, vtText);
    EXPECT_EQ(S.GetCellRec(0, 0).Text, "=B1");
    EXPECT_EQ(S.GetCellRec(0, 0).Style->Format, 49);
    EXPECT_EQ(S.GetCellRec(1, 0).ValueType, vtNumber);
    EXPECT_EQ(Bits(S.GetCellRec(1, 0).Value), Bits(0.1 + 0.2));
    // B1's font is back to the font of the cache's record 0.
    EXPECT_EQ(S.GetCellRec(1, 0).Style->Font->Name, B.Book.Styles->Record0()->Font->Name);
    EXPECT_EQ(B.Book.FormulaOf("C1"), "=B1*2");
    EXPECT_EQ(S.GetCellRec(3, 0).Text, "5%");
    // E1 had no record before, so it has none after undo.
    EXPECT_FALSE(S.HasRecord(4, 0));
    EXPECT_EQ(B.Book.UpdateCount, 0);
    EXPECT_FALSE(B.Book.Changed.empty());
    B.History.Redo(100);
    EXPECT_EQ(S.GetCellRec(0, 0).Text, "changed");
    EXPECT_EQ(S.GetCellRec(1, 0).Style->Font->Name, "Courier New");
    EXPECT_EQ(S.GetCellRec(4, 0).Text, "new");
    EXPECT_EQ(B.Book.FormulaOf("C1"), "");
}

// Deleting whole rows and undoing it puts back contents, styles, merges, sizes and hidden flags.
TEST(SSHistory, DeletedRowsComeBackWhole)
{
    HistoryBook B;
    TsxSSDataStorage& S = B.S();
    for (int r = 0; r < 8; ++r)
        S.SetCellText(0, r, "row" + std::to_string(r), false);
    S.SetCellText(1, 9, "=A8&\"!\"");
    {
        TsxSSCellStyle St(*B.Book.Styles, 0, 3, &S);
        St.Brush().SetBrush(TsxSSFillStyle::fsSolid, 5, 56);
    }
    // The merge B3:C4, the 30-high row 2, hidden row 3 and the 40-high row 4 all lie inside rows 2
    // to 4, which are about to be deleted.
    S.SetMergedState(Rect(1, 2, 2, 3), true);
    S.Header(1).SetSize(2, 30);
    S.Header(1).SetVisible(3, false);
    S.Header(1).SetSize(4, 40);
    B.History.Clear();
    // Deleting rows 2 to 4 brings row5 up to row 2, recorded as one "Delete cells" step.
    S.DeleteCells(Rect(0, 2, 0, 4), TsxSSShiftMode::smEntireRows);
    EXPECT_EQ(S.GetCellRec(0, 2).Text, "row5");
    ASSERT_EQ(B.History.UndoList().Count(), 1);
    EXPECT_EQ(B.History.UndoList().First()->GetCaption(), "Delete cells");
    B.History.Undo(1);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(S.GetCellRec(0, r).Text, "row" + std::to_string(r));
    EXPECT_EQ(S.GetCellRec(0, 3).Style->Background, 5);
    EXPECT_EQ(S.Header(1).GetEntry(2).Size, 30);
    EXPECT_FALSE(S.Header(1).Visible(3));
    EXPECT_EQ(S.Header(1).GetEntry(4).Size, 40);
    // Rows 5 and 7 were never changed, so their restored entries must be equal.
    EXPECT_EQ(S.Header(1).GetEntry(5), S.Header(1).GetEntry(7));
    ASSERT_EQ(S.MergedCells().Count(), 1);
    EXPECT_EQ(S.MergedCells().GetMergedRect(0), Rect(1, 2, 2, 3));
    EXPECT_EQ(B.Book.FormulaOf("B10"), "=A8&\"!\"");
    B.History.Redo(1);
    EXPECT_EQ(S.GetCellRec(0, 2).Text, "row5");
    EXPECT_EQ(S.MergedCells().Count(), 0);
    B.History.Undo(1);
    EXPECT_EQ(S.GetCellRec(0, 2).Text, "row2");
}

TEST(SSHistory, InsertMergeAndSplit)
{
    HistoryBook B;
    TsxSSDataStorage& S = B.S();
    S.SetCellText(0, 0, "a", false);
    S.SetCellText(0, 1, "b", false);
    B.History.Clear();
    // Inserting one cell at A1 with a vertical shift pushes a and b down. Undo puts them back and
    // redo pushes them again.
    S.InsertCells(Rect(0, 0, 0, 0), TsxSSShiftMode::smCellsVertical);
    EXPECT_EQ(S.GetCellRec(0, 1).Text, "a");
    B.History.Undo(1);
    EXPECT_EQ(S.GetCellRec(0, 0).Text, "a");
    EXPECT_EQ(S.GetCellRec(0, 1).Text, "b");
    B.History.Redo(1);
    EXPECT_EQ(S.GetCellRec(0, 2).Text, "b");
    B.History.Undo(1);

    // Merging is one step captioned "Merge cells". Undo clears both the merge and the sfMerged
    // flag, and the cell may be left with no style at all.
    S.SetMergedState(Rect(0, 0, 1, 1), true);
    ASSERT_EQ(B.History.UndoList().First()->GetCaption(), "Merge cells");
    EXPECT_TRUE(S.GetCellRec(0, 0).Style->Flags & sfMerged);
    B.History.Undo(1);
    EXPECT_EQ(S.MergedCells().Count(), 0);
    EXPECT_FALSE(S.GetCellRec(0, 0).Style && (S.GetCellRec(0, 0).Style->Flags & sfMerged));
    B.History.Redo(1);
    EXPECT_EQ(S.MergedCells().Count(), 1);
    // Splitting is its own step, "Split cells", and undoing it restores the merge.
    S.SetMergedState(Rect(0, 0, 1, 1), false);
    EXPECT_EQ(B.History.UndoList().First()->GetCaption(), "Split cells");
    B.History.Undo(1);
    EXPECT_EQ(S.MergedCells().Count(), 1);
}

} // namespace
