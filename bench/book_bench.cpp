// Benchmarks of the workbook control: sorting a large range with its undo, and copying and pasting a million cells.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "platform/Clipboard.h"
#include "platform/EditorHost.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSSClipboard.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

using namespace pendrel;

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point A, Clock::time_point B) { return std::chrono::duration<double, std::milli>(B - A).count(); }
size_t HeapInUse() { return mallinfo2().uordblks; }

struct ClipboardScope {
    std::unique_ptr<IClipboardService> Old = SetClipboardService(std::make_unique<THeadlessClipboard>());
    ~ClipboardScope() { SetClipboardService(std::move(Old)); }
};

std::string Word(std::mt19937_64& Rng)
{
    std::string S(8, 'a');
    for (char& C : S)
        C = static_cast<char>('a' + Rng() % 26);
    return S;
}

// The grid holds 65,536 rows: the sort runs over all of them (4 columns, a text and a number key).
void BM_Book_Sort100k(benchmark::State& State)
{
    constexpr int Rows = sxMaxRows;
    THeadlessHost Host(800, 600);
    TsxSpreadSheetBook Book(Host);
    TsxSSBookSheet& Sheet = Book.Pages(0);
    TsxSSDataStorage& S = Sheet.Storage();
    std::mt19937_64 Rng(11);
    size_t TextBytes = 0;
    {
        TUpdateGuard<TsxSpreadSheetHistory> Quiet(Book.History());
        Book.BeginUpdate();
        for (int r = 0; r < Rows; ++r) {
            const std::string W = Word(Rng) + std::to_string(r);
            S.SetCellText(0, r, W, false);
            S.SetCellValue(1, r, static_cast<double>(Rng() % 1000000) / 7.0);
            S.SetCellText(2, r, "payload " + std::to_string(r), false);
            S.SetCellValue(3, r, r * 0.5);
            TextBytes += W.size() + 8 + std::to_string(r).size();
        }
        Book.EndUpdate();
    }
    Book.History().Clear();
    double SortMs = 0, UndoMs = 0, BytesPerCell = 0;
    for (auto _ : State) {
        const size_t Before = HeapInUse();
        const auto T0 = Clock::now();
        Sheet.Sort({0, 0, 3, Rows - 1}, {TsxSSSortDirection::sdAscending, TsxSSSortDirection::sdDescending});
        const auto T1 = Clock::now();
        const size_t After = HeapInUse();
        Book.History().Undo(1);
        const auto T2 = Clock::now();
        SortMs = Ms(T0, T1);
        UndoMs = Ms(T1, T2);
        const double Cells = 4.0 * Rows;
        BytesPerCell = (static_cast<double>(After) - static_cast<double>(Before) - static_cast<double>(TextBytes)) / Cells;
        Book.History().Clear();
    }
    State.counters["sort_ms"] = SortMs;
    State.counters["undo_ms"] = UndoMs;
    State.counters["history_bytes_per_cell"] = BytesPerCell;
}
BENCHMARK(BM_Book_Sort100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// 250 columns x 4,000 rows (the grid has 256 columns): numbers, texts, 10 styles, 1 % formulas.
void BM_Book_CopyPaste1M(benchmark::State& State)
{
    constexpr int Cols = 250, Rows = 4000;
    ClipboardScope Clip;
    THeadlessHost Host(800, 600);
    TsxSpreadSheetBook Book(Host);
    Book.SetPageCount(2);
    TsxSSBookSheet& Sheet = Book.Pages(0);
    TsxSSDataStorage& S = Sheet.Storage();
    {
        TUpdateGuard<TsxSpreadSheetHistory> Quiet(Book.History());
        Book.BeginUpdate();
        std::vector<TsxSSStyleRecord*> Styles;
        for (int i = 0; i < 10; ++i) {
            TsxSSCellStyle St(Book.Styles(), 0, i, &S);
            St.SetStoredFormat(1 + i);
            St.Brush().SetBackgroundColor(static_cast<TsxSSColor>(i + 8));
            Styles.push_back(St.Record());
        }
        for (int c = 0; c < Cols; ++c)
            for (int r = 0; r < Rows; ++r) {
                const int k = c * Rows + r;
                if (k % 100 == 0)
                    S.SetCellText(c, r, "=B2+" + std::to_string(r % 50), false, true);
                else if (k % 2)
                    S.SetCellValue(c, r, k * 0.25);
                else
                    S.SetCellText(c, r, "text " + std::to_string(k), false);
                S.SetCellStyle(c, r, Styles[static_cast<size_t>(k % 10)]);
            }
        Book.EndUpdate();
    }
    Book.History().Clear();
    Book.SetActivePage(1);
    double CopyMs = 0, PasteMs = 0;
    for (auto _ : State) {
        const auto T0 = Clock::now();
        Sheet.Copy({0, 0, Cols - 1, Rows - 1}, false);
        const auto T1 = Clock::now();
        Book.Pages(1).Paste({2, 3, 2, 3});
        const auto T2 = Clock::now();
        CopyMs = Ms(T0, T1);
        PasteMs = Ms(T1, T2);
    }
    State.counters["copy_ms"] = CopyMs;
    State.counters["paste_ms"] = PasteMs;
    State.counters["block_mb"] = static_cast<double>(SSClipboard().GetOwnData().size()) / 1e6;
}
BENCHMARK(BM_Book_CopyPaste1M)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
