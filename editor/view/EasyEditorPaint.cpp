// The editor control's paint driver, layout and reactions to source changes.
#include "editor/view/EasyEditor.h"
#include "editor/view/EasyEditorScopes.h"
#include "editor/render/EasyRuler.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "editor/syntax/EasyParser.h"
#include "platform/UpdateGuard.h"

namespace pendrel {

namespace {

// The code treats this value as a sentinel: an EndChar of MaxInt marks a wrap row or page that
// runs to its line's end, a Last of MaxInt means "to the end", and a client Y of MaxInt is a
// position with no place in the window.
constexpr int MaxInt = EasyMaxCoord;
// Images of the gutter's list with a fixed meaning.
constexpr int WrapImage = 10;
// Drawn beside a line that Lines() reports collapsed; it is checked before ExpandedImage, so a
// line reported as both shows this one.
constexpr int CollapsedImage = 12;
// Drawn beside a line that Lines() reports expanded; a line that is neither gets index -1, so no
// folding image is drawn for it.
constexpr int ExpandedImage = 13;
// Lines laid out beyond the top line by a full relayout; the rest waits until it is needed.
constexpr int LazyLayoutLines = 256;
// Lines parsed beyond the top line after an edit.
constexpr int ParseAfterEdit = 100;
// A tab never shows wider than this many columns.
constexpr int MaxTabSpan = 1 << 20;

// Widens both operands to 64 bits before clamping, so a coordinate near MaxInt saturates instead
// of wrapping; for example SatAdd(INT_MAX, 1) gives INT_MAX and SatAdd(INT_MIN, -1) gives INT_MIN.
int SatAdd(int64_t A, int64_t B) { return static_cast<int>(std::clamp<int64_t>(A + B, INT_MIN, INT_MAX)); }
// A product of two int values always fits in 64 bits, so the clamp sees the exact product and
// saturates it; SatMul(100000, 100000) gives INT_MAX rather than a wrapped value.
int SatMul(int64_t A, int64_t B) { return static_cast<int>(std::clamp<int64_t>(A * B, INT_MIN, INT_MAX)); }

// Sets a flag for a scope and puts back what it was.
class TFlagScope {
public:
    // Saves the flag's current value before setting it, so nested scopes restore the inner value:
    // the flag only drops back to false when the outermost scope ends.
    explicit TFlagScope(bool& Flag) : FFlag(Flag), FOld(Flag) { FFlag = true; }
    ~TFlagScope() { FFlag = FOld; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    // Held by reference, so the flag must outlive the scope.
    bool& FFlag;
    bool FOld;
};

// Defers the pages' updates for a scope.
using TPagesUpdate = TUpdateGuard<TEasyPages>;

// Gives the painter a canvas (and the transparent flag) for a scope.
class TPainterCanvas {
public:
    // Swaps the painter's canvas and transparent flag for the scope's lifetime; both are read back
    // first so the destructor can restore them exactly.
    TPainterCanvas(TCustomEasyPainter& Painter, TCanvas* Canvas, bool Transparent)
        : FPainter(Painter), FOldCanvas(Painter.Canvas()), FOldTransparent(Painter.Transparent)
    {
        FPainter.SetCanvas(Canvas);
        FPainter.Transparent = Transparent;
    }
    ~TPainterCanvas()
    {
        FPainter.SetCanvas(FOldCanvas);
        FPainter.Transparent = FOldTransparent;
        // Records built during the scope refer to the canvas being painted, so they are dropped
        // together with it and no later call sees them.
        FPainter.ClearRecords();
    }
    TPainterCanvas(const TPainterCanvas&) = delete;
    TPainterCanvas& operator=(const TPainterCanvas&) = delete;

private:
    TCustomEasyPainter& FPainter;
    TCanvas* FOldCanvas;
    bool FOldTransparent;
};

// Decimal digits of a non-negative number.
int DecimalDigits(int64_t N)
{
    // Counts by repeated division: 0 and 9 give 1, 10 gives 2, 1234 gives 4; a negative N leaves
    // the loop at once and gives 1.
    int d = 1;
    while (N >= 10) {
        N /= 10;
        ++d;
    }
    return d;
}

// An empty rectangle is returned when A and B do not overlap, so callers only test IsEmpty and
// never read IntersectRect's output for that case.
TRect Intersection(const TRect& A, const TRect& B)
{
    TRect r;
    if (!IntersectRect(r, A, B))
        return {};
    return r;
}

// The first wrap row of Line, or -1 (rows are ordered by line); does not ask for more rows.
int FirstWrapRow(const TEasyWrapList& W, int Line)
{
    int lo = 0, hi = W.Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (W.Items(mid).Line < Line)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Only the rows already in the map are searched, so a line whose rows are not laid out yet
    // gives -1.
    return lo < W.Count() && W.Items(lo).Line == Line ? lo : -1;
}

} // namespace

// ---- colours and text -----------------------------------------------------------------

TColor TCustomEasyEdit::GetBackgroundColor() const
{
    // The read-only colour is tested first, so a control that is both read-only and disabled with
    // both options on takes the read-only colour.
    if (HasOption(TEasyEditorOption::eoUseReadOnlyColor) && ReadOnly())
        return FColors->ReadOnlyColor();
    if (HasOption(TEasyEditorOption::eoUseDisabledColor) && !Enabled())
        return FColors->DisabledColor();
    return FColor;
}

void TCustomEasyEdit::GetStyleIndexColors(int Index, TColor& Fore, TColor& Back) const
{
    // -1 stands for "no colour" in both outputs; it is what an out-of-range index or a style that
    // ignores colours leaves.
    Fore = -1;
    Back = -1;
    if (Index < 0 || Index >= FLineStyles->Count())
        return;
    const TEasyLineStyle& style = FLineStyles->Style(Index);
    if (style.IgnoreColors())
        return;
    Back = style.BackColor();
    // The foreground is only taken from the style under eoInvertLineStyle; otherwise only the back
    // colour is set.
    if (HasOption(TEasyEditorOption::eoInvertLineStyle))
        Fore = style.Color();
}

// Returns whether the line's style yields any colour, so callers can fall back to the editor's own
// colours when it is false.
bool TCustomEasyEdit::GetLineStyleColors(int Line, TColor& Fore, TColor& Back) const
{
    Fore = -1;
    Back = -1;
    const TCustomEasyEditSource& source = EditSource();
    // With no line styles in the source the line is not looked up at all.
    if (source.LineStyles.Count() == 0)
        return false;
    GetStyleIndexColors(source.GetLineStyle(Line), Fore, Back);
    return Fore != -1 || Back != -1;
}

// Builds the text the painter would show for Line, with formatting marks substituted in;
// out-of-range lines give an empty string.
void TCustomEasyEdit::GetDisplayText(int Line, std::string& S)
{
    S.clear();
    TCustomEasyEditSource& source = EditSource();
    if (Line < 0 || Line >= source.LineCount())
        return;
    // Without formatting marks the stored line is returned as it is.
    if (!HasOption(TEasyEditorOption::eoPaintFormattingMarks)) {
        S = source.Strings().Get(Line);
        return;
    }
    // Mark slots as this file uses them: 0 replaces blanks, 1 marks tabs, 2 ends the line, 3 ends
    // the text; a mark of 0 switches that mark off.
    const char blank = GetFormattingMark(0);
    const char lineEnd = GetFormattingMark(2);
    char tab = 0;
    std::string text;
    // Tabs are only expanded here when the source keeps real tabs; then the raw text holds them
    // and they are turned into columns below.
    if (source.HasOption(TEasySourceOption::srUseTab)) {
        tab = GetFormattingMark(1);
        text = source.GetRawText(Line);
    } else {
        text = source.Strings().Get(Line);
    }
    // Characters are walked only when a blank or tab mark is on; otherwise the text is taken
    // unchanged.
    if (blank != 0 || tab != 0) {
        const TTabStopList& stops = source.TabStopList();
        S.reserve(text.size() + 1);
        int col = 0;
        for (char ch : text) {
            if (ch == '\t') {
                // The next stop comes from the source's tab stop list for the current display
                // column.
                const int next = stops.NextTabStop(col);
                // Clamped so that a stop at or behind the column still takes one cell and a far
                // stop takes at most MaxTabSpan cells.
                const int span = std::clamp(next - col, 1, MaxTabSpan);
                // The tab mark goes into the cell just left of the span's middle: a span of 6 puts
                // it at k = 2, and a span of 1 at k = 0; -1 means no tab mark.
                const int markAt = tab != 0 ? std::max(span / 2 - 1, 0) : -1;
                for (int k = 0; k < span; ++k)
                    S += k == markAt ? tab : (blank != 0 ? blank : ' ');
                // The column counts display cells, so a tab advances it by its whole span and
                // every other character by one.
                col = SatAdd(col, span);
            } else {
                S += ch == ' ' && blank != 0 ? blank : ch;
                col = SatAdd(col, 1);
            }
        }
    } else {
        // Moved rather than copied, since text is not used again.
        S = std::move(text);
    }
    // The line-end mark is added after everything else, so it takes the cell just past the line's
    // last character.
    if (lineEnd != 0)
        S += lineEnd;
}

// GetFormattingMark is called through const_cast because the method is const while that call is
// not.
bool TCustomEasyEdit::LineMarksPainted(int Line) const
{
    // The painter shows blanks as marks on these lines; not when the blank mark is switched off.
    return HasOption(TEasyEditorOption::eoPaintFormattingMarks) && Line >= 0 && Line < LineCount() &&
           const_cast<TCustomEasyEdit*>(this)->GetFormattingMark(0) != 0;
}

// ---- display rows as the paint driver walks them ------------------------------------------

TPoint TCustomEasyEdit::PaintRowStart(int Row)
{
    // Negative rows are treated as row 0.
    Row = std::max(Row, 0);
    // Under word wrap the wrap map turns the row into a line and its starting character; X can
    // then be non-zero for a continuation row.
    if (FWordWrap) {
        TPoint p;
        FWrapList->WrapToTextPosBeyond({0, Row}, p);
        return p;
    }
    // With hidden lines a row counts visible lines only, so it is mapped to the real line.
    if (HiddenLinesUsed())
        return {0, VisibleToLine(Row)};
    return {0, Row};
}

// The inverse of PaintRowStart: the display row holding Pos.
int TCustomEasyEdit::PaintRowOf(TPoint Pos)
{
    if (FWordWrap) {
        // The false argument is passed straight to FindRow, as it is in RowsBeforeInLine.
        const int row = FWrapList->FindRow(Pos, false);
        if (row >= 0)
            return row;
        // Past the known rows: one row per line.
        const int n = FWrapList->Count();
        if (n == 0)
            return Pos.Y;
        return SatAdd(n - 1, int64_t{Pos.Y} - FWrapList->Items(n - 1).Line);
    }
    if (HiddenLinesUsed())
        return LineToVisible(Pos.Y);
    return Pos.Y;
}

// Counts the rows of RowStart's line that lie above Row. For example, if the line's first row is
// 40 and Row is 42, the result is 2.
int TCustomEasyEdit::RowsBeforeInLine(TPoint RowStart, int Row)
{
    // A row that starts at character 0 is the line's first row, so nothing lies above it.
    if (!FWordWrap || RowStart.X == 0)
        return 0;
    // If the line's first row is unknown or lies after Row, the result is 0.
    const int first = FWrapList->FindRow({0, RowStart.Y}, false);
    return first >= 0 && first <= Row ? Row - first : 0;
}

// Tells InvalidateLines whether the gutter shows something for each line, so that a change to
// lines must also repaint the gutter beside them.
bool TCustomEasyEdit::GutterShowsLineContent() const
{
    // Bookmark and line style changes only count when the gutter is painted, since their images
    // are drawn there.
    if (HasOption(TEasyEditorOption::eoPaintGutter)) {
        const TEasyEditSourceStates s = EditSource().State;
        if (s.Contains(TEasyEditSourceState::csBookMarkChanged) || s.Contains(TEasyEditSourceState::csLineStyleChanged))
            return true;
    }
    // Folding buttons, whether in their own column or on the gutter, depend on the lines.
    if (FoldingColumnShown() || EditSource().HasOption(TEasySourceOption::srAllowHiddenLines))
        return true;
    if (FWordWrap && HasOption(TEasyEditorOption::eoPaintWrapBookmark))
        return true;
    // Line numbers only count here when drawn on the gutter; a separate number column is widened
    // into the invalidation by InvalidateLines itself.
    return FLineNumbers->Visible() && LineNumbersOnGutter();
}

bool TCustomEasyEdit::LineNumbersOnGutter() const
{
    return FLineNumbers->Options().Contains(TEasyLineNumbersOption::lnPaintOnGutter) &&
           HasOption(TEasyEditorOption::eoPaintGutter);
}

bool TCustomEasyEdit::FoldingColumnShown() const
{
    return HiddenLinesUsed() && !HasOption(TEasyEditorOption::eoCollapseButtonOnGutter);
}

// In page layout each page carries its own gutter at the page's left edge; otherwise the gutter
// starts at x = 0.
int TCustomEasyEdit::GutterLeftOf(const TCustomPainterRecord* Record)
{
    // Both the record and its page must be present; otherwise the left edge is 0.
    if (PageLayout() && Record && Record->Page) {
        TRect r;
        Record->Page->GetPageRect(false, r);
        return r.Left;
    }
    return 0;
}

// ---- paint ------------------------------------------------------------------------------------

void TCustomEasyEdit::Paint(TCanvas& Canvas, const TRect& Clip)
{
    // While painting is locked nothing is drawn, and the clip is not filled either.
    if (FPaintLock > 0)
        return;
    TRect area = Clip;
    // Single-page mode paints the chosen page's whole rectangle and ignores Clip; an index outside
    // the pages paints nothing.
    if (FSinglePage) {
        if (FSinglePageIndex < 0 || FSinglePageIndex >= FPages->Count())
            return;
        FPages->Page(FSinglePageIndex).GetPageRect(false, area);
    }
    Canvas.Font().Assign(FFont.get());
    // A background image needs buffering: the text is painted transparently over it off-screen and
    // copied in one piece.
    const bool buffered = FBackground->HasBackground();
    if (!buffered) {
        // The painter draws straight onto the window's canvas, opaque, and gets its old canvas
        // back when the scope ends.
        TPainterCanvas scope(*FPainter, &Canvas, false);
        PaintContent(Canvas, area);
        return;
    }
    // Painted off-screen over the background, then copied in one piece.
    const int w = std::max(ClientWidth(), 1), h = std::max(ClientHeight(), 1);
    // Keeping the same size keeps the same buffer across paints.
    if (FPaintBuffer->Width() != w || FPaintBuffer->Height() != h)
        FPaintBuffer->SetSize(w, h);
    TCanvas& buffer = FPaintBuffer->Canvas();
    buffer.Font().Assign(FFont.get());
    {
        // The inner block ends before the copy, so the painter's canvas and the buffer's clip are
        // restored before the buffer is read.
        TPainterCanvas scope(*FPainter, &buffer, true);
        TCanvasStateSaver saver(buffer);
        buffer.SetClipRect(area);
        PaintContent(buffer, area);
    }
    // Only the part of the area inside the buffer is copied; the same rectangle is used as source
    // and target because both share client coordinates.
    const TRect copy = Intersection(area, {0, 0, w, h});
    if (!copy.IsEmpty())
        Canvas.CopyRect(copy, *FPaintBuffer, copy);
}

// Paints one area: it builds the records, paints pages and gutters under a clip that leaves out
// the rulers, then for each record paints its lines, fills what is left, and adds page breaks,
// page numbers and the margin line.
void TCustomEasyEdit::PaintContent(TCanvas& Canvas, const TRect& Area)
{
    // The brush is set before the records are built, since building them can parse and lay out
    // lines.
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(GetBackgroundColor());
    TRect area = Area;
    // BuildPaintRecords also narrows area, moving its top below the rulers; the unchanged Area is
    // still used for pages and gutters.
    const int count = BuildPaintRecords(area);
    {
        TCanvasStateSaver saver(Canvas);
        // The rulers are not painted over.
        if (const int rh = HorzRulerHeight(); rh > 0 && !PageLayout())
            Canvas.ExcludeClipRect({0, 0, ClientWidth(), rh});
        // The vertical ruler lies between the gutter and the text, from the top offset down.
        if (const int rw = VertRulerWidth(); rw > 0 && !PageLayout())
            Canvas.ExcludeClipRect({GutterWidth(), TopOffset(), GutterWidth() + rw, ClientHeight()});
        // The ruler exclusions hold only inside this block, so they cover pages and gutters but
        // not the text records painted below.
        if (PagesUsed())
            PaintPages(Canvas, Area);
        // The gutter strip is only painted outside page layout; in page layout PaintPages draws
        // each page's own gutter.
        if (!PageLayout() && TextLeftOffset() != 0) {
            PaintGutterStrip(Canvas, {0, std::max(Area.Top, TopOffset()), GutterWidth(), Area.Bottom});
            for (int i = 0; i < count; ++i)
                PaintRecordGutters(Canvas, FPainter->Records(i));
        }
    }
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(GetBackgroundColor());
    // Each record becomes the painter's current record before its lines are painted, since
    // PaintLine is given no record.
    for (int i = 0; i < count; ++i) {
        TCustomPainterRecord& rec = FPainter->Records(i);
        FPainter->SetCurrentRecord(&rec);
        if (HasOption(TEasyEditorOption::eoPaintMargin))
            FMarginX = SatAdd(rec.Origin.X, SatMul(FPainter->GetCharWidth(), FMargin->Position()));
        int bottom = rec.Rect.Top;
        if (!rec.Rect.IsEmpty())
            bottom = PaintRecordLines(Canvas, rec, static_cast<size_t>(i) < FRecordRows.size() ? FRecordRows[static_cast<size_t>(i)] : 0);
        // The rest of the record.
        if (bottom < rec.Rect.Bottom) {
            // The leftover part of the record below the last painted row takes the background
            // image or the background colour.
            const TRect rest{rec.Rect.Left, std::max(bottom, rec.Rect.Top), rec.Rect.Right, rec.Rect.Bottom};
            // The background buffer shares client coordinates, so the same rectangle is copied
            // across.
            if (FBackground->HasBackground()) {
                Canvas.CopyRect(rest, FBackground->Buffer(), rest);
            } else {
                Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
                Canvas.Brush().SetColor(GetBackgroundColor());
                Canvas.FillRect(rest);
            }
        }
        // The break line goes on the page's last pixel row, at origin y + page height − 1.
        if (FPageType == TEasyPageType::ptPageBreaks && rec.Page)
            PaintPageBreak(Canvas, rec, SatAdd(rec.Origin.Y, int64_t{rec.Page->Height} - 1));
        if (PageLayout() && rec.Page)
            PaintPageNumber(Canvas, rec.Page->Index());
        if (HasOption(TEasyEditorOption::eoPaintMargin))
            PaintMarginLine(Canvas, rec);
    }
    // Below the last page of the page-break view.
    if (FPageType == TEasyPageType::ptPageBreaks && count > 0) {
        const TCustomPainterRecord& last = FPainter->Records(count - 1);
        // The strip runs from the last record's bottom down to the area's bottom, across the
        // record's width.
        const TRect below = Intersection({last.Rect.Left, last.Rect.Bottom, last.Rect.Right, Area.Bottom}, Area);
        if (!below.IsEmpty()) {
            Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
            Canvas.Brush().SetColor(GetBackgroundColor());
            Canvas.FillRect(below);
        }
    }
}

// Fills the painter with one record per page to paint, each with a clipped rectangle, an origin
// and its first text position, and parses the lines those records show; the row each record starts
// from is kept in FRecordRows at the same index.
int TCustomEasyEdit::BuildPaintRecords(TRect& Area)
{
    TCustomEasyEditSource& source = EditSource();
    // These flags are copied to the painter on every paint, so a change in the source shows up on
    // the next paint.
    FPainter->LiveSpell = SourceLiveSpell();
    FPainter->HighlightUrls = SourceHighlightUrls();
    // Old records and their rows are dropped first, so the indexes of records and of FRecordRows
    // stay equal.
    FPainter->ClearRecords();
    FRecordRows.clear();
    const int tlo = TextLeftOffset();
    const int lh = std::max(FPainter->GetLineHeight(), 1);
    const int cw = std::max(FPainter->GetCharWidth(), 1);
    // Changes the caller's rectangle: nothing is painted above the top offset where the rulers
    // lie.
    Area.Top = std::max(Area.Top, TopOffset());
    // Without any page there is nothing to paint and no record.
    if (FPages->Count() == 0)
        return 0;

    // Without pages a single record for page 0 covers the text, scrolled left by FLeftColumn
    // columns.
    if (!PagesUsed()) {
        FFirstPaintPage = FLastPaintPage = 0;
        Area.Left = std::max(Area.Left, tlo);
        Area.Right = std::max(Area.Right, SatAdd(tlo, 1));
        TEasyPage& page = FPages->Page(0);
        TRect r;
        page.GetPaintRect(true, false, r);
        // For example, a text offset of 50, a left column of 3 and a char width of 8 give an
        // origin x of 50 − 24 = 26.
        const TPoint origin{SatAdd(tlo, -int64_t{FLeftColumn} * cw), TopOffset()};
        r.Top = origin.Y;
        const TRect rect = Intersection(r, Area);
        // An empty intersection still gives one record, with zero size at the area's corner, so
        // the count returned stays 1.
        TCustomPainterRecord& rec = FPainter->AddRecord(rect.IsEmpty() ? TRect{Area.Left, Area.Top, Area.Left, Area.Top} : rect, origin, &page);
        // The record's FirstRow is added to the top row to give the first display row it shows.
        const int firstRow = SatAdd(FTopRow, rec.FirstRow);
        rec.TopPos = PaintRowStart(firstRow);
        FRecordRows.push_back(FTopRow);
        // The lines shown are parsed (without a parser each line is marked as it is read).
        if (source.Parser())
            source.ParseUpTo(SatAdd(PaintRowStart(SatAdd(firstRow, (rect.Height() + lh - 1) / lh)).Y, 1));
        return 1;
    }

    // Pages.
    int first = 0;
    // Single-page mode paints only the chosen page, clamped to the existing pages.
    if (FSinglePage) {
        first = std::clamp(FSinglePageIndex, 0, FPages->Count() - 1);
    } else if (PageLayout()) {
        // In page layout FTopRow is added to the area's top before the page under that point is
        // looked up.
        first = std::max(FPages->FindPage({0, SatAdd(Area.Top, FTopRow)}, false), 0);
    } else {
        // Otherwise the page holding the top row's text position is looked up; an unknown page
        // falls back to 0.
        first = std::max(FPages->FindPage(PaintRowStart(FTopRow), true), 0);
    }
    // FindPage may answer beyond the pages that exist, so the index is kept inside them.
    first = std::min(first, FPages->Count() - 1);
    FFirstPaintPage = first;
    FLastPaintPage = first;
    const int lastLine = source.LineCount() - 1;
    // Caps the loop at one page per line plus two, so it always ends even if pages stop advancing.
    const int limit = source.LineCount() + 2;  // pages hold at least one row each
    for (int i = first, n = 0; i < FPages->Count() && n <= limit; ++i, ++n) {
        // Pages past the valid ones are computed before their lines or rectangles are read.
        if (i >= FPages->ValidCount())
            FPages->UpdatePage(i, true);
        TEasyPage& page = FPages->Page(i);
        // A page that starts after the text's last line is not painted, unless it is the first
        // page or the text has no lines.
        if (i > first && page.StartLine > lastLine && lastLine >= 0)
            break;
        TRect r;
        page.GetPaintRect(true, false, r);
        TRect area = Area;
        area.Left = std::max(area.Left, tlo);
        // In page layout the right edge must reach past the page's left edge plus the text offset,
        // so the text column is never cut to nothing.
        if (PageLayout())
            area.Right = std::max(area.Right, SatAdd(int64_t{r.Left} + tlo - FLeftColumn, 1));
        else
            area.Right = std::max(area.Right, SatAdd(tlo, 1));
        TRect paint = r;
        // The painted part of the page is only as tall as the text it holds, so the record's rest
        // below it is filled instead.
        paint.Bottom = SatAdd(r.Top, page.CalcHeight());
        const TRect rect = Intersection(paint, area);
        const TPoint origin{r.Left, r.Top};
        TCustomPainterRecord& rec =
            FPainter->AddRecord(rect.IsEmpty() ? TRect{r.Left, r.Top, r.Left, r.Top} : rect, origin, &page);
        // The page's first row comes from its start position, so a page that starts inside a
        // wrapped line begins on the right row.
        const int baseRow = PaintRowOf({page.StartChar, page.StartLine});
        rec.TopPos = PaintRowStart(SatAdd(baseRow, rec.FirstRow));
        // When the record starts on the page's own first line with no rows skipped, it starts at
        // the page's start character.
        if (rec.TopPos.Y == page.StartLine && rec.FirstRow == 0)
            rec.TopPos.X = page.StartChar;
        // The page's base row is kept for PaintRecordLines and PaintRecordGutters.
        FRecordRows.push_back(baseRow);
        FLastPaintPage = i;
        // Only pages that show something are parsed, and only as far as their last line.
        if (!rect.IsEmpty() && source.Parser())
            source.ParseUpTo(std::min(page.EndLine, lastLine));
        TRect full;
        page.GetPageRect(false, full);
        // The walk stops once a page reaches the area's bottom or starts below it; in single-page
        // mode it stops after one page.
        if (FSinglePage || full.Bottom >= Area.Bottom || r.Top >= Area.Bottom)
            break;
        // The next page: computed, or added while the text goes on.
        if (i + 1 >= FPages->Count()) {
            // More text remains when the page ends before the last line, or ends on it without
            // running to its end.
            const bool more = page.EndLine < lastLine || (page.EndLine == lastLine && page.EndChar != MaxInt);
            if (!more || page.EndLine >= MaxInt)
                break;
            const int before = FPages->Count();
            FPages->Add();
            // An add that does not grow the list ends the walk rather than looping.
            if (FPages->Count() == before)
                break;
            TEasyPage& next = FPages->Page(i + 1);
            // A new page that does not start after this one ends the walk, so the same text is not
            // painted twice.
            if (next.StartLine < page.StartLine || (next.StartLine == page.StartLine && next.StartChar <= page.StartChar))
                break;
        }
    }
    // Records can be fewer than pages walked, since the walk can stop early.
    return FPainter->RecordCount();
}

// Paints the record's lines from its top position down and returns the y just below the last row
// painted, which PaintContent uses to fill the rest.
int TCustomEasyEdit::PaintRecordLines(TCanvas& Canvas, TCustomPainterRecord& Record, int BaseRow)
{
    TCustomEasyEditSource& source = EditSource();
    const int lh = std::max(FPainter->GetLineHeight(), 1);
    const int count = source.LineCount();
    const int firstRow = SatAdd(BaseRow, Record.FirstRow);
    // The origin plus the rows the record skips gives the first row's top.
    int y = SatAdd(Record.Origin.Y, SatMul(Record.FirstRow, lh));
    // Then y is moved up by the rows of the top line that lie above the record: with a line height
    // of 16 and 2 such rows, by 32, so y is where that line's first row would be.
    y = SatAdd(y, -int64_t{RowsBeforeInLine(Record.TopPos, firstRow)} * lh);
    const bool marks = HasOption(TEasyEditorOption::eoPaintFormattingMarks);
    const bool hidden = HiddenLinesUsed();
    TCanvasStateSaver saver(Canvas);
    Canvas.IntersectClipRect(Record.Rect);
    // The top position's line is where painting starts, with a negative line treated as 0.
    int line = std::max(Record.TopPos.Y, 0);
    // With pages each record stops at its page's last line; otherwise all lines may be painted.
    const int lastLine = Record.Page && PagesUsed() ? std::min(Record.Page->EndLine, count - 1) : count - 1;
    while (y < Record.Rect.Bottom && line <= lastLine) {
        // Hidden lines take no height and are skipped.
        if (hidden && !source.Strings().IsLineVisible(line)) {
            ++line;
            continue;
        }
        const int top = y;
        int h = 0;
        // Only the first line can start above the record.
        const int before = line == Record.TopPos.Y ? RowsBeforeInLine(Record.TopPos, firstRow) : 0;
        if (before > 0) {
            // A line that starts above the record: its rows from the first one shown are painted.
            const int from = SatAdd(top, SatMul(before, lh));
            TRect r{Record.Rect.Left, from, Record.Rect.Right, Record.Rect.Bottom};
            // The height includes the skipped rows, so adding it to y, which stands at the line's
            // first row, lands below the line's last row.
            h = SatAdd(PaintRowsFrom(line, firstRow, r), SatMul(before, lh));
        } else {
            TRect r{Record.Rect.Left, y, Record.Rect.Right, Record.Rect.Bottom};
            h = FPainter->PaintLine(line, r);
        }
        // A height of zero or less from the painter ends the record, so the loop cannot stall on
        // one line.
        if (h <= 0)
            break;
        // Tab and line-end marks go over the painted line, from the line's first row top.
        if (marks)
            PaintLineMarks(Canvas, Record, line, top);
        y = SatAdd(y, h);
        ++line;
    }
    // The end-of-text mark as one more row.
    if (marks && line >= count && y < Record.Rect.Bottom) {
        const char mark = GetFormattingMark(3);
        if (mark != 0) {
            const TRect row{Record.Rect.Left, y, Record.Rect.Right, SatAdd(y, lh)};
            Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
            Canvas.Brush().SetColor(GetBackgroundColor());
            Canvas.FillRect(row);
            DrawMark(Canvas, Record.Origin.X, y, mark, GetBackgroundColor(), false);
            y = row.Bottom;
        }
    }
    // y is only raised by the end-of-text mark's row, so a record where nothing was painted
    // returns its starting y.
    return y;
}

// Paints Line starting from its display row Row and returns the painted height.
int TCustomEasyEdit::PaintRowsFrom(int Line, int Row, TRect& Rect)
{
    // The painter paints a line from its first row: it is shown a wrap map holding only the rows
    // of the line from Row on, so that the rows above the window cost nothing.
    auto part = std::make_unique<TEasyWrapList>();
    // The copied rows are those from index Row on while they belong to Line.
    for (int i = Row; i < FWrapList->Count() && FWrapList->Items(i).Line == Line; ++i)
        part->Add(FWrapList->Items(i));
    // If Row holds none of Line's rows, the line is painted normally, from its first row.
    if (part->Count() == 0)
        return FPainter->PaintLine(Line, Rect);
    class TSwap {
    public:
        // The swap happens on construction and is undone on destruction, so FWrapList is given
        // back even if PaintLine throws.
        TSwap(std::unique_ptr<TEasyWrapList>& A, std::unique_ptr<TEasyWrapList>& B) : FA(A), FB(B) { FA.swap(FB); }
        ~TSwap() { FA.swap(FB); }
        TSwap(const TSwap&) = delete;
        TSwap& operator=(const TSwap&) = delete;

    private:
        std::unique_ptr<TEasyWrapList>& FA;
        std::unique_ptr<TEasyWrapList>& FB;
    } swap(FWrapList, part);
    return FPainter->PaintLine(Line, Rect);
}

// Draws one mark character in a single cell, one character wide and one line high, clipped to that
// cell; when opaque the cell is filled with Back.
void TCustomEasyEdit::DrawMark(TCanvas& Canvas, int X, int Y, char Mark, TColor Back, bool Opaque)
{
    const int cw = std::max(FPainter->GetCharWidth(), 1);
    const int lh = std::max(FPainter->GetLineHeight(), 1);
    TCanvasStateSaver saver(Canvas);
    Canvas.Font().Assign(FFont.get());
    Canvas.SetTextColor(FColors->FmtMarkColor());
    Canvas.SetBkColor(Back);
    Canvas.SetBkMode(Opaque ? TBkMode::bmOpaque : TBkMode::bmTransparent);
    const TRect cell{X, Y, SatAdd(X, cw), SatAdd(Y, lh)};
    // Only one byte is drawn, taken from Mark itself.
    Canvas.ExtTextOut(X, Y, Opaque ? ETO_OPAQUE | ETO_CLIPPED : ETO_CLIPPED, &cell, std::string_view(&Mark, 1), nullptr);
}

// Draws the tab and line-end marks of one painted line; Top is the top of the line's first row.
void TCustomEasyEdit::PaintLineMarks(TCanvas& Canvas, TCustomPainterRecord& Record, int Line, int Top)
{
    // The painter shows blanks as marks itself; the tab and line-end marks are drawn here.
    TCustomEasyEditSource& source = EditSource();
    const char lineEnd = GetFormattingMark(2);
    // Tab marks are only drawn when the source keeps real tabs.
    const char tab = source.HasOption(TEasySourceOption::srUseTab) ? GetFormattingMark(1) : 0;
    if (lineEnd == 0 && tab == 0)
        return;
    const int cw = std::max(FPainter->GetCharWidth(), 1);
    const int lh = std::max(FPainter->GetLineHeight(), 1);
    // Rows of the line: (first character, end character) from Top down.
    int firstRow = -1, rows = 1;
    // Counts the line's rows in the wrap map, so cellOf can place a column on its row.
    if (FWordWrap) {
        firstRow = FirstWrapRow(*FWrapList, Line);
        if (firstRow >= 0) {
            rows = 0;
            for (int i = firstRow; i < FWrapList->Count() && FWrapList->Items(i).Line == Line; ++i)
                ++rows;
        }
    }
    // Places a column on the row that holds it; the last row takes every column past its end. With
    // rows [0, 20) and [20, MaxInt), column 25 falls on row 1 at origin x + 5 × char width.
    auto cellOf = [&](int Column, TPoint& P) {
        int row = 0, start = 0;
        if (firstRow >= 0) {
            for (int i = 0; i < rows; ++i) {
                const TEasyWrapRow& r = FWrapList->Items(firstRow + i);
                // A row holds columns from its start up to its end character; the last row also
                // takes columns beyond its end.
                if (Column >= r.StartChar && (Column < r.EndChar || i == rows - 1)) {
                    row = i;
                    start = r.StartChar;
                    break;
                }
            }
        }
        P = {SatAdd(Record.Origin.X, SatMul(int64_t{Column} - start, cw)), SatAdd(Top, SatMul(row, lh))};
    };
    // Selection colours behind the marks only show when the control has focus or keeps its
    // selection shown.
    const bool selShown = Focused() || !FHideSelection;
    // The mark's background follows the text under it: selection first, then the line style's back
    // colour, then the editor's background.
    auto backAt = [&](int Column) -> TColor {
        if (selShown && FBlockMode != TEasyBlockMode::bmNone && IsInSelection(Column, Line))
            return FColors->EffectiveSelBackColor();
        TColor fore = -1, back = -1;
        if (GetLineStyleColors(Line, fore, back) && back != -1)
            return back;
        return GetBackgroundColor();
    };
    if (tab != 0) {
        if (source.Strings().HasTab(Line)) {
            const std::string raw = source.GetRawText(Line);
            const TTabStopList& stops = source.TabStopList();
            int col = 0;
            for (char ch : raw) {
                if (ch == '\t') {
                    const int next = stops.NextTabStop(col);
                    const int span = std::clamp(next - col, 1, MaxTabSpan);
                    // The mark sits just left of the middle of the tab's span, the same cell
                    // GetDisplayText uses.
                    const int at = SatAdd(col, std::max(span / 2 - 1, 0));
                    TPoint p;
                    cellOf(at, p);
                    // A mark is only drawn when its cell overlaps the record horizontally.
                    if (p.X < Record.Rect.Right && p.X + cw > Record.Rect.Left)
                        DrawMark(Canvas, p.X, p.Y, tab, backAt(at), !FPainter->Transparent);
                    col = SatAdd(col, span);
                } else {
                    col = SatAdd(col, 1);
                }
                // Scanning stops once the column passes four times MaxTabSpan, which caps the work
                // on very long runs of tabs.
                if (col > MaxTabSpan * 4)
                    break;
            }
        }
    }
    if (lineEnd != 0) {
        // The line-end mark goes in the cell just past the line's last character.
        const int len = source.LineLength(Line);
        TPoint p;
        cellOf(len, p);
        if (p.X < Record.Rect.Right && p.X + cw > Record.Rect.Left)
            DrawMark(Canvas, p.X, p.Y, lineEnd, backAt(len), false);
    }
}

// ---- gutter -----------------------------------------------------------------------------------

void TCustomEasyEdit::PaintGutterStrip(TCanvas& Canvas, const TRect& Area)
{
    // Paints the gutter background, the separate line-number column and the rest of the text
    // offset for the strip; per-row numbers and images are left to PaintRecordGutters.
    if (Area.Bottom <= Area.Top)
        return;
    int x = Area.Left;
    const int top = Area.Top, bottom = Area.Bottom;
    if (HasOption(TEasyEditorOption::eoPaintGutter)) {
        const int gw = FGutter->GetPaintWidth();
        // The gutter's own part is 2 pixels narrower than its paint width, leaving room for the
        // double line at its right edge.
        const TRect own{x, top, SatAdd(x, std::max(gw - 2, 0)), bottom};
        TEasyGutterBackground& bg = FGutter->Background();
        if (bg.HasBackground() && !own.IsEmpty()) {
            // The buffer is drawn from the gutter's left edge down from the top of the window.
            const TRect src{own.Left - x, own.Top, own.Right - x, own.Bottom};
            Canvas.CopyRect(own, bg.Buffer(), src);
        } else if (!own.IsEmpty()) {
            Canvas.Brush().Assign(&FGutter->Brush());
            Canvas.FillRect(own);
        }
        if (gw >= 2) {
            TCanvasStateSaver saver(Canvas);
            // The double line is drawn at x + gw − 2, to the right of the gutter's own part.
            DrawDoubleVerticalLine(Canvas, {x, top, SatAdd(x, gw), bottom - 1}, SatAdd(x, gw - 2), FGutter->Pen(),
                                   FGutter->BackColor());
        }
        x = SatAdd(x, gw);
    }
    // Line numbers have their own column right of the gutter unless they are drawn on the gutter.
    if (FLineNumbers->Visible() && !LineNumbersOnGutter()) {
        Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush().SetColor(FLineNumbers->BackColor());
        Canvas.FillRect({x, top, SatAdd(x, FLineNumberWidth), bottom});
        x = SatAdd(x, FLineNumberWidth);
    }
    // The extra width and the folding column take the text's brush.
    const int rest = std::max(SatAdd(Area.Left, GutterWidth()) - x, 0);
    if (rest > 0) {
        Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush().SetColor(GetBackgroundColor());
        Canvas.FillRect({x, top, SatAdd(x, rest), bottom});
    }
}

// Paints the numbers and images of each row a record shows, from the record's first row down to
// its bottom, its page's last line or the text's end.
void TCustomEasyEdit::PaintRecordGutters(TCanvas& Canvas, TCustomPainterRecord& Record)
{
    if (Record.Rect.IsEmpty())
        return;
    const int lh = std::max(FPainter->GetLineHeight(), 1);
    const int left = GutterLeftOf(&Record);
    const int width = GutterWidth();
    if (width <= 0)
        return;
    // Finds the record's base row by matching its address against the painter's records; FTopRow
    // is used if it is not found.
    int baseRow = FTopRow;
    for (int i = 0; i < FPainter->RecordCount(); ++i)
        if (&FPainter->Records(i) == &Record && static_cast<size_t>(i) < FRecordRows.size())
            baseRow = FRecordRows[static_cast<size_t>(i)];
    TCustomEasyEditSource& source = EditSource();
    const int count = source.LineCount();
    const bool beyond = FLineNumbers->Options().Contains(TEasyLineNumbersOption::lnPaintBeyondEof);
    // With pages the gutter stops at the page's last line; otherwise only the text's end or the
    // record's bottom stops it.
    const int lastLine = Record.Page && PagesUsed() ? Record.Page->EndLine : MaxInt;
    TCanvasStateSaver saver(Canvas);
    Canvas.IntersectClipRect({left, Record.Rect.Top, SatAdd(left, width), Record.Rect.Bottom});
    // Formatted text: every row as tall as the painter measured it, so numbers stay beside their rows.
    const bool formatted = IsFormattedText();
    // Formatted rows use the painter's measured height, at least 1; plain rows all share the line
    // height.
    auto rowHeight = [&](int Row) { return formatted ? std::max(FPainter->GetRowHeightAt(-1, Row), 1) : lh; };
    int y = Record.Origin.Y;
    // With formatted text the skipped rows' own heights are added up, so the first row's top
    // matches the painted text.
    if (formatted) {
        for (int k = 0; k < Record.FirstRow && y < Record.Rect.Bottom; ++k)
            y = SatAdd(y, rowHeight(SatAdd(baseRow, k)));
    } else {
        y = SatAdd(Record.Origin.Y, SatMul(Record.FirstRow, lh));
    }
    for (int k = Record.FirstRow;; ++k) {
        // A y that saturated at INT_MAX also ends the walk, so the loop cannot run on forever.
        if (y >= Record.Rect.Bottom || y == INT_MAX)
            break;
        const int row = SatAdd(baseRow, k);
        const TPoint start = PaintRowStart(row);
        // The row's line is past the page's last line.
        if (start.Y > lastLine)
            break;
        // Past the text, rows only continue when numbers are painted beyond the end.
        if (start.Y >= count && !beyond)
            break;
        const int h = rowHeight(row);
        // A row that starts at character 0 is its line's first row, and only that row shows the
        // number and the line-wide images.
        PaintRowGutter(Canvas, {left, y, SatAdd(left, width), SatAdd(y, h)}, start.Y, row, start.X == 0);
        y = SatAdd(y, h);
    }
}

// Paints one row's gutter: the number, then the folding column's background, then the images on
// top.
void TCustomEasyEdit::PaintRowGutter(TCanvas& Canvas, const TRect& RowRect, int Line, int Row, bool FirstRowOfLine)
{
    if (FLineNumbers->Visible())
        PaintLineNumber(Canvas, RowRect, Line, FirstRowOfLine);
    if (FoldingColumnShown()) {
        // The folding column is as wide as one gutter image and lies at the right end of the
        // gutter width.
        const int w = FGutter->Images().Width();
        const int right = RowRect.Left + GutterWidth();
        Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush().SetColor(GetBackgroundColor());
        Canvas.FillRect({right - w, RowRect.Top, right, RowRect.Bottom});
    }
    WalkRowImages(&Canvas, RowRect, Line, Row, FirstRowOfLine, 0);
}

// Paints the line number in its cell, either inside the gutter's own part or in the separate
// number column, which is filled first.
void TCustomEasyEdit::PaintLineNumber(TCanvas& Canvas, const TRect& RowRect, int Line, bool FirstRowOfLine)
{
    const bool onGutter = LineNumbersOnGutter();
    const int gw = FGutter->GetPaintWidth();
    TRect cell;
    // On the gutter the cell is the gutter's own part, 2 pixels narrower than its paint width.
    if (onGutter)
        cell = {RowRect.Left, RowRect.Top, SatAdd(RowRect.Left, std::max(gw - 2, 0)), RowRect.Bottom};
    else
        cell = {SatAdd(RowRect.Left, HasOption(TEasyEditorOption::eoPaintGutter) ? gw : 0), RowRect.Top, 0,
                RowRect.Bottom};
    if (!onGutter)
        cell.Right = SatAdd(cell.Left, FLineNumberWidth);
    const bool exists = Line >= 0 && Line < LineCount();
    // Only a line's first row shows a number; lines past the text only show one when numbers are
    // painted beyond the end.
    const bool show = FirstRowOfLine &&
                      (exists || FLineNumbers->Options().Contains(TEasyLineNumbersOption::lnPaintBeyondEof));
    if (!onGutter) {
        Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush().SetColor(FLineNumbers->BackColor());
        Canvas.FillRect(cell);
    }
    if (!show || cell.IsEmpty() || Line < 0)
        return;
    std::string text = std::to_string(int64_t{Line} + FLineNumbers->StartFrom());
    const size_t digits = static_cast<size_t>(std::max(FLineNumberDigits, 1));
    if (text.size() < digits) {
        if (FLineNumbers->Alignment() == TEasyLineNumbersAlign::lnRight)
            text.insert(0, digits - text.size(), ' ');
        else
            text.append(digits - text.size(), ' ');
    }
    const int cw = std::max(FPainter->GetCharWidth(), 1);
    const int w = SatMul(static_cast<int64_t>(text.size()), cw);
    // On the gutter the text is right-aligned to the cell; in the separate column it starts half
    // the indent in from the left.
    const int x = onGutter ? SatAdd(cell.Right, -int64_t{w}) : SatAdd(cell.Left, FLineNumbers->Indent() / 2);
    // Over a gutter background the number is drawn transparently, so the image shows through.
    const bool transparent = onGutter && FGutter->Background().HasBackground();
    TCanvasStateSaver saver(Canvas);
    Canvas.Font().Assign(FFont.get());
    Canvas.Font().SetColor(FLineNumbers->Color());
    Canvas.SetTextColor(FLineNumbers->Color());
    Canvas.SetBkColor(FLineNumbers->BackColor());
    Canvas.SetBkMode(transparent ? TBkMode::bmTransparent : TBkMode::bmOpaque);
    const TRect textRect = onGutter ? TRect{std::max(x, cell.Left), cell.Top, cell.Right, cell.Bottom} : cell;
    // Every character gets the same advance of one char width, so numbers line up in columns
    // whatever the font's digit widths.
    std::vector<int> advances(text.size(), cw);
    Canvas.ExtTextOut(x, cell.Top, (transparent ? 0u : ETO_OPAQUE) | ETO_CLIPPED, &textRect, text, advances.data());
}

// Walks the row's gutter images in their fixed order, either drawing them on Canvas or, with a
// null Canvas, returning the index of the image under X; -1 means none.
int TCustomEasyEdit::WalkRowImages(TCanvas* Canvas, const TRect& RowRect, int Line, int Row, bool FirstRowOfLine,
                                   int X)
{
    TImageList& images = FGutter->Images();
    const int iw = images.Width(), ih = images.Height();
    const int gutterRight = SatAdd(RowRect.Left, FGutter->GetPaintWidth());
    int x = RowRect.Left;
    TCustomEasyEditSource& source = EditSource();
    const bool paintGutter = HasOption(TEasyEditorOption::eoPaintGutter);
    // One image: drawn in its slot, or (hit test) matched against X. True when the walk ends.
    auto image = [&](int Index, bool OnGutter, int SlotLeft, int& Found) -> bool {
        if (Index < 0 || Index >= images.Count())
            return false;
        // SlotLeft INT_MIN means the next running slot, which then moves right by one image width;
        // any other value is a fixed slot that does not move the running x.
        const int slot = SlotLeft == INT_MIN ? x : SlotLeft;
        // Hit test: the image whose slot spans X is the answer and ends the walk.
        if (!Canvas) {
            if (X >= slot && X < slot + iw) {
                Found = Index;
                return true;
            }
        } else if (!(OnGutter && slot + iw > gutterRight)) {
            const int h = RowRect.Height();
            // The image is centred vertically when the row is taller than it.
            const int y = RowRect.Top + (h > ih ? (h - ih) / 2 : 0);
            images.Draw(*Canvas, slot + 2, y, Index);
        }
        if (SlotLeft == INT_MIN)
            x = SatAdd(x, iw);
        return false;
    };
    int found = -1;
    const bool exists = Line >= 0 && Line < source.LineCount();
    // 1. Folding button.
    if (exists && FirstRowOfLine && HiddenLinesUsed()) {
        // The button sits on the gutter only when the option is set and the gutter is painted.
        const bool onGutter = HasOption(TEasyEditorOption::eoCollapseButtonOnGutter) && paintGutter;
        const int index = Lines().IsLineCollapsed(Line) ? CollapsedImage
                          : Lines().IsLineExpanded(Line) ? ExpandedImage
                                                         : -1;
        if (onGutter) {
            if (image(index, true, INT_MIN, found))
                return found;
        } else if (!HasOption(TEasyEditorOption::eoCollapseButtonOnGutter)) {
            const int left = SatAdd(RowRect.Left, GutterWidth() - iw);
            if (image(index, false, left, found))
                return found;
        }
    }
    // Without a painted gutter, or on rows past the text, no other images exist.
    if (!paintGutter || !exists)
        return Canvas ? -1 : found;
    // 2. The line style's image.
    if (FirstRowOfLine) {
        // The line style's image is looked up only for a valid style index.
        const int style = source.GetLineStyle(Line);
        if (style >= 0 && style < FLineStyles->Count())
            if (image(FLineStyles->Style(style).ImageIndex(), true, INT_MIN, found))
                return found;
    }
    // 3. Bookmarks of the line (under word wrap on the row holding the bookmark's column).
    const TEasyBookMarkList& marks = source.Bookmarks;
    // The walk starts at the first bookmark at or after Line and stops at the first one on another
    // line, so the list must be ordered by line.
    for (int i = marks.FirstAtOrAfter(Line); i < marks.Count(); ++i) {
        const TEasyBookMark& m = marks.List()[static_cast<size_t>(i)];
        if (m.Y != Line)
            break;
        // Under word wrap a bookmark is only drawn on the row holding its column.
        if (FWordWrap && PaintRowOf({m.X, m.Y}) != Row)
            continue;
        if (image(m.Index, true, INT_MIN, found))
            return found;
    }
    // 4. The wrap image on continuation rows.
    if (FWordWrap && !FirstRowOfLine && HasOption(TEasyEditorOption::eoPaintWrapBookmark))
        if (image(WrapImage, true, INT_MIN, found))
            return found;
    // When drawing the result is always -1; a hit test returns whatever was found.
    return Canvas ? -1 : found;
}

// Maps a client point to the gutter image under it, by working out the row and walking its images
// without drawing.
int TCustomEasyEdit::GutterHitTest(int X, int Y)
{
    const int lh = std::max(FPainter->GetLineHeight(), 1);
    const int top = TopOffset();
    if (Y < top || PageLayout())
        return GutterHitTestPaged(X, Y);
    // Rows are a fixed line height apart from the top offset: with a top of 20, a line height of
    // 16 and Y 60, k is 2.
    const int k = (Y - top) / lh;
    const int row = SatAdd(FTopRow, k);
    const TPoint start = PaintRowStart(row);
    // The row's rectangle spans the gutter from x = 0.
    const TRect rowRect{0, SatAdd(top, SatMul(k, lh)), GutterWidth(), SatAdd(top, SatMul(k + 1, lh))};
    if (X < 0 || X >= rowRect.Right)
        return -1;
    // A null canvas makes WalkRowImages hit test instead of draw.
    return WalkRowImages(nullptr, rowRect, start.Y, row, start.X == 0, X);
}

// In page layout the point is mapped to a text position and back, so the row and page's gutter
// come from the layout itself.
int TCustomEasyEdit::GutterHitTestPaged(int X, int Y)
{
    if (!PageLayout() || Y < TopOffset())
        return -1;
    TPoint pos;
    // The text position under the point gives its display row, and that row's start is mapped back
    // to client y.
    ClientToTextPos({X, Y}, 0, pos);
    const int row = PaintRowOf(pos);
    const TPoint start = PaintRowStart(row);
    TPoint p;
    TextToClient(start, 0, p);
    // The page holding the row's start gives the gutter's left edge; an unknown page falls back to
    // page 0.
    const int page = FPages->FindPage(start, true);
    TRect pr;
    FPages->Page(std::max(page, 0)).GetPageRect(false, pr);
    const int lh = std::max(FPainter->GetLineHeight(), 1);
    const TRect rowRect{pr.Left, p.Y, SatAdd(pr.Left, GutterWidth()), SatAdd(p.Y, lh)};
    if (X < rowRect.Left || X >= rowRect.Right)
        return -1;
    return WalkRowImages(nullptr, rowRect, start.Y, row, start.X == 0, X);
}

// ---- pages ------------------------------------------------------------------------------------

void TCustomEasyEdit::PaintPages(TCanvas& Canvas, const TRect& Area)
{
    // In page layout, fills the border, each page and its gutter, and draws each page's frame and
    // shadow; in the page-break view it fills each record's text area.
    if (FPainter->RecordCount() == 0)
        return;
    if (PageLayout()) {
        // Around and below the pages.
        if (!FSinglePage) {
            Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
            Canvas.Brush().SetColor(FBorderColor);
            Canvas.FillRect(Area);
        }
        for (int i = 0; i < FPainter->RecordCount(); ++i) {
            TCustomPainterRecord& rec = FPainter->Records(i);
            if (!rec.Page)
                continue;
            TRect page;
            rec.Page->GetPageRect(false, page);
            Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
            Canvas.Brush().SetColor(GetBackgroundColor());
            // Each page's whole rectangle takes the background before its gutter is drawn.
            Canvas.FillRect(page);
            // The gutter down the page's text.
            TRect text;
            rec.Page->GetPaintRect(true, false, text);
            // The gutter strip and its rows are clipped to the page, from the page's text top.
            if (TextLeftOffset() != 0) {
                TCanvasStateSaver saver(Canvas);
                Canvas.IntersectClipRect(page);
                PaintGutterStrip(Canvas, {page.Left, text.Top, page.Right, std::min(text.Bottom, page.Bottom)});
                PaintRecordGutters(Canvas, rec);
            }
            if (FSinglePage)
                continue;
            // A 2-pixel border strip under the page clears what lay there before the shadow is
            // drawn.
            Canvas.Brush().SetColor(FBorderColor);
            Canvas.FillRect({page.Left, page.Bottom, page.Right, SatAdd(page.Bottom, 2)});
            // A black frame 1 pixel outside the page, with black strips down the right and along
            // the bottom, gives a 1-pixel shadow offset to the right and below.
            Canvas.Brush().SetColor(clBlack);
            Canvas.FrameRect({page.Left - 1, page.Top - 1, SatAdd(page.Right, 1), SatAdd(page.Bottom, 1)});
            Canvas.FillRect({SatAdd(page.Right, 1), page.Top, SatAdd(page.Right, 2), SatAdd(page.Bottom, 2)});
            Canvas.FillRect({page.Left, SatAdd(page.Bottom, 1), SatAdd(page.Right, 2), SatAdd(page.Bottom, 2)});
        }
        return;
    }
    // Page breaks: each page's text area takes the background, its gutter is painted.
    for (int i = 0; i < FPainter->RecordCount(); ++i) {
        TCustomPainterRecord& rec = FPainter->Records(i);
        if (rec.Rect.IsEmpty())
            continue;
        Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush().SetColor(GetBackgroundColor());
        Canvas.FillRect(rec.Rect);
    }
}

// Prints the 1-based page number at the page's bottom, aligned as the page asks; pages that do not
// paint a number are skipped.
void TCustomEasyEdit::PaintPageNumber(TCanvas& Canvas, int PageIndex)
{
    if (PageIndex < 0 || PageIndex >= FPages->Count())
        return;
    TEasyPage& page = FPages->Page(PageIndex);
    // Each page decides for itself whether its number is shown.
    if (!page.PaintPageNumber())
        return;
    TRect r;
    page.GetPageRect(false, r);
    const std::string text = std::to_string(PageIndex + 1);
    TCanvasStateSaver saver(Canvas);
    Canvas.Font().Assign(FPageNumFont.get());
    Canvas.SetTextColor(FPageNumFont->Color());
    Canvas.SetBkMode(TBkMode::bmTransparent);
    const TSize size = Canvas.TextExtent(text);
    int x = SatAdd(r.Left, 2);
    switch (page.NumAlignment()) {
    // Right-justified numbers end 2 pixels in from the page's right edge; the default keeps them 2
    // pixels in from the left.
    case TAlignment::taRightJustify: x = SatAdd(r.Right, -int64_t{size.cx} - 2); break;
    // Centred in the page's width: a page from 100 to 700 with text 20 wide puts it at 100 + 290 =
    // 390.
    case TAlignment::taCenter: x = SatAdd(r.Left, (int64_t{r.Right} - r.Left - size.cx) / 2); break;
    default: break;
    }
    // The text's bottom sits 1 pixel above the page's bottom.
    Canvas.TextOut(x, SatAdd(r.Bottom, -int64_t{size.cy} - 1), text);
}

// Draws a dotted black line across the window at Y, except under the page where the text ends.
void TCustomEasyEdit::PaintPageBreak(TCanvas& Canvas, const TCustomPainterRecord& Record, int Y)
{
    const TEasyPage* page = Record.Page;
    if (!page)
        return;
    // The page where the text ends either ends past the last line or ends on it and runs to its
    // end.
    const int lastLine = LineCount() - 1;
    // A last page on which the text ends has no break.
    if (page->EndLine > lastLine || (page->EndLine == lastLine && page->EndChar == MaxInt))
        return;
    // At the bottom of the page's last row.
    const int y = Y;
    TCanvasStateSaver saver(Canvas);
    Canvas.Pen().SetColor(clBlack);
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetStyle(TPenStyle::psDot);
    Canvas.MoveTo(0, y);
    Canvas.LineTo(ClientWidth(), y);
}

// Draws the margin line at FMarginX, down the window outside page layout or down the record's
// rectangle within its page in page layout.
void TCustomEasyEdit::PaintMarginLine(TCanvas& Canvas, const TCustomPainterRecord& Record)
{
    // Outside page layout the line spans the window from the text offset rightwards.
    int top = 0, bottom = ClientHeight(), left = TextLeftOffset(), right = ClientWidth();
    if (PageLayout() && Record.Page) {
        TRect page;
        Record.Page->GetPageRect(false, page);
        top = Record.Rect.Top;
        bottom = Record.Rect.Bottom;
        left = page.Left;
        right = page.Right;
    }
    // A margin outside the allowed range, or an empty height, draws nothing.
    if (FMarginX < left || FMarginX >= right || top >= bottom)
        return;
    TCanvasStateSaver saver(Canvas);
    Canvas.Pen().Assign(&FMargin->Pen());
    Canvas.MoveTo(FMarginX, top);
    Canvas.LineTo(FMarginX, bottom);
}

// Makes the page list again from page 0 alone and lays out every line again.
void TCustomEasyEdit::PageTypeChanged()
{
    {
        // The pages' updates are batched while the extra pages are deleted and page 0 is reset.
        TCollectionUpdate update(*FPages);
        while (FPages->Count() > 1)
            FPages->Delete(FPages->Count() - 1);
        if (FPages->Count() > 0)
            FPages->Page(0).Reset();
        FPages->InvalidateFrom(0);
    }
    // Cached sizes are cleared so they are worked out again from the new layout.
    FTotalHeight = 0;
    FMaxWidth = 0;
    // A full relayout also updates the scroll ranges.
    RelayoutLines(0, MaxInt, true);
    FBackground->Update();
    FGutter->Background().Update();
    // Only the editor active on the source follows its caret.
    if (HandleAllocated() && EasyActiveEditor(EditSource()) == this)
        ScrollCaretIntoView();
    UpdateScrollRanges();
    UpdateScrollPositions();
    UpdateRulers();
    Invalidate();
}

// Clears the cached sizes and marks the pages from FromPage as needing to be worked out again
// before repainting; a negative page is treated as 0.
void TCustomEasyEdit::PagesChanged(int FromPage)
{
    FTotalHeight = 0;
    FMaxWidth = 0;
    // Pages from here on are computed again when next needed.
    FPages->InvalidateFrom(std::max(FromPage, 0));
    UpdateRulers();
    Invalidate();
}

// Turns a dragged ruler margin into the current page's indent, undoing the offsets UpdateRulers
// adds when it shows them.
void TCustomEasyEdit::RulerChanged(TObject* ARuler, TObject* Item)
{
    // Dragged margins set the current page's indents; sliders are the rich editor's.
    auto* ruler = dynamic_cast<TEasyRuler*>(ARuler);
    // Only indentation items of an editor ruler are handled; anything else is ignored.
    auto* margin = dynamic_cast<TEasyRulerIndentation*>(Item);
    if (!ruler || !margin)
        return;
    TEasyPage& page = *GetCurrentPage();
    // A page's text in page layout lies lower than its indents say by the horizontal ruler's height
    // (the page's paint rectangle): the vertical margins are shown and set as painted.
    const int textShift = PageLayout() ? HorzRulerHeight() : 0;
    // In page layout the horizontal start margin includes the gutter width, so that width comes
    // off the left indent, which never goes below 0.
    if (ruler->Orientation() == roHorizontal) {
        if (margin->FromEnd)
            page.SetRightIndent(margin->Width());
        else
            page.SetLeftIndent(PageLayout() ? std::max(margin->Width() - GutterWidth(), 0) : margin->Width());
    } else if (margin->FromEnd) {
        // The vertical ruler shows the bottom margin less the horizontal ruler's height, so that
        // height is added back.
        page.SetBottomIndent(EasySatAdd(margin->Width(), textShift));
    } else {
        // The top margin is shown with the horizontal ruler's height added: a dragged 60 with a
        // ruler 20 high sets a top indent of 40.
        page.SetTopIndent(std::max(margin->Width() - textShift, 0));
    }
    // New indents change the row width and the page breaks, so every line is laid out again.
    RelayoutLines(0, EasyMaxCoord, true);
    UpdateScrollRanges();
    UpdateCaretPos();
    Invalidate();
}

// Sets the rulers' extent and margins from the current page; nothing happens without a window
// handle or a shown ruler.
void TCustomEasyEdit::UpdateRulers()
{
    // Nothing is done without a window, a ruler or a shown ruler.
    if (!HandleAllocated() || !FRuler || !(FRuler->HorzRulerShown() || FRuler->VertRulerShown()))
        return;
    TEasyPage& page = *GetCurrentPage();
    TRect r;
    // In page layout the rulers follow the whole page; otherwise they follow the page's paint
    // rectangle.
    if (PageLayout())
        page.GetPageRect(false, r);
    else
        page.GetPaintRect(true, true, r);
    // Without pages the horizontal ruler runs to the window's right edge.
    if (TEasyRuler* h = FRuler->HorzRulerShown() ? FRuler->HorzRuler() : nullptr) {
        h->SetStart(r.Left);
        h->SetEnd(PagesUsed() ? r.Right : ClientWidth());
        // Sliders are only offered for formatted text.
        uint8_t options = IsFormattedText() ? h->Options() | rfSliders : h->Options() & ~rfSliders;
        // In page layout the margins can be dragged and show the page's indents; otherwise they
        // are fixed at 0.
        if (PageLayout()) {
            h->SetOptions(options & ~rfFixedMargins);
            h->SetStartMargin(EasySatAdd(GutterWidth(), page.LeftIndent()));
            h->SetEndMargin(page.RightIndent());
        } else {
            h->SetOptions(options | rfFixedMargins);
            h->SetStartMargin(0);
            h->SetEndMargin(0);
        }
        RulerSlidersUpdate(*h);
    }
    if (TEasyRuler* v = FRuler->VertRulerShown() ? FRuler->VertRuler() : nullptr) {
        // The same shift by the horizontal ruler's height as in RulerChanged.
        const int textShift = PageLayout() ? HorzRulerHeight() : 0;
        // Between the gutter and the text, or at the left edge in page layout.
        if (IEditorHost* host = v->Host())
            host->SetDock(v->Width(), PageLayout() ? 0 : GutterWidth());
        // Vertical ruler positions are measured from below the horizontal ruler when that ruler is
        // shown.
        const int top = FRuler->HorzRulerShown() ? HorzRulerHeight() : 0;
        if (PagesUsed()) {
            // With pages the vertical ruler spans the page's rectangle; otherwise it spans the
            // window.
            v->SetStart(r.Top - top);
            v->SetEnd(r.Bottom - top);
        } else {
            v->SetStart(0);
            v->SetEnd(ClientHeight());
        }
        if (PageLayout()) {
            // The margins as painted: the text lies lower than the indents by the horizontal ruler.
            v->SetOptions(v->Options() & ~rfFixedMargins);
            v->SetStartMargin(EasySatAdd(page.TopIndent(), textShift));
            v->SetEndMargin(std::max(page.BottomIndent() - textShift, 0));
        } else {
            v->SetOptions(v->Options() | rfFixedMargins);
            v->SetStartMargin(0);
            v->SetEndMargin(0);
        }
    }
}

// ---- layout -----------------------------------------------------------------------------------

int TCustomEasyEdit::TopLineForLayout() const
{
    // The line at the top of the window, from the rows known so far (asks for no more).
    if (!FWordWrap || FWrapList->Count() == 0)
        return HiddenLinesUsed() ? VisibleToLine(FTopRow) : FTopRow;
    // Under word wrap the top row's line comes from the map when the row is known.
    const int n = FWrapList->Count();
    if (FTopRow < n)
        return FWrapList->Items(std::max(FTopRow, 0)).Line;
    return SatAdd(FWrapList->Items(n - 1).Line, int64_t{FTopRow} - (n - 1));
}

// Lays out the rows of lines First to Last again and returns whether the rows changed; Full also
// updates the scroll ranges. Last MaxInt means to the end.
bool TCustomEasyEdit::RelayoutLines(int First, int Last, bool Full)
{
    // Without a window nothing is laid out and false is returned.
    if (!HandleAllocated())
        return false;
    TCustomEasyEditSource& source = EditSource();
    const int lastLine = source.LineCount() - 1;
    First = std::max(First, 0);
    // Without word wrap or formatted text there are no wrap rows: the map is emptied and each line
    // counts as one row.
    if (!FWordWrap && !IsFormattedText()) {
        const bool had = FWrapList->Count() > 0;
        {
            TCountScope busy(FLayoutBusy);
            FWrapList->Clear();
        }
        // The pages must be counted again when rows they were counted in are gone or the whole
        // text is being laid out again.
        if ((had || (First == 0 && Last == MaxInt)) && PagesUsed()) {
            // The rows the pages were counted in are gone, or all are laid out again.
            FPages->InvalidateFrom(0);
            FTotalHeight = 0;
        }
        if (Full)
            UpdateScrollRanges();
        return had;
    }
    // No lines: the map is emptied and the result tells whether it held rows.
    if (lastLine < 0) {
        // No lines: no rows.
        const bool had = FWrapList->Count() > 0;
        FWrapList->Clear();
        return had;
    }
    // First lies past the text: only the rows of lines that are gone are removed.
    if (First > lastLine) {
        // Rows of lines that are gone.
        const int before = FWrapList->Count();
        // Only lines from First on lose rows here; nothing is laid out.
        FWrapList->DeleteRows(First, MaxInt);
        return FWrapList->Count() != before;
    }
    // toEnd is taken before Last is clamped to the last line, so a request to the end is still
    // known as one.
    const bool toEnd = Last == MaxInt;
    Last = std::min(Last, lastLine);
    if (Last < First)
        return false;
    bool changed = false;
    {
        TCountScope busy(FLayoutBusy);
        // Page updates are held until the layout is done; without pages the guard gets null.
        TPagesUpdate pagesUpdate(PagesUsed() ? FPages.get() : nullptr);
        // The last line with rows, before any rows are removed.
        const int knownLast = FWrapList->Count() > 0 ? FWrapList->Items(FWrapList->Count() - 1).Line : -1;
        const int before = FWrapList->Count();
        int removed;
        // A full relayout empties the map at once instead of deleting the rows one by one.
        if (First == 0 && toEnd) {
            removed = before;
            FWrapList->Clear();
        } else {
            FWrapList->DeleteRows(First, toEnd ? MaxInt : Last);
            removed = before - FWrapList->Count();
        }
        // Rows beyond the known ones are laid out when they are needed, so that the map has no gaps.
        if (First > knownLast + 1) {
            // The map stays without gaps: lines past the known rows are not laid out now, so only
            // a removal counts as a change.
            changed = removed != 0;
        } else {
            // The width of a row.
            int width = ClientWidth() - TextLeftOffset();
            // Breaking at the margin sets the width to margin columns times char width, so 80
            // columns at 8 pixels give 640.
            if (HasOption(TEasyEditorOption::eoBreakWordsAtMargin)) {
                // The margin position and char width are each taken as at least 1.
                width = SatMul(std::max(FMargin->Position(), 1), std::max(FPainter->GetCharWidth(), 1));
            } else if (PageLayout() && FPages->Count() > 0) {
                TRect r;
                FPages->Page(0).GetPaintRect(false, true, r);
                width = r.Width();
            }
            // The painter measures rows against this width, never less than 1.
            FPainter->SetWidth(std::max(width, 1));
            int stop = Last;
            if (toEnd && Full) {
                // A full relayout lays out what the window needs; the rest waits.
                const int top = TopLineForLayout();
                // The stop is never before First and never past Last.
                stop = std::min(Last, std::max(First, SatAdd(top, LazyLayoutLines)));
            }
            // The lines are parsed through the stop before they are wrapped.
            if (source.Parser())
                source.ParseUpTo(stop);
            const int rowsBefore = FWrapList->Count();
            // Each line's rows are added in line order.
            for (int line = First; line <= stop; ++line) {
                BeforeWrapLine(line);
                WrapLine(line);
            }
            const int added = FWrapList->Count() - rowsBefore;
            // The rows changed when a different number came back than went, or the layout ran to
            // the end.
            changed = added != removed || toEnd;
        }
    }
    // Pages from the one holding First on must be counted again.
    if (PagesUsed())
        FPages->InvalidateFrom(std::max(FPages->FindPage({0, First}, true), 0));
    // As in the unwrapped case, Full also updates the scroll ranges.
    if (Full)
        UpdateScrollRanges();
    return changed;
}

// Cuts one line into wrap rows by the painter's measure of what fits and adds them to the map in
// order; the last row always ends with MaxInt.
void TCustomEasyEdit::WrapLine(int Line)
{
    TCustomEasyEditSource& source = EditSource();
    // Tabs are expanded before measuring, so rows are cut in display columns.
    const std::string_view raw = source.Strings().RawView(Line);
    std::string expanded;
    std::string_view text = raw;
    // Only lines with tabs get the expanded copy.
    if (source.Strings().HasTab(Line)) {
        expanded = LineText(Line);
        text = expanded;
    }
    // An empty line, or any line without wrapping or formatted text, is one row running to its
    // end.
    if (text.empty() || (!FWordWrap && !IsFormattedText())) {
        AddWrapRow(Line, 0, MaxInt);
        return;
    }
    // 64-bit positions keep s + w from overflowing on very long lines.
    const int64_t len = static_cast<int64_t>(text.size());
    const TCharSet& delimiters = source.WordDelimiters;
    // s is 1-based, so s − 1 is the row's 0-based start passed to AddWrapRow.
    int64_t s = 1;  // 1-based start of the row
    while (s <= len) {
        // The painter says how many characters fit from s, at least 1, so the loop always moves
        // forward.
        const int64_t w = std::max(FPainter->CharsInRow(Line, text, static_cast<int>(std::min<int64_t>(s, INT_MAX))), 1);
        // The rest of the line fits: it becomes the last row.
        if (len - s + 1 <= w) {
            AddWrapRow(Line, static_cast<int>(s - 1), MaxInt);
            return;
        }
        int64_t end = -1;  // 1-based last character of the row
        // Scanned back from one past the fitting width, so a delimiter just past the width can
        // still end the row; the row takes the delimiter with it.
        for (int64_t p = s + w; p >= s; --p) {
            if (p <= len && delimiters.Contains(text[static_cast<size_t>(p - 1)])) {
                end = p;
                break;
            }
            // A row may also end just before a character 0x01 that falls inside the width.
            if (p + 1 <= s + w && p + 1 <= len && text[static_cast<size_t>(p)] == '\x01') {
                end = p;
                break;
            }
        }
        // No break point: the row is cut hard after w characters.
        if (end < 0)
            end = s + w - 1;
        // A break at or past the line's end makes this the last row.
        if (end >= len) {
            AddWrapRow(Line, static_cast<int>(s - 1), MaxInt);
            return;
        }
        // For example s 1, w 10 and a delimiter at 7 give a row from 0 to 7, holding characters 1
        // to 7 counted from 1, and the next row starts at 8.
        AddWrapRow(Line, static_cast<int>(s - 1), static_cast<int>(end));
        // The next row starts right after the break.
        s = end + 1;
    }
}

// Lays out the rows of lines FromLine to ToLine when they are needed, parsing them first; nothing
// happens without wrapping or formatted text or without a window.
void TCustomEasyEdit::NeedWrap(TObject*, int FromLine, int ToLine)
{
    // Lines are only wrapped when word wrap or formatted text is on and a window exists.
    if ((!FWordWrap && !IsFormattedText()) || !HandleAllocated())
        return;
    const int lastLine = LineCount() - 1;
    FromLine = std::max(FromLine, 0);
    // Requests that start past the text are ignored; the end is clamped to the last line.
    if (FromLine > lastLine)
        return;
    ToLine = std::min(ToLine, lastLine);
    TCountScope busy(FLayoutBusy);
    TCustomEasyEditSource& source = EditSource();
    // The lines are parsed before they are wrapped, as in RelayoutLines.
    if (source.Parser())
        source.ParseUpTo(ToLine);
    for (int line = FromLine; line <= ToLine; ++line) {
        BeforeWrapLine(line);
        WrapLine(line);
    }
}

// ---- invalidation -----------------------------------------------------------------------------

void TCustomEasyEdit::InvalidateLines(int First, int Last)
{
    // Repaints lines First to Last, from First's top down to Last's bottom or, for Last MaxInt, to
    // the window's bottom.
    if (!HandleAllocated())
        return;
    First = std::max(First, 0);
    const int cw = ClientWidth(), ch = ClientHeight();
    const int lh = std::max(FPainter->GetLineHeight(), 1);
    TPoint p;
    // FBlockSide[0] is passed as the side for First's position.
    TextToClient({0, First}, FBlockSide[0], p);
    // A first line with no place in the window repaints nothing.
    if (p.Y == MaxInt)
        return;
    TRect r{0, p.Y, cw, ch};
    // A bounded range stops at the bottom of the row holding the end of Last.
    if (Last != MaxInt) {
        TPoint e;
        // X MaxInt asks for the end of Last, so its last wrapped row is used.
        TextToClient({MaxInt, std::max(Last, First)}, 1, e);
        // Formatted rows have their own heights.
        const int rowHeight = IsFormattedText()
                                  ? std::max(FPainter->GetRowHeightAt(Last, RowOfPos({MaxInt, std::max(Last, First)}, 1)), 1)
                                  : lh;
        // An end with no place in the window leaves the rectangle running to the window's bottom.
        if (e.Y != MaxInt)
            r.Bottom = std::min(SatAdd(e.Y, rowHeight), ch);
    }
    // When the gutter shows something per line it is included, so its numbers and images repaint
    // with the text.
    const bool gutter = GutterShowsLineContent();
    // In page layout the repaint is bounded by the current page, and starts at its left edge when
    // the gutter is included.
    if (PageLayout() && FPages->Count() > 0) {
        TEasyPage& page = *GetCurrentPage();
        TRect pr;
        page.GetPaintRect(true, false, pr);
        r.Right = std::min(cw, pr.Right);
        if (gutter) {
            TRect full;
            page.GetPageRect(false, full);
            r.Left = full.Left;
        } else {
            r.Left = pr.Left;
        }
    } else if (gutter) {
        r.Left = 0;
    } else {
        r.Left = TextLeftOffset();
        // Without the gutter the separate line-number column is still included, as its numbers
        // follow the lines.
        if (FLineNumbers->Visible() && !LineNumbersOnGutter())
            r.Left = std::max(r.Left - FLineNumberWidth, 0);
    }
    const TRect visible = Intersection(r, {0, 0, cw, ch});
    if (!visible.IsEmpty())
        InvalidateRect(visible, false);
}

// Repaints the client area of a block from its two corners: one rectangle for column blocks, or
// first row, middle rows and last row for stream blocks.
void TCustomEasyEdit::RepaintBlock(const TRect& Rect, TEasyBlockMode Mode)
{
    if (!HandleAllocated() || Mode == TEasyBlockMode::bmNone)
        return;
    const int cw = ClientWidth(), ch = ClientHeight();
    const int lh = std::max(FPainter->GetLineHeight(), 1);
    const int tlo = PageLayout() ? 0 : TextLeftOffset();
    const TRect client{0, 0, cw, ch};
    auto put = [&](TRect R) {
        R.Left = std::max(R.Left, 0);
        const TRect v = Intersection(R, client);
        if (!v.IsEmpty())
            InvalidateRect(v, false);
    };
    TPoint a, b;
    TextToClient(Rect.TopLeft(), FBlockSide[0], a);
    TextToClient(Rect.BottomRight(), FBlockSide[1], b);
    // Both corners with no place in the window repaint nothing.
    if (a.Y == MaxInt && b.Y == MaxInt)
        return;
    // Column blocks repaint a rectangle from corner to corner, one line high past the lower one.
    if (Mode == TEasyBlockMode::bmColumn) {
        // The right edge reaches one character past b, or the window's edge when b has no x.
        const int right = b.X == MaxInt ? cw : SatAdd(b.X, std::max(FPainter->GetCharWidth(), 1));
        put({std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(right, a.X), SatAdd(std::max(a.Y, b.Y), lh)});
        return;
    }
    // A start above the window counts from the text's top left; an end below it counts to the
    // window's bottom right.
    if (a.Y == MaxInt)
        a = {tlo, 0};
    if (b.Y == MaxInt)
        b = {cw, ch};
    // A block on one row repaints only that row between its corners.
    if (a.Y == b.Y) {
        put({std::min(a.X, b.X), a.Y, b.X == MaxInt ? cw : std::max(a.X, b.X), SatAdd(a.Y, lh)});
        return;
    }
    // The corners are put in top-down order before the rows are split.
    if (b.Y < a.Y)
        std::swap(a, b);
    // The first row from the block's start to the right edge.
    put({a.X, a.Y, cw, SatAdd(a.Y, lh)});
    // The rows between the first and last rows across the whole text width, if there are any.
    if (SatAdd(a.Y, lh) < b.Y)
        put({tlo, SatAdd(a.Y, lh), cw, b.Y});
    // The last row from the text's left to the block's end.
    put({tlo, b.Y, b.X == MaxInt ? cw : b.X, SatAdd(b.Y, lh)});
}

// ---- change notifications ---------------------------------------------------------------------

void TCustomEasyEdit::ShiftPosition(TPoint& P, int EX, int EY, int DX, int DY)
{
    // Moves P as an edit at (EX, EY) moves the text, by DX columns and DY lines; positions before
    // the edit point stay put.
    if (DY != 0) {
        // A position before the edit point is unchanged, whichever way the edit goes.
        if (P.Y < EY || (P.Y == EY && P.X < EX))
            return;
        // X moves when P is on the edit line and lines are added, or when P lands on the edit
        // line. Splitting at (5, 2) with DX −5 and DY 1 takes P (8, 2) to (3, 3).
        if ((P.Y == EY && DY >= 0) || EasySatAdd(P.Y, DY) == EY)
            P.X = P.X == MaxInt ? MaxInt : std::max(EasySatAdd(P.X, DX), 0);
        P.Y = P.Y == MaxInt ? MaxInt : std::max(EasySatAdd(P.Y, DY), 0);
        return;
    }
    // An edit within a line only moves positions on that line, and never a MaxInt column.
    if (P.Y != EY || P.X == MaxInt)
        return;
    // An insertion moves positions at or after EX; a deletion only moves those after it. With EX 4
    // and DX 3, column 4 becomes 7; with DX −2, column 4 stays.
    if ((P.X >= EX && DX >= 0) || (P.X > EX && DX < 0))
        P.X = std::max(EasySatAdd(P.X, DX), 0);
}

// Handles the source's reports: a non-zero Info points to a notification that is handled on its
// own; zero means the source's state flags and change rectangle are applied in order.
void TCustomEasyEdit::SourceChanged(TObject*, intptr_t Info)
{
    TCustomEasyEditSource& source = EditSource();
    // A notification is handled without touching the state-based refresh below.
    if (Info != 0) {
        auto& n = *reinterpret_cast<TEasyChangeNotification*>(Info);
        switch (n.Kind) {
        case cnCaretMove:
            // Only a rightward move within a line, in the active editor, is checked against the
            // row width; WrapCaretMove may rewrite the notification's move.
            if (FWordWrap && n.Pos.Y == 0 && n.Pos.X > 0 && EasyActiveEditor(source) == this && HandleAllocated())
                WrapCaretMove(n.Pos);
            break;
        case cnLinesChanged:
            // Pos.X and Pos.Y are passed straight to NoteChangedLines.
            NoteChangedLines(n.Pos.X, n.Pos.Y);
            break;
        case cnMarksShift:
            // The rectangle gives the edit point and the shift, in ShiftKeptPositions' argument
            // order.
            if (n.Rect)
                ShiftKeptPositions(n.Rect->Left, n.Rect->Top, n.Rect->Right, n.Rect->Bottom);
            break;
        case cnLinesJoined: {
            // Without the lengths there is nothing to replay.
            if (!n.Lengths)
                break;
            // The steps one by one, from the first that reaches a kept position (none moves
            // while every one of them is above the line joined).
            int lowest = -1;
            // lowest ends up as the lowest line holding a kept position; MaxInt lines are ignored.
            auto note = [&lowest](const TPoint& P) {
                if (P.Y != MaxInt)
                    lowest = std::max(lowest, P.Y);
            };
            if (FMovedPos)
                note(*FMovedPos);
            if (FKeptPos)
                note(*FKeptPos);
            if (FBlockMode == TEasyBlockMode::bmStream) {
                note(FBlockRect.TopLeft());
                note(FBlockRect.BottomRight());
            }
            for (int j = std::max(0, n.Pos.X - lowest); j < n.Pos.Y && lowest >= 0; ++j) {
                const int line = n.Pos.X - j;
                // Each step first shifts the joined line's positions by its length, then pulls the
                // lines below up one.
                if (n.Lengths[j] > 0)
                    ShiftKeptPositions(0, line, -n.Lengths[j], 0);
                ShiftKeptPositions(0, line, 0, -1);
            }
            break;
        }
        default:
            break;
        }
        return;
    }

    using S = TEasyEditSourceState;
    const TEasyEditSourceStates states = source.State;
    // The change rectangle gives the lines; a negative bottom means a single line.
    int first = std::max(source.ChangeRect.Top, 0);
    // Last never comes before first.
    int last = source.ChangeRect.Bottom < 0 ? first : std::max(source.ChangeRect.Bottom, first);
    const bool active = EasyActiveEditor(source) == this;
    bool incSearchEnded = false;
    // 1.
    if (states.Contains(S::csCountChanged)) {
        // A change in the line count can move the top row out of range, and every line from first
        // on moves.
        LimitTopRow();
        last = MaxInt;
    }
    // 2.
    if (states.Contains(S::csEdit) || states.Contains(S::csParagraphChanged)) {
        // An edit clears the mark anchor and the kept column.
        FMarkAnchor = {-1, -1};
        FKeepColumn = false;
        // Pages are trimmed before the relayout counts them again.
        if (PagesUsed())
            FPages->TrimPages();
        // When the rows changed, everything from first on is repainted.
        if (RelayoutLines(first, last, true))
            last = MaxInt;
        else if (PagesUsed() && last == MaxInt)
            PagesChanged(std::max(FPages->FindPage({0, first}, true), 0));
        InvalidateLines(first, last);
    } else if (states.Contains(S::csBookMarkChanged) || states.Contains(S::csLineStyleChanged)) {
        InvalidateLines(first, last);
    }
    // 3.
    if (states.Contains(S::csUndo))
        Unselect();
    // 4.
    const bool moved = states.Contains(S::csPositionChanged) && active;
    // Caret and edit handling runs for moves in the active editor and for every edit.
    if (moved || states.Contains(S::csEdit)) {
        // The old and new caret lines both repaint, so the highlight moves.
        if (FLineDivider->Options().Contains(TEasyLineDividerOption::ldHighlightCurrentLine)) {
            InvalidateLines(source.OldCaret.Y, source.OldCaret.Y);
            InvalidateLines(source.Caret().Y, source.Caret().Y);
        }
        if (FIncSearchBusy == 0 && FIncSearchActive != 0) {
            // Ended by a caret move or edit of its own: reported with this change.
            FIncSearchActive = 0;
            FIncSearchText.clear();
            incSearchEnded = true;
        }
        // A selection is dropped unless it is locked, blocks persist, or there is none.
        if (SelectLock == 0 && !HasOption(TEasyEditorOption::eoPersistentBlocks) &&
            FBlockMode != TEasyBlockMode::bmNone)
            Unselect();
        // A shown search match is cleared unless searching is locked.
        if (SearchLock == 0 && !(FMatchRect == TRect{}))
            SetMatchRect({});
        // The caret side is kept only while wrapping is busy.
        if (FWrapBusy == 0)
            FCaretSide = 0;
        // The width is kept so that a change in the number column can repaint the whole window.
        const int oldWidth = FLineNumberWidth;
        if (active) {
            // Going to a bookmark centres the caret's line when the option asks for it.
            if (source.GoingToBookmark && HasOption(TEasyEditorOption::eoCenterOnBookmark))
                CenterCaretLine(true);
            else
                ScrollCaretIntoView();
            // The position is only updated when UpdateCaretShape reports false.
            if (!UpdateCaretShape())
                UpdateCaretPos();
        }
        // A change in the number width moves the text, so the whole window repaints.
        UpdateLineNumberWidth();
        if (FLineNumberWidth != oldWidth)
            Invalidate();
    }
    // 5.
    if (states.Contains(S::csReadOnlyChanged) && HasOption(TEasyEditorOption::eoUseReadOnlyColor))
        Invalidate();
    // 6.
    if (states.Contains(S::csParserChanged)) {
        // A new parser can change formatted rows, so they are laid out again.
        if (IsFormattedText())
            RelayoutLines(0, MaxInt, true);
        // The parser's default back colour, when it has one, replaces the editor's, and the
        // editor's colours are exchanged with the parser's.
        if (TCustomEasyParser* parser = source.Parser()) {
            const TColor back = parser->GetDefaultBackColor();
            // A parser back colour of -1, or one equal to the current colour, changes nothing.
            if (back != -1 && back != FColor) {
                SetColor(back);
                parser->ExchangeEditorColors(*FColors, false);
            }
        }
        Invalidate();
    }
    // 7.
    if (states.Contains(S::csVisibleChanged)) {
        UpdateScrollRanges();
        UpdateScrollPositions();
        Invalidate();
    }
    // 8.
    if (source.Parser() || SourceLiveSpell()) {
        // Parsing runs ahead of the top line: in page layout the top page's first line is used
        // instead.
        int top = TopLineForLayout();
        // The page under FTopRow is looked up with the same false argument as in
        // BuildPaintRecords.
        if (PageLayout() && FPages->Count() > 0) {
            const int page = std::max(FPages->FindPage({0, FTopRow}, false), 0);
            top = FPages->Page(page).StartLine;
        }
        // Parsing reaches 100 lines past that top line.
        const int n = SatAdd(top, ParseAfterEdit);
        // It is done for multi-line changes, or when that line is not parsed yet.
        if (first != last || n >= source.ParsedCount)
            source.ParseUpTo(n);
    }
    // 9.
    if (incSearchEnded) {
        // An incremental search ended here is reported with this change; a selection change is
        // reported after it for moves and edits.
        TEasyEditSourceStates reported = states;
        reported.Include(S::csIncrementalSearchChanged);
        DoSourceChanged(reported);
    } else {
        DoSourceChanged(states);
    }
    // 10.
    if (states.Contains(S::csPositionChanged) || states.Contains(S::csEdit))
        DoSelectionChanged();
}

// Rewrites a rightward caret move that would pass the row's width so that it goes to the start of
// the next row instead.
void TCustomEasyEdit::WrapCaretMove(TPoint& Move)
{
    // A move past the width of the caret's row goes to the start of the next row.
    const TPoint caret = EditSource().Caret();
    // The caret's side chooses between the end of one row and the start of the next.
    const int row = FWrapList->FindRow(caret, FCaretSide != 0);
    if (row < 0)
        return;
    const TEasyWrapRow r = FWrapList->Items(row);
    // With 40 columns and the row starting at 40, a caret at 79 moving 1 stays put (79 + 1 − 40 =
    // 40), while one at 80 goes on to the next row.
    const int columns = std::max(VisibleColumns(), 1);
    // A move that stays within the row's width is left as it is.
    if (int64_t{caret.X} + Move.X - r.StartChar <= columns)
        return;
    // The next known row may be on the same line or the next; the move goes to its start.
    if (row + 1 < FWrapList->Count()) {
        const TEasyWrapRow next = FWrapList->Items(row + 1);
        Move = {next.StartChar - caret.X, next.Line - caret.Y};
    } else if (caret.Y + 1 < LineCount()) {
        Move = {-caret.X, 1};
    }
}

// Applies an edit's shift to the moved and kept positions and to a stream block's corners.
void TCustomEasyEdit::ShiftKeptPositions(int EX, int EY, int DX, int DY)
{
    if (FMovedPos)
        ShiftPosition(*FMovedPos, EX, EY, DX, DY);
    if (FKeptPos)
        ShiftPosition(*FKeptPos, EX, EY, DX, DY);
    // Only stream blocks follow the text; other block modes stay where they are.
    if (FBlockMode != TEasyBlockMode::bmStream)
        return;
    TPoint a = FBlockRect.TopLeft(), b = FBlockRect.BottomRight();
    ShiftPosition(a, EX, EY, DX, DY);
    ShiftPosition(b, EX, EY, DX, DY);
    const TRect shifted{a.X, a.Y, b.X, b.Y};
    if (shifted == FBlockRect)
        return;
    // During a source update the block is set directly, without SelectBlock's reports and
    // repaints.
    if (EditSource().UpdateDepth() > 0) {
        FBlockRect = shifted;
        // A block the edit emptied is dropped, as SelectBlock would.
        if (IsBlockEmpty(FBlockRect, FBlockMode)) {
            // A block the edit emptied is reset to no block, with its sides cleared.
            FBlockMode = TEasyBlockMode::bmNone;
            FBlockRect = {};
            FBlockSide[0] = FBlockSide[1] = 0;
        }
    } else {
        // Outside an update the block goes through SelectBlock.
        SelectBlock(shifted, FBlockMode);
    }
}

// ---- line numbers and pages as the companions report them ------------------------------------

void TCustomEasyEdit::UpdateLineNumberWidth()
{
    // A call made while another is running only stores the new width and does nothing else.
    const bool busy = FDigitsBusy;
    // The flag marks the call as running until it returns.
    TFlagScope scope(FDigitsBusy);
    const bool beyond = FLineNumbers->Options().Contains(TEasyLineNumbersOption::lnPaintBeyondEof);
    // The highest number shown: 1234 lines starting from 1 give 1234, 4 digits, and a width of 4
    // char widths plus the indent.
    int64_t n = int64_t{LineCount()} + FLineNumbers->StartFrom() - 1;
    // Painting beyond the end adds one number, and raises the count to what the window or the last
    // page can show.
    if (beyond) {
        n += 1;
        // The window and pages are only read from the outermost call with a window.
        if (!busy && HandleAllocated()) {
            // In page layout the last page's end line counts, unless it runs to MaxInt.
            if (PageLayout() && FPages->Count() > 0) {
                const TEasyPage& last = FPages->Page(FPages->Count() - 1);
                if (last.EndLine != MaxInt)
                    n = std::max<int64_t>(n, last.EndLine);
            } else {
                TPoint pos;
                // Otherwise the line at the window's bottom counts.
                ClientToTextPos({0, ClientHeight()}, 0, pos);
                n = std::max<int64_t>(n, pos.Y);
            }
        }
    }
    // Negative counts are treated as 0, which gives one digit.
    const int digits = DecimalDigits(std::max<int64_t>(n, 0));
    // The char width is taken as at least 1.
    const int width = SatAdd(SatMul(digits, std::max(FPainter->GetCharWidth(), 1)), FLineNumbers->Indent());
    const bool changed = digits != FLineNumberDigits || width != FLineNumberWidth;
    const int textLeft = TextLeftOffset();
    FLineNumberDigits = digits;
    FLineNumberWidth = width;
    // An unchanged width, or a re-entered call, stops here once the values are stored.
    if (!changed || busy)
        return;
    // Wrapped rows keep their width when the numbers take no room of the text (hidden, or drawn
    // on the gutter): a long load does not cut every row twice.
    if (PageLayout() || TextLeftOffset() != textLeft || !(FWordWrap || IsFormattedText()))
        RelayoutLines(0, MaxInt, true);
    // Both backgrounds are updated, since the text and gutter edges may have moved.
    FBackground->Update();
    FGutter->Background().Update();
    UpdateCaretPos();
}

// Lays out the wrapped or formatted rows again, then marks every page for counting again.
void TCustomEasyEdit::RelayoutPages()
{
    // Rows only exist under word wrap or formatted text.
    if (FWordWrap || IsFormattedText())
        RelayoutLines(0, MaxInt, true);
    // Pages are counted again only when pages are used.
    if (PagesUsed())
        PagesChanged(0);
}

// Rebuilds the page list from page 0 when page 0's settings change, since the other pages copy
// them.
void TCustomEasyEdit::PageChanged(TEasyPage* Page)
{
    // Every page takes page 0's settings when it is added: only page 0's changes count.
    if (!PagesUsed() || !Page || Page->Index() != 0)
        return;
    // The other pages follow page 0's settings: they are made again from it.
    if (FPages->Count() > 1) {
        // Extra pages are deleted in one batch.
        TCollectionUpdate update(*FPages);
        while (FPages->Count() > 1)
            FPages->Delete(FPages->Count() - 1);
    }
    // Page 0 is reset and every page is counted again.
    if (FPages->Count() > 0)
        FPages->Page(0).Reset();
    FPages->InvalidateFrom(0);
    // Page layout with rows needs them cut again for the new page width.
    if (PageLayout() && (FWordWrap || IsFormattedText()))
        RelayoutLines(0, MaxInt, true);
    // The cached sizes and rulers follow the new pages.
    PagesChanged(0);
    UpdateScrollRanges();
}

// Recomputes the total height and scroll ranges when the pages report an update, ignoring reports
// made while that is under way.
void TCustomEasyEdit::PagesUpdated()
{
    // UpdateScrollRanges can cause more page updates; those are ignored while this one runs.
    if (FPagesUpdating)
        return;
    // The flag is restored when the scope ends, so later reports are handled again.
    TFlagScope scope(FPagesUpdating);
    FTotalHeight = 0;
    UpdateScrollRanges();
}

} // namespace pendrel
