// Pages: page sizes and margins, and the page list that paginates the text in the paged views.
#include "editor/render/EasyPages.h"

#include <algorithm>

#include "platform/Graphics.h"
#include "platform/MulDiv.h"
#include "platform/TypInfo.h"

namespace pendrel {

namespace {

// Adds in 64 bits and clamps to the int range: SatAdd(INT32_MAX, 1) is INT32_MAX and
// SatAdd(INT32_MIN, -5) is INT32_MIN. Callers widen operands to int64_t so that three-term sums do
// not overflow either.
int SatAdd(int64_t A, int64_t B) { return static_cast<int>(std::clamp<int64_t>(A + B, INT32_MIN, INT32_MAX)); }

} // namespace

TSize PageSizeMillimetres(TEasyPageSize Size)
{
    // Portrait paper size in whole millimetres. psOther and any unlisted value get A4's 210 x 297.
    switch (Size) {
    case TEasyPageSize::psLetter: return {216, 279};
    case TEasyPageSize::psLegal: return {216, 357};
    case TEasyPageSize::psExecutive: return {184, 267};
    case TEasyPageSize::psA3: return {297, 420};
    case TEasyPageSize::psA4: return {210, 297};
    case TEasyPageSize::psA5: return {148, 210};
    case TEasyPageSize::psEnvelope10: return {105, 241};
    case TEasyPageSize::psEnvelopeDL: return {110, 220};
    case TEasyPageSize::psEnvelopeC5: return {162, 229};
    case TEasyPageSize::psEnvelopeMonarch: return {98, 191};
    default: return {210, 297};
    }
}

// ---- TEasyPage ------------------------------------------------------------------------
TEasyPage::TEasyPage() = default;

const TPropertyTable* TEasyPage::PropertyTable() const
{
    // Built once. Width and height are written only for psOther, because a standard size sets them
    // again from PageSize through SetPageSize.
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyPage>("TEasyPage", nullptr)
            .Integer("PageWidth", &TEasyPage::PageWidth, &TEasyPage::SetPageWidth)
            .Range(MinPageSide, MaxPageSide)
            .StoredWhen([](TEasyPage& p) { return p.PageSize() == TEasyPageSize::psOther; })
            .Integer("PageHeight", &TEasyPage::PageHeight, &TEasyPage::SetPageHeight)
            .Range(MinPageSide, MaxPageSide)
            .StoredWhen([](TEasyPage& p) { return p.PageSize() == TEasyPageSize::psOther; })
            .Enum("PageSize", &TEasyPage::PageSize, &TEasyPage::SetPageSize,
                  {"psLetter", "psLegal", "psExecutive", "psA3", "psA4", "psA5", "psEnvelope10", "psEnvelopeDL",
                   "psEnvelopeC5", "psEnvelopeMonarch", "psOther"})
            .Default(TEasyPageSize::psLetter)
            .Enum("Orientation", &TEasyPage::Orientation, &TEasyPage::SetOrientation, {"pgPortrait", "pgLandscape"})
            .Default(TEasyPageOrientation::pgPortrait)
            .Integer("LeftIndent", &TEasyPage::LeftIndent, &TEasyPage::SetLeftIndent).Default(24)
            .Integer("TopIndent", &TEasyPage::TopIndent, &TEasyPage::SetTopIndent).Default(24)
            .Integer("RightIndent", &TEasyPage::RightIndent, &TEasyPage::SetRightIndent).Default(24)
            .Integer("BottomIndent", &TEasyPage::BottomIndent, &TEasyPage::SetBottomIndent).Default(24)
            .Integer("LeftGutterWidth", &TEasyPage::LeftGutterWidth, &TEasyPage::SetLeftGutterWidth).Default(64)
            .Range(MinPageGutter, MaxPageGutter)
            .Integer("TopGutterHeight", &TEasyPage::TopGutterHeight, &TEasyPage::SetTopGutterHeight).Default(24)
            .Range(MinPageGutter, MaxPageGutter)
            .Enum("NumAlignment", &TEasyPage::NumAlignment, &TEasyPage::SetNumAlignment,
                  {"taLeftJustify", "taRightJustify", "taCenter"})
            .Default(TAlignment::taLeftJustify)
            .Boolean("PaintPageNumber", &TEasyPage::PaintPageNumber, &TEasyPage::SetPaintPageNumber)
            .Default(false)
            .Build();
    return &Table;
}

// Null when the page is not held by a TEasyPages. Editor is then null too, and the geometry
// methods fall back to page-only values.
TEasyPages* TEasyPage::Pages() const { return dynamic_cast<TEasyPages*>(Collection()); }
IEasyEditorView* TEasyPage::Editor() const { return Pages() ? Pages()->Editor() : nullptr; }

void TEasyPage::Assign(const TPersistent* Source)
{
    if (auto* p = dynamic_cast<const TEasyPage*>(Source)) {
        // Field by field: going through the setters would turn the size into psOther.
        BeginUpdate();
        FPageWidth = p->FPageWidth;
        FPageHeight = p->FPageHeight;
        FPageSize = p->FPageSize;
        FOrientation = p->FOrientation;
        FLeftIndent = p->FLeftIndent;
        FTopIndent = p->FTopIndent;
        FRightIndent = p->FRightIndent;
        FBottomIndent = p->FBottomIndent;
        FLeftGutterWidth = p->FLeftGutterWidth;
        FTopGutterHeight = p->FTopGutterHeight;
        FNumAlignment = p->FNumAlignment;
        FPaintPageNumber = p->FPaintPageNumber;
        // The copy ends with a single Changed, so the editor is told once.
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

void TEasyPage::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TEasyPage::Changed()
{
    // A change in size, orientation or margins clears the cached page top, so GetPageTop
    // recomputes it.
    FCacheFilled = false;
    FCachedScroll = -1;
    // Inside BeginUpdate/EndUpdate the cache is still cleared, but the editor hears of the change
    // only when the last EndUpdate calls Changed again.
    if (FUpdateCount == 0)
        if (IEasyEditorView* e = Editor())
            e->PageChanged(this);
}

void TEasyPage::Reset()
{
    // Makes the page cover the whole text, since EasyMaxInt for EndLine and EndChar means up to
    // the end. UpdatePage uses this outside the paged views.
    Top = 0;
    Height = 0;
    StartLine = 0;
    StartChar = 0;
    EndLine = EasyMaxInt;
    EndChar = EasyMaxInt;
    FCacheFilled = false;
}

void TEasyPage::SetPageWidth(int Value)
{
    Value = std::max(Value, 0);
    // Even an unchanged value turns a standard size into psOther while keeping its current width.
    // Only a custom size given the same value is a no-op.
    if (Value == FPageWidth && FPageSize == TEasyPageSize::psOther)
        return;
    FPageWidth = Value;
    FPageSize = TEasyPageSize::psOther;
    Changed();
}

void TEasyPage::SetPageHeight(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FPageHeight && FPageSize == TEasyPageSize::psOther)
        return;
    FPageHeight = Value;
    FPageSize = TEasyPageSize::psOther;
    Changed();
}

void TEasyPage::SetPageSize(TEasyPageSize Value)
{
    if (Value == FPageSize)
        return;
    FPageSize = Value;
    // psOther reached here loads A4's millimetres.
    const TSize mm = PageSizeMillimetres(Value);
    FPageWidth = mm.cx;
    FPageHeight = mm.cy;
    Changed();
}

void TEasyPage::SetOrientation(TEasyPageOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    Changed();
}

// Shared by the four margins and both gutters. Negative values become 0, an unchanged value is
// ignored, and anything else calls Changed.
void TEasyPage::SetIndent(int& Field, int Value)
{
    Value = std::max(Value, 0);
    if (Value == Field)
        return;
    Field = Value;
    Changed();
}

void TEasyPage::SetLeftIndent(int Value) { SetIndent(FLeftIndent, Value); }
void TEasyPage::SetTopIndent(int Value) { SetIndent(FTopIndent, Value); }
void TEasyPage::SetRightIndent(int Value) { SetIndent(FRightIndent, Value); }
void TEasyPage::SetBottomIndent(int Value) { SetIndent(FBottomIndent, Value); }
void TEasyPage::SetLeftGutterWidth(int Value) { SetIndent(FLeftGutterWidth, Value); }
void TEasyPage::SetTopGutterHeight(int Value) { SetIndent(FTopGutterHeight, Value); }

void TEasyPage::SetNumAlignment(TAlignment Value)
{
    if (Value == FNumAlignment)
        return;
    FNumAlignment = Value;
    // Alignment only moves the printed number, so the page is repainted rather than laid out
    // again, and only while the number is shown.
    if (FPaintPageNumber && Pages())
        Pages()->InvalidatePage(*this);
}

void TEasyPage::SetPaintPageNumber(bool Value)
{
    if (Value == FPaintPageNumber)
        return;
    FPaintPageNumber = Value;
    // Only switching the number on repaints the page.
    if (Value && Pages())
        Pages()->InvalidatePage(*this);
}

TSize TEasyPage::GetPixelSize() const
{
    const int ppi = ScreenPixelsPerInch();
    // Converts millimetres to pixels as mm * 10 / 254 inches times ppi. Example: A4's 210 mm at 96
    // ppi gives 2100 * 96 / 254, about 794 pixels.
    TSize s{MulDiv(FPageWidth * 10, ppi, 254), MulDiv(FPageHeight * 10, ppi, 254)};
    s.cx = std::max(s.cx, 0);
    s.cy = std::max(s.cy, 0);
    // Landscape swaps the pixel sides only; the stored width and height stay portrait.
    if (FOrientation == TEasyPageOrientation::pgLandscape)
        std::swap(s.cx, s.cy);
    return s;
}

int TEasyPage::GetLeftOffset() const
{
    const IEasyEditorView* e = Editor();
    // The gutter plus the editor's vertical ruler width, saturated.
    return SatAdd(FLeftGutterWidth, e ? e->VertRulerWidth() : 0);
}

int TEasyPage::GetTopOffset() const
{
    const IEasyEditorView* e = Editor();
    // The horizontal ruler height is added only above the first page; later pages offset by the
    // gutter alone.
    return SatAdd(FTopGutterHeight, e && Index() == 0 ? e->HorzRulerHeight() : 0);
}

void TEasyPage::GetPageRect(bool Inflate, TRect& R)
{
    const TSize px = GetPixelSize();
    // Starts as a page-local rectangle: paper width, from Top down Height pixels.
    R = {0, Top, px.cx, SatAdd(Top, Height)};
    IEasyEditorView* e = Editor();
    // In page layout the rectangle moves right by the gutter and ruler, and by the scroll position
    // in both directions. Inflate grows it by one pixel on each side.
    if (e && e->PageType() == TEasyPageType::ptPageLayout) {
        const int dx = SatAdd(GetLeftOffset(), -int64_t{e->LeftColumn()});
        R = {SatAdd(R.Left, dx), SatAdd(R.Top, -int64_t{e->TopRow()}), SatAdd(R.Right, dx),
             SatAdd(R.Bottom, -int64_t{e->TopRow()})};
        if (Inflate)
            R = {SatAdd(R.Left, -1), SatAdd(R.Top, -1), SatAdd(R.Right, 1), SatAdd(R.Bottom, 1)};
    } else if (e) {
        // Other paged views span the client width and start where the page's first text position
        // lands on screen.
        const int top = GetPageTop();
        R = {0, top, e->ClientWidth(), SatAdd(top, Height)};
    }
}

void TEasyPage::GetPaintRect(bool Scrolled, bool FullPage, TRect& R)
{
    IEasyEditorView* e = Editor();
    const TSize px = GetPixelSize();
    if (!e) {
        // Without an editor the result is the paper minus its four indents, in page pixels from
        // the origin.
        R = {FLeftIndent, FTopIndent, px.cx - FRightIndent, px.cy - FBottomIndent};
        return;
    }
    if (e->PageType() == TEasyPageType::ptPageLayout) {
        const int lo = GetLeftOffset();
        // The layout text area is the paper inside its indents, shifted right by the left offset,
        // in document coordinates.
        R = {SatAdd(int64_t{lo}, FLeftIndent), SatAdd(Top, FTopIndent), SatAdd(int64_t{px.cx} + lo, -int64_t{FRightIndent}),
             SatAdd(int64_t{Top} + Height, -int64_t{FBottomIndent})};
        // Scrolled converts to client coordinates by taking off the scroll position.
        if (Scrolled)
            R = {SatAdd(R.Left, -int64_t{e->LeftColumn()}), SatAdd(R.Top, -int64_t{e->TopRow()}),
                 SatAdd(R.Right, -int64_t{e->LeftColumn()}), SatAdd(R.Bottom, -int64_t{e->TopRow()})};
        // The horizontal ruler sits above the client area's text.
        const int ruler = e->HorzRulerHeight();
        R.Top = SatAdd(R.Top, ruler);
        R.Bottom = SatAdd(R.Bottom, ruler);
    } else {
        // In the other views the left edge is where column 0 falls after horizontal scrolling.
        const int left = -e->PainterColumnToPixel(e->LeftColumn());
        R.Left = left;
        if (Scrolled || FullPage) {
            R.Top = GetPageTop();
            // FullPage ends at the paper height minus the top and bottom indents; otherwise it
            // ends at the page's computed Height.
            R.Bottom = FullPage ? SatAdd(int64_t{R.Top} + px.cy, -int64_t{FTopIndent} - FBottomIndent) : SatAdd(R.Top, Height);
        } else {
            // When neither flag is set the rectangle covers the whole client height.
            R.Top = 0;
            R.Bottom = e->ClientHeight();
        }
        const bool paged = e->PageType() != TEasyPageType::ptNormal;
        // Width is limited to the paper's text width for a full page, or for an unscrolled paged
        // view; otherwise it is the client width.
        if (FullPage || (!Scrolled && paged))
            R.Right = SatAdd(int64_t{left} + px.cx, -int64_t{FLeftIndent} - FRightIndent);
        else
            R.Right = e->ClientWidth();
    }
    // In every mode the left edge then moves right by the editor's TextStart.
    R.Left = SatAdd(R.Left, e->TextStart());
    // The normal view has no bottom limit.
    if (e->PageType() == TEasyPageType::ptNormal)
        R.Bottom = EasyMaxInt;
}

int TEasyPage::GetPageTop()
{
    IEasyEditorView* e = Editor();
    if (!e)
        return 0;
    const int scroll = e->TopRow();
    // The cache is keyed on the vertical scroll: the same TopRow returns the stored top until
    // Changed clears it.
    if (FCacheFilled && FCachedScroll == scroll)
        return FCachedTop;
    const int top = e->TextToClient({StartChar, StartLine}).Y;
    if (StartLine > 0 || Index() == 0) {
        FCachedTop = top;
        FCachedScroll = scroll;
        FCacheFilled = true;
    }
    return top;
}

int TEasyPage::CalcLastLine(int& EndCharOut)
{
    IEasyEditorView* e = Editor();
    EndCharOut = EasyMaxInt;
    if (!e)
        return 1;
    TRect r;
    GetPaintRect(false, true, r);
    // Counts the lines from the page start that fit the full-page text rectangle. EndCharOut stays
    // EasyMaxInt when the last counted line fits whole.
    int count = e->PainterCalcLinesInRect({StartChar, StartLine}, r, EndCharOut);
    // A text area shorter than a line still holds one row, or the next page would start
    // where this one does and pagination would never end.
    if (count < 1 && StartLine < e->LineCount()) {
        count = 1;
        // For the forced row, an end character before the start means the whole line counts as on
        // this page.
        if (EndCharOut < StartChar)
            EndCharOut = EasyMaxInt;
    }
    // Always at least 1, even past the end of the text; without an editor it is also 1.
    return std::max(count, 1);
}

int TEasyPage::CalcHeight()
{
    IEasyEditorView* e = Editor();
    // The pixel height of the text between the page's start and end; 0 without an editor.
    return e ? e->PainterTextHeight(StartLine, StartChar, EndLine, EndChar) : 0;
}

// ---- TEasyPages -----------------------------------------------------------------------
TEasyPages::TEasyPages(IEasyEditorView* Editor) : TCollection(TCollection::FactoryOf<TEasyPage>()), FEditor(Editor)
{
    // The collection always starts with one page, page 0, whose settings later pages copy.
    TCollection::Add();
}

void TEasyPages::Assign(const TPersistent* Source)
{
    if (auto* p = dynamic_cast<const TEasyPages*>(Source)) {
        TCollectionUpdate update(*this);
        // Trims down to one page instead of clearing, so the page 0 object is kept.
        while (Count() > 1)
            Delete(Count() - 1);
        if (Count() == 0)
            TCollection::Add();
        // Only the source's first page settings are copied; the others get page 0's settings
        // through Add. Validity is reset first so Add recomputes from page 0.
        if (p->Count() > 0)
            Page(0).Assign(&p->Page(0));
        FValidCount = 0;
        FLastFound = -1;
        for (int i = 1; i < p->Count(); ++i)
            Add();
        return;
    }
    TCollection::Assign(Source);
}

TEasyPage& TEasyPages::Add()
{
    auto* page = static_cast<TEasyPage*>(TCollection::Add());
    const int index = Count() - 1;
    // Every new page inherits page 0's settings.
    if (index > 0)
        page->Assign(&Page(0));
    if (FEditor && FEditor->PageType() != TEasyPageType::ptNormal) {
        // During re-layout only the editor is invalidated and the pages stay invalid. Otherwise
        // every invalid page up to the new one is computed in order, because each page's Top
        // depends on the one before.
        if (FEditor->InRelayout()) {
            FEditor->Invalidate();
        } else {
            for (int i = FValidCount; i <= index; ++i)
                UpdatePage(i, true);
        }
        InvalidatePage(*page);
    }
    return *page;
}

void TEasyPages::InvalidateFrom(int Index)
{
    // Only lowers the count. With FValidCount 5 and Count 8, Index 3 gives 3, Index 7 leaves 5,
    // and a negative Index gives 0.
    FValidCount = std::clamp(Index, 0, std::min(FValidCount, Count()));
    // The remembered hit is dropped once its page is no longer valid.
    if (FLastFound >= FValidCount)
        FLastFound = -1;
}

void TEasyPages::SetPageStart(int Index)
{
    TEasyPage& p = Page(Index);
    if (Index == 0) {
        p.StartLine = 0;
        p.StartChar = 0;
        return;
    }
    const TEasyPage& prev = Page(Index - 1);
    if (prev.EndChar != EasyMaxInt) {
        p.StartLine = prev.EndLine;
        p.StartChar = SatAdd(prev.EndChar, 1);
    } else {
        p.StartLine = SatAdd(prev.EndLine, 1);
        p.StartChar = 0;
    }
}

void TEasyPages::UpdatePage(int Index, bool Recalc)
{
    TEasyPage& p = Page(Index);
    // With no editor, or in the normal view, the page simply covers the whole text.
    if (!FEditor || FEditor->PageType() == TEasyPageType::ptNormal) {
        p.Reset();
        return;
    }
    const bool layout = FEditor->PageType() == TEasyPageType::ptPageLayout;
    const TSize px = p.GetPixelSize();
    // Page layout uses the full paper height. Other paged views use the paper minus the top and
    // bottom indents, which is replaced by the text height when recalculated.
    p.Height = layout ? px.cy : std::max(0, px.cy - p.TopIndent() - p.BottomIndent());
    if (Index == 0) {
        p.Top = layout ? p.GetTopOffset() : 0;
    } else {
        const TEasyPage& prev = Page(Index - 1);
        // Each page starts below the previous one, with the top offset as a gap in page layout, so
        // the previous page must already be updated.
        p.Top = SatAdd(int64_t{prev.Top} + prev.Height, layout ? p.GetTopOffset() : 0);
    }
    if (Recalc) {
        SetPageStart(Index);
        int endChar = EasyMaxInt;
        const int lines = p.CalcLastLine(endChar);
        p.EndLine = SatAdd(int64_t{p.StartLine} + lines, -1);
        p.EndChar = endChar;
        if (!layout)
            p.Height = p.CalcHeight();
        // Marks the page valid. The count is only ever raised here.
        FValidCount = std::max(FValidCount, Index + 1);
    }
}

bool TEasyPages::TextRemainsAfter(const TEasyPage& P) const
{
    const int last = FEditor ? FEditor->LineCount() - 1 : 0;
    // Text remains if the page ends before the last line, or on the last line partway through it.
    // Without an editor the last line is taken as 0.
    return P.EndLine < last || (P.EndLine == last && P.EndChar != EasyMaxInt);
}

int TEasyPages::Compare(int Index, TPoint Pt, bool ByPosition)
{
    TEasyPage& p = Page(Index);
    if (!ByPosition) {
        // By pixel, a point in the gap above a page belongs to that page, and the page's bottom
        // edge is inclusive.
        const int64_t low = int64_t{p.Top} - p.GetTopOffset();
        if (Pt.Y <= low)
            return -1;
        if (Pt.Y > int64_t{p.Top} + p.Height)
            return 1;
        return 0;
    }
    // By position, Pt.X is a character and Pt.Y a line.
    const bool wrapEnd = FEditor && FEditor->CaretAtWrapEnd();
    if (Pt.Y < p.StartLine)
        return -1;
    if (Pt.Y > p.EndLine)
        return 1;
    if (Pt.Y == p.StartLine && Index > 0) {
        if (Pt.X < p.StartChar)
            return -1;
        // At the start of a page that continues a wrapped line: with the caret at the end of the
        // previous row, the position belongs to the previous page.
        const TEasyPage& prev = Page(Index - 1);
        if (wrapEnd && Pt.X == p.StartChar && prev.EndLine == Pt.Y && prev.EndChar != EasyMaxInt &&
            int64_t{prev.EndChar} + 1 == Pt.X)
            return -1;
    }
    if (Pt.Y == p.EndLine && p.EndChar != EasyMaxInt && Pt.X > p.EndChar) {
        // The same rule seen from the earlier page: one character past its end still belongs to it
        // when the caret sits at the wrap end.
        if (wrapEnd && int64_t{Pt.X} == int64_t{p.EndChar} + 1)
            return 0;
        return 1;
    }
    return 0;
}

int TEasyPages::Search(int Last, TPoint Pt, bool ByPosition)
{
    // A binary search over pages 0..Last. It relies on the pages being in text order, which
    // SetPageStart keeps.
    int lo = 0, hi = Last;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = Compare(mid, Pt, ByPosition);
        if (c == 0) {
            FLastFound = mid;
            return mid;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

int TEasyPages::FindPage(TPoint Pt, bool ByPosition)
{
    // Negative coordinates are clamped to 0.
    Pt.X = std::max(Pt.X, 0);
    Pt.Y = std::max(Pt.Y, 0);
    if (Count() == 0)
        return -1;
    // The text origin returns -1 without searching, after computing page 0 if no page is valid
    // yet.
    if (Pt.X == 0 && Pt.Y == 0) {
        if (FValidCount == 0)
            UpdatePage(0, true);
        return -1;
    }
    // 1. During re-layout: the first page not yet computed, once the point reaches its start.
    if (FEditor && FEditor->InRelayout() && FValidCount > 0 && FValidCount < Count()) {
        // The start of the first uncomputed page is derived from its predecessor, so it can be
        // tested before the page is laid out.
        SetPageStart(FValidCount);
        const TEasyPage& p = Page(FValidCount);
        const bool reached = ByPosition ? (Pt.Y > p.StartLine || (Pt.Y == p.StartLine && Pt.X >= p.StartChar))
                                        : Pt.Y >= p.Top;
        if (reached)
            return FValidCount;
    }
    // 2. The page found last and its neighbours.
    if (FLastFound >= 0 && FLastFound < FValidCount) {
        // Tries the last hit and then its neighbours, which covers a caret moving within a page or
        // onto the next one.
        for (int i : {FLastFound, FLastFound - 1, FLastFound + 1})
            if (i >= 0 && i < FValidCount && Compare(i, Pt, ByPosition) == 0) {
                FLastFound = i;
                return i;
            }
        FLastFound = -1;
    }
    // 3. Among the valid pages.
    if (FValidCount > 0 && Compare(FValidCount - 1, Pt, ByPosition) <= 0) {
        const int found = Search(FValidCount - 1, Pt, ByPosition);
        if (found >= 0)
            return found;
    }
    // 4. Computing the pages that exist but are not valid.
    for (int i = FValidCount; i < Count(); ++i) {
        UpdatePage(i, true);
        if (Compare(i, Pt, ByPosition) == 0) {
            FLastFound = i;
            return i;
        }
    }
    // 5. All pages, then new pages until one holds the point or the text ends.
    if (Compare(Count() - 1, Pt, ByPosition) <= 0) {
        const int found = Search(Count() - 1, Pt, ByPosition);
        if (found >= 0)
            return found;
    }
    // If no page holds the point, the result is the last page once the text runs out.
    int result = Count() - 1;
    // The update bracket groups the additions, and the catch closes it on an exception before
    // rethrowing.
    BeginUpdate();
    try {
        // Continues only while every page is valid, since Add during re-layout leaves the new page
        // uncomputed.
        while (TextRemainsAfter(Page(Count() - 1)) && FValidCount == Count()) {
            const TEasyPage& prev = Page(Count() - 1);
            const int prevStart = prev.StartLine, prevChar = prev.StartChar;
            TEasyPage& added = Add();
            result = Count() - 1;
            // Every page must start after its predecessor.
            if (added.StartLine < prevStart || (added.StartLine == prevStart && added.StartChar <= prevChar))
                break;
            if (Compare(result, Pt, ByPosition) == 0) {
                FLastFound = result;
                break;
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return result;
}

void TEasyPages::TrimPages()
{
    if (!FEditor || Count() == 0)
        return;
    const int last = FEditor->LineCount() - 1;
    // Trims only once the last page reaches the last line of text.
    if (Page(Count() - 1).EndLine < last)
        return;
    // Removes trailing pages that start past the last line, repainting their area first; at least
    // one page is kept.
    while (Count() > 1 && Page(Count() - 1).StartLine > last) {
        InvalidatePage(Page(Count() - 1));
        Delete(Count() - 1);
    }
    // Keeps the valid count and the remembered hit within the shrunken collection.
    FValidCount = std::min(FValidCount, Count());
    if (FLastFound >= Count())
        FLastFound = -1;
}

void TEasyPages::InvalidatePage(TEasyPage& P)
{
    // Nothing is repainted until the editor has a window handle.
    if (!FEditor || !FEditor->HandleAllocated())
        return;
    TRect r;
    P.GetPageRect(true, r);
    FEditor->InvalidateRect(r, false);
}

void TEasyPages::BeginUpdate()
{
    // This class keeps its own counter beside the collection's, so it knows when its outermost
    // update closes.
    ++FUpdateCount;
    TCollection::BeginUpdate();
}

void TEasyPages::EndUpdate()
{
    // The collection's update closes first. Then, when the outermost update ends in page layout
    // and the editor is not destroying, re-laying out or updating its source, the editor gets one
    // PagesUpdated.
    TCollection::EndUpdate();
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        if (FEditor && !FEditor->Destroying() && FEditor->PageType() == TEasyPageType::ptPageLayout &&
            !FEditor->InRelayout() && !FEditor->SourceUpdating())
            FEditor->PagesUpdated();
    }
}

} // namespace pendrel
