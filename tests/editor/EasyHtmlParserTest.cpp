// HTML support: built-in rules, tokenizing, tables, conversions and entities (Python's html as oracle).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "editor/syntax/EasyHtmlParser.h"

namespace pendrel {
namespace {

TEST(HtmlParser, BuiltInScheme)
{
    // The built-in rule text is expected to be 887 characters long and to parse into 32 rules and
    // 7 token names with no diagnostics. Editing the rules means updating these expectations.
    EXPECT_EQ(std::strlen(EasyHtmlRules), 887u);
    TEasyHtmlParser p;
    EXPECT_EQ(p.Rules().Count(), 32);
    EXPECT_EQ(p.TokenNames().size(), 7u);
    EXPECT_TRUE(p.Diagnostics().empty());
    EXPECT_EQ(HtmlTags[6], std::string("font"));
    EXPECT_EQ(HtmlTags[27], std::string("ul"));
    EXPECT_EQ(HtmlAttributes[5], std::string("href"));
    EXPECT_EQ(HtmlEntities[3].Char, '&');
}

TEST(HtmlParser, FontTagSequence)
{
    TEasyHtmlParser p;
    TStringList lines;
    lines.Add("<font color=#FF0000 size='2'>red</font>");
    // Reset follows the assignment of Strings, so tokenizing starts at the first line of the list.
    p.Strings = &lines;
    p.Reset();
    std::vector<std::pair<std::string, int>> got;
    // NextToken returns a negative value at the end of input. TokenString gives the text of the
    // token just read.
    for (int t = p.NextToken(); t >= 0; t = p.NextToken())
        got.emplace_back(p.TokenString(), t);
    using namespace htmltok;
    // A quoted value comes out as three string tokens: the opening quote, the content and the
    // closing quote. A #-prefixed colour is an integer token.
    const std::vector<std::pair<std::string, int>> want = {
        {"<font", tresword}, {" ", tnone},     {"color", thtmlparam}, {"=", tnone},       {"#FF0000", tinteger},
        {" ", tnone},        {"size", thtmlparam}, {"=", tnone},      {"'", tstring},     {"2", tstring},
        {"'", tstring},      {">", tresword},  {"red", tcontent},     {"</font", tresword}, {">", tresword}};
    EXPECT_EQ(got, want);
}

TEST(HtmlParser, StatesAcrossLines)
{
    TEasyHtmlParser p;
    TStringList lines;
    // The text contains a quoted value left open at the end of its line, a comment spanning two
    // lines, and a "<" followed by a space.
    lines.SetText("<a href=\"x\n y> <!-- one\ntwo -->z < b");
    p.Strings = &lines;
    p.Reset();
    std::vector<std::tuple<int, std::string, int>> got;
    for (int t = p.NextToken(); t >= 0; t = p.NextToken())
        got.emplace_back(p.LineIndex, p.TokenString(), t);
    using namespace htmltok;
    // An unclosed value ends with its line; a comment goes on; "<" without a name is a one-character token 0.
    const std::vector<std::tuple<int, std::string, int>> want = {
        {0, "<a", tresword},     {0, " ", tnone},     {0, "href", thtmlparam}, {0, "=", tnone},
        {0, "\"", tstring},      {0, "x", tstring},   {1, " ", tnone},         {1, "y", thtmlparam},
        {1, ">", tresword},      {1, " ", tcontent},  {1, "<!", tcomment},     {1, "-- one", tcomment},
        {2, "two --", tcomment}, {2, ">", tcomment},  {2, "z ", tcontent},     {2, "<", tnone},
        {2, " b", tcontent}};
    EXPECT_EQ(got, want);
}

TEST(HtmlParser, Conversions)
{
    // HTML sizes 1 to 7 map to points. -1 gives the same 8 points as size 1, while 0 and 8 both
    // give 48.
    const int sizes[][2] = {{1, 8}, {2, 10}, {3, 12}, {4, 14}, {5, 18}, {6, 24}, {7, 36}, {-1, 8}, {0, 48}, {8, 48}};
    for (auto& r : sizes)
        EXPECT_EQ(HtmlFontSizeToPoints(r[0]), r[1]) << r[0];
    // The reverse mapping works in bands. 1 to 8 points give 1, 9 to 11 give 2, 35 still gives 6
    // and 36 gives 7. Zero and negative sizes give 7.
    const int points[][2] = {{0, 7}, {1, 1}, {8, 1}, {9, 2}, {11, 2}, {12, 3}, {14, 4}, {18, 5}, {24, 6}, {35, 6}, {36, 7}, {-5, 7}};
    for (auto& r : points)
        EXPECT_EQ(PointsToHtmlFontSize(r[0]), r[1]) << r[0];
    EXPECT_EQ(HtmlHeadingToPoints(1), 24);
    EXPECT_EQ(HtmlHeadingToPoints(3), 13);
    EXPECT_EQ(HtmlHeadingToPoints(9), 12);
    // HtmlToColor swaps the byte order, so #0000FF becomes 0xFF0000. A non-hex pair reads as 0
    // while the other pairs keep their place, so #GG0010 gives 0x100000. A value without '#' is
    // also accepted.
    EXPECT_EQ(HtmlToColor("#0000FF"), 0xFF0000);
    EXPECT_EQ(HtmlToColor(""), 0);
    EXPECT_EQ(HtmlToColor("#GG0010"), 0x100000);
    EXPECT_EQ(HtmlToColor("FF"), 0xFF);
    EXPECT_EQ(ColorToHtml(0xFF0000), "#0000FF");
    EXPECT_EQ(ColorToHtml(0x0000FF), "#FF0000");
    EXPECT_EQ(ColorToHtml(clWindow), "#FFFFFF");
    std::array<uint8_t, 3> b{};
    ColorToRGBBytes(0x332211, b);
    EXPECT_EQ(b, (std::array<uint8_t, 3>{0x11, 0x22, 0x33}));
    EXPECT_EQ(HtmlToAlignment("right"), TAlignment::taRightJustify);
    EXPECT_EQ(HtmlToAlignment("Center"), TAlignment::taCenter);
    // Names are matched regardless of case (Center). An unknown name such as justify falls back to
    // left justification.
    EXPECT_EQ(HtmlToAlignment("justify"), TAlignment::taLeftJustify);
}

TEST(HtmlParser, Entities)
{
    struct Row {
        std::string in, out;
    };
    // Decimal, x, X, $ and 0x forms are all accepted. Empty, negative, unknown named, unterminated
    // and out-of-range references stay as written, and decoding is a single pass, so &amp;amp;
    // gives &amp;.
    const Row rows[] = {
        {" &lt; ", " < "},
        {"&LT;", "<"},
        {"&#65;", "A"},
        {"&#x41;", "A"},
        {"&#X41;", "A"},
        {"&#$41;", "A"},
        {"&#0x41;", "A"},
        {"&#x;", "&#x;"},
        {"&#-1;", "&#-1;"},
        {"&#;", "&#;"},
        {"&copy;", "&copy;"},
        {"a & b", "a & b"},
        {"&amp;amp;", "&amp;"},
        {"&a&lt;", "&a<"},
        {"x&lt", "x&lt"},
        // Code points through Windows-1252.
        {"&#8364;", "\x80"},
        {"&#xE9;", "\xE9"},
        {"&#321;", "?"},
        {"&#9;", "\t"},
        {"&#0;", ""},
        {"a&#10;b", "ab"},
        {"&#127;&#159;", ""},
        {"&#1114112;", "&#1114112;"},
        {"&#99999999999999999999;", "&#99999999999999999999;"},
        {"&#xFFFFFFFF;", "&#xFFFFFFFF;"},
    };
    // Code points go through Windows-1252, and ones it cannot represent become "?". Tab survives,
    // while NUL, line feed, 127 and 159 are expected to vanish.
    for (const Row& r : rows)
        EXPECT_EQ(DecodeHtmlEntities(r.in), r.out) << r.in;
    EXPECT_EQ(EncodeHtmlText(""), "");
    EXPECT_EQ(EncodeHtmlText("  a b"), "&nbsp;&nbsp;a b");
    EXPECT_EQ(EncodeHtmlText("<\"&>\t"), "&lt;&quot;&amp;&gt;\t");
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    // Encoding and then decoding all 256 byte values must give back the input. An &lt; already
    // present in the input survives because it is encoded again first.
    EXPECT_EQ(DecodeHtmlEntities(EncodeHtmlText(" " + all + " &lt; ")), " " + all + " &lt; ");
}

TEST(HtmlParser, AgreesWithPythonUnescape)
{
    std::string py;
    // Python's html.unescape is the reference. The test is skipped when no python3 able to import
    // html can be run.
    if (std::system("/usr/bin/python3 -c 'import html' >/dev/null 2>&1") == 0)
        py = "/usr/bin/python3";
    else if (std::system("python3 -c 'import html' >/dev/null 2>&1") == 0)
        py = "python3";
    else
        GTEST_SKIP() << "python3 not found";
    std::vector<std::string> inputs = {"&lt;", "&gt;", "&amp;", "&quot;", "x &lt;y&gt; &amp;amp; &quot;q&quot;"};
    for (int c = 32; c <= 126; ++c) {
        inputs.push_back("&#" + std::to_string(c) + ";");
        char hex[16];
        std::snprintf(hex, sizeof hex, "&#x%X;", c);
        inputs.push_back(hex);
    }
    // Code points from 160 up are sampled: every one below 1000, then every 37th up to 0xD7FF.
    // Each is written in decimal and in lowercase hex.
    for (int c = 160; c <= 0xD7FF; c += (c < 1000 ? 1 : 37)) {
        inputs.push_back("&#" + std::to_string(c) + ";");
        char hex[16];
        std::snprintf(hex, sizeof hex, "&#x%x;", c);
        inputs.push_back(hex);
    }
    std::string in = testing::TempDir() + "h5_html_cases.txt";
    {
        std::ofstream f(in, std::ios::binary);
        for (const std::string& s : inputs)
            f << s << "\n";
    }
    // The script unescapes each line and encodes it to cp1252, replacing unmappable characters
    // with "?". It prints the result in hex, or "-" when the result is empty, so every input gets
    // exactly one output token.
    std::string script =
        "import html,sys\n"
        "for line in open(sys.argv[1], encoding='ascii'):\n"
        "  b=html.unescape(line.rstrip('\\n')).encode('cp1252', errors='replace')\n"
        "  print(b.hex() or '-')\n";
    std::string scriptFile = testing::TempDir() + "h5_html_oracle.py";
    std::ofstream(scriptFile) << script;
    FILE* p = popen((py + " " + scriptFile + " " + in).c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, got);
    ASSERT_EQ(pclose(p), 0);
    std::istringstream lines(out);
    int mismatches = 0;
    for (const std::string& s : inputs) {
        std::string hex;
        ASSERT_TRUE(static_cast<bool>(lines >> hex));
        std::string want;
        if (hex != "-")
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                want += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        // Only the first nine mismatches are reported one by one; the final count covers all of
        // them.
        if (DecodeHtmlEntities(s) != want && ++mismatches < 10)
            ADD_FAILURE() << s;
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace pendrel
