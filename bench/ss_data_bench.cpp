// Benchmarks of the spreadsheet data: a million cells written and read, a far cell, style interning, number formats.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/data/sxSSStyle.h"
#include "spreadsheet/data/sxSSUtils.h"

using namespace pendrel;

namespace {

// A headless book: no history, no formulas, a silent listener.
struct BenchBook : IsxSSStorageOwner {
    IsxSSListener Events;
    TsxSSPalette Pal = sxDefaultPalette;
    std::unique_ptr<TsxSSStyleCache> Cache;
    BenchBook() { Cache = std::make_unique<TsxSSStyleCache>(*this); }
    void SetModified() override {}
    TsxSSStyleCache& StyleCache() override { return *Cache; }
    IsxSSFormulaLink* FormulaLink() override { return nullptr; }
    IsxSSHistoryLink* HistoryLink() override { return nullptr; }
    IsxSSListener& Listener() override { return Events; }
    int DefaultColWidth() override { return 64; }
    int DefaultRowHeight() override { return 17; }
    int PageIndex(const TsxSSDataStorage&) override { return 0; }
    TPoint TopLeftCell(const TsxSSDataStorage&) override { return {0, 0}; }
    const TsxSSPalette& Palette() override { return Pal; }
    TsxSSFontDesc Font() override { return {}; }
    bool ReadOnly() override { return false; }
    bool SheetReadOnly(const TsxSSDataStorage&) override { return false; }
    bool Loading() override { return false; }
    void UpdateView(TsxSSDataStorage&) override {}
    void ShowMessage(const std::string&) override {}
};

// Reads glibc's count of bytes in allocated heap blocks. A difference taken before and after
// building a structure gives the heap that structure holds, including the allocator's per-block
// overhead.
size_t HeapInUse() { return mallinfo2().uordblks; }

// Writes 1,000,000 cells column by column and reads them back. For example, column 3, row 42 gets
// 30042. Each iteration starts from a fresh BenchBook and cache, so the totals never carry over
// between the three iterations.
void BM_SSData_WriteRead1M(benchmark::State& State)
{
    constexpr int Cols = 200, Rows = 5000;
    double BytesPerCell = 0;
    for (auto _ : State) {
        // Created before Before is taken, so the book and its style cache are left out of
        // bytes_per_cell.
        BenchBook Book;
        const size_t Before = HeapInUse();
        auto S = std::make_unique<TsxSSDataStorage>(Book);
        for (int c = 0; c < Cols; ++c)
            for (int r = 0; r < Rows; ++r)
                S->SetCellValue(c, r, c * 10000.0 + r);
        // Measured right after writing and before any reading. The figure covers the storage
        // object itself as well as the cells, divided by 1,000,000.
        BytesPerCell = static_cast<double>(HeapInUse() - Before) / (Cols * Rows);
        double Sum = 0;
        for (int c = 0; c < Cols; ++c)
            for (int r = 0; r < Rows; ++r) {
                double V;
                // The read path takes each record's Text and parses it with TextToNumber. A cell
                // whose text does not parse adds nothing to Sum.
                if (TextToNumber(S->GetCellRec(c, r).Text, V))
                    Sum += V;
            }
        // Keeps the read loop from being dropped as dead code.
        benchmark::DoNotOptimize(Sum);
        State.PauseTiming();
        S.reset();
        State.ResumeTiming();
    }
    State.counters["bytes_per_cell"] = BytesPerCell;
}
BENCHMARK(BM_SSData_WriteRead1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// Heap growth of a new storage holding one cell at column 255, row 65535. A storage whose size
// grew with the cell's row or column would show it here as a large byte count.
void BM_SSData_FarCell(benchmark::State& State)
{
    double Bytes = 0;
    for (auto _ : State) {
        BenchBook Book;
        const size_t Before = HeapInUse();
        auto S = std::make_unique<TsxSSDataStorage>(Book);
        S->SetCellValue(255, 65535, 1);
        Bytes = static_cast<double>(HeapInUse() - Before);
        // Reads the cell back so the write is observable.
        benchmark::DoNotOptimize(S->GetCellRec(255, 65535).Value);
    }
    State.counters["bytes"] = Bytes;
}
BENCHMARK(BM_SSData_FarCell)->Unit(benchmark::kMicrosecond);

// Apply on a cache holding N records: the cell's background toggles between two records other cells hold.
void BM_SSStyle_FindOrAdd(benchmark::State& State)
{
    // Fills the cache with N - 1 cells in column 1, each with a different format, background and
    // left border. For example, i = 100 gives format 5, background 2 and border 0. The three
    // values repeat only after 48 × 56 × 15 = 40,320 cells, so for both Arg values they stay
    // distinct.
    const int N = static_cast<int>(State.range(0));
    BenchBook Book;
    TsxSSDataStorage S(Book);
    for (int i = 0; i < N - 1; ++i) {
        TsxSSCellStyle St(*Book.Cache, 1, i, &S);
        St.BeginUpdate();
        St.SetStoredFormat(1 + i % 48);
        St.Brush().SetBackgroundColor(static_cast<TsxSSColor>(i / 48 % 56));
        St.Borders().Left().SetStyle(static_cast<TsxSSEdgeLineStyle>(i / (48 * 56) % 15));
        St.EndUpdate();
    }
    // Half the calls find a record other cells hold, half make one and free the previous.
    TsxSSCellStyle Held(*Book.Cache, 2, 0, &S);
    Held.SetStoredFormat(1);
    TsxSSCellStyle Cell(*Book.Cache, 0, 0, &S);
    // Even k sets format 1, which Held also uses. Odd k sets format 2.
    int k = 0;
    for (auto _ : State) {
        Cell.SetStoredFormat(1 + (k & 1));
        ++k;
    }
    // The cache's record count after the loop, to show the N the lookups actually ran against.
    State.counters["records"] = Book.Cache->Count();
}
BENCHMARK(BM_SSStyle_FindOrAdd)->Arg(100)->Arg(10000);

// ValueToText of a million values under formats 2, 4 and 10, and the same through ssf in Node.
void BM_SSFormat_Peer(benchmark::State& State)
{
    TLocaleSettings L;
    TLocaleScope Scope(L);
    // A fixed seed, so the same 1,000 values are formatted on every run and the same values go to
    // ssf.
    std::mt19937_64 Rng(7);
    std::uniform_real_distribution<double> D(-1E6, 1E6);
    std::vector<double> Values(1000);
    for (double& V : Values)
        V = D(Rng);
    constexpr int Count = 1000000;
    double OursNs = 0;
    for (auto _ : State) {
        const auto T0 = std::chrono::steady_clock::now();
        size_t Total = 0;
        for (int F : {2, 4, 10})
            for (int i = 0; i < Count; ++i) {
                TsxSSColor C = 0;
                // The values are cycled by i % 1000, so each one is formatted 1,000 times per
                // format: 3,000,000 calls in all.
                Total += TsxSSUtils::ValueToText(F, 2, Values[static_cast<size_t>(i) % Values.size()], C).size();
            }
        benchmark::DoNotOptimize(Total);
        // Overwritten on each pass; with Iterations(1) it is the single run.
        OursNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - T0).count();
    }
    namespace fs = std::filesystem;
    // The source tree: $PENDREL_SOURCE_DIR, else the folder above this file's.
    const char* Env = std::getenv("PENDREL_SOURCE_DIR");
    // __FILE__ is bench/ss_data_bench.cpp, so two parent_path calls reach the tree root. A
    // relative __FILE__ resolves against the working directory.
    const fs::path Root = Env ? fs::path(Env) : fs::path(__FILE__).parent_path().parent_path();
    const fs::path Script = Root / "tests" / "oracle" / "ssf_format.js";
    // Checked after our timing, yet an early return here leaves ours_ms unset, because every
    // counter is set only after the peer succeeds.
    if (!fs::exists(Script.parent_path() / "node_modules" / "ssf")) {
        State.SkipWithError("ssf not installed (npm install in tests/oracle)");
        return;
    }
    std::ostringstream Job;
    // The format strings are listed in the same order as formats 2, 4 and 10 above. Count tells
    // the script how many formatting calls to make.
    Job << "{\"bench\":" << Count << ",\"formats\":[\"0.00\",\"#,##0.00\",\"0.00%\"],\"values\":[";
    char Buf[64];
    for (size_t i = 0; i < Values.size(); ++i) {
        // %.17g prints each double with enough digits to read back as the same value.
        std::snprintf(Buf, sizeof Buf, "%.17g", Values[i]);
        Job << (i ? "," : "") << Buf;
    }
    Job << "]}";
    const fs::path In = fs::temp_directory_path() / "pendrel_ssf_bench.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // node reads it.
    std::ofstream(In) << Job.str();
    FILE* P = popen(("node \"" + Script.string() + "\" < \"" + In.string() + "\"").c_str(), "r");
    std::string Out;
    while (P && fgets(Buf, sizeof Buf, P))
        Out += Buf;
    if (!P || pclose(P) != 0) {
        State.SkipWithError("node failed");
        return;
    }
    fs::remove(In);
    // Takes the number after the first ':' in node's output as ssf's nanoseconds. With no colon,
    // find gives npos, npos + 1 wraps to 0, and parsing starts at the beginning.
    const double PeerNs = std::strtod(Out.c_str() + Out.find(':') + 1, nullptr);
    State.counters["ours_ms"] = OursNs / 1E6;
    State.counters["ssf_ms"] = PeerNs / 1E6;
    // Above 1 means ssf took longer than ValueToText.
    State.counters["ssf_over_ours"] = PeerNs / OursNs;
    std::printf("ValueToText 3 x 1,000,000: ours %.0f ms, ssf %.0f ms, ratio %.2fx\n", OursNs / 1E6, PeerNs / 1E6,
                PeerNs / OursNs);
}
BENCHMARK(BM_SSFormat_Peer)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
