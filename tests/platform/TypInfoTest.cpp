// Tests of published-property tables: declaration, order, inheritance, typed access, ranges and classes by name.
#include <gtest/gtest.h>

#include "platform/Collections.h"
#include "platform/TypInfo.h"

namespace pendrel {
namespace {

// The ordinals follow declaration order: kRed 0, kGreen 1, kBlue 2. The Kind property's name list
// uses the same order, so SetOrd(t, 2) stores kBlue, and 3 or -1 is out of range.
enum class TKind { kRed, kGreen, kBlue };
// With four elements, oA through oD take bit masks 1, 2, 4 and 8. A set ordinal of 9 is therefore
// oA plus oD, and 16 would need a fifth element.
enum class TOpt { oA, oB, oC, oD };
using TOpts = TSet<TOpt>;

// Root of the property-table chain used here. It publishes zeta, Alpha and Gamma on top of
// TPersistent's table, and the name zeta starts lowercase, so the ordering test checks that it
// sorts last.
class TBaseThing : public TPersistent {
public:
    std::string ClassName() const override { return "TBaseThing"; }
    const TPropertyTable* PropertyTable() const override
    {
        // The function-local static builds each class's table once, on first call, and takes the
        // parent's table so inherited entries merge in. Default(5) attaches to the entry just
        // before it (Gamma) and matches FGamma's initializer.
        static const TPropertyTable Table = TPropertyTable::Of<TBaseThing>("TBaseThing", TPersistent::PropertyTable())
                                                .Integer("zeta", &TBaseThing::FZeta, &TBaseThing::FZeta)
                                                .String("Alpha", &TBaseThing::Alpha, &TBaseThing::SetAlpha)
                                                .Integer("Gamma", &TBaseThing::FGamma, &TBaseThing::FGamma)
                                                .Default(5)
                                                .Build();
        return &Table;
    }
    const std::string& Alpha() const { return FAlpha; }
    void SetAlpha(const std::string& V) { FAlpha = V; }
    int FZeta = 0;
    int FGamma = 5;
    std::string FAlpha;
};

// Collection item with one published string. It is made by TCollection factories and created by
// name in the registration test.
class TPart : public TCollectionItem {
public:
    std::string ClassName() const override { return "TPart"; }
    const TPropertyTable* PropertyTable() const override
    {
        static const TPropertyTable Table = TPropertyTable::Of<TPart>("TPart", TCollectionItem::PropertyTable())
                                                .String("Caption", &TPart::FCaption, &TPart::FCaption)
                                                .Build();
        return &Table;
    }
    std::string FCaption;
};

// Publishes one property of each kind the tests read and write. Gamma is declared again without a
// default, so this entry replaces the inherited one. ReadOnly gets only a getter, so it is not
// writable.
class TThing : public TBaseThing {
public:
    std::string ClassName() const override { return "TThing"; }
    const TPropertyTable* PropertyTable() const override
    {
        // Default(TKind::kGreen) matches FKind's initializer, so a fresh object reports Kind at
        // its default. StoredWhen applies to the preceding Inner entry, which makes Inner's stored
        // flag follow InnerStored.
        static const TPropertyTable Table =
            TPropertyTable::Of<TThing>("TThing", TBaseThing::PropertyTable())
                .Integer("Beta", &TThing::Beta, &TThing::SetBeta)
                .Boolean("Flag", &TThing::FFlag, &TThing::FFlag)
                .Enum("Kind", &TThing::FKind, &TThing::FKind, {"kRed", "kGreen", "kBlue"})
                .Default(TKind::kGreen)
                .Set("Opts", &TThing::FOpts, &TThing::FOpts, {"oA", "oB", "oC", "oD"})
                .Float("Ratio", &TThing::FRatio, &TThing::FRatio)
                .Float("Small", &TThing::FSmall, &TThing::FSmall, TFloatType::ftSingle)
                .Char("Letter", &TThing::FLetter, &TThing::FLetter)
                .Int64("Big", &TThing::FBig, &TThing::FBig)
                .Variant("Any", &TThing::FAny, &TThing::FAny)
                .Strings("Lines", &TThing::Lines)
                .Collection("Parts", [](TThing& t) { return &t.FParts; })
                .Object("Inner", [](TThing& t) { return &t.FInner; })
                .StoredWhen(&TThing::InnerStored)
                .Integer("Gamma", &TThing::FGamma, &TThing::FGamma)  // no default here
                .Integer("ReadOnly", &TThing::Beta)
                .Build();
        return &Table;
    }
    int Beta() const { return FBeta; }
    void SetBeta(int V) { FBeta = V; }
    TStringList* Lines() { return &FLines; }
    // Stored predicate for Inner: it is false on a fresh object until FFlag is set.
    bool InnerStored() const { return FFlag; }

