// Rich painter and wrapping: rows of formatted text cut, measured and laid out, then painted and hit-tested.
#include "editor/rich/EasyRichPainter.h"
#include "editor/render/EasyGraphics.h"

#include <algorithm>
#include <climits>

#include "editor/render/EasyCompanions.h"
#include "editor/render/EasyFontManager.h"
#include "editor/rich/EasyRichEdit.h"
#include "editor/rich/EasyRichObjects.h"

namespace pendrel {

namespace {

// Sentinel used as "to the line's end" when it is an End char, and as "no position" when it is a
// coordinate.
constexpr int MaxInt = TCustomEasyPainter::EasyMaxIntValue;
// The gap numbering leaves between FirstIndent and a numbered paragraph's text.
constexpr int NumberingGap = 24;
// The numbering text is drawn at most this high.
constexpr int MaxNumberingHeight = 16;

// A format without a colour of its own (the RTF automatic colour) draws in the editor's text colour.
TColor TextColorOf(const TEasyEditorAttributes* E, const TColor EditorColor)
{
    // No entry means the editor colour. The values -1, clNone and clDefault also fall back to it.
    const TColor c = E ? E->Color() : EditorColor;
    return (c == -1 || c == clNone || c == clDefault) ? EditorColor : c;
}

// Clamps 64-bit pixel sums into int, so large widths saturate instead of wrapping: Sat(3000000000)
// is INT_MAX.
int Sat(int64_t V) { return static_cast<int>(std::clamp<int64_t>(V, INT_MIN, INT_MAX)); }

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

bool PosLess(TPoint A, TPoint B) { return A.Y != B.Y ? A.Y < B.Y : A.X < B.X; }

bool RangeOnLine(TPoint A, TPoint B, int Line, int& From, int& To)
{
    if (PosLess(B, A))
        std::swap(A, B);
    if (Line < A.Y || Line > B.Y)
        return false;
    From = Line == A.Y ? A.X : 0;
    To = Line == B.Y ? B.X : MaxInt;
    return From < To;
}

// Truncating A*B/C in 64 bits. A zero divisor gives 0 instead of dividing.
int64_t MulDiv64(int64_t A, int64_t B, int64_t C) { return C == 0 ? 0 : A * B / C; }

} // namespace

TEasyRichRow* TEasyWrapInfoList::RowLayout(const TEasyWrapRow& Row)
{
    // Rows whose layout is no TEasyRichRow give nullptr. A pending row is measured on this first
    // request. Measuring clears Pending, so later calls return the stored runs unchanged.
    auto* layout = dynamic_cast<TEasyRichRow*>(Row.Layout.get());
    if (layout && layout->Pending)
        layout->Pending->MeasurePendingRow(Row, *layout);
    return layout;
}

// ---- the rich editor's wrapping ---------------------------------------------------------------

const TFont& TCustomEasyRichEdit::StyleFont(uint16_t Style) const
{
    const TEasyEditorAttributes* e = FontEntry(Style);
    return e ? e->DrawFont() : Font();
}

const TCustomEasyParagraph& TCustomEasyRichEdit::LineParagraphOrDefault(int Line) const
{
    const TEasyParagraph* p = GetLineParagraph(Line);
    return p ? static_cast<const TCustomEasyParagraph&>(*p) : *FDefaultParagraph;
}

int TCustomEasyRichEdit::FirstLineOffset(const TCustomEasyParagraph& Paragraph)
{
    // For example, FirstIndent 10 gives 34 when numbered and 10 when not. Sat keeps large indents
    // in range.
    return Sat(int64_t{Paragraph.FirstIndent()} + (Paragraph.Numbering() != pnNone ? NumberingGap : 0));
}

bool TCustomEasyRichEdit::SpellMarking() const
{
    // The token marking is off in rich text; words are tested while rows are laid out instead.
    const TCustomEasyRichEditSource& s = RichSource();
    // Both the source option and a word handler are needed; either alone gives no marking.
    return s.HasOption(TEasySourceOption::srLiveSpell) && static_cast<bool>(s.OnWordSpell);
}

int TCustomEasyRichEdit::FindRunEnd(int Line, int Start, int End) const
{
    const TCustomEasyRichEditSource& s = RichSource();
    const std::string_view text = s.Strings().RawView(Line);
    const int len = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    // End is cut to the line's length. A Start at or past it returns Start, an empty run, which
    // callers widen to one character.
    End = std::min(End, len);
    if (Start >= End)
        return Start;
    if (text[static_cast<size_t>(Start)] == EasyObjectChar)
        return Start + 1;
    const TEasyCharData data = s.Strings().GetCharData(Line);
    // Characters past the char data count as EasyNoFormat, so a line with short data splits at the
    // point where the data ends.
    auto styleAt = [&](int i) { return static_cast<size_t>(i) < data.size() ? data[static_cast<size_t>(i)] : EasyNoFormat; };
    const bool tabs = TabsKept();
    if (tabs && text[static_cast<size_t>(Start)] == '\t')
        return Start + 1;
    const uint16_t style = styleAt(Start);
    const TCustomEasyParagraph& para = LineParagraphOrDefault(Line);
    // Words and the blanks after them become runs of their own where blanks can grow or show marks.
    const bool byWords = para.Alignment() == paJustify || HasOption(TEasyEditorOption::eoPaintFormattingMarks);
    // With spell marking words are runs of their own, so a misspelt word is flagged alone.
    const bool spell = SpellMarking();
    auto wordChar = [&](char c) { return !s.WordDelimiters.Contains(c); };
    int i = Start + 1;
    // A run stops at an object, a style change or a kept tab. With byWords it also stops where a
    // word starts after a blank, so "ab  cd" gives "ab  " and "cd": blanks stay with the word
    // before. With spell it stops at every switch between word and delimiter characters, so each
    // run is all word or all delimiter.
    while (i < End) {
        const char c = text[static_cast<size_t>(i)];
        if (c == EasyObjectChar || styleAt(i) != style || (tabs && c == '\t'))
            break;
        if (byWords && !IsBlank(c) && IsBlank(text[static_cast<size_t>(i - 1)]))
            break;
        if (spell && wordChar(c) != wordChar(text[static_cast<size_t>(i - 1)]))
            break;
        ++i;
    }
    return i;
}

bool TCustomEasyRichEdit::TabsKept() const { return RichSource().HasOption(TEasySourceOption::srUseTab); }

int TCustomEasyRichEdit::TabAdvance(int64_t X) const
{
    // Tab units are the editor font's average width, at least 1, whatever the run's own font is.
    const int64_t unit = std::max(FontManager().FontInfo(Font()).Metrics[fmAveCharWidth], 1);
    X = std::max<int64_t>(X, 0);
    // Negative X is treated as 0. The column is X divided by the unit, and the advance reaches the
    // next stop's pixel. For example, with unit 8, X 20 (column 2) and a next stop of 8, the
    // result is 64 - 20 = 44. The result is at least 1 even when X already sits on the stop.
    const int col = Sat(X / unit);
    const int next = const_cast<TCustomEasyRichEditSource&>(RichSource()).TabStopList().NextTabStop(col);
    return Sat(std::max<int64_t>(int64_t{next} * unit - X, 1));
}

int TCustomEasyRichEdit::CharToColumn(int Line, int Char) const
{
    const TCustomEasyRichEditSource& s = RichSource();
    // Without kept tabs, or for a line outside the text, columns and characters are the same.
    if (!TabsKept() || Line < 0 || Line >= s.LineCount())
        return Char;
    return const_cast<TCustomEasyRichEditSource&>(s).TabStopList().CharToDisplay(s.Strings().RawView(Line), Char);
}

void TCustomEasyRichEdit::MeasureRun(int Line, TEasyRichRun& Run) const
{
    const TCustomEasyRichEditSource& s = RichSource();
    const std::string_view text = s.Strings().RawView(Line);
    // Object and BackColor are reset first, because a run may be re-measured after it held an
    // object.
    Run.Object = nullptr;
    Run.BackColor = -1;
    Run.Style = s.StyleAt(Run.Start, Line);
    // Only a one-character run on the object byte with an object at that style index is measured
    // as an object. An object byte without one falls through and is measured as text.
    if (Run.End - Run.Start == 1 && text[static_cast<size_t>(Run.Start)] == EasyObjectChar) {
        if (TCustomEasyEditorObject* obj = s.Objects().Items(Run.Style)) {
            Run.Object = obj;
            Run.Advance = std::max(obj->Width(), 1);
            Run.Height = std::max(obj->Height(), 1);
            // A placeholder; LayoutRow sets the object's ascent once the row's baseline is known.
            Run.Ascent = 0;
            return;
        }
    }
    const TEasyEditorAttributes* e = FontEntry(Run.Style);
    const TFont& font = e ? e->DrawFont() : Font();
    const TEasyFontRecord& info = FontManager().FontInfo(font);
    Run.Advance = FontManager().TextWidth(font, text.data() + Run.Start, Run.End - Run.Start);
    Run.Height = info.Metrics[fmHeight];
    Run.Ascent = info.Metrics[fmAscent];
    if (e) {
        // -1 means no own background. A format background equal to the editor colour is dropped,
        // so such runs paint like unformatted text.
        if (e->BackColor() != Color())
            Run.BackColor = e->BackColor();
        // The shift uses the undrawn base font's offsets. Subscript lowers the run (smaller
        // ascent) and superscript raises it.
        if (e->SubSuperScript() != ssNormal) {
            const TEasyFontRecord& base = FontManager().FontInfo(e->Font());
            if (e->SubSuperScript() == ssSubscript)
                Run.Ascent -= base.Metrics[fmSubscriptOffset];
            else
                Run.Ascent += base.Metrics[fmSuperscriptOffset];
        }
    }
}

void TCustomEasyRichEdit::EmptyRowMetrics(uint16_t EolFormat, int& Ascent, int& Descent)
{
    // A row without text keeps the height of its line's end format (or the editor's line).
    if (const TEasyEditorAttributes* e = FontEntry(EolFormat)) {
        // For example, a format of height 18 with ascent 14 gives descent 4.
        const TEasyFontRecord& info = FontManager().FontInfo(e->DrawFont());
        Ascent = info.Metrics[fmAscent];
        Descent = info.Metrics[fmHeight] - Ascent;
    } else {
        // The editor's ascent is cut to the line height, so the descent is never negative.
        const int lh = std::max(FPainter->GetLineHeight(), 1);
        Ascent = std::min(FontManager().FontInfo(Font()).Metrics[fmAscent], lh);
        Descent = lh - Ascent;
    }
}

void TCustomEasyRichEdit::LayoutRow(int Line, int Start, int End, TEasyRichRow& Layout)
{
    const TCustomEasyRichEditSource& s = RichSource();
    Layout.Runs.clear();
    // Only a row starting at character 0 is a paragraph's first row: it gets the first-line offset
    // and the numbering.
    Layout.FirstRow = Start <= 0;
    // A line outside the text leaves the runs empty and the other fields as they were.
    if (Line < 0 || Line >= s.LineCount())
        return;
    const std::string_view text = s.Strings().RawView(Line);
    const int len = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    const int from = std::clamp(Start, 0, len);
    const int to = End == MaxInt ? len : std::clamp(End, from, len);
    // The row that reaches the line's end is the last row, which justification leaves ragged.
    const bool lastRow = End == MaxInt || End >= len;
    Layout.EolFormat = s.Strings().GetParaIndex2(Line);

    // The runs, measured.
    int64_t width = 0;
    int textAscent = 0, textDescent = 0, pictureHeight = 0;
    bool hasText = false;
    const TCustomEasyParagraph& para = LineParagraphOrDefault(Line);
    // Tab stops count from the paragraph's left indent.
    const int64_t tabOrigin = Layout.FirstRow ? FirstLineOffset(para) : 0;
    const bool tabs = TabsKept();
    for (int i = from; i < to;) {
        TEasyRichRun run;
        run.Start = i;
        // At least one character per run, so the loop advances even when FindRunEnd returns Start.
        run.End = std::max(FindRunEnd(Line, i, to), i + 1);
        MeasureRun(Line, run);
        if (tabs && !run.Object && text[static_cast<size_t>(run.Start)] == '\t')
            run.Advance = TabAdvance(tabOrigin + width);
        width += run.Advance;
        // Objects add only their height; the text ascent and descent come from text runs alone.
        if (run.Object) {
            pictureHeight = std::max(pictureHeight, run.Height);
        } else {
            hasText = true;
            textAscent = std::max(textAscent, run.Ascent);
            textDescent = std::max(textDescent, run.Height - run.Ascent);
        }
        Layout.Runs.push_back(run);
        i = run.End;
    }
    // A row of objects only, or with no characters, still gets a text ascent and descent: those of
    // its line end's format.
    if (!hasText)
        EmptyRowMetrics(Layout.EolFormat, textAscent, textDescent);
    // Misspelt words: each word of the row goes to the source's spell test; a failing word's runs are flagged.
    if (SpellMarking() && !Layout.Runs.empty()) {
        auto wordChar = [&](char c) { return c != EasyObjectChar && !s.WordDelimiters.Contains(c); };
        size_t r = 0;
        while (r < Layout.Runs.size()) {
            const TEasyRichRun& first = Layout.Runs[r];
            // Spell marking makes FindRunEnd split runs at word edges, so a run starting with a
            // word character holds only word characters.
            if (first.Object || !wordChar(text[static_cast<size_t>(first.Start)])) {
                ++r;
                continue;
            }
            // Runs of word characters in a row form one word (a format change inside a word keeps it one).
            size_t q = r + 1;
            // Adjacent word runs join into one word, so "he" and a bold "llo" are tested together
            // as "hello".
            while (q < Layout.Runs.size() && !Layout.Runs[q].Object && wordChar(text[static_cast<size_t>(Layout.Runs[q].Start)]) &&
                   Layout.Runs[q].Start == Layout.Runs[q - 1].End)
                ++q;
            const std::string word(text.substr(static_cast<size_t>(first.Start),
                                               static_cast<size_t>(Layout.Runs[q - 1].End - first.Start)));
            // Every run of the word takes the same flag, so a flag from an earlier layout is
            // overwritten both ways.
            const bool bad = !const_cast<TCustomEasyRichEditSource&>(s).CheckWordSpelling(word);
            for (size_t k = r; k < q; ++k)
                Layout.Runs[k].Misspelt = bad;
            r = q;
        }
    }
    // Pictures stand on the baseline; the row is as high as its tallest run.
    const int textHeight = textAscent + std::max(textDescent, 0);
    Layout.Height = std::max({textHeight, pictureHeight, 1});
    Layout.Ascent = std::max(textAscent, Layout.Height - std::max(textDescent, 0));
    for (TEasyRichRun& run : Layout.Runs)
        if (run.Object)
            run.Ascent = std::min(run.Height, Layout.Ascent);
    // The width before justification adds the free room.
    Layout.Width = Sat(width);

    // Alignment.
    const int pw = FPainter->Width();
    int64_t x = para.LeftIndent();
    if (Layout.FirstRow)
        x += FirstLineOffset(para);
    // For example, with pw 400, indents 20 and 20, and width 200, free is 160 and centring gives x
    // = 20 + 80 = 100. Free may be negative; Left is then clamped to 0 below.
    const int64_t free = int64_t{pw} - x - para.RightIndent() - width;
    switch (para.Alignment()) {
    case paRight:
        // Right alignment ignores the left indent and the first-line offset.
        x = int64_t{pw} - para.RightIndent() - width;
        break;
    case paCenter:
        x += free / 2;
        break;
    case paJustify:
        // Only rows with room left that are not the paragraph's last are stretched.
        if (free >= 1 && !lastRow) {
            std::vector<TEasyRichRun*> blanks;
            for (TEasyRichRun& run : Layout.Runs)
                if (!run.Object && run.End > run.Start && IsBlank(text[static_cast<size_t>(run.End - 1)]) &&
                    !(tabs && text[static_cast<size_t>(run.Start)] == '\t'))
                    blanks.push_back(&run);
            const int64_t k = static_cast<int64_t>(blanks.size());
            // With k blank runs, the first k-1 share the room and the last, usually the row's
            // trailing blank, gets none. With a single blank run nothing changes.
            if (k > 1) {
                int64_t given = 0;
                for (int64_t i = 1; i <= k - 1; ++i) {
                    // Cumulative totals keep the sum exact. For example, free 10 and k 4 give
                    // totals 3, 6, 10, so the shares are 3, 3, 4.
                    const int64_t total = MulDiv64(i, free, k - 1);
                    blanks[static_cast<size_t>(i - 1)]->Advance = Sat(blanks[static_cast<size_t>(i - 1)]->Advance + total - given);
                    given = total;
                }
                Layout.Width = Sat(width + free);
            }
        }
        break;
    default:
        break;
    }
    Layout.Left = Sat(std::max<int64_t>(x, 0));
}

void TCustomEasyRichEdit::AddWrapRow(int Line, int StartChar, int EndChar)
{
    TEasyWrapRow row;
    row.Line = Line;
    row.StartChar = StartChar;
    row.EndChar = EndChar;
    // The runs are measured when the row is first painted or asked for (RowLayout): a long text
    // scrolled to its end measures only the rows shown.
    auto layout = std::make_shared<TEasyRichRow>();
    // Measuring waits for RowLayout or RowHeight. PendingWidth keeps the painter width the row was
    // cut at.
    layout->Pending = this;
    layout->PendingWidth = FPainter->Width();
    row.Layout = std::move(layout);
    FWrapList->Add(row);
}

void TCustomEasyRichEdit::MeasurePendingRow(const TEasyWrapRow& Row, TEasyRichRow& Layout)
{
    // Cleared first so that RowLayout, reached again during layout, does not measure this row a
    // second time.
    Layout.Pending = nullptr;
    // The row's ends are display columns, as the caret's; the runs count characters.
    const int start = ColumnToChar(Row.Line, Row.StartChar);
    // The wrap row's ends are display columns. LayoutRow needs character indexes.
    const int end = Row.EndChar == MaxInt ? MaxInt : ColumnToChar(Row.Line, Row.EndChar);
    const int width = FPainter->Width();
    // When the painter has been resized since the cut, the old width is set for the layout so that
    // alignment and justification match where the row was cut. TRestore puts the current width
    // back on every exit, exceptions included.
    if (width == Layout.PendingWidth) {
        LayoutRow(Row.Line, start, end, Layout);
        return;
    }
    struct TRestore {
        TCustomEasyPainter& P;
        int W;
        ~TRestore() { P.SetWidth(W); }
    } restore{*FPainter, width};
    FPainter->SetWidth(Layout.PendingWidth);
    LayoutRow(Row.Line, start, end, Layout);
}

// The same heights as LayoutRow's, without measuring widths: scrolling far through a long text
// sums the heights of rows that are never shown.
int TCustomEasyRichEdit::PendingRowHeight(const TEasyWrapRow& Row, TEasyRichRow& Layout)
{
    // A height above 0 means it was already found, either here or by LayoutRow, and it is stored
    // in Layout.Height. Pending stays set, so the runs are still measured when first needed.
    if (Layout.Height > 0)
        return Layout.Height;
    const TCustomEasyRichEditSource& s = RichSource();
    const int line = Row.Line;
    // 0 for a line outside the text; RowHeight raises it to 1.
    if (line < 0 || line >= s.LineCount())
        return 0;
    const std::string_view text = s.Strings().RawView(line);
    const int len = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    const int from = std::clamp(ColumnToChar(line, Row.StartChar), 0, len);
    const int to = Row.EndChar == MaxInt ? len : std::clamp(ColumnToChar(line, Row.EndChar), from, len);
    const TEasyCharData data = s.Strings().GetCharData(line);
    auto styleAt = [&](int i) { return static_cast<size_t>(i) < data.size() ? data[static_cast<size_t>(i)] : EasyNoFormat; };
    int textAscent = 0, textDescent = 0, pictureHeight = 0;
    bool hasText = false;
    // Runs are split only by style and objects. Finer splits by words or tabs would not change the
    // heights.
    for (int i = from; i < to;) {
        const uint16_t style = styleAt(i);
        int end = i + 1;
        // An object byte with no object is taken as text in its style's font, as MeasureRun does.
        if (text[static_cast<size_t>(i)] == EasyObjectChar) {
            if (const TCustomEasyEditorObject* obj = s.Objects().Items(style)) {
                pictureHeight = std::max(pictureHeight, std::max(obj->Height(), 1));
                i = end;
                continue;
            }
        } else {
            while (end < to && text[static_cast<size_t>(end)] != EasyObjectChar && styleAt(end) == style)
                ++end;
        }
        const TEasyEditorAttributes* e = FontEntry(style);
        const TEasyFontRecord& info = FontManager().FontInfo(e ? e->DrawFont() : Font());
        int ascent = info.Metrics[fmAscent];
        if (e && e->SubSuperScript() != ssNormal) {
            const TEasyFontRecord& base = FontManager().FontInfo(e->Font());
            if (e->SubSuperScript() == ssSubscript)
                ascent -= base.Metrics[fmSubscriptOffset];
            else
                ascent += base.Metrics[fmSuperscriptOffset];
        }
        hasText = true;
        textAscent = std::max(textAscent, ascent);
        textDescent = std::max(textDescent, info.Metrics[fmHeight] - ascent);
        i = end;
    }
    if (!hasText)
        EmptyRowMetrics(s.Strings().GetParaIndex2(line), textAscent, textDescent);
    Layout.Height = std::max({textAscent + std::max(textDescent, 0), pictureHeight, 1});
    return Layout.Height;
}

void TCustomEasyRichEdit::BeforeWrapLine(int Line)
{
    const TCustomEasyRichEditSource& s = RichSource();
    // True only when tabs are kept, the line exists and it holds a tab character.
    FLineHasTab = s.HasOption(TEasySourceOption::srUseTab) && Line >= 0 && Line < s.LineCount() &&
                  s.Strings().RawView(Line).find('\t') != std::string_view::npos;
}

// nullptr when the painter is not a rich painter; callers then skip the rich handling.
TEasyRichPainter* TCustomEasyRichEdit::RichPainter() const { return dynamic_cast<TEasyRichPainter*>(FPainter.get()); }

void TCustomEasyRichEdit::UpdateCaretPos()
{
    // The base class places the caret first; the baseline shift below only corrects it.
    TCustomEasyEdit::UpdateCaretPos();
    if (HideCaret() || !HandleAllocated() || !Focused() || !Host())
        return;
    TEasyRichPainter* painter = RichPainter();
    if (!painter)
        return;
    TPoint p;
    TextToClient(GetCaretPos(), FCaretSide, p);
    const int left = PageLayout() ? VertRulerWidth() : TextLeftOffset();
    // No shift for a caret off the client area (MaxInt), above the text's top, or left of the
    // text. The left edge is the vertical ruler's width in page layout, else the text's left
    // offset.
    if (p.X == MaxInt || p.Y == MaxInt || p.Y < TopOffset() || p.X < left)
        return;
    const int offset = painter->BaselineOffset(GetCaretPos());
    if (offset != 0)
        Host()->SetCaretPos(p.X, Sat(int64_t{p.Y} + offset));
}

// Nothing is invalidated while loading, without a window handle, or with no block mode.
void TCustomEasyRichEdit::RepaintBlock(const TRect& Rect, TEasyBlockMode Mode)
{
    if (FLoading || !HandleAllocated() || Mode == TEasyBlockMode::bmNone)
        return;
    // Rows differ in height: everything from the block's first row to its last row's bottom.
    TPoint a, b;
    TextToClient(Rect.TopLeft(), FBlockSide[0], a);
    TextToClient(Rect.BottomRight(), FBlockSide[1], b);
    // A block given end before start has its client points swapped, so a is always the upper end.
    if (PosLess(Rect.BottomRight(), Rect.TopLeft()))
        std::swap(a, b);
    const int ch = ClientHeight();
    // An off-screen start begins at the text top. An off-screen end runs to the client's bottom.
    const int top = a.Y == MaxInt ? TopOffset() : std::max(a.Y, 0);
    int bottom = ch;
    if (b.Y != MaxInt) {
        TEasyRichPainter* painter = RichPainter();
        const TPoint end = PosLess(Rect.BottomRight(), Rect.TopLeft()) ? Rect.TopLeft() : Rect.BottomRight();
        // The bottom is the end row's top plus that row's own height, cut to the client height.
        const int h = painter ? painter->RowHeight(PosToRow(end, FBlockSide[1])) : FPainter->GetLineHeight();
        bottom = std::min(ch, Sat(int64_t{b.Y} + h));
    }
    if (bottom > top)
        InvalidateRect({0, top, ClientWidth(), bottom}, false);
}

// ---- TEasyRichPainter ---------------------------------------------------------------------------

TEasyRichPainter::TEasyRichPainter(IEasyEditorView& Editor) : TEasyPainter(Editor) {}

TCustomEasyRichEdit* TEasyRichPainter::Rich()
{
    // The cast is cached once it succeeds. While the view is not a rich editor it is tried again
    // at each call.
    if (!FRich)
        FRich = dynamic_cast<TCustomEasyRichEdit*>(&FEditor);
    return FRich;
}

TPainterRecordFactory TEasyRichPainter::GetRecordClass()
{
    return []() -> std::unique_ptr<TCustomPainterRecord> { return std::make_unique<TCustomPainterRecord>(); };
}

void TEasyRichPainter::SetWidth(int Value)
{
    TEasyPainter::SetWidth(Value);
}

int TEasyRichPainter::RowHeight(int Row)
{
    // Without a wrap list, or for a negative row, the default line height is used.
    TEasyWrapList* wrap = FEditor.WrapList();
    if (!wrap || Row < 0)
        return GetLineHeightValue();
    // Rows not wrapped yet are asked for first. A row still missing gets the default height.
    if (Row >= wrap->Count())
        wrap->RequestRows(Row, true);
    if (Row >= wrap->Count())
        return GetLineHeightValue();
    const TEasyWrapRow& r = wrap->Items(Row);
    // A pending row uses the metrics-only height, so rows scrolled past are never measured for
    // width.
    if (auto* pending = dynamic_cast<TEasyRichRow*>(r.Layout.get()); pending && pending->Pending)
        return std::max(pending->Pending->PendingRowHeight(r, *pending), 1);
    const TEasyRichRow* layout = TEasyWrapInfoList::RowLayout(r);
    return layout ? std::max(layout->Height, 1) : GetLineHeightValue();
}

int TEasyRichPainter::GetRowHeightAt(int, int Row) { return RowHeight(Row); }

// Uses the row PaintLine sets for the painting in progress. Outside painting it uses the default
// line height.
int TEasyRichPainter::GetDisplayLineHeight() { return FRow ? std::max(FRow->Height, 1) : GetLineHeightValue(); }

void TEasyRichPainter::GetVisibleSize(const TRect& R, TSize& Size)
{
    const int w = R.Right - R.Left, h = R.Bottom - R.Top;
    // Rows are always cut to the width: every character of a row is visible, at least one pixel wide.
    Size.cx = w > 0 ? w : -1;
    if (h <= 0) {
        Size.cy = -1;
        return;
    }
    // The rows whose heights fit from the top row, then the rest in plain lines.
    int rows = 0;
    int64_t used = 0;
    const bool paged = FEditor.PageType() == TEasyPageType::ptPageLayout;
    int row = paged ? 0 : FEditor.TopRow();
    TEasyWrapList* wrap = FEditor.WrapList();
    // The bound Count()+1 lets the loop ask once for rows past those already wrapped.
    while (wrap && row < wrap->Count() + 1) {
        if (row >= wrap->Count())
            wrap->RequestRows(row, true);
        if (row >= wrap->Count())
            break;
        const int rh = RowHeight(row);
        if (used + rh > h)
            break;
        used += rh;
        ++rows;
        ++row;
    }
    Size.cy = Sat(rows + (h - used) / GetLineHeightValue());
}

void TEasyRichPainter::PrepareRecord(TCustomPainterRecord& Record)
{
    // Rows differ in height: a region is painted from its first row down, clipped to its rectangle.
    Record.FirstColumn = 0;
    Record.LastColumn = MaxInt;
    Record.FirstRow = 0;
    Record.LastRow = MaxInt;
    TEasyWrapList* wrap = FEditor.WrapList();
    // The painted region starts at the text position of the editor's top row, mapped through the
    // wrap list.
    if (wrap)
        wrap->WrapToTextPosBeyond({0, FEditor.TopRow()}, Record.TopPos);
    else
        Record.TopPos = {0, FEditor.TopRow()};
}

// A fixed width per column; MaxInt passes through as "no position".
int TEasyRichPainter::ColumnToPixel(int Column)
{
    if (Column == MaxInt)
        return MaxInt;
    return Sat(int64_t{Column} * GetCharWidthValue());
}

int TEasyRichPainter::TextWidth(const TFont& Font, std::string_view Text)
{
    return FontManager().TextWidth(Font, Text);
}

int TEasyRichPainter::RowOf(TPoint Pos, bool AtEnd, TEasyRichRow*& Layout)
{
    Layout = nullptr;
    TEasyWrapList* wrap = FEditor.WrapList();
    if (!wrap)
        return -1;
    const int count = FEditor.LineCount();
    if (Pos.Y >= count) {
        if (count > 0)
            wrap->RequestRows(count - 1, false);
        return Sat(int64_t{wrap->Count()} + (int64_t{Pos.Y} - std::max(count, 0)));
    }
    // Negative lines are returned as they are, with no layout.
    if (Pos.Y < 0)
        return Pos.Y;
    // The row on the preferred side of a wrap point is tried first, then the other side, then the
    // line's last row (x MaxInt).
    int row = wrap->FindRow(Pos, AtEnd);
    if (row < 0)
        row = wrap->FindRow(Pos, !AtEnd);
    if (row < 0)
        row = wrap->FindRow({MaxInt, Pos.Y}, true);
    if (row >= 0)
        Layout = TEasyWrapInfoList::RowLayout(wrap->Items(row));
    return row;
}

const TEasyRichRun* TEasyRichPainter::RunAt(const TEasyRichRow& Row, int X) const
{
    // The first run whose End is past X. An X past all runs gives the last run, and an empty row
    // gives nullptr.
    if (Row.Runs.empty())
        return nullptr;
    for (const TEasyRichRun& run : Row.Runs)
        if (X < run.End)
            return &run;
    return &Row.Runs.back();
}

int TEasyRichPainter::XOfChar(int Line, const TEasyRichRow& Row, int X)
{
    TCustomEasyRichEdit* rich = Rich();
    int64_t x = 0;
    int end = 0;
    const std::string_view text = FEditor.LineView(Line);
    // Whole runs before X add their Advance, justification included. The run holding X adds the
    // text width of its characters before X. An object, or an X on a run's start, adds nothing.
    for (const TEasyRichRun& run : Row.Runs) {
        end = run.End;
        if (X >= run.End) {
            x += run.Advance;
            continue;
        }
        if (X > run.Start && !run.Object && rich) {
            const int n = std::min<int>(X, static_cast<int>(std::min<size_t>(text.size(), INT_MAX))) - run.Start;
            if (n > 0)
                x += FontManager().TextWidth(rich->StyleFont(run.Style), text.data() + run.Start, n);
        }
        return Sat(x);
    }
    // Beyond the row's text: one character of the last run's font per column.
    if (!Row.Runs.empty() && X > end) {
        const TFont& f = rich ? rich->StyleFont(Row.Runs.back().Style) : FEditor.Font();
        x += int64_t{X - end} * std::max(FontManager().FontInfo(f).Metrics[fmAveCharWidth], 1);
    }
    return Sat(x);
}

void TEasyRichPainter::PosToPoint(TPoint Pos, TPoint TopPos, TPoint& Point)
{
    TEasyWrapList* wrap = FEditor.WrapList();
    if (!wrap || !Rich()) {
        TEasyPainter::PosToPoint(Pos, TopPos, Point);
        return;
    }
    if (Pos.Y == MaxInt) {
        Point = {Pos.X == MaxInt ? MaxInt : 0, MaxInt};
        return;
    }
    TEasyRichRow* layout = nullptr;
    TEasyRichRow* topLayout = nullptr;
    // The row side follows the caret's wrap-end flag, so a position on a wrap point maps to the
    // row the caret shows on.
    const int row = RowOf(Pos, FEditor.CaretAtWrapEnd(), layout);
    const int top = RowOf(TopPos, false, topLayout);
    int64_t y = 0;
    // Y is the sum of the heights between the top row and Pos's row, negative when Pos lies above
    // the top.
    if (row >= top) {
        for (int r = top; r < row; ++r)
            y += RowHeight(r);
    } else {
        for (int r = row; r < top; ++r)
            y -= RowHeight(r);
    }
    Point.Y = Sat(y);
    if (Pos.X == MaxInt) {
        Point.X = MaxInt;
        return;
    }
    // Positions without a layout, or outside the text, use fixed-width columns.
    if (!layout || Pos.Y < 0 || Pos.Y >= FEditor.LineCount()) {
        Point.X = Sat(int64_t{std::max(Pos.X, 0)} * GetCharWidthValue());
        return;
    }
    // The row's Left holds the indent and alignment. The display column becomes a character for
    // XOfChar.
    Point.X = Sat(int64_t{layout->Left} + XOfChar(Pos.Y, *layout, Rich()->ColumnToChar(Pos.Y, Pos.X)));
}

void TEasyRichPainter::PointToPos(TPoint Point, TPoint Origin, TPoint& Pos, int MaxY)
{
    TEasyWrapList* wrap = FEditor.WrapList();
    if (!wrap || !Rich()) {
        TEasyPainter::PointToPos(Point, Origin, Pos, MaxY);
        return;
    }
    TEasyRichRow* layout = nullptr;
    int row = RowOf(Origin, false, layout);
    const int lh = GetLineHeightValue();
    // Rows are walked down from the origin's row, adding heights until Point.Y falls inside one.
    // For example, heights 20 and 30 with Point.Y 35 stop at the second row (20 <= 35 < 50).
    if (Point.Y >= 0) {
        int64_t acc = 0;
        for (;;) {
            if (row >= wrap->Count())
                wrap->RequestRows(row, true);
            if (row >= wrap->Count()) {
                // Below the text: plain lines.
                const int64_t more = (int64_t{Point.Y} - acc) / lh;
                row = Sat(int64_t{row} + more);
                acc += more * lh;
                // With a MaxY limit, a row that would reach past it is dropped for the one above,
                // so a partly shown last row is not picked.
                if (MaxY != MaxInt && acc + lh > MaxY)
                    --row;
                break;
            }
            const int h = RowHeight(row);
            if (Point.Y < acc + h) {
                if (MaxY != MaxInt && acc + h > MaxY)
                    --row;
                break;
            }
            acc += h;
            ++row;
        }
    } else {
        // Above the origin, rows are walked up, adding each row's height until y is no longer
        // negative. For example, -10 above a 20-pixel row lands on that row.
        int64_t y = Point.Y;
        while (y < 0 && row > INT_MIN) {
            --row;
            y += RowHeight(row);
        }
    }
    Pos.Y = row;
    // Pos.Y is still a row index here. PixelToColumn turns it into the line.
    PixelToColumn(Pos, Point.X);
}

void TEasyRichPainter::PixelToColumn(TPoint& Pos, int X)
{
    TEasyWrapList* wrap = FEditor.WrapList();
    TCustomEasyRichEdit* rich = Rich();
    // On entry Pos.Y is a row; it leaves as that row's line.
    const int row = Pos.Y;
    if (wrap && row >= wrap->Count())
        wrap->RequestRows(row, true);
    if (!wrap || !rich || row < 0 || row >= wrap->Count()) {
        TCustomEasyPainter::PixelToColumn(Pos, X);
        return;
    }
    const TEasyWrapRow& r = wrap->Items(row);
    const TEasyRichRow* layout = TEasyWrapInfoList::RowLayout(r);
    if (!layout) {
        TCustomEasyPainter::PixelToColumn(Pos, X);
        return;
    }
    const std::string_view text = FEditor.LineView(r.Line);
    int64_t x = int64_t{X} - layout->Left;
    Pos.Y = r.Line;
    // Positions are display columns when tabs are kept.
    auto at = [&](int Char) { Pos.X = rich->CharToColumn(r.Line, Char); };
    // A point at or left of the row's Left gives the row's first column.
    if (x <= 0) {
        Pos.X = r.StartChar;
        return;
    }
    for (const TEasyRichRun& run : layout->Runs) {
        if (x < run.Advance) {
            const bool tab = rich->TabsKept() && run.Start >= 0 && static_cast<size_t>(run.Start) < text.size() &&
                             text[static_cast<size_t>(run.Start)] == '\t';
            // Objects and tabs are not split: a point in their right half goes after them, one in
            // the left half before.
            if (run.Object || tab) {
                at(x * 2 > run.Advance ? run.End : run.Start);
                return;
            }
            const int n = std::min<int>(run.End, static_cast<int>(std::min<size_t>(text.size(), INT_MAX))) - run.Start;
            int w = 0;
            // TextFit gives how many of the run's characters fit in x pixels. The count is clamped
            // to the run and changed to a display column.
            const int fit = n > 0 ? FontManager().TextFit(rich->StyleFont(run.Style), text.data() + run.Start, n, w,
                                                          false, static_cast<int>(x))
                                  : 0;
            at(run.Start + std::clamp(fit, 0, std::max(n, 0)));
            return;
        }
        x -= run.Advance;
    }
    const int end = layout->Runs.empty() ? r.StartChar : layout->Runs.back().End;
    // Past a line's last row, further columns count in the last run's average width, so clicks
    // beyond the text give virtual columns.
    if (r.EndChar == MaxInt) {
        // Past the line's text: further columns in the last run's character width.
        const TFont& f = layout->Runs.empty() ? FEditor.Font() : rich->StyleFont(layout->Runs.back().Style);
        const int cw = std::max(FontManager().FontInfo(f).Metrics[fmAveCharWidth], 1);
        Pos.X = Sat(int64_t{rich->CharToColumn(r.Line, end)} + x / cw);
    } else {
        // Past a wrapped row's text, the answer is the row's end column when measuring, else one
        // column before it but not before the row's start.
        Pos.X = Measuring != 0 ? r.EndChar : std::max(r.StartChar, r.EndChar - 1);
    }
}

int TEasyRichPainter::CharsInRow(int Line, std::string_view, int Start)
{
    TCustomEasyRichEdit* rich = Rich();
    // Without a rich editor, the painter's column count is used, at least 1.
    if (!rich)
        return std::max(Columns(), 1);
    const TCustomEasyRichEditSource& s = rich->RichSource();
    if (Line < 0 || Line >= s.LineCount())
        return 1;
    const std::string_view text = s.Strings().RawView(Line);
    const int len = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    // Start is a display column (1-based) when tabs are kept, and so is the answer.
    const int fromColumn = std::max(Start - 1, 0);
    const int from = std::min(rich->ColumnToChar(Line, fromColumn), len);
    const TCustomEasyParagraph& para = rich->LineParagraphOrDefault(Line);
    // The room is the painter width minus both indents, and also minus the first-line offset when
    // the row starts at the line's start.
    int64_t avail = int64_t{Width()} - para.LeftIndent() - para.RightIndent();
    const int64_t origin = from == 0 ? TCustomEasyRichEdit::FirstLineOffset(para) : 0;
    avail -= origin;
    const int64_t room = avail;
    const bool tabs = rich->TabsKept();
    int count = 0;
    for (int i = from; i < len;) {
        const int end = std::max(rich->FindRunEnd(Line, i, len), i + 1);
        if (tabs && text[static_cast<size_t>(i)] == '\t') {
            // room - avail is the width used so far, so the tab's width depends on its place in
            // the row, as in LayoutRow.
            const int w = rich->TabAdvance(origin + room - avail);
            // A tab or object that does not fit whole ends the row before it.
            if (w > avail)
                break;
            avail -= w;
            ++count;
        } else if (text[static_cast<size_t>(i)] == EasyObjectChar && end == i + 1) {
            const TCustomEasyEditorObject* obj = s.Objects().Items(s.StyleAt(i, Line));
            const int w = obj ? std::max(obj->Width(), 1) : 1;
            if (w > avail)
                break;
            avail -= w;
            ++count;
        } else {
            const TFont& font = rich->StyleFont(s.StyleAt(i, Line));
            int w = 0;
            const int n = end - i;
            // TextFit limits the run to the room left (never below 0). A partial fit adds the
            // characters that fit and ends the row. For example, with runs of 100 and 150 in 300
            // pixels, a third run can only take the characters fitting in 50.
            const int fit = FontManager().TextFit(font, text.data() + i, n, w, true,
                                                  static_cast<int>(std::clamp<int64_t>(avail, 0, INT_MAX)));
            if (fit < n) {
                count += std::max(fit, 0);
                break;
            }
            count += n;
            avail -= w;
        }
        i = end;
    }
    // The result is at least one character, so wrapping always advances. With kept tabs it is
    // changed back to display columns counted from Start.
    if (tabs)
        return std::max(rich->CharToColumn(Line, from + std::max(count, 1)) - fromColumn, 1);
    return std::max(count, 1);
}

int TEasyRichPainter::GetColumnWidth(int Column, int Line)
{
    TCustomEasyRichEdit* rich = Rich();
    if (!rich || Line < 0 || Line >= FEditor.LineCount())
        return GetCharWidthValue();
    const TCustomEasyRichEditSource& s = rich->RichSource();
    const std::string_view text = s.Strings().RawView(Line);
    // Column is a character index here. Outside the line it gets the fixed width.
    if (Column < 0 || static_cast<size_t>(Column) >= text.size())
        return GetCharWidthValue();
    if (text[static_cast<size_t>(Column)] == EasyObjectChar)
        if (const TCustomEasyEditorObject* obj = s.GetObjectAt(Column, Line))
            return std::max(obj->Width(), 1);
    return FontManager().TextWidth(rich->StyleFont(s.StyleAt(Column, Line)), text.data() + Column, 1);
}

void TEasyRichPainter::GetCaretSize(TSize& Size)
{
    const TPoint caret = FEditor.CaretPos();
    // The caret is a display column; runs count characters.
    const int at = Rich() ? Rich()->ColumnToChar(caret.Y, caret.X) : caret.X;
    const bool wide = FEditor.Overwrite() && FEditor.Options().Contains(TEasyEditorOption::eoOverwriteCaret);
    // The caret is 2 pixels wide. With overwrite and the overwrite-caret option it is as wide as
    // the character under it.
    Size.cx = wide ? GetColumnWidth(at, caret.Y) : 2;
    Size.cy = GetLineHeightValue();
    TEasyRichRow* layout = nullptr;
    if (!Rich() || RowOf(caret, FEditor.CaretAtWrapEnd(), layout) < 0 || !layout)
        return;
    // The caret takes the height of the run before it. After an object it takes the row's last
    // text run instead, and without text runs the row's height.
    const TEasyRichRun* run = RunAt(*layout, std::max(at - 1, 0));
    if (run && run->Object) {
        const TEasyRichRun* text = nullptr;
        for (const TEasyRichRun& r : layout->Runs)
            if (!r.Object)
                text = &r;
        run = text;
    }
    Size.cy = run ? std::max(run->Height, 1) : std::max(layout->Height, 1);
}

int TEasyRichPainter::BaselineOffset(TPoint Pos)
{
    TEasyRichRow* layout = nullptr;
    if (!Rich() || RowOf(Pos, FEditor.CaretAtWrapEnd(), layout) < 0 || !layout)
        return 0;
    // The shift is the row's ascent minus the ascent of the run before the caret. For example, 20
    // - 12 moves the caret 8 pixels down. It is 0 for objects and never negative.
    const TEasyRichRun* run = RunAt(*layout, std::max(Rich()->ColumnToChar(Pos.Y, Pos.X) - 1, 0));
    if (!run || run->Object)
        return 0;
    return std::max(layout->Ascent - run->Ascent, 0);
}

int TEasyRichPainter::PaintLine(int Line, TRect& Rect)
{
    if (!FCurrent || !FCanvas)
        return 0;
    TEasyWrapList* wrap = FEditor.WrapList();
    int row = -1;
    if (wrap) {
        wrap->RequestRows(Line, false);
        // FindRow may land on a later row of the line, so the search steps back to the line's
        // first row.
        row = wrap->FindRow({0, Line}, false);
        while (row > 0 && wrap->Items(row - 1).Line == Line)
            --row;
    }
    int total = 0, h = 0;
    // A line with no wrap rows is painted as one display line.
    if (row < 0) {
        FRow = nullptr;
        PaintDisplayLine(Line, 0, MaxInt, Rect, true, true, h);
        return h;
    }
    for (int i = row; i < wrap->Count() && wrap->Items(i).Line == Line; ++i) {
        const TEasyWrapRow r = wrap->Items(i);
        const bool last = i + 1 >= wrap->Count() || wrap->Items(i + 1).Line != Line;
        FRow = TEasyWrapInfoList::RowLayout(r);
        // Rows that end above the region being painted are not drawn, but their heights still move
        // Rect.Top and count in the total, so later rows land in place.
        if (FRow && int64_t{Rect.Top} + FRow->Height <= FCurrent->Rect.Top) {
            // Above the region being painted: only its height counts.
            h = std::max(FRow->Height, 1);
            Rect.Top = Sat(int64_t{Rect.Top} + h);
            FRow = nullptr;
            total += h;
            continue;
        }
        // FRow is the row's layout while it is drawn; PaintLineText and GetDisplayLineHeight read
        // it.
        PaintDisplayLine(Line, r.StartChar, r.EndChar, Rect, i == row, last, h);
        FRow = nullptr;
        total += h;
        // A row painted with zero height ends the line.
        if (h == 0)
            break;
    }
    return total;
}

void TEasyRichPainter::PaintNumbering(int Line, const TEasyRichRow& Row, const TRect& LineRect)
{
    TCustomEasyRichEdit* rich = Rich();
    const TCustomEasyParagraph& para = rich->LineParagraphOrDefault(Line);
    if (para.Numbering() == pnNone)
        return;
    // Bullets are byte 0x95 here; numbers are "n.".
    const std::string label = para.Numbering() == pnBullets ? std::string("\x95") : para.GetNumberingText();
    TFont font;
    // The label uses the first run's font, or the editor's font when the row is empty, with its
    // style cleared.
    font.Assign(&FEditor.Font());
    if (!Row.Runs.empty())
        font.Assign(&rich->StyleFont(Row.Runs.front().Style));
    font.SetStyle({});
    const TEasyFontRecord& base = FontManager().FontInfo(font);
    // A label font taller than the limit is scaled to a character height of 16 × ascent / height.
    // For example, height 24 with ascent 18 gives -12.
    if (base.Metrics[fmHeight] > MaxNumberingHeight)
        font.SetHeight(-std::max(1, MaxNumberingHeight * base.Metrics[fmAscent] / std::max(base.Metrics[fmHeight], 1)));
    const TEasyFontRecord& info = FontManager().FontInfo(font);
    TCanvas& c = *FCanvas;
    c.Font().Assign(&font);
    const TEasyEditorAttributes* e = Row.Runs.empty() ? nullptr : rich->FontEntry(Row.Runs.front().Style);
    c.SetTextColor(TextColorOf(e, FEditor.Font().Color()));
    c.SetBkMode(TBkMode::bmTransparent);
    // The label sits at FirstIndent within the left indent, in the gap before the text, which
    // starts 24 pixels further on.
    const int x = Sat(int64_t{FCurrent->Origin.X} + para.FirstIndent() + para.LeftIndent());
    // The label's baseline is aligned with the row's baseline.
    const int y = Sat(int64_t{LineRect.Top} + Row.Ascent - info.Metrics[fmAscent]);
    c.ExtTextOut(x, y, 0, nullptr, label, nullptr);
}

int TEasyRichPainter::PaintLineText(int Line, int Start, int End, const TRect& LineRect, int X)
{
    TCustomEasyRichEdit* rich = Rich();
    if (!FRow || !rich || !FCanvas)
        return TEasyPainter::PaintLineText(Line, Start, End, LineRect, X);
    const TEasyRichRow& row = *FRow;
    TCanvas& c = *FCanvas;
    TEasyEditorColors* colors = FEditor.Colors();
    const std::string_view text = FEditor.LineView(Line);
    const int len = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));

    auto fill = [&](int64_t L, int64_t R, TColor Color) {
        const int l = Sat(std::max<int64_t>(L, LineRect.Left));
        const int r = Sat(std::min<int64_t>(R, LineRect.Right));
        if (l >= r || Color == -1)
            return;
        c.Brush().SetStyle(TBrushStyle::bsSolid);
        c.Brush().SetColor(Color);
        c.FillRect({l, LineRect.Top, r, LineRect.Bottom});
    };
    // The runs start at the row's Left. The strip before it gets the line background unless the
    // line is transparent.
    int64_t x = int64_t{X} + row.Left;
    if (!FLineTransparent)
        fill(LineRect.Left, x, FLineBack);
    if (row.FirstRow)
        PaintNumbering(Line, row, LineRect);

    const bool selShown = FEditor.Focused() || !FEditor.HideSelection();
    int selFrom = 0, selTo = 0;
    // Selection is shown only in stream mode, and only when the editor is focused or keeps a
    // hidden selection visible.
    const bool hasSel = selShown && FEditor.SelectionMode() == TEasyBlockMode::bmStream &&
                        RangeOnLine(FEditor.SelectionStart(), FEditor.SelectionEnd(), Line, selFrom, selTo);
    int matchFrom = 0, matchTo = 0;
    const bool hasMatch = FEditor.Options().Contains(TEasyEditorOption::eoEnableSearchHighlight) &&
                          !FEditor.SearchMatchEmpty() &&
                          RangeOnLine(FEditor.SearchMatchStart(), FEditor.SearchMatchEnd(), Line, matchFrom, matchTo);
    if (rich->TabsKept()) {
        // The block's ends are display columns; the runs count characters.
        auto toChar = [&](int& C) {
            // MaxInt, meaning to the line's end, is kept as it is.
            if (C < MaxInt)
                C = rich->ColumnToChar(Line, C);
        };
        toChar(selFrom), toChar(selTo), toChar(matchFrom), toChar(matchTo);
    }
    auto inSel = [&](int i) { return hasSel && i >= selFrom && i < selTo; };
    auto inMatch = [&](int i) { return hasMatch && i >= matchFrom && i < matchTo; };
    const TColor selBack = colors ? colors->EffectiveSelBackColor() : clHighlight;
    const TColor selFore = colors ? colors->EffectiveSelColor() : clHighlightText;
    std::vector<int> advances;

    for (const TEasyRichRun& run : row.Runs) {
        // Every run's top is placed so that its ascent ends on the row's baseline.
        const int64_t top = int64_t{LineRect.Top} + row.Ascent - run.Ascent;
        if (run.Object) {
            const bool sel = inSel(run.Start);
            // The object's cell is filled with the selection colour or the line background.
            // Objects that are not TEasyEditorObject get only that fill.
            fill(x, x + run.Advance, sel ? selBack : (FLineTransparent ? -1 : FLineBack));
            if (auto* obj = dynamic_cast<TEasyEditorObject*>(run.Object)) {
                const TRect r{Sat(x), Sat(top), Sat(x + run.Object->Width()), Sat(top + run.Object->Height())};
                obj->Paint(c, r, selBack, FLineBack, FLineTransparent, sel, {r.Left, r.Top});
            }
            x += run.Advance;
            continue;
        }
        if (rich->TabsKept() && run.Start >= 0 && run.Start < len && text[static_cast<size_t>(run.Start)] == '\t') {
            // A tab shows only its background, out to the stop.
            TColor pb = run.BackColor != -1 ? run.BackColor : (FLineTransparent ? -1 : FLineBack);
            // A search match wins over the selection, the selection over the run's own background.
            if (inMatch(run.Start) && colors)
                pb = colors->SearchMatchBackColor();
            else if (inSel(run.Start))
                pb = selBack;
            fill(x, x + run.Advance, pb);
            x += run.Advance;
            continue;
        }
        const TEasyEditorAttributes* e = rich->FontEntry(run.Style);
        const TFont& font = e ? e->DrawFont() : FEditor.Font();
        const TColor fore = TextColorOf(e, FEditor.Font().Color());
        const TEasyFontRecord& info = FontManager().FontInfo(font);
        c.Font().Assign(&font);
        c.SetBkMode(TBkMode::bmTransparent);
        const int from = std::clamp(run.Start, 0, len);
        const int to = std::clamp(run.End, from, len);
        int64_t used = 0;
        TColor lastBack = run.BackColor != -1 ? run.BackColor : (FLineTransparent ? -1 : FLineBack);
        // The run is drawn in chunks of the same selection and match state, each at most
        // EasyPaintChunk characters.
        for (int k = from; k < to;) {
            const bool sel = inSel(k), match = inMatch(k);
            int m = k + 1;
            while (m < to && inSel(m) == sel && inMatch(m) == match && m - k < EasyPaintChunk)
                ++m;
            advances.resize(static_cast<size_t>(m - k));
            int64_t w = 0;
            for (int i = k; i < m; ++i) {
                // Widths come from the font record's table indexed by byte, so each chunk is
                // placed with exact per-character advances.
                const int cw = info.Widths[static_cast<uint8_t>(text[static_cast<size_t>(i)])];
                advances[static_cast<size_t>(i - k)] = cw;
                w += cw;
            }
            TColor pf = fore, pb = run.BackColor != -1 ? run.BackColor : (FLineTransparent ? -1 : FLineBack);
            if (match && colors) {
                pf = colors->SearchMatchColor();
                pb = colors->SearchMatchBackColor();
            } else if (sel) {
                // With eoColorSelection, selected text keeps its own colour and only the
                // background changes.
                pf = FEditor.Options().Contains(TEasyEditorOption::eoColorSelection) ? fore : selFore;
                pb = selBack;
            }
            fill(x + used, x + used + w, pb);
            lastBack = pb;
            const int px = Sat(x + used);
            // Chunks wholly outside the line rectangle are not drawn. Blank-only chunks are drawn
            // only when underline or strikeout would show on them.
            if (px < LineRect.Right && x + used + w > LineRect.Left) {
                const bool blank = std::all_of(text.begin() + k, text.begin() + m, [](char ch) { return IsBlank(ch); });
                if (!blank || font.Style().Contains(fsUnderline) || font.Style().Contains(fsStrikeOut)) {
                    c.SetTextColor(pf);
                    const TRect clip{std::max(px, LineRect.Left), LineRect.Top,
                                     Sat(std::min<int64_t>(x + used + w, LineRect.Right)), LineRect.Bottom};
                    // Records each drawn chunk's length, one entry per ExtTextOut.
                    OutputLengths.push_back(m - k);
                    c.ExtTextOut(px, Sat(top), ETO_CLIPPED, &clip, text.substr(static_cast<size_t>(k), static_cast<size_t>(m - k)),
                                 advances.data());
                }
            }
            used += w;
            k = m;
        }
        // The wavy mark starts at the baseline, is at most 3 pixels high, and is clipped to the
        // text drawn for the run. The saver puts the canvas state back.
        if (run.Misspelt && used > 0) {
            const int baseline = Sat(int64_t{LineRect.Top} + row.Ascent);
            TCanvasStateSaver saver(c);
            c.IntersectClipRect(LineRect);
            c.IntersectClipRect({Sat(x), LineRect.Top, Sat(x + used), LineRect.Bottom});
            DrawWavyLine(c, {Sat(x), baseline, Sat(x + used), std::min(baseline + 3, LineRect.Bottom)},
                         colors ? colors->LiveSpellColor() : clRed);
        }
        // The room justification added after the run.
        if (run.Advance > used)
            fill(x + used, x + run.Advance, lastBack);
        x += run.Advance;
    }
    // The right edge reached by the runs.
    return Sat(x);
}

} // namespace pendrel
