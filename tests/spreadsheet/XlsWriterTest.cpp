// Tests of the XLS writer: exact records, the shared-string table, and books written and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/Cp1252.h"
#include "tests/spreadsheet/XlsTestUtil.h"

using namespace pendrel;
using namespace pendrel::test;

namespace {

// Compares the raw bit pattern, so checks are exact and tell apart values that == treats as equal,
// such as 0.0 and -0.0.
uint64_t Bits(double V)
{
    uint64_t B;
    std::memcpy(&B, &V, 8);
    return B;
}

// Goes through the container reader, so a refused file adds a failure and yields no records.
std::vector<BiffRecord> RecordsOf(const std::string& File) { return SplitRecords(ReadContainer(File)); }

// The records of one sheet (the substream after the globals' EOF).
std::vector<BiffRecord> SheetRecords(const std::vector<BiffRecord>& All, int Sheet)
{
    std::vector<BiffRecord> R;
    // Each 0x0809 record starts a substream, and the globals' one makes Stream 0. So sheet n's
    // records, from its own BOF through its EOF, are those seen while Stream is n + 1.
    int Stream = -1;
    for (const BiffRecord& B : All) {
        if (B.Code == 0x0809)
            ++Stream;
        if (Stream == Sheet + 1)
            R.push_back(B);
    }
    return R;
}

std::vector<uint16_t> Codes(const std::vector<BiffRecord>& R)
{
    std::vector<uint16_t> C;
    for (const auto& B : R)
        C.push_back(B.Code);
    return C;
}

const BiffRecord* Find(const std::vector<BiffRecord>& R, uint16_t Code, int Nth = 0)
{
    // Nth counts down on each match, so Nth = 0 returns the first record with Code and 4 the
    // fifth. The result is null when there are fewer.
    for (const auto& B : R)
        if (B.Code == Code && Nth-- == 0)
            return &B;
    return nullptr;
}

TEST(XlsWriter, EmptySheetAndGlobals)
{
    FormulaBook Book;
    const std::vector<BiffRecord> All = RecordsOf(SaveBook(Book));
    const std::vector<uint16_t> Sheet = Codes(SheetRecords(All, 0));
    EXPECT_EQ(Sheet, (std::vector<uint16_t>{0x0809, 0x020B, 0x0200, 0x023E, 0x000F, 0x0012, 0x0055, 0x0099, 0x000A}));
    const BiffRecord* Dim = Find(All, 0x0200);
    // An empty sheet writes an all-zero 0x0200 record.
    EXPECT_EQ(Dim->Data, std::vector<uint8_t>(14, 0));
    EXPECT_EQ(Le16(Find(All, 0x023E)->Data.data()), 0x06B6);
    std::vector<uint16_t> Globals;
    // The globals run from the first record through the first 0x000A.
    for (const auto& B : All) {
        Globals.push_back(B.Code);
        if (B.Code == 0x000A)
            break;
    }
    std::vector<uint16_t> Expected{0x0809, 0x013D, 0x003D, 0x0031, 0x0031, 0x0031, 0x0031, 0x041E, 0x041E};
    // Seventeen 0x00E0 records come before any the book adds, which is why StylesAndFonts expects
    // the first added style at index 17.
    Expected.insert(Expected.end(), 17, 0x00E0);
    Expected.push_back(0x0092);
    Expected.insert(Expected.end(), 6, 0x0293);
    Expected.insert(Expected.end(), {0x0085, 0x01AE, 0x0017, 0x0012, 0x000A});
    EXPECT_EQ(Globals, Expected);
    EXPECT_EQ(Find(All, 0x0012)->Data, (std::vector<uint8_t>{0, 0}));  // the workbook is never protected
    EXPECT_EQ(Find(All, 0x0293, 4)->Data, (std::vector<uint8_t>{0x00, 0x80, 0, 0xFF}));
    // The BOUNDSHEET names the sheet's BOF.
    const std::vector<uint8_t> Stream = ReadContainer(SaveBook(Book));
    // This reads a second save of the same book, so it relies on saving giving the same bytes each
    // time. The BOUNDSHEET's first 4 bytes are the stream offset of the sheet's BOF. At that
    // offset comes the code 0x0809, and 6 bytes on, past the 4-byte header and the version word,
    // comes the substream type 0x0010.
    const uint32_t At = Le32(Find(All, 0x0085)->Data.data());
    EXPECT_EQ(Le16(Stream.data() + At), 0x0809);
    EXPECT_EQ(Le16(Stream.data() + At + 6), 0x0010);
}

TEST(XlsWriter, CellRecords)
{
    FormulaBook Book;
    TsxSSDataStorage& S = Book.Page(0);
    const std::string T250(250, 'x'), T251(251, 'y');
    const struct {
        const char* Cell;
        std::string Text;
        uint16_t Code;
    } Cases[] = {
        {"A1", "12.5", 0x0203}, {"A2", "01234", 0x0204}, {"A3", "1e5", 0x0204}, {"A4", "1.50", 0x0204},
        {"A5", T250, 0x0204},   {"A6", T251, 0x00FD},    {"A7", T251, 0x00FD}, {"A8", "", 0x0201},
        {"A9", "-3", 0x0203},
    };
    // Texts that read as plain numbers become 0x0203. Texts with a leading zero, an exponent or a
    // trailing zero stay text as 0x0204 up to 250 characters, and from 251 characters become
    // 0x00FD. The empty A8 gives 0x0201.
    for (const auto& C : Cases)
        S.SetCellText(FormulaBook::ColOf(C.Cell), FormulaBook::RowOf(C.Cell), C.Text, false);
    {
        // Column 0, row 7 is A8, the empty cell, which gets a stored format so it carries a style.
        TsxSSCellStyle Styled(*Book.Styles, 0, 7, &S);
        Styled.SetStoredFormat(2);
    }
    {
        // B1 gets format 49 before its text is set, and the check below expects "12.5" in it to
        // stay text.
        TsxSSCellStyle Text(*Book.Styles, 1, 0, &S);
        Text.SetStoredFormat(49);
    }
    S.SetCellText(1, 0, "12.5", false);
    const std::vector<BiffRecord> Sheet = SheetRecords(RecordsOf(SaveBook(Book)), 0);
    std::map<std::pair<int, int>, const BiffRecord*> ByCell;
    // Record data starts with row then column, so the key is {column, row}, matching ColOf and
    // RowOf.
    for (const auto& B : Sheet)
        if (B.Code == 0x0203 || B.Code == 0x0204 || B.Code == 0x00FD || B.Code == 0x0201)
            ByCell[{Le16(B.Data.data() + 2), Le16(B.Data.data())}] = &B;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Cell);
        const BiffRecord* B = ByCell[{FormulaBook::ColOf(C.Cell), FormulaBook::RowOf(C.Cell)}];
        ASSERT_TRUE(B);
        EXPECT_EQ(B->Code, C.Code);
    }
    EXPECT_EQ(ByCell[std::make_pair(1, 0)]->Code, 0x0204);  // "12.5" in a text cell
    // Both long texts share string 0.
    EXPECT_EQ(Le32(ByCell[std::make_pair(0, 5)]->Data.data() + 6), 0u);
    // After row, column and XF, an 0x00FD record holds a 32-bit string index at offset 6. The two
    // identical 251-character texts share index 0.
    EXPECT_EQ(Le32(ByCell[std::make_pair(0, 6)]->Data.data() + 6), 0u);
    const std::vector<BiffRecord> All = RecordsOf(SaveBook(Book));
    const BiffRecord* Sst = Find(All, 0x00FC);
    ASSERT_TRUE(Sst);
    // The table counts 2 uses but only 1 unique string.
    EXPECT_EQ(Le32(Sst->Data.data()), 2u);
    EXPECT_EQ(Le32(Sst->Data.data() + 4), 1u);
    const BiffRecord* Dim = Find(Sheet, 0x0200);
    // Rows A1 to A9 give 9 at offset 4, and columns A and B give 2 at offset 10.
    EXPECT_EQ(Le32(Dim->Data.data() + 4), 9u);
    EXPECT_EQ(Le16(Dim->Data.data() + 10), 2u);
}