    int FBeta = 0;
    bool FFlag = false;
    TKind FKind = TKind::kGreen;
    TOpts FOpts;
    double FRatio = 0;
    float FSmall = 0;
    char FLetter = 'a';
    int64_t FBig = 0;
    TVariant FAny;
    TStringList FLines;
    // The factory makes Add() create TPart items, which is why the tests can static_cast the
    // returned items to TPart.
    TCollection FParts{TCollection::FactoryOf<TPart>()};
    TBaseThing FInner;
};

// Collects entry names in the table's iteration order, inherited entries included, so tests can
// compare the whole ordering at once.
std::vector<std::string> Names(const TPropertyTable& T)
{
    std::vector<std::string> n;
    for (const auto& p : T)
        n.push_back(p.Name);
    return n;
}

// Expects 16 names: the 14 TThing declares plus inherited Alpha and zeta. Gamma appears once
// because the redeclaration replaces the inherited entry. Case is ignored when sorting, so "zeta"
// follows "Small". InheritsFrom also matches class names without case.
TEST(TypInfoTable, ListsInheritedPropertiesInCaseInsensitiveNameOrder)
{
    TThing t;
    EXPECT_EQ(Names(*t.PropertyTable()),
              (std::vector<std::string>{"Alpha", "Any", "Beta", "Big", "Flag", "Gamma", "Inner", "Kind", "Letter", "Lines",
                                        "Opts", "Parts", "Ratio", "ReadOnly", "Small", "zeta"}));
    EXPECT_EQ(Names(*t.FInner.PropertyTable()), (std::vector<std::string>{"Alpha", "Gamma", "zeta"}));
    EXPECT_TRUE(t.PropertyTable()->InheritsFrom("tbasething"));
    EXPECT_FALSE(t.FInner.PropertyTable()->InheritsFrom("TThing"));
}

// Lookup ignores case ("ZETA" finds zeta), and an unknown name gives nullptr. Gamma has a default
// only on TBaseThing, because TThing's own entry replaced it.
TEST(TypInfoTable, FindsWithoutCaseAndRedeclarationReplacesInherited)
{
    TThing t;
    ASSERT_NE(GetPropInfo(t, "ZETA"), nullptr);
    EXPECT_EQ(GetPropInfo(t, "nope"), nullptr);
    EXPECT_TRUE(GetPropInfo(t.FInner, "Gamma")->Default.has_value());
    EXPECT_FALSE(GetPropInfo(t, "Gamma")->Default.has_value());
}

// SetOrd stores raw ordinals: 2 into Kind yields kBlue, and 9 into Opts yields oA and oD (1 + 8).
// 0xE9 fits in the char's byte, and both the field and GetOrd give back 233.
TEST(TypInfoAccess, GetsAndSetsEveryKind)
{
    TThing t;
    const TPropertyTable& T = *t.PropertyTable();
    T.Find("Beta")->SetOrd(t, -7);
    T.Find("zeta")->SetOrd(t, 3);
    T.Find("Flag")->SetOrd(t, 1);
    T.Find("Kind")->SetOrd(t, 2);
    T.Find("Opts")->SetOrd(t, 9);
    T.Find("Ratio")->SetFloat(t, 2.5);
    T.Find("Letter")->SetOrd(t, 0xE9);
    T.Find("Big")->SetInt64(t, int64_t{1} << 40);
    T.Find("Any")->SetVariant(t, TVariant("x"));
    T.Find("Alpha")->SetStr(t, "al");
    EXPECT_EQ(t.FBeta, -7);
    EXPECT_EQ(t.FZeta, 3);
    EXPECT_TRUE(t.FFlag);
    EXPECT_EQ(t.FKind, TKind::kBlue);
    EXPECT_EQ(t.FOpts, (TOpts{TOpt::oA, TOpt::oD}));
    EXPECT_EQ(t.FRatio, 2.5);
    EXPECT_EQ(static_cast<unsigned char>(t.FLetter), 0xE9);
    EXPECT_EQ(T.Find("Letter")->GetOrd(t), 0xE9);  // a char reads as its unsigned byte
    EXPECT_EQ(t.FBig, int64_t{1} << 40);
    EXPECT_EQ(t.FAny.AsString(), "x");
    EXPECT_EQ(t.FAlpha, "al");
    EXPECT_EQ(T.Find("Lines")->GetObject(t), &t.FLines);
    EXPECT_EQ(T.Find("Parts")->Kind, TPropKind::pkCollection);
}

// Kind accepts 0..2, Opts 0..15 (four bits) and Letter 0..255. FKind is still kGreen at the end,
// so a refused write leaves the field unchanged.
TEST(TypInfoAccess, RefusesOrdinalsOutOfRangeAndWritesToReadOnly)
{
    TThing t;
    const TPropertyTable& T = *t.PropertyTable();
    EXPECT_THROW(T.Find("Kind")->SetOrd(t, 3), ERangeError);
    EXPECT_THROW(T.Find("Kind")->SetOrd(t, -1), ERangeError);
    EXPECT_THROW(T.Find("Opts")->SetOrd(t, 16), ERangeError);  // no fifth element
    EXPECT_THROW(T.Find("Letter")->SetOrd(t, 256), ERangeError);
    EXPECT_THROW(T.Find("ReadOnly")->SetOrd(t, 1), EPropertyError);
    EXPECT_FALSE(T.Find("ReadOnly")->Writable());
    EXPECT_EQ(t.FKind, TKind::kGreen);
}

// IsStored calls the StoredWhen predicate on the object, so Inner's flag changes with FFlag.
// IsDefaultValue compares the current value with the declared Default of kGreen.
TEST(TypInfoAccess, StoredFlagsPredicatesAndDefaults)
{
    TThing t;
    const TPropInfo* inner = GetPropInfo(t, "Inner");
    EXPECT_FALSE(inner->IsStored(t));
    t.FFlag = true;
    EXPECT_TRUE(inner->IsStored(t));
    const TPropInfo* kind = GetPropInfo(t, "Kind");
    EXPECT_TRUE(kind->IsDefaultValue(t));
    t.FKind = TKind::kRed;
    EXPECT_FALSE(kind->IsDefaultValue(t));
}

// EnumName gives an empty string past the last name, and EnumValue ignores case and returns -1 for
// an unknown name. SetToString lists the members in bit order. "[oA, oC] oX" parses to 5 = oA(1) +
// oC(4), with oX adding nothing. A Boolean names ordinal 1 "True".
TEST(TypInfoNames, EnumerationAndSetNames)
{
    TThing t;
    const TPropInfo* kind = GetPropInfo(t, "Kind");
    EXPECT_EQ(kind->EnumName(1), "kGreen");
    EXPECT_EQ(kind->EnumName(3), "");
    EXPECT_EQ(kind->EnumValue("KBLUE"), 2);
    EXPECT_EQ(kind->EnumValue("kPink"), -1);
    const TPropInfo* opts = GetPropInfo(t, "Opts");
    EXPECT_EQ(opts->SetToString(9), "[oA,oD]");
    EXPECT_EQ(opts->SetToString(0), "[]");
    EXPECT_EQ(opts->StringToSet("[oA, oC] oX"), 5);
    const TPropInfo* flag = GetPropInfo(t, "Flag");
    EXPECT_EQ(flag->EnumName(1), "True");
}

// Registered classes are looked up without case. An unknown name returns nullptr rather than
// throwing.
TEST(TypInfoClasses, CreatesRegisteredClassesByName)
{
    RegisterClass<TPart>("TPart");
    EXPECT_TRUE(IsClassRegistered("tpart"));
    auto obj = CreateObjectOfClass("TPART");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->ClassName(), "TPart");
    EXPECT_EQ(CreateObjectOfClass("TNoSuchClass"), nullptr);
}

// Assign drops b's existing item and copies a's two items property by property. Each copy reports
// b as its owner and its new index, and indexing past Count throws EListError.
TEST(TypInfoClasses, CollectionAssignCopiesItemsByTheirProperties)
{
    TCollection a(TCollection::FactoryOf<TPart>()), b(TCollection::FactoryOf<TPart>());
    static_cast<TPart*>(a.Add())->FCaption = "one";
    static_cast<TPart*>(a.Add())->FCaption = "two";
    b.Add();
    b.Assign(&a);
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.ItemsAs<TPart>(1)->FCaption, "two");
    EXPECT_EQ(b.Items(1)->Collection(), &b);
    EXPECT_EQ(b.Items(1)->Index(), 1);
    EXPECT_THROW(b.Items(2), EListError);
}

