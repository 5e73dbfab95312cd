// Drawing: fonts, canvas primitives, text output, bitmaps, pictures and image lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Classes.h"
#include "platform/Cp1252.h"
#include "platform/Graphics.h"

using namespace pendrel;

namespace {

// A family counts as installed when substitution gives back the very name asked for. Tests that
// need real glyph metrics skip otherwise.
bool HasFamily(const std::string& Name) { return SubstituteFontFamily(Name) == Name; }

// A white bitmap with a canvas ready to draw.
std::unique_ptr<TBitmap> WhiteBitmap(int W, int H)
{
    // The tests compare untouched pixels with clWhite, so they rely on a new TBitmap starting
    // white.
    auto b = std::make_unique<TBitmap>(W, H);
    return b;
}

// R is half-open: columns Left to Right - 1 and rows Top to Bottom - 1 are scanned. The search
// stops at the first pixel that differs from Background.
bool HasInk(TBitmap& B, const TRect& R, TColor Background = clWhite)
{
    for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x)
            if (B.Pixel(x, y) != Background)
                return true;
    return false;
}

} // namespace

TEST(FontTest, WindowsNamesMapToMetricCompatibleFamilies)
{
    // Unknown names fall back to the sans family by default and to the mono family when fixed
    // pitch is requested. Matching ignores case, as courier new and ARIAL show.
    if (!HasFamily("Liberation Mono") || !HasFamily("Liberation Sans"))
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    struct Case {
        const char* Name;
        const char* Family;
    } cases[] = {{"Courier New", "Liberation Mono"}, {"courier new", "Liberation Mono"}, {"ARIAL", "Liberation Sans"},
                 {"MS Sans Serif", "Liberation Sans"}, {"Tahoma", "Liberation Sans"}, {"No Such Font 123", "Liberation Sans"}};
    for (const Case& c : cases)
        EXPECT_EQ(SubstituteFontFamily(c.Name), c.Family) << c.Name;
    EXPECT_EQ(SubstituteFontFamily("No Such Font 123", TFontPitch::fpFixed), "Liberation Mono");
}

TEST(FontTest, PixelSizeAtNinetySixDpiIsClamped)
{
    TFont f;
    // 10 points at 96 dpi is 10 * 96 / 72 = 13.33, so 13 pixels, and Height reports it negated as
    // -13. 100000 points is clamped to 1000 pixels and 0 points is raised to 1.
    f.SetSize(10);
    EXPECT_EQ(f.PixelSize(), 13);
    EXPECT_EQ(f.Height(), -13);
    f.SetSize(100000);
    EXPECT_EQ(f.PixelSize(), 1000);
    f.SetSize(0);
    EXPECT_EQ(f.PixelSize(), 1);
}

TEST(FontTest, DescriptionFollowsFaceNotObject)
{
    // The description is keyed on the face: name without regard to case, size and style. Colour is
    // left out, so fonts that differ only in colour share one description.
    TFont a, b;
    a.SetName("Courier New");
    b.SetName("courier new");
    a.SetSize(10);
    b.SetSize(10);
    EXPECT_EQ(a.Description(), b.Description());
    b.SetSize(20);
    EXPECT_NE(a.Description(), b.Description());
    b.SetSize(10);
    b.SetStyle({fsBold});
    EXPECT_NE(a.Description(), b.Description());
    b.SetStyle({});
    b.SetColor(clRed);  // colour does not change the face
    EXPECT_EQ(a.Description(), b.Description());
}

TEST(FontTest, MonospacedMetrics)
{
    if (!HasFamily("Liberation Mono"))
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    TFont f;
    f.SetName("Courier New");
    f.SetSize(10);
    // Widths is indexed by byte value. Bytes with no glyph, such as the control byte 0x01 and the
    // unassigned 0x81, take AveCharWidth; 0x80 gets the real euro glyph width.
    const TFontMetrics m = f.Measure();
    EXPECT_TRUE(m.FixedPitch);
    EXPECT_GT(m.Ascent, 0);
    EXPECT_GT(m.Descent, 0);
    EXPECT_EQ(m.Height, m.Ascent + m.Descent);
    EXPECT_EQ(m.Widths['W'], m.Widths['i']);
    EXPECT_EQ(m.Widths[0x80], m.Widths['a']);  // the euro sign has a glyph
    EXPECT_EQ(m.Widths[0x01], m.AveCharWidth);
    EXPECT_EQ(m.Widths[0x81], m.AveCharWidth);  // unassigned byte
    TFont s;
    s.SetName("Arial");
    s.SetSize(10);
    const TFontMetrics ms = s.Measure();
    EXPECT_FALSE(ms.FixedPitch);
    EXPECT_GT(ms.Widths['W'], ms.Widths['i']);
}

