// Stored properties: published properties of a form's components as text values in sections, and back.
#include "application/storage/PDRProperties.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

#include "application/storage/PDRApplicationUtils.h"
#include "application/storage/PDRStringUtils.h"
#include "platform/Collections.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

// Nested objects deeper than this are neither saved nor loaded (an object that holds itself).
constexpr int MaxNesting = 32;
// A list count that can't be checked against the values present is believed up to this.
constexpr int UncheckedCountLimit = 65536;

// Uppercases only 'a'..'z' by subtracting 32, so 'q' (113) becomes 'Q' (81). Every other byte,
// non-ASCII included, comes back unchanged, which keeps name matching independent of the locale.
char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Equality that ignores ASCII case only. Strings of different length never match, so "Width"
// matches "WIDTH" but not "Width ".
bool SameAscii(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (AsciiUpper(A[i]) != AsciiUpper(B[i]))
            return false;
    return true;
}

// Significant digits written for each float kind. A kind the switch does not list falls back to
// 15.
int FloatDigits(TFloatType Type)
{
    switch (Type) {
    case TFloatType::ftSingle: return 7;
    case TFloatType::ftDouble: return 15;
    case TFloatType::ftExtended:
    case TFloatType::ftComp: return 18;
    case TFloatType::ftCurr: return 19;
    }
    return 15;
}

// Stored floats always use "." whatever the locale's decimal separator is.
std::string FloatText(double Value, TFloatType Type)
{
    // The digit count is capped at 18, so ftCurr's 19 becomes "%.18g". For 1.0/3 as ftSingle the
    // format is "%.7g", giving "0.3333333".
    std::string text = Format("%." + IntToStr(std::min(FloatDigits(Type), 18)) + "g", {Value});
    // Format follows the locale, so under a ',' separator the text "1,5" is rewritten to "1.5".
    const char sep = Locale().DecimalSeparator;
    if (sep != '.')
        std::replace(text.begin(), text.end(), sep, '.');
    return text;
}

double ParseFloat(const std::string& Text, TFloatType Type)
{
    // Stored text always uses '.', so it is turned back into the locale's form before StrToFloat,
    // e.g. "1.5" becomes "1,5" under a ',' separator. StrToFloat's own errors propagate to the
    // caller.
    std::string local = Text;
    const char sep = Locale().DecimalSeparator;
    if (sep != '.')
        local = ReplaceAll(local, ".", std::string(1, sep));
    double v = StrToFloat(local);
    // Values the property's own type can't hold would not convert without loss.
    const bool fits = [&] {
        switch (Type) {
        case TFloatType::ftSingle: return !std::isfinite(v) || std::fabs(v) <= FLT_MAX;
        case TFloatType::ftComp: return std::isfinite(v) && std::fabs(v) < 9.2e18;
        case TFloatType::ftCurr: return std::isfinite(v) && std::fabs(v) <= 922337203685477.0;
        default: return true;
        }
    }();
    // An EConvertError here is caught by LoadProperty, which then leaves the property as it was.
    if (!fits)
        throw EConvertError("'" + Text + "' is not a valid floating point value");
    return v;
}

} // namespace

// ---- TPropInfoList -----------------------------------------------------------------

TPropInfoList::TPropInfoList(const TPersistent* Object)
{
    // A null object, or one without a property table, yields an empty list.
    const TPropertyTable* table = Object ? Object->PropertyTable() : nullptr;
    if (!table)
        return;
    // The list holds pointers into the table itself, so it is only usable while that table exists.
    for (const TPropInfo& p : *table)
        FItems.push_back(&p);
}

// The first property whose name matches ignoring ASCII case, or nullptr when none does.
const TPropInfo* TPropInfoList::Find(std::string_view Name) const
{
    for (const TPropInfo* p : FItems)
        if (SameAscii(p->Name, Name))
            return p;
    return nullptr;
}

// ---- TPropsStorage -----------------------------------------------------------------

std::string TPropsStorage::ReadString(const std::string& ASection, const std::string& Item, const std::string& Default)
{
    // Without a read handler every read yields an empty string, not Default.
    return OnReadString ? OnReadString(ASection, Item, Default) : std::string();
}

void TPropsStorage::WriteString(const std::string& ASection, const std::string& Item, const std::string& Value)
{
    // Without handlers, writes and section erases do nothing.
    if (OnWriteString)
        OnWriteString(ASection, Item, Value);
}

