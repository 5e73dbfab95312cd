// Published properties: per-class tables of typed properties (getter, setter, stored, default) and classes by name.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Classes.h"
#include "platform/Collections.h"
#include "platform/Types.h"
#include "platform/Variants.h"

namespace pendrel {

enum class TPropKind {
    pkInteger,
    pkChar,
    pkEnumeration,  // Booleans included (elements False, True)
    pkSet,
    pkFloat,
    pkString,
    pkInt64,
    pkVariant,
    pkStrings,     // a TStrings object
    pkCollection,  // a TCollection object
    pkObject,      // a nested persistent object, stored with its own properties
    pkComponent    // a reference to a component, stored by name
};

enum class TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// One published property. Values travel as int64 (ordinals: integer, char, enumeration,
// set as bit mask, and int64), double, text, variant or object pointer.
struct TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::pkInteger;
    TFloatType FloatType = TFloatType::ftDouble;
    int64_t MinValue = 0;  // ordinal range; enumeration 0..n-1; set: element range
    int64_t MaxValue = 0;
    std::vector<std::string> ElementNames;  // enumeration values or set elements, by ordinal
    std::optional<int64_t> Default;         // ordinals: equal values are not written to object text

    bool IsOrdinal() const;  // integer, char, enumeration, set
    bool IsObject() const;   // strings, collection, object, component
    // A value can be set (object properties without setter are filled in place).
    bool Writable() const;
    bool InRange(int64_t Value) const;

    int64_t GetOrd(const TPersistent& Obj) const;
    // Raises ERangeError "Property value out of range" outside MinValue..MaxValue (sets: unknown bits).
    void SetOrd(TPersistent& Obj, int64_t Value) const;
    double GetFloat(const TPersistent& Obj) const;
    void SetFloat(TPersistent& Obj, double Value) const;
    std::string GetStr(const TPersistent& Obj) const;
    void SetStr(TPersistent& Obj, const std::string& Value) const;
    int64_t GetInt64(const TPersistent& Obj) const { return GetOrd(Obj); }
    void SetInt64(TPersistent& Obj, int64_t Value) const { SetOrd(Obj, Value); }
    TVariant GetVariant(const TPersistent& Obj) const;
    void SetVariant(TPersistent& Obj, const TVariant& Value) const;
    TPersistent* GetObject(const TPersistent& Obj) const;
    // Component references are set; other objects are assigned into the existing one.
    void SetObject(TPersistent& Obj, TPersistent* Value) const;

    bool IsStored(const TPersistent& Obj) const;
    // An ordinal with a declared default that currently holds it.
    bool IsDefaultValue(const TPersistent& Obj) const;

    // Element names: "" for a value without a name; -1 for an unknown name (ASCII case ignored).
    std::string EnumName(int64_t Value) const;
    int64_t EnumValue(std::string_view Name) const;
    // "[a,b]" (Separator between the names) and back; unknown words are ignored.
    std::string SetToString(int64_t Value, std::string_view Separator = ",") const;
    int64_t StringToSet(std::string_view Text) const;

    // Accessors, filled by TPropertyTableBuilder. A missing setter means read-only.
    std::function<int64_t(TPersistent&)> FGetOrd;
    std::function<void(TPersistent&, int64_t)> FSetOrd;
    std::function<double(TPersistent&)> FGetFloat;
    std::function<void(TPersistent&, double)> FSetFloat;
    std::function<std::string(TPersistent&)> FGetStr;
    std::function<void(TPersistent&, const std::string&)> FSetStr;
    std::function<TVariant(TPersistent&)> FGetVariant;
    std::function<void(TPersistent&, const TVariant&)> FSetVariant;
    std::function<TPersistent*(TPersistent&)> FGetObject;
    std::function<void(TPersistent&, TPersistent*)> FSetObject;
    bool FStoredFlag = true;
    std::function<bool(TPersistent&)> FStored;
};

template <class C>
class TPropertyTableBuilder;