TEST(FontTest, ChangeEventFiresOnlyOnChange)
{
    TFont f;
    int changes = 0;
    f.OnChange = [&](TObject*) { ++changes; };
    // Setting 8 counts no change, so 8 is already the default size. Each later setter that changes
    // a value fires OnChange exactly once.
    f.SetSize(8);
    EXPECT_EQ(changes, 0);
    f.SetSize(9);
    f.SetStyle({fsItalic});
    EXPECT_EQ(changes, 2);
}

TEST(CanvasTest, FillAndFrame)
{
    auto b = WhiteBitmap(20, 20);
    TCanvas& c = b->Canvas();
    c.Brush().SetColor(clRed);
    // Fills are half-open, so {2, 2, 6, 6} paints columns and rows 2 to 5 and leaves (6, 6) white.
    // FrameRect paints a one-pixel border in the brush colour inside the same bounds: (10, 10) and
    // (14, 14) are on it, (12, 12) is inside it and (15, 15) is outside.
    c.FillRect({2, 2, 6, 6});
    EXPECT_EQ(b->Pixel(2, 2), clRed);
    EXPECT_EQ(b->Pixel(5, 5), clRed);
    EXPECT_EQ(b->Pixel(6, 6), clWhite);
    c.Brush().SetColor(clBlue);
    c.FrameRect({10, 10, 15, 15});
    EXPECT_EQ(b->Pixel(10, 10), clBlue);
    EXPECT_EQ(b->Pixel(14, 14), clBlue);
    EXPECT_EQ(b->Pixel(12, 12), clWhite);
    EXPECT_EQ(b->Pixel(15, 15), clWhite);
}

TEST(CanvasTest, SystemColoursResolveAndMinusOneDrawsNothing)
{
    auto b = WhiteBitmap(10, 10);
    TCanvas& c = b->Canvas();
    c.Brush().SetColor(clBtnFace);
    c.FillRect({0, 0, 5, 5});
    // A system colour constant is resolved through ColorToRGB before painting. A brush colour of
    // -1 then paints nothing at all, neither over the earlier fill nor on the white part.
    EXPECT_EQ(b->Pixel(1, 1), ColorToRGB(clBtnFace));
    c.Brush().SetColor(-1);
    c.FillRect({0, 0, 10, 10});
    EXPECT_EQ(b->Pixel(1, 1), ColorToRGB(clBtnFace));
    EXPECT_EQ(b->Pixel(8, 8), clWhite);
}

TEST(CanvasTest, LineToLeavesOutTheEndPoint)
{
    auto b = WhiteBitmap(20, 20);
    TCanvas& c = b->Canvas();
    c.Pen().SetColor(clBlack);
    // LineTo paints from the pen position up to, but not including, the end point, in either
    // direction. For example, (2, 5) to (10, 5) inks x = 2 to 9. PenPos then sits on the end
    // point.
    c.MoveTo(2, 5);
    c.LineTo(10, 5);
    EXPECT_EQ(b->Pixel(2, 5), clBlack);
    EXPECT_EQ(b->Pixel(9, 5), clBlack);
    EXPECT_EQ(b->Pixel(10, 5), clWhite);
    c.MoveTo(15, 15);
    c.LineTo(15, 10);
    EXPECT_EQ(b->Pixel(15, 15), clBlack);
    EXPECT_EQ(b->Pixel(15, 11), clBlack);
    EXPECT_EQ(b->Pixel(15, 10), clWhite);
    EXPECT_EQ(c.PenPos(), Point(15, 10));
}

