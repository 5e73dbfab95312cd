// Parser styles and colour schemes: token colours, the five special styles and the editor colours.
#include "editor/syntax/EasyParserStyles.h"

#include <unordered_map>

#include "editor/syntax/EasyParser.h"
#include "platform/UpdateGuard.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

// #RRGGBB as written in the tables -> 0x00BBGGRR.
constexpr TColor H(uint32_t RRGGBB)
{
    // Swaps the outer bytes and keeps the middle one, so the tables can be written as RRGGBB while
    // TColor holds BGR; for example H(0x123456) gives 0x563412.
    return static_cast<TColor>(((RRGGBB >> 16) & 0xFF) | (RRGGBB & 0xFF00) | ((RRGGBB & 0xFF) << 16));
}

// Eighteen rows: thirteen token kinds, then the five special styles in the order of
// EasySpecialStyleNames. The TEasyParserStyles constructor reads the last five rows by position,
// so the special rows must stay at the end and in that order.
constexpr TEasyStyleTable DefaultTable{{
    {"tnone", H(0x000000), clWindow, {}, "None"},
    {"tstring", H(0x800000), clWindow, {}, "String"},
    {"tcomment", H(0x000080), clWindow, {fsItalic}, "Comment"},
    {"tident", H(0x000000), clWindow, {}, "Ident"},
    {"tinteger", H(0x000000), clWindow, {}, "Integer"},
    {"tfloat", H(0x000000), clWindow, {}, "Float"},
    {"tresword", H(0x000000), clWindow, {fsBold}, "Resword"},
    {"tresword1", H(0x008080), clWindow, {fsBold, fsItalic}, "Resword 1"},
    {"tresword2", H(0x000000), clWindow, {fsBold, fsItalic}, "Resword 2"},
    {"tassembler", H(0x008000), clWindow, {}, "Assembler"},
    {"turl", H(0x0000FF), clWindow, {fsUnderline}, "URL"},
    {"twhitespace", H(0x000000), clWindow, {}, "White Space"},
    {"tdirective", H(0x008000), clWindow, {}, "Directive"},
    {"Active Selection", clHighlightText, clHighlight, {}, "Active Selection"},
    {"Inactive Selection", clWindowText, clBtnFace, {}, "Inactive Selection"},
    {"Search Match", H(0x00FF00), H(0x000000), {}, "Search Match"},
    {"Disabled Color", clBtnFace, clWindow, {}, "Disabled Color"},
    {"ReadOnly Color", clBtnFace, clWindow, {}, "ReadOnly Color"},
}};

// The row names and their order are the same as in DefaultTable. ApplyColorScheme and
// AddTokenStyle look rows up by name, and LoadStylesFromTable keeps the table's order.
constexpr TEasyStyleTable ClassicTable{{
    {"tnone", H(0xFFFF00), H(0x000080), {}, "None"},
    {"tstring", H(0xFFFF00), H(0x000080), {}, "String"},
    {"tcomment", H(0xC0C0C0), H(0x000080), {}, "Comment"},
    {"tident", H(0xFFFF00), H(0x000080), {}, "Ident"},
    {"tinteger", H(0xFFFF00), H(0x000080), {}, "Integer"},
    {"tfloat", H(0xFFFF00), H(0x000080), {}, "Float"},
    {"tresword", H(0xFFFFFF), H(0x000080), {}, "Resword"},
    {"tresword1", H(0xFFFFFF), H(0x000080), {}, "Resword 1"},
    {"tresword2", H(0xFFFFFF), H(0x000080), {}, "Resword 2"},
    {"tassembler", H(0x00FF00), H(0x000080), {}, "Assembler"},
    {"turl", H(0x00FF00), H(0x000080), {fsUnderline}, "URL"},
    {"twhitespace", H(0x000000), H(0x000080), {}, "White Space"},
    {"tdirective", H(0xFFFF00), H(0x000080), {}, "Directive"},
    {"Active Selection", clHighlight, clBtnFace, {}, "Active Selection"},
    {"Inactive Selection", clWindowText, clBtnFace, {}, "Inactive Selection"},
    {"Search Match", H(0x000000), H(0x00FFFF), {}, "Search Match"},
    {"Disabled Color", clBtnFace, clWindow, {}, "Disabled Color"},
    {"ReadOnly Color", clBtnFace, clWindow, {}, "ReadOnly Color"},
}};

