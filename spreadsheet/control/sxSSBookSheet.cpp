// A page of the workbook: its cells and view, range operations, keyboard and mouse input and in-place editing.
#include "spreadsheet/control/sxSSBookSheet.h"

#include <algorithm>

#include "platform/Clipboard.h"
#include "platform/LargeBuffers.h"
#include "platform/UpdateGuard.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSSClipboard.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/data/sxSSErrors.h"
#include "spreadsheet/view/sxSSFontService.h"

namespace pendrel {

using namespace vk;

namespace {

// Highest valid column and row indices: sxMaxCols and sxMaxRows are counts, so one is taken off
// each.
constexpr int MaxCol = sxMaxCols - 1;
constexpr int MaxRow = sxMaxRows - 1;
// The cell-selection cursor.

// An undo group opened for the life of the scope (nothing when one is open already).
class THistoryGroup {
public:
    // FOpened records whether this object must end the group, so a null link or a refused begin
    // leaves the destructor with nothing to do.
    THistoryGroup(IsxSSHistoryLink* H, const std::string& Caption) : FH(H)
    {
        FOpened = FH && FH->BeginComplexAction(Caption);
    }
    ~THistoryGroup()
    {
        if (FOpened)
            FH->EndComplexAction();
    }
    // Copying would end the same undo group twice.
    THistoryGroup(const THistoryGroup&) = delete;
    THistoryGroup& operator=(const THistoryGroup&) = delete;

private:
    IsxSSHistoryLink* FH;
    bool FOpened = false;
};

// Normalises two corners whatever their order: (5,2) and (3,7) give Left 3, Top 2, Right 5, Bottom
// 7.
TRect Ordered(TPoint A, TPoint B)
{
    return {std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
}

// A rectangle of cells put inside the sheet (-1 edges mean whole columns or rows).
TRect OnSheet(TRect R)
{
    // Swapping comes before the -1 handling: {-1,0,-1,0} keeps Right at -1 and spans every column,
    // but {3,0,-1,0} is swapped to Left -1, Right 3 and becomes columns 0 to 3.
    if (R.Left > R.Right)
        std::swap(R.Left, R.Right);
    if (R.Top > R.Bottom)
        std::swap(R.Top, R.Bottom);
    R.Left = std::clamp(R.Left, 0, MaxCol);
    R.Right = R.Right < 0 ? MaxCol : std::min(R.Right, MaxCol);
    R.Top = std::clamp(R.Top, 0, MaxRow);
    R.Bottom = R.Bottom < 0 ? MaxRow : std::min(R.Bottom, MaxRow);
    return R;
}

} // namespace

// ---- sub-control ------------------------------------------------------------------------------------

void TsxWorkBookSubControl::Paint()
{
    // Excluding this control's bounds after it painted keeps later painting on the shared canvas
    // off its pixels.
    if (FVisible)
        CanvasWrapper().ExcludeClipRect(BoundsRect());
}

void TsxWorkBookSubControl::Invalidate()
{
    // Queues nothing before the host has a window handle or while the owner is locked; unlike
    // InvalidateRect it does not check FVisible.
    if (FOwner.Host().HandleAllocated() && !FOwner.Locked())
        FOwner.Host().Invalidate(BoundsRect(), false);
}

void TsxWorkBookSubControl::InvalidateRect(const TRect& R)
{
    if (!FVisible || FOwner.Locked() || !FOwner.Host().HandleAllocated())
        return;
    // R is in this control's coordinates: it is shifted by FLeft and FTop, then clipped to
    // BoundsRect. With FLeft 10 and bounds 10..110, R 95..120 becomes 105..130 and then 105..110;
    // an empty result queues nothing.
    TRect A{R.Left + FLeft, R.Top + FTop, R.Right + FLeft, R.Bottom + FTop};
    const TRect B = BoundsRect();
    A.Left = std::max(A.Left, B.Left);
    A.Top = std::max(A.Top, B.Top);
    A.Right = std::min(A.Right, B.Right);
    A.Bottom = std::min(A.Bottom, B.Bottom);
    if (A.Left < A.Right && A.Top < A.Bottom)
        FOwner.Host().Invalidate(A, false);
}

void TsxWorkBookSubControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Changed runs only when one of the four values differs, so applying the same bounds again
    // causes no relayout.
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Changed();
}

void TsxWorkBookSubControl::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    Changed();
}

void TsxWorkBookSubControl::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    // When showing, the bounds are invalidated before VisibleChanged runs; when hiding, nothing is
    // invalidated here.
    if (Value) {
        FVisible = true;
        Invalidate();
    }
    FVisible = Value;
    VisibleChanged();
}

TPoint TsxWorkBookSubControl::ClientToScreen(TPoint P) const
{
    // P is in this control's coordinates; adding FLeft and FTop makes it a host client point
    // before the host converts it.
    return FOwner.Host().ClientToScreen({P.X + FLeft, P.Y + FTop});
}

void TsxWorkBookSubControl::SetCursor(TCursor Cursor) { FOwner.Host().SetCursor(Cursor); }

TsxCanvasWrapper& TsxWorkBookSubControl::CanvasWrapper() const { return FOwner.CanvasWrapper(); }

// ---- sheet ------------------------------------------------------------------------------------------

TsxSSBookSheet::TsxSSBookSheet(TsxCustomSpreadSheetBook& Owner) : TsxWorkBookSubControl(Owner)
{
    // Storage and view come from the owner's factory methods, the grid and formula flags start
    // from the book's, and a new sheet starts hidden.
    FStorage = Owner.GetDataStorageClass();
    FView = Owner.GetViewInfoClass(*this);
    FShowFormulas = Owner.ShowFormulas();
    FShowGrid = Owner.ShowGrid();
    FVisible = false;
}

TsxSSBookSheet::~TsxSSBookSheet()
{
    // BeginEdit gives the shared cell editor an OnDone that captures this sheet; clearing it while
    // this sheet edits stops EndEdit from being called on a destroyed sheet.
    if (TsxSSInplaceTextEdit* E = FOwner.ExistingCellEditor())
        if (FState == ssEditing)
            E->OnDone = nullptr;
}

