// Printing a workbook: each sheet's used range cut into pages that fit a printed body, and each page painted by the sheet painter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Types.h"

namespace pendrel {

class TsxCustomSpreadSheetBook;
class TsxSSBookSheet;
class TsxSheetPainter;
class TsxCanvasWrapper;

// One printed page: a sheet (its index in the book) and the cells it shows, inclusive.
struct TsxSSPrintPage {
    int Sheet = 0;
    TRect Cells;
    friend bool operator==(const TsxSSPrintPage&, const TsxSSPrintPage&) = default;
};

// The column (or row) bands of Count entries of Header starting at 0, each band as wide as fits
// in Avail pixels (at least one entry, so an entry wider than the page is printed cut).
// Hidden entries belong to the band around them. Each pair is first, last (inclusive).
std::vector<std::pair<int, int>> sxPrintBands(const class TsxSSHeader& Header, int Count, int Avail);

class TsxSSBookPrinter {
public:
    explicit TsxSSBookPrinter(TsxCustomSpreadSheetBook& Book);
    ~TsxSSBookPrinter();
    TsxSSBookPrinter(const TsxSSBookPrinter&) = delete;
    TsxSSBookPrinter& operator=(const TsxSSBookPrinter&) = delete;

    // The pages of every non-empty sheet for a body of Width by Height view pixels:
    // the used range in bands of columns and rows that fit, pages across, then down. The
    // sheet's row and column headers, when it shows them, take their room on every page.
    const std::vector<TsxSSPrintPage>& Paginate(int Width, int Height);
    const std::vector<TsxSSPrintPage>& Pages() const { return FPages; }
    // The caption of the sheet a page prints.
    std::string SheetCaption(int Page) const;
    // Paints page Index with its top-left corner at (0, 0) of Canvas: the sheet's view laid out
    // from the page's first cell, without the selection, clipped to the page's cells.
    void PaintPage(int Index, TCanvas& Canvas);

private:
    TsxCustomSpreadSheetBook& FBook;
    std::unique_ptr<TsxCanvasWrapper> FWrapper;
    std::unique_ptr<TsxSheetPainter> FPainter;
    std::vector<TsxSSPrintPage> FPages;
    int FWidth = 0, FHeight = 0;
};

} // namespace pendrel
