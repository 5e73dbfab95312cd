// Benchmarks of saving and loading a generated million-cell workbook through the workbook control, beside outside peers.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Classes.h"
#include "platform/EditorHost.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

using namespace pendrel;

namespace {

namespace fs = std::filesystem;

constexpr int kCols = 20, kRows = 50000;
constexpr double kCells = double(kCols) * kRows;

THeadlessHost& Host()
{
    // Made once and never destroyed, so every book built on it can outlive the benchmarks.
    static THeadlessHost* H = new THeadlessHost(800, 600);
    return *H;
}

// 20 x 50,000 cells: integers, doubles, short texts, 1 % long texts, 5 % formulas, 16 styles, 100 merges.
TsxSpreadSheetBook& SourceBook()
{
    // Built once on first use. The history is held quiet and cleared afterwards, so the save and
    // read benchmarks see only cell data.
    static TsxSpreadSheetBook* Book = [] {
        auto* B = new TsxSpreadSheetBook(Host());
        TsxSSDataStorage& S = B->Pages(0).Storage();
        TUpdateGuard<TsxSpreadSheetHistory> Quiet(B->History());
        B->BeginUpdate();
        TsxSSStyleCache& Cache = B->Styles();
        std::vector<TsxSSStyleRecord*> Styles;
        for (int i = 0; i < 16; ++i) {
            // Each record starts as a copy of Record0. Formats cycle through 0, 2, 10 and 14 by i
            // % 4, and FindOrAdd returns the cache's own pointer for SetCellStyle.
            TsxSSStyleRecord R = *Cache.Record0();
            R.Format = static_cast<TxlsDataFormat>(i % 4 == 0 ? 0 : i % 4 == 1 ? 2 : i % 4 == 2 ? 10 : 14);
            R.FillStyle = TsxSSFillStyle::fsSolid;
            R.Background = static_cast<TsxSSColor>(i < 8 ? 56 : i);
            R.Font = Cache.GetFont("Arial", static_cast<uint8_t>(i % 2), static_cast<TsxSSColor>(57), 10 + i % 3, 1);
            Styles.push_back(Cache.FindOrAdd(R));
        }
        uint32_t X = 12345;
        for (int c = 0; c < kCols; ++c)
            for (int r = 0; r < kRows; ++r) {
                // A linear congruential generator with a fixed start, so every run builds the same
                // workbook.
                X = X * 1103515245u + 12345u;
                // Kind splits 0–99 into 5 formulas, 1 long text, 34 integers, 35 fractions and 25
                // short texts per 100 cells.
                const int Kind = (X >> 16) % 100;
                if (Kind < 5)
                    S.SetCellText(c, r, "=A" + std::to_string(r + 1) + "*2+" + std::to_string(c));
                else if (Kind < 6)
                    S.SetCellText(c, r, std::string(300, char('a' + r % 26)) + std::to_string(r), false);
                else if (Kind < 40)
                    S.SetCellValue(c, r, static_cast<double>(static_cast<int>(X % 100000)));
                else if (Kind < 75)
                    S.SetCellValue(c, r, (X % 1000003) / 7.0);
                else
                    S.SetCellText(c, r, "t" + std::to_string(X % 5000), false);
                // Every 7th row is styled. For example, column 1, row 7 gets Styles[8].
                if (r % 7 == 0)
                    S.SetCellStyle(c, r, Styles[(c + r) % 16]);
            }
        // Merges span columns 0–3 on every other row from kRows, rows 50,000 to 50,198, so no two
        // merges share a row.
        for (int m = 0; m < 100; ++m)
            S.SetMergedState(Rect(0, kRows + 2 * m, 3, kRows + 2 * m), true);
        B->EndUpdate();
        B->History().Clear();
        return B;
    }();
    return *Book;
}

const std::string& WrittenFile()
{
    static const std::string File = [] {
        TMemoryStream M;
        SourceBook().SaveToStream(M);
        // Keeps only the first Position() bytes of the stream, the end of what SaveToStream wrote.
        // The bytes are saved once and shared by the read benchmark and FilePath.
        return M.DataString().substr(0, static_cast<size_t>(M.Position()));
    }();
    return File;
}

const fs::path& FilePath()
{
    static const fs::path P = [] {
        // The process id in the name keeps runs side by side from writing the same file. The file
        // is written once per process.
        fs::path F = fs::temp_directory_path() / ("pendrel-xls-bench-" + std::to_string(::getpid()) + ".xls");
        std::ofstream(F, std::ios::binary).write(WrittenFile().data(), static_cast<std::streamsize>(WrittenFile().size()));
        return F;
    }();
    return P;
}

// Seconds a peer reports for its own work, or a negative number when it cannot run.
double Peer(const std::string& Command)
{
    // Standard error is discarded, so only what the peer prints on standard output is parsed.
    FILE* P = popen((Command + " 2>/dev/null").c_str(), "r");
    if (!P)
        return -1;
    char Buf[256] = {};
    // At most 255 bytes are read, leaving the zero that ends the string.
    const size_t N = fread(Buf, 1, sizeof Buf - 1, P);
    const int Status = pclose(P);
    // A non-zero exit or no output counts as not run.
    if (Status != 0 || N == 0)
        return -1;
    // atof returns 0 on text it cannot parse. Callers test for > 0, so that case is treated as not
    // run too.
    return std::atof(Buf);
}

// PENDREL_SOURCE_DIR is a build-time macro here, fixed at compile time.
const std::string OracleDir = std::string(PENDREL_SOURCE_DIR) + "/tests/oracle";

void BM_Xls_Write1M(benchmark::State& State)
{
    TsxSpreadSheetBook& Book = SourceBook();
    double Seconds = 0;
    for (auto _ : State) {
        const auto T0 = std::chrono::steady_clock::now();
        TMemoryStream M;
        Book.SaveToStream(M);
        benchmark::DoNotOptimize(M.Memory());
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
    }
    // The mean seconds of one save.
    const double Ours = Seconds / static_cast<double>(State.iterations());
    // kIsIterationInvariantRate multiplies kCells by the iteration count and divides by the
    // measured time, which gives cells per second.
    State.counters["cells_per_s"] = benchmark::Counter(kCells, benchmark::Counter::kIsIterationInvariantRate);
    // Static, so the peer runs once per process. xlrd loads our file outside its timer, and only
    // writing the nonzero-ctype cells with xlwt to /dev/null is timed.
    static const double Xlwt = Peer(
        "/usr/bin/python3 -c \"import sys, time, xlrd, xlwt\n"
        "src = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "rows = [[(c.ctype, c.value) for c in src.row(r)] for r in range(src.nrows)]\n"
        "t = time.perf_counter()\n"
        "b = xlwt.Workbook(); s = b.add_sheet('S')\n"
        "for r, row in enumerate(rows):\n"
        "    for c, (k, v) in enumerate(row):\n"
        "        if k: s.write(r, c, v)\n"
        "b.save('/dev/null')\n"
        "print(time.perf_counter() - t)\" '" + FilePath().string() + "'");
    if (Xlwt > 0) {
        State.counters["xlwt_s"] = Xlwt;
        // Above 1 means xlwt took longer than our save.
        State.counters["xlwt_over_ours"] = Xlwt / Ours;
    }
}
BENCHMARK(BM_Xls_Write1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Xls_Read1M(benchmark::State& State)
{
    const std::string& File = WrittenFile();
    double Seconds = 0;
    for (auto _ : State) {
        const auto T0 = std::chrono::steady_clock::now();
        // The book's construction and the copy into a fresh stream are both inside the timed span.
        auto Book = std::make_unique<TsxSpreadSheetBook>(Host());
        {
            TMemoryStream M;
            M.WriteString(File);
            M.SetPosition(0);
            try {
                // A load that throws skips the benchmark and leaves the loop at once.
                Book->LoadFromStream(M);
            } catch (const std::exception& E) {
                State.SkipWithError(E.what());
                return;
            }
        }
        // Uses the loaded storage so the load cannot be elided.
        benchmark::DoNotOptimize(Book->Pages(0).Storage().RecordCount());
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
        State.PauseTiming();  // the book's teardown is not reading
        Book.reset();
        State.ResumeTiming();
    }
    const double Ours = Seconds / static_cast<double>(State.iterations());
    State.counters["cells_per_s"] = benchmark::Counter(kCells, benchmark::Counter::kIsIterationInvariantRate);
    // Megabytes of 1,000,000 bytes.
    State.counters["file_MB"] = File.size() / 1e6;
    // Adding every cell's ctype and xf_index and reading its value makes xlrd visit each cell,
    // with formatting loaded.
    static const double Xlrd = Peer(
        "/usr/bin/python3 -c \"import sys, time, xlrd\n"
        "t = time.perf_counter()\n"
        "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
        "n = 0\n"
        "for s in b.sheets():\n"
        "    for r in range(s.nrows):\n"
        "        for c in s.row(r):\n"
        "            n += c.ctype + c.xf_index; v = c.value\n"
        "print(time.perf_counter() - t)\" '" + FilePath().string() + "'");
    // Run from OracleDir so require('xlsx') resolves there. The timer starts after readFileSync,
    // so only the parse is counted.
    static const double SheetJS = Peer(
        "cd '" + OracleDir + "' && node -e \"const X = require('xlsx'); const fs = require('fs');\n"
        "const d = fs.readFileSync(process.argv[1]); const t = process.hrtime.bigint();\n"
        "X.read(d, {cellFormula: true, cellStyles: true});\n"
        "console.log(Number(process.hrtime.bigint() - t) / 1e9);\" '" + FilePath().string() + "'");
    if (Xlrd > 0) {
        State.counters["xlrd_s"] = Xlrd;
        State.counters["xlrd_over_ours"] = Xlrd / Ours;
    }
    if (SheetJS > 0) {
        State.counters["sheetjs_s"] = SheetJS;
        State.counters["sheetjs_over_ours"] = SheetJS / Ours;
    }
}
BENCHMARK(BM_Xls_Read1M)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
