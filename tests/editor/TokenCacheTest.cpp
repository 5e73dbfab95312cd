// Tests of the edit source's token cache, spelling and URL marks, word bounds and bracket matching.
#include "editor/buffer/EasyEditSource.h"
#include "editor/syntax/EasyParser.h"

#include <gtest/gtest.h>

using namespace pendrel;
using SO = TEasySourceOption;

namespace {

void Load(TCustomEasyEditSource& Src, const std::string& Bytes)
{
    TMemoryStream m;
    m.WriteString(Bytes);
    m.SetPosition(0);
    Src.LoadFromStream(m);
}

// Block comments "/*" ... "*/" across lines: token 2 for comment text ("tcomment"),
// 1 for the rest. Lines is the number of lines tokenized (calls at position 1).
class TCountingParser : public TCustomEasyParser {
public:
    int Lines = 0;
    int GetToken(int& State, std::string_view Line, int& Pos) override
    {
        if (Pos == 1)
            ++Lines;
        const size_t from = static_cast<size_t>(Pos - 1);
        if (State == 1 || Line.substr(from, 2) == "/*") {
            size_t close = Line.find("*/", State == 1 ? from : from + 2);
            State = close == std::string_view::npos ? 1 : 0;
            Pos = close == std::string_view::npos ? static_cast<int>(Line.size()) + 1 : static_cast<int>(close) + 3;
            return 2;
        }
        size_t open = Line.find("/*", from);
        Pos = open == std::string_view::npos ? static_cast<int>(Line.size()) + 1 : static_cast<int>(open) + 1;
        return 1;
    }
    int TokenIndex(std::string_view Name) override { return Name == "tcomment" ? 2 : (Name == "tstring" ? 3 : -1); }
};

} // namespace

TEST(TokenCacheParse, SkipsValidLinesAndStopsWhereStatesMatch)
{
    TCountingParser parser;
    TEasyEditSource src;
    src.SetParser(&parser);
    Load(src, "a\nb\nc\nd\ne\n");
    src.ParseUpTo(4);
    EXPECT_EQ(parser.Lines, 5);
    EXPECT_EQ(src.Strings().GetCharValue(0, 1), 1);

    // Nothing changed: nothing is tokenized again.
    parser.Lines = 0;
    src.ParsedCount = 0;
    src.ParseUpTo(4);
    EXPECT_EQ(parser.Lines, 0);

    // Opening a comment on line 1 changes its end state: lines below are re-tokenized
    // on the next ParseUpTo, until a start state matches again.
    src.SetCaret(1, 1);
    parser.Lines = 0;
    src.InsertText("/*");
    EXPECT_EQ(parser.Lines, 1);  // the edited line
    src.SetCaret(1, 3);
    src.InsertText("*/");
    parser.Lines = 0;
    src.ParseUpTo(4);
    // Lines 2 and 3 (whose cached start state was the old one); line 4 starts in the
    // state line 3 now ends in, so it is left alone.
    EXPECT_EQ(parser.Lines, 2);
    EXPECT_EQ(src.Strings().GetCharValue(2, 1), 2);
    EXPECT_EQ(src.Strings().GetCharValue(3, 1), 2);
    EXPECT_EQ(src.Strings().GetCharValue(4, 1), 1);
    EXPECT_EQ(src.ParsedCount, 5);
    src.SetParser(nullptr);
}

TEST(TokenCacheParse, HugeLineIsNotTokenized)
{
    TCountingParser parser;
    TEasyEditSource src;
    src.SetParser(&parser);
    std::string big(2u << 20, 'x');
    big.replace(10, 15, "www.example.com");
    Load(src, big + "\nsmall\n");
    src.ParseUpTo(1);
    EXPECT_EQ(parser.Lines, 1);
    const auto& data = src.Strings().GetCharData(0);
    ASSERT_EQ(data.size(), big.size());
    EXPECT_EQ(data[12], 0);
    EXPECT_EQ(src.Strings().GetEndState(0), src.Strings().GetStartState(0));
    src.SetParser(nullptr);

    TEasyEditSource plain;
    Load(plain, big + "\n");
    plain.ParseUpTo(0);
    EXPECT_EQ(plain.Strings().GetCharData(0)[12], EasyNoToken);
}