TEST(CanvasTest, PatternBrushPaintsZeroBitsInTextColour)
{
    auto b = WhiteBitmap(16, 8);
    TCanvas& c = b->Canvas();
    // Columns alternate: 0 bits at even x.
    std::vector<uint32_t> rows(8, 0x55);
    // The 8-wide rows are read from their highest bit down: 0x55 is 01010101, so x = 0 is a 0 bit
    // painted in the text colour and x = 1 is a 1 bit painted in the background colour. The
    // pattern repeats from the canvas origin, so x = 8 behaves like x = 0 and x = 15 like x = 7.
    auto pattern = TBitmap::FromBits(8, 8, rows);
    c.Brush().SetBitmap(pattern.get());
    c.SetTextColor(clRed);
    c.SetBkColor(clLime);
    c.FillRect({0, 0, 16, 8});
    EXPECT_EQ(b->Pixel(0, 0), clRed);
    EXPECT_EQ(b->Pixel(1, 0), clLime);
    EXPECT_EQ(b->Pixel(8, 3), clRed);   // anchored at the origin
    EXPECT_EQ(b->Pixel(15, 7), clLime);
}

TEST(CanvasTest, ClippingAndSavedState)
{
    auto b = WhiteBitmap(20, 20);
    TCanvas& c = b->Canvas();
    c.Brush().SetColor(clBlack);
    {
        // The saver restores both brush and clipping when it leaves scope. Inside it, the clip is
        // the 10 x 10 square minus its 5 x 5 corner: (2, 2) is excluded, (7, 7) is painted and
        // (12, 12) lies outside. Afterwards the brush is black again and nothing is clipped.
        TCanvasStateSaver saver(c);
        c.SetClipRect({0, 0, 10, 10});
        c.ExcludeClipRect({0, 0, 5, 5});
        c.Brush().SetColor(clRed);
        c.FillRect({0, 0, 20, 20});
    }
    EXPECT_EQ(b->Pixel(2, 2), clWhite);
    EXPECT_EQ(b->Pixel(7, 7), clRed);
    EXPECT_EQ(b->Pixel(12, 12), clWhite);
    EXPECT_EQ(c.Brush().Color(), clBlack);
    c.FillRect({15, 15, 20, 20});
    EXPECT_EQ(b->Pixel(17, 17), clBlack);
}

TEST(CanvasTest, CachedPatternBrushesFollowTheColours)
{
    auto b = WhiteBitmap(16, 8);
    TCanvas& c = b->Canvas();
    auto pattern = TBitmap::FromBits(8, 8, std::vector<uint32_t>(8, 0x55));
    TBrush brush;
    brush.SetBitmap(pattern.get());
    // The third pair repeats the first after a different pair has been used, so a pattern reused
    // with earlier colours must still show them rather than those of the fill before it.
    struct Case {
        TColor Text, Back;
    };
    // The same bits in other colours, and back again: each fill shows its own colours.
    for (const Case k : {Case{clRed, clLime}, Case{clBlue, clYellow}, Case{clRed, clLime}}) {
        c.SetTextColor(k.Text);
        c.SetBkColor(k.Back);
        c.FillRect({0, 0, 16, 8}, brush);
        ASSERT_EQ(b->Pixel(0, 0), k.Text);
        ASSERT_EQ(b->Pixel(1, 0), k.Back);
    }
    // All ones fills in the background colour, all zeros in the text colour.
    auto ones = TBitmap::FromBits(8, 8, std::vector<uint32_t>(8, 0xFF));
    auto zeros = TBitmap::FromBits(8, 8, std::vector<uint32_t>(8, 0x00));
    TBrush one, zero;
    one.SetBitmap(ones.get());
    zero.SetBitmap(zeros.get());
    // Uniform patterns are recognised: all-ones bits give a plain background-colour fill and
    // all-zeros bits a plain text-colour fill, as the two halves below show.
    EXPECT_TRUE(one.PatternAllOnes());
    EXPECT_TRUE(zero.PatternAllZeros());
    c.FillRect({0, 0, 8, 8}, one);
    c.FillRect({8, 0, 16, 8}, zero);
    EXPECT_EQ(b->Pixel(3, 3), clLime);
    EXPECT_EQ(b->Pixel(11, 3), clRed);
}