TEST(XlsWriter, StylesAndFonts)
{
    FormulaBook Book;
    TsxSSDataStorage& S = Book.Page(0);
    // Puts "v" in row 0 of column Col and hands F a style object for that cell.
    auto Style = [&](int Col, const std::function<void(TsxSSCellStyle&)>& F) {
        S.SetCellText(Col, 0, "v", false);
        TsxSSCellStyle St(*Book.Styles, Col, 0, &S);
        F(St);
    };
    Style(0, [](TsxSSCellStyle& St) { St.Font().SetFontColor(57); });
    Style(1, [](TsxSSCellStyle& St) { St.Font().SetFont("Tahoma", 12, 56, sxfsBold | sxfsItalic, 1); });
    Style(2, [](TsxSSCellStyle& St) { St.Brush().SetBrush(TsxSSFillStyle::fsSolid, 56, 10); });
    Style(3, [](TsxSSCellStyle& St) { St.Brush().SetBrush(TsxSSFillStyle::fsSolid, 10, 56); });
    Style(4, [](TsxSSCellStyle& St) { St.Brush().SetBrush(TsxSSFillStyle::fsGray50, 3, 4); });
    S.SetCellText(5, 0, "same as A", false);
    // Column 5 reuses A1's style record, so both cells must write the same XF index.
    S.SetCellStyle(5, 0, S.GetCellRec(0, 0).Style);
    const std::vector<BiffRecord> All = RecordsOf(SaveBook(Book));
    std::vector<const BiffRecord*> Xfs, Fonts;
    for (const auto& B : All) {
        if (B.Code == 0x00E0)
            Xfs.push_back(&B);
        if (B.Code == 0x0031)
            Fonts.push_back(&B);
    }
    std::map<int, int> XfOfCol;
    for (const auto& B : SheetRecords(All, 0))
        if (B.Code == 0x0204)
            XfOfCol[Le16(B.Data.data() + 2)] = Le16(B.Data.data() + 4);
    // Seventeen XF records precede the book's own, so A1's style, the first one added, gets index
    // 17.
    EXPECT_EQ(XfOfCol[0], 17);
    EXPECT_EQ(XfOfCol[5], 17);
    ASSERT_GE(Xfs.size(), 22u);
    EXPECT_EQ(Le16(Xfs[17]->Data.data()), 5);  // the first added font
    EXPECT_EQ(Le16(Fonts[4]->Data.data() + 4), 0x7FFF);
    const std::vector<uint8_t>& Tahoma = Fonts[5]->Data;
    // The Tahoma font record: height 240 is 12 points in twentieths, options 0x0003 for bold and
    // italic, colour 64 for book index 56, and weight 700.
    EXPECT_EQ(Le16(Tahoma.data()), 240);
    EXPECT_EQ(Le16(Tahoma.data() + 2), 0x0003);
    EXPECT_EQ(Le16(Tahoma.data() + 4), 64);
    EXPECT_EQ(Le16(Tahoma.data() + 6), 700);
    // The pattern is the top 6 bits of the 16-bit word at offset 16. The word at 18 packs two
    // 7-bit colour indices, low field then high field.
    const auto Fill = [&](int Col) {
        const uint8_t* X = Xfs[static_cast<size_t>(XfOfCol[Col])]->Data.data();
        return std::make_pair(Le16(X + 16) >> 10, Le16(X + 18));
    };
    EXPECT_EQ(Fill(2).first, 0);
    // 0x20C0 is 64 | (65 << 7).
    EXPECT_EQ(Fill(2).second, 0x20C0);
    EXPECT_EQ(Fill(3).first, 1);
    // Book colours appear 8 higher in the file: 10 becomes 18 and 56 becomes 64.
    EXPECT_EQ(Fill(3).second, 18 | (64 << 7));
    EXPECT_EQ(Fill(4).first, 2);
    // For this pattern the 4 lands in the low field and the 3 in the high one, giving 12 | (11 <<
    // 7).
    EXPECT_EQ(Fill(4).second, (4 + 8) | ((3 + 8) << 7));
}

