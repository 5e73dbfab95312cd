// The Qt side of printing: printer page to page layout, printers and PDF files, text documents painted page by page with header and footer.
#include "platform/qt/QtPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>

#include <malloc.h>

#include <mutex>

#include "platform/Guard.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

// The resolution the document's units are laid out in (the screen's, as the toolkit uses it
// for a document without a paint device).
double DocumentDpi()
{
    QScreen* s = QGuiApplication::primaryScreen();
    // Falls back to 96 when there is no screen or the reported value is not positive.
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

struct TBodyGeometry {
    QRectF Paint;         // the area inside the margins, in device pixels (origin at its corner)
    QRectF Body;          // the part of it for the text
};

// Header and footer heights are in millimetres, and dpi / 25.4 turns them into pixels: 10 mm at
// 1200 dpi is about 472 pixels.
TBodyGeometry Geometry(QPrinter& Printer, const TPageSettings& Page)
{
    TBodyGeometry g;
    const double dpi = Printer.resolution();
    const QRect paint = Printer.pageLayout().paintRectPixels(Printer.resolution());
    g.Paint = QRectF(0, 0, paint.width(), paint.height());
    const double header = Page.Header * dpi / 25.4, footer = Page.Footer * dpi / 25.4;
    double bodyHeight = g.Paint.height() - header - footer;
    // With a paint height of 1000, a header of 900 and a footer of 300, the body gets 250. Its top
    // is min(900, 750) = 750, which leaves no footer band.
    if (bodyHeight < g.Paint.height() / 4)
        bodyHeight = g.Paint.height() / 4;  // bands larger than the page leave the body a quarter
    g.Body = QRectF(0, std::min(header, g.Paint.height() - bodyHeight), g.Paint.width(), bodyHeight);
    return g;
}

} // namespace

QPageLayout ToPageLayout(const TPageSettings& Page)
{
    // The paper size in millimetres is matched fuzzily to a standard size. The layout is built
    // with zero margins, and the real margins are set after the mode.
    const QPageSize size(QSizeF(Page.PaperWidth, Page.PaperHeight), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    const QMarginsF margins(Page.MarginLeft, Page.MarginTop, Page.MarginRight, Page.MarginBottom);
    QPageLayout layout(size,
                       Page.Orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::StandardMode);
    layout.setMargins(margins);
    return layout;
}

TPageSettings FromPageLayout(const QPageLayout& Layout, const TPageSettings& Keep)
{
    // Fields the layout does not describe are copied unchanged from Keep.
    TPageSettings page = Keep;
    const QSizeF size = Layout.pageSize().size(QPageSize::Millimeter);
    page.PaperWidth = size.width();
    page.PaperHeight = size.height();
    page.Orientation = Layout.orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                      : TPrinterOrientation::poPortrait;
    const QMarginsF m = Layout.margins(QPageLayout::Millimeter);
    page.MarginLeft = m.left();
    page.MarginTop = m.top();
    page.MarginRight = m.right();
    page.MarginBottom = m.bottom();
    return page;
}

std::unique_ptr<QPrinter> CreatePrinter(const TPrintDialogParams& Params)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // A non-empty file name prints to a PDF file; otherwise the named printer is used. The copy
    // count is at least 1.
    if (!Params.FileName.empty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(FileNameToQString(Params.FileName));
    } else {
        printer->setPrinterName(ToQString(Params.PrinterName));
    }
    printer->setCopyCount(std::max(1, Params.Copies));
    printer->setPageLayout(ToPageLayout(Params.Page));
    printer->setDocName(ToQString(Params.Title));
    return printer;
}

