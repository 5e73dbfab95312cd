// Tests of cell styles and the style cache: copy on write, edges, fonts, formats and reference counts.
#include <gtest/gtest.h>

#include "SSFakes.h"
#include "platform/MulDiv.h"
#include "platform/TypInfo.h"

namespace pendrel {
namespace {

// Each test runs against a fake font service: Fonts keeps a raw pointer to it so tests can read
// the fonts it created, while the service itself is held by the global slot; SheetFixture supplies
// Book, its style Cache and the sheet storage S.
class SSStyle : public ::testing::Test, public test::SheetFixture {
protected:
    void SetUp() override
    {
        auto F = std::make_unique<test::FakeFonts>();
        Fonts = F.get();
        // SetSSFontService hands back the service it replaces, which is kept in Previous so
        // TearDown can put it back.
        Previous = SetSSFontService(std::move(F));
        // The cache is reset after the fake is installed, so each test starts from the single
        // record 0.
        Book.Cache->Reset();
    }
    void TearDown() override
    {
        // The sheet and the cache are released while the fake is still installed; only then does
        // the earlier service return.
        Sheet.reset();
        Book.Cache.reset();
        SetSSFontService(std::move(Previous));
    }
    // Returned as a unique_ptr, so Open(...)->Change() in one statement destroys the style object
    // at the end of that statement, and the change has reached the cache when the next line checks
    // it.
    std::unique_ptr<TsxSSCellStyle> Open(int C, int R) { return std::make_unique<TsxSSCellStyle>(*Book.Cache, C, R, &S); }
    test::FakeFonts* Fonts = nullptr;
    std::unique_ptr<IsxSSFontService> Previous;
};

TEST_F(SSStyle, CopyOnWriteFreesUnusedRecords)
{
    // The cache counts record 0 as well, so one cell with its own background gives 2; setting 56,
    // the default background the Brush property table publishes, makes the cell equal to record 0
    // again, so it points at Record0 and its old record is freed.
    Background(2, 2, 5);
    EXPECT_EQ(Book.Cache->Count(), 2);
    Background(2, 2, 56);
    EXPECT_EQ(S.GetCellRec(2, 2).Style, Book.Cache->Record0());
    EXPECT_EQ(Book.Cache->Count(), 1);
    // Equal styles share one record.
    TsxSSStyleRecord* A = Background(0, 0, 5);
    TsxSSStyleRecord* B = Background(1, 1, 5);
    EXPECT_EQ(A, B);
    // Two cells with background 5 share the record at index 1, with RefCount 2.
    EXPECT_EQ(A->RefCount, 2);
    EXPECT_EQ(Book.Cache->IndexOf(*A), 1);
    EXPECT_TRUE(CountsRight());
    // Clearing the styles of cell (0, 0) drops one reference; the record lives on for (1, 1).
    S.ClearCells({0, 0, 0, 0}, true);
    EXPECT_EQ(B->RefCount, 1);
    // With two records (index 0 and 1), 2 lies past the end and -1 below the start; both throw
    // EStyleError, and the message is checked for the negative case.
    EXPECT_THROW(Book.Cache->GetStyle(2), EStyleError);
    try {
        Book.Cache->GetStyle(-1);
        FAIL();
    } catch (const EStyleError& E) {
        EXPECT_EQ(E.Message(), "Invalid cell style");
    }
}

// Styles that never attach to a cell, one at column 300 past the sheet and one with no storage,
// still build records while edited, but these are freed when the objects leave the block, leaving
// record 0 alone and no cell records.
TEST_F(SSStyle, RecordsNoCellTakesAreFreed)
{
    {
        TsxSSCellStyle Off(*Book.Cache, 300, 0, &S);  // beyond the sheet
        Off.Brush().SetBackgroundColor(3);
        Off.Brush().SetBackgroundColor(4);
        TsxSSCellStyle Loose(*Book.Cache, -1, -1, nullptr);
        Loose.SetWordBreak(true);
        Loose.SetWordBreak(false);
        Loose.SetStoredFormat(2);
    }
    EXPECT_EQ(Book.Cache->Count(), 1);
    EXPECT_EQ(S.RecordCount(), 0);
}

TEST_F(SSStyle, EdgesMirrorToTheNeighbour)
{
    // A right edge also sets the left edge of the cell to its right, so cells (3, 3) and (4, 3)
    // each get a record holding the same line and colour 8.
    Open(3, 3)->Borders().Right().SetEdge(TsxSSEdgeLineStyle::lsThin, 8);
    EXPECT_EQ(S.GetCellRec(4, 3).Style->Edges[eLeft], (TsxSSEdgeRec{TsxSSEdgeLineStyle::lsThin, 8}));
    EXPECT_EQ(S.GetCellRec(3, 3).Style->Edges[eRight], (TsxSSEdgeRec{TsxSSEdgeLineStyle::lsThin, 8}));
    // Column 0 has no neighbour to the left, so one record is added, 3 in all.
    Open(0, 5)->Borders().Left().SetStyle(TsxSSEdgeLineStyle::lsThick);
    EXPECT_EQ(S.RecordCount(), 3);
    // Row 65535 likewise adds one record, 4 in all, with none made below it.
    Open(5, 65535)->Borders().Bottom().SetStyle(TsxSSEdgeLineStyle::lsThick);
    EXPECT_EQ(S.RecordCount(), 4);
    EXPECT_TRUE(CountsRight());
}

TEST_F(SSStyle, EdgesAsRead)
{
    // Cell (2, 1) lies in the merged block (1, 1)-(2, 2): its left and bottom edges face other
    // cells of the block and read lsNone, while its top reads lsDefault and its right colour reads
    // 57.
    S.SetMergedState({1, 1, 2, 2}, true);
    auto M = Open(2, 1);
    EXPECT_EQ(M->Borders().Left().Style(), TsxSSEdgeLineStyle::lsNone);
    EXPECT_EQ(M->Borders().Bottom().Style(), TsxSSEdgeLineStyle::lsNone);
    EXPECT_EQ(M->Borders().Top().Style(), TsxSSEdgeLineStyle::lsDefault);
    EXPECT_EQ(M->Borders().Right().Color(), 57);
    Background(5, 5, 5);
    // A cell with a record but no edge set reads lsNone on the left, whereas the default style
    // itself reports lsDefault there.
    auto Y = Open(5, 5);
    EXPECT_EQ(Y->Borders().Left().Style(), TsxSSEdgeLineStyle::lsNone);
    Y->Borders().Left().SetEdge(TsxSSEdgeLineStyle::lsDashed, 3);
    EXPECT_EQ(Y->Borders().Left().Style(), TsxSSEdgeLineStyle::lsDashed);
    EXPECT_EQ(Y->Borders().Left().Color(), 3);
    EXPECT_EQ(Book.Cache->DefaultStyle().Borders().Left().Style(), TsxSSEdgeLineStyle::lsDefault);
}

TEST_F(SSStyle, ColoursAndInterfaceValues)
{
    auto C = Open(1, 1);
    // Colour 60 is outside the accepted range and reads back as 57; 56 is kept as given.
    C->Brush().SetBackgroundColor(60);
    EXPECT_EQ(C->Brush().BackgroundColor(), 57);
    C->Brush().SetBackgroundColor(56);
    EXPECT_EQ(C->Brush().BackgroundColor(), 56);
    IsxSSCellStyle& I = *C;
    // Through the interface, the out-of-range arguments give fsSolid and a foreground colour of
    // 57.
    I.SetBrush(99, 3, 1000);
    EXPECT_EQ(C->Brush().Style(), TsxSSFillStyle::fsSolid);
    EXPECT_EQ(C->Brush().ForegroundColor(), 57);
    // Edge index 2 is the right edge here; the out-of-range line style 77 leaves it stored as
    // lsDefault. Index 9 names no edge and is only checked not to throw.
    I.SetEdge(2, 77, 4);
    EXPECT_EQ(C->Borders().Right().Stored().Style, TsxSSEdgeLineStyle::lsDefault);
    I.SetEdge(9, 1, 4);
    // A stored format of 300 is rejected to 0. 165 is kept as stored yet Format() answers 36;
    // SetFormatIndex maps the other way, 35 to 164 and 23 to 38, and 60 stores 0.
    I.SetFormat(300);
    EXPECT_EQ(C->StoredFormat(), 0);
    I.SetFormat(165);
    EXPECT_EQ(C->StoredFormat(), 165);
    EXPECT_EQ(C->Format(), 36);
    C->SetFormatIndex(35);
    EXPECT_EQ(C->StoredFormat(), 164);
    C->SetFormatIndex(23);
    EXPECT_EQ(C->StoredFormat(), 38);
    EXPECT_EQ(C->Format(), 23);
    C->SetFormatIndex(60);
    EXPECT_EQ(C->StoredFormat(), 0);
    // An alignment value outside the enumeration reads as haGENERAL.
    C->SetHorzTextAlign(static_cast<TsxHorzTextAlign>(40));
    EXPECT_EQ(C->HorzTextAlign(), TsxHorzTextAlign::haGENERAL);
    C->SetHorzTextAlign(TsxHorzTextAlign::haRIGHT);
    // R copies record 0, so its alignment differs from the haRIGHT just set; SetStyleRecord(R,
    // false) takes R's background, top edge and locked flag, but the cell keeps haRIGHT and does
    // not become merged.
    TsxSSStyleRecord R = *Book.Cache->Record0();
    R.Background = 9;
    R.Edges[eTop].Style = TsxSSEdgeLineStyle::lsDouble;
    R.Flags = sfMerged | sfLocked;
    I.SetStyleRecord(R, false);
    EXPECT_EQ(C->HorzTextAlign(), TsxHorzTextAlign::haRIGHT);
    EXPECT_EQ(C->Brush().BackgroundColor(), 9);
    EXPECT_EQ(C->Borders().Top().Stored().Style, TsxSSEdgeLineStyle::lsDouble);
    EXPECT_FALSE(C->IsMerged());
    EXPECT_TRUE(C->Locked());
    // Locked styles refuse changes.
    C->Brush().SetBackgroundColor(1);
    EXPECT_EQ(C->Brush().BackgroundColor(), 9);
}

TEST_F(SSStyle, ReadOnlyBooksAndSheets)
{
    // With the book read-only the change makes no record for (0, 0); a read-only sheet does the
    // same.
    Book.IsReadOnly = true;
    Open(0, 0)->Brush().SetBackgroundColor(3);
    EXPECT_FALSE(S.HasRecord(0, 0));
    Book.IsReadOnly = false;
    Book.IsSheetReadOnly = true;
    Open(0, 0)->SetWordBreak(true);
    EXPECT_FALSE(S.HasRecord(0, 0));
    // The default style is not blocked by IsSheetReadOnly and writes record 0 directly.
    Book.Cache->DefaultStyle().SetWordBreak(true);
    EXPECT_TRUE(Book.Cache->Record0()->WordWrap);
}

TEST_F(SSStyle, Fonts)
{
    auto C = Open(0, 4);
    // The face "default" becomes Tahoma in the created font; height -267 matches 200 points at 96
    // dpi (200 × 96 / 72 = 266.7, rounded), given as a negative value, and bold gives weight 700.
    C->Font().SetFont("default", 200, 3, sxfsBold | sxfsItalic, 0);
    EXPECT_EQ(C->Font().Size(), 200);
    const TsxSSLogFont L = Fonts->Created.back();
    EXPECT_EQ(L.FaceName, "Tahoma");
    EXPECT_EQ(L.Height, -267);
    EXPECT_EQ(L.Weight, 700);
    EXPECT_TRUE(L.Italic);
    EXPECT_FALSE(L.Underline);
    // Sizes clamp to 1..409: 1000 reads 409 and -5 reads 1.
    C->Font().SetSize(1000);
    EXPECT_EQ(C->Font().Size(), 409);
    C->Font().SetSize(-5);
    EXPECT_EQ(C->Font().Size(), 1);
    // Font colour 70 reads back as 57, which the description turns into clBlack; index 2 turns
    // into clRed.
    C->Font().SetFontColor(70);
    EXPECT_EQ(C->Font().FontColor(), 57);
    EXPECT_EQ(C->Font().AssignToDesc().Color, clBlack);
    C->Font().SetFontColor(2);
    EXPECT_EQ(C->Font().AssignToDesc().Color, clRed);
}

TEST_F(SSStyle, FontChangesRescaleTheRow)
{
    TsxSSHeader& Rows = S.Header(1);
    // The height after size 8 is the baseline for the rescale checked below.
    Open(0, 2)->Font().SetSize(8);
    const int Before = Rows.Size(2);
    Open(0, 2)->Font().SetSize(16);
    EXPECT_GT(Rows.Size(2), Before);
    // In proportion to the "Wg" heights (13 and 26 pixels at 96 dpi).
    EXPECT_EQ(Rows.Size(2), MulDiv(Before, 26, 13));
    // A row sized by the user keeps its height when the font gets smaller.
    Rows.SetSize(3, 40);
    Open(0, 3)->Font().SetSize(16);
    Open(0, 3)->Font().SetSize(8);
    EXPECT_GE(Rows.Size(3), 40);
    // While the book is loading, font changes do not rescale the row, so row 5 still reads 17
    // after size 30.
    Book.IsLoading = true;
    Open(0, 5)->Font().SetSize(30);
    EXPECT_EQ(Rows.Size(5), 17);
}

TEST_F(SSStyle, DefaultStyleChangesRecordZeroInPlace)
{
    TsxSSDefaultStyle& D = Book.Cache->DefaultStyle();
    // The default style keeps left and right as one object, so setting Left writes record 0's
    // right edge; its horizontal borders are the top edge.
    D.Borders().Left().SetEdge(TsxSSEdgeLineStyle::lsThin, 5);
    EXPECT_EQ(Book.Cache->Record0()->Edges[eRight], (TsxSSEdgeRec{TsxSSEdgeLineStyle::lsThin, 5}));
    EXPECT_EQ(&D.Borders().Right(), &D.Borders().Left());
    EXPECT_EQ(&D.DefaultBorders().HorizontalBorders(), &D.Borders().Top());
    // Changes happen in record 0 itself: one DefaultStyleChanged event and no new record.
    EXPECT_EQ(Book.Events.Count("DefaultStyleChanged"), 1);
    EXPECT_EQ(Book.Cache->Count(), 1);
}

TEST_F(SSStyle, AssignAndReset)
{
    auto A = Open(0, 0);
    A->Brush().SetBackgroundColor(4);
    A->Borders().Top().SetStyle(TsxSSEdgeLineStyle::lsHair);
    A->SetStoredFormat(10);
    auto B = Open(5, 5);
    // Assign makes cell (5, 5) point at the same record as (0, 0).
    B->Assign(A.get());
    EXPECT_EQ(S.GetCellRec(5, 5).Style, S.GetCellRec(0, 0).Style);
    A.reset();
    B.reset();
    EXPECT_TRUE(CountsRight());
    // After ClearCells with the rectangle of -1s, a font added through a name change, a sheet
    // Clear and a cache Reset, both record and font counts are back to 1.
    S.ClearCells({-1, -1, -1, -1}, true);
    Open(1, 1)->Font().SetName("Courier New");
    S.Clear();
    Book.Cache->Reset();
    EXPECT_EQ(Book.Cache->Count(), 1);
    EXPECT_EQ(Book.Cache->FontCount(), 1);
}

TEST_F(SSStyle, PublishedProperties)
{
    auto C = Open(0, 0);
    // The published property table finds properties by name, reads and writes ordinals on the
    // style object, and reports enum names and defaults.
    const TPropertyTable* T = C->PropertyTable();
    ASSERT_NE(T, nullptr);
    const TPropInfo* H = T->Find("HorzTextAlign");
    ASSERT_NE(H, nullptr);
    EXPECT_EQ(H->EnumName(H->GetOrd(*C)), "haGENERAL");
    EXPECT_EQ(T->Find("VertTextAlign")->EnumName(*T->Find("VertTextAlign")->Default), "vaCENTER");
    const TPropertyTable* F = C->Font().PropertyTable();
    EXPECT_EQ(*F->Find("Size")->Default, 8);
    EXPECT_EQ(*F->Find("Charset")->Default, 1);
    const TPropertyTable* B = C->Brush().PropertyTable();
    EXPECT_EQ(*B->Find("BackgroundColor")->Default, 56);
    EXPECT_EQ(B->Find("Style")->ElementNames.size(), 18u);
    EXPECT_EQ(C->Borders().Left().PropertyTable()->Find("Style")->ElementNames.size(), 15u);
    // A write through the table reaches the cell's record while C is still alive.
    T->Find("WordBreak")->SetOrd(*C, 1);
    EXPECT_TRUE(S.GetCellRec(0, 0).Style->WordWrap);
    EXPECT_NE(Book.Cache->DefaultStyle().PropertyTable()->Find("Borders"), nullptr);
}

} // namespace
} // namespace pendrel
