// Tests of the editor's editing commands, the clipboard commands and block insertion.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "editor/view/EasyEditor.h"
#include "platform/Clipboard.h"
#include "platform/EditorHost.h"

using namespace pendrel;

namespace {

using EO = TEasyEditorOption;
using SO = TEasySourceOption;
using BM = TEasyBlockMode;

// An editor on a headless window with a clipboard of its own.
class CommandFixture : public ::testing::Test {
public:
    // Each test gets a headless clipboard of its own, with a raw pointer kept for checks; the
    // earlier service is kept in FPrevious and put back in TearDown.
    void SetUp() override
    {
        auto board = std::make_unique<THeadlessClipboard>();
        Board = board.get();
        FPrevious = SetClipboardService(std::move(board));
        // The last copied mode is a static, so it is reset to 1 (stream) before each test.
        TCustomEasyEdit::SetLastCopiedMode(1);
        Edit = std::make_unique<TEasyEdit>();
        Edit->SetHost(&Host);
    }
    void TearDown() override
    {
        Edit.reset();
        SetClipboardService(std::move(FPrevious));
    }

    TCustomEasyEditSource& Source() { return Edit->EditSource(); }
    // Load clears undo and redo after setting the lines, so loading is never an undo step and one
    // Undo checks a single command.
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
    std::vector<std::string> Text()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Edit->GetLineCount(); ++i)
            out.push_back(Source().GetRawText(i));
        return out;
    }
    void Caret(int X, int Y) { Edit->SetCaretPos({X, Y}); }
    TPoint CaretPos() { return Edit->GetCaretPos(); }
    // The arguments are left, top, right, bottom, in columns and lines.
    void Select(int L, int T, int R, int B, BM Mode = BM::bmStream)
    {
        Edit->SelectBlock({L, T, R, B}, Mode);
    }
    // Options are a set that is read, changed and written back whole.
    void SetOption(EO O, bool On)
    {
        TEasyEditorOptions o = Edit->Options();
        if (On)
            o.Include(O);
        else
            o.Exclude(O);
        Edit->SetOptions(o);
    }
    void SetSourceOption(SO O, bool On)
    {
        TEasySourceOptions o = Source().Options();
        if (On)
            o.Include(O);
        else
            o.Exclude(O);
        Source().SetOptions(o);
    }
    // Undo and redo go straight to the source, not through the editor.
    void Undo() { Source().Undo(); }
    void Redo() { Source().Redo(); }

    THeadlessHost Host{640, 480};
    std::unique_ptr<TEasyEdit> Edit;
    THeadlessClipboard* Board = nullptr;

private:
    std::unique_ptr<IClipboardService> FPrevious;
};

using Lines = std::vector<std::string>;

// ---- editing --------------------------------------------------------------------------------------
using InputEditing = CommandFixture;

// DeleteText(2) is backspace (as the "backspace" row below shows); at 0,0 there is nothing before
// the caret, so text and caret stay.
TEST_F(InputEditing, BackspaceAtTheStartOfTheText)
{
    Load({"ab", "cd"});
    Edit->DeleteText(2);
    EXPECT_EQ(Text(), (Lines{"ab", "cd"}));
    EXPECT_EQ(CaretPos(), (TPoint{0, 0}));
}

TEST_F(InputEditing, BackspaceAtAColumnZeroJoinsWithoutTheTrailingBlanks)
{
    Load({"ab  ", "cd"});
    Caret(0, 1);
    Edit->DeleteText(2);
    EXPECT_EQ(Text(), (Lines{"abcd"}));
    EXPECT_EQ(CaretPos(), (TPoint{2, 0}));
}

// With srLeaveTrailSpaces the blanks stay, so "cd" follows them and the caret lands at 4.
TEST_F(InputEditing, BackspaceWithTrailingBlanksKeptJoinsAfterThem)
{
    Load({"ab  ", "cd"});
    SetSourceOption(SO::srLeaveTrailSpaces, true);
    Caret(0, 1);
    Edit->DeleteText(2);
    EXPECT_EQ(Text(), (Lines{"ab  cd"}));
    EXPECT_EQ(CaretPos(), (TPoint{4, 0}));
}

// The caret may stand at 5, past the end of "ab"; backspace only moves it to 4.
TEST_F(InputEditing, BackspaceBeyondTheLineEndOnlyMovesLeft)
{
    Load({"ab", "cd"});
    Caret(5, 0);
    ASSERT_EQ(CaretPos(), (TPoint{5, 0}));
    Edit->DeleteText(2);
    EXPECT_EQ(Text(), (Lines{"ab", "cd"}));
    EXPECT_EQ(CaretPos(), (TPoint{4, 0}));
}

TEST_F(InputEditing, DeleteAtLineEnds)
{
    Load({"ab", "cd"});
    Caret(2, 1);
    Edit->DeleteText(3);
    EXPECT_EQ(Text(), (Lines{"ab", "cd"}));
    Caret(2, 0);
    Edit->DeleteText(3);
    EXPECT_EQ(Text(), (Lines{"abcd"}));
    Caret(1, 0);
    Edit->DeleteText(3);
    EXPECT_EQ(Text(), (Lines{"acd"}));
}