bool TsxSSBookSheet::HandleAllocated() { return FOwner.Host().HandleAllocated(); }
int TsxSSBookSheet::BookRowHeaderWidth() { return FOwner.RowHeaderWidth(); }
int TsxSSBookSheet::BookColHeaderHeight() { return FOwner.ColHeaderHeight(); }
TColor TsxSSBookSheet::HeaderColor() { return FOwner.HeaderColor(); }
const TFont& TsxSSBookSheet::HeaderFont() { return FOwner.HeaderFont(); }
bool TsxSSBookSheet::R1C1() { return FOwner.R1C1ReferenceStyle(); }
int TsxSSBookSheet::Precision() { return FOwner.Precision(); }
bool TsxSSBookSheet::BufferedPaint() { return FOwner.GetBufferedPaint(); }

void TsxSSBookSheet::TopLeftChanging(TPoint& NewTopLeft) { FOwner.BookListener().TopLeftChanging(*this, NewTopLeft); }

// Only the book's active, visible sheet with a view counts; several methods skip view
// recalculation and scroll-bar updates for any other sheet.
bool TsxSSBookSheet::IsActive() const { return FVisible && FView && FOwner.ActiveSheet() == this; }
bool TsxSSBookSheet::IsLoading() const { return FOwner.IsLoading(); }
TsxSSInplaceTextEdit* TsxSSBookSheet::Editor() const { return FOwner.ExistingCellEditor(); }

// While the book loads, changes pass even on a read-only book or a protected sheet.
bool TsxSSBookSheet::CanModify() const { return FOwner.IsLoading() || (!FOwner.ReadOnly() && !Protected); }

void TsxSSBookSheet::HideEditor() { FOwner.HideInplaceEditor(); }

TRect TsxSSBookSheet::GetVisibleRange()
{
    // Inclusive range from the view's top-left to its bottom-right cell, or a single cell at 0,0
    // without a view.
    if (!FView)
        return {0, 0, 0, 0};
    const TPoint BR = FView->BottomRight();
    return {FView->LeftCol(), FView->TopRow(), BR.X, BR.Y};
}

void TsxSSBookSheet::Paint()
{
    if (!FVisible)
        return;
    FView->SetChanged(false);
    // The selection is hidden only when the book asks for it and the host lacks focus.
    FOwner.Painter().HideSelection = FOwner.HideSelection() && !FOwner.Host().Focused();
    // A row or column laid out only partly stays inside the sheet: the tab bar and the bars below keep their pixels.
    if (TCanvas* C = CanvasWrapper().Canvas()) {
        // The saver restores the clip when this block ends, so the narrowing does not reach the
        // sub-controls painted later.
        TCanvasStateSaver Saved(*C);
        C->IntersectClipRect(BoundsRect());
        FOwner.Painter().Paint(CanvasWrapper(), FView->Data());
    } else
        FOwner.Painter().Paint(CanvasWrapper(), FView->Data());
    // Runs after the saver restored the clip, so the exclusion of this sheet's bounds stays in
    // force for later painting.
    TsxWorkBookSubControl::Paint();
}

void TsxSSBookSheet::Invalidate()
{
    if (!FOwner.Host().HandleAllocated() || FOwner.Locked())
        return;
    // Without a caption bar the whole host is invalidated, not just this sheet's bounds.
    if (FOwner.ShowCaptionBar())
        FOwner.Host().Invalidate(BoundsRect(), false);
    else
        FOwner.Host().InvalidateAll();
}

bool TsxSSBookSheet::IsCellReadOnly(int Col, int Row)
{
    if (FOwner.ReadOnly() || Protected)
        return true;
    // Read in place: a paste asks this of every target cell.
    const TsxSSCellRec* Rec = FStorage->RecordAt(Col, Row);
    // A cell without a record, or a record without a style, falls back to Record0 of the book's
    // styles.
    const TsxSSStyleRecord* St = Rec && Rec->Style ? Rec->Style : FOwner.Styles().Record0();
    // Reached only when the book is writable and the sheet unprotected, yet a locked style still
    // makes the cell read-only.
    return (St->Flags & sfLocked) != 0;
}

void TsxSSBookSheet::NotifyCellsChanged(const TRect& R)
{
    // Returns before clamping when no handler is set; otherwise the handler is called once per
    // cell, column by column, and a whole-sheet rectangle reaches every cell of the sheet.
    if (!FOwner.OnCellChange)
        return;
    const TRect A = OnSheet(R);
    for (int c = A.Left; c <= A.Right; ++c)
        for (int r = A.Top; r <= A.Bottom; ++r)
            FOwner.OnCellChange(*this, c, r);
}

std::unique_ptr<TsxSSCellObject> TsxSSBookSheet::GetCellObject(int Col, int Row)
{
    return std::make_unique<TsxSSCellObject>(*FStorage, Col, Row);
}

std::unique_ptr<IsxSSCell> TsxSSBookSheet::GetCell(int Col, int Row)
{
    // Coordinates off the sheet give null instead of a cell object.
    if (Col < 0 || Row < 0 || Col > MaxCol || Row > MaxRow)
        return nullptr;
    return GetCellObject(Col, Row);
}

// ---- IsxBookSheet ------------------------------------------------------------------------------------

void TsxSSBookSheet::SetColRowInfo(int Kind, int Index, int Size, bool Visible)
{
    // Kind 0 means columns and any other value rows; an index outside 0..MaxIndex is ignored.
    TsxSSHeader& H = FStorage->Header(Kind == 0 ? 0 : 1);
    if (Index < 0 || Index > H.MaxIndex())
        return;
    H.SetSize(Index, Size);
    H.SetVisible(Index, Visible);
}

void TsxSSBookSheet::SetDefaultSize(int Kind, int Size)
{
    // Sizes of zero or less are ignored.
    if (Size > 0)
        FStorage->Header(Kind == 0 ? 0 : 1).SetDefaultSize(Size);
}