// Same names and row order as the other schemes; only the colours and font styles differ.
constexpr TEasyStyleTable OceanTable{{
    {"tnone", H(0x000000), H(0x00FFFF), {}, "None"},
    {"tstring", H(0x800080), H(0x00FFFF), {}, "String"},
    {"tcomment", H(0x008080), H(0x00FFFF), {fsItalic}, "Comment"},
    {"tident", H(0x0000FF), H(0x00FFFF), {}, "Ident"},
    {"tinteger", H(0x808000), H(0x00FFFF), {}, "Integer"},
    {"tfloat", H(0x808000), H(0x00FFFF), {}, "Float"},
    {"tresword", H(0x000000), H(0x00FFFF), {fsBold}, "Resword"},
    {"tresword1", H(0x008080), H(0x00FFFF), {fsBold}, "Resword 1"},
    {"tresword2", H(0x000000), H(0x00FFFF), {fsBold}, "Resword 2"},
    {"tassembler", H(0x0000FF), H(0x00FFFF), {}, "Assembler"},
    {"turl", H(0x0000FF), H(0x00FFFF), {fsUnderline}, "URL"},
    {"twhitespace", H(0x000000), H(0x00FFFF), {}, "White Space"},
    {"tdirective", clWindowText, H(0x00FFFF), {}, "Directive"},
    {"Active Selection", H(0x00FFFF), H(0x0000FF), {}, "Active Selection"},
    {"Inactive Selection", clWindowText, clBtnFace, {}, "Inactive Selection"},
    {"Search Match", H(0x00FFFF), H(0x808080), {}, "Search Match"},
    {"Disabled Color", clBtnFace, clWindow, {}, "Disabled Color"},
    {"ReadOnly Color", clBtnFace, clWindow, {}, "ReadOnly Color"},
}};

// Same names and row order as the other schemes; here every token background is clWindowText.
constexpr TEasyStyleTable TwilightTable{{
    {"tnone", H(0xFFFFFF), clWindowText, {}, "None"},
    {"tstring", H(0xFFFF00), clWindowText, {}, "String"},
    {"tcomment", H(0xC0C0C0), clWindowText, {fsItalic}, "Comment"},
    {"tident", H(0xFFFFFF), clWindowText, {}, "Ident"},
    {"tinteger", H(0xFF00FF), clWindowText, {}, "Integer"},
    {"tfloat", H(0xFF00FF), clWindowText, {}, "Float"},
    {"tresword", H(0x00FFFF), clWindowText, {fsBold}, "Resword"},
    {"tresword1", H(0x00FFFF), clWindowText, {fsBold}, "Resword 1"},
    {"tresword2", H(0x00FFFF), clWindowText, {fsBold}, "Resword 2"},
    {"tassembler", H(0x00FF00), clWindowText, {}, "Assembler"},
    {"turl", H(0x008080), clWindowText, {fsUnderline}, "URL"},
    {"twhitespace", H(0xFFFFFF), clWindowText, {}, "White Space"},
    {"tdirective", H(0x008000), clWindowText, {}, "Directive"},
    {"Active Selection", clWindowText, clWindow, {}, "Active Selection"},
    {"Inactive Selection", clWindowText, clBtnFace, {}, "Inactive Selection"},
    {"Search Match", H(0x0000FF), H(0x008080), {}, "Search Match"},
    {"Disabled Color", clBtnFace, clWindow, {}, "Disabled Color"},
    {"ReadOnly Color", clBtnFace, clWindow, {}, "ReadOnly Color"},
}};