TEST_F(InputEditing, ADeletionKeyWithABlockDeletesTheBlockOnly)
{
    Load({"abcdef"});
    Select(1, 0, 3, 0);
    Caret(3, 0);
    Select(1, 0, 3, 0);
    // With a block, delete removes only "bc", not the character at the caret, and the block is
    // gone afterwards.
    Edit->DeleteText(3);
    EXPECT_EQ(Text(), (Lines{"adef"}));
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
}

TEST_F(InputEditing, DeletionsThroughCaretMoves)
{
    struct Row {
        uint8_t Code;
        TPoint Caret;
        Lines Expected;
    };
    // Codes are named by the rows of EveryTextCommandIsOneUndoStep: 8 word left ("two " before
    // column 8), 9 word right ("two " from 4), 10 line start ("one "), 11 line end, 48 the line,
    // and 60 all text.
    const Row rows[] = {
        {8, {8, 0}, {"one three", "four"}},
        {9, {4, 0}, {"one three", "four"}},
        {10, {4, 0}, {"two three", "four"}},
        {11, {3, 0}, {"one", "four"}},
        {48, {2, 0}, {"four"}},
        {60, {2, 1}, {""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.Code));
        Load({"one two three", "four"});
        Caret(r.Caret.X, r.Caret.Y);
        Edit->DeleteText(r.Code);
        EXPECT_EQ(Text(), r.Expected);
    }
}

TEST_F(InputEditing, WordLeftDeleteAtAColumnZeroLeavesTheLineBreak)
{
    Load({"ab", "cd"});
    Caret(0, 1);
    // Word-left at column 0 moves to the end of "ab" without joining the lines.
    Edit->DeleteText(8);
    EXPECT_EQ(Text(), (Lines{"ab", "cd"}));
    EXPECT_EQ(CaretPos(), (TPoint{2, 0}));
}

TEST_F(InputEditing, InsertLineBreakKeepsTheCaret)
{
    Load({"abcd"});
    Caret(2, 0);
    Edit->InsertText(51);
    EXPECT_EQ(Text(), (Lines{"ab", "cd"}));
    EXPECT_EQ(CaretPos(), (TPoint{2, 0}));
    Edit->InsertText(50);
    EXPECT_EQ(Text(), (Lines{"ab", "cd"}));
}

TEST_F(InputEditing, EnterIndentsLikeTheLineAbove)
{
    Load({"    abc", "x"});
    Caret(7, 0);
    // Enter (16) copies the four-blank indent of the line above, puts the caret at 4 on the new
    // line and tells the source the key.
    Edit->EditKeyCommand(16);
    EXPECT_EQ(Text(), (Lines{"    abc", "    ", "x"}));
    EXPECT_EQ(CaretPos(), (TPoint{4, 1}));
    EXPECT_EQ(Source().LastKeyNotification, 16);

    Load({"    abc"});
    Caret(0, 0);
    // With the caret at column 0 the new line comes above, empty, and the caret moves down with "
    // abc".
    Edit->EditKeyCommand(16);
    EXPECT_EQ(Text(), (Lines{"", "    abc"}));
    EXPECT_EQ(CaretPos(), (TPoint{0, 1}));
}

TEST_F(InputEditing, EscapeTellsTheSource)
{
    Load({"a"});
    Edit->EditKeyCommand(17);
    EXPECT_EQ(Source().LastKeyNotification, 17);
}

TEST_F(InputEditing, TabInsertsATabOrBlanksToTheNextStop)
{
    Load({"ab"});
    SetSourceOption(SO::srUseTab, true);
    Caret(1, 0);
    Edit->EditKeyCommand(18);
    EXPECT_EQ(Text(), (Lines{"a\tb"}));
    // With srUseTab one tab character is inserted and the caret goes to the next tab stop after
    // column 1.
    EXPECT_EQ(CaretPos().X, Source().TabStopList().NextTabStop(1));

    Load({"ab"});
    SetSourceOption(SO::srUseTab, false);
    Caret(1, 0);
    Edit->EditKeyCommand(18);
    const int stop = Source().TabStopList().NextTabStop(1);
    // Without tabs, blanks fill from column 1 up to the stop, so stop - 1 of them follow "a".
    EXPECT_EQ(Text(), (Lines{"a" + std::string(static_cast<size_t>(stop - 1), ' ') + "b"}));
    EXPECT_EQ(CaretPos(), (TPoint{stop, 0}));
    // Code 19 moves the caret back to the previous stop.
    Edit->EditKeyCommand(19);
    EXPECT_EQ(CaretPos(), (TPoint{Source().TabStopList().PrevTabStop(stop), 0}));
}

TEST_F(InputEditing, IndentAndUnindentByBlockIndent)
{
    Load({"a", "", "   b", "c"});
    Select(0, 0, 0, 3);
    Edit->ExecuteCommand(33);
    EXPECT_EQ(Text(), (Lines{"  a", "", "     b", "c"}));
    Select(0, 0, 0, 3);
    Edit->ExecuteCommand(37);
    Select(0, 0, 0, 3);
    // Each unindent (37) takes up to two blanks: "     b" goes to "   b", then to " b", while "a"
    // has none to lose.
    Edit->ExecuteCommand(37);
    EXPECT_EQ(Text(), (Lines{"a", "", " b", "c"}));
}

