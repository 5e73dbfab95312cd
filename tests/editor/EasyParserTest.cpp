// Syntax parser and styles: scheme grammar, tokenizing, source reading, colour schemes and notifications.
#include <gtest/gtest.h>

#include <climits>

#include "editor/syntax/EasyParser.h"

namespace pendrel {
namespace {

struct Tok {
    std::string text;
    int token;
};

// Tokenizes one line from State; State carries on.
std::vector<Tok> Tokenize(TEasyParser& P, const std::string& Line, int& State)
{
    // Positions are 1-based: each GetToken call moves pos past the token it read, so the slice
    // from before-1 of length pos-before is that token's text. For example, "x " in "x { open"
    // takes pos from 1 to 3.
    std::vector<Tok> r;
    int pos = 1;
    while (pos <= static_cast<int>(Line.size())) {
        int before = pos;
        int t = P.GetToken(State, Line, pos);
        // If a call ever consumed nothing, the loop would never end, so each call must advance
        // pos.
        EXPECT_GT(pos, before);
        r.push_back({Line.substr(static_cast<size_t>(before - 1), static_cast<size_t>(pos - before)), t});
    }
    return r;
}

// The declaration order gives the indices: snormal is state 0 and scomment is state 1, tnone is
// token 0 and tcomment is token 1. An open brace enters the comment state, and a closing brace
// leaves it.
const char* const BraceScheme =
    "State=snormal\n"
    "State=scomment\n"
    "Token=tnone\n"
    "Token=tcomment\n"
    "snormal \\{ scomment tcomment\n"
    "scomment [^\\}]* scomment tcomment\n"
    "scomment \\} snormal tcomment\n";

TEST(EasyParser, CommentSpansLines)
{
    TEasyParser p;
    p.SetRulesText(BraceScheme);
    int state = 0;
    // This line ends inside the comment, so state stays 1 and carries into the next call.
    auto a = Tokenize(p, "x { open", state);
    EXPECT_EQ(state, 1);
    ASSERT_EQ(a.size(), 3u);
    // Text that matches no rule gets token 0, the first declared token.
    EXPECT_EQ(a[0].text, "x ");
    EXPECT_EQ(a[0].token, 0);
    EXPECT_EQ(a[1].text, "{");
    EXPECT_EQ(a[2].text, " open");
    EXPECT_EQ(a[2].token, 1);
    // The line starts in scomment, so the run of non-brace characters is read as comment text
    // before any normal rule is tried.
    auto b = Tokenize(p, "still } y", state);
    EXPECT_EQ(state, 0);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].text, "still ");
    EXPECT_EQ(b[0].token, 1);
    EXPECT_EQ(b[1].text, "}");
    EXPECT_EQ(b[1].token, 1);
    // Unmatched text: an identifier run and the blanks after it.
    EXPECT_EQ(b[2].text, " ");
    EXPECT_EQ(b[3].text, "y");
    EXPECT_EQ(b[3].token, 0);
}

TEST(EasyParser, KeywordsAndCase)
{
    TEasyParser p;
    // The CaseSensitive option is matched regardless of case and of blanks after the comma. An
    // unknown option such as Other leaves the state case-insensitive, as the checks on state 3
    // show.
    p.SetRulesText(
        "State=s1\nState=s2,CaseSensitive\nState=s3, casesensitive\nState=s4,Other\n"
        "Token=tnone\nToken=tkey\nToken=tlong\n"
        "s1 'begin' s1 tkey\ns2 'begin' s2 tkey\ns1 'end' s1 tkey\ns1 'end if' s1 tlong\n"
        "s3 'x' s3 tkey\ns4 'x' s4 tkey\n");
    EXPECT_FALSE(p.StateCaseSensitive(0));
    EXPECT_TRUE(p.StateCaseSensitive(1));
    EXPECT_TRUE(p.StateCaseSensitive(2));
    EXPECT_FALSE(p.StateCaseSensitive(3));
    int s = 0;
    // State 0 is case-insensitive, so "BEGIN" matches 'begin'. "beginning" is not taken as the
    // keyword, because the letters after "begin" continue the word.
    auto t = Tokenize(p, "BEGIN beginning", s);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].token, 1);
    EXPECT_EQ(t[0].text, "BEGIN");
    EXPECT_EQ(t[2].text, "beginning");
    EXPECT_EQ(t[2].token, 0);
    s = 1;
    // State 1 is case-sensitive, so "Begin" stays unmatched and joins the following blank as one
    // token 0 run.
    t = Tokenize(p, "Begin begin", s);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "Begin ");
    EXPECT_EQ(t[0].token, 0);
    EXPECT_EQ(t[1].token, 1);
    s = 0;
    // When both keywords fit, the longer 'end if' wins. With "end iffy" the longer keyword fails
    // because letters follow "if", and the parser falls back to 'end'.
    t = Tokenize(p, "end if;", s);
    EXPECT_EQ(t[0].text, "end if");
    EXPECT_EQ(t[0].token, 2);
    s = 0;
    t = Tokenize(p, "end iffy", s);
    EXPECT_EQ(t[0].text, "end");
    EXPECT_EQ(t[0].token, 1);
}

