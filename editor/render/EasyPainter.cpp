// Line painter: the editor's font metrics, text positions to pixels and back, and one line's text in token colours.
#include "editor/render/EasyPainter.h"

#include <algorithm>
#include <climits>

#include "editor/render/EasyCompanions.h"
#include "editor/buffer/EasyEditSource.h"
#include "editor/render/EasyFontManager.h"
#include "editor/render/EasyGraphics.h"
#include "editor/syntax/EasyParser.h"
#include "editor/buffer/EasyTabStops.h"

namespace pendrel {

namespace {

// Used as the "no limit" value: an end character, column or pixel equal to it passes through the
// conversions below without being scaled.
constexpr int MaxInt = TCustomEasyPainter::EasyMaxIntValue;

// Clamps a 64-bit intermediate to the int range instead of letting it wrap. For example, a line
// index near INT_MAX times a line height gives INT_MAX, not a negative pixel.
int SaturateInt(int64_t V)
{
    return static_cast<int>(std::clamp<int64_t>(V, INT_MIN, INT_MAX));
}

// Division rounding towards minus infinity (pixels left of or above the origin).
int FloorDiv(int A, int B)
{
    // Integer division truncates towards zero, so this steps the quotient down when there is a
    // remainder and the signs differ. For example, A = -1 and B = 16 give -1, so pixel -1 lies in
    // row -1, not row 0. B must be non-zero; the callers pass widths and heights of at least 1.
    const int q = A / B;
    return (A % B != 0 && ((A < 0) != (B < 0))) ? q - 1 : q;
}

// The first wrap row of Line, or -1 (rows are ordered by line).
int FirstRowOfLine(const TEasyWrapList& W, int Line)
{
    int lo = 0, hi = W.Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (W.Items(mid).Line < Line)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < W.Count() && W.Items(lo).Line == Line ? lo : -1;
}

// Raises the measuring count for a scope.
class TMeasuring {
public:
    // Measuring is non-zero only while such a scope is alive, and PixelToColumn skips its row-end
    // clamping then. The destructor lowers the count on every exit path. Copying is deleted so
    // that one scope cannot decrement the count twice.
    explicit TMeasuring(int& Count) : FCount(Count) { ++FCount; }
    ~TMeasuring() { --FCount; }
    TMeasuring(const TMeasuring&) = delete;
    TMeasuring& operator=(const TMeasuring&) = delete;

private:
    int& FCount;
};

// Positions are (column, line), so the line decides the order first and the column only breaks
// ties.
bool PosLess(TPoint A, TPoint B) { return A.Y != B.Y ? A.Y < B.Y : A.X < B.X; }

// The character range [From, To) a range of (column, line) corners covers on Line; false when none.
bool RangeOnLine(TPoint A, TPoint B, int Line, int& From, int& To)
{
    // Puts the earlier corner first, so a selection made backwards gives the same range.
    if (PosLess(B, A))
        std::swap(A, B);
    if (Line < A.Y || Line > B.Y)
        return false;
    From = Line == A.Y ? A.X : 0;
    To = Line == B.Y ? B.X : MaxInt;
    return From < To;
}

} // namespace

// ---- TCustomEasyPainter ---------------------------------------------------------------

TCustomEasyPainter::TCustomEasyPainter(IEasyEditorView& Editor) : FEditor(Editor)
{
    GetCharWidths(EasyPaintChunk);
}

TCustomEasyPainter::~TCustomEasyPainter() = default;

// The base painter has no per-character width table; TEasyPainter overrides this.
const int* TCustomEasyPainter::GetCharWidths(int) { return nullptr; }

void TCustomEasyPainter::FreeCharWidths()
{
    FCharWidths.clear();
    // clear() alone would keep the capacity; shrink_to_fit asks for the storage to be released
    // too.
    FCharWidths.shrink_to_fit();
}

// The disabled colour wins over the read-only colour, and both need a colour set and their option.
// Otherwise the plain editor colour is used.
TColor TCustomEasyPainter::EffectiveBackColor() const
{
    const TEasyEditorOptions o = FEditor.Options();
    TEasyEditorColors* colors = FEditor.Colors();
    if (colors && o.Contains(TEasyEditorOption::eoUseDisabledColor) && !FEditor.Enabled())
        return colors->DisabledColor();
    if (colors && o.Contains(TEasyEditorOption::eoUseReadOnlyColor) && FEditor.ReadOnly())
        return colors->ReadOnlyColor();
    return FEditor.Color();
}

// Fills the three out-parameters for one token. URL tokens are underlined in the hyperlink colour,
// or clBlue with no colour set. Parser tokens take the parser's colours and style. Without a
// parser the editor font is used as is.
void TCustomEasyPainter::GetTokenColors(int Token, TColor& BackColor, TFontStyles& FontStyle, TColor& FontColor)
{
    const TColor back = EffectiveBackColor();
    TCustomEasyParser* parser = FEditor.Parser();
    // URL characters: the source's own URL token always, token 8 without a parser while URLs are marked.
    if (Token == EasyDefaultUrlToken || (!parser && HighlightUrls && Token == EasyNoParserUrlToken)) {
        BackColor = back;
        FontColor = FEditor.Colors() ? FEditor.Colors()->HyperStringColor() : clBlue;
        FontStyle = TFontStyles{fsUnderline};
        return;
    }
    if (parser) {
        BackColor = parser->GetTokenBackColor(Token);
        // A parser's -1 means "not given": the editor's background.
        if (BackColor == -1 || BackColor == FEditor.Color())
            BackColor = back;
        parser->GetTokenStyle(Token, FontColor, FontStyle);
        if (FontColor == -1)
            FontColor = FEditor.Font().Color();
        return;
    }
    BackColor = back;
    FontColor = FEditor.Font().Color();
    FontStyle = FEditor.Font().Style();
}

// Factory for the record type; AddRecord calls it, so a subclass that overrides it gets its own
// record type from AddRecord.
TPainterRecordFactory TCustomEasyPainter::GetRecordClass()
{
    return []() -> std::unique_ptr<TCustomPainterRecord> { return std::make_unique<TCustomPainterRecord>(); };
}

TCustomPainterRecord& TCustomEasyPainter::AddRecord(const TRect& R, TPoint Origin, TEasyPage* Page)
{
    std::unique_ptr<TCustomPainterRecord> rec = GetRecordClass()();
    rec->Rect = R;
    rec->Origin = Origin;
    rec->Page = Page;
    // PrepareRecord runs before the record is stored, so its derived columns, rows and TopPos are
    // set before FCurrent can point at it.
    PrepareRecord(*rec);
    FRecords.push_back(std::move(rec));
    // FRecords owns each record through unique_ptr, so FCurrent stays valid when the vector grows
    // and until ClearRecords.
    FCurrent = FRecords.back().get();
    return *FCurrent;
}

void TCustomEasyPainter::ClearRecords()
{
    FRecords.clear();
    // Reset together with the list so that FCurrent never points at a freed record.
    FCurrent = nullptr;
}

// Counts how many text lines starting at StartPos fit in R's height. PointToPos is asked for the
// last row that fits whole: MaxY makes it step back over a partly covered row. For example, height
// 100 and line height 16 give row 6 first; 7*16 = 112 is over 100, so it uses row 5, which is 6
// rows or 96 px.
int TCustomEasyPainter::CalcLinesInRect(TPoint& StartPos, const TRect& R, int& EndChar)
{
    TMeasuring measuring(Measuring);
    const int height = R.Bottom - R.Top;
    TPoint found;
    PointToPos({0, height}, StartPos, found, height);
    EndChar = MaxInt;
    const int count = FEditor.LineCount();
    int result;
    // The found row is on or past the last line, so every remaining line fits. For example,
    // StartPos.Y 10 with 14 lines gives 4.
    if (found.Y >= count - 1 && count > 0) {
        result = SaturateInt(int64_t{count} - StartPos.Y);
    } else {
        result = SaturateInt(int64_t{found.Y} + 1 - StartPos.Y);
        TEasyWrapList* wrap = FEditor.WordWrap() ? FEditor.WrapList() : nullptr;
        if (wrap && result > 0) {
            TPoint rowPos;
            wrap->TextToWrapPos(found, false, rowPos);
            // With word wrap the page can end inside a line. EndChar then becomes one less than
            // the end of the found row, unless that row is the line's last piece (MaxInt).
            if (rowPos.Y >= 0 && rowPos.Y < wrap->Count() && wrap->Items(rowPos.Y).Line == found.Y) {
                const int end = wrap->Items(rowPos.Y).EndChar;
                if (end != MaxInt)
                    EndChar = end - 1;
            }
        }
    }
    // A rectangle lower than one row still takes one row while text remains, so pages always advance.
    if (result < 1 && StartPos.Y < count) {
        // For example, height 10 and line height 16 make PointToPos step back to row -1, so the
        // count is 0 and is raised to 1 here.
        result = 1;
        EndChar = MaxInt;
    }
    // Gives 0 rather than a negative count when StartPos already lies at or past the last line.
    return std::max(result, 0);
}

void TCustomEasyPainter::PosToPoint(TPoint Pos, TPoint TopPos, TPoint& Point)
{
    TEasyWrapList* wrap = FEditor.WordWrap() ? FEditor.WrapList() : nullptr;
    if (wrap) {
        TPoint p, t;
        wrap->TextToWrapPos(Pos, FEditor.CaretAtWrapEnd(), p);
        wrap->TextToWrapPos(TopPos, false, t);
        Pos = p;
        TopPos = t;
    }
    Point.X = Pos.X == MaxInt ? MaxInt : SaturateInt(int64_t{Pos.X} * GetCharWidthValue());
    if (Pos.Y == MaxInt) {
        Point.Y = MaxInt;
        return;
    }
    int line = Pos.Y, top = TopPos.Y;
    // With hidden lines and no wrap, Pos is counted in visible lines. TopPos is converted only in
    // page layout mode; in other modes its Y is used unchanged.
    if (!wrap && FEditor.HiddenLinesUsed()) {
        line = FEditor.LineToVisible(line);
        if (FEditor.PageType() == TEasyPageType::ptPageLayout)
            top = FEditor.LineToVisible(top);
    }
    Point.Y = SaturateInt(int64_t{GetLineHeightValue()} * (int64_t{line} - top));
}

// The inverse of PosToPoint. A MaxY other than MaxInt drops a row whose bottom would pass MaxY, so
// only whole rows are counted.
void TCustomEasyPainter::PointToPos(TPoint Point, TPoint Origin, TPoint& Pos, int MaxY)
{
    const int lh = GetLineHeightValue();
    int row = FloorDiv(Point.Y, lh);
    if (MaxY != MaxInt && int64_t{row + 1} * lh > MaxY)
        --row;
    TEasyWrapList* wrap = FEditor.WordWrap() ? FEditor.WrapList() : nullptr;
    if (wrap) {
        TPoint o;
        wrap->TextToWrapPos(Origin, false, o);
        // Pos.Y is a wrap row index here, not a text line. PixelToColumn must run next to turn it
        // into a text position.
        Pos.Y = SaturateInt(int64_t{o.Y} + row);
        PixelToColumn(Pos, Point.X);
        return;
    }
    if (FEditor.HiddenLinesUsed())
        Pos.Y = FEditor.VisibleToLine(SaturateInt(int64_t{FEditor.LineToVisible(Origin.Y)} + row));
    else
        Pos.Y = SaturateInt(int64_t{Origin.Y} + row);
    PixelToColumn(Pos, Point.X);
}

void TCustomEasyPainter::PixelToColumn(TPoint& Pos, int X)
{
    // The column is floored and never below 0. For example, X = 37 with char width 8 gives 4, and
    // X = -3 gives 0.
    const int col = std::max(0, FloorDiv(X, GetCharWidthValue()));
    TEasyWrapList* wrap = FEditor.WordWrap() ? FEditor.WrapList() : nullptr;
    if (!wrap) {
        Pos.X = col;
        return;
    }
    const int row = Pos.Y;
    TPoint text;
    // Maps the row-relative column to a text position and allows columns past the row's end.
    wrap->WrapToTextPosBeyond({col, row}, text);
    if (row >= 0 && row < wrap->Count()) {
        const TEasyWrapRow& r = wrap->Items(row);
        if (Measuring == 0 && r.EndChar != MaxInt && text.X > r.EndChar) {
            // Not the line's last piece: the position stays on this row's last character.
            const bool last = row + 1 >= wrap->Count() || wrap->Items(row + 1).Line != r.Line;
            // For example, a row holding characters [0,20) with text.X 25 gives 19 when more rows
            // of the line follow, or 20 on the line's last row. While measuring, this clamp is
            // skipped.
            text.X = last ? r.EndChar : std::max(r.StartChar, r.EndChar - 1);
        }
    }
    Pos = text;
}

// At least 1, so that FloorDiv and the divisions in GetVisibleSize never divide by zero, even with
// font metrics of 0.
int TCustomEasyPainter::GetCharWidthValue() { return std::max(1, GetCharWidth()); }
int TCustomEasyPainter::GetLineHeightValue() { return std::max(1, GetLineHeight()); }

// ---- TEasyPainter ---------------------------------------------------------------------

TEasyPainter::TEasyPainter(IEasyEditorView& Editor) : TCustomEasyPainter(Editor)
{
    // Zeros mark the table as stale: GetCharWidths sees a first entry different from the real
    // width and refills the table.
    FCharWidths.assign(EasyPaintChunk, 0);
}

// The line height is the tallest among the base font and each distinct style the parser's tokens
// use, so bold or italic tokens fit in one row. Token styles equal to the base style, or already
// measured, are skipped. The loop is capped at 65535 tokens.
void TEasyPainter::MeasureMetrics()
{
    const TFont& font = FEditor.Font();
    const TEasyFontRecord& info = FontManager().FontInfo(font);
    FCharWidth = std::max(1, info.Metrics[fmAveCharWidth]);
    FAscent = std::max(1, info.Metrics[fmAscent]);
    int height = info.Metrics[fmHeight];
    if (TCustomEasyParser* parser = FEditor.Parser()) {
        std::vector<TFontStyles> seen;
        const int n = std::min(parser->GetTokenCount(), 65535);
        for (int i = 0; i < n; ++i) {
            TColor color;
            TFontStyles style;
            parser->GetTokenStyle(i, color, style);
            if (style == font.Style() || std::find(seen.begin(), seen.end(), style) != seen.end())
                continue;
            seen.push_back(style);
            TFont styled;
            styled.Assign(&font);
            styled.SetStyle(style);
            height = std::max(height, FontManager().FontInfo(styled).Metrics[fmHeight]);
        }
    }
    FLineHeight = std::max(1, height);
}

int TEasyPainter::GetLineHeight()
{
    // Zero means "not measured"; Reset sets all three metrics to zero, and a call to any one of
    // the getters measures all of them.
    if (FLineHeight == 0)
        MeasureMetrics();
    return FLineHeight;
}

int TEasyPainter::GetCharWidth()
{
    if (FCharWidth == 0)
        MeasureMetrics();
    return FCharWidth;
}

int TEasyPainter::Ascent()
{
    if (FAscent == 0)
        MeasureMetrics();
    return FAscent;
}

// Returns a table of Count or more equal widths, which ExtTextOut uses to keep every character on
// the fixed grid. The table is refilled when it is too short or holds an older width, and it only
// grows. A call that grows it can move the returned pointer.
const int* TEasyPainter::GetCharWidths(int Count)
{
    const int cw = GetCharWidth();
    const size_t need = static_cast<size_t>(std::max(Count, 0));
    if (need > FCharWidths.size() || (!FCharWidths.empty() && FCharWidths.front() != cw))
        FCharWidths.assign(std::max(need, FCharWidths.size()), cw);
    else if (FCharWidths.empty())
        FCharWidths.assign(std::max<size_t>(need, 1), cw);
    return FCharWidths.data();
}

TPainterRecordFactory TEasyPainter::GetRecordClass()
{
    return []() -> std::unique_ptr<TCustomPainterRecord> { return std::make_unique<TSimplePainterRecord>(); };
}

void TEasyPainter::GetVisibleSize(const TRect& R, TSize& Size)
{
    const int w = R.Right - R.Left, h = R.Bottom - R.Top;
    // Whole columns and rows only, or -1 for an empty or inverted side. For example, 100x50 pixels
    // with char width 8 and line height 16 gives 12x3.
    Size.cx = w > 0 ? w / GetCharWidth() : -1;
    Size.cy = h > 0 ? h / GetLineHeight() : -1;
}

void TEasyPainter::SetWidth(int Value)
{
    TCustomEasyPainter::SetWidth(Value);
    // Kept at least 1 even when the width is narrower than one character.
    FColumns = std::max(Value / GetCharWidth(), 1);
}

void TEasyPainter::PrepareRecord(TCustomPainterRecord& Record)
{
    const int cw = GetCharWidth(), lh = GetLineHeight();
    const TRect& r = Record.Rect;
    auto floorDiv = [](int64_t A, int64_t B) { return A / B - ((A % B != 0 && (A < 0) != (B < 0)) ? 1 : 0); };
    // The columns and rows the rect covers, relative to Origin and floored, are never below 0;
    // each Last value is one past the last partly covered cell. For example, Origin.X 0, Left 10,
    // Right 100 and width 8 give columns 1 to 13.
    Record.FirstColumn = SaturateInt(std::max<int64_t>(0, floorDiv(int64_t{r.Left} - Record.Origin.X, cw)));
    Record.LastColumn = SaturateInt(std::max<int64_t>(0, floorDiv(int64_t{r.Right} - Record.Origin.X, cw) + 1));
    Record.FirstRow = SaturateInt(std::max<int64_t>(0, floorDiv(int64_t{r.Top} - Record.Origin.Y, lh)));
    Record.LastRow = SaturateInt(std::max<int64_t>(0, floorDiv(int64_t{r.Bottom} - Record.Origin.Y, lh) + 1));
    // TopRow plus FirstRow is a display row. With wrap it is mapped back to the text position that
    // starts it.
    const int top = SaturateInt(int64_t{FEditor.TopRow()} + Record.FirstRow);
    TEasyWrapList* wrap = FEditor.WordWrap() ? FEditor.WrapList() : nullptr;
    if (wrap)
        wrap->WrapToTextPosBeyond({0, top}, Record.TopPos);
    else
        Record.TopPos = {0, top};
}

int TEasyPainter::ColumnToPixel(int Column)
{
    if (Column == MaxInt)
        return MaxInt;
    return SaturateInt(int64_t{Column} * GetCharWidth());
}

void TEasyPainter::GetCaretSize(TSize& Size)
{
    const bool wide = FEditor.Overwrite() && FEditor.Options().Contains(TEasyEditorOption::eoOverwriteCaret);
    // A 2-pixel bar, or a full character cell in overwrite mode when eoOverwriteCaret is set.
    Size.cx = wide ? GetCharWidth() : 2;
    Size.cy = GetLineHeight();
}

void TEasyPainter::Reset()
{
    FLineHeight = 0;
    FCharWidth = 0;
    FAscent = 0;
    FreeCharWidths();
    // Reset to zeros so that the next GetCharWidths refills the table with the newly measured
    // width.
    FCharWidths.assign(EasyPaintChunk, 0);
}

int TEasyPainter::TextWidth(const TFont&, std::string_view Text)
{
    // The font argument is ignored: each byte counts as one fixed-width cell.
    return SaturateInt(static_cast<int64_t>(Text.size()) * GetCharWidth());
}

int TEasyPainter::PaintLine(int Line, TRect& Rect)
{
    if (!FCurrent || !FCanvas)
        return 0;
    // Collects piece lengths for every row of this line, so it is cleared once per logical line
    // and not per row.
    OutputLengths.clear();
    int total = 0, h = 0;
    TEasyWrapList* wrap = FEditor.WordWrap() ? FEditor.WrapList() : nullptr;
    int row = -1;
    if (wrap) {
        // Makes sure the line's wrap rows exist before FirstRowOfLine searches for them.
        wrap->RequestRows(Line, false);
        row = FirstRowOfLine(*wrap, Line);
    }
    if (row < 0) {
        // No wrap rows: the whole line is painted as one display line from character 0 with no
        // end.
        PaintDisplayLine(Line, 0, MaxInt, Rect, true, true, h);
        return h;
    }
    for (int i = row; i < wrap->Count() && wrap->Items(i).Line == Line; ++i) {
        const TEasyWrapRow r = wrap->Items(i);
        const bool last = i + 1 >= wrap->Count() || wrap->Items(i + 1).Line != Line;
        PaintDisplayLine(Line, r.StartChar, r.EndChar, Rect, i == row, last, h);
        total += h;
        if (h == 0)
            break;
    }
    return total;
}

void TEasyPainter::PaintDisplayLine(int Line, int Start, int End, TRect& Rect, bool FirstPiece, bool LastPiece,
                                    int& Height)
{
    // Paints one display line at Rect.Top across the record's full width, then moves Rect.Top down
    // by the line height. It paints nothing and reports height 0 once Rect.Top reaches the
    // record's bottom.
    Height = 0;
    const TRect& region = FCurrent->Rect;
    if (Rect.Top >= region.Bottom)
        return;
    TCanvas& c = *FCanvas;
    const int h = GetDisplayLineHeight();
    const TRect lr{region.Left, Rect.Top, region.Right, SaturateInt(int64_t{Rect.Top} + h)};
    const TEasyEditorOptions opts = FEditor.Options();
    TEasyEditorColors* colors = FEditor.Colors();
    const TBkMode oldMode = c.BkMode();

    // These two values are reset for each line and read by OutputPiece to choose between opaque
    // and transparent output.
    FLineTransparent = Transparent;
    FLineBack = EffectiveBackColor();
    if (Transparent) {
        TEasyControlBackground* bg = FEditor.Background();
        if (bg && bg->HasBackground())
            c.CopyRect(lr, bg->Buffer(), lr);
    }

    // The selection on this display line, as characters of the line.
    const bool selShown = FEditor.Focused() || !FEditor.HideSelection();
    int selFrom = 0, selTo = 0;
    bool hasSel = false;
    if (selShown) {
        switch (FEditor.SelectionMode()) {
        case TEasyBlockMode::bmStream:
            hasSel = RangeOnLine(FEditor.SelectionStart(), FEditor.SelectionEnd(), Line, selFrom, selTo);
            break;
        case TEasyBlockMode::bmColumn: {
            const TPoint a = FEditor.SelectionStart(), b = FEditor.SelectionEnd();
            if (Line >= std::min(a.Y, b.Y) && Line <= std::max(a.Y, b.Y)) {
                selFrom = std::min(a.X, b.X);
                selTo = std::max(a.X, b.X);
                hasSel = selFrom < selTo;
            }
            break;
        }
        case TEasyBlockMode::bmNone:
            break;
        }
    }
    // The last character actually on this display line: the row's end or the line's length.
    const int textEnd = std::min<int64_t>(End, static_cast<int64_t>(FEditor.LineView(Line).size()));
    const bool selBeyond = hasSel && opts.Contains(TEasyEditorOption::eoSelectBeyondEol) && selTo > textEnd;

    // The current line.
    TEasyLineDivider* divider = FEditor.LineDivider();
    // The current line is highlighted only with the divider option set, the caret on this line and
    // the editor focused.
    const bool current = divider && divider->Options().Contains(TEasyLineDividerOption::ldHighlightCurrentLine) &&
                         FEditor.CaretPos().Y == Line && FEditor.Focused();
    if (current) {
        c.Brush().Assign(&divider->Brush());
        c.FillRect(lr);
        // A patterned brush marks the line as transparent so that later solid fills do not cover
        // the pattern. A solid brush's colour becomes the line background.
        if (divider->Brush().Style() != TBrushStyle::bsSolid)
            FLineTransparent = true;
        else
            FLineBack = divider->Brush().Color();
    }

    TColor styleFore = -1, styleBack = -1;
    // Both colours stay -1 unless the line has a style.
    const bool hasStyle = FEditor.GetLineStyleColors(Line, styleFore, styleBack);

    const int startCol = std::max(FCurrent->FirstColumn, 0);
    // For example, a second wrap row starting at character 40, with FirstColumn 3, LastColumn 50
    // and End 80, paints characters 43 to 80.
    const int from = SaturateInt(int64_t{Start} + startCol);
    const int to = std::min<int64_t>(int64_t{Start} + FCurrent->LastColumn, End);
    const int x0 = SaturateInt(int64_t{FCurrent->Origin.X} + int64_t{startCol} * GetCharWidth());
    int x;
    {
        // The text stays inside the line.
        TCanvasStateSaver saver(c);
        // Keeps glyphs that overhang their cell, such as italics, inside the line; the saver
        // restores the clip region when the scope ends.
        c.IntersectClipRect(lr);
        x = PaintLineText(Line, from, to, lr, x0);
    }

    // Beyond the end of the text.
    auto fill = [&](int L, int R, TColor Color) {
        L = std::max(L, lr.Left);
        R = std::min(R, lr.Right);
        if (L >= R)
            return;
        c.Brush().SetStyle(TBrushStyle::bsSolid);
        c.Brush().SetColor(Color);
        c.FillRect({L, lr.Top, R, lr.Bottom});
    };
    const bool styleBeyond = hasStyle && opts.Contains(TEasyEditorOption::eoLineStyleBeyondEol);
    if (x < lr.Right) {
        if (selBeyond && colors) {
            const TColor outside = styleBeyond ? styleBack : FLineBack;
            const TColor selBack = styleBeyond ? styleBack : colors->EffectiveSelBackColor();
            // The pixel where character 0 of the line would fall on this row, so character c sits
            // at base + c * width.
            const int base = SaturateInt(int64_t{FCurrent->Origin.X} - int64_t{Start} * GetCharWidth());
            const int sx = std::max<int64_t>(x, int64_t{base} + int64_t{selFrom} * GetCharWidth());
            // A selection running on to the next line (MaxInt) is filled to the right edge.
            const int ex = selTo == MaxInt ? lr.Right : SaturateInt(int64_t{base} + int64_t{selTo} * GetCharWidth());
            // The areas on either side of the selected span are filled only on an opaque line, or
            // when the line style extends past the end of the line.
            if (!FLineTransparent || styleBeyond) {
                fill(x, sx, outside);
                fill(std::max(ex, x), lr.Right, outside);
            }
            fill(sx, ex, selBack);
        } else if (styleBeyond) {
            fill(x, lr.Right, styleBack);
        } else if (!FLineTransparent) {
            fill(x, lr.Right, FLineBack);
        }
    }

    // The frame is drawn only when current-line highlighting is the sole divider option. The top
    // edge goes on the first row and the bottom edge on the last, so a wrapped line gets one
    // frame.
    if (current && divider->Options() == TEasyLineDividerOptions{TEasyLineDividerOption::ldHighlightCurrentLine}) {
        c.Pen().Assign(&divider->Pen());
        if (FirstPiece) {
            c.MoveTo(lr.Left, lr.Top);
            c.LineTo(lr.Right, lr.Top);
        }
        if (LastPiece) {
            c.MoveTo(lr.Left, lr.Bottom - 1);
            c.LineTo(lr.Right, lr.Bottom - 1);
        }
    }
    c.SetBkMode(oldMode);

    if (divider) {
        const TEasyLineDividerOptions d = divider->Options();
        if (d.Contains(TEasyLineDividerOption::ldSeparateWrapLines) ||
            (d.Contains(TEasyLineDividerOption::ldSeparateLines) && LastPiece)) {
            c.Pen().Assign(&divider->Pen());
            // A pen wider than 1 pixel moves the separator down one pixel.
            const int y = lr.Bottom - 1 + (divider->Pen().Width() > 1 ? 1 : 0);
            c.MoveTo(lr.Left, y);
            c.LineTo(lr.Right, y);
        }
    }
    // Moves the next row below this one, so PaintLine's loop stacks the wrap rows.
    Rect.Top = lr.Bottom;
    Height = h;
}

int TEasyPainter::PaintLineText(int Line, int Start, int End, const TRect& LineRect, int X)
{
    const std::string_view text = FEditor.LineView(Line);
    const int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(INT_MAX)));
    // Start and End are clamped into the line. With nothing to paint, X is returned unchanged.
    const int s = std::clamp(Start, 0, n);
    const int e = std::clamp(End, s, n);
    if (s >= e || !FCanvas)
        return X;
    const TEasyEditorOptions opts = FEditor.Options();
    TEasyEditorColors* colors = FEditor.Colors();
    TCustomEasyParser* parser = FEditor.Parser();
    // Tokens are read only when a parser, live spelling or URL marking needs them. Characters past
    // the token data count as EasyNoToken.
    const bool byTokens = parser || LiveSpell || HighlightUrls;
    const TEasyCharData tokens = byTokens ? FEditor.LineTokenView(Line) : TEasyCharData();
    const bool drawStyle = byTokens && FEditor.HasDrawStyleHandler();

    // Explicit colours: the line style's pair.
    TEasyPieceColors expl;
    FEditor.GetLineStyleColors(Line, expl.Fore, expl.Back);

    // What splits a run.
    const bool selShown = FEditor.Focused() || !FEditor.HideSelection();
    int selFrom = 0, selTo = 0;
    bool hasSel = false;
    if (selShown) {
        if (FEditor.SelectionMode() == TEasyBlockMode::bmStream) {
            hasSel = RangeOnLine(FEditor.SelectionStart(), FEditor.SelectionEnd(), Line, selFrom, selTo);
        } else if (FEditor.SelectionMode() == TEasyBlockMode::bmColumn) {
            const TPoint a = FEditor.SelectionStart(), b = FEditor.SelectionEnd();
            if (Line >= std::min(a.Y, b.Y) && Line <= std::max(a.Y, b.Y)) {
                FEditor.GetRowSelection(Line, selFrom, selTo);
                hasSel = selFrom < selTo;
            }
        }
    }
    int matchFrom = 0, matchTo = 0;
    const bool hasMatch = opts.Contains(TEasyEditorOption::eoEnableSearchHighlight) && !FEditor.SearchMatchEmpty() &&
                          RangeOnLine(FEditor.SearchMatchStart(), FEditor.SearchMatchEnd(), Line, matchFrom, matchTo);
    const bool marks = opts.Contains(TEasyEditorOption::eoPaintFormattingMarks) && FEditor.LineMarksPainted(Line);

    TPoint bracketA{-1, -1}, bracketB{-1, -1};
    const bool brackets =
        opts.Contains(TEasyEditorOption::eoHighlightBrackets) && FEditor.HighlightedBrackets(bracketA, bracketB);
    auto isBracket = [&](int i) {
        return brackets && ((bracketA.Y == Line && bracketA.X == i) || (bracketB.Y == Line && bracketB.X == i));
    };
    auto tokenAt = [&](int i) -> int {
        int t = EasyNoToken;
        if (i < static_cast<int>(tokens.size()))
            t = tokens[static_cast<size_t>(i)];
        if (drawStyle)
            FEditor.GetDrawStyle(Line, i, t);
        return t;
    };
    auto inSel = [&](int i) { return hasSel && i >= selFrom && i < selTo; };
    auto inMatch = [&](int i) { return hasMatch && i >= matchFrom && i < matchTo; };
    auto isMark = [&](int i) { return marks && text[static_cast<size_t>(i)] == ' '; };

    TCanvas& c = *FCanvas;
    c.Font().Assign(&FEditor.Font());
    const TFontStyles fontStyle = FEditor.Font().Style();
    std::string markText;

    int i = s;
    while (i < e) {
        // One run: the same token and bracket mark.
        const int token = byTokens ? tokenAt(i) : EasyNoToken;
        const bool bracket = isBracket(i);
        int j = i + 1;
        while (j < e && (byTokens ? tokenAt(j) : EasyNoToken) == token && isBracket(j) == bracket)
            ++j;
        int tok = token;
        bool misspelt = false;
        // Tokens from EasyMisspelledOffset up to just below EasyNoToken carry a misspelling flag.
        // Subtracting the offset gives the real token, and EasyMisspelledNoToken stands for no
        // token.
        if (tok >= EasyMisspelledOffset && tok < EasyNoToken) {
            misspelt = true;
            tok = tok == EasyMisspelledNoToken ? EasyNoToken : tok - EasyMisspelledOffset;
        }
        TColor back = FLineBack, fore = FEditor.Font().Color();
        TFontStyles style = fontStyle;
        if (byTokens) {
            GetTokenColors(tok, back, style, fore);
            // A token that only has the default background takes the line background, so a
            // current-line highlight shows through it.
            if (back == EffectiveBackColor())
                back = FLineBack;
        }
        if (bracket)
            style += TFontStyles{fsBold};

        // Pieces of the run.
        int k = i;
        while (k < j) {
            const bool sel = inSel(k), match = inMatch(k), mark = isMark(k);
            int m = k + 1;
            // A piece also ends at a change of selection, search match or formatting mark, and is
            // never longer than EasyPaintChunk characters.
            const int limit = std::min(j, k + EasyPaintChunk);
            while (m < limit && inSel(m) == sel && inMatch(m) == match && isMark(m) == mark)
                ++m;
            TColor pf, pb;
            // Colour order: search match first, then selection, then formatting mark, then plain.
            // Line-style colours override every case except a search match.
            if (match && colors) {
                pf = colors->SearchMatchColor();
                pb = colors->SearchMatchBackColor();
            } else if (sel && colors) {
                pf = expl.Fore != -1 ? expl.Fore
                     : opts.Contains(TEasyEditorOption::eoColorSelection) ? fore
                                                                          : colors->EffectiveSelColor();
                pb = expl.Back != -1 ? expl.Back : colors->EffectiveSelBackColor();
            } else if (mark && colors) {
                pf = expl.Fore != -1 ? expl.Fore : colors->FmtMarkColor();
                pb = expl.Back != -1 ? expl.Back : back;
            } else {
                pf = expl.Fore != -1 ? expl.Fore : fore;
                pb = expl.Back != -1 ? expl.Back : back;
            }
            std::string_view piece(text.data() + k, static_cast<size_t>(m - k));
            if (mark) {
                // Blanks shown as middle dots.
                markText.assign(piece.size(), '\xB7');
                piece = markText;
            }
            OutputPiece(piece, X, LineRect, pf, pb, style, misspelt);
            k = m;
        }
        i = j;
    }
    return X;
}

