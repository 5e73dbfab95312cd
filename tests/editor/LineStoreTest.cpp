// Tests of the line store: loading and saving, events, per-line data, folding and the line search.
#include "editor/buffer/EasyStrings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace pendrel;

namespace {

// Reads each line through operator[], so the result is the text after any OnLineText read hook
// rather than the raw stored bytes.
std::vector<std::string> LinesOf(const TStrings& S)
{
    std::vector<std::string> r;
    for (int i = 0; i < S.Count(); ++i)
        r.push_back(S[i]);
    return r;
}

// Saves into a memory stream and returns its bytes, so tests can compare exact output, line breaks
// included.
std::string Saved(const TEasyStrings& S)
{
    TMemoryStream m;
    S.SaveToStream(m);
    return m.DataString();
}

void Load(TEasyStrings& S, const std::string& Bytes)
{
    TMemoryStream m;
    m.WriteString(Bytes);
    // Rewinds after the write so the load reads from the first byte rather than from where the
    // write left off.
    m.SetPosition(0);
    S.LoadFromStream(m);
}

// Counts the change events of a line store.
struct TEventLog {
    // Number of OnChanging calls seen since Attach.
    int Changing = 0;
    // Number of OnChange calls seen since Attach.
    int Changed = 0;
    // Replaces any handlers already set on the store; the lambdas capture this, so the log must
    // outlive every change made to the store.
    void Attach(TEasyStrings& S)
    {
        S.OnChanging = [this](TObject*) { ++Changing; };
        S.OnChange = [this](TObject*) { ++Changed; };
    }
};

// True when the shell's `command -v` finds the tool, meaning exit status 0; tests that need
// external programs use it to skip.
bool HaveTool(const char* Name) { return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0; }

} // namespace

