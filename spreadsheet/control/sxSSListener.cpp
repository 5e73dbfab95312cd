// The workbook's notification sink: turns the sheets' and cells' notifications into the book's events and view updates.
#include "spreadsheet/control/sxSSListener.h"

#include "spreadsheet/control/sxSpreadSheetBook.h"

namespace pendrel {

// Returns the book's sheet for this storage only when IsActive reports true, else null, so callers
// touch the view of the shown sheet alone.
TsxSSBookSheet* TsxSSListener::ActiveSheetOf(TsxSSDataStorage& Storage) const
{
    TsxSSBookSheet* Sheet = FOwner.SheetOf(Storage);
    return Sheet && Sheet->IsActive() ? Sheet : nullptr;
}

void TsxSSListener::ActiveCellChanging(TsxSSDataStorage& Sheet, TPoint Cell, bool& CanSelect)
{
    // A lock or a missing handler ends the call early, which leaves CanSelect as the caller set
    // it, so the move goes ahead unvetoed.
    if (IsLocked() || !FOwner.OnActiveCellChanging)
        return;
    if (TsxSSBookSheet* S = FOwner.SheetOf(Sheet))
        FOwner.OnActiveCellChanging(*S, Cell, CanSelect);
}

void TsxSSListener::ActiveSheetChanging(TsxCustomSpreadSheetBook& Book, int Index, bool& CanSelect)
{
    if (!IsLocked() && FOwner.OnActiveSheetChanging)
        FOwner.OnActiveSheetChanging(Book, Index, CanSelect);
}

void TsxSSListener::CellChanged(TsxSSDataStorage& Sheet, int Col, int Row)
{
    if (IsLocked())
        return;
    // The view is refreshed only for the active sheet, but OnCellChange below fires for a change
    // on any sheet of the book.
    if (TsxSSBookSheet* S = ActiveSheetOf(Sheet))
        S->View().CellChanged();
    if (FOwner.OnCellChange)
        if (TsxSSBookSheet* S = FOwner.SheetOf(Sheet))
            FOwner.OnCellChange(*S, Col, Row);
}

void TsxSSListener::DefaultStyleChanged()
{
    // HasActiveSheet also requires the active sheet to be visible; with no such sheet nothing is
    // recalculated.
    if (IsLocked() || !FOwner.HasActiveSheet())
        return;
    FOwner.ActiveSheet()->View().Recalc();
}

void TsxSSListener::SelectionChanged(TsxSSDataStorage& Sheet)
{
    if (IsLocked())
        return;
    TsxSSBookSheet* S = FOwner.SheetOf(Sheet);
    if (!S)
        return;
    // The view's selection is redrawn only on the active sheet, while OnSetSelection is raised for
    // any sheet.
    if (S->IsActive())
        S->View().UpdateSelection();
    if (FOwner.OnSetSelection)
        FOwner.OnSetSelection(FOwner, *S);
}

void TsxSSListener::CaptionChanging(TsxSSBookSheet& Sheet, std::string& Caption)
{
    if (!IsLocked() && FOwner.OnChangeSheetCaption)
        FOwner.OnChangeSheetCaption(Sheet, Caption);
}

void TsxSSListener::Resizing(TsxSSDataStorage& Sheet, int Kind, int Index, uint16_t& Size)
{
    if (IsLocked())
        return;
    TsxSSBookSheet* S = FOwner.SheetOf(Sheet);
    if (!S)
        return;
    // Kind 0 goes to the column handler and 1 to the row handler; any other Kind raises nothing.
    // Size is passed by reference, so a handler may change the new width or height.
    if (Kind == 0 && FOwner.OnResizeCol)
        FOwner.OnResizeCol(*S, Index, Size);
    else if (Kind == 1 && FOwner.OnResizeRow)
        FOwner.OnResizeRow(*S, Index, Size);
}

void TsxSSListener::VisibilityChanged(TsxSSDataStorage& Sheet, bool IsRow, int Index, bool Previous, bool New)
{
    if (IsLocked())
        return;
    TsxSSBookSheet* S = FOwner.SheetOf(Sheet);
    if (!S)
        return;
    // IsRow picks the row or column handler; the active view is recalculated afterwards even when
    // no handler is set.
    const TsxSSChangeVisible& Event = IsRow ? FOwner.OnChangeRowVisible : FOwner.OnChangeColVisible;
    if (Event)
        Event(FOwner, *S, Index, Previous, New);
    if (S->IsActive())
        S->View().Recalc();
}

void TsxSSListener::ClearingCells(TsxSSDataStorage& Sheet, const TRect& Cells, bool& UseDefaultStyle, bool& CanClear)
{
    // No lock check here: a handler can still refuse the clear, or choose the default style, while
    // the book is in an update.
    if (!FOwner.OnClearCells)
        return;
    if (TsxSSBookSheet* S = FOwner.SheetOf(Sheet))
        FOwner.OnClearCells(*S, Cells, UseDefaultStyle, CanClear);
}

void TsxSSListener::Editing(TsxSSBookSheet& Sheet, int Col, int Row, bool& CanEdit)
{
    if (!IsLocked() && FOwner.OnEditing)
        FOwner.OnEditing(Sheet, Col, Row, CanEdit);
}

void TsxSSListener::HistoryChanged()
{
    if (!IsLocked() && FOwner.OnHistoryChanged)
        FOwner.OnHistoryChanged(FOwner);
}

void TsxSSListener::MergingCells(TsxSSDataStorage& Sheet, const TRect& Cells, bool IsMerge, bool& CanMerge)
{
    if (IsLocked() || !FOwner.OnMergeCells)
        return;
    if (TsxSSBookSheet* S = FOwner.SheetOf(Sheet))
        FOwner.OnMergeCells(*S, Cells, IsMerge, CanMerge);
}

void TsxSSListener::Progress(uint8_t Percent)
{
    // Not muted by the lock, so progress from LoadFromStream still reaches OnProgress while that
    // method holds BeginUpdate.
    if (FOwner.OnProgress)
        FOwner.OnProgress(FOwner, Percent);
}

void TsxSSListener::Popup(TsxSSBookSheet& Sheet, TPoint ScreenPoint, bool Caption)
{
    // PopupHandled is reset on each popup, so a value left by an earlier OnContextPopup call
    // cannot suppress this one.
    FOwner.PopupHandled = false;
    if (FOwner.OnContextPopup)
        FOwner.OnContextPopup(FOwner, ScreenPoint, FOwner.PopupHandled);
    // When the context handler claims the popup, or a PopupMenu is set, neither the caption nor
    // the sheet popup event is raised.
    if (FOwner.PopupHandled || FOwner.PopupMenu)
        return;
    const TsxSSPopupMenuEvent& Event = Caption ? FOwner.OnCaptionPopupMenu : FOwner.OnSheetPopupMenu;
    if (Event)
        Event(Sheet, ScreenPoint.X, ScreenPoint.Y);
}

void TsxSSListener::SheetPopup(TsxSSBookSheet& Sheet, TPoint ScreenPoint) { Popup(Sheet, ScreenPoint, false); }

void TsxSSListener::TopLeftChanging(TsxSSBookSheet& Sheet, TPoint& TopLeft)
{
    // Not gated by the lock, so a handler can still adjust TopLeft during an update.
    if (FOwner.OnTopLeftChanging)
        FOwner.OnTopLeftChanging(Sheet, TopLeft);
}

void TsxSSListener::CaptionPopup(TsxSSBookSheet& Sheet, TPoint ScreenPoint) { Popup(Sheet, ScreenPoint, true); }

void TsxSSListener::CellsCleared(TsxSSDataStorage& Sheet, const TRect& Cells)
{
    if (IsLocked())
        return;
    // The whole book is recalculated first, and then the active sheet's view is laid out again
    // from the new values.
    FOwner.Recalc();
    if (TsxSSBookSheet* S = ActiveSheetOf(Sheet))
        S->View().Recalc();
}

} // namespace pendrel
