// The workbook engine's drawing layer: palette colours and selection tint, fill and line patterns, cell text layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Types.h"
#include "spreadsheet/data/sxExcelConst.h"
#include "spreadsheet/data/sxSSStyle.h"

namespace pendrel {

// One laid-out line: Y is the line's top plus 2 (DrawTextBlock draws at Y - 2).
struct TsxTextLine {
    int Y = 0;
    std::string Text;
    int Extra = 0;       // pixels spread over the line's blanks (haJUSTIFY)
    int BreakCount = 0;  // blanks in the line
    friend bool operator==(const TsxTextLine&, const TsxTextLine&) = default;
};

// The text of a cell, header or merged range, broken into lines.
struct TsxTextLayout {
    TsxHorzTextAlign HorzAlign = TsxHorzTextAlign::haGENERAL;
    TsxVertTextAlign VertAlign = TsxVertTextAlign::vaTOP;
    bool WordBreak = false;
    int X = 0;                    // the anchor every line is drawn at
    uint16_t FontColor = 65535;   // a palette index; 65535 keeps the current text colour
    uintptr_t Font = 0;           // a font service handle
    std::vector<TsxTextLine> Lines;
};

// The pixel rectangles of one border line (three for a double line: outer, gap, outer), inclusive.
using TsxBorderLines = std::array<TRect, 3>;

// Automatic colour kinds.
constexpr int akBackground = 0, akText = 1, akGrid = 2;

// The line pattern of each edge line style ordinal 0-16 (15 and 16 lie beyond the styles:
// the second stroke of lsSlantedDashDot, and the gap).
constexpr std::array<int, 17> sxLineBrushPattern = {0, 0, 0, 2, 3, 0, 0, 4, 5, 6, 6, 7, 7, 8, 1, 9, 1};

class TsxCanvasWrapper {
public:
    explicit TsxCanvasWrapper(const TsxSSPalette* Palette);
    virtual ~TsxCanvasWrapper();
    TsxCanvasWrapper(const TsxCanvasWrapper&) = delete;
    TsxCanvasWrapper& operator=(const TsxCanvasWrapper&) = delete;

    // From Pos, the run of blanks (codes below 33) or of other characters, stopping before a
    // tab, line feed or carriage return (which form a run of their own). False past the end.
    virtual bool GetNextWord(std::string_view Text, size_t& Pos, std::string& Word);
    virtual void CreateResources();
    virtual void WrapText(std::string_view Text, const TRect& R, std::vector<TsxTextLine>& Lines,
                          TsxVertTextAlign VertAlign, TsxHorzTextAlign HorzAlign);
    virtual void ReleaseResources();
    virtual void Reset();
    virtual void DrawTextBlock(const TRect& R, const TsxTextLayout& Layout);
    virtual void UpdateSelectedColors();
    virtual void PrepareHeaderText(const std::string& Text, const TRect& R, bool Centred, TsxTextLayout& Layout);

    // Device state.
    void SetCanvas(TCanvas* Canvas);
    TCanvas* Canvas() const { return FCanvas; }
    void SetBackColor(TColor Color);
    void SetForeColor(TColor Color);
    TColor BackColor() const { return FBackColor; }
    TColor TextColor() const { return FTextColor; }
    void SelectFont(uintptr_t Handle, bool OnlyIfChanged = true);
    uintptr_t Font() const { return FFont; }
    // Text colour := the font's colour, then its face is selected.
    void SetFont(const TFont& Font);
    void ExcludeClipRect(const TRect& R);