// The editor colour each special style carries as font colour and (where any) background.
struct TSpecialColors {
    // Each field is a pointer to a member of TCustomEasyEditorColors, called through
    // (Colors.*Pointer)() in ExchangeStyleColors.
    TColor (TCustomEasyEditorColors::*GetFont)() const;
    void (TCustomEasyEditorColors::*SetFont)(TColor);
    // The background pair is null when the special style carries only a font colour.
    TColor (TCustomEasyEditorColors::*GetBack)() const;
    void (TCustomEasyEditorColors::*SetBack)(TColor);
};

// Indexed by SpecialStyleIndex, so the rows must follow the order of EasySpecialStyleNames. The
// Disabled and ReadOnly rows have no background accessors, so only their font colour is exchanged.
const TSpecialColors SpecialColors[EasySpecialStyleCount] = {
    {&TCustomEasyEditorColors::SelColor, &TCustomEasyEditorColors::SetSelColor, &TCustomEasyEditorColors::SelBackColor,
     &TCustomEasyEditorColors::SetSelBackColor},
    {&TCustomEasyEditorColors::InActiveSelColor, &TCustomEasyEditorColors::SetInActiveSelColor,
     &TCustomEasyEditorColors::InActiveSelBackColor, &TCustomEasyEditorColors::SetInActiveSelBackColor},
    {&TCustomEasyEditorColors::SearchMatchColor, &TCustomEasyEditorColors::SetSearchMatchColor,
     &TCustomEasyEditorColors::SearchMatchBackColor, &TCustomEasyEditorColors::SetSearchMatchBackColor},
    {&TCustomEasyEditorColors::DisabledColor, &TCustomEasyEditorColors::SetDisabledColor, nullptr, nullptr},
    {&TCustomEasyEditorColors::ReadOnlyColor, &TCustomEasyEditorColors::SetReadOnlyColor, nullptr, nullptr},
};

// The element names the FontStyle property uses when it reads or writes the set.
const std::vector<std::string> FontStyleNames = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// Closes an update of a style collection, with the exchange flag, on every path.
using TStylesUpdate = TUpdateGuard<TEasyParserStyles>;

// Copies only the colours and font style; callers set the name and description themselves. Each
// setter signals a change only when the value differs.
void AssignRow(TEasyParserStyle& S, const TEasyStyleRow& Row)
{
    S.SetFontColor(Row.FontColor);
    S.SetColor(Row.Color);
    S.SetFontStyle(Row.FontStyle);
}

} // namespace

const TEasyStyleTable* ColorSchemeTable(TEasyColorMapping Mapping)
{
    // Covers all four enumerators; the return after the switch handles a value cast from outside
    // the enum's range.
    switch (Mapping) {
    case TEasyColorMapping::cmDefault:
        return &DefaultTable;
    case TEasyColorMapping::cmClassic:
        return &ClassicTable;
    case TEasyColorMapping::cmOcean:
        return &OceanTable;
    case TEasyColorMapping::cmTwilight:
        return &TwilightTable;
    }
    return nullptr;
}

// Must name the same styles, spelled the same way, as the special rows at the end of each scheme
// table.
const char* const EasySpecialStyleNames[EasySpecialStyleCount] = {"Active Selection", "Inactive Selection", "Search Match",
                                                                  "Disabled Color", "ReadOnly Color"};

// A linear search that ignores case; for example "search match" gives 2 and "tcomment" gives -1.
int SpecialStyleIndex(std::string_view Name)
{
    for (int i = 0; i < EasySpecialStyleCount; ++i)
        if (SameText(Name, EasySpecialStyleNames[i]))
            return i;
    return -1;
}

// ---- TEasyParserStyle -------------------------------------------------------------

