// A page of the workbook: its cells and view, range operations, keyboard and mouse input and in-place editing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/EditorHost.h"
#include "platform/Types.h"
#include "spreadsheet/data/sxSSBookIntf.h"
#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/view/sxSSViewInfo.h"

namespace pendrel {

class TsxCustomSpreadSheetBook;
class TsxSSCellObject;
class TsxSSInplaceTextEdit;

// A light object inside the book's window that takes its share of input and painting.
class TsxWorkBookSubControl {
public:
    // The sub-control keeps a reference to its owning book, so the book must outlive every
    // sub-control bound to it.
    explicit TsxWorkBookSubControl(TsxCustomSpreadSheetBook& Owner) : FOwner(Owner) {}
    virtual ~TsxWorkBookSubControl() = default;
    // Copying is disabled because each instance is tied to one owner through a reference member
    // and has its own bounds inside that owner's window.
    TsxWorkBookSubControl(const TsxWorkBookSubControl&) = delete;
    TsxWorkBookSubControl& operator=(const TsxWorkBookSubControl&) = delete;

    // These default input handlers ignore the event; a derived control overrides only the ones it
    // reacts to. The key handlers take Key by reference, so an override can change or clear it for
    // the caller.
    virtual void DblClick() {}
    virtual void FocusChanged() {}
    virtual void KeyDown(uint16_t& Key, TShiftState Shift) {}
    virtual void KeyPress(char& Key) {}
    virtual void KeyUp(uint16_t& Key, TShiftState Shift) {}
    virtual void MouseMove(TShiftState Shift, int X, int Y) {}
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {}
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {}
    // Cuts the bounds out of the wrapper's clipping.
    virtual void Paint();
    // By default any change just schedules a repaint of the whole sub-control.
    virtual void Changed() { Invalidate(); }
    virtual void VisibleChanged() {}
    virtual void Invalidate();

    // R in the sub-control's coordinates.
    void InvalidateRect(const TRect& R);
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void SetHeight(int Value);
    void SetVisible(bool Value);
    TPoint ClientToScreen(TPoint P) const;
    void SetCursor(TCursor Cursor);
    TsxCanvasWrapper& CanvasWrapper() const;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Visible() const { return FVisible; }
    // Bounds in the owner's coordinates, with right and bottom one past the last pixel: Left 10
    // and Width 50 give Right 60.
    TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    // The same size with its origin moved to 0,0, the frame that InvalidateRect and ViewBounds
    // use.
    TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }
    TsxCustomSpreadSheetBook& Owner() const { return FOwner; }

protected:
    // Position and size inside the owner; they start at zero until SetBounds or SetHeight sets
    // them.
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TsxCustomSpreadSheetBook& FOwner;
    bool FVisible = true;
};

// The Format cells dialog's base: a derived class shows the dialog; this one answers False.
class TsxSSFormatDialog {
public:
    virtual ~TsxSSFormatDialog() = default;
    // The base shows nothing and reports no result, so a caller treats it as a cancelled dialog.
    virtual bool Execute(const TRect& Cells, class TsxSSBookSheet& Sheet) { return false; }
    virtual TSize Size() const { return {0, 0}; }
    // Only stores the position; a derived dialog reads Left and Top when it shows itself.
    virtual void SetPosition(int ALeft, int ATop)
    {
        Left = ALeft;
        Top = ATop;
    }
    int Left = 0, Top = 0;
};
using TsxSSFormatDialogClass = std::function<std::unique_ptr<TsxSSFormatDialog>()>;
// The class FormatCells starts with (the application installs its Format cells dialog; empty
// gives the base, which shows nothing). Returns the previous one.
TsxSSFormatDialogClass SetDefaultFormatDialogClass(TsxSSFormatDialogClass Class);
// The dialog class currently installed, as last set by SetDefaultFormatDialogClass.
const TsxSSFormatDialogClass& DefaultFormatDialogClass();

// Sheet states.
constexpr uint8_t ssIdle = 0, ssColResizing = 1, ssRowResizing = 3, ssEditing = 8, ssSelecting = 16;

// One sheet of the book: cell data lives in FStorage, layout and painting state in FView. The
// sheet serves the book's interface (IsxBookSheet) and the view's callbacks (IsxSSViewSheet).
class TsxSSBookSheet : public TsxWorkBookSubControl, public IsxBookSheet, public IsxSSViewSheet {
public:
    explicit TsxSSBookSheet(TsxCustomSpreadSheetBook& Owner);
    ~TsxSSBookSheet() override;

    // Input and paint.
    void DblClick() override;
    void FocusChanged() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint() override;
    void Invalidate() override;

    virtual bool IsCellReadOnly(int Col, int Row);
    virtual void NotifyCellsChanged(const TRect& R);
    virtual bool BeginEdit();
    virtual bool MouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    void UpdateScrollBars() override;
    virtual void EndEdit();
    // Kind 0 horizontal, 1 vertical; codes as the scroll bar reports them.
    virtual void Scroll(int Kind, int Code, int& Pos, bool Update);
    virtual void Assign(TsxSSBookSheet& Source);
    virtual void ClearAll();
    // The caller owns the returned cell object.
    virtual std::unique_ptr<TsxSSCellObject> GetCellObject(int Col, int Row);

