// Benchmark of opening a workbook in the document window: loading a generated file, laying out and the first paint, beside SheetJS reading the same file.
#include "BenchApplication.h"
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/EditorHost.h"
#include "platform/Graphics.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/view/sxSSFontService.h"
#include "tests/spreadsheet/SSFakes.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;

constexpr int Rows = 50000, Cols = 10, ClientW = 1200, ClientH = 800;

struct FontScope {
    // The default member initializer swaps in a TsxSSFontService when the scope is created, and
    // the destructor puts the previous service back.
    std::unique_ptr<IsxSSFontService> Old = SetSSFontService(std::make_unique<TsxSSFontService>());
    ~FontScope() { SetSSFontService(std::move(Old)); }
};

// 50,000 x 10: numbers, texts, 1,000 formulas and a bold, filled, bordered or formatted cell every 13th.
const fs::path& GeneratedFile()
{
    // Generated once per process. The host and book are locals destroyed after saving, and only
    // the path is kept.
    static const fs::path File = [] {
        THeadlessHost host(ClientW, ClientH);
        TsxSpreadSheetBook book(host);
        TsxSSBookSheet& sheet = book.Pages(0);
        TsxSSDataStorage& s = sheet.Storage();
        {
            TUpdateGuard<TsxSpreadSheetHistory> quiet(book.History());
            book.BeginUpdate();
            book.SetAutoRecalc(false);
            uint32_t x = 4711;
            for (int r = 0; r < Rows; ++r)
                for (int c = 0; c < Cols; ++c) {
                    x = x * 1103515245u + 12345u;
                    // The last column of every 50th row holds a formula: 50,000 / 50 = 1,000
                    // formulas. Row 0 gets "=SUM(A1:H1)". Columns 2, 5 and 8 hold texts and the
                    // rest hold numbers from 0.00 to 9,999.99.
                    if (c == Cols - 1 && r % 50 == 0)
                        s.SetCellText(c, r, "=SUM(A" + std::to_string(r + 1) + ":H" + std::to_string(r + 1) + ")");
                    else if (c % 3 == 2)
                        s.SetCellText(c, r, "item " + std::to_string(x % 10000), false);
                    else
                        s.SetCellValue(c, r, static_cast<double>(x % 1000000) / 100.0);
                }
            // The column is r % 10 and the kind is r % 4. Row 0 gets a bold column 0, row 13 a
            // filled column 3, row 26 a bordered column 6 and row 39 a formatted column 9.
            for (int r = 0; r < Rows; r += 13) {
                std::unique_ptr<TsxSSCellObject> cell = sheet.GetCellObject(r % Cols, r);
                TsxSSCellStyle& st = cell->CellStyle();
                switch (r % 4) {
                case 0:
                    st.Font().SetStyle(sxfsBold);
                    break;
                case 1:
                    st.Brush().SetBackgroundColor(26);
                    break;
                case 2:
                    st.Borders().Bottom().SetStyle(TsxSSEdgeLineStyle::lsThin);
                    break;
                default:
                    st.SetStoredFormat(4);
                    break;
                }
            }
            book.SetAutoRecalc(true);
            book.EndUpdate();
        }
        // The process id in the name keeps runs side by side apart.
        const fs::path f = fs::temp_directory_path() / ("pendrel-xls-open-" + std::to_string(::getpid()) + ".xls");
        book.SaveToFile(f.string());
        return f;
    }();
    return File;
}

// Seconds the peer reports for its own read, or a negative number when it cannot run.
double SheetJSSeconds(const fs::path& File)
{
    // Run from bench/peers so require('xlsx') resolves there. The timer starts before
    // readFileSync, so the file read is counted, as it is in LoadFromFile. A book with no sheets
    // exits 1, which makes pclose non-zero and returns -1.
    const std::string command = "cd '" + std::string(PENDREL_SOURCE_DIR) +
                                "/bench/peers' && node -e \"const X = require('xlsx'); const fs = require('fs');\n"
                                "const t = process.hrtime.bigint();\n"
                                "const b = X.read(fs.readFileSync(process.argv[1]), {cellFormula: true, cellStyles: true});\n"
                                "if (!b.SheetNames.length) process.exit(1);\n"
                                "console.log(Number(process.hrtime.bigint() - t) / 1e9);\" '" +
                                File.string() + "' 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buf[128] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    if (::pclose(p) != 0 || n == 0)
        return -1;
    return std::atof(buf);
}

void BM_XlsOpenAndShow(benchmark::State& State)
{
    bench::EnsureWidgetsApplication();
    TLocaleScope locale{test::PinnedLocale()};
    FontScope fonts;
    const fs::path& file = GeneratedFile();
    double seconds = 0;
    int painted = 0;
    for (auto _ : State) {
        // The host, book and bitmap are made with the timer paused, so the time covers load,
        // layout and first paint only.
        State.PauseTiming();
        THeadlessHost host(ClientW, ClientH);
        auto book = std::make_unique<TsxSpreadSheetBook>(host);
        TBitmap bitmap(ClientW, ClientH);
        State.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        book->LoadFromFile(file.string());
        book->AlignSubControls();
        // The first paint of the window: the active sheet, then the tab bar.
        book->CanvasWrapper().SetCanvas(&bitmap.Canvas());
        book->ActiveSheet()->Paint();
        book->CaptionBar().Paint();
        book->CanvasWrapper().SetCanvas(nullptr);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        State.PauseTiming();
        painted = 0;
        // Samples 20 rows (y = 30 to 790) by 165 columns (x = 50 to 1,198), 3,300 pixels in all.
        // Only the last iteration's count is reported, as evidence that something was drawn.
        for (int y = 30; y < ClientH; y += 40)
            for (int x = 50; x < ClientW; x += 7)
                painted += bitmap.Pixel(x, y) != clWhite;
        book.reset();
        State.ResumeTiming();
    }
    // The mean seconds from load to the end of the first paint.
    const double ours = seconds / static_cast<double>(State.iterations());
    State.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
    State.counters["painted_px"] = painted;
    // Static, so SheetJS runs once per process.
    static const double peer = SheetJSSeconds(file);
    if (peer > 0) {
        State.counters["sheetjs_s"] = peer;
        // Below 1 means the window opened faster than SheetJS read the file. This ratio is the
        // inverse of the ..._over_ours counters in the other benchmarks.
        State.counters["ours_over_sheetjs"] = ours / peer;
    }
}
BENCHMARK(BM_XlsOpenAndShow)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace pendrel
