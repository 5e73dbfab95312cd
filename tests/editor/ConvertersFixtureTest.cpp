// RTF written by LibreOffice (tests/fixtures/rtf, made by make_fodt.py) read into a rich editor: no text, style,
// colour, size, font, alignment or picture lost.
#include <gtest/gtest.h>

#include <string>

#include "editor/rich/EasyRichEdit.h"
#include "editor/rich/EasyRichObjects.h"
#include "platform/EditorHost.h"
#include "platform/Graphics.h"

namespace pendrel {
namespace {

class ConverterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Edit.SetHost(&Host);
        Edit.LoadFromFile(std::string(PENDREL_FIXTURES) + "/rtf/styles.rtf");
    }
    void TearDown() override { Edit.SetHost(nullptr); }
    // The format of the character at X of line Y.
    const TCustomEasyEditorAttributes& At(int X, int Y)
    {
        const TEasyEditorAttributes* a = Edit.FontEntry(Edit.RichSource().StyleAt(X, Y));
        if (!a)
            return Default;
        return *a;
    }
    // The format of the first character of Word on line Y.
    const TCustomEasyEditorAttributes& Of(const std::string& Word, int Y)
    {
        const size_t x = Edit.RichSource().GetRawText(Y).find(Word);
        EXPECT_NE(x, std::string::npos) << Word;
        return At(static_cast<int>(x == std::string::npos ? 0 : x), Y);
    }
    THeadlessHost Host{1280, 960};
    TEasyRichEdit Edit;
    TEasyEditorAttributes Default{&Edit};
};

TEST_F(ConverterFixture, TextAndParagraphs)
{
    TCustomEasyRichEditSource& s = Edit.RichSource();
    ASSERT_GE(s.LineCount(), 5);
    EXPECT_EQ(s.GetRawText(0), "Plain bold italic under struck H2O x2");
    EXPECT_EQ(s.GetRawText(1), "Red green blue bold red");
    EXPECT_EQ(s.GetRawText(2), "small large huge");
    EXPECT_EQ(s.GetRawText(3), "Mono font serif font and a justified paragraph long enough to wrap across the line "
                               "at least once, so that the justification shows.");
    const std::string picture = s.GetRawText(4);
    ASSERT_EQ(picture.size(), std::string("Picture x after.").size()) << picture;
    EXPECT_EQ(picture.substr(0, 8), "Picture ");
    EXPECT_EQ(picture.substr(9), " after.");
    // Left, right, centre, justify, left.
    const int align[] = {paLeft, paRight, paCenter, paJustify, paLeft};
    for (int y = 0; y < 5; ++y) {
        const TEasyParagraph* p = Edit.GetLineParagraph(y);
        ASSERT_NE(p, nullptr) << y;
        EXPECT_EQ(p->Alignment(), align[y]) << y;
        EXPECT_EQ(p->Numbering(), 0) << y;
    }
}

TEST_F(ConverterFixture, CharacterFormats)
{
    struct Row {
        const char* Word;
        int Line;
        TFontStyles Style;
        uint8_t Script;
        TColor Color;  // RGB as TColor (red in the low byte)
        int Size;
        const char* Font;
    };
    const TColor black = 0x000000;
    const Row rows[] = {
        {"Plain", 0, {}, 0, black, 12, "Liberation Sans"},
        {"bold", 0, {TFontStyle::fsBold}, 0, black, 12, "Liberation Sans"},
        {"italic", 0, {TFontStyle::fsItalic}, 0, black, 12, "Liberation Sans"},
        {"under", 0, {TFontStyle::fsUnderline}, 0, black, 12, "Liberation Sans"},
        {"struck", 0, {TFontStyle::fsStrikeOut}, 0, black, 12, "Liberation Sans"},
        {"2O", 0, {}, ssSubscript, black, 12, "Liberation Sans"},
        {"O x", 0, {}, 0, black, 12, "Liberation Sans"},
        {"Red", 1, {}, 0, 0x0000FF, 12, "Liberation Sans"},
        {"green", 1, {}, 0, 0x008000, 12, "Liberation Sans"},
        {"blue", 1, {}, 0, 0xFF0000, 12, "Liberation Sans"},
        {"bold red", 1, {TFontStyle::fsBold}, 0, 0x0000FF, 12, "Liberation Sans"},
        {"small", 2, {}, 0, black, 8, "Liberation Sans"},
        {"large", 2, {}, 0, black, 14, "Liberation Sans"},
        {"huge", 2, {}, 0, black, 24, "Liberation Sans"},
        {"Mono", 3, {}, 0, black, 12, "Liberation Mono"},
        {"serif", 3, {}, 0, black, 12, "Liberation Serif"},
        {"and a", 3, {}, 0, black, 12, "Liberation Sans"},
    };
    for (const Row& r : rows) {
        const TCustomEasyEditorAttributes& a = Of(r.Word, r.Line);
        EXPECT_EQ(a.Style(), r.Style) << r.Word;
        EXPECT_EQ(a.SubSuperScript(), r.Script) << r.Word;
        EXPECT_EQ(ColorToRGB(a.Color()) & 0xFFFFFF, r.Color) << r.Word;
        EXPECT_EQ(a.Size(), r.Size) << r.Word;
        EXPECT_EQ(a.Name(), r.Font) << r.Word;
    }
    // The superscript "2" at the end of line 0.
    const std::string line0 = Edit.RichSource().GetRawText(0);
    EXPECT_EQ(At(static_cast<int>(line0.size()) - 1, 0).SubSuperScript(), ssSuperscript);
}

// The PNG anchored as a character comes as LibreOffice's WMF (\nonshppict); its quadrants keep their colours.
TEST_F(ConverterFixture, PicturePixels)
{
    ASSERT_EQ(Edit.RichSource().Objects().Count(), 1);
    auto* object = dynamic_cast<TEasyGraphicObject*>(Edit.RichSource().Objects().Items(0));
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->GetGraphic(), nullptr);
    // 0.847 cm is 32 pixels at 96 per inch.
    EXPECT_NEAR(object->Width(), 32, 1);
    EXPECT_NEAR(object->Height(), 32, 1);
    // Drawn at the object's size, as the painter draws it.
    const int w = object->Width(), h = object->Height();
    ASSERT_GE(w, 16);
    ASSERT_GE(h, 16);
    TBitmap bitmap(w, h);
    object->GetGraphic()->Draw(bitmap.Canvas(), {0, 0, w, h});
    // Red top left, green top right, blue bottom left, yellow bottom right (as TColor: red in the low byte).
    EXPECT_EQ(ColorToRGB(bitmap.Pixel(w / 4, h / 4)) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(ColorToRGB(bitmap.Pixel(3 * w / 4, h / 4)) & 0xFFFFFF, 0x008000u);
    EXPECT_EQ(ColorToRGB(bitmap.Pixel(w / 4, 3 * h / 4)) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(ColorToRGB(bitmap.Pixel(3 * w / 4, 3 * h / 4)) & 0xFFFFFF, 0x00FFFFu);
}

} // namespace
} // namespace pendrel
