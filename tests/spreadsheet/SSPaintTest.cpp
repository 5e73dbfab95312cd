// Canvas wrapper and engine fonts: patterns, lines, selection tint, text layout and wrapping.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Graphics.h"
#include "spreadsheet/view/sxCanvasWrapper.h"
#include "spreadsheet/view/sxSSFontService.h"

namespace pendrel {
namespace {

// The engine's platform fonts installed for the test's life, the previous service restored after.
struct FontServiceScope {
    // The service that was installed before, returned by SetSSFontService and put back in the
    // destructor.
    std::unique_ptr<IsxSSFontService> Old;
    // Non-owning; it is valid only while this scope keeps the service installed.
    TsxSSFontService* Service;
    FontServiceScope()
    {
        auto s = std::make_unique<TsxSSFontService>();
        Service = s.get();
        Old = SetSSFontService(std::move(s));
    }
    ~FontServiceScope() { SetSSFontService(std::move(Old)); }
};

// A height of -13 yields a platform font with a pixel size of 13, as the font test checks.
uintptr_t Arial10(TsxSSFontService& S)
{
    TsxSSLogFont L;
    L.Height = -13;
    L.FaceName = "Arial";
    return S.CreateFont(L);
}

class SSPaint : public ::testing::Test {
protected:
    // Declared first, so the fonts are installed before SetUp selects one into W and are removed
    // only after W is destroyed.
    FontServiceScope Fonts;
    TsxSSPalette Pal = sxDefaultPalette;
    // The wrapper is given the address of Pal, so Pal must outlive it.
    TsxCanvasWrapper W{&Pal};
    // The tests assume a fresh 40×30 bitmap reads as clWhite.
    TBitmap Bmp{40, 30};
    void SetUp() override
    {
        W.SetCanvas(&Bmp.Canvas());
        W.SelectFont(Arial10(*Fonts.Service));
    }
};

constexpr TColor Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255);
// Palette indices the tests take to be red, blue and white in sxDefaultPalette.
constexpr TsxSSColor PalRed = 2, PalBlue = 4, PalWhite = 1;

TEST_F(SSPaint, SolidShowsTheBackgroundAlone)
{
    // The arguments are the rectangle, style, selected flag, pattern colour and background colour;
    // a solid fill shows only the background.
    W.FillCell({2, 2, 9, 9}, TsxSSFillStyle::fsSolid, false, PalRed, PalBlue);
    for (int y = 2; y <= 9; ++y)
        for (int x = 2; x <= 9; ++x)
            ASSERT_EQ(Bmp.Pixel(x, y), Blue) << x << "," << y;
    // Inclusive: the right column and bottom row are painted, nothing beyond.
    EXPECT_EQ(Bmp.Pixel(10, 5), clWhite);
    EXPECT_EQ(Bmp.Pixel(5, 10), clWhite);
}

TEST_F(SSPaint, Gray50IsACheckerboardAlignedToTheOrigin)
{
    W.FillCell({3, 5, 20, 20}, TsxSSFillStyle::fsGray50, false, PalRed, PalBlue);
    for (int y = 5; y <= 20; ++y)
        for (int x = 3; x <= 20; ++x) {
            // Expected pattern: even rows are 0xAA and odd rows 0x55, with bit 7 - x%8 counted in
            // absolute coordinates. For x=3, y=5, 0x55 has bit 4 set, so the pixel is Blue.
            const int row = (y % 2 == 0) ? 0xAA : 0x55;
            const bool one = (row >> (7 - x % 8)) & 1;
            ASSERT_EQ(Bmp.Pixel(x, y), one ? Blue : Red) << x << "," << y;
        }
}

TEST_F(SSPaint, FillStyleBeyondThePatternsFillsSolid)
{
    // Style 200 lies beyond every pattern and fills solid with the background.
    W.FillCell({0, 0, 15, 15}, static_cast<TsxSSFillStyle>(200), false, PalRed, PalBlue);
    for (int y = 0; y <= 15; ++y)
        for (int x = 0; x <= 15; ++x)
            ASSERT_EQ(Bmp.Pixel(x, y), Blue);
    // Through FillRect, style 18 leaves the background colour at (1, 0).
    W.FillRect({0, 0, 7, 7}, static_cast<TsxSSFillStyle>(18), Red, RGB(0, 255, 0));
    EXPECT_EQ(Bmp.Pixel(1, 0), RGB(0, 255, 0));
}

TEST_F(SSPaint, AutomaticPatternIsBlackAndBlendedWhenSelected)
{
    // fsGray75: row 1 is all zeros, the pattern colour.
    W.FillCell({0, 0, 7, 7}, TsxSSFillStyle::fsGray75, false, sxColorAutoFill, PalWhite);
    EXPECT_EQ(Bmp.Pixel(3, 1), RGB(0, 0, 0));
    W.FillCell({0, 0, 7, 7}, TsxSSFillStyle::fsGray75, true, sxColorAutoFill, PalWhite);
    EXPECT_EQ(Bmp.Pixel(3, 1), RGB(4, 13, 38));
    // The white background of the selected cell takes the selection tint.
    EXPECT_EQ(Bmp.Pixel(0, 0), RGB(0xA7, 0xB0, 0xC9));
}

TEST_F(SSPaint, SelectedWhiteCellTintsButItsTextDoesNot)
{
    W.FillCell({0, 0, 39, 29}, TsxSSFillStyle::fsSolid, true, sxColorAutoFill, PalWhite);
    EXPECT_EQ(Bmp.Pixel(20, 20), RGB(0xA7, 0xB0, 0xC9));
    TsxTextLayout L;
    W.PrepareText("IIII", {2, 2, 38, 28}, L, false, TsxVertTextAlign::vaTOP, TsxHorzTextAlign::haLEFT);
    L.FontColor = sxColorAuto;
    W.DrawTextBlock({2, 2, 38, 28}, L);
    // Finds the darkest pixel by its channel sum to prove glyphs were drawn on the tinted fill.
    int darkest = 255 * 3;
    TColor dark = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const TColor p = Bmp.Pixel(x, y);
            if (GetRValue(p) + GetGValue(p) + GetBValue(p) < darkest) {
                darkest = GetRValue(p) + GetGValue(p) + GetBValue(p);
                dark = p;
            }
        }
    EXPECT_LT(darkest, 3 * 0x40) << "the text is drawn";
    EXPECT_EQ(Bmp.Canvas().TextColor(), RGB(0, 0, 0)) << "an automatic font colour is black, never tinted";
}

