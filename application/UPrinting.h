// Printing of documents: the component printer and its report links, each with a stored printer page.
#pragma once

#include <memory>
#include <string>

#include "platform/Classes.h"
#include "platform/Printer.h"

class QTableView;

namespace pendrel {

class TPDRRichEdit;
class TPagedSource;
class TsxCustomSpreadSheetBook;

// A report link: the page it prints on, the font of its header and footer, and what it prints.
class TPrinterLink : public TComponent {
public:
    TPrinterLink(TComponent* Owner, std::string BandFontName, const TPageSettings& Page = {});
    std::string ClassName() const override { return "TPrinterLink"; }
    const TPropertyTable* PropertyTable() const override;

    TPrinterPage* PrinterPage() const { return FPrinterPage.get(); }
    const std::string& BandFontName() const { return FBandFontName; }
    // The header text: the caption of what is printed.
    std::string Caption;

    // True when the link has a component to print.
    virtual bool HasComponent() const { return false; }
    // The component's pages, laid out anew for each print.
    virtual std::unique_ptr<TPagedSource> CreateSource();

private:
    std::unique_ptr<TPrinterPage> FPrinterPage;
    std::string FBandFontName;
};

// Prints the rich-edit print source: its text laid out in the page's body.
class TRichEditPrinterLink : public TPrinterLink {
public:
    using TPrinterLink::TPrinterLink;
    std::string ClassName() const override { return "TRichEditPrinterLink"; }
    TPDRRichEdit* Component = nullptr;
    bool HasComponent() const override { return Component != nullptr; }
    std::unique_ptr<TPagedSource> CreateSource() override;
};

// Prints a workbook: every non-empty sheet's used range in pages, each page drawn by the cell
// painter; the header names the caption and the sheet.
class TWorkbookPrinterLink : public TPrinterLink {
public:
    using TPrinterLink::TPrinterLink;
    std::string ClassName() const override { return "TWorkbookPrinterLink"; }
    TsxCustomSpreadSheetBook* Component = nullptr;
    bool HasComponent() const override { return Component != nullptr; }
    std::unique_ptr<TPagedSource> CreateSource() override;
};

// Prints a result grid as a table: its shown columns with their titles on every page, its rows.
class TGridPrinterLink : public TPrinterLink {
public:
    using TPrinterLink::TPrinterLink;
    std::string ClassName() const override { return "TGridPrinterLink"; }
    QTableView* Component = nullptr;
    bool HasComponent() const override { return Component != nullptr; }
    std::unique_ptr<TPagedSource> CreateSource() override;
};

// The component printer: prints or previews its current link.
class TComponentPrinter : public TComponent {
public:
    explicit TComponentPrinter(TComponent* Owner) : TComponent(Owner) {}
    std::string ClassName() const override { return "TComponentPrinter"; }

    TPrinterLink* CurrentLink = nullptr;
    // The print dialog, then the whole document to the printer or PDF file chosen there
    // (a PDF file named after the caption in the home folder is proposed). False when the
    // dialog was cancelled or there is nothing to print.
    bool Print();
    // The modal preview; the page set up there is the link's page from then on.
    void Preview();
    // The PDF file proposed for a caption: $HOME/<caption without extension>.pdf.
    static std::string ProposedPdfFile(const std::string& Caption);
};

} // namespace pendrel