void TPropsStorage::EraseSection(const std::string& ASection)
{
    if (OnEraseSection)
        OnEraseSection(ASection);
}

int TPropsStorage::ValueCount(const std::string& ASection)
{
    // -1 means the count is unknown; LoadStrings and LoadCollection then believe counts up to
    // UncheckedCountLimit.
    return OnValueCount ? OnValueCount(ASection) : -1;
}

// A child storage for a nested object. It shares every handler and the root component FOwner, but
// has its own object, key prefix and section. It is one level deeper, so StoreObjectProperties and
// LoadObjectProperties stop past MaxNesting.
std::unique_ptr<TPropsStorage> TPropsStorage::NestedStorage(TPersistent* Object, std::string NewPrefix, std::string NewSection) const
{
    auto s = NewStorage();
    s->AObject = Object;
    s->Prefix = std::move(NewPrefix);
    s->Section = std::move(NewSection);
    s->OnReadString = OnReadString;
    s->OnWriteString = OnWriteString;
    s->OnEraseSection = OnEraseSection;
    s->OnDeleteValue = OnDeleteValue;
    s->OnValueCount = OnValueCount;
    s->FOwner = FOwner;
    s->FDepth = FDepth + 1;
    return s;
}

void TPropsStorage::SaveComponentProps(TComponent* Form, TStrings& List)
{
    WalkComponentProps(Form, List, true);
}

void TPropsStorage::LoadComponentProps(TComponent* Form, TStrings& List)
{
    WalkComponentProps(Form, List, false);
}

// Each list line is "Comp.Prop". The component attached to a line wins over a lookup of its name
// in Form. Lines that don't split, whose component isn't found or whose property doesn't exist are
// skipped. Owner, object and prefix are swapped for the walk and put back afterwards, also when a
// property throws.
void TPropsStorage::WalkComponentProps(TComponent* Form, TStrings& List, bool Saving)
{
    if (!Form)
        return;
    // While the walk runs, component references are written and resolved relative to Form (see
    // ComponentText and LoadComponentReference).
    TComponent* savedOwner = std::exchange(FOwner, Form);
    TPersistent* savedObject = AObject;
    std::string savedPrefix = Prefix;
    // Each component's property list is built once, however many lines name it.
    std::map<const TComponent*, TPropInfoList> index;
    try {
        for (int i = 0; i < List.Count(); ++i) {
            std::string compName, propName;
            auto* comp = dynamic_cast<TComponent*>(List.GetObject(i));
            if (!SplitStoredItem(List.Get(i), compName, propName))
                continue;
            if (comp) {
                // The line follows its component's current name.
                std::string line = JoinStoredItem(comp->Name(), propName);
                if (!line.empty() && line != List.Get(i)) {
                    List.Put(i, line);
                    List.PutObject(i, comp);
                }
            } else {
                comp = Form->FindComponent(compName);
            }
            if (!comp)
                continue;
            const TPropInfoList& props = index.try_emplace(comp, comp).first->second;
            const TPropInfo* prop = props.Find(propName);
            if (!prop)
                continue;
            AObject = comp;
            // KeyName builds each value's name from this prefix: the component's name followed by
            // '_'.
            Prefix = comp->Name() + "_";
            if (Saving)
                SaveProperty(prop);
            else
                LoadProperty(prop);
        }
    } catch (...) {
        FOwner = savedOwner;
        AObject = savedObject;
        Prefix = savedPrefix;
        throw;
    }
    FOwner = savedOwner;
    AObject = savedObject;
    Prefix = savedPrefix;
}

void TPropsStorage::StoreObjectProperties()
{
    // Storages nested beyond MaxNesting do nothing, which ends the recursion for an object that
    // holds itself.
    if (!AObject || FDepth > MaxNesting)
        return;
    TPropInfoList props(AObject);
    for (int i = 0; i < props.Count(); ++i)
        SaveProperty(props.Items(i));
}

void TPropsStorage::LoadObjectProperties()
{
    if (!AObject || FDepth > MaxNesting)
        return;
    TPropInfoList props(AObject);
    for (int i = 0; i < props.Count(); ++i)
        LoadProperty(props.Items(i));
}