// ---- loading and saving -------------------------------------------------------------------
TEST(LineStoreLoad, SplitsAtEveryBreakAndKeepsOtherBytes)
{
    struct Case {
        std::string Input;
        std::vector<std::string> Lines;
    };
    // Expected lines show that CR, LF and CRLF each end a line, that "\r\r\n" gives two lines
    // while "\r\n" gives one, that a final break adds no empty line, and that NUL and 0xFF bytes
    // stay inside lines; the explicit lengths keep the embedded NULs in the strings.
    const std::vector<Case> cases = {
        {std::string("a\rb\r\nc\nd\0e", 10), {"a", "b", "c", std::string("d\0e", 3)}},
        {"", {}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"\r\r\n", {"", ""}},
        {"\n\r", {"", ""}},
        {"abc", {"abc"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"x\r", {"x"}},
        {std::string("\0\n\xFF", 3), {std::string("\0", 1), "\xFF"}},
    };
    for (const Case& c : cases) {
        // A fresh store per case, so lines from one case cannot leak into the next.
        TEasyStrings s;
        Load(s, c.Input);
        EXPECT_EQ(LinesOf(s), c.Lines) << testing::PrintToString(c.Input);
    }
}

TEST(LineStoreSave, LineBreaksAfterEveryLine)
{
    struct Case {
        std::string Input;
        TEasyLineBreak Break;
        std::string Output;
    };
    // Whatever breaks the input had, the output ends every line, the last included, with the
    // chosen break; empty input saves as empty output.
    const std::vector<Case> cases = {
        {std::string("a\rb\r\nc\nd\0e", 10), TEasyLineBreak::lbCRLF, std::string("a\r\nb\r\nc\r\nd\0e\r\n", 14)},
        {"", TEasyLineBreak::lbCRLF, ""},
        {"\n", TEasyLineBreak::lbCRLF, "\r\n"},
        {"a\nb", TEasyLineBreak::lbLF, "a\nb\n"},
        {"a\r\nb\r\n", TEasyLineBreak::lbCR, "a\rb\r"},
    };
    for (const Case& c : cases) {
        TEasyStrings s;
        // Set before loading; the last case ("a\r\nb\r\n" saved as "a\rb\r") shows that loading
        // keeps this setting instead of adopting the input's breaks.
        s.LineBreak = c.Break;
        Load(s, c.Input);
        EXPECT_EQ(Saved(s), c.Output) << testing::PrintToString(c.Input);
    }
}

TEST(LineStoreSave, DefaultBreakIsLineFeed)
{
    TEasyStrings s;
    EXPECT_EQ(s.LineBreak, TEasyLineBreak::lbLF);
    s.Add("a");
    s.Add("b");
    EXPECT_EQ(Saved(s), "a\nb\n");
}

TEST(LineStoreSave, CrLfMatchesUnix2dos)
{
    if (!HaveTool("unix2dos") || !HaveTool("cmp"))
        GTEST_SKIP() << "unix2dos or cmp not installed";
    // The process id in the directory name keeps concurrent runs from sharing files.
    auto dir = std::filesystem::temp_directory_path() / ("pendrel-linestore-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string unixName = (dir / "unix.txt").string();
    std::string dosName = (dir / "dos.txt").string();
    std::string ours = (dir / "ours.txt").string();
    {
        // Binary mode, so each "\n" is written as exactly one LF byte.
        std::ofstream f(unixName, std::ios::binary);
        // 500 lines of varying length, every fifth with a tab and blanks, then two empty lines and
        // "last", so the comparison covers trailing whitespace and blank lines.
        for (int i = 0; i < 500; ++i)
            f << "line " << i << std::string(static_cast<size_t>(i % 37), 'x') << (i % 5 == 0 ? "\t tail " : "") << "\n";
        f << "\n\nlast\n";
    }
    std::filesystem::copy_file(unixName, dosName);
    // unix2dos converts the copy in place and gives the reference CRLF file.
    ASSERT_EQ(std::system(("unix2dos -q " + dosName + " 2>/dev/null").c_str()), 0);
    TEasyStrings s;
    s.LoadFromFile(unixName);
    s.LineBreak = TEasyLineBreak::lbCRLF;
    s.SaveToFile(ours);
    // cmp -s exits with 0 only when both files hold identical bytes.
    EXPECT_EQ(std::system(("cmp -s " + dosName + " " + ours).c_str()), 0);
    std::filesystem::remove_all(dir);
}

TEST(LineStoreSave, SaveWritesRawTextNotTheHook)
{
    TEasyStrings s;
    s.Add("a\tb");
    // The hook runs with Storing false when a line is read and true when one is stored; this one
    // only wraps reads, which operator[] shows and GetRawText and saving do not.
    s.OnLineText = [](TObject*, std::string& Text, bool Storing) {
        if (!Storing)
            Text = "[" + Text + "]";
    };
    EXPECT_EQ(s[0], "[a\tb]");
    EXPECT_EQ(s.GetRawText(0), "a\tb");
    EXPECT_EQ(Saved(s), "a\tb\n");
}

TEST(LineStoreLoad, HookSeesEveryLoadedLine)
{
    TEasyStrings s;
    std::vector<std::string> seen;
    s.OnLineText = [&](TObject*, std::string& Text, bool Storing) {
        if (Storing) {
            seen.push_back(Text);
            if (Text == "b")
                Text = "B!";
        }
    };
    Load(s, "a\nb\nc\n");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(s.GetRawText(1), "B!");
    EXPECT_EQ(s.GetRawText(2), "c");
}

// ---- events and the changed range ------------------------------------------------------------
TEST(LineStoreEvents, LoadIsOneBracket)
{
    TEasyStrings s;
    TEventLog log;
    log.Attach(s);
    Load(s, "a\nb\nc\nd\n");
    EXPECT_EQ(log.Changing, 1);
    EXPECT_EQ(log.Changed, 1);
    EXPECT_EQ(s.ChangedFrom, 0);
    EXPECT_EQ(s.ChangedTo, 2147483647);
    // SetText also replaces the content inside a single bracket.
    s.SetText("x\ny");
    EXPECT_EQ(log.Changing, 2);
    EXPECT_EQ(LinesOf(s), (std::vector<std::string>{"x", "y"}));
}

TEST(LineStoreEvents, ChangingOperationsAndTheirRanges)
{
    TEasyStrings s;
    for (const char* t : {"0", "1", "2", "3", "4"})
        s.Add(t);
    TEventLog log;
    log.Attach(s);
    struct Case {
        std::function<void()> Op;
        int From, To;
    };
    // The operations run in order on one store: Put touches only its own line, Insert and Delete
    // shift later lines, so their range is open to the end, and Exchange(4, 1) reports from the
    // lower index to the higher; after them the lines are 0, 4, 1, 3, new.
    const std::vector<Case> cases = {
        {[&] { s.Put(2, "two"); }, 2, 2},
        {[&] { s.Insert(1, "new"); }, 1, 2147483647},
        {[&] { s.Delete(3); }, 3, 2147483647},
        {[&] { s.Exchange(4, 1); }, 1, 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        c.Op();
        ++n;
        EXPECT_EQ(log.Changing, n);
        EXPECT_EQ(log.Changed, n);
        EXPECT_EQ(s.ChangedFrom, c.From);
        EXPECT_EQ(s.ChangedTo, c.To);
    }
    // Out-of-range indices change nothing and say nothing.
    s.Put(99, "x");
    s.Put(-1, "x");
    s.Insert(99, "x");
    s.Delete(5);
    s.Exchange(0, 5);
    EXPECT_EQ(log.Changing, n);
    EXPECT_EQ(s.Count(), 5);
    // Out-of-range reads give an empty string and a null object rather than failing.
    EXPECT_EQ(s[99], "");
    EXPECT_EQ(s.GetObject(99), nullptr);
}

TEST(LineStoreEvents, UpdateBracketWidensTheRange)
{
    TEasyStrings s;
    for (int i = 0; i < 10; ++i)
        s.Add(std::to_string(i));
    TEventLog log;
    log.Attach(s);
    {
        // While this object lives only one OnChanging is seen, OnChange waits until it is
        // destroyed, and the range starts at -1, -1 and widens to the lowest and highest line
        // touched: puts at 5, 3 and 7 give 3 to 7.
        TStringsUpdate update(s);
        EXPECT_EQ(s.ChangedFrom, -1);
        EXPECT_EQ(s.ChangedTo, -1);
        s.Put(5, "x");
        s.Put(3, "y");
        s.Put(7, "z");
        EXPECT_EQ(log.Changing, 1);
        EXPECT_EQ(log.Changed, 0);
    }
    EXPECT_EQ(log.Changed, 1);
    EXPECT_EQ(s.ChangedFrom, 3);
    EXPECT_EQ(s.ChangedTo, 7);
}

// ---- per-line data ------------------------------------------------------------------------------
TEST(LineStoreData, NewLineDefaultsAndCharValues)
{
    TEasyStrings s;
    s.Add("abcd");
    // A new line has no char data, 65535 for both para indices and for any char value, and zero
    // for flags, level and states.
    EXPECT_TRUE(s.GetCharData(0).empty());
    EXPECT_EQ(s.GetParaIndex(0), 65535);
    EXPECT_EQ(s.GetParaIndex2(0), 65535);
    EXPECT_EQ(s.GetFlags(0), 0);
    EXPECT_EQ(s.GetLevel(0), 0);
    EXPECT_EQ(s.GetStartState(0), 0);
    EXPECT_EQ(s.GetEndState(0), 0);
    EXPECT_FALSE(s.GetHidden(0));
    EXPECT_EQ(s.GetCharValue(0, 1), 65535);
    s.SetCharData(0, {1, 2, 3, 4});
    // Columns start at 1: data {1,2,3,4} with column 2, value 0x1234 and count 2 becomes
    // {1,0x1234,0x1234,4}.
    s.SetCharValues(0, 2, 0x1234, 2);
    EXPECT_EQ(s.GetCharValue(0, 1), 1);
    EXPECT_EQ(s.GetCharValue(0, 3), 0x1234);
    EXPECT_EQ(s.GetCharValue(0, 5), 65535);
    // Column 0, a column past the data and a line that does not exist all read as 65535.
    EXPECT_EQ(s.GetCharValue(0, 0), 65535);
    EXPECT_EQ(s.GetCharValue(1, 1), 65535);
    // Each value becomes two bytes, low byte first: 1 gives 01 00, 0x1234 gives 34 12, 4 gives 04
    // 00.
    EXPECT_EQ(s.GetCharDataText(0), std::string("\x01\x00\x34\x12\x34\x12\x04\x00", 8));
    s.SetCharValues(0, 4, 9, 3);  // past the end grows the data
    // Column 4 with count 3 writes indices 3 to 5, so four values grow to six.
    EXPECT_EQ(s.GetCharData(0).size(), 6u);
    EXPECT_EQ(s.GetEndState(5), 0);
}

TEST(LineStoreData, ExchangeMovesTextCharDataAndObjectOnly)
{
    TEasyStrings s;
    Load(s, "first\nsecond\n");
    TObject obj;
    s.PutObject(0, &obj);
    s.SetCharData(0, {7});
    s.SetFlags(0, lfInBlock);
    s.SetLevel(0, 3);
    s.SetEndState(0, 11);
    s.Exchange(0, 1);
    EXPECT_EQ(s[0], "second");
    EXPECT_EQ(s[1], "first");
    EXPECT_EQ(s.GetObject(1), &obj);
    EXPECT_EQ(s.GetCharValue(1, 1), 7);
    EXPECT_EQ(s.GetFlags(0), lfInBlock);
    EXPECT_EQ(s.GetLevel(0), 3);
    EXPECT_EQ(s.GetEndState(0), 11);
}

TEST(LineStoreData, EditsOfLoadedLinesKeepTheRest)
{
    // Loaded lines share one block; changing, deleting and clearing must leave every other line whole.
    TEasyStrings s;
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\n";
    Load(s, text);
    // A longer and an empty replacement for lines inside the loaded block.
    s.Put(10, std::string(100, 'q'));
    s.Put(11, "");
    for (int i = 0; i < 50; ++i)
        s.Delete(100);
    s.Insert(0, "top");
    EXPECT_EQ(s.Count(), 151);
    EXPECT_EQ(s[0], "top");
    EXPECT_EQ(s[11], std::string(100, 'q'));
    EXPECT_EQ(s[12], "");
    EXPECT_EQ(s[150], "line 199");
    while (s.Count() > 1)
        s.Delete(s.Count() - 1);
    EXPECT_EQ(LinesOf(s), (std::vector<std::string>{"top"}));
    // A load replaces the existing lines rather than appending to them.
    Load(s, "again\n");
    EXPECT_EQ(LinesOf(s), (std::vector<std::string>{"again"}));
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(Saved(s), "");
}

TEST(LineStoreData, CapacityFollowsTheGrowthRule)
{
    TEasyStrings s;
    std::vector<int> seen;
    // Records the capacity only when an Add changes it.
    for (int i = 0; i < 95; ++i) {
        int before = s.GetCapacity();
        s.Add("x");
        if (s.GetCapacity() != before)
            seen.push_back(s.GetCapacity());
    }
    // The values follow steps of 4 while the capacity is at most 8, 16 while it is at most 64,
    // then a quarter: 60 + 16 = 76, and 76 + 19 = 95, which exactly holds the 95 lines.
    EXPECT_EQ(seen, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
    s.SetCapacity(1);  // never below Count
    EXPECT_EQ(s.GetCapacity(), 95);
}

// ---- folding --------------------------------------------------------------------------------------------
namespace {

class LineStoreFold : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 7; ++i)
            S.Add("line " + std::to_string(i));
        S.SetHiddenLinesEnabled(true);
    }
    TEasyStrings S;
};

} // namespace

TEST_F(LineStoreFold, RowMappingWithHiddenLines)
{
    S.SetLineVisible(2, false);
    S.SetLineVisible(3, false);
    EXPECT_EQ(S.HiddenCount(), 2);
    std::vector<int> rows, lines;
    for (int i = 0; i <= 6; ++i)
        rows.push_back(S.LineToRow(i));
    for (int r = 0; r <= 4; ++r)
        lines.push_back(S.RowToLine(r));
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 2, 2, 3, 4}));
    EXPECT_EQ(lines, (std::vector<int>{0, 1, 4, 5, 6}));
    // A line inserted before the hidden ones moves their marks.
    S.Insert(2, "new");
    EXPECT_EQ(S.HiddenLines().List(), (std::vector<int>{3, 4}));
    EXPECT_FALSE(S.IsLineVisible(3));
    EXPECT_FALSE(S.IsLineVisible(4));
    EXPECT_TRUE(S.IsLineVisible(2));
    EXPECT_EQ(S.LineToRow(5), 3);
    EXPECT_EQ(S.RowToLine(3), 5);
    // Deleting a hidden line drops its mark and shifts the rest.
    S.Delete(3);
    EXPECT_EQ(S.HiddenLines().List(), (std::vector<int>{3}));
    EXPECT_EQ(S[3], "line 3");
}

