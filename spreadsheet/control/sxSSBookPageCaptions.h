// The sheet-tab bar along the book's bottom edge: tab layout and hit testing, scroll buttons, caption editing, painting.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Types.h"
#include "spreadsheet/control/sxSSBookSheet.h"
#include "spreadsheet/view/sxCanvasWrapper.h"

namespace pendrel {

class TsxSSInplaceTextEdit;

// Bit flags for TsxSSTabRecord::Flags; with values 1 and 2 a tab can carry both at once, so test
// them with a mask rather than by equality.
constexpr uint8_t tfActive = 1, tfHidden = 2;

// One sheet tab as the bar holds it: its state flags, the caption it shows and the rectangle it
// takes.
struct TsxSSTabRecord {
    uint8_t Flags = 0;
    std::string Caption;
    TRect Rect;
};

// Everything the painter needs; copied whole to it on each paint.
struct TsxSSCaptionBarData {
    TRect BarRect;
    TColor BarColor = clBtnFace;
    const TFont* BarFont = nullptr;
    bool Pressed = false;
    // -1 while no scroll button is held; otherwise an index into Buttons, which has four entries,
    // matching the button indices 0 to 3 that TabHitTest reports.
    int8_t PressedButton = -1;
    // Index into Tabs of the first tab shown; read through FirstVisibleTab() and changed through
    // SetFirstVisibleTab.
    int FirstVisibleTab = 0;
    std::array<TRect, 4> Buttons{};
    std::vector<TsxSSTabRecord> Tabs;
};

class TsxPageCaptionPainter {
public:
    virtual ~TsxPageCaptionPainter() = default;
    virtual void DrawTabs();
    virtual void DrawButtons();
    virtual void Paint(TsxCanvasWrapper& Wrapper, const TsxSSCaptionBarData& Data);

protected:
    void DrawTab(const TRect& R, bool Active, const std::string& Caption);
    void DrawButton(TRect R, int Index, bool Pressed);
    // A raw pointer with a defaulted destructor, so the painter never deletes the wrapper it draws
    // through.
    TsxCanvasWrapper* FWrapper = nullptr;
    TsxSSCaptionBarData FData;
};
using TsxPageCaptionPainterClass = std::function<std::unique_ptr<TsxPageCaptionPainter>()>;

// The tab bar as a workbook sub-control: it keeps its layout in FData, answers mouse input with
// tab and button hit tests, and draws through FPainter.
class TsxSSBookPageCaptions : public TsxWorkBookSubControl {
public:
    explicit TsxSSBookPageCaptions(TsxCustomSpreadSheetBook& Owner);
    ~TsxSSBookPageCaptions() override;

    void DblClick() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint() override;
    void Changed() override;

    virtual void EditActiveCaption();
    virtual void CaptionEditChanged(TsxSSInplaceTextEdit& Sender);
    virtual void EndCaptionEdit(TsxSSInplaceTextEdit& Sender);
    virtual void RecalcTabs();
    virtual void SetTabActive(int Index, bool Active);

    int FirstVisibleTab() const { return FData.FirstVisibleTab; }
    void SetFirstVisibleTab(int Value);
    // 0 nothing, 1 a tab (Index the sheet), 2 a button (Index 0-3); X and Y in the bar's coordinates.
    int TabHitTest(int X, int Y, int& Index);
    void CalcTabRect(int Index, TRect& Rect);
    bool PtInTab(const TRect& R, int X, int Y) const;
    void ShowCaptionEditor();

    const TsxSSCaptionBarData& Data() const { return FData; }
    TsxSSInplaceTextEdit* CaptionEditor() const { return FEditor.get(); }
    bool Editing() const { return FEditing; }

private:
    void RepaintButton(int Index);

    // Empty until a caption editor is created; CaptionEditor() then returns null.
    std::unique_ptr<TsxSSInplaceTextEdit> FEditor;
    std::unique_ptr<TsxPageCaptionPainter> FPainter;
    // Reported by Editing(); tells callers whether a caption edit is under way.
    bool FEditing = false;
    int FLastX = 0, FLastY = 0;
    TsxSSCaptionBarData FData;
    bool FRecalculating = false;
};

} // namespace pendrel