    // The selection, its active cell and the range operations.
    TRect SelectionRect() const { return FStorage->Selection(); }
    // The active cell is always the selection's top-left corner, read straight from storage. With
    // a selection from (3,5) to (8,9), the active column is 3 and the active row is 5.
    int ActiveCol() const { return FStorage->Selection().Left; }
    int ActiveRow() const { return FStorage->Selection().Top; }
    // Only replaces the selection in storage; nothing here repaints or scrolls to it.
    void SetSelection(const TRect& R) { FStorage->SetSelection(R); }
    void ClearCells(const TRect& R, bool WithStyles);
    void DeleteCells(const TRect& R, TsxSSShiftMode Mode);
    void InsertCells(const TRect& R, TsxSSShiftMode Mode);
    void Copy(const TRect& R, bool Cut);
    void Paste(const TRect& R);
    void FormatCells(const TRect& R);
    void SetMergedState(const TRect& R, bool Merge) override;
    void SetVisibleState(const TRect& R, bool Columns, bool Rows, bool Visible);
    void Sort(const TRect& R, const std::vector<TsxSSSortDirection>& Directions);
    // Splits a text into cells from the top-left of R; the rectangle filled. Refused past the sheet's edge.
    TRect PasteText(const TRect& R, const std::string& Text);

    // Whether the book allows changing this sheet at all (not read-only, not protected).
    bool CanModify() const;

    const std::string& Caption() const { return FStorage->Caption(); }
    void SetCaption(const std::string& Value);
    // Storage keeps the column header at index 0 and the row header at index 1.
    TsxSSHeader& Cols() { return FStorage->Header(0); }
    TsxSSHeader& Rows() { return FStorage->Header(1); }
    void SetShowGrid(bool Value);
    void SetShowFormulas(bool Value);
    // Unlike SetShowGrid and SetShowFormulas, this setter only stores the flag and triggers no
    // repaint.
    void SetShowHeadersFlag(bool Value) { FShowHeaders = Value; }
    bool IsActive() const;
    bool IsLoading() const;
    TsxSSInplaceTextEdit* Editor() const;
    TRect GetVisibleRange();
    // Dereferences FView, so it is valid only while the view object exists.
    TsxSSheetViewInfo& View() const { return *FView; }
    uint8_t State() const { return FState; }
    TPoint EditedCell() const { return FEditedCell; }
    bool Committing() const { return FCommitting; }
    // A public flag that SetProtected also writes, so a direct assignment and the interface call
    // have the same effect.
    bool Protected = false;

    // IsxBookSheet
    void SetColRowInfo(int Kind, int Index, int Size, bool Visible) override;
    void SetDefaultSize(int Kind, int Size) override;
    // Forwards to storage unchanged.
    void SetCapacity(int Cols, int Rows) override { FStorage->SetCapacity(Cols, Rows); }
    void SetViewOptions(const TRect& Selection, bool ShowFormulas, bool ShowGrid, bool ShowHeaders) override;
    void SetProtected(bool Value) override { Protected = Value; }
    std::unique_ptr<IsxSSCell> GetCell(int Col, int Row) override;

    // IsxSSViewSheet
    TsxSSDataStorage& Storage() override { return *FStorage; }
    bool HandleAllocated() override;
    // The view lays itself out in the sub-control's client frame, whose origin is 0,0.
    TRect ViewBounds() override { return ClientRect(); }
    bool ShowGrid() override { return FShowGrid; }
    bool ShowHeaders() override { return FShowHeaders; }
    bool ShowFormulas() override { return FShowFormulas; }
    int BookRowHeaderWidth() override;
    int BookColHeaderHeight() override;
    TColor HeaderColor() override;
    const TFont& HeaderFont() override;
    bool R1C1() override;
    int Precision() override;
    bool BufferedPaint() override;
    TsxCanvasWrapper& Wrapper() override { return CanvasWrapper(); }
    // Forwards to the base version so that both inherited InvalidateRect declarations resolve to
    // the sub-control's implementation.
    void InvalidateRect(const TRect& R) override { TsxWorkBookSubControl::InvalidateRect(R); }
    // Repaint only invalidates; drawing happens on the next paint.
    void Repaint() override { Invalidate(); }
    // NewTopLeft is passed by reference so the sheet can adjust the proposed scroll position
    // before the view applies it.
    void TopLeftChanging(TPoint& NewTopLeft) override;

private:
    void HideEditor();
    // LeftUpOnly defaults to false.
    void MakeVisible(TPoint Cell, bool LeftUpOnly = false);
    void ApplyKey(uint16_t Key, TShiftState Shift, const TRect& Visible);

    // Set while a column or row is being resized by mouse: the header kind, the index being
    // resized (-1 at start), its size when the drag began, and whether the mouse has moved since.
    uint16_t FResizeStartSize = 0;
    // Mouse and keyboard anchors from which selections are extended, plus the last point where a
    // mouse button went down.
    TPoint FMovingCorner{0, 0};
    std::unique_ptr<TsxSSDataStorage> FStorage;
    TPoint FMouseAnchor{0, 0};
    // The cell being edited in place, readable through EditedCell().
    TPoint FEditedCell{0, 0};
    // Readable through Committing(); it starts false.
    bool FCommitting = false;
    TPoint FLastMouseDown{0, 0};
    uint8_t FResizeKind = 0;
    std::unique_ptr<TsxSSheetViewInfo> FView;
    // Holds one of the ss state constants and starts at ssIdle; State() exposes it.
    uint8_t FState = ssIdle;
    // Display options returned to the view by ShowGrid, ShowHeaders and ShowFormulas.
    bool FShowGrid = true, FShowHeaders = true, FShowFormulas = false;
    int FResizeIndex = -1;
    TPoint FKeyAnchor{0, 0};
    bool FResizeMoved = false;
};

} // namespace pendrel