    // Colours.
    void SetBackColorIndex(TsxSSColor Color, bool Selected, int Kind);
    void SetForeColorIndex(TsxSSColor Color, bool Selected, int Kind);
    TColor IndexColor(TsxSSColor Color, bool Selected, int Kind) const;
    TColor BlendWithSelection(TColor Color) const;
    void SetAutoColor(TColor Color, int Kind);
    void SetBackgroundColor(TColor Color) { SetAutoColor(Color, akBackground); }
    void SetGridColor(TColor Color) { SetAutoColor(Color, akGrid); }
    void SetSelectionColor(TColor Color);
    TColor SelectionColor() const { return FSelectionColor; }
    void SetPalette(const TsxSSPalette* Palette);
    const TsxSSPalette* Palette() const { return FPalette; }
    TColor AutoColor(int Kind) const { return FAuto[static_cast<size_t>(Kind)]; }
    TColor SelectedAutoColor(int Kind) const { return FSelAuto[static_cast<size_t>(Kind)]; }
    TColor SelectedPaletteColor(int Index) const { return FSelPalette[static_cast<size_t>(Index)]; }
    TColor BackgroundColor() const { return FAuto[akBackground]; }
    TColor GridColor() const { return FAuto[akGrid]; }

    // Measuring with the current font (no canvas needed).
    TSize TextExtent(std::string_view Text);
    int TextWidth(std::string_view Text) { return TextExtent(Text).cx; }
    int TextHeight(std::string_view Text) { return TextExtent(Text).cy; }

    // Drawing; rectangles are inclusive.
    void FillRect(const TRect& R, TsxSSFillStyle Style, TColor Fore, TColor Back);
    void FillCell(const TRect& R, TsxSSFillStyle Style, bool Selected, TsxSSColor Fore, TsxSSColor Back);
    void FrameRect(const TRect& R, TColor Color, bool Blend);
    void Draw3DFrame(const TRect& R, TColor Light, TColor Dark);
    void DrawLine(const TsxBorderLines& Rects, bool ThreeRects, bool Vertical, TsxSSEdgeLineStyle Style);
    void DrawCellEdge(const TsxBorderLines& Rects, bool ThreeRects, bool Selected, TsxSSColor Color, TsxSSColor Back,
                      bool Vertical, TsxSSEdgeLineStyle Style);
    void DrawColoredLine(const TRect& R, TsxSSEdgeLineStyle Style, TColor Fore, TColor Back, bool Vertical);
    void Polygon(const std::vector<TPoint>& Points, int LastIndex, TColor Color);
    void DrawArrow(const TRect& R, bool WithBar, bool PointsRight);
    void PrepareText(std::string_view Text, const TRect& R, TsxTextLayout& Layout, bool WordBreak,
                     TsxVertTextAlign VertAlign, TsxHorzTextAlign HorzAlign);
    void DrawCenteredText(std::string_view Text, const TRect& R);

    // The shared brushes (for tests): their users, the fill brush of a style and a line brush.
    static int FillBrushUsers();
    static int LineBrushUsers();
    static const TBrush* FillBrush(int Style);
    static const TBrush* LineBrush(int Pattern, bool Vertical);

private:
    void FillInclusive(const TRect& R, const TBrush& Brush);
    const std::array<int, 256>& Widths(int& Height);

    TColor FBackColor = clWhite;
    TCanvas* FCanvas = nullptr;
    std::array<TColor, 3> FAuto{};
    std::array<TColor, 3> FSelAuto{};
    std::array<TColor, 56> FSelPalette{};
    TColor FTextColor = clBlack;
    uintptr_t FFont = 0;
    const TsxSSPalette* FPalette = nullptr;
    TColor FSelectionColor = 0;
    bool FResources = false;
    // Justification on the measuring device.
    int FMeasureExtra = 0;
    int FMeasureCount = 0;
    // The advances of the current font, fetched once per font.
    uintptr_t FWidthsFont = ~uintptr_t{0};
    std::array<int, 256> FWidths{};
    int FLineHeight = 0;
    // SetFont's last platform font and its handle.
    std::string FSetFontKey;
    uintptr_t FSetFontHandle = 0;
};

// The five painter colours, converted once: white, black, button face, shadow and highlight.
struct TsxPainterColors {
    TColor White, Black, BtnFace, BtnShadow, BtnHighlight;
};
const TsxPainterColors& PainterColors();

} // namespace pendrel
