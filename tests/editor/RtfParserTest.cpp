// RTF tokens: tokenizing, word splitting, un-escaping, tables and twips.
#include <gtest/gtest.h>

#include "editor/convert/EasyRtfParser.h"

namespace pendrel {
namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

// Fills a string list with the text, points the parser at it through Strings and calls Reset
// before the first NextToken. It then collects each token's kind and text until NextToken returns
// a negative value, which ends the stream.
Tokens Tokenize(const std::string& Text)
{
    TStringList lines;
    lines.SetText(Text);
    TEasyRtfParser p;
    p.Strings = &lines;
    p.Reset();
    Tokens r;
    for (int t = p.NextToken(); t >= 0; t = p.NextToken())
        r.emplace_back(t, p.TokenString());
    return r;
}

// In these cases the text after a hex escape stays inside the control word (\'e9abc is one token),
// escaped backslashes and braces remain plain text, '|' is always a token of its own, and line
// breaks yield no token at all.
TEST(RtfParser, Tokens)
{
    using namespace rtftok;
    struct Case {
        const char* In;
        Tokens Want;
    };
    const Case cases[] = {
        {"\\b0 x", {{tkControlWord, "\\b0"}, {tkText, " x"}}},
        {"\\b", {{tkControlWord, "\\b"}}},
        {"\\fs24", {{tkControlWord, "\\fs24"}}},
        {"\\'e9abc", {{tkControlWord, "\\'e9abc"}}},
        {"{a}", {{tkGroupStart, "{"}, {tkText, "a"}, {tkGroupEnd, "}"}}},
        {"a\\\\b\\{c\\}", {{tkText, "a\\\\b\\{c\\}"}}},
        {"a|b", {{tkText, "a"}, {tkText, "|"}, {tkText, "b"}}},
        {"\\*\\fldinst", {{tkControlWord, "\\*"}, {tkControlWord, "\\fldinst"}}},
        // A backslash at a line end is a word of its own; the break itself is dropped.
        {"one\\\r\ntwo", {{tkText, "one"}, {tkControlWord, "\\"}, {tkText, "two"}}},
        {"\\~x", {{tkControlWord, "\\~"}, {tkText, "x"}}},
        {"\\par\r\n\r\n\\par", {{tkControlWord, "\\par"}, {tkControlWord, "\\par"}}},
        {"\\u8364\\'80", {{tkControlWord, "\\u8364"}, {tkControlWord, "\\'80"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokenize(c.In), c.Want) << c.In;
}

// Joining every token's text must give back the input with only CR and LF removed. This also
// covers the trailing lone backslash and the unbalanced braces, so no byte may be lost or
// repeated.
TEST(RtfParser, EveryByteInOneToken)
{
    const std::string in = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\b0 x\\\\y|\\'e9z\\\r\n}}{\\";
    std::string joined;
    for (const auto& [kind, text] : Tokenize(in))
        joined += text;
    std::string noBreaks;
    for (char c : in)
        if (c != '\r' && c != '\n')
            noBreaks += c;
    EXPECT_EQ(joined, noBreaks);
}

// The parameter comes back as -1 when there is no number, when it is malformed ("fs-", "fs1-2") or
// when it does not fit in an int. INT_MIN itself is accepted. A hex escape splits after its first
// hex digit, so "\'e9" gives name "'e" and parameter 9.
TEST(RtfParser, SplitWords)
{
    struct Case {
        const char* Token;
        const char* Name;
        int Param;
    };
    const Case cases[] = {
        {"\\b0", "b", 0},         {"\\b", "b", -1},          {"\\fs24", "fs", 24},
        {"\\li-360", "li", -360}, {"\\u-4064", "u", -4064},   {"\\fs-", "fs", -1},
        {"\\fs1-2", "fs", -1},    {"\\f2000000000", "f", 2000000000},
        {"\\f99999999999", "f", -1}, {"\\fs2147483648", "fs", -1}, {"\\li-2147483648", "li", INT_MIN},
        {"\\'e9", "'e", 9},       {"\\", "", -1},
    };
    for (const Case& c : cases) {
        std::string name;
        int param = 0;
        SplitRtfControlWord(c.Token, name, param);
        EXPECT_EQ(name, c.Name) << c.Token;
        EXPECT_EQ(param, c.Param) << c.Token;
    }
    std::string name;
    int param = 0;
    // The fourth argument replaces -1 as the value returned when the word carries no number.
    SplitRtfControlWord("\\cf", name, param, 0);
    EXPECT_EQ(param, 0);
}

TEST(RtfParser, Unescape)
{
    // With the flag set, exactly one leading space is dropped: "  x" keeps one space. The escapes
    // \\, \{, \} and \| lose their backslash, while a lone backslash at the end is kept.
    EXPECT_EQ(UnescapeRtfText(" x", true), "x");
    EXPECT_EQ(UnescapeRtfText("  x", true), " x");
    EXPECT_EQ(UnescapeRtfText(" x", false), " x");
    EXPECT_EQ(UnescapeRtfText("a\\\\b\\{c\\}d\\|", false), "a\\b{c}d|");
    EXPECT_EQ(UnescapeRtfText("end\\", false), "end\\");
}

TEST(RtfParser, Tables)
{
    EXPECT_EQ(RtfWordIndex("author"), rwAuthor);
    EXPECT_EQ(RtfWordIndex("v"), rwV);
    EXPECT_EQ(RtfWordIndex("pntext"), rwPntext);
    EXPECT_EQ(RtfWordIndex("ulnone"), rwUlnone);
    // Lookups are case-sensitive, so "Par" is not found.
    EXPECT_EQ(RtfWordIndex("Par"), -1);
    EXPECT_EQ(RtfPictureWordIndex("wmetafile"), pwWmetafile);
    EXPECT_EQ(RtfPictureWordIndex("dibitmap"), pwDibitmap);
    // Only the first thirteen picture words are checked for order. Every word in the main table
    // must compare strictly greater than the one before, so a duplicate also fails.
    for (int i = 0; i + 1 < 13; ++i)  // the classic thirteen stand in name order
        EXPECT_LT(std::string(RtfPictureWords[i]), std::string(RtfPictureWords[i + 1]));
    for (int i = 0; i + 1 < RtfWordCount; ++i)
        EXPECT_LT(std::string(RtfWords[i]), std::string(RtfWords[i + 1]));
}

TEST(RtfParser, Twips)
{
    // Pixels to twips and back through the two rounded steps.
    const std::pair<int, int> toTwips[] = {{0, 0}, {1, 16}, {96, 1439}, {48, 720}, {-24, -360}};
    for (auto [px, tw] : toTwips)
        EXPECT_EQ(PixelsToTwips(px), tw) << px;
    const std::pair<int, int> toPixels[] = {{15, 1}, {1440, 96}, {1439, 96}, {720, 48}, {-360, -24}};
    for (auto [tw, px] : toPixels)
        EXPECT_EQ(TwipsToPixels(tw), px) << tw;
}

} // namespace
} // namespace pendrel
