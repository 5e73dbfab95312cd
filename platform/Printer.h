// The printer page: paper, orientation, margins and the header and footer bands, as print links keep and store them.
#pragma once

#include <string>

#include "platform/Classes.h"

namespace pendrel {

enum class TPrinterOrientation { poPortrait, poLandscape };

// The page's values in millimetres (plain, copyable). The paper is given portrait; the
// orientation turns it.
struct TPageSettings {
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    double PaperWidth = 210.007, PaperHeight = 297.002;
    double MarginLeft = 12.7, MarginTop = 12.7, MarginRight = 12.7, MarginBottom = 12.7;
    // The bands inside the margins that hold the header and the footer.
    double Header = 6.35, Footer = 6.35;

    double PageWidth() const { return Orientation == TPrinterOrientation::poLandscape ? PaperHeight : PaperWidth; }
    double PageHeight() const { return Orientation == TPrinterOrientation::poLandscape ? PaperWidth : PaperHeight; }
};

// The same values as published properties, so that a link's page is a stored property.
class TPrinterPage : public TPersistent {
public:
    std::string ClassName() const override { return "TPrinterPage"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;

    const TPageSettings& Settings() const { return FSettings; }
    // Values out of reach (a paper under 10 mm or over a metre, negative margins) are not taken.
    void SetSettings(const TPageSettings& Value);

    TPrinterOrientation Orientation() const { return FSettings.Orientation; }
    void SetOrientation(TPrinterOrientation Value) { FSettings.Orientation = Value; }
    double PaperWidth() const { return FSettings.PaperWidth; }
    void SetPaperWidth(double Value) { SetPaper(FSettings.PaperWidth, Value); }
    double PaperHeight() const { return FSettings.PaperHeight; }
    void SetPaperHeight(double Value) { SetPaper(FSettings.PaperHeight, Value); }
    double MarginLeft() const { return FSettings.MarginLeft; }
    void SetMarginLeft(double Value) { SetLength(FSettings.MarginLeft, Value); }
    double MarginTop() const { return FSettings.MarginTop; }
    void SetMarginTop(double Value) { SetLength(FSettings.MarginTop, Value); }
    double MarginRight() const { return FSettings.MarginRight; }
    void SetMarginRight(double Value) { SetLength(FSettings.MarginRight, Value); }
    double MarginBottom() const { return FSettings.MarginBottom; }
    void SetMarginBottom(double Value) { SetLength(FSettings.MarginBottom, Value); }
    double Header() const { return FSettings.Header; }
    void SetHeader(double Value) { SetLength(FSettings.Header, Value); }
    double Footer() const { return FSettings.Footer; }
    void SetFooter(double Value) { SetLength(FSettings.Footer, Value); }

private:
    static void SetPaper(double& Field, double Value)
    {
        if (Value >= 10 && Value <= 1000)
            Field = Value;
    }
    static void SetLength(double& Field, double Value)
    {
        if (Value >= 0 && Value <= 500)
            Field = Value;
    }
    TPageSettings FSettings;
};

} // namespace pendrel