TEST_F(InputEditing, IndentedTextStaysTheBlock)
{
    Load({"a", "b", "c"});
    Select(0, 0, 0, 2);
    Edit->ExecuteCommand(33);
    // The block keeps its mode and rectangle, so a second indent hits the same lines, giving four
    // blanks in all.
    EXPECT_EQ(Edit->BlockMode(), BM::bmStream);
    EXPECT_EQ(Edit->BlockRect(), (TRect{0, 0, 0, 2}));
    Edit->ExecuteCommand(33);
    EXPECT_EQ(Text(), (Lines{"    a", "    b", "c"}));
}

TEST_F(InputEditing, CommandsOnTheLastWholeLineAddNoLine)
{
    Load({"a", "b"});
    Caret(0, 1);
    // Code 34 on the last line selects it as 0,1 to 0,2, one line past the end; indent and upper
    // case (35) on that block add no line, and one Undo takes back only the upper case.
    Edit->ExecuteCommand(34);
    ASSERT_EQ(Edit->BlockRect(), (TRect{0, 1, 0, 2}));
    Edit->ExecuteCommand(33);
    EXPECT_EQ(Text(), (Lines{"a", "  b"}));
    Caret(0, 1);
    Edit->ExecuteCommand(34);
    Edit->ExecuteCommand(35);
    EXPECT_EQ(Text(), (Lines{"a", "  B"}));
    Undo();
    EXPECT_EQ(Text(), (Lines{"a", "  b"}));
}

TEST_F(InputEditing, ShiftTabOnABlockThenIndentUsesBlockIndentAgain)
{
    Load({"        a", "        b", "c"});
    SetSourceOption(SO::srUseTab, false);
    SetOption(EO::eoEnTabBlock, true);
    SetOption(EO::eoPersistentBlocks, true);
    Select(0, 0, 0, 2);
    Edit->EditKeyCommand(19);
    EXPECT_EQ(Text()[0], "a");  // one tab unit of blanks: the tab column
    // IndentText is empty after the unindent, so the next indent uses the block indent of two
    // blanks again.
    EXPECT_TRUE(Edit->IndentText().empty());
    Select(0, 0, 0, 2);
    Edit->ExecuteCommand(33);
    EXPECT_EQ(Text()[0], "  a");

    // With tabs the unit is one tab character.
    SetSourceOption(SO::srUseTab, true);
    Load({"\t\ta", "\tb", "c"});
    Select(0, 0, 0, 2);
    Edit->EditKeyCommand(19);
    // With srUseTab one tab character is taken from each line, and Tab (18) adds one back.
    EXPECT_EQ(Text(), (Lines{"\ta", "b", "c"}));
    Select(0, 0, 0, 2);
    Edit->EditKeyCommand(18);
    EXPECT_EQ(Text(), (Lines{"\t\ta", "\tb", "c"}));
}

TEST_F(InputEditing, CaseCommands)
{
    struct Row {
        uint8_t Command;
        std::string In, Out;
    };
    const Row rows[] = {
        {46, "aB\xE7", "Ab\xC7"},
        {59, "hello WORLD", "Hello World"},
        {35, "stra\xDF" "e", "STRA\xDF" "E"},
        {35, "\xFF", "\x9F"},
        {36, "\x9F\xC4X", "\xFF\xE4x"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.Command));
        Load({r.In});
        Select(0, 0, static_cast<int>(r.In.size()), 0);
        Edit->ExecuteCommand(r.Command);
        EXPECT_EQ(Text(), (Lines{r.Out}));
        // Each case command keeps the byte length of the line, so every byte maps to exactly one
        // byte.
        EXPECT_EQ(Text()[0].size(), r.In.size());
    }
}

