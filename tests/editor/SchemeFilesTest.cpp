// Shipped syntax schemes: headers, compilation, tiling of the samples, folding words and a Pygments cross-check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <memory>
#include <map>
#include <set>
#include <sstream>

#include "editor/syntax/EasyParser.h"

namespace pendrel {
namespace {

// Both roots come from macros set by the build. SchemeDir holds the scheme files, and SampleDir
// holds one sample text per scheme.
const std::string SchemeDir = std::string(PENDREL_SOURCE_DIR) + "/resources/Syntax Schemes/";
const std::string SampleDir = std::string(PENDREL_FIXTURES) + "/schemes/";

// A missing file yields an empty string; callers assert against that.
std::string ReadFile(const std::string& Path)
{
    std::ifstream f(Path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Splits on '\n' only, so any '\r' stays in the line. A final piece with no newline is kept, but a
// trailing newline adds no empty last line. Empty lines in between are kept.
std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> r;
    std::string cur;
    for (char c : Text) {
        if (c == '\n') {
            r.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        r.push_back(cur);
    return r;
}

// The display name: the rest of the first line from the tenth character after "Language:".
std::string HeaderName(const std::string& Text)
{
    std::string first = Text.substr(0, Text.find('\n'));
    size_t p = first.find("Language:");
    // Skips the nine characters of "Language:" and one more. For "Language: SQL" with p = 0,
    // substr(10) gives "SQL". A line that is too short gives "".
    if (p == std::string::npos || p + 10 > first.size())
        return "";
    return first.substr(p + 10);
}

// The folding words of one key, found as the string list's name=value lookup finds them.
std::vector<std::string> FoldingWords(const std::vector<std::string>& Lines, const std::string& Key)
{
    // Only the first line whose name before '=' matches the key (case-insensitively) is used. The
    // extra "," appended to the value flushes the last word, and empty items are dropped. For
    // example, "CollapseEnd=end,,}" gives {"end", "}"}, and blanks inside items are kept.
    for (const std::string& l : Lines) {
        size_t eq = l.find('=');
        if (eq != std::string::npos && SameText(l.substr(0, eq), Key)) {
            std::vector<std::string> words;
            std::string w;
            for (char c : l.substr(eq + 1) + ",") {
                if (c == ',') {
                    if (!w.empty())
                        words.push_back(w);
                    w.clear();
                } else {
                    w += c;
                }
            }
            return words;
        }
    }
    return {};
}

struct SchemeRow {
    const char* file;
    const char* name;
    const char* sample;
    // block marks schemes whose header must list folding words and whose sample must open and
    // close at least one fold.
    bool block;
};

const SchemeRow Schemes[] = {
    {"None.xs", "None", "None.txt", false},
    {"Delphi.xs", "Delphi", "Delphi.pas", true},
    {"DFM.xs", "DFM File", "DFM.dfm", true},
    {"SQL.xs", "SQL", "SQL.sql", true},
    {"C.xs", "C", "C.c", true},
    {"CPP.xs", "C++ (Builder)", "CPP.cpp", true},
    {"JavaScript.xs", "Java Script in HTML", "JavaScript.js", true},
    {"ASP.xs", "ASP in HTML", "ASP.asp", false},
    {"PHP.xs", "PHP in HTML", "PHP.php", true},
    {"HTML.xs", "HTML", "HTML.html", false},
    {"Java.xs", "Java", "Java.java", true},
    {"VisualBasic.xs", "Visual Basic", "VisualBasic.bas", true},
    {"Assembler.xs", "Assembler", "Assembler.asm", true},
    {"INI.xs", "INI file", "INI.ini", false},
    {"XML.xs", "XML", "XML.xml", false},
};

struct Token {
    int line;
    // start is 0-based here, while the parser's positions are 1-based.
    int start;  // 0-based
    std::string text;
    int kind;
};

// Tokenizes the sample with the state carried; checks that tokens tile every line.
std::vector<Token> TokenizeSample(TEasyParser& P, const std::vector<std::string>& Lines, int& State)
{
    std::vector<Token> r;
    State = 0;
    for (int li = 0; li < static_cast<int>(Lines.size()); ++li) {
        const std::string& line = Lines[static_cast<size_t>(li)];
        // GetToken takes a 1-based position and moves it past the token it reads. State carries on
        // from one line to the next, so multi-line comments and strings continue.
        int pos = 1;
        std::string joined;
        while (pos <= static_cast<int>(line.size())) {
            int before = pos;
            int t = P.GetToken(State, line, pos);
            // A call that did not advance pos would loop forever, and a pos beyond size + 1 would
            // make the substr below wrong.
            EXPECT_GT(pos, before);
            EXPECT_LE(pos, static_cast<int>(line.size()) + 1);
            EXPECT_GE(t, 0);
            EXPECT_LT(t, P.GetTokenCount());
            std::string text = line.substr(static_cast<size_t>(before - 1), static_cast<size_t>(pos - before));
            joined += text;
            r.push_back({li, before - 1, text, t});
        }
        // The token texts of a line, joined in order, must equal the whole line, so no character
        // is skipped or read twice.
        EXPECT_EQ(joined, line);
    }
    return r;
}

TEST(SchemeFiles, EachSchemeCompilesAndCoversItsSample)
{
    for (const SchemeRow& row : Schemes) {
        SCOPED_TRACE(row.file);
        std::string text = ReadFile(SchemeDir + row.file);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(HeaderName(text), row.name);
        const std::string_view fileName(row.file);
        // The file name must contain exactly one dot. The scheme text must use LF-only line ends
        // and only 7-bit bytes.
        EXPECT_EQ(std::count(fileName.begin(), fileName.end(), '.'), 1);
        EXPECT_EQ(text.find('\r'), std::string::npos);
        for (char c : text)
            EXPECT_TRUE(static_cast<uint8_t>(c) < 128) << "non-ASCII byte";
        TEasyParser p;
        ASSERT_NO_THROW(p.SetRulesText(text));
        // The rule compiler may report only lines that start with "Collapse" or consist of blanks.
        // Any other note fails the test with its line, its text and its reason.
        for (const TEasyRuleNote& n : p.Diagnostics()) {
            bool folding = n.Text.rfind("Collapse", 0) == 0;
            bool blank = n.Text.find_first_not_of(" \t") == std::string::npos;
            EXPECT_TRUE(folding || blank) << n.Line << ": " << n.Text << " (" << n.Reason << ")";
        }
        // The start state has no pattern tried for (nearly) every character.
        if (const TEasyParserState* st = p.CompiledState(0)) {
            // Counts, for each regular expression of the start state, how many of the 256
            // first-byte buckets list it. An expression in 128 or more buckets is tried for most
            // characters.
            std::map<const TEasyParserRegExpr*, int> buckets;
            for (int c = 0; c < 256; ++c)
                if (const TEasyParserRule* b = st->Bucket(static_cast<uint8_t>(c)))
                    for (const TEasyParserRegExpr* r : b->RegExprs)
                        ++buckets[r];
            for (const auto& [r, n] : buckets)
                EXPECT_LT(n, 128) << r->RegExpr->Pattern() << " lands in " << n << " buckets";
        }
        const auto& tokens = p.TokenNames();
        ASSERT_FALSE(tokens.empty());
        // Token kind 0 must be "tnone", and every scheme must define "turl".
        EXPECT_EQ(tokens[0], "tnone");
        EXPECT_GE(p.TokenIndex("turl"), 0);
        const TEasyStyleTable& table = *ColorSchemeTable(cmDefault);
        for (const std::string& t : tokens) {
            bool known = false;
            // Each token name must appear among the first thirteen entries of the default colour
            // scheme table.
            for (int i = 0; i < 13; ++i)
                known = known || t == table[static_cast<size_t>(i)].Name;
            EXPECT_TRUE(known) << t;
        }
        EXPECT_FALSE(p.Delimiters().empty());

        std::vector<std::string> lines = SplitLines(ReadFile(SampleDir + row.sample));
        ASSERT_FALSE(lines.empty());
        int state = 0;
        std::vector<Token> got = TokenizeSample(p, lines, state);
        // Any comment or string left open at the end of the sample leaves a non-zero state.
        EXPECT_EQ(state, 0) << "sample does not end in the start state";
        std::set<int> kinds;
        for (const Token& t : got)
            kinds.insert(t.kind);
        // Every token kind except "turl" must occur somewhere in the sample.
        for (int k = 0; k < static_cast<int>(tokens.size()); ++k) {
            if (tokens[static_cast<size_t>(k)] != "turl") {
                EXPECT_TRUE(kinds.count(k)) << "kind " << tokens[static_cast<size_t>(k)] << " never occurs";
            }
        }

        // Folding words come out as single tokens of the kinds the folding scan reads.
        std::vector<std::string> schemeLines = SplitLines(text);
        std::vector<std::string> starts = FoldingWords(schemeLines, "CollapseStartAtPriorLine");
        std::vector<std::string> more = FoldingWords(schemeLines, "CollapseStartAtCurrentLine");
        starts.insert(starts.end(), more.begin(), more.end());
        std::vector<std::string> ends = FoldingWords(schemeLines, "CollapseEnd");
        if (row.block) {
            EXPECT_FALSE(starts.empty());
            EXPECT_FALSE(ends.empty());
        }
        // Folding words must come out as reserved words, as the second reserved-word kind, or as
        // tnone.
        std::set<int> blockKinds = {p.TokenIndex("tresword"), p.TokenIndex("tresword1"), p.TokenIndex("tnone")};
        int opened = 0, closed = 0;
        for (const Token& t : got) {
            std::string trimmed = Trim(t.text);
            auto is = [&](const std::vector<std::string>& words) {
                return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return SameText(w, trimmed); });
            };
            bool isStart = is(starts), isEnd = is(ends);
            if (!isStart && !isEnd)
                continue;
            // Folding words inside comments or strings are ignored and not counted.
            if (t.kind == p.TokenIndex("tcomment") || t.kind == p.TokenIndex("tstring"))
                continue;
            EXPECT_TRUE(blockKinds.count(t.kind)) << "line " << t.line << ": " << t.text;
            // A token that differs from its trimmed text carries blanks, so the comparison against
            // the folding word would not match it as a single word.
            EXPECT_EQ(t.text, trimmed) << "line " << t.line << ": folding word with blanks";
            opened += isStart;
            closed += isEnd;
        }
        if (row.block) {
            EXPECT_GT(opened, 0);
            EXPECT_GT(closed, 0);
        }
    }
}

// A 10 MB line: tokens tile it and nothing is read past its end.
TEST(SchemeFiles, HugeLineIsTiled)
{
    // The piece mixes a hex number, a float, a block comment, a string with an escaped quote and a
    // character literal. About 10 MB of it plus a 1000-digit number and a line comment come to
    // well over a million tokens.
    TEasyParser p;
    p.SetRulesText(ReadFile(SchemeDir + "CPP.xs"));
    std::string piece = "int x = 0x1F + 2.5e3; /* c */ \"s\\\"t\" 'c' ";
    std::string line;
    while (line.size() < 10u * 1024 * 1024)
        line += piece;
    line += std::string(1000, '1') + " // tail";
    // Copied into a buffer of exactly its size so that a read past the end is caught by ASan.
    std::unique_ptr<char[]> buf(new char[line.size()]);
    std::memcpy(buf.get(), line.data(), line.size());
    std::string_view view(buf.get(), line.size());
    int state = 0, pos = 1;
    int64_t tokens = 0;
    while (pos <= static_cast<int>(view.size())) {
        int before = pos;
        int t = p.GetToken(state, view, pos);
        ASSERT_GT(pos, before);
        ASSERT_GE(t, 0);
        ++tokens;
    }
    // The last token must end exactly one past the line, and the closed comment and string must
    // leave the state at 0.
    EXPECT_EQ(pos, static_cast<int>(view.size()) + 1);
    EXPECT_EQ(state, 0);
    EXPECT_GT(tokens, 1000000);
}

TEST(SchemeFiles, EveryExtensionReachesItsScheme)
{
    const std::pair<const char*, const char*> extensions[] = {
        {".txt", "None"}, {".pas", "Delphi"}, {".dfm", "DFM File"}, {".sql", "SQL"}, {".c", "C"},
        {".cpp", "C++ (Builder)"}, {".js", "Java Script in HTML"}, {".asp", "ASP in HTML"}, {".php", "PHP in HTML"},
        {".html", "HTML"}, {".htm", "HTML"}, {".java", "Java"}, {".frm", "Visual Basic"}, {".cls", "Visual Basic"},
        {".vb", "Visual Basic"}, {".bas", "Visual Basic"}, {".asm", "Assembler"}, {".ini", "INI file"}, {".xml", "XML"}};
    std::map<std::string, std::string> byName;
    int files = 0;
    // Maps each header name to its file. Two files with the same name would collapse into one
    // entry.
    for (const auto& e : std::filesystem::directory_iterator(SchemeDir)) {
        if (e.path().extension() != ".xs")
            continue;
        ++files;
        byName[HeaderName(ReadFile(e.path().string()))] = e.path().filename().string();
    }
    // The count must match the fifteen rows of Schemes.
    EXPECT_EQ(files, 15);
    for (const auto& [ext, name] : extensions)
        EXPECT_TRUE(byName.count(name)) << ext << " -> " << name;
    EXPECT_EQ(byName["SQL"], "SQL.xs");
}

TEST(SchemeFiles, CopiedBesideTheProgram)
{
    std::string dir = std::string(PENDREL_BINARY_DIR) + "/bin/Syntax Schemes/";
    // Skips rather than fails when the copy step has not run.
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "resources not copied yet (build the pendrel_resources target)";
    for (const SchemeRow& row : Schemes)
        EXPECT_EQ(ReadFile(dir + row.file), ReadFile(SchemeDir + row.file)) << row.file;
}

// Characters Pygments calls comments (preprocessor excluded) or strings, against ours.
TEST(SchemeFiles, CommentsAndStringsAgreeWithPygments)
{
    std::string py;
    // Tries the absolute interpreter path first, then python3 from PATH. The test is skipped if
    // neither can import pygments.
    if (std::system("/usr/bin/python3 -c 'import pygments' >/dev/null 2>&1") == 0)
        py = "/usr/bin/python3";
    else if (std::system("python3 -c 'import pygments' >/dev/null 2>&1") == 0)
        py = "python3";
    else
        GTEST_SKIP() << "python3-pygments not installed";
    // The script prints one class letter per character: P for preprocessor, C for comment, S for
    // string and '.' otherwise. Newlines are dropped, so its output lines up with the joined texts
    // of SplitLines' lines, which also drop '\n'.
    std::string script =
        "import sys\n"
        "from pygments.lexers import get_lexer_by_name\n"
        "from pygments.token import Comment, String\n"
        "text=open(sys.argv[2], encoding='latin-1').read()\n"
        "lex=get_lexer_by_name(sys.argv[1], stripnl=False, ensurenl=False)\n"
        "cls=['.']*len(text)\n"
        "for i,t,v in lex.get_tokens_unprocessed(text):\n"
        "  c='.'\n"
        "  if t in Comment.Preproc or t in Comment.PreprocFile: c='P'\n"
        "  elif t in Comment: c='C'\n"
        "  elif t in String: c='S'\n"
        "  for k in range(i, i+len(v)): cls[k]=c\n"
        "print(''.join(c for k,c in enumerate(cls) if text[k]!='\\n'))\n";
    std::string scriptFile = testing::TempDir() + "h5_pygments_oracle.py";
    std::ofstream(scriptFile) << script;
    const std::pair<const char*, const char*> cases[] = {
        {"C.xs", "c"}, {"CPP.xs", "cpp"}, {"Java.xs", "java"}, {"SQL.xs", "sql"}};
    for (const auto& [file, lexer] : cases) {
        SCOPED_TRACE(file);
        const SchemeRow* row = nullptr;
        for (const SchemeRow& r : Schemes)
            if (std::string(r.file) == file)
                row = &r;
        ASSERT_TRUE(row);
        std::string sample = SampleDir + row->sample;
        // Passes the lexer name and the single-quoted sample path to the script and reads all of
        // its output.
        FILE* p = popen((py + " " + scriptFile + " " + lexer + " '" + sample + "'").c_str(), "r");
        ASSERT_TRUE(p);
        std::string theirs;
        char buf[65536];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, p)) > 0)
            theirs.append(buf, got);
        ASSERT_EQ(pclose(p), 0);
        // Removes the newline added by print so the two strings can be compared by length.
        while (!theirs.empty() && theirs.back() == '\n')
            theirs.pop_back();

        TEasyParser parser;
        parser.SetRulesText(ReadFile(SchemeDir + file));
        const int comment = parser.TokenIndex("tcomment"), string = parser.TokenIndex("tstring");
        std::vector<std::string> lines = SplitLines(ReadFile(sample));
        int state = 0;
        std::string ours;
        for (const Token& t : TokenizeSample(parser, lines, state))
            ours += std::string(t.text.size(), t.kind == comment ? 'C' : t.kind == string ? 'S' : '.');
        ASSERT_EQ(ours.size(), theirs.size());
        int considered = 0, agree = 0;
        // Preprocessor characters and characters both sides call plain are left out. At least 99%
        // of the rest must agree, so with 200 considered characters at least 198 must match.
        for (size_t i = 0; i < ours.size(); ++i) {
            if (theirs[i] == 'P')
                continue;
            if (ours[i] == '.' && theirs[i] == '.')
                continue;
            ++considered;
            agree += ours[i] == theirs[i];
        }
        ASSERT_GT(considered, 50);
        EXPECT_GE(agree * 100, considered * 99) << agree << " of " << considered << "\nours:   " << ours << "\ntheirs: " << theirs;
    }
}

} // namespace
} // namespace pendrel
