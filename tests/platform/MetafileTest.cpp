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
    // The bitmap is filled white first, so any pixel the player leaves alone reads 0xFFFFFF, which
    // the probes and InkBox treat as no ink. The metafile is then stretched over the whole W by H
    // rectangle, so rendering at twice the size doubles every coordinate.
    auto b = std::make_unique<TBitmap>(W, H);
    b->Canvas().Brush().SetColor(clWhite);
    b->Canvas().FillRect({0, 0, W, H});
    M.Draw(b->Canvas(), {0, 0, W, H});
    return b;
}

// Returns the metafile on the heap so a caller can keep it across statements. LoadFromBytes throws
// on bytes it refuses, as BadBytesAreRefused shows.
std::unique_ptr<TMetafile> LoadPtr(const std::string& Bytes)
{
    auto m = std::make_unique<TMetafile>();
    m->LoadFromBytes(Bytes);
    return m;
}
// The temporary unique_ptr lives until the end of the full expression, so Load(B) is valid for one
// call in one statement only. Use LoadPtr when the metafile is needed again.
#define Load(B) (*LoadPtr(B))

TEST(MetafileTest, SizesFromTheHeaders)
{
    // SampleWmf(true) carries the placeable header and SampleWmf(false) does not. Both must still
    // report 100 by 80.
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
    // The EMF expects 2646, one more than the WMF's 2645, although both are 100 px wide. The exact
    // value, 2645.8, lies between the two.
    EXPECT_EQ(emf.MMWidth(), 2646);
    EXPECT_EQ(emf.Width(), 100);
    EXPECT_EQ(emf.Height(), 80);
}

TEST(MetafileTest, SavingKeepsTheBytesWithAPlaceableHeader)
{
    const std::string placeable = SampleWmf(true);
    // A file that already has the placeable header saves byte for byte as it was loaded.
    EXPECT_EQ(Load(placeable).SavedBytes(), placeable);
    // A file without the header gets one, and reads back the same.
    const std::string made = Load(SampleWmf(false)).SavedBytes();
    // The header put in front is 22 bytes long, so cutting those bytes off must give back the bare
    // file exactly. Reloading then reads the width from the new header.
    EXPECT_EQ(made.substr(22), SampleWmf(false));
    EXPECT_EQ(Load(made).Width(), 100);
    const std::string emf = SampleEmf();
    EXPECT_EQ(Load(emf).SavedBytes(), emf);
    // Saving leaves the stream's position at its end, so it is rewound before the same stream is
    // read back.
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
    // Each entry must fail at load with EInvalidGraphic: empty input, plain text, 17 zero bytes, a
    // bare WMF cut to its first 10 bytes, and an EMF whose header claims more than the file holds.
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
            // Probes are given in 100 by 80 units and multiplied by the scale. The mask drops the
            // top byte so that only the colour is compared.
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

// Colours as the bitmap reads them (0x00BBGGRR).
constexpr uint32_t Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00, Yellow = 0x00FFFF, Magenta = 0xFF00FF,
                   Cyan = 0xFFFF00, Black = 0, White = 0xFFFFFF;

TEST(MetafileTest, PlayerMapsWindowsViewportsAndWorldTransforms)
{
    struct Probe {
        int X, Y;
        uint32_t Color;
        const char* What;
    };
    struct Case {
        const char* Name;
        std::string Bytes;
        std::vector<Probe> Probes;
    } const cases[] = {
        {"wmf mapping", MappingWmf(),
         {{20, 20, Red, "window with a cancelling viewport"},
          {40, 60, Blue, "moved by the viewport origin"},
          {20, 60, White, "not at the unmoved place"},
          {90, 20, Green, "window extent scaled"},
          {80, 48, Yellow, "pie, upper right quarter"},
          {68, 62, White, "pie, lower left quarter"},
          {68, 48, White, "pie, upper left quarter"},
          {50, 76, Magenta, "round rectangle"},
          {5, 72, White, "round rectangle's cut corner"},
          {85, 35, Cyan, "PatBlt with the brush"}}},
        {"emf transforms", TransformEmf(),
         {{20, 20, Red, "scaled by the world transform"},
          {55, 20, Blue, "turned a quarter"},
          {70, 15, White, "not where the unturned rectangle would be"},
          {32, 48, Green, "pie, upper right quarter"},
          {18, 62, White, "pie, lower left quarter"},
          {70, 55, Magenta, "round rectangle"},
          {51, 41, White, "round rectangle's cut corner"},
          {50, 75, Black, "PolylineTo from the current position"},
          {85, 35, Yellow, "BitBlt pattern copy"},
          {3, 3, Green, "SetDIBitsToDevice"}}},
    };
    // Every probe is checked at scale 1 and at scale 2. The message names the probe and its
    // unscaled point, so a failure shows which mapping went wrong.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto m = LoadPtr(c.Bytes);
        for (int scale : {1, 2}) {
            SCOPED_TRACE(scale);
            auto b = Render(*m, 100 * scale, 80 * scale);
            for (const Probe& p : c.Probes)
                EXPECT_EQ(ColorToRGB(b->Pixel(p.X * scale, p.Y * scale)) & 0xFFFFFF, p.Color)
                    << p.What << " at " << p.X << "," << p.Y;
        }
    }
}