TEST(CanvasTest, ExcludedRectanglesAccumulateAndRestore)
{
    auto b = WhiteBitmap(30, 10);
    TCanvas& c = b->Canvas();
    c.Brush().SetColor(clRed);
    // Exclusions accumulate. x = 0 to 4 and 10 to 14 stay excluded, while 20 to 24 is excluded
    // only inside the saved state. RemoveClip later drops every exclusion.
    c.ExcludeClipRect({0, 0, 5, 10});
    c.ExcludeClipRect({10, 0, 15, 10});
    {
        TCanvasStateSaver saver(c);
        c.ExcludeClipRect({20, 0, 25, 10});
        c.FillRect({0, 0, 30, 10});
    }
    EXPECT_EQ(b->Pixel(2, 2), clWhite);
    EXPECT_EQ(b->Pixel(7, 2), clRed);
    EXPECT_EQ(b->Pixel(12, 2), clWhite);
    EXPECT_EQ(b->Pixel(22, 2), clWhite);
    c.Brush().SetColor(clBlue);
    c.FillRect({0, 0, 30, 10});
    EXPECT_EQ(b->Pixel(22, 2), clBlue) << "the inner exclusion ended with the saved state";
    EXPECT_EQ(b->Pixel(12, 2), clWhite);
    c.RemoveClip();
    c.FillRect({0, 0, 30, 10});
    EXPECT_EQ(b->Pixel(12, 2), clBlue);
    // The clip x = 0 to 9, intersected with 5 to 29, becomes 5 to 9; excluding x = 6 then leaves
    // 5, 7, 8 and 9. That is why (5, 2) turns black while (6, 2), (2, 2) and (12, 2) stay blue.
    c.SetClipRect({0, 0, 10, 10});
    c.IntersectClipRect({5, 0, 30, 10});
    c.ExcludeClipRect({6, 0, 7, 10});
    c.Brush().SetColor(clBlack);
    c.FillRect({0, 0, 30, 10});
    EXPECT_EQ(b->Pixel(2, 2), clBlue);
    EXPECT_EQ(b->Pixel(5, 2), clBlack);
    EXPECT_EQ(b->Pixel(6, 2), clBlue);
    EXPECT_EQ(b->Pixel(12, 2), clBlue);
}

TEST(CanvasTest, ExtTextOutPlacesGlyphsAtAdvances)
{
    if (!HasFamily("Liberation Mono"))
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    auto b = WhiteBitmap(200, 30);
    TCanvas& c = b->Canvas();
    c.Font().SetName("Courier New");
    c.Font().SetSize(10);
    c.SetTextColor(clBlack);
    c.SetBkMode(TBkMode::bmTransparent);
    // Each advance moves the next glyph 40 pixels, so the three bars start at x = 0, 40 and 80
    // whatever their own widths. Transparent background mode keeps the gaps between them white.
    const int adv[] = {40, 40, 40};
    c.ExtTextOut(0, 0, 0, nullptr, "|||", adv);
    const TFontMetrics m = c.Font().Measure();
    // Each bar sits in its own 40-pixel cell and nothing lies between the cells' glyphs.
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(HasInk(*b, {k * 40, 0, k * 40 + m.AveCharWidth, m.Height})) << k;
        EXPECT_FALSE(HasInk(*b, {k * 40 + m.AveCharWidth + 1, 0, k * 40 + 39, 30})) << k;
    }
}

TEST(CanvasTest, ExtTextOutOpaqueAndClipped)
{
    auto b = WhiteBitmap(100, 30);
    TCanvas& c = b->Canvas();
    c.Font().SetName("Courier New");
    c.Font().SetSize(10);
    c.SetBkColor(clYellow);
    c.SetTextColor(clBlue);
    const TRect r{10, 5, 30, 20};
    // ETO_OPAQUE fills r with the background colour. ETO_CLIPPED keeps ten H glyphs, which would
    // run past x = 30, inside r, so nothing appears from x = 30 on.
    c.ExtTextOut(10, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "HHHHHHHHHH", nullptr);
    EXPECT_EQ(b->Pixel(10, 5), clYellow);
    EXPECT_EQ(b->Pixel(29, 19), clYellow);
    EXPECT_FALSE(HasInk(*b, {30, 0, 100, 30}));
    bool blue = false;
    for (int x = 10; x < 30; ++x)
        for (int y = 5; y < 20; ++y)
            blue |= b->Pixel(x, y) == clBlue;
    EXPECT_TRUE(blue);
}

