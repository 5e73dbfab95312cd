// Printing a workbook: each sheet's used range cut into pages that fit a printed body, and each page painted by the sheet painter.
#include "spreadsheet/control/sxSSBookPrint.h"

#include <algorithm>

#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/data/sxSSHeader.h"
#include "spreadsheet/view/sxCanvasWrapper.h"
#include "spreadsheet/view/sxSSPainter.h"
#include "spreadsheet/view/sxSSViewInfo.h"

namespace pendrel {

namespace {

// A sheet's view as a printed page sees it: the sheet's cells, headers and options, laid out in
// the page's bounds on the printing wrapper; nothing to invalidate or scroll.
class TPrintViewSheet : public IsxSSViewSheet {
public:
    TPrintViewSheet(IsxSSViewSheet& Sheet, TsxCanvasWrapper& Wrapper, const TRect& Bounds)
        : FSheet(Sheet), FWrapper(Wrapper), FBounds(Bounds)
    {
    }
    TsxSSDataStorage& Storage() override { return FSheet.Storage(); }
    bool HandleAllocated() override { return true; }
    TRect ViewBounds() override { return FBounds; }
    bool ShowGrid() override { return FSheet.ShowGrid(); }
    bool ShowHeaders() override { return FSheet.ShowHeaders(); }
    bool ShowFormulas() override { return FSheet.ShowFormulas(); }
    int BookRowHeaderWidth() override { return FSheet.BookRowHeaderWidth(); }
    int BookColHeaderHeight() override { return FSheet.BookColHeaderHeight(); }
    TColor HeaderColor() override { return FSheet.HeaderColor(); }
    const TFont& HeaderFont() override { return FSheet.HeaderFont(); }
    bool R1C1() override { return FSheet.R1C1(); }
    int Precision() override { return FSheet.Precision(); }
    bool BufferedPaint() override { return false; }
    TsxCanvasWrapper& Wrapper() override { return FWrapper; }
    void InvalidateRect(const TRect&) override {}
    void Repaint() override {}
    void UpdateScrollBars() override {}

private:
    IsxSSViewSheet& FSheet;
    TsxCanvasWrapper& FWrapper;
    TRect FBounds;
};

int HeaderWidth(TsxSSBookSheet& Sheet) { return Sheet.ShowHeaders() ? Sheet.BookRowHeaderWidth() : 0; }
int HeaderHeight(TsxSSBookSheet& Sheet) { return Sheet.ShowHeaders() ? Sheet.BookColHeaderHeight() : 0; }

} // namespace

std::vector<std::pair<int, int>> sxPrintBands(const TsxSSHeader& Header, int Count, int Avail)
{
    std::vector<std::pair<int, int>> bands;
    int first = 0;
    int64_t sum = 0;
    bool any = false;  // the band holds an entry with a size
    for (int i = 0; i < Count; ++i) {
        const int size = Header.Size(i);
        if (size > 0 && any && sum + size > Avail) {
            bands.push_back({first, i - 1});
            first = i;
            sum = 0;
            any = false;
        }
        sum += size;
        any = any || size > 0;
    }
    // A last band of hidden entries only prints nothing: it joins the band before it.
    if (Count > 0) {
        if (!any && !bands.empty())
            bands.back().second = Count - 1;
        else if (any)
            bands.push_back({first, Count - 1});
    }
    return bands;
}

TsxSSBookPrinter::TsxSSBookPrinter(TsxCustomSpreadSheetBook& Book)
    : FBook(Book), FWrapper(std::make_unique<TsxCanvasWrapper>(&Book.PaletteColors())),
      FPainter(Book.GetPainterClass()())
{
    // Paper is white whatever the window's colour; the grid keeps the book's colour.
    FWrapper->SetBackgroundColor(clWhite);
    FWrapper->SetGridColor(ColorToRGB(Book.GridColor()));
    FWrapper->SetSelectionColor(ColorToRGB(Book.SelectionColor()));
    FPainter->HideSelection = true;
}

TsxSSBookPrinter::~TsxSSBookPrinter() = default;

const std::vector<TsxSSPrintPage>& TsxSSBookPrinter::Paginate(int Width, int Height)
{
    FPages.clear();
    FWidth = Width;
    FHeight = Height;
    for (int s = 0; s < FBook.PageCount(); ++s) {
        TsxSSBookSheet& sheet = FBook.Pages(s);
        TsxSSDataStorage& storage = sheet.Storage();
        const int cols = storage.UsedColCount(), rows = storage.UsedRowCount();
        if (cols == 0 || rows == 0)
            continue;
        const auto colBands = sxPrintBands(storage.Header(0), cols, Width - HeaderWidth(sheet));
        const auto rowBands = sxPrintBands(storage.Header(1), rows, Height - HeaderHeight(sheet));
        for (const auto& r : rowBands)
            for (const auto& c : colBands)
                FPages.push_back({s, {c.first, r.first, c.second, r.second}});
    }
    return FPages;
}

std::string TsxSSBookPrinter::SheetCaption(int Page) const
{
    if (Page < 0 || static_cast<size_t>(Page) >= FPages.size())
        return {};
    const int s = FPages[static_cast<size_t>(Page)].Sheet;
    return s < FBook.PageCount() ? FBook.Pages(s).Caption() : std::string();
}

void TsxSSBookPrinter::PaintPage(int Index, TCanvas& Canvas)
{
    if (Index < 0 || static_cast<size_t>(Index) >= FPages.size())
        return;
    const TsxSSPrintPage& page = FPages[static_cast<size_t>(Index)];
    if (page.Sheet >= FBook.PageCount())
        return;
    TsxSSBookSheet& sheet = FBook.Pages(page.Sheet);
    TsxSSDataStorage& storage = sheet.Storage();
    // The page's cells and headers: the view lays out one column and row beyond, cut off here.
    const int width = HeaderWidth(sheet) + static_cast<int>(std::min<int64_t>(
                                              storage.Header(0).Distance(page.Cells.Left, page.Cells.Right + 1), FWidth));
    const int height = HeaderHeight(sheet) + static_cast<int>(std::min<int64_t>(
                                                 storage.Header(1).Distance(page.Cells.Top, page.Cells.Bottom + 1), FHeight));
    TPrintViewSheet viewSheet(sheet, *FWrapper, {0, 0, width, height});
    TsxSSheetViewInfo view(viewSheet);
    view.Data().TopLeft = {page.Cells.Left, page.Cells.Top};
    FWrapper->SetCanvas(&Canvas);
    struct TRelease {
        TsxCanvasWrapper& W;
        ~TRelease() { W.SetCanvas(nullptr); }
    } release{*FWrapper};
    view.Calculate();
    TCanvasStateSaver saved(Canvas);
    Canvas.SetClipRect({0, 0, width, height});
    FPainter->Paint(*FWrapper, view.Data());
}

} // namespace pendrel
