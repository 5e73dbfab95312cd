// Cell storage of a sheet: the sparse grid of cell records, merged ranges, selection, and bulk cell operations.
#include "spreadsheet/data/sxSSData.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

#include "spreadsheet/data/sxSSStyle.h"
#include "spreadsheet/data/sxSSUtils.h"
#include "platform/UpdateGuard.h"

namespace pendrel {

namespace {

// The highest valid column (255) and row (65535) indices; every bounds check in this file compares
// against them inclusively.
constexpr int MaxCol = sxMaxCols - 1;
constexpr int MaxRow = sxMaxRows - 1;

// True when two inclusive rectangles share at least one cell: {0,0,2,2} and {2,2,5,5} meet at cell
// (2,2), while {0,0,1,1} and {2,0,3,1} do not.
bool Meets(const TRect& A, const TRect& B)  // inclusive rectangles
{
    return A.Left <= B.Right && B.Left <= A.Right && A.Top <= B.Bottom && B.Top <= A.Bottom;
}

// True when Inner lies wholly within Outer; shared edges count as inside, so a rectangle is inside
// itself.
bool Inside(const TRect& Inner, const TRect& Outer)  // inclusive rectangles
{
    return Inner.Left >= Outer.Left && Inner.Right <= Outer.Right && Inner.Top >= Outer.Top &&
           Inner.Bottom <= Outer.Bottom;
}

// Merged ranges are stored with Right and Bottom one past their last cell and handed to callers
// inclusive: cells 2..4 are stored as Left 2, Right 5. The two helpers convert between the forms.
TRect ToInclusive(const TRect& R) { return {R.Left, R.Top, R.Right - 1, R.Bottom - 1}; }
TRect ToExclusive(const TRect& R) { return {R.Left, R.Top, R.Right + 1, R.Bottom + 1}; }

// Swaps edges so that Left <= Right and Top <= Bottom, letting callers pass rectangles given
// corner to corner in either direction: {5,1,2,3} becomes {2,1,5,3}.
TRect Normalized(TRect R)
{
    if (R.Left > R.Right)
        std::swap(R.Left, R.Right);
    if (R.Top > R.Bottom)
        std::swap(R.Top, R.Bottom);
    return R;
}

// RAII brackets of the links.
using THistoryUpdate = TUpdateGuard<IsxSSHistoryLink>;

// Groups history entries under one caption for its lifetime. It closes the group only when a link
// was given and BeginComplexAction returned true, so an End is never sent without a matching
// Begin; copying is deleted so the End runs at most once.
class TComplexAction {
public:
    TComplexAction(IsxSSHistoryLink* H, const std::string& Caption) : FH(H)
    {
        FOpened = FH && FH->BeginComplexAction(Caption);
    }
    ~TComplexAction()
    {
        if (FOpened)
            FH->EndComplexAction();
    }
    TComplexAction(const TComplexAction&) = delete;
    TComplexAction& operator=(const TComplexAction&) = delete;

private:
    IsxSSHistoryLink* FH;
    bool FOpened = false;
};

using TListenerLock = TUpdateGuard<IsxSSListener>;

// Raises a flag for the scope and then restores its previous value rather than clearing it, so a
// nested scope leaves an outer scope's raised flag raised.
class TFlagScope {
public:
    explicit TFlagScope(bool& Flag) : FFlag(Flag), FOld(Flag) { FFlag = true; }
    ~TFlagScope() { FFlag = FOld; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
    bool FOld;
};

// Folds every index from 56 up (automatic fill 56, automatic 57 and anything higher) onto 56, so
// the two automatic colours compare equal when CellIsEmpty checks colours.
TsxSSColor AutoColor(TsxSSColor C) { return C >= sxColorAutoFill ? sxColorAutoFill : C; }

} // namespace

// ---- TsxSSCellRec ------------------------------------------------------------------

uint32_t TsxSSCellRec::FormulaHandle() const
{
    // The formula handle shares storage with the double Value and is the low 32 bits of its bit
    // pattern; memcpy reads those bits without reinterpreting the double, so Value has no numeric
    // meaning in a formula cell.
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    return static_cast<uint32_t>(Bits);
}

void TsxSSCellRec::SetFormulaHandle(uint32_t Handle)
{
    // The handle is zero-extended, so the upper 32 bits of Value are always cleared.
    const uint64_t Bits = Handle;
    std::memcpy(&Value, &Bits, sizeof Value);
}

// Style is compared by pointer, so two records whose styles are equal but held in different style
// records count as different.
bool TsxSSCellRec::SameAs(const TsxSSCellRec& O) const
{
    return Text == O.Text && Style == O.Style && ValueType == O.ValueType && Value == O.Value;
}

// ---- TsxSSMergedCellsStorage ------------------------------------------------------

void TsxSSMergedCellsStorage::Add(const TRect& R) { FRanges.push_back(ToExclusive(Normalized(R))); }

// An index outside 0..Count()-1 is ignored.
void TsxSSMergedCellsStorage::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        FRanges.erase(FRanges.begin() + Index);
}

// Returns the first stored range that contains the cell, in inclusive form. When no range does,
// Range becomes the cell's own one-cell rectangle, so callers can use Range whichever result they
// get.
bool TsxSSMergedCellsStorage::Find(const TPoint& Cell, TRect& Range) const
{
    for (const TRect& R : FRanges)
        if (R.Contains(Cell)) {
            Range = ToInclusive(R);
            return true;
        }
    Range = {Cell.X, Cell.Y, Cell.X, Cell.Y};
    return false;
}

// Grows R until no merged range partly overlaps it. After each growth the scan restarts at the
// first range, because the larger rectangle may now meet ranges already passed. Example: R
// {0,0,0,0} with ranges {0,0,1,1} and {1,1,3,1} grows to {0,0,1,1}, then to {0,0,3,1}, and the
// next full pass finds every range inside. Each growth strictly enlarges R, so the loop ends.
TRect TsxSSMergedCellsStorage::Expand(TRect R) const
{
    R = Normalized(R);
    for (size_t i = 0; i < FRanges.size();) {
        const TRect M = ToInclusive(FRanges[i]);
        if (Meets(M, R) && !Inside(M, R)) {
            R = {std::min(R.Left, M.Left), std::min(R.Top, M.Top), std::max(R.Right, M.Right),
                 std::max(R.Bottom, M.Bottom)};
            i = 0;
        } else
            ++i;
    }
    return R;
}

bool TsxSSMergedCellsStorage::Intersects(const TRect& R) const
{
    const TRect N = Normalized(R);
    return std::any_of(FRanges.begin(), FRanges.end(), [&](const TRect& M) { return Meets(ToInclusive(M), N); });
}

// Returns inclusive copies of every range that meets R; the stored list is left unchanged.
std::vector<TRect> TsxSSMergedCellsStorage::GetIntersecting(const TRect& R) const
{
    std::vector<TRect> Out;
    const TRect N = Normalized(R);
    for (const TRect& M : FRanges)
        if (Meets(ToInclusive(M), N))
            Out.push_back(ToInclusive(M));
    return Out;
}

// Drops only ranges lying wholly inside R; a range that R cuts through stays.
void TsxSSMergedCellsStorage::RemoveInside(const TRect& R)
{
    const TRect N = Normalized(R);
    std::erase_if(FRanges, [&](const TRect& M) { return Inside(ToInclusive(M), N); });
}

// An invalid index yields {-1,-1,-1,-1} instead of throwing.
TRect TsxSSMergedCellsStorage::GetMergedRect(int Index) const
{
    if (Index < 0 || Index >= Count())
        return {-1, -1, -1, -1};
    return ToInclusive(FRanges[static_cast<size_t>(Index)]);
}

std::vector<TRect> TsxSSMergedCellsStorage::List() const
{
    std::vector<TRect> Out;
    for (const TRect& M : FRanges)
        Out.push_back(ToInclusive(M));
    return Out;
}

// Replaces the whole list and returns the old one in inclusive form. The new ranges pass through
// Add, so they are normalized and stored in exclusive form; cell styles are not touched.
std::vector<TRect> TsxSSMergedCellsStorage::Exchange(const std::vector<TRect>& NewList)
{
    std::vector<TRect> Old = List();
    FRanges.clear();
    for (const TRect& R : NewList)
        Add(R);
    return Old;
}

// The area first grows over every merged range it cuts and is then clamped to the grid, and the
// listener may veto through CanMerge. The history link is kept in an update bracket only when it
// accepted MergeCells or SplitCells. Every range meeting the area is removed, and the merged flag
// of each cell in it is set or cleared, so the work grows with the area. A new range is stored
// only when merging, so a split leaves the whole grown area unmerged.
void TsxSSMergedCellsStorage::SetMergedState(const TRect& R, bool Merge)
{
    TRect E = Expand(R);
    E.Left = std::max(E.Left, 0);
    E.Top = std::max(E.Top, 0);
    E.Right = std::min(E.Right, MaxCol);
    E.Bottom = std::min(E.Bottom, MaxRow);
    if (E.Left > E.Right || E.Top > E.Bottom)
        return;
    bool CanMerge = true;
    FStorage.Owner().Listener().MergingCells(FStorage, E, Merge, CanMerge);
    if (!CanMerge)
        return;
    IsxSSHistoryLink* H = FStorage.Owner().HistoryLink();
    const bool Granted = H && (Merge ? H->MergeCells(FStorage, E) : H->SplitCells(FStorage, E));
    THistoryUpdate Update(Granted ? H : nullptr);
    std::erase_if(FRanges, [&](const TRect& M) { return Meets(ToInclusive(M), E); });
    TsxSSStyleCache& Cache = FStorage.Owner().StyleCache();
    for (int c = E.Left; c <= E.Right; ++c)
        for (int r = E.Top; r <= E.Bottom; ++r) {
            TsxSSCellStyle S(Cache, c, r, &FStorage);
            S.SetMerged(Merge);
        }
    if (Merge)
        Add(E);
}

// Both entry points share Shift and differ only in the direction.
void TsxSSMergedCellsStorage::InsertShift(const TRect& R, TsxSSShiftMode Mode) { Shift(R, Mode, true); }
void TsxSSMergedCellsStorage::DeleteShift(const TRect& R, TsxSSShiftMode Mode) { Shift(R, Mode, false); }

// Only whole-column and whole-row shifts move merged ranges; cell-wise modes return untouched.
// Work is done on the stored exclusive form, so S is a range's first index and E is one past its
// last.
void TsxSSMergedCellsStorage::Shift(const TRect& Inclusive, TsxSSShiftMode Mode, bool Insert)
{
    if (Mode != TsxSSShiftMode::smEntireColumns && Mode != TsxSSShiftMode::smEntireRows)
        return;
    const bool Cols = Mode == TsxSSShiftMode::smEntireColumns;
    const TRect R = ToExclusive(Normalized(Inclusive));
    const int A = Cols ? R.Left : R.Top;
    const int B = Cols ? R.Right : R.Bottom;  // exclusive end of the band
    const int Delta = B - A;
    const int Limit = Cols ? sxMaxCols : sxMaxRows;
    std::vector<TRect> Grown;
    for (size_t i = 0; i < FRanges.size();) {
        TRect& M = FRanges[i];
        int& S = Cols ? M.Left : M.Top;
        int& E = Cols ? M.Right : M.Bottom;
        // Inserting: ranges starting at or after A move by Delta, and a range that starts before A
        // but reaches past it grows by Delta. Example: inserting columns 2..3 (A 2, B 4, Delta 2)
        // turns range 1..2 (stored 1,3) into 1..4 and range 5..6 into 7..8.
        if (Insert) {
            if (S >= A) {
                S += Delta;
                E += Delta;
            } else if (E > A) {
                E += Delta;
                Grown.push_back(ToInclusive(M));
            }
            // The exclusive end is capped at the grid size, so a range pushed past the edge is cut
            // there; one whose start reaches the limit is erased below.
            E = std::min(E, Limit);
        } else {
            // Positions in the deleted band collapse onto its start; later ones move back.
            auto Map = [&](int X) { return X <= A ? X : (X <= B ? A : X - Delta); };
            S = Map(S);
            E = Map(E);
        }
        S = std::max(S, 0);
        // An empty or wholly off-grid range is erased in place, and i is not advanced, so the
        // element that moved into slot i is examined next.
        if (S >= E || S >= Limit)
            FRanges.erase(FRanges.begin() + static_cast<long>(i));
        else
            ++i;
    }
    // A range that grew over inserted cells marks them merged.
    TsxSSStyleCache& Cache = FStorage.Owner().StyleCache();
    // Every cell of a grown range gets the flag, both the newly inserted cells and those that were
    // merged before.
    for (const TRect& G : Grown)
        for (int c = G.Left; c <= G.Right; ++c)
            for (int r = G.Top; r <= G.Bottom; ++r) {
                TsxSSCellStyle S(Cache, c, r, &FStorage);
                S.SetMerged(true);
            }
}

// ---- TsxSSDataStorage: slots and accounting -------------------------------------------

std::unique_ptr<TsxSSHeader> IsxSSStorageOwner::NewHeader(TsxSSDataStorage& Sheet, int DefaultSize, int Kind)
{
    // Builds a header for the sheet with its default size; the constructor passes kind 0 for
    // columns and kind 1 for rows.
    return std::make_unique<TsxSSHeader>(&Sheet, DefaultSize, Kind);
}

TsxSSDataStorage::TsxSSDataStorage(IsxSSStorageOwner& Owner) : FOwner(Owner), FMerged(*this)
{
    FDefaultRec.Style = FOwner.StyleCache().Record0();
    FColHeader = FOwner.NewHeader(*this, FOwner.DefaultColWidth(), 0);
    FRowHeader = FOwner.NewHeader(*this, FOwner.DefaultRowHeight(), 1);
    FStyleGeneration = FOwner.StyleCache().DefaultGeneration();
}

// Clear gives each record's style reference and formula back; exceptions are swallowed because an
// exception escaping a destructor would terminate the program.
TsxSSDataStorage::~TsxSSDataStorage()
{
    try {
        Clear();
    } catch (...) {
        // the book is going away; nothing to report to
    }
}

// The writable lookup reuses the const lookup, so both keep the same bounds rules.
TsxSSCellRec* TsxSSDataStorage::Slot(int Col, int Row)
{
    return const_cast<TsxSSCellRec*>(static_cast<const TsxSSDataStorage*>(this)->Slot(Col, Row));
}

// Each column holds a vector of optional blocks of BlockSize rows, with a 64-bit Used mask marking
// stored slots. Row >> BlockBits picks the block and Row & (BlockSize - 1) the slot, which relies
// on BlockSize being 1 << BlockBits. Negative indices, missing columns or blocks and unused slots
// all yield nullptr.
const TsxSSCellRec* TsxSSDataStorage::Slot(int Col, int Row) const
{
    if (Col < 0 || Row < 0 || Col >= static_cast<int>(FColumns.size()))
        return nullptr;
    const TColumn& C = FColumns[static_cast<size_t>(Col)];
    const size_t B = static_cast<size_t>(Row) >> BlockBits;
    if (B >= C.Blocks.size() || !C.Blocks[B])
        return nullptr;
    const TBlock& Block = *C.Blocks[B];
    const int K = Row & (BlockSize - 1);
    if (!(Block.Used >> K & 1))
        return nullptr;
    return &Block.Cells[static_cast<size_t>(K)];
}

// A stored cell counts as empty when it has no text, a zero Value, and a style that matches record
// 0 in fill style, foreground and background (automatic colours folded), and each of the four edge
// styles. An edge's colour matters only when its style is not lsDefault. A null style counts as
// default, and other style attributes such as format are not compared.
bool TsxSSDataStorage::CellIsEmpty(const TsxSSCellRec& Rec) const
{
    if (!Rec.Text.empty() || Rec.Value != 0)
        return false;
    const TsxSSStyleRecord* S = Rec.Style;
    const TsxSSStyleRecord* D = FOwner.StyleCache().Record0();
    if (!S || S == D)
        return true;
    if (S->FillStyle != D->FillStyle || AutoColor(S->Foreground) != AutoColor(D->Foreground) ||
        AutoColor(S->Background) != AutoColor(D->Background))
        return false;
    for (size_t i = 0; i < 4; ++i)
        if (S->Edges[i].Style != D->Edges[i].Style ||
            (S->Edges[i].Style != TsxSSEdgeLineStyle::lsDefault &&
             AutoColor(S->Edges[i].Color) != AutoColor(D->Edges[i].Color)))
            return false;
    return true;
}

// Keeps three tallies in step: the block's NonEmpty bit, the column's count and the per-row count
// in FRowNonEmpty, which UsedColCount and UsedRowCount scan. Nothing changes unless the state
// flips, so repeated calls are harmless. The cell's block must already exist.
void TsxSSDataStorage::CountNonEmpty(int Col, int Row, bool NonEmpty)
{
    TColumn& C = FColumns[static_cast<size_t>(Col)];
    TBlock& Block = *C.Blocks[static_cast<size_t>(Row) >> BlockBits];
    const uint64_t Bit = uint64_t{1} << (Row & (BlockSize - 1));
    const bool Was = (Block.NonEmpty & Bit) != 0;
    if (Was == NonEmpty)
        return;
    const int D = NonEmpty ? 1 : -1;
    // State is known to flip at this point, so XOR sets or clears the bit.
    Block.NonEmpty ^= Bit;
    C.NonEmpty += D;
    if (static_cast<int>(FRowNonEmpty.size()) <= Row)
        FRowNonEmpty.resize(static_cast<size_t>(Row) + 1, 0);
    FRowNonEmpty[static_cast<size_t>(Row)] += D;
}

// Grows the column and block vectors on demand, moves the record in, marks the slot used and
// raises the record count and the column's RowCount. The slot is expected to be free: a record
// already there would be overwritten without its style or formula being released and would be
// counted twice.
void TsxSSDataStorage::Install(int Col, int Row, TsxSSCellRec&& Rec)
{
    if (static_cast<int>(FColumns.size()) <= Col)
        FColumns.resize(static_cast<size_t>(Col) + 1);
    TColumn& C = FColumns[static_cast<size_t>(Col)];
    const size_t B = static_cast<size_t>(Row) >> BlockBits;
    if (C.Blocks.size() <= B)
        C.Blocks.resize(B + 1);
    if (!C.Blocks[B])
        C.Blocks[B] = std::make_unique<TBlock>();
    TBlock& Block = *C.Blocks[B];
    const int K = Row & (BlockSize - 1);
    Block.Cells[static_cast<size_t>(K)] = std::move(Rec);
    Block.Used |= uint64_t{1} << K;
    ++FRecordCount;
    C.RowCount = std::max(C.RowCount, Row + 1);
    CountNonEmpty(Col, Row, !CellIsEmpty(Block.Cells[static_cast<size_t>(K)]));
}

// The non-empty tally is cleared first, while the block still exists; the block itself is freed
// once its last slot goes. The returned record still holds its style reference and formula handle,
// so the caller must Install it or pass it to DisposeRec.
TsxSSCellRec TsxSSDataStorage::Extract(int Col, int Row)
{
    CountNonEmpty(Col, Row, false);
    TColumn& C = FColumns[static_cast<size_t>(Col)];
    const size_t B = static_cast<size_t>(Row) >> BlockBits;
    TBlock& Block = *C.Blocks[B];
    const int K = Row & (BlockSize - 1);
    TsxSSCellRec Rec = std::move(Block.Cells[static_cast<size_t>(K)]);
    // A moved-from string is only valid in an unspecified state, so the slot is reset explicitly.
    Block.Cells[static_cast<size_t>(K)] = TsxSSCellRec();
    Block.Used &= ~(uint64_t{1} << K);
    --FRecordCount;
    if (!Block.Used)
        C.Blocks[B].reset();
    return Rec;
}

// Re-derives the non-empty tally after a record was changed in place; an unstored cell is left
// alone.
void TsxSSDataStorage::Recount(int Col, int Row)
{
    if (const TsxSSCellRec* R = Slot(Col, Row))
        CountNonEmpty(Col, Row, !CellIsEmpty(*R));
}

// Gives back what a record owns: the formula registered under its handle and one reference to its
// style. The record is then reset to the default.
void TsxSSDataStorage::DisposeRec(TsxSSCellRec& Rec)
{
    if (Rec.ValueType == vtFormula)
        if (IsxSSFormulaLink* F = FOwner.FormulaLink())
            F->RemoveFormula(Rec.FormulaHandle());
    FOwner.StyleCache().Release(Rec.Style);
    Rec = TsxSSCellRec();
}

// Treats a missing style as record 0, so that comparing with FDefaultRec (whose style is record 0)
// sees a style-less blank record as unchanged.
void TsxSSDataStorage::NormalizeStyle(TsxSSCellRec& Rec) const
{
    if (!Rec.Style)
        Rec.Style = FOwner.StyleCache().Record0();
}

// FUsedCols and FUsedRows only ever grow here. The listener is told before the new figure is
// stored, once per axis: 0 for columns, 1 for rows. Example: storing cell (9,3) when FUsedCols is
// 5 raises it to 10.
void TsxSSDataStorage::RaiseUsed(int Col, int Row, bool Notify)
{
    if (Col + 1 > FUsedCols) {
        if (Notify)
            FOwner.Listener().UsedExtentChanged(*this, 0);
        FUsedCols = Col + 1;
    }
    if (Row + 1 > FUsedRows) {
        if (Notify)
            FOwner.Listener().UsedExtentChanged(*this, 1);
        FUsedRows = Row + 1;
    }
}

// A change to the default style changes what CellIsEmpty sees for every stored cell, so all of
// them are recounted. Positions are gathered first so that the tallies change outside the walk.
void TsxSSDataStorage::CheckStyleGeneration()
{
    const uint64_t G = FOwner.StyleCache().DefaultGeneration();
    if (G == FStyleGeneration)
        return;
    FStyleGeneration = G;
    std::vector<TPoint> All;
    ForEachRecord([&](int c, int r, const TsxSSCellRec&) { All.push_back({c, r}); });
    for (const TPoint& P : All)
        Recount(P.X, P.Y);
}

// Does nothing when the source is unstored, even if the target holds a record. A target outside
// the grid disposes the moved record, and a stored target is disposed and overwritten. The formula
// learns its new place before the record is installed.
void TsxSSDataStorage::MoveSlot(int FromCol, int FromRow, int ToCol, int ToRow)
{
    if (!Slot(FromCol, FromRow))
        return;
    TsxSSCellRec Rec = Extract(FromCol, FromRow);
    if (ToCol < 0 || ToRow < 0 || ToCol > MaxCol || ToRow > MaxRow) {
        DisposeRec(Rec);
        return;
    }
    if (Slot(ToCol, ToRow)) {
        TsxSSCellRec Old = Extract(ToCol, ToRow);
        DisposeRec(Old);
    }
    if (Rec.ValueType == vtFormula)
        if (IsxSSFormulaLink* F = FOwner.FormulaLink())
            F->MoveFormula(Rec.FormulaHandle(), PageIndex(), ToCol, ToRow);
    Install(ToCol, ToRow, std::move(Rec));
    RaiseUsed(ToCol, ToRow, true);
}

// Returns a snapshot of stored positions inside inclusive R, column by column with rows ascending,
// so callers may change storage while walking it.
std::vector<TPoint> TsxSSDataStorage::StoredIn(const TRect& R) const
{
    std::vector<TPoint> Out;
    const int C1 = std::min(R.Right, static_cast<int>(FColumns.size()) - 1);
    for (int c = std::max(R.Left, 0); c <= C1; ++c) {
        const TColumn& C = FColumns[static_cast<size_t>(c)];
        for (size_t b = std::max(R.Top, 0) >> BlockBits; b < C.Blocks.size(); ++b) {
            // Once a block starts below R.Bottom, every later block does too.
            if (static_cast<int>(b * BlockSize) > R.Bottom)
                break;
            if (!C.Blocks[b])
                continue;
            // Bits &= Bits - 1 clears the lowest set bit, and __builtin_ctzll (a GCC/Clang
            // builtin) gives its position: a Used mask of 0b1010 in block b yields rows
            // b*BlockSize+1 and b*BlockSize+3.
            for (uint64_t Bits = C.Blocks[b]->Used; Bits; Bits &= Bits - 1) {
                const int r = static_cast<int>(b) * BlockSize + __builtin_ctzll(Bits);
                if (r >= R.Top && r <= R.Bottom)
                    Out.push_back({c, r});
            }
        }
    }
    return Out;
}

// ---- reading and writing cells -----------------------------------------------------------

TsxSSCellRec TsxSSDataStorage::GetCellRec(int Col, int Row) const
{
    // Returns a copy, so the caller's edits never touch storage. The copy shares the style pointer
    // without adding a reference.
    if (Col >= FUsedCols || Col < 0 || Row < 0)
        return FDefaultRec;
    if (const TsxSSCellRec* R = Slot(Col, Row))
        return *R;
    return FDefaultRec;
}

// The single write path for cells: it normalizes the style and returns early when the result
// equals the current record (or the default for an unstored cell). A no-op write therefore adds no
// history entry and does not mark the book modified. A formula handle in the record is stored as
// given; registering or removing formulas is left to the callers.
void TsxSSDataStorage::SetCellRec(int Col, int Row, const TsxSSCellRec& Source)
{
    if (Col < 0 || Row < 0 || Col > MaxCol || Row > MaxRow)
        return;
    TsxSSCellRec Rec = Source;
    NormalizeStyle(Rec);
    const TsxSSCellRec* Cur = Slot(Col, Row);
    if ((Cur ? *Cur : FDefaultRec).SameAs(Rec))
        return;
    FOwner.SetModified();
    // History sees the cell before the slot changes.
    if (IsxSSHistoryLink* H = FOwner.HistoryLink())
        H->ChangeData(*this, {Col, Row, Col, Row});
    if (Col >= FColCapacity)
        SetCapacity(Col + FColStep, FRowCapacity);
    if (Row >= FRowCapacity)
        SetCapacity(FColCapacity, Row + FRowStep);
    TsxSSStyleCache& Cache = FOwner.StyleCache();
    // The new style gains its reference before the old one is released, so writing the style a
    // cell already has never drops that record's count to zero in between.
    Cache.AddRef(Rec.Style);
    if (TsxSSCellRec* Slot_ = Slot(Col, Row)) {
        TsxSSStyleRecord* Old = Slot_->Style;
        *Slot_ = std::move(Rec);
        Cache.Release(Old);
        Recount(Col, Row);
        TColumn& C = FColumns[static_cast<size_t>(Col)];
        C.RowCount = std::max(C.RowCount, Row + 1);
    } else
        Install(Col, Row, std::move(Rec));
    RaiseUsed(Col, Row, true);
    FOwner.Listener().CellChanged(*this, Col, Row);
}

// Capacity is a high-water mark: a smaller figure than the current one is ignored.
void TsxSSDataStorage::SetCapacity(int Cols, int Rows)
{
    // Only the figures: memory is taken per column block where cells are stored.
    if (Cols > FColCapacity)
        FColCapacity = Cols;
    if (Rows > FRowCapacity)
        FRowCapacity = Rows;
}

// Trims control characters and spaces at both ends, then requires "=" followed by at least one
// character and no "#" anywhere. " =A1+1 " gives true, while "=" and "=#REF!" give false.
bool TsxSSDataStorage::IsFormulaText(std::string_view Text)
{
    while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ')
        Text.remove_prefix(1);
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ')
        Text.remove_suffix(1);
    return Text.size() > 1 && Text[0] == '=' && Text.find('#') == std::string_view::npos;
}

// Format 49 is the "@" entry of the built-in table: it stops the text from being taken as a
// formula, but AsFormula overrides it. Any old formula is removed before the cell is rewritten.
void TsxSSDataStorage::SetCellText(int Col, int Row, const std::string& Text, bool CheckFormula, bool AsFormula)
{
    if (Col < 0 || Row < 0 || Col > MaxCol || Row > MaxRow)
        return;
    TsxSSCellRec Rec = GetCellRec(Col, Row);
    Rec.Text = Text;
    const int Format = Rec.Style ? Rec.Style->Format : 0;
    const bool Formula = AsFormula || (CheckFormula && IsFormulaText(Text) && Format != 49);
    IsxSSFormulaLink* Link = FOwner.FormulaLink();
    if (Rec.ValueType == vtFormula) {
        if (Link)
            Link->RemoveFormula(Rec.FormulaHandle());
        Rec.Value = 0;
    }
    Rec.ValueType = vtText;
    if (!Formula) {
        // Percent formats 9 and 10 store the number divided by 100 as text: "12%" becomes the text
        // of 0.12. If the rest does not parse, it is kept without the percent signs.
        if ((Format == 9 || Format == 10) && Text.find('%') != std::string::npos) {
            std::string Rest;
            for (char C : Text)
                if (C != '%')
                    Rest += C;
            double V;
            Rec.Text = TextToNumber(Rest, V) ? NumberToText(V / 100) : Rest;
        }
        Rec.Value = 0;
        SetCellRec(Col, Row, Rec);
        return;
    }
    // The formula text is first written as plain text, so a formula that fails to compile (handle
    // 0) leaves a text cell.
    Rec.Value = 0;
    SetCellRec(Col, Row, Rec);
    if (!Link)
        return;
    const uint32_t Handle = Link->AddFormula(*this, Col, Row, Text);
    if (Handle == 0)
        return;
    // The slot is switched to a formula directly rather than through SetCellRec, so no second
    // history entry is made; the recount and the notification are done here. If no slot holds the
    // cell, the new formula is removed so that no handle is left without a cell.
    if (TsxSSCellRec* S = Slot(Col, Row)) {
        S->ValueType = vtFormula;
        S->SetFormulaHandle(Handle);
        Recount(Col, Row);
        FOwner.Listener().CellChanged(*this, Col, Row);
    } else
        Link->RemoveFormula(Handle);
}

// Text is always the number's text, kept in step with Value; an old formula is removed first.
void TsxSSDataStorage::SetCellValue(int Col, int Row, double Number)
{
    if (Col < 0 || Row < 0 || Col > MaxCol || Row > MaxRow)
        return;
    TsxSSCellRec Rec = GetCellRec(Col, Row);
    if (Rec.ValueType == vtFormula)
        if (IsxSSFormulaLink* F = FOwner.FormulaLink())
            F->RemoveFormula(Rec.FormulaHandle());
    Rec.Text = NumberToText(Number);
    Rec.ValueType = vtNumber;
    Rec.Value = Number;
    SetCellRec(Col, Row, Rec);
}

// References are counted inside SetCellRec, which also ignores cells outside the grid.
void TsxSSDataStorage::SetCellStyle(int Col, int Row, TsxSSStyleRecord* Style)
{
    TsxSSCellRec Rec = GetCellRec(Col, Row);
    Rec.Style = Style;
    SetCellRec(Col, Row, Rec);
}

// Gives the text for editing. A date or time format with a valid serial shows the locale's short
// date and long time, and a formula shows its source text, falling back to Text without a link or
// handle. Percent formats undo the division made on input: text "0.12" shows as "12%".
std::string TsxSSDataStorage::GetCellEditText(int Col, int Row) const
{
    const TsxSSCellRec Rec = GetCellRec(Col, Row);
    const int Format = Rec.Style ? Rec.Style->Format : 0;
    double V;
    if (IsDateTimeFormatIndex(Format) && TextToNumber(Rec.Text, V) && IsValidDateSerial(V))
        return FormatDateTimePicture(Locale().ShortDateFormat, V) + " " +
               FormatDateTimePicture(Locale().LongTimeFormat, V);
    if (Rec.ValueType == vtFormula) {
        IsxSSFormulaLink* F = FOwner.FormulaLink();
        if (F && Rec.FormulaHandle() != 0)
            return F->FormulaText(Rec.FormulaHandle());
        return Rec.Text;
    }
    if ((Format == 9 || Format == 10) && TextToNumber(Rec.Text, V))
        return NumberToText(V * 100) + "%";
    return Rec.Text;
}

// Unstored cells and stored records that look blank both count as empty.
bool TsxSSDataStorage::IsEmptyCell(int Col, int Row) const
{
    const TsxSSCellRec* R = Slot(Col, Row);
    return !R || CellIsEmpty(*R);
}

// Orders cells by their displayed text. Equal texts give 0 and an empty text sorts first. Two
// numbers compare by value and two truth texts as false before true, and anything else by
// SSCompareText: "10" follows "9" numerically, while "10" against "abc" compares as text. Sort's
// CompareKeys follows the same order.
int TsxSSDataStorage::CompareCells(const TsxSSCellRec& A, const TsxSSCellRec& B) const
{
    auto TextOf = [&](const TsxSSCellRec& R) -> std::string {
        if (R.ValueType == vtNumber)
            return NumberToText(R.Value);
        if (R.ValueType == vtFormula) {
            IsxSSFormulaLink* F = FOwner.FormulaLink();
            return F ? F->ResultText(R.FormulaHandle()) : R.Text;
        }
        return R.Text;
    };
    const std::string X = TextOf(A), Y = TextOf(B);
    if (X == Y)
        return 0;
    if (X.empty())
        return -1;
    if (Y.empty())
        return 1;
    double NX, NY;
    if (TextToNumber(X, NX) && TextToNumber(Y, NY))
        return NX < NY ? -1 : (NX > NY ? 1 : 0);
    bool BX, BY;
    if (TextToBool(X, BX) && TextToBool(Y, BY))
        return BX == BY ? 0 : (BX ? 1 : -1);
    return SSCompareText(X, Y);
}

// One past the last row ever stored in the column, lowered only by deletions; 0 for columns at or
// beyond FUsedCols.
int TsxSSDataStorage::RowCount(int Col) const
{
    if (Col < 0 || Col >= FUsedCols || Col >= static_cast<int>(FColumns.size()))
        return 0;
    return FColumns[static_cast<size_t>(Col)].RowCount;
}

void TsxSSDataStorage::SetCaption(const std::string& Value)
{
    if (Value != FCaption)
        FCaption = Value;
}

// Unlike FUsedCols, a live figure: one past the last column holding a non-empty cell, taken after
// a recount if the default style changed. With only cell (3,10) non-empty it returns 4.
int TsxSSDataStorage::UsedColCount()
{
    CheckStyleGeneration();
    for (int c = static_cast<int>(FColumns.size()) - 1; c >= 0; --c)
        if (FColumns[static_cast<size_t>(c)].NonEmpty > 0)
            return c + 1;
    return 0;
}

// Same as UsedColCount for rows, scanning the per-row tallies from the end.
int TsxSSDataStorage::UsedRowCount()
{
    CheckStyleGeneration();
    for (int r = static_cast<int>(FRowNonEmpty.size()) - 1; r >= 0; --r)
        if (FRowNonEmpty[static_cast<size_t>(r)] > 0)
            return r + 1;
    return 0;
}

// ---- whole-storage operations ------------------------------------------------------------

void TsxSSDataStorage::Clear()
{
    // Positions are gathered first because Extract frees blocks during the walk, and each record
    // then gives back its style and formula. The selection rectangle and the caption stay; only
    // the selection kind resets.
    std::vector<TPoint> All;
    ForEachRecord([&](int c, int r, const TsxSSCellRec&) { All.push_back({c, r}); });
    for (const TPoint& P : All) {
        TsxSSCellRec Rec = Extract(P.X, P.Y);
        DisposeRec(Rec);
    }
    FColumns.clear();
    FRowNonEmpty.clear();
    FColCapacity = FRowCapacity = 0;
    FUsedCols = FUsedRows = 0;
    FSelectionKind = 0;
    FMerged.Clear();
}

// Cells are installed directly, so neither history nor the listener hears of them. Styles are
// copied into this book's cache. Formulas are cloned when both storages share one formula link;
// otherwise they are re-added from their text, and a cell whose formula can't be rebuilt becomes
// text. Row counts and used extents are taken from the source last, overriding those raised by
// Install.
void TsxSSDataStorage::Assign(const TsxSSDataStorage& Source)
{
    if (&Source == this)
        return;
    Clear();
    FColCapacity = Source.FColCapacity;
    FRowCapacity = Source.FRowCapacity;
    FMerged.Assign(Source.FMerged);
    FSelection = Source.FSelection;
    FSelectionKind = Source.FSelectionKind;
    FCaption = Source.FCaption;
    TsxSSStyleCache& Cache = FOwner.StyleCache();
    IsxSSFormulaLink* Link = FOwner.FormulaLink();
    Source.ForEachRecord([&](int c, int r, const TsxSSCellRec& From) {
        TsxSSCellRec Rec;
        Rec.Text = From.Text;
        Rec.ValueType = From.ValueType;
        Rec.Value = From.Value;
        Rec.Style = From.Style ? Cache.CopyIn(*From.Style) : Cache.Record0();
        if (From.ValueType == vtFormula) {
            // The source's own cache clones within a book; another book's cache takes the formula text.
            IsxSSFormulaLink* SourceLink = Source.FOwner.FormulaLink();
            uint32_t H = 0;
            if (Link && SourceLink == Link)
                H = Link->CloneFormula(From.FormulaHandle(), *this, c, r);
            else if (Link) {
                const std::string Text = SourceLink ? SourceLink->FormulaText(From.FormulaHandle()) : From.Text;
                H = Link->AddFormula(*this, c, r, Text.empty() ? From.Text : Text);
            }
            if (H)
                Rec.SetFormulaHandle(H);
            else {
                Rec.ValueType = vtText;
                Rec.Value = 0;
            }
        }
        Cache.AddRef(Rec.Style);
        Install(c, r, std::move(Rec));
        FColumns[static_cast<size_t>(c)].RowCount = std::max(FColumns[static_cast<size_t>(c)].RowCount,
                                                              Source.FColumns[static_cast<size_t>(c)].RowCount);
    });
    // Both used counts, as the source had them.
    FUsedCols = Source.FUsedCols;
    FUsedRows = Source.FUsedRows;
}

// Pixel rectangle of a cell, or of its merged range when UseMerged is set, measured from the
// owner's top-left cell. The header distance runs to R.Right + 1 so that the last cell's own size
// is included: merged columns 2..3 give a width of Distance(2, 4).
TRect TsxSSDataStorage::GetCellRect(int Col, int Row, bool UseMerged)
{
    TRect R{Col, Row, Col, Row};
    if (UseMerged)
        FMerged.Find({Col, Row}, R);
    const TPoint TL = FOwner.TopLeftCell(*this);
    TRect P;
    P.Left = FColHeader->Distance(TL.X, R.Left);
    P.Top = FRowHeader->Distance(TL.Y, R.Top);
    P.Right = P.Left + FColHeader->Distance(R.Left, R.Right + 1);
    P.Bottom = P.Top + FRowHeader->Distance(R.Top, R.Bottom + 1);
    return P;
}

TRect TsxSSDataStorage::ExpandToMerged(const TRect& R) const { return FMerged.Expand(R); }

// Only an outer call asks the listener, which may veto or change whether styles go; calls from
// DeleteCells run with FClearing raised, skip that question and record no per-cell history.
// {-1,-1,-1,-1} stands for the whole used area. Clearing styles also drops the merged ranges lying
// wholly inside.
void TsxSSDataStorage::ClearCells(TRect R, bool WithStyles)
{
    if (!FClearing) {
        bool UseDefault = WithStyles, CanClear = true;
        FOwner.Listener().ClearingCells(*this, R, UseDefault, CanClear);
        if (!CanClear)
            return;
        WithStyles = UseDefault;
    }
    if (R.Left == -1 && R.Top == -1 && R.Right == -1 && R.Bottom == -1)
        R = {0, 0, FUsedCols, FUsedRows};
    R = Normalized(R);
    {
    TListenerLock Lock(FOwner.Listener());
    if (WithStyles)
        FMerged.RemoveInside(R);
    IsxSSHistoryLink* H = FOwner.HistoryLink();
    {
        TComplexAction Action(H, "Delete cells");
        TsxSSStyleCache& Cache = FOwner.StyleCache();
        IsxSSFormulaLink* Link = FOwner.FormulaLink();
        // Each stored cell is emptied and, with styles, removed from storage; without styles it
        // keeps its style record and only its tally is recounted.
        for (const TPoint& P : StoredIn(R)) {
            if (P.Y >= RowCount(P.X))
                continue;
            if (!FClearing && H)
                H->ChangeData(*this, {P.X, P.Y, P.X, P.Y});
            TsxSSCellRec& Rec = *Slot(P.X, P.Y);
            if (WithStyles && Rec.Style != Cache.Record0()) {
                TsxSSStyleRecord* Old = Rec.Style;
                Rec.Style = Cache.Record0();
                Cache.Release(Old);
            }
            if (Rec.ValueType == vtFormula && Link)
                Link->RemoveFormula(Rec.FormulaHandle());
            Rec.Text.clear();
            Rec.Value = 0;
            Rec.ValueType = vtText;
            if (WithStyles) {
                TsxSSCellRec Gone = Extract(P.X, P.Y);
                DisposeRec(Gone);
            } else
                Recount(P.X, P.Y);
        }
        FOwner.SetModified();
    }
    }
    // These run after the listener lock ends, so the listener sees the final selection kind and
    // one notice for the whole area.
    ComputeSelectionKind();
    FOwner.Listener().CellsCleared(*this, R);
}

// Moves, or copies when ClearSource is false, a run of Count cells from one column to a target
// column and row. Count is limited to the stored rows: with RowCount 10, SourceRow 7 and Count 5
// only 3 cells are taken. Every source is read before any target is written, so overlapping runs
// in the same column do not read cells already written.
void TsxSSDataStorage::MoveCells(int SourceCol, int SourceRow, int Count, int TargetCol, int TargetRow,
                                 bool ClearSource)
{
    if (SourceCol < 0 || SourceRow < 0 || Count <= 0 || TargetCol < 0 || TargetRow < 0 || SourceCol > MaxCol ||
        TargetCol > MaxCol)
        return;
    Count = std::min({Count, std::max(RowCount(SourceCol) - SourceRow, 0), sxMaxRows - SourceRow});
    if (Count <= 0)
        return;
    TsxSSStyleCache& Cache = FOwner.StyleCache();
    IsxSSFormulaLink* Link = FOwner.FormulaLink();
    std::vector<std::optional<TsxSSCellRec>> Taken(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i) {
        const int r = SourceRow + i;
        if (!Slot(SourceCol, r))
            continue;
        if (ClearSource)
            Taken[static_cast<size_t>(i)] = Extract(SourceCol, r);
        else {
            // A copy: the formula is cloned and the style counted, so no two slots share a record.
            TsxSSCellRec Copy = *Slot(SourceCol, r);
            if (Copy.ValueType == vtFormula) {
                const uint32_t H =
                    Link ? Link->CloneFormula(Copy.FormulaHandle(), *this, TargetCol, TargetRow + i) : 0;
                if (H)
                    Copy.SetFormulaHandle(H);
                else {
                    Copy.ValueType = vtText;
                    Copy.Value = 0;
                }
            }
            Cache.AddRef(Copy.Style);
            Taken[static_cast<size_t>(i)] = std::move(Copy);
        }
    }
    // Each target row is emptied even when its source had no record, and rows past the grid
    // dispose what would have landed there.
    for (int i = 0; i < Count; ++i) {
        const int r = TargetRow + i;
        auto& Rec = Taken[static_cast<size_t>(i)];
        if (r > MaxRow) {
            if (Rec)
                DisposeRec(*Rec);
            continue;
        }
        if (Slot(TargetCol, r)) {
            TsxSSCellRec Old = Extract(TargetCol, r);
            DisposeRec(Old);
        }
        if (!Rec)
            continue;
        if (Rec->ValueType == vtFormula && Link)
            Link->MoveFormula(Rec->FormulaHandle(), PageIndex(), TargetCol, r);
        Install(TargetCol, r, std::move(*Rec));
        RaiseUsed(TargetCol, r, true);
    }
    // Capacity is raised to cover the written run and column.
    const int Top = TargetRow + Count;
    if (Top > FRowCapacity)
        SetCapacity(FColCapacity, Top);
    if (TargetCol >= FColCapacity)
        SetCapacity(TargetCol + 1, FRowCapacity);
}

// ---- insertion and deletion ----------------------------------------------------------------

TRect TsxSSDataStorage::WidenForMode(TRect R, TsxSSShiftMode Mode) const
{
    // Whole-row modes span the used columns and whole-column modes the used rows, clamped to the
    // grid. In row mode with 10 used columns, {3,5,4,6} becomes {0,5,9,6}.
    R = Normalized(R);
    R.Left = std::max(R.Left, 0);
    R.Top = std::max(R.Top, 0);
    if (Mode == TsxSSShiftMode::smEntireRows) {
        R.Left = 0;
        R.Right = std::max(FUsedCols - 1, 0);
    } else if (Mode == TsxSSShiftMode::smEntireColumns) {
        R.Top = 0;
        R.Bottom = std::max(FUsedRows - 1, 0);
    }
    R.Right = std::min(R.Right, MaxCol);
    R.Bottom = std::min(R.Bottom, MaxRow);
    return R;
}

// A cell-wise shift moves every cell in its band up to the sheet edge, so any merged range in that
// band would be cut and the operation is refused with a message. Whole-row and whole-column modes
// are never refused here, since Shift moves the ranges.
bool TsxSSDataStorage::RefuseMergedShift(const TRect& R, TsxSSShiftMode Mode)
{
    TRect Band;
    if (Mode == TsxSSShiftMode::smCellsVertical)
        Band = {R.Left, 0, R.Right, MaxRow};
    else if (Mode == TsxSSShiftMode::smCellsHorizontal)
        Band = {0, R.Top, MaxCol, R.Bottom};
    else
        return false;
    if (!FMerged.Intersects(Band))
        return false;
    FOwner.ShowMessage("Some modify cells is merged");
    return true;
}

// The last W columns (or Hgt rows) of the shifted band are where cells would be pushed off the
// sheet. Inserting two columns across rows 5..6 checks columns 254..255 of those rows. Only
// non-empty cells refuse the insertion; blank records there are disposed by MoveSlot.
bool TsxSSDataStorage::WouldLeaveSheet(const TRect& R, TsxSSShiftMode Mode) const
{
    const int W = R.Right - R.Left + 1, Hgt = R.Bottom - R.Top + 1;
    TRect Off;
    switch (Mode) {
    case TsxSSShiftMode::smCellsHorizontal: Off = {MaxCol - W + 1, R.Top, MaxCol, R.Bottom}; break;
    case TsxSSShiftMode::smCellsVertical: Off = {R.Left, MaxRow - Hgt + 1, R.Right, MaxRow}; break;
    case TsxSSShiftMode::smEntireColumns: Off = {MaxCol - W + 1, 0, MaxCol, MaxRow}; break;
    case TsxSSShiftMode::smEntireRows: Off = {0, MaxRow - Hgt + 1, MaxCol, MaxRow}; break;
    }
    for (const TPoint& P : StoredIn(Off))
        if (!IsEmptyCell(P.X, P.Y))
            return true;
    return false;
}

// Order matters: the history link records the deletion first, with FClearing raised. ClearCells
// then runs with FClearing raised, so the listener is not asked and no per-cell history is
// written. Cells are then shifted inside the update bracket.
void TsxSSDataStorage::DeleteCells(TRect R, TsxSSShiftMode Mode)
{
    R = WidenForMode(R, Mode);
    if (R.Left > R.Right || R.Top > R.Bottom)
        return;
    FOwner.SetModified();
    if (RefuseMergedShift(R, Mode))
        return;
    IsxSSHistoryLink* H = FOwner.HistoryLink();
    {
        TFlagScope Clearing(FClearing);
        if (H)
            H->DeleteCells(*this, R, static_cast<int>(Mode));
    }
    THistoryUpdate Update(H);
    {
        TFlagScope Clearing(FClearing);
        ClearCells(R, true);
    }
    const int W = R.Right - R.Left + 1, Hgt = R.Bottom - R.Top + 1;
    switch (Mode) {
    case TsxSSShiftMode::smCellsHorizontal:
        // StoredIn lists columns ascending, so each cell moves left onto a slot that is already
        // empty.
        for (const TPoint& P : StoredIn({R.Right + 1, R.Top, MaxCol, R.Bottom})) {
            MoveSlot(P.X, P.Y, P.X - W, P.Y);
            FOwner.Listener().CellChanged(*this, P.X - W, P.Y);
        }
        break;
    case TsxSSShiftMode::smCellsVertical:
        for (const TPoint& P : StoredIn({R.Left, R.Bottom + 1, R.Right, MaxRow}))
            MoveSlot(P.X, P.Y, P.X, P.Y - Hgt);
        // Row counts drop by the deleted height but not below R.Top: with RowCount 20, deleting
        // rows 5..7 leaves 17.
        for (int c = R.Left; c <= R.Right && c < static_cast<int>(FColumns.size()); ++c) {
            int& RC = FColumns[static_cast<size_t>(c)].RowCount;
            if (RC > R.Top)
                RC = std::max(RC - Hgt, R.Top);
        }
        break;
    case TsxSSShiftMode::smEntireColumns:
        for (const TPoint& P : StoredIn({R.Right + 1, 0, MaxCol, MaxRow}))
            MoveSlot(P.X, P.Y, P.X - W, P.Y);
        // Each column takes the row count of the column W to its right, and the last W columns get
        // 0.
        for (int c = R.Left; c < static_cast<int>(FColumns.size()); ++c) {
            const int From = c + W;
            FColumns[static_cast<size_t>(c)].RowCount =
                From < static_cast<int>(FColumns.size()) ? FColumns[static_cast<size_t>(From)].RowCount : 0;
        }
        for (int i = 0; i < W; ++i)
            FColHeader->Delete(R.Left);
        FMerged.DeleteShift(R, Mode);
        break;
    case TsxSSShiftMode::smEntireRows:
        for (const TPoint& P : StoredIn({0, R.Bottom + 1, MaxCol, MaxRow}))
            MoveSlot(P.X, P.Y, P.X, P.Y - Hgt);
        for (TColumn& C : FColumns)
            if (C.RowCount > R.Top)
                C.RowCount = std::max(C.RowCount - Hgt, R.Top);
        for (int i = 0; i < Hgt; ++i)
            FRowHeader->Delete(R.Top);
        FMerged.DeleteShift(R, Mode);
        break;
    }
    KeepSelectionWhole();
    FOwner.UpdateView(*this);
}

// Refuses the insertion when merged ranges or non-empty cells would be cut or pushed off the
// sheet, and records it in history before any cell moves.
void TsxSSDataStorage::InsertCells(TRect R, TsxSSShiftMode Mode)
{
    R = WidenForMode(R, Mode);
    if (R.Left > R.Right || R.Top > R.Bottom)
        return;
    FOwner.SetModified();
    if (RefuseMergedShift(R, Mode))
        return;
    if (WouldLeaveSheet(R, Mode)) {
        FOwner.ShowMessage("Cells would be moved off the sheet");
        return;
    }
    IsxSSHistoryLink* H = FOwner.HistoryLink();
    if (H)
        H->InsertCells(*this, R, static_cast<int>(Mode));
    THistoryUpdate Update(H);
    const int W = R.Right - R.Left + 1, Hgt = R.Bottom - R.Top + 1;
    // Cells are moved from the far end, by descending column and then row: inserting a row at 5
    // moves row 6 to 7 before row 5 moves to 6.
    auto MoveAll = [&](const TRect& Area, int DC, int DR, bool Notify) {
        std::vector<TPoint> Cells = StoredIn(Area);
        // Far cells first, so that no cell lands on one not yet moved.
        std::sort(Cells.begin(), Cells.end(),
                  [](const TPoint& A, const TPoint& B) { return A.X != B.X ? A.X > B.X : A.Y > B.Y; });
        for (const TPoint& P : Cells) {
            MoveSlot(P.X, P.Y, P.X + DC, P.Y + DR);
            if (Notify && P.X + DC <= MaxCol && P.Y + DR <= MaxRow)
                FOwner.Listener().CellChanged(*this, P.X + DC, P.Y + DR);
        }
    };
    switch (Mode) {
    case TsxSSShiftMode::smCellsHorizontal:
        MoveAll({R.Left, R.Top, MaxCol, R.Bottom}, W, 0, true);
        break;
    case TsxSSShiftMode::smCellsVertical:
        MoveAll({R.Left, R.Top, R.Right, MaxRow}, 0, Hgt, false);
        // Capacity grows by one step when the used rows plus the inserted height exceed it.
        if (FUsedRows + Hgt > FRowCapacity)
            SetCapacity(FColCapacity, FRowCapacity + FRowStep);
        break;
    case TsxSSShiftMode::smEntireColumns:
        MoveAll({R.Left, 0, MaxCol, MaxRow}, W, 0, false);
        // The loop runs from the last column down, so column c - W is read before it is
        // overwritten; inserted columns get 0.
        for (int c = static_cast<int>(FColumns.size()) - 1; c >= R.Left; --c) {
            FColumns[static_cast<size_t>(c)].RowCount = c - W >= R.Left ? FColumns[static_cast<size_t>(c - W)].RowCount : 0;
        }
        for (int i = 0; i < W; ++i)
            FColHeader->Insert(R.Left, FColHeader->DefaultSize(), false, true, true);
        FMerged.InsertShift(R, Mode);
        break;
    case TsxSSShiftMode::smEntireRows:
        MoveAll({0, R.Top, MaxCol, MaxRow}, 0, Hgt, false);
        for (int i = 0; i < Hgt; ++i)
            FRowHeader->Insert(R.Top, FRowHeader->DefaultSize(), false, true, true);
        FMerged.InsertShift(R, Mode);
        break;
    }
    KeepSelectionWhole();
    FOwner.UpdateView(*this);
}

// The listener is locked while ranges and merged flags change. The selection is grown afterwards,
// once the lock has ended, so its change notice reaches the listener.
void TsxSSDataStorage::SetMergedState(const TRect& R, bool Merge)
{
    {
        TListenerLock Lock(FOwner.Listener());
        FMerged.SetMergedState(R, Merge);
    }
    KeepSelectionWhole();
}

// ---- selection -----------------------------------------------------------------------------

void TsxSSDataStorage::SelectCell(int Col, int Row, bool Forward, bool ColumnMove)
{
    // A cell inside a merged range selects the whole range. Otherwise the index moves along the
    // axis past hidden or zero-size entries: forward to the next usable one (at most MaxIndex), or
    // back to the previous usable one at or above 1. When none is found going back, the search
    // runs forward from 0. Example: going back to column 4 with columns 3 and 4 hidden selects
    // column 2.
    TsxSSHeader& Hd = ColumnMove ? *FColHeader : *FRowHeader;
    int I = ColumnMove ? Col : Row;
    TRect Range;
    if (FMerged.Find({Col, Row}, Range)) {
        SetSelection(Range);
        return;
    }
    auto Usable = [&](int K) { return Hd.Visible(K) && Hd.Size(K) > 0; };
    if (Forward) {
        while (I < Hd.MaxIndex() && !Usable(I))
            ++I;
    } else {
        int K = I;
        while (K >= 1 && !Usable(K))
            --K;
        if (K >= 1)
            I = K;
        else {
            I = 0;
            while (I < Hd.MaxIndex() && !Usable(I))
                ++I;
        }
    }
    if (ColumnMove)
        SetSelection({I, Row, I, Row});
    else
        SetSelection({Col, I, Col, I});
}

// The listener's veto is asked once here. The guard then stays raised through SelectCell, so
// SetSelection does not ask again; a call made while the guard is already raised skips the
// question.
void TsxSSDataStorage::SetActiveCol(int Col)
{
    if (Col < 0 || Col == FSelection.Left)
        return;
    Col = std::min(Col, MaxCol);
    bool CanSelect = true;
    if (!FGuard) {
        TFlagScope G(FGuard);
        FOwner.Listener().ActiveCellChanging(*this, {Col, FSelection.Top}, CanSelect);
    }
    if (!CanSelect)
        return;
    TFlagScope G(FGuard);  // the veto was asked already
    SelectCell(Col, FSelection.Top, Col > FSelection.Left, true);
}

void TsxSSDataStorage::SetActiveRow(int Row)
{
    if (Row < 0 || Row == FSelection.Top)
        return;
    Row = std::min(Row, MaxRow);
    bool CanSelect = true;
    if (!FGuard) {
        TFlagScope G(FGuard);
        FOwner.Listener().ActiveCellChanging(*this, {FSelection.Left, Row}, CanSelect);
    }
    if (!CanSelect)
        return;
    TFlagScope G(FGuard);
    SelectCell(FSelection.Left, Row, Row > FSelection.Top, false);
}

// The rectangle is normalized, clamped and grown over merged ranges, and the listener is asked
// only when the active (top-left) cell changes. SelectionChanged runs under the guard, so a
// listener that selects again is not asked for another veto.
void TsxSSDataStorage::SetSelection(TRect R)
{
    R = Normalized(R);
    R.Left = std::clamp(R.Left, 0, MaxCol);
    R.Right = std::clamp(R.Right, 0, MaxCol);
    R.Top = std::clamp(R.Top, 0, MaxRow);
    R.Bottom = std::clamp(R.Bottom, 0, MaxRow);
    if (R == FSelection)
        return;
    R = FMerged.Expand(R);
    if (R == FSelection)
        return;
    if ((R.Left != FSelection.Left || R.Top != FSelection.Top) && !FGuard) {
        bool CanSelect = true;
        TFlagScope G(FGuard);
        FOwner.Listener().ActiveCellChanging(*this, {R.Left, R.Top}, CanSelect);
        if (!CanSelect)
            return;
    }
    FSelection = R;
    {
        TFlagScope G(FGuard);
        FOwner.Listener().SelectionChanged(*this);
    }
    ComputeSelectionKind();
}

// Kind 0 is one cell, 2 is a selection exactly matching one merged range, and 1 is any other area.
void TsxSSDataStorage::ComputeSelectionKind()
{
    const TRect& R = FSelection;
    TRect M;
    if (R.Left == R.Right && R.Top == R.Bottom)
        FSelectionKind = 0;
    else if (FMerged.Find({R.Left, R.Top}, M) && M == R)
        FSelectionKind = 2;
    else
        FSelectionKind = 1;
}

// After merged ranges changed, the selection grows over any range it now cuts.
void TsxSSDataStorage::KeepSelectionWhole()
{
    // Selection grows over any merged range it now cuts; the listener hears of it only if it
    // changed.
    const TRect E = FMerged.Expand(FSelection);
    if (E != FSelection) {
        FSelection = E;
        TFlagScope G(FGuard);
        FOwner.Listener().SelectionChanged(*this);
    }
    ComputeSelectionKind();
}

// ---- sorting -----------------------------------------------------------------------------------

void TsxSSDataStorage::Sort(TRect R, const std::vector<TsxSSSortDirection>& Directions)
{
    // Rows of R are reordered, comparing columns left to right as keys. Directions[k] applies from
    // column k on; a column beyond the list keeps the last direction given, and ascending is used
    // when the list is empty. At least two rows are needed.
    R = Normalized(R);
    R.Left = std::max(R.Left, 0);
    R.Top = std::max(R.Top, 0);
    R.Right = std::min(R.Right, MaxCol);
    R.Bottom = std::min(R.Bottom, MaxRow);
    if (R.Left > R.Right || R.Top >= R.Bottom)
        return;
    const int Cols = R.Right - R.Left + 1, Rows = R.Bottom - R.Top + 1;
    // The sort key of each cell, made once.
    struct TKey {
        std::string Text;
        bool IsNum = false, IsBool = false, Bool = false;
        double Num = 0;
    };
    // Keys are laid out row-major: the key of cell (c, r) is at r * Cols + c.
    std::vector<TKey> Keys(static_cast<size_t>(Cols) * static_cast<size_t>(Rows));
    IsxSSFormulaLink* Link = FOwner.FormulaLink();
    for (int c = 0; c < Cols; ++c)
        for (int r = 0; r < Rows; ++r) {
            const TsxSSCellRec* Rec = Slot(R.Left + c, R.Top + r);
            TKey& K = Keys[static_cast<size_t>(r) * static_cast<size_t>(Cols) + static_cast<size_t>(c)];
            if (!Rec)
                continue;
            if (Rec->ValueType == vtNumber)
                K.Text = NumberToText(Rec->Value);
            else if (Rec->ValueType == vtFormula)
                K.Text = Link ? Link->ResultText(Rec->FormulaHandle()) : Rec->Text;
            else
                K.Text = Rec->Text;
            K.IsNum = TextToNumber(K.Text, K.Num);
            K.IsBool = TextToBool(K.Text, K.Bool);
        }
    auto CompareKeys = [](const TKey& A, const TKey& B) {
        if (A.Text == B.Text)
            return 0;
        if (A.Text.empty())
            return -1;
        if (B.Text.empty())
            return 1;
        if (A.IsNum && B.IsNum)
            return A.Num < B.Num ? -1 : (A.Num > B.Num ? 1 : 0);
        if (A.IsBool && B.IsBool)
            return A.Bool == B.Bool ? 0 : (A.Bool ? 1 : -1);
        return SSCompareText(A.Text, B.Text);
    };
    std::vector<int> Order(static_cast<size_t>(Rows));
    std::iota(Order.begin(), Order.end(), 0);
    // The stable sort keeps equal rows in their original order; afterwards Order[r] is the source
    // row that lands at position r.
    std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) {
        TsxSSSortDirection Dir = TsxSSSortDirection::sdAscending;
        for (int k = 0; k < Cols; ++k) {
            if (k < static_cast<int>(Directions.size()))
                Dir = Directions[static_cast<size_t>(k)];
            const int C = CompareKeys(Keys[static_cast<size_t>(A) * static_cast<size_t>(Cols) + static_cast<size_t>(k)],
                                      Keys[static_cast<size_t>(B) * static_cast<size_t>(Cols) + static_cast<size_t>(k)]);
            if (C != 0)
                return Dir == TsxSSSortDirection::sdAscending ? C < 0 : C > 0;
        }
        return false;
    });
    // Whole rows move; each cell that changes is written once through SetCellRec.
    std::vector<TsxSSCellRec> Old(static_cast<size_t>(Cols) * static_cast<size_t>(Rows));
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            Old[static_cast<size_t>(r) * static_cast<size_t>(Cols) + static_cast<size_t>(c)] =
                GetCellRec(R.Left + c, R.Top + r);
    // The old records keep their style records alive while the rows are rewritten.
    TsxSSStyleCache& Cache = FOwner.StyleCache();
    for (TsxSSCellRec& Rec : Old)
        Cache.AddRef(Rec.Style);
    struct TMove {
        uint32_t Handle;
        int Col, Row;
    };
    std::vector<TMove> Moves;
    // Unmoved rows are skipped, and SetCellRec writes only cells whose contents differ, each with
    // its own history entry. Formula handles travel as bits, so their formulas are moved
    // afterwards.
    for (int r = 0; r < Rows; ++r) {
        const int From = Order[static_cast<size_t>(r)];
        if (From == r)
            continue;
        for (int c = 0; c < Cols; ++c) {
            const TsxSSCellRec& Rec = Old[static_cast<size_t>(From) * static_cast<size_t>(Cols) + static_cast<size_t>(c)];
            SetCellRec(R.Left + c, R.Top + r, Rec);
            if (Rec.ValueType == vtFormula && Link)
                Moves.push_back({Rec.FormulaHandle(), R.Left + c, R.Top + r});
        }
    }
    // A formula moved onto a cell whose formula has not moved away yet would replace it: every moving
    // formula is first parked on its own cell beyond the sheet's last column, then placed.
    if (!Moves.empty()) {
        // Each parked formula gets its own place: formula k goes to column 256 + k / 65536, row k
        // % 65536, so k = 65537 parks at column 257, row 1.
        const int Page = PageIndex();
        for (size_t k = 0; k < Moves.size(); ++k)
            Link->MoveFormula(Moves[k].Handle, Page, MaxCol + 1 + static_cast<int>(k / sxMaxRows),
                              static_cast<int>(k % sxMaxRows));
        for (const TMove& M : Moves)
            Link->MoveFormula(M.Handle, Page, M.Col, M.Row);
    }
    // Gives back the references taken for the snapshot.
    for (TsxSSCellRec& Rec : Old)
        Cache.Release(Rec.Style);
}

} // namespace pendrel