// The property's current value as text. Sets pass only their low 32 bits to SetToString, a char
// gives one byte, and kinds with no case here give "".
std::string TPropsStorage::TextOf(const TPropInfo& Prop)
{
    switch (Prop.Kind) {
    case TPropKind::pkInteger:
    case TPropKind::pkInt64: return IntToStr(Prop.GetOrd(*AObject));
    case TPropKind::pkChar: return std::string(1, static_cast<char>(Prop.GetOrd(*AObject)));
    case TPropKind::pkEnumeration: return Prop.EnumName(Prop.GetOrd(*AObject));
    case TPropKind::pkSet: return Prop.SetToString(Prop.GetOrd(*AObject) & 0xFFFFFFFF, ",");
    case TPropKind::pkFloat: return FloatText(Prop.GetFloat(*AObject), Prop.FloatType);
    case TPropKind::pkString: return Prop.GetStr(*AObject);
    case TPropKind::pkVariant: return Prop.GetVariant(*AObject).AsString();
    default: return "";
    }
}

// Integer and Int64 text that does not parse sets 0. An unknown enumeration name leaves the
// property alone. An empty text for a char throws EConvertError, which LoadProperty catches.
void TPropsStorage::ApplyText(const TPropInfo& Prop, const std::string& Text)
{
    switch (Prop.Kind) {
    case TPropKind::pkInteger: Prop.SetOrd(*AObject, StrToIntDef(Text, 0)); break;
    case TPropKind::pkChar:
        if (Text.empty())
            throw EConvertError("A character needs a text");
        Prop.SetOrd(*AObject, static_cast<uint8_t>(Text[0]));
        break;
    case TPropKind::pkEnumeration:
        if (int64_t v = Prop.EnumValue(Text); v >= 0)
            Prop.SetOrd(*AObject, v);
        break;
    case TPropKind::pkSet: Prop.SetOrd(*AObject, Prop.StringToSet(Text)); break;
    case TPropKind::pkFloat: Prop.SetFloat(*AObject, ParseFloat(Text, Prop.FloatType)); break;
    case TPropKind::pkString: Prop.SetStr(*AObject, Text); break;
    case TPropKind::pkInt64: {
        int64_t v = 0;
        if (!TryStrToInt64(Text, v))
            v = 0;
        Prop.SetOrd(*AObject, v);
        break;
    }
    case TPropKind::pkVariant: Prop.SetVariant(*AObject, TVariant(Text)); break;
    default: break;
    }
}

void TPropsStorage::SaveProperty(const TPropInfo* Prop)
{
    if (!Prop || !AObject)
        return;
    // A value the object does not store now (a page's width for a standard size) is not written,
    // and one written earlier goes, so that loading leaves the property alone.
    if (!Prop->IsObject() && !Prop->IsStored(*AObject)) {
        if (OnDeleteValue)
            OnDeleteValue(Section, KeyName(Prop->Name));
        return;
    }
    // Object properties go through SaveObject. Component references also get a text such as
    // "Form2.Edit1" or "(null)". Other object kinds write no text of their own.
    std::string text;
    if (Prop->IsObject()) {
        SaveObject(*Prop);
        if (Prop->Kind != TPropKind::pkComponent)
            return;
        text = ComponentText(dynamic_cast<const TComponent*>(Prop->GetObject(*AObject)));
    } else {
        text = TextOf(*Prop);
    }
    // Strings are written even when empty, so a cleared text is restored as empty. Other kinds
    // with no text write nothing. The value is trimmed, so leading and trailing spaces of a string
    // are not kept.
    if (!text.empty() || Prop->Kind == TPropKind::pkString)
        WriteString(Section, KeyName(Prop->Name), Trim(text));
}

void TPropsStorage::LoadProperty(const TPropInfo* Prop)
{
    if (!Prop || !AObject)
        return;
    // Each property on its own: what does not convert or set leaves it as it was.
    try {
        if (Prop->IsObject()) {
            LoadObject(*Prop);
            return;
        }
        // The current text also decides whether the kind is handled at all: a kind for which
        // TextOf gives "" is skipped, unless it is a string.
        std::string def = TextOf(*Prop);
        if (def.empty() && Prop->Kind != TPropKind::pkString)
            return;
        // A property with nothing stored is left alone: setting it to its own value may still
        // change others (a page's width turns its size into "other").
        static const std::string NothingStored("\x01\x02nothing stored\x02\x01");
        // The handler gets the marker as its default, so getting the marker back means no value is
        // stored. A stored empty value, by contrast, still clears a string property.
        const std::string text = ReadString(Section, KeyName(Prop->Name), NothingStored);
        if (text == NothingStored)
            return;
        ApplyText(*Prop, Trim(text));
    } catch (const std::exception&) {
    }
}