TEST_F(LineStoreFold, SwitchingHiddenLinesOffAndOn)
{
    S.SetLineVisible(1, false);
    S.SetLineVisible(5, false);
    // Switching off shows every line and makes rows equal lines, but keeps the marks, so switching
    // on again restores {1, 5} and LineToRow(6) = 6 - 2 = 4.
    S.SetHiddenLinesEnabled(false);
    EXPECT_EQ(S.HiddenCount(), 0);
    EXPECT_TRUE(S.IsLineVisible(1));
    EXPECT_EQ(S.LineToRow(6), 6);
    EXPECT_EQ(S.RowToLine(4), 4);
    S.SetHiddenLinesEnabled(true);
    EXPECT_EQ(S.HiddenLines().List(), (std::vector<int>{1, 5}));
    EXPECT_EQ(S.LineToRow(6), 4);
}

TEST_F(LineStoreFold, CollapseHidesTheBodyAtItsLevel)
{
    // 0 start; 1-3 body (level 1; 2 is a nested start with body 3 at level 2); 4 body level 1; 5 outside.
    for (int i : {1, 2, 3, 4})
        S.SetLineOutsideBlock(i, false);
    for (auto [line, level] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 2}, {4, 1}})
        S.SetLevel(line, static_cast<uint8_t>(level));
    S.SetLineCollapsed(2, true);
    EXPECT_FALSE(S.IsLineVisible(3));
    EXPECT_TRUE(S.IsLineVisible(4));  // lower level ends the nested block
    S.SetLineCollapsed(0, true);
    EXPECT_TRUE(S.IsLineCollapsed(0));
    for (int i : {1, 2, 3, 4})
        EXPECT_FALSE(S.IsLineVisible(i)) << i;
    EXPECT_TRUE(S.IsLineVisible(5));
    // Expanding the outer block expands the nested start too.
    S.SetLineExpanded(0, true);
    EXPECT_TRUE(S.IsLineExpanded(2));
    EXPECT_FALSE(S.IsLineCollapsed(2));
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(S.IsLineVisible(i)) << i;
    // ExpandEnclosingBlock from a hidden line.
    S.SetLineCollapsed(0, true);
    S.ExpandEnclosingBlock(3);
    EXPECT_TRUE(S.IsLineVisible(3));
    EXPECT_TRUE(S.IsLineExpanded(0));
}

