// Sheet painters: the selection frame, headers, merged ranges, fills, borders and texts as pixels of an off-screen bitmap.
#include <gtest/gtest.h>

#include "SSViewFakes.h"
#include "spreadsheet/view/sxSSPainter.h"

namespace pendrel {
namespace {

// Expected pixel colours, compared exactly with Bmp.Pixel; below, Face is the colour of the grid
// lines and of unselected headers, and Tint is the colour of selected cells and headers.
constexpr TColor Tint = RGB(0xA7, 0xB0, 0xC9), Face = RGB(0xD4, 0xD0, 0xC8), White = RGB(255, 255, 255),
                 Black = RGB(0, 0, 0);

// View, Sheet, S and Style are not declared here and come from test::ViewFixture; each test starts
// with a fresh 640x480 bitmap and an XP painter, which a test may replace before painting.
class SSPainter : public ::testing::Test, public test::ViewFixture {
protected:
    TBitmap Bmp{640, 480};
    std::unique_ptr<TsxSheetPainter> Painter = std::make_unique<TsxXPPainter>();

    // Paint reads View.Data(), so Calculate must come first; the clip is removed before the flood
    // fill so it covers the whole bitmap even if an earlier Paint left a clip, and the RGB(1, 2,
    // 3) fill marks any pixel the painter leaves untouched.
    void PaintView()
    {
        View.Calculate();
        Bmp.Canvas().RemoveClip();
        Bmp.Canvas().Brush().SetColor(RGB(1, 2, 3));
        Bmp.Canvas().FillRect({0, 0, 640, 480});
        // The painter draws through Sheet.Wr, so Wr must point at this bitmap's canvas before
        // Paint.
        Sheet.Wr.SetCanvas(&Bmp.Canvas());
        Painter->Paint(Sheet.Wr, View.Data());
        Bmp.Canvas().RemoveClip();
    }
    TColor Px(int X, int Y) const { return Bmp.Pixel(X, Y); }
    // Pixels in R (exclusive) whose colour is C.
    int Count(const TRect& R, TColor C) const
    {
        int n = 0;
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x)
                n += Bmp.Pixel(x, y) == C;
        return n;
    }
};

// Columns are 64 wide from x 30, rows 17 high from y 20: B is 94-158, C 158-222; row 3 is 54-71.
TEST_F(SSPainter, SelectionTintFrameAndXPHeaders)
{
    // Rects are {Left, Top, Right, Bottom}, zero-based and inclusive, so {1, 1, 3, 3} is B2:D4;
    // Px(190, 62) falls in C (158-222) and row 3 (54-71), which is C3.
    S.SetSelection({1, 1, 3, 3});  // B2:D4, B2 active
    PaintView();
    EXPECT_EQ(Px(190, 62), Tint) << "a selected white cell";
    // y 45 lies in row 2 (37-54) and x 126 in B, which is the active cell B2.
    EXPECT_EQ(Px(126, 45), White) << "the active cell is not tinted";
    // The frame: 3 pixels left of and over B's left edge.
    EXPECT_EQ(Px(93, 60), Black);
    // The frame is exactly x 93 to 95, so 92 and 96 must differ from Black.
    EXPECT_EQ(Px(95, 60), Black);
    EXPECT_NE(Px(92, 60), Black);
    EXPECT_NE(Px(96, 60), Black);
    // Headers: selected ones tinted, the others in the header colour.
    EXPECT_EQ(Px(30 + 5 * 64 + 5, 10), Face);
    EXPECT_EQ(Px(94 + 5, 10), Tint);
    // 20 + 5 * 17 + 8 = 113 lies in row 6, outside rows 2-4.
    EXPECT_EQ(Px(5, 20 + 5 * 17 + 8), Face);
}

TEST_F(SSPainter, FrameNeverCoversTheHeaders)
{
    // A1:B2 touches the header edges: the frame part that would lie left of x 30 or above y 20 is
    // cut, so 30 and 20 are black but 29 and 19 are not.
    S.SetSelection({0, 0, 1, 1});
    PaintView();
    EXPECT_EQ(Px(30, 25), Black);
    EXPECT_EQ(Px(50, 20), Black);
    EXPECT_NE(Px(29, 25), Black);
    EXPECT_NE(Px(50, 19), Black);
    // The two strips are the 4 pixels inside the row header's right edge and inside the column
    // header's bottom edge.
    EXPECT_EQ(Count({26, 20, 30, 480}, Black) + Count({30, 16, 640, 20}, Black), 0) << "no frame pixel over a header";
}

TEST_F(SSPainter, HiddenOrScrolledAwaySelectionDrawsNoFrame)
{
    S.SetSelection({1, 1, 3, 3});
    // HideSelection removes both the frame and the tint, so C3 stays white; the count covers only
    // the cell area x >= 30, y >= 20.
    Painter->HideSelection = true;
    PaintView();
    EXPECT_EQ(Count({30, 20, 640, 480}, Black), 0);
    EXPECT_EQ(Px(190, 62), White);
    Painter->HideSelection = false;
    // Scrolling the top-left to {10, 10} leaves B2:D4 outside the visible cells, so no frame may
    // appear.
    View.SetTopLeft({10, 10});
    PaintView();
    EXPECT_EQ(Count({30, 20, 640, 480}, Black), 0);
}

TEST_F(SSPainter, MergedRangeShowsNoInnerGrid)
{
    // Row 6 spans y 105-122 and row 7 spans 122-139, and B to E spans x 94-350; the merged range's
    // background comes from B6's style alone.
    S.SetMergedState({1, 5, 4, 6}, true);  // B6:E7
    Style(1, 5)->Brush().SetBackgroundColor(5);  // yellow
    PaintView();
    const TColor yellow = RGB(255, 255, 0);
    // Inner vertical grid at C's left edge, inner horizontal grid between rows 6 and 7.
    EXPECT_EQ(Px(158, 130), yellow);
    EXPECT_EQ(Px(200, 122), yellow);
    // The rectangle stays 2 pixels inside the range's outer edges, so any Face pixel in it would
    // be an inner grid line.
    EXPECT_EQ(Count({96, 107, 348, 137}, Face), 0);
    // Outside the range the grid shows.
    EXPECT_EQ(Px(158, 90), Face);
}

TEST_F(SSPainter, BordersFillsAndText)
{
    // Row 10's top edge is y 173; a double top line puts black at 172 and 174 with a background
    // gap at 173.
    Style(1, 9)->Borders().Top().SetStyle(TsxSSEdgeLineStyle::lsDouble);  // B10
    Style(2, 9)->Brush().SetBrush(TsxSSFillStyle::fsSolid, 4, 2);        // C10 blue, red pattern unused
    S.SetCellText(0, 11, std::string(30, 'W'));                          // A12 overflows into B12, C12
    S.SetCellValue(3, 13, -12);                                          // D14 red negative
    Style(3, 13)->SetStoredFormat(38);
    PaintView();
    const int top = 20 + 9 * 17;  // row 10's top
    EXPECT_EQ(Px(120, top - 1), Black);
    EXPECT_EQ(Px(120, top), White) << "the gap of a double line shows the cell's background";
    EXPECT_EQ(Px(120, top + 1), Black);
    // The rectangle x 160-219, y top + 2 to top + 15 is 60 by 14 pixels, so every pixel in it must
    // be blue.
    EXPECT_EQ(Count({160, top + 2, 220, top + 16}, RGB(0, 0, 255)), 60 * 14) << "fsSolid shows the background alone";
    const int row12 = 20 + 11 * 17;
    // At least 21 of C12's 64 * 16 inner pixels must be non-white, which only happens if A12's
    // text runs on past B12.
    EXPECT_GT(64 * 16 - Count({158, row12 + 1, 222, row12 + 17}, White), 20) << "the overflow is drawn over C12";
    int reds = 0;
    // D14 covers x 222-286 and y 241-258; a pixel with R above 200 and G and B below 90 counts as
    // red.
    for (int y = 20 + 13 * 17; y < 20 + 14 * 17; ++y)
        for (int x = 222; x < 286; ++x) {
            const TColor p = Px(x, y);
            reds += GetRValue(p) > 200 && GetGValue(p) < 90 && GetBValue(p) < 90;
        }
    EXPECT_GT(reds, 5);
}

TEST_F(SSPainter, ClassicHeadersAreFramed)
{
    // The base TsxSheetPainter draws classic headers: a black frame on selected ones and a grey
    // and white raised edge on the others.
    Painter = std::make_unique<TsxSheetPainter>();
    S.SetSelection({1, 1, 1, 1});
    PaintView();
    // x 120 lies in B's header, and x 158 is B's right edge.
    EXPECT_EQ(Px(120, 0), Black) << "a selected header's frame";
    EXPECT_EQ(Px(158, 10), Black);
    // x 350 is F's left edge in the header: grey at the edge, white one pixel further in, and Face
    // inside.
    EXPECT_EQ(Px(30 + 5 * 64, 0), RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(Px(30 + 5 * 64 + 1, 1), White) << "the raised edge";
    EXPECT_EQ(Px(30 + 5 * 64 + 5, 10), Face);
}

TEST_F(SSPainter, HeadersOffPaintsCellsFromTheCorner)
{
    // Without headers A1 starts at the bitmap's corner, so (3, 14) lies inside A1's yellow
    // background.
    Sheet.Headers = false;
    S.SetCellText(0, 0, "x");
    Style(0, 0)->Brush().SetBackgroundColor(5);
    PaintView();
    EXPECT_EQ(Px(3, 14), RGB(255, 255, 0));
    EXPECT_EQ(Count({0, 0, 640, 480}, Face) > 0, true) << "the grid";
}

TEST(SSPainterClass, ChosenByTypeAndCustomHandler)
{
    // GetPainterClass returns a factory, and the test checks only the type that factory builds.
    EXPECT_NE(dynamic_cast<TsxXPPainter*>(GetPainterClass(TsxSSPainterType::ptOfficeXPStyle, nullptr)().get()), nullptr);
    EXPECT_EQ(dynamic_cast<TsxXPPainter*>(GetPainterClass(TsxSSPainterType::ptOffice97Style, nullptr)().get()), nullptr);
    // The custom handler runs only for ptCustom, so across the two calls that pass it, asked
    // reaches exactly 1.
    int asked = 0;
    auto custom = [&](TsxSheetPainterClass& Cls) {
        ++asked;
        Cls = [] { return std::make_unique<TsxXPPainter>(); };
    };
    EXPECT_NE(dynamic_cast<TsxXPPainter*>(GetPainterClass(TsxSSPainterType::ptCustom, custom)().get()), nullptr);
    EXPECT_EQ(dynamic_cast<TsxXPPainter*>(GetPainterClass(TsxSSPainterType::ptOffice97Style, custom)().get()), nullptr);
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace pendrel