void TPropsStorage::SaveObject(const TPropInfo& Prop)
{
    // Component references are not nested objects: SaveProperty writes their text, and nothing
    // else is saved for them.
    if (Prop.Kind == TPropKind::pkComponent)
        return;
    TPersistent* obj = Prop.GetObject(*AObject);
    const std::string key = KeyName(Prop.Name);
    if (auto* list = dynamic_cast<TStrings*>(obj))
        SaveStrings(*list, key);
    else if (auto* coll = dynamic_cast<TCollection*>(obj))
        SaveCollection(*coll, key);
    // A TStrings or TCollection gets its own section. The object's published properties are then
    // saved in the same section with the property's key as prefix.
    if (obj && FDepth < MaxNesting)
        NestedStorage(obj, key, Section)->StoreObjectProperties();
}

void TPropsStorage::LoadObject(const TPropInfo& Prop)
{
    const std::string key = KeyName(Prop.Name);
    // A component property is resolved from its stored text alone; nothing nested is loaded for
    // it.
    if (Prop.Kind == TPropKind::pkComponent) {
        LoadComponentReference(Prop, Trim(ReadString(Section, key, "")));
        return;
    }
    TPersistent* obj = Prop.GetObject(*AObject);
    if (auto* list = dynamic_cast<TStrings*>(obj))
        LoadStrings(*list, key);
    else if (auto* coll = dynamic_cast<TCollection*>(obj))
        LoadCollection(*coll, key);
    if (obj && FDepth < MaxNesting)
        NestedStorage(obj, key, Section)->LoadObjectProperties();
}

void TPropsStorage::SaveStrings(TStrings& List, const std::string& Key)
{
    // The section is erased first, so lines removed since the last save don't linger. An empty
    // list writes nothing, and loading then sees count 0 and leaves the list alone. For ["a","b"]
    // the section holds Count=2, Item0=a and Item1=b.
    const std::string section = Format("%s.%s", {Section, Key});
    EraseSection(section);
    if (List.Count() == 0)
        return;
    WriteString(section, "Count", IntToStr(List.Count()));
    for (int i = 0; i < List.Count(); ++i)
        WriteString(section, Format("Item%d", {i}), List.Get(i));
}

void TPropsStorage::LoadStrings(TStrings& List, const std::string& Key)
{
    const std::string section = Format("%s.%s", {Section, Key});
    // A missing or non-numeric count reads as 0, which leaves the list untouched.
    const int count = StrToIntDef(Trim(ReadString(section, "Count", "0")), 0);
    if (count <= 0)
        return;
    // The lines can't outnumber the values the section holds ("Count" is one of them).
    const int present = ValueCount(section);
    // Count=3 while the section holds only Count, Item0 and Item1 gives 3 > 2, and the list is
    // left as it was.
    if (count > (present < 0 ? UncheckedCountLimit : present - 1))
        return;
    // Every line is read before the list is cleared, so a read that throws leaves the list intact.
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back(ReadString(section, Format("Item%d", {i}), ""));
    TStringsUpdate update(List);
    List.Clear();
    for (const auto& line : lines)
        List.Add(line);
}

void TPropsStorage::SaveCollection(TCollection& Coll, const std::string& Key)
{
    const std::string section = Format("%s.%s", {Section, Key});
    EraseSection(section);
    // The count goes into the parent section under "<key>.Count". The items go into
    // "<Section>.<key>" with the prefixes "Item0_", "Item1_" and so on.
    WriteString(Section, Format("%s.%s", {Key, std::string("Count")}), IntToStr(Coll.Count()));
    for (int i = 0; i < Coll.Count(); ++i)
        NestedStorage(Coll.Items(i), Format("Item%d_", {i}), section)->StoreObjectProperties();
}

