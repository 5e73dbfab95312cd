// Tests of the rich editor's format model: format requests, the mask, paragraphs, numbering, Backspace and links.
#include "editor/rich/EasyRichEdit.h"

#include <gtest/gtest.h>

#include "platform/Clipboard.h"
#include "platform/EditorHost.h"

using namespace pendrel;

namespace {

using BM = TEasyBlockMode;

// Each test gets a fresh TEasyRichEdit on a 640x480 headless host. The helpers read a character's
// format in two steps: the source's style value, then the editor's font table.
class RichEditFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        // The editor is made here and reset in TearDown, so no format table, undo list or caret
        // state carries over from one test to the next.
        Edit = std::make_unique<TEasyRichEdit>();
        // Host is declared before Edit, so it outlives the editor, and TearDown drops the editor
        // first in any case.
        Edit->SetHost(&Host);
    }
    void TearDown() override { Edit.reset(); }

    TCustomEasyRichEditSource& Source() { return Edit->RichSource(); }
    // Load replaces the whole text, then empties the undo and redo lists, so each test's Undo
    // calls reach only the steps that test made. It then puts the caret at the start.
    void Load(const std::vector<std::string>& Lines)
    {
        TStringList list;
        for (const std::string& s : Lines)
            list.Add(s);
        Edit->SetLines(list);
        Source().UndoList().Clear();
        Source().RedoList().Clear();
        Edit->SetCaretPos({0, 0});
    }
    // Coordinates are column and line, and the end column is exclusive: Select(4, 0, 7, 0) on "one
    // two three" selects "two".
    void Select(int X1, int Y1, int X2, int Y2) { Edit->SelectBlock({X1, Y1, X2, Y2}, BM::bmStream); }
    // The format entry of a character (nullptr: the editor's font).
    const TEasyEditorAttributes* At(int X, int Y) { return Edit->FontEntry(Source().StyleAt(X, Y)); }
    // A character with no format entry counts as not bold, whatever the editor's own font is.
    bool Bold(int X, int Y)
    {
        const auto* e = At(X, Y);
        return e && e->Style().Contains(fsBold);
    }
    // A character with no format entry reports the editor font's colour, so comparisons with that
    // colour hold for unformatted text.
    TColor ColorAt(int X, int Y)
    {
        const auto* e = At(X, Y);
        return e ? e->Color() : Edit->Font().Color();
    }
    // Reads the current style, changes only fsBold and writes the whole set back. With a selection
    // this formats the selection; without one it sets the typing format, as
    // TypingFormatWithoutSelection relies on.
    void SetBold(bool On)
    {
        auto& a = Edit->GetCurrentAttributes();
        TFontStyles s = a.Style();
        if (On)
            s.Include(fsBold);
        else
            s.Exclude(fsBold);
        a.SetStyle(s);
    }
    // Each line becomes "text|style,style,...,|paragraph index" plus a newline. For example, "ab"
    // with style values 0 and 1 and paragraph index p gives "ab|0,1,|p". Two equal snapshots mean
    // text, character formats and paragraph assignment all match.
    std::string Snapshot()
    {
        std::string r;
        for (int y = 0; y < Source().LineCount(); ++y) {
            r += Source().GetRawText(y) + "|";
            // Characters without a stored value carry no format.
            for (int x = 0; x < static_cast<int>(Source().GetRawText(y).size()); ++x)
                r += std::to_string(Source().StyleAt(x, y)) + ",";
            r += "|" + std::to_string(Source().Strings().GetParaIndex(y)) + "\n";
        }
        return r;
    }

    THeadlessHost Host{640, 480};
    std::unique_ptr<TEasyRichEdit> Edit;
};

} // namespace

TEST_F(RichEditFixture, Defaults)
{
    EXPECT_EQ(Edit->Font().Name(), "Times New Roman");
    EXPECT_EQ(Edit->Font().Size(), 10);
    EXPECT_FALSE(Edit->ParentFont());
    EXPECT_TRUE(Edit->IsFormattedText());
    EXPECT_FALSE(Edit->CanColumnSelect());
    EXPECT_FALSE(Edit->HasOption(TEasyEditorOption::eoPaintGutter));
    EXPECT_TRUE(Edit->HasOption(TEasyEditorOption::eoEnableDragging));
}

