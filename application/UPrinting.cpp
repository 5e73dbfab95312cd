// Printing of documents: the component printer and its report links, each with a stored printer page.
#include "application/UPrinting.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "application/PDRRichEdit.h"
#include "platform/Graphics.h"
#include "platform/Services.h"
#include "platform/TypInfo.h"
#include "platform/qt/QtGraphics.h"
#include "platform/qt/QtPrinter.h"
#include "platform/qt/QtText.h"
#include "spreadsheet/control/sxSSBookPrint.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

namespace pendrel {

namespace {

// Both Print and Preview use this font for the header and footer bands. The link's band font name
// goes through SubstituteFontFamily, and the size is fixed at 8 points.
QFont BandFont(const TPrinterLink& Link)
{
    QFont font(ToQString(SubstituteFontFamily(Link.BandFontName())));
    font.setPointSize(8);
    return font;
}

// A workbook's pages as the book printer cuts them; view pixels are screen pixels, scaled to the
// printer. The header: caption, " - ", sheet name.
class TWorkbookSource : public TPagedSource {
public:
    // FPrinter is built on the same book that FBook refers to. FScale stays 1 until Paginate runs,
    // so Paginate must come before PaintPage.
    TWorkbookSource(TsxCustomSpreadSheetBook& Book, const std::string& Caption)
        : FBook(Book), FPrinter(Book), FCaption(Caption)
    {
    }
    int Paginate(const QSizeF& Body, double Dpi) override
    {
        // FScale is printer pixels per screen pixel. At 600 dpi, with ScreenPixelsPerInch
        // returning 96, it is 6.25, and a body 4800 printer pixels wide gives the book printer 768
        // screen pixels.
        FScale = Dpi / ScreenPixelsPerInch();
        // Rounding down keeps each cut page inside the body once it is scaled back up.
        FPrinter.Paginate(static_cast<int>(std::floor(Body.width() / FScale)),
                          static_cast<int>(std::floor(Body.height() / FScale)));
        // This can be 0 when the book printer finds nothing to print. Header and PaintPage both
        // check for that case.
        return static_cast<int>(FPrinter.Pages().size());
    }
    QString Header(int Page) const override
    {
        // An empty workbook prints one page headed by its active sheet.
        std::string sheet = FPrinter.Pages().empty() ? (FBook.HasActiveSheet() ? FBook.ActiveSheet()->Caption() : "")
                                                     : FPrinter.SheetCaption(Page);
        // With caption "Budget" and sheet "Sheet1" this gives "Budget - Sheet1". An empty sheet
        // name leaves just "Budget".
        return ToQString(sheet.empty() ? FCaption : FCaption + " - " + sheet);
    }
    void PaintPage(QPainter& Painter, int Page, const QSizeF&, double) override
    {
        if (FPrinter.Pages().empty())
            return;
        // The scale is set before the canvas is created, so the book printer draws in screen
        // pixels and the painter enlarges them to printer pixels.
        Painter.scale(FScale, FScale);
        std::unique_ptr<TCanvas> canvas = CreateCanvas(Painter);
        FPrinter.PaintPage(Page, *canvas);
    }

private:
    TsxCustomSpreadSheetBook& FBook;
    TsxSSBookPrinter FPrinter;
    std::string FCaption;
    double FScale = 1;
};

// A table view's model as a printed table: the shown columns in bands that fit across, their
// titles on top of every page, the rows in bands that fit down; pages across, then down.
class TGridSource : public TPagedSource {
public:
    TGridSource(QTableView& View, const std::string& Caption) : FView(View), FCaption(ToQString(Caption)) {}
    // Each call rebuilds FPages from the model's current rows and columns. Without a model there
    // are no pages.
    int Paginate(const QSizeF& Body, double Dpi) override
    {
        FPages.clear();
        const QAbstractItemModel* model = FView.model();
        if (!model)
            return 0;
        // Sizes in the view's pixels, scaled to the printer.
        const double viewDpi = FView.logicalDpiY() > 0 ? FView.logicalDpiY() : 96.0;
        FScale = Dpi / viewDpi;
        FFont = FView.font();
        // A font given in points gets a pixel size at the view's dpi, so it scales with everything
        // else. For example, 9 pt at 96 dpi becomes lround(12) = 12 px. A font already sized in
        // pixels has no point size and is kept as it is.
        if (FFont.pointSizeF() > 0)
            FFont.setPixelSize(std::max(1, static_cast<int>(std::lround(FFont.pointSizeF() * viewDpi / 72))));
        FTitleFont = FFont;
        FTitleFont.setBold(true);
        // Each row, title row included, is the font's line height plus 6 pixels of padding.
        FRowHeight = QFontMetricsF(FFont).height() + 6;
        const double width = Body.width() / FScale, height = Body.height() / FScale;
        const int rows = model->rowCount(), cols = model->columnCount();
        std::vector<std::pair<int, double>> shown;  // column, width
        for (int c = 0; c < cols; ++c)
            if (!FView.isColumnHidden(c))
                shown.push_back({c, std::clamp<double>(FView.columnWidth(c), 24, width)});
        std::vector<std::vector<std::pair<int, double>>> colBands;
        double sum = 0;
        for (const auto& col : shown) {
            // A new band starts when the next column would overflow. With width 700 and columns
            // 300, 300 and 200, the bands are {300, 300} and {200}.
            if (colBands.empty() || sum + col.second > width) {
                colBands.emplace_back();
                sum = 0;
            }
            colBands.back().push_back(col);
            sum += col.second;
        }
        // One row height is kept for the titles, and every page gets at least one row. With height
        // 1000 and row height 20, that is 49 rows per page.
        const int perPage = std::max(1, static_cast<int>((height - FRowHeight) / FRowHeight));
        // Rows form the outer loop and bands the inner one, so pages run across, then down. With
        // zero rows each band still gets one page showing only its titles. With no shown columns
        // there are no bands and no pages.
        for (int top = 0; top < std::max(rows, 1); top += perPage)
            for (const auto& band : colBands)
                FPages.push_back({band, top, std::min(rows, top + perPage)});
        return static_cast<int>(FPages.size());
    }
    QString Header(int) const override { return FCaption; }
    void PaintPage(QPainter& Painter, int Page, const QSizeF&, double) override
    {
        // A page number outside what Paginate produced draws nothing.
        if (Page < 0 || static_cast<size_t>(Page) >= FPages.size())
            return;
        const TPage& page = FPages[static_cast<size_t>(Page)];
        const QAbstractItemModel& model = *FView.model();
        Painter.scale(FScale, FScale);
        // A pen of width 0 is cosmetic, so grid lines stay one device pixel wide under the scale.
        Painter.setPen(QPen(Qt::black, 0));
        double x = 0;
        // The grid is one title row plus the page's data rows tall.
        const double bottom = FRowHeight * (1 + page.End - page.Begin);
        for (const auto& [col, w] : page.Columns) {
            const QRectF title(x, 0, w, FRowHeight);
            Painter.fillRect(title, QColor(0xE0, 0xE0, 0xE0));
            Painter.setFont(FTitleFont);
            Cell(Painter, title, model.headerData(col, Qt::Horizontal, Qt::DisplayRole).toString());
            Painter.setFont(FFont);
            for (int r = page.Begin; r < page.End; ++r)
                Cell(Painter, QRectF(x, FRowHeight * (1 + r - page.Begin), w, FRowHeight),
                     model.data(model.index(r, col), Qt::DisplayRole).toString());
            Painter.drawLine(QPointF(x, 0), QPointF(x, bottom));
            x += w;
        }
        // The loop drew each column's left edge; this draws the right edge of the last column.
        Painter.drawLine(QPointF(x, 0), QPointF(x, bottom));
        // Drawing rows + 2 horizontal lines frames the title row, every data row and the bottom.
        for (int r = 0; r <= 1 + page.End - page.Begin; ++r)
            Painter.drawLine(QPointF(0, r * FRowHeight), QPointF(x, r * FRowHeight));
    }

private:
    // A page is one band of columns, each with its width, over a range of rows.
    struct TPage {
        std::vector<std::pair<int, double>> Columns;
        int Begin = 0, End = 0;  // rows [Begin, End)
    };
    void Cell(QPainter& Painter, const QRectF& R, const QString& Text)
    {
        // One line: line breaks become blanks, and what does not fit is cut with an ellipsis.
        QString line = Text;
        line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        // Three pixels are kept free on the left and right of every cell.
        const QRectF inner = R.adjusted(3, 0, -3, 0);
        const QString shown = QFontMetricsF(Painter.font()).elidedText(line, Qt::ElideRight, inner.width());
        Painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    QTableView& FView;
    QString FCaption;
    std::vector<TPage> FPages;
    QFont FFont, FTitleFont;
    double FScale = 1, FRowHeight = 20;
};

} // namespace

TPrinterLink::TPrinterLink(TComponent* Owner, std::string BandFontName, const TPageSettings& Page)
    : TComponent(Owner), FPrinterPage(std::make_unique<TPrinterPage>()), FBandFontName(std::move(BandFontName))
{
    // The link owns its printer page, which begins with the settings passed in.
    FPrinterPage->SetSettings(Page);
}

// The base link has nothing to print.
std::unique_ptr<TPagedSource> TPrinterLink::CreateSource() { return nullptr; }

std::unique_ptr<TPagedSource> TRichEditPrinterLink::CreateSource()
{
    return Component ? CreateTextDocumentSource(Component->Document(), ToQString(Caption)) : nullptr;
}

std::unique_ptr<TPagedSource> TWorkbookPrinterLink::CreateSource()
{
    return Component ? std::make_unique<TWorkbookSource>(*Component, Caption) : nullptr;
}

std::unique_ptr<TPagedSource> TGridPrinterLink::CreateSource()
{
    return Component ? std::make_unique<TGridSource>(*Component, Caption) : nullptr;
}

const TPropertyTable* TPrinterLink::PropertyTable() const
{
    // The table is built once. It adds PrinterPage as an object property to TComponent's
    // properties.
    static const TPropertyTable Table = TPropertyTable::Of<TPrinterLink>("TPrinterLink", TComponent::PropertyTable())
                                            .Object("PrinterPage", &TPrinterLink::PrinterPage)
                                            .Build();
    return &Table;
}

std::string TComponentPrinter::ProposedPdfFile(const std::string& Caption)
{
    const char* home = std::getenv("HOME");
    // Only the last path part without its extension is used, so "dir/report.rtf" gives "report".
    // An empty caption gives "Document".
    std::string base = std::filesystem::path(Caption).stem().string();
    if (base.empty())
        base = "Document";
    // HOME is used only when it is set and starts with '/'; otherwise "/tmp" is used. Caption
    // "notes.txt" with HOME "/home/u" gives "/home/u/notes.pdf".
    return std::string(home && home[0] == '/' ? home : "/tmp") + "/" + base + ".pdf";
}

bool TComponentPrinter::Print()
{
    if (!CurrentLink || !CurrentLink->HasComponent())
        return false;
    TPrintDialogParams params;
    params.Title = CurrentLink->Caption;
    params.FileName = ProposedPdfFile(CurrentLink->Caption);
    // The dialog edits a copy of the stored settings. The copy is written back only when the
    // dialog is accepted, so cancelling leaves the link's page unchanged.
    params.Page = CurrentLink->PrinterPage()->Settings();
    if (!Dialogs().PrintDialog(params))
        return false;
    CurrentLink->PrinterPage()->SetSettings(params.Page);
    std::unique_ptr<QPrinter> printer = CreatePrinter(params);
    // The source is created after the settings are stored, so each print lays the document out
    // anew.
    std::unique_ptr<TPagedSource> source = CurrentLink->CreateSource();
    PrintPages(*source, *printer, CurrentLink->PrinterPage()->Settings(), BandFont(*CurrentLink));
    return true;
}

void TComponentPrinter::Preview()
{
    if (!CurrentLink || !CurrentLink->HasComponent())
        return;
    TPrinterLink& link = *CurrentLink;
    TPageSettings page = link.PrinterPage()->Settings();
    ShowPrintPreview(
        page,
        [&](QPrinter& Printer) {
            // The page as the preview's own setup has it now, with the link's bands.
            const TPageSettings now = FromPageLayout(Printer.pageLayout(), link.PrinterPage()->Settings());
            std::unique_ptr<TPagedSource> source = link.CreateSource();
            PrintPages(*source, Printer, now, BandFont(link));
        },
        QApplication::activeWindow());
    // After the preview closes, page as ShowPrintPreview left it becomes the link's stored page.
    link.PrinterPage()->SetSettings(page);
}

} // namespace pendrel
