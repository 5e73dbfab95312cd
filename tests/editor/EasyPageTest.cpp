// Pages: sizes, geometry and the page list's pagination.
#include <gtest/gtest.h>

#include "EasyViewFake.h"
#include "platform/TypInfo.h"

using namespace pendrel;
using pendrel::testing::TFakeEditorView;

// Default page is psLetter, 216 wide. Switching to psOther keeps the dimensions of the size set
// before it, here A4's 210 by 297. A negative width or indent is clamped to 0, and setting a width
// by hand turns the page size into psOther.
TEST(EasyPage, SizesAndClamps)
{
    TEasyPages pages(nullptr);
    TEasyPage& p = pages.Page(0);
    EXPECT_EQ(p.PageSize(), TEasyPageSize::psLetter);
    EXPECT_EQ(p.PageWidth(), 216);
    // Page size and orientation together decide GetPixelSize: A4 in landscape gives 1123 by 794,
    // width before height.
    p.SetPageSize(TEasyPageSize::psA4);
    p.SetOrientation(TEasyPageOrientation::pgLandscape);
    EXPECT_EQ(p.GetPixelSize(), (TSize{1123, 794}));
    p.SetPageSize(TEasyPageSize::psOther);
    EXPECT_EQ(p.PageWidth(), 210);
    EXPECT_EQ(p.PageHeight(), 297);
    p.SetPageSize(TEasyPageSize::psLegal);
    // Legal is set first, so that the switch to psOther below comes from the width setter and not
    // from the previous size.
    p.SetPageWidth(-5);
    EXPECT_EQ(p.PageWidth(), 0);
    EXPECT_EQ(p.PageSize(), TEasyPageSize::psOther);
    p.SetLeftIndent(-3);
    EXPECT_EQ(p.LeftIndent(), 0);
}

// PageWidth is written to the stream only for psOther. Changing the height by hand switches the
// size to psOther, which makes the width stored as well.
TEST(EasyPage, PageSizeStoredOnlyForOther)
{
    TEasyPages pages(nullptr);
    TEasyPage& p = pages.Page(0);
    const TPropInfo* w = p.PropertyTable()->Find("PageWidth");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->IsStored(p));
    p.SetPageHeight(100);
    EXPECT_TRUE(w->IsStored(p));
    // The property table's default for LeftGutterWidth is 64, the same gutter that shifts the
    // paint rect in page layout below.
    EXPECT_EQ(*p.PropertyTable()->Find("LeftGutterWidth")->Default, 64);
    TFont f;
    // Assign accepts only page-like sources; a font raises EConvertError.
    EXPECT_THROW(p.Assign(&f), EConvertError);
}

// Each setter called outside an update block sends exactly one PageChanged to the editor.
TEST(EasyPage, SettingsChangeNotifiesTheEditorOutsideUpdates)
{
    TFakeEditorView view;
    TEasyPage& p = view.PageList.Page(0);
    p.SetTopIndent(30);
    EXPECT_EQ(view.Calls, std::vector<std::string>{"PageChanged"});
    view.Calls.clear();
    // Inside BeginUpdate/EndUpdate the changes send nothing, and EndUpdate then reports one
    // PageChanged for all of them.
    p.BeginUpdate();
    p.SetBottomIndent(30);
    p.SetPageSize(TEasyPageSize::psA5);
    EXPECT_TRUE(view.Calls.empty());
    p.EndUpdate();
    EXPECT_EQ(view.Calls, std::vector<std::string>{"PageChanged"});
    view.Calls.clear();
    p.SetPaintPageNumber(true);  // only invalidates the page
    EXPECT_EQ(view.Calls, std::vector<std::string>{"InvalidateRect"});
}

// Assigning a page list copies its page count: b ends with three pages. Every copied page carries
// page 0's size and indent.
TEST(EasyPage, AssignedPageListCopiesTheFirstPage)
{
    TFakeEditorView a, b;
    a.PageList.Page(0).SetPageSize(TEasyPageSize::psA4);
    a.PageList.Page(0).SetLeftIndent(50);
    a.PageList.Add();
    a.PageList.Add();
    b.PageList.Assign(&a.PageList);
    ASSERT_EQ(b.PageList.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.PageList.Page(i).PageSize(), TEasyPageSize::psA4) << i;
        EXPECT_EQ(b.PageList.Page(i).LeftIndent(), 50) << i;
    }
}