TEST(EasyParser, GrammarDropsAndDiagnostics)
{
    TEasyParser p;
    // Rule lines are counted from 0, so the diagnostics at 5, 6, 8, 9, 10 and 11 point at the
    // marked rules, the CollapseEnd line and the blank line. Names and the Delimiters value are
    // read with their surrounding blanks trimmed.
    p.SetRulesText(
        "// Language: Test\n"
        " State = snormal \n"
        "Token=tnone\n"
        "Token=tdir\n"
        "Delimiters= +-\n"
        "snormal '#if' snormal tdir\n"   // stored, never found
        "snormal x slater tnone\n"       // names a state declared later: dropped
        "State=slater\n"
        "snormal 'abc snormal tdir\n"    // keyword without closing apostrophe: dropped
        "snormal ^ snormal tdir\n"       // consumes nothing first: never fires
        "CollapseEnd=end\n"
        "\n"
        "snormal \\#[x-z]+ snormal tdir\n");
    EXPECT_EQ(p.StateNames(), (std::vector<std::string>{"snormal", "slater"}));
    EXPECT_EQ(p.Delimiters(), "+-");
    std::vector<int> lines;
    for (const TEasyRuleNote& n : p.Diagnostics())
        lines.push_back(n.Line);
    EXPECT_EQ(lines, (std::vector<int>{5, 6, 8, 9, 10, 11}));
    int s = 0;
    // The '#if' keyword rule never matches, so "#" comes out alone as unmatched text. Only "#x"
    // fits the pattern rule and gets tdir.
    auto t = Tokenize(p, "#if #x", s);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "#");
    EXPECT_EQ(t[0].token, 0);
    EXPECT_EQ(t[1].text, "if ");
    EXPECT_EQ(t[2].text, "#x");
    EXPECT_EQ(t[2].token, 1);
    // Token names are looked up regardless of case, and an unknown name gives -1.
    EXPECT_EQ(p.TokenIndex("TDIR"), 1);
    EXPECT_EQ(p.TokenIndex("nope"), -1);
}

TEST(EasyParser, InvalidPatternKeepsEarlierRules)
{
    TEasyParser p;
    try {
        // The fifth line (index 4) holds a pattern that does not compile, so SetRulesText throws.
        // The "(3)" in the message is the 1-based column of "{b" within that line.
        p.SetRulesText("State=s\nToken=tnone\nToken=ta\ns a s ta\ns {b s ta\ns c s ta\n");
        ADD_FAILURE();
    } catch (const EEasyRuleError& e) {
        EXPECT_EQ(e.Message(), "{b is invalid mask at (3)");
        EXPECT_EQ(e.RuleLine(), 4);
    }
    int s = 0;
    auto t = Tokenize(p, "ac", s);
    ASSERT_EQ(t.size(), 2u);  // "a" fires; the rule for "c" was never read
    EXPECT_EQ(t[0].token, 1);
    EXPECT_EQ(t[1].token, 0);
    // Through the rule list itself the error is kept, not thrown.
    p.Rules().Add("s [ s ta");
    EXPECT_TRUE(p.RuleError());
}

TEST(EasyParser, TooManyTokensKeepsRulesBefore)
{
    std::string rules = "State=s\nToken=tnone\nToken=ta\ns a s ta\n";
    // Together with tnone and ta, this declares EasyMaxTokens + 2 tokens, which is two more than
    // the limit.
    for (int i = 0; i < EasyMaxTokens; ++i)
        rules += "Token=t" + std::to_string(i) + "\n";
    TEasyParser p;
    try {
        p.SetRulesText(rules);
        ADD_FAILURE();
    } catch (const EEasyRuleError& e) {
        EXPECT_EQ(e.Message(), "Scheme declares too many states or tokens");
    }
    // The token count stops at the limit, and the rule read before the overflow still works.
    EXPECT_EQ(p.GetTokenCount(), EasyMaxTokens);
    int s = 0, pos = 1;
    EXPECT_EQ(p.GetToken(s, "a", pos), 1);
}

