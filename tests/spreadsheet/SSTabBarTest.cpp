// Sheet-tab bar: tab layout, overlap hit testing, scroll buttons, caption editing and its refusal, painting.
#include <gtest/gtest.h>

#include "SSBookFixture.h"
#include "spreadsheet/data/sxSSErrors.h"

namespace pendrel {
namespace {

using namespace test;
using namespace vk;

// BookFixture supplies Book, Host and Sheet(i); the helpers read the caption bar's laid-out data,
// and Tab uses at(), so a missing tab index throws.
class SSTabBar : public ::testing::Test, public BookFixture {
protected:
    TsxSSBookPageCaptions& Bar() { return Book.CaptionBar(); }
    // Captions of one, two and three letters give tabs of different widths; AlignSubControls lays
    // the bar out again.
    void ThreeSheets()
    {
        Book.SetPageCount(3);
        Sheet(0).SetCaption("A");
        Sheet(1).SetCaption("Bb");
        Sheet(2).SetCaption("Ccc");
        Book.AlignSubControls();
    }
    const TRect& Tab(int i) { return Bar().Data().Tabs.at(static_cast<size_t>(i)).Rect; }
    // A point of the control in the bar's coordinates.
    int Hit(int X, int Y, int& Index) { return Bar().TabHitTest(X - Bar().Left(), Y - Bar().Top(), Index); }
};

TEST_F(SSTabBar, TabsOverlapAfterTheButtons)
{
    ThreeSheets();
    Book.CanvasWrapper().SetFont(Book.HeaderFont());
    // The bar is as high as the header font's "I" plus 5 pixels, sits at the bottom of the client
    // area, and the sheet takes the height above it.
    const int H = Book.CanvasWrapper().TextHeight("I") + 5;
    EXPECT_EQ(Bar().Height(), H);
    EXPECT_EQ(Bar().Top(), Host.ClientRect().Bottom - H);
    EXPECT_EQ(Sheet().Height(), Host.ClientRect().Bottom - H);
    // Four scroll buttons come first, each H wide; button 3 spans 3H to 4H and its bottom is one
    // pixel inside the bar.
    EXPECT_EQ(Bar().Data().Buttons[3], (TRect{3 * H, Bar().Top(), 4 * H, Bar().Top() + H - 1}));
    const char* Names[] = {"A", "Bb", "Ccc"};
    // Tabs start after the buttons at 4H, each as wide as its caption plus 30, and each next tab
    // begins 10 pixels before the previous right edge; with H = 18 and "A" 7 wide, tab 0 spans 72
    // to 109 and tab 1 starts at 99.
    int Left = 4 * H;
    for (int i = 0; i < 3; ++i) {
        const int W = Book.CanvasWrapper().TextWidth(Names[i]) + 30;
        EXPECT_EQ(Tab(i).Left, Left) << i;
        EXPECT_EQ(Tab(i).Right - Tab(i).Left, W) << i;
        Left = Tab(i).Right - 10;
    }
    // The first sheet's tab carries tfActive after layout.
    EXPECT_EQ(Bar().Data().Tabs[0].Flags, tfActive);
}

TEST_F(SSTabBar, OverlapGoesLeftUnlessTheRightIsActive)
{
    ThreeSheets();
    const int Y = Bar().Top() + Bar().Height() / 2;
    const int X = Tab(1).Left + 5;  // inside A's right slant and B's left slant
    Book.SetActivePage(2);
    int Index = -1;
    // In the overlap the hit goes to the left tab, 0, unless the right one is active; the return
    // of 1 means a tab was hit and Index names it.
    EXPECT_EQ(Hit(X, Y, Index), 1);
    EXPECT_EQ(Index, 0);
    Book.SetActivePage(1);
    EXPECT_EQ(Hit(X, Y, Index), 1);
    EXPECT_EQ(Index, 1);
    // Clicking a tab activates its sheet.
    Bar().MouseDown(TMouseButton::mbLeft, {ssLeft}, Tab(2).Left + 20 - Bar().Left(), Y - Bar().Top());
    EXPECT_EQ(Book.ActivePage(), 2);
    // Near the bar's bottom the slants close in: the tab's lower corner is outside it.
    Book.SetActivePage(0);
    EXPECT_EQ(Hit(Tab(2).Right - 2, Tab(2).Bottom - 1, Index), 0);
}

TEST_F(SSTabBar, ScrollButtons)
{
    // With five sheets there are tabs to scroll through.
    Book.SetPageCount(5);
    Book.AlignSubControls();
    const TRect Next = Bar().Data().Buttons[2];
    // BX and BY are in the bar's own coordinates, two pixels inside button 2.
    const int BX = Next.Left + 2 - Bar().Left(), BY = 3;
    // Pressed, slid off and released elsewhere: no scroll.
    Bar().MouseDown(TMouseButton::mbLeft, {ssLeft}, BX, BY);
    EXPECT_TRUE(Bar().Data().Pressed);
    // Moving off the button clears Pressed, and the release elsewhere scrolls nothing.
    Bar().MouseMove({ssLeft}, BX + 200, BY);
    EXPECT_FALSE(Bar().Data().Pressed);
    Bar().MouseUp(TMouseButton::mbLeft, {}, BX + 500, BY);
    EXPECT_EQ(Bar().FirstVisibleTab(), 0);
    // Slid back before the release: one tab on.
    Bar().MouseDown(TMouseButton::mbLeft, {ssLeft}, BX, BY);
    Bar().MouseMove({ssLeft}, BX + 200, BY);
    Bar().MouseMove({ssLeft}, BX, BY);
    Bar().MouseUp(TMouseButton::mbLeft, {}, BX, BY);
    EXPECT_EQ(Bar().FirstVisibleTab(), 1);
    // Click presses and releases inside the given button.
    auto Click = [&](int Button) {
        const TRect B = Bar().Data().Buttons[static_cast<size_t>(Button)];
        Bar().MouseDown(TMouseButton::mbLeft, {ssLeft}, B.Left + 2 - Bar().Left(), BY);
        Bar().MouseUp(TMouseButton::mbLeft, {}, B.Left + 2 - Bar().Left(), BY);
    };
    // Button 3 jumps to the last tab, 4; button 2 at the last tab stays there; button 1 goes back
    // one; button 0 returns to the first.
    Click(3);
    EXPECT_EQ(Bar().FirstVisibleTab(), 4);
    Click(2);
    EXPECT_EQ(Bar().FirstVisibleTab(), 4);
    Click(1);
    EXPECT_EQ(Bar().FirstVisibleTab(), 3);
    Click(0);
    EXPECT_EQ(Bar().FirstVisibleTab(), 0);
}

TEST_F(SSTabBar, RenamingThroughTheEditor)
{
    ThreeSheets();
    const int Y = Bar().Height() / 2;
    const int X = Tab(1).Left + 12 - Bar().Left();
    // A click on tab 1 activates it; the double click then opens the caption editor holding the
    // current caption.
    Bar().MouseDown(TMouseButton::mbLeft, {ssLeft}, X, Y);
    Bar().MouseUp(TMouseButton::mbLeft, {}, X, Y);
    ASSERT_EQ(Book.ActivePage(), 1);
    Bar().DblClick();
    ASSERT_NE(Bar().CaptionEditor(), nullptr);
    auto& M = static_cast<THeadlessMemo&>(Bar().CaptionEditor()->Memo());
    ASSERT_TRUE(M.Visible());
    EXPECT_EQ(M.Text(), "Bb");
    Bar().MouseUp(TMouseButton::mbLeft, {}, X, Y);
    // The editor text is mirrored into the tab caption while typing, before any commit.
    M.SetText("Longer name");
    EXPECT_EQ(Bar().Data().Tabs[1].Caption, "Longer name");
    // Return commits the text to the sheet.
    M.KeyDown(VK_RETURN);
    EXPECT_EQ(Sheet(1).Caption(), "Longer name");
    // Another sheet's caption: refused, and the tab shows the old one.
    Book.EditActiveSheetCaption();
    M.SetText("Ccc");
    // A caption already used by another sheet throws ESpreadSheetError on Return; the sheet and
    // its tab keep the old caption and the editor is hidden.
    EXPECT_THROW(M.KeyDown(VK_RETURN), ESpreadSheetError);
    EXPECT_EQ(Sheet(1).Caption(), "Longer name");
    EXPECT_EQ(Bar().Data().Tabs[1].Caption, "Longer name");
    EXPECT_FALSE(M.Visible());
    // Escape keeps the name.
    Book.EditActiveSheetCaption();
    M.SetText("Other");
    M.KeyDown(VK_ESCAPE);
    EXPECT_EQ(Sheet(1).Caption(), "Longer name");
}

TEST_F(SSTabBar, ProtectedOrReadOnlyTabsDoNotOpen)
{
    ThreeSheets();
    const int X = Tab(0).Left + 12 - Bar().Left(), Y = Bar().Height() / 2;
    // A protected sheet, and then a read-only book, refuses the double click, so no editor is
    // created.
    Sheet(0).Protected = true;
    Bar().MouseDown(TMouseButton::mbLeft, {ssLeft}, X, Y);
    Bar().DblClick();
    EXPECT_EQ(Bar().CaptionEditor(), nullptr);
    Sheet(0).Protected = false;
    Book.SetReadOnly(true);
    Bar().DblClick();
    EXPECT_EQ(Bar().CaptionEditor(), nullptr);
}

TEST_F(SSTabBar, PaintsTabsAndButtons)
{
    ThreeSheets();
    // The bar paints into a bitmap the size of the client area; the canvas is taken off the
    // wrapper again before the bitmap goes out of scope.
    TBitmap Bmp(Host.ClientRect().Right, Host.ClientRect().Bottom);
    Book.CanvasWrapper().SetCanvas(&Bmp.Canvas());
    Bar().Paint();
    Book.CanvasWrapper().SetCanvas(nullptr);
    // The active tab takes the sheets' background, the others the bar colour; outlines are black.
    const TRect A = Tab(0), B = Tab(1);
    const int My = (A.Top + A.Bottom) / 2;
    // Sample points: the middle of tab 0 near its top, a point inside tab 1 near its right, and a
    // point on tab 0's left slant halfway down.
    EXPECT_EQ(Bmp.Pixel((A.Left + A.Right) / 2, A.Top + 2), ColorToRGB(clWindow));
    EXPECT_EQ(Bmp.Pixel(B.Right - 14, B.Top + 3), ColorToRGB(clBtnFace));
    EXPECT_EQ(Bmp.Pixel(A.Left + 5, A.Top + 5 * (A.Bottom - A.Top) / 10), ColorToRGB(clBlack));
    (void)My;
}

} // namespace
} // namespace pendrel