// Making the same range bold a second time must find the entry the first request added, so the
// font table does not grow.
TEST_F(RichEditFixture, BoldTheMiddleWordTwiceAddsOneEntry)
{
    Load({"one two three"});
    Select(4, 0, 7, 0);
    SetBold(true);
    // The formatted words stay selected.
    EXPECT_EQ(Edit->SelectionMode(), BM::bmStream);
    EXPECT_EQ(Edit->SelText(), "two");
    // The count is taken after the first bold, so the comparison below measures only what the
    // repeated request added.
    const int entries = Source().Fonts().Count();
    // Of the 13 characters, only 4, 5 and 6 ("two") may be bold.
    for (int x = 0; x < 13; ++x)
        EXPECT_EQ(Bold(x, 0), x >= 4 && x < 7) << x;
    Select(4, 0, 7, 0);
    SetBold(true);
    EXPECT_EQ(Source().Fonts().Count(), entries);
    // One format step is one undo step, also when two of one kind follow each other.
    Select(0, 0, 3, 0);
    // The colour change on "one" is a third format step, undone first below.
    Edit->GetCurrentAttributes().SetColor(clRed);
    Edit->SetCaretPos({0, 0});
    Source().Undo();
    EXPECT_EQ(ColorAt(0, 0), Edit->Font().Color());
    EXPECT_TRUE(Bold(4, 0));
    // The two remaining undos take back the second bold and then the first, so each request is its
    // own step even though the second changed nothing visible.
    Source().Undo();
    Source().Undo();
    for (int x = 0; x < 13; ++x)
        EXPECT_FALSE(Bold(x, 0)) << x;
}

// Bold on "bold" (6..10) must not spread when a later colour request covers the whole line, and
// un-bolding must not leave a mark that turns bold on again in the next round.
TEST_F(RichEditFixture, StaleMaskBitsDoNotLeak)
{
    // Colour "plain bold" red: bold stays on "bold" only.
    Load({"plain bold"});
    Select(6, 0, 10, 0);
    SetBold(true);
    Select(0, 0, 10, 0);
    Edit->GetCurrentAttributes().SetColor(0x0000FF);
    // The colour reaches all ten characters while bold stays from 6 on, so the colour request
    // touched only the colour field.
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(ColorAt(x, 0), TColor(0x0000FF)) << x;
        EXPECT_EQ(Bold(x, 0), x >= 6) << x;
    }
    // Bold and un-bold a word twice.
    for (int round = 0; round < 2; ++round) {
        Select(0, 0, 5, 0);
        SetBold(true);
        EXPECT_TRUE(Bold(2, 0));
        Select(0, 0, 5, 0);
        SetBold(false);
        EXPECT_FALSE(Bold(2, 0)) << round;
    }
}

// With "regular" plain and "bold" bold under one selection, the mask clears the bits of fields
// that differ (bold and the style as a whole) and keeps those that agree, such as the name and
// italic.
TEST_F(RichEditFixture, AttributesMaskOverMixedSelection)
{
    Load({"regular bold"});
    Select(8, 0, 12, 0);
    SetBold(true);
    Select(0, 0, 12, 0);
    auto& a = Edit->GetCurrentAttributes();
    const TEasyAttributesMask m = a.GetMask();
    EXPECT_EQ(m & amBold, 0);
    EXPECT_EQ(m & amStyle, 0);
    EXPECT_NE(m & amName, 0);
    EXPECT_NE(m & amItalic, 0);
    // Without a selection there is one format to report, so every field counts as uniform.
    Edit->Unselect();
    EXPECT_EQ(Edit->GetAttributesMask(), amAll);
}

TEST_F(RichEditFixture, TypingFormatWithoutSelection)
{
    Load({"ab"});
    // With the caret at the line end (x = 2), bold goes into the typing format instead of changing
    // "ab".
    Edit->SetCaretPos({2, 0});
    SetBold(true);
    // The inserted "c" at 2 takes the bold typing format; "b" at 1 keeps its own.
    Source().InsertText("c");
    EXPECT_TRUE(Bold(2, 0));
    EXPECT_FALSE(Bold(1, 0));
    // Moving the caret resets the typing format: typing continues the text before the caret.
    Edit->SetCaretPos({1, 0});
    EXPECT_EQ(Source().TypingFormat, EasyNoFormat);
    // After the reset, "x" inserted at 1 takes the format of "a" before it, which is plain.
    Source().InsertText("x");
    EXPECT_FALSE(Bold(1, 0));
}

