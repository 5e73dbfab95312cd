// Pictures: BMP, PNG and JPEG by signature, checked against outside decoders, and hostile files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Classes.h"
#include "platform/Graphics.h"

using namespace pendrel;
namespace fs = std::filesystem;

namespace {

// command -v succeeds only when the tool is on the PATH, and std::system then returns 0, so any
// nonzero result counts as missing.
bool HaveTool(const char* Name)
{
    const std::string cmd = std::string("command -v ") + Name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

fs::path TempDir()
{
    // The folder sits under the build tree given by PENDREL_BINARY_DIR. create_directories does
    // nothing if it already exists, and files from earlier runs are overwritten.
    fs::path d = fs::path(PENDREL_BINARY_DIR) / "test-output" / "pictures";
    fs::create_directories(d);
    return d;
}

std::string ReadAll(const fs::path& P)
{
    std::ifstream f(P, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Reads a binary PPM (P6) as written by ImageMagick or djpeg.
bool ReadPpm(const fs::path& P, int& W, int& H, std::string& Rgb)
{
    std::ifstream f(P, std::ios::binary);
    std::string magic;
    int maxv = 0;
    // Only P6 with a maximum of 255, one byte per sample, is accepted. A comment line in the
    // header would make the number reads fail and return false.
    if (!(f >> magic >> W >> H >> maxv) || magic != "P6" || maxv != 255)
        return false;
    // Skips the single whitespace byte after the maximum value; the pixel data starts right after
    // it.
    f.get();
    // W and H size the buffer with no further checks, at three bytes per pixel, row by row.
    Rgb.assign(static_cast<size_t>(W) * H * 3, '\0');
    return static_cast<bool>(f.read(Rgb.data(), static_cast<std::streamsize>(Rgb.size())));
}

// Every pixel of the picture equals the oracle's (alpha pictures are compared over white... not used).
void ExpectSameAsPpm(const TPicture& Pic, const fs::path& Ppm, int Tolerance = 0)
{
    int w = 0, h = 0;
    std::string rgb;
    ASSERT_TRUE(ReadPpm(Ppm, w, h, rgb)) << Ppm;
    ASSERT_EQ(Pic.Width(), w);
    ASSERT_EQ(Pic.Height(), h);
    // Counts pixels where any channel is further than Tolerance from the oracle; with the default
    // of 0, every byte must match. The ASSERTs above return only from this helper, not from the
    // calling test.
    int bad = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TColor c = Pic.Bitmap().Pixel(x, y);
            const size_t i = (static_cast<size_t>(y) * w + x) * 3;
            const int dr = std::abs(GetRValue(c) - static_cast<uint8_t>(rgb[i]));
            const int dg = std::abs(GetGValue(c) - static_cast<uint8_t>(rgb[i + 1]));
            const int db = std::abs(GetBValue(c) - static_cast<uint8_t>(rgb[i + 2]));
            if (dr > Tolerance || dg > Tolerance || db > Tolerance)
                ++bad;
        }
    EXPECT_EQ(bad, 0) << Ppm;
}

// Output is thrown away; only the exit status from std::system is checked.
int Shell(const std::string& Cmd) { return std::system((Cmd + " >/dev/null 2>&1").c_str()); }

} // namespace

TEST(PictureOracle, BmpAndPngMatchImageMagick)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick (convert) is not installed";
    const fs::path d = TempDir();
    const std::string src = (d / "src.png").string();
    // A small picture with gradients and a few colours.
    ASSERT_EQ(Shell("convert -size 37x23 gradient:red-blue -fill yellow -draw 'rectangle 3,3 10,10' " + src), 0);
    struct Case {
        const char* Name;
        const char* Options;
    } cases[] = {
        {"b1.bmp", "-type bilevel BMP3:"},   {"b4.bmp", "-colors 16 -type palette BMP3:"},
        {"b8.bmp", "-colors 200 -type palette BMP3:"}, {"b24.bmp", "-type truecolor BMP3:"},
        {"b32.bmp", "-type truecoloralpha -alpha on BMP:"}, {"rle8.bmp", "-colors 200 -compress RLE BMP3:"},
        {"p8.png", "-colors 50 PNG8:"},      {"grey.png", "-colorspace gray -depth 8 PNG:"},
        {"inter.png", "-interlace PNG PNG24:"}, {"rgb.png", "PNG24:"},
    };
    for (const Case& c : cases) {
        const fs::path file = d / c.Name;
        const std::string opts = c.Options;
        // The last space splits the options into flags and the format prefix, which is glued to
        // the file name. "-colors 16 -type palette BMP3:" gives flags "-colors 16 -type palette"
        // and prefix "BMP3:", while "PNG24:" has no space and becomes the prefix alone.
        const size_t colon = opts.rfind(' ');
        const std::string prefix = colon == std::string::npos ? opts : opts.substr(colon + 1);
        const std::string flags = colon == std::string::npos ? "" : opts.substr(0, colon);
        ASSERT_EQ(Shell("convert " + src + " " + flags + " " + prefix + file.string()), 0) << c.Name;
        const fs::path ppm = d / (std::string(c.Name) + ".ppm");
        // The oracle is ImageMagick's own decoding of the file just written, flattened to 8-bit
        // RGB with alpha dropped.
        ASSERT_EQ(Shell("convert " + file.string() + " -alpha off -depth 8 -type TrueColor PPM:" + ppm.string()), 0) << c.Name;
        TPicture pic;
        ASSERT_NO_THROW(pic.LoadFromFile(file.string())) << c.Name;
        ExpectSameAsPpm(pic, ppm);
    }
    // Top-down BMP: a negative height, written by hand from the 24-bit one.
    std::string bytes = ReadAll(d / "b24.bmp");
    TPicture bottomUp;
    bottomUp.LoadFromBytes(bytes);
    int32_t h;
    // In the BMP header, offset 22 holds the height and bytes 10 and 11 give the pixel data
    // offset. The loops below take the height read here as positive, that is, as a bottom-up file.
    std::memcpy(&h, bytes.data() + 22, 4);
    const uint32_t offset = static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8;
    // Each row is padded to a multiple of 4 bytes: 37 pixels times 3 is 111, rounded up to 112.
    const int w = 37, stride = (w * 3 + 3) / 4 * 4;
    std::string flipped = bytes;
    // Row y of the copy takes row h-1-y of the original. Negating the height then marks the rows
    // as running top to bottom, so both files must decode to the same pixels.
    for (int y = 0; y < h; ++y)
        std::memcpy(flipped.data() + offset + static_cast<size_t>(y) * stride,
                    bytes.data() + offset + static_cast<size_t>(h - 1 - y) * stride, static_cast<size_t>(stride));
    const int32_t neg = -h;
    std::memcpy(flipped.data() + 22, &neg, 4);
    TPicture topDown;
    topDown.LoadFromBytes(flipped);
    ASSERT_EQ(topDown.Height(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(topDown.Bitmap().Pixel(x, y), bottomUp.Bitmap().Pixel(x, y));
}

TEST(PictureOracle, PngWithAlphaKeepsColours)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick (convert) is not installed";
    const fs::path d = TempDir();
    const fs::path file = d / "alpha.png";
    // Only columns 0 to 3 are half-transparent blue; 6,6 stays opaque red, so its colour must come
    // through unchanged.
    ASSERT_EQ(Shell("convert -size 8x8 xc:'rgba(255,0,0,1)' -fill 'rgba(0,0,255,0.5)' -draw 'rectangle 0,0 3,7' PNG32:" + file.string()), 0);
    TPicture pic;
    pic.LoadFromFile(file.string());
    EXPECT_EQ(pic.Format(), TPictureFormat::pfPng);
    EXPECT_EQ(pic.Bitmap().Pixel(6, 6), clRed);
}

TEST(PictureOracle, JpegMatchesDjpeg)
{
    if (!HaveTool("djpeg") || !HaveTool("convert"))
        GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) or ImageMagick is not installed";
    const fs::path d = TempDir();
    for (const char* opts : {"-quality 90", "-quality 50 -interlace JPEG", "-colorspace gray", "-sampling-factor 2x2"}) {
        const fs::path file = d / "pic.jpg";
        // The same two file names are rewritten on each pass.
        ASSERT_EQ(Shell(std::string("convert -size 41x29 gradient:green-white ") + opts + " " + file.string()), 0);
        const fs::path ppm = d / "pic.ppm";
        // djpeg's output is rewritten by convert into the same path as PPM, the only form ReadPpm
        // reads, for the grey pass too.
        ASSERT_EQ(Shell("djpeg -pnm -outfile " + ppm.string() + " " + file.string() + " && convert " + ppm.string() +
                      " PPM:" + ppm.string()),
                  0);
        TPicture pic;
        ASSERT_NO_THROW(pic.LoadFromFile(file.string())) << opts;
        EXPECT_EQ(pic.Format(), TPictureFormat::pfJpeg);
        // No tolerance: the decoder must match djpeg pixel for pixel.
        ExpectSameAsPpm(pic, ppm);
    }
}

TEST(PictureBadInput, ErrorsNameTheFormatAndKeepTheOldPicture)
{
    TPicture pic;
    TBitmap b(3, 2);
    pic.SetBitmap(b);
    // Counts change notifications; a refused load must fire none.
    int changes = 0;
    pic.OnChange = [&](TObject*) { ++changes; };
    struct Case {
        std::string Bytes;
        const char* Message;
    } cases[] = {
        {"hello world", "Unknown picture format"},
        {"", "Unknown picture format"},
        {std::string("BM\0\0", 4), "Not a valid BMP picture"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0\0\0\0\0", 33), "Not a valid PNG picture"},
        {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), "Not a valid JPEG picture"},
        // Sides beyond the cap, read from the headers.
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\0\0\0\0\0\x01\x08\x02\0\0\0\0\0\0\0", 33), "Not a valid PNG picture"},
        {std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\0\x50\0\0\0\x50\0\0\x01\0\x18\0", 30), "Not a valid BMP picture"},
        // A chunk whose length field claims far more than the data holds.
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x03\0\0\0\x03\x08\x06\0\0\0\x56\x28\xb5\xbf"
                     "\x6e\x67\x00\x25tEXtdate\0\0\0\0\0IEND\xae\x42\x60\x82", 57),
         "Not a valid PNG picture"},
    };
    // Each load must throw EInvalidGraphic with exactly the message given, and the 3 by 2 picture
    // must still be there afterwards.
    for (const Case& c : cases) {
        try {
            pic.LoadFromBytes(c.Bytes);
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
        EXPECT_EQ(pic.Width(), 3);
    }
    EXPECT_EQ(changes, 0);
}

TEST(PictureBadInput, TruncatedJpegIsAnError)
{
    // A valid JPEG made by our own writer-free route: a bitmap saved as PNG can't help, so use djpeg's counterpart.
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick (convert) is not installed";
    const fs::path file = TempDir() / "trunc.jpg";
    ASSERT_EQ(Shell("convert -size 64x64 plasma:fractal " + file.string()), 0);
    std::string bytes = ReadAll(file);
    TPicture pic;
    ASSERT_NO_THROW(pic.LoadFromBytes(bytes));
    // Half the file is cut off. The load must throw and leave the 64 by 64 picture from the full
    // load.
    EXPECT_THROW(pic.LoadFromBytes(bytes.substr(0, bytes.size() / 2)), EInvalidGraphic);
    EXPECT_EQ(pic.Width(), 64);
}

TEST(PictureTest, AssignAndClear)
{
    TPicture a, b;
    TBitmap bm(5, 4);
    bm.Canvas().Brush().SetColor(clRed);
    bm.Canvas().FillRect({0, 0, 5, 4});
    a.SetBitmap(bm);
    // Assign copies the bitmap, so clearing a afterwards leaves b with its pixels.
    b.Assign(&a);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Bitmap().Pixel(4, 3), clRed);
    EXPECT_EQ(b.Format(), TPictureFormat::pfBitmap);
    a.Clear();
    EXPECT_TRUE(a.Empty());
    EXPECT_FALSE(b.Empty());
    TFont f;
    // A font is not a picture, so Assign refuses it with EConvertError.
    EXPECT_THROW(b.Assign(&f), EConvertError);
}