void TEasyPainter::OutputPiece(std::string_view Text, int& X, const TRect& LineRect, TColor Fore, TColor Back,
                               TFontStyles Style, bool Misspelt)
{
    TCanvas& c = *FCanvas;
    // Draws one piece at X with clipping to the line. Every piece is recorded in OutputLengths and
    // moves X by its width, even when it is clipped away or Fore is -1, so later pieces stay
    // aligned.
    const int count = static_cast<int>(Text.size());
    const int w = TextWidth(FEditor.Font(), Text);
    const TRect pr{std::max(X, LineRect.Left), LineRect.Top, std::min(SaturateInt(int64_t{X} + w), LineRect.Right),
                   LineRect.Bottom};
    OutputLengths.push_back(count);
    if (pr.Left < pr.Right && Fore != -1) {
        const TColor oldText = c.TextColor(), oldBack = c.BkColor();
        const TBkMode oldMode = c.BkMode();
        const TFontStyles oldStyle = c.Font().Style();
        // A colour of its own is filled even over a background picture.
        const bool opaque = !FLineTransparent || (Back != -1 && Back != EffectiveBackColor());
        if (Style != oldStyle)
            c.Font().SetStyle(Style);
        c.SetTextColor(Fore);
        if (Back != -1)
            c.SetBkColor(Back);
        c.SetBkMode(opaque && Back != -1 ? TBkMode::bmOpaque : TBkMode::bmTransparent);
        const bool blank = std::all_of(Text.begin(), Text.end(), [](char ch) { return ch == ' '; }) &&
                           !Style.Contains(fsUnderline) && !Style.Contains(fsStrikeOut);
        // A piece of only spaces, with no underline or strike-out, needs only its background, so
        // the brush fill replaces text output.
        if (blank) {
            // Blanks leave no ink: only their background is painted.
            if (opaque && Back != -1) {
                c.Brush().SetStyle(TBrushStyle::bsSolid);
                c.Brush().SetColor(Back);
                c.FillRect(pr);
            }
        } else {
            c.ExtTextOut(X, LineRect.Top, opaque && Back != -1 ? ETO_OPAQUE : 0u, &pr, Text,
                         GetCharWidths(count));
        }
        // The canvas text colour, background, mode and font style are restored for the next piece.
        c.SetTextColor(oldText);
        c.SetBkColor(oldBack);
        c.SetBkMode(oldMode);
        if (Style != oldStyle)
            c.Font().SetStyle(oldStyle);
        if (Misspelt) {
            const int lh = GetDisplayLineHeight();
            // The wavy line sits 3 pixels under the baseline but at least 2 pixels above the
            // line's bottom. For example, ascent 12 with line height 16 gives min(15, 14) = 14.
            const int bottom = std::min(LineRect.Top + Ascent() + 3, LineRect.Top + lh - 2);
            TCanvasStateSaver saver(c);
            c.IntersectClipRect(pr);
            DrawWavyLine(c, {pr.Left, LineRect.Top, pr.Right, bottom},
                         FEditor.Colors() ? FEditor.Colors()->LiveSpellColor() : clRed);
        }
    }
    X = SaturateInt(int64_t{X} + w);
}

} // namespace pendrel
