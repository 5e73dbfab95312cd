// Font manager: one measurement per face, text widths and the fitting rule.
#include <gtest/gtest.h>

#include <string>

#include "editor/render/EasyFontManager.h"

using namespace pendrel;

namespace {

// A Liberation Mono size whose characters are exactly 10 pixels wide, or 0.
int SizeWithWidth10()
{
    // Sizes 6 to 29 are tried in turn, and the first one whose 'a' is 10 pixels wide is returned.
    // With that size the fitting cases below can use exact multiples of 10.
    for (int size = 6; size < 30; ++size) {
        TFont f;
        f.SetName("Courier New");
        f.SetSize(size);
        // If the requested name resolves to another family, no larger size can help. The search
        // stops at once with 0, and the caller then skips.
        if (f.FamilyName() != "Liberation Mono")
            return 0;
        if (f.Measure().Widths['a'] == 10)
            return size;
    }
    return 0;
}

} // namespace

TEST(FontManager, EqualFontsMeasureOnceAndChangedFontsAgain)
{
    TEasyFontManager m;
    TFont a, b;
    a.SetName("Courier New");
    b.SetName("Courier New");
    a.SetSize(10);
    b.SetSize(10);
    // Two separate TFont objects with equal name and size must share one measurement, because
    // MeasureCount counts measurements and not lookups.
    m.TextWidth(a, "abc");
    m.TextWidth(b, "abc");
    EXPECT_EQ(m.MeasureCount(), 1);
    const int w10 = m.TextWidth(b, "abc");
    b.SetSize(20);
    const int w20 = m.TextWidth(b, "abc");
    EXPECT_EQ(m.MeasureCount(), 2);
    EXPECT_GT(w20, w10);
    // Back to the first face: found by search, not measured.
    b.SetSize(10);
    EXPECT_EQ(m.TextWidth(b, "abc"), w10);
    EXPECT_EQ(m.MeasureCount(), 2);
}

TEST(FontManager, ManyFontsStaySortedAndFound)
{
    TEasyFontManager m;
    std::vector<std::unique_ptr<TFont>> fonts;
    for (int size : {12, 8, 30, 9, 14, 10, 11, 20}) {
        auto f = std::make_unique<TFont>();
        f->SetName(size % 2 ? "Arial" : "Courier New");
        f->SetSize(size);
        fonts.push_back(std::move(f));
    }
    for (int round = 0; round < 3; ++round)
        for (auto& f : fonts)
            m.FontInfo(*f);
    // Eight name and size pairs are each looked up three times, in an unsorted order. The result
    // must still be eight measurements and eight stored records, so every repeat lookup finds the
    // record made earlier.
    EXPECT_EQ(m.MeasureCount(), 8);
    EXPECT_EQ(m.FontCount(), 8);
}

TEST(FontManager, WidthsInfoAndScriptFallbacks)
{
    TEasyFontManager m;
    TFont f;
    f.SetName("Arial");
    f.SetSize(12);
    const TEasyFontRecord* info = nullptr;
    const int w = m.TextWidth(f, "Wi\x80", 3, info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(w, info->Widths['W'] + info->Widths['i'] + info->Widths[0x80]);
    EXPECT_EQ(m.TextWidth(f, "Wi", 0), 0);
    const auto& mt = info->Metrics;
    EXPECT_EQ(mt[fmOverhang], 0);
    EXPECT_EQ(mt[fmHeight], mt[fmAscent] + mt[fmDescent]);
    // Derived metrics, for example with a height of 15: the subscript size is (30 + 1) / 3 = 10
    // and the subscript offset is 15 / 8 = 1.
    EXPECT_EQ(mt[fmSubscriptSize], (mt[fmHeight] * 2 + 1) / 3);
    EXPECT_EQ(mt[fmSubscriptOffset], mt[fmHeight] / 8);
    EXPECT_EQ(mt[fmSuperscriptOffset], mt[fmAscent] / 2);
    EXPECT_EQ(info->Widths[0x7F], mt[fmAveCharWidth]);
}

TEST(FontManager, TextFitHalfWidthRule)
{
    const int size = SizeWithWidth10();
    if (size == 0)
        GTEST_SKIP() << "Liberation Mono (fonts-liberation2) with 10-pixel characters is not available";
    TEasyFontManager m;
    TFont f;
    f.SetName("Courier New");
    f.SetSize(size);
    const std::string text = "abcdef";
    struct Case {
        int MaxWidth;
        bool Exact;
        int Count;
        int Width;
    } cases[] = {
        {25, false, 2, 20}, {26, false, 3, 30}, {26, true, 2, 20}, {30, true, 3, 30},
        {60, false, 6, 60}, {1000, true, 6, 60}, {0, false, 0, 0}, {-5, false, 0, 0},
    };
    // Without Exact, a character is taken only when more than half of it fits. With 25, the third
    // character reaches exactly its midpoint (20 + 5) and is left out; with 26 it is taken, for a
    // width of 30. With Exact, only whole characters count. Limits of 0 or below give no
    // characters and a width of 0.
    for (const Case& c : cases) {
        int width = -1;
        EXPECT_EQ(m.TextFit(f, text.data(), 6, width, c.Exact, c.MaxWidth), c.Count) << c.MaxWidth << c.Exact;
        EXPECT_EQ(width, c.Width) << c.MaxWidth << c.Exact;
    }
    int width = -1;
    EXPECT_EQ(m.TextFit(f, text.data(), 0, width, false, 100), 0);
    EXPECT_EQ(width, 0);
}