TEST(EasyPage, FindPageOriginAndPastTheEnd)
{
    TFakeEditorView view;
    view.Type = TEasyPageType::ptPageBreaks;
    view.SetLines(100);
    // Before any pagination the origin yields -1, and only one page counts as valid.
    EXPECT_EQ(view.PageList.FindPage({0, 0}, true), -1);
    EXPECT_EQ(view.PageList.ValidCount(), 1);
    // Letter: 1054 pixels high, 48 of indents: 62 rows of 16 pixels per page.
    const int last = view.PageList.FindPage({0, 1000}, true);
    EXPECT_EQ(last, view.PageList.Count() - 1);
    EXPECT_EQ(view.PageList.Count(), 2);
    EXPECT_EQ(view.PageList.Page(0).EndLine, 61);
    EXPECT_EQ(view.PageList.Page(1).StartLine, 62);
    EXPECT_EQ(view.PageList.FindPage({3, 61}, true), 0);
    EXPECT_EQ(view.PageList.FindPage({0, 62}, true), 1);
    // A negative position finds no page.
    EXPECT_EQ(view.PageList.FindPage({-4, -9}, true), -1);
}

TEST(EasyPage, FindPageByPixelRow)
{
    TFakeEditorView view;
    view.Type = TEasyPageType::ptPageLayout;
    view.SetLines(300);
    view.PageList.FindPage({0, 299}, true);
    ASSERT_GE(view.PageList.Count(), 2);
    const TEasyPage& second = view.PageList.Page(1);
    // With false, Y is a pixel row and is matched against each page's Top, not against a line
    // number.
    EXPECT_EQ(view.PageList.FindPage({0, second.Top + 5}, false), 1);
    EXPECT_EQ(view.PageList.FindPage({0, view.PageList.Page(0).Top + 5}, false), 0);
}

TEST(EasyPage, TinyPagesStillMoveOn)
{
    TFakeEditorView view;
    view.Type = TEasyPageType::ptPageBreaks;
    view.SetLines(100);
    TEasyPage& first = view.PageList.Page(0);
    first.SetPageHeight(5);  // 19 pixels, less than the two indents of 24
    const int found = view.PageList.FindPage({0, 99}, true);
    const int count = view.PageList.Count();
    // A page too small for even one row must still end after at least one character. Otherwise
    // pagination would not move forward. The count is bounded by the 100 lines and the search
    // still lands on the last page.
    EXPECT_LE(count, 100);
    EXPECT_EQ(found, count - 1);
    // Each page must start strictly after the previous one, by line or by character within the
    // same line.
    for (int i = 1; i < count; ++i) {
        const TEasyPage& prev = view.PageList.Page(i - 1);
        const TEasyPage& p = view.PageList.Page(i);
        EXPECT_TRUE(p.StartLine > prev.StartLine || (p.StartLine == prev.StartLine && p.StartChar > prev.StartChar)) << i;
    }
}

TEST(EasyPage, TrimPagesDropsPagesBeyondTheText)
{
    TFakeEditorView view;
    view.Type = TEasyPageType::ptPageBreaks;
    view.SetLines(200);
    view.PageList.FindPage({0, 199}, true);
    const int before = view.PageList.Count();
    ASSERT_GE(before, 3);
    // The text shrinks to 10 lines after three or more pages were built. Invalidating,
    // re-paginating page 0 and trimming must leave a single page.
    view.SetLines(10);
    view.PageList.InvalidateFrom(0);
    view.PageList.UpdatePage(0, true);
    view.PageList.TrimPages();
    EXPECT_EQ(view.PageList.Count(), 1);
    EXPECT_LE(view.PageList.ValidCount(), 1);
}

TEST(EasyPage, PaintRectInEachView)
{
    TFakeEditorView view;
    view.SetLines(10);
    TEasyPage& p = view.PageList.Page(0);
    TRect r;
    // With no page view the rect starts at 32, ends at 640 and has no bottom limit (EasyMaxInt).
    p.GetPaintRect(false, false, r);
    EXPECT_EQ(r, Rect(32, 0, 640, EasyMaxInt));
    // UpdatePage is needed after each change of view type so that the page geometry is recomputed
    // before GetPaintRect.
    view.Type = TEasyPageType::ptPageBreaks;
    view.PageList.UpdatePage(0, true);
    // Page breaks: the right edge is the page's text width ("- RightIndent").
    p.GetPaintRect(false, true, r);
    EXPECT_EQ(r.Left, 32);
    EXPECT_EQ(r.Right, 816 - 48);
    view.Type = TEasyPageType::ptPageLayout;
    view.PageList.UpdatePage(0, true);
    // Page layout adds the 64-pixel gutter default and the page's offsets on the left. The top and
    // the right edge are moved by the indents.
    p.GetPaintRect(false, false, r);
    EXPECT_EQ(r.Left, 64 + 24 + 32);
    EXPECT_EQ(r.Top, 24 + 24);
    EXPECT_EQ(r.Right, 64 + 816 - 24);
}