TEST_F(RichEditFixture, ParagraphChangeUndoAndNumbering)
{
    Load({"one", "two", "three"});
    auto& p = Edit->GetCurrentParagraph();
    p.SetAlignment(paCenter);
    EXPECT_EQ(Edit->GetLineParagraph(0)->Alignment(), paCenter);
    EXPECT_EQ(Edit->GetLineParagraph(1), nullptr);
    Source().Undo();
    EXPECT_EQ(Edit->GetLineParagraph(0), nullptr);

    // Number all three lines: 1., 2., 3.
    Select(0, 0, 5, 2);
    Edit->GetCurrentParagraph().SetNumbering(pnNumbers);
    std::vector<std::string> numbers;
    for (int y = 0; y < 3; ++y)
        numbers.push_back(Edit->GetLineParagraph(y)->GetNumberingText());
    EXPECT_EQ(numbers, (std::vector<std::string>{"1.", "2.", "3."}));
    // Turning numbering on sets a left indent of 48, matching the paragraph defaults tested in
    // RichFormatsTest.
    EXPECT_EQ(Edit->GetLineParagraph(0)->LeftIndent(), 48);

    // Split the first numbered paragraph: both halves are numbered, the numbers follow on.
    Edit->Unselect();
    Edit->SetCaretPos({1, 0});
    const std::string before = Snapshot();
    // Splitting "one" after "o" gives "o" and "ne", both numbered, and the numbers below move on
    // from 3 to 4.
    Source().BreakLine();
    ASSERT_EQ(Source().LineCount(), 4);
    numbers.clear();
    for (int y = 0; y < 4; ++y)
        numbers.push_back(Edit->GetLineParagraph(y)->GetNumberingText());
    EXPECT_EQ(numbers, (std::vector<std::string>{"1.", "2.", "3.", "4."}));
    // The split and its renumbering are one undo step.
    Source().Undo();
    EXPECT_EQ(Snapshot(), before);
}

// Each DeleteText(2) at the start of a formatted line removes one layer: first the bullet, then
// the indent, and only then the line break.
TEST_F(RichEditFixture, BackspaceLadder)
{
    Load({"one", "two"});
    Edit->SetCaretPos({0, 1});
    Edit->GetCurrentParagraph().SetNumbering(pnBullets);
    // Clearing the undo list here makes the bulleted state the point that the final Undo must
    // return to.
    Source().UndoList().Clear();
    const std::string bulleted = Snapshot();
    // First Backspace: the bullet goes, the indent stays.
    Edit->DeleteText(2);
    ASSERT_NE(Edit->GetLineParagraph(1), nullptr);
    EXPECT_EQ(Edit->GetLineParagraph(1)->Numbering(), pnNone);
    EXPECT_EQ(Edit->GetLineParagraph(1)->LeftIndent(), 48);
    // Second: the indent goes.
    Edit->DeleteText(2);
    ASSERT_NE(Edit->GetLineParagraph(1), nullptr);
    EXPECT_EQ(Edit->GetLineParagraph(1)->LeftIndent(), 0);
    EXPECT_EQ(Edit->GetLineParagraph(1)->FirstIndent(), 0);
    // After two steps there are still two lines: the join waits until the paragraph has neither
    // bullet nor indent.
    EXPECT_EQ(Source().LineCount(), 2);
    // Third: the lines join.
    Edit->DeleteText(2);
    EXPECT_EQ(Source().LineCount(), 1);
    EXPECT_EQ(Source().GetRawText(0), "onetwo");
    // Each step undoes alone: the join, then the indent, then the bullet.
    Source().Undo();
    EXPECT_EQ(Source().LineCount(), 2);
    ASSERT_NE(Edit->GetLineParagraph(1), nullptr);
    EXPECT_EQ(Edit->GetLineParagraph(1)->LeftIndent(), 0);
    Source().Undo();
    ASSERT_NE(Edit->GetLineParagraph(1), nullptr);
    EXPECT_EQ(Edit->GetLineParagraph(1)->LeftIndent(), 48);
    EXPECT_EQ(Edit->GetLineParagraph(1)->Numbering(), pnNone);
    Source().Undo();
    EXPECT_EQ(Snapshot(), bulleted);
    // Typing still groups as before.
    Edit->SetCaretPos({3, 0});
    // Both insertions happen at column 3; one Undo brings back "one", so the two form a single
    // undo group.
    Source().InsertText("a");
    Source().InsertText("b");
    Source().Undo();
    EXPECT_EQ(Source().GetRawText(0), "one");
}