void TsxSSBookSheet::SetViewOptions(const TRect& Selection, bool ShowFormulas, bool ShowGrid, bool ShowHeaders)
{
    // Sets the flags and the selection with no modify check and no undo step, then refreshes the
    // book once.
    FShowFormulas = ShowFormulas;
    FShowGrid = ShowGrid;
    FShowHeaders = ShowHeaders;
    FStorage->SetSelection(Selection);
    FOwner.UpdateControl();
}

// ---- flags and caption --------------------------------------------------------------------------------

void TsxSSBookSheet::SetShowGrid(bool Value)
{
    if (Value == FShowGrid)
        return;
    FShowGrid = Value;
    // Only the active sheet's view recalculates; unlike SetShowFormulas the whole control is not
    // updated.
    if (IsActive())
        FView->Recalc();
}

void TsxSSBookSheet::SetShowFormulas(bool Value)
{
    if (Value == FShowFormulas)
        return;
    FShowFormulas = Value;
    FOwner.UpdateControl();
}

void TsxSSBookSheet::SetCaption(const std::string& Value)
{
    std::string Caption = Value;
    // The listener may rewrite the proposed caption before it is compared. An unchanged caption
    // returns before the duplicate check; one already used by another page throws
    // ESpreadSheetError and leaves the caption as it was.
    FOwner.BookListener().CaptionChanging(*this, Caption);
    if (Caption == FStorage->Caption())
        return;
    for (int i = 0; i < FOwner.PageCount(); ++i)
        if (&FOwner.Pages(i) != this && FOwner.Pages(i).Caption() == Caption)
            throw ESpreadSheetError("Sheet caption invalid or already exist");
    FStorage->SetCaption(Caption);
    // The tab bar relays its tabs from the new caption and repaints.
    FOwner.CaptionBar().RecalcTabs();
    FOwner.CaptionBar().Invalidate();
}

void TsxSSBookSheet::Assign(TsxSSBookSheet& Source)
{
    // The listener is held in update state for the whole copy; both headers are assigned
    // separately after the storage.
    TUpdateGuard<IsxSSListener> Lock(FOwner.BookListener());
    FShowGrid = Source.FShowGrid;
    FShowHeaders = Source.FShowHeaders;
    FShowFormulas = Source.FShowFormulas;
    FStorage->Assign(*Source.FStorage);
    FStorage->Header(0).Assign(Source.FStorage->Header(0));
    FStorage->Header(1).Assign(Source.FStorage->Header(1));
}

// ---- range operations -------------------------------------------------------------------------------

void TsxSSBookSheet::ClearCells(const TRect& R, bool WithStyles)
{
    if (!CanModify())
        return;
    HideEditor();
    {
        // The inner scope ends the undo group before the view recalculates and before any
        // OnCellChange handler runs.
        THistoryGroup Group(FOwner.HistoryLink(), "Clear cells");
        FStorage->ClearCells(R, WithStyles);
    }
    if (IsActive())
        FView->Recalc();
    NotifyCellsChanged(R);
}

void TsxSSBookSheet::ClearAll()
{
    if (!CanModify())
        return;
    HideEditor();
    THistoryGroup Group(FOwner.HistoryLink(), "Clear all");
    // -1 edges ask the storage to clear every cell with its style; unlike ClearCells no
    // OnCellChange fires.
    FStorage->ClearCells({-1, -1, -1, -1}, true);
    if (IsActive())
        FView->Recalc();
}

void TsxSSBookSheet::DeleteCells(const TRect& R, TsxSSShiftMode Mode)
{
    if (!CanModify())
        return;
    HideEditor();
    // The book update guard batches refreshes while the book shifts cells in this sheet's storage.
    TUpdateGuard<TsxCustomSpreadSheetBook> Update(FOwner);
    FOwner.DeleteCells(*FStorage, R, Mode);
}

void TsxSSBookSheet::InsertCells(const TRect& R, TsxSSShiftMode Mode)
{
    if (!CanModify())
        return;
    HideEditor();
    TUpdateGuard<TsxCustomSpreadSheetBook> Update(FOwner);
    FOwner.InsertCells(*FStorage, R, Mode);
}

void TsxSSBookSheet::Copy(const TRect& R, bool Cut)
{
    const TRect A = OnSheet(R);
    // Only a cut needs a modifiable sheet; a plain copy works on a read-only or protected sheet.
    if (Cut && !CanModify())
        return;
    // The text: the cells' texts by TAB, every row ended by CR LF.
    std::string Text;
    // A first pass sums the cell texts so one reservation covers the whole text; each row adds one
    // more than its column count for TABs and CR LF, so 3 columns by 2 rows reserves the texts
    // plus 8.
    size_t Size = 0;
    for (int c = A.Left; c <= A.Right; ++c)
        for (int r = A.Top; r <= A.Bottom; ++r)
            if (const TsxSSCellRec* Rec = FStorage->RecordAt(c, r))
                Size += Rec->Text.size();
    ReserveLargeString(Text, Size + static_cast<size_t>(A.Right - A.Left + 2) * static_cast<size_t>(A.Bottom - A.Top + 1));
    for (int r = A.Top; r <= A.Bottom; ++r) {
        for (int c = A.Left; c <= A.Right; ++c) {
            if (c > A.Left)
                Text += '\t';
            if (const TsxSSCellRec* Rec = FStorage->RecordAt(c, r))
                Text += Rec->Text;
        }
        Text += "\r\n";
    }
    std::string Data;
    FOwner.CopyOwnFormat(*this, A, Data);
    Data += "\r\n";
    // The book's own format and the plain text go to the clipboard together.
    SSClipboard().SetOwnDataAndText(std::move(Data), std::move(Text));
    // A cut clears values but keeps styles, and only once the clipboard has been set.
    if (Cut) {
        THistoryGroup Group(FOwner.HistoryLink(), "Cut cells");
        FStorage->ClearCells(A, false);
    }
}

