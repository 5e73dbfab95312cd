// Rich-text list lines and hints: fragments read into runs, the font list, column alignment, the hint window and its timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/convert/EasyHint.h"
#include "editor/render/EasyFontManager.h"
#include "editor/rich/EasyFormats.h"
#include "platform/Services.h"
#include "platform/Timers.h"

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
    // The second column starts a separator's width after the widest first column, in every
    // item (an item without a separator counts towards the first column), and the widest row
    // is as wide as the total.
    EXPECT_EQ(SecondColumnX(list.Head(0)), std::max(aaaa, whole) + bar);
    EXPECT_EQ(SecondColumnX(list.Head(1)), std::max(aaaa, whole) + bar);
    EXPECT_EQ(total, std::max(aaaa, whole) + bar + std::max(bb, c));
    EXPECT_EQ(std::max(list.Head(0).Width, list.Head(1).Width), total);
    EXPECT_EQ(list.Item(1), "aaaa|c");
    // Three columns: the third starts at the same x in every item too.
    TEasyListBox three;
    three.AddItem("aaaaaa|b|c");
    three.AddItem("a|bbbbbb|c");
    three.AlignColumns();
    auto thirdX = [](const TEasyRtfRun& Head) {
        int x = 0, seps = 0;
        for (const TEasyRtfRun* r = Head.Next.get(); r; r = r->Next.get()) {
            if (seps == 2)
                return x;
            seps += r->Text == "|";
            x += r->Width;
        }
        return -1;
    };
    EXPECT_EQ(thirdX(three.Head(0)), thirdX(three.Head(1)));
    EXPECT_EQ(SecondColumnX(three.Head(0)), SecondColumnX(three.Head(1)));
    EXPECT_GT(list.GetLineHeight(), 0);
}

// ---- the hint window and the hint component ----------------------------------------------------------
namespace {

// A headless shell with a movable mouse, installed for a test's life.
struct TMouseShell {
    THeadlessShell* Shell;
    std::unique_ptr<IShellService> Old;
    TMouseShell()
    {
        auto s = std::make_unique<THeadlessShell>();
        Shell = s.get();
        Old = SetShellService(std::move(s));
    }
    ~TMouseShell() { SetShellService(std::move(Old)); }
};

} // namespace

TEST(EasyHint, BlankLinesAddNoHeight)
{
    TEasyHintWindow w;
    TSize one, two;
    w.CalcTextSize("\\b first", one);
    w.CalcTextSize("\\b first\r\n\r\nsecond line", two);
    ASSERT_GT(one.cy, 0);
    EXPECT_EQ(two.cy, 2 * one.cy);
    EXPECT_GE(two.cx, one.cx);
    EXPECT_EQ(w.Lines().Count(), 2);
    EXPECT_EQ(w.Lines().Get(1), "second line");
    // A new caption sizes the window to its text plus the edge.
    w.SetCaption("\\b first");
    EXPECT_EQ(w.Width(), one.cx + 4);
    EXPECT_EQ(w.Height(), one.cy + 4);
}

TEST(EasyHint, KeptOnTheWorkArea)
{
    TMouseShell shell;
    TEasyHintWindow w;
    const TRect work = Shell().WorkAreaAt({0, 0});
    struct Case {
        const char* Name;
        TRect Asked;
        TRect Want;
    } cases[] = {
        {"inside", {100, 100, 160, 120}, {100, 100, 160, 124}},
        {"bottom right", {work.Right - 10, work.Bottom - 5, work.Right + 50, work.Bottom + 15},
         {work.Right - 60, work.Bottom - 24, work.Right, work.Bottom}},
        {"negative", {-30, -7, 20, 13}, {0, 0, 50, 24}},
    };
    for (const Case& c : cases) {
        w.ActivateHint(c.Asked, "hint");
        EXPECT_EQ(w.BoundsRect(), c.Want) << c.Name;
        EXPECT_TRUE(w.Visible()) << c.Name;
    }
    EXPECT_EQ(w.Caption(), "hint");
    w.Hide();
    EXPECT_FALSE(w.Visible());
}

TEST(EasyHint, ShowingAndHiding)
{
    TManualTimerService timers;
    TTimerServiceScope scope(timers);
    TMouseShell shell;
    shell.Shell->MousePos = {200, 300};
    TEasyHint h;
    EXPECT_TRUE(h.AutoHide());
    EXPECT_TRUE(h.Immediate());
    EXPECT_EQ(h.Interval(), 50u);
    EXPECT_FALSE(h.Visible());
    int changes = 0;
    h.OnVisibleChanged = [&](TObject*) { ++changes; };

    // Immediate: shown by ShowHint itself.
    h.ShowHint({10, 20}, "\\b Line : \\b0 1");
    EXPECT_TRUE(h.Visible());
    EXPECT_TRUE(h.TimerRunning());
    EXPECT_EQ(h.HintWindow().BoundsRect().Left, 10);
    EXPECT_EQ(h.HintWindow().BoundsRect().Top, 20);
    EXPECT_EQ(changes, 1);
    // An empty text hides it and stops the timer.
    h.ShowHint({10, 20}, "");
    EXPECT_FALSE(h.Visible());
    EXPECT_FALSE(h.TimerRunning());
    EXPECT_EQ(timers.ArmedCount(), 0);

    // Not immediate: shown once the hint pause (500 ms) has passed in 50 ms ticks.
    h.SetImmediate(false);
    h.ShowHint({10, 20}, "late");
    EXPECT_FALSE(h.Visible());
    timers.Advance(500);
    EXPECT_FALSE(h.Visible());
    timers.Advance(50);
    EXPECT_TRUE(h.Visible());
    // With AutoHide it goes after the hide pause (2500 ms); the timer keeps running while the
    // mouse counts as inside.
    timers.Advance(2500);
    EXPECT_TRUE(h.Visible());
    timers.Advance(100);
    EXPECT_FALSE(h.Visible());
    EXPECT_EQ(h.State(), 1);
    h.Hide();
    EXPECT_FALSE(h.TimerRunning());

    // At the cursor: 20 pixels below it; without AutoHide it stays.
    h.SetImmediate(true);
    h.SetAutoHide(false);
    h.ShowAtCursor("cursor");
    EXPECT_EQ(h.HintWindow().BoundsRect().Left, 200);
    EXPECT_EQ(h.HintWindow().BoundsRect().Top, 320);
    timers.Advance(10000);
    EXPECT_TRUE(h.Visible());
    // Caption repaints a visible hint; Visible False hides it.
    h.SetCaption("other");
    EXPECT_EQ(h.HintWindow().Caption(), "other");
    h.SetVisible(false);
    EXPECT_FALSE(h.Visible());
    EXPECT_FALSE(h.TimerRunning());
}
