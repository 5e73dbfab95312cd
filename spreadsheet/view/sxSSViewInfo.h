// View layout of a sheet: the records of the visible headers, cells and merged ranges, hit testing, scrolling and selection tracking.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Types.h"
#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/data/sxSSStyle.h"
#include "spreadsheet/view/sxCanvasWrapper.h"

namespace pendrel {

// What the view asks of its sheet and, through it, of the book.
class IsxSSViewSheet {
public:
    virtual ~IsxSSViewSheet() = default;
    virtual TsxSSDataStorage& Storage() = 0;
    // The control's window exists.
    virtual bool HandleAllocated() = 0;
    // The sheet's client rectangle, its bottom raised to the caption bar when that is shown.
    virtual TRect ViewBounds() = 0;
    virtual bool ShowGrid() = 0;
    virtual bool ShowHeaders() = 0;
    virtual bool ShowFormulas() = 0;
    // The book's header sizes, colours and font, column naming and number precision.
    virtual int BookRowHeaderWidth() = 0;
    virtual int BookColHeaderHeight() = 0;
    virtual TColor HeaderColor() = 0;
    virtual const TFont& HeaderFont() = 0;
    virtual bool R1C1() = 0;
    virtual int Precision() = 0;
    virtual bool BufferedPaint() = 0;
    virtual TsxCanvasWrapper& Wrapper() = 0;
    // Repaint requests and the scroll bars.
    virtual void InvalidateRect(const TRect& R) = 0;
    virtual void Repaint() = 0;
    virtual void UpdateScrollBars() = 0;
    // The book's OnTopLeftChanging: may change the new top-left.
    virtual void TopLeftChanging(TPoint& NewTopLeft) {}
};

struct TsxSSViewEdge {
    TsxSSEdgeLineStyle Style = TsxSSEdgeLineStyle::lsNone;
    TsxSSColor Color = sxColorAuto;
};

// One header or cell record; index 0 of either dimension holds the headers.
struct TsxSSViewCell {
    int Col = -1, Row = -1;
    TRect CellRect;
    TRect TextRect;
    TsxSSFillStyle FillStyle = TsxSSFillStyle::fsSolid;
    TsxSSColor Background = sxColorAutoFill, Foreground = sxColorAutoFill;
    std::array<TsxSSViewEdge, 4> Edges;  // left, top, right, bottom
    TsxBorderLines LeftLines{}, TopLines{};
    TsxTextLayout Text;
    bool Selected = false;
    bool Merged = false;
    int MergedIndex = -1;
};

struct TsxSSViewMerged {
    TRect Range;  // cells, inclusive
    TsxSSFillStyle FillStyle = TsxSSFillStyle::fsSolid;
    TsxSSColor Background = sxColorAutoFill, Foreground = sxColorAutoFill;
    TRect TextRect;
    TRect PixelRect;
    bool Selected = false;
    TsxTextLayout Text;
};

// Hit test flags.
constexpr int htCell = 1, htRowHeader = 2, htColHeader = 4, htBorder = 8, htCorner = 16;

// The line width and the text inset of each edge line style.
constexpr std::array<int, 15> sxEdgeLineWidth = {1, 1, 2, 1, 1, 3, 3, 1, 2, 1, 2, 1, 2, 2, 1};
constexpr std::array<int, 15> sxEdgeLineInset = {1, 1, 2, 1, 1, 2, 2, 1, 2, 1, 2, 1, 2, 2, 0};

// The part of the view the painter draws from.
struct TsxSSViewData {
    TRect Bounds;
    TPoint TopLeft;
    TPoint Extent;
    bool ShowHeaders = true;
    TRect LastSelection;
    TRect SelectionIndices{-1, -1, -1, -1};
    TColor HeaderColor = 0, HeaderFontColor = 0;
    std::vector<TsxSSViewMerged> Merged;
    int ColCount = 0, RowCount = 0;  // view indices, headers included
    std::vector<TsxSSViewCell> Cells;  // [c * RowCount + r]

    TsxSSViewCell& Cell(int C, int R) { return Cells[static_cast<size_t>(C) * RowCount + R]; }
    const TsxSSViewCell& Cell(int C, int R) const { return Cells[static_cast<size_t>(C) * RowCount + R]; }
};

class TsxSSheetViewInfo {
public:
    explicit TsxSSheetViewInfo(IsxSSViewSheet& Sheet);
    virtual ~TsxSSheetViewInfo() = default;

    virtual int AddMergedRecord(int Col, int Row);
    virtual void Calculate();
    virtual void InvalidateRect(const TRect& R);
    virtual void InvalidateCell(int ColIndex, int RowIndex);
    virtual void InvalidateCells();
    virtual void InitCellRecord(int ColIndex, int RowIndex);

    int HitTest(int X, int Y, int& Col, int& Row);

    TPoint TopLeft() const { return FData.TopLeft; }
    int LeftCol() const { return FData.TopLeft.X; }
    int TopRow() const { return FData.TopLeft.Y; }
    void SetTopLeft(TPoint Value);
    void SetLeftCol(int Value) { SetTopLeft({Value, FData.TopLeft.Y}); }
    void SetTopRow(int Value) { SetTopLeft({FData.TopLeft.X, Value}); }
    TPoint BottomRight();
    int RightCol() { return BottomRight().X; }
    int BottomRow() { return BottomRight().Y; }
    void MakeBottomRight(TPoint Value);
    void MakeColLastVisible(int Col) { MakeBottomRight({Col, BottomRow()}); }
    void MakeRowLastVisible(int Row) { MakeBottomRight({RightCol(), Row}); }

    // This sheet's header sizes (0 when it hides its headers).
    int RowHeaderWidth();
    int ColHeaderHeight();

    void Recalc();
    void CellChanged();
    void ColumnResized(int Col);
    void RowResized(int Row);
    void UpdateSelection();
    void RepaintSelection();
    void HideCellText(int ColIndex, int RowIndex);
    void SetChanged(bool Flag);
    bool Changed() const { return FChanged; }
    TRect CellsToIndices(const TRect& Cells) const;

    bool ShowGrid() const { return FShowGrid; }
    bool ShowFormulas() const { return FShowFormulas; }
    const TsxSSViewData& Data() const { return FData; }
    TsxSSViewData& Data() { return FData; }
    IsxSSViewSheet& Sheet() const { return FSheet; }
    // The display text of a cell and its font colour (65535 when the format names none).
    std::string DisplayText(const TsxSSCellRec& Rec, uint16_t& FontColor, bool& IsNumber, bool& IsBool);

private:
    void Layout();
    void ResolveOverflow(int RowIndex);
    void RemoveMergedGrid();
    void AdjustBorders(TsxSSViewCell& Cell);
    void MarkSelected(int C, int R, bool Selected);
    TsxHorzTextAlign EffectiveAlign(const TsxSSStyleRecord& Style, bool IsNumber, bool IsBool) const;
    void LayOutText(const TsxSSCellRec& Rec, const TsxSSStyleRecord& Style, TRect& TextRect, TsxTextLayout& Layout,
                    bool Grow);

    IsxSSViewSheet& FSheet;
    bool FShowGrid = true;
    bool FShowFormulas = false;
    bool FChanged = false;
    TsxSSViewData FData;
};

} // namespace pendrel
