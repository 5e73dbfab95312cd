// Workbook clipboard: the private block's bytes, pasting styles, formulas and merges, and refusing malformed blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "SSBookFixture.h"
#include "platform/Clipboard.h"
#include "platform/ScriptedDialogs.h"
#include "spreadsheet/control/sxSSClipboard.h"
#include "spreadsheet/data/sxSSErrors.h"

namespace pendrel {
namespace {

using namespace test;

// Installs a headless clipboard for the life of each test. Board is a non-owning pointer into the
// service handed to SetClipboardService, and Old keeps the previous service so the destructor can
// put it back for the tests that follow.
class SSClipboard : public ::testing::Test, public BookFixture {
protected:
    THeadlessClipboard* Board = nullptr;
    std::unique_ptr<IClipboardService> Old;
    SSClipboard()
    {
        auto B = std::make_unique<THeadlessClipboard>();
        Board = B.get();
        Old = SetClipboardService(std::move(B));
    }
    ~SSClipboard() override { SetClipboardService(std::move(Old)); }
    std::string Block() { return Board->GetFormat(SSClipboardMimeType); }
    // Flattens the sheet into one string so a whole state can be compared before and after a
    // paste. Each record becomes "col,row=edit text/format;" (format 0 when the record has no
    // style), followed by each merge as "mLeft,Top,Right,Bottom;". For example, a merge of D4:E4
    // reads "m3,3,4,3;".
    std::string State()
    {
        std::string R;
        TsxSSDataStorage& S = Sheet().Storage();
        S.ForEachRecord([&](int C, int Row, const TsxSSCellRec& Rec) {
            R += std::to_string(C) + "," + std::to_string(Row) + "=" + S.GetCellEditText(C, Row) + "/" +
                 std::to_string(Rec.Style ? Rec.Style->Format : 0) + ";";
        });
        for (const TRect& M : S.MergedCells().List())
            R += "m" + std::to_string(M.Left) + "," + std::to_string(M.Top) + "," + std::to_string(M.Right) + "," +
                 std::to_string(M.Bottom) + ";";
        return R;
    }
};

// Reads four bytes at offset At in host byte order. memcpy avoids an unaligned read, and the
// caller must keep At + 4 within the string.
uint32_t U32(const std::string& S, size_t At)
{
    uint32_t V;
    std::memcpy(&V, S.data() + At, 4);
    return V;
}

TEST_F(SSClipboard, CopyGivesTheTextAndTheBlock)
{
    Set("A1", "a");
    Set("B1", "b");
    Set("A2", "c");
    Set("B2", "d");
    Sheet().Copy({0, 0, 1, 1}, false);
    EXPECT_EQ(Board->GetText(), "a\tb\r\nc\td\r\n");
    EXPECT_EQ(Board->WriteCount, 1);
    const std::string B = Block();
    // 23 is the 20-byte head checked next plus the 3-byte tail, so even an empty body must reach
    // this size.
    ASSERT_GE(B.size(), 23u);
    EXPECT_EQ(B.substr(0, 20), std::string("\0\0\0\0\0\0\0\0\1\0\0\0\1\0\0\0\0\0\0\0", 20));
    EXPECT_EQ(B.substr(B.size() - 3), std::string("\r\n\0", 3));
    // Four entries A1, A2, B1, B2, each ending with its text.
    size_t At = 20;
    std::string Order;
    // Each entry is a 4-byte length followed by that many bytes. Its last bytes are a value-type
    // byte, a 4-byte text length (1 here) and the one character.
    for (int i = 0; i < 4; ++i) {
        const uint32_t L = U32(B, At);
        const std::string Rec = B.substr(At + 4, L);
        EXPECT_EQ(U32(Rec, L - 5), 1u);
        EXPECT_EQ(Rec[L - 6], '\0');  // value type text
        Order += Rec.back();
        At += 4 + L;
    }
    // "acbd" shows entries are written down each column first: A1, A2, then B1, B2.
    EXPECT_EQ(Order, "acbd");
    EXPECT_EQ(At, B.size() - 3);
    // The default record: Arial, 10 points, automatic colours.
    const std::string First = B.substr(24, U32(B, 20));
    EXPECT_EQ(First.substr(0, 11), std::string("\0\0\0\1\0\0\0\x38\0\x38\0", 11));
    // A 4-byte name length of 5 at offset 11, so the name occupies bytes 15 to 19.
    EXPECT_EQ(U32(First, 11), 5u);
    EXPECT_EQ(First.substr(15, 5), "Arial");
}

TEST_F(SSClipboard, PasteRestoresStylesValuesAndFormulas)
{
    Set("A1", "0.1");
    // The stored double differs from the entered text, so the paste must carry the value itself
    // rather than re-parse the text.
    Obj("A1")->SetValue(0.30000000000000004);
    {
        auto C = Obj("A2");
        C->SetCellText("=A1*2");
        C->CellStyle().SetStoredFormat(2);
        C->CellStyle().Borders().Left().SetStyle(TsxSSEdgeLineStyle::lsThick);
    }
    Set("A3", "text");
    Sheet().Copy({0, 0, 0, 2}, false);
    // A one-cell target takes the copied size, so A1:A3 lands in C5:C7, two columns right and four
    // rows down.
    Sheet().Paste({2, 4, 2, 4});
    Book.Recalc();
    EXPECT_EQ(Sheet().Storage().GetCellRec(2, 4).Value, 0.30000000000000004);
    EXPECT_EQ(Text("C5"), "0.3");
    EXPECT_EQ(Text("C6"), "=C5*2");
    EXPECT_EQ(Value("C6"), "0.6");
    EXPECT_EQ(Obj("C6")->CellStyle().StoredFormat(), 2);
    EXPECT_EQ(Obj("C6")->CellStyle().Borders().Left().Style(), TsxSSEdgeLineStyle::lsThick);
    // C6's left line is also B6's right line, so the thick edge shows from both cells.
    EXPECT_EQ(Obj("B6")->CellStyle().Borders().Right().Style(), TsxSSEdgeLineStyle::lsThick);
    EXPECT_EQ(Text("C7"), "text");
}

TEST_F(SSClipboard, PastedReferencesMoveOrBreak)
{
    Book.SetPageCount(2);
    Set("B1", "=A1");
    Set("B2", "=Sheet2!A1");
    Sheet().Copy({1, 0, 1, 1}, false);
    Sheet().Paste({2, 0, 2, 0});
    EXPECT_EQ(Text("C1"), "=B1");
    EXPECT_EQ(Text("C2"), "=Sheet2!B1");
    // Shifting B1's =A1 one column left would point before column A, so the reference breaks.
    Sheet().Paste({0, 0, 0, 0});
    EXPECT_EQ(Text("A1"), "#REF!");
}

TEST_F(SSClipboard, SharedStylesOnBothSidesOfAnEdgedCell)
{
    // Formats 3 and 4 repeat down the column; A3 has a bottom line, which A4 shares as its top line.
    const char* Texts[] = {"x", "5", "y", "z", "=A2+1", "w"};
    const int Formats[] = {3, 4, 3, 3, 4, 3};
    for (int r = 0; r < 6; ++r) {
        const std::string Cell = "A" + std::to_string(r + 1);
        Set(Cell, Texts[r]);
        Obj(Cell)->CellStyle().SetStoredFormat(Formats[r]);
    }
    Obj("A3")->CellStyle().Borders().Bottom().SetStyle(TsxSSEdgeLineStyle::lsThick);
    // Formulas already in the target are replaced.
    Set("C1", "=1+1");
    Set("C4", "=2");
    Sheet().Copy({0, 0, 0, 5}, false);
    // The 1x6 block lands in C1:C6. This overwrites the formulas in C1 and C4.
    Sheet().Paste({2, 0, 2, 0});
    Book.Recalc();
    for (int r = 0; r < 6; ++r) {
        const std::string From = "A" + std::to_string(r + 1), To = "C" + std::to_string(r + 1);
        EXPECT_EQ(Obj(To)->CellStyle().StoredFormat(), Formats[r]) << To;
        for (int e = 0; e < 4; ++e)
            EXPECT_EQ(Obj(To)->CellStyle().Borders().Edge(e).Style(), Obj(From)->CellStyle().Borders().Edge(e).Style())
                << To << " edge " << e;
    }
    EXPECT_EQ(Text("C1"), "x");
    EXPECT_EQ(Text("C4"), "z");
    // A2 moves to C2, whose 5 gives 6.
    EXPECT_EQ(Text("C5"), "=C2+1");
    EXPECT_EQ(Value("C5"), "6");
    // C4's top is shared with C3's bottom, so the thick line shows there. Nothing gives C5 a
    // bottom line, so C6's top stays default.
    EXPECT_EQ(Obj("C4")->CellStyle().Borders().Top().Style(), TsxSSEdgeLineStyle::lsThick);
    EXPECT_EQ(Obj("C6")->CellStyle().Borders().Top().Style(), TsxSSEdgeLineStyle::lsDefault);
    // The cells of one style share one record.
    EXPECT_EQ(Sheet().Storage().GetCellRec(2, 0).Style, Sheet().Storage().GetCellRec(2, 5).Style);
}

TEST_F(SSClipboard, MergesArePastedAndProtected)
{
    Set("A1", "m");
    Sheet().SetMergedState({0, 0, 1, 0}, true);
    Sheet().Copy({0, 0, 1, 1}, false);
    // The A1:B1 merge moves three columns and three rows, to D4:E4.
    Sheet().Paste({3, 3, 3, 3});
    EXPECT_NE(State().find("m3,3,4,3;"), std::string::npos) << State();
    EXPECT_EQ(Text("D4"), "m");
    // Over part of a merged range: a message, nothing pasted, not even the text.
    auto Dialogs = TScriptedDialogs::Install();
    Dialogs->AnswerShowMessage();
    const std::string Before = State();
    // The 2x2 block at E3 would cover E4, one half of the D4:E4 merge.
    Sheet().Paste({4, 2, 4, 2});
    EXPECT_EQ(State(), Before);
    ASSERT_EQ(Dialogs->Calls().size(), 1u);
    EXPECT_EQ(Dialogs->Calls()[0].Text, "Cannot change part of merged cells");
    // A merged range reaching outside the copied cells is clipped; what is left of one cell goes.
    Sheet().Copy({1, 0, 2, 1}, false);
    Sheet().Paste({6, 6, 6, 6});
    EXPECT_EQ(State().find("m6,"), std::string::npos) << State();
}

TEST_F(SSClipboard, PasteIsOneUndoStep)
{
    Set("A1", "x");
    Set("B1", "y");
    Sheet().SetMergedState({0, 0, 1, 0}, true);
    Sheet().Copy({0, 0, 1, 0}, false);
    Set("A5", "old");
    Book.History().Clear();
    // The paste writes text and a merge, but all of it must land in one history entry.
    Sheet().Paste({0, 4, 0, 4});
    EXPECT_EQ(Text("A5"), "x");
    ASSERT_EQ(Book.History().UndoList().Count(), 1);
    Book.History().Undo(1);
    EXPECT_EQ(Text("A5"), "old");
    // Only the source merge at A1:B1 remains after the undo.
    EXPECT_EQ(Sheet().Storage().MergedCells().Count(), 1);
}

TEST_F(SSClipboard, LockedTargetsAndTheEdgeRefuse)
{
    Set("A1", "x");
    Sheet().Copy({0, 0, 0, 1}, false);
    Set("C3", "locked");
    Obj("C4")->CellStyle().SetLocked(true);
    // The two-row block would cover C3:C4. The locked C4 stops the whole paste, so C3 keeps its
    // text.
    Sheet().Paste({2, 2, 2, 2});
    EXPECT_EQ(Text("C3"), "locked");
    // Row index 65535 is the last row, so the second copied row would fall off the sheet. The
    // paste throws and writes nothing there.
    EXPECT_THROW(Sheet().Paste({0, 65535, 0, 65535}), ESpreadSheetError);
    EXPECT_EQ(Text("A65536"), "");
}

TEST_F(SSClipboard, MalformedBlocksFallBackToTheText)
{
    Set("A1", "a");
    Set("A2", "=A1");
    Obj("A1")->CellStyle().SetStoredFormat(3);
    Sheet().Copy({0, 0, 0, 1}, false);
    const std::string Good = Block();
    // Offers a block with the text "T" beside it and pastes at F5. Text "T" in F5 means the block
    // was refused and the text was used instead.
    auto PasteBlock = [&](const std::string& Bytes) {
        Board->SetTextAndFormats("T", {{SSClipboardMimeType, Bytes}});
        Sheet().Paste({5, 4, 5, 4});
        return Text("F5");
    };
    // Cut at every byte: never pasted as a block.
    for (size_t n = 0; n + 1 < Good.size() - 1; ++n) {
        Sheet().ClearCells({5, 4, 5, 6}, true);
        ASSERT_EQ(PasteBlock(Good.substr(0, n)), "T") << n;
        // The one-line text fills only F5, so any value in F6 would have come from the block.
        EXPECT_EQ(Text("F6"), "") << n;
    }
    // Without the trailing 0 byte the block is whole.
    EXPECT_EQ(PasteBlock(Good.substr(0, Good.size() - 1)), "a");
    // Broken lengths and rectangles.
    auto Patched = [&](size_t At, uint32_t V) {
        std::string B = Good;
        std::memcpy(B.data() + At, &V, 4);
        return B;
    };
    EXPECT_EQ(PasteBlock(Patched(8, 300)), "T");           // Right past the sheet
    // 0xFFFFFFFF read as a signed value is -1.
    EXPECT_EQ(PasteBlock(Patched(0, 0xFFFFFFFF)), "T");    // negative Left
    EXPECT_EQ(PasteBlock(Patched(16, 0x10000000)), "T");   // merged count past the data
    EXPECT_EQ(PasteBlock(Patched(20, 0xFFFFFFF0)), "T");   // record length past the data
    // An enumeration out of range takes its default; a token list the book would not read refuses.
    std::string B = Good;
    B[24 + 2] = 77;  // horizontal alignment
    EXPECT_EQ(PasteBlock(B), "a");
    EXPECT_EQ(Obj("F5")->CellStyle().HorzTextAlign(), TsxHorzTextAlign::haGENERAL);
    // The offset of the second entry's length: the first entry's body starts at 24 and is
    // U32(Good, 20) bytes long.
    const size_t Second = 24 + U32(Good, 20);
    const uint32_t L2 = U32(Good, Second);
    B = Good;
    B[Second + 4 + L2 - 1] = static_cast<char>(0xEE);  // the last token byte
    EXPECT_EQ(PasteBlock(B), "T");
    // A refused block offered without any text changes nothing.
    Set("F5", "keep");
    // With no text to fall back on, a refused block must leave F5 unchanged.
    Board->SetFormatsOnly({{SSClipboardMimeType, Good.substr(0, Good.size() - 10)}});
    Sheet().Paste({5, 4, 5, 4});
    EXPECT_EQ(Text("F5"), "keep");
}

TEST(SSCellCursor, InstalledOnceAtStartWithTheOutlinedPlus)
{
    // A second start must not install the cursor again.
    SSProgramStart();
    SSProgramStart();
    const TCursorImage* C = FindCursor(crSSCellSelect);
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->HotX, 15);
    EXPECT_EQ(C->HotY, 15);
    // Column x is bit 31 - x of the row word. A clear mask bit means transparent ('.'), otherwise
    // the image bit chooses 'B' or 'W'.
    auto Pixel = [&](int x, int y) {
        const uint32_t Bit = 1u << (31 - x);
        return !(C->Mask[y] & Bit) ? '.' : (C->Image[y] & Bit) ? 'B' : 'W';
    };
    struct Row {
        int X, Y;
        char Want;
    } Rows[] = {{15, 15, 'W'}, {8, 15, 'W'}, {22, 15, 'W'}, {15, 8, 'W'}, {13, 22, 'W'},  // the plus
                {7, 15, 'B'},  {15, 7, 'B'},  {12, 9, 'B'},                              // outline
                {24, 16, 'B'}, {16, 24, 'B'},                                            // shadow
                {6, 15, '.'},  {0, 0, '.'},   {10, 10, '.'}, {31, 31, '.'}};
    for (const Row& R : Rows)
        EXPECT_EQ(Pixel(R.X, R.Y), R.Want) << R.X << "," << R.Y;
}

} // namespace
} // namespace pendrel
