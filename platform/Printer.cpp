// The printer page: paper, orientation, margins and the header and footer bands, as print links keep and store them.
#include "platform/Printer.h"

#include "platform/TypInfo.h"

namespace pendrel {

const TPropertyTable* TPrinterPage::PropertyTable() const
{
    // Built once and shared by every page, with entries listed in name order. Reading and writing
    // text goes through the range-checked setters below. Orientation's names map to poPortrait and
    // poLandscape by their position in the list.
    static const TPropertyTable Table =
        TPropertyTable::Of<TPrinterPage>("TPrinterPage", nullptr)
            .Float("Footer", &TPrinterPage::Footer, &TPrinterPage::SetFooter)
            .Float("Header", &TPrinterPage::Header, &TPrinterPage::SetHeader)
            .Float("MarginBottom", &TPrinterPage::MarginBottom, &TPrinterPage::SetMarginBottom)
            .Float("MarginLeft", &TPrinterPage::MarginLeft, &TPrinterPage::SetMarginLeft)
            .Float("MarginRight", &TPrinterPage::MarginRight, &TPrinterPage::SetMarginRight)
            .Float("MarginTop", &TPrinterPage::MarginTop, &TPrinterPage::SetMarginTop)
            .Enum("Orientation", &TPrinterPage::Orientation, &TPrinterPage::SetOrientation, {"poPortrait", "poLandscape"})
            .Float("PaperHeight", &TPrinterPage::PaperHeight, &TPrinterPage::SetPaperHeight)
            .Float("PaperWidth", &TPrinterPage::PaperWidth, &TPrinterPage::SetPaperWidth)
            .Build();
    return &Table;
}

void TPrinterPage::Assign(const TPersistent* Source)
{
    if (const auto* src = dynamic_cast<const TPrinterPage*>(Source)) {
        // A page source copies all its values as they are, without the setters' range checks. Any
        // other source goes to the base Assign.
        FSettings = src->FSettings;
        return;
    }
    TPersistent::Assign(Source);
}

void TPrinterPage::SetSettings(const TPageSettings& Value)
{
    // Each value goes through its own setter, so one out of range keeps the current value while
    // the rest are taken. For example, PaperWidth 5 leaves the width unchanged but still applies
    // the margins.
    SetOrientation(Value.Orientation);
    SetPaperWidth(Value.PaperWidth);
    SetPaperHeight(Value.PaperHeight);
    SetMarginLeft(Value.MarginLeft);
    SetMarginTop(Value.MarginTop);
    SetMarginRight(Value.MarginRight);
    SetMarginBottom(Value.MarginBottom);
    SetHeader(Value.Header);
    SetFooter(Value.Footer);
}

} // namespace pendrel