TEST_F(LineStoreFold, BodyMarkHidesAfterCollapsedStartOnly)
{
    TEventLog log;
    log.Attach(S);
    // Line 0 has no line before it: it is marked but stays visible.
    S.SetLineOutsideBlock(0, false);
    EXPECT_EQ(S.GetFlags(0), lfInBlock);
    EXPECT_TRUE(S.IsLineVisible(0));
    // Marking a line gives one bracket whose range runs to the end of the store.
    EXPECT_EQ(log.Changing, 1);
    EXPECT_EQ(log.Changed, 1);
    EXPECT_EQ(S.ChangedFrom, 0);
    EXPECT_EQ(S.ChangedTo, 2147483647);
    S.SetLineOutsideBlock(2, false);  // line 1 visible, not collapsed
    EXPECT_TRUE(S.IsLineVisible(2));
    S.SetLineCollapsed(3, true);
    S.SetLineOutsideBlock(4, false);
    EXPECT_FALSE(S.IsLineVisible(4));
    S.SetLineOutsideBlock(5, false);  // line 4 is hidden
    EXPECT_FALSE(S.IsLineVisible(5));
    // Unmarking clears lfInBlock and shows the line again.
    S.SetLineOutsideBlock(5, true);
    EXPECT_TRUE(S.IsLineVisible(5));
    EXPECT_EQ(S.GetFlags(5) & lfInBlock, 0);
    // Expects FoldingUpdate() to give false once all these calls have returned.
    EXPECT_FALSE(S.FoldingUpdate());
}

