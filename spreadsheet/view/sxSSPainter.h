// Sheet painters: merged ranges, headers, cell fills, borders, texts and the selection frame drawn from the view's records.
#pragma once

#include <functional>
#include <memory>

#include "spreadsheet/view/sxCanvasWrapper.h"
#include "spreadsheet/view/sxSSViewInfo.h"

namespace pendrel {

class TsxSheetPainter {
public:
    virtual ~TsxSheetPainter() = default;
    virtual void DrawCells();
    virtual void DrawHeader(int ColIndex, int RowIndex);
    virtual void DrawSelectionFrame();
    virtual void Paint(TsxCanvasWrapper& Wrapper, const TsxSSViewData& ViewData);

    // Set by the book before each paint: HideSelection is on and the control has no focus.
    bool HideSelection = false;

protected:
    void DrawCellBorders(const TsxSSViewCell& Cell);
    // Step 4 of a header: its text in the header font colour, then the header is cut out.
    void FinishHeader(int ColIndex, int RowIndex, const TRect& R);
    TsxCanvasWrapper& Wrapper() const { return *FWrapper; }
    const TsxSSViewData& View() const { return *FView; }

    TsxCanvasWrapper* FWrapper = nullptr;
    const TsxSSViewData* FView = nullptr;
};

// Flat headers: filled with the header colour (tinted window colour when selected) and framed.
class TsxXPPainter : public TsxSheetPainter {
public:
    void DrawHeader(int ColIndex, int RowIndex) override;
};

enum class TsxSSPainterType { ptOffice97Style, ptOfficeXPStyle, ptCustom };

// A painter class: makes a painter.
using TsxSheetPainterClass = std::function<std::unique_ptr<TsxSheetPainter>()>;
using TsxSSCustomPaintEvent = std::function<void(TsxSheetPainterClass& PainterClass)>;

// The painter class of a painter type; with ptCustom the handler (when given) may replace it.
TsxSheetPainterClass GetPainterClass(TsxSSPainterType Type, const TsxSSCustomPaintEvent& OnCustomPaint);

} // namespace pendrel