TEST(XlsWriter, SheetCaptionsAndWindows)
{
    // The book starts with no sheets and gets two, so sheet 1 is "Data".
    FormulaBook Book(0);
    Book.AddPage("A");
    Book.AddPage("Data");
    Book.Sheet(1).ShowGrid = false;
    const std::vector<BiffRecord> All = RecordsOf(SaveBook(Book));
    // The record grows by 2 bytes per name character, 10 for "A" and 16 for "Data", unlike the
    // 8-bit names of Biff::BoundSheet.
    EXPECT_EQ(Find(All, 0x0085, 0)->Data.size(), 10u);
    EXPECT_EQ(Find(All, 0x0085, 1)->Data.size(), 16u);
    // Hiding the grid clears bit 0x0002 of the first word of the second sheet's 0x023E record.
    EXPECT_EQ(Le16(Find(SheetRecords(All, 1), 0x023E)->Data.data()), 0x00B6 & ~0x0002);
    const BiffRecord* Tab = Find(All, 0x013D);
    EXPECT_EQ(Tab->Data, (std::vector<uint8_t>{1, 0, 2, 0}));
    // A count of 2, followed by two 6-byte entries ending in 0,0 and 1,1.
    EXPECT_EQ(Find(All, 0x0017)->Data, (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}));
}