// ---- SearchLines ----------------------------------------------------------------------------------------------
namespace {

// Search case: Options is an lso flag mask, and From and Pos are points whose X is a 1-based
// column and whose Y a 0-based line, so {5, 0} is the fifth character of the first line.
struct TSearchCase {
    std::string Text;
    std::vector<std::string> Lines;
    int Options;
    TPoint From;
    bool Found;
    TPoint Pos;
};

// Runs one case with blank and delimiter characters as the word separators; len starts at -1 and
// must end as the pattern length even when nothing is found, and the position is only compared on
// a match.
void RunSearch(const TSearchCase& c)
{
    TEasyStrings lines;
    for (const std::string& l : c.Lines)
        lines.Add(l);
    TPoint pos = c.From;
    int len = -1;
    bool found = SearchLines(c.Text, lines, c.Options, BlankChars + DelimiterChars, pos, len);
    EXPECT_EQ(found, c.Found) << c.Text;
    EXPECT_EQ(len, static_cast<int>(c.Text.size())) << c.Text;
    if (found && c.Found) {
        EXPECT_EQ(pos.X, c.Pos.X) << c.Text;
        EXPECT_EQ(pos.Y, c.Pos.Y) << c.Text;
    }
}

} // namespace

TEST(SearchLines, WholeWords)
{
    const int opts = lsoWholeWords | lsoForward;
    // Whole-word search skips the "ab" inside "cab" and "abab", accepts "(" ")" and "." as
    // separators, and moves to later lines when earlier ones only hold parts of words.
    for (const TSearchCase& c : std::vector<TSearchCase>{
             {"ab", {"cab ab"}, opts, {1, 0}, true, {5, 0}},
             {"foo bar", {"x foo bar y"}, opts, {1, 0}, true, {3, 0}},
             {"a.b", {"(a.b)"}, opts, {1, 0}, true, {2, 0}},
             {"ab", {"abc"}, opts, {1, 0}, false, {}},
             {"ab", {"abab ab."}, opts, {1, 0}, true, {6, 0}},
             {"ab", {"xab", "abx", "ab"}, opts, {1, 0}, true, {1, 2}},
             {"ab", {"ab cab ab"}, lsoWholeWords, {9, 0}, true, {8, 0}},
             {"ab", {"ab cab"}, lsoWholeWords, {6, 0}, true, {1, 0}},
         })
        RunSearch(c);
}

