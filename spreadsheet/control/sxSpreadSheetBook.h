// The workbook control: its sheets, the shared style and formula caches, undo history, events, and XLS load and save.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EditorHost.h"
#include "platform/Graphics.h"
#include "platform/Types.h"
#include "spreadsheet/control/sxSSBookPageCaptions.h"
#include "spreadsheet/control/sxSSBookSheet.h"
#include "spreadsheet/control/sxSSListener.h"
#include "spreadsheet/data/sxSSBookIntf.h"
#include "spreadsheet/data/sxSSHistory.h"
#include "spreadsheet/data/sxSSStyle.h"
#include "spreadsheet/formula/sxSSFormulasCache.h"
#include "spreadsheet/view/sxCanvasWrapper.h"
#include "spreadsheet/view/sxSSInplaceEdit.h"
#include "spreadsheet/view/sxSSPainter.h"

namespace pendrel {

// Forward declaration is enough here, because the stream is only taken by reference in
// LoadFromStream and SaveToStream.
class TStream;
class TsxSpreadSheetBookTest;

// Which scroll bars the book shows; the book starts with sbsBoth.
enum class TsxScrollBars { sbsNone, sbsHorizontal, sbsVertical, sbsBoth };

// Forward declaration needed because the event signatures below name the book before its
// definition.
class TsxCustomSpreadSheetBook;

// The book's events.
using TsxSSActiveCellChangingEvent = std::function<void(TsxSSBookSheet& Sender, const TPoint& ActiveCell, bool& CanSelect)>;
using TsxSSActiveSheetChangingEvent =
    std::function<void(TsxCustomSpreadSheetBook& Sender, int ActiveSheet, bool& CanSelect)>;
using TsxSSBookNotifyEvent = std::function<void(TsxCustomSpreadSheetBook& Sender)>;
using TsxSSSheetNotifyEvent = std::function<void(TsxSSBookSheet& Sender)>;
using TsxSSPopupMenuEvent = std::function<void(TsxSSBookSheet& Sender, int X, int Y)>;
using TsxSSCellChangeEvent = std::function<void(TsxSSBookSheet& Sender, int ACol, int ARow)>;
using TsxSSChangeVisible = std::function<void(TsxCustomSpreadSheetBook& Sender, TsxSSBookSheet& ASheet,
                                              int AChangedIndex, bool APrevValue, bool ANewValue)>;
using TsxSSChangeCaptionEvent = std::function<void(TsxSSBookSheet& Sender, std::string& ACaption)>;
using TsxSSClearCellsEvent =
    std::function<void(TsxSSBookSheet& Sender, const TRect& ACellRect, bool& UseDefaultStyle, bool& CanClear)>;
using TsxSSDeleteSheetEvent = std::function<void(int ASheet, bool& CanDelete)>;
using TsxSSEditingEvent = std::function<void(TsxSSBookSheet& Sender, int ACol, int ARow, bool& CanEdit)>;
using TsxSSExchangeSheetsEvent = std::function<void(int ASheet1, int ASheet2, bool& CanExchange)>;
using TsxSSFormatCellsEvent = std::function<void(TsxCustomSpreadSheetBook& Sender, TRect& ACells, bool& CanFormat,
                                                 TsxSSFormatDialogClass& FormatDialogClass)>;
using TsxSSMergeCellsEvent =
    std::function<void(TsxSSBookSheet& Sender, const TRect& ACellRect, bool AIsMerge, bool& CanMerge)>;
using TsxProgressEvent = std::function<void(TsxCustomSpreadSheetBook& Sender, uint8_t APercent)>;
using TsxSSResizeEvent = std::function<void(TsxSSBookSheet& Sender, int AIndex, uint16_t& ANewSize)>;
using TsxSSSetSelectionEvent = std::function<void(TsxCustomSpreadSheetBook& Sender, TsxSSBookSheet& ASheet)>;
using TsxSSTopLeftChangingEvent = std::function<void(TsxSSBookSheet& Sender, TPoint& ATopLeft)>;
using TsxSSContextPopupEvent = std::function<void(TsxCustomSpreadSheetBook& Sender, TPoint MousePos, bool& Handled)>;

// Implements the storage, formula, book, history, in-place-editor and host-client interfaces
// together, so sheets, the formula cache, the history, the cell editor and the editor host all
// call back into one object. The book owns the shared caches and listener through unique_ptr and
// its sheets through shared_ptr. The virtual Get...Class factories let a derived book replace any
// of these parts.
class TsxCustomSpreadSheetBook : public IsxSSStorageOwner,
                                 public IsxSSFormulaBook,
                                 public IsxSpreadSheetBook,
                                 public IsxSSHistoryBook,
                                 public IsxSSInplaceOwner,
                                 public IEditorHostClient {
public:
    // The host is held by reference in FHost, so it must outlive the book; TakeFocus forwards
    // focus requests to it.
    explicit TsxCustomSpreadSheetBook(IEditorHost& Host);
    ~TsxCustomSpreadSheetBook() override;
    // Copying is deleted; the book holds a host reference and sole ownership of its caches,
    // history, listener and painter, so a member-wise copy could not work.
    TsxCustomSpreadSheetBook(const TsxCustomSpreadSheetBook&) = delete;
    TsxCustomSpreadSheetBook& operator=(const TsxCustomSpreadSheetBook&) = delete;

    // ---- virtual operations ----
    virtual void AddPage(std::shared_ptr<TsxSSBookSheet> Sheet);
    // The pointer returned refers to a sheet kept alive by the shared_ptr in FSheets.
    TsxSSBookSheet* AddSheet(const std::string& Caption) override;
    virtual void AlignSubControls();
    // Class factories: a derived book replaces any part.
    virtual TsxPageCaptionPainterClass GetPageCaptionPainterClass();
    // Each factory returns a new object that the caller owns.
    virtual std::unique_ptr<TsxSSDataStorage> GetDataStorageClass();
    virtual std::unique_ptr<TsxSSFormulasCache> GetFormulasCacheClass();
    // NewHeader forwards here, so a header type chosen by a derived book also reaches the sheets'
    // storage.
    virtual std::unique_ptr<TsxSSHeader> GetHeaderClass(TsxSSDataStorage& Sheet, int DefaultSize, int Kind);
    virtual std::unique_ptr<TsxSpreadSheetHistory> GetHistoryClass();
    virtual std::unique_ptr<TsxSSInplaceTextEdit> GetInplaceEditorClass(bool CellMode);
    virtual std::unique_ptr<TsxSSListener> GetListenerClass();
    virtual TsxSheetPainterClass GetPainterClass();
    virtual std::unique_ptr<TsxSSStyleCache> GetStyleCacheClass();
    // Sheets come back as shared_ptr to match how FSheets stores them.
    virtual std::shared_ptr<TsxSSBookSheet> GetSheetClass();
    virtual std::unique_ptr<TsxSSheetViewInfo> GetViewInfoClass(TsxSSBookSheet& Sheet);
    virtual void LayoutChanged();
    virtual void HeaderFontChanged();
    // The private clipboard block: a paste answers whether a usable block was there (Rect the cells filled).
    virtual bool PasteOwnFormat(TsxSSBookSheet& Sheet, int Col, int Row, TRect& Rect);
    virtual void CopyOwnFormat(TsxSSBookSheet& Sheet, const TRect& Rect, std::string& Data);
    virtual bool DeleteName(const std::string& Name);
    // Defined names with the name check; the new index or -1.
    virtual int AddName(const std::string& Name, int Page, bool Check, const TRect& Area);
    virtual void LoadFromFile(const std::string& FileName);
    virtual void LoadFromStream(TStream& Stream);
    virtual void Recalc();
    virtual void SaveToFile(const std::string& FileName);
    virtual void SaveToStream(TStream& Stream);
    virtual void UpdateControl();

    // ---- sheets ----
    TsxSSBookSheet* ActiveSheet() const;
    // Returns a reference, so Index must name an existing sheet, from 0 to PageCount() - 1.
    TsxSSBookSheet& Pages(int Index) const;
    // The count is the size of FSheets narrowed to int; for example, three sheets give 3.
    int PageCount() override { return static_cast<int>(FSheets.size()); }
    int ActivePage() const { return FActivePage; }
    void SetActivePage(int Index);
    // ActiveSheet returns a pointer rather than a reference; this is the matching test for whether
    // one exists.
    bool HasActiveSheet() const;
    void Clear();
    void Assign(TsxCustomSpreadSheetBook& Source);
    // The sheet of a storage; nullptr when it is not one of this book's.
    TsxSSBookSheet* SheetOf(const TsxSSDataStorage& Storage) const;
    int IndexOf(const TsxSSBookSheet& Sheet) const;
    // A read-only view of a byte vector kept separately from FSheets.
    const std::vector<uint8_t>& PageFlags() const { return FPageFlags; }

    // ---- update lock ----
    void BeginUpdate() override;
    void EndUpdate() override;
    int LockCount() const;
    // The update lock lives in the listener, not in the book, so Locked reports the listener's own
    // state.
    bool Locked() const { return FListener->IsLocked(); }

    TRect SelectionRect() const;
    void HideInplaceEditor();
    // The cells' in-place editor, made on first use.
    TsxSSInplaceTextEdit& CellEditor();
    TsxSSInplaceTextEdit* ExistingCellEditor() const { return FInplaceEditor.get(); }

    // ---- properties ----
    bool AutoRecalc() const { return !FFormulas->Locked(); }
    void SetAutoRecalc(bool Value);
    bool GetBufferedPaint() const { return FBufferedPaint; }
    void SetBufferedPaint(bool Value) { FBufferedPaint = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value) { FHideSelection = Value; }
    bool R1C1ReferenceStyle() override { return FR1C1; }
    void SetR1C1ReferenceStyle(bool Value);
    TsxScrollBars ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TsxScrollBars Value);
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor Value);
    bool ReadOnly() override { return FReadOnly; }
    void SetReadOnly(bool Value);
    int ColHeaderHeight() const { return FColHeaderHeight; }
    void SetColHeaderHeight(int Value);
    int RowHeaderWidth() const { return FRowHeaderWidth; }
    void SetRowHeaderWidth(int Value);
    // The default style is not a field of the book; it is a reference into the style cache, so
    // FStyles must exist.
    TsxSSDefaultStyle& DefaultStyle() const { return FStyles->DefaultStyle(); }
    void SetDefaultStyle(const TsxSSCellStyle& Value);
    int DefaultColWidth() override { return FDefaultColWidth; }
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() override { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    TColor GridColor() const { return FGridColor; }
    void SetGridColor(TColor Value);
    TFont& HeaderFont() { return FHeaderFont; }
    void SetHeaderFont(const TFont* Value);
    TColor HeaderColor() const { return FHeaderColor; }
    void SetHeaderColor(TColor Value);
    TsxSSPainterType PainterType() const { return FPainterType; }
    void SetPainterType(TsxSSPainterType Value);
    int Precision() override { return FPrecision; }
    void SetPrecision(int Value);
    TColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(TColor Value);
    bool ShowCaptionBar() const { return FShowCaptionBar; }
    void SetShowCaptionBar(bool Value);
    bool ShowFormulas() override { return FShowFormulas; }
    void SetShowFormulas(bool Value);
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool Value);
    // No field of the book stores this value; unlike the neighbouring getters it is not inline.
    bool ShowHeaders() const;
    void SetShowHeaders(bool Value);
    void SetOnCustomPaint(TsxSSCustomPaintEvent Value);
    TsxSSPalette& PaletteColors() { return FPalette; }

    // ---- shared objects ----
    TsxSSListener& BookListener() const { return *FListener; }
    TsxSpreadSheetHistory& History() const { return *FHistory; }
    TsxSSFormulasCache& FormulasCache() const { return *FFormulas; }
    TsxSSStyleCache& Styles() const { return *FStyles; }
    TsxCanvasWrapper& CanvasWrapper() { return FWrapper; }
    TsxSheetPainter& Painter() const { return *FPainter; }
    TsxSSBookPageCaptions& CaptionBar() const { return *FCaptionBar; }
    IEditorHost& Host() const { return FHost; }
    // IsLoading and the storage-owner override Loading both read the same FLoading flag.
    bool IsLoading() const { return FLoading; }
    // A public flag, false at construction.
    bool PopupHandled = false;
    // The context menu attached to the control, shown at a screen point; while one is attached,
    // right clicks on the sheet or the tabs go to it instead of their popup events.
    std::function<void(TPoint ScreenPoint)> PopupMenu;

    // ---- IsxSSStorageOwner ----
    void SetModified() override {}
    TsxSSStyleCache& StyleCache() override { return *FStyles; }
    // The formula cache and the history are handed out as their link interfaces, which they must
    // therefore implement.
    IsxSSFormulaLink* FormulaLink() override { return FFormulas.get(); }
    IsxSSHistoryLink* HistoryLink() override { return FHistory.get(); }
    IsxSSListener& Listener() override { return *FListener; }
    int PageIndex(const TsxSSDataStorage& Sheet) override;
    TPoint TopLeftCell(const TsxSSDataStorage& Sheet) override;
    const TsxSSPalette& Palette() override { return FPalette; }
    // Storages asking for a font get a default-constructed description.
    TsxSSFontDesc Font() override { return {}; }
    bool SheetReadOnly(const TsxSSDataStorage& Sheet) override;
    bool Loading() override { return FLoading; }
    void UpdateView(TsxSSDataStorage& Sheet) override;
    void ShowMessage(const std::string& Message) override;
    std::unique_ptr<TsxSSHeader> NewHeader(TsxSSDataStorage& Sheet, int DefaultSize, int Kind) override
    {
        return GetHeaderClass(Sheet, DefaultSize, Kind);
    }

    // ---- IsxSSFormulaBook ----
    std::string PageCaption(int Page) override;
    TsxSSDataStorage* Storage(int Page) override;
    // Formula messages take the same path as storage messages, through ShowMessage.
    void FormulaMessage(const std::string& Message) override { ShowMessage(Message); }
    // Formulas get the current time from SSNowSerial and random numbers from the book's own
    // FRandom, so each book draws its own sequence.
    double Now() override { return SSNowSerial(); }
    double Random() override { return FRandom.Next(); }

    // ---- IsxSpreadSheetBook ----
    // Names from files: no character check, a name already defined refused.
    bool AddName(const std::string& Name, int Page, const TRect& Area) override;
    IsxBookSheet* GetSheet(int Index) override;
    void SetDefaultStyleRecord(const TsxSSStyleRecord& Record) override;
    void SetPalette(const TsxSSPalette& Colors) override;

    // ---- IsxSSHistoryBook ----
    void InsertCells(TsxSSDataStorage& Sheet, const TRect& Cells, TsxSSShiftMode Mode) override;
    void DeleteCells(TsxSSDataStorage& Sheet, const TRect& Cells, TsxSSShiftMode Mode) override;
    void CellsChanged(TsxSSDataStorage& Sheet, const TRect& Cells) override;
    void HistoryChanged() override;

    // ---- IsxSSInplaceOwner ----
    void TakeFocus() override { FHost.SetFocus(); }
    // Keys that the in-place editor does not keep are passed to the book's KeyDown, so they are
    // handled like keys typed on the sheet.
    void ControlKeyDown(uint16_t& Key, TShiftState Shift) override { KeyDown(Key, Shift); }

    // ---- the window: layout, painting and input routing (the book is its host's client) ----
    void Paint(TCanvas& Canvas, const TRect& Clip) override;
    void Resize() override;
    void FocusChanged(bool Focused) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    // Answers true, telling the host that the book takes Tab keys itself.
    bool WantTabs() const override { return true; }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    bool MouseWheel(TShiftState Shift, int Delta, int X, int Y) override;
    void Scroll(TScrollBarKind Bar, TScrollCode Code, int Pos) override;
    void Timer(int Id) override;
    void LocaleChanged() override;
    void ShowingChanged(bool Showing) override;
    bool ContextPopup(int X, int Y) override;
    // After the form's data is in place: layout, tabs and a full update.
    virtual void Loaded();
    // The form is about to show or hide the window.
    void VisibleChanging();
    // Places the window's scroll bars beside the sheet and the caption bar.
    void PlaceScrollBars();
    // Which part holds the mouse between a press and its release.
    enum class TsxMouseCapture { mcNone, mcCaptionBar, mcSheet };
    // Shows which part, the caption bar or the sheet, received the last press that has not yet
    // been released.
    TsxMouseCapture MouseCapture() const { return FCapture; }
    bool AutoScrolling() const { return FAutoScroll; }
    // Constants for the auto-scroll timer that SetAutoScroll and Timer work with.
    static constexpr int AutoScrollTimerId = 1;
    static constexpr uint32_t AutoScrollInterval = 10;

    // ---- events ----
    TsxSSActiveCellChangingEvent OnActiveCellChanging;
    TsxSSActiveSheetChangingEvent OnActiveSheetChanging;
    TsxSSBookNotifyEvent OnAfterCalculation;
    TsxSSPopupMenuEvent OnCaptionPopupMenu;
    TsxSSCellChangeEvent OnCellChange;
    TsxSSChangeVisible OnChangeColVisible, OnChangeRowVisible;
    TsxSSChangeCaptionEvent OnChangeSheetCaption;
    TsxSSClearCellsEvent OnClearCells;
    TsxSSEditingEvent OnEditing;
    TsxSSSheetNotifyEvent OnEndEdit;
    TsxSSFormatCellsEvent OnFormatCells;
    TsxSSBookNotifyEvent OnHistoryChanged;
    TsxSSMergeCellsEvent OnMergeCells;
    TsxProgressEvent OnProgress;
    // The size is passed by reference, so a handler can change the width or height being applied.
    TsxSSResizeEvent OnResizeCol, OnResizeRow;
    TsxSSSetSelectionEvent OnSetSelection;
    TsxSSPopupMenuEvent OnSheetPopupMenu;
    // The top-left cell is passed by reference, so a handler may move it before it takes effect.
    TsxSSTopLeftChangingEvent OnTopLeftChanging;
    TsxSSContextPopupEvent OnContextPopup;
    // Returns a copy of the stored handler; it is changed only through SetOnCustomPaint.
    TsxSSCustomPaintEvent OnCustomPaint() const { return FOnCustomPaint; }
    // Asked before a sheet is deleted or two are exchanged (also while locked).
    TsxSSDeleteSheetEvent OnDeleteSheet;
    TsxSSExchangeSheetsEvent OnExchangeSheets;