// The swap moves the item lists and resets each item's owner to its new collection. A collection
// whose factory makes a different item class (TCollectionItem rather than TPart) is refused with
// EConvertError.
TEST(TypInfoClasses, ExchangeItemsKeepsOwnersRight)
{
    TCollection a(TCollection::FactoryOf<TPart>()), b(TCollection::FactoryOf<TPart>());
    a.Add();
    b.Add();
    b.Add();
    a.ExchangeItems(b);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(a.Items(1)->Collection(), &a);
    EXPECT_EQ(b.Items(0)->Collection(), &b);
    TCollection other(TCollection::FactoryOf<TCollectionItem>());
    EXPECT_THROW(a.ExchangeItems(other), EConvertError);
}

// Copies through the published properties: plain values, the Lines string list, the nested Inner
// object's own properties (FZeta) and the items of the Parts collection.
TEST(TypInfoClasses, AssignPropertiesCopiesNestedObjects)
{
    TThing a, b;
    a.FBeta = 4;
    a.FAlpha = "x";
    a.FLines.Add("l1");
    a.FInner.FZeta = 9;
    static_cast<TPart*>(a.FParts.Add())->FCaption = "p";
    AssignProperties(b, a);
    EXPECT_EQ(b.FBeta, 4);
    EXPECT_EQ(b.FAlpha, "x");
    EXPECT_EQ(b.FLines.Count(), 1);
    EXPECT_EQ(b.FInner.FZeta, 9);
    ASSERT_EQ(b.FParts.Count(), 1);
    EXPECT_EQ(b.FParts.ItemsAs<TPart>(0)->FCaption, "p");
}

