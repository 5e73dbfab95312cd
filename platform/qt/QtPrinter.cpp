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
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

struct TBodyGeometry {
    double Scale = 1;     // device pixels per document unit
    QRectF Paint;         // the area inside the margins, in device pixels (origin at its corner)
    QRectF Body;          // the part of it for the text
    QSizeF PageInDoc;     // one page of body in document units
};

TBodyGeometry Geometry(QPrinter& Printer, const TPageSettings& Page)
{
    TBodyGeometry g;
    const double dpi = Printer.resolution();
    const QRect paint = Printer.pageLayout().paintRectPixels(Printer.resolution());
    g.Paint = QRectF(0, 0, paint.width(), paint.height());
    const double header = Page.Header * dpi / 25.4, footer = Page.Footer * dpi / 25.4;
    double bodyHeight = g.Paint.height() - header - footer;
    if (bodyHeight < g.Paint.height() / 4)
        bodyHeight = g.Paint.height() / 4;  // bands larger than the page leave the body a quarter
    g.Body = QRectF(0, std::min(header, g.Paint.height() - bodyHeight), g.Paint.width(), bodyHeight);
    g.Scale = dpi / DocumentDpi();
    g.PageInDoc = QSizeF(g.Body.width() / g.Scale, g.Body.height() / g.Scale);
    return g;
}

void Layout(QTextDocument& Document, const TBodyGeometry& G)
{
    Document.setDocumentMargin(0);
    Document.setPageSize(G.PageInDoc);
}

} // namespace

QPageLayout ToPageLayout(const TPageSettings& Page)
{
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

int TextDocumentPageCount(QTextDocument& Document, QPrinter& Printer, const TPageSettings& Page)
{
    Layout(Document, Geometry(Printer, Page));
    return Document.pageCount();
}

int PrintTextDocument(QTextDocument& Document, QPrinter& Printer, const TPageSettings& Page, const TPageBands& Bands)
{
    // The PDF writer frees and grows its page buffers on every page; returned to the system each
    // time, they cost a trim and fresh page faults per page. The heap keeps its top instead.
    static std::once_flag heapTuned;
    std::call_once(heapTuned, [] {
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
        mallopt(M_TOP_PAD, 32 << 20);
    });
    const TBodyGeometry g = Geometry(Printer, Page);
    Layout(Document, g);
    const int pages = std::max(1, Document.pageCount());
    QPainter painter;
    if (!painter.begin(&Printer))
        throw Exception("The printer could not be started");
    const double headerHeight = g.Body.top();
    const double footerTop = g.Body.bottom();
    for (int p = 0; p < pages; ++p) {
        if (p > 0 && !Printer.newPage())
            throw Exception("The printer could not start a new page");
        painter.save();
        painter.setFont(Bands.Font);
        painter.setPen(Qt::black);
        if (headerHeight > 0)
            painter.drawText(QRectF(0, 0, g.Paint.width(), headerHeight), Qt::AlignLeft | Qt::AlignVCenter, Bands.Header);
        if (g.Paint.height() - footerTop > 0)
            painter.drawText(QRectF(0, footerTop, g.Paint.width(), g.Paint.height() - footerTop),
                             Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
        painter.restore();

        painter.save();
        painter.translate(g.Body.topLeft());
        painter.scale(g.Scale, g.Scale);
        const QRectF view(0, p * g.PageInDoc.height(), g.PageInDoc.width(), g.PageInDoc.height());
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        Document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.end();
    return pages;
}

void ShowPrintPreview(TPageSettings& Page, const std::function<void(QPrinter&)>& Paint, QWidget* Parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ToPageLayout(Page));
    QPrintPreviewDialog preview(&printer, Parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter* P) { Guard([&] { Paint(*P); }); });
    preview.exec();
    Page = FromPageLayout(printer.pageLayout(), Page);
}

} // namespace pendrel
