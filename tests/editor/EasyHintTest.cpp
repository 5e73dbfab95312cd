// Rich-text list lines: fragments read into runs, the font list, column alignment and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/convert/EasyHint.h"
#include "editor/render/EasyFontManager.h"
#include "editor/rich/EasyFormats.h"

using namespace pendrel;

namespace {

std::vector<std::string> Runs(const TEasyRtfRun& Head)
{
    std::vector<std::string> out;
    for (const TEasyRtfRun* r = Head.Next.get(); r; r = r->Next.get())
        out.push_back(r->Text);
    return out;
}

// The x where the run after the first "|" starts.
int SecondColumnX(const TEasyRtfRun& Head)
{
    int x = 0;
    bool seen = false;
    for (const TEasyRtfRun* r = Head.Next.get(); r; r = r->Next.get()) {
        if (seen)
            return x;
        seen = r->Text == "|";
        x += r->Width;
    }
    return -1;
}

} // namespace

TEST(ListLines, FragmentsBecomeRuns)
{
    TEasyRtfPainter p;
    struct Case {
        const char* Text;
        std::vector<std::string> Want;
    } cases[] = {
        {"\\rtf\\b Line : \\b0 42 ", {"Line : ", "42 "}},
        {"for loop|{\\b for}", {"for loop", "|", "for"}},
        {"a\\{b\\}|c", {"a{b}", "|", "c"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const TEasyRtfRun* head = p.ParseLine(c.Text);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(Runs(*head), c.Want) << c.Text;
        int width = 0;
        for (const TEasyRtfRun* r = head->Next.get(); r; r = r->Next.get())
            width += r->Width;
        EXPECT_EQ(head->Width, width) << c.Text;
    }
    EXPECT_EQ(p.Lines().size(), 4u);
    // Bold runs are bold.
    const TEasyRtfRun* head = p.ParseLine("x|{\\b y}");
    EXPECT_TRUE(head->Next->Next->Next->Style.Contains(fsBold));
    EXPECT_FALSE(head->Next->Style.Contains(fsBold));
    p.Clear();
    EXPECT_TRUE(p.Lines().empty());
}

TEST(ListLines, FontIndexIgnoresBackColour)
{
    TEasyRtfFontManager m;
    TCustomEasyEditorAttributes a;
    a.SetName("Arial");
    a.SetSize(10);
    a.SetColor(clRed);
    a.SetBackColor(clBlue);
    const int first = m.GetFontIndex(a);
    a.SetBackColor(clYellow);
    EXPECT_EQ(m.GetFontIndex(a), first);
    a.SetColor(clGreen);
    EXPECT_NE(m.GetFontIndex(a), first);
    EXPECT_EQ(m.Count(), 2);
}

TEST(ListLines, AlignColumns)
{
    TEasyListBox list;
    list.AddItem("a|bb");
    list.AddItem("aaaa|c");
    list.AddItem("whole");
    const int aaaa = list.Head(1).Next->Width;
    const int bar = list.Head(1).Next->Next->Width;
    const int whole = list.Head(2).Next->Width;
    const int bb = list.Head(0).Next->Next->Next->Width;
    const int c = list.Head(1).Next->Next->Next->Width;
    ASSERT_GT(aaaa, list.Head(0).Next->Width);
    const int total = list.AlignColumns();
    // The second column starts where the widest first column ends, in every item (an item
    // without a separator counts towards the first column; the separator fills the gap).
    EXPECT_EQ(SecondColumnX(list.Head(0)), std::max(aaaa, whole));
    EXPECT_EQ(SecondColumnX(list.Head(1)), std::max(aaaa, whole));
    EXPECT_EQ(total, std::max(aaaa, whole) + bar + std::max(bb, c));
    EXPECT_EQ(list.Item(1), "aaaa|c");
    EXPECT_GT(list.GetLineHeight(), 0);
}
