// The Qt side of printing: printer page to page layout, printers and PDF files, text documents painted page by page with header and footer.
#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

#include "platform/Printer.h"
#include "platform/Services.h"

class QPageLayout;
class QPainter;
class QPrinter;
class QTextDocument;
class QWidget;

namespace pendrel {

QPageLayout ToPageLayout(const TPageSettings& Page);
// The paper, orientation and margins of Layout; the header and footer bands of Keep.
TPageSettings FromPageLayout(const QPageLayout& Layout, const TPageSettings& Keep);

// A high-resolution printer for what the print dialog answered: the PDF file, or the printer.
std::unique_ptr<QPrinter> CreatePrinter(const TPrintDialogParams& Params);

// What a printed page carries besides the body.
struct TPageBands {
    QString Header;   // left in the header band
    QFont Font;       // of header and footer
};

// A document printed page by page into the body of each page (the page less margins, header
// and footer).
class TPagedSource {
public:
    virtual ~TPagedSource() = default;
    // Lays the document out for a body of Body device pixels at Dpi pixels per inch; answers the
    // number of pages (0 prints one empty page).
    virtual int Paginate(const QSizeF& Body, double Dpi) = 0;
    // The header band's text of a page.
    virtual QString Header(int Page) const = 0;
    // Paints a page; the painter's origin is the body's top-left corner, in device pixels.
    virtual void PaintPage(QPainter& Painter, int Page, const QSizeF& Body, double Dpi) = 0;
};

// A text document laid out in the body of each page, Header on every page.
std::unique_ptr<TPagedSource> CreateTextDocumentSource(QTextDocument& Document, const QString& Header);

// Prints every page of Source on Printer: its header left in the header band, "Page n of m"
// centred in the footer band, in Font. Answers the page count.
int PrintPages(TPagedSource& Source, QPrinter& Printer, const TPageSettings& Page, const QFont& Font);
// The number of pages PrintPages would print.
int PagedSourceCount(TPagedSource& Source, QPrinter& Printer, const TPageSettings& Page);

// Lays Document out in the page less margins, header and footer and paints every page on
// Printer: the header left, "Page n of m" centred in the footer. Answers the page count.
// The document's own units are pixels of the screen (96 per inch at most desks).
int PrintTextDocument(QTextDocument& Document, QPrinter& Printer, const TPageSettings& Page, const TPageBands& Bands);
// The number of pages PrintTextDocument would print.
int TextDocumentPageCount(QTextDocument& Document, QPrinter& Printer, const TPageSettings& Page);

// The modal print preview; Paint draws the pages on the printer it is given. The page setup
// the user made there comes back in Page.
void ShowPrintPreview(TPageSettings& Page, const std::function<void(QPrinter&)>& Paint, QWidget* Parent = nullptr);

} // namespace pendrel
