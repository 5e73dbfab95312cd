// The workbook engine's drawing layer: palette colours and selection tint, fill and line patterns, cell text layout.
#include "spreadsheet/view/sxCanvasWrapper.h"

#include <algorithm>
#include <memory>

#include "spreadsheet/data/sxSSLinks.h"
#include "spreadsheet/view/sxSSFontService.h"

namespace pendrel {

namespace {

// Fill patterns, rows top to bottom, most significant bit leftmost: a 1 bit paints the
// background colour, a 0 bit the text colour.
constexpr uint8_t FillPatterns[sxFillStyleCount][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xAA, 0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, {0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA},
    {0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD}, {0xFF, 0x77, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF}, {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66},
    {0x33, 0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66}, {0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC},
    {0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC}, {0x11, 0x11, 0x44, 0x44, 0x11, 0x11, 0x44, 0x44},
    {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF}, {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
    {0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE}, {0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD},
    {0x77, 0x00, 0x77, 0x77, 0x77, 0x00, 0x77, 0x77}, {0xAA, 0x77, 0xAA, 0xDD, 0xAA, 0x77, 0xAA, 0xDD}};

// Line patterns: "1" the line colour (text colour), "0" a gap (background colour).
constexpr std::string_view LinePatterns[10] = {"11111111",
                                               "00000000",
                                               "11101110",
                                               "11001100",
                                               "10101010",
                                               "111111111000",
                                               "111111111000111000",
                                               "111000111000111111111000",
                                               "011111111111011111",
                                               "111111111100111100"};

// Process-wide brushes shared by every wrapper. FillUsers and LineUsers count wrappers that hold
// resources; the brushes are built when a count goes from 0 to 1 and freed when it drops back to
// 0. Line is indexed [pattern][0 for horizontal, 1 for vertical].
struct TSharedBrushes {
    int FillUsers = 0;
    std::array<std::unique_ptr<TBrush>, sxFillStyleCount> Fill;
    int LineUsers = 0;
    std::array<std::array<std::unique_ptr<TBrush>, 2>, 10> Line;
};

// A function-local static, so it is constructed on the first call and shared by all later calls.
TSharedBrushes& Shared()
{
    static TSharedBrushes S;
    return S;
}

// Builds a Width by Height pattern bitmap from Rows, one value per pixel row with the low Width
// bits used, and returns a brush that paints with it.
std::unique_ptr<TBrush> BrushOf(int Width, int Height, const std::vector<uint32_t>& Rows)
{
    auto bmp = TBitmap::FromBits(Width, Height, Rows);
    auto b = std::make_unique<TBrush>();
    b->SetBitmap(bmp.get());
    return b;
}

// One 8 by 8 brush per fill style; each pattern byte is widened to one row value.
void MakeFillBrushes(TSharedBrushes& S)
{
    for (int i = 0; i < sxFillStyleCount; ++i) {
        std::vector<uint32_t> rows(FillPatterns[i], FillPatterns[i] + 8);
        S.Fill[static_cast<size_t>(i)] = BrushOf(8, 8, rows);
    }
}

// Each line pattern gets two brushes whose length along the line is the string's length n (8, 12,
// 18 or 24): a horizontal one n wide and 8 tall, and a vertical one 8 wide and n tall.
void MakeLineBrushes(TSharedBrushes& S)
{
    for (int i = 0; i < 10; ++i) {
        const std::string_view p = LinePatterns[i];
        const int n = static_cast<int>(p.size());
        // Horizontal: the string in every one of 8 rows.
        uint32_t row = 0;
        // A '0' becomes a 1 bit, which paints the background colour, so the gaps take the back
        // colour and the dashes take the text colour. For example, "1100" gives the row value
        // 0b0011, with the first character in the highest of the n bits.
        for (char c : p)
            row = (row << 1) | (c == '0' ? 1u : 0u);
        S.Line[static_cast<size_t>(i)][0] = BrushOf(n, 8, std::vector<uint32_t>(8, row));
        // Vertical: 8 columns, the string running downwards.
        std::vector<uint32_t> rows;
        for (char c : p)
            rows.push_back(c == '0' ? 0xFFu : 0u);
        S.Line[static_cast<size_t>(i)][1] = BrushOf(8, n, rows);
    }
}

// Converts system colour constants to plain RGB, so blending and equality tests work on real
// channel values.
TColor Device(TColor C) { return ColorToRGB(C); }

// (C * 163 + S * 92) / 255 per channel, rounded to the nearest.
int BlendChannel(int C, int S) { return (C * 163 + S * 92 + 127) / 255; }

// The style-0 fill brush. The frame and arrow helpers set the back colour to the colour they want
// before using it.
const TBrush& SolidBrush() { return *Shared().Fill[0]; }

// Rectangles in this file include their right and bottom edges, but the canvas excludes them, so
// one is added. For example, {2,3,2,9} becomes {2,3,3,10}: a line one pixel wide and seven tall.
TRect Inclusive(const TRect& R) { return {R.Left, R.Top, R.Right + 1, R.Bottom + 1}; }

// Only a space counts as a wrap point, which is narrower than GetNextWord's blank test.
bool IsBlank(char C) { return C == ' '; }

// Rounds N / D (D > 0) to the nearest integer, halves to even.
int RoundHalfEven(int N, int D)
{
    // C++ division truncates toward zero, so for negative N the remainder is negative and the
    // quotient is one too high. The next lines move both to floor form before rounding.
    int q = N / D, r = N % D;
    if (r < 0) {
        r += D;
        --q;
    }
    // Rounds up past the half, or at exactly the half when q is odd. For example, 5/2 gives q=2,
    // r=1 and stays 2; 7/2 gives q=3, r=1 and becomes 4; -7/2 first becomes q=-4, r=1 and stays
    // -4.
    if (2 * r > D || (2 * r == D && (q & 1) != 0))
        ++q;
    return q;
}

} // namespace

// Built once on the first call, so later changes to the system colours are not picked up.
const TsxPainterColors& PainterColors()
{
    static const TsxPainterColors C{Device(clWhite), Device(clBlack), Device(clBtnFace), Device(clBtnShadow),
                                    Device(clBtnHighlight)};
    return C;
}

// ---- construction, shared brushes -------------------------------------------------------
TsxCanvasWrapper::TsxCanvasWrapper(const TsxSSPalette* Palette)
{
    // The shared brushes are acquired first. UpdateSelectedColors runs before FAuto[akGrid] is
    // set, so the selected grid colour is computed separately afterwards.
    CreateResources();
    FPalette = Palette;
    FSelectionColor = Device(clHighlight);
    FAuto[akBackground] = Device(clWindow);
    FAuto[akText] = Device(clBlack);
    UpdateSelectedColors();
    FAuto[akGrid] = Device(clBtnFace);
    FSelAuto[akGrid] = BlendWithSelection(FAuto[akGrid]);
}

TsxCanvasWrapper::~TsxCanvasWrapper() { ReleaseResources(); }

// FResources makes the call idempotent per wrapper, so each wrapper counts at most once in the
// shared user counts.
void TsxCanvasWrapper::CreateResources()
{
    if (FResources)
        return;
    FResources = true;
    TSharedBrushes& S = Shared();
    // The post-increment builds the brushes only for the first user.
    if (S.FillUsers++ == 0)
        MakeFillBrushes(S);
    if (S.LineUsers++ == 0)
        MakeLineBrushes(S);
}

// Mirrors CreateResources. A wrapper that never acquired the brushes, or already released them,
// leaves the counts alone.
void TsxCanvasWrapper::ReleaseResources()
{
    if (!FResources)
        return;
    FResources = false;
    TSharedBrushes& S = Shared();
    // The pre-decrement frees the brushes only when the last user releases them.
    if (--S.FillUsers == 0)
        for (auto& b : S.Fill)
            b.reset();
    if (--S.LineUsers == 0)
        for (auto& pair : S.Line)
            for (auto& b : pair)
                b.reset();
}

// Exposes the shared user counts, which are the same for every wrapper.
int TsxCanvasWrapper::FillBrushUsers() { return Shared().FillUsers; }
int TsxCanvasWrapper::LineBrushUsers() { return Shared().LineUsers; }

// Returns null for a style out of range, and also whenever no wrapper currently holds the
// resources, because the brushes have then been reset.
const TBrush* TsxCanvasWrapper::FillBrush(int Style)
{
    if (Style < 0 || Style >= sxFillStyleCount)
        return nullptr;
    return Shared().Fill[static_cast<size_t>(Style)].get();
}

// Returns null for a pattern outside 0..9, or when no wrapper holds the resources.
const TBrush* TsxCanvasWrapper::LineBrush(int Pattern, bool Vertical)
{
    if (Pattern < 0 || Pattern >= 10)
        return nullptr;
    return Shared().Line[static_cast<size_t>(Pattern)][Vertical ? 1 : 0].get();
}

// Forgets the canvas and the font handle without touching the canvas. A later SetCanvas reapplies
// the colours, but with handle 0 it leaves the canvas font as it is.
void TsxCanvasWrapper::Reset()
{
    FCanvas = nullptr;
    FFont = 0;
}

// ---- words ---------------------------------------------------------------------------------
bool TsxCanvasWrapper::GetNextWord(std::string_view Text, size_t& Pos, std::string& Word)
{
    // Returns one token per call: a single tab, LF or CR; a run of other bytes below 33; or a run
    // of everything else. For example, "ab  c\n" yields "ab", "  ", "c" and "\n". It returns false
    // only when Pos is already at the end.
    Word.clear();
    if (Pos >= Text.size())
        return false;
    auto control = [](char C) { return C == '\t' || C == '\n' || C == '\r'; };
    // The byte is cast to unsigned, so characters at 128 and above count as non-blank.
    auto blank = [](char C) { return static_cast<uint8_t>(C) < 33; };
    const size_t start = Pos;
    if (control(Text[Pos])) {
        ++Pos;
    } else {
        const bool kind = blank(Text[Pos]);
        while (Pos < Text.size() && !control(Text[Pos]) && blank(Text[Pos]) == kind)
            ++Pos;
    }
    Word.assign(Text.substr(start, Pos - start));
    return true;
}

// ---- device state --------------------------------------------------------------------------
void TsxCanvasWrapper::SetCanvas(TCanvas* Canvas)
{
    // A new canvas receives the cached colours and font. The transparent mode keeps text output
    // from painting its back colour.
    FCanvas = Canvas;
    if (!FCanvas)
        return;
    FCanvas->SetTextColor(FTextColor);
    FCanvas->SetBkColor(FBackColor);
    FCanvas->SetBkMode(TBkMode::bmTransparent);
    // OnlyIfChanged is false, so the cached handle is assigned to this canvas even though FFont
    // already equals it.
    SelectFont(FFont, false);
}

void TsxCanvasWrapper::SetBackColor(TColor Color)
{
    FBackColor = Device(Color);
    if (FCanvas)
        FCanvas->SetBkColor(FBackColor);
}

void TsxCanvasWrapper::SetForeColor(TColor Color)
{
    FTextColor = Device(Color);
    if (FCanvas)
        FCanvas->SetTextColor(FTextColor);
}

void TsxCanvasWrapper::SelectFont(uintptr_t Handle, bool OnlyIfChanged)
{
    // The handle is recorded even without a canvas, so a later SetCanvas can apply it. A zero
    // handle leaves the canvas font unchanged.
    if (OnlyIfChanged && Handle == FFont)
        return;
    FFont = Handle;
    if (!FCanvas || !Handle)
        return;
    if (IsxSSFontService* S = SSFontService())
        if (const TFont* f = S->PlatformFont(Handle))
            FCanvas->Font().Assign(f);
}

// The colour is applied before the service check, so it takes effect even when no font service
// exists.
void TsxCanvasWrapper::SetFont(const TFont& Font)
{
    SetForeColor(Font.Color());
    IsxSSFontService* S = SSFontService();
    if (!S)
        return;
    const std::string& key = Font.Description();
    // The handle is cached by the font's description, so the service is asked for a handle only
    // when the description changes or no handle is held yet.
    if (key != FSetFontKey || !FSetFontHandle) {
        if (auto* own = dynamic_cast<TsxSSFontService*>(S))
            FSetFontHandle = own->HandleOf(Font);
        else
            FSetFontHandle = S->CreateFont(LogFontOf(Font));
        FSetFontKey = key;
    }
    SelectFont(FSetFontHandle);
}

void TsxCanvasWrapper::ExcludeClipRect(const TRect& R)
{
    if (FCanvas)
        FCanvas->ExcludeClipRect(Inclusive(R));
}

// ---- colours -------------------------------------------------------------------------------
TColor TsxCanvasWrapper::BlendWithSelection(TColor Color) const
{
    // Each channel is weighted 163/255 toward the colour and 92/255 toward the selection. For
    // example, a channel of 255 over a selection channel of 0 gives (41565+127)/255 = 163.
    const TColor c = Device(Color), s = FSelectionColor;
    return RGB(BlendChannel(GetRValue(c), GetRValue(s)), BlendChannel(GetGValue(c), GetGValue(s)),
               BlendChannel(GetBValue(c), GetBValue(s)));
}

// Precomputes the selected forms of all 56 palette entries and the 3 automatic colours. Without a
// palette, every entry is blended from black.
void TsxCanvasWrapper::UpdateSelectedColors()
{
    for (int i = 0; i < 56; ++i)
        FSelPalette[static_cast<size_t>(i)] =
            BlendWithSelection(FPalette ? (*FPalette)[static_cast<size_t>(i)] : clBlack);
    for (int k = 0; k < 3; ++k)
        FSelAuto[static_cast<size_t>(k)] = BlendWithSelection(FAuto[static_cast<size_t>(k)]);
}

void TsxCanvasWrapper::SetAutoColor(TColor Color, int Kind)
{
    // Kinds outside 0..2 are ignored.
    if (Kind < 0 || Kind > 2)
        return;
    FAuto[static_cast<size_t>(Kind)] = Device(Color);
    FSelAuto[static_cast<size_t>(Kind)] = BlendWithSelection(Color);
}

void TsxCanvasWrapper::SetSelectionColor(TColor Color)
{
    // Skips recomputing the 59 blended colours when the device colour is unchanged.
    if (Device(Color) == FSelectionColor)
        return;
    FSelectionColor = Device(Color);
    UpdateSelectedColors();
}

void TsxCanvasWrapper::SetPalette(const TsxSSPalette* Palette)
{
    FPalette = Palette;
    UpdateSelectedColors();
}

// Kind is clamped to 0..2. An index above 55, or having no palette, selects the automatic colour
// for that kind. Selected palette colours come from the precomputed table, while unselected ones
// are converted on each call.
TColor TsxCanvasWrapper::IndexColor(TsxSSColor Color, bool Selected, int Kind) const
{
    Kind = std::clamp(Kind, 0, 2);
    if (Color > 55 || !FPalette)
        return Selected ? FSelAuto[static_cast<size_t>(Kind)] : FAuto[static_cast<size_t>(Kind)];
    return Selected ? FSelPalette[Color] : Device((*FPalette)[Color]);
}

void TsxCanvasWrapper::SetBackColorIndex(TsxSSColor Color, bool Selected, int Kind)
{
    SetBackColor(IndexColor(Color, Selected, Kind));
}

void TsxCanvasWrapper::SetForeColorIndex(TsxSSColor Color, bool Selected, int Kind)
{
    SetForeColor(IndexColor(Color, Selected, Kind));
}

// ---- measuring -----------------------------------------------------------------------------
const std::array<int, 256>& TsxCanvasWrapper::Widths(int& Height)
{
    // The width table is cached per font handle and rebuilt only when FFont changes. With no font
    // or no service it stays all zeros, so all text then measures 0 wide.
    if (FWidthsFont != FFont) {
        FWidthsFont = FFont;
        FWidths.fill(0);
        FLineHeight = 0;
        if (IsxSSFontService* S = SSFontService(); S && FFont)
            S->CharWidths(FFont, FWidths, FLineHeight);
    }
    Height = FLineHeight;
    return FWidths;
}

TSize TsxCanvasWrapper::TextExtent(std::string_view Text)
{
    int h = 0;
    const auto& w = Widths(h);
    // The sum is kept in 64 bits and clamped to INT32_MAX, so very long texts cannot overflow.
    // FMeasureExtra counts only while FMeasureCount is positive, and WrapText zeroes both.
    int64_t sum = 0;
    for (char c : Text)
        sum += w[static_cast<uint8_t>(c)];
    if (FMeasureCount > 0)
        sum += FMeasureExtra;
    return {static_cast<int>(std::min<int64_t>(sum, INT32_MAX)), h};
}

// ---- filling -------------------------------------------------------------------------------
void TsxCanvasWrapper::FillInclusive(const TRect& R, const TBrush& Brush)
{
    if (FCanvas)
        FCanvas->FillRect(Inclusive(R), Brush);
}

void TsxCanvasWrapper::FillRect(const TRect& R, TsxSSFillStyle Style, TColor Fore, TColor Back)
{
    // Raw colours pass through Device in SetBackColor and SetForeColor. Out-of-range styles fall
    // back to style 0, as FillCell does.
    SetBackColor(Back);
    SetForeColor(Fore);
    const int s = static_cast<int>(Style) < sxFillStyleCount ? static_cast<int>(Style) : 0;
    FillInclusive(R, *Shared().Fill[static_cast<size_t>(s)]);
}

void TsxCanvasWrapper::FillCell(const TRect& R, TsxSSFillStyle Style, bool Selected, TsxSSColor Fore, TsxSSColor Back)
{
    SetBackColorIndex(Back, Selected, akBackground);
    // A foreground index above 55 means automatic, and it is drawn black, or blended black when
    // selected.
    if (Fore <= 55)
        SetForeColorIndex(Fore, Selected, akBackground);
    else
        SetForeColor(Selected ? BlendWithSelection(clBlack) : Device(clBlack));
    // A style beyond the patterns (from a file or the clipboard) fills solid.
    const int s = static_cast<int>(Style) < sxFillStyleCount ? static_cast<int>(Style) : 0;
    FillInclusive(R, *Shared().Fill[static_cast<size_t>(s)]);
}

void TsxCanvasWrapper::FrameRect(const TRect& R, TColor Color, bool Blend)
{
    // Draws the four one-pixel sides with the solid brush in the back colour, then restores the
    // previous back colour so the caller's state is unchanged.
    const TColor saved = FBackColor;
    SetBackColor(Blend ? BlendWithSelection(Color) : Color);
    if (FCanvas) {
        const TRect o = Inclusive(R);
        FCanvas->FillRect({o.Left, o.Top, o.Right, o.Top + 1}, SolidBrush());
        FCanvas->FillRect({o.Left, o.Bottom - 1, o.Right, o.Bottom}, SolidBrush());
        FCanvas->FillRect({o.Left, o.Top, o.Left + 1, o.Bottom}, SolidBrush());
        FCanvas->FillRect({o.Right - 1, o.Top, o.Right, o.Bottom}, SolidBrush());
    }
    SetBackColor(saved);
}

// Light on top and left, dark on right and bottom. Each degenerate inclusive rectangle is a
// one-pixel line. The light top stops at Right-1, and the dark bottom starts at Left+1, so the
// corners are not drawn twice.
void TsxCanvasWrapper::Draw3DFrame(const TRect& R, TColor Light, TColor Dark)
{
    const TColor saved = FBackColor;
    SetBackColor(Light);
    FillInclusive({R.Left, R.Top, R.Right - 1, R.Top}, SolidBrush());
    FillInclusive({R.Left, R.Top, R.Left, R.Bottom}, SolidBrush());
    SetBackColor(Dark);
    FillInclusive({R.Right, R.Top, R.Right, R.Bottom}, SolidBrush());
    FillInclusive({R.Left + 1, R.Bottom, R.Right - 1, R.Bottom}, SolidBrush());
    SetBackColor(saved);
}

// ---- lines ---------------------------------------------------------------------------------
void TsxCanvasWrapper::DrawLine(const TsxBorderLines& Rects, bool ThreeRects, bool Vertical, TsxSSEdgeLineStyle Style)
{
    const int s = static_cast<int>(Style);
    // Styles above 14 draw nothing.
    if (s > 14)
        return;
    auto brush = [&](int Pattern) -> const TBrush& { return *Shared().Line[static_cast<size_t>(Pattern)][Vertical ? 1 : 0]; };
    // The one-pixel line on the first rectangle's top row (left column).
    TRect line = Rects[0];
    if (Vertical)
        line.Right = line.Left;
    else
        line.Bottom = line.Top;
    auto step = [&] {
        if (Vertical) {
            ++line.Left;
            ++line.Right;
        } else {
            ++line.Top;
            ++line.Bottom;
        }
    };
    // Double lines use pattern 1 (all gap, so back colour) between two solid lines. With three
    // rectangles each one is filled. Otherwise step runs before each fill, so the lines land on
    // rows Top+1, Top+2 and Top+3 of the first rectangle.
    if (Style == TsxSSEdgeLineStyle::lsDouble) {
        if (ThreeRects) {
            FillInclusive(Rects[0], brush(0));
            FillInclusive(Rects[1], brush(1));
            FillInclusive(Rects[2], brush(0));
        } else {
            for (int p : {0, 1, 0}) {
                step();
                FillInclusive(line, brush(p));
            }
        }
        return;
    }
    // Slanted dash-dot draws two adjacent one-pixel lines, the first row then the next, each with
    // its own mapped pattern.
    if (Style == TsxSSEdgeLineStyle::lsSlantedDashDot) {
        FillInclusive(line, brush(sxLineBrushPattern[13]));
        step();
        FillInclusive(line, brush(sxLineBrushPattern[15]));
        return;
    }
    // Every other style fills the whole first rectangle with the pattern mapped by
    // sxLineBrushPattern.
    FillInclusive(Rects[0], brush(sxLineBrushPattern[static_cast<size_t>(s)]));
}

void TsxCanvasWrapper::DrawCellEdge(const TsxBorderLines& Rects, bool ThreeRects, bool Selected, TsxSSColor Color,
                                    TsxSSColor Back, bool Vertical, TsxSSEdgeLineStyle Style)
{
    // Default edges take the grid colour. The back colour is not set here, so gaps use whatever
    // back colour is current.
    if (Style == TsxSSEdgeLineStyle::lsDefault) {
        SetForeColor(FAuto[akGrid]);
    } else {
        if (Color <= 55)
            SetForeColorIndex(Color, Selected, akGrid);
        else
            SetForeColor(Selected ? BlendWithSelection(clWindowText) : Device(clWindowText));
        SetBackColorIndex(Back, Selected, akBackground);
    }
    DrawLine(Rects, ThreeRects, Vertical, Style);
}

void TsxCanvasWrapper::DrawColoredLine(const TRect& R, TsxSSEdgeLineStyle Style, TColor Fore, TColor Back, bool Vertical)
{
    SetForeColor(Fore);
    SetBackColor(Back);
    // R is passed three times with ThreeRects false, so a double line is drawn as three one-pixel
    // lines stepped from R's top row or left column.
    DrawLine({R, R, R}, false, Vertical, Style);
}

void TsxCanvasWrapper::Polygon(const std::vector<TPoint>& Points, int LastIndex, TColor Color)
{
    // The colours are set even when nothing is drawn. Only points 0..LastIndex are used, capped at
    // the vector's size. Clearing the bitmap and pen gives a flat fill with no outline.
    SetForeColor(Color);
    SetBackColor(Color);
    if (!FCanvas || LastIndex < 0 || Points.empty())
        return;
    const size_t n = std::min(Points.size(), static_cast<size_t>(LastIndex) + 1);
    FCanvas->Brush().SetBitmap(nullptr);
    FCanvas->Brush().SetColor(Device(Color));
    FCanvas->Brush().SetStyle(TBrushStyle::bsSolid);
    FCanvas->Pen().SetStyle(TPenStyle::psClear);
    FCanvas->Polygon(std::vector<TPoint>(Points.begin(), Points.begin() + static_cast<std::ptrdiff_t>(n)));
}

void TsxCanvasWrapper::DrawArrow(const TRect& R, bool WithBar, bool PointsRight)
{
    const int h = R.Bottom - R.Top, w = R.Right - R.Left;
    // The triangle is s+1 wide and 2s+2 tall, with s = height/3. For example, a 20 by 12 rectangle
    // gives s=4, y0=1 and x0=7, so the points are (7,1), (7,11) and (12,6) before offsetting. When
    // pointing left, the x values are mirrored as R.Right-x-2.
    const int s = h / 3, y0 = s / 2 - 1, x0 = (w - s - 2) / 2;
    std::vector<TPoint> pts = {{x0, y0}, {x0, y0 + 2 * s + 2}, {x0 + s + 1, y0 + s + 1}};
    for (TPoint& p : pts) {
        p.Y += R.Top;
        p.X = PointsRight ? R.Left + p.X : R.Right - p.X - 2;
        if (WithBar)
            p.X += PointsRight ? -1 : 1;
    }
    // With a bar, the triangle is moved one pixel back, and a one-pixel bar spans its height less
    // one pixel at each end, at the tip column (one left of it when pointing left).
    if (WithBar) {
        const int x = PointsRight ? pts[2].X : pts[2].X - 1;
        SetBackColor(clBlack);
        FillInclusive({x, pts[0].Y + 1, x, pts[1].Y - 1}, SolidBrush());
    }
    Polygon(pts, 2, clBlack);
}

// ---- text ----------------------------------------------------------------------------------
void TsxCanvasWrapper::DrawCenteredText(std::string_view Text, const TRect& R)
{
    if (!FCanvas)
        return;
    // With TA_BOTTOM, the y passed is the text's bottom, and (height+Top+Bottom)/2 puts it half a
    // text height below the centre, which centres the text vertically. Alignment is then restored
    // to the left/top form the other text code assumes.
    FCanvas->SetTextAlign(TA_CENTER | TA_BOTTOM);
    const TRect clip = Inclusive(R);
    FCanvas->ExtTextOut((R.Left + R.Right) / 2, (TextHeight("Wg") + R.Top + R.Bottom) / 2, ETO_CLIPPED, &clip, Text,
                        nullptr);
    FCanvas->SetTextAlign(TA_LEFT | TA_TOP);
}

void TsxCanvasWrapper::PrepareText(std::string_view Text, const TRect& R, TsxTextLayout& Layout, bool WordBreak,
                                   TsxVertTextAlign VertAlign, TsxHorzTextAlign HorzAlign)
{
    Layout.HorzAlign = HorzAlign;
    Layout.VertAlign = VertAlign;
    Layout.WordBreak = WordBreak;
    Layout.Font = FFont;
    Layout.Lines.clear();
    // The X anchor sits 3 pixels inside the left or right edge, or at the centre. Fill alignment
    // skips wrapping, and a single line's Y defaults to Top for any vertical alignment other than
    // centre or bottom.
    switch (HorzAlign) {
    case TsxHorzTextAlign::haCENTER: Layout.X = (R.Left + R.Right) / 2; break;
    case TsxHorzTextAlign::haRIGHT: Layout.X = R.Right - 3; break;
    default: Layout.X = R.Left + 3; break;
    }
    if (WordBreak && HorzAlign != TsxHorzTextAlign::haFILL) {
        WrapText(Text, R, Layout.Lines, VertAlign, HorzAlign);
        return;
    }
    TsxTextLine line;
    line.Text.assign(Text);
    switch (VertAlign) {
    case TsxVertTextAlign::vaCENTER: line.Y = (R.Bottom + R.Top - TextHeight("Wg")) / 2; break;
    case TsxVertTextAlign::vaBOTTOM: line.Y = R.Bottom - TextHeight("Wg"); break;
    default: line.Y = R.Top; break;
    }
    Layout.Lines.push_back(std::move(line));
}

void TsxCanvasWrapper::WrapText(std::string_view Text, const TRect& R, std::vector<TsxTextLine>& Lines,
                                TsxVertTextAlign VertAlign, TsxHorzTextAlign HorzAlign)
{
    Lines.clear();
    // Two pixels of each dimension are kept as a margin. The measurement extras are zeroed so
    // TextExtent reports natural widths during and after wrapping.
    const int avail = R.Right - R.Left - 2;
    const int availH = R.Bottom - R.Top - 2;
    FMeasureExtra = FMeasureCount = 0;
    int lh = 0;
    const auto& w = Widths(lh);
    const bool justify = HorzAlign == TsxHorzTextAlign::haJUSTIFY;
    const size_t n = Text.size();
    size_t p = 0;
    while (p < n) {
        // Lines wholly below the rectangle are never seen: stop once one starts below it.
        if (lh > 0 && !Lines.empty() && static_cast<int64_t>(Lines.size()) * lh > static_cast<int64_t>(R.Bottom - R.Top) + lh)
            break;
        int64_t width = 0;
        size_t lastBlank = std::string_view::npos;
        size_t end = n, next = n;
        for (size_t i = p; i < n; ++i) {
            const char c = Text[i];
            if (c == '\n') {
                end = i;
                next = i + 1;
                break;
            }
            width += w[static_cast<uint8_t>(c)];
            if (IsBlank(c))
                lastBlank = i;
            // A line breaks after the last space, or keeps a lone character that is wider than the
            // space, or gives back the overflowing character. For example, with avail=20 and
            // 6-pixel characters, "ab cd" overflows at 'c', so "ab " ends the line and 'c' starts
            // the next one.
            if (width > avail) {
                if (lastBlank != std::string_view::npos) {
                    end = lastBlank + 1;
                    next = lastBlank + 1;
                } else if (i == p) {
                    end = next = i + 1;  // a single character always makes a line
                } else {
                    end = next = i;  // the character that overflowed is given back
                }
                break;
            }
        }
        size_t e = end;
        // Trailing spaces are trimmed from the stored text, but leading spaces of the next line
        // are kept.
        while (e > p && IsBlank(Text[e - 1]))
            --e;
        TsxTextLine line;
        line.Text.assign(Text.substr(p, e - p));
        line.Y = R.Top + static_cast<int>(Lines.size()) * lh;
        // Extra is the pixel shortfall that DrawTextBlock spreads over BreakCount spaces through
        // SetTextJustification. For example, avail=100 and a natural width of 80 give Extra 20. It
        // stays 1 when there is no space or no room.
        if (justify) {
            line.BreakCount = static_cast<int>(std::count(line.Text.begin(), line.Text.end(), ' '));
            // Widened one pixel at a time until it fills the width: where that ends.
            line.Extra = 1;
            if (line.BreakCount > 0) {
                int64_t natural = 0;
                for (char c : line.Text)
                    natural += w[static_cast<uint8_t>(c)];
                if (natural + 1 < avail)
                    line.Extra = static_cast<int>(avail - natural);
            }
        }
        Lines.push_back(std::move(line));
        p = next;
    }
    const int count = static_cast<int>(Lines.size());
    // Vertical alignment is applied only when the lines fit in the inner height; top alignment
    // leaves them as placed.
    if (count == 0 || VertAlign == TsxVertTextAlign::vaTOP || static_cast<int64_t>(count) * lh >= availH)
        return;
    const int spare = availH - count * lh;
    switch (VertAlign) {
    case TsxVertTextAlign::vaCENTER:
        for (auto& l : Lines)
            l.Y += spare / 2;
        break;
    case TsxVertTextAlign::vaBOTTOM:
        for (int i = 0; i < count; ++i)
            Lines[static_cast<size_t>(i)].Y = R.Bottom - (count - i) * lh;
        break;
    case TsxVertTextAlign::vaJUSTIFY:
        if (count > 1) {
            // For justified lines, the spare height is divided between the gaps and rounded half
            // to even. For example, spare 5 over 3 lines gives 2.5, which rounds to 2, so the
            // lines move by 0, 2 and 4.
            const int stepY = RoundHalfEven(spare, count - 1);
            for (int i = 0; i < count; ++i)
                Lines[static_cast<size_t>(i)].Y += i * stepY;
        }
        break;
    default: break;
    }
}

// A single line that is never wrapped, centred horizontally, and either centred vertically or
// resting on the bottom edge.
void TsxCanvasWrapper::PrepareHeaderText(const std::string& Text, const TRect& R, bool Centred, TsxTextLayout& Layout)
{
    Layout.HorzAlign = TsxHorzTextAlign::haCENTER;
    Layout.X = (R.Left + R.Right) / 2;
    Layout.Font = FFont;
    Layout.WordBreak = false;
    Layout.Lines.clear();
    TsxTextLine line;
    line.Text = Text;
    if (Centred) {
        Layout.VertAlign = TsxVertTextAlign::vaCENTER;
        line.Y = (R.Bottom + R.Top - TextHeight("Wg")) / 2;
    } else {
        Layout.VertAlign = TsxVertTextAlign::vaBOTTOM;
        line.Y = R.Bottom - TextHeight("Wg");
    }
    Layout.Lines.push_back(std::move(line));
}

void TsxCanvasWrapper::DrawTextBlock(const TRect& R, const TsxTextLayout& Layout)
{
    if (Layout.Lines.empty())
        return;
    // The layout's own font is selected, so drawing matches the font the text was measured with. A
    // FontColor of 65535 or more keeps the current text colour.
    SelectFont(Layout.Font);
    if (Layout.FontColor < 65535)
        SetForeColorIndex(Layout.FontColor, false, akText);
    if (!FCanvas)
        return;
    unsigned align = TA_LEFT;
    if (Layout.HorzAlign == TsxHorzTextAlign::haCENTER)
        align = TA_CENTER;
    else if (Layout.HorzAlign == TsxHorzTextAlign::haRIGHT)
        align = TA_RIGHT;
    FCanvas->SetTextAlign(align | TA_TOP);
    const bool justify = Layout.HorzAlign == TsxHorzTextAlign::haJUSTIFY;
    const TRect clip = Inclusive(R);
    // Empty lines are skipped but still keep their Y slot. Each line is drawn 2 pixels above its
    // stored Y, clipped to the inclusive rectangle.
    for (const TsxTextLine& l : Layout.Lines) {
        if (l.Text.empty())
            continue;
        if (justify)
            FCanvas->SetTextJustification(l.Extra, l.BreakCount);
        FCanvas->ExtTextOut(Layout.X, l.Y - 2, ETO_CLIPPED, &clip, l.Text, nullptr);
    }
    // Justification is reset and alignment restored to left/top, so later text output is
    // unaffected.
    if (justify)
        FCanvas->SetTextJustification(0, 1);
    FCanvas->SetTextAlign(TA_LEFT | TA_TOP);
}

} // namespace pendrel
