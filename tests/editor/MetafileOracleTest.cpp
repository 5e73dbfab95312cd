// Metafile pictures in RTF against LibreOffice: the same file drawn by LibreOffice (through PDF) and by our player.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/convert/EasyRtfExport.h"
#include "editor/convert/EasyRtfImport.h"
#include "platform/Graphics.h"
#include "tests/platform/MetafileSamples.h"
#include "tests/platform/ProgramRun.h"

namespace pendrel {
namespace {


bool Have(const std::string& Program) { return RunProgram({"sh", "-c", "command -v " + Program}); }

std::string ReadAll(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Our RTF of one paragraph holding the picture at its own size.
std::string RtfWithPicture(const TMetafile& M)
{
    TMemoryStream s;
    TFont font;
    TEasyRtfExporter e(s, font);
    TCustomEasyEditorObject object;
    object.SetGraphic(const_cast<TMetafile*>(&M));
    object.SetWidth(M.Width());
    object.SetHeight(M.Height());
    e.WriteParagraph(nullptr, false);
    e.WriteText("", nullptr, &object);
    e.Finish();
    return s.DataString();
}

// The first metafile our reader finds in the RTF.
std::unique_ptr<TMetafile> PictureOf(const std::string& Rtf)
{
    std::unique_ptr<TMetafile> read;
    TEasyRtfImporter importer;
    importer.AddTextSink = [&](const std::string&, TCustomEasyEditorAttributes*, TCustomEasyEditorObject* O,
                               TCustomEasyParagraph*) {
        if (const auto* m = O ? dynamic_cast<const TMetafile*>(O->Graphic()) : nullptr) {
            read = std::make_unique<TMetafile>();
            read->Assign(m);
        }
    };
    TMemoryStream in;
    in.WriteString(Rtf);
    in.SetPosition(0);
    importer.Import(in);
    return read;
}

uint32_t Rgb(const TBitmap& B, int X, int Y) { return static_cast<uint32_t>(ColorToRGB(B.Pixel(X, Y))) & 0xFFFFFF; }

bool Near(uint32_t A, uint32_t B)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((A >> shift) & 0xFF) - static_cast<int>((B >> shift) & 0xFF)) > 40)
            return false;
    return true;
}

// Every fixture has the red square 10,10-30,30 (picture units); LibreOffice's page is searched for its top left.
bool FindRedSquare(const TBitmap& Page, int& X, int& Y)
{
    for (int y = 0; y < Page.Height(); ++y)
        for (int x = 0; x < Page.Width(); ++x)
            if (Near(Rgb(Page, x, y), 0x0000FF) && x + 4 < Page.Width() && y + 4 < Page.Height() &&
                Near(Rgb(Page, x + 4, y + 4), 0x0000FF)) {
                X = x;
                Y = y;
                return true;
            }
    return false;
}

// The picture files drawn by LibreOffice and by our player agree at the probes. LibreOffice renders the page at
// 192 per inch, so the 100x80 picture covers 200x160 pixels, and ours is drawn at that size.
// Where the two knowingly differ the probes stay out: LibreOffice ignores a WMF's viewport origin moves, takes an
// EMF round rectangle's corner size as its radius, and leaves out EMF SetDIBitsToDevice.
TEST(ConverterMetafileOracle, LibreOfficeDrawsOurRtfMetafilesAlike)
{
    if (!Have("soffice") || !Have("pdftoppm"))
        GTEST_SKIP() << "LibreOffice (libreoffice-writer-nogui) or pdftoppm (poppler-utils) not installed";
    struct Probe {
        int X, Y;
        uint32_t Color;  // 0x00BBGGRR
    };
    struct Case {
        const char* Name;
        std::string Bytes;
        std::vector<Probe> Probes;
    };
    const uint32_t red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00, yellow = 0x00FFFF, magenta = 0xFF00FF,
                   cyan = 0xFFFF00, white = 0xFFFFFF;
    const std::vector<Case> cases = {
        {"sample-wmf", metafiletest::SampleWmf(true),
         {{20, 20, red}, {50, 20, blue}, {41, 11, white}, {72, 12, green}, {76, 16, green}, {90, 60, white}}},
        {"sample-emf", metafiletest::SampleEmf(),
         {{20, 20, red}, {50, 20, blue}, {41, 11, white}, {72, 12, green}, {76, 16, green}, {90, 60, white}}},
        {"mapping-wmf", metafiletest::MappingWmf(),
         {{20, 20, red}, {80, 48, yellow}, {68, 62, white}, {68, 48, white}, {50, 76, magenta}, {85, 35, cyan}}},
        {"transform-emf", metafiletest::TransformEmf(),
         {{20, 20, red}, {55, 20, blue}, {70, 15, white}, {45, 20, white}, {32, 48, green}, {18, 62, white},
          {70, 55, magenta}, {85, 35, yellow}}},
    };
    const std::string dir =
        std::filesystem::temp_directory_path().string() + "/pendrel-mf-oracle-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::vector<std::string> convert = {"soffice", "-env:UserInstallation=file://" + dir + "/profile", "--headless",
                                        "--convert-to", "pdf", "--outdir", dir};
    std::vector<std::unique_ptr<TMetafile>> ours;
    for (const Case& c : cases) {
        TMetafile m;
        m.LoadFromBytes(c.Bytes);
        const std::string rtf = RtfWithPicture(m);
        std::ofstream(dir + "/" + c.Name + ".rtf", std::ios::binary) << rtf;
        convert.push_back(dir + "/" + c.Name + ".rtf");
        ours.push_back(PictureOf(rtf));
    }
    ASSERT_TRUE(RunProgram(convert));  // one LibreOffice run for every file
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Name);
        ASSERT_NE(ours[i], nullptr) << "our reader lost the picture";
        const std::string base = dir + "/" + c.Name;
        ASSERT_TRUE(RunProgram({"pdftoppm", "-r", "192", "-png", "-singlefile", base + ".pdf", base}));
        TBitmap page;
        DecodePicture(ReadAll(base + ".png"), page);
        int x0 = 0, y0 = 0;
        ASSERT_TRUE(FindRedSquare(page, x0, y0)) << "no red square on LibreOffice's page";
        x0 -= 20;
        y0 -= 20;
        TBitmap mine(200, 160);
        mine.Canvas().Brush().SetColor(clWhite);
        mine.Canvas().FillRect({0, 0, 200, 160});
        ours[i]->Draw(mine.Canvas(), {0, 0, 200, 160});
        // PENDREL_ORACLE_KEEP=<folder> keeps both pictures for a look.
        if (const char* keep = std::getenv("PENDREL_ORACLE_KEEP")) {
            mine.SaveToFile(std::string(keep) + "/" + c.Name + "-ours.bmp");
            TBitmap theirs(200, 160);
            theirs.Canvas().CopyRect({0, 0, 200, 160}, page, {x0, y0, x0 + 200, y0 + 160});
            theirs.SaveToFile(std::string(keep) + "/" + c.Name + "-lo.bmp");
        }
        for (const Probe& p : c.Probes) {
            const int x = p.X * 2 + 1, y = p.Y * 2 + 1;
            ASSERT_LT(x0 + x, page.Width());
            ASSERT_LT(y0 + y, page.Height());
            const uint32_t lo = Rgb(page, x0 + x, y0 + y), we = Rgb(mine, x, y);
            EXPECT_TRUE(Near(lo, p.Color)) << "LibreOffice at " << p.X << "," << p.Y << ": " << std::hex << lo;
            EXPECT_TRUE(Near(we, p.Color)) << "ours at " << p.X << "," << p.Y << ": " << std::hex << we;
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace pendrel