const TPropertyTable* TEasyParserStyle::PropertyTable() const
{
    // Built once, on the first call, and shared by every style. The defaults equal the field
    // initializers in the header.
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyParserStyle>("TEasyParserStyle")
            .Integer("FontColor", &TEasyParserStyle::FontColor, &TEasyParserStyle::SetFontColor).Default(clWindowText)
            .Set("FontStyle", &TEasyParserStyle::FontStyle, &TEasyParserStyle::SetFontStyle, FontStyleNames).Default(TFontStyles{})
            .Integer("Color", &TEasyParserStyle::Color, &TEasyParserStyle::SetColor).Default(clWindow)
            .String("Name", &TEasyParserStyle::Name, &TEasyParserStyle::SetName)
            .String("Description", &TEasyParserStyle::Description, &TEasyParserStyle::SetDescription)
            .Build();
    return &Table;
}

// Copies through the setters, so each field that differs raises its own Changed(false). Any other
// source is passed to TCollectionItem::Assign.
void TEasyParserStyle::Assign(const TPersistent* Source)
{
    if (const auto* s = dynamic_cast<const TEasyParserStyle*>(Source)) {
        SetFontColor(s->FontColor());
        SetFontStyle(s->FontStyle());
        SetColor(s->Color());
        SetName(s->Name());
        SetDescription(s->Description());
        return;
    }
    TCollectionItem::Assign(Source);
}

void TEasyParserStyle::SetFontColor(TColor Value)
{
    // Returning on an equal value means a setter call that changes nothing raises no change
    // notification. The other setters below follow the same rule.
    if (Value == FFontColor)
        return;
    FFontColor = Value;
    Changed(false);
}

void TEasyParserStyle::SetFontStyle(TFontStyles Value)
{
    if (Value == FFontStyle)
        return;
    FFontStyle = Value;
    Changed(false);
}

void TEasyParserStyle::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed(false);
}

void TEasyParserStyle::SetName(const std::string& Value)
{
    if (Value == FName)
        return;
    FName = Value;
    Changed(false);
}

void TEasyParserStyle::SetDescription(const std::string& Value)
{
    if (Value == FDescription)
        return;
    FDescription = Value;
    Changed(false);
}

// ---- TEasyParserStyles ----------------------------------------------------------------

TEasyParserStyles::TEasyParserStyles(TCustomEasyParser* Parser)
    : TCollection(TCollection::FactoryOf<TEasyParserStyle>()), FParser(Parser)
{
    // Without a parser the collection starts empty. ApplyColorScheme builds such a scratch
    // collection to load a scheme into.
    if (!FParser)
        return;
    // While Updating is set, Update does not call the parser's NotifyChanged, so adding the five
    // special styles here tells the parser nothing.
    Updating = true;
    {
        TStylesUpdate update(*this);
        for (int i = 0; i < EasySpecialStyleCount; ++i) {
            // With 18 rows and 5 specials, i = 0 reads row 13 ("Active Selection") and i = 4 reads
            // row 17 ("ReadOnly Color").
            const TEasyStyleRow& row = DefaultTable[static_cast<size_t>(EasySchemeRowCount - EasySpecialStyleCount + i)];
            TEasyParserStyle* s = Add();
            s->SetName(row.Name);
            s->SetDescription(row.DisplayName);
            AssignRow(*s, row);
        }
    }
    Updating = false;
}

int TEasyParserStyles::IndexOf(std::string_view Name) const
{
    // Returns the first match, so a duplicate name later in the collection is never found.
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name(), Name))
            return i;
    return -1;
}

// The collection does its own update handling first. The owning parser is told afterwards, and
// only when a parser exists and no colour exchange is running.
void TEasyParserStyles::Update(TCollectionItem* Item)
{
    TCollection::Update(Item);
    if (FParser && !Updating)
        FParser->NotifyChanged();
}

// ---- TCustomEasyEditorColors ---------------------------------------------------------------