TEST_F(SSPaint, LinePatterns)
{
    struct Case {
        const char* Name;
        TsxSSEdgeLineStyle Style;
        bool ThreeRects;
        // Expected rows from y = 10: for each row the line pattern ("1" line, "0" gap, "-" untouched).
        std::vector<std::string> Rows;
    };
    // Each row of '1' characters is a line pixel in the fore colour, and each '0' is a gap in the
    // back colour.
    const std::string solid(24, '1');
    // Thin and dashed draw only the first rectangle at y=11. Dashed repeats three on and one off.
    // Double draws all three rectangles with a back-colour middle. Row 10 stays untouched every
    // time.
    const std::vector<Case> cases = {
        {"thin", TsxSSEdgeLineStyle::lsThin, false, {"------------------------", solid, "------------------------"}},
        {"dashed", TsxSSEdgeLineStyle::lsDashed, false, {"------------------------", "111011101110111011101110"}},
        {"double", TsxSSEdgeLineStyle::lsDouble, true, {"------------------------", solid, std::string(24, '0'), solid}},
        {"slanted", TsxSSEdgeLineStyle::lsSlantedDashDot, false,
         {"------------------------", "011111111111011111011111", "111111111100111100111111"}},
    };
    for (const Case& c : cases) {
        Bmp.Canvas().Brush().SetColor(clWhite);
        // Clears to white before each case so that '-' can be checked.
        Bmp.Canvas().FillRect({0, 0, 40, 30});
        TsxBorderLines r{TRect{0, 11, 23, 11}, TRect{0, 12, 23, 12}, TRect{0, 13, 23, 13}};
        W.SetForeColor(Red);
        W.SetBackColor(Blue);
        W.DrawLine(r, c.ThreeRects, false, c.Style);
        for (size_t i = 0; i < c.Rows.size(); ++i)
            for (int x = 0; x < 24; ++x) {
                const char e = c.Rows[i][static_cast<size_t>(x)];
                const TColor want = e == '1' ? Red : e == '0' ? Blue : clWhite;
                ASSERT_EQ(Bmp.Pixel(x, 10 + static_cast<int>(i)), want) << c.Name << " row " << i << " x " << x;
            }
    }
}

