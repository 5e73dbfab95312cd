// Code templates: the object-text file, failed loads and the lookup by name prefix.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/render/EasyCodeTemplates.h"
#include "platform/SysUtils.h"

using namespace pendrel;

namespace {

// Three items in object-text form. The first item's lines use a doubled quote, a #9 character code
// and a '+' continuation. The second item's Desc holds braces and a trailing backslash inside the
// quotes. The third item has no Code.Strings block, so its code list stays empty.
const char* const ThreeTemplates =
    "object TEasyHolder\n"
    "  P = <\n"
    "    item\n"
    "      Name = 'for'\n"
    "      Desc = 'for loop'\n"
    "      Code.Strings = (\n"
    "        'for (|;;)'\n"
    "        '  it''s'#9'tab'\n"
    "        'joined ' +\n"
    "        'string')\n"
    "    end\n"
    "    item\n"
    "      Name = 'forin'\n"
    "      Desc = 'for {in} \\'\n"
    "      Code.Strings = (\n"
    "        'for (x in y)')\n"
    "    end\n"
    "    item\n"
    "      Name = 'func'\n"
    "      Desc = 'function'\n"
    "    end>\n"
    "end\n";

// The stream is rewound after writing because LoadFromStream reads from the current position,
// which would otherwise be the end of the text.
void Load(TEasyCodeTemplates& T, const std::string& Text)
{
    TMemoryStream s;
    s.WriteString(Text);
    s.Seek(0, TSeekOrigin::soBeginning);
    T.LoadFromStream(s);
}

// Keeps the list order, so EXPECT_EQ also checks the order in which FindTemplates returns the
// matches.
std::vector<std::string> Names(const std::vector<TEasyCodeTemplate*>& L)
{
    std::vector<std::string> out;
    for (auto* t : L)
        out.push_back(t->Name());
    return out;
}

} // namespace

// Within a line, '' reads as one quote and #9 as a tab. The '+' joins 'joined ' and 'string' into
// one entry, so four quoted pieces give three code lines.
TEST(CodeTemplates, LoadsObjectTextAsWritten)
{
    TEasyCodeTemplates t;
    Load(t, ThreeTemplates);
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.Items(0)->Name(), "for");
    EXPECT_EQ(t.Items(0)->Desc(), "for loop");
    ASSERT_EQ(t.Items(0)->Code().Count(), 3);
    EXPECT_EQ(t.Items(0)->Code().Get(0), "for (|;;)");
    EXPECT_EQ(t.Items(0)->Code().Get(1), "  it's\ttab");
    EXPECT_EQ(t.Items(0)->Code().Get(2), "joined string");
    EXPECT_EQ(t.Items(2)->Code().Count(), 0);
}

// Each bad text is loaded over a holder that already has three templates. The throw must leave
// those templates untouched, so a failed load never half-replaces them. The bad texts are cut at
// 120 characters, use an unknown property, name another root class, or are empty.
TEST(CodeTemplates, FailedLoadKeepsTemplates)
{
    const std::string bad[] = {
        std::string(ThreeTemplates).substr(0, 120),                // truncated
        "object TEasyHolder\n  P = <\n    item\n      Nope = 'x'\n    end>\nend\n",  // unknown property
        "object TSomethingElse\nend\n",
        "",
    };
    for (const std::string& text : bad) {
        TEasyCodeTemplates t;
        Load(t, ThreeTemplates);
        EXPECT_THROW(Load(t, text), EParserError) << text;
        ASSERT_EQ(t.Count(), 3) << text;
        EXPECT_EQ(t.Items(1)->Name(), "forin");
    }
}

// Forty object blocks nested inside one item make the parser refuse with EParserError, and no
// template is added from the partial input.
TEST(CodeTemplates, DeepNestingRefused)
{
    std::string text = "object TEasyHolder\n  P = <\n    item\n      Name = 'a'\n";
    std::string tail;
    for (int i = 0; i < 40; ++i) {
        text += "      object X" + std::to_string(i) + ": TEasyHolder\n";
        tail += "      end\n";
    }
    text += tail + "    end>\nend\n";
    TEasyCodeTemplates t;
    EXPECT_THROW(Load(t, text), EParserError);
    EXPECT_EQ(t.Count(), 0);
}