// The published properties of one class, its base classes' included, in case-insensitive
// name order. Declared once per class in its PropertyTable() override:
//
//   const TPropertyTable* TFoo::PropertyTable() const
//   {
//       static const TPropertyTable Table = TPropertyTable::Of<TFoo>("TFoo", TBase::PropertyTable())
//           .Integer("TabSize", &TFoo::TabSize, &TFoo::SetTabSize).Default(8)
//           .Enum("LineBreak", &TFoo::LineBreak, &TFoo::SetLineBreak, {"lbCRLF", "lbLF", "lbCR"})
//           .Strings("Lines", &TFoo::Lines)
//           .Object("Font", &TFoo::Font).Stored(false)
//           .Build();
//       return &Table;
//   }
struct TPropertyTable {
public:
    TPropertyTable(std::string ClassName, const TPropertyTable* Parent, std::vector<TPropInfo> Own);
    template <class C>
    static TPropertyTableBuilder<C> Of(std::string ClassName, const TPropertyTable* Parent = nullptr)
    {
        return TPropertyTableBuilder<C>(std::move(ClassName), Parent);
    }

    const std::string& ClassName() const { return FClassName; }
    const TPropertyTable* Parent() const { return FParent; }
    const std::vector<TPropInfo>& Properties() const { return FProps; }
    int Count() const { return static_cast<int>(FProps.size()); }
    // By name, ASCII case ignored; nullptr when none.
    const TPropInfo* Find(std::string_view Name) const;
    // This class or one of its bases has ClassName (ASCII case ignored).
    bool InheritsFrom(std::string_view ClassName) const;

    auto begin() const { return FProps.begin(); }
    auto end() const { return FProps.end(); }

private:
    std::string FClassName;
    const TPropertyTable* FParent;
    std::vector<TPropInfo> FProps;
};

namespace typinfo_detail {
template <class X>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSet<E>> : std::true_type {};

template <class T>
int64_t ToOrd(const T& v)
{
    if constexpr (IsSet<T>::value)
        return static_cast<int64_t>(v.Bits());
    else if constexpr (std::is_same_v<T, bool>)
        return v ? 1 : 0;
    else if constexpr (std::is_same_v<T, char>)
        return static_cast<uint8_t>(v);
    else
        return static_cast<int64_t>(v);
}

template <class T>
T FromOrd(int64_t v)
{
    if constexpr (IsSet<T>::value)
        return T::FromBits(static_cast<uint64_t>(v));
    else if constexpr (std::is_same_v<T, bool>)
        return v != 0;
    else
        return static_cast<T>(v);
}

template <class P>
auto* AsPointer(P&& p)
{
    if constexpr (std::is_pointer_v<std::remove_cvref_t<P>>)
        return p;
    else
        return &p;
}
} // namespace typinfo_detail

// Declares the properties of class C, one call per property; each modifier (Default,
// Stored, StoredWhen) applies to the property declared last. Getters are member
// functions, data members or callables taking C; setters likewise, or nullptr for
// read-only.
template <class C>
class TPropertyTableBuilder {
public:
    TPropertyTableBuilder(std::string ClassName, const TPropertyTable* Parent)
        : FClassName(std::move(ClassName)), FParent(Parent)
    {
    }

