// Rich editor: current formats, format requests applied to the model, paragraphs and numbering.
#include "editor/rich/EasyRichEdit.h"

#include <climits>
#include <filesystem>
#include <map>

#include "editor/syntax/EasyParser.h"
#include "editor/view/EasyEditorScopes.h"
#include "platform/UpdateGuard.h"

namespace pendrel {

using EO = TEasyEditorOption;
using BM = TEasyBlockMode;
using CS = TEasyEditSourceState;

namespace {

// Restores a flag on leaving a scope.
class TFlagScope {
public:
    // Saves the flag's current value before setting the new one, and the destructor writes the
    // saved value back. A nested scope on the same flag therefore restores the outer value, and
    // the flag is restored even when the scope is left by an exception.
    TFlagScope(bool& Flag, bool Value) : FFlag(Flag), FSaved(Flag) { FFlag = Value; }
    ~TFlagScope() { FFlag = FSaved; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    // A reference to the caller's flag, so the scope must not outlive the flag it guards.
    bool& FFlag;
    bool FSaved;
};

} // namespace

// Starts from the plain editor's classes and replaces the edit source, wrap list and painter with
// rich ones. The one-argument constructor passes these classes, so EditSource is a
// TCustomEasyRichEditSource, which RichSource requires.
TEasyEditClasses TCustomEasyRichEdit::RichClasses()
{
    TEasyEditClasses c = PlainClasses();
    c.EditSource = TEasyEditSourceClass::Of<TCustomEasyRichEditSource>("TCustomEasyRichEditSource");
    c.WrapList = [] { return std::make_unique<TEasyWrapInfoList>(); };
    c.Painter = [](IEasyEditorView& View) -> std::unique_ptr<TCustomEasyPainter> {
        return std::make_unique<TEasyRichPainter>(View);
    };
    return c;
}

TCustomEasyRichEdit::TCustomEasyRichEdit(TComponent* AOwner) : TCustomEasyRichEdit(AOwner, RichClasses()) {}

// A caller may pass other classes, but Init calls RichSource, which throws unless the edit source
// given here is a rich one.
TCustomEasyRichEdit::TCustomEasyRichEdit(TComponent* AOwner, const TEasyEditClasses& Classes)
    : TCustomEasyEdit(AOwner, Classes)
{
    Init();
}

TCustomEasyRichEdit::~TCustomEasyRichEdit()
{
    // The callback installed by Init captures this, so it is cleared before the editor goes away
    // and the source can no longer call into a destroyed editor. dynamic_cast is used instead of
    // RichSource so that the destructor cannot throw.
    if (auto* s = dynamic_cast<TCustomEasyRichEditSource*>(&EditSource()))
        s->OnLinesSplitOrJoined = nullptr;
}

void TCustomEasyRichEdit::Init()
{
    InitFont();
    SetOptions({EO::eoOverwriteBlocks, EO::eoEnableDragging, EO::eoEnableSearchHighlight, EO::eoEnableSelection,
                EO::eoWordSelection, EO::eoForceCutCopy, EO::eoLineStyleBeyondEol, EO::eoInvertLineStyle,
                EO::eoThumbTracking, EO::eoKeepColumn, EO::eoFindTextAtCursor});
    FAttributes = std::make_unique<TEasyEditorAttributes>(this);
    FParagraph = std::make_unique<TEasyParagraph>(this);
    // The fallback for lines whose paragraph index has no table entry, used by GetParagraphAt and
    // UpdateRulerSliders.
    FDefaultParagraph = std::make_unique<TEasyParagraph>(this);
    // The default paragraph never pushes a change.
    FDefaultParagraph->BeginUpdate();
    // Each split or join of lines in the source renumbers the numbered paragraphs from that line
    // on (see LinesSplitOrJoined).
    RichSource().OnLinesSplitOrJoined = [this](int Line) { LinesSplitOrJoined(Line); };
    // Rich text is always cut into measured rows.
    SetWordWrap(true);
}

TCustomEasyRichEditSource& TCustomEasyRichEdit::RichSource() const
{
    // Every method below that reaches the source through RichSource throws EEasyEditError when the
    // edit source is not a rich one.
    auto* s = dynamic_cast<TCustomEasyRichEditSource*>(&EditSource());
    if (!s)
        throw EEasyEditError("The rich editor needs a rich edit source");
    return *s;
}

void TCustomEasyRichEdit::InitFont()
{
    TCustomEasyEdit::InitFont();
    FontObject().SetName("Times New Roman");
    FontObject().SetSize(10);
}

void TCustomEasyRichEdit::DoObjectSave(TCustomEasyEditorObject* Object)
{
    if (OnObjectSave)
        OnObjectSave(this, Object);
}

void TCustomEasyRichEdit::DoObjectLoad(TCustomEasyEditorObject* Object)
{
    if (OnObjectLoad)
        OnObjectLoad(this, Object);
}

void TCustomEasyRichEdit::DoSelectionChanged()
{
    TCustomEasyEdit::DoSelectionChanged();
    // FAttributes is null until Init creates it, and the base constructor runs before Init, hence
    // the check. Invalidating the mask makes the next query recompute which fields are uniform
    // over the new selection.
    if (FAttributes)
        FAttributes->InvalidateMask();
}

void TCustomEasyRichEdit::BuildFontsFromParser()
{
    TCustomEasyRichEditSource& s = RichSource();
    TCustomEasyParser* parser = s.Parser();
    if (!parser)
        return;
    // One entry per style, in style order: the token values then act as format indices.
    TEasyRichFontManager& fonts = s.Fonts();
    // Clearing drops every existing entry, so character data that held indices into the old table
    // now points at the parser's style entries.
    fonts.Clear();
    const int n = std::min(parser->GetTokenCount(), MaxFormatEntries);
    for (int i = 0; i < n; ++i) {
        // -1 means the parser gives no colour for this token, so the editor font's colour is used.
        // A back colour of -1 falls back to the editor's own Color.
        TColor color = -1;
        TFontStyles style;
        parser->GetTokenStyle(i, color, style);
        const TColor back = parser->GetTokenBackColor(i);
        TCustomEasyEditorAttributes f;
        // Each entry starts from the editor font's name, size and other fields, then takes the
        // token's colour and style. For example, a token styled bold red becomes an entry with the
        // editor's font name and size, coloured red and bold.
        f.Assign(&Font());
        f.SetColor(color == -1 ? Font().Color() : color);
        f.SetBackColor(back == -1 ? Color() : back);
        f.SetStyle(style);
        auto entry = std::make_unique<TEasyEditorAttributes>();
        entry->Fill(f);
        const int index = fonts.Add(std::move(entry));
        // A full table stops the loop; the remaining tokens get no entry.
        if (index == EasyNoFormat)
            break;
        fonts.Items(index)->Index = index;
    }
}

void TCustomEasyRichEdit::SourceChanged(TObject* Sender, intptr_t Info)
{
    // Only Info 0 is handled here. A moved caret or changed block drops the pending typing format,
    // and an edit or block change makes the attribute mask stale. Every call is passed on to the
    // base afterwards.
    if (Info == 0 && FAttributes) {
        TCustomEasyRichEditSource& s = RichSource();
        if (s.State.Contains(CS::csParserChanged))
            BuildFontsFromParser();
        if (s.State.Contains(CS::csPositionChanged) || s.State.Contains(CS::csBlockChanged))
            s.TypingFormat = EasyNoFormat;
        if (s.State.Contains(CS::csEdit) || s.State.Contains(CS::csBlockChanged))
            FAttributes->InvalidateMask();
    }
    TCustomEasyEdit::SourceChanged(Sender, Info);
}

void TCustomEasyRichEdit::LinesSplitOrJoined(int Line)
{
    // Skipped while loading. Also skipped while Renumber runs, so that renumbering is never
    // entered again from inside itself.
    if (FLoading || FRenumbering)
        return;
    Renumber(Line, true);
}

// ---- positions --------------------------------------------------------------------------------

int TCustomEasyRichEdit::ColumnToChar(int Line, int Column) const
{
    const TCustomEasyEditSource& s = EditSource();
    // Outside the text, or when the source does not use tabs, a display column and a character
    // index are the same number.
    if (Line < 0 || Line >= s.LineCount())
        return Column;
    if (!s.HasOption(TEasySourceOption::srUseTab))
        return Column;
    int o = 0;
    int w = 0;
    // TabStopList is reached only through a non-const source. The two out values of DisplayToChar
    // are not used.
    auto& stops = const_cast<TCustomEasyEditSource&>(s).TabStopList();
    return stops.DisplayToChar(s.Strings().RawView(Line), Column, o, w);
}

void TCustomEasyRichEdit::SelectedLines(int& First, int& Last) const
{
    if (SelectionMode() == BM::bmStream && !IsBlockEmpty()) {
        First = SelectionStart().Y;
        Last = SelectionEnd().Y;
        // A selection ending at column 0 does not take that line along.
        if (Last > First && SelectionEnd().X == 0)
            --Last;
    } else {
        First = Last = GetCaretPos().Y;
    }
    // The result is clamped into the text, so with no lines at all both First and Last are 0.
    First = std::max(First, 0);
    Last = std::min(Last, std::max(GetLineCount() - 1, 0));
}

// ---- character formats ------------------------------------------------------------------------

std::unique_ptr<TEasyEditorAttributes> TCustomEasyRichEdit::MergeAttributes(uint16_t Index,
                                                                           const TCustomEasyEditorAttributes& Request) const
{
    auto r = std::make_unique<TEasyEditorAttributes>();
    // The base is the table entry at Index. When importing, or when Index has no entry, the
    // request's own fields are the base instead. Each field whose bit is set in the request's mask
    // then overrides the base.
    const TEasyEditorAttributes* entry = FImporting ? nullptr : FontEntry(Index);
    r->Fill(entry ? static_cast<const TCustomEasyEditorAttributes&>(*entry) : Request);
    const TEasyAttributesMask m = Request.Mask();
    if (m & amColor)
        r->SetColor(Request.Color());
    if (m & amBackColor)
        r->SetBackColor(Request.BackColor());
    if (m & amName)
        r->SetName(Request.Name());
    if (m & amSize)
        r->SetSize(Request.Size());
    if (m & amCharset)
        r->SetCharset(Request.Charset());
    if (m & amPitch)
        r->SetPitch(Request.Pitch());
    // amStyle sets all four styles from the mask at once: a style whose bit is clear is switched
    // off. For example, Mask = amStyle | amBold turns bold on and italic, underline and strikeout
    // off.
    if (m & amStyle) {
        TFontStyles st = r->Style();
        for (TFontStyle f : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
            if (m & StyleMaskBit(f))
                st.Include(f);
            else
                st.Exclude(f);
        }
        r->SetStyle(st);
    }
    if (m & amSubSuperScript)
        r->SetSubSuperScript((m & amSubscript) ? ssSubscript : (m & amSuperscript) ? ssSuperscript : ssNormal);
    if (m & amObject)
        r->SetObject(Request.Object());
    if (m & amLink)
        r->SetLink(Request.Link());
    // The mask is cleared so that the merged entry is compared as a complete format when the table
    // is searched.
    r->SetMask(0);
    return r;
}

uint16_t TCustomEasyRichEdit::FindOrAddFont(uint16_t Index, const TCustomEasyEditorAttributes& Request)
{
    // Equal formats share one table entry, so applying the same request twice reuses the entry the
    // first call made.
    auto merged = MergeAttributes(Index, Request);
    TEasyRichFontManager& fonts = RichSource().Fonts();
    const int found = fonts.Find(*merged);
    if (found >= 0)
        return static_cast<uint16_t>(found);
    const int added = fonts.Add(std::move(merged));
    // When the table is full, EasyNoFormat is returned as the index.
    if (added != EasyNoFormat)
        fonts.Items(added)->Index = added;
    return static_cast<uint16_t>(added);
}

void TCustomEasyRichEdit::ApplyAttributesToRange(int Line, int FromChar, int ToChar,
                                                 const TCustomEasyEditorAttributes& Request)
{
    TCustomEasyRichEditSource& s = RichSource();
    if (Line < 0 || Line >= s.LineCount())
        return;
    const std::string_view text = s.Strings().RawView(Line);
    // The line length is capped at INT_MAX so it fits the int character indices; both ends are
    // clamped into the line, with ToChar never before FromChar.
    const int len = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    FromChar = std::clamp(FromChar, 0, len);
    ToChar = std::clamp(ToChar, FromChar, len);
    {
        auto& data = s.Strings().CharData(Line);
        // Character data may be shorter than the text, so it is padded to the line length with
        // EasyNoFormat before any index is written.
        if (data.size() < static_cast<size_t>(len))
            data.resize(static_cast<size_t>(len), EasyNoFormat);
    }
    if (ToChar > FromChar) {
        // No undo is recorded while loading.
        if (!FLoading)
            s.AddCharDataUndo(FromChar, Line, ToChar - FromChar);
        // Caches the new index for each old one, so each distinct old format is merged only once.
        // For example, characters formatted 2, 2, 5 cause two merges, and the second 2 reuses the
        // cached result.
        std::map<uint16_t, uint16_t> done;
        auto& data = s.Strings().CharData(Line);
        for (int i = FromChar; i < ToChar; ++i) {
            // Object characters keep their data, because there it holds the object's index, not a
            // format.
            if (text[static_cast<size_t>(i)] == EasyObjectChar)
                continue;
            const uint16_t old = data[static_cast<size_t>(i)];
            auto it = done.find(old);
            if (it == done.end()) {
                uint16_t v;
                // While importing, every character takes the unformatted path below, even when its
                // index has an entry.
                if (FontEntry(old) && !FImporting) {
                    v = FindOrAddFont(old, Request);
                } else {
                    // Unformatted text: the request's fields over the editor's font.
                    TEasyEditorAttributes font(this);
                    auto entry = std::make_unique<TEasyEditorAttributes>();
                    entry->Fill(font);
                    TEasyRichFontManager& fonts = RichSource().Fonts();
                    int fi = fonts.Find(*entry);
                    if (fi < 0) {
                        fi = fonts.Add(std::move(entry));
                        if (fi != EasyNoFormat)
                            fonts.Items(fi)->Index = fi;
                    }
                    // The request is merged onto the editor-font entry. If that entry could not be
                    // added, the characters get EasyNoFormat.
                    v = fi == EasyNoFormat ? EasyNoFormat : FindOrAddFont(static_cast<uint16_t>(fi), Request);
                }
                it = done.emplace(old, v).first;
            }
            s.Strings().CharData(Line)[static_cast<size_t>(i)] = it->second;
        }
    }
    // A range starting at character 0 also passes the first character's new format to
    // SetParaIndex2. This is skipped while a hyperlink is being formatted and when the line starts
    // with an object.
    if (FromChar == 0 && !FHyperlinking && len > 0 && text[0] != EasyObjectChar)
        s.Strings().SetParaIndex2(Line, s.StyleAt(0, Line));
    s.MarkChanged(0, INT_MAX, true, Line, Line);
}

void TCustomEasyRichEdit::ApplyAttributes(TCustomEasyEditorAttributes& Request)
{
    TCustomEasyRichEditSource& s = RichSource();
    // With no selection, only the pending typing format changes and no text is touched. It builds
    // on the existing typing format, or else on the format of the character before the caret.
    if (SelectionMode() == BM::bmNone || IsBlockEmpty()) {
        const uint16_t base = s.TypingFormat != EasyNoFormat
                                  ? s.TypingFormat
                                  : s.GetFontIndexAt(GetCaretPos().X - 1, GetCaretPos().Y);
        s.TypingFormat = FindOrAddFont(base, Request);
        return;
    }
    // Column selections are ignored.
    if (SelectionMode() != BM::bmStream)
        return;
    // The selection stays selected after its format changed.
    TCountScope<int> keepSelection(SelectLock);
    TSourceUpdateScope scope(s, opOther);
    // One undo step covers all lines of the selection.
    s.MarkUndoStep();
    const TPoint a = SelectionStart();
    const TPoint b = SelectionEnd();
    for (int y = std::max(a.Y, 0); y <= b.Y && y < s.LineCount(); ++y) {
        const int from = y == a.Y ? ColumnToChar(y, a.X) : 0;
        // Middle lines and the last line's tail use INT_MAX, which ApplyAttributesToRange clamps
        // to the line length.
        const int to = y == b.Y ? ColumnToChar(y, b.X) : INT_MAX;
        ApplyAttributesToRange(y, from, to, Request);
    }
}

TEasyAttributesMask TCustomEasyRichEdit::GetAttributesMask()
{
    // Without a stream selection, every field counts as uniform.
    if (SelectionMode() != BM::bmStream || IsBlockEmpty())
        return amAll;
    TCustomEasyRichEditSource& s = RichSource();
    const TEasyEditorAttributes& cur = *FAttributes;
    TEasyEditorAttributes font(this);
    TEasyAttributesMask m = amAll;
    const TPoint a = SelectionStart();
    const TPoint b = SelectionEnd();
    // Each distinct format is compared only once. Characters without a table entry are compared as
    // the editor's font.
    std::map<uint16_t, bool> seen;
    for (int y = std::max(a.Y, 0); y <= b.Y && y < s.LineCount(); ++y) {
        const std::string_view text = s.Strings().RawView(y);
        const int len = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
        const int from = y == a.Y ? std::min(ColumnToChar(y, a.X), len) : 0;
        const int to = y == b.Y ? std::min(ColumnToChar(y, b.X), len) : len;
        for (int i = from; i < to; ++i) {
            if (text[static_cast<size_t>(i)] == EasyObjectChar)
                continue;
            const uint16_t v = s.StyleAt(i, y);
            if (!seen.emplace(v, true).second)
                continue;
            const TEasyEditorAttributes* e = FontEntry(v);
            const TCustomEasyEditorAttributes& f = e ? static_cast<const TCustomEasyEditorAttributes&>(*e) : font;
            // Each field that differs from FAttributes clears its bit. For example, a selection
            // mixing bold and plain text clears amStyle and amBold, while the other style bits
            // stay.
            if (f.Color() != cur.Color())
                m &= ~amColor;
            if (f.BackColor() != cur.BackColor())
                m &= ~amBackColor;
            if (f.Name() != cur.Name())
                m &= ~amName;
            if (f.Charset() != cur.Charset())
                m &= ~amCharset;
            if (f.Pitch() != cur.Pitch())
                m &= ~amPitch;
            if (f.Size() != cur.Size())
                m &= ~amSize;
            for (TFontStyle st : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
                if (f.Style().Contains(st) != cur.Style().Contains(st))
                    m &= ~(amStyle | StyleMaskBit(st));
            if (f.SubSuperScript() != cur.SubSuperScript())
                m &= ~(amSubSuperScript | amSubscript | amSuperscript);
            if (f.Object() != cur.Object())
                m &= ~amObject;
            if (f.Link() != cur.Link())
                m &= ~amLink;
        }
    }
    return m;
}

void TCustomEasyRichEdit::GetAttributesAt(TPoint Position)
{
    TCustomEasyRichEditSource& s = RichSource();
    // Reads the format of the character before Position.X, which is the one that typing at that
    // position would continue.
    const uint16_t v = s.GetFontIndexAt(Position.X - 1, Position.Y);
    if (const TEasyEditorAttributes* e = FontEntry(v))
        FAttributes->Fill(*e);
    else
        FAttributes->Reset();
    FAttributes->InvalidateMask();
}

TEasyEditorAttributes& TCustomEasyRichEdit::GetCurrentAttributes()
{
    TCustomEasyRichEditSource& s = RichSource();
    // With a selection, the format shown is that of its first character; the +1 offsets the X-1 in
    // GetAttributesAt. Without one, the pending typing format is shown first, then the format
    // before the caret.
    if (SelectionMode() == BM::bmStream && !IsBlockEmpty()) {
        const TPoint a = SelectionStart();
        GetAttributesAt({ColumnToChar(a.Y, a.X) + 1, a.Y});
    } else if (const TEasyEditorAttributes* e = FontEntry(s.TypingFormat)) {
        FAttributes->Fill(*e);
        FAttributes->InvalidateMask();
    } else {
        const TPoint c = GetCaretPos();
        GetAttributesAt({ColumnToChar(c.Y, c.X), c.Y});
    }
    return *FAttributes;
}

// ---- paragraphs ---------------------------------------------------------------------------------

TEasyParagraph* TCustomEasyRichEdit::GetLineParagraph(int Line) const
{
    const TCustomEasyRichEditSource& s = RichSource();
    if (Line < 0 || Line >= s.LineCount())
        return nullptr;
    // Callers treat a null result as the default paragraph.
    return s.Paragraphs().Items(s.Strings().GetParaIndex(Line));
}

TEasyParagraph& TCustomEasyRichEdit::GetParagraphAt(int Line)
{
    const TEasyParagraph* p = GetLineParagraph(Line);
    // Returns the one shared FParagraph, refilled on each call, so a later call overwrites what an
    // earlier caller got.
    FParagraph->Fill(p ? *p : *FDefaultParagraph);
    return *FParagraph;
}

TEasyParagraph& TCustomEasyRichEdit::GetCurrentParagraph() { return GetParagraphAt(GetCaretPos().Y); }

void TCustomEasyRichEdit::SetParagraph(const TCustomEasyParagraph& Paragraph, int Line)
{
    TCustomEasyRichEditSource& s = RichSource();
    if (Line < 0 || Line >= s.LineCount())
        return;
    auto entry = std::make_unique<TEasyParagraph>();
    entry->Fill(Paragraph);
    // Equal paragraph formats share one table entry, and the line is only reassigned when its
    // index actually changes.
    int index = s.Paragraphs().Find(*entry);
    if (index < 0) {
        index = s.Paragraphs().Add(std::move(entry));
        if (index != EasyNoFormat)
            s.Paragraphs().Items(index)->Index = index;
    }
    if (s.Strings().GetParaIndex(Line) != index)
        s.SetLineParagraph(Line, static_cast<uint16_t>(index));
}

void TCustomEasyRichEdit::ApplyParagraph()
{
    TCustomEasyRichEditSource& s = RichSource();
    TCountScope<int> keepSelection(SelectLock);
    TSourceUpdateScope scope(s, opParagraph);
    s.MarkUndoStep();
    // An empty text first gets one line, so that the paragraph has a line to attach to.
    if (s.LineCount() == 0)
        s.Strings().Add("");
    int first = 0;
    int last = 0;
    SelectedLines(first, last);
    // Every selected line takes FParagraph, which the caller has filled and edited beforehand.
    for (int y = first; y <= last; ++y)
        SetParagraph(*FParagraph, y);
    s.MarkChanged(0, INT_MAX, true, last, first);
    // Numbering that follows the changed lines is brought back in sequence.
    Renumber(first, true);
    s.State.Include(CS::csParagraphChanged);
}

void TCustomEasyRichEdit::Renumber(int Line, bool FromFirst)
{
    TCustomEasyRichEditSource& s = RichSource();
    if (FRenumbering || Line < 0 || Line >= s.LineCount())
        return;
    // The guard keeps SetParagraph calls made here from starting another renumbering.
    TFlagScope guard(FRenumbering, true);
    auto numbered = [&](int y) {
        const TEasyParagraph* p = GetLineParagraph(y);
        return p && p->Numbering() == pnNumbers;
    };
    // Without FromFirst, nothing happens unless Line itself is numbered.
    if (!FromFirst && !numbered(Line))
        return;
    TSourceUpdateScope update(s, opParagraph);
    int value = numbered(Line) ? GetLineParagraph(Line)->NumberingStart() : 0;
    for (int y = Line + 1; y < s.LineCount() && numbered(y); ++y) {
        ++value;
        const TEasyParagraph* p = GetLineParagraph(y);
        if (p->NumberingStart() == value)
            continue;
        TEasyParagraph next;
        next.Fill(*p);
        next.SetNumberingStart(value);
        SetParagraph(next, y);
    }
}

// ---- commands ---------------------------------------------------------------------------------

void TCustomEasyRichEdit::DeleteText(uint8_t Code)
{
    TCustomEasyRichEditSource& s = RichSource();
    const TPoint c = GetCaretPos();
    const bool noBlock = SelectionMode() == BM::bmNone || IsBlockEmpty() || HasOption(EO::eoPersistentBlocks);
    // Code 2 at column 0, with no active block, on a writable line that has numbering or indents,
    // changes the paragraph instead of deleting text. This change is its own undo step.
    if (Code == 2 && noBlock && c.X == 0 && c.Y < s.LineCount() && !ReadOnly()) {
        if (const TEasyParagraph* p = GetLineParagraph(c.Y)) {
            if (p->Numbering() != pnNone || p->LeftIndent() != 0 || p->FirstIndent() != 0) {
                TEasyParagraph next;
                next.Fill(*p);
                if (p->Numbering() != pnNone) {
                    // Only the numbering is removed here. The indents stay, because only a
                    // non-zero kind resets them, so a second such delete then clears the indents.
                    next.SetNumbering(pnNone);
                } else {
                    next.SetLeftIndent(0);
                    next.SetFirstIndent(0);
                }
                TSourceUpdateScope scope(s, opParagraph);
                s.MarkUndoStep();
                SetParagraph(next, c.Y);
                s.State.Include(CS::csParagraphChanged);
                return;
            }
        }
    }
    TCustomEasyEdit::DeleteText(Code);
}

void TCustomEasyRichEdit::RulerChanged(TObject* ARuler, TObject* Item)
{
    TCustomEasyEdit::RulerChanged(ARuler, Item);
    auto* slider = dynamic_cast<TEasyRulerSlider*>(Item);
    if (!slider || !dynamic_cast<TEasyRuler*>(ARuler))
        return;
    // Slider positions are absolute pixels, while FirstIndent is stored relative to LeftIndent.
    // For example, with LeftIndent 48 and FirstIndent -24 the first line sits at 24; moving the
    // skFirst slider to 10 stores FirstIndent -38.
    TEasyParagraph& p = GetCurrentParagraph();
    TUpdateGuard guard(p);
    const int pos = slider->Position();
    switch (slider->Kind) {
    case skFirst:
        p.SetFirstIndent(pos - p.LeftIndent());
        break;
    case skLeft:
        // The first line stays where it is.
        p.SetFirstIndent(p.FirstIndent() + p.LeftIndent() - pos);
        p.SetLeftIndent(pos);
        break;
    case skRight:
        p.SetRightIndent(pos);
        break;
    case skBottom:
        // Moves the left indent alone, so the first line moves along with it.
        p.SetLeftIndent(pos);
        break;
    default:
        break;
    }
}

void TCustomEasyRichEdit::UpdateRulerSliders(TEasyRuler& Ruler)
{
    const TEasyParagraph* p = GetLineParagraph(GetCaretPos().Y);
    const TCustomEasyParagraph& q = p ? static_cast<const TCustomEasyParagraph&>(*p) : *FDefaultParagraph;
    bool changed = false;
    auto set = [&](uint8_t Kind, int Position) {
        // The comparison uses the position clamped at 0, so a negative first-line position counts
        // as equal to a slider at 0. The ruler is invalidated only when some slider moved.
        if (auto* s = Ruler.FindSlider(Kind); s && s->Position() != std::max(Position, 0)) {
            s->SetPosition(Position);
            changed = true;
        }
    };
    set(skFirst, q.FirstIndent() + q.LeftIndent());
    set(skLeft, q.LeftIndent());
    set(skRight, q.RightIndent());
    set(skBottom, q.LeftIndent());
    if (changed)
        Ruler.Invalidate();
}

// ---- embedded objects -------------------------------------------------------------------------

TEasyGraphicObject* TCustomEasyRichEdit::InsertObject(const std::string& FileName, const TGraphic* Graphic,
                                                      const std::string& Name, bool Stretch, int Height, int Width)
{
    std::unique_ptr<TEasyGraphicObject> obj;
    // The object class follows the graphic's type, and an unknown type raises EInvalidGraphic.
    if (Graphic) {
        if (dynamic_cast<const TIcon*>(Graphic))
            obj = std::make_unique<TEasyIconObject>(this);
        else if (dynamic_cast<const TBitmap*>(Graphic))
            obj = std::make_unique<TEasyBitmapObject>(this);
        else if (dynamic_cast<const TMetafile*>(Graphic))
            obj = std::make_unique<TEasyMetaFileObject>(this);
        else
            throw EInvalidGraphic("Unknown picture format");
        obj->Picture().Assign(Graphic);
    } else {
        const std::string ext = std::filesystem::path(FileName).extension().string();
        // The extension picks the class. An unknown extension, or a load failure during an import,
        // yields an empty object, and a missing file leaves the object's picture unloaded.
        if (const TEasyObjectClass* cls = FindObjectClass(ext)) {
            obj = cls->Create(this);
            std::error_code ec;
            if (!FileName.empty() && std::filesystem::exists(FileName, ec)) {
                try {
                    obj->Picture().LoadFromFile(FileName);
                } catch (const Exception&) {
                    // During an import the picture becomes an empty one of its given size.
                    if (!FImporting)
                        throw;
                    obj = std::make_unique<TEasyEmptyGraphicObject>(this);
                }
            }
        } else {
            obj = std::make_unique<TEasyEmptyGraphicObject>(this);
        }
        obj->SetFileName(FileName);
    }
    TEasyGraphicObject* raw = obj.get();
    const bool empty = dynamic_cast<TEasyEmptyGraphicObject*>(raw) != nullptr || raw->Picture().Empty();
    const int gw = raw->Picture().Width();
    const int gh = raw->Picture().Height();
    // A given size above 0 wins, then the picture's own size, then 16, clamped to
    // 1..MaxPictureSide. For example, Width 0 with a 200-pixel-wide picture gives 200, and with an
    // empty picture it gives 16.
    auto side = [](int Given, int Own) {
        const int v = Given > 0 ? Given : (Own > 0 ? Own : 16);
        return std::clamp(v, 1, MaxPictureSide);
    };
    // A full objects table or a read-only text takes nothing.
    if (RichSource().Objects().Count() >= MaxFormatEntries || RichSource().IsReadOnly())
        return nullptr;
    {
        TUpdateGuard update(*raw);
        const int index = RichSource().InsertObject(std::move(obj));
        raw->Index = index;
        raw->SetWidth(side(Width, gw));
        raw->SetHeight(side(Height, gh));
        // The picture is stretched when it is empty, when asked to, or when a given size differs
        // from its own.
        raw->SetStretch(empty || Stretch || (Width > 0 && Width != gw) || (Height > 0 && Height != gh));
        raw->SetName(Name);
    }
    return raw;
}

TEasyGraphicObject* TCustomEasyRichEdit::InsertImageFromFile(const std::string& FileName)
{
    // The object is named after the file's name part and keeps its picture's own size.
    return InsertObject(FileName, nullptr, std::filesystem::path(FileName).filename().string(), false, 0, 0);
}

TEasyGraphicObject* TCustomEasyRichEdit::InsertGraphic(const TGraphic& Graphic, const std::string& Name)
{
    return InsertObject({}, &Graphic, Name, false, 0, 0);
}

void TCustomEasyRichEdit::ObjectChanged(TCustomEasyEditorObject& Object, bool Repaint)
{
    if (FLoading)
        return;
    TCustomEasyRichEditSource& s = RichSource();
    // Objects that are not in the source's table are ignored.
    const int index = s.Objects().IndexOf(&Object);
    if (index < 0)
        return;
    // The object's line is re-wrapped for a size change of either side: row heights are
    // fixed when a line is wrapped.
    (void)Repaint;
    for (int y = 0; y < s.LineCount(); ++y) {
        const std::string_view text = s.Strings().RawView(y);
        for (size_t x = 0; x < text.size(); ++x)
            if (text[x] == EasyObjectChar && s.StyleAt(static_cast<int>(x), y) == index) {
                TSourceUpdateScope update(s, opOther);
                s.MarkChanged(0, INT_MAX, true, y, y);
                return;
            }
    }
}

// ---- hyperlinks ---------------------------------------------------------------------------------

bool TCustomEasyRichEdit::UrlWordAt(int Line, int X, int& Start, int& End) const
{
    const TCustomEasyRichEditSource& s = RichSource();
    if (Line < 0 || Line >= s.LineCount())
        return false;
    const std::string_view text = s.Strings().RawView(Line);
    const int len = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    auto inWord = [&](int i) {
        const auto c = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
        return c > ' ' && c != static_cast<uint8_t>(EasyObjectChar) && c != '"' && c != '<' && c != '>';
    };
    if (X < 0 || X >= len || !inWord(X))
        return false;
    Start = X;
    while (Start > 0 && inWord(Start - 1))
        --Start;
    End = X + 1;
    while (End < len && inWord(End))
        ++End;
    const std::string_view word = text.substr(static_cast<size_t>(Start), static_cast<size_t>(End - Start));
    // A character whose format already carries a link counts as a link word even when the word
    // itself is no address.
    if (const TEasyEditorAttributes* e = FontEntry(s.StyleAt(X, Line)); e && !e->Link().empty())
        return true;
    return IsURL(word) || IsEMail(word);
}

// The word ending at character End of Line becomes a link when it is an address. Called after
// the blank or line break was typed, so that what follows keeps the text's own format.
void TCustomEasyRichEdit::CheckHyperlink(int Line, int End)
{
    TCustomEasyRichEditSource& s = RichSource();
    if (!s.HasOption(TEasySourceOption::srHighlightUrls) || ReadOnly())
        return;
    const int x = End - 1;
    int start = 0;
    int end = 0;
    // End must be exactly the character just past the word. For example, after typing "a.com " the
    // word covers characters 0 to 4 and End is 5.
    if (!UrlWordAt(Line, x, start, end) || end != End)
        return;
    // A word already carrying a link keeps its format.
    if (const TEasyEditorAttributes* e = FontEntry(s.StyleAt(x, Line)); e && !e->Link().empty())
        return;
    // Keeps ApplyAttributesToRange from passing the first character's format to SetParaIndex2
    // while the link is formatted.
    TFlagScope flag(FHyperlinking, true);
    const TPoint caret = GetCaretPos();
    const TRect saved = BlockRect();
    const BM mode = SelectionMode();
    // The word is selected for a moment so that the attribute changes below go to it. The old
    // selection and caret are restored afterwards.
    SelectBlock({start, Line, end, Line}, BM::bmStream);
    {
        TEasyEditorAttributes& a = GetCurrentAttributes();
        TUpdateGuard update(a);
        TFontStyles st = a.Style();
        st.Include(fsUnderline);
        a.SetStyle(st);
        a.SetColor(Colors()->HyperStringColor());
    }
    if (mode == BM::bmNone)
        Unselect();
    else
        SelectBlock(saved, mode);
    SetCaretPos(caret);
}

void TCustomEasyRichEdit::KeyPress(char& Key)
{
    // Recorded before the base call, since the base receives Key by reference.
    const bool blank = Key == ' ';
    TCustomEasyEdit::KeyPress(Key);
    if (blank) {
        const TPoint c = GetCaretPos();
        // The caret is past the typed blank, so one character back is the end of the word that was
        // just finished.
        CheckHyperlink(c.Y, ColumnToChar(c.Y, c.X) - 1);
    }
}

void TCustomEasyRichEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    const bool enter = Key == vk::VK_RETURN && Shift.Empty();
    const int lines = GetLineCount();
    const TPoint before = GetCaretPos();
    TCustomEasyEdit::KeyDown(Key, Shift);
    // Only a plain Enter that actually added a line counts; the old caret position is where the
    // finished word ends.
    if (enter && GetLineCount() > lines && before.Y < GetLineCount())
        CheckHyperlink(before.Y, ColumnToChar(before.Y, before.X));
}

bool TCustomEasyRichEdit::IsUrlAt(TPoint Point)
{
    TPoint p;
    // Any non-zero result means the point is not on text.
    if (ClientToTextPos(Point, 0, p) != 0)
        return false;
    int start = 0;
    int end = 0;
    return UrlWordAt(p.Y, ColumnToChar(p.Y, p.X), start, end);
}

void TCustomEasyRichEdit::BeforePaste(TStrings& Strings)
{
    TCustomEasyEdit::BeforePaste(Strings);
    for (int i = 0; i < Strings.Count(); ++i) {
        std::string line = Strings.Get(i);
        if (line.find(EasyObjectChar) == std::string::npos)
            continue;
        // Pasted text carries no objects, so placeholder characters are replaced with '?'. No
        // pasted character can then pass for an embedded object without an entry.
        std::replace(line.begin(), line.end(), EasyObjectChar, '?');
        Strings.Put(i, line);
    }
}

void TCustomEasyRichEdit::JumpToUrlAt(TPoint Pos)
{
    TCustomEasyRichEditSource& s = RichSource();
    if (Pos.Y >= 0 && Pos.Y < s.LineCount() && Pos.X >= 0) {
        const int at = ColumnToChar(Pos.Y, Pos.X);
        // A link stored in the character's format is followed first; otherwise the base handles
        // the position.
        if (const TEasyEditorAttributes* e = FontEntry(s.StyleAt(at, Pos.Y)); e && !e->Link().empty()) {
            DoUrlJump(e->Link());
            return;
        }
    }
    TCustomEasyEdit::JumpToUrlAt(Pos);
}

} // namespace pendrel