TEST_F(SSPaint, DefaultEdgeIsTheGridColourUntinted)
{
    // With the default style, the edge takes the grid colour, not the palette edge colour.
    W.SetGridColor(RGB(0, 128, 0));
    TsxBorderLines r{TRect{0, 5, 20, 5}, TRect{}, TRect{}};
    W.DrawCellEdge(r, true, true, PalRed, PalWhite, false, TsxSSEdgeLineStyle::lsDefault);
    EXPECT_EQ(Bmp.Pixel(7, 5), RGB(0, 128, 0));
    // Any other style takes the edge colour, tinted when selected.
    W.DrawCellEdge(r, true, true, PalRed, PalWhite, false, TsxSSEdgeLineStyle::lsThin);
    EXPECT_EQ(Bmp.Pixel(7, 5), W.BlendWithSelection(Red));
}

TEST_F(SSPaint, FrameAnd3DFrame)
{
    // The frame is inclusive: both corners are painted and the inside is not.
    W.FrameRect({2, 2, 10, 10}, Red, false);
    EXPECT_EQ(Bmp.Pixel(2, 2), Red);
    EXPECT_EQ(Bmp.Pixel(10, 10), Red);
    EXPECT_EQ(Bmp.Pixel(6, 6), clWhite);
    W.Draw3DFrame({12, 2, 20, 10}, Red, Blue);
    EXPECT_EQ(Bmp.Pixel(12, 2), Red);   // top row and left column light
    EXPECT_EQ(Bmp.Pixel(12, 10), Red);
    EXPECT_EQ(Bmp.Pixel(20, 2), Blue);  // right column and bottom row dark
    EXPECT_EQ(Bmp.Pixel(15, 10), Blue);
}

TEST(SSPaintColors, BlendAndSelectionColourChange)
{
    FontServiceScope fonts;
    TsxSSPalette pal = sxDefaultPalette;
    TsxCanvasWrapper w(&pal);
    EXPECT_EQ(w.SelectedPaletteColor(PalWhite), RGB(0xA7, 0xB0, 0xC9));
    w.SetSelectionColor(RGB(255, 0, 0));
    // White: (255*163 + 255*92)/255 = 255; the other channels (255*163)/255 = 163.
    EXPECT_EQ(w.SelectedPaletteColor(PalWhite), RGB(255, 163, 163));
    EXPECT_EQ(w.SelectedAutoColor(akBackground), RGB(255, 163, 163));
    // The automatic grid colour when not selected.
    EXPECT_EQ(w.IndexColor(sxColorAuto, false, akGrid), RGB(0xD4, 0xD0, 0xC8));
}

