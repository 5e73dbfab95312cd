// Tests of embedded objects and their graphics: class lookup, BMP and ICO reading, cached and inverted painting, insertion.
#include "editor/rich/EasyRichEdit.h"
#include "editor/rich/EasyRichObjects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/platform/MetafileSamples.h"

using namespace pendrel;
namespace fs = std::filesystem;

namespace {

// Runs the shell's command -v with all output discarded, so the result is true only when the shell
// exits with 0 because the named program was found. The ImageMagick checks below are skipped on
// false rather than failed.
bool HaveTool(const char* Name) { return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0; }

// Writes the low Bytes bytes of V least significant first, as ICO and BMP headers store them:
// Le(0x0102, 2) gives the bytes 0x02, 0x01. Bits above 8 * Bytes are dropped.
std::string Le(uint32_t V, int Bytes)
{
    std::string s;
    for (int i = 0; i < Bytes; ++i)
        s.push_back(static_cast<char>((V >> (8 * i)) & 0xFF));
    return s;
}

// An ICO file with one 32-bit image per side, each filled with Color (0x00RRGGBB).
std::string MakeIcon(const std::vector<int>& Sides, uint32_t Color)
{
    // The 6-byte icon header holds a reserved 0, the type 1 for an icon, and the number of images
    // that follow.
    std::string head = Le(0, 2) + Le(1, 2) + Le(static_cast<uint32_t>(Sides.size()), 2);
    std::vector<std::string> images;
    for (int n : Sides) {
        // A 40-byte info header per image. The height is 2 * n because an ICO image counts its
        // colour rows and its AND mask rows together. The image has 32 bits per pixel, no
        // compression, and the remaining fields are zero.
        std::string img = Le(40, 4) + Le(n, 4) + Le(2 * n, 4) + Le(1, 2) + Le(32, 2) + Le(0, 4) + Le(0, 4) + Le(0, 4) +
                          Le(0, 4) + Le(0, 4) + Le(0, 4);
        // Each pixel gets an alpha of 0xFF so it is opaque. Written little-endian, 0x00RRGGBB
        // becomes the bytes B, G, R, A.
        for (int i = 0; i < n * n; ++i)
            img += Le(0xFF000000u | Color, 4);
        // Mask rows hold one bit per pixel, padded to whole 32-bit words: n = 16 gives (16 + 31) /
        // 32 * 4 = 4 bytes, n = 48 gives 8. An all-zero mask hides no pixel.
        const int maskRow = ((n + 31) / 32) * 4;
        img += std::string(static_cast<size_t>(maskRow * n), '\0');
        images.push_back(img);
    }
    // The first image follows the 6-byte header and one 16-byte directory entry per image, so two
    // images put it at byte 38.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * Sides.size());
    std::string dir;
    for (size_t i = 0; i < Sides.size(); ++i) {
        const int n = Sides[i];
        // A width or height byte of 0 stands for 256, which one byte cannot hold. Le(0, 2) covers
        // the colour count and reserved bytes; then come planes 1, 32 bits, the image's byte size
        // and its offset.
        dir += std::string(1, static_cast<char>(n == 256 ? 0 : n)) + std::string(1, static_cast<char>(n == 256 ? 0 : n)) +
               Le(0, 2) + Le(1, 2) + Le(32, 2) + Le(static_cast<uint32_t>(images[i].size()), 4) + Le(offset, 4);
        // Each offset moves past the previous image, so images lie back to back in directory
        // order.
        offset += static_cast<uint32_t>(images[i].size());
    }
    std::string out = head + dir;
    for (const auto& i : images)
        out += i;
    return out;
}

// The stream is rewound after saving so that ReadRest returns every byte written.
std::string SaveBmp(const TBitmap& B)
{
    TMemoryStream m;
    B.SaveToStream(m);
    m.SetPosition(0);
    return m.ReadRest();
}

fs::path TempDir()
{
    // The process id in the name keeps parallel test processes apart. create_directories does
    // nothing when the directory already exists.
    fs::path d = fs::temp_directory_path() / ("pendrel_rich_objects_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

} // namespace

TEST(RichObjects, ClassesByExtension)
{
    struct Case {
        const char* ext;
        const char* cls;
    };
    // The extension is matched without regard to case (".BMP", ".Ico", ".EMF"), but in full, so
    // ".bmpx" finds nothing; an unknown or empty extension gives null.
    const Case cases[] = {{".bmp", "TEasyBitmapObject"}, {".BMP", "TEasyBitmapObject"}, {".Ico", "TEasyIconObject"},
                          {".wmf", "TEasyMetaFileObject"}, {".EMF", "TEasyMetaFileObject"},
                          {".xyz", nullptr},         {"", nullptr},                  {".bmpx", nullptr}};
    for (const auto& c : cases) {
        const TEasyObjectClass* k = FindObjectClass(c.ext);
        if (!c.cls)
            EXPECT_EQ(k, nullptr) << c.ext;
        else {
            ASSERT_NE(k, nullptr) << c.ext;
            EXPECT_EQ(k->Name, c.cls);
        }
    }
    // path::extension keeps the dot, so "PIC.BMP" yields ".BMP", which the lookup accepts.
    EXPECT_EQ(FindObjectClass(fs::path("PIC.BMP").extension().string())->Name, "TEasyBitmapObject");
}

TEST(RichObjects, BmpWritingAndReading)
{
    TBitmap b(5, 3);  // 15 bytes a row, padded to 16
    // Red is x * 40 and green is (y * 80) << 8, since << binds tighter than |. Blue is held at
    // 0x30. Every pixel differs, so a shifted or swapped row would show up.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            b.SetPixel(x, y, static_cast<TColor>((x * 40) | (y * 80) << 8 | 0x300000));
    const std::string bytes = SaveBmp(b);
    // A 14-byte file header plus a 40-byte info header make 54 bytes, then 3 rows of 16 bytes: 102
    // in all.
    ASSERT_EQ(bytes.size(), 54u + 16 * 3);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // The info header starts right after the 14-byte file header; its bit count field lies 14
    // bytes further, at 28.
    EXPECT_EQ(static_cast<uint8_t>(bytes[14]), 40);  // info header size
    EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24);  // bits per pixel
    TBitmap back;
    TMemoryStream m;
    m.WriteString(bytes);
    m.SetPosition(0);
    back.LoadFromStream(m);
    ASSERT_EQ(back.Width(), 5);
    ASSERT_EQ(back.Height(), 3);
    // An exact match on every pixel shows the row padding is skipped when the bitmap is loaded
    // again.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(back.Pixel(x, y), b.Pixel(x, y)) << x << "," << y;

    // The skip comes after the round trip, so those checks still run when ImageMagick is missing.
    if (!HaveTool("identify")) {
        GTEST_SKIP() << "ImageMagick identify not installed; the outside check of the BMP is skipped";
    }
    const fs::path f = TempDir() / "out.bmp";
    b.SaveToFile(f.string());
    // identify prints format, width and height; the quotes keep a temp path with blanks as one
    // argument.
    FILE* p = popen(("identify -format '%m %w %h' '" + f.string() + "'").c_str(), "r");
    char buf[128] = {};
    ASSERT_NE(p, nullptr);
    const size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    EXPECT_EQ(std::string(buf, n), "BMP3 5 3");  // the 40-byte info header
    fs::remove_all(f.parent_path());
}

TEST(RichObjects, IconsTakeTheLargestImage)
{
    TIcon icon;
    TMemoryStream m;
    // The icon holds a 16 and a 32 image, both red as 0x00RRGGBB; the loader is expected to show
    // the larger one.
    m.WriteString(MakeIcon({16, 32}, 0x00FF0000));
    m.SetPosition(0);
    icon.LoadFromStream(m);
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_EQ(icon.Height(), 32);
    EXPECT_EQ(icon.Image().Pixel(5, 5), TColor(0x0000FF));  // red as 0x00BBGGRR
    // Saved as it was read.
    TMemoryStream out;
    // The input holds both images, so an equal size means the 16 image is written back too.
    icon.SaveToStream(out);
    EXPECT_EQ(out.Size(), m.Size());

    if (!HaveTool("convert")) {
        GTEST_SKIP() << "ImageMagick convert not installed; icons made by it are not checked";
    }
    const fs::path dir = TempDir();
    TBitmap b(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            b.SetPixel(x, y, 0x00FF00);
    b.SaveToFile((dir / "g.png").string());
    // auto-resize makes convert write 16, 32 and 48 images into one icon; the loaded width of 48
    // shows the largest was taken.
    const std::string cmd = "convert '" + (dir / "g.png").string() + "' -define icon:auto-resize=16,32,48 '" +
                            (dir / "g.ico").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    TIcon made;
    made.LoadFromFile((dir / "g.ico").string());
    EXPECT_EQ(made.Width(), 48);
    EXPECT_EQ(made.Image().Pixel(24, 24), TColor(0x00FF00));
    fs::remove_all(dir);
}

TEST(RichObjects, MalformedIconsAreRefused)
{
    // Fields of the single directory entry start at byte 6: its byte size at 6 + 8, its offset at
    // 6 + 12. The image starts at 6 + 16, and its width field is 4 bytes into the info header.
    const std::string good = MakeIcon({16}, 0x00FF00);
    std::string badOffset = good;
    // This offset points far past the end of the data.
    badOffset.replace(6 + 12, 4, Le(100000, 4));
    std::string badSize = good;
    // A byte size near 2^31 that the data cannot hold.
    badSize.replace(6 + 8, 4, Le(0x7FFFFFF0, 4));
    std::string wide = good;
    // An image width of 70000 in the info header.
    wide.replace(6 + 16 + 4, 4, Le(70000, 4));
    // The 6-byte case has type 2 (a cursor in the ICO format) and a count of 1 with no directory.
    // The 20-byte prefix ends inside the directory entry, which would end at byte 22.
    const std::string cases[] = {"", "\0\0\1\0", std::string("\0\0\2\0\1\0", 6), good.substr(0, 20), badOffset, badSize, wide};
    for (const auto& c : cases) {
        TIcon icon;
        TMemoryStream m;
        m.WriteString(c);
        m.SetPosition(0);
        // Printing the case's size tells which input failed to throw.
        EXPECT_THROW(icon.LoadFromStream(m), EInvalidGraphic) << c.size();
    }
}

TEST(RichObjects, IconBitmapCacheRebuiltOnlyOnSizeChange)
{
    TEasyIconObject obj;
    // Each call replaces the picture of the same object, so the cache counter covers every reload.
    auto load = [&](int Side) {
        TMemoryStream m;
        m.WriteString(MakeIcon({Side}, 0x0000FF));
        m.SetPosition(0);
        obj.Picture().LoadFromStream(m);
    };
    load(16);
    TBitmap canvas(64, 64);
    // Three paints of an unchanged 16 image build the cached bitmap once; BitmapBuilds counts each
    // build.
    for (int i = 0; i < 3; ++i)
        obj.Paint(canvas.Canvas(), {0, 0, 20, 20}, clRed, clWhite, false, false, {0, 0});
    EXPECT_EQ(obj.BitmapBuilds, 1);
    EXPECT_EQ(canvas.Pixel(3, 3), TColor(0xFF0000));  // blue
    // A new picture of the same size keeps the cached bitmap: the count stays at 1.
    load(16);
    obj.Paint(canvas.Canvas(), {0, 0, 20, 20}, clRed, clWhite, false, false, {0, 0});
    EXPECT_EQ(obj.BitmapBuilds, 1);
    // A change of size to 32 forces a second build.
    load(32);
    obj.Paint(canvas.Canvas(), {0, 0, 40, 40}, clRed, clWhite, false, false, {0, 0});
    EXPECT_EQ(obj.BitmapBuilds, 2);
}

TEST(RichObjects, PaintingPlainSelectedAndStretched)
{
    TEasyBitmapObject obj;
    // The picture of a bitmap object is a TBitmap; a dynamic_cast to a reference throws
    // std::bad_cast if it is not.
    auto& bmp = dynamic_cast<TBitmap&>(obj.Picture());
    bmp.SetSize(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            bmp.SetPixel(x, y, 0x0000FF);  // red
    TBitmap canvas(40, 40);
    const TRect rect{0, 0, 30, 30};
    // The offset {2, 2} puts the 10x10 picture at 2 to 12, so (5, 5) lies on it and (20, 20) lies
    // only in the rectangle. The second colour fills that rest; the first is the selection colour,
    // as the selected paint shows.
    obj.Paint(canvas.Canvas(), rect, 0x00FF00, 0xFFFFFF, false, false, {2, 2});
    EXPECT_EQ(canvas.Pixel(5, 5), TColor(0x0000FF));
    EXPECT_EQ(canvas.Pixel(20, 20), TColor(0xFFFFFF));  // the rest of the rectangle in Color
    // Selected: inverted picture, the rest in the selection colour.
    obj.Paint(canvas.Canvas(), rect, 0x00FF00, 0xFFFFFF, false, true, {2, 2});
    // Inverting complements each channel: 0xFFFFFF ^ 0x0000FF = 0xFFFF00.
    EXPECT_EQ(canvas.Pixel(5, 5), TColor(0xFFFF00));
    EXPECT_EQ(canvas.Pixel(20, 20), TColor(0x00FF00));
    // Stretched to Width x Height.
    obj.SetWidth(25);
    // Stretched to 25x25 from (2, 2), the picture now reaches 27 and covers (20, 20).
    obj.SetHeight(25);
    obj.SetStretch(true);
    obj.Paint(canvas.Canvas(), rect, 0x00FF00, 0xFFFFFF, false, false, {2, 2});
    EXPECT_EQ(canvas.Pixel(20, 20), TColor(0x0000FF));
    // An empty object is a filled box.
    TEasyEmptyGraphicObject empty;
    // The empty object fills its whole box with the second colour, 0x123456.
    empty.Paint(canvas.Canvas(), {0, 0, 8, 8}, 0x00FF00, 0x123456, false, false, {0, 0});
    EXPECT_EQ(canvas.Pixel(4, 4), TColor(0x123456));
}

TEST(RichObjects, InsertingPictures)
{
    const fs::path dir = TempDir();
    TBitmap b(8, 6);
    b.SaveToFile((dir / "PIC.BMP").string());
    {
        // The files are written in a block so each ofstream is closed, and its data flushed,
        // before the editor reads them. The bad file starts like a BMP but holds no valid picture.
        std::ofstream(dir / "bad.bmp") << "BMnot a picture at all, not at all";
        std::ofstream(dir / "note.xyz") << "whatever";
    }
    TEasyRichEdit edit;
    TStringList lines;
    lines.Add("ab");
    edit.SetLines(lines);
    edit.SetCaretPos({1, 0});
    auto* pic = edit.InsertImageFromFile((dir / "PIC.BMP").string());
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->ClassName(), "TEasyBitmapObject");
    EXPECT_EQ(pic->Width(), 8);
    EXPECT_EQ(pic->Height(), 6);
    EXPECT_FALSE(pic->Stretch());
    EXPECT_EQ(pic->Name(), "PIC.BMP");
    // An object sits in the text as one \x01 character. The literal is split in two because a hex
    // escape takes every following hex digit, and "\x01b" would be read as one character.
    EXPECT_EQ(edit.RichSource().GetRawText(0), "a\x01" "b");
    EXPECT_EQ(edit.RichSource().GetObjectAt(1, 0), pic);

    // An unknown extension gives an empty picture, drawn as a box.
    auto* box = edit.InsertImageFromFile((dir / "note.xyz").string());
    // An unknown extension still inserts an object rather than returning null.
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ClassName(), "TEasyEmptyGraphicObject");
    // Unlike the inserted bitmap, the empty picture is stretched.
    EXPECT_TRUE(box->Stretch());

    // An unreadable picture raises and inserts nothing.
    const std::string before = edit.RichSource().GetRawText(0);
    // The throw leaves the text as it was: no character is added before the picture fails to load.
    EXPECT_THROW(edit.InsertImageFromFile((dir / "bad.bmp").string()), EInvalidGraphic);
    EXPECT_EQ(edit.RichSource().GetRawText(0), before);

    // A graphic is copied; a given size stretches it, clamped to the largest side.
    auto* copy = edit.InsertObject({}, &b, "copy", false, 100000, 4);
    ASSERT_NE(copy, nullptr);
    // A size of 100000 is clamped to MaxPictureSide while the 4 is kept; giving a size turns
    // stretching on.
    EXPECT_EQ(copy->Width(), 4);
    EXPECT_EQ(copy->Height(), MaxPictureSide);
    EXPECT_TRUE(copy->Stretch());
    // The object holds its own graphic, not the caller's bitmap.
    EXPECT_NE(copy->GetGraphic(), &b);
    // Undo removes the object characters again.
    while (edit.RichSource().CanUndo())
        edit.RichSource().Undo();
    // Undoing every recorded step returns the line to "ab", so the three object characters are
    // gone.
    EXPECT_EQ(edit.RichSource().GetRawText(0), "ab");
    fs::remove_all(dir);
}

TEST(RichObjects, MetafilePicturesInsertAndPaint)
{
    const fs::path dir = TempDir();
    // Binary mode writes the sample bytes without any newline translation.
    std::ofstream(dir / "shapes.wmf", std::ios::binary) << metafiletest::SampleWmf(true);
    std::ofstream(dir / "shapes.emf", std::ios::binary) << metafiletest::SampleEmf();
    for (const char* name : {"shapes.wmf", "shapes.emf"}) {
        SCOPED_TRACE(name);
        TEasyRichEdit edit;
        auto* pic = edit.InsertImageFromFile((dir / name).string());
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->ClassName(), "TEasyMetaFileObject");
        EXPECT_EQ(pic->Width(), 100);
        EXPECT_EQ(pic->Height(), 80);
        TBitmap target(120, 100);
        // The offset {10, 10} shifts the drawing, so each probed pixel lies 10 pixels right of and
        // below its place in the picture. ColorToRGB and the 0xFFFFFF mask compare only the red,
        // green and blue bytes.
        pic->Paint(target.Canvas(), {0, 0, 120, 100}, clBlack, clWhite, false, false, {10, 10});
        EXPECT_EQ(ColorToRGB(target.Pixel(25, 25)) & 0xFFFFFF, 0x0000FF);  // red rectangle
        EXPECT_EQ(ColorToRGB(target.Pixel(60, 30)) & 0xFFFFFF, 0xFF0000);  // blue ellipse
        EXPECT_EQ(ColorToRGB(target.Pixel(84, 24)) & 0xFFFFFF, 0x00FF00);  // the bitmap patch
        // A graphic copied from another object keeps its class.
        auto* copy = edit.InsertGraphic(*pic->GetGraphic(), "copy");
        // Copying the graphic of a metafile object yields another metafile object, not a bitmap.
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->ClassName(), "TEasyMetaFileObject");
    }
    fs::remove_all(dir);
}