void TPropsStorage::LoadCollection(TCollection& Coll, const std::string& Key)
{
    const std::string section = Format("%s.%s", {Section, Key});
    const int current = Coll.Count();
    // A missing, non-numeric or negative count keeps the current count, so the existing items are
    // loaded in place.
    int count = StrToIntDef(Trim(ReadString(Section, Format("%s.%s", {Key, std::string("Count")}), IntToStr(current))), current);
    if (count < 0)
        count = current;
    TCollectionUpdate update(Coll);
    // Only a different count rebuilds the collection: every item is cleared and replaced by a
    // fresh one before loading.
    if (count != current) {
        // Every item stores at least one value in the section: a larger count is not believed.
        const int present = ValueCount(section);
        // Here every value present counts, since Count itself lives in the parent section. A count
        // of 5 against 3 values returns at once, leaving the items unchanged and unloaded.
        if (count > (present < 0 ? UncheckedCountLimit : present))
            return;
        Coll.Clear();
        for (int i = 0; i < count; ++i)
            Coll.Add();
    }
    for (int i = 0; i < Coll.Count(); ++i)
        NestedStorage(Coll.Items(i), Format("Item%d_", {i}), section)->LoadObjectProperties();
}

// A reference is written as "(null)" for no component, or as the bare name when the component has
// no owner or belongs to the form being walked. Otherwise it is "Owner.Name". An unnamed owner is
// named by its class without a leading 'T', so an unnamed TDataModule1 gives "DataModule1.Table1".
std::string TPropsStorage::ComponentText(const TComponent* Comp) const
{
    if (!Comp)
        return "(null)";
    const TComponent* owner = Comp->Owner();
    if (!owner || owner == FOwner)
        return Comp->Name();
    std::string ownerName = owner->Name();
    if (ownerName.empty()) {
        ownerName = owner->ClassName();
        if (!ownerName.empty() && (ownerName[0] == 'T' || ownerName[0] == 't'))
            ownerName.erase(0, 1);
    }
    return Format("%s.%s", {ownerName, Comp->Name()});
}

void TPropsStorage::LoadComponentReference(const TPropInfo& Prop, const std::string& Text)
{
    // Empty text leaves the property alone, and "(null)" in any case clears it. In "Owner.Name"
    // the owner is looked up among the screen forms, while a bare name or an empty owner part
    // searches the form being walked. An owner that is not found leaves the property alone.
    if (Text.empty())
        return;
    if (SameAscii(Text, "(null)")) {
        Prop.SetObject(*AObject, nullptr);
        return;
    }
    TComponent* root = FOwner;
    std::string name = Text;
    if (size_t dot = Text.find('.'); dot != std::string::npos) {
        std::string rootName = Trim(Text.substr(0, dot));
        name = Text.substr(dot + 1);
        if (!rootName.empty())
            root = FindFormByName(rootName);
    }
    if (!root)
        return;
    Prop.SetObject(*AObject, root->FindComponent(Trim(name)));
}

// ---- stored items ------------------------------------------------------------------

std::string JoinStoredItem(const std::string& Comp, const std::string& Prop)
{
    // If either part is empty the result is "", which callers treat as no line.
    if (Comp.empty() || Prop.empty())
        return "";
    return Comp + "." + Prop;
}

bool SplitStoredItem(const std::string& Item, std::string& Comp, std::string& Prop)
{
    // The split happens at the first dot, so "Grid.Font.Size" gives component "Grid" and property
    // "Font.Size". Both parts are trimmed. A line with no dot or an empty side is rejected, and
    // Comp and Prop are then left untouched.
    size_t dot = Item.find('.');
    if (dot == std::string::npos)
        return false;
    std::string comp = Trim(Item.substr(0, dot));
    std::string prop = Trim(Item.substr(dot + 1));
    if (comp.empty() || prop.empty())
        return false;
    Comp = std::move(comp);
    Prop = std::move(prop);
    return true;
}

std::string RenameStoredItem(const std::string& Item, const std::string& NewComp)
{
    // ("Edit1.Text", "NameEdit") gives "NameEdit.Text". A line that doesn't split, or an empty
    // NewComp, gives "".
    std::string comp, prop;
    if (!SplitStoredItem(Item, comp, prop))
        return "";
    return JoinStoredItem(NewComp, prop);
}

TComponent* FindFormByName(std::string_view Name)
{
    // The first screen form whose name matches ignoring ASCII case, or nullptr when none does.
    for (TFormRoot* form : TFormRoot::ScreenForms())
        if (SameAscii(form->Name(), Name))
            return form;
    return nullptr;
}

} // namespace pendrel
