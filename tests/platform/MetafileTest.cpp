// Tests of metafiles: headers and sizes, saving, and the player's shapes, text and bitmaps on generated files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "tests/platform/MetafileSamples.h"

using namespace pendrel;
using namespace pendrel::metafiletest;

namespace {

// Draws a metafile at its own size on white and returns the bitmap.
std::unique_ptr<TBitmap> Render(const TMetafile& M, int W, int H)
{
    auto b = std::make_unique<TBitmap>(W, H);
    b->Canvas().Brush().SetColor(clWhite);
    b->Canvas().FillRect({0, 0, W, H});
    M.Draw(b->Canvas(), {0, 0, W, H});
    return b;
}

std::unique_ptr<TMetafile> LoadPtr(const std::string& Bytes)
{
    auto m = std::make_unique<TMetafile>();
    m->LoadFromBytes(Bytes);
    return m;
}
#define Load(B) (*LoadPtr(B))

TEST(MetafileTest, SizesFromTheHeaders)
{
    const auto wmfPtr = LoadPtr(SampleWmf(true));
    const TMetafile& wmf = *wmfPtr;
    EXPECT_FALSE(wmf.Enhanced());
    EXPECT_EQ(wmf.Width(), 100);
    EXPECT_EQ(wmf.Height(), 80);
    EXPECT_EQ(wmf.MMWidth(), 2645);  // 100 px at 96 per inch in hundredths of a millimetre
    const auto barePtr = LoadPtr(SampleWmf(false));
    const TMetafile& bare = *barePtr;
    EXPECT_EQ(bare.Width(), 100);
    EXPECT_EQ(bare.Height(), 80);
    const auto emfPtr = LoadPtr(SampleEmf());
    const TMetafile& emf = *emfPtr;
    EXPECT_TRUE(emf.Enhanced());
    EXPECT_EQ(emf.MMWidth(), 2646);
    EXPECT_EQ(emf.Width(), 100);
    EXPECT_EQ(emf.Height(), 80);
}

TEST(MetafileTest, SavingKeepsTheBytesWithAPlaceableHeader)
{
    const std::string placeable = SampleWmf(true);
    EXPECT_EQ(Load(placeable).SavedBytes(), placeable);
    // A file without the header gets one, and reads back the same.
    const std::string made = Load(SampleWmf(false)).SavedBytes();
    EXPECT_EQ(made.substr(22), SampleWmf(false));
    EXPECT_EQ(Load(made).Width(), 100);
    const std::string emf = SampleEmf();
    EXPECT_EQ(Load(emf).SavedBytes(), emf);
    TMemoryStream s;
    Load(emf).SaveToStream(s);
    s.SetPosition(0);
    TMetafile again;
    again.LoadFromStream(s);
    EXPECT_EQ(again.Height(), 80);
}

TEST(MetafileTest, BadBytesAreRefused)
{
    const std::string emf = SampleEmf();
    std::string badEmfHeader = emf;
    badEmfHeader[4] = '\x7F';  // header larger than the file
    badEmfHeader[5] = '\x7F';
    const std::vector<std::string> bad = {"", "hello", std::string(17, '\0'), SampleWmf(false).substr(0, 10),
                                          badEmfHeader};
    for (const std::string& b : bad) {
        TMetafile m;
        EXPECT_THROW(m.LoadFromBytes(b), EInvalidGraphic);
    }
}

TEST(MetafileTest, PlayerDrawsRectangleEllipseAndBitmap)
{
    struct Case {
        const char* Name;
        std::string Bytes;
    } const cases[] = {{"wmf placeable", SampleWmf(true)}, {"wmf bare", SampleWmf(false)}, {"emf", SampleEmf()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto mPtr = LoadPtr(c.Bytes);
        const TMetafile& m = *mPtr;
        // Twice the size: the drawing scales with the target.
        for (int scale : {1, 2}) {
            SCOPED_TRACE(scale);
            auto b = Render(m, 100 * scale, 80 * scale);
            const auto at = [&](int X, int Y) { return ColorToRGB(b->Pixel(X * scale, Y * scale)) & 0xFFFFFF; };
            EXPECT_EQ(at(15, 15), 0x0000FFu);  // red rectangle 10,10-30,30 (BGR)
            EXPECT_EQ(at(50, 20), 0xFF0000u);  // blue ellipse 40,10-60,30
            EXPECT_EQ(at(41, 11), 0xFFFFFFu);  // outside the ellipse, inside its box
            EXPECT_EQ(at(72, 12), 0x00FF00u);  // green bitmap patch 70,10-78,18
            EXPECT_EQ(at(76, 16), 0x00FF00u);
            EXPECT_EQ(at(90, 70), 0xFFFFFFu);
        }
    }
}

TEST(MetafileTest, BrokenRecordsStopWithoutHarm)
{
    std::string wmf = SampleWmf(false);
    // A record claiming more words than the file holds, and one with a zero size.
    std::string longRecord = wmf.substr(0, 18);
    longRecord += std::string("\xFF\xFF\x00\x00\x1B\x04", 6);
    std::string zero = wmf.substr(0, 18) + std::string("\x00\x00\x00\x00\x1B\x04", 6);
    for (const std::string& b : {longRecord, zero}) {
        TMetafile m;
        m.LoadFromBytes(b);
        auto bmp = Render(m, 20, 20);
        EXPECT_EQ(ColorToRGB(bmp->Pixel(10, 10)) & 0xFFFFFF, 0xFFFFFFu);
    }
}

} // namespace
