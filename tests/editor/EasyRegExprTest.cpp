// Pattern matcher: compilation, matching, search and agreement with Python's re on random patterns.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "editor/syntax/EasyRegExpr.h"

namespace pendrel {
namespace {

struct MatchRow {
    const char* pattern;
    bool caseSensitive;
    std::string text;
    bool atLineStart;
    bool matches;
    int len;
};

// Each row runs MatchAt from offset 0, and len is checked only when a match is both expected and
// found. The rows use #n as a character code ("a#97#98" matches "aab") and {} as a group that a
// following quantifier repeats ("{ab}+c" takes all of "ababc").
TEST(RegExpr, MatchAtTable)
{
    const MatchRow rows[] = {
        {"[a-z]", false, "A", true, true, 1},
        {"[a-z]", false, "z", true, true, 1},
        {"[a-z]", true, "A", true, false, 0},
        {"a*b", false, "b", true, true, 1},
        {"\\#[0-9A-F]+", false, "#1F", true, true, 3},
        {"\\#[0-9A-F]+", false, "#", true, false, 0},
        {"\\#[0-9A-F]+", false, "#1fz", true, true, 3},
        {"[^\\']*", false, "ab\\cd", true, true, 2},
        {"[^\\']*", false, "ab'cd", true, true, 2},
        {"^", false, "abc", true, true, 1},
        {"^", false, "abc", false, false, 0},
        {"$", false, "", true, true, 1},
        {"a#0b", false, std::string("a\0b", 3), true, true, 3},
        {"a#0", false, "a", true, false, 0},
        {"a#97#98", true, "aab", true, true, 3},
        {"{ab}+c", false, "ababc", true, true, 5},
        {"{ab}+c", false, "abx", true, false, 0},
        {"ab|c", false, "ac", true, true, 2},
        {"ab|c", false, "abc", true, true, 3},
        {"ab|c", false, "abbc", true, false, 0},
        {"a.*b", false, "axxbyyb!", true, true, 7},
        {"[a-c]*d", false, "abcabcd", true, true, 7},
        {"\\{", false, "{", true, true, 1},
        {"\\\\", false, "\\", true, true, 1},
        {"x!y", false, "xz", true, true, 2},
        {"/\\*!{\\*/}*\\*/", false, "/* a * b */ rest", true, true, 11},
        {"[^a]", false, "", true, true, 1},
        {"a.", false, "a", true, true, 1},
        {"[#65-#67]+", true, "ABCD", true, true, 3},
        {"[a\\-]+", true, "a-a-b", true, true, 4},
    };
    for (const MatchRow& r : rows) {
        TEasyRegExpr re(r.pattern, r.caseSensitive);
        // Starts at -1 so that a length never written would stand out.
        int len = -1;
        bool ok = re.MatchAt(r.text, 0, r.atLineStart, len);
        EXPECT_EQ(ok, r.matches) << r.pattern << " on " << r.text;
        if (ok && r.matches) {
            EXPECT_EQ(len, r.len) << r.pattern << " on " << r.text;
        }
    }
}

TEST(RegExpr, InvalidPatternsReportPosition)
{
    struct Row {
        const char* pattern;
        int position;
    };
    // Positions count from 1, and an error at the end of a pattern reports its length plus one.
    // "[abc" has 4 characters and reports 5; "ab\" has 3 and reports 4.
    const Row rows[] = {
        {"ab\\", 4}, {"*a", 1}, {"{a", 3},   {"[]", 2},   {"a}", 2},    {"[abc", 5}, {"a!", 3},
        {"^*", 2},   {"a**", 3}, {"$+", 2},  {"[^]", 3},  {"[-a]", 2},  {"\\a*|", 4}, {"[a\\", 4},
    };
    for (const Row& r : rows) {
        try {
            TEasyRegExpr re(r.pattern, false);
            ADD_FAILURE() << r.pattern << " compiled";
        } catch (const EEasyRegExprError& e) {
            EXPECT_EQ(e.Position(), r.position) << r.pattern;
            EXPECT_EQ(e.Message(), std::string(r.pattern) + " is invalid mask at (" + std::to_string(r.position) + ")");
        }
    }
    // "#" without digits is the integer conversion error.
    EXPECT_THROW(TEasyRegExpr("a#b", false), EConvertError);
    EXPECT_THROW(TEasyRegExpr("[#]", false), EConvertError);
}

TEST(RegExpr, GroupDepthAndDigitRunsAreBounded)
{
    // 64 nested groups compile. With 65 the error points at the 65th '{'.
    std::string deep(64, '{');
    deep += "a" + std::string(64, '}');
    EXPECT_NO_THROW(TEasyRegExpr(deep, false));
    std::string tooDeep(65, '{');
    tooDeep += "a" + std::string(65, '}');
    try {
        TEasyRegExpr re(tooDeep, false);
        ADD_FAILURE();
    } catch (const EEasyRegExprError& e) {
        EXPECT_EQ(e.Position(), 65);
    }
    // 1000 digits: reduced modulo 256 as they are read.
    std::string code = "#" + std::string(999, '0') + "65";
    // The leading zeros keep the value at 65, so a case-sensitive match on "A" shows the long run
    // neither overflows nor is refused.
    TEasyRegExpr re(code, true);
    int len = 0;
    EXPECT_TRUE(re.MatchAt("A", 0, true, len));
}

TEST(RegExpr, NestedRepeatsCannotHang)
{
    // Nested stars over 5000 'a' with no 'b' must fail rather than hang. SearchBuf then searches a
    // 200-character text of the same kind.
    TEasyRegExpr re("{{a*}*}*b", false);
    std::string text(5000, 'a');
    int len = 0;
    EXPECT_FALSE(re.MatchAt(text, 0, true, len));
    int pos = 1, mlen = 0;
    std::string shortText(200, 'a');
    EXPECT_FALSE(re.SearchBuf(shortText, true, mlen, pos));
}

TEST(RegExpr, SearchBuf)
{
    struct Row {
        const char* pattern;
        const char* text;
        bool forward;
        int startPos;
        bool found;
        int pos;
        int len;
    };
    // Positions count from 1. Backward from 6 in "aabbbc", "b+" is found at 5 with length 1, the
    // last b alone. "$" is reported one past the end, at 4 in "abc". A start of 99 beyond the text
    // still finds "c" at 3.
    const Row rows[] = {
        {"b+", "aabbbc", true, 1, true, 3, 3},
        {"b+", "aabbbc", false, 6, true, 5, 1},
        {"^a", "aab", true, 2, false, 0, 0},
        {"^a", "aab", false, 3, true, 1, 1},
        {"$", "abc", true, 1, true, 4, 0},
        {"$", "abc", false, 3, true, 4, 0},
        {"x*", "abc", true, 1, true, 1, 0},
        {"c", "abc", true, 99, true, 3, 1},
        {"^$", "", true, 1, true, 1, 0},
        {"a", "", true, 1, false, 0, 0},
        {"[0-9]+", "ab12cd345", true, 5, true, 7, 3},
    };
    for (const Row& r : rows) {
        TEasyRegExpr re(r.pattern, false);
        // len starts at -1 so that the rows with no match show SearchBuf setting it to 0.
        int pos = r.startPos, len = -1;
        bool ok = re.SearchBuf(r.text, r.forward, len, pos);
        EXPECT_EQ(ok, r.found) << r.pattern << " in " << r.text;
        if (ok) {
            EXPECT_EQ(pos, r.pos) << r.pattern << " in " << r.text;
            EXPECT_EQ(len, r.len) << r.pattern << " in " << r.text;
        } else {
            EXPECT_EQ(len, 0);
        }
    }
}

TEST(RegExpr, AnchorsAndFirstElement)
{
    // IsAnchorOnly is true for patterns of ^ and $ alone. FirstElement skips a leading ^ and gives
    // nullptr when nothing follows it.
    EXPECT_TRUE(TEasyRegExpr("^", false).IsAnchorOnly());
    EXPECT_TRUE(TEasyRegExpr("^$", false).IsAnchorOnly());
    EXPECT_FALSE(TEasyRegExpr("^a", false).IsAnchorOnly());
    EXPECT_EQ(TEasyRegExpr("^$", false).FirstElement(), nullptr);
    // An escaped brace is a literal rather than a group opener, so there is a first element.
    const TEasyRegElement* e = TEasyRegExpr("\\{x", false).FirstElement();
    ASSERT_NE(e, nullptr);
    TEasyRegExpr lit("^q*r", false);
    ASSERT_NE(lit.FirstElement(), nullptr);
    EXPECT_EQ(lit.FirstElement()->Kind, rek::Literal);
    // Without case sensitivity the literal is stored upper-case; with it, the literal is stored as
    // written.
    EXPECT_EQ(lit.FirstElement()->Char, 'Q');
    TEasyRegExpr cs("q", true);
    EXPECT_EQ(cs.FirstElement()->Char, 'q');
}

// ---- agreement with Python's re -----------------------------------------------------

std::string PythonCommand()
{
    // Tries the absolute path first and then the PATH lookup. An empty result makes the agreement
    // test skip.
    if (std::system("/usr/bin/python3 -c 'import re' >/dev/null 2>&1") == 0)
        return "/usr/bin/python3";
    if (std::system("python3 -c 'import re' >/dev/null 2>&1") == 0)
        return "python3";
    return "";
}

// The same pattern in this matcher's syntax and in Python's.
struct GenPattern {
    std::string ours;
    std::string py;
};

GenPattern GenAtom(std::mt19937& rng, bool inRepeatedGroup, int depth)
{
    const char* letters = "abc";
    // At depth 0, k ranges over 0..5 and may make a group. Deeper it stops at 4, so groups nest at
    // most one level.
    int k = static_cast<int>(rng() % (depth < 1 ? 6 : 5));
    GenPattern g;
    switch (k) {
    case 0:
    case 1: {
        char c = letters[rng() % 3];
        g = {std::string(1, c), std::string(1, c)};
        break;
    }
    case 2:
        g = {".", "."};
        break;
    case 3: {
        std::string body;
        bool negated = rng() % 3 == 0;
        if (rng() % 2) {
            char a = letters[rng() % 3], b = letters[rng() % 3];
            if (a > b)
                std::swap(a, b);
            body = std::string(1, a) + "-" + b;
        } else {
            body = std::string(1, letters[rng() % 3]) + letters[rng() % 3];
        }
        std::string s = std::string("[") + (negated ? "^" : "") + body + "]";
        g = {s, s};
        break;
    }
    case 4: {
        char c = letters[rng() % 3];
        // The character's code in this syntax and the character itself for Python: 'a' gives "#97"
        // and "a".
        g = {"#" + std::to_string(static_cast<int>(c)), std::string(1, c)};
        break;
    }
    default: {
        // A group; a repeated group holds no repetition.
        bool repeated = rng() % 2 == 0;
        int n = 1 + static_cast<int>(rng() % 3);
        // Python's (?: ) is a non-capturing group, the counterpart of {}.
        std::string o = "{", p = "(?:";
        for (int i = 0; i < n; ++i) {
            GenPattern a = GenAtom(rng, repeated || inRepeatedGroup, depth + 1);
            o += a.ours;
            p += a.py;
        }
        o += "}";
        p += ")";
        // Atoms inside a repeated group get no quantifier, and the group itself gets one only when
        // repeated. In the operator tables, '|' is paired with Python's '?'.
        if (repeated && !inRepeatedGroup) {
            const char* ops[] = {"*", "+", "|"};
            const char* pops[] = {"*", "+", "?"};
            int r = static_cast<int>(rng() % 3);
            o += ops[r];
            p += pops[r];
        }
        return {o, p};
    }
    }
    // A plain atom outside a repeated group gets a quantifier one time in three.
    if (!inRepeatedGroup && rng() % 3 == 0) {
        const char* ops[] = {"*", "+", "|"};
        const char* pops[] = {"*", "+", "?"};
        int r = static_cast<int>(rng() % 3);
        g.ours += ops[r];
        g.py += pops[r];
    }
    return g;
}

TEST(RegExpr, AgreesWithPythonRe)
{
    std::string py = PythonCommand();
    if (py.empty())
        GTEST_SKIP() << "python3 not found";
    // The fixed seed keeps the generated cases, and so any failure, the same on every run.
    std::mt19937 rng(2024);
    struct Case {
        std::string ours, py, text;
        bool cs;
    };
    std::vector<Case> cases;
    // 3000 patterns of 1 to 4 atoms, each with 4 texts of 0 to 8 characters, give 12000 cases. The
    // texts for case-insensitive patterns also contain upper-case letters.
    for (int n = 0; n < 3000; ++n) {
        GenPattern pat;
        int atoms = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < atoms; ++i) {
            GenPattern a = GenAtom(rng, false, 0);
            pat.ours += a.ours;
            pat.py += a.py;
        }
        bool cs = rng() % 2 == 0;
        const char* alphabet = cs ? "abc" : "abcABC";
        int alen = cs ? 3 : 6;
        for (int t = 0; t < 4; ++t) {
            std::string text;
            int len = static_cast<int>(rng() % 9);
            for (int i = 0; i < len; ++i)
                text += alphabet[rng() % static_cast<unsigned>(alen)];
            cases.push_back({pat.ours, pat.py, text, cs});
        }
    }
    // One line per case: flag, Python pattern and text separated by tabs. Neither the pattern nor
    // the text can hold a tab or a newline.
    std::string in = testing::TempDir() + "h5_re_cases.txt";
    {
        std::ofstream f(in, std::ios::binary);
        for (const Case& c : cases)
            f << (c.cs ? 1 : 0) << "\t" << c.py << "\t" << c.text << "\n";
    }
    // For each case: the match end on text + NUL and on text alone ("-" for no match).
    std::string script =
        "import re,sys\n"
        "for line in open(sys.argv[1]):\n"
        "  cs,p,t=line.rstrip('\\n').split('\\t')\n"
        "  fl=re.DOTALL|(0 if cs=='1' else re.IGNORECASE)\n"
        "  r=re.compile(p,fl)\n"
        "  m1=r.match(t+'\\0'); m0=r.match(t)\n"
        "  print(m1.end() if m1 else '-', m0.end() if m0 else '-')\n";
    std::string scriptFile = testing::TempDir() + "h5_re_oracle.py";
    std::ofstream(scriptFile) << script;
    // Runs the oracle and reads all of its output before pclose. A non-zero exit fails the test.
    FILE* p = popen((py + " " + scriptFile + " " + in).c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, got);
    ASSERT_EQ(pclose(p), 0);
    std::istringstream lines(out);
    int compared = 0, failures = 0;
    for (const Case& c : cases) {
        std::string e1, e0;
        // The oracle prints two tokens per case, in file order.
        ASSERT_TRUE(static_cast<bool>(lines >> e1 >> e0));
        TEasyRegExpr re(c.ours, c.cs);
        int len = 0;
        bool ok = re.MatchAt(c.text, 0, true, len);
        const int tl = static_cast<int>(c.text.size());
        // Python finds no match either way, so this matcher must fail too.
        if (e1 == "-" && e0 == "-") {
            EXPECT_FALSE(ok) << c.ours << " on '" << c.text << "'";
            failures += ok ? 1 : 0;
            ++compared;
            continue;
        }
        // A case is kept only when both runs match, the end lies inside the text and both ends
        // agree. For example, "a." on "a" ends at 2 on "a\0", beyond the text, so it is skipped.
        if (e1 == "-" || e0 == "-" || std::stoi(e1) > tl || std::stoi(e1) != std::stoi(e0))
            continue;  // depends on what follows the end of the text
        ++compared;
        EXPECT_TRUE(ok) << c.ours << " on '" << c.text << "'";
        int end = std::stoi(e1);
        // A zero-length end counts as agreement once ok holds; its length is not compared.
        if (ok && end > 0) {
            EXPECT_EQ(len, end) << c.ours << " (" << c.py << ") on '" << c.text << "'";
        }
        if (!ok || (end > 0 && len != end))
            ++failures;
        // Stops after 20 failures to keep the output bounded.
        if (failures > 20)
            break;
    }
    // More than 5000 of the 12000 cases must have been compared, so skipped cases cannot empty the
    // test.
    EXPECT_GT(compared, 5000);
}

} // namespace
} // namespace pendrel