TRect TsxSSBookSheet::PasteText(const TRect& R, const std::string& Text)
{
    // Left and Top are clamped at 0. Fields move right on TAB and down on CR or CR LF: "a\tb\r\nc"
    // placed at (2,5) puts a at (2,5), b at (3,5), c at (2,6) and returns {2,5,3,6}. An empty text
    // still gives one empty field at (Left, Top).
    const int Left = std::max(R.Left, 0), Top = std::max(R.Top, 0);
    // The fields and where each one goes; no field after a final line break.
    struct TField {
        int Col, Row;
        size_t Start, Length;
    };
    std::vector<TField> Fields;
    int Col = Left, Row = Top, Right = Left, Bottom = Top;
    size_t Start = 0;
    bool AfterBreak = false;
    for (size_t i = 0; i <= Text.size(); ++i) {
        // The NUL stands for the end of the text, which closes the last field like a separator.
        const char C = i < Text.size() ? Text[i] : '\0';
        if (i == Text.size() && AfterBreak)
            break;
        if (i == Text.size() || C == '\t' || C == '\r' || C == '\n') {
            Fields.push_back({Col, Row, Start, i - Start});
            Right = std::max(Right, Col);
            Bottom = std::max(Bottom, Row);
            AfterBreak = C == '\r' || C == '\n';
            if (C == '\t')
                ++Col;
            else if (C == '\r') {
                // A CR LF pair is one break: the LF is skipped so it makes no empty field.
                if (i + 1 < Text.size() && Text[i + 1] == '\n')
                    ++i;
                Col = Left;
                ++Row;
            }
            Start = i + 1;
        } else
            AfterBreak = false;
    }
    // The paste is refused before any cell changes when the block runs past the last column or
    // row.
    if (Right > MaxCol || Bottom > MaxRow)
        throw ESpreadSheetError("The pasted cells do not fit on the sheet");
    const TRect Area{Left, Top, Right, Bottom};
    IsxSSHistoryLink* H = FOwner.HistoryLink();
    // The whole area is recorded as one data change first; the history link is then held in update
    // state while each cell is written.
    if (H)
        H->ChangeData(*FStorage, Area);
    TUpdateGuard<IsxSSHistoryLink> HistoryLock(H);
    for (const TField& F : Fields) {
        TsxSSCellObject Cell(*FStorage, F.Col, F.Row);
        Cell.SetCellText(Text.substr(F.Start, F.Length));
    }
    return Area;
}

void TsxSSBookSheet::Paste(const TRect& R)
{
    if (!CanModify())
        return;
    const TRect A = OnSheet(R);
    bool CanEdit = true;
    // The listener can veto through CanEdit, asked only about the top-left target cell.
    FOwner.BookListener().Editing(*this, A.Left, A.Top, CanEdit);
    if (!CanEdit)
        return;
    HideEditor();
    const bool HasText = Clipboard().HasText();
    TRect Pasted;
    {
        THistoryGroup Group(FOwner.HistoryLink(), "Paste cells");
        TUpdateGuard<TsxCustomSpreadSheetBook> Update(FOwner);
        // A refused block with no text beside it pastes nothing (an empty field would clear the target).
        bool Changed = true;
        // The book's own format is tried first; text is parsed only when that refuses, and Pasted
        // then holds the area PasteText wrote.
        if (!FOwner.PasteOwnFormat(*this, A.Left, A.Top, Pasted)) {
            Changed = HasText;
            // The text is read only when it is what gets pasted (beside a large block it is large too).
            if (HasText)
                Pasted = PasteText(A, Clipboard().GetText());
        }
        if (Changed)
            NotifyCellsChanged(Pasted);
    }
    // Runs after the update guard and undo group are released.
    FOwner.UpdateControl();
}

namespace {
// A function-local static exists before its first use from any translation unit.
TsxSSFormatDialogClass& InstalledFormatDialogClass()
{
    static TsxSSFormatDialogClass installed;
    return installed;
}
} // namespace

// Returns the previous factory so a caller can restore it; installing an empty one makes
// FormatCells build TsxSSFormatDialog.
TsxSSFormatDialogClass SetDefaultFormatDialogClass(TsxSSFormatDialogClass Class)
{
    TsxSSFormatDialogClass old = std::move(InstalledFormatDialogClass());
    InstalledFormatDialogClass() = std::move(Class);
    return old;
}

const TsxSSFormatDialogClass& DefaultFormatDialogClass() { return InstalledFormatDialogClass(); }

void TsxSSBookSheet::FormatCells(const TRect& R)
{
    if (!CanModify())
        return;
    TRect Cells = R;
    bool CanFormat = true;
    TsxSSFormatDialogClass DialogClass = DefaultFormatDialogClass();
    if (!DialogClass)
        DialogClass = [] { return std::make_unique<TsxSSFormatDialog>(); };
    // The handler may change the cells, veto, or replace or empty the factory; it is skipped while
    // the book is locked.
    if (FOwner.OnFormatCells && !FOwner.Locked())
        FOwner.OnFormatCells(FOwner, Cells, CanFormat, DialogClass);
    if (!CanFormat || !DialogClass)
        return;
    // The undo group opens before the dialog is built, so everything the dialog changes forms one
    // undo step.
    THistoryGroup Group(FOwner.HistoryLink(), "Format cells");
    std::unique_ptr<TsxSSFormatDialog> Dialog = DialogClass();
    if (!Dialog)
        return;
    // Centres the dialog on the host's client area in screen coordinates: client left at screen x
    // 100, right at 900 and a 300-wide dialog give x = (100 + 900 - 300) / 2 = 350.
    const TRect C = FOwner.Host().ClientRect();
    const TPoint TL = FOwner.Host().ClientToScreen({C.Left, C.Top});
    const TPoint BR = FOwner.Host().ClientToScreen({C.Right, C.Bottom});
    const TSize S = Dialog->Size();
    Dialog->SetPosition((TL.X + BR.X - S.cx) / 2, (TL.Y + BR.Y - S.cy) / 2);
    Dialog->Execute(Cells, *this);
}