TEST(SSPaintResources, SharedBrushesLiveWithTheirWrappers)
{
    FontServiceScope fonts;
    // The brush counters are static, so the baseline includes wrappers alive elsewhere.
    const int before = TsxCanvasWrapper::FillBrushUsers();
    {
        TsxCanvasWrapper a(nullptr), b(nullptr);
        // Each wrapper, even one with no palette, adds one user to both shared brush sets.
        EXPECT_EQ(TsxCanvasWrapper::FillBrushUsers(), before + 2);
        EXPECT_EQ(TsxCanvasWrapper::LineBrushUsers(), before + 2);
        ASSERT_NE(TsxCanvasWrapper::FillBrush(17), nullptr);
        EXPECT_TRUE(TsxCanvasWrapper::FillBrush(0)->PatternAllOnes());
        EXPECT_TRUE(TsxCanvasWrapper::LineBrush(0, true)->PatternAllZeros());
        EXPECT_TRUE(TsxCanvasWrapper::LineBrush(1, false)->PatternAllOnes());
        // Line brush 7 is 24 pixels wide in one orientation and 24 high in the other.
        EXPECT_EQ(TsxCanvasWrapper::LineBrush(7, false)->Bitmap()->Width(), 24);
        EXPECT_EQ(TsxCanvasWrapper::LineBrush(7, true)->Bitmap()->Height(), 24);
    }
    EXPECT_EQ(TsxCanvasWrapper::FillBrushUsers(), before);
    // The brushes are freed only when the user count returns to zero, which this can check only if
    // it started at zero.
    if (before == 0)
        EXPECT_EQ(TsxCanvasWrapper::FillBrush(0), nullptr);
}

TEST(SSPaintFonts, EqualRequestsShareAHandleAndMeasureByByte)
{
    FontServiceScope fonts;
    TsxSSFontService& s = *fonts.Service;
    // Equal requests return the same handle and raise its use count; DeleteFont lowers the count
    // by one.
    const uintptr_t a = Arial10(s), b = Arial10(s);
    EXPECT_EQ(a, b);
    EXPECT_EQ(s.UseCount(a), 2);
    s.DeleteFont(a);
    EXPECT_EQ(s.UseCount(a), 1);
    TsxSSLogFont bold;
    bold.Height = -13;
    bold.Weight = 700;
    bold.FaceName = "Arial";
    const uintptr_t c = s.CreateFont(bold);
    EXPECT_NE(c, a);
    // Bold is at least as wide as regular for the same text.
    EXPECT_GT(s.TextExtent(c, "WWWW").cx, s.TextExtent(a, "WWWW").cx - 1);
    std::array<int, 256> w{};
    int h = 0;
    s.CharWidths(a, w, h);
    // Text extent is the plain sum of per-byte widths, here "Hello" with 'l' counted twice; the
    // line height matches the height of "Wg".
    EXPECT_EQ(s.TextExtent(a, "Hello").cx, w['H'] + w['e'] + 2 * w['l'] + w['o']);
    EXPECT_EQ(h, s.TextExtent(a, "Wg").cy);
    // Handle 0 and an unknown handle both measure as zero width.
    EXPECT_EQ(s.TextExtent(0, "x").cx, 0);
    EXPECT_EQ(s.TextExtent(999, "x").cx, 0);
    ASSERT_NE(s.PlatformFont(a), nullptr);
    EXPECT_EQ(s.PlatformFont(a)->PixelSize(), 13);
}

// ---- text layout ---------------------------------------------------------------------------
class SSWrap : public SSPaint {};

TEST_F(SSWrap, WordIsBrokenBetweenCharacters)
{
    const std::string word = "abcdefghijklmnopqrstuvwxyz";
    // The available width is the rectangle width minus 2, so 38 pixels here.
    const TRect r{0, 0, 40, 400};
    std::vector<TsxTextLine> lines;
    W.WrapText(word, r, lines, TsxVertTextAlign::vaTOP, TsxHorzTextAlign::haLEFT);
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    const int avail = r.Right - r.Left - 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        joined += lines[i].Text;
        EXPECT_LE(W.TextWidth(lines[i].Text), avail);
        // Greedy breaking: each line except the last would overflow if it took the next line's
        // first character.
        if (i + 1 < lines.size())
            EXPECT_GT(W.TextWidth(lines[i].Text + lines[i + 1].Text[0]), avail) << "line " << i << " could take more";
        // Lines stack from the top, one text height apart.
        EXPECT_EQ(lines[i].Y, static_cast<int>(i) * W.TextHeight("Wg"));
    }
    EXPECT_EQ(joined, word);
}