protected:
    // The sheet-list operations the published book offers.
    void DoDeleteSheet(int Index);
    void DoExchangeSheets(int Index1, int Index2);
    void DoSetPageCount(int Value);

private:
    // The common removal step behind the sheet-list operations.
    void RemoveSheetAt(int Index);
    void SetAutoScroll(bool On);
    bool InCaptionBar(int X, int Y) const;
    void PaintSheetAndBar(TCanvas& Canvas);

    // Window state: the paint bitmap, the mouse's last point and press, its shift state and capture.
    std::unique_ptr<TBitmap> FPaintBitmap;
    // Starts true, so the first use of the paint bitmap finds it out of date.
    bool FBitmapStale = true;
    // Both points start at the origin until the mouse is first seen.
    TPoint FMousePoint{0, 0}, FMouseDownPoint{0, 0};
    TShiftState FMouseShift;
    TsxMouseCapture FCapture = TsxMouseCapture::mcNone;
    bool FAutoScroll = false;
    // Takes a count of formula-cache locks to put back.
    void LockRestore(int FormulaLocks);

    // A reference member, which also makes the class non-assignable.
    IEditorHost& FHost;
    int FActivePage = 0;
    bool FBufferedPaint = false;
    TsxSSPalette FPalette = sxDefaultPalette;
    // FWrapper keeps the address of FPalette; it is declared after FPalette so that the palette is
    // built first, and the pointer stays valid because the book cannot be copied or moved.
    TsxCanvasWrapper FWrapper{&FPalette};
    std::unique_ptr<TsxSSBookPageCaptions> FCaptionBar;
    std::unique_ptr<TsxSSInplaceTextEdit> FInplaceEditor;
    // Header and cell sizes start at 20 and 85. The row header width also starts at 85, and number
    // precision starts at 2.
    int FColHeaderHeight = 20;
    int FDefaultColWidth = 85, FDefaultRowHeight = 20;
    // The formula cache's lock state decides AutoRecalc.
    std::unique_ptr<TsxSSFormulasCache> FFormulas;
    int FPrecision = 2;
    TColor FGridColor = clBtnFace, FHeaderColor = clBtnFace;
    TFont FHeaderFont;
    std::unique_ptr<TsxSpreadSheetHistory> FHistory;
    bool FHideSelection = false;
    bool FLoading = false;
    std::unique_ptr<TsxSSListener> FListener;
    std::unique_ptr<TsxSheetPainter> FPainter;
    TsxSSPainterType FPainterType = TsxSSPainterType::ptOffice97Style;
    // The list of sheets; PageCount, Pages and GetSheet read it.
    std::vector<std::shared_ptr<TsxSSBookSheet>> FSheets;
    std::vector<uint8_t> FPageFlags;
    bool FReadOnly = false;
    int FRowHeaderWidth = 85;
    TsxScrollBars FScrollBars = TsxScrollBars::sbsBoth;
    TColor FSelectionColor = clHighlight;
    bool FShowCaptionBar = true, FShowFormulas = false, FShowGrid = true;
    std::unique_ptr<TsxSSStyleCache> FStyles;
    TColor FBackgroundColor = clWindow;
    TsxSSCustomPaintEvent FOnCustomPaint;
    bool FR1C1 = false;
    // Backs the Random answer given to formulas.
    TsxSSRandom FRandom;
};