void TsxSSBookSheet::SetMergedState(const TRect& R, bool Merge)
{
    if (!CanModify())
        return;
    {
        TUpdateGuard<TsxCustomSpreadSheetBook> Update(FOwner);
        FStorage->SetMergedState(R, Merge);
    }
    // The update guard is released first; then the merged block's top-left row height adjusts only
    // if that cell has text and the book is not loading.
    if (Merge && !IsLoading()) {
        const TRect A = OnSheet(R);
        if (!FStorage->GetCellEditText(A.Left, A.Top).empty()) {
            TsxSSCellObject Cell(*FStorage, A.Left, A.Top);
            Cell.AdjustRowHeight();
        }
    }
}

void TsxSSBookSheet::SetVisibleState(const TRect& R, bool Columns, bool Rows, bool Visible)
{
    if (!CanModify())
        return;
    const TRect A = OnSheet(R);
    {
        TUpdateGuard<TsxCustomSpreadSheetBook> Update(FOwner);
        auto Apply = [&](TsxSSHeader& H, int From, int To) {
            for (int i = From; i <= To; ++i) {
                H.SetVisible(i, Visible);
                // An entry shown at size 0 takes the header's default size so it actually appears.
                if (Visible && H.Size(i) == 0)
                    H.SetSize(i, H.DefaultSize());
            }
        };
        if (Columns)
            Apply(Cols(), A.Left, A.Right);
        if (Rows)
            Apply(this->Rows(), A.Top, A.Bottom);
        const TRect Sel = FStorage->Selection();
        // Compares the raw R with the selection. Hiding selected columns 3..4 when column 5 is the
        // next visible gives D 2, so the selection moves to 5..6, its far edge clamped at the last
        // index.
        if (!Visible && R == Sel) {
            TRect Moved = Sel;
            if (Columns) {
                const int D = Cols().NextVisible(Sel.Left, true) - Sel.Left;
                Moved.Left += D;
                Moved.Right = std::min(Moved.Right + D, MaxCol);
            }
            if (Rows) {
                const int D = this->Rows().NextVisible(Sel.Top, true) - Sel.Top;
                Moved.Top += D;
                Moved.Bottom = std::min(Moved.Bottom + D, MaxRow);
            }
            FStorage->SetSelection(Moved);
        }
    }
    FOwner.UpdateControl();
}

void TsxSSBookSheet::Sort(const TRect& R, const std::vector<TsxSSSortDirection>& Directions)
{
    if (!CanModify())
        return;
    HideEditor();
    // The undo group, book guard and history lock end in reverse order; the area is recorded
    // clamped while the sort gets R as given.
    THistoryGroup Group(FOwner.HistoryLink(), "Sort cells");
    TUpdateGuard<TsxCustomSpreadSheetBook> Update(FOwner);
    IsxSSHistoryLink* H = FOwner.HistoryLink();
    if (H)
        H->ChangeData(*FStorage, OnSheet(R));
    TUpdateGuard<IsxSSHistoryLink> HistoryLock(H);
    FStorage->Sort(R, Directions);
}

// ---- editing ----------------------------------------------------------------------------------------

bool TsxSSBookSheet::BeginEdit()
{
    const int Col = ActiveCol(), Row = ActiveRow();
    if (IsCellReadOnly(Col, Row))
        return false;
    bool CanEdit = true;
    FOwner.BookListener().Editing(*this, Col, Row, CanEdit);
    if (!CanEdit)
        return false;
    TsxSSInplaceTextEdit& E = FOwner.CellEditor();
    // The shared editor calls back into this sheet when editing ends.
    E.OnDone = [this](TsxSSInplaceTextEdit&) { EndEdit(); };
    // LeftUpOnly is true, so the view scrolls only when the cell lies left of or above it.
    MakeVisible({Col, Row}, true);
    const TsxSSCellRec Rec = FStorage->GetCellRec(Col, Row);
    const TsxSSStyleRecord& St = Rec.Style ? *Rec.Style : *FOwner.Styles().Record0();
    TFont Font;
    // The font service's platform font is used when there is one, else the style's name and size;
    // colours resolve through the wrapper's palette.
    const TFont* Platform =
        St.Font && SSFontService() ? SSFontService()->PlatformFont(St.Font->Handle) : nullptr;
    if (Platform)
        Font.Assign(Platform);
    else if (St.Font) {
        Font.SetName(St.Font->Name);
        Font.SetSize(St.Font->Size);
    }
    if (St.Font)
        Font.SetColor(CanvasWrapper().IndexColor(St.Font->Color, false, akText));
    const TColor Background = CanvasWrapper().IndexColor(St.Background, false, akBackground);
    E.PlaceOverCell(*FView, Col, Row, Font, Background);
    const std::string Text = FStorage->GetCellEditText(Col, Row);
    E.ShowEditor(Text, Text);
    // EndEdit writes to this recorded cell, not to whatever is active when editing ends.
    FEditedCell = {Col, Row};
    FState = ssEditing;
    FView->RepaintSelection();
    return true;
}

void TsxSSBookSheet::EndEdit()
{
    if (!FOwner.Host().HandleAllocated())
        return;
    // The state is reset before the text check, so a cancelled edit also leaves editing.
    FState = ssIdle;
    TsxSSInplaceTextEdit* E = Editor();
    if (!E)
        return;
    E->Memo().Hide();
    // An unchanged or cancelled text is not stored: it would only add an undo step.
    if (!E->TextChanged())
        return;
    {
        TsxSSCellObject Cell(*FStorage, FEditedCell.X, FEditedCell.Y);
        // FCommitting is true only while the text is written, and is reset before an exception is
        // rethrown.
        FCommitting = true;
        try {
            Cell.SetCellText(E->GetEditText());
        } catch (...) {
            FCommitting = false;
            throw;
        }
        FCommitting = false;
    }
    // The book recalculates first, then the active sheet's view.
    FOwner.Recalc();
    if (IsActive())
        FView->Recalc();
    if (FOwner.OnEndEdit)
        FOwner.OnEndEdit(*this);
}

// ---- keyboard -----------------------------------------------------------------------------------