const TPropertyTable* TCustomEasyEditorColors::PropertyTable() const
{
    using C = TCustomEasyEditorColors;
    // Built once and shared. Each default is written with H to match the header's raw initializer;
    // for example H(0xFF0000) is 0x0000FF, the initial LiveSpellColor.
    static const TPropertyTable Table =
        TPropertyTable::Of<C>("TCustomEasyEditorColors")
            .Integer("SelColor", &C::SelColor, &C::SetSelColor).Default(clHighlightText)
            .Integer("SelBackColor", &C::SelBackColor, &C::SetSelBackColor).Default(clHighlight)
            .Integer("SearchMatchColor", &C::SearchMatchColor, &C::SetSearchMatchColor).Default(H(0x00FF00))
            .Integer("SearchMatchBackColor", &C::SearchMatchBackColor, &C::SetSearchMatchBackColor).Default(H(0x000000))
            .Integer("ReadOnlyColor", &C::ReadOnlyColor, &C::SetReadOnlyColor).Default(clBtnFace)
            .Integer("DisabledColor", &C::DisabledColor, &C::SetDisabledColor).Default(clBtnFace)
            .Integer("InActiveSelColor", &C::InActiveSelColor, &C::SetInActiveSelColor).Default(clWindowText)
            .Integer("InActiveSelBackColor", &C::InActiveSelBackColor, &C::SetInActiveSelBackColor).Default(clBtnFace)
            .Integer("LiveSpellColor", &C::LiveSpellColor, &C::SetLiveSpellColor).Default(H(0xFF0000))
            .Integer("HyperStringColor", &C::HyperStringColor, &C::SetHyperStringColor).Default(H(0x0000FF))
            .Integer("FmtMarkColor", &C::FmtMarkColor, &C::SetFmtMarkColor).Default(clBtnShadow)
            .Build();
    return &Table;
}

// Copies all eleven colours through the virtual setters, so a derived class's overrides run for
// each one.
void TCustomEasyEditorColors::Assign(const TPersistent* Source)
{
    if (const auto* s = dynamic_cast<const TCustomEasyEditorColors*>(Source)) {
        SetSelColor(s->SelColor());
        SetSelBackColor(s->SelBackColor());
        SetSearchMatchColor(s->SearchMatchColor());
        SetSearchMatchBackColor(s->SearchMatchBackColor());
        SetReadOnlyColor(s->ReadOnlyColor());
        SetDisabledColor(s->DisabledColor());
        SetInActiveSelColor(s->InActiveSelColor());
        SetInActiveSelBackColor(s->InActiveSelBackColor());
        SetLiveSpellColor(s->LiveSpellColor());
        SetHyperStringColor(s->HyperStringColor());
        SetFmtMarkColor(s->FmtMarkColor());
        return;
    }
    TPersistent::Assign(Source);
}

// ---- operations on style collections -------------------------------------------------------

void RemoveNonSpecialStyles(TEasyParserStyles& Styles)
{
    // The guard closes the update on every path, including an exception from Delete.
    TStylesUpdate update(Styles);
    // Walks backwards so that Delete(i) shifts only indices that have already been visited.
    for (int i = Styles.Count() - 1; i >= 0; --i)
        if (SpecialStyleIndex(Styles.Items(i)->Name()) < 0)
            Styles.Delete(i);
}

// Clearing first drops every earlier style, special ones included. The result holds one style per
// row, in the table's order.
void LoadStylesFromTable(TEasyParserStyles& Styles, const TEasyStyleTable& Table)
{
    TStylesUpdate update(Styles);
    Styles.Clear();
    for (const TEasyStyleRow& row : Table) {
        TEasyParserStyle* s = Styles.Add();
        s->SetName(row.Name);
        s->SetFontStyle(row.FontStyle);
        s->SetFontColor(row.FontColor);
        s->SetColor(row.Color);
        s->SetDescription(row.DisplayName);
    }
}

