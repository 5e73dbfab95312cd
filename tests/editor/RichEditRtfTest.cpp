// Tests of the rich editor with the RTF converters: save and load give the same model; plain text falls back.
#include "editor/convert/EasyRtfImport.h"
#include "editor/convert/EasyConverters.h"
#include "editor/rich/EasyRichEdit.h"

#include <gtest/gtest.h>

#include "platform/Clipboard.h"
#include "platform/EditorHost.h"

using namespace pendrel;

namespace {

// Text, and per character the fields of its format (colours as RGB), and per line the paragraph's fields.
std::vector<std::string> Model(TCustomEasyRichEdit& E)
{
    // Builds one string per line: the raw text, then for each character its colour, size, style
    // bits and font name, then the paragraph's alignment, left indent and numbering if the line
    // has a paragraph.
    std::vector<std::string> out;
    TCustomEasyRichEditSource& s = E.RichSource();
    for (int y = 0; y < s.LineCount(); ++y) {
        const std::string text = s.GetRawText(y);
        std::string line = text + " |";
        for (int x = 0; x < static_cast<int>(text.size()); ++x) {
            // FontEntry gives null for a character without its own format entry; the editor's
            // default attributes are then used.
            const TEasyEditorAttributes* a = E.FontEntry(s.StyleAt(x, y));
            const TCustomEasyEditorAttributes& f = a ? static_cast<const TCustomEasyEditorAttributes&>(*a)
                                                     : static_cast<const TCustomEasyEditorAttributes&>(
                                                           TEasyEditorAttributes(&E));
            line += std::to_string(ColorToRGB(f.Color())) + "/" + std::to_string(f.Size()) + "/" +
                    std::to_string(f.Style().Bits()) + "/" + f.Name() + " ";
        }
        const TEasyParagraph* p = E.GetLineParagraph(y);
        if (p)
            line += "| al" + std::to_string(p->Alignment()) + " li" + std::to_string(p->LeftIndent()) + " n" +
                    std::to_string(p->Numbering());
        out.push_back(line);
    }
    // Trailing lines with no text and no paragraph are dropped, so an extra empty line after a
    // load does not break the comparison.
    while (!out.empty() && out.back() == " |")
        out.pop_back();
    return out;
}

// The end column is exclusive: on "Plain bold red big", (6,0)-(14,0) selects "bold red".
void Select(TCustomEasyRichEdit& E, int X1, int Y1, int X2, int Y2)
{
    E.SelectBlock({X1, Y1, X2, Y2}, TEasyBlockMode::bmStream);
}

} // namespace

TEST(RichEditRtf, SaveThenLoadGivesTheSameModel)
{
    THeadlessHost host{640, 480};
    TEasyRichEdit a;
    a.SetHost(&host);
    TStringList lines;
    lines.Add("Plain bold red big");
    lines.Add("centred line");
    lines.Add("numbered");
    a.SetLines(lines);
    // Columns 6 to 9 are "bold", 11 to 13 are "red" and 15 to 17 are "big".
    Select(a, 6, 0, 10, 0);
    a.GetCurrentAttributes().SetStyle({fsBold});
    Select(a, 11, 0, 14, 0);
    a.GetCurrentAttributes().SetColor(0x0000FF);
    Select(a, 15, 0, 18, 0);
    a.GetCurrentAttributes().SetSize(16);
    a.Unselect();
    a.SetCaretPos({0, 1});
    a.GetCurrentParagraph().SetAlignment(paCenter);
    a.SetCaretPos({0, 2});
    a.GetCurrentParagraph().SetNumbering(pnNumbers);

    TMemoryStream m;
    a.SaveToStream(m, false);
    m.SetPosition(0);
    const std::string rtf = m.ReadRest();
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    // Rewound again because ReadRest consumed the stream.
    m.SetPosition(0);

    THeadlessHost host2{640, 480};
    TEasyRichEdit b;
    b.SetHost(&host2);
    b.ImportFromStream(m, false, TEasyImporterClass::Of<TEasyRtfImporter>("TEasyRtfImporter"));
    EXPECT_EQ(Model(b), Model(a)) << rtf;
    // A full load leaves no undo history and an unmodified text.
    EXPECT_FALSE(b.RichSource().CanUndo());
    EXPECT_FALSE(b.RichSource().Modified);

    // AssignText from another rich editor keeps the formats; from a plain editor it takes the text.
    TEasyRichEdit c;
    // false takes the whole text and true takes only the selection.
    c.AssignText(a, false);
    EXPECT_EQ(Model(c), Model(a));
    Select(a, 6, 0, 14, 0);
    c.AssignText(a, true);
    ASSERT_GE(c.RichSource().LineCount(), 1);
    EXPECT_EQ(c.RichSource().GetRawText(0), "bold red");
    EXPECT_TRUE(c.FontEntry(c.RichSource().StyleAt(0, 0))->Style().Contains(fsBold));
    TEasyEdit plain;
    plain.Lines().SetText("plain one\nplain two");
    c.AssignText(plain, false);
    EXPECT_EQ(c.RichSource().GetRawText(1), "plain two");
}