// The workbook of the document window: sheet count, caption bar, deleting and exchanging sheets.
class TsxSpreadSheetBook : public TsxCustomSpreadSheetBook {
public:
    // The published book: it adds public sheet-count, delete and exchange operations on top of the
    // protected ones.
    explicit TsxSpreadSheetBook(IEditorHost& Host);
    // Not virtual, unlike ExchangeSheets and DeleteSheet, so a derived book cannot replace it.
    void SetPageCount(int Value) { DoSetPageCount(Value); }
    // Virtual, so a derived book can wrap or replace the exchange; the default calls the protected
    // DoExchangeSheets.
    virtual void ExchangeSheets(int Index1, int Index2) { DoExchangeSheets(Index1, Index2); }
    // Virtual like ExchangeSheets; the default hands the index to the protected DoDeleteSheet.
    virtual void DeleteSheet(int Index) { DoDeleteSheet(Index); }
    // Scrolls the active tab into view and opens the caption editor over it.
    void EditActiveSheetCaption() { CaptionBar().EditActiveCaption(); }
};

// A one-sheet book without caption bar.
class TsxSpreadSheet : public TsxCustomSpreadSheetBook {
public:
    // Offers none of the public sheet-list operations that TsxSpreadSheetBook exposes.
    explicit TsxSpreadSheet(IEditorHost& Host);
};

} // namespace pendrel
