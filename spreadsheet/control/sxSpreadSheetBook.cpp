// The workbook control: its sheets, the shared style and formula caches, undo history, events, and XLS load and save.
#include "spreadsheet/control/sxSpreadSheetBook.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include "platform/AppShell.h"
#include "platform/Classes.h"
#include "platform/FileFacts.h"
#include "platform/Services.h"
#include "platform/UpdateGuard.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSSClipboard.h"
#include "spreadsheet/data/sxSSErrors.h"
#include "spreadsheet/data/sxSSUtils.h"
#include "spreadsheet/file/sxExcelReader.h"
#include "spreadsheet/file/sxExcelWriter.h"

namespace pendrel {

namespace {

// What a pasted cell's style gives its record besides the edges and flags: number format,
// alignment, wrapping, fill and font.
void TakePastedLooks(TsxSSStyleRecord& To, const TsxSSStyleRecord& From, TsxSSFontRec* Font)
{
    To.Format = From.Format;
    To.HorzAlign = From.HorzAlign;
    To.VertAlign = From.VertAlign;
    To.WordWrap = From.WordWrap;
    To.Reserved = From.Reserved;
    To.FillStyle = From.FillStyle;
    To.Foreground = From.Foreground;
    To.Background = From.Background;
    // The font comes from the caller, who looks it up in the book's style cache, so the record
    // never points at a font held by the pasted block.
    To.Font = Font;
}

} // namespace

TsxCustomSpreadSheetBook::TsxCustomSpreadSheetBook(IEditorHost& Host) : FHost(Host)
{
    FPrecision = 2;
    FListener = GetListenerClass();
    FHistory = GetHistoryClass();
    // History stays in an update while the caption bar, painter and caches are built. The host
    // receives the book only at the end, once every member exists.
    FHistory->BeginUpdate();
    FHeaderFont.OnChange = [this](TObject*) { HeaderFontChanged(); };
    FCaptionBar = std::make_unique<TsxSSBookPageCaptions>(*this);
    FPainter = GetPainterClass()();
    FStyles = GetStyleCacheClass();
    FFormulas = GetFormulasCacheClass();
    FWrapper.SetBackgroundColor(ColorToRGB(FBackgroundColor));
    FWrapper.SetGridColor(ColorToRGB(FGridColor));
    FWrapper.SetSelectionColor(ColorToRGB(FSelectionColor));
    FHistory->EndUpdate();
    FHost.SetClient(this);
}

TsxCustomSpreadSheetBook::~TsxCustomSpreadSheetBook()
{
    // The host is detached first, so it stops calling into a book being torn down. The listener is
    // locked so that notifications raised while sheets are destroyed are muted.
    FHost.SetClient(nullptr);
    if (FAutoScroll)
        FHost.KillTimer(AutoScrollTimerId);
    FListener->BeginUpdate();
    // The editor's OnDone is cleared before the editor is reset, so destroying it cannot call back
    // into the book.
    if (FInplaceEditor)
        FInplaceEditor->OnDone = nullptr;
    FSheets.clear();
    FInplaceEditor.reset();
    FCaptionBar.reset();
    FHistory.reset();
    FPainter.reset();
    FHeaderFont.OnChange = nullptr;
    FFormulas.reset();
    FStyles.reset();
}

// ---- factories ----------------------------------------------------------------------------------

TsxPageCaptionPainterClass TsxCustomSpreadSheetBook::GetPageCaptionPainterClass()
{
    return [] { return std::make_unique<TsxPageCaptionPainter>(); };
}

std::unique_ptr<TsxSSDataStorage> TsxCustomSpreadSheetBook::GetDataStorageClass()
{
    return std::make_unique<TsxSSDataStorage>(*this);
}

std::unique_ptr<TsxSSFormulasCache> TsxCustomSpreadSheetBook::GetFormulasCacheClass()
{
    return std::make_unique<TsxSSFormulasCache>(*this);
}

std::unique_ptr<TsxSSHeader> TsxCustomSpreadSheetBook::GetHeaderClass(TsxSSDataStorage& Sheet, int DefaultSize, int Kind)
{
    return std::make_unique<TsxSSHeader>(&Sheet, DefaultSize, Kind);
}

std::unique_ptr<TsxSpreadSheetHistory> TsxCustomSpreadSheetBook::GetHistoryClass()
{
    return std::make_unique<TsxSpreadSheetHistory>(this);
}

std::unique_ptr<TsxSSInplaceTextEdit> TsxCustomSpreadSheetBook::GetInplaceEditorClass(bool CellMode)
{
    return std::make_unique<TsxSSInplaceTextEdit>(*this, FHost, CellMode);
}

std::unique_ptr<TsxSSListener> TsxCustomSpreadSheetBook::GetListenerClass()
{
    return std::make_unique<TsxSSListener>(*this);
}

TsxSheetPainterClass TsxCustomSpreadSheetBook::GetPainterClass()
{
    // The maker depends on FPainterType and FOnCustomPaint as they are at the time of the call.
    // This is why both setters rebuild FPainter after changing either one.
    return pendrel::GetPainterClass(FPainterType, FOnCustomPaint);
}

std::unique_ptr<TsxSSStyleCache> TsxCustomSpreadSheetBook::GetStyleCacheClass()
{
    return std::make_unique<TsxSSStyleCache>(*this);
}

std::shared_ptr<TsxSSBookSheet> TsxCustomSpreadSheetBook::GetSheetClass()
{
    return std::make_shared<TsxSSBookSheet>(*this);
}

std::unique_ptr<TsxSSheetViewInfo> TsxCustomSpreadSheetBook::GetViewInfoClass(TsxSSBookSheet& Sheet)
{
    return std::make_unique<TsxSSheetViewInfo>(Sheet);
}

// ---- sheets -------------------------------------------------------------------------------------

TsxSSBookSheet* TsxCustomSpreadSheetBook::ActiveSheet() const
{
    // Null whenever FActivePage is out of range. For example, after Clear, FActivePage is 0 while
    // there are no sheets.
    return FActivePage >= 0 && FActivePage < static_cast<int>(FSheets.size()) ? FSheets[FActivePage].get() : nullptr;
}

TsxSSBookSheet& TsxCustomSpreadSheetBook::Pages(int Index) const
{
    // Unlike GetSheet and Storage, a bad index throws here instead of returning null.
    if (Index < 0 || Index >= static_cast<int>(FSheets.size()))
        throw ESpreadSheetError("Invalid page number");
    return *FSheets[Index];
}

TsxSSBookSheet* TsxCustomSpreadSheetBook::SheetOf(const TsxSSDataStorage& Storage) const
{
    // Matches by the storage object's address; a storage that belongs to no sheet of this book
    // gives null.
    for (const auto& S : FSheets)
        if (&S->Storage() == &Storage)
            return S.get();
    return nullptr;
}

int TsxCustomSpreadSheetBook::IndexOf(const TsxSSBookSheet& Sheet) const
{
    for (size_t i = 0; i < FSheets.size(); ++i)
        if (FSheets[i].get() == &Sheet)
            return static_cast<int>(i);
    return -1;
}

bool TsxCustomSpreadSheetBook::HasActiveSheet() const
{
    const TsxSSBookSheet* S = ActiveSheet();
    // Active and visible: the view-touching callers test this before using ActiveSheet()->View().
    return S && S->Visible();
}

void TsxCustomSpreadSheetBook::AddPage(std::shared_ptr<TsxSSBookSheet> Sheet)
{
    FSheets.push_back(std::move(Sheet));
    const int Index = static_cast<int>(FSheets.size()) - 1;
    // Only the first sheet added becomes active and shown; every later sheet starts hidden until
    // SetActivePage picks it.
    if (Index == 0) {
        FActivePage = 0;
        FSheets[0]->SetVisible(true);
    } else
        FSheets[Index]->SetVisible(false);
    // FPageFlags is kept the same length as FSheets, and the new page's flag starts at 1.
    FPageFlags.resize(FSheets.size());
    FPageFlags[Index] = 1;
    // Without a host handle, tab layout waits; SetActivePage recalculates the tabs if an index
    // lies beyond them.
    if (FHost.HandleAllocated()) {
        FCaptionBar->RecalcTabs();
        FCaptionBar->Invalidate();
    }
    if (Index == 0 || Index == FActivePage)
        AlignSubControls();
}

TsxSSBookSheet* TsxCustomSpreadSheetBook::AddSheet(const std::string& Caption)
{
    // The guard holds BeginUpdate, so its EndUpdate recalculates the tabs and, at the outermost
    // level, refreshes the control once.
    TUpdateGuard<TsxCustomSpreadSheetBook> Update(*this);
    std::shared_ptr<TsxSSBookSheet> Sheet = GetSheetClass();
    // An empty caption is numbered from the count before adding: with 2 pages the new sheet is
    // "Sheet3".
    Sheet->Storage().SetCaption(Caption.empty() ? "Sheet" + std::to_string(PageCount() + 1) : Caption);
    // The raw pointer is taken before the move, because Sheet is empty afterwards.
    TsxSSBookSheet* Result = Sheet.get();
    AddPage(std::move(Sheet));
    return Result;
}

void TsxCustomSpreadSheetBook::SetActivePage(int Index)
{
    if (Index == FActivePage || Index < 0 || Index >= PageCount())
        return;
    bool CanSelect = true;
    // The listener lets OnActiveSheetChanging veto the switch, but while the book is locked the
    // handler is not asked.
    FListener->ActiveSheetChanging(*this, Index, CanSelect);
    if (!CanSelect)
        return;
    HideInplaceEditor();
    if (Index >= static_cast<int>(FCaptionBar->Data().Tabs.size()))
        FCaptionBar->RecalcTabs();
    FCaptionBar->SetTabActive(FActivePage, false);
    TsxSSBookSheet* Old = ActiveSheet();
    TsxSSBookSheet& New = *FSheets[Index];
    if (Old) {
        // The new sheet takes the old sheet's bounds before it is shown, and only then is the old
        // one hidden.
        New.SetBounds(Old->Left(), Old->Top(), Old->Width(), Old->Height());
        New.SetVisible(true);
        Old->SetVisible(false);
    } else
        New.SetVisible(true);
    FCaptionBar->SetTabActive(Index, true);
    FActivePage = Index;
    // Reapplies the sheet's own selection now that it is the active one.
    New.Storage().SetSelection(New.Storage().Selection());
    if (HasActiveSheet())
        New.View().Recalc();
    New.Invalidate();
}

// The formula cache, FSheets and FPageFlags drop the same index, so they stay aligned. The index
// is not checked here, so callers must range-check it.
void TsxCustomSpreadSheetBook::RemoveSheetAt(int Index)
{
    FFormulas->DeletePage(Index);
    FSheets.erase(FSheets.begin() + Index);
    FPageFlags.erase(FPageFlags.begin() + Index);
}

void TsxCustomSpreadSheetBook::DoSetPageCount(int Value)
{
    // A negative count is treated as 0. The removal loop still keeps one sheet, so 0 leaves a
    // single sheet.
    Value = std::max(Value, 0);
    if (Value == PageCount())
        return;
    TUpdateGuard<TsxCustomSpreadSheetBook> Update(*this);
    if (Value < PageCount()) {
        // The first sheet is shown before any sheet goes, so the active one is never removed first.
        if (FActivePage >= Value && Value > 0) {
            HideInplaceEditor();
            const int Old = FActivePage;
            FSheets[Old]->SetVisible(false);
            FActivePage = 0;
            FSheets[0]->SetBounds(FSheets[Old]->Left(), FSheets[Old]->Top(), FSheets[Old]->Width(),
                                  FSheets[Old]->Height());
            FSheets[0]->SetVisible(true);
        }
        // Removing at Value each time drops the tail, since later sheets shift down into that
        // index.
        while (PageCount() > Value && PageCount() > 1)
            RemoveSheetAt(Value);
        if (FActivePage >= PageCount())
            FActivePage = 0;
    } else
        while (PageCount() < Value)
            AddSheet(std::string());
    FCaptionBar->Invalidate();
}

void TsxCustomSpreadSheetBook::DoDeleteSheet(int Index)
{
    // The last remaining sheet is never deleted, and nor is an out-of-range index.
    if (Index < 0 || Index >= PageCount() || PageCount() == 1)
        return;
    bool CanDelete = true;
    if (OnDeleteSheet)
        OnDeleteSheet(Index, CanDelete);
    if (!CanDelete)
        return;
    if (Index == FActivePage) {
        // Moves to the next sheet, or to the previous one when deleting the last. Example: with 3
        // pages and active 1 being deleted, Next is 2, and after removal that sheet sits at index
        // 1.
        const int Next = Index < PageCount() - 1 ? Index + 1 : Index - 1;
        SetActivePage(Next);
        // A vetoed switch cancels the deletion.
        if (FActivePage != Next)
            return;
        if (Next > Index)
            --FActivePage;
    } else if (Index < FActivePage)
        --FActivePage;
    RemoveSheetAt(Index);
    // The first visible tab is clamped so it still names an existing page.
    if (FCaptionBar->FirstVisibleTab() > PageCount() - 1)
        FCaptionBar->SetFirstVisibleTab(PageCount() - 1);
    FCaptionBar->RecalcTabs();
    UpdateControl();
}

void TsxCustomSpreadSheetBook::DoExchangeSheets(int Index1, int Index2)
{
    if (Index1 < 0 || Index2 < 0 || Index1 >= PageCount() || Index2 >= PageCount() || Index1 == Index2)
        return;
    bool CanExchange = true;
    if (OnExchangeSheets)
        OnExchangeSheets(Index1, Index2, CanExchange);
    if (!CanExchange)
        return;
    // FSheets and FPageFlags are swapped together, and then the formula cache is told to swap its
    // pages too.
    std::swap(FSheets[Index1], FSheets[Index2]);
    std::swap(FPageFlags[Index1], FPageFlags[Index2]);
    // The active sheet keeps being the one shown.
    if (FActivePage == Index1)
        FActivePage = Index2;
    else if (FActivePage == Index2)
        FActivePage = Index1;
    FFormulas->ExchangePages(Index1, Index2);
    FCaptionBar->RecalcTabs();
    FCaptionBar->Invalidate();
    UpdateControl();
}

void TsxCustomSpreadSheetBook::Clear()
{
    HideInplaceEditor();
    FSheets.clear();
    FPageFlags.clear();
    // The formula cache's lock count is read before Clear, and that many Lock(true) calls are made
    // after it; for example, 2 held locks give two calls.
    const int Locks = FFormulas->LockCount();
    FFormulas->Clear();
    for (int i = 0; i < Locks; ++i)
        FFormulas->Lock(true);
    FStyles->Reset();
    // With no sheets left, ActiveSheet returns null until a sheet is added.
    FActivePage = 0;
    FHistory->Clear();
    if (FHost.HandleAllocated() && !Locked())
        FHost.InvalidateAll();
}

void TsxCustomSpreadSheetBook::Assign(TsxCustomSpreadSheetBook& Source)
{
    if (&Source == this)
        return;
    // The listener stays locked for the whole copy, so the cleared and refilled sheets raise no
    // events.
    TUpdateGuard<IsxSSListener> Lock(*FListener);
    Clear();
    DefaultStyle().Assign(&Source.DefaultStyle());
    FPalette = Source.FPalette;
    // Each copied page is first added with a default caption, and then takes over the source page
    // through Assign.
    for (int i = 0; i < Source.PageCount(); ++i)
        AddSheet(std::string())->Assign(Source.Pages(i));
}

// ---- update lock and refresh ----------------------------------------------------------------------

void TsxCustomSpreadSheetBook::BeginUpdate()
{
    // Two counters are taken together: the listener's mutes notifications, and the formula lock
    // holds back recalculation. EndUpdate releases them in the opposite order.
    FListener->BeginUpdate();
    FFormulas->Lock(true);
}

void TsxCustomSpreadSheetBook::EndUpdate()
{
    FFormulas->Lock(false);
    // Tabs are recalculated on every EndUpdate, but the full refresh happens only when the
    // listener's count returns to 0. With two nested BeginUpdate calls, the first EndUpdate
    // returns 1 and skips UpdateControl.
    const int Count = FListener->EndUpdate();
    FCaptionBar->RecalcTabs();
    FCaptionBar->Invalidate();
    if (Count == 0)
        UpdateControl();
}

int TsxCustomSpreadSheetBook::LockCount() const
{
    int N = 0;
    // The listener keeps its count private; count it down and up again.
    while (FListener->IsLocked()) {
        FListener->EndUpdate();
        ++N;
    }
    // Takes back exactly the N locks released above, so the count on exit equals the count on
    // entry.
    for (int i = 0; i < N; ++i)
        FListener->BeginUpdate();
    return N;
}

void TsxCustomSpreadSheetBook::SetAutoRecalc(bool Value)
{
    if (Value == AutoRecalc())
        return;
    // Turning auto recalculation off is held as one formula-cache lock; turning it on releases
    // that lock and recalculates straight away.
    FFormulas->Lock(!Value);
    if (Value)
        Recalc();
}

void TsxCustomSpreadSheetBook::Recalc()
{
    // Skipped while the book is locked; the outermost EndUpdate calls UpdateControl, which
    // recalculates.
    if (Locked())
        return;
    if (PageCount() > 0)
        FFormulas->RecalcAll();
    if (FFormulas->FormulaCount() > 0 && OnAfterCalculation) {
        // OnAfterCalculation runs with the listener locked, so cell writes made by the handler
        // raise no events. The LayoutChanged call below then refreshes once.
        TUpdateGuard<IsxSSListener> Lock(*FListener);
        OnAfterCalculation(*this);
    }
    LayoutChanged();
}

void TsxCustomSpreadSheetBook::UpdateControl()
{
    if (Locked())
        return;
    Recalc();
    LayoutChanged();
}

void TsxCustomSpreadSheetBook::LayoutChanged()
{
    // The active view is laid out again even during an update; only the repaint waits until the
    // book is unlocked.
    if (HasActiveSheet()) {
        ActiveSheet()->View().Calculate();
        ActiveSheet()->UpdateScrollBars();
    }
    if (!Locked() && FHost.HandleAllocated())
        FHost.InvalidateAll();
}

void TsxCustomSpreadSheetBook::HeaderFontChanged()
{
    if (HasActiveSheet())
        ActiveSheet()->View().Recalc();
}

void TsxCustomSpreadSheetBook::AlignSubControls()
{
    if (FCaptionBar->Visible())
        FCaptionBar->RecalcTabs();
    const bool HorzBar = FScrollBars == TsxScrollBars::sbsBoth || FScrollBars == TsxScrollBars::sbsHorizontal;
    const bool VertBar = FScrollBars == TsxScrollBars::sbsBoth || FScrollBars == TsxScrollBars::sbsVertical;
    // The strip below the sheet: the caption bar's height when it shows, else the scroll bar's.
    const int Strip = FCaptionBar->Visible() ? FCaptionBar->Height() : HorzBar ? FHost.ScrollBarExtent() : 0;
    const int BarWidth = VertBar ? FHost.ScrollBarExtent() : 0;
    const TRect C = FHost.ClientRect();
    const int W = C.Right - C.Left, H = C.Bottom - C.Top;
    if (FCaptionBar->Visible())
        FCaptionBar->SetBounds(0, H - Strip, W, Strip);
    if (TsxSSBookSheet* S = ActiveSheet())
        S->SetBounds(0, 0, W - BarWidth, H - Strip);
    PlaceScrollBars();
    UpdateControl();
    FCaptionBar->RecalcTabs();
    FCaptionBar->Invalidate();
}

TRect TsxCustomSpreadSheetBook::SelectionRect() const
{
    const TsxSSBookSheet* S = ActiveSheet();
    // With no active sheet, an all-zero rectangle is returned.
    return S ? S->SelectionRect() : TRect{0, 0, 0, 0};
}

TsxSSInplaceTextEdit& TsxCustomSpreadSheetBook::CellEditor()
{
    // Created on first use in cell mode; later calls return the same editor.
    if (!FInplaceEditor)
        FInplaceEditor = GetInplaceEditorClass(true);
    return *FInplaceEditor;
}

void TsxCustomSpreadSheetBook::HideInplaceEditor()
{
    // Focus goes back to the host only when a visible editor was actually hidden.
    if (FInplaceEditor && FInplaceEditor->Memo().Visible()) {
        FInplaceEditor->Memo().Hide();
        FHost.SetFocus();
    }
}

// ---- properties ---------------------------------------------------------------------------------

void TsxCustomSpreadSheetBook::SetR1C1ReferenceStyle(bool Value)
{
    if (Value == FR1C1)
        return;
    FR1C1 = Value;
    UpdateControl();
}

void TsxCustomSpreadSheetBook::SetScrollBars(TsxScrollBars Value)
{
    if (Value == FScrollBars)
        return;
    FScrollBars = Value;
    AlignSubControls();
}

void TsxCustomSpreadSheetBook::SetBackgroundColor(TColor Value)
{
    if (Value == FBackgroundColor)
        return;
    FBackgroundColor = Value;
    FWrapper.SetBackgroundColor(ColorToRGB(Value));
    LayoutChanged();
}

void TsxCustomSpreadSheetBook::SetGridColor(TColor Value)
{
    if (Value == FGridColor)
        return;
    FGridColor = Value;
    FWrapper.SetGridColor(ColorToRGB(Value));
    LayoutChanged();
}

void TsxCustomSpreadSheetBook::SetSelectionColor(TColor Value)
{
    if (Value == FSelectionColor)
        return;
    FSelectionColor = Value;
    FWrapper.SetSelectionColor(ColorToRGB(Value));
    LayoutChanged();
}

void TsxCustomSpreadSheetBook::SetHeaderColor(TColor Value)
{
    if (Value == FHeaderColor)
        return;
    FHeaderColor = Value;
    LayoutChanged();
}

void TsxCustomSpreadSheetBook::SetReadOnly(bool Value)
{
    if (Value == FReadOnly)
        return;
    FReadOnly = Value;
    HideInplaceEditor();
}

void TsxCustomSpreadSheetBook::SetColHeaderHeight(int Value)
{
    // Zero and negative sizes are ignored, like an unchanged value.
    if (Value <= 0 || Value == FColHeaderHeight)
        return;
    FColHeaderHeight = Value;
    if (HasActiveSheet())
        ActiveSheet()->View().Recalc();
}

void TsxCustomSpreadSheetBook::SetRowHeaderWidth(int Value)
{
    if (Value <= 0 || Value == FRowHeaderWidth)
        return;
    FRowHeaderWidth = Value;
    if (HasActiveSheet())
        ActiveSheet()->View().Recalc();
}

void TsxCustomSpreadSheetBook::SetDefaultStyle(const TsxSSCellStyle& Value) { DefaultStyle().Assign(&Value); }

void TsxCustomSpreadSheetBook::SetDefaultColWidth(int Value)
{
    // A default of 0 would make every layout loop count forever.
    if (Value <= 0 || Value > 0xFFFF || Value == FDefaultColWidth)
        return;
    // Each sheet's column header receives the new default as well as the book, and then the active
    // view is recalculated.
    FDefaultColWidth = Value;
    for (const auto& S : FSheets)
        S->Cols().SetDefaultSize(Value);
    if (HasActiveSheet())
        ActiveSheet()->View().Recalc();
}

void TsxCustomSpreadSheetBook::SetDefaultRowHeight(int Value)
{
    if (Value <= 0 || Value > 0xFFFF || Value == FDefaultRowHeight)
        return;
    FDefaultRowHeight = Value;
    for (const auto& S : FSheets)
        S->Rows().SetDefaultSize(Value);
    if (HasActiveSheet())
        ActiveSheet()->View().Recalc();
}

void TsxCustomSpreadSheetBook::SetHeaderFont(const TFont* Value)
{
    // A null font is ignored; otherwise the header font is copied and the sub-controls are
    // realigned for its new size.
    if (!Value)
        return;
    FHeaderFont.Assign(Value);
    AlignSubControls();
}

void TsxCustomSpreadSheetBook::SetPainterType(TsxSSPainterType Value)
{
    if (Value == FPainterType)
        return;
    FPainterType = Value;
    // The painter is rebuilt, because the maker reads FPainterType only when it is called.
    FPainter = GetPainterClass()();
    LayoutChanged();
}

void TsxCustomSpreadSheetBook::SetOnCustomPaint(TsxSSCustomPaintEvent Value)
{
    FOnCustomPaint = std::move(Value);
    FPainter = GetPainterClass()();
    if (TsxSSBookSheet* S = ActiveSheet())
        S->Invalidate();
}

void TsxCustomSpreadSheetBook::SetPrecision(int Value)
{
    if (Value == FPrecision)
        return;
    // The unchanged-value test runs before clamping, and the stored value lies in 0..255: setting
    // 300 stores 255.
    FPrecision = std::clamp(Value, 0, 255);
    UpdateControl();
}

void TsxCustomSpreadSheetBook::SetShowCaptionBar(bool Value)
{
    if (Value == FShowCaptionBar)
        return;
    FShowCaptionBar = Value;
    FCaptionBar->SetVisible(Value);
    if (Value)
        FCaptionBar->RecalcTabs();
    AlignSubControls();
}

void TsxCustomSpreadSheetBook::SetShowFormulas(bool Value)
{
    if (Value == FShowFormulas)
        return;
    FShowFormulas = Value;
    for (const auto& S : FSheets)
        S->SetShowFormulas(Value);
}

void TsxCustomSpreadSheetBook::SetShowGrid(bool Value)
{
    // There is no unchanged-value test, so every call pushes the flag to all sheets.
    FShowGrid = Value;
    for (const auto& S : FSheets)
        S->SetShowGrid(Value);
}

bool TsxCustomSpreadSheetBook::ShowHeaders() const
{
    const TsxSSBookSheet* S = ActiveSheet();
    // Without an active sheet, headers count as shown.
    return S ? const_cast<TsxSSBookSheet*>(S)->ShowHeaders() : true;
}

void TsxCustomSpreadSheetBook::SetShowHeaders(bool Value)
{
    // The flag goes to every sheet, so a sheet made active later shows the same setting.
    for (const auto& S : FSheets)
        S->SetShowHeadersFlag(Value);
    if (HasActiveSheet())
        ActiveSheet()->View().Recalc();
}

// ---- clipboard ------------------------------------------------------------------------------------

void TsxCustomSpreadSheetBook::CopyOwnFormat(TsxSSBookSheet& Sheet, const TRect& Rect, std::string& Data)
{
    // History is locked so that writing the clip block records no undo step.
    TUpdateGuard<TsxSpreadSheetHistory> Quiet(*FHistory);
    Data = SSWriteClipBlock(Sheet.Storage(), Rect, FFormulas.get());
}

bool TsxCustomSpreadSheetBook::PasteOwnFormat(TsxSSBookSheet& Sheet, int Col, int Row, TRect& Rect)
{
    // The block is read where the clipboard holds it: a large one is never copied.
    bool Used = false;
    SSClipboard().ReadOwnData([&](std::string_view Data) {
        if (Data.empty())
            return;
        TsxSSClipBlock Block;
        // A block any process may have written: checked whole, else the text is pasted instead. The check
        // leaves each cell's style decoded and its value located, so the writing below reads nothing twice.
        const TsxSSTokenContext Context{static_cast<int>(FFormulas->NameList().size()), PageCount()};
        if (!SSReadClipBlock(Data, Context, Block))
            return;
        // From here Used stays true even when the paste is refused below, so the caller does not
        // fall back to pasting the text.
        Used = true;
        TsxSSDataStorage& S = Sheet.Storage();
        // W and H are spans, not counts: source columns 2..4 give W 2 and three columns. Pasting
        // at column 10 gives DCol 8.
        const int W = Block.Source.Right - Block.Source.Left, H = Block.Source.Bottom - Block.Source.Top;
        const int DCol = Col - Block.Source.Left, DRow = Row - Block.Source.Top;
        // A block that would reach the last row or column, or start at a negative cell, throws
        // instead of being cut.
        if (Col < 0 || Row < 0 || Col + W > sxMaxCols - 1 || Row + H > sxMaxRows - 1)
            throw ESpreadSheetError("The pasted cells do not fit on the sheet");
        const TRect Target{Col, Row, Col + W, Row + H};
        struct TSelectMerged {
            TsxSSBookSheet& Sheet;
            int Col, Row;
            // The destructor runs on every exit from the lambda, including the early returns and a
            // throw. It selects the merged area that holds the paste origin, if there is one.
            ~TSelectMerged()
            {
                TRect M;
                if (Sheet.Storage().MergedCells().Find({Col, Row}, M))
                    Sheet.SetSelection(M);
            }
        } SelectMerged{Sheet, Col, Row};
        // Rect is set before the refusals below, so the caller learns the target even when nothing
        // is written.
        Rect = Target;
        if (S.MergedCells().Intersects(Target)) {
            ShowMessage("Cannot change part of merged cells");
            return;
        }
        // Locked cells are never written: the whole paste is refused.
        for (int c = Target.Left; c <= Target.Right; ++c)
            for (int r = Target.Top; r <= Target.Bottom; ++r)
                if (Sheet.IsCellReadOnly(c, r))
                    return;
        // One undo step: the target's cells and merged list, then no record per cell.
        FHistory->MergeCells(S, Target);
        TUpdateGuard<TsxSpreadSheetHistory> Quiet(*FHistory);
        const int Page = IndexOf(Sheet);
        // Each of the block's styles is made a record once, when a cell first needs it.
        std::vector<TsxSSStyleRecord*> Interned(Block.Styles.size(), nullptr);
        size_t At = 0;
        TsxSSTokenBuffer Tokens;
        for (int c = Target.Left; c <= Target.Right; ++c)
            for (int r = Target.Top; r <= Target.Bottom; ++r) {
                // Block.Cells is read in the same column-by-column order as these loops. For a 2x2
                // target, entries 0 and 1 are the first column's top and bottom cells.
                const auto [Offset, StyleIndex] = Block.Cells[At++];
                if (StyleIndex == TsxSSClipBlock::EmptyCell)
                    continue;
                const TsxSSClipStyle& Style = Block.Styles[StyleIndex];
                // An empty font name falls back to the default record's font name, when that
                // record has a font.
                const std::string& Name = Style.FontName.empty() && FStyles->Record0()->Font
                                              ? FStyles->Record0()->Font->Name
                                              : Style.FontName;
                TsxSSStyleRecord* Record = nullptr;
                if (Style.PlainEdges) {
                    // No edge reaches a neighbour: the record is made whole.
                    TsxSSStyleRecord*& Found = Interned[StyleIndex];
                    if (!Found) {
                        TsxSSStyleRecord R = *FStyles->Record0();
                        // The copy starts with RefCount 0 instead of carrying the default record's
                        // count into FindOrAdd.
                        R.RefCount = 0;
                        TakePastedLooks(R, Style.Style, FStyles->GetFont(Name, Style.FontStyle, Style.FontColor,
                                                                          Style.FontSize, Style.FontCharset));
                        R.Edges = Style.Style.Edges;
                        R.Flags = Style.Style.Flags;
                        Found = FStyles->FindOrAdd(R);
                    }
                    Record = Found;
                } else {
                    // Edges are set one by one: each gives the neighbour across it the same line. That may
                    // release records made above, so they are made again when next needed.
                    std::fill(Interned.begin(), Interned.end(), nullptr);
                    TsxSSCellObject Obj(S, c, r);
                    TsxSSCellStyle& St = Obj.CellStyle();
                    St.BeginUpdate();
                    TsxSSStyleRecord& Work = St.WorkForUpdate();
                    // The flags are cleared here and applied last, after the four edges.
                    Work.Flags = 0;
                    TakePastedLooks(Work, Style.Style, FStyles->GetFont(Name, Style.FontStyle, Style.FontColor,
                                                                         Style.FontSize, Style.FontCharset));
                    St.EndUpdate();
                    for (int e = 0; e < 4; ++e)
                        St.Borders().Edge(e).SetEdge(Style.Style.Edges[static_cast<size_t>(e)].Style,
                                                     Style.Style.Edges[static_cast<size_t>(e)].Color);
                    St.SetFlags(Style.Style.Flags);
                }
                // The style and the value go in with one write.
                const TsxSSCellRec* Cur = S.RecordAt(c, r);
                TsxSSCellRec Rec;
                // Plain-edge cells use their interned record. Other cells keep the style the cell
                // object just gave the current record, or null if no record exists.
                Rec.Style = Record ? Record : Cur ? Cur->Style : nullptr;
                if (Cur && Cur->ValueType == vtFormula)
                    FFormulas->DeleteFormula(Cur->FormulaHandle());
                const TsxSSClipValue Value = SSClipValueAt(Data, Offset);
                bool RefsValid = true;
                if (Value.ValueType == vtNumber) {
                    Rec.ValueType = vtNumber;
                    Rec.Value = Value.Number;
                    Rec.Text = NumberToText(Value.Number);
                } else if (Value.ValueType == vtFormula) {
                    Tokens.assign(Value.Bytes.begin(), Value.Bytes.end());
                    // A handle of 0 means no formula could be built from the tokens; the cell
                    // becomes text and is marked "#REF!" below.
                    const uint32_t Handle = FFormulas->CreateFromTokens(Page, c, r, Tokens);
                    if (Handle) {
                        RefsValid = FFormulas->PastedRefsValid(Handle);
                        // References to other sheets are moved by the paste offset.
                        FFormulas->OffsetPasted3D(Handle, DCol, DRow);
                        Rec.ValueType = vtFormula;
                        Rec.SetFormulaHandle(Handle);
                        Rec.Text = FFormulas->FormulaText(Handle);
                    } else {
                        RefsValid = false;
                        Rec.ValueType = vtText;
                    }
                } else {
                    Rec.ValueType = vtText;
                    Rec.Text = Value.Bytes;
                }
                S.SetCellRec(c, r, Rec);
                if (!RefsValid)
                    S.SetCellText(c, r, "#REF!", false);
            }
        for (TRect M : Block.Merged) {
            // Merged areas move by the same offset: (2,3)-(3,3) pasted with DCol 8 and DRow 0
            // becomes (10,3)-(11,3).
            M = {M.Left + DCol, M.Top + DRow, M.Right + DCol, M.Bottom + DRow};
            S.MergedCells().Add(M);
        }
    });
    return Used;
}

// ---- names --------------------------------------------------------------------------------------

bool TsxCustomSpreadSheetBook::DeleteName(const std::string& Name) { return FFormulas->DeleteName(Name); }

int TsxCustomSpreadSheetBook::AddName(const std::string& Name, int Page, bool Check, const TRect& Area)
{
    // The Check flag is passed through to the formula cache unchanged.
    return FFormulas->AddName(Name, Page, Area, Check);
}

bool TsxCustomSpreadSheetBook::AddName(const std::string& Name, int Page, const TRect& Area)
{
    // Deleted names are skipped, and a name that matches under SSCompareText makes the call return
    // false without adding anything.
    for (const TsxSSNameRec& N : FFormulas->NameList())
        if (!N.Deleted && SSCompareText(N.Name, Name) == 0)
            return false;
    return FFormulas->AddName(Name, Page, Area, false) >= 0;
}

// ---- storage owner, formula book, file book --------------------------------------------------------

int TsxCustomSpreadSheetBook::PageIndex(const TsxSSDataStorage& Sheet)
{
    // A storage not found here yields 0, unlike IndexOf, which yields -1.
    for (size_t i = 0; i < FSheets.size(); ++i)
        if (&FSheets[i]->Storage() == &Sheet)
            return static_cast<int>(i);
    return 0;
}

TPoint TsxCustomSpreadSheetBook::TopLeftCell(const TsxSSDataStorage& Sheet)
{
    const TsxSSBookSheet* S = SheetOf(Sheet);
    // An unknown storage gives {0,0}.
    return S ? S->View().TopLeft() : TPoint{0, 0};
}

bool TsxCustomSpreadSheetBook::SheetReadOnly(const TsxSSDataStorage& Sheet)
{
    // A file's sheet protection comes before its cells; it protects only once the book is read.
    const TsxSSBookSheet* S = SheetOf(Sheet);
    return S && S->Protected && !FLoading;
}

void TsxCustomSpreadSheetBook::UpdateView(TsxSSDataStorage& Sheet)
{
    TsxSSBookSheet* S = SheetOf(Sheet);
    // Only the active sheet's view is recalculated, and only outside an update.
    if (S && S->IsActive() && !Locked())
        S->View().Recalc();
}

void TsxCustomSpreadSheetBook::ShowMessage(const std::string& Message) { Dialogs().ShowMessage(Message); }

std::string TsxCustomSpreadSheetBook::PageCaption(int Page)
{
    // Out-of-range pages give an empty caption rather than throwing as Pages does.
    return Page >= 0 && Page < PageCount() ? FSheets[Page]->Caption() : std::string();
}

TsxSSDataStorage* TsxCustomSpreadSheetBook::Storage(int Page)
{
    return Page >= 0 && Page < PageCount() ? &FSheets[Page]->Storage() : nullptr;
}

IsxBookSheet* TsxCustomSpreadSheetBook::GetSheet(int Index)
{
    return Index >= 0 && Index < PageCount() ? FSheets[Index].get() : nullptr;
}

void TsxCustomSpreadSheetBook::SetDefaultStyleRecord(const TsxSSStyleRecord& Record)
{
    DefaultStyle().SetStyleRecord(Record, true);
}

void TsxCustomSpreadSheetBook::SetPalette(const TsxSSPalette& Colors)
{
    FPalette = Colors;
    // The wrapper is given the address of the book's own copy of the palette.
    FWrapper.SetPalette(&FPalette);
    LayoutChanged();
}

void TsxCustomSpreadSheetBook::InsertCells(TsxSSDataStorage& Sheet, const TRect& Cells, TsxSSShiftMode Mode)
{
    // The formula references are shifted before the storage moves its cells, using the same
    // rectangle and mode; the last argument tells insert from delete.
    FFormulas->ShiftForInsertDelete(PageIndex(Sheet), Cells, Mode, false);
    Sheet.InsertCells(Cells, Mode);
}

void TsxCustomSpreadSheetBook::DeleteCells(TsxSSDataStorage& Sheet, const TRect& Cells, TsxSSShiftMode Mode)
{
    FFormulas->ShiftForInsertDelete(PageIndex(Sheet), Cells, Mode, true);
    // Same order as InsertCells: formulas first, then the storage.
    Sheet.DeleteCells(Cells, Mode);
}

void TsxCustomSpreadSheetBook::CellsChanged(TsxSSDataStorage& Sheet, const TRect& Cells)
{
    if (TsxSSBookSheet* S = SheetOf(Sheet))
        S->NotifyCellsChanged(Cells);
}

void TsxCustomSpreadSheetBook::HistoryChanged() { FListener->HistoryChanged(); }

// ---- files --------------------------------------------------------------------------------------

void TsxCustomSpreadSheetBook::LoadFromFile(const std::string& FileName)
{
    // Anything that is not a regular file is refused before a stream is opened.
    if (!IsRegularFile(FileName))
        throw ESpreadSheetError("Invalid file " + FileName + " name");
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(Stream);
}

void TsxCustomSpreadSheetBook::LoadFromStream(TStream& Stream)
{
    TsxExcelFileReader Reader(*this);
    // Read-only mode is switched off before reading, which also hides any open in-place editor.
    SetReadOnly(false);
    FHistory->Clear();
    // The lock counts on entry are those on exit, whatever happens.
    const int FormulaLocks = FFormulas->LockCount();
    BeginUpdate();
    TBusyCursor Busy;
    FHistory->BeginUpdate();
    if (FCaptionBar->Visible())
        FCaptionBar->SetFirstVisibleTab(0);
    bool Accepted = false, Failed = false;
    try {
        // While FLoading is set, SheetReadOnly reports no protection, so protected sheets can be
        // filled.
        FLoading = true;
        // When the reader rejects the stream, the book is left as it was, and the error is thrown
        // after cleanup.
        Accepted = Reader.AssignStream(Stream);
        if (Accepted) {
            Clear();
            FPalette = sxDefaultPalette;
            FWrapper.SetPalette(&FPalette);
            // Progress goes through the listener, whose Progress is not muted by the BeginUpdate
            // held here.
            Reader.OnProgress = [this](TObject*, uint8_t Percent) { FListener->Progress(Percent); };
            try {
                Reader.OpenStream();
            } catch (...) {
                Failed = true;
                // A failed read leaves one blank sheet instead of a partial book, and then
                // "Invalid stream format" is thrown at the end.
                Clear();
                AddSheet(std::string());
            }
        }
    } catch (...) {
        FLoading = false;
        // On a throw, the listener lock is released directly rather than through EndUpdate, so no
        // refresh runs before the rethrow.
        FListener->EndUpdate();
        LockRestore(FormulaLocks);
        FHistory->EndUpdate();
        FHistory->Clear();
        throw;
    }
    FLoading = false;
    FListener->EndUpdate();
    LockRestore(FormulaLocks);
    FHistory->EndUpdate();
    // When a caller still holds the book locked, layout and refresh wait for that caller's
    // EndUpdate.
    if (!Locked()) {
        AlignSubControls();
        UpdateControl();
    }
    FHistory->Clear();
    if (!Accepted || Failed)
        throw ESpreadSheetError("Invalid stream format");
}

void TsxCustomSpreadSheetBook::LockRestore(int FormulaLocks)
{
    // Unlocks or locks one step at a time until the count matches: a count of 3 with 1 wanted
    // gives two Lock(false) calls.
    while (FFormulas->LockCount() > FormulaLocks)
        FFormulas->Lock(false);
    while (FFormulas->LockCount() < FormulaLocks)
        FFormulas->Lock(true);
}

void TsxCustomSpreadSheetBook::SaveToFile(const std::string& FileName)
{
    // The workbook is built whole before the file is touched; the old file stays when anything fails.
    TMemoryStream Memory;
    SaveToStream(Memory);
    // The length is the stream's position, which is the number of bytes SaveToStream wrote.
    SafeSaveFile(FileName, std::string_view(Memory.Memory(), static_cast<size_t>(Memory.Position())));
}

void TsxCustomSpreadSheetBook::SaveToStream(TStream& Stream)
{
    TBusyCursor Busy;
    // Saving clears the undo history, and the locked history records nothing while the image is
    // written.
    FHistory->Clear();
    TUpdateGuard<TsxSpreadSheetHistory> HistoryLock(*FHistory);
    TsxSSBookImage Image;
    for (const auto& S : FSheets)
        Image.Pages.push_back({&S->Storage(), S->Caption(), S->ShowGrid(), S->Protected});
    Image.Palette = FPalette;
    Image.Formulas = FFormulas.get();
    Image.DefaultStyle = FStyles->Record0();
    SaveBookToStream(Stream, Image);
}

// ---- published books ----------------------------------------------------------------------------

TsxSpreadSheetBook::TsxSpreadSheetBook(IEditorHost& Host) : TsxCustomSpreadSheetBook(Host) { AddSheet(std::string()); }

TsxSpreadSheet::TsxSpreadSheet(IEditorHost& Host) : TsxCustomSpreadSheetBook(Host)
{
    // The caption bar is hidden before the first sheet is added, so the sheet is laid out without
    // the tab strip.
    SetShowCaptionBar(false);
    AddSheet(std::string());
}

} // namespace pendrel