    template <class G, class S = std::nullptr_t>
    TPropertyTableBuilder& Integer(std::string Name, G Get, S Set = nullptr)
    {
        using T = Value<G>;
        static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "Integer needs an integral type of at most 32 bits");
        TPropInfo& p = AddOrdinal<T>(std::move(Name), TPropKind::pkInteger, Get, Set);
        p.MinValue = std::numeric_limits<T>::min();
        p.MaxValue = std::numeric_limits<T>::max();
        return *this;
    }
    template <class G, class S = std::nullptr_t>
    TPropertyTableBuilder& Char(std::string Name, G Get, S Set = nullptr)
    {
        using T = Value<G>;
        static_assert(sizeof(T) == 1, "Char needs a one-byte type");
        TPropInfo& p = AddOrdinal<T>(std::move(Name), TPropKind::pkChar, Get, Set);
        p.MaxValue = 255;
        return *this;
    }
    template <class G, class S = std::nullptr_t>
    TPropertyTableBuilder& Boolean(std::string Name, G Get, S Set = nullptr)
    {
        return Enum(std::move(Name), Get, Set, {"False", "True"});
    }
    template <class G, class S>
    TPropertyTableBuilder& Enum(std::string Name, G Get, S Set, std::vector<std::string> Names)
    {
        TPropInfo& p = AddOrdinal<Value<G>>(std::move(Name), TPropKind::pkEnumeration, Get, Set);
        p.MaxValue = static_cast<int64_t>(Names.size()) - 1;
        p.ElementNames = std::move(Names);
        return *this;
    }
    // A TSet<E> or an integral bit mask; at most 32 elements.
    template <class G, class S>
    TPropertyTableBuilder& Set(std::string Name, G Get, S Set, std::vector<std::string> Names)
    {
        if (Names.empty() || Names.size() > 32)
            throw EPropertyError("A set property needs 1 to 32 elements");
        TPropInfo& p = AddOrdinal<Value<G>>(std::move(Name), TPropKind::pkSet, Get, Set);
        p.MaxValue = static_cast<int64_t>(Names.size()) - 1;
        p.ElementNames = std::move(Names);
        return *this;
    }
    template <class G, class S = std::nullptr_t>
    TPropertyTableBuilder& Float(std::string Name, G Get, S Set = nullptr, TFloatType FloatType = TFloatType::ftDouble)
    {
        using T = Value<G>;
        TPropInfo& p = Add(std::move(Name), TPropKind::pkFloat);
        p.FloatType = FloatType;
        p.FGetFloat = [Get](TPersistent& o) { return static_cast<double>(std::invoke(Get, Self(o))); };
        p.FSetFloat = Setter<double, T>(Set);
        return *this;
    }
    template <class G, class S = std::nullptr_t>
    TPropertyTableBuilder& String(std::string Name, G Get, S Set = nullptr)
    {
        TPropInfo& p = Add(std::move(Name), TPropKind::pkString);
        p.FGetStr = [Get](TPersistent& o) { return std::string(std::invoke(Get, Self(o))); };
        p.FSetStr = Setter<const std::string&, std::string>(Set);
        return *this;
    }
    template <class G, class S = std::nullptr_t>
    TPropertyTableBuilder& Int64(std::string Name, G Get, S Set = nullptr)
    {
        TPropInfo& p = AddOrdinal<Value<G>>(std::move(Name), TPropKind::pkInt64, Get, Set);
        p.MinValue = std::numeric_limits<int64_t>::min();
        p.MaxValue = std::numeric_limits<int64_t>::max();
        return *this;
    }
    template <class G, class S = std::nullptr_t>
    TPropertyTableBuilder& Variant(std::string Name, G Get, S Set = nullptr)
    {
        TPropInfo& p = Add(std::move(Name), TPropKind::pkVariant);
        p.FGetVariant = [Get](TPersistent& o) { return TVariant(std::invoke(Get, Self(o))); };
        p.FSetVariant = Setter<const TVariant&, TVariant>(Set);
        return *this;
    }
    // Object properties: the getter gives a pointer or a reference. Without a setter,
    // loading fills the existing object.
    template <class G, class S = std::nullptr_t>
    TPropertyTableBuilder& Strings(std::string Name, G Get, S Set = nullptr)
    {
        return AddObject<TStrings>(std::move(Name), TPropKind::pkStrings, Get, Set);
    }
    template <class G, class S = std::nullptr_t>
    TPropertyTableBuilder& Collection(std::string Name, G Get, S Set = nullptr)
    {
        return AddObject<TCollection>(std::move(Name), TPropKind::pkCollection, Get, Set);
    }
    template <class G, class S = std::nullptr_t>
    TPropertyTableBuilder& Object(std::string Name, G Get, S Set = nullptr)
    {
        return AddObject<TPersistent>(std::move(Name), TPropKind::pkObject, Get, Set);
    }
    template <class G, class S>
    TPropertyTableBuilder& Component(std::string Name, G Get, S Set)
    {
        return AddObject<TComponent>(std::move(Name), TPropKind::pkComponent, Get, Set);
    }

    template <class T>
    TPropertyTableBuilder& Default(T Value)
    {
        Last().Default = typinfo_detail::ToOrd(Value);
        return *this;
    }
    // The values a stored setting may take (an ordinal property); loaders skip a value outside.
    TPropertyTableBuilder& Range(int64_t Min, int64_t Max)
    {
        Last().MinValue = Min;
        Last().MaxValue = Max;
        return *this;
    }
    TPropertyTableBuilder& NoDefault()
    {
        Last().Default.reset();
        return *this;
    }
    TPropertyTableBuilder& Stored(bool Value)
    {
        Last().FStoredFlag = Value;
        Last().FStored = nullptr;
        return *this;
    }
    // Stored while Pred(object) holds; Pred is a const member function or a callable.
    template <class P>
    TPropertyTableBuilder& StoredWhen(P Pred)
    {
        Last().FStored = [Pred](TPersistent& o) { return static_cast<bool>(std::invoke(Pred, Self(o))); };
        return *this;
    }

    TPropertyTable Build() const { return TPropertyTable(FClassName, FParent, FProps); }