TEST(TokenCacheMarks, UrlsAndTokens)
{
    TEasyEditSource src;  // no parser: URL value 8
    Load(src, "see www.example.com, now\n");
    src.ParseUpTo(0);
    EXPECT_EQ(src.UrlToken, EasyNoParserUrlToken);
    EXPECT_EQ(src.Strings().GetCharValue(0, 1), EasyNoToken);
    EXPECT_EQ(src.Strings().GetCharValue(0, 5), EasyNoParserUrlToken);
    EXPECT_EQ(src.Strings().GetCharValue(0, 19), EasyNoParserUrlToken);
    EXPECT_EQ(src.Strings().GetCharValue(0, 20), EasyNoToken);  // the comma

    TCountingParser parser;
    src.SetParser(&parser);
    EXPECT_EQ(src.UrlToken, EasyDefaultUrlToken);
    EXPECT_EQ(src.SpellTokenIndices(), (std::vector<int>{3, 2}));
    src.SetParser(nullptr);
    EXPECT_EQ(src.SpellTokenIndices(), (std::vector<int>{-1, -1}));
}

TEST(TokenCacheMarks, SpellingMarks)
{
    TCountingParser parser;
    TEasyEditSource src;
    src.SetOptions(DefaultSourceOptions + TEasySourceOptions{SO::srLiveSpell});
    src.SetParser(&parser);
    Load(src, "/* badword ok */\ncode badword\n");
    src.ParseUpTo(1);
    // Without OnWordSpell nothing is marked.
    EXPECT_EQ(src.Strings().GetCharValue(0, 4), 2);

    src.OnWordSpell = [](TObject*, const std::string& S, bool& Correct) { Correct = S.find("bad") == std::string::npos; };
    src.ParserChanged(nullptr, 0);
    src.ParseUpTo(1);
    EXPECT_EQ(src.Strings().GetCharValue(0, 4), 2 + 32767);  // in a comment: checked
    EXPECT_EQ(src.Strings().GetCharValue(0, 12), 2);
    EXPECT_EQ(src.Strings().GetCharValue(1, 6), 1);  // token 1 is not a spell token

    // The word being typed is not marked until the caret leaves it.
    src.SetCaret(10, 0);
    src.BeginUpdate(opInsert);
    src.InsertText("x");
    src.MoveCaretBy(1, 0);
    src.EndUpdate();
    EXPECT_EQ(src.GetRawText(0), "/* badwordx ok */");
    EXPECT_EQ(src.Strings().GetCharValue(0, 4), 2);  // typed into: left alone
    src.SetCaret(0, 0);
    src.ReparseLine(0);
    EXPECT_EQ(src.Strings().GetCharValue(0, 4), 2 + 32767);
    src.SetParser(nullptr);
}

TEST(TokenCacheWords, BoundsAndWordAt)
{
    TEasyEditSource src;
    Load(src, "ab cd\nx\x01y\n\n");
    struct Case {
        TPoint Pos;
        int Mode;
        int Start;
        int End;
    };
    std::vector<Case> cases = {
        {{2, 0}, 0, 1, 2},   // blank between words: the word to the left
        {{0, 0}, 1, 1, 3},   // mode 1 takes one blank
        {{3, 0}, 0, 4, 5},
        {{1, 1}, 0, 2, 2},   // byte 1 is a word of its own
        {{0, 1}, 0, 1, 1},
        {{0, 2}, 0, 0, 0},   // empty line
        {{-1, 0}, 0, 0, 0},
    };
    for (auto& c : cases) {
        int s = 0;
        int e = 0;
        src.GetWordBounds(c.Pos, s, c.Mode, e);
        EXPECT_EQ(s, c.Start) << c.Pos.X << "," << c.Pos.Y;
        EXPECT_EQ(e, c.End) << c.Pos.X << "," << c.Pos.Y;
    }
    std::string w;
    src.GetWordAt({4, 0}, false, w);
    EXPECT_EQ(w, "cd");
    src.GetWordAt({2, 0}, true, w);
    EXPECT_EQ(w, "");
    src.GetWordAt({2, 0}, false, w);
    EXPECT_EQ(w, "ab");
}

TEST(TokenCacheBrackets, ForwardAndBackward)
{
    TEasyEditSource src;
    Load(src, "f(\n  (a)\n  )  \n{[<>]}\n");
    TPoint p{1, 0};
    ASSERT_TRUE(src.FindMatchingBracket('(', p));
    EXPECT_EQ(p, (TPoint{2, 2}));
    ASSERT_TRUE(src.FindMatchingBracket(')', p));
    EXPECT_EQ(p, (TPoint{1, 0}));
    p = {0, 3};
    ASSERT_TRUE(src.FindMatchingBracket('{', p));
    EXPECT_EQ(p, (TPoint{5, 3}));
    p = {3, 3};
    ASSERT_TRUE(src.FindMatchingBracket('>', p));
    EXPECT_EQ(p, (TPoint{2, 3}));
    p = {0, 0};
    EXPECT_FALSE(src.FindMatchingBracket('x', p));
    p = {1, 3};
    Load(src, "(\n");
    p = {0, 0};
    EXPECT_FALSE(src.FindMatchingBracket('(', p));
}