void TsxSSBookSheet::MakeVisible(TPoint Cell, bool LeftUpOnly)
{
    if (!FView)
        return;
    // Clamped first, so an off-sheet cell scrolls to the nearest edge.
    Cell.X = std::clamp(Cell.X, 0, MaxCol);
    Cell.Y = std::clamp(Cell.Y, 0, MaxRow);
    if (Cell.X < FView->LeftCol())
        FView->SetLeftCol(Cell.X);
    else if (!LeftUpOnly && Cell.X > FView->RightCol())
        FView->MakeColLastVisible(Cell.X);
    if (Cell.Y < FView->TopRow())
        FView->SetTopRow(Cell.Y);
    else if (!LeftUpOnly && Cell.Y > FView->BottomRow())
        FView->MakeRowLastVisible(Cell.Y);
}

void TsxSSBookSheet::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TRect Visible = GetVisibleRange();
    // Keys pressed with Alt are ignored when the selection kind is 1.
    if (Shift.Contains(ssAlt) && FStorage->SelectionKind() == 1)
        return;
    if (Key == VK_F2) {
        // F2 with no Shift or Ctrl starts editing with the caret at the start of the text.
        if (!Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !IsCellReadOnly(ActiveCol(), ActiveRow()) &&
            BeginEdit()) {
            Editor()->Memo().SetFocus();
            Editor()->SetCaretPos({0, 0});
        }
        return;
    }
    if (Key == VK_TAB) {
        FState = ssIdle;
        // TAB becomes a plain arrow and drops its modifiers, ending any keyboard selection.
        Key = Shift.Contains(ssShift) ? VK_LEFT : VK_RIGHT;
        Shift = {};
    }
    const TRect Sel = FStorage->Selection();
    // Without Shift the moving corner restarts at the selection's top-left.
    if (!Shift.Contains(ssShift))
        FMovingCorner = {Sel.Left, Sel.Top};
    if (Key == VK_CONTROL)
        return;
    // Actions on the selection.
    const bool ShiftOnly = Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    const bool CtrlOnly = Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt);
    if (Key == VK_INSERT) {
        if (ShiftOnly)
            Paste(Sel);
        else if (CtrlOnly)
            Copy(Sel, false);
        return;
    }
    if (Key == VK_DELETE) {
        if (ShiftOnly)
            Copy(Sel, true);
        else
            ClearCells(Sel, Shift.Contains(ssCtrl));
        return;
    }
    const bool Navigation = Key == VK_RETURN || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP ||
                            Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_HOME ||
                            Key == VK_END || Key == VK_SHIFT;
    if (!Navigation)
        return;
    if (FStorage->SelectionKind() == 0)
        FMovingCorner = {Sel.Left, Sel.Top};
    // Pressing Shift, or the first shifted arrow, anchors at the selection's top-left and moves
    // its bottom-right corner.
    if (Key == VK_SHIFT || (Shift.Contains(ssShift) && FState != ssSelecting)) {
        FKeyAnchor = {Sel.Left, Sel.Top};
        FMovingCorner = {Sel.Right, Sel.Bottom};
        FState = ssSelecting;
    }
    MakeVisible(FMovingCorner);
    ApplyKey(Key, Shift, Visible);
    // Page Down scrolled the view, so the range is read again; every other key is measured against
    // the range shown before it.
    if (Key == VK_NEXT)
        Visible = GetVisibleRange();
    FMovingCorner.X = std::clamp(FMovingCorner.X, 0, MaxCol);
    FMovingCorner.Y = std::clamp(FMovingCorner.Y, 0, MaxRow);
    // Into view again, measured against the range shown before the key.
    if (FMovingCorner.X < Visible.Left)
        FView->SetLeftCol(FMovingCorner.X);
    else if (FMovingCorner.X > Visible.Right)
        FView->MakeColLastVisible(FMovingCorner.X);
    if (FMovingCorner.Y < Visible.Top)
        FView->SetTopRow(FMovingCorner.Y);
    else if (FMovingCorner.Y > Visible.Bottom)
        FView->MakeRowLastVisible(FMovingCorner.Y);
    if (FState == ssSelecting || Key == VK_SHIFT)
        FStorage->SetSelection(Ordered(FMovingCorner, FKeyAnchor));
    else
        FStorage->SetSelection({FMovingCorner.X, FMovingCorner.Y, FMovingCorner.X, FMovingCorner.Y});
    // Code 4 with Update false only brings the scroll bars to the view's current position.
    if (Key != VK_RETURN && Key != VK_SHIFT) {
        int Pos = FView->LeftCol();
        Scroll(0, 4, Pos, false);
        Pos = FView->TopRow();
        Scroll(1, 4, Pos, false);
    }
}

void TsxSSBookSheet::ApplyKey(uint16_t Key, TShiftState Shift, const TRect& Visible)
{
    const bool Extending = FState == ssSelecting;
    const TRect Sel = FStorage->Selection();
    // While extending, a corner on an edge that merged ranges widened moves from the widened edge.
    const TRect Grown = FStorage->ExpandToMerged(Ordered(FMovingCorner, FKeyAnchor));
    TPoint& C = FMovingCorner;
    switch (Key) {
    // Return moves one row down without skipping hidden rows.
    case VK_RETURN: C.Y = std::min(C.Y + 1, MaxRow); break;
    case VK_LEFT: {
        int From = Extending ? (C.X < FKeyAnchor.X ? Grown.Left : C.X) : Sel.Left;
        if (From > 0)
            C.X = Cols().NextVisible(From, false);
        break;
    }
    case VK_UP: {
        int From = Extending ? (C.Y < FKeyAnchor.Y ? Grown.Top : C.Y) : Sel.Top;
        if (From > 0)
            C.Y = Rows().NextVisible(From, false);
        break;
    }
    case VK_RIGHT: {
        int From = Extending ? (C.X >= FKeyAnchor.X ? Grown.Right : C.X) : Sel.Right;
        if (From < MaxCol)
            C.X = Cols().NextVisible(From, true);
        break;
    }
    case VK_DOWN: {
        int From = Extending ? (C.Y >= FKeyAnchor.Y ? Grown.Bottom : C.Y) : Sel.Bottom;
        if (From < MaxRow)
            C.Y = Rows().NextVisible(From, true);
        break;
    }
    case VK_PRIOR: {
        // Keeps the corner's offset from the top: top 20 and corner 25 give 10 if the new top is
        // 5.
        const int Offset = C.Y - Visible.Top;
        FView->MakeRowLastVisible(Visible.Top);
        C.Y = FView->TopRow() + Offset;
        break;
    }
    case VK_NEXT: {
        const int Offset = C.Y - Visible.Top;
        // The last row shown becomes the new top.
        FView->SetTopRow(Visible.Bottom);
        C.Y = FView->TopRow() + Offset;
        break;
    }
    case VK_HOME:
        // Column 0 of the current row, or cell 0,0 with Ctrl; a hidden or zero-size first entry
        // steps to the next visible one.
        C = Shift.Contains(ssCtrl) ? TPoint{0, 0} : TPoint{0, C.Y};
        if (!Cols().Visible(C.X) || Cols().Size(C.X) == 0)
            C.X = Cols().NextVisible(C.X, true);
        if (!Rows().Visible(C.Y) || Rows().Size(C.Y) == 0)
            C.Y = Rows().NextVisible(C.Y, true);
        break;
    case VK_END:
        // Without Ctrl, End leaves the corner where it is.
        if (Shift.Contains(ssCtrl))
            C = {std::min(FStorage->UsedColCount(), MaxCol), std::min(FStorage->UsedRowCount(), MaxRow)};
        break;
    default: break;
    }
}