// A stream that is not RTF is loaded as plain text split at CR LF; the control character \x01
// turns into '?', and no objects are created.
TEST(RichEditRtf, PlainTextFallsBackToPlainLoading)
{
    TEasyRichEdit e;
    TMemoryStream m;
    m.WriteString("just text\r\nsecond\x01 line");
    m.SetPosition(0);
    e.ImportFromStream(m, false, TEasyImporterClass::Of<TEasyRtfImporter>("TEasyRtfImporter"));
    ASSERT_EQ(e.RichSource().LineCount(), 2);
    EXPECT_EQ(e.RichSource().GetRawText(0), "just text");
    EXPECT_EQ(e.RichSource().GetRawText(1), "second? line");
    EXPECT_EQ(e.RichSource().Objects().Count(), 0);
}

namespace {

// Two rich editors over a headless clipboard; "a" holds "one bold red" with "bold" bold and
// "red" red, a centred second line "two".
class RichRtfClipboard : public ::testing::Test {
public:
    // Installs a headless clipboard and keeps the previous service for TearDown; Board stays
    // usable because the service owns the board. The undo and redo lists are cleared at the end,
    // so each test sees only its own steps.
    void SetUp() override
    {
        auto board = std::make_unique<THeadlessClipboard>();
        Board = board.get();
        FPrevious = SetClipboardService(std::move(board));
        A.SetHost(&HostA);
        B.SetHost(&HostB);
        TStringList lines;
        lines.Add("one bold red");
        lines.Add("two");
        A.SetLines(lines);
        Select(A, 4, 0, 8, 0);
        A.GetCurrentAttributes().SetStyle({fsBold});
        Select(A, 9, 0, 12, 0);
        A.GetCurrentAttributes().SetColor(0x0000FF);
        A.Unselect();
        A.SetCaretPos({0, 1});
        A.GetCurrentParagraph().SetAlignment(paCenter);
        A.RichSource().UndoList().Clear();
        A.RichSource().RedoList().Clear();
    }
    void TearDown() override { SetClipboardService(std::move(FPrevious)); }

    THeadlessClipboard* Board = nullptr;
    THeadlessHost HostA{640, 480};
    THeadlessHost HostB{640, 480};
    TEasyRichEdit A;
    TEasyRichEdit B;

private:
    std::unique_ptr<IClipboardService> FPrevious;
};

// The format of one character as text, for comparing two editors.
std::string FormatAt(TCustomEasyRichEdit& E, int X, int Y)
{
    const TEasyEditorAttributes* a = E.FontEntry(E.RichSource().StyleAt(X, Y));
    if (!a)
        return "editor font";
    return std::to_string(ColorToRGB(a->Color())) + "/" + std::to_string(a->Size()) + "/" +
           std::to_string(a->Style().Bits()) + "/" + a->Name();
}

} // namespace

TEST_F(RichRtfClipboard, CopyCarriesTextAndRtfAndPasteKeepsTheFormats)
{
    Select(A, 0, 0, 3, 1);
    A.CopyToClipboard();
    EXPECT_EQ(Board->GetText(), "one bold red\r\ntwo");
    ASSERT_TRUE(Board->HasRtf());
    EXPECT_EQ(Board->GetRtf().rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(Board->GetRtf().find('\0'), std::string::npos);
    uint8_t mode = 0;
    // The clipboard marks the content as copied by this program.
    EXPECT_TRUE(Board->IsOwnText(mode));

    B.PasteFromClipboard();
    EXPECT_EQ(Model(B), Model(A));
    // One paste, one undo step.
    B.RichSource().Undo();
    // After one undo the paste must be gone entirely; if more than one line remains, the "more"
    // branch makes the check fail.
    EXPECT_EQ(B.RichSource().LineCount() <= 1 ? B.RichSource().GetRawText(0) : "more", "");
}

TEST_F(RichRtfClipboard, PasteOfAnotherProgramsRtfReplacesTheSelection)
{
    TStringList lines;
    lines.Add("keep XX end");
    B.SetLines(lines);
    B.RichSource().UndoList().Clear();
    const std::string before = Model(B).at(0);
    // "application/rtf" is taken as RTF, and the RTF wins over the plain text "ignored".
    Board->SetTextAndFormats("ignored", {{"application/rtf", "{\\rtf1\\ansi {\\b bold}}"}});
    Select(B, 5, 0, 7, 0);
    B.PasteFromClipboard();
    ASSERT_EQ(B.RichSource().GetRawText(0), "keep bold end");
    const TEasyEditorAttributes* f = B.FontEntry(B.RichSource().StyleAt(5, 0));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Style().Contains(fsBold));
    B.RichSource().Undo();
    // Undo restores the replaced "XX" together with its original format.
    EXPECT_EQ(Model(B).at(0), before);
}