TEST(SearchLines, CaseAndDirection)
{
    // The first three cases differ only in options: ignoring case finds a match at column 1,
    // lsoCaseSensitive finds none, and a backward search from {0, 0} finds none.
    for (const TSearchCase& c : std::vector<TSearchCase>{
             {"\xE9" "cole", {"\xC9" "COLE"}, lsoForward, {1, 0}, true, {1, 0}},
             {"\xE9" "cole", {"\xC9" "COLE"}, lsoForward | lsoCaseSensitive, {1, 0}, false, {}},
             {"\xE9" "cole", {"\xC9" "COLE"}, 0, {0, 0}, false, {}},
             {"b", {"abc", "b"}, lsoForward, {3, 0}, true, {1, 1}},
             {"b", {"b  ", "abc"}, 0, {1, 1}, true, {1, 0}},
             {"b", {"abcb", "x"}, 0, {3, 0}, true, {2, 0}},
             {"c ", {"abc ", "c d"}, lsoForward, {1, 0}, true, {1, 1}},  // trailing blanks are not searched
             {"x", {"", "  ", "x"}, lsoForward, {1, 0}, true, {1, 2}},
             {"", {"x"}, lsoForward, {1, 0}, false, {}},
         })
        RunSearch(c);
}

TEST(SearchLines, CompareFunctionReplacesSubstringSearch)
{
    TEasyStrings lines;
    for (const char* l : {"abc", "", "a123b"})
        lines.Add(l);
    std::vector<std::string> seen;
    // Finds the first digit run at or after the column.
    auto digits = [&](const std::string& Line, int& Column, bool Forward, int& Len) {
        seen.push_back(Line);
        EXPECT_TRUE(Forward);
        // Column is 1-based; max with 1 treats a column of 0 as the line's start.
        for (size_t i = static_cast<size_t>(std::max(Column, 1) - 1); i < Line.size(); ++i)
            if (std::isdigit(static_cast<unsigned char>(Line[i]))) {
                size_t e = i;
                while (e < Line.size() && std::isdigit(static_cast<unsigned char>(Line[e])))
                    ++e;
                // Both the column and the length are written back; with a compare function the
                // length comes from it rather than from the pattern.
                Column = static_cast<int>(i) + 1;
                Len = static_cast<int>(e - i);
                return true;
            }
        return false;
    };
    TPoint pos{1, 0};
    int len = 0;
    ASSERT_TRUE(SearchLines("?", lines, lsoForward, BlankChars, pos, len, digits));
    EXPECT_EQ(pos, (TPoint{2, 2}));
    EXPECT_EQ(len, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"abc", "", "a123b"}));  // the empty line is offered too
}