TEST(EasyParser, NoTablesAndEndOfLineRules)
{
    TEasyParser p;
    // s2 has no rules at all. The "$" rule in s1 fires at the end of the line and returns to s0.
    p.SetRulesText(
        "State=s0\nState=s1\nState=s2\nToken=tnone\nToken=tstr\n"
        "s0 \\\" s1 tstr\ns1 [^\\\"]* s1 tstr\ns1 \\\" s0 tstr\ns1 $ s0 tnone\n");
    int s = 0;
    // The string is never closed, so the end-of-line rule resets state to 0 and turns the last
    // token into tnone.
    auto t = Tokenize(p, "x \"abc", s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(t.back().token, 0);  // the end-of-line rule's token replaces the result
    s = 2;
    int pos = 1;
    // A state with no rules, or an index beyond the declared states (77 below), returns -1. pos
    // moves to one past the line end, here 4 for "abc".
    EXPECT_EQ(p.GetToken(s, "abc", pos), -1);
    EXPECT_EQ(pos, 4);
    s = 77;
    pos = 1;
    EXPECT_EQ(p.GetToken(s, "abc", pos), -1);
}

TEST(EasyParser, SourceParserWalksLines)
{
    TEasySourceParser p;
    // Reset needs Strings to be set first. The error it raises derives from Exception and carries
    // the message checked below.
    EXPECT_THROW(p.Reset(), EEasyEditError);
    try {
        p.Reset();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Strings can't be nil");
    }
    p.SetRulesText(BraceScheme);
    TStringList lines;
    lines.SetText("a {b\n\n\nc} d\n");
    p.Strings = &lines;
    p.Reset();
    std::vector<std::string> texts;
    std::vector<int> lineOf;
    std::string peek;
    // PeekToken reads the first token without consuming it, so the loop below still starts with "a
    // ".
    EXPECT_EQ(p.PeekToken(peek), 0);
    EXPECT_EQ(peek, "a ");
    while (!p.EndOfSource()) {
        int t = p.NextToken();
        if (t < 0)
            break;
        texts.push_back(p.TokenString());
        lineOf.push_back(p.LineIndex);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a ", "{", "b", "c", "}", " ", "d"}));
    EXPECT_EQ(lineOf, (std::vector<int>{0, 0, 0, 3, 3, 3, 3}));
    EXPECT_TRUE(p.EndOfSource());
    // Once the source is used up, NextToken keeps returning -1.
    EXPECT_EQ(p.NextToken(), -1);
}

TEST(EasyParser, RegistrationAndRemovalNotice)
{
    // The listener derives from TComponent so that it receives the opRemove notification when the
    // parser is destroyed.
    struct Listener : TComponent {
        int changes = 0;
        int removals = 0;
        void Changed(TObject*, intptr_t) { ++changes; }
        void Notification(TComponent*, TOperation Op) override { removals += Op == TOperation::opRemove; }
    } l;
    {
        auto p = std::make_unique<TEasyParser>();
        // Constructing a parser adds it to the global EasyParserList, and destroying it removes it
        // again.
        EXPECT_TRUE(EasyParserList().Contains(p.get()));
        p->Listeners().Add(&Listener::Changed, &l);
        p->SetRulesText(BraceScheme);
        // Loading the rules notifies the listeners exactly once.
        EXPECT_EQ(l.changes, 1);
        TEasyParser* raw = p.get();
        p.reset();
        EXPECT_FALSE(EasyParserList().Contains(raw));
    }
    EXPECT_EQ(l.removals, 1);
}

// ---- styles -------------------------------------------------------------------------

TEST(ParserStyles, RebuildDerivesStylesFromScheme)
{
    TEasyEditorParser p;
    // Before any rules are loaded, only the five special styles exist.
    EXPECT_EQ(p.Styles().Count(), 5);
    p.SetColorMapping(cmOcean);
    p.SetRulesText("State=s\nToken=tnone\nToken=tstring\nToken=tkeyword\ns a s tstring\n");
    // Token styles come first, in declared order, followed by the five special styles.
    // GetTokenCount counts all eight.
    ASSERT_EQ(p.Styles().Count(), 8);
    EXPECT_EQ(p.GetTokenCount(), 8);
    const char* names[] = {"tnone", "tstring", "tkeyword", "Active Selection", "Inactive Selection", "Search Match",
                           "Disabled Color", "ReadOnly Color"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.Styles().Items(i)->Name(), names[i]);
    EXPECT_EQ(p.Styles().Items(0)->FontColor(), 0x000000);
    EXPECT_EQ(p.Styles().Items(0)->Color(), 0xFFFF00);
    EXPECT_EQ(p.Styles().Items(1)->FontColor(), 0x800080);
    EXPECT_EQ(p.Styles().Items(1)->Color(), 0xFFFF00);
    EXPECT_EQ(p.Styles().Items(2)->FontColor(), clWindowText);
    EXPECT_EQ(p.Styles().Items(2)->Color(), clWindow);
    // The default background reads the background of style 0, here the ocean colour of tnone.
    EXPECT_EQ(p.GetDefaultBackColor(), 0xFFFF00);

    // This hand-made change survives the switch of mapping below, while the unchanged tstring
    // style takes the cmDefault colours.
    p.Styles().Items(2)->SetFontColor(0x123456);
    p.SetColorMapping(cmDefault);
    EXPECT_EQ(p.Styles().Items(1)->FontColor(), 0x000080);  // #800000
    EXPECT_EQ(p.Styles().Items(1)->Color(), clWindow);
    EXPECT_EQ(p.Styles().Items(2)->FontColor(), 0x123456);
    // Style names are looked up regardless of case.
    EXPECT_EQ(p.Styles().IndexOf("TSTRING"), 1);
    EXPECT_EQ(p.Styles().IndexOf("missing"), -1);

    // A rebuild keeps the values of styles that existed before.
    p.SetRulesText("State=s\nToken=tkeyword\nToken=tnone\ns a s tnone\n");
    EXPECT_EQ(p.Styles().Items(0)->Name(), "tkeyword");
    EXPECT_EQ(p.Styles().Items(0)->FontColor(), 0x123456);
    TColor fc = 0;
    TFontStyles fs;
    p.GetTokenStyle(0, fc, fs);
    EXPECT_EQ(fc, 0x123456);
    // An out-of-range token index sets the font colour to -1. GetTokenBackColor(-1) also returns
    // -1.
    p.GetTokenStyle(99, fc, fs);
    EXPECT_EQ(fc, -1);
    EXPECT_EQ(p.GetTokenBackColor(-1), -1);
}

TEST(ParserStyles, SchemeRowsAreExact)
{
    // Each Row holds the expected font colour, background and font style for one row of one
    // mapping's table.
    struct Row {
        TEasyColorMapping m;
        int row;
        TColor font, back;
        TFontStyles style;
    };
    const Row rows[] = {
        {cmDefault, 2, 0x800000, clWindow, {fsItalic}},
        {cmDefault, 7, 0x808000, clWindow, {fsBold, fsItalic}},
        {cmDefault, 13, clHighlightText, clHighlight, {}},
        {cmClassic, 0, 0x00FFFF, 0x800000, {}},
        {cmClassic, 13, clHighlight, clBtnFace, {}},
        {cmOcean, 0, 0x000000, 0xFFFF00, {}},
        {cmOcean, 1, 0x800080, 0xFFFF00, {}},
        {cmOcean, 12, clWindowText, 0xFFFF00, {}},
        {cmOcean, 15, 0xFFFF00, 0x808080, {}},
        {cmTwilight, 10, 0x808000, clWindowText, {fsUnderline}},
        {cmTwilight, 15, 0xFF0000, 0x808000, {}},
    };
    for (const Row& r : rows) {
        const TEasyStyleRow& s = (*ColorSchemeTable(r.m))[static_cast<size_t>(r.row)];
        EXPECT_EQ(s.FontColor, r.font) << s.Name;
        EXPECT_EQ(s.Color, r.back) << s.Name;
        EXPECT_EQ(s.FontStyle, r.style) << s.Name;
    }
    // A mapping outside the known values has no table.
    EXPECT_EQ(ColorSchemeTable(static_cast<TEasyColorMapping>(9)), nullptr);
    // Special style names are matched regardless of case, and the index counts only the special
    // styles: Active Selection is 0, Inactive Selection is 1 and Search Match is 2.
    EXPECT_EQ(SpecialStyleIndex("search match"), 2);
    EXPECT_EQ(SpecialStyleIndex("tnone"), -1);
}

TEST(ParserStyles, NotifiesOnceAfterUpdate)
{
    struct Listener : TObject {
        int changes = 0;
        void Changed(TObject*, intptr_t) { ++changes; }
    } l;
    TEasyEditorParser p;
    p.SetRulesText("State=s\nToken=tnone\ns a s tnone\n");
    // The listener is added after the rules are loaded, so the rebuild is not counted.
    p.Listeners().Add(&Listener::Changed, &l);
    p.Styles().Items(0)->SetFontColor(0x111111);
    EXPECT_EQ(l.changes, 1);
    p.Styles().Items(0)->SetFontColor(0x111111);  // same value: nothing
    EXPECT_EQ(l.changes, 1);
    // Between BeginUpdate and EndUpdate, changes are held back. EndUpdate then sends a single
    // notice for both edits.
    p.Styles().BeginUpdate();
    p.Styles().Items(0)->SetFontColor(0x222222);
    p.Styles().Items(0)->SetColor(0x333333);
    EXPECT_EQ(l.changes, 1);
    p.Styles().EndUpdate();
    EXPECT_EQ(l.changes, 2);
}

TEST(ParserStyles, ExchangeEditorColors)
{
    TEasyEditorParser p;
    TCustomEasyEditorColors c;
    c.SetSelColor(0x010101);
    c.SetSelBackColor(0x020202);
    c.SetDisabledColor(0x030303);
    // With true, the editor colours are copied into the selection and disabled styles. With false,
    // they are copied back from the styles.
    p.ExchangeEditorColors(c, true);
    int sel = p.Styles().IndexOf("Active Selection");
    EXPECT_EQ(p.Styles().Items(sel)->FontColor(), 0x010101);
    EXPECT_EQ(p.Styles().Items(sel)->Color(), 0x020202);
    int dis = p.Styles().IndexOf("Disabled Color");
    p.Styles().Items(dis)->SetColor(0x777777);
    p.Styles().Items(dis)->SetFontColor(0x040404);
    TCustomEasyEditorColors back;
    p.ExchangeEditorColors(back, false);
    // The Disabled Color style's font colour feeds DisabledColor, and its background 0x777777 does
    // not.
    EXPECT_EQ(back.DisabledColor(), 0x040404);
    EXPECT_EQ(back.SelBackColor(), 0x020202);
    // Defaults and the published table.
    TCustomEasyEditorColors d;
    EXPECT_EQ(d.SearchMatchColor(), 0x00FF00);
    EXPECT_EQ(d.HyperStringColor(), 0xFF0000);
    ASSERT_NE(d.PropertyTable(), nullptr);
    EXPECT_EQ(d.PropertyTable()->Count(), 11);
    const TPropInfo* fs = TEasyParserStyle().PropertyTable()->Find("FontStyle");
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->Kind, TPropKind::pkSet);
}

TEST(ParserStyles, PublishedProperties)
{
    TEasyEditorParser p;
    const TPropertyTable* t = p.PropertyTable();
    ASSERT_NE(t, nullptr);
    const TPropInfo* cm = t->Find("ColorMapping");
    ASSERT_NE(cm, nullptr);
    // Setting the ordinal value 2 through the property table selects cmOcean.
    cm->SetOrd(p, 2);
    EXPECT_EQ(p.ColorMapping(), cmOcean);
    EXPECT_NE(t->Find("Rules"), nullptr);
    EXPECT_NE(t->Find("Styles"), nullptr);
    const TPropInfo* style = TEasyParserStyle().PropertyTable()->Find("Color");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Default, static_cast<int64_t>(clWindow));
}

TEST(ParserStyles, DefaultBackColor)
{
    TEasyEditorParser p;
    EXPECT_EQ(p.GetDefaultBackColor(), clWindow);
    p.SetDefaultBackColor(0x0000AA);
    EXPECT_EQ(p.GetDefaultBackColor(), 0x0000AA);
    p.SetRulesText("State=s\nToken=tfoo\ns a s tfoo\n");
    p.SetDefaultBackColor(0x0000BB);
    // Once rules are loaded, SetDefaultBackColor sets the background of style 0 only, and style 1
    // keeps its own colour.
    EXPECT_EQ(p.Styles().Items(0)->Color(), 0x0000BB);
    EXPECT_NE(p.Styles().Items(1)->Color(), 0x0000BB);
    EXPECT_EQ(p.GetDefaultBackColor(), 0x0000BB);
}

} // namespace
} // namespace pendrel
