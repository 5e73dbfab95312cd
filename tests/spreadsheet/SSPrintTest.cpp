// Printing a workbook: column and row bands, page order over the sheets, and a page painted without the selection.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "SSBookFixture.h"
#include "spreadsheet/control/sxSSBookPrint.h"
#include "spreadsheet/data/sxSSHeader.h"

namespace pendrel::test {
namespace {

using Bands = std::vector<std::pair<int, int>>;

TEST(SSPrintBands, EntriesFillEachBandAsFarAsTheyFit)
{
    struct Case {
        const char* Name;
        std::vector<int> Sizes;  // 0 hides the entry
        int Avail;
        Bands Want;
    };
    const Case cases[] = {
        {"exact fit", {50, 50, 50, 50}, 100, {{0, 1}, {2, 3}}},
        {"one over", {50, 50, 50}, 99, {{0, 0}, {1, 1}, {2, 2}}},
        {"wider than the page alone", {30, 500, 30}, 100, {{0, 0}, {1, 1}, {2, 2}}},
        {"hidden inside a band", {60, 0, 30, 60}, 100, {{0, 2}, {3, 3}}},
        {"hidden at the end joins the last band", {60, 60, 0, 0}, 100, {{0, 0}, {1, 3}}},
        {"hidden at the start", {0, 60, 60}, 100, {{0, 1}, {2, 2}}},
        {"all hidden", {0, 0}, 100, {}},
        {"none", {}, 100, {}},
    };
    for (const Case& c : cases) {
        TsxSSHeader header(nullptr, 10, 0);
        for (size_t i = 0; i < c.Sizes.size(); ++i) {
            header.SetSize(static_cast<int>(i), c.Sizes[i] == 0 ? 10 : c.Sizes[i], true);
            if (c.Sizes[i] == 0)
                header.SetVisible(static_cast<int>(i), false);
        }
        EXPECT_EQ(sxPrintBands(header, static_cast<int>(c.Sizes.size()), c.Avail), c.Want) << c.Name;
    }
}

class SSPrint : public ::testing::Test, public BookFixture {};

TEST_F(SSPrint, PagesGoAcrossThenDownAndSkipEmptySheets)
{
    Book.AddSheet("Empty");
    Book.AddSheet("Data");
    ASSERT_EQ(Book.PageCount(), 3);
    Set("A1", "first");
    Set("C5", "x", 2);
    Set("J40", "last", 2);
    TsxSSBookSheet& data = Sheet(2);
    // Ten columns and forty rows of the default sizes, headers shown: two bands each way.
    const int w = data.Cols().Size(0), h = data.Rows().Size(0);
    const int headerW = data.BookRowHeaderWidth(), headerH = data.BookColHeaderHeight();
    TsxSSBookPrinter printer(Book);
    const auto& pages = printer.Paginate(headerW + 6 * w, headerH + 25 * h);
    const std::vector<TsxSSPrintPage> want = {
        {0, {0, 0, 0, 0}}, {2, {0, 0, 5, 24}}, {2, {6, 0, 9, 24}}, {2, {0, 25, 5, 39}}, {2, {6, 25, 9, 39}}};
    EXPECT_EQ(pages, want);
    EXPECT_EQ(printer.SheetCaption(0), Sheet(0).Caption());
    EXPECT_EQ(printer.SheetCaption(4), "Data");
    EXPECT_EQ(printer.SheetCaption(5), "");

    // Without headers the same body holds one more column band's worth.
    data.SetShowHeadersFlag(false);
    const auto& bare = printer.Paginate(7 * w, 30 * h);
    ASSERT_EQ(bare.size(), 5u);
    EXPECT_EQ(bare[1].Cells, (TRect{0, 0, 6, 29}));
    EXPECT_EQ(bare[2].Cells, (TRect{7, 0, 9, 29}));
}

TEST_F(SSPrint, AnEmptyBookHasNoPages)
{
    TsxSSBookPrinter printer(Book);
    EXPECT_TRUE(printer.Paginate(500, 500).empty());
    TBitmap bmp(20, 20);
    printer.PaintPage(0, bmp.Canvas());  // nothing to paint, nothing touched
    EXPECT_EQ(bmp.Pixel(5, 5), bmp.Pixel(15, 15));
}

TEST_F(SSPrint, APageIsPaintedFromItsFirstCellWithoutTheSelectionAndCutAtItsCells)
{
    Sheet().SetShowHeadersFlag(false);
    Set("A1", "left");
    Set("C2", "WWWW");
    Set("D2", "beyond");
    Sheet().SetSelection({1, 0, 2, 1});  // B1:C2 selected: printed without tint or frame
    const int w = Sheet().Cols().Size(0), h = Sheet().Rows().Size(0);
    TsxSSBookPrinter printer(Book);
    const auto& pages = printer.Paginate(3 * w, 10 * h);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].Cells, (TRect{0, 0, 2, 1}));

    TBitmap bmp(4 * w, 3 * h);
    bmp.Canvas().Brush().SetColor(RGB(1, 2, 3));
    bmp.Canvas().FillRect({0, 0, 4 * w, 3 * h});
    printer.PaintPage(0, bmp.Canvas());
    // C2's text is drawn in black on white: its cell holds dark pixels and no tinted ones.
    int dark = 0, other = 0;
    for (int x = 2 * w + 1; x < 3 * w - 1; ++x)
        for (int y = h + 1; y < 2 * h - 1; ++y) {
            const TColor c = bmp.Pixel(x, y);
            const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            if (r < 100 && g < 100 && b < 100)
                ++dark;
            else if (!(r == g && g == b))
                ++other;
        }
    EXPECT_GT(dark, 5);
    EXPECT_EQ(other, 0) << "a selection tint was printed";
    // B1 is empty: no frame bar along its left or top edge.
    int frame = 0;
    for (int y = 2; y < h - 2; ++y)
        for (int x = w; x < w + 2; ++x)
            frame += GetRValue(bmp.Pixel(x, y)) < 100;
    EXPECT_EQ(frame, 0) << "a selection frame was printed";
    // Nothing beyond the page's last column and row: D2's cell keeps the canvas's own colour.
    EXPECT_EQ(bmp.Pixel(3 * w + w / 2, h + h / 2), RGB(1, 2, 3));
    EXPECT_EQ(bmp.Pixel(w / 2, 2 * h + h / 2), RGB(1, 2, 3));

    // The second page starts at D1: D2's text is at its left edge.
    TBitmap next(2 * w, 3 * h);
    next.Canvas().Brush().SetColor(RGB(255, 255, 0));
    next.Canvas().FillRect({0, 0, 2 * w, 3 * h});
    printer.PaintPage(1, next.Canvas());
    int nextDark = 0;
    for (int x = 0; x < w; ++x)
        for (int y = h + 1; y < 2 * h - 1; ++y)
            nextDark += GetRValue(next.Pixel(x, y)) < 100;
    EXPECT_GT(nextDark, 5);
}

} // namespace
} // namespace pendrel::test