TEST_F(InputEditing, BlockTransformationsOnSeveralLines)
{
    struct Row {
        const char* What;
        uint8_t Command;
        BM Mode;
        TRect Block;
        Lines In, Out;
    };
    const Lines plain{"abc def", "ghi jkl", "mno pqr"};
    const Lines upper{"ABC DEF", "GHI JKL", "MNO PQR"};
    const Lines mixed{"aBc DeF", "GhI jKl", "MnO pQr"};
    const Lines words{"hello WORLD", "foo bAR x", "baz QUX"};
    const Row rows[] = {
        {"upper stream", 35, BM::bmStream, {1, 0, 3, 2}, plain, {"aBC DEF", "GHI JKL", "MNO pqr"}},
        {"upper column", 35, BM::bmColumn, {1, 0, 3, 2}, plain, {"aBC def", "gHI jkl", "mNO pqr"}},
        {"lower stream", 36, BM::bmStream, {1, 0, 3, 2}, upper, {"Abc def", "ghi jkl", "mno PQR"}},
        {"lower column", 36, BM::bmColumn, {1, 0, 3, 2}, upper, {"Abc DEF", "Ghi JKL", "Mno PQR"}},
        {"toggle stream", 46, BM::bmStream, {1, 0, 3, 2}, mixed, {"abC dEf", "gHi JkL", "mNo pQr"}},
        {"toggle column", 46, BM::bmColumn, {1, 0, 3, 2}, mixed, {"abC DeF", "GHi jKl", "MNo pQr"}},
        {"capitalize stream", 59, BM::bmStream, {0, 0, 3, 2}, words, {"Hello World", "Foo Bar X", "Baz QUX"}},
        // A column block takes its right column too.
        {"capitalize column", 59, BM::bmColumn, {0, 0, 4, 2}, words, {"Hello WORLD", "Foo BAR x", "Baz QUX"}},
        {"tab indent stream", 64, BM::bmStream, {1, 0, 3, 1}, plain, {"\tabc def", "\tghi jkl", "mno pqr"}},
        {"tab unindent stream", 65, BM::bmStream, {0, 0, 2, 2}, {"\t\tab", "\tcd", "ef"}, {"\tab", "cd", "ef"}},
        {"tab unindent from inside a line", 65, BM::bmStream, {3, 0, 1, 1}, {"\t\tab", "\tcd", "ef"},
         {"\tab", "cd", "ef"}},
        // A column block is indented and unindented at its left column, on each of its lines.
        {"tab indent column", 64, BM::bmColumn, {0, 0, 2, 1}, plain, {"\tabc def", "\tghi jkl", "mno pqr"}},
        {"tab unindent column", 65, BM::bmColumn, {0, 0, 1, 1}, {"\t\tab", "\tcd", "ef"}, {"\tab", "cd", "ef"}},
        {"tab indent column inside the lines", 64, BM::bmColumn, {4, 0, 6, 1}, plain, {"abc \tdef", "ghi \tjkl", "mno pqr"}},
        {"tab unindent column inside the lines", 65, BM::bmColumn, {8, 0, 9, 1}, {"abc\t\tdef", "ghi\t\tjkl", "x"},
         {"abc\tdef", "ghi\tjkl", "x"}},
        {"tab unindent column without blanks", 65, BM::bmColumn, {1, 0, 2, 1}, plain, plain},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.What);
        // srUseTab is set for every row, as the tab rows expect tab characters.
        SetSourceOption(SO::srUseTab, true);
        Load(r.In);
        Select(r.Block.Left, r.Block.Top, r.Block.Right, r.Block.Bottom, r.Mode);
        Edit->ExecuteCommand(r.Command);
        EXPECT_EQ(Text(), r.Out);
        // One undo step brings the text back.
        Undo();
        EXPECT_EQ(Text(), r.In);
    }
}

TEST_F(InputEditing, WordCaseConvertsTheWordAndReturnsTheCaret)
{
    Load({"one two three"});
    Caret(5, 0);
    // Upper word (32) with the caret inside "two" converts the whole word, returns the caret to 5
    // and leaves no block; lower word (31) undoes it.
    Edit->ExecuteCommand(32);
    EXPECT_EQ(Text(), (Lines{"one TWO three"}));
    EXPECT_EQ(CaretPos(), (TPoint{5, 0}));
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
    Edit->ExecuteCommand(31);
    EXPECT_EQ(Text(), (Lines{"one two three"}));
}

TEST_F(InputEditing, CopyBlockCommandInsertsACopyThatBecomesTheBlock)
{
    Load({"abc", "def"});
    Select(0, 0, 2, 0);
    Caret(1, 1);
    Select(0, 0, 2, 0);
    // Copy block (30) puts a copy of "ab" at the caret 1,1 in "def", giving "dabef", and the copy,
    // columns 1 to 3, becomes the block.
    Edit->ExecuteCommand(30);
    EXPECT_EQ(Text(), (Lines{"abc", "dabef"}));
    EXPECT_EQ(Edit->BlockRect(), (TRect{1, 1, 3, 1}));
    Undo();
    EXPECT_EQ(Text(), (Lines{"abc", "def"}));
}

TEST_F(InputEditing, MovingABlockOntoACaretInsideItDoesNothing)
{
    Load({"abcdef"});
    Caret(2, 0);
    Select(1, 0, 4, 0);
    // The caret at 2 lies inside the block 1 to 4, so CopyMoveBlock(true) returns false and the
    // text and block stay.
    EXPECT_FALSE(Edit->CopyMoveBlock(true));
    EXPECT_EQ(Text(), (Lines{"abcdef"}));
    EXPECT_EQ(Edit->BlockRect(), (TRect{1, 0, 4, 0}));
}

TEST_F(InputEditing, AMoveIsOneUndoStepAndOneRedoStep)
{
    Load({"first line", "second", "third"});
    Caret(3, 2);
    Select(0, 0, 6, 0);
    Edit->ExecuteCommand(40);
    const Lines moved{"line", "second", "thifirst rd"};
    EXPECT_EQ(Text(), moved);
    EXPECT_EQ(Edit->BlockMode(), BM::bmStream);
    EXPECT_EQ(Edit->BlockRect(), (TRect{3, 2, 9, 2}));
    Undo();
    EXPECT_EQ(Text(), (Lines{"first line", "second", "third"}));
    Redo();
    EXPECT_EQ(Text(), moved);
}

TEST_F(InputEditing, AMoveUpwardsOfALineBlock)
{
    Load({"a", "b", "c", "d"});
    Caret(0, 0);
    Select(0, 2, 0, 3);
    // The block from 0,2 to 0,3 is the whole line "c", which moves to the caret at the top.
    Edit->ExecuteCommand(40);
    EXPECT_EQ(Text(), (Lines{"c", "a", "b", "d"}));
    Undo();
    EXPECT_EQ(Text(), (Lines{"a", "b", "c", "d"}));
}