TEST_F(SSWrap, BreaksAfterBlanksAndAtLineFeeds)
{
    std::vector<TsxTextLine> lines;
    // Room for "alpha beta" plus the 2-pixel margin plus 2 spare, too narrow to add " gamma".
    const int w = W.TextWidth("alpha beta") + 2 + 2;
    W.WrapText("alpha beta gamma\nx", {0, 0, w, 400}, lines, TsxVertTextAlign::vaTOP, TsxHorzTextAlign::haLEFT);
    // Breaks fall after blanks, which are dropped from the line ends, and the "\n" forces "x" onto
    // its own line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Text, "alpha beta");
    EXPECT_EQ(lines[1].Text, "gamma");
    EXPECT_EQ(lines[2].Text, "x");
}

TEST_F(SSWrap, LoneTooWideCharacterStillGetsItsLine)
{
    std::vector<TsxTextLine> lines;
    // Only 2 pixels are available, narrower than one 'W', yet each character still takes a line of
    // its own.
    W.WrapText("WW", {0, 0, 4, 100}, lines, TsxVertTextAlign::vaTOP, TsxHorzTextAlign::haLEFT);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Text, "W");
    EXPECT_EQ(lines[1].Text, "W");
}

TEST_F(SSWrap, VerticalAlignments)
{
    const int lh = W.TextHeight("Wg");
    std::vector<TsxTextLine> lines;
    const TRect r{0, 10, 200, 10 + 6 * lh};
    W.WrapText("a\nb", r, lines, TsxVertTextAlign::vaBOTTOM, TsxHorzTextAlign::haLEFT);
    ASSERT_EQ(lines.size(), 2u);
    // Bottom alignment places the last line one line height above the rectangle's bottom.
    EXPECT_EQ(lines[1].Y, r.Bottom - lh);
    EXPECT_EQ(lines[0].Y, r.Bottom - 2 * lh);
    W.WrapText("a\nb", r, lines, TsxVertTextAlign::vaCENTER, TsxHorzTextAlign::haLEFT);
    // Centring splits the spare height, the rectangle minus 2 and minus two lines, equally above
    // and below.
    EXPECT_EQ(lines[0].Y, r.Top + (6 * lh - 2 - 2 * lh) / 2);
    // Text taller than the rectangle keeps its top alignment.
    W.WrapText("a\nb\nc\nd\ne\nf\ng", r, lines, TsxVertTextAlign::vaBOTTOM, TsxHorzTextAlign::haLEFT);
    EXPECT_EQ(lines[0].Y, r.Top);
}

TEST_F(SSWrap, JustifiedVerticalStepRoundsHalfToEven)
{
    const int lh = W.TextHeight("Wg");
    struct Case {
        int Spare, Step;
    };
    // Each step is Spare/2 rounded half to even: 5→2, 7→4, 6→3, 1→0 and 3→2.
    for (const Case c : {Case{5, 2}, Case{7, 4}, Case{6, 3}, Case{1, 0}, Case{3, 2}}) {
        std::vector<TsxTextLine> lines;
        // Available height = height - 2 = 3 lines + Spare.
        const TRect r{0, 0, 100, 3 * lh + c.Spare + 2};
        W.WrapText("a\nb\nc", r, lines, TsxVertTextAlign::vaJUSTIFY, TsxHorzTextAlign::haLEFT);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1].Y, lh + c.Step) << "spare " << c.Spare;
        EXPECT_EQ(lines[2].Y, 2 * lh + 2 * c.Step) << "spare " << c.Spare;
    }
}

