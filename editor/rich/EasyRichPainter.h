// Rich painter: measured display rows of formatted text, their runs, and painting and positions through them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/buffer/EasyTabStops.h"
#include "editor/render/EasyPainter.h"

namespace pendrel {

class TCustomEasyRichEdit;
class TCustomEasyEditorObject;

// One measured run of a row: characters Start..End-1 of the line in one format, or one object.
struct TEasyRichRun {
    int Advance = 0;  // width in pixels, widened by justification
    int Height = 0;
    int Ascent = 0;
    int Start = 0;
    int End = 0;  // index after the run's last character
    uint16_t Style = 65535;
    TColor BackColor = -1;  // -1: none
    TCustomEasyEditorObject* Object = nullptr;
    bool Misspelt = false;
};

// One display row of a rich line: where it starts, its size and baseline, and its runs.
class TEasyRichRow : public TEasyRowLayoutBase {
public:
    int Left = 0;  // the row's left offset from the paragraph's indents and alignment
    int Width = 0;
    int Height = 0;
    int Ascent = 0;
    uint16_t EolFormat = 65535;
    bool FirstRow = false;  // the line's first row (numbering is drawn there)
    std::vector<TEasyRichRun> Runs;
    // A row is measured when it is first looked at: until then the editor that measures it and the
    // row width it was cut at.
    TCustomEasyRichEdit* Pending = nullptr;
    int PendingWidth = 0;
};

// The wrap map of the rich editor: every row keeps its measured layout.
class TEasyWrapInfoList : public TEasyWrapList {
public:
    std::string ClassName() const override { return "TEasyWrapInfoList"; }
    // The layout of a row (measured now if it waits), or nullptr.
    static TEasyRichRow* RowLayout(const TEasyWrapRow& Row);
};

class TEasyRichPainter : public TEasyPainter {
public:
    explicit TEasyRichPainter(IEasyEditorView& Editor);

    const int* GetCharWidths(int) override { return nullptr; }
    TPainterRecordFactory GetRecordClass() override;
    void GetVisibleSize(const TRect& R, TSize& Size) override;
    void SetWidth(int Value) override;
    void PrepareRecord(TCustomPainterRecord& Record) override;
    int PaintLine(int Line, TRect& Rect) override;
    int GetRowHeightAt(int Line, int Row) override;
    int GetColumnWidth(int Column, int Line) override;
    int ColumnToPixel(int Column) override;
    void GetCaretSize(TSize& Size) override;
    int CharsInRow(int Line, std::string_view Text, int Start) override;
    void PosToPoint(TPoint Pos, TPoint TopPos, TPoint& Point) override;
    void PointToPos(TPoint Point, TPoint Origin, TPoint& Pos, int MaxY = EasyMaxIntValue) override;
    void PixelToColumn(TPoint& Pos, int X) override;
    int TextWidth(const TFont& Font, std::string_view Text) override;
    int PaintLineText(int Line, int Start, int End, const TRect& LineRect, int X) override;
    int GetDisplayLineHeight() override;

    // The height of a display row (the plain line height outside the rows).
    int RowHeight(int Row);
    // The distance from the row's baseline offset to the top of the run at text position Pos: row ascent
    // minus the ascent of the run holding the character before Pos (the caret's baseline offset).
    int BaselineOffset(TPoint Pos);
    // The rich editor, once it is constructed (null before).
    TCustomEasyRichEdit* Rich();

private:
    // The row holding Pos and its layout; -1 when none.
    int RowOf(TPoint Pos, bool AtEnd, TEasyRichRow*& Layout);
    // The run of a row holding character X (the last one past the end), or nullptr.
    const TEasyRichRun* RunAt(const TEasyRichRow& Row, int X) const;
    // The x of character X within a row (from the row's left offset).
    int XOfChar(int Line, const TEasyRichRow& Row, int X);
    void PaintNumbering(int Line, const TEasyRichRow& Row, const TRect& LineRect);

    TCustomEasyRichEdit* FRich = nullptr;
    const TEasyRichRow* FRow = nullptr;  // the row being painted
};

} // namespace pendrel