private:
    template <class G>
    using Value = std::remove_cvref_t<std::invoke_result_t<G, C&>>;

    static C& Self(TPersistent& o) { return static_cast<C&>(o); }

    TPropInfo& Last()
    {
        if (FProps.empty())
            throw EPropertyError("No property declared yet");
        return FProps.back();
    }
    TPropInfo& Add(std::string Name, TPropKind Kind)
    {
        TPropInfo p;
        p.Name = std::move(Name);
        p.Kind = Kind;
        FProps.push_back(std::move(p));
        return FProps.back();
    }

    // A setter taking Arg, calling S with a value of type T.
    template <class Arg, class T, class S>
    static std::function<void(TPersistent&, Arg)> Setter(S Set)
    {
        if constexpr (std::is_null_pointer_v<S>)
            return nullptr;
        else if constexpr (std::is_member_object_pointer_v<S>)
            return [Set](TPersistent& o, Arg v) { std::invoke(Set, Self(o)) = static_cast<T>(v); };
        else
            return [Set](TPersistent& o, Arg v) { std::invoke(Set, Self(o), static_cast<T>(v)); };
    }

    template <class T, class G, class S>
    TPropInfo& AddOrdinal(std::string Name, TPropKind Kind, G Get, S Set)
    {
        TPropInfo& p = Add(std::move(Name), Kind);
        p.FGetOrd = [Get](TPersistent& o) { return typinfo_detail::ToOrd<T>(std::invoke(Get, Self(o))); };
        if constexpr (!std::is_null_pointer_v<S>) {
            if constexpr (std::is_member_object_pointer_v<S>)
                p.FSetOrd = [Set](TPersistent& o, int64_t v) { std::invoke(Set, Self(o)) = typinfo_detail::FromOrd<T>(v); };
            else
                p.FSetOrd = [Set](TPersistent& o, int64_t v) { std::invoke(Set, Self(o), typinfo_detail::FromOrd<T>(v)); };
        }
        return p;
    }

    template <class Base, class G, class S>
    TPropertyTableBuilder& AddObject(std::string Name, TPropKind Kind, G Get, S Set)
    {
        TPropInfo& p = Add(std::move(Name), Kind);
        p.FGetObject = [Get](TPersistent& o) -> TPersistent* {
            Base* b = typinfo_detail::AsPointer(std::invoke(Get, Self(o)));
            return b;
        };
        if constexpr (!std::is_null_pointer_v<S>) {
            using T = std::remove_pointer_t<std::remove_cvref_t<decltype(typinfo_detail::AsPointer(std::invoke(Get, std::declval<C&>())))>>;
            if constexpr (std::is_member_object_pointer_v<S>)
                p.FSetObject = [Set](TPersistent& o, TPersistent* v) { std::invoke(Set, Self(o)) = dynamic_cast<T*>(v); };
            else
                p.FSetObject = [Set](TPersistent& o, TPersistent* v) { std::invoke(Set, Self(o), dynamic_cast<T*>(v)); };
        }
        return *this;
    }

    std::string FClassName;
    const TPropertyTable* FParent;
    std::vector<TPropInfo> FProps;
};

// The property of Obj named Name (ASCII case ignored), or nullptr.
const TPropInfo* GetPropInfo(const TPersistent& Obj, std::string_view Name);
// Copies every writable published property of Source into Dest (same table); nested
// objects, lists and collections are assigned in place.
void AssignProperties(TPersistent& Dest, const TPersistent& Source);

// ---- classes by name --------------------------------------------------------------
// Object text and collections create objects of a class named in the data.
using TPersistentFactory = std::function<std::unique_ptr<TPersistent>()>;
void RegisterClass(const std::string& ClassName, TPersistentFactory Factory);
template <class T>
void RegisterClass(const std::string& ClassName)
{
    RegisterClass(ClassName, [] { return std::unique_ptr<TPersistent>(std::make_unique<T>()); });
}
bool IsClassRegistered(std::string_view ClassName);
// A new object of the registered class, or nullptr when the name is unknown (ASCII case ignored).
std::unique_ptr<TPersistent> CreateObjectOfClass(std::string_view ClassName);

} // namespace pendrel