// The String-to-Int64 failure carries both kind names in its message, and 1e300 cannot fit an
// Int64. Equality compares kind as well as value, so an int 1 and an int64 1 differ, while a const
// char* and a std::string with the same text compare equal.
TEST(TypInfoVariant, ConvertsBetweenKinds)
{
    EXPECT_TRUE(TVariant().IsEmpty());
    EXPECT_TRUE(TVariant::Null().IsNull());
    EXPECT_EQ(TVariant(true).AsString(), "True");
    EXPECT_EQ(TVariant(true).AsInt64(), 1);
    EXPECT_EQ(TVariant("12").AsInt64(), 12);
    EXPECT_EQ(TVariant(2.5).AsString(), "2.5");
    EXPECT_EQ(TVariant(7).AsDouble(), 7.0);
    EXPECT_TRUE(TVariant("TRUE").AsBoolean());
    EXPECT_EQ(TVariant::Null().AsString(), "");
    try {
        TVariant("abc").AsInt64();
        ADD_FAILURE() << "no error";
    } catch (const EVariantError& e) {
        EXPECT_EQ(e.Message(), "Could not convert variant of type (String) into type (Int64)");
    }
    EXPECT_THROW(TVariant(1e300).AsInt64(), EVariantError);
    EXPECT_FALSE(TVariant(1) == TVariant(int64_t{1}));  // kinds differ
    EXPECT_TRUE(TVariant("a") == TVariant(std::string("a")));
}

} // namespace
} // namespace pendrel