TEST(MetafileTest, PatternBrushesFill)
{
    // Patterns keep their device pixels, so the picture is drawn at its own size only.
    const auto b = Render(*LoadPtr(PatternWmf()), 100, 80);
    const struct {
        int X, Y;
        uint32_t Color;
    } probes[] = {{20, 1, Blue}, {20, 5, Red}, {20, 9, Blue}, {20, 13, Red}, {70, 20, Green},
                  {20, 49, Cyan}, {20, 53, Yellow}, {45, 20, White}};
    // Points 4 pixels apart down x 20 alternate between blue and red, so the pattern must repeat
    // at device pixels rather than be blended. 45,20 must stay white.
    for (const auto& p : probes)
        EXPECT_EQ(ColorToRGB(b->Pixel(p.X, p.Y)) & 0xFFFFFF, p.Color) << p.X << "," << p.Y;
}

TEST(MetafileTest, PolyPolygonFillModes)
{
    // Only 30,30 depends on the fill mode: with winding false it stays white as a hole, and with
    // winding it is filled. 15,30 is filled and 60,30 is empty either way.
    for (bool winding : {false, true}) {
        SCOPED_TRACE(winding);
        const auto b = Render(*LoadPtr(HolesWmf(winding)), 100, 80);
        EXPECT_EQ(ColorToRGB(b->Pixel(15, 30)) & 0xFFFFFF, Blue);
        EXPECT_EQ(ColorToRGB(b->Pixel(30, 30)) & 0xFFFFFF, winding ? Blue : White);
        EXPECT_EQ(ColorToRGB(b->Pixel(60, 30)) & 0xFFFFFF, White);
    }
}

// The ink's bounding box of a played metafile on white.
TRect InkBox(const TBitmap& B)
{
    // The box starts inverted, with left and top at the far edges and right and bottom at -1, so
    // the first ink pixel sets all four sides. An all-white bitmap comes back with right below
    // left. Right and bottom are one past the last ink pixel.
    TRect r{B.Width(), B.Height(), -1, -1};
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            if ((ColorToRGB(B.Pixel(x, y)) & 0xFFFFFF) != 0xFFFFFF) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r;
}

TEST(MetafileTest, FontEscapementTurnsText)
{
    // "HHHHHH" in a 20-unit font on the baseline at 40,90, transparent, along the escapement.
    const auto text = [](int Escapement) {
        // Escapement is in tenths of a degree, so text(900) asks for a quarter turn and text(0)
        // for flat text.
        std::string font = WmfRecord(0x02FB, {-20, 0, Escapement, Escapement, 400, 0, 0, 0, 0});
        std::string rec = font + WmfRecord(0x012D, {0}) + WmfRecord(0x0102, {1}) + WmfRecord(0x012E, {24});
        rec += WmfRecord(0x0521, {6}, std::string("HHHHHH\x5A\x00\x28\x00", 10));  // y 90, x 40 after the string
        return WmfFile(rec, true, 100, 100);
    };
    const TRect flat = InkBox(*Render(*LoadPtr(text(0)), 100, 100));
    const TRect upright = InkBox(*Render(*LoadPtr(text(900)), 100, 100));
    // Six letters laid along the baseline make a strip more than twice as long as it is high,
    // whichever way it runs.
    EXPECT_GT(flat.Width(), flat.Height() * 2);
    EXPECT_GT(upright.Height(), upright.Width() * 2);
    // Counter-clockwise: the text rises from its start, its letters left of the baseline.
    EXPECT_LE(upright.Bottom, 92);
    // The bounds allow 2 pixels past the start point 40,90. The left bound of 15 keeps the turned
    // letters within 25 units of the baseline.
    EXPECT_LE(upright.Right, 42);
    EXPECT_GE(upright.Left, 15);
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
        // Unlike in BadBytesAreRefused, loading must not throw here. Only playback stops at the
        // bad record, so the 20 by 20 target stays white.
        m.LoadFromBytes(b);
        auto bmp = Render(m, 20, 20);
        EXPECT_EQ(ColorToRGB(bmp->Pixel(10, 10)) & 0xFFFFFF, 0xFFFFFFu);
    }
}

} // namespace