TEST_F(SSWrap, JustifyStretchesEveryLineWithBlanksTheLastToo)
{
    std::vector<TsxTextLine> lines;
    const TRect r{0, 0, W.TextWidth("aaa bbb ccc") + 4, 400};
    const int avail = r.Right - r.Left - 2;
    W.WrapText("aaa bbb ccc dd e ffffffffffffffffffffffff", r, lines, TsxVertTextAlign::vaTOP,
               TsxHorzTextAlign::haJUSTIFY);
    ASSERT_GE(lines.size(), 3u);
    for (const TsxTextLine& l : lines) {
        const int blanks = static_cast<int>(std::count(l.Text.begin(), l.Text.end(), ' '));
        // BreakCount equals the number of blanks in the line. Any line with a blank, the last
        // included, gets Extra = avail - width, but never less than 1.
        EXPECT_EQ(l.BreakCount, blanks) << l.Text;
        if (blanks > 0)
            EXPECT_EQ(l.Extra, std::max(1, avail - W.TextWidth(l.Text))) << l.Text;
    }
    // The narrow rectangle leaves "dd e" a line of its own with room to spread.
    EXPECT_EQ(lines[1].Text, "dd e");
    EXPECT_GT(lines[1].Extra, 1);
    // The measuring device keeps no justification between texts.
    EXPECT_EQ(W.TextWidth("a b"), W.TextWidth("a") + W.TextWidth(" ") + W.TextWidth("b"));
}

TEST_F(SSWrap, VeryLongTextKeepsOnlyLinesThatCanShow)
{
    std::string text;
    // A million bytes of "word " wrapped into a 100-pixel-high rectangle.
    for (int i = 0; i < 200000; ++i)
        text += "word ";
    std::vector<TsxTextLine> lines;
    W.WrapText(text, {0, 0, 60, 100}, lines, TsxVertTextAlign::vaTOP, TsxHorzTextAlign::haLEFT);
    // Lines kept fit within the rectangle height plus at most two extra lines.
    EXPECT_LE(static_cast<int>(lines.size()) * W.TextHeight("Wg"), 100 + 2 * W.TextHeight("Wg"));
}

TEST_F(SSWrap, PrepareTextAnchorsAndSingleLine)
{
    TsxTextLayout L;
    const TRect r{10, 20, 110, 60};
    const int th = W.TextHeight("Wg");
    struct Case {
        TsxHorzTextAlign H;
        TsxVertTextAlign V;
        int X, Y;
    };
    // Left is Left+3 = 13, centre is the midpoint 60, and right is Right-3 = 107. Y is the top,
    // (Top+Bottom-th)/2 or Bottom-th. The fill case lays out as left and top.
    for (const Case c : {Case{TsxHorzTextAlign::haLEFT, TsxVertTextAlign::vaTOP, 13, 20},
                         Case{TsxHorzTextAlign::haCENTER, TsxVertTextAlign::vaCENTER, 60, (60 + 20 - th) / 2},
                         Case{TsxHorzTextAlign::haRIGHT, TsxVertTextAlign::vaBOTTOM, 107, 60 - th},
                         Case{TsxHorzTextAlign::haFILL, TsxVertTextAlign::vaJUSTIFY, 13, 20}}) {
        // The fourth argument is true only for the fill case; every case must give a single line.
        W.PrepareText("a long text that would wrap", r, L, c.H == TsxHorzTextAlign::haFILL, c.V, c.H);
        ASSERT_EQ(L.Lines.size(), 1u);
        EXPECT_EQ(L.X, c.X);
        EXPECT_EQ(L.Lines[0].Y, c.Y);
    }
    // Header text is centred horizontally and sits on the rectangle's bottom.
    W.PrepareHeaderText("12", r, false, L);
    EXPECT_EQ(L.Lines[0].Y, 60 - th);
    EXPECT_EQ(L.HorzAlign, TsxHorzTextAlign::haCENTER);
}

TEST_F(SSWrap, GetNextWordRuns)
{
    size_t pos = 0;
    std::string w;
    std::vector<std::string> words;
    // Each call returns the next run and moves pos past it. Words, runs of blanks, a tab and a
    // line feed come back as separate tokens, and the loop ends when the text is used up.
    while (W.GetNextWord("ab  cd\tx\n", pos, w))
        words.push_back(w);
    EXPECT_EQ(words, (std::vector<std::string>{"ab", "  ", "cd", "\t", "x", "\n"}));
}

} // namespace
} // namespace pendrel
