// Printing of documents: the component printer and its report links, each with a stored printer page.
#include "application/UPrinting.h"

#include <QApplication>
#include <QPrinter>

#include <cstdlib>
#include <filesystem>

#include "application/PDRRichEdit.h"
#include "platform/Graphics.h"
#include "platform/Services.h"
#include "platform/TypInfo.h"
#include "platform/qt/QtPrinter.h"
#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

TPageBands Bands(const TPrinterLink& Link)
{
    TPageBands bands;
    bands.Header = ToQString(Link.Caption);
    bands.Font = QFont(ToQString(SubstituteFontFamily(Link.BandFontName())));
    bands.Font.setPointSize(8);
    return bands;
}

} // namespace

TPrinterLink::TPrinterLink(TComponent* Owner, std::string BandFontName)
    : TComponent(Owner), FPrinterPage(std::make_unique<TPrinterPage>()), FBandFontName(std::move(BandFontName))
{
}

const TPropertyTable* TPrinterLink::PropertyTable() const
{
    static const TPropertyTable Table = TPropertyTable::Of<TPrinterLink>("TPrinterLink", TComponent::PropertyTable())
                                            .Object("PrinterPage", &TPrinterLink::PrinterPage)
                                            .Build();
    return &Table;
}

std::string TComponentPrinter::ProposedPdfFile(const std::string& Caption)
{
    const char* home = std::getenv("HOME");
    std::string base = std::filesystem::path(Caption).stem().string();
    if (base.empty())
        base = "Document";
    return std::string(home && home[0] == '/' ? home : "/tmp") + "/" + base + ".pdf";
}

bool TComponentPrinter::Print()
{
    if (!CurrentLink || !CurrentLink->Component)
        return false;
    TPrintDialogParams params;
    params.Title = CurrentLink->Caption;
    params.FileName = ProposedPdfFile(CurrentLink->Caption);
    params.Page = CurrentLink->PrinterPage()->Settings();
    if (!Dialogs().PrintDialog(params))
        return false;
    CurrentLink->PrinterPage()->SetSettings(params.Page);
    std::unique_ptr<QPrinter> printer = CreatePrinter(params);
    PrintTextDocument(CurrentLink->Component->Document(), *printer, CurrentLink->PrinterPage()->Settings(),
                      Bands(*CurrentLink));
    return true;
}

void TComponentPrinter::Preview()
{
    if (!CurrentLink || !CurrentLink->Component)
        return;
    TPrinterLink& link = *CurrentLink;
    TPageSettings page = link.PrinterPage()->Settings();
    ShowPrintPreview(
        page,
        [&](QPrinter& Printer) {
            // The page as the preview's own setup has it now, with the link's bands.
            const TPageSettings now = FromPageLayout(Printer.pageLayout(), link.PrinterPage()->Settings());
            PrintTextDocument(link.Component->Document(), Printer, now, Bands(link));
        },
        QApplication::activeWindow());
    link.PrinterPage()->SetSettings(page);
}

} // namespace pendrel
