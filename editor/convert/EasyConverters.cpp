// Converter framework: the importer and exporter bases, their classes, and the group-state stack of the readers.
#include "editor/convert/EasyConverters.h"

namespace pendrel {

// Keeps the reader's stack of group format states and turns it into the attributes handed to the
// import sink. A reader pushes a state when a group opens, changes the top one through the Set
// methods, and pops it when the group closes. TopState and PopState lower FValid, so the next
// ComputeAttributes rebuilds only the levels from the first changed group upward; each level's
// format is built on the level below it, or on the default font at the bottom. AddText computes
// the format, lets a subclass flush what it holds back, then calls AddTextSink; with no sink set,
// the text goes nowhere.
void TCustomEasyImporter::DoAddText(const std::string& Text, TCustomEasyEditorAttributes* Attributes,
                                    TCustomEasyEditorObject* Object, TCustomEasyParagraph* Paragraph)
{
    if (AddTextSink)
        AddTextSink(Text, Attributes, Object, Paragraph);
}

void TEasyImportParagraph::Reset()
{
    FLeftIndent = 0;
    FFirstIndent = 0;
    FRightIndent = 0;
    FNumbering = pnNone;
    FAlignment = paLeft;
    FNumberingStart = 1;
}

TCustomEasyImporterEx::TCustomEasyImporterEx(const TFont* Font)
    : FAttributes(std::make_unique<TCustomEasyEditorAttributes>()), FParagraph(std::make_unique<TEasyImportParagraph>())
{
    if (Font) {
        FDefaultFont.Assign(Font);
    } else {
        FDefaultFont.SetName("Times New Roman");
        FDefaultFont.SetSize(10);
    }
}

TCustomEasyImporterEx::~TCustomEasyImporterEx() = default;

void TCustomEasyImporterEx::ClearStates()
{
    FStates.clear();
    FAccumulated.clear();
    FValid = 0;
    FOverflow = 0;
}

void TCustomEasyImporterEx::PushState(int Id)
{
    // Once 512 states are kept, a further push only counts in FOverflow, so later Set calls change
    // the deepest kept state.
    if (FStates.size() >= static_cast<size_t>(EasyMaxGroupStates)) {
        ++FOverflow;
        return;
    }
    TEasyGroupState s;
    s.Id = Id;
    FStates.push_back(std::move(s));
    FAccumulated.emplace_back();
}

void TCustomEasyImporterEx::PopState(int Id)
{
    // Overflowed groups have no state of their own, so they are closed first, whatever Id is asked
    // for.
    if (FOverflow > 0) {
        --FOverflow;
        return;
    }
    if (FStates.empty())
        return;
    size_t at = FStates.size() - 1;
    // The search runs from the top down, so the nearest open group with that Id is removed even
    // when groups above it stay open. Example: ids {5, 7, 5} and PopState(5) remove index 2; an Id
    // not on the stack removes nothing.
    if (Id != -1) {
        size_t i = FStates.size();
        while (i > 0 && FStates[i - 1].Id != Id)
            --i;
        if (i == 0)
            return;
        at = i - 1;
    }
    FStates.erase(FStates.begin() + static_cast<std::ptrdiff_t>(at));
    // FAccumulated keeps the length of FStates. Dropping its last entry is enough, because
    // Invalidate(at) makes every entry from at upward be rebuilt.
    FAccumulated.pop_back();
    Invalidate(at);
}

TEasyGroupState& TCustomEasyImporterEx::TopState()
{
    // An empty stack gets a group with Id -1, so Set calls made before any PushState still have a
    // state to change.
    if (FStates.empty())
        PushState(-1);
    // The caller is about to change the top state, so its kept format must be rebuilt.
    Invalidate(FStates.size() - 1);
    return FStates.back();
}

void TCustomEasyImporterEx::SetColor(TColor Color) { TopState().Color = Color; }

void TCustomEasyImporterEx::SetBackColor(TColor Color)
{
    TEasyGroupState& s = TopState();
    s.BackColor = Color;
    s.BackColorSet = true;
}

void TCustomEasyImporterEx::SetFont(const std::string& Name, uint8_t Charset, TFontPitch Pitch)
{
    TEasyGroupState& s = TopState();
    s.FontName = Name;
    s.Charset = Charset;
    s.Pitch = Pitch;
}

void TCustomEasyImporterEx::SetSize(int Size) { TopState().Size = Size; }

void TCustomEasyImporterEx::SetStyle(TFontStyle Style, bool On)
{
    TEasyGroupState& s = TopState();
    s.StyleSet = true;
    // The on and off sets stay disjoint, so a style switched on after being switched off is only
    // added and not also removed.
    if (On) {
        s.StylesOn.Include(Style);
        s.StylesOff.Exclude(Style);
    } else {
        s.StylesOff.Include(Style);
        s.StylesOn.Exclude(Style);
    }
}

void TCustomEasyImporterEx::SetScript(uint8_t Script, bool On)
{
    TEasyGroupState& s = TopState();
    s.ScriptSet = true;
    // Switching a script off records 0 with ScriptSet, so it overrides a script inherited from an
    // outer group.
    s.Script = On ? Script : 0;
}

void TCustomEasyImporterEx::SetLink(const std::string& Link) { TopState().Link = Link; }

void TCustomEasyImporterEx::SetAlignment(uint8_t Alignment) { FParagraph->SetAlignment(Alignment); }

void TCustomEasyImporterEx::SetNumbering(uint8_t Numbering) { FParagraph->SetNumberingKind(Numbering); }

void TCustomEasyImporterEx::Apply(TAccumulated& A, const TEasyGroupState& S) const
{
    // Fields left at -1, or empty, inherit the level below. Font name, charset and pitch are taken
    // together.
    if (!S.FontName.empty()) {
        A.Name = S.FontName;
        A.Charset = S.Charset;
        A.Pitch = S.Pitch;
    }
    if (S.Size != -1)
        A.Size = S.Size;
    if (S.Color != -1)
        A.Color = S.Color;
    if (S.StyleSet) {
        // Example: an inherited {bold, italic} with on {underline} and off {italic} gives {bold,
        // underline}. StyleSet with both sets empty clears the style.
        if (!S.StylesOn.Empty() || !S.StylesOff.Empty())
            A.Style = (S.StylesOn + A.Style) - S.StylesOff;
        else
            A.Style = {};
    }
    if (S.BackColorSet)
        A.BackColor = S.BackColor;
    if (S.ScriptSet)
        A.Script = S.Script;
    if (!S.Link.empty())
        A.Link = S.Link;
}

void TCustomEasyImporterEx::ComputeAttributes(TCustomEasyEditorAttributes& Attributes)
{
    // Only the groups changed since the last call are applied again.
    for (size_t i = FValid; i < FStates.size(); ++i) {
        TAccumulated a;
        if (i > 0) {
            a = FAccumulated[i - 1];
        } else {
            a.Name = FDefaultFont.Name();
            a.Charset = FDefaultFont.Charset();
            a.Pitch = FDefaultFont.Pitch();
            a.Size = FDefaultFont.Size();
        }
        Apply(a, FStates[i]);
        FAccumulated[i] = std::move(a);
    }
    FValid = FStates.size();
    TAccumulated base;
    const TAccumulated* a = &base;
    // With no group open, the default font alone applies, and the other fields keep TAccumulated's
    // defaults.
    if (FStates.empty()) {
        base.Name = FDefaultFont.Name();
        base.Charset = FDefaultFont.Charset();
        base.Pitch = FDefaultFont.Pitch();
        base.Size = FDefaultFont.Size();
    } else {
        a = &FAccumulated.back();
    }
    Attributes.SetName(a->Name);
    Attributes.SetCharset(a->Charset);
    Attributes.SetPitch(a->Pitch);
    Attributes.SetSize(a->Size);
    Attributes.SetColor(a->Color);
    Attributes.SetStyle(a->Style);
    Attributes.SetBackColor(a->BackColor);
    Attributes.SetSubSuperScript(a->Script);
    Attributes.SetLink(a->Link);
}

void TCustomEasyImporterEx::AddText(const std::string& Text)
{
    // Empty text returns before anything is done: there is no flush and no sink call.
    if (Text.empty())
        return;
    ComputeAttributes(*FAttributes);
    // Runs after the format is computed and before the sink, so what a reader held back reaches
    // the sink ahead of this text.
    Flush();
    DoAddText(Text, FAttributes.get(), nullptr, nullptr);
}

std::string DropControlCharacters(std::string_view Text)
{
    std::string r;
    r.reserve(Text.size());
    for (char c : Text) {
        const auto u = static_cast<unsigned char>(c);
        // u is unsigned, so bytes above 127 (such as UTF-8 sequences) are kept along with
        // everything from 32 up.
        if (u >= 32 || u == '\t' || u == '\r' || u == '\n')
            r += c;
    }
    return r;
}

} // namespace pendrel