// In each case no RTF is applied: a plain-text editor and a payload without the RTF header both
// take the text, a read-only editor pastes nothing, and no font entry is ever created.
TEST_F(RichRtfClipboard, PlainTextPathsWhereRtfDoesNotApply)
{
    struct Case {
        const char* Name;
        bool PlainText;
        bool ReadOnly;
        const char* Rtf;
        const char* Expect;
    } const cases[] = {
        {"plain-text editor", true, false, "{\\rtf1 {\\b rich}}", "[text]"},
        {"not RTF at all", false, false, "hello", "[text]"},
        {"read-only", false, true, "{\\rtf1 {\\b rich}}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEasyRichEdit e;
        e.SetHost(&HostB);
        e.PlainText = c.PlainText;
        e.RichSource().SetReadOnly(c.ReadOnly);
        Board->SetTextAndFormats("[text]", {{"text/rtf", c.Rtf}});
        e.PasteFromClipboard();
        EXPECT_EQ(e.RichSource().LineCount() ? e.RichSource().GetRawText(0) : std::string(), c.Expect);
        EXPECT_EQ(e.RichSource().Fonts().Count(), 0);
    }
    // A plain-text editor copies text only.
    A.PlainText = true;
    Select(A, 0, 0, 3, 0);
    A.CopyToClipboard();
    EXPECT_EQ(Board->GetText(), "one");
    EXPECT_FALSE(Board->HasRtf());
}

TEST_F(RichRtfClipboard, DragWithinKeepsTheFormatInOneUndoStep)
{
    const std::vector<std::string> before = Model(A);
    // Move "bold " (with its blank) to the start of line two.
    // The caret first: moving it drops the block.
    A.SetCaretPos({0, 1});
    Select(A, 4, 0, 9, 0);
    // true moves the block to the caret, and the return value reports that the move happened.
    ASSERT_TRUE(A.CopyMoveBlock(true));
    ASSERT_EQ(A.RichSource().GetRawText(0), "one red");
    ASSERT_EQ(A.RichSource().GetRawText(1), "bold two");
    const TEasyEditorAttributes* f = A.FontEntry(A.RichSource().StyleAt(0, 1));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Style().Contains(fsBold));
    // After "bold " (5 characters) is removed, "red" starts at column 4 and keeps its red colour.
    EXPECT_EQ(ColorToRGB(A.FontEntry(A.RichSource().StyleAt(4, 0))->Color()), 0x0000FFu);
    A.RichSource().Undo();
    EXPECT_EQ(Model(A), before);

    // A move to a later place on the block's own line lands where the caret pointed.
    A.SetCaretPos({9, 0});
    Select(A, 0, 0, 4, 0);
    ASSERT_TRUE(A.CopyMoveBlock(true));
    EXPECT_EQ(A.RichSource().GetRawText(0), "bold one red");
    A.RichSource().Undo();
    EXPECT_EQ(Model(A), before);

    // A copy keeps the original; the caret inside the block refuses.
    A.SetCaretPos({3, 1});
    Select(A, 9, 0, 12, 0);
    ASSERT_TRUE(A.CopyMoveBlock(false));
    // The copy is inserted at the caret (3,1), after "two".
    EXPECT_EQ(A.RichSource().GetRawText(1), "twored");
    EXPECT_EQ(ColorToRGB(A.FontEntry(A.RichSource().StyleAt(3, 1))->Color()), 0x0000FFu);
    A.SetCaretPos({2, 0});
    Select(A, 0, 0, 5, 0);
    // The caret at (2,0) lies inside the block 0 to 5, so the move is refused.
    EXPECT_FALSE(A.CopyMoveBlock(true));
}

TEST_F(RichRtfClipboard, AssignTextFromAnotherRichEditor)
{
    B.AssignText(A, false);
    EXPECT_EQ(Model(B), Model(A));
    Select(A, 4, 0, 8, 0);
    B.AssignText(A, true);
    ASSERT_GE(B.RichSource().LineCount(), 1);
    EXPECT_EQ(B.RichSource().GetRawText(0), "bold");
    // The single selected word must carry exactly the format it had in A.
    EXPECT_EQ(FormatAt(B, 0, 0), FormatAt(A, 4, 0));
}
