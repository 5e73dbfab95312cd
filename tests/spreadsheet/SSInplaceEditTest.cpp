// In-place cell editor on the headless memo: line breaks, keys handed back, caption mode, sizing, finishing once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "SSViewFakes.h"
#include "platform/EditorHost.h"
#include "platform/MemoEdit.h"
#include "spreadsheet/view/sxSSInplaceEdit.h"

namespace pendrel {
namespace {

using namespace vk;

// The control under the editor: taking the focus goes through the headless window.
struct FakeOwner : IsxSSInplaceOwner {
    // Refers to the same headless window the fixture's editor is built on, so TakeFocus moves the
    // focus within that one window.
    THeadlessHost& Host;
    // Each key the editor hands back through ControlKeyDown, in arrival order; the tests check
    // whether it is empty and what its first entry is.
    std::vector<uint16_t> Passed;
    // Counts TakeFocus calls.
    int Focus = 0;
    explicit FakeOwner(THeadlessHost& H) : Host(H) {}
    void TakeFocus() override
    {
        ++Focus;
        Host.SetFocus();
    }
    void ControlKeyDown(uint16_t& Key, TShiftState) override { Passed.push_back(Key); }
};

class SSInplaceEdit : public ::testing::Test {
protected:
    THeadlessHost Host{400, 300};
    FakeOwner Owner{Host};
    // Declared after Host and Owner, so member initialisation order gives the editor both already
    // built; the caption test builds a second editor with false in this last argument.
    std::unique_ptr<TsxSSInplaceTextEdit> Ed = std::make_unique<TsxSSInplaceTextEdit>(Owner, Host, true);
    int Done = 0;
    // Unchecked downcast to the headless memo, which gives the tests its hooks: KeyDown, KeyUp,
    // Type, Paste, LoseFocus and KeyUpsDelivered.
    THeadlessMemo& M() { return static_cast<THeadlessMemo&>(Ed->Memo()); }
    void SetUp() override
    {
        TFont f;
        f.SetName("Arial");
        f.SetSize(10);
        Ed->Memo().SetFont(f);
        // Counting finishes lets each test check that an edit ends exactly once, however many
        // paths try to end it.
        Ed->OnDone = [this](TsxSSInplaceTextEdit&) { ++Done; };
    }
    // The caret is placed after ShowEditor and SetFocus so that the text it indexes is already
    // loaded; the same text is given as both ShowEditor arguments.
    void Open(const std::string& Text, TPoint Caret)
    {
        Ed->ShowEditor(Text, Text);
        Ed->Memo().SetFocus();
        Ed->SetCaretPos(Caret);
    }
};

// Alt+Enter inserts a break at the caret, puts the caret at the start of the new second line, and
// hands nothing to the owner.
TEST_F(SSInplaceEdit, AltEnterSplitsOrInsertsLines)
{
    struct Case {
        int Column;
        std::vector<std::string> Lines;
        const char* Stored;
    };
    // Column 2 splits "abcd" into "ab" and "cd", column 0 leaves an empty first line, and column 4
    // leaves an empty last line; the stored text uses a bare "\n" each time.
    for (const Case& c : {Case{2, {"ab", "cd"}, "ab\ncd"}, Case{0, {"", "abcd"}, "\nabcd"}, Case{4, {"abcd", ""}, "abcd\n"}}) {
        Open("abcd", {c.Column, 0});
        M().KeyDown(VK_RETURN, {ssAlt});
        ASSERT_EQ(M().LineCount(), static_cast<int>(c.Lines.size())) << c.Column;
        for (size_t i = 0; i < c.Lines.size(); ++i)
            EXPECT_EQ(M().Line(static_cast<int>(i)), c.Lines[i]) << c.Column;
        EXPECT_EQ(M().CaretPos(), (TPoint{0, 1})) << c.Column;
        EXPECT_EQ(Ed->GetEditText(), c.Stored);
        EXPECT_TRUE(Owner.Passed.empty());
        // The Alt+Enter release never reaches the memo.
        const int ups = M().KeyUpsDelivered;
        M().KeyUp(VK_RETURN, {ssAlt});
        EXPECT_EQ(M().KeyUpsDelivered, ups);
    }
}

// Checks which keys leave the text and go to the owner, and which ones the memo keeps.
TEST_F(SSInplaceEdit, KeysThatLeaveTheTextGoToTheControl)
{
    struct Case {
        uint16_t Key;
        TShiftState Shift;
        std::string Text;
        TPoint Caret;
        int Select;
        bool Passed;
    };
    const std::vector<Case> cases = {
        {VK_RETURN, {}, "ab", {1, 0}, 0, true},   {VK_TAB, {}, "ab", {1, 0}, 0, true},
        {VK_TAB, {ssCtrl}, "ab", {1, 0}, 0, false}, {VK_ESCAPE, {}, "ab", {1, 0}, 0, true},
        {VK_UP, {}, "ab\ncd", {1, 0}, 0, true},   {VK_UP, {}, "ab\ncd", {1, 1}, 0, false},
        {VK_DOWN, {}, "ab\ncd", {1, 1}, 0, true}, {VK_DOWN, {}, "ab\ncd", {1, 0}, 0, false},
        {VK_LEFT, {}, "ab", {0, 0}, 0, true},     {VK_LEFT, {}, "ab", {0, 0}, 1, false},
        {VK_LEFT, {}, "ab", {1, 0}, 0, false},    {VK_RIGHT, {}, "ab", {2, 0}, 0, true},
        {VK_RIGHT, {}, "ab", {1, 0}, 0, false},   {VK_NEXT, {}, "ab", {1, 0}, 0, true},
        {VK_HOME, {}, "ab", {1, 0}, 0, true},     {VK_PRIOR, {}, "ab", {1, 0}, 0, false},
        {VK_END, {}, "ab", {1, 0}, 0, false},
    };
    for (const Case& c : cases) {
        Owner.Passed.clear();
        Open(c.Text, c.Caret);
        // Set after the caret is placed, so the Left case with one character selected stays in the
        // memo even at column 0.
        M().SetSelLength(c.Select);
        M().KeyDown(c.Key, c.Shift);
        EXPECT_EQ(!Owner.Passed.empty(), c.Passed) << "key " << c.Key << " at " << c.Caret.X << "," << c.Caret.Y;
        if (c.Passed) {
            EXPECT_EQ(Owner.Passed.at(0), c.Key);
            EXPECT_FALSE(M().Visible()) << "handing a key back finishes the edit first";
        }
        // Ends the edit on every pass, whether or not the key already did, so the next Open starts
        // from a finished editor.
        Ed->FinishEdit();
    }
}

TEST_F(SSInplaceEdit, TypingNeverEntersBreaksOrTabs)
{
    Open("", {0, 0});
    // Tab, CR and LF typed as characters are all dropped, so "a\tb\rc\nd" stores "abcd".
    M().Type("a\tb\rc\nd");
    EXPECT_EQ(Ed->GetEditText(), "abcd");
}

TEST_F(SSInplaceEdit, EscapeAndUnchangedEndsReportNoChange)
{
    // The original text must come back character for character after Escape.
    const std::string value = "0.30000000000000004";
    Open(value, {0, 0});
    M().Type("99");
    EXPECT_TRUE(Ed->TextChanged());
    // Escape finishes once, restores the original text, sets Cancelled and clears TextChanged,
    // even though "99" was typed.
    M().KeyDown(VK_ESCAPE);
    EXPECT_EQ(Done, 1);
    EXPECT_EQ(Ed->GetEditText(), value);
    EXPECT_TRUE(Ed->Cancelled());
    EXPECT_FALSE(Ed->TextChanged());

    // Enter with nothing typed reports no change, while typing "7" and then Enter does; Done is
    // not checked across these reopenings.
    Open(value, {0, 0});
    M().KeyDown(VK_RETURN);
    EXPECT_FALSE(Ed->TextChanged()) << "an unchanged Enter stores nothing";
    Open(value, {0, 0});
    M().Type("7");
    M().KeyDown(VK_RETURN);
    EXPECT_TRUE(Ed->TextChanged());
}

TEST_F(SSInplaceEdit, TabFinishesOnce)
{
    Open("", {0, 0});
    M().Type("7");
    // Tab both finishes the edit and passes VK_TAB to the owner, yet Done counts a single finish.
    M().KeyDown(VK_TAB);
    EXPECT_EQ(Done, 1) << "the focus loss and Tab finish one edit";
    EXPECT_EQ(Owner.Passed, (std::vector<uint16_t>{VK_TAB}));
    // A later focus loss and an explicit FinishEdit on the already finished edit leave Done at 1.
    M().LoseFocus();
    Ed->FinishEdit();
    EXPECT_EQ(Done, 1);
}

TEST_F(SSInplaceEdit, CaptionModeEndsOnEnterAndTabAndKeepsArrows)
{
    // A separate editor built with false in its last argument and switched into caption mode.
    auto cap = std::make_unique<TsxSSInplaceTextEdit>(Owner, Host, false);
    cap->CaptionMode = true;
    int captions = 0;
    // Setting the caption takes the focus back, which must not end the edit a second time.
    cap->OnDone = [&](TsxSSInplaceTextEdit&) {
        ++captions;
        // Re-enters the focus path from inside OnDone, which is the case the comment above guards.
        Owner.TakeFocus();
    };
    auto& m = static_cast<THeadlessMemo&>(cap->Memo());
    // Unlike the cell editor, Enter and Tab in caption mode each finish once and are never handed
    // to the owner.
    for (uint16_t key : {VK_RETURN, VK_TAB}) {
        captions = 0;
        Owner.Passed.clear();
        cap->ShowEditor("Sheet1", "Sheet1");
        m.SetFocus();
        m.KeyDown(key);
        EXPECT_EQ(captions, 1) << key;
        EXPECT_TRUE(Owner.Passed.empty()) << key;
    }
    cap->ShowEditor("Sheet1", "Sheet1");
    m.SetFocus();
    // With the caret at 0, Left and Up would pass in cell mode, but in caption mode none of these
    // keys reach the owner and the editor stays shown.
    m.SetSelStart(0);
    for (uint16_t key : {VK_LEFT, VK_UP, VK_DOWN, VK_HOME, VK_NEXT})
        m.KeyDown(key);
    EXPECT_TRUE(Owner.Passed.empty());
    EXPECT_TRUE(m.Visible());
}

TEST_F(SSInplaceEdit, ErrorFromTheDoneHandlerReachesTheCallerAndHides)
{
    // An exception thrown from OnDone propagates out of FinishEdit, and the memo is hidden
    // regardless.
    Ed->OnDone = [](TsxSSInplaceTextEdit&) { throw ESpreadSheetError("Sheet caption invalid or already exist"); };
    Open("x", {0, 0});
    EXPECT_THROW(Ed->FinishEdit(), ESpreadSheetError);
    EXPECT_FALSE(M().Visible());
}

TEST_F(SSInplaceEdit, TextConversionAndPositions)
{
    // Stored "\n" becomes "\r\n" inside the memo, and a pasted "\r\n" is read back as "\n".
    Ed->SetEditText("abc\nde");
    EXPECT_EQ(M().Text(), "abc\r\nde");
    M().SetText("");
    M().Paste("a\r\nb");
    EXPECT_EQ(Ed->GetEditText(), "a\nb");
    Ed->SetEditText("abc\nde");
    // Index counts the memo's CRLF as two characters: "abc" is 3, the break is 2 and column 1 adds
    // 1, giving 6.
    EXPECT_EQ(Ed->CharIndexFromPos({1, 1}), 6);
    Ed->SetCaretPos({1, 1});
    EXPECT_EQ(M().CaretPos(), (TPoint{1, 1}));
    EXPECT_EQ(Ed->CharFromPoint(0, 50), (TPoint{0, 0}));
    EXPECT_EQ(Ed->CharFromPoint(1000, 1000), (TPoint{2, 1}));
    const int a = Ed->Memo().Font().Measure().Widths['a'];
    // With a as the width of 'a', the boundary between caret columns 1 and 2 falls between x = a+2
    // and x = a+3.
    EXPECT_EQ(Ed->CharFromPoint(a + 2, 0), (TPoint{1, 0}));
    EXPECT_EQ(Ed->CharFromPoint(a + 3, 0), (TPoint{2, 0}));
}

TEST_F(SSInplaceEdit, SizeFollowsTheTextNeverBelowTheMinimum)
{
    // The bounds add 2 to the minimum width, so a minimum of 59 gives a 61-pixel memo for "a".
    Ed->SetMinWidth(59);
    Ed->SetMinHeight(12);
    Open("a", {0, 0});
    EXPECT_EQ(M().Bounds().Width(), 59 + 2);
    M().Type(std::string(40, 'W'));
    const TFontMetrics m = Ed->Memo().Font().Measure();
    // The width follows the text: 'a' plus forty 'W' plus half a 'W' of room, plus the same 2; the
    // height stays one line.
    EXPECT_EQ(M().Bounds().Width(), m.Widths['a'] + 40 * m.Widths['W'] + m.Widths['W'] / 2 + 2);
    EXPECT_EQ(M().Bounds().Height(), m.Height);
    // Ten megabytes size in linear time.
    std::string big(10 << 20, 'x');
    for (size_t i = 1000; i < big.size(); i += 1000) {
        big[i - 1] = '\r';
        big[i] = '\n';
    }
    const auto t0 = std::chrono::steady_clock::now();
    const TSize s = Ed->MeasureText(Ed->Memo().Font(), big);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(s.cy, m.Height * (1 + static_cast<int>(std::count(big.begin(), big.end(), '\n'))));
}

// ViewFixture supplies the sheet S, the View and the per-cell At lookup.
class SSInplacePlace : public ::testing::Test, public test::ViewFixture {};

TEST_F(SSInplacePlace, OverAPlainAndAMergedCell)
{
    THeadlessHost host;
    FakeOwner owner{host};
    TsxSSInplaceTextEdit ed(owner, host, true);
    S.SetCellText(1, 1, "text");
    S.SetMergedState({3, 3, 4, 4}, true);
    View.Calculate();
    TFont f;
    f.SetName("Arial");
    f.SetSize(10);
    // Placing the editor hides the cell's own text and returns the editor rectangle.
    const TRect b = ed.PlaceOverCell(View, 1, 1, f, clWhite);
    EXPECT_TRUE(At(1, 1).Text.Lines.empty()) << "the cell's text is hidden";
    // For a 64-pixel cell, the minimum width is 64 - 5 = 59; the left edge is the text rectangle's
    // left plus 1, and the top is the cell top plus 2.
    EXPECT_EQ(ed.MinWidth(), 64 - 5);
    EXPECT_EQ(b.Left, At(1, 1).TextRect.Left + 3 - 2);
    EXPECT_EQ(b.Top, At(1, 1).CellRect.Top + 2);
    // For the merged block, the placement uses the merged pixel rectangle: left plus 2, minimum
    // width 6 less than the block and minimum height 4 less.
    const TRect m = ed.PlaceOverCell(View, 3, 3, f, clWhite);
    const TRect p = View.Data().Merged.at(0).PixelRect;
    EXPECT_EQ(m.Left, p.Left + 4 - 2);
    EXPECT_EQ(ed.MinWidth(), p.Width() - 6);
    EXPECT_EQ(ed.MinHeight(), p.Height() - 4);
}

} // namespace
} // namespace pendrel
