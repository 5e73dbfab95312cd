// Tests of the XLS reader on record streams written by hand: sheets, cells, formulas, styles, sizes and bad records.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/spreadsheet/XlsTestUtil.h"

using namespace pendrel;
using namespace pendrel::test;

namespace {

using Bytes = std::vector<uint8_t>;

// Doubles are compared by bit pattern, so 0.1 + 0.2 must come back exactly.
uint64_t Bits(double V)
{
    uint64_t B;
    std::memcpy(&B, &V, 8);
    return B;
}

TEST(XlsReader, RKValues)
{
    // RK keeps the upper 30 bits of a double, or a 30-bit integer when bit 1 is set, and divides
    // by 100 when bit 0 is set. 0x193 is the integer 403 >> 2 = 100, divided by 100 to give 1.0.
    // 0xFFFFFFFA shifts arithmetically to -2. 0x3FF00001 is the double 1.0 divided by 100.
    const std::pair<uint32_t, double> Cases[] = {
        {0x3FF00000u, 1.0}, {0x00000193u, 1.0}, {0x00000006u, 1.0}, {0xFFFFFFFEu, -1.0}, {0x3FF00001u, 0.01},
        {0x0000000Bu, 0.02}, {0xFFFFFFFAu, -2.0},
    };
    for (auto [Rk, V] : Cases)
        EXPECT_EQ(DecodeRK(Rk), V) << std::hex << Rk;
}

// A chart, a hidden sheet and a macro sheet before the second worksheet: cells, names and 3-D references
// land on the pages that were loaded.
TEST(XlsReader, SkippedSheetsKeepPagesInPlace)
{
    // The globals list four sheets, and only First and Data become pages. The second BoundSheet
    // argument marks Chart and Hidden.
    Biff W;
    W.Bof();
    W.BoundSheet("First");
    W.BoundSheet("Chart", 0x0200);
    W.BoundSheet("Hidden", 0x0001);
    W.BoundSheet("Data");
    W.Rec(0x01AE, {4, 0, 1, 4});
    // Two EXTERNSHEET entries: index 0 covers sheet 3 (Data) and index 1 covers sheet 1 (Chart).
    Bytes Ext;
    Biff::W16(Ext, 2);
    for (unsigned V : {0u, 3u, 3u, 0u, 1u, 1u})
        Biff::W16(Ext, V);
    W.Rec(0x0017, Ext);
    // "Total" is an area through extern index 0, so it lands on Data, page 1. "Lost" goes through
    // index 1 to the chart sheet and is dropped, which leaves a single name.
    Bytes Name{0, 0, 0, 5, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'T', 'o', 't', 'a', 'l', 0x3B, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    W.Rec(0x0018, Name);
    Bytes Lost{0, 0, 0, 4, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'L', 'o', 's', 't', 0x3B, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    W.Rec(0x0018, Lost);
    W.Eof();
    W.StartSheet(0);
    // These labels look like a fraction, a currency and a formula, but they must stay text.
    W.Label(0, 0, "1/2");
    W.Label(1, 0, "$5");
    W.Label(2, 0, "=A1");
    W.Number(3, 0, 0.1 + 0.2);
    W.Formula(4, 0, {0x3A, 0, 0, 0, 0, 0x00, 0xC0}, 7);
    W.Formula(5, 0, {0x23, 1, 0, 0, 0, 0x22, 1, 4, 0}, 7);
    // The formula record's last argument is the cached result.
    W.Formula(6, 0, {0x3A, 1, 0, 0, 0, 0x00, 0xC0}, 99);  // the chart sheet: its cached value
    W.Bof(0x0020);                                          // an embedded chart: the sheet goes on after it
    // This number sits inside the embedded chart and must not reach the page; the later row-8
    // number still must.
    W.Number(0, 5, 555);
    W.Eof();
    W.Number(8, 0, 8);
    W.Eof();
    // The whole chart substream, nested BOF/EOF included, is skipped up to its own closing EOF.
    W.StartSheet(1, 0x0020);
    W.Number(0, 0, 123);
    W.Bof(0x0020);  // a nested substream
    W.Eof();
    W.Eof();
    // The hidden sheet's number is never loaded, so only two pages remain.
    W.StartSheet(2);
    W.Number(0, 0, 456);
    W.Eof();
    W.StartSheet(3);
    W.Number(0, 0, 7);
    W.Eof();
    FormulaBook Book(0);
    // LoadRecords answers the error message, which is empty on success.
    ASSERT_EQ(LoadRecords(Book, W.B), "");
    ASSERT_EQ(Book.PageCount(), 2);
    EXPECT_EQ(Book.Captions[1], "Data");
    EXPECT_EQ(Book.Page(1).GetCellRec(0, 0).Value, 7);
    EXPECT_TRUE(Book.Page(0).IsEmptyCell(1, 0));
    for (const char* Cell : {"A1", "A2", "A3"})
        EXPECT_EQ(Book.Page(0).GetCellRec(FormulaBook::ColOf(Cell), FormulaBook::RowOf(Cell)).ValueType, vtText);
    EXPECT_EQ(Book.Shown("A1"), "1/2");
    EXPECT_EQ(Book.Shown("A2"), "$5");
    EXPECT_EQ(Book.Shown("A3"), "=A1");
    EXPECT_EQ(Bits(Book.Page(0).GetCellRec(0, 3).Value), Bits(0.1 + 0.2));
    EXPECT_EQ(Book.FormulaOf("A5"), "=Data!A1");
    // "7" is Data's A1, so the 3-D reference resolves to page 1.
    EXPECT_EQ(Book.Show("A5"), "7");
    EXPECT_EQ(Book.FormulaOf("A6"), "=SUM(Total)");
    EXPECT_EQ(Book.FormulaOf("A7"), "");
    EXPECT_EQ(Book.Shown("A7"), "99");
    EXPECT_EQ(Book.Page(0).GetCellRec(0, 8).Value, 8);
    EXPECT_TRUE(Book.Page(0).IsEmptyCell(5, 0));
    ASSERT_EQ(Book.Cache->NameList().size(), 1u);
    EXPECT_EQ(Book.Cache->NameList()[0].Name, "Total");
    EXPECT_EQ(Book.Cache->NameList()[0].Page, 1);
    EXPECT_EQ(Book.Cache->NameList()[0].Right, 1);
}

TEST(XlsReader, SharedFormulasFillOnlyTheirCells)
{
    Biff W;
    W.Bof();
    W.BoundSheet("S");
    W.Eof();
    W.StartSheet(0);
    // A formula that refers to the shared formula anchored at A1.
    const Bytes Exp{0x01, 0, 0, 0, 0};  // anchor A1
    const Bytes Shared{0x2C, 0, 0, 0x01, 0xC0, 0x1E, 2, 0, 0x05};
    W.Formula(0, 0, Exp, 20);
    // The shared range covers rows 0 to 3 of column 0. A3 has no formula record of its own and
    // stays empty.
    Bytes Shr{0, 0, 3, 0, 0, 0, 0, 0};
    Biff::W16(Shr, static_cast<unsigned>(Shared.size()));
    Shr.insert(Shr.end(), Shared.begin(), Shared.end());
    W.Rec(0x04BC, Shr);
    W.Formula(1, 0, Exp, 22);
    W.Formula(3, 0, Exp, 26);
    // Refers to an anchor at row 5, which has no shared formula, so the cell keeps 30.
    W.Formula(5, 0, Bytes{0x01, 5, 0, 0, 0}, 30);  // no such anchor: cached value
    // The unknown function makes the conversion fail. The cell keeps its cached 42 as a number,
    // and A8 below keeps its cached text "xy".
    W.Formula(6, 0, {0x24, 0, 0, 0, 0xC0, 0x24, 0, 0, 0, 0xC0, 0x1E, 2, 0, 0x42, 3, 102, 0}, 42);
    W.Formula(7, 0, {0x24, 0, 0, 0, 0xC0, 0x16, 0x1E, 1, 0, 0x42, 3, 1, 0}, 0, 15, "xy");
    W.Eof();
    FormulaBook Book(0);
    ASSERT_EQ(LoadRecords(Book, W.B), "");
    EXPECT_EQ(Book.FormulaOf("A1"), "=B1*2");
    EXPECT_EQ(Book.FormulaOf("A2"), "=B2*2");
    EXPECT_TRUE(Book.Page(0).IsEmptyCell(0, 2));
    EXPECT_EQ(Book.FormulaOf("A4"), "=B4*2");
    EXPECT_EQ(Book.FormulaOf("A6"), "");
    EXPECT_EQ(Book.Page(0).GetCellRec(0, 5).Value, 30);
    EXPECT_EQ(Book.Page(0).GetCellRec(0, 6).ValueType, vtNumber);
    EXPECT_EQ(Book.Page(0).GetCellRec(0, 6).Value, 42);
    EXPECT_EQ(Book.Page(0).GetCellRec(0, 7).ValueType, vtText);
    EXPECT_EQ(Book.Shown("A8"), "xy");
}

TEST(XlsReader, SharedStringsAcrossContinue)
{
    Biff W;
    W.Bof();
    W.BoundSheet("S");
    // "abcdef": three 8-bit characters, then three 16-bit ones in the CONTINUE; then "xyz".
    Bytes Sst;
    Biff::W32(Sst, 2);
    Biff::W32(Sst, 2);
    Sst.insert(Sst.end(), {6, 0, 0, 'a', 'b', 'c'});
    W.Rec(0x00FC, Sst);
    // The CONTINUE starts with an option byte of 1, so the rest of "abcdef" is 16-bit. Then comes
    // "xyz" with the rich-text flag, one formatting run and that run's 4 bytes. U+20AC is shown as
    // byte 0x80 in the engine's code page.
    W.Rec(0x003C, {1, 'd', 0, 'e', 0, 0xAC, 0x20, 3, 0, 0x08, 1, 0, 'x', 'y', 'z', 1, 2, 3, 4});
    W.Eof();
    W.StartSheet(0);
    for (int i = 0; i < 2; ++i) {
        Bytes L = Biff::CellHead(i, 0, 15);
        Biff::W32(L, static_cast<uint32_t>(i));
        W.Rec(0x00FD, L);
    }
    W.Eof();
    FormulaBook Book(0);
    ASSERT_EQ(LoadRecords(Book, W.B), "");
    EXPECT_EQ(Book.Shown("A1"), "abcde\x80");
    EXPECT_EQ(Book.Shown("A2"), "xyz");
}

// Builds an XF body: font, format and a type/protection word, then the alignment byte, three zero
// bytes, the border-style word, two colour words, the fill pattern in the top six bits of its
// word, and the pattern colours.
Bytes Xf(unsigned Font, unsigned Format, unsigned Align, unsigned Lines, unsigned C1, unsigned C2, unsigned Pattern,
         unsigned Colors)
{
    Bytes D;
    for (unsigned V : {Font, Format, 1u})
        Biff::W16(D, V);
    D.push_back(static_cast<uint8_t>(Align));
    D.push_back(0);
    D.push_back(0);
    D.push_back(0);
    for (unsigned V : {Lines, C1, C2, Pattern << 10, Colors})
        Biff::W16(D, V);
    return D;
}

TEST(XlsReader, FormatsFontsSizesAndMerges)
{
    // Fixes the pixel conversions of widths and heights at 96 dpi.
    SetSSScreenPixelsPerInchY(96);
    Biff W;
    W.Bof();
    for (int i = 0; i < 5; ++i) {
        Bytes F;
        // Heights run from 200 to 280 twips in steps of 20. Font 4 alone is italic, bold (700) and
        // coloured 10. XF font index 5 names this fifth font, which reads as "Font4" at 280 / 20 =
        // 14 points.
        for (unsigned V : {200u + 20u * i, i == 4 ? 2u : 0u, i == 4 ? 10u : 0x7FFFu, i == 4 ? 700u : 400u, 0u})
            Biff::W16(F, V);
        F.insert(F.end(), {0, 0, 0, 0});
        Biff::Str(F, "Font" + std::to_string(i), false);
        W.Rec(0x0031, F);
    }
    // The file's own format 200 ("0.00%") must map to the engine's format 10.
    W.Rec(0x041E, {200, 0, 5, 0, 0, '0', '.', '0', '0', '%'});
    W.Rec(0x041E, {201, 0, 1, 0, 0, '@'});  // the text format under a number of the file's own
    // Sixteen filler XFs make the cell styles below start at XF 16.
    for (int i = 0; i < 16; ++i)
        W.Rec(0x00E0, Xf(0, 0, 0x20, 0, 0, 0, 0, 0x20C0));
    // The alignment gives centred, wrapped, vertically centred text. The border nibbles give left
    // 1 (thin), right 5 (thick) and bottom 2 (medium). Palette indexes read 8 lower: 18 becomes
    // 10, 12 becomes 4 and 64 becomes 56.
    W.Rec(0x00E0, Xf(5, 200, 0x02 | 0x08 | 0x10, 0x2051, 18 | (12 << 7), 9, 1, 18 | (64 << 7)));  // XF 16
    // Border word 0xFFFF puts 15 in every border nibble. Built-in format 14 is kept, and pattern 3
    // reads as gray 75%.
    W.Rec(0x00E0, Xf(0, 14, 0x47, 0xFFFF, 0, 0, 3, 18 | (20 << 7)));                                 // XF 17
    // The text format defined by the file, 201, must map to the engine's 49.
    W.Rec(0x00E0, Xf(0, 201, 0x20, 0, 0, 0, 0, 0x20C0));                                            // XF 18
    W.BoundSheet("S");
    W.Eof();
    W.StartSheet(0);
    Bytes Dim;
    Biff::W32(Dim, 0);
    Biff::W32(Dim, 100000);
    Biff::W16(Dim, 0);
    Biff::W16(Dim, 70);
    Biff::W16(Dim, 0);
    W.Rec(0x0200, Dim);
    W.Rec(0x0055, {10, 0});
    W.Rec(0x0099, {0x8B, 0x0A});                       // 2699: 85 px
    W.Rec(0x007D, {1, 0, 2, 0, 0xCA, 0x0B, 15, 0, 0, 0, 0, 0});  // 3018: 82 px
    W.Rec(0x007D, {4, 0, 4, 0, 0, 4, 15, 0, 1, 0, 0, 0});
    W.Rec(0x007D, {250, 0, 0, 1, 0, 4, 15, 0, 0, 0, 0, 0}); // to column 256
    // 300 twips at 96 dpi is 300 / 1440 * 96 = 20 px.
    W.Rec(0x0208, {2, 0, 0, 0, 0, 1, 0x2C, 1, 0, 0, 0, 0, 0x60, 1, 0x0F, 0});  // 300 twips, hidden
    // The WINDOW2 option bits leave gridlines off.
    W.Rec(0x023E, {0xB4, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    W.Rec(0x0012, {1, 0});
    // The three numbers go to A1, B1 and C1 with XFs 16, 17 and 18.
    W.Number(0, 0, 1, 16);
    W.Number(0, 1, 2, 17);
    W.Number(0, 2, 4, 18);
    W.Number(70000 & 0xFFFF, 60, 3);  // beyond the capacity
    // Only the first range, rows 5 to 6 and columns 0 to 1, survives.
    W.Rec(0x00E5, {2, 0, 5, 0, 6, 0, 0, 0, 1, 0, 9, 0, 9, 0, 0, 1, 1, 1});  // second range beyond column 255
    W.Eof();
    FormulaBook Book(0);
    ASSERT_EQ(LoadRecords(Book, W.B), "");
    TsxSSDataStorage& S = Book.Page(0);
    EXPECT_EQ(S.ColCapacity() >= 50, true);
    EXPECT_EQ(S.GetCellRec(60, 70000 & 0xFFFF).Value, 3);
    const TsxSSStyleRecord* A = S.GetCellRec(0, 0).Style;
    ASSERT_TRUE(A && A->Font);
    EXPECT_EQ(A->Font->Name, "Font4");
    EXPECT_EQ(A->Font->Size, 14);
    EXPECT_EQ(A->Font->Style, sxfsBold | sxfsItalic);
    EXPECT_EQ(A->Font->Color, 2);
    EXPECT_EQ(A->Format, 10);
    EXPECT_EQ(A->HorzAlign, TsxHorzTextAlign::haCENTER);
    EXPECT_EQ(A->VertAlign, TsxVertTextAlign::vaCENTER);
    EXPECT_EQ(A->WordWrap, 1);
    EXPECT_EQ(A->Edges[eLeft].Style, TsxSSEdgeLineStyle::lsThin);
    EXPECT_EQ(A->Edges[eLeft].Color, 10);
    EXPECT_EQ(A->Edges[eRight].Style, TsxSSEdgeLineStyle::lsThick);
    EXPECT_EQ(A->Edges[eRight].Color, 4);
    EXPECT_EQ(A->Edges[eBottom].Style, TsxSSEdgeLineStyle::lsMedium);
    EXPECT_EQ(A->FillStyle, TsxSSFillStyle::fsSolid);
    EXPECT_EQ(A->Background, 10);
    EXPECT_EQ(A->Foreground, 56);
    EXPECT_EQ(A->Flags & sfLocked, 0);
    const TsxSSStyleRecord* B = S.GetCellRec(1, 0).Style;
    ASSERT_TRUE(B);
    EXPECT_EQ(B->FillStyle, TsxSSFillStyle::fsGray75);
    EXPECT_EQ(B->Foreground, 10);
    EXPECT_EQ(B->Background, 12);
    EXPECT_EQ(B->Edges[eLeft].Style, TsxSSEdgeLineStyle::lsDefault);  // 15 reads as none
    EXPECT_EQ(B->Format, 14);
    ASSERT_TRUE(S.GetCellRec(2, 0).Style);
    EXPECT_EQ(S.GetCellRec(2, 0).Style->Format, 49);
    EXPECT_EQ(S.Header(0).DefaultSize(), 85);
    EXPECT_EQ(S.Header(0).Size(1), 82);
    EXPECT_EQ(S.Header(0).Size(2), 82);
    EXPECT_FALSE(S.Header(0).Visible(4));
    EXPECT_EQ(S.Header(0).Size(255), 28);
    EXPECT_FALSE(S.Header(1).Visible(2));
    EXPECT_EQ(S.Header(1).GetEntry(2).Size, 20);
    EXPECT_FALSE(Book.Sheet(0).ShowGrid);
    EXPECT_TRUE(Book.Sheet(0).Protected);
    ASSERT_EQ(S.MergedCells().Count(), 1);
    EXPECT_EQ(S.MergedCells().GetMergedRect(0), Rect(0, 5, 1, 6));
}

TEST(XlsReader, ProgressInWholePercents)
{
    Biff W;
    W.Bof();
    W.BoundSheet("S");
    W.Eof();
    W.StartSheet(0);
    for (int i = 0; i < 500; ++i)
        W.Number(i, 0, i);
    W.Eof();
    FormulaBook Book(0);
    TsxExcelFileReader R(Book);
    std::vector<int> Seen;
    // Every progress report is recorded.
    R.OnProgress = [&](TObject*, uint8_t P) { Seen.push_back(P); };
    // Feeds the record stream directly, without a container.
    R.AssignRecords(W.B);
    R.OpenStream();
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen.back(), 100);
    // The values must rise strictly, except that the final 100 may repeat the report before it.
    for (size_t i = 1; i + 1 < Seen.size(); ++i)
        EXPECT_LT(Seen[i - 1], Seen[i]);
}

TEST(XlsReader, MalformedRecordsAreRefused)
{
    // Sheet puts Body inside a one-sheet book's sheet substream, and Globals puts it in the
    // globals.
    auto Sheet = [](const std::function<void(Biff&)>& Body) {
        Biff W;
        W.Bof();
        W.BoundSheet("S");
        W.Eof();
        W.StartSheet(0);
        Body(W);
        W.Eof();
        return W.B;
    };
    auto Globals = [](const std::function<void(Biff&)>& Body) {
        Biff W;
        W.Bof();
        Body(W);
        W.Eof();
        return W.B;
    };
    struct Case {
        const char* Name;
        Bytes Stream;
        const char* Message;
    };
    Bytes Cut = Sheet([](Biff& W) { W.Number(0, 0, 1); });
    // Dropping the last 10 bytes leaves a record whose declared length runs past the end.
    Cut.resize(Cut.size() - 10);
    // The count cases declare more items than the record holds: 9 merges in 8 bytes, 56 colours in
    // 4 bytes, 200 extern entries in 2 bytes. The length cases do the same with 200 label
    // characters, 500 token bytes and a 50-character name.
    const Case Cases[] = {
        {"record beyond the stream", Cut, "Record beyond the end of the stream"},
        {"encrypted", Globals([](Biff& W) { W.Rec(0x002F, {0, 0}); }), "Encrypted"},
        {"other version", Globals([](Biff& W) { W.Rec(0x0809, {0, 5, 5, 0}); }), "Unsupported file version"},
        {"short number", Sheet([](Biff& W) { W.Rec(0x0203, {0, 0, 0, 0, 15, 0, 1}); }), "Record too short"},
        {"short MULBLANK", Sheet([](Biff& W) { W.Rec(0x00BE, {0, 0, 0}); }), "Record too short"},
        {"MERGECELLS count", Sheet([](Biff& W) { W.Rec(0x00E5, {9, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }),
         "Record too short"},
        {"PALETTE count", Globals([](Biff& W) { W.Rec(0x0092, {56, 0, 1, 2, 3, 0}); }), "Record too short"},
        {"EXTERNSHEET count", Globals([](Biff& W) { W.Rec(0x0017, {200, 0, 0, 0}); }), "Record too short"},
        {"short XF", Globals([](Biff& W) { W.Rec(0x00E0, Bytes(10, 0)); }), "Record too short"},
        {"SST without CONTINUE", Globals([](Biff& W) { W.Rec(0x00FC, {1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 'a'}); }),
         "Reading SST record error"},
        {"SST index beyond", Sheet([](Biff& W) { W.Rec(0x00FD, {0, 0, 0, 0, 15, 0, 3, 0, 0, 0}); }),
         "Shared string index out of range"},
        {"label length", Sheet([](Biff& W) { W.Rec(0x0204, {0, 0, 0, 0, 15, 0, 200, 0, 0, 'a'}); }),
         "Record too short"},
        {"formula token size", Sheet([](Biff& W) {
             Bytes D = Biff::CellHead(0, 0, 15);
             D.resize(20, 0);
             Biff::W16(D, 500);
             W.Rec(0x0006, D);
         }),
         "Record too short"},
        {"name length", Globals([](Biff& W) { W.Rec(0x0018, {0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a'}); }),
         "Record too short"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        FormulaBook Book(0);
        const std::string M = LoadRecords(Book, C.Stream);
        // Each message must name the problem and contain "offset".
        EXPECT_NE(M.find(C.Message), std::string::npos) << M;
        EXPECT_NE(M.find("offset"), std::string::npos) << M;
    }
}

} // namespace