namespace {

// A text document in pages of the body, header the same on every page.
class TTextDocumentSource : public TPagedSource {
public:
    TTextDocumentSource(QTextDocument& Document, QString Header) : FDocument(Document), FHeader(std::move(Header)) {}
    int Paginate(const QSizeF& Body, double Dpi) override
    {
        // FScale maps document units to printer pixels. At 1200 dpi against a 96 dpi screen it is
        // 12.5, so a body 9000 pixels wide is 720 units of the document.
        FScale = Dpi / DocumentDpi();
        FPageInDoc = QSizeF(Body.width() / FScale, Body.height() / FScale);
        // With no document margin, each document page is exactly one body's worth of text.
        FDocument.setDocumentMargin(0);
        FDocument.setPageSize(FPageInDoc);
        return FDocument.pageCount();
    }
    QString Header(int) const override { return FHeader; }
    void PaintPage(QPainter& Painter, int Page, const QSizeF&, double) override
    {
        // Scales to printer pixels, shifts up so that page number Page's slice of the document
        // sits at the origin, and clips to that slice; text is drawn in black.
        Painter.scale(FScale, FScale);
        const QRectF view(0, Page * FPageInDoc.height(), FPageInDoc.width(), FPageInDoc.height());
        Painter.translate(0, -view.top());
        Painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        FDocument.documentLayout()->draw(&Painter, context);
    }

private:
    QTextDocument& FDocument;
    QString FHeader;
    double FScale = 1;
    QSizeF FPageInDoc;
};

} // namespace

std::unique_ptr<TPagedSource> CreateTextDocumentSource(QTextDocument& Document, const QString& Header)
{
    return std::make_unique<TTextDocumentSource>(Document, Header);
}

int PagedSourceCount(TPagedSource& Source, QPrinter& Printer, const TPageSettings& Page)
{
    const TBodyGeometry g = Geometry(Printer, Page);
    // Reports at least one page, even for an empty document.
    return std::max(1, Source.Paginate(g.Body.size(), Printer.resolution()));
}

int PrintPages(TPagedSource& Source, QPrinter& Printer, const TPageSettings& Page, const QFont& Font)
{
    // The PDF writer frees and grows its page buffers on every page; returned to the system each
    // time, they cost a trim and fresh page faults per page. The heap keeps its top instead.
    static std::once_flag heapTuned;
    std::call_once(heapTuned, [] {
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
        mallopt(M_TOP_PAD, 32 << 20);
    });
    const TBodyGeometry g = Geometry(Printer, Page);
    const int pages = std::max(1, Source.Paginate(g.Body.size(), Printer.resolution()));
    QPainter painter;
    if (!painter.begin(&Printer))
        throw Exception("The printer could not be started");
    // The header band is the space above the body, and the footer band is the space below it;
    // either may be empty.
    const double headerHeight = g.Body.top();
    const double footerTop = g.Body.bottom();
    for (int p = 0; p < pages; ++p) {
        // Every page after the first needs a newPage, and a failed newPage or begin throws.
        if (p > 0 && !Printer.newPage())
            throw Exception("The printer could not start a new page");
        painter.save();
        painter.setFont(Font);
        painter.setPen(Qt::black);
        // The header is left-aligned, and the footer reads "Page n of N", centred.
        if (headerHeight > 0)
            painter.drawText(QRectF(0, 0, g.Paint.width(), headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             Source.Header(p));
        if (g.Paint.height() - footerTop > 0)
            painter.drawText(QRectF(0, footerTop, g.Paint.width(), g.Paint.height() - footerTop),
                             Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
        painter.restore();

        painter.save();
        // The source paints with the body's top-left corner as its origin, clipped to the body.
        painter.translate(g.Body.topLeft());
        painter.setClipRect(QRectF(QPointF(0, 0), g.Body.size()));
        Source.PaintPage(painter, p, g.Body.size(), Printer.resolution());
        painter.restore();
    }
    painter.end();
    return pages;
}

int TextDocumentPageCount(QTextDocument& Document, QPrinter& Printer, const TPageSettings& Page)
{
    // The header is left empty because only pages are counted here.
    TTextDocumentSource source(Document, QString());
    return PagedSourceCount(source, Printer, Page);
}

int PrintTextDocument(QTextDocument& Document, QPrinter& Printer, const TPageSettings& Page, const TPageBands& Bands)
{
    TTextDocumentSource source(Document, Bands.Header);
    return PrintPages(source, Printer, Page, Bands.Font);
}

void ShowPrintPreview(TPageSettings& Page, const std::function<void(QPrinter&)>& Paint, QWidget* Parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ToPageLayout(Page));
    QPrintPreviewDialog preview(&printer, Parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter* P) { Guard([&] { Paint(*P); }); });
    preview.exec();
    // Page and margin changes made in the preview dialog are written back into Page.
    Page = FromPageLayout(printer.pageLayout(), Page);
}

} // namespace pendrel
