// Rich text model: format entries, their tables, and the style values kept in step with edits.
#include "editor/rich/EasyRichSource.h"

#include <climits>

#include "editor/render/EasyFontManager.h"
#include "platform/Cp1252.h"

namespace pendrel {

namespace {

int Cmp(int64_t A, int64_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

// Orders byte by byte after Cp1252Upper, so case is ignored, and a shorter prefix sorts first:
// "ab" against "ABC" matches for two bytes, then sizes 2 < 3 give -1.
int CompareNoCase(const std::string& A, const std::string& B)
{
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        const int a = static_cast<unsigned char>(Cp1252Upper(static_cast<uint8_t>(A[i])));
        const int b = static_cast<unsigned char>(Cp1252Upper(static_cast<uint8_t>(B[i])));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return Cmp(static_cast<int64_t>(A.size()), static_cast<int64_t>(B.size()));
}

} // namespace

// ---- TEasyEditorAttributes --------------------------------------------------------------------

TEasyEditorAttributes::TEasyEditorAttributes(IEasyRichFormatOwner* Editor) : FEditor(Editor)
{
    if (FEditor)
        Reset();
}

// Without an editor the mask is 0. Otherwise the editor's selection mask is asked once and cached
// until InvalidateMask clears FMaskValid.
TEasyAttributesMask TEasyEditorAttributes::GetMask() const
{
    if (!FEditor)
        return 0;
    if (!FMaskValid) {
        FComputedMask = FEditor->SelectionAttributesMask();
        FMaskValid = true;
    }
    return FComputedMask;
}

void TEasyEditorAttributes::Changed()
{
    // The font caches go stale even inside an update bracket, so Font() follows the new fields at
    // once. Only the editor notification waits for the bracket to close.
    FontStale();
    if (FUpdateCount > 0 || !FEditor)
        return;
    FEditor->ApplyAttributes(*this);
    // A request is pushed once: stale bits would force their fields on the next request.
    FMask = 0;
}

void TEasyEditorAttributes::EndUpdate()
{
    // The count check makes an unmatched EndUpdate a no-op instead of driving the count below
    // zero. Only the outermost EndUpdate calls Changed.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

// Without an editor the font and colour fields keep their current values. Script, object, link and
// mask are reset either way.
void TEasyEditorAttributes::Reset()
{
    if (FEditor) {
        const TFont& f = FEditor->EditorFont();
        FCharset = f.Charset();
        FColor = f.Color();
        FName = f.Name();
        FPitch = f.Pitch();
        FSize = f.Size();
        FStyle = f.Style();
        FBackColor = FEditor->EditorColor();
    }
    FSubSuperScript = ssNormal;
    FObject = nullptr;
    FLink.clear();
    FMask = 0;
    FontStale();
}

void TEasyEditorAttributes::Fill(const TCustomEasyEditorAttributes& Source)
{
    FCharset = Source.Charset();
    FColor = Source.Color();
    FBackColor = Source.BackColor();
    FName = Source.Name();
    FPitch = Source.Pitch();
    FSize = Source.Size();
    FStyle = Source.Style();
    FSubSuperScript = Source.SubSuperScript();
    FObject = Source.Object();
    FLink = Source.Link();
    FMask = 0;
    FontStale();
}

const TFont& TEasyEditorAttributes::Font() const
{
    // The font is built from the fields on first use after a change and kept in a mutable cache,
    // so the const getter can fill it.
    if (!FFontValid) {
        FFont.SetCharset(FCharset);
        FFont.SetColor(FColor);
        FFont.SetName(FName);
        FFont.SetPitch(FPitch);
        FFont.SetSize(FSize);
        FFont.SetStyle(FStyle);
        FFontValid = true;
    }
    return FFont;
}

const TFont& TEasyEditorAttributes::ScriptFont() const
{
    if (!FScriptValid) {
        const TFont& f = Font();
        FScriptFont.Assign(&f);
        // The subscript size comes from the face's metrics and is clamped to at least 1, so a zero
        // metric still yields a usable height.
        const int h = FontManager().FontInfo(f).Metrics[fmSubscriptSize];
        FScriptFont.SetHeight(-std::max(h, 1));
        FScriptValid = true;
    }
    return FScriptFont;
}

// ---- TEasyParagraph -------------------------------------------------------------------------

void TEasyParagraph::Changed()
{
    if (FUpdateCount > 0 || !FEditor)
        return;
    FEditor->ApplyParagraph();
}

void TEasyParagraph::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

// Only the format fields are copied: Index, the editor and the update count stay as they were.
void TEasyParagraph::Fill(const TCustomEasyParagraph& Source)
{
    FLeftIndent = Source.LeftIndent();
    FFirstIndent = Source.FirstIndent();
    FRightIndent = Source.RightIndent();
    FNumbering = Source.Numbering();
    FAlignment = Source.Alignment();
    FReserved = Source.Reserved();
    FNumberingStart = Source.NumberingStart();
}

// ---- tables ---------------------------------------------------------------------------------

int TEasyRichFontManager::Compare(const TEasyEditorAttributes& A, const TEasyEditorAttributes& B) const
{
    // Attributes order by font description, then charset, colour, background, script, object
    // address and case-free link. Two entries whose links differ only in case compare equal, so
    // Find returns the same table entry for both.
    if (int c = A.Font().Description().compare(B.Font().Description()))
        return c < 0 ? -1 : 1;
    if (int c = Cmp(A.Charset(), B.Charset()))
        return c;
    if (int c = Cmp(A.Color(), B.Color()))
        return c;
    if (int c = Cmp(A.BackColor(), B.BackColor()))
        return c;
    if (int c = Cmp(A.SubSuperScript(), B.SubSuperScript()))
        return c;
    if (A.Object() != B.Object())
        return std::less<const void*>()(A.Object(), B.Object()) ? -1 : 1;
    return CompareNoCase(A.Link(), B.Link());
}

int TEasyParagraphManager::Compare(const TEasyParagraph& A, const TEasyParagraph& B) const
{
    if (int c = Cmp(A.Alignment(), B.Alignment()))
        return c;
    if (int c = Cmp(A.FirstIndent(), B.FirstIndent()))
        return c;
    if (int c = Cmp(A.LeftIndent(), B.LeftIndent()))
        return c;
    if (int c = Cmp(A.RightIndent(), B.RightIndent()))
        return c;
    if (int c = Cmp(A.Numbering(), B.Numbering()))
        return c;
    if (int c = Cmp(A.Reserved(), B.Reserved()))
        return c;
    return Cmp(A.NumberingStart(), B.NumberingStart());
}

int TEasyObjectsManager::IndexOf(const TCustomEasyEditorObject* Object) const
{
    // A linear scan by pointer identity over the order list. The index found is the style value
    // stored for that object's character.
    for (int i = 0; i < Count(); ++i)
        if (Items(i) == Object)
            return i;
    return -1;
}

// ---- TCustomEasyRichEditSource ------------------------------------------------------------------

TCustomEasyRichEditSource::TCustomEasyRichEditSource(TComponent* Owner) : TCustomEasyEditSource(Owner)
{
    using O = TEasySourceOption;
    SetOptions({O::srAutoIndent, O::srBackUnindents, O::srAllowUndo, O::srGroupUndo, O::srMoveUpAtLineBegin,
                O::srLeaveTrailSpaces, O::srMoveDownAtLineEnd});
}

// A negative position, a line out of range or a position past the line's style string all give
// EasyNoFormat.
uint16_t TCustomEasyRichEditSource::StyleAt(int Position, int Line) const
{
    if (Line < 0 || Line >= LineCount() || Position < 0)
        return EasyNoFormat;
    const auto& data = Strings().GetCharData(Line);
    return static_cast<size_t>(Position) < data.size() ? data[static_cast<size_t>(Position)] : EasyNoFormat;
}

void TCustomEasyRichEditSource::PadStyles(int Line, uint16_t Fill)
{
    if (Line < 0 || Line >= LineCount())
        return;
    // The style string must hold one value per byte of the line. Extra values are cut off, and
    // missing ones repeat the last value: text "abcd" with {3,5} becomes {3,5,5,5}, and an empty
    // string with Fill 2 becomes {2,2,2,2}.
    const size_t len = Strings().RawView(Line).size();
    auto& data = Strings().CharData(Line);
    if (data.size() > len) {
        data.resize(len);
    } else if (data.size() < len) {
        const uint16_t v = data.empty() ? Fill : data.back();
        data.resize(len, v);
    }
}

// Position is the character before the insertion point; it moves back over objects. At the
// line's start (Position -1) the first character that is no object gives the format; where no
// character does, the line's end-of-line format.
uint16_t TCustomEasyRichEditSource::GetFontIndexAt(int Position, int Line) const
{
    if (Line < 0 || Line >= LineCount())
        return EasyNoFormat;
    const std::string_view text = Strings().RawView(Line);
    const int len = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    // On an empty line len - 1 is -1, so the backward walk below does nothing.
    int p = std::min(Position, len - 1);
    // Objects give no typing format, so the walk skips them: for text "a\x01\x01" and Position 2,
    // p stops at 0 and the format of 'a' is used.
    while (p >= 0 && text[static_cast<size_t>(p)] == EasyObjectChar)
        --p;
    // A forward search happens only at the line's start. When Position >= 0 and everything before
    // it is an object, the end-of-line format is used instead. For "\x01b" and Position -1, q
    // stops at 1 and the format of 'b' is returned.
    if (p < 0 && Position < 0) {
        int q = 0;
        while (q < len && text[static_cast<size_t>(q)] == EasyObjectChar)
            ++q;
        if (q < len)
            p = q;
    }
    const auto& data = Strings().GetCharData(Line);
    if (p >= 0 && static_cast<size_t>(p) < data.size())
        return data[static_cast<size_t>(p)];
    return Strings().GetParaIndex2(Line);
}

TCustomEasyEditorObject* TCustomEasyRichEditSource::GetObjectAt(int Position, int Line) const
{
    if (Line < 0 || Line >= LineCount() || Position < 0)
        return nullptr;
    const std::string_view text = Strings().RawView(Line);
    // Only an object character has an object: its style value is an index into the object table,
    // not into the font table.
    if (static_cast<size_t>(Position) >= text.size() || text[static_cast<size_t>(Position)] != EasyObjectChar)
        return nullptr;
    return FObjects.Items(StyleAt(Position, Line));
}

void TCustomEasyRichEditSource::BeforeTextChange(int X, int Y, const std::vector<uint16_t>* Data, int Count,
                                                 int Kind)
{
    // Style strings are left alone while a parser is active. UnlockParse pads every line
    // afterwards.
    if (Parser() || Y < 0 || Y >= LineCount() || X < 0)
        return;
    TEasyStrings& s = Strings();
    switch (Kind) {
    case 1: {
        // New characters take the typing format when one is set, otherwise the format of the
        // character before X.
        const uint16_t value = TypingFormat != EasyNoFormat ? TypingFormat : GetFontIndexAt(X - 1, Y);
        auto& data = s.CharData(Y);
        // Characters before the insertion point that carry no value yet (text stored as
        // plain) keep "no format"; only the new characters take the typing format.
        if (data.size() < static_cast<size_t>(X))
            data.resize(static_cast<size_t>(X), EasyNoFormat);
        // Data overrides the leading values and the rest take value: Count 3 with Data {7} inserts
        // {7, v, v}.
        std::vector<uint16_t> values(static_cast<size_t>(std::max(Count, 0)), value);
        if (Data)
            std::copy_n(Data->begin(), std::min(Data->size(), values.size()), values.begin());
        data.insert(data.begin() + X, values.begin(), values.end());
        break;
    }
    case 2: {
        auto& data = s.CharData(Y);
        if (static_cast<size_t>(X) >= data.size())
            break;
        // Count INT_MAX erases to the end of the line. Any other count is clamped to the values
        // left after X.
        const size_t n = Count == INT_MAX ? data.size() - static_cast<size_t>(X)
                                          : std::min(data.size() - static_cast<size_t>(X), static_cast<size_t>(std::max(Count, 0)));
        data.erase(data.begin() + X, data.begin() + X + static_cast<ptrdiff_t>(n));
        break;
    }
    case 3: {
        if (Y + 1 >= LineCount())
            break;
        // The emptiness is read before padding, from the text as it is before the join.
        const bool wasEmpty = s.RawView(Y).empty();
        // Both lines are padded first, so the next line's values land directly after one value per
        // character of line Y.
        PadStyles(Y, s.GetParaIndex2(Y));
        PadStyles(Y + 1, s.GetParaIndex2(Y + 1));
        auto& data = s.CharData(Y);
        const uint16_t last = data.empty() ? EasyNoFormat : data.back();
        // Count values repeating line Y's last value go between the two parts, one for each
        // character joined in there.
        data.resize(data.size() + static_cast<size_t>(std::max(Count, 0)), last);
        // The next line's values are copied before line Y's string grows.
        const std::vector<uint16_t> next = s.GetCharData(Y + 1);
        s.CharData(Y).insert(s.CharData(Y).end(), next.begin(), next.end());
        // An empty line joined with the next takes its end-of-line format along.
        if (wasEmpty && Count == 0)
            s.SetParaIndex2(Y, s.GetParaIndex2(Y + 1));
        break;
    }
    case 4: {
        if (Y + 1 >= LineCount())
            break;
        PadStyles(Y, s.GetParaIndex2(Y));
        auto& data = s.CharData(Y);
        std::vector<uint16_t> tail;
        // Splitting at X leaves line Y the first X values and moves the rest to tail, which
        // becomes the new line's string.
        if (static_cast<size_t>(X) < data.size()) {
            tail.assign(data.begin() + X, data.end());
            data.resize(static_cast<size_t>(X));
        }
        // The end-of-line format is a character format, never an object's index.
        const std::string_view text = s.RawView(Y);
        uint16_t eol = s.GetParaIndex2(Y);
        // Splitting at the start takes the format of the tail's first non-object character.
        // Otherwise it takes the last non-object character before X. When there is none, line Y's
        // current end-of-line format stays.
        if (X == 0) {
            for (size_t i = 0; i < tail.size() && i < text.size(); ++i)
                if (text[i] != EasyObjectChar) {
                    eol = tail[i];
                    break;
                }
        } else {
            for (size_t i = std::min(data.size(), text.size()); i-- > 0;)
                if (text[i] != EasyObjectChar) {
                    eol = data[i];
                    break;
                }
        }
        s.SetCharData(Y + 1, std::move(tail));
        s.SetParaIndex2(Y + 1, eol);
        // A split at 0 leaves line Y empty with its old end-of-line format. Any other split gives
        // both halves the same one.
        if (X > 0)
            s.SetParaIndex2(Y, eol);
        break;
    }
    default:
        break;
    }
}

void TCustomEasyRichEditSource::AfterTextChange(int X, int Y, int Kind)
{
    (void)X;
    // Runs after the text has its new length, so padding now covers characters whose values were
    // not placed beforehand.
    if (Parser() || Y < 0 || Y >= LineCount())
        return;
    PadStyles(Y, Strings().GetParaIndex2(Y));
    if (Kind == 4 && Y + 1 < LineCount()) {
        PadStyles(Y + 1, Strings().GetParaIndex2(Y + 1));
        // The new second half of a split line inherits the first half's paragraph index.
        Strings().SetParaIndex(Y + 1, Strings().GetParaIndex(Y));
    } else if (Kind == 3 && Y + 1 < LineCount()) {
        PadStyles(Y + 1, Strings().GetParaIndex2(Y + 1));
    }
    // The callback runs inside the caller's bracket but not while undoing, since undo restores
    // renumbered paragraphs itself.
    if ((Kind == 3 || Kind == 4) && OnLinesSplitOrJoined && !State.Contains(TEasyEditSourceState::csUndo))
        OnLinesSplitOrJoined(Y);
}

void TCustomEasyRichEditSource::ClearText()
{
    // The tables are emptied together with the text, so the indices stored in the lines start from
    // 0 again.
    FFonts.Clear();
    FParagraphs.Clear();
    FObjects.Clear();
    TypingFormat = EasyNoFormat;
    TCustomEasyEditSource::ClearText();
}

void TCustomEasyRichEditSource::ApplyUndoRecord(TEasyUndoRecord& Record)
{
    TCustomEasyEditSource::ApplyUndoRecord(Record);
    if (Record.Kind == ukParaIndex)
        SetLineParagraph(Record.Value1, static_cast<uint16_t>(Record.Value2));
}

void TCustomEasyRichEditSource::UnlockParse()
{
    TCustomEasyEditSource::UnlockParse();
    // Only once the outermost update has ended and no parser runs are all lines padded, catching
    // up on changes skipped during parsing.
    if (UpdateDepth() == 0 && !Parser())
        for (int i = 0; i < LineCount(); ++i)
            PadStyles(i, Strings().GetParaIndex2(i));
}

void TCustomEasyRichEditSource::InsertText(const std::string& S)
{
    // Text without byte 1 passes unchanged. Otherwise each byte 1 becomes '?', so no character
    // stands for an object that is missing from the table.
    if (FInsertingObject || S.find(EasyObjectChar) == std::string::npos) {
        TCustomEasyEditSource::InsertText(S);
        return;
    }
    std::string t = S;
    std::replace(t.begin(), t.end(), EasyObjectChar, '?');
    TCustomEasyEditSource::InsertText(t);
}

void TCustomEasyRichEditSource::InsertLine(int Index, const std::string& S)
{
    std::string t = S;
    std::replace(t.begin(), t.end(), EasyObjectChar, '?');
    TCustomEasyEditSource::InsertLine(Index, t);
    // The inserted line gets EasyNoFormat values up to its length.
    if (Index >= 0 && Index < LineCount())
        PadStyles(Index);
}

void TCustomEasyRichEditSource::LoadFromStream(TStream& Stream)
{
    TCustomEasyEditSource::LoadFromStream(Stream);
    // Loaded text carries no object table, so each byte 1 becomes '?' and every line gets a padded
    // style string.
    for (int i = 0; i < LineCount(); ++i) {
        const std::string_view v = Strings().RawView(i);
        if (v.find(EasyObjectChar) != std::string_view::npos) {
            std::string t(v);
            std::replace(t.begin(), t.end(), EasyObjectChar, '?');
            Strings().Put(i, t);
        }
        PadStyles(i);
    }
}

int TCustomEasyRichEditSource::InsertObject(std::unique_ptr<TCustomEasyEditorObject> Object)
{
    if (!Object || IsReadOnly())
        return -1;
    const int index = FObjects.Add(std::move(Object));
    // A full table returns EasyNoFormat. The object was already handed to Add, and nothing is
    // inserted.
    if (index == EasyNoFormat)
        return -1;
    BeginUpdate(opInsertObject);
    // The guard closes the update bracket on every exit from here, including an exception from the
    // insertion.
    struct TClose {
        TCustomEasyEditSource& S;
        ~TClose() { S.EndUpdate(); }
    } close{*this};
    // The object character's style value is the object's table index, which GetObjectAt reads
    // back.
    const std::vector<uint16_t> data{static_cast<uint16_t>(index)};
    InsertTextAt(std::string(1, EasyObjectChar), &data);
    MoveCaretBy(1, 0);
    return index;
}

void TCustomEasyRichEditSource::SetLineParagraph(int Line, uint16_t Index)
{
    if (Line < 0 || Line >= LineCount())
        return;
    const uint16_t old = Strings().GetParaIndex(Line);
    // The old index is recorded before the change, so an undo restores exactly the value replaced.
    if (HasOption(TEasySourceOption::srAllowUndo))
        AddUndo(ukParaIndex, Line, old);
    Strings().SetParaIndex(Line, Index);
    MarkChanged(0, INT_MAX, true, Line, Line);
}

} // namespace pendrel
