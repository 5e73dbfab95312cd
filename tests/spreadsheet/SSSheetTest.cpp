// Sheet of the workbook control: the one modify guard, the text split of a paste, keys, mouse and in-place editing.
#include <gtest/gtest.h>

#include <functional>

#include "SSBookFixture.h"
#include "platform/Clipboard.h"
#include "spreadsheet/data/sxSSErrors.h"

namespace pendrel {
namespace {

using namespace test;
using namespace vk;

// Installs a headless clipboard for the scope's lifetime and puts the previous service back on
// destruction; Board does not own the clipboard and stays valid only while it is installed.
struct ClipboardScope {
    THeadlessClipboard* Board;
    std::unique_ptr<IClipboardService> Old;
    ClipboardScope()
    {
        auto B = std::make_unique<THeadlessClipboard>();
        // The raw pointer must be taken before the move, because B is empty after it.
        Board = B.get();
        Old = SetClipboardService(std::move(B));
    }
    ~ClipboardScope() { SetClipboardService(std::move(Old)); }
};

// Everything an operation may change: cells, styles' formats, merges, hidden columns and rows.
std::string State(TsxSSBookSheet& Sheet)
{
    std::string R;
    TsxSSDataStorage& S = Sheet.Storage();
    // Each record gives col,row=edit text/format; a record without a style shows format 0.
    S.ForEachRecord([&](int C, int Row, const TsxSSCellRec& Rec) {
        R += std::to_string(C) + "," + std::to_string(Row) + "=" + S.GetCellEditText(C, Row) + "/" +
             std::to_string(Rec.Style ? Rec.Style->Format : 0) + ";";
    });
    // The merged range's four indices are joined without separators.
    for (const TRect& M : S.MergedCells().List())
        R += "m" + std::to_string(M.Left) + std::to_string(M.Top) + std::to_string(M.Right) +
             std::to_string(M.Bottom) + ";";
    // Visibility of the first six columns and rows, lowercase when shown and uppercase when
    // hidden; every operation below touches only those indices.
    for (int i = 0; i < 6; ++i)
        R += std::string(Sheet.Cols().Visible(i) ? "c" : "C") + (Sheet.Rows().Visible(i) ? "r" : "R");
    return R;
}

class SSSheet : public ::testing::Test, public BookFixture {
protected:
    ClipboardScope Clip;
};

// Stands in for the format dialog: without any UI it sets stored format 2 on the top-left cell and
// reports success, so the "format" operation changes State.
class ExecutingDialog : public TsxSSFormatDialog {
public:
    bool Execute(const TRect& Cells, TsxSSBookSheet& Sheet) override
    {
        Sheet.GetCellObject(Cells.Left, Cells.Top)->CellStyle().SetStoredFormat(2);
        return true;
    }
};

// Each operation runs on a fresh book in three modes: in Normal it must change State, and when the
// sheet is Protected or the book ReadOnly, State must stay exactly as before.
TEST_F(SSSheet, EveryChangeIsGuarded)
{
    struct Op {
        const char* Name;
        std::function<void(TsxSSBookSheet&)> Run;
    } Ops[] = {
        {"clear", [](TsxSSBookSheet& S) { S.ClearCells({0, 0, 1, 1}, false); }},
        {"clear all", [](TsxSSBookSheet& S) { S.ClearAll(); }},
        {"cut", [](TsxSSBookSheet& S) { S.Copy({0, 0, 0, 0}, true); }},
        {"paste",
         [this](TsxSSBookSheet& S) {
             Clip.Board->SetText("p\tq");
             S.Paste({3, 3, 3, 3});
         }},
        {"insert", [](TsxSSBookSheet& S) { S.InsertCells({0, 0, 0, 0}, TsxSSShiftMode::smEntireRows); }},
        {"delete", [](TsxSSBookSheet& S) { S.DeleteCells({0, 0, 0, 0}, TsxSSShiftMode::smCellsVertical); }},
        {"merge", [](TsxSSBookSheet& S) { S.SetMergedState({2, 2, 3, 3}, true); }},
        {"hide", [](TsxSSBookSheet& S) { S.SetVisibleState({1, 1, 1, 1}, true, false, false); }},
        {"sort", [](TsxSSBookSheet& S) { S.Sort({0, 0, 0, 1}, {TsxSSSortDirection::sdDescending}); }},
        {"format", [](TsxSSBookSheet& S) { S.FormatCells({0, 0, 0, 0}); }},
    };
    enum Mode { Normal, Protected, ReadOnly };
    for (const Op& O : Ops)
        for (Mode M : {Normal, Protected, ReadOnly}) {
            TsxSpreadSheetBook B(Host);
            // Makes FormatCells use ExecutingDialog instead of a real dialog.
            B.OnFormatCells = [](TsxCustomSpreadSheetBook&, TRect&, bool&, TsxSSFormatDialogClass& Class) {
                Class = [] { return std::make_unique<ExecutingDialog>(); };
            };
            TsxSSBookSheet& S = B.Pages(0);
            // A1 "a", A2 "b" and B2 "c" give every operation something to change; for example,
            // sorting A1:A2 descending swaps a and b.
            S.GetCellObject(0, 0)->SetCellText("a");
            S.GetCellObject(0, 1)->SetCellText("b");
            S.GetCellObject(1, 1)->SetCellText("c");
            const std::string Before = State(S);
            if (M == Protected)
                S.Protected = true;
            if (M == ReadOnly)
                B.SetReadOnly(true);
            O.Run(S);
            if (M == Normal)
                EXPECT_NE(State(S), Before) << O.Name;
            else
                EXPECT_EQ(State(S), Before) << O.Name << " " << M;
        }
}

// A locked cell is skipped, but the paste goes on: B2 keeps its text while C2 receives y.
TEST_F(SSSheet, PasteSkipsLockedCells)
{
    Set("B2", "locked");
    Obj("B2")->CellStyle().SetLocked(true);
    Clip.Board->SetText("x\ty");
    Sheet().Paste({1, 1, 1, 1});
    EXPECT_EQ(Text("B2"), "locked");
    EXPECT_EQ(Text("C2"), "y");
}

// Each case shows what the text pastes at B2: tabs split columns and \r\n or a lone \r ends a row;
// a trailing break adds no empty row (B3 keeps "keep"); a leading tab empties B2; a formula is
// stored as its text.
TEST_F(SSSheet, TextSplit)
{
    struct Case {
        const char* Text;
        std::vector<std::pair<const char*, const char*>> Expect;
    } Cases[] = {
        {"a\tb\r\nc", {{"B2", "a"}, {"C2", "b"}, {"B3", "c"}, {"B4", "keep"}}},
        {"a\tb\r\n", {{"B2", "a"}, {"C2", "b"}, {"B3", "keep"}}},
        {"a\nb", {{"B2", "b"}, {"B3", "keep"}}},
        {"a\rb\r", {{"B2", "a"}, {"B3", "b"}, {"B4", "keep"}}},
        {"\tz", {{"B2", ""}, {"C2", "z"}}},
        {"1\t=B2*2", {{"B2", "1"}, {"C2", "=B2*2"}}},
    };
    for (const Case& C : Cases) {
        Sheet().ClearAll();
        Set("B2", "old");
        Set("B3", "keep");
        Set("B4", "keep");
        Clip.Board->SetText(C.Text);
        Sheet().Paste({1, 1, 1, 1});
        for (const auto& [Cell, Want] : C.Expect)
            EXPECT_EQ(Text(Cell), Want) << C.Text << " " << Cell;
    }
    // One undo step puts everything back.
    Sheet().ClearAll();
    // Clearing the history first makes the 2x2 paste the only undo step, so Undo(1) must empty
    // both A1 and B2.
    Book.History().Clear();
    Clip.Board->SetText("1\t2\r\n3\t4");
    Sheet().Paste({0, 0, 0, 0});
    EXPECT_EQ(Text("B2"), "4");
    ASSERT_EQ(Book.History().UndoList().Count(), 1);
    Book.History().Undo(1);
    EXPECT_EQ(Text("A1") + Text("B2"), "");
}

TEST_F(SSSheet, PastePastTheEdgeIsRefused)
{
    Set("A65535", "a");
    Set("A65536", "b");
    Clip.Board->SetText("1\r\n2\r\n3");
    try {
        // Three rows starting at index 65534 need 65534-65536, one past the last row; the paste
        // must throw, leave both cells and the book unlocked.
        Sheet().Paste({0, 65534, 0, 65534});
        ADD_FAILURE() << "pasted past the last row";
    } catch (const ESpreadSheetError& E) {
        EXPECT_EQ(E.Message(), "The pasted cells do not fit on the sheet");
    }
    EXPECT_EQ(Text("A65535") + Text("A65536"), "ab");
    EXPECT_FALSE(Book.Locked());
    Clip.Board->SetText("1\t2");
    // Column 255 (IV) is the last, so a two-column paste there must throw and write nothing, not
    // even IV1.
    EXPECT_THROW(Sheet().Paste({255, 0, 255, 0}), ESpreadSheetError);
    EXPECT_EQ(Text("IV1"), "");
}

TEST_F(SSSheet, CopyText)
{
    Set("A1", "a");
    Set("B1", "b");
    Set("A2", "c");
    Set("B2", "=1+1");
    Book.Recalc();
    // Columns are joined with tabs, and every row, the last included, ends with \r\n.
    Sheet().Copy({0, 0, 1, 1}, false);
    // The cells' texts as stored: a formula gives its text.
    EXPECT_EQ(Clip.Board->GetText(), "a\tb\r\nc\t=1+1\r\n");
}

TEST_F(SSSheet, HidingTheSelectionMovesIt)
{
    Sheet().SetSelection({1, 0, 2, 3});
    // The last argument false hides B:C, and the selection moves to D:E with the same width;
    // showing them again (true) leaves it there.
    Sheet().SetVisibleState({1, 0, 2, 3}, true, false, false);
    EXPECT_EQ(Sheet().SelectionRect(), (TRect{3, 0, 4, 3}));
    Sheet().SetVisibleState({1, 0, 2, 3}, true, false, true);
    EXPECT_EQ(Sheet().SelectionRect(), (TRect{3, 0, 4, 3}));
    // A column hidden by a width of 0 comes back at the default width.
    Sheet().Cols().SetSize(5, 0);
    Sheet().SetVisibleState({5, 0, 5, 0}, true, false, true);
    EXPECT_EQ(Sheet().Cols().Size(5), Sheet().Cols().DefaultSize());
}

TEST_F(SSSheet, SortIsOneUndoStep)
{
    Set("A1", "b");
    Set("B1", "2");
    Set("A2", "a");
    Set("B2", "1");
    Set("A3", "c");
    Set("B3", "3");
    Book.History().Clear();
    Sheet().Sort({0, 0, 1, 2}, {TsxSSSortDirection::sdAscending});
    EXPECT_EQ(Text("A1") + Text("A2") + Text("A3") + Text("B1"), "abc1");
    ASSERT_EQ(Book.History().UndoList().Count(), 1);
    EXPECT_EQ(Book.History().UndoList().First()->GetCaption(), "Sort cells");
    Book.History().Undo(1);
    EXPECT_EQ(Text("A1") + Text("A2") + Text("A3") + Text("B1"), "bac2");
}

// ---- keys and editing ---------------------------------------------------------------------------

TEST_F(SSSheet, NavigationKeys)
{
    auto Key = [&](uint16_t K, TShiftState S = {}) { Sheet().KeyDown(K, S); };
    auto Active = [&] { return TPoint{Sheet().ActiveCol(), Sheet().ActiveRow()}; };
    Key(VK_TAB);
    EXPECT_EQ(Active(), (TPoint{1, 0}));
    Key(VK_TAB, {ssShift});
    EXPECT_EQ(Active(), (TPoint{0, 0}));
    // With row 2 hidden, Enter from A1 still stops on index 1, while Down and Up skip it: 1 to 2
    // and 2 to 0.
    Sheet().Rows().SetVisible(1, false);
    Key(VK_RETURN);
    EXPECT_EQ(Active(), (TPoint{0, 1}));
    Key(VK_DOWN);
    EXPECT_EQ(Active(), (TPoint{0, 2}));
    Key(VK_UP);
    EXPECT_EQ(Active(), (TPoint{0, 0}));
    // Shift extends from A1: right to B, then down past the hidden row to index 2, giving
    // {0,0,1,2}.
    Key(VK_RIGHT, {ssShift});
    Key(VK_DOWN, {ssShift});
    EXPECT_EQ(Sheet().SelectionRect(), (TRect{0, 0, 1, 2}));
    uint16_t Shift = VK_SHIFT;
    // Releasing Shift ends the extension, so Tab collapses the selection to the single cell C1.
    Sheet().KeyUp(Shift, {});
    Key(VK_TAB);
    EXPECT_EQ(Sheet().SelectionRect(), (TRect{2, 0, 2, 0}));
    // Ctrl+End on a sheet used up to IV65536 stays on the sheet.
    Set("IV65536", "x");
    // Ctrl+End stops on the last used cell, IV65536 = (255, 65535), without going past the sheet.
    Key(VK_END, {ssCtrl});
    EXPECT_EQ(Active(), (TPoint{255, 65535}));
    Key(VK_HOME, {ssCtrl});
    EXPECT_EQ(Active(), (TPoint{0, 0}));
    // Page Down scrolls the view and places the active row on the new top row.
    Key(VK_NEXT);
    EXPECT_GT(Sheet().View().TopRow(), 0);
    EXPECT_EQ(Sheet().ActiveRow(), Sheet().View().TopRow());
}

TEST_F(SSSheet, DeleteAndInsertKeys)
{
    Set("A1", "x");
    Obj("A1")->CellStyle().SetStoredFormat(2);
    uint16_t K = VK_DELETE;
    // Delete clears only the text; the stored format 2 survives. Ctrl+Insert then copies,
    // Shift+Delete cuts and Shift+Insert pastes at C3.
    Sheet().KeyDown(K, {});
    EXPECT_EQ(Text("A1"), "");
    EXPECT_EQ(Obj("A1")->CellStyle().StoredFormat(), 2);
    Set("A1", "y");
    K = VK_INSERT;
    Sheet().KeyDown(K, {ssCtrl});
    EXPECT_EQ(Clip.Board->GetText(), "y\r\n");
    K = VK_DELETE;
    Sheet().KeyDown(K, {ssShift});
    EXPECT_EQ(Text("A1"), "");
    Sheet().SetSelection({2, 2, 2, 2});
    K = VK_INSERT;
    Sheet().KeyDown(K, {ssShift});
    EXPECT_EQ(Text("C3"), "y");
}

TEST_F(SSSheet, TypingOpensTheEditor)
{
    Set("A1", "0.30000000000000004");
    char C = ' ';
    // A space does not open the editor; a character does, replacing the text and putting the caret
    // after it.
    Sheet().KeyPress(C);
    EXPECT_NE(Sheet().State(), ssEditing);
    int Ended = 0;
    Book.OnEndEdit = [&](TsxSSBookSheet&) { ++Ended; };
    C = '7';
    Sheet().KeyPress(C);
    ASSERT_EQ(Sheet().State(), ssEditing);
    EXPECT_EQ(Memo().Text(), "7");
    EXPECT_EQ(Memo().CaretPos(), (TPoint{1, 0}));
    // Enter stores the edit, fires OnEndEdit once, returns to idle and moves the active cell down
    // to row 1.
    Memo().KeyDown(VK_RETURN);
    EXPECT_EQ(Text("A1"), "7");
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(Sheet().State(), ssIdle);
    // F2 and an unchanged Enter store nothing and add no undo step.
    EXPECT_EQ(Sheet().ActiveRow(), 1);
    Sheet().SetSelection({0, 0, 0, 0});
    Set("A1", "0.30000000000000004");
    const int Steps = Book.History().UndoList().Count();
    uint16_t K = VK_F2;
    // Shift+F2 does not open the editor; plain F2 opens it with the full stored text, and an
    // unchanged Enter adds no undo step and does not fire OnEndEdit, so Ended stays 1.
    Sheet().KeyDown(K, {ssShift});
    EXPECT_NE(Sheet().State(), ssEditing);
    Sheet().KeyDown(K, {});
    ASSERT_EQ(Sheet().State(), ssEditing);
    EXPECT_EQ(Memo().Text(), "0.30000000000000004");
    Memo().KeyDown(VK_RETURN);
    EXPECT_EQ(Text("A1"), "0.30000000000000004");
    EXPECT_EQ(Book.History().UndoList().Count(), Steps);
    EXPECT_EQ(Ended, 1);
    // A locked cell does not open.
    EXPECT_EQ(Sheet().State(), ssIdle);
    Sheet().SetSelection({0, 0, 0, 0});
    Obj("A1")->CellStyle().SetLocked(true);
    C = 'x';
    // Typing in a locked cell does not open the editor.
    Sheet().KeyPress(C);
    EXPECT_NE(Sheet().State(), ssEditing);
}

TEST_F(SSSheet, MouseSelectsAndResizes)
{
    // Cell rectangles exist only after the controls are aligned and the view is calculated; view
    // cells count the headers as index 0, so Cell(2, 2) is B2.
    Book.AlignSubControls();
    TsxSSheetViewInfo& V = Sheet().View();
    V.Calculate();
    const TsxSSViewCell& B2 = V.Data().Cell(2, 2);
    Sheet().MouseDown(TMouseButton::mbLeft, {ssLeft}, B2.CellRect.Left + 3, B2.CellRect.Top + 3);
    const TsxSSViewCell& D4 = V.Data().Cell(4, 4);
    Sheet().MouseMove({ssLeft}, D4.CellRect.Left + 3, D4.CellRect.Top + 3);
    Sheet().MouseUp(TMouseButton::mbLeft, {}, 0, 0);
    EXPECT_EQ(Sheet().SelectionRect(), (TRect{1, 1, 3, 3}));
    // Dragging the border right of column A far to the left stops at 0.
    const TsxSSViewCell& HB = V.Data().Cell(2, 0);
    const int X = HB.CellRect.Left, Y = HB.CellRect.Top + 3;
    Sheet().MouseDown(TMouseButton::mbLeft, {ssLeft}, X, Y);
    ASSERT_EQ(Sheet().State(), ssColResizing);
    Sheet().MouseMove({ssLeft}, X - 500, Y);
    EXPECT_EQ(Sheet().Cols().Size(0), 0);
    Sheet().MouseUp(TMouseButton::mbLeft, {}, 0, 0);
    EXPECT_EQ(Sheet().State(), ssIdle);
}

} // namespace
} // namespace pendrel