// An unopenable path raises EFOpenError, a different error from the EParserError that malformed
// text raises.
TEST(CodeTemplates, MissingFileRaisesOpenError)
{
    TEasyCodeTemplates t;
    EXPECT_THROW(t.LoadFromFile("/nonexistent/dir/C.tpl"), EFOpenError);
}

TEST(CodeTemplates, FindTemplatesByPrefix)
{
    TEasyCodeTemplates t;
    Load(t, ThreeTemplates);
    struct Case {
        const char* Prefix;
        std::vector<std::string> Want;
        bool Exact;
    } cases[] = {
        {"fo", {"for", "forin"}, false},
        {"FOR", {"for"}, true},
        {"for", {"for"}, true},
        {"Fori", {"forin"}, false},
        {"forin", {"forin"}, true},
        {"x", {"for", "forin", "func"}, false},
        {"", {"for", "forin", "func"}, false},
        {"f", {"for", "forin", "func"}, false},
        {"funcs", {"for", "forin", "func"}, false},
    };
    for (const Case& c : cases) {
        // The list starts non-empty and exact starts opposite to the expected value, so each case
        // proves that FindTemplates replaces the list and always sets the flag.
        std::vector<TEasyCodeTemplate*> list{t.Items(0)};
        bool exact = !c.Exact;
        t.FindTemplates(c.Prefix, list, exact);
        EXPECT_EQ(Names(list), c.Want) << c.Prefix;
        EXPECT_EQ(exact, c.Exact) << c.Prefix;
    }
}

TEST(CodeTemplates, TemplateListTextsAndObjects)
{
    TEasyCodeTemplates t;
    Load(t, ThreeTemplates);
    TStringList items;
    items.Add("old");
    // "fu" has no exact name match, so the call returns -1. The old entry is replaced by "Desc|{\b
    // Name}", and the object slot holds the template's index, 2 for func.
    EXPECT_EQ(t.GetTemplateList("fu", items), -1);
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.Get(0), "function|{\\b func}");
    EXPECT_EQ(reinterpret_cast<intptr_t>(items.GetObject(0)), 2);

    // An exact match returns 0 here, and the braces and backslash of the Desc are escaped with a
    // backslash ("for {in} \" becomes "for \{in\} \\").
    EXPECT_EQ(t.GetTemplateList("forin", items), 0);
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.Get(0), "for \\{in\\} \\\\|{\\b forin}");
    EXPECT_EQ(reinterpret_cast<intptr_t>(items.GetObject(0)), 1);

    // With no match, -1 is returned and all three templates are listed.
    EXPECT_EQ(t.GetTemplateList("zz", items), -1);
    EXPECT_EQ(items.Count(), 3);
}

// Clearing the source's code afterwards leaves b with three lines, so Assign copies the lines
// rather than sharing them.
TEST(CodeTemplates, AssignCopiesLines)
{
    TEasyCodeTemplates a, b;
    Load(a, ThreeTemplates);
    b.Assign(&a);
    a.Items(0)->Code().Clear();
    ASSERT_EQ(b.Count(), 3);
    EXPECT_EQ(b.Items(0)->Code().Count(), 3);
    EXPECT_EQ(b.Items(1)->Desc(), "for {in} \\");
}

// #0 and #255 put NUL and 0xFF bytes into the name. 100000 code lines plus the final '' give
// 100001 entries. The expected strings are built with explicit lengths so the NUL byte is not cut
// off.
TEST(CodeTemplates, BigAndBinaryInputLoads)
{
    std::string text = "object TEasyHolder\n  P = <\n    item\n      Name = #0'x'#255\n      Code.Strings = (\n";
    for (int i = 0; i < 100000; ++i)
        text += "        'line'#0'|'\n";
    text += "        '')\n    end>\nend\n";
    TEasyCodeTemplates t;
    Load(t, text);
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Items(0)->Name(), std::string("\0x\xff", 3));
    EXPECT_EQ(t.Items(0)->Code().Count(), 100001);
    EXPECT_EQ(t.Items(0)->Code().Get(5), std::string("line\0|", 6));
}
