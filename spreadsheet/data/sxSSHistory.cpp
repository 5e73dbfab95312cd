// Undo history of a workbook: actions with cell snapshots, complex actions, the undo and redo lists.
#include "spreadsheet/data/sxSSHistory.h"

#include <algorithm>
#include <unordered_map>

#include "platform/AppShell.h"

namespace pendrel {

// ---- actions and lists ----------------------------------------------------------------------------

void TsxCustomAction::Undo()
{
    // Undo goes front to back and Redo back to front because AddFirst puts each new child at the
    // front, so a later change that builds on an earlier one is always reversed before it and
    // replayed after it.
    for (size_t i = 0; i < FChildren.size(); ++i)
        FChildren[i]->Undo();
}

void TsxCustomAction::Redo()
{
    for (size_t i = FChildren.size(); i-- > 0;)
        FChildren[i]->Redo();
}

// The back-pointer set here is what EndComplexAction reads to climb from a finished group to the
// list that holds it.
void TsxCustomAction::AddLast(std::unique_ptr<TsxCustomAction> Action)
{
    Action->FList = this;
    FChildren.push_back(std::move(Action));
}

void TsxCustomAction::AddFirst(std::unique_ptr<TsxCustomAction> Action)
{
    Action->FList = this;
    FChildren.push_front(std::move(Action));
}

// Linear search over direct children only; nullptr when Action is not one of them. The returned
// action has no parent, and it is destroyed at once if the caller drops it, as CreateAction does.
std::unique_ptr<TsxCustomAction> TsxCustomAction::Unlink(TsxCustomAction* Action)
{
    for (auto It = FChildren.begin(); It != FChildren.end(); ++It)
        if (It->get() == Action) {
            std::unique_ptr<TsxCustomAction> Taken = std::move(*It);
            FChildren.erase(It);
            Taken->FList = nullptr;
            return Taken;
        }
    return nullptr;
}

// ---- cell snapshots -------------------------------------------------------------------------------

IsxSSHistoryBook* TsxSpreadSheetActions::Book() const { return History() ? History()->Book() : nullptr; }

// The sheet is only pointed to, not owned. Insert actions pass Snapshot false because the
// rectangle holds nothing to bring back yet.
void TsxSpreadSheetActions::Store(TsxSSDataStorage& Sheet, const TRect& Cells, bool Snapshot)
{
    FSheet = &Sheet;
    FRect = Cells;
    if (Snapshot)
        StoreCells();
}

void TsxSpreadSheetActions::StoreCells() { FData = Snapshot(); }

// Binary search, so Cells must stay sorted by column then row, as Snapshot builds them. Example:
// in (1,5),(2,3), the key (2,3) lands on index 1 and matches; (2,4) lands past the end and gives
// nullptr.
const TsxStoreCellRec* TsxCellsData::Find(int Col, int Row) const
{
    auto It = std::lower_bound(Cells.begin(), Cells.end(), std::make_pair(Col, Row),
                               [](const TsxStoreCellRec& C, const std::pair<int, int>& K) {
                                   return C.Col != K.first ? C.Col < K.first : C.Row < K.second;
                               });
    return It != Cells.end() && It->Col == Col && It->Row == Row ? &*It : nullptr;
}

// Two passes over the sheet's records: the first counts the cells inside FRect so the vector is
// reserved once, the second copies them. With no sheet the result is empty.
TsxCellsData TsxSpreadSheetActions::Snapshot() const
{
    TsxCellsData Data;
    if (!FSheet)
        return Data;
    auto Inside = [&](int Col, int Row) {
        return Col >= FRect.Left && Col <= FRect.Right && Row >= FRect.Top && Row <= FRect.Bottom;
    };
    size_t Count = 0;
    FSheet->ForEachRecord([&](int Col, int Row, const TsxSSCellRec&) { Count += Inside(Col, Row); });
    Data.Cells.reserve(Count);
    // Link may be null; then a formula cell keeps only its own text.
    IsxSSFormulaLink* Link = FSheet->Owner().FormulaLink();
    const TsxSSStyleRecord* Record0 = FSheet->Owner().StyleCache().Record0();
    // Each style record of the rectangle is stored once.
    std::unordered_map<const TsxSSStyleRecord*, uint32_t> StyleIndex;
    // Neighbouring cells often share a style, so the last hit skips the hash lookup. The empty
    // check keeps LastIndex 0 from being returned before any style is stored. Example: styles A,
    // A, B give indexes 0, 0, 1 and two stored styles.
    const TsxSSStyleRecord* LastStyle = nullptr;
    uint32_t LastIndex = 0;
    auto IndexOf = [&](const TsxSSStyleRecord* Style) -> uint32_t {
        if (!Style)
            Style = Record0;
        if (Style == LastStyle && !Data.Styles.empty())
            return LastIndex;
        // A new style gets the next free index, the present size of Styles.
        auto [It, Added] = StyleIndex.emplace(Style, static_cast<uint32_t>(Data.Styles.size()));
        if (Added) {
            TsxStoreStyle S;
            S.Style = *Style;
            if (const TsxSSFontRec* F = Style->Font) {
                S.HasFont = true;
                S.FontName = F->Name;
                S.FontColor = F->Color;
                S.FontStyle = F->Style;
                S.Charset = F->Charset;
                S.FontSize = F->Size;
            }
            // The copy must hold no pointer or count of the live cache; the font is kept by its
            // content and found again through GetFont in Exchange.
            S.Style.Font = nullptr;
            S.Style.RefCount = 0;
            S.Style.Slot = 0;
            Data.Styles.push_back(std::move(S));
        }
        LastStyle = Style;
        LastIndex = It->second;
        return It->second;
    };
    FSheet->ForEachRecord([&](int Col, int Row, const TsxSSCellRec& Rec) {
        if (!Inside(Col, Row))
            return;
        TsxStoreCellRec S;
        S.Col = static_cast<uint16_t>(Col);
        S.Row = Row;
        S.ValueType = Rec.ValueType;
        S.Text = Rec.Text;
        // The formula's present text; the cell's own text when the formula is already gone.
        if (Rec.ValueType == vtFormula && Link && Rec.FormulaHandle()) {
            std::string Text = Link->FormulaText(Rec.FormulaHandle());
            if (!Text.empty())
                S.Text = std::move(Text);
        }
        // Only a number keeps its value; text and formulas keep their text.
        S.Number = Rec.ValueType == vtNumber ? Rec.Value : 0;
        S.Style = IndexOf(Rec.Style);
        Data.Cells.push_back(std::move(S));
    });
    return Data;
}

// A null Rec removes the cell's record when it has one; a cell with no record is left alone.
void TsxSpreadSheetActions::Restore(int Col, int Row, const TsxStoreCellRec* Rec,
                                    const std::vector<TsxSSStyleRecord>& Styles)
{
    TsxSSDataStorage& Sheet = *FSheet;
    if (!Rec) {
        if (Sheet.HasRecord(Col, Row))
            Sheet.ClearCells({Col, Row, Col, Row}, true);
        return;
    }
    // The style first, then the exact value: it is never parsed again.
    Sheet.SetCellStyle(Col, Row, Sheet.Owner().StyleCache().FindOrAdd(Styles[Rec->Style]));
    switch (Rec->ValueType) {
    case vtNumber: Sheet.SetCellValue(Col, Row, Rec->Number); break;
    case vtFormula: Sheet.SetCellText(Col, Row, Rec->Text, false, true); break;
    // Text and any other kind are written straight into the record. When the cell is not yet text,
    // empty text is set first, so the record then read is a text cell's record.
    default: {
        if (Sheet.GetCellRec(Col, Row).ValueType != vtText)
            Sheet.SetCellText(Col, Row, std::string(), false);
        TsxSSCellRec Cell = Sheet.GetCellRec(Col, Row);
        Cell.Text = Rec->Text;
        Cell.ValueType = vtText;
        Cell.Value = 0;
        Sheet.SetCellRec(Col, Row, Cell);
        break;
    }
    }
}

// Swaps the sheet's cells inside FRect with the stored ones. The fresh snapshot is taken before
// anything is written, and after the swap FData holds what was on the sheet, so a second call
// reverses the first; that is why Undo and Redo both call it.
void TsxSpreadSheetActions::Exchange()
{
    if (!FSheet)
        return;
    TsxCellsData Fresh = Snapshot();
    // The stored styles with their fonts found (or made) once.
    TsxSSStyleCache& Cache = FSheet->Owner().StyleCache();
    std::vector<TsxSSStyleRecord> Styles;
    Styles.reserve(FData.Styles.size());
    for (const TsxStoreStyle& S : FData.Styles) {
        Styles.push_back(S.Style);
        Styles.back().Font = S.HasFont ? Cache.GetFont(S.FontName, S.FontStyle, S.FontColor, S.FontSize, S.Charset)
                                       : Cache.Record0()->Font;
    }
    // Every cell stored now or then, in column order: both lists are sorted that way.
    auto Less = [](const TsxStoreCellRec& A, const TsxStoreCellRec& B) {
        return A.Col != B.Col ? A.Col < B.Col : A.Row < B.Row;
    };
    // Merge walk over both sorted lists. Example: stored (1,1),(1,3), present (1,2),(1,3): (1,1)
    // is restored, then (1,2) comes first and is cleared, then (1,3) matches in both lists and is
    // restored once.
    size_t i = 0, j = 0;
    while (i < FData.Cells.size() || j < Fresh.Cells.size()) {
        if (j == Fresh.Cells.size() || (i < FData.Cells.size() && !Less(Fresh.Cells[j], FData.Cells[i]))) {
            const TsxStoreCellRec& Old = FData.Cells[i++];
            if (j < Fresh.Cells.size() && Fresh.Cells[j].Col == Old.Col && Fresh.Cells[j].Row == Old.Row)
                ++j;
            Restore(Old.Col, Old.Row, &Old, Styles);
        } else {
            const TsxStoreCellRec& Now = Fresh.Cells[j++];
            Restore(Now.Col, Now.Row, nullptr, Styles);
        }
    }
    // Keeping the state just replaced lets the next Exchange restore it.
    FData = std::move(Fresh);
    // The book hears once for the whole rectangle, not once per cell.
    if (IsxSSHistoryBook* B = Book())
        B->CellsChanged(*FSheet, FRect);
}

// ---- insert and delete ----------------------------------------------------------------------------

void TsxSpreadSheetInsertDeleteActions::Store(TsxSSDataStorage& Sheet, const TRect& Cells, TsxSSShiftMode Mode)
{
    // No cell snapshot here; the merged areas are kept so that undoing an insertion can put them
    // back.
    TsxSpreadSheetActions::Store(Sheet, Cells, false);
    FMode = Mode;
    FMerged = Sheet.MergedCells().List();
}

// Removes the inserted range through the book when there is one, then sets back the merged areas
// kept at Store.
void TsxInsertCellsAction::Undo()
{
    if (IsxSSHistoryBook* B = Book())
        B->DeleteCells(*FSheet, FRect, FMode);
    else
        FSheet->DeleteCells(FRect, FMode);
    FSheet->MergedCells().Exchange(FMerged);
}

void TsxInsertCellsAction::Redo()
{
    if (IsxSSHistoryBook* B = Book())
        B->InsertCells(*FSheet, FRect, FMode);
    else
        FSheet->InsertCells(FRect, FMode);
}

// The cells are snapshotted before the deletion happens. FEntries is cleared first so a repeated
// Store does not pile up entries.
void TsxDeleteCellsAction::Store(TsxSSDataStorage& Sheet, const TRect& Cells, TsxSSShiftMode Mode)
{
    TsxSpreadSheetInsertDeleteActions::Store(Sheet, Cells, Mode);
    StoreCells();
    FEntries.clear();
    if (Mode == TsxSSShiftMode::smEntireRows)
        for (int r = Cells.Top; r <= Cells.Bottom; ++r)
            FEntries.push_back(Sheet.Header(1).GetEntry(r));
    else if (Mode == TsxSSShiftMode::smEntireColumns)
        for (int c = Cells.Left; c <= Cells.Right; ++c)
            FEntries.push_back(Sheet.Header(0).GetEntry(c));
}

// The blank range must be reopened before the header entries, merges and cells are written into
// it; Exchange runs last, filling the reopened cells from FData.
void TsxDeleteCellsAction::Undo()
{
    if (IsxSSHistoryBook* B = Book())
        B->InsertCells(*FSheet, FRect, FMode);
    else
        FSheet->InsertCells(FRect, FMode);
    const bool Rows = FMode == TsxSSShiftMode::smEntireRows;
    const int First = Rows ? FRect.Top : FRect.Left;
    for (size_t i = 0; i < FEntries.size(); ++i)
        FSheet->Header(Rows ? 1 : 0).StoreEntry(First + static_cast<int>(i), FEntries[i]);
    FSheet->MergedCells().Exchange(FMerged);
    Exchange();
}

// Exchange first takes the restored cells back into FData and clears what the undo brought back,
// so the next Undo again finds the deleted content.
void TsxDeleteCellsAction::Redo()
{
    Exchange();
    if (IsxSSHistoryBook* B = Book())
        B->DeleteCells(*FSheet, FRect, FMode);
    else
        FSheet->DeleteCells(FRect, FMode);
}

// ---- merge and split ------------------------------------------------------------------------------

void TsxMergeSplitActions::Store(TsxSSDataStorage& Sheet, const TRect& Cells)
{
    TsxSpreadSheetActions::Store(Sheet, Cells, true);
    FMerged = Sheet.MergedCells().List();
}

// Both the cells and the merged list are swapped; the list handed back is kept so the next call
// swaps again. That is why Redo is the same call.
void TsxMergeSplitActions::Undo()
{
    Exchange();
    FMerged = FSheet->MergedCells().Exchange(FMerged);
}

void TsxMergeSplitActions::Redo() { Undo(); }

// ---- the history ----------------------------------------------------------------------------------

TsxCustomHistory::TsxCustomHistory(IsxSSHistoryBook* Book) : FCurrent(&FUndoList), FBook(Book) {}

// FClearing makes any Clear reached while the lists are torn down return at once, without calling
// Changed.
TsxCustomHistory::~TsxCustomHistory()
{
    FClearing = true;
    FUndoList.Clear();
    FRedoList.Clear();
}

void TsxCustomHistory::Changed()
{
    if (OnChange)
        OnChange(nullptr);
    if (FBook)
        FBook->HistoryChanged();
}

// The guard stops a Clear reached from within this one. FCurrent is reset because an open group it
// pointed to was just destroyed.
void TsxCustomHistory::Clear()
{
    if (FClearing)
        return;
    FClearing = true;
    FUndoList.Clear();
    FRedoList.Clear();
    FClearing = false;
    FCurrent = &FUndoList;
    Changed();
}

// Changing the limit throws the whole history away; setting the same value does nothing.
void TsxCustomHistory::SetUndoLimit(int Value)
{
    if (Value == FUndoLimit)
        return;
    FUndoLimit = Value;
    Clear();
}

// Returns nullptr while locked. Step holds the lock, so the edits an undo makes through the book
// record nothing.
TsxCustomAction* TsxCustomHistory::CreateAction(const TActionFactory& Factory)
{
    if (IsLocked())
        return nullptr;
    // The oldest action goes only when a limit is set and reached.
    if (FCurrent == &FUndoList && FUndoLimit > 0 && FUndoList.Count() >= FUndoLimit)
        FUndoList.Unlink(FUndoList.Last());
    std::unique_ptr<TsxCustomAction> Action = Factory();
    // Opening a group leaves the redo list alone; the first plain action, in the group or outside,
    // clears it.
    if (!dynamic_cast<TsxComplexAction*>(Action.get()))
        FRedoList.Clear();
    // Book() on the action reaches the workbook through this pointer.
    Action->FHistory = this;
    TsxCustomAction* Raw = Action.get();
    FCurrent->AddFirst(std::move(Action));
    return Raw;
}

TsxCustomAction* TsxCustomHistory::AddAction(const TActionFactory& Factory)
{
    TsxCustomAction* A = CreateAction(Factory);
    if (A)
        Changed();
    return A;
}

// The new group becomes the current list, so later actions go into it until EndComplexAction.
TsxComplexAction* TsxCustomHistory::BeginComplexAction(const std::string& Caption)
{
    auto* Group = static_cast<TsxComplexAction*>(
        CreateAction([&Caption] { return std::make_unique<TsxComplexAction>(Caption); }));
    if (Group)
        FCurrent = Group;
    return Group;
}

// Does nothing when no group is current. Empty inner groups at the front are dropped, and a group
// left empty is removed without any notice.
void TsxCustomHistory::EndComplexAction()
{
    auto* Group = dynamic_cast<TsxComplexAction*>(FCurrent);
    if (!Group)
        return;
    FCurrent = Group->List() ? Group->List() : &FUndoList;
    while (auto* Inner = dynamic_cast<TsxComplexAction*>(Group->First())) {
        if (Inner->Count() > 0)
            break;
        Group->Unlink(Inner);
    }
    if (Group->Count() == 0)
        FCurrent->Unlink(Group);
    else
        Changed();
}

void TsxCustomHistory::Step(int N, bool IsUndo)
{
    // Both locks are taken for the whole step and released by the destructor even on failure. The
    // destructor swallows listener exceptions, since throwing while unwinding would end the
    // program.
    struct TRestore {
        TsxCustomHistory& H;
        explicit TRestore(TsxCustomHistory& History) : H(History)
        {
            H.BookLock(false);
            H.BeginUpdate();
        }
        ~TRestore()
        {
            H.FCurrent = &H.FUndoList;
            H.EndUpdate();
            try {
                H.Changed();
                H.BookLock(true);
            } catch (...) {
                // a failing listener must not escape here
            }
        }
    } Restore(*this);
    TsxActionList& From = IsUndo ? FUndoList : FRedoList;
    TsxActionList& To = IsUndo ? FRedoList : FUndoList;
    try {
        // At most N actions move; the loop stops early when the source list runs out. Example: N =
        // 3 with two undo entries moves both.
        for (int i = 0; i < N; ++i) {
            TsxCustomAction* A = From.First();
            if (!A)
                break;
            if (IsUndo)
                A->Undo();
            else
                A->Redo();
            // Moving the action to the front of the other list makes it the first to be redone or
            // undone again.
            To.AddFirst(From.Unlink(A));
        }
    } catch (...) {
        FUndoList.Clear();
        FRedoList.Clear();
        throw;
    }
}

void TsxCustomHistory::Undo(int N) { Step(N, true); }

void TsxCustomHistory::Redo(int N)
{
    // The busy cursor is held for the whole redo.
    TBusyCursor Busy;
    Step(N, false);
}

// ---- the workbook's history -----------------------------------------------------------------------

void TsxSpreadSheetHistory::BookLock(bool Unlock)
{
    if (!Book())
        return;
    if (Unlock)
        Book()->EndUpdate();
    else
        Book()->BeginUpdate();
}

// The action is made first and then reads the present cells; false means the history was locked.
bool TsxSpreadSheetHistory::ChangeData(TsxSSDataStorage& Sheet, const TRect& Cells)
{
    auto* A = AddAction<TsxChangeDataAction>();
    if (A)
        A->Store(Sheet, Cells, true);
    return A != nullptr;
}

bool TsxSpreadSheetHistory::InsertCells(TsxSSDataStorage& Sheet, const TRect& Cells, int Mode)
{
    auto* A = AddAction<TsxInsertCellsAction>();
    // Out-of-range modes are clamped before the cast: 7 becomes 3, and -1 becomes 0.
    if (A)
        A->Store(Sheet, Cells, static_cast<TsxSSShiftMode>(std::clamp(Mode, 0, 3)));
    return A != nullptr;
}

bool TsxSpreadSheetHistory::DeleteCells(TsxSSDataStorage& Sheet, const TRect& Cells, int Mode)
{
    auto* A = AddAction<TsxDeleteCellsAction>();
    if (A)
        A->Store(Sheet, Cells, static_cast<TsxSSShiftMode>(std::clamp(Mode, 0, 3)));
    return A != nullptr;
}

bool TsxSpreadSheetHistory::MergeCells(TsxSSDataStorage& Sheet, const TRect& Cells)
{
    auto* A = AddAction<TsxMergeCellsAction>();
    if (A)
        A->Store(Sheet, Cells);
    return A != nullptr;
}

bool TsxSpreadSheetHistory::SplitCells(TsxSSDataStorage& Sheet, const TRect& Cells)
{
    auto* A = AddAction<TsxSplitCellsAction>();
    if (A)
        A->Store(Sheet, Cells);
    return A != nullptr;
}

bool TsxSpreadSheetHistory::BeginComplexAction(const std::string& Caption)
{
    // A group inside a group is refused here, so a caller that gets false opened nothing.
    if (dynamic_cast<TsxComplexAction*>(CurrentList()))
        return false;
    return TsxCustomHistory::BeginComplexAction(Caption) != nullptr;
}

} // namespace pendrel