TEST_F(RichEditFixture, LinksJumpOnlyByTheUrlRule)
{
    Load({"see here and there"});
    Select(4, 0, 8, 0);
    Edit->GetCurrentAttributes().SetLink("http://example.org");
    Select(13, 0, 18, 0);
    Edit->GetCurrentAttributes().SetLink("file:///etc/passwd");
    std::vector<std::string> asked;
    // The handler records every URL it is offered and marks it handled.
    Edit->OnUrlJump = [&](TObject*, const std::string& Url, bool& Handled) {
        asked.push_back(Url);
        Handled = true;
    };
    // Column 5 lies inside "here" (4..8), so exactly that one link is offered, once.
    Edit->JumpToUrlAt({5, 0});
    EXPECT_EQ(asked, std::vector<std::string>{"http://example.org"});
}

TEST_F(RichEditFixture, TypedAddressBecomesALink)
{
    Load({""});
    // URL highlighting is switched on through the source's options before anything is typed.
    TEasySourceOptions o = Source().Options();
    o.Include(TEasySourceOption::srHighlightUrls);
    Source().SetOptions(o);
    for (char c : std::string("see www.example.com")) {
        // KeyPress takes its character by reference, so each key goes through a local copy.
        char k = c;
        Edit->KeyPress(k);
    }
    char blank = ' ';
    Edit->KeyPress(blank);
    EXPECT_EQ(Source().GetRawText(0), "see www.example.com ");
    EXPECT_EQ(Edit->GetCaretPos().X, 20);
    const TColor link = Edit->Colors()->HyperStringColor();
    for (int x = 0; x < 19; ++x) {
        const bool inUrl = x >= 4;
        const auto* e = At(x, 0);
        EXPECT_EQ(e && e->Style().Contains(fsUnderline), inUrl) << x;
        EXPECT_EQ(ColorAt(x, 0) == link, inUrl) << x;
    }
    // A plain word stays plain.
    for (char c : std::string("plain ")) {
        char k = c;
        Edit->KeyPress(k);
    }
    // Column 21 is the "l" of "plain", which starts at 20 right after the blank.
    EXPECT_FALSE(At(21, 0) && At(21, 0)->Style().Contains(fsUnderline));
    // Enter after an e-mail address formats it too; the new line types plain.
    for (char c : std::string("me@example.org")) {
        char k = c;
        Edit->KeyPress(k);
    }
    uint16_t enter = vk::VK_RETURN;
    // Enter with no shift state formats the address and splits the line; "z" typed at the start of
    // the new line does not take the link colour.
    Edit->KeyDown(enter, {});
    ASSERT_EQ(Source().LineCount(), 2);
    EXPECT_EQ(ColorAt(27, 0), link);
    char z = 'z';
    Edit->KeyPress(z);
    EXPECT_NE(ColorAt(0, 1), link);
}

TEST_F(RichEditFixture, PastedByteOneIsNoObject)
{
    auto board = std::make_unique<THeadlessClipboard>();
    auto* raw = board.get();
    // The previous clipboard service is returned here and put back at the end. raw keeps access to
    // the new board after ownership has moved.
    auto previous = SetClipboardService(std::move(board));
    raw->SetText(std::string("a\x01" "b"));
    Load({"xy"});
    Edit->SetCaretPos({1, 0});
    Edit->PasteFromClipboard();
    // Pasting at column 1 of "xy" inserts "a", byte 1 and "b". Byte 1 arrives as "?", so column 2
    // holds no object.
    EXPECT_EQ(Source().GetRawText(0), "xa?by");
    EXPECT_EQ(Source().GetObjectAt(2, 0), nullptr);
    SetClipboardService(std::move(previous));
}
