// Cell storage of a sheet: the sparse grid of cell records, merged ranges, selection, and bulk cell operations.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "spreadsheet/data/sxExcelConst.h"
#include "spreadsheet/data/sxSSHeader.h"
#include "spreadsheet/data/sxSSLinks.h"

namespace pendrel {

struct TsxSSStyleRecord;
class TsxSSDataStorage;

constexpr uint8_t vtText = 0, vtFormula = 1, vtNumber = 2;

// One cell. Style refers to a record of the book's style cache (never a list position).
struct TsxSSCellRec {
    std::string Text;
    TsxSSStyleRecord* Style = nullptr;
    uint8_t ValueType = vtText;
    // A number; for a formula the cache's 32-bit handle in the first four bytes, the rest 0.
    double Value = 0;

    uint32_t FormulaHandle() const;
    void SetFormulaHandle(uint32_t Handle);
    // Same text, style record and value type, and values equal as doubles.
    bool SameAs(const TsxSSCellRec& Other) const;
};

enum class TsxSSShiftMode { smCellsHorizontal, smCellsVertical, smEntireColumns, smEntireRows };
enum class TsxSSSortDirection { sdAscending, sdDescending };

// The merged ranges of a sheet. Ranges are kept exclusive inside and taken and given inclusive.
class TsxSSMergedCellsStorage {
public:
    explicit TsxSSMergedCellsStorage(TsxSSDataStorage& Storage) : FStorage(Storage) {}

    int Count() const { return static_cast<int>(FRanges.size()); }
    void Add(const TRect& R);
    void Delete(int Index);
    void Clear() { FRanges.clear(); }
    // True and the range holding the cell; else False and the cell's one-cell rectangle.
    bool Find(const TPoint& Cell, TRect& Range) const;
    TRect Expand(TRect R) const;
    bool Intersects(const TRect& R) const;
    std::vector<TRect> GetIntersecting(const TRect& R) const;
    void RemoveInside(const TRect& R);
    // (-1, -1, -1, -1) for an index out of range.
    TRect GetMergedRect(int Index) const;
    std::vector<TRect> List() const;
    std::vector<TRect> Exchange(const std::vector<TRect>& NewList);
    void Assign(const TsxSSMergedCellsStorage& Other) { FRanges = Other.FRanges; }
    void SetMergedState(const TRect& R, bool Merge);
    void InsertShift(const TRect& R, TsxSSShiftMode Mode);
    void DeleteShift(const TRect& R, TsxSSShiftMode Mode);

private:
    void Shift(const TRect& R, TsxSSShiftMode Mode, bool Insert);
    std::vector<TRect> FRanges;
    TsxSSDataStorage& FStorage;
};

class TsxSSDataStorage {
public:
    explicit TsxSSDataStorage(IsxSSStorageOwner& Owner);
    virtual ~TsxSSDataStorage();
    TsxSSDataStorage(const TsxSSDataStorage&) = delete;
    TsxSSDataStorage& operator=(const TsxSSDataStorage&) = delete;

    virtual TsxSSCellRec GetCellRec(int Col, int Row) const;
    virtual void SetCellRec(int Col, int Row, const TsxSSCellRec& Rec);
    virtual void SetActiveCol(int Col);
    virtual void SetActiveRow(int Row);
    virtual void Assign(const TsxSSDataStorage& Source);
    virtual TRect GetCellRect(int Col, int Row, bool UseMerged);
    virtual TRect ExpandToMerged(const TRect& R) const;
    virtual void Clear();
    virtual void ClearCells(TRect R, bool WithStyles);
    virtual void MoveCells(int SourceCol, int SourceRow, int Count, int TargetCol, int TargetRow, bool ClearSource);
    virtual void DeleteCells(TRect R, TsxSSShiftMode Mode);
    virtual void InsertCells(TRect R, TsxSSShiftMode Mode);
    virtual int UsedColCount();
    virtual int UsedRowCount();
    virtual void SetMergedState(const TRect& R, bool Merge);
    virtual void SetCapacity(int Cols, int Rows);
    virtual void Sort(TRect R, const std::vector<TsxSSSortDirection>& Directions);