TEST(XlsWriter, StringTableBlocks)
{
    TSSTStringTable T;
    EXPECT_EQ(T.GetSize(), 0u);
    // The first string added gets index 0.
    EXPECT_EQ(T.AddString(std::string(5000, 'a')), 0u);
    TMemoryStream M;
    // 100 is taken as the stream offset where the table starts; the third record adds it to the
    // string's position inside the table.
    T.WriteToStream(M, 100);
    const std::vector<BiffRecord> R =
        SplitRecords(std::vector<uint8_t>(M.DataString().begin(), M.DataString().begin() + M.Position()));
    ASSERT_EQ(R.size(), 3u);
    EXPECT_EQ(R[0].Code, 0x00FC);
    // The first record holds 8 count bytes, a 3-byte string head and 8180 characters. The
    // remaining 1820 characters (8180 + 1820 = 5000) follow in a continuation record that starts
    // with the byte 1.
    EXPECT_EQ(R[0].Data.size(), 8u + 3 + 8180);
    EXPECT_EQ(R[1].Code, 0x003C);
    EXPECT_EQ(R[1].Data.size(), 1u + 1820);
    EXPECT_EQ(R[1].Data[0], 1);
    EXPECT_EQ(R[2].Code, 0x00FF);
    EXPECT_EQ(Le16(R[2].Data.data()), 8);
    // The string begins 100 + 4 (record header) + 8 (counts) bytes into the stream. The word 8 at
    // offset 0 is the bucket size.
    EXPECT_EQ(Le32(R[2].Data.data() + 2), 100u + 4 + 8);
    // GetSize must predict exactly the bytes that WriteToStream writes.
    EXPECT_EQ(T.GetSize(), static_cast<size_t>(M.Position()));
    // Buckets by the count of strings.
    const std::pair<int, std::pair<int, int>> Buckets[] = {{9, {1, 16}}, {17, {2, 16}}, {100, {4, 32}}, {1000, {11, 96}}};
    // Each pair gives a string count, then the expected bucket count and strings per bucket. For
    // example, 100 strings at 32 per bucket need 4 buckets, and 1000 at 96 need 11. The record is
    // 8 bytes per bucket plus the 2-byte bucket size.
    for (auto [Count, Expect] : Buckets) {
        TSSTStringTable B;
        // The numeric suffix makes every string distinct, so no two share an entry.
        for (int i = 0; i < Count; ++i)
            B.AddString(std::string(260, 'a') + std::to_string(i));
        TMemoryStream O;
        B.WriteToStream(O, 0);
        const auto Rs = SplitRecords(std::vector<uint8_t>(O.DataString().begin(), O.DataString().begin() + O.Position()));
        EXPECT_EQ(Rs.back().Data.size(), 8u * Expect.first + 2) << Count;
        EXPECT_EQ(Le16(Rs.back().Data.data()), Expect.second) << Count;
    }
}

