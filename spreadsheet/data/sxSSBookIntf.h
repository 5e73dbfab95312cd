// Narrow interfaces of the workbook: what the file reader and the undo history ask of the book, its sheets and cells.
#pragma once

#include <memory>
#include <string>

#include "platform/Types.h"
#include "spreadsheet/data/sxExcelConst.h"
#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/data/sxSSStyle.h"

namespace pendrel {

// The short-lived accessor of one cell; freeing it ends its change.
class IsxSSCell {
public:
    virtual ~IsxSSCell() = default;
    // The cell's style; changes are stored in the cell at the latest when the accessor is freed.
    virtual IsxSSCellStyle& Style() = 0;
    // The text with parsing: a formula text becomes a formula, dates, times and amounts numbers.
    virtual void SetCellText(const std::string& Text) = 0;
    virtual std::string GetText() = 0;
    // The text with parsing; AsFormula makes it a formula whatever it looks like, CheckFormula
    // lets a text beginning with "=" become one.
    virtual void SetCellTextEx(const std::string& Text, bool AsFormula, bool CheckFormula) = 0;
    // The text as it is (Parse False), or as typed (Parse True).
    virtual void SetText(const std::string& Text, bool Parse) = 0;
    // The number exactly as given.
    virtual void SetValue(double Number) = 0;
    // The formula text ("=" first); True when it compiled.
    virtual bool SetFormula(const std::string& Text) = 0;
};

// One sheet, as the file reader fills it.
class IsxBookSheet {
public:
    virtual ~IsxBookSheet() = default;
    // Kind 0 columns, 1 rows; Size in screen pixels.
    virtual void SetColRowInfo(int Kind, int Index, int Size, bool Visible) = 0;
    virtual void SetDefaultSize(int Kind, int Size) = 0;
    virtual void SetMergedState(const TRect& Cells, bool Merge) = 0;
    virtual void SetCapacity(int Cols, int Rows) = 0;
    virtual void SetViewOptions(const TRect& Selection, bool ShowFormulas, bool ShowGrid, bool ShowHeaders) = 0;
    virtual void SetProtected(bool Value) = 0;
    // The accessor of a cell; nullptr beyond the sheet.
    virtual std::unique_ptr<IsxSSCell> GetCell(int Col, int Row) = 0;
};

// The book, as the file reader builds it.
class IsxSpreadSheetBook {
public:
    virtual ~IsxSpreadSheetBook() = default;
    // Appends a sheet with the caption; the book keeps it, the pointer lives as long as the page.
    virtual IsxBookSheet* AddSheet(const std::string& Caption) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Defines a named range (inclusive cells) on a page; False only for a name already defined.
    virtual bool AddName(const std::string& Name, int Page, const TRect& Area) = 0;
    virtual IsxBookSheet* GetSheet(int Index) = 0;
    virtual int PageCount() = 0;
    // Record 0 and the default style become a copy of the record.
    virtual void SetDefaultStyleRecord(const TsxSSStyleRecord& Record) = 0;
    virtual void SetPalette(const TsxSSPalette& Colors) = 0;
};

// The book, as the undo history replays actions on it.
class IsxSSHistoryBook {
public:
    virtual ~IsxSSHistoryBook() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // The sheet's own insertion and deletion (formula references shifted with the cells).
    virtual void InsertCells(TsxSSDataStorage& Sheet, const TRect& Cells, TsxSSShiftMode Mode) = 0;
    virtual void DeleteCells(TsxSSDataStorage& Sheet, const TRect& Cells, TsxSSShiftMode Mode) = 0;
    // Cells of the sheet changed (the book's OnCellChange).
    virtual void CellsChanged(TsxSSDataStorage& Sheet, const TRect& Cells) = 0;
    // The undo or redo list changed (the book's OnHistoryChanged).
    virtual void HistoryChanged() = 0;
};

} // namespace pendrel