    void SetCellText(int Col, int Row, const std::string& Text, bool CheckFormula = true, bool AsFormula = false);
    void SetCellValue(int Col, int Row, double Number);
    void SetCellStyle(int Col, int Row, TsxSSStyleRecord* Style);
    std::string GetCellEditText(int Col, int Row) const;
    static bool IsFormulaText(std::string_view Text);
    bool IsEmptyCell(int Col, int Row) const;
    int CompareCells(const TsxSSCellRec& A, const TsxSSCellRec& B) const;
    void SetSelection(TRect R);
    int SelectionKind() const { return FSelectionKind; }
    const TRect& Selection() const { return FSelection; }
    TPoint ActiveCell() const { return {FSelection.Left, FSelection.Top}; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    TsxSSHeader& Header(int Kind) { return Kind == 0 ? *FColHeader : *FRowHeader; }
    const TsxSSHeader& Header(int Kind) const { return Kind == 0 ? *FColHeader : *FRowHeader; }
    int PageIndex() const { return FOwner.PageIndex(*this); }
    int RowCount(int Col) const;
    TsxSSMergedCellsStorage& MergedCells() { return FMerged; }
    const TsxSSMergedCellsStorage& MergedCells() const { return FMerged; }
    IsxSSStorageOwner& Owner() const { return FOwner; }
    const TsxSSCellRec& DefaultRec() const { return FDefaultRec; }

    int ColCapacity() const { return FColCapacity; }
    int RowCapacity() const { return FRowCapacity; }
    int ColGrowth() const { return FColStep; }
    int RowGrowth() const { return FRowStep; }
    // One more than the highest column (row) ever written; they only grow, but for Clear.
    int UsedCols() const { return FUsedCols; }
    int UsedRows() const { return FUsedRows; }
    // Whether a record is stored at the cell, and the number of stored records.
    bool HasRecord(int Col, int Row) const { return Slot(Col, Row) != nullptr; }
    // The stored record of a cell, or null; for reading in bulk without copying records.
    const TsxSSCellRec* RecordAt(int Col, int Row) const { return Slot(Col, Row); }
    int64_t RecordCount() const { return FRecordCount; }
    // Visits every stored record in column order.
    template <class Fn>
    void ForEachRecord(Fn&& F) const;

private:
    static constexpr int BlockBits = 6;
    static constexpr int BlockSize = 1 << BlockBits;
    struct TBlock {
        uint64_t Used = 0;
        uint64_t NonEmpty = 0;
        std::array<TsxSSCellRec, BlockSize> Cells;
    };
    struct TColumn {
        int RowCount = 0;
        int NonEmpty = 0;
        std::vector<std::unique_ptr<TBlock>> Blocks;
    };

    TsxSSCellRec* Slot(int Col, int Row);
    const TsxSSCellRec* Slot(int Col, int Row) const;
    bool CellIsEmpty(const TsxSSCellRec& Rec) const;
    void CountNonEmpty(int Col, int Row, bool NonEmpty);
    // Places a record (already holding its style reference) into an empty slot.
    void Install(int Col, int Row, TsxSSCellRec&& Rec);
    TsxSSCellRec Extract(int Col, int Row);
    void Recount(int Col, int Row);
    void DisposeRec(TsxSSCellRec& Rec);
    void RaiseUsed(int Col, int Row, bool Notify);
    void CheckStyleGeneration();
    void MoveSlot(int FromCol, int FromRow, int ToCol, int ToRow);
    std::vector<TPoint> StoredIn(const TRect& R) const;
    bool RefuseMergedShift(const TRect& R, TsxSSShiftMode Mode);
    bool WouldLeaveSheet(const TRect& R, TsxSSShiftMode Mode) const;
    void DropOffSheet(const TRect& R, TsxSSShiftMode Mode);
    void NormalizeStyle(TsxSSCellRec& Rec) const;
    TRect WidenForMode(TRect R, TsxSSShiftMode Mode) const;
    void SelectCell(int Col, int Row, bool Forward, bool ColumnMove);
    void KeepSelectionWhole();
    void ComputeSelectionKind();

    IsxSSStorageOwner& FOwner;
    std::string FCaption;
    int FColCapacity = 0, FRowCapacity = 0;
    const int FColStep = 10, FRowStep = 1000;
    std::vector<TColumn> FColumns;
    int FUsedCols = 0, FUsedRows = 0;
    TsxSSCellRec FDefaultRec;
    std::unique_ptr<TsxSSHeader> FColHeader, FRowHeader;
    bool FGuard = false;
    bool FClearing = false;
    TsxSSMergedCellsStorage FMerged;
    TRect FSelection{0, 0, 0, 0};
    int FSelectionKind = 0;
    std::vector<int32_t> FRowNonEmpty;
    int64_t FRecordCount = 0;
    uint64_t FStyleGeneration = 0;
};

template <class Fn>
void TsxSSDataStorage::ForEachRecord(Fn&& F) const
{
    for (size_t c = 0; c < FColumns.size(); ++c)
        for (size_t b = 0; b < FColumns[c].Blocks.size(); ++b) {
            const TBlock* Block = FColumns[c].Blocks[b].get();
            if (!Block)
                continue;
            for (uint64_t Bits = Block->Used; Bits; Bits &= Bits - 1) {
                const int k = __builtin_ctzll(Bits);
                F(static_cast<int>(c), static_cast<int>(b) * BlockSize + k, Block->Cells[static_cast<size_t>(k)]);
            }
        }
}

} // namespace pendrel
