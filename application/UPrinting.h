// Printing of documents: the component printer and its report links, each with a stored printer page.
#pragma once

#include <memory>
#include <string>

#include "platform/Classes.h"
#include "platform/Printer.h"

namespace pendrel {

class TPDRRichEdit;

// A report link: the page it prints on, the font of its header and footer, and what it prints.
class TPrinterLink : public TComponent {
public:
    TPrinterLink(TComponent* Owner, std::string BandFontName);
    std::string ClassName() const override { return "TPrinterLink"; }
    const TPropertyTable* PropertyTable() const override;

    TPrinterPage* PrinterPage() const { return FPrinterPage.get(); }
    const std::string& BandFontName() const { return FBandFontName; }
    // The print source this link prints (the rich-edit link's component).
    TPDRRichEdit* Component = nullptr;
    // The header text: the caption of what is printed.
    std::string Caption;

private:
    std::unique_ptr<TPrinterPage> FPrinterPage;
    std::string FBandFontName;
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