TEST(SearchLines, ReadsLinesThroughTheStoreHook)
{
    TEasyStrings lines;
    lines.Add("a\tb");
    // The owner shows tabs as blanks; the search sees what the owner shows.
    lines.OnLineText = [](TObject*, std::string& Text, bool Storing) {
        if (!Storing)
            for (char& c : Text)
                if (c == '\t')
                    c = ' ';
    };
    TPoint pos{1, 0};
    int len = 0;
    // With the hook the tab reads as a blank, so "a b" matches; once the hook is removed the raw
    // tab no longer does.
    EXPECT_TRUE(SearchLines("a b", lines, lsoForward | lsoCaseSensitive, BlankChars, pos, len));
    lines.OnLineText = nullptr;
    pos = {1, 0};
    EXPECT_FALSE(SearchLines("a b", lines, lsoForward | lsoCaseSensitive, BlankChars, pos, len));
}

TEST(LineStoreFoldModel, RowMappingMatchesHiddenBytesAfterMixedEdits)
{
    // Visibility changes in any order, inserts and deletes; the row mapping always
    // agrees with a count over the lines' hidden marks.
    TEasyStrings s;
    for (int i = 0; i < 60; ++i)
        s.Add(std::to_string(i));
    s.SetHiddenLinesEnabled(true);
    // A fixed seed keeps the run reproducible; each call advances a 32-bit linear congruential
    // generator.
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        // Shifting out the low 8 bits, whose short cycles would repeat choices, before reducing
        // modulo n.
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 400; ++step) {
        // Half the steps change one line's visibility; inserts may go anywhere up to Count, the
        // end included; deletes only happen above 10 lines, so the store never empties.
        switch (next(4)) {
        case 0:
        case 1:
            s.SetLineVisible(static_cast<int>(next(static_cast<uint32_t>(s.Count()))), next(2) == 0);
            break;
        case 2:
            s.Insert(static_cast<int>(next(static_cast<uint32_t>(s.Count() + 1))), "new");
            break;
        default:
            if (s.Count() > 10)
                s.Delete(static_cast<int>(next(static_cast<uint32_t>(s.Count()))));
        }
        // The full check runs every seventh step, at 0, 7, 14 and so on.
        if (step % 7 != 0)
            continue;
        int hiddenBefore = 0;
        std::vector<int> marks;
        // Each line's row is its index minus the hidden lines before it, and for visible lines
        // RowToLine has to return the index again.
        for (int i = 0; i < s.Count(); ++i) {
            ASSERT_EQ(s.LineToRow(i), i - hiddenBefore) << "step " << step << " line " << i;
            if (s.GetHidden(i)) {
                marks.push_back(i);
                ++hiddenBefore;
            } else {
                ASSERT_EQ(s.RowToLine(i - hiddenBefore), i) << "step " << step << " line " << i;
            }
        }
        // The mark list must hold exactly the hidden indices, in ascending order.
        ASSERT_EQ(s.HiddenLines().List(), marks) << "step " << step;
        ASSERT_EQ(s.HiddenCount(), hiddenBefore);
    }
}
