// Links from a sheet's data to its book: the owner, the formulas cache, the undo history, the listener and fonts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Types.h"
#include "spreadsheet/data/sxExcelConst.h"

namespace pendrel {

class TsxSSDataStorage;
class TsxSSHeader;
class TsxSSStyleCache;
class TFont;

// The book's font as the default style takes it.
struct TsxSSFontDesc {
    std::string Name = "Arial";
    int Size = 10;
    TColor Color = clBlack;
    uint8_t Style = 0;  // bold 1, italic 2, underline 4, strike-out 8
    uint8_t Charset = 1;
};

// Notifications of a sheet's changes; the lock silences them (the listener decides what a lock mutes).
class IsxSSListener {
public:
    virtual ~IsxSSListener() = default;
    int BeginUpdate() { return ++FLockCount; }
    int EndUpdate()
    {
        if (FLockCount > 0)
            --FLockCount;
        return FLockCount;
    }
    bool IsLocked() const { return FLockCount > 0; }

    virtual void ActiveCellChanging(TsxSSDataStorage& Sheet, TPoint Cell, bool& CanSelect) {}
    virtual void CellChanged(TsxSSDataStorage& Sheet, int Col, int Row) {}
    virtual void DefaultStyleChanged() {}
    virtual void SelectionChanged(TsxSSDataStorage& Sheet) {}
    virtual void Resizing(TsxSSDataStorage& Sheet, int Kind, int Index, uint16_t& Size) {}
    virtual void VisibilityChanged(TsxSSDataStorage& Sheet, bool IsRow, int Index, bool Previous, bool New) {}
    virtual void ClearingCells(TsxSSDataStorage& Sheet, const TRect& Cells, bool& UseDefaultStyle, bool& CanClear) {}
    virtual void MergingCells(TsxSSDataStorage& Sheet, const TRect& Cells, bool IsMerge, bool& CanMerge) {}
    virtual void UsedExtentChanged(TsxSSDataStorage& Sheet, int Kind) {}
    virtual void CellsCleared(TsxSSDataStorage& Sheet, const TRect& Cells) {}

private:
    int FLockCount = 0;
};

// The book's formulas cache as the cells see it. A formula cell keeps the handle it was given;
// a handle the cache no longer knows is ignored.
class IsxSSFormulaLink {
public:
    virtual ~IsxSSFormulaLink() = default;
    // Parses Text as the formula of the cell; the handle of the new formula, 0 when none was made.
    virtual uint32_t AddFormula(TsxSSDataStorage& Sheet, int Col, int Row, const std::string& Text) = 0;
    virtual void RemoveFormula(uint32_t Handle) = 0;
    // A copy of a formula for a cell of another (or the same) sheet; 0 when the handle is stale.
    virtual uint32_t CloneFormula(uint32_t Handle, TsxSSDataStorage& Target, int Col, int Row) = 0;
    virtual void MoveFormula(uint32_t Handle, int Page, int Col, int Row) = 0;
    virtual std::string FormulaText(uint32_t Handle) = 0;
    virtual std::string ResultText(uint32_t Handle) = 0;
    // Whether the result ResultText showed is a number (its formatted text may not read as one).
    virtual bool ResultIsNumber(uint32_t Handle) { return false; }
};

// The undo history as the cells see it. Each request answers whether an action was recorded;
// a granted action reads the present content of the sheet itself.
class IsxSSHistoryLink {
public:
    virtual ~IsxSSHistoryLink() = default;
    virtual bool ChangeData(TsxSSDataStorage& Sheet, const TRect& Cells) = 0;
    virtual bool InsertCells(TsxSSDataStorage& Sheet, const TRect& Cells, int Mode) = 0;
    virtual bool DeleteCells(TsxSSDataStorage& Sheet, const TRect& Cells, int Mode) = 0;
    virtual bool MergeCells(TsxSSDataStorage& Sheet, const TRect& Cells) = 0;
    virtual bool SplitCells(TsxSSDataStorage& Sheet, const TRect& Cells) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // True when this call opened the group (it does not when one is open already).
    virtual bool BeginComplexAction(const std::string& Caption) = 0;
    virtual void EndComplexAction() = 0;
};

// The book, as a sheet's data and the style cache need it.
class IsxSSStorageOwner {
public:
    virtual ~IsxSSStorageOwner() = default;
    virtual void SetModified() = 0;
    virtual TsxSSStyleCache& StyleCache() = 0;
    virtual IsxSSFormulaLink* FormulaLink() = 0;
    virtual IsxSSHistoryLink* HistoryLink() = 0;
    virtual IsxSSListener& Listener() = 0;
    virtual int DefaultColWidth() = 0;
    virtual int DefaultRowHeight() = 0;
    // The sheet's index among the book's pages (0 when not found).
    virtual int PageIndex(const TsxSSDataStorage& Sheet) = 0;
    // The top-left cell shown by the sheet's view.
    virtual TPoint TopLeftCell(const TsxSSDataStorage& Sheet) = 0;
    virtual const TsxSSPalette& Palette() = 0;
    virtual TsxSSFontDesc Font() = 0;
    virtual bool ReadOnly() = 0;
    virtual bool SheetReadOnly(const TsxSSDataStorage& Sheet) = 0;
    virtual bool Loading() = 0;
    // Re-lays out the view (scroll bars, sizes) after a structural change.
    virtual void UpdateView(TsxSSDataStorage& Sheet) = 0;
    virtual void ShowMessage(const std::string& Message) = 0;
    // A new column (Kind 0) or row (Kind 1) header of a sheet; an owner may hand out a derived header.
    virtual std::unique_ptr<TsxSSHeader> NewHeader(TsxSSDataStorage& Sheet, int DefaultSize, int Kind);
};

// What a font record asks of the platform's fonts.
struct TsxSSLogFont {
    int Height = 0;  // negative: character height in pixels
    int Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    uint8_t Charset = 1;
    std::string FaceName;
    friend bool operator==(const TsxSSLogFont&, const TsxSSLogFont&) = default;
};

// Platform fonts: create, free and measure on a screen-compatible canvas. Handle 0 means none.
class IsxSSFontService {
public:
    virtual ~IsxSSFontService() = default;
    virtual uintptr_t CreateFont(const TsxSSLogFont& Font) = 0;
    virtual void DeleteFont(uintptr_t Handle) = 0;
    virtual TSize TextExtent(uintptr_t Handle, const std::string& Text) = 0;
    // The advance of every byte and the height of a line: a text measures as the sum of its
    // bytes' advances. By default measured byte by byte through TextExtent.
    virtual void CharWidths(uintptr_t Handle, std::array<int, 256>& Widths, int& Height);
    // The platform font drawn for a handle; nullptr when the service draws no fonts.
    virtual const TFont* PlatformFont(uintptr_t Handle) { return nullptr; }
};

// The service in force (none until the application installs one); returns the previous one.
IsxSSFontService* SSFontService();
std::unique_ptr<IsxSSFontService> SetSSFontService(std::unique_ptr<IsxSSFontService> Service);

// The screen's vertical dots per inch, read once at start; 96 until set.
int SSScreenPixelsPerInchY();
void SetSSScreenPixelsPerInchY(int Dpi);

} // namespace pendrel
