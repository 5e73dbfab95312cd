// The workbook's notification sink: turns the sheets' and cells' notifications into the book's events and view updates.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Types.h"
#include "spreadsheet/data/sxSSLinks.h"

namespace pendrel {

class TsxCustomSpreadSheetBook;
class TsxSSBookSheet;

// Every notification but ClearingCells, Progress, SheetPopup, TopLeftChanging and CaptionPopup
// is muted while the lock count is above 0; its count is the book's update lock.
class TsxSSListener : public IsxSSListener {
public:
    explicit TsxSSListener(TsxCustomSpreadSheetBook& Owner) : FOwner(Owner) {}

    void ActiveCellChanging(TsxSSDataStorage& Sheet, TPoint Cell, bool& CanSelect) override;
    virtual void ActiveSheetChanging(TsxCustomSpreadSheetBook& Book, int Index, bool& CanSelect);
    void CellChanged(TsxSSDataStorage& Sheet, int Col, int Row) override;
    void DefaultStyleChanged() override;
    void SelectionChanged(TsxSSDataStorage& Sheet) override;
    virtual void CaptionChanging(TsxSSBookSheet& Sheet, std::string& Caption);
    void Resizing(TsxSSDataStorage& Sheet, int Kind, int Index, uint16_t& Size) override;
    void VisibilityChanged(TsxSSDataStorage& Sheet, bool IsRow, int Index, bool Previous, bool New) override;
    void ClearingCells(TsxSSDataStorage& Sheet, const TRect& Cells, bool& UseDefaultStyle, bool& CanClear) override;
    virtual void Editing(TsxSSBookSheet& Sheet, int Col, int Row, bool& CanEdit);
    virtual void HistoryChanged();
    void MergingCells(TsxSSDataStorage& Sheet, const TRect& Cells, bool IsMerge, bool& CanMerge) override;
    virtual void Progress(uint8_t Percent);
    void UsedExtentChanged(TsxSSDataStorage& Sheet, int Kind) override {}
    virtual void SheetPopup(TsxSSBookSheet& Sheet, TPoint ScreenPoint);
    virtual void TopLeftChanging(TsxSSBookSheet& Sheet, TPoint& TopLeft);
    virtual void CaptionPopup(TsxSSBookSheet& Sheet, TPoint ScreenPoint);
    void CellsCleared(TsxSSDataStorage& Sheet, const TRect& Cells) override;

    TsxCustomSpreadSheetBook& Owner() const { return FOwner; }

private:
    // The book's sheet of a storage, when it is the active, visible one.
    TsxSSBookSheet* ActiveSheetOf(TsxSSDataStorage& Storage) const;
    void Popup(TsxSSBookSheet& Sheet, TPoint ScreenPoint, bool Caption);

    TsxCustomSpreadSheetBook& FOwner;
};

} // namespace pendrel