// What is written is read back: values bit for bit, formulas, styles, sizes, merges, names, protection.
TEST(XlsWriter, RoundTrip)
{
    // Runs at two screen densities, so header sizes must come back unchanged at both. The global
    // density is reset to 96 after the loop.
    for (int Dpi : {96, 120}) {
        SCOPED_TRACE(Dpi);
        SetSSScreenPixelsPerInchY(Dpi);
        FormulaBook Book(0);
        Book.AddPage("First");
        Book.AddPage(Utf8ToCp1252("Größe €"));
        TsxSSDataStorage& S = Book.Page(0);
        S.SetCellValue(0, 0, 0.1 + 0.2);
        S.SetCellValue(0, 1, -1e300);
        S.SetCellText(0, 2, "=A1*2");
        S.SetCellText(0, 3, "=\"x\"&\"y\"");
        S.SetCellText(0, 4, Utf8ToCp1252("='Größe €'!B2+1"));
        S.SetCellText(0, 5, "a \"quoted\" text");
        S.SetCellText(0, 6, std::string(300, 'L'), false);
        S.SetCellText(0, 7, "=SUM(Area)");
        S.SetCellText(0, 8, "=1/0");
        S.SetCellText(0, 9, "=A1>0");
        Book.Page(1).SetCellValue(1, 1, 41);
        // "Gone" is added and then deleted; a record for it may still be in the first save, and it
        // is dropped before the final comparison.
        Book.Cache->AddName("Gone", 0, Rect(0, 0, 0, 0), true);
        Book.Cache->AddName("Area", 1, Rect(1, 1, 2, 3), true);
        Book.Cache->DeleteName("Gone");
        S.SetCellText(0, 7, "=SUM(Area)");
        S.Header(0).SetDefaultSize(85);
        S.Header(0).SetSize(2, 101);
        S.Header(0).SetVisible(3, false);
        S.Header(1).SetSize(4, 30);
        S.Header(1).SetVisible(5, false);
        S.SetMergedState(Rect(3, 3, 4, 5), true);
        {
            TsxSSCellStyle St(*Book.Styles, 1, 0, &S);
            St.BeginUpdate();
            St.Font().SetFont("Courier New", 14, 2, sxfsBold | sxfsUnderline, 1);
            St.Brush().SetBrush(TsxSSFillStyle::fsGray25, 5, 6);
            St.Borders().Left().SetEdge(TsxSSEdgeLineStyle::lsDashed, 3);
            St.SetHorzTextAlign(TsxHorzTextAlign::haRIGHT);
            St.SetVertTextAlign(TsxVertTextAlign::vaTOP);
            St.SetWordBreak(true);
            St.SetStoredFormat(10);
            St.EndUpdate();
        }
        S.SetCellValue(1, 0, 0.25);
        Book.Sheet(1).Protected = true;
        Book.Sheet(1).ShowGrid = false;
        Book.Pal[3] = RGB(1, 2, 3);

        // The book is saved, loaded into a fresh book and recalculated before any shown value is
        // checked.
        const std::string File = SaveBook(Book);
        FormulaBook Back(0);
        ASSERT_EQ(LoadBook(Back, File), "");
        Back.Cache->RecalcAll();
        ASSERT_EQ(Back.PageCount(), 2);
        EXPECT_EQ(Back.Captions[1], Utf8ToCp1252("Größe €"));
        TsxSSDataStorage& B = Back.Page(0);
        EXPECT_EQ(Bits(B.GetCellRec(0, 0).Value), Bits(0.1 + 0.2));
        EXPECT_EQ(Bits(B.GetCellRec(0, 1).Value), Bits(-1e300));
        EXPECT_EQ(Back.FormulaOf("A3"), "=A1*2");
        EXPECT_EQ(Back.FormulaOf("A4"), "=\"x\"&\"y\"");
        EXPECT_EQ(Back.Shown("A4"), "xy");
        EXPECT_EQ(Back.FormulaOf("A5"), Utf8ToCp1252("='Größe €'!B2+1"));
        // B2 on the second sheet holds 41, so 42 shows that the cross-sheet reference resolves
        // after loading.
        EXPECT_EQ(Back.Shown("A5"), "42");
        EXPECT_EQ(Back.Shown("A6"), "a \"quoted\" text");
        EXPECT_EQ(Back.Shown("A7"), std::string(300, 'L'));
        EXPECT_EQ(Back.FormulaOf("A8"), "=SUM(Area)");
        EXPECT_EQ(Back.Shown("A8"), "41");
        EXPECT_EQ(Back.FormulaOf("A9"), "=1/0");
        EXPECT_EQ(Back.FormulaOf("A10"), "=A1>0");
        // Header(0) holds columns and Header(1) holds rows.
        EXPECT_EQ(B.Header(0).DefaultSize(), 85);
        EXPECT_EQ(B.Header(0).Size(2), 101);
        EXPECT_FALSE(B.Header(0).Visible(3));
        EXPECT_EQ(B.Header(1).Size(4), 30);
        EXPECT_FALSE(B.Header(1).Visible(5));
        ASSERT_EQ(B.MergedCells().Count(), 1);
        EXPECT_EQ(B.MergedCells().GetMergedRect(0), Rect(3, 3, 4, 5));
        // Compares the read style of B1 field by field with the one that was set.
        const TsxSSStyleRecord* Want = S.GetCellRec(1, 0).Style;
        const TsxSSStyleRecord* Got = B.GetCellRec(1, 0).Style;
        ASSERT_TRUE(Want && Got && Got->Font);
        EXPECT_TRUE(Want->Font->SameFont(*Got->Font));
        EXPECT_EQ(Got->FillStyle, Want->FillStyle);
        EXPECT_EQ(Got->Foreground, Want->Foreground);
        EXPECT_EQ(Got->Background, Want->Background);
        EXPECT_EQ(Got->Edges[eLeft], Want->Edges[eLeft]);
        EXPECT_EQ(Got->HorzAlign, Want->HorzAlign);
        EXPECT_EQ(Got->VertAlign, Want->VertAlign);
        EXPECT_EQ(Got->WordWrap, Want->WordWrap);
        EXPECT_EQ(Got->Format, 10);
        EXPECT_TRUE(Back.Sheet(1).Protected);
        EXPECT_FALSE(Back.Sheet(0).Protected);
        EXPECT_FALSE(Back.Sheet(1).ShowGrid);
        EXPECT_EQ(Back.Pal[3], RGB(1, 2, 3));
        // Writing again gives the same records, but for the deleted name, which is not read.
        std::vector<BiffRecord> First = RecordsOf(File), Again = RecordsOf(SaveBook(Back));
        // Drops from the first save any 0x0018 record whose byte 15 is 'G', the deleted name.
        std::erase_if(First, [](const BiffRecord& R) { return R.Code == 0x0018 && R.Data[15] == 'G'; });
        ASSERT_EQ(First.size(), Again.size());
        for (size_t i = 0; i < First.size(); ++i) {
            EXPECT_EQ(First[i].Code, Again[i].Code) << i;
            // For 0x0085, 0x00FF and 0x0006 only the codes must match; their data may differ
            // between the two saves.
            if (First[i].Code != 0x0085 && First[i].Code != 0x00FF && First[i].Code != 0x0006)
                EXPECT_TRUE(First[i].Data == Again[i].Data) << i << " " << std::hex << First[i].Code;
        }
    }
    // Restores the global density for later tests.
    SetSSScreenPixelsPerInchY(96);
}