void ApplyColorScheme(TEasyParserStyles& Styles, TEasyColorMapping Mapping)
{
    // A mapping without a table leaves Styles untouched.
    const TEasyStyleTable* table = ColorSchemeTable(Mapping);
    if (!table)
        return;
    // A scratch collection with no parser, so loading the scheme notifies no one.
    TEasyParserStyles scheme;
    LoadStylesFromTable(scheme, *table);
    TStylesUpdate update(Styles);
    for (int i = 0; i < Styles.Count(); ++i) {
        TEasyParserStyle* s = Styles.Items(i);
        // The lookup ignores case. A style whose name has no scheme row keeps its current values.
        int row = scheme.IndexOf(s->Name());
        if (row < 0)
            continue;
        const TEasyParserStyle* r = scheme.Items(row);
        // The row's values; the style keeps its own name.
        s->SetFontColor(r->FontColor());
        s->SetFontStyle(r->FontStyle());
        s->SetColor(r->Color());
        // The description is replaced with the row's display name.
        s->SetDescription(r->Description());
    }
}

void AddTokenStyle(TEasyParserStyles& Styles, const std::string& Name, TEasyColorMapping Mapping, bool AtFront,
                   bool OnlyIfOld, const TEasyParserStyles* OldStyles)
{
    // With no OldStyles there is no old index. Combined with OnlyIfOld, that means nothing is
    // added.
    const int oldIndex = OldStyles ? OldStyles->IndexOf(Name) : -1;
    if (OnlyIfOld && oldIndex < 0)
        return;
    TStylesUpdate update(Styles);
    // Insert(0) shifts every existing style up by one index.
    TEasyParserStyle* s = AtFront ? Styles.Insert(0) : Styles.Add();
    s->SetName(Name);
    // If no row has this name, the style keeps the header's initial values (clWindowText,
    // clWindow, no font style) and an empty description.
    if (const TEasyStyleTable* table = ColorSchemeTable(Mapping)) {
        for (const TEasyStyleRow& row : *table)
            if (SameText(row.Name, Name)) {
                AssignRow(*s, row);
                s->SetDescription(row.DisplayName);
                break;
            }
    }
    // Assign copies the old style's name and description as well. Since the lookup ignores case,
    // adding "TComment" against an old "tcomment" leaves the new style named "tcomment".
    if (oldIndex >= 0)
        s->Assign(OldStyles->Items(oldIndex));
}

void ExchangeStyleColors(TEasyParserStyles& Styles, TCustomEasyEditorColors& Colors, bool ToStyles)
{
    // The earlier flag is saved so an exchange started inside another update does not switch
    // notification back on when it ends.
    const bool wasUpdating = Styles.Updating;
    // While the flag is set, each setter's change stays within the collection, and the parser is
    // not notified once per colour.
    Styles.Updating = true;
    try {
        for (int i = 0; i < Styles.Count(); ++i) {
            TEasyParserStyle* s = Styles.Items(i);
            // Only the five special styles take part; token styles are skipped.
            int k = SpecialStyleIndex(s->Name());
            if (k < 0)
                continue;
            const TSpecialColors& c = SpecialColors[k];
            if (ToStyles) {
                // Copies the editor colour into the style; the background is copied only when the
                // row has a getter for it.
                s->SetFontColor((Colors.*c.GetFont)());
                if (c.GetBack)
                    s->SetColor((Colors.*c.GetBack)());
            } else {
                (Colors.*c.SetFont)(s->FontColor());
                // Disabled and ReadOnly have no background setter, so their style's Color is never
                // written back to the editor.
                if (c.SetBack)
                    (Colors.*c.SetBack)(s->Color());
            }
        }
    } catch (...) {
        // The flag is restored before rethrowing, so a failing setter cannot leave notifications
        // switched off.
        Styles.Updating = wasUpdating;
        throw;
    }
    // On a normal exit the flag goes back to its earlier value, not to false.
    Styles.Updating = wasUpdating;
}

} // namespace pendrel
