// The Qt side of printing: printer page to page layout, printers and PDF files, text documents painted page by page with header and footer.
#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <memory>

#include "platform/Printer.h"
#include "platform/Services.h"

class QPageLayout;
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