// Fields that once overflowed: many sheets, many merges, many long texts, wide names.
TEST(XlsWriter, LargeContentsReadBack)
{
    FormulaBook Book(0);
    for (int i = 0; i < 300; ++i)
        Book.AddPage("S" + std::to_string(i));
    TsxSSDataStorage& S = Book.Page(0);
    // 2000 merges of two cells each, 100 per row pair: columns 0 to 198 in steps of 2 and rows 0
    // to 39.
    for (int i = 0; i < 2000; ++i)
        S.SetMergedState(Rect(i % 100 * 2, i / 100 * 2, i % 100 * 2, i / 100 * 2 + 1), true);
    // 70000 distinct texts of over 250 characters fill sheet 1's 65536 rows and spill onto sheet
    // 2. For i = 69999: sheet 2, row 69999 - 65536 = 4463, which is A4464.
    for (int i = 0; i < 70000; ++i)
        Book.Page(1 + i / 65536).SetCellText(0, i % 65536, std::string(251, 'a' + i % 26) + std::to_string(i), false);
    // A non-ASCII name on the last sheet, index 299.
    Book.Cache->AddName(Utf8ToCp1252("Größe€"), 299, Rect(0, 0, 1, 1), true);
    const std::string File = SaveBook(Book);
    FormulaBook Back(0);
    ASSERT_EQ(LoadBook(Back, File), "");
    ASSERT_EQ(Back.PageCount(), 300);
    EXPECT_EQ(Back.Captions[299], "S299");
    EXPECT_EQ(Back.Page(0).MergedCells().Count(), 2000);
    EXPECT_EQ(Back.Shown("A4464", 2), std::string(251, 'a' + 69999 % 26) + "69999");
    ASSERT_EQ(Back.Cache->NameList().size(), 1u);
    EXPECT_EQ(Back.Cache->NameList()[0].Name, Utf8ToCp1252("Größe€"));
    EXPECT_EQ(Back.Cache->NameList()[0].Page, 299);
}

} // namespace