void TsxSSBookSheet::KeyPress(char& Key)
{
    // Control characters and the space do not start an edit.
    if (static_cast<uint8_t>(Key) < 33 || IsCellReadOnly(ActiveCol(), ActiveRow()))
        return;
    if (!BeginEdit())
        return;
    TsxSSInplaceTextEdit* E = Editor();
    // The typed character replaces the cell's text and the caret is placed after it.
    E->SetEditText(std::string(1, Key));
    E->Memo().SetFocus();
    E->SetCaretPos({1, 0});
}

void TsxSSBookSheet::KeyUp(uint16_t& Key, TShiftState Shift)
{
    // Releasing Shift ends a keyboard selection, never an edit (typing capitals releases it).
    if (Key == VK_SHIFT && FState != ssEditing)
        FState = ssIdle;
}

// ---- mouse --------------------------------------------------------------------------------------

void TsxSSBookSheet::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FState == ssEditing) {
        if (TsxSSInplaceTextEdit* E = Editor()) {
            E->Memo().SetFocus();
            const TRect B = E->Memo().Bounds();
            // The click point is moved to host coordinates and then into the editor's memo, so the
            // caret lands under the pointer.
            E->SetCaretPos(E->CharFromPoint(X + FLeft - B.Left, Y + FTop - B.Top));
        }
        FState = ssIdle;
        return;
    }
    FLastMouseDown = {X, Y};
    int Col = -1, Row = -1;
    const int Hit = FView->HitTest(X, Y, Col, Row);
    if (Hit & htBorder) {
        // A border hit with Col >= 0 is a column border; otherwise a row border.
        FResizeKind = Col >= 0 ? 0 : 1;
        FResizeIndex = FResizeKind == 0 ? Col : Row;
        FState = FResizeKind == 0 ? ssColResizing : ssRowResizing;
        FResizeStartSize = static_cast<uint16_t>(FStorage->Header(FResizeKind).Size(FResizeIndex));
        return;
    }
    if (Button == TMouseButton::mbRight) {
        // A right click selects the clicked cell only when the selection kind is 0, then shows the
        // popup at the screen point.
        if ((Hit & htCell) && Col >= 0 && Row >= 0 && FStorage->SelectionKind() == 0) {
            FStorage->SetSelection({Col, Row, Col, Row});
            FMouseAnchor = {Col, Row};
        }
        FOwner.BookListener().SheetPopup(*this, ClientToScreen({X, Y}));
        return;
    }
    if (Button == TMouseButton::mbLeft && (Hit & htCell) && Col >= 0 && Row >= 0) {
        FState = ssSelecting;
        FStorage->SetSelection({Col, Row, Col, Row});
        FMouseAnchor = {Col, Row};
    }
}

void TsxSSBookSheet::MouseMove(TShiftState Shift, int X, int Y)
{
    const bool Left = Shift.Contains(ssLeft), Right = Shift.Contains(ssRight);
    const bool Resizing = FState == ssColResizing || FState == ssRowResizing;
    // A drag that did not start a selection or a resize is ignored.
    if ((Left || Right) && !Resizing && FState != ssSelecting)
        return;
    if (Left && !Resizing) {
        // Auto-scroll while the pointer is outside the cells, never past the sheet's edge.
        TPoint TL = FView->TopLeft();
        // Each move outside the cells scrolls one row or column.
        if (Y < FOwner.ColHeaderHeight() && TL.Y > 0)
            --TL.Y;
        else if (Y > FHeight && FView->BottomRow() < MaxRow)
            ++TL.Y;
        if (X < FOwner.RowHeaderWidth() && TL.X > 0)
            --TL.X;
        else if (X > FWidth && FView->RightCol() < MaxCol)
            ++TL.X;
        if (TL != FView->TopLeft()) {
            FView->SetTopLeft(TL);
            int Pos = FView->LeftCol();
            Scroll(0, 4, Pos, false);
            Pos = FView->TopRow();
            Scroll(1, 4, Pos, false);
        }
    }
    if (FState == ssSelecting && !Left && !Right)
        return;
    if (Resizing) {
        if (!Left)
            return;
        // The delta runs from the mouse-down point; once the pointer has moved, one pixel is
        // added: start 64 and a 10-pixel drag give 75, and the size never drops below 0.
        const int Delta = FResizeKind == 0 ? X - FLastMouseDown.X : Y - FLastMouseDown.Y;
        if (Delta != 0)
            FResizeMoved = true;
        const int Size = std::max(0, FResizeStartSize + Delta + (FResizeMoved ? 1 : 0));
        FStorage->Header(FResizeKind).SetSize(FResizeIndex, Size);
        if (IsActive()) {
            if (FResizeKind == 0)
                FView->ColumnResized(FResizeIndex);
            else
                FView->RowResized(FResizeIndex);
        }
        return;
    }
    int Col = -1, Row = -1;
    const int Hit = FView->HitTest(X, Y, Col, Row);
    // Hovering a border only sets the cursor and remembers the index.
    if ((Hit & htBorder) && FState != ssSelecting) {
        SetCursor(Col >= 0 ? crHSplit : crVSplit);
        FResizeIndex = Col >= 0 ? Col : Row;
        return;
    }
    SetCursor(crSSCellSelect);
    if (FState == ssSelecting) {
        Col = std::clamp(Col, 0, MaxCol);
        Row = std::clamp(Row, 0, MaxRow);
        // The selection spans from the anchor to the clamped pointer cell.
        FStorage->SetSelection(Ordered({Col, Row}, FMouseAnchor));
    }
}

