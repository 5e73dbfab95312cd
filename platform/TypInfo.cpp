// Published properties: table building, typed access, element names and the class registry.
#include "platform/TypInfo.h"

#include <algorithm>
#include <map>

namespace pendrel {

namespace {

// Upper-cases ASCII letters only: 'a' (97) becomes 'A' (65) by subtracting 32, and every byte
// outside 'a'..'z', including those above 127, passes through unchanged.
char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Orders names ignoring ASCII case, byte by byte and then by length, so "Tag" sorts before
// "TagName". The table sort and Find's binary search both use this order, so they must keep using
// the same comparison.
int CompareAsciiText(std::string_view A, std::string_view B)
{
    size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        // The unsigned char cast makes bytes above 127 compare greater than any ASCII letter
        // instead of negative.
        auto a = static_cast<unsigned char>(AsciiUpper(A[i]));
        auto b = static_cast<unsigned char>(AsciiUpper(B[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (A.size() == B.size())
        return 0;
    return A.size() < B.size() ? -1 : 1;
}

bool SameAscii(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && CompareAsciiText(A, B) == 0;
}

TPersistent& Mutable(const TPersistent& Obj)
{
    // Getters of published properties do not change the object; the accessors take it
    // mutable because object properties hand out their parts for filling.
    return const_cast<TPersistent&>(Obj);
}

[[noreturn]] void NotAvailable(const TPropInfo& P)
{
    throw EPropertyError("Property " + P.Name + " has no such value");
}

[[noreturn]] void ReadOnly(const TPropInfo& P)
{
    throw EPropertyError("Property " + P.Name + " is read-only");
}

} // namespace

bool TPropInfo::IsOrdinal() const
{
    return Kind == TPropKind::pkInteger || Kind == TPropKind::pkChar || Kind == TPropKind::pkEnumeration ||
           Kind == TPropKind::pkSet;
}

bool TPropInfo::IsObject() const
{
    return Kind == TPropKind::pkStrings || Kind == TPropKind::pkCollection || Kind == TPropKind::pkObject ||
           Kind == TPropKind::pkComponent;
}

// Strings, collection and object parts count as writable even without a setter, because SetObject
// can then Assign into the part the getter returns.
bool TPropInfo::Writable() const
{
    switch (Kind) {
    case TPropKind::pkFloat: return static_cast<bool>(FSetFloat);
    case TPropKind::pkString: return static_cast<bool>(FSetStr);
    case TPropKind::pkVariant: return static_cast<bool>(FSetVariant);
    case TPropKind::pkStrings:
    case TPropKind::pkCollection:
    case TPropKind::pkObject: return true;
    case TPropKind::pkComponent: return static_cast<bool>(FSetObject);
    default: return static_cast<bool>(FSetOrd);
    }
}

bool TPropInfo::InRange(int64_t Value) const
{
    if (Kind == TPropKind::pkSet) {
        // For a set, MaxValue is the highest element, so the valid bits are 0..MaxValue. With
        // MaxValue 3 the mask is 15, and the value 18 (bits 1 and 4) is refused because bit 4 lies
        // outside. From 63 up, all bits are valid, which avoids a shift by 64.
        uint64_t valid = MaxValue >= 63 ? ~uint64_t{0} : ((uint64_t{1} << (MaxValue + 1)) - 1);
        return (static_cast<uint64_t>(Value) & ~valid) == 0;
    }
    // Every other kind is checked against the inclusive range MinValue..MaxValue.
    return Value >= MinValue && Value <= MaxValue;
}

int64_t TPropInfo::GetOrd(const TPersistent& Obj) const
{
    if (!FGetOrd)
        NotAvailable(*this);
    return FGetOrd(Mutable(Obj));
}

// The read-only check comes first, so a read-only property given a bad value raises
// EPropertyError, not ERangeError.
void TPropInfo::SetOrd(TPersistent& Obj, int64_t Value) const
{
    if (!FSetOrd)
        ReadOnly(*this);
    if (!InRange(Value))
        throw ERangeError("Property value out of range");
    FSetOrd(Obj, Value);
}

double TPropInfo::GetFloat(const TPersistent& Obj) const
{
    if (!FGetFloat)
        NotAvailable(*this);
    return FGetFloat(Mutable(Obj));
}

void TPropInfo::SetFloat(TPersistent& Obj, double Value) const
{
    if (!FSetFloat)
        ReadOnly(*this);
    FSetFloat(Obj, Value);
}

std::string TPropInfo::GetStr(const TPersistent& Obj) const
{
    if (!FGetStr)
        NotAvailable(*this);
    return FGetStr(Mutable(Obj));
}

void TPropInfo::SetStr(TPersistent& Obj, const std::string& Value) const
{
    if (!FSetStr)
        ReadOnly(*this);
    FSetStr(Obj, Value);
}

TVariant TPropInfo::GetVariant(const TPersistent& Obj) const
{
    if (!FGetVariant)
        NotAvailable(*this);
    return FGetVariant(Mutable(Obj));
}

void TPropInfo::SetVariant(TPersistent& Obj, const TVariant& Value) const
{
    if (!FSetVariant)
        ReadOnly(*this);
    FSetVariant(Obj, Value);
}

TPersistent* TPropInfo::GetObject(const TPersistent& Obj) const
{
    if (!FGetObject)
        NotAvailable(*this);
    return FGetObject(Mutable(Obj));
}

// With a setter, the pointer is handed over as it is. Without one, a component is read-only. Any
// other part has Value copied into it through Assign, which is skipped when Value is that same
// part. A part the getter returns as null counts as read-only.
void TPropInfo::SetObject(TPersistent& Obj, TPersistent* Value) const
{
    if (FSetObject) {
        FSetObject(Obj, Value);
        return;
    }
    if (Kind == TPropKind::pkComponent)
        ReadOnly(*this);
    TPersistent* cur = GetObject(Obj);
    if (!cur)
        ReadOnly(*this);
    if (cur != Value)
        cur->Assign(Value);
}

// A stored callback takes precedence over the fixed flag.
bool TPropInfo::IsStored(const TPersistent& Obj) const
{
    if (FStored)
        return FStored(Mutable(Obj));
    return FStoredFlag;
}

// Only ordinal and Int64 properties with a declared Default can match it. Floats, strings,
// variants and objects always give false.
bool TPropInfo::IsDefaultValue(const TPersistent& Obj) const
{
    if (!Default || !(IsOrdinal() || Kind == TPropKind::pkInt64))
        return false;
    return GetOrd(Obj) == *Default;
}

std::string TPropInfo::EnumName(int64_t Value) const
{
    // A value outside the element list gives empty text instead of raising.
    if (Value < 0 || Value >= static_cast<int64_t>(ElementNames.size()))
        return "";
    return ElementNames[static_cast<size_t>(Value)];
}

int64_t TPropInfo::EnumValue(std::string_view Name) const
{
    // Returns the index of the first name equal to Name ignoring ASCII case, or -1 when none
    // matches.
    for (size_t i = 0; i < ElementNames.size(); ++i)
        if (SameAscii(ElementNames[i], Name))
            return static_cast<int64_t>(i);
    return -1;
}

// With elements {"A","B","C"}, Value 5 (bits 0 and 2) and separator "," the result is "[A,C]". No
// more than 64 elements are tested, since Value has only 64 bits.
std::string TPropInfo::SetToString(int64_t Value, std::string_view Separator) const
{
    std::string s = "[";
    bool first = true;
    for (size_t i = 0; i < ElementNames.size() && i < 64; ++i) {
        if (static_cast<uint64_t>(Value) & (uint64_t{1} << i)) {
            if (!first)
                s += Separator;
            s += ElementNames[i];
            first = false;
        }
    }
    return s + "]";
}

// Spaces, commas, brackets and tabs separate names, so "[A, C]" with A = 0 and C = 2 gives 5.
// Unknown names are skipped silently, and only elements 0..31 are set.
int64_t TPropInfo::StringToSet(std::string_view Text) const
{
    uint64_t bits = 0;
    size_t i = 0;
    auto isSep = [](char c) { return c == ' ' || c == ',' || c == '[' || c == ']' || c == '\t'; };
    while (i < Text.size()) {
        while (i < Text.size() && isSep(Text[i]))
            ++i;
        size_t start = i;
        while (i < Text.size() && !isSep(Text[i]))
            ++i;
        if (i > start) {
            int64_t v = EnumValue(Text.substr(start, i - start));
            if (v >= 0 && v < 32)
                bits |= uint64_t{1} << v;
        }
    }
    return static_cast<int64_t>(bits);
}

TPropertyTable::TPropertyTable(std::string ClassName, const TPropertyTable* Parent, std::vector<TPropInfo> Own)
    : FClassName(std::move(ClassName)), FParent(Parent)
{
    // The table starts as a copy of the parent's properties, so Find sees inherited ones without
    // walking the chain.
    if (Parent)
        FProps = Parent->FProps;
    for (auto& p : Own) {
        auto same = std::find_if(FProps.begin(), FProps.end(), [&](const TPropInfo& q) { return SameAscii(q.Name, p.Name); });
        if (same != FProps.end())
            *same = std::move(p);  // a redeclaration replaces the inherited property
        else
            FProps.push_back(std::move(p));
    }
    // Own names replace or join the list case-insensitively, so names stay unique, and sorting
    // lets Find use a binary search.
    std::stable_sort(FProps.begin(), FProps.end(),
                     [](const TPropInfo& a, const TPropInfo& b) { return CompareAsciiText(a.Name, b.Name) < 0; });
}

const TPropInfo* TPropertyTable::Find(std::string_view Name) const
{
    // lower_bound finds the first name not less than Name, and SameAscii then confirms that it
    // really matches.
    auto it = std::lower_bound(FProps.begin(), FProps.end(), Name,
                               [](const TPropInfo& p, std::string_view n) { return CompareAsciiText(p.Name, n) < 0; });
    if (it != FProps.end() && SameAscii(it->Name, Name))
        return &*it;
    return nullptr;
}

bool TPropertyTable::InheritsFrom(std::string_view ClassName) const
{
    // Walks this table and then each parent, comparing class names ignoring ASCII case.
    for (const TPropertyTable* t = this; t; t = t->FParent)
        if (SameAscii(t->FClassName, ClassName))
            return true;
    return false;
}

const TPropInfo* GetPropInfo(const TPersistent& Obj, std::string_view Name)
{
    const TPropertyTable* table = Obj.PropertyTable();
    // An object with no table has no properties, so nullptr is returned.
    return table ? table->Find(Name) : nullptr;
}

void AssignProperties(TPersistent& Dest, const TPersistent& Source)
{
    const TPropertyTable* table = Source.PropertyTable();
    // Source is read for its properties and Dest is matched by name. Copying an object onto itself
    // does nothing.
    if (!table || &Dest == &Source)
        return;
    for (const TPropInfo& p : *table) {
        const TPropInfo* d = GetPropInfo(Dest, p.Name);
        // A property is skipped when Dest lacks the name, has a different kind or cannot be
        // written.
        if (!d || d->Kind != p.Kind || !d->Writable())
            continue;
        switch (p.Kind) {
        case TPropKind::pkFloat: d->SetFloat(Dest, p.GetFloat(Source)); break;
        case TPropKind::pkString: d->SetStr(Dest, p.GetStr(Source)); break;
        case TPropKind::pkVariant: d->SetVariant(Dest, p.GetVariant(Source)); break;
        case TPropKind::pkStrings:
        case TPropKind::pkCollection:
        case TPropKind::pkObject:
        case TPropKind::pkComponent: {
            TPersistent* src = p.GetObject(Source);
            TPersistent* dst = d->GetObject(Dest);
            // A component, or a Dest property with a setter, takes the source pointer itself.
            // Other parts, except string lists and collections, are copied by recursing property
            // by property. Lists and collections use Assign. A null part on either side is
            // skipped.
            if (p.Kind == TPropKind::pkComponent || d->FSetObject)
                d->SetObject(Dest, src);
            else if (src && dst && !dynamic_cast<TStrings*>(dst) && !dynamic_cast<TCollection*>(dst))
                AssignProperties(*dst, *src);  // a nested object copies property by property
            else if (src && dst)
                dst->Assign(src);
            break;
        }
        default: {
            int64_t v = p.GetOrd(Source);
            // An ordinal outside Dest's range is skipped instead of raising ERangeError.
            if (d->InRange(v))
                d->SetOrd(Dest, v);
        }
        }
    }
}

namespace {
std::map<std::string, TPersistentFactory>& ClassRegistry()
{
    // As a function-local static, the map is constructed on first use, so registrations made
    // during other static initialisation still find it.
    static std::map<std::string, TPersistentFactory> registry;
    return registry;
}

std::string AsciiUpperText(std::string_view S)
{
    std::string r(S);
    for (char& c : r)
        c = AsciiUpper(c);
    return r;
}
} // namespace

void RegisterClass(const std::string& ClassName, TPersistentFactory Factory)
{
    // The key is upper-cased, so lookups ignore ASCII case. Registering a name again replaces its
    // factory.
    ClassRegistry()[AsciiUpperText(ClassName)] = std::move(Factory);
}

bool IsClassRegistered(std::string_view ClassName)
{
    return ClassRegistry().count(AsciiUpperText(ClassName)) != 0;
}

std::unique_ptr<TPersistent> CreateObjectOfClass(std::string_view ClassName)
{
    auto it = ClassRegistry().find(AsciiUpperText(ClassName));
    // An unknown name, or a registered but empty factory, gives nullptr instead of raising.
    if (it == ClassRegistry().end() || !it->second)
        return nullptr;
    return it->second();
}

} // namespace pendrel