// A clipped line never puts ink outside its rectangle, and inside it draws what the unclipped
// line draws. Lines that fit are drawn without clipping, so each glyph's sides are tried one at a
// time with a rectangle exactly at its ink and one a pixel into it, in slanted faces too.
TEST(CanvasTest, ClippedTextKeepsToItsRectangle)
{
    if (!HasFamily("Liberation Sans") || !HasFamily("Liberation Serif"))
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    struct Face {
        const char* Name;
        int Size;
        TFontStyles Style;
    };
    const Face faces[] = {{"Arial", 10, {}}, {"Arial", 16, TFontStyles{fsBold, fsItalic}}, {"Times New Roman", 14, {fsItalic}}};
    // The text origin at (30, 20) in an 80 x 60 bitmap leaves room for slanted and tall glyphs on
    // every side.
    constexpr int W = 80, H = 60, X = 30, Y = 20;
    auto draw = [&](TBitmap& B, const Face& F, std::string_view Text, const TRect* Clip) {
        TCanvas& c = B.Canvas();
        c.Brush().SetColor(clWhite);
        // Each draw starts from a white bitmap, so pixels from the previous glyph or clip cannot
        // leak into the comparison.
        c.FillRect({0, 0, W, H});
        c.Font().SetName(F.Name);
        c.Font().SetSize(F.Size);
        c.Font().SetStyle(F.Style);
        c.SetTextColor(clBlack);
        c.SetBkMode(TBkMode::bmTransparent);
        c.ExtTextOut(X, Y, Clip ? ETO_CLIPPED : 0, Clip, Text, nullptr);
    };
    TBitmap free(W, H), clipped(W, H);
    // Every byte from 33 to 255 is tried, skipping the space and control bytes below it.
    for (const Face& f : faces)
        for (int b = 33; b < 256; ++b) {
            const std::string text(1, static_cast<char>(b));
            draw(free, f, text, nullptr);
            // The ink box starts inverted (Left = W, Right = 0) so the first inked pixel sets it.
            // A glyph with no ink leaves Left >= Right and is skipped.
            TRect ink{W, H, 0, 0};
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (free.Pixel(x, y) != clWhite)
                        ink = {std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1), std::max(ink.Bottom, y + 1)};
            if (ink.Left >= ink.Right)
                continue;
            // Roomy on three sides; on the fourth exactly at the ink, or a pixel into it.
            const TRect roomy{ink.Left - 3, ink.Top - 3, ink.Right + 3, ink.Bottom + 3};
            // There are nine clips: the roomy one, then for each side one exactly at the ink edge
            // and one a pixel into it.
            const TRect clips[] = {roomy,
                                   {ink.Left, roomy.Top, roomy.Right, roomy.Bottom},
                                   {ink.Left + 1, roomy.Top, roomy.Right, roomy.Bottom},
                                   {roomy.Left, ink.Top, roomy.Right, roomy.Bottom},
                                   {roomy.Left, ink.Top + 1, roomy.Right, roomy.Bottom},
                                   {roomy.Left, roomy.Top, ink.Right, roomy.Bottom},
                                   {roomy.Left, roomy.Top, ink.Right - 1, roomy.Bottom},
                                   {roomy.Left, roomy.Top, roomy.Right, ink.Bottom},
                                   {roomy.Left, roomy.Top, roomy.Right, ink.Bottom - 1}};
            for (const TRect& r : clips) {
                draw(clipped, f, text, &r);
                int wrong = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const bool in = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
                        // Inside r the clipped drawing must match the free drawing pixel for
                        // pixel; outside r it must stay white.
                        wrong += clipped.Pixel(x, y) != (in ? free.Pixel(x, y) : clWhite);
                    }
                ASSERT_EQ(wrong, 0) << f.Name << " " << f.Size << " byte " << b << " clip " << r.Left << "," << r.Top << ","
                                    << r.Right << "," << r.Bottom;
            }
        }
}