void TsxSSBookSheet::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Any button release ends selecting or resizing.
    FState = ssIdle;
    FResizeMoved = false;
}

void TsxSSBookSheet::DblClick()
{
    int Col = -1, Row = -1;
    const int Hit = FView->HitTest(FLastMouseDown.X, FLastMouseDown.Y, Col, Row);
    // Only an exact htCell result starts editing; a hit that carries other bits too does not.
    if (Hit == htCell && Col >= 0 && Row >= 0)
        BeginEdit();
}

bool TsxSSBookSheet::MouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    FOwner.HideInplaceEditor();
    const int Top = FView->TopRow();
    // Counts the rows covered by the delta from the top row, downward for a negative delta. A
    // count of 0 becomes 1 unless the view is already at row 0.
    int Count = Rows().CountAtExtent(Top, WheelDelta < 0 ? -WheelDelta : WheelDelta, WheelDelta < 0);
    if (Top >= 1 && Count == 0)
        Count = 1;
    const int NewTop = std::clamp(WheelDelta < 0 ? Top + Count : Top - Count, 0, MaxRow);
    FView->SetTopRow(NewTop);
    return true;
}

void TsxSSBookSheet::FocusChanged()
{
    if (FState != ssEditing)
        FState = ssIdle;
    if (FOwner.HideSelection() && IsActive())
        FView->RepaintSelection();
}

// ---- scrolling ----------------------------------------------------------------------------------

void TsxSSBookSheet::Scroll(int Kind, int Code, int& Pos, bool Update)
{
    // Code 8 does nothing. Codes 0 and 1 step one visible entry back or forward, 2 goes back a
    // page, 3 forward a page, 4 goes to Pos.
    if (Code == 8 || !FView)
        return;
    TsxSSHeader& H = FStorage->Header(Kind == 0 ? 0 : 1);
    const int Max = Kind == 0 ? MaxCol : MaxRow;
    const int First = Kind == 0 ? FView->LeftCol() : FView->TopRow();
    const int Last = Kind == 0 ? FView->RightCol() : FView->BottomRow();
    const int Page = Last == First ? 1 : Last - First;
    int Position = First;
    switch (Code) {
    case 0: Position = First > 0 ? H.NextVisible(First, false) : 0; break;
    case 1: Position = H.NextVisible(First, true); break;
    case 2: {
        const int Extent = Kind == 0 ? FWidth - FView->RowHeaderWidth() : FHeight - FView->ColHeaderHeight();
        Position = std::max(0, First - H.CountAtExtent(First, std::max(Extent, 0), false) + 1);
        break;
    }
    case 3: Position = Last == First ? Last + 1 : Last; break;
    case 4: Position = Pos; break;
    default: break;
    }
    // Used 10, last 12, position 5 and page 7 give 12, since 5 + 7 does not pass 12, then at least
    // 15.
    Position = std::clamp(Position, 0, Max);
    const int Used = Kind == 0 ? FStorage->UsedColCount() : FStorage->UsedRowCount();
    int RangeMax = std::max(Used, Last);
    if (Position + Page > RangeMax)
        RangeMax = Position + Page - 1;
    RangeMax = std::max(RangeMax, 15);
    // With Update false the view does not move and the bar shows the computed position.
    if (Update) {
        if (Kind == 0)
            FView->SetLeftCol(Position);
        else
            FView->SetTopRow(Position);
        Pos = Kind == 0 ? FView->LeftCol() : FView->TopRow();
    }
    if (IsActive() && HandleAllocated()) {
        const TScrollBarKind Bar = Kind == 0 ? TScrollBarKind::sbHorizontal : TScrollBarKind::sbVertical;
        FOwner.Host().SetScrollRange(Bar, 0, RangeMax, Page);
        FOwner.Host().SetScrollPos(Bar, Update ? Pos : Position);
    }
}

void TsxSSBookSheet::UpdateScrollBars()
{
    if (!IsActive() || !HandleAllocated())
        return;
    // Rows are done before columns; a bar the book does not show is skipped.
    for (int Kind : {1, 0}) {
        const TsxScrollBars Allowed = FOwner.ScrollBars();
        const bool Shown = Allowed == TsxScrollBars::sbsBoth ||
                           (Kind == 0 ? Allowed == TsxScrollBars::sbsHorizontal : Allowed == TsxScrollBars::sbsVertical);
        if (!Shown)
            continue;
        const int Used = Kind == 0 ? FStorage->UsedColCount() : FStorage->UsedRowCount();
        const TPoint TL = FView->TopLeft();
        const TPoint BR = FView->BottomRight();
        const int First = Kind == 0 ? TL.X : TL.Y, Last = Kind == 0 ? BR.X : BR.Y;
        int Max = std::max(Used, Last);
        // When fewer entries are used than reach the last shown one and the view is scrolled, the
        // range shrinks by one.
        if (Used < Last && First > 0)
            --Max;
        const TScrollBarKind Bar = Kind == 0 ? TScrollBarKind::sbHorizontal : TScrollBarKind::sbVertical;
        FOwner.Host().SetScrollRange(Bar, 0, Max, Last - First);
        FOwner.Host().SetScrollPos(Bar, First);
    }
}

} // namespace pendrel