namespace {

std::string ReadFixture(const std::string& Name)
{
    TMemoryStream M;
    // Reads the fixture's raw bytes from the source tree.
    M.LoadFromFile(std::string(PENDREL_SOURCE_DIR) + "/tests/fixtures/xls/" + Name);
    return M.DataString();
}

// Files of other writers, read, saved and read again: every value, formula, style field, merge and size holds.
TEST(XlsWriter, FixturesRoundTrip)
{
    for (const char* Name : {"xlwt_basic.xls", "libreoffice_basic.xls", "sheetjs_basic.xls"}) {
        SCOPED_TRACE(Name);
        FormulaBook First(0), Second(0);
        // First is loaded from the fixture, saved, and read back into Second; each cell of First
        // must then match Second.
        ASSERT_EQ(LoadBook(First, ReadFixture(Name)), "");
        ASSERT_EQ(LoadBook(Second, SaveBook(First)), "");
        ASSERT_EQ(First.PageCount(), Second.PageCount());
        int Formulas = 0;
        for (int p = 0; p < First.PageCount(); ++p) {
            TsxSSDataStorage &A = First.Page(p), &B = Second.Page(p);
            EXPECT_EQ(First.Captions[p], Second.Captions[p]);
            EXPECT_EQ(A.RecordCount(), B.RecordCount());
            // Visits every record of First and checks the cell at the same place in Second.
            A.ForEachRecord([&](int Col, int Row, const TsxSSCellRec& R) {
                SCOPED_TRACE(std::to_string(p) + ":" + std::to_string(Col) + "," + std::to_string(Row));
                const TsxSSCellRec S = B.GetCellRec(Col, Row);
                EXPECT_EQ(R.ValueType, S.ValueType);
                if (R.ValueType == vtFormula) {
                    ++Formulas;
                    EXPECT_EQ(First.Cache->FormulaText(R.FormulaHandle()), Second.Cache->FormulaText(S.FormulaHandle()));
                } else {
                    EXPECT_EQ(R.Text, S.Text);
                    EXPECT_EQ(Bits(R.Value), Bits(S.Value));
                }
                ASSERT_TRUE(R.Style && S.Style);
                // The font pointer, reference count and slot of X are copied from Y, so
                // SameContent judges only the remaining fields; the fonts themselves are compared
                // by SameFont just above.
                TsxSSStyleRecord X = *R.Style, Y = *S.Style;
                ASSERT_TRUE(X.Font && Y.Font);
                EXPECT_TRUE(X.Font->SameFont(*Y.Font));
                X.Font = Y.Font;
                X.RefCount = Y.RefCount;
                X.Slot = Y.Slot;
                EXPECT_TRUE(X.SameContent(Y));
            });
            EXPECT_EQ(A.MergedCells().List(), B.MergedCells().List());
            // No default row height is written: rows compare where the file gave them a size.
            EXPECT_EQ(A.Header(0).DefaultSize(), B.Header(0).DefaultSize());
            // Compares at most 255 columns (Kind 0) and 65535 rows (Kind 1).
            for (int Kind = 0; Kind < 2; ++Kind)
                for (int i = 0; i < std::min(A.Header(Kind).Count(), Kind ? 65535 : 255); ++i) {
                    const TsxSSHeaderEntry E = A.Header(Kind).GetEntry(i), F = B.Header(Kind).GetEntry(i);
                    // Rows at the default size and not hidden are skipped, since the file does not
                    // carry their size.
                    if (Kind == 1 && (E.Flags & hfDefaultSize) && !(E.Flags & hfHidden))
                        continue;
                    EXPECT_EQ(E.Size, F.Size) << Kind << " " << i;
                    EXPECT_EQ(E.Flags & hfHidden, F.Flags & hfHidden) << Kind << " " << i;
                }
        }
        // The sheetjs fixture is exempt from the formula count.
        if (std::string(Name) != "sheetjs_basic.xls")
            EXPECT_GT(Formulas, 2);
    }
}

} // namespace
