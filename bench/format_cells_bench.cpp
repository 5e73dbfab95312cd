// Benchmark of the Format cells dialog writing a pattern, a number format and an outline over 100 x 1,000 cells.
#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QRadioButton>

#include <memory>

#include "BenchApplication.h"
#include "application/dialogs/sxSSStyleDesigner.h"
#include "platform/EditorHost.h"
#include "platform/UpdateGuard.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

using namespace pendrel;

namespace {

// ApplyChanges over A1:CV1000 with a pattern, format 4 ("#,##0.00") and a thick outline; the
// counters give the undo steps the command left and the style records it added.
void BM_FormatCellsApply(benchmark::State& State)
{
    bench::EnsureWidgetsApplication();
    constexpr int Cols = 100, Rows = 1000;
    double undoSteps = 0, newStyles = 0;
    for (auto _ : State) {
        State.PauseTiming();
        THeadlessHost host(800, 600);
        auto book = std::make_unique<TsxSpreadSheetBook>(host);
        TsxSSBookSheet& sheet = book->Pages(0);
        {
            TUpdateGuard<TsxSpreadSheetHistory> quiet(book->History());
            for (int r = 0; r < Rows; r += 7)
                sheet.Storage().SetCellValue(r % Cols, r, r * 1.25);
        }
        const int stepsBefore = book->History().UndoList().Count();
        const int stylesBefore = book->Styles().Count();
        TsxSSStyleDesigner dialog;
        dialog.ReadSelection({0, 0, Cols - 1, Rows - 1}, sheet);
        dialog.PatColor().SetSelectedColor(10);
        dialog.Pattern().SetSelectedBrush(TsxSSFillStyle::fsGray25);
        dialog.rbNumber->click();
        dialog.StyleList().SelectItem(3);
        dialog.StyleList().ItemClick();
        dialog.LineStyleGrid().Select(1, 5);
        dialog.btnOuter->click();
        dialog.Confirm(mrOk);
        State.ResumeTiming();
        // One undo group, as the sheet's FormatCells opens it around the dialog.
        const bool opened = book->HistoryLink()->BeginComplexAction("Format cells");
        dialog.ApplyChanges();
        if (opened)
            book->HistoryLink()->EndComplexAction();
        State.PauseTiming();
        undoSteps = book->History().UndoList().Count() - stepsBefore;
        newStyles = book->Styles().Count() - stylesBefore;
        book.reset();
        State.ResumeTiming();
    }
    State.counters["undo_steps"] = undoSteps;
    State.counters["new_styles"] = newStyles;
}
BENCHMARK(BM_FormatCellsApply)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
