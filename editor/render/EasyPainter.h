// Line painter: the editor's font metrics, text positions to pixels and back, and one line's text in token colours.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/render/EasyEditorView.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

namespace pendrel {

class TEasyPage;

// Output calls write at most this many characters.
constexpr int EasyPaintChunk = 512;

// One paint region: where its text starts and which columns and rows of it show.
struct TCustomPainterRecord {
    virtual ~TCustomPainterRecord() = default;
    TRect Rect;
    TPoint Origin;  // pixel origin of the text (column 0, first row)
    int FirstColumn = 0;
    int LastColumn = 0;
    int FirstRow = 0;
    int LastRow = 0;
    TPoint TopPos;  // text position (character, line) at the region's top
    TEasyPage* Page = nullptr;
};

struct TSimplePainterRecord : TCustomPainterRecord {};

using TPainterRecordFactory = std::unique_ptr<TCustomPainterRecord> (*)();

// Explicit colours for one output piece; -1 = not given.
struct TEasyPieceColors {
    TColor Fore = -1;
    TColor Back = -1;
};

class TCustomEasyPainter {
public:
    explicit TCustomEasyPainter(IEasyEditorView& Editor);
    virtual ~TCustomEasyPainter();
    TCustomEasyPainter(const TCustomEasyPainter&) = delete;
    TCustomEasyPainter& operator=(const TCustomEasyPainter&) = delete;

    // ---- the operations, in slot order ----
    virtual const int* GetCharWidths(int Count);
    virtual void FreeCharWidths();
    virtual void GetTokenColors(int Token, TColor& BackColor, TFontStyles& FontStyle, TColor& FontColor);
    virtual TPainterRecordFactory GetRecordClass();
    virtual int CalcLinesInRect(TPoint& StartPos, const TRect& R, int& EndChar);
    virtual void GetVisibleSize(const TRect& R, TSize& Size) = 0;
    virtual void SetWidth(int Value) { FWidth = Value; }
    virtual void PrepareRecord(TCustomPainterRecord& Record) = 0;
    // Paints Line at Rect.Top within the current region and moves Rect.Top down; returns the height painted.
    virtual int PaintLine(int Line, TRect& Rect) = 0;
    virtual int GetLineHeight() = 0;
    virtual int GetCharWidth() = 0;
    virtual int GetRowHeight() = 0;
    virtual int GetRowHeightAt(int Line, int Row) = 0;
    virtual int GetColumnWidth(int Column, int Line) = 0;
    virtual int ColumnToPixel(int Column) = 0;
    virtual void GetCaretSize(TSize& Size) = 0;
    virtual void Reset() {}
    virtual int CharsInRow(int Line, std::string_view Text, int Start) = 0;
    // A text position (column, line) to a pixel point relative to the text at TopPos.
    virtual void PosToPoint(TPoint Pos, TPoint TopPos, TPoint& Point);
    // A pixel point relative to the text at Origin (column, line) to a text position; rows past MaxY go up.
    virtual void PointToPos(TPoint Point, TPoint Origin, TPoint& Pos, int MaxY = EasyMaxIntValue);
    // A pixel X of row Pos.Y (a display row with word wrap) to Pos.X.
    virtual void PixelToColumn(TPoint& Pos, int X);

    // ---- paint regions ----
    // Adds a region (prepared at once) and makes it the current one.
    TCustomPainterRecord& AddRecord(const TRect& R, TPoint Origin, TEasyPage* Page = nullptr);
    void ClearRecords();
    int RecordCount() const { return static_cast<int>(FRecords.size()); }
    TCustomPainterRecord& Records(int Index) const { return *FRecords.at(static_cast<size_t>(Index)); }
    TCustomPainterRecord* CurrentRecord() const { return FCurrent; }
    void SetCurrentRecord(TCustomPainterRecord* Record) { FCurrent = Record; }

    TCanvas* Canvas() const { return FCanvas; }
    void SetCanvas(TCanvas* Value) { FCanvas = Value; }
    IEasyEditorView& Editor() const { return FEditor; }
    bool Transparent = false;
    bool LiveSpell = false;
    bool HighlightUrls = false;
    int Width() const { return FWidth; }
    // Raised while positions are converted without painting.
    int Measuring = 0;
    int CharWidthsLength() const { return static_cast<int>(FCharWidths.size()); }

    static constexpr int EasyMaxIntValue = 2147483647;

protected:
    // The editor's background in effect: its Color, or the read-only or disabled colour.
    TColor EffectiveBackColor() const;
    // The metrics, at least 1.
    int GetCharWidthValue();
    int GetLineHeightValue();

    IEasyEditorView& FEditor;
    std::vector<std::unique_ptr<TCustomPainterRecord>> FRecords;
    TCustomPainterRecord* FCurrent = nullptr;
    TCanvas* FCanvas = nullptr;
    int FWidth = 0;
    std::vector<int> FCharWidths;
    int FLineHeight = 0;
    int FCharWidth = 0;
    int FAscent = 0;
};

// The fixed-pitch painter: every character as wide as the font's average character.
class TEasyPainter : public TCustomEasyPainter {
public:
    explicit TEasyPainter(IEasyEditorView& Editor);

    const int* GetCharWidths(int Count) override;
    TPainterRecordFactory GetRecordClass() override;
    void GetVisibleSize(const TRect& R, TSize& Size) override;
    void SetWidth(int Value) override;
    void PrepareRecord(TCustomPainterRecord& Record) override;
    int PaintLine(int Line, TRect& Rect) override;
    int GetLineHeight() override;
    int GetCharWidth() override;
    int GetRowHeight() override { return GetLineHeight(); }
    int GetRowHeightAt(int, int) override { return GetLineHeight(); }
    int GetColumnWidth(int, int) override { return GetCharWidth(); }
    int ColumnToPixel(int Column) override;
    void GetCaretSize(TSize& Size) override;
    void Reset() override;
    int CharsInRow(int, std::string_view, int) override { return FColumns; }

    virtual int TextWidth(const TFont& Font, std::string_view Text);
    // Paints characters Start..End (end exclusive) of Line inside LineRect from X; returns the X reached.
    virtual int PaintLineText(int Line, int Start, int End, const TRect& LineRect, int X);
    virtual int GetDisplayLineHeight() { return GetLineHeight(); }

    int Columns() const { return FColumns; }
    int Ascent();
    // How many output calls the last paints made, and their lengths (for checks of the run splitting).
    std::vector<int> OutputLengths;

protected:
    void PaintDisplayLine(int Line, int Start, int End, TRect& Rect, bool FirstPiece, bool LastPiece, int& Height);
    void OutputPiece(std::string_view Text, int& X, const TRect& LineRect, TColor Fore, TColor Back,
                     TFontStyles Style, bool Misspelt);
    void MeasureMetrics();

    int FColumns = 1;
    bool FLineTransparent = false;
    TColor FLineBack = clWindow;
};

} // namespace pendrel