TEST(CanvasTest, TextExtentSumsByteWidths)
{
    auto b = WhiteBitmap(10, 10);
    TCanvas& c = b->Canvas();
    c.Font().SetName("Arial");
    c.Font().SetSize(12);
    const TFontMetrics m = c.Font().Measure();
    // cx is the sum of the byte widths. An empty string still has the font's full height as cy.
    EXPECT_EQ(c.TextExtent("Wi").cx, m.Widths['W'] + m.Widths['i']);
    EXPECT_EQ(c.TextExtent("").cy, m.Height);
}

TEST(CanvasTest, PolyBezierNeedsThreeKPlusOnePoints)
{
    auto b = WhiteBitmap(40, 20);
    TCanvas& c = b->Canvas();
    c.Pen().SetColor(clRed);
    // Bezier input needs 3k + 1 points. Three points are rejected and draw nothing, while four (k
    // = 1) draw one curve.
    c.PolyBezier({{0, 10}, {5, 0}, {10, 20}});  // not 3k + 1: nothing
    EXPECT_FALSE(HasInk(*b, {0, 0, 40, 20}));
    c.PolyBezier({{0, 10}, {10, 0}, {20, 20}, {30, 10}});
    EXPECT_TRUE(HasInk(*b, {0, 0, 40, 20}));
}

TEST(CanvasTest, DrawOneBitBitmapInTextAndBackgroundColours)
{
    // With width 2, the higher of the two low bits is the left pixel, so 0x1 reads as 0 then 1.
    // Zero bits take the text colour (red) and one bits the background colour (blue).
    auto src = TBitmap::FromBits(2, 1, {0x1});  // 0 then 1
    auto b = WhiteBitmap(4, 4);
    TCanvas& c = b->Canvas();
    c.SetTextColor(clRed);
    c.SetBkColor(clBlue);
    c.Draw(1, 1, *src);
    EXPECT_EQ(b->Pixel(1, 1), clRed);
    EXPECT_EQ(b->Pixel(2, 1), clBlue);
}

TEST(BitmapTest, ResizeKeepsTheCanvasUsable)
{
    TBitmap b(4, 4);
    TCanvas& c = b.Canvas();
    c.Brush().SetColor(clRed);
    c.FillRect({0, 0, 4, 4});
    // Growing the bitmap leaves the new area white and the same canvas reference still draws on
    // it. Width is capped at MaxPictureSide, and a negative side leaves the bitmap empty.
    b.SetSize(8, 8);
    EXPECT_EQ(b.Pixel(6, 6), clWhite);
    c.FillRect({0, 0, 8, 8});
    EXPECT_EQ(b.Pixel(7, 7), clRed);
    b.SetSize(100000, 1);
    EXPECT_EQ(b.Width(), MaxPictureSide);
    b.SetSize(10, -5);
    EXPECT_TRUE(b.Empty());
}

TEST(ImageListTest, AddMaskedCutsAndMasks)
{
    TBitmap strip(32, 16);
    strip.Canvas().Brush().SetColor(clRed);
    strip.Canvas().FillRect({0, 0, 8, 16});
    TImageList list(16, 16);
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    // A 32 x 16 strip is cut into two 16 x 16 images. AddMasked returns the index of the first
    // image and fires OnChange once for the whole strip.
    EXPECT_EQ(list.AddMasked(strip, clWhite), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(changes, 1);
    TBitmap target(20, 20);
    target.Canvas().Brush().SetColor(clBlue);
    target.Canvas().FillRect({0, 0, 20, 20});
    // Drawn at (2, 2), target (3, 3) is image pixel (1, 1), which is red. Target (12, 3) is image
    // pixel (10, 1), which is white and therefore masked, so the blue shows through.
    list.Draw(target.Canvas(), 2, 2, 0);
    EXPECT_EQ(target.Pixel(3, 3), clRed);
    EXPECT_EQ(target.Pixel(12, 3), clBlue);  // the white half is transparent
    list.Draw(target.Canvas(), 0, 0, 7);     // out of range: nothing
}
