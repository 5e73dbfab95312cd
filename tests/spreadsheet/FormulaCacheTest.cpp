// Tests of the formula cache: handles, names, recalculation order, cycles, and structural changes of the book.
#include <gtest/gtest.h>

#include "FormulaFixture.h"
#include "spreadsheet/data/sxSSErrors.h"

namespace pendrel {
namespace {

using test::FormulaBook;
// The exact text the cache passes to the book's message list when it detects a cycle.
const char* const kCycle = "Calculation error. Formula cycled indexes present";

// Handles are generation-stamped. Replacing the formula with plain text makes h stale, and the
// reused slot hands out a different value. A stale handle gives empty text and a null record, and
// MoveFormula ignores it, so A2's record stays on row 1.
TEST(FormulaCache, HandlesAndStaleHandles)
{
    FormulaBook B;
    B.Set("A1", "=1+1");
    uint32_t h = B.Handle("A1");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(B.Cache->FormulaCount(), 1);
    EXPECT_EQ(B.Shown("A1"), "2");
    B.Set("A1", "plain");
    EXPECT_EQ(B.Cache->FormulaCount(), 0);
    EXPECT_EQ(B.Cache->DisplayText(h, false), "");
    EXPECT_EQ(B.Cache->FormulaText(h), "");
    B.Set("A2", "=3");
    uint32_t h2 = B.Handle("A2");
    EXPECT_NE(h2, h);  // the slot is reused under a new generation
    EXPECT_EQ(B.Cache->Record(h), nullptr);
    B.Cache->MoveFormula(h, 0, 5, 5);  // stale: nothing
    EXPECT_EQ(B.Cache->Record(h2)->Row, 1);
    EXPECT_EQ(B.Page(0).GetCellEditText(0, 1), "=3");
}

// Two full recalculations over the same cycle report it only once. Cells in the cycle show empty
// text, while C1 reads A1 as 0 and shows 5. Both cycle records end with CalcMark and CalcDepth
// back at 0.
TEST(FormulaCache, CycleReportedOncePerChange)
{
    FormulaBook B;
    B.Set("A1", "=B1+1");
    B.Set("B1", "=A1+1");
    B.Set("C1", "=A1+5");
    B.Cache->RecalcAll();
    B.Cache->RecalcAll();
    EXPECT_EQ(B.Messages, std::vector<std::string>{kCycle});
    EXPECT_EQ(B.Shown("A1"), "");
    EXPECT_EQ(B.Shown("B1"), "");
    EXPECT_EQ(B.Shown("C1"), "5");
    for (uint32_t h : {B.Handle("A1"), B.Handle("B1")}) {
        EXPECT_EQ(B.Cache->Record(h)->CalcMark, 0);
        EXPECT_EQ(B.Cache->Record(h)->CalcDepth, 0);
    }
    // Broken and made again: one message for each new cycle.
    B.Set("B1", "1");
    // Once B1 holds a constant, the cycle is gone and A1 = 1 + 1 = 2.
    B.Cache->RecalcAll();
    EXPECT_EQ(B.Shown("A1"), "2");
    B.Set("B1", "=A1");
    B.Cache->RecalcAll();
    EXPECT_EQ(B.Messages.size(), 2u);
    // A formula reading itself.
    FormulaBook S;
    // The range A1:A3 includes the formula's own cell, which counts as a cycle.
    S.Set("A1", "=SUM(A1:A3)");
    S.Cache->RecalcAll();
    EXPECT_EQ(S.Messages, std::vector<std::string>{kCycle});
}

// Each formula typed into E1 leads to an error of some kind, and the messages they leave are
// cleared. After that, a division by zero passing from E2 into E3 must show #DIV/0! without
// producing any message.
TEST(FormulaCache, NoMessagesWhileRecalculating)
{
    FormulaBook B;
    for (const char* f : {"=1/0", "=SUM(A1:B2 C3:D4)", "=A1:B2", "=NOSUCHNAME_X", "=Z9+\"a\""})
        B.Set("E1", f);
    B.Messages.clear();
    B.Set("E2", "=1/0");
    B.Set("E3", "=E2+1");
    B.Cache->RecalcAll();
    EXPECT_TRUE(B.Messages.empty());
    EXPECT_EQ(B.Shown("E3"), "#DIV/0!");
}

// Formulas are entered out of order, yet each result reflects current inputs: A5 = 1·2⁴ = 16, and
// after A1 becomes 3, A5 = 48 and A3 = 3·4 = 12.
TEST(FormulaCache, ZigZagCreationIsFresh)
{
    FormulaBook B;
    B.Set("A1", "1");
    B.Set("A5", "=A4*2");
    B.Set("A3", "=A2*2");
    B.Set("A2", "=A1*2");
    B.Set("A4", "=A3*2");
    EXPECT_EQ(B.Show("A5"), "16");
    B.Set("A1", "3");
    EXPECT_EQ(B.Show("A5"), "48");
    EXPECT_EQ(B.Shown("A3"), "12");
}

// 100000 formulas are written from the far end, so each refers to a cell that has no formula yet.
// The final cell should hold A1 + n, that is 1 + 100000 = 100001, and 100005 after A1 becomes 5,
// with no cycle message along the way.
TEST(FormulaCache, LongChainBottomUp)
{
    FormulaBook B;
    const int n = 100000;
    auto cellOf = [](int k) {  // the k-th cell of the chain (0 = A1), column B continues after A65536
        return k < 65536 ? std::make_pair(0, k) : std::make_pair(1, k - 65536);
    };
    for (int k = n; k >= 1; --k) {
        auto [c, r] = cellOf(k);
        auto [pc, pr] = cellOf(k - 1);
        // Builds the preceding cell's A1-style name. For k = 65536, cellOf gives B1 and the
        // previous cell (0, 65535) spells "A65536".
        std::string prev = std::string(1, char('A' + pc)) + std::to_string(pr + 1);
        B.Page(0).SetCellText(c, r, "=" + prev + "+1");
    }
    B.Set("A1", "1");
    B.Cache->RecalcAll();
    auto [c, r] = cellOf(n);
    EXPECT_EQ(B.Cache->DisplayText(B.Cache->HandleAt(0, c, r), false), "100001");
    B.Set("A1", "5");
    B.Cache->RecalcAll();
    EXPECT_EQ(B.Cache->DisplayText(B.Cache->HandleAt(0, c, r), false), "100005");
    EXPECT_TRUE(B.Messages.empty());
}

// Nothing was recalculated, yet asking for B1 computes C1 = 2 + 1 first and gives 3 × 10 = 30.
TEST(FormulaCache, OnDemandCalculation)
{
    FormulaBook B;
    B.Set("A1", "2");
    B.Set("B1", "=C1*10");
    B.Set("C1", "=A1+1");
    // Never recalculated: showing B1 computes C1 first.
    EXPECT_EQ(B.Shown("B1"), "30");
}

// Turning auto-recalculation off locks the cache, so neither RecalcAll nor Calculate updates B1.
// Turning it back on unlocks the cache, and B1 then shows 5 × 2 = 10.
TEST(FormulaCache, AutoRecalcOffAndOn)
{
    FormulaBook B;
    B.Set("A1", "1");
    B.Set("B1", "=A1*2");
    EXPECT_EQ(B.Show("B1"), "2");
    B.Cache->SetAutoRecalc(false);
    EXPECT_TRUE(B.Cache->Locked());
    B.Set("A1", "5");
    B.Cache->RecalcAll();
    B.Cache->Calculate(B.Handle("B1"));
    EXPECT_EQ(B.Shown("B1"), "2");
    B.Cache->SetAutoRecalc(true);
    EXPECT_FALSE(B.Cache->Locked());
    EXPECT_EQ(B.Shown("B1"), "10");
}

// With formula texts shown, the display gives the normalized text with upper-case function and
// cell names. The file tokens are in postfix order, so the B1:B2 area operand comes first.
TEST(FormulaCache, ShowFormulasAndFileForm)
{
    FormulaBook B;
    B.Set("A1", "=sum(b1:b2)*2");
    B.ShowFormulaTexts = true;
    EXPECT_EQ(B.Cache->DisplayText(B.Handle("A1"), false), "=SUM(B1:B2)*2");
    auto biff = B.Cache->TokensForFile(B.Handle("A1"));
    ASSERT_FALSE(biff.empty());
    EXPECT_EQ(biff[0], ptg::Area);
}

// AddName returns the new entry's index. After alpha is deleted, C2 shows #NAME! but keeps the
// name in its text. Deleting ignores case and returns false the second time. Re-adding beta
// revives C1 as A1 + 1 = 5, and block covers A1:B2, so SUM is 4 + 9 = 13.
TEST(FormulaCache, Names)
{
    FormulaBook B;
    B.Set("A1", "4");
    B.Set("B2", "9");
    EXPECT_EQ(B.Cache->AddName("alpha", 0, Rect(0, 0, 0, 0), true), 0);
    EXPECT_EQ(B.Cache->AddName("beta", 0, Rect(1, 1, 1, 1), true), 1);
    B.Set("C1", "=beta+1");
    B.Set("C2", "=ALPHA*2");
    EXPECT_EQ(B.Show("C1"), "10");
    EXPECT_EQ(B.Shown("C2"), "8");
    EXPECT_TRUE(B.Cache->DeleteName("alpha"));
    EXPECT_EQ(B.Show("C1"), "10");
    EXPECT_EQ(B.Shown("C2"), "#NAME!");
    EXPECT_EQ(B.FormulaOf("C2"), "=alpha*2");
    EXPECT_TRUE(B.Cache->DeleteName("BETA"));
    EXPECT_FALSE(B.Cache->DeleteName("beta"));
    EXPECT_EQ(B.Show("C1"), "#NAME!");
    EXPECT_EQ(B.FormulaOf("C1"), "=beta+1");
    // A deleted name cannot be typed.
    B.Set("C3", "=beta");
    // A handle of zero means no formula was created for C3.
    EXPECT_EQ(B.Handle("C3"), 0u);
    EXPECT_EQ(B.Cache->AddName("beta", 0, Rect(0, 0, 0, 0), true), 1);
    EXPECT_EQ(B.Show("C1"), "5");
    // A name over an area.
    EXPECT_EQ(B.Cache->AddName("block", 0, Rect(0, 0, 1, 1), true), 2);
    B.Set("C4", "=SUM(block)");
    EXPECT_EQ(B.Show("C4"), "13");
}

// Refused: the empty string, cell and R1C1-style references, a leading digit, booleans, numbers,
// punctuation, and "tax", which duplicates "Tax" without regard to case. IW1 is accepted, so the
// test does not treat it as a cell reference.
TEST(FormulaCache, NamesRefused)
{
    FormulaBook B;
    ASSERT_EQ(B.Cache->AddName("Tax", 0, Rect(0, 0, 0, 0), true), 0);
    for (const char* n : {"", "A1", "iv65536", "R1C1", "RC", "C3", "1abc", "TRUE", "false", "12", "1E5", "a b", "x-y",
                          "a.b", "a,b", "tax", "q\"", "a!b", "x:y", "$A"})
        EXPECT_EQ(B.Cache->AddName(n, 0, Rect(0, 0, 0, 0), true), -1) << n;
    for (const char* n : {"ABC", "Rate", "TAX2024", "R", "_x", "IW1"})
        EXPECT_GE(B.Cache->AddName(n, 0, Rect(0, 0, 0, 0), true), 0) << n;
    // A name does not take over a longer word.
    B.Cache->AddName("A", 0, Rect(5, 5, 5, 5), false);
    // A one-letter name, A, must not capture the B1 reference typed afterwards, so C1 still reads
    // B1 and shows 7.
    B.Set("B1", "7");
    B.Set("C1", "=B1");
    EXPECT_EQ(B.Show("C1"), "7");
}

// Sheet references follow their sheet through a swap: B1 keeps its text and value. Deleting a
// sheet turns references into it into #REF!, removes that formula's handle, and a bad page number
// throws.
TEST(FormulaCache, PagesSwappedAndDeleted)
{
    FormulaBook B(3);
    B.Set("A1", "11", 1);
    B.Set("A1", "22", 0);
    B.Set("B1", "=Sheet2!A1", 2);
    B.Set("B2", "=Sheet1!A1", 2);
    EXPECT_EQ(B.Show("B1", 2), "11");
    // The tab bar swaps Sheet1 and Sheet2.
    B.Cache->ExchangePages(0, 1);
    // The fixture's own page and caption lists are swapped by hand to match the cache.
    std::swap(B.Pages[0], B.Pages[1]);
    std::swap(B.Captions[0], B.Captions[1]);
    EXPECT_EQ(B.Show("B1", 2), "11");
    EXPECT_EQ(B.FormulaOf("B1", 2), "=Sheet2!A1");
    EXPECT_EQ(B.Shown("B2", 2), "22");
    // Sheet1 (now page 1) goes.
    B.Cache->DeletePage(1);
    B.Pages.erase(B.Pages.begin() + 1);
    B.Captions.erase(B.Captions.begin() + 1);
    EXPECT_EQ(B.Show("B1", 1), "11");
    EXPECT_EQ(B.FormulaOf("B1", 1), "=Sheet2!A1");
    EXPECT_EQ(B.Shown("B2", 1), "#REF!");
    EXPECT_EQ(B.Handle("B2", 1), 0u);
    try {
        B.Cache->DeletePage(-1);
        FAIL();
    } catch (const ESpreadSheetError& e) {
        EXPECT_EQ(e.Message(), "Invalid page number");
    }
}

// Shifts as the sheet calls them: the cache first, then the cells.
void DeleteCells(FormulaBook& B, const TRect& R, TsxSSShiftMode Mode)
{
    // The cache rewrites references before the page moves its cells. The final true marks this as
    // a deletion.
    B.Cache->ShiftForInsertDelete(0, R, Mode, true);
    B.Page(0).DeleteCells(R, Mode);
}
void InsertCells(FormulaBook& B, const TRect& R, TsxSSShiftMode Mode)
{
    B.Cache->ShiftForInsertDelete(0, R, Mode, false);
    B.Page(0).InsertCells(R, Mode);
}

// Deleting column B moves D1's =C1 into C1 as =B1. Deleting A:B removes the referenced cell, so
// C1's formula, now in A1, shows #REF! and leaves the cache. Inserting at C moves absolute and
// relative references alike. Deleting C shrinks SUM(B1:D1) to B1:C1 = 1 + 4 = 5.
TEST(FormulaCache, ShiftColumns)
{
    const TsxSSShiftMode cols = TsxSSShiftMode::smEntireColumns;
    {
        FormulaBook B;
        B.Set("C1", "5");
        B.Set("D1", "=C1");
        DeleteCells(B, Rect(1, 0, 1, 65535), cols);
        EXPECT_EQ(B.FormulaOf("C1"), "=B1");
        EXPECT_EQ(B.Show("C1"), "5");
    }
    {
        FormulaBook B;
        B.Set("A1", "5");
        B.Set("C1", "=A1");
        DeleteCells(B, Rect(0, 0, 1, 65535), cols);
        EXPECT_EQ(B.Page(0).GetCellRec(0, 0).Text, "#REF!");
        EXPECT_EQ(B.Cache->FormulaCount(), 0);
    }
    {
        FormulaBook B;
        B.Set("A1", "=$C$1+C1");
        B.Set("C1", "3");
        InsertCells(B, Rect(2, 0, 2, 65535), cols);
        EXPECT_EQ(B.FormulaOf("A1"), "=$D$1+D1");
        EXPECT_EQ(B.Show("A1"), "6");
    }
    {
        FormulaBook B;
        B.Set("A2", "=SUM(B1:D1)");
        B.Set("B1", "1");
        B.Set("C1", "2");
        B.Set("D1", "4");
        DeleteCells(B, Rect(2, 0, 2, 65535), cols);
        EXPECT_EQ(B.FormulaOf("A2"), "=SUM(B1:C1)");
        EXPECT_EQ(B.Show("A2"), "5");
    }
}

TEST(FormulaCache, ShiftInsideTheBand)
{
    FormulaBook B;
    B.Set("A5", "2");
    B.Set("B1", "=A5+B5");
    B.Set("B5", "1");
    // Cells A1 move down: only column A shifts.
    InsertCells(B, Rect(0, 0, 0, 0), TsxSSShiftMode::smCellsVertical);
    EXPECT_EQ(B.FormulaOf("B1"), "=A6+B5");
    EXPECT_EQ(B.Show("B1"), "3");
    // Rows move; a formula on the moved row keeps pointing at its cells.
    B.Set("C10", "=B1*2");
    // Inserting a full row 1 moves C10 to C11 and its B1 reference to B2, which shows 3 × 2 = 6.
    InsertCells(B, Rect(0, 0, 255, 0), TsxSSShiftMode::smEntireRows);
    EXPECT_EQ(B.FormulaOf("C11"), "=B2*2");
    EXPECT_EQ(B.Show("C11"), "6");
}

// On page 0, Sheet1!C1 and C1 name the same cell, and each must shift exactly once. Page 1's
// absolute reference into Sheet1 shifts too. A shift on page 1 leaves page 0's references alone.
TEST(FormulaCache, ShiftOnPageReferencesOnce)
{
    FormulaBook B(2);
    B.Set("C1", "4");
    B.Set("A1", "=Sheet1!C1+C1");
    B.Set("A1", "=Sheet1!$C$1*2", 1);
    InsertCells(B, Rect(1, 0, 1, 65535), TsxSSShiftMode::smEntireColumns);
    EXPECT_EQ(B.FormulaOf("A1"), "=Sheet1!D1+D1");
    EXPECT_EQ(B.FormulaOf("A1", 1), "=Sheet1!$D$1*2");
    EXPECT_EQ(B.Show("A1"), "8");
    EXPECT_EQ(B.Shown("A1", 1), "8");
    // On the other page nothing of page 1 moves.
    B.Cache->ShiftForInsertDelete(1, Rect(0, 0, 0, 65535), TsxSSShiftMode::smEntireColumns, false);
    EXPECT_EQ(B.FormulaOf("A1"), "=Sheet1!D1+D1");
}

TEST(FormulaCache, NamesFollowShifts)
{
    FormulaBook B;
    B.Cache->AddName("span", 0, Rect(1, 0, 3, 0), true);  // B1:D1
    B.Cache->AddName("cell", 0, Rect(2, 0, 2, 0), true);  // C1
    InsertCells(B, Rect(2, 0, 3, 65535), TsxSSShiftMode::smEntireColumns);
    const auto& names = B.Cache->NameList();
    // span starts left of the insert (column 1), so its left edge stays. cell moves from column 2
    // by the inserted width of 2 to column 4.
    EXPECT_EQ(names[0].Left, 1);
    EXPECT_EQ(names[0].Right, 5);  // the far edge moves by the inserted width
    EXPECT_EQ(names[1].Left, 4);
    DeleteCells(B, Rect(4, 0, 4, 65535), TsxSSShiftMode::smEntireColumns);
    // Deleting column E removes the whole of cell, so it is marked deleted, while span's right
    // edge falls from 5 to 4.
    EXPECT_TRUE(B.Cache->NameList()[1].Deleted);
    EXPECT_EQ(B.Cache->NameList()[0].Right, 4);
}

TEST(FormulaCache, FormattedDisplay)
{
    FormulaBook B;
    B.Set("A1", "=1/8");
    TsxSSStyleRecord rec = *B.Styles->Record0();
    rec.Format = 10;  // 0.00%
    B.Page(0).SetCellStyle(0, 0, B.Styles->FindOrAdd(rec));
    B.Cache->RecalcAll();
    // Format 10 shows 1/8 = 0.125 as 12.50%. Unformatted display gives the raw number, and the
    // cell's edit text stays the formula.
    EXPECT_EQ(B.Cache->DisplayText(B.Handle("A1"), true), "12.50%");
    EXPECT_EQ(B.Cache->DisplayText(B.Handle("A1"), false), "0.125");
    EXPECT_EQ(B.Page(0).GetCellEditText(0, 0), "=1/8");
}

// The lock object holds the cache locked for its scope and releases it when destroyed.
TEST(FormulaCache, LockGuard)
{
    FormulaBook B;
    {
        TsxSSFormulasLock lock(*B.Cache);
        EXPECT_TRUE(B.Cache->Locked());
    }
    EXPECT_FALSE(B.Cache->Locked());
}

TEST(FormulaCache, PastedOnPageReferences)
{
    FormulaBook B;
    B.Set("A1", "=Sheet1!$A$1+Sheet1!A1");
    uint32_t h = B.Handle("A1");
    // Only the relative on-page reference moves by 2 columns and 2 rows (A1 to C3). The absolute
    // $A$1 stays put.
    B.Cache->OffsetPasted3D(h, 2, 2);
    EXPECT_EQ(B.Cache->FormulaText(h), "=Sheet1!$A$1+Sheet1!C3");
    EXPECT_TRUE(B.Cache->PastedRefsValid(h));
    B.Set("A2", "=A1");
    EXPECT_TRUE(B.Cache->PastedRefsValid(B.Handle("A2")));
    uint32_t h2 = B.Handle("A2");
    B.Cache->MoveFormula(h2, 0, 1, 0);
    // After the formula is moved, the check for pasted references reports false.
    EXPECT_FALSE(B.Cache->PastedRefsValid(h2));
}

// Clear drops formulas, names and the lock. Handles issued before it stay stale even once new
// formulas are created.
TEST(FormulaCache, ClearEmptiesEverything)
{
    FormulaBook B;
    B.Set("A1", "=1");
    B.Cache->AddName("x", 0, Rect(0, 0, 0, 0), true);
    B.Cache->Lock(true);
    uint32_t old = B.Handle("A1");
    B.Cache->Clear();
    EXPECT_EQ(B.Cache->FormulaCount(), 0);
    EXPECT_EQ(B.Cache->Record(old), nullptr);
    uint32_t fresh = B.Cache->CreateFormula(0, 3, 3, "=2");
    EXPECT_NE(fresh, old);
    EXPECT_EQ(B.Cache->Record(old), nullptr);
    EXPECT_TRUE(B.Cache->NameList().empty());
    EXPECT_FALSE(B.Cache->Locked());
}

} // namespace
} // namespace pendrel