TEST_F(InputEditing, AColumnMoveKeepsTheColumnMode)
{
    Load({"ab12", "cd34", "efgh"});
    Caret(0, 2);
    Select(2, 0, 3, 1, BM::bmColumn);
    Edit->ExecuteCommand(40);
    EXPECT_EQ(Text(), (Lines{"ab", "cd", "12efgh", "34"}));
    EXPECT_EQ(Edit->BlockMode(), BM::bmColumn);
    Undo();
    EXPECT_EQ(Text(), (Lines{"ab12", "cd34", "efgh"}));
}

TEST_F(InputEditing, BookmarksToggleAndGo)
{
    Load({"a", "b", "c"});
    Caret(1, 2);
    Edit->ToggleBookmark(3);
    Caret(0, 0);
    Edit->GotoBookmark(3);
    EXPECT_EQ(CaretPos(), (TPoint{1, 2}));
    // Toggling index 3 again removes the mark, so the jump leaves the caret at 0,0.
    Edit->ToggleBookmark(3);
    Caret(0, 0);
    Edit->GotoBookmark(3);
    EXPECT_EQ(CaretPos(), (TPoint{0, 0}));
    Edit->ToggleBookmark(12);  // not a bookmark index
    EXPECT_EQ(Source().Bookmarks.Count(), 0);
}

