// Benchmarks of the RTF converters: a generated 20 MB document (pictures every 2,000 paragraphs) read into a
// recording sink and into a rich editor, written again, with pandoc and LibreOffice as peers.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/base/EasyUtils.h"
#include "editor/convert/EasyRtfExport.h"
#include "editor/convert/EasyRtfImport.h"
#include "editor/rich/EasyRichEdit.h"
#include "editor/rich/EasyRichObjects.h"
#include "platform/Classes.h"
#include "platform/EditorHost.h"
#include "platform/Graphics.h"

using namespace pendrel;

namespace {

// Paragraph count of the generated document; with a picture every 2,000 paragraphs this gives 125
// pictures, at p = 1999, 3999, … 249999.
constexpr int kParagraphs = 250000;

// The generated document: its RTF and the text a reader must find in it.
struct TRtfDocument {
    // Temporary file holding Rtf, named with the process id so that runs at the same time do not
    // share it; the destructor deletes it.
    std::string Path;
    std::string Rtf;
    // Expected plain text: paragraphs joined by "\n" with no newline at the end, and each picture
    // as one "\x01" byte placed before its paragraph's words.
    std::string Text;
    TRtfDocument();
    ~TRtfDocument() { std::remove(Path.c_str()); }
};

// Builds Rtf in memory with Text alongside, then writes Rtf to Path in binary mode so that the
// file and the string hold the same bytes.
TRtfDocument::TRtfDocument() : Path(GetTempDirectory() + "/pendrel-bench-" + std::to_string(::getpid()) + ".rtf")
{
    static const char* fonts[] = {"Arial", "Times New Roman", "Courier New"};
    static const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    static const char* align[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
    // 21 MiB (21 << 20 bytes) is reserved up front so that appending to the roughly 20 MB string
    // does not reallocate again and again.
    Rtf.reserve(21u << 20);
    Rtf += "{\\rtf1\\ansi {\\fonttbl\r\n";
    for (int f = 0; f < 3; ++f)
        Rtf += "{\\f" + std::to_string(f) + "\\fcharset0\\fnil " + fonts[f] + ";}";
    // Fonts 0 to 2 use charset 0; font 3 gets charset 2, and only the bullet markup refers to it.
    Rtf += "{\\f3\\fcharset2\\fnil Symbol;}}{\\colortbl\r\n";
    // Sixteen colour entries: index c gives red c*16, green 255 - c*16 and blue c*40 mod 256, e.g.
    // c = 7 gives 112, 143, 24.
    for (int c = 0; c < 16; ++c)
        Rtf += "\\red" + std::to_string(c * 16) + "\\green" + std::to_string(255 - c * 16) + "\\blue" +
               std::to_string((c * 40) % 256) + ";";
    Rtf += "}\r\n";
    // The picture's hex: a 40-byte info header, then 32 rows of 32 BGR pixels (96 bytes, no padding).
    std::string picture;
    {
        std::string dib;
        // Writes each value low byte first, in the little-endian order the header fields need.
        auto u32 = [&dib](uint32_t v) { for (int i = 0; i < 4; ++i) dib += static_cast<char>((v >> (8 * i)) & 0xFF); };
        auto u16 = [&dib](uint16_t v) { dib += static_cast<char>(v & 0xFF); dib += static_cast<char>(v >> 8); };
        // The header fields in order; the image size is 32 * 96 = 3,072 bytes, so dib ends up
        // holding 40 + 3,072 = 3,112 bytes.
        u32(40); u32(32); u32(32); u16(1); u16(24); u32(0); u32(32 * 96); u32(2835); u32(2835); u32(0); u32(0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Blue rises with x and green with y in steps of 8, up to 248, so each value fits
                // in one byte.
                dib += static_cast<char>(x * 8);
                dib += static_cast<char>(y * 8);
                dib += static_cast<char>(0x80);
            }
        static const char hex[] = "0123456789ABCDEF";
        for (size_t i = 0; i < dib.size(); ++i) {
            picture += hex[static_cast<uint8_t>(dib[i]) >> 4];
            picture += hex[static_cast<uint8_t>(dib[i]) & 15];
            // A line break after every 64 source bytes, i.e. every 128 hex digits; 3,112 bytes
            // give 48 breaks.
            if (i % 64 == 63)
                picture += "\r\n";
        }
    }
    // Fixed seed, so every run generates the same bytes.
    uint32_t seed = 7;
    auto next = [&seed]() {
        // Linear congruential step; the return keeps bits 16 to 30, so it lies in 0..32767.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int p = 0; p < kParagraphs; ++p) {
        // \par separates paragraphs, so the first paragraph gets none and Text gets "\n" only
        // between paragraphs.
        if (p > 0) {
            Rtf += "\\par";
            Text += "\n";
        }
        if (p % 2000 == 1999) {
            // A 32 x 32 picture as a device-independent bitmap.
            Rtf += "{\\pict\\dibitmap0\\wbmwidthbytes96\\picw32\\pich32\\picwgoal480\\pichgoal480\r\n" + picture + "}";
            // One byte per picture, matching the '\x01' that ReadText appends whenever the sink
            // receives an object.
            Text += "\x01";
        }
        // p % 10 of 0, 1 or 2 makes a bullet paragraph; e.g. p = 12 is a bullet and p = 13 is not.
        const bool bullet = p % 10 < 3;
        // Plain paragraphs and the first bullet of each group of three reset paragraph properties
        // with \pard; bullets at p % 10 of 1 and 2 carry on the settings of the paragraph before
        // them.
        Rtf += bullet && p % 10 > 0 ? "" : "\\pard";
        Rtf += align[p % 4];
        if (bullet)
            Rtf += "\\fi-360\\li720{\\pntext\\f3\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf3\\pnindent360{\\pntxtb\\'B7}}";
        // Runs of differing formats until the paragraph holds about 80 bytes of RTF.
        const size_t start = Rtf.size();
        // Measured from after the bullet markup; the last run crosses 60 bytes, so the runs of a
        // paragraph add somewhat more than that.
        while (Rtf.size() - start < 60) {
            const unsigned r = next();
            // All from one random r: colour r % 16, font r % 3 (never font 3), size 18..28 in
            // half-points, bold from bit 64 and italic from bit 128; e.g. r = 200 gives
            // \cf8\f2\fs22\b\i.
            Rtf += "\\cf" + std::to_string(r % 16) + "\\f" + std::to_string(r % 3) + "\\fs" +
                   std::to_string(18 + 2 * (r % 6)) + ((r & 64) ? "\\b" : "\\b0") + ((r & 128) ? "\\i" : "\\i0") + " ";
            const std::string w = words[r % 8];
            Rtf += w;
            Text += w;
            // About one run in five also carries escaped characters; Text holds the single bytes
            // the reader is expected to produce for them.
            if (r % 5 == 0) {
                Rtf += " caf\\'e9 \\u8364\\'80";
                Text += " caf\xE9 \x80";
            }
            Rtf += " ";
            Text += " ";
        }
        Rtf += "\r\n";
    }
    Rtf += "}";
    // A temporary stream that is closed at the end of this statement, so the file is complete
    // before any benchmark opens Path.
    std::ofstream(Path, std::ios::binary) << Rtf;
}

// Built on the first call and shared by every benchmark; as a function-local static it is
// destroyed at program exit, which deletes the file.
const TRtfDocument& Document()
{
    static TRtfDocument doc;
    return doc;
}

long ResidentKiB()
{
    // statm's first two fields are the total and resident sizes in pages; resident pages times the
    // page size in KiB, e.g. 4 KiB each for 4096-byte pages. If the file cannot be read, both stay
    // 0.
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the sink received, kept as the rich model would keep it.
struct TItem {
    std::string Text;
    std::shared_ptr<TCustomEasyEditorAttributes> Attributes;
    std::shared_ptr<TCustomEasyParagraph> Paragraph;
    std::shared_ptr<TEasyBitmapObject> Object;
};

// Imports Rtf through the sink and copies each run's text, format, paragraph and picture into
// owned objects; RtfWrite_Save20MB uses the result as its input.
std::vector<TItem> ReadDocument(const std::string& Rtf)
{
    std::vector<TItem> items;
    // Guesses one item per 8 bytes of RTF; this only avoids regrowing the vector.
    items.reserve(Rtf.size() / 8);
    std::shared_ptr<TCustomEasyEditorAttributes> last;
    TEasyRtfImporter importer;
    importer.AddTextSink = [&](const std::string& Text, TCustomEasyEditorAttributes* A, TCustomEasyEditorObject* O,
                               TCustomEasyParagraph* P) {
        TItem it;
        it.Text = Text;
        // Only objects that have a graphic are copied; any other object leaves Object null.
        if (O && O->Graphic()) {
            it.Object = std::make_shared<TEasyBitmapObject>();
            it.Object->Picture().Assign(O->Graphic());
            it.Object->SetWidth(O->Width());
            it.Object->SetHeight(O->Height());
        }
        if (A) {
            // Runs share their format while it does not change.
            if (!last || last->Color() != A->Color() || last->Size() != A->Size() || last->Style() != A->Style() ||
                last->Name() != A->Name()) {
                // A new copy is made only when colour, size, style or name differ from the last
                // copy; runs that differ in nothing but other attributes share it.
                last = std::make_shared<TCustomEasyEditorAttributes>();
                last->Assign(A);
            }
            it.Attributes = last;
        }
        if (P) {
            // Each item with a paragraph gets its own copy, unlike attributes, which are shared.
            it.Paragraph = std::make_shared<TCustomEasyParagraph>();
            it.Paragraph->Assign(P);
        }
        items.push_back(std::move(it));
    };
    // Import reads from a memory stream that is rewound to 0 after writing, so file I/O is not
    // part of the work.
    TMemoryStream s;
    s.WriteString(Rtf);
    s.SetPosition(0);
    importer.Import(s);
    return items;
}

// The reader alone: the sink keeps the text and counts the format changes.
std::string ReadText(const std::string& Rtf, size_t& Formats)
{
    std::string text;
    text.reserve(Rtf.size() / 2);
    Formats = 0;
    // Starts at -2, so the first run whose colour differs from it is counted; Formats counts
    // colour changes between runs and ignores every other attribute.
    TColor color = -2;
    TEasyRtfImporter importer;
    importer.AddTextSink = [&](const std::string& Text, TCustomEasyEditorAttributes* A, TCustomEasyEditorObject* O,
                               TCustomEasyParagraph*) {
        if (O)
            text += '\x01';
        // Paragraph breaks arrive as "\r\n" and are stored as "\n" so that the result can be
        // compared with the generator's Text.
        text += Text == "\r\n" ? std::string_view("\n") : std::string_view(Text);
        if (A && A->Color() != color) {
            color = A->Color();
            ++Formats;
        }
    };
    TMemoryStream s;
    s.WriteString(Rtf);
    s.SetPosition(0);
    importer.Import(s);
    return text;
}

void RtfRead_ImportToSink20MB(benchmark::State& State)
{
    const TRtfDocument& doc = Document();
    // Baseline taken before the first iteration, so growth includes everything still held when it
    // is measured, including the returned text.
    const long before = ResidentKiB();
    long growth = 0;
    size_t formats = 0;
    for (auto _ : State) {
        const std::string text = ReadText(doc.Rtf, formats);
        // Overwritten on each iteration, so the counter reports the last one.
        growth = ResidentKiB() - before;
        // The comparison with the 20 MB expected text is kept out of the timing.
        State.PauseTiming();
        if (text != doc.Text)
            State.SkipWithError("the text read differs from the generator's");
        State.ResumeTiming();
    }
    State.counters["colour_changes"] = static_cast<double>(formats);
    State.counters["resident_growth_MB"] = static_cast<double>(growth) / 1024.0;
    State.counters["MB"] = static_cast<double>(doc.Rtf.size()) / (1 << 20);
}
BENCHMARK(RtfRead_ImportToSink20MB)->Name("RtfRead/ImportToSink20MB")->Unit(benchmark::kMillisecond)->Iterations(3);

void RtfWrite_Save20MB(benchmark::State& State)
{
    // Items are built once, outside the timed loop, so only the export is measured.
    const std::vector<TItem> items = ReadDocument(Document().Rtf);
    TFont font;
    font.SetName("Arial");
    size_t bytes = 0;
    for (auto _ : State) {
        TMemoryStream out;
        TEasyRtfExporter exporter(out, font);
        bool first = true;
        for (const TItem& it : items) {
            // A paragraph item is either a "\r\n" run or an empty run carrying a paragraph; every
            // other item is written as text with its format and picture.
            if (it.Text == "\r\n" || (it.Text.empty() && it.Paragraph)) {
                // The second argument is false only when the very first paragraph item has empty
                // text; e.g. items "" with P, then "\r\n", give false and then true.
                exporter.WriteParagraph(it.Paragraph.get(), !first || it.Text == "\r\n");
                first = false;
            } else {
                exporter.WriteText(it.Text, it.Attributes.get(), it.Object.get());
            }
        }
        exporter.Finish();
        // Size of the last iteration's output.
        bytes = out.DataString().size();
    }
    State.counters["MB_written"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(RtfWrite_Save20MB)->Name("RtfWrite/Save20MB")->Unit(benchmark::kMillisecond)->Iterations(3);

// The rich editor's text as the generator writes it: lines joined by "\n".
std::string EditorText(TCustomEasyRichEdit& E)
{
    std::string text;
    TCustomEasyRichEditSource& s = E.RichSource();
    for (int y = 0; y < s.LineCount(); ++y) {
        if (y > 0)
            text += "\n";
        // No separator after the last line, matching Text, which has no newline at its end.
        text += s.GetRawText(y);
    }
    return text;
}

// LoadFromFile of the generated document into a rich editor on a headless host at 1280x960, up to
// the first painted screen.
void RtfRead_Import20MB(benchmark::State& State)
{
    const TRtfDocument& doc = Document();
    THeadlessHost host(1280, 960);
    TBitmap screen(1280, 960);
    // growth keeps the largest value across iterations, heapPerLine the last iteration's, and
    // cpuSeconds the sum of all of them.
    long growth = 0;
    double heapPerLine = 0;
    // Summed and then averaged per iteration at the end; e.g. 4.5 s over 3 iterations is 1.5 s
    // each, giving cpu_per_target 0.75.
    double cpuSeconds = 0;
    for (auto _ : State) {
        // Creating the editor and taking the baselines stay outside the timing; only the load and
        // the first paint are timed.
        State.PauseTiming();
        auto edit = std::make_unique<TEasyRichEdit>();
        edit->SetHost(&host);
        const long before = ResidentKiB();
        // glibc's count of bytes in allocated heap blocks, so the difference is the heap that the
        // load and paint left in use.
        const size_t heapBefore = mallinfo2().uordblks;
        const std::clock_t cpuBefore = std::clock();
        State.ResumeTiming();
        edit->LoadFromFile(doc.Path);
        edit->Paint(screen.Canvas(), host.ClientRect());
        State.PauseTiming();
        cpuSeconds += static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        growth = std::max(growth, ResidentKiB() - before);
        // The max guards against division by zero for an editor with no lines.
        heapPerLine = static_cast<double>(mallinfo2().uordblks - heapBefore) / std::max(edit->LineCount(), 1);
        if (EditorText(*edit) != doc.Text)
            State.SkipWithError("the editor's text differs from the generator's");
        // The host is detached before the editor is destroyed; the host itself lives for the whole
        // function.
        edit->SetHost(nullptr);
        edit.reset();
        State.ResumeTiming();
    }
    State.counters["resident_growth_MB"] = static_cast<double>(growth) / 1024.0;
    // Heap in use after the load per line: text, formats, paragraphs, rows and tables.
    State.counters["heap_per_line_B"] = heapPerLine;
    // Against the targets (2.0 s, 200 MB): at most 1 each.
    State.counters["cpu_per_target"] = cpuSeconds / static_cast<double>(std::max<int64_t>(State.iterations(), 1)) / 2.0;
    // e.g. a growth of 150 MB gives 0.75.
    State.counters["resident_per_target"] = static_cast<double>(growth) / 1024.0 / 200.0;
}
BENCHMARK(RtfRead_Import20MB)->Name("RtfRead/Import20MB")->Unit(benchmark::kMillisecond)->Iterations(3);

// SaveToStream of that document from the rich editor.
void RtfWrite_SaveRichEdit20MB(benchmark::State& State)
{
    THeadlessHost host(1280, 960);
    TEasyRichEdit edit;
    edit.SetHost(&host);
    // Loaded once before the loop; each iteration saves the same content into a fresh stream.
    edit.LoadFromFile(Document().Path);
    size_t bytes = 0;
    for (auto _ : State) {
        TMemoryStream out;
        edit.SaveToStream(out, false);
        bytes = out.DataString().size();
    }
    State.counters["MB_written"] = static_cast<double>(bytes) / (1 << 20);
    edit.SetHost(nullptr);
}
BENCHMARK(RtfWrite_SaveRichEdit20MB)->Name("RtfWrite/SaveRichEdit20MB")->Unit(benchmark::kMillisecond)->Iterations(3);

// The peers read the same file once each, with a 10-minute limit.
double PeerSeconds(const std::string& Command)
{
    const auto t0 = std::chrono::steady_clock::now();
    // timeout stops the command after 600 s and its output is discarded; any nonzero status, a
    // timeout included, gives -1. The time is wall clock and includes process start-up.
    const int rc = std::system(("timeout 600 " + Command + " >/dev/null 2>&1").c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return rc == 0 ? s : -1;
}

void RtfRead_Peers(benchmark::State& State)
{
    const TRtfDocument& doc = Document();
    // Our reader is timed once by wall clock, outside the loop, to compare with the peers'
    // whole-process times.
    const auto t0 = std::chrono::steady_clock::now();
    size_t formats = 0;
    ReadText(doc.Rtf, formats);
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double pandoc = -1, office = -1;
    for (auto _ : State) {
        // Each peer runs only if command -v finds it on PATH; otherwise its time stays -1.
        if (std::system("command -v pandoc >/dev/null 2>&1") == 0)
            pandoc = PeerSeconds("pandoc -f rtf -t plain '" + doc.Path + "'");
        else
            std::printf("pandoc not installed: no pandoc ratio\n");
        if (std::system("command -v soffice >/dev/null 2>&1") == 0) {
            // The office converter gets a profile and output folder of its own, keyed by process
            // id, and the folder is removed after the run.
            const std::string dir = GetTempDirectory() + "/pendrel-bench-lo-" + std::to_string(::getpid());
            office = PeerSeconds("soffice -env:UserInstallation=file://" + dir + "/profile --headless --convert-to txt --outdir '" +
                                 dir + "' '" + doc.Path + "'");
            std::system(("rm -rf '" + dir + "'").c_str());
        } else {
            std::printf("LibreOffice not installed: no LibreOffice ratio\n");
        }
    }
    State.counters["ours_s"] = ours;
    // Ratios are added only for a peer that succeeded, since a missing or failed peer leaves -1.
    if (pandoc > 0) {
        State.counters["pandoc_s"] = pandoc;
        State.counters["ours_per_pandoc"] = ours / pandoc;
    }
    if (office > 0) {
        State.counters["soffice_s"] = office;
        State.counters["ours_per_soffice"] = ours / office;
    }
}
// A single iteration, so each peer converts the file once.
BENCHMARK(RtfRead_Peers)->Name("RtfRead/Peers")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