// Every text-changing command from a fresh load is undone by one Undo.
TEST_F(InputEditing, EveryTextCommandIsOneUndoStep)
{
    const Lines start{"    Alpha beta", "gamma", "", "delta epsilon", "zeta"};
    struct Row {
        const char* Name;
        std::function<void(CommandFixture&)> Run;
    };
    const auto select = [](CommandFixture& F) { F.Edit->SelectBlock({2, 0, 3, 3}, BM::bmStream); };
    const std::vector<Row> rows = {
        {"backspace", [](CommandFixture& F) { F.Caret(0, 1); F.Edit->DeleteText(2); }},
        {"backspace in a line", [](CommandFixture& F) { F.Caret(3, 3); F.Edit->DeleteText(2); }},
        {"delete", [](CommandFixture& F) { F.Caret(2, 3); F.Edit->DeleteText(3); }},
        {"delete join", [](CommandFixture& F) { F.Caret(5, 1); F.Edit->DeleteText(3); }},
        {"word left", [](CommandFixture& F) { F.Caret(8, 3); F.Edit->DeleteText(8); }},
        {"word right", [](CommandFixture& F) { F.Caret(4, 0); F.Edit->DeleteText(9); }},
        {"line start", [](CommandFixture& F) { F.Caret(8, 3); F.Edit->DeleteText(10); }},
        {"line end", [](CommandFixture& F) { F.Caret(2, 3); F.Edit->DeleteText(11); }},
        {"line", [](CommandFixture& F) { F.Caret(2, 1); F.Edit->DeleteText(48); }},
        {"all", [](CommandFixture& F) { F.Edit->DeleteText(60); }},
        {"block", [select](CommandFixture& F) { select(F); F.Edit->DeleteText(3); }},
        {"break", [](CommandFixture& F) { F.Caret(6, 0); F.Edit->InsertText(51); }},
        {"enter", [](CommandFixture& F) { F.Caret(9, 0); F.Edit->EditKeyCommand(16); }},
        {"tab", [](CommandFixture& F) { F.Caret(1, 4); F.Edit->EditKeyCommand(18); }},
        {"cut", [select](CommandFixture& F) { select(F); F.Edit->ExecuteCommand(23); }},
        {"paste", [](CommandFixture& F) { F.Board->SetText("x\r\ny"); F.Caret(2, 4); F.Edit->ExecuteCommand(24); }},
        {"delete selection", [select](CommandFixture& F) { select(F); F.Edit->ExecuteCommand(25); }},
        {"copy block", [select](CommandFixture& F) { select(F); F.Caret(2, 4); select(F); F.Edit->ExecuteCommand(30); }},
        {"lower word", [](CommandFixture& F) { F.Caret(5, 0); F.Edit->ExecuteCommand(31); }},
        {"upper word", [](CommandFixture& F) { F.Caret(5, 0); F.Edit->ExecuteCommand(32); }},
        {"indent", [select](CommandFixture& F) { select(F); F.Edit->ExecuteCommand(33); }},
        {"upper", [select](CommandFixture& F) { select(F); F.Edit->ExecuteCommand(35); }},
        {"lower", [select](CommandFixture& F) { select(F); F.Edit->ExecuteCommand(36); }},
        {"unindent", [](CommandFixture& F) { F.Edit->SelectBlock({0, 0, 0, 2}, BM::bmStream); F.Edit->ExecuteCommand(37); }},
        {"move", [select](CommandFixture& F) { F.Caret(1, 4); select(F); F.Edit->ExecuteCommand(40); }},
        {"delete block", [select](CommandFixture& F) { select(F); F.Edit->ExecuteCommand(41); }},
        {"toggle", [select](CommandFixture& F) { select(F); F.Edit->ExecuteCommand(46); }},
        {"capitalize", [select](CommandFixture& F) { select(F); F.Edit->ExecuteCommand(59); }},
        {"tab indent", [](CommandFixture& F) { F.Edit->SelectBlock({0, 0, 0, 4}, BM::bmStream); F.Edit->ExecuteCommand(64); }},
        {"tab unindent", [](CommandFixture& F) { F.Edit->SelectBlock({0, 0, 0, 4}, BM::bmStream); F.Edit->ExecuteCommand(65); }},
        {"column copy", [](CommandFixture& F) { F.Edit->SelectBlock({1, 0, 2, 1}, BM::bmColumn); F.Caret(3, 4); F.Edit->SelectBlock({1, 0, 2, 1}, BM::bmColumn); F.Edit->ExecuteCommand(30); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        Load(start);
        r.Run(*this);
        // Each command must change the text, so the undo check that follows is not empty.
        EXPECT_NE(Text(), start);
        Undo();
        EXPECT_EQ(Text(), start);
    }
}

// ---- clipboard ------------------------------------------------------------------------------------
using InputClipboard = CommandFixture;

TEST_F(InputClipboard, CopyJoinsWithCrLfWithoutAFinalBreak)
{
    Load({"abc", "def", "ghi"});
    // Stream 1,0 to 2,2 joins with CRLF and has no final break; the clipboard marks it as this
    // editor's text in mode 1.
    Select(1, 0, 2, 2);
    Edit->CopyToClipboard();
    EXPECT_EQ(Board->GetText(), "bc\r\ndef\r\ngh");
    uint8_t mode = 0;
    EXPECT_TRUE(Board->IsOwnText(mode));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(TCustomEasyEdit::LastCopiedMode(), 1);
    EXPECT_EQ(Text(), (Lines{"abc", "def", "ghi"}));
}

TEST_F(InputClipboard, CopyOrCutOfNothingKeepsTheClipboard)
{
    // With or without eoForceCutCopy, and with no block or an empty one: the clipboard is another
    // program's data too.
    for (const bool force : {false, true}) {
        for (const bool emptyBlock : {false, true}) {
            SCOPED_TRACE(std::string(force ? "force" : "plain") + (emptyBlock ? ", empty block" : ", no block"));
            Load({"abc"});
            SetOption(EO::eoForceCutCopy, force);
            if (emptyBlock)
                Select(1, 0, 1, 0);
            // The clipboard holds "kept" beforehand, so any overwrite would show.
            Board->SetText("kept");
            Edit->CopyToClipboard();
            EXPECT_EQ(Board->GetText(), "kept");
            Edit->CutToClipboard();
            EXPECT_EQ(Board->GetText(), "kept");
            EXPECT_EQ(Text(), (Lines{"abc"}));
        }
    }
}

TEST_F(InputClipboard, CutCopiesAndDeletes)
{
    Load({"abcdef"});
    Select(1, 0, 3, 0);
    Edit->CutToClipboard();
    EXPECT_EQ(Board->GetText(), "bc");
    EXPECT_EQ(Text(), (Lines{"adef"}));
}

TEST_F(InputClipboard, AColumnCopyPastesAsAColumnHere)
{
    Load({"ab12", "cd34", "ef"});
    Select(2, 0, 3, 1, BM::bmColumn);
    Edit->CopyToClipboard();
    EXPECT_EQ(Board->GetText(), "12\r\n34");
    // A column copy sets the static mode to 2.
    EXPECT_EQ(TCustomEasyEdit::LastCopiedMode(), 2);
    Edit->Unselect();
    Caret(0, 1);
    Edit->PasteFromClipboard();
    EXPECT_EQ(Text(), (Lines{"ab12", "12cd34", "34ef"}));
}

TEST_F(InputClipboard, TheSameTextFromAnotherProgramPastesAsAStream)
{
    Load({"ab12", "cd34", "ef"});
    Select(2, 0, 3, 1, BM::bmColumn);
    Edit->CopyToClipboard();
    Board->SetText("12\r\n34");
    Edit->Unselect();
    Caret(0, 1);
    Edit->PasteFromClipboard();
    EXPECT_EQ(Text(), (Lines{"ab12", "12", "34cd34", "ef"}));
    EXPECT_EQ(TCustomEasyEdit::LastCopiedMode(), 1);
}

TEST_F(InputClipboard, MarkersOfOtherProcessesOrModesAreForeign)
{
    uint8_t mode = 0;
    const std::string pid = std::to_string(::getpid());
    // Only this process's id, one blank and mode 1 or 2 parse; another id, mode, blank, sign,
    // digit count or an overflowing number fails.
    EXPECT_TRUE(ParseEditorBlockMarker(pid + " 2", mode));
    EXPECT_EQ(mode, 2);
    for (const std::string& bad : {pid + " 3", pid + " 0", pid + " 1 ", pid + "1", std::string(" 1"),
                                    std::to_string(::getpid() + 1) + " 1", std::string(""), pid + " 12",
                                    std::string("99999999999999999999999 1"), "-" + pid + " 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseEditorBlockMarker(bad, mode));
    }
    Load({"x", "y"});
    Board->Text = "a\r\nb";
    // A marker with this id but mode 7 is rejected, so the two lines paste as a stream.
    Board->Marker = pid + " 7";
    Caret(0, 0);
    Edit->PasteFromClipboard();
    EXPECT_EQ(Text(), (Lines{"a", "bx", "y"}));
}

TEST_F(InputClipboard, TwoLinesAtTheEndOfALine)
{
    Load({"xyz", "next"});
    Board->SetText("a\r\nb");
    Caret(3, 0);
    Edit->PasteFromClipboard();
    // "a" joins the end of "xyz" and "b" becomes a new line before "next"; the caret ends after
    // "b" with no block.
    EXPECT_EQ(Text(), (Lines{"xyza", "b", "next"}));
    EXPECT_EQ(CaretPos(), (TPoint{1, 1}));
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
}

TEST_F(InputClipboard, LineBreakVariantsAndAFinalBreak)
{
    struct Row {
        std::string Clip;
        Lines Expected;
        TPoint Caret;
    };
    // CR, LF and CRLF each break a line, a NUL byte is kept as an ordinary character, and an empty
    // clipboard changes nothing. After a final break the caret sits at the start of the next line.
    const Row rows[] = {
        {"a\r\n", {"a", "xyz"}, {0, 1}},
        {"a\rb\nc", {"a", "b", "cxyz"}, {1, 2}},
        {"a\n\nb", {"a", "", "bxyz"}, {1, 2}},
        {"\r", {"", "xyz"}, {0, 1}},
        {std::string("a\0b", 3), {std::string("a\0bxyz", 6)}, {3, 0}},
        {"", {"xyz"}, {0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Clip);
        Load({"xyz"});
        Board->SetText(r.Clip);
        Edit->PasteFromClipboard();
        EXPECT_EQ(Text(), r.Expected);
        EXPECT_EQ(CaretPos(), r.Caret);
    }
}

TEST_F(InputClipboard, AColumnAtTheLastLineAddsTheMissingLines)
{
    Load({"abc", "def"});
    // Mode 2 pastes as a column at 1,1: "1" goes into "def", and two new lines get one blank to
    // reach column 1. srBeyondEof stays off, and one Undo removes the added lines too.
    Board->SetEditorText("1\r\n2\r\n3", 2);
    Caret(1, 1);
    Edit->PasteFromClipboard();
    EXPECT_EQ(Text(), (Lines{"abc", "d1ef", " 2", " 3"}));
    EXPECT_FALSE(Source().HasOption(SO::srBeyondEof));
    Undo();
    EXPECT_EQ(Text(), (Lines{"abc", "def"}));
}

TEST_F(InputClipboard, PersistentBlocksKeepThePastedTextSelected)
{
    Load({"xyz"});
    SetOption(EO::eoPersistentBlocks, true);
    Board->SetText("ab");
    Caret(1, 0);
    Edit->PasteFromClipboard();
    EXPECT_EQ(Text(), (Lines{"xabyz"}));
    EXPECT_EQ(Edit->BlockMode(), BM::bmStream);
    // With persistent blocks the pasted "ab" stays selected as columns 1 to 3.
    EXPECT_EQ(Edit->BlockRect(), (TRect{1, 0, 3, 0}));
}

TEST_F(InputClipboard, PasteWithoutTextChangesNothing)
{
    Load({"abcdef", "ghi"});
    Caret(0, 1);
    Edit->SetCaretPos({4, 0});
    Select(1, 0, 4, 0);
    // An image-only clipboard has no text, so text, block and undo count stay.
    Board->SetImageOnly();
    const int undoCount = Source().UndoList().Count();
    Edit->PasteFromClipboard();
    EXPECT_EQ(Text(), (Lines{"abcdef", "ghi"}));
    EXPECT_EQ(Edit->BlockMode(), BM::bmStream);
    EXPECT_EQ(Edit->BlockRect(), (TRect{1, 0, 4, 0}));
    EXPECT_EQ(Source().UndoList().Count(), undoCount);
}

TEST_F(InputClipboard, PasteOverABlockIsOneUndoStep)
{
    Load({"abcdef", "ghi"});
    Edit->SetCaretPos({4, 0});
    Select(1, 0, 4, 0);
    Board->SetText("XY\r\nZ");
    Edit->PasteFromClipboard();
    // "bcd" gives way to two lines: "a" + "XY", then "Z" + "ef".
    EXPECT_EQ(Text(), (Lines{"aXY", "Zef", "ghi"}));
    Undo();
    EXPECT_EQ(Text(), (Lines{"abcdef", "ghi"}));
}

TEST_F(InputClipboard, BeforePasteSeesTheLines)
{
    THeadlessHost host;  // outlives the editor
    struct THooked : TEasyEdit {
        void BeforePaste(TStrings& S) override
        {
            Seen = S.Count();
            S.Put(0, "hooked");
        }
        int Seen = -1;
    } e;
    e.SetHost(&host);
    Board->SetText("one\r\ntwo\r\n");
    e.PasteFromClipboard();
    EXPECT_EQ(e.Seen, 3);
    EXPECT_EQ(e.Lines().Get(0), "hooked");
}

TEST_F(InputClipboard, ReadOnlyTextTakesNoPaste)
{
    Load({"abc"});
    Edit->SetReadOnly(true);
    Board->SetText("x");
    Edit->PasteFromClipboard();
    EXPECT_EQ(Text(), (Lines{"abc"}));
    // Read-only text takes no paste and leaves no block.
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
}

TEST_F(InputClipboard, SelTextReplacesTheBlockAndBecomesIt)
{
    Load({"abcdef"});
    Edit->SetCaretPos({5, 0});
    Select(1, 0, 3, 0);
    Edit->SetSelText("XYZ\n");
    EXPECT_EQ(Text(), (Lines{"aXYZ", "def"}));
    EXPECT_EQ(Edit->BlockMode(), BM::bmStream);
    EXPECT_EQ(Edit->BlockRect(), (TRect{1, 0, 0, 1}));
    Undo();
    EXPECT_EQ(Text(), (Lines{"abcdef"}));
}

TEST_F(InputClipboard, InsertBlockOfOneLineWithATab)
{
    Load({"ab"});
    Caret(1, 0);
    TStringList lines;
    lines.Add("\tx");
    Edit->InsertBlock(lines, 1);
    EXPECT_EQ(Text(), (Lines{"a\txb"}));
    // The tab reaches the next stop after column 1, and "x" adds one column; caret and block end
    // there.
    const int end = Source().TabStopList().NextTabStop(1) + 1;
    EXPECT_EQ(CaretPos(), (TPoint{end, 0}));
    EXPECT_EQ(Edit->BlockRect(), (TRect{1, 0, end, 0}));
}

TEST_F(InputClipboard, AColumnPastedPastTheLastLineIsUndoneExactly)
{
    SetSourceOption(SO::srLeaveTrailSpaces, true);
    SetSourceOption(SO::srBeyondEol, false);
    Load({"0123456789"});
    Caret(10, 0);
    Board->SetEditorText("AB\r\nCD\r\nEF", 2);
    Edit->PasteFromClipboard();
    // New lines get ten blanks to reach column 10; one Undo removes them and puts the caret back
    // at 10.
    EXPECT_EQ(Text(), (Lines{"0123456789AB", "          CD", "          EF"}));
    Undo();
    EXPECT_EQ(Text(), (Lines{"0123456789"}));
    EXPECT_EQ(CaretPos(), (TPoint{10, 0}));
}

TEST_F(InputClipboard, ColumnInsertIntoShortLinesKeepsTheColumn)
{
    Load({"abcdef", "a", "abcdef"});
    SetSourceOption(SO::srBeyondEol, false);
    Caret(3, 0);
    TStringList lines;
    lines.Add("1");
    lines.Add("2");
    lines.Add("3");
    Edit->InsertBlock(lines, 2);
    // Mode 2 inserts a column at column 3: the short line "a" is padded with blanks to reach it,
    // and srBeyondEol stays off.
    EXPECT_EQ(Text(), (Lines{"abc1def", "a  2", "abc3def"}));
    EXPECT_FALSE(Source().HasOption(SO::srBeyondEol));
    EXPECT_EQ(Edit->BlockMode(), BM::bmColumn);
}

} // namespace

namespace {

// Takes every step one line at a time: the reference for undoing a pasted run in one step.
class TStepSource : public TEasyEditSource {
public:
    // The test expects no lines-removed entry in the redo list with this source, and one with the
    // default source.
    bool FollowsTextChanges() const override { return true; }
};

} // namespace

TEST_F(InputClipboard, UndoOfAPastedRunMovesTheSelectionAsStepByStep)
{
    // Undo through the editor takes a pasted run out in one step, with the text, caret and
    // selection it leaves when it goes line by line.
    struct Row {
        TRect Block;
        TPoint Caret;
    };
    const Row rows[] = {
        {{1, 43, 2, 45}, {2, 1}},
        {{0, 1, 3, 1}, {1, 1}},
        {{2, 20, 1, 46}, {3, 2}},
        {{0, 10, 4, 30}, {0, 4}},
        {{3, 0, 2, 41}, {1, 0}},
    };
    std::string clip;
    for (int i = 0; i < 40; ++i)
        clip += (i % 5 == 0 ? std::string() : "line " + std::to_string(i)) + "\r\n";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Block.Top * 10 + r.Caret.Y);
        std::vector<TRect> blocks;
        std::vector<TPoint> carets;
        TStepSource steps;
        // The default source (null) goes first, then steps; the editor is reset to null after each
        // pass, so it keeps no pointer to steps, a local.
        for (TCustomEasyEditSource* src : {static_cast<TCustomEasyEditSource*>(nullptr), static_cast<TCustomEasyEditSource*>(&steps)}) {
            Edit->SetEditSource(src);
            SetOption(EO::eoPersistentBlocks, true);
            Load({"abc", "defgh", "ij", "", "klmno", "pq", "rstu", "vw"});
            Caret(r.Caret.X, r.Caret.Y);
            Board->SetText(clip);
            Edit->PasteFromClipboard();
            Select(r.Block.Left, r.Block.Top, r.Block.Right, r.Block.Bottom);
            Undo();
            int runs = 0;
            for (int i = 0; i < Source().RedoList().Count(); ++i)
                runs += Source().RedoList().Items(i).Kind == ukLinesRemoved ? 1 : 0;
            EXPECT_EQ(runs, src ? 0 : 1);
            blocks.push_back(Edit->BlockRect());
            carets.push_back(CaretPos());
            EXPECT_EQ(Text(), (Lines{"abc", "defgh", "ij", "", "klmno", "pq", "rstu", "vw"}));
            Edit->SetEditSource(nullptr);
        }
        // Both sources must leave the same block and caret after the undo.
        EXPECT_EQ(blocks[0], blocks[1]);
        EXPECT_EQ(carets[0], carets[1]);
    }
}
