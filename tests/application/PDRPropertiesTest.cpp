// Stored properties: every property kind to text values and back, lists, collections, references and stored items.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "application/storage/PDRApplicationUtils.h"
#include "application/storage/PDRProperties.h"
#include "platform/Collections.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "platform/Types.h"

namespace pendrel {
namespace {

// Values in declaration order; the property table maps them to the element names in the same
// order.
enum class TTestMode { tmOff, tmOn, tmAuto };

// A persistent object, stored as part of its owner's property, whose own properties are saved
// under the owner's prefix.
class TTestNested : public TPersistent {
public:
    std::string ClassName() const override { return "TTestNested"; }
    const TPropertyTable* PropertyTable() const override
    {
        static const TPropertyTable Table = TPropertyTable::Of<TTestNested>("TTestNested")
            .Integer("Width", &TTestNested::Width, &TTestNested::Width)
            .Strings("Notes", [](TTestNested& n) { return &n.Notes; })
            .Build();
        return &Table;
    }
    int Width = 0;
    TStringList Notes;
};

// The item class of TTestThing's collection; each item's Caption and Size are stored under its
// index.
class TTestItem : public TCollectionItem {
public:
    std::string ClassName() const override { return "TTestItem"; }
    const TPropertyTable* PropertyTable() const override
    {
        static const TPropertyTable Table = TPropertyTable::Of<TTestItem>("TTestItem")
            .String("Caption", &TTestItem::Caption, &TTestItem::Caption)
            .Integer("Size", &TTestItem::Size, &TTestItem::Size)
            .Build();
        return &Table;
    }
    std::string Caption;
    int Size = 0;
};

// A component with a property of every kind the storage handles.
class TTestThing : public TComponent {
public:
    // The collection creates TTestItem objects and is given the component as its owner.
    explicit TTestThing(TComponent* Owner = nullptr) : TComponent(Owner), Items(TCollection::FactoryOf<TTestItem>(), this) {}
    std::string ClassName() const override { return "TTestThing"; }
    const TPropertyTable* PropertyTable() const override
    {
        using T = TTestThing;
        // One property of each kind the storage handles. The Enum and Set name lists follow the
        // order of the values. The ftSingle and ftComp float types limit which stored numbers a
        // load accepts for Scale and Money.
        static const TPropertyTable Table = TPropertyTable::Of<T>("TTestThing")
            .Integer("Count", &T::Count, &T::Count)
            .Integer("Tiny", &T::Tiny, &T::Tiny)
            .Char("Letter", &T::Letter, &T::Letter)
            .Enum("Mode", &T::Mode, &T::Mode, {"tmOff", "tmOn", "tmAuto"})
            .Boolean("WordWrap", &T::WordWrap, &T::WordWrap)
            .Set("Styles", &T::Styles, &T::Styles, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})
            .Float("Ratio", &T::Ratio, &T::Ratio)
            .Float("Scale", &T::Scale, &T::Scale, TFloatType::ftSingle)
            .Float("Money", &T::Money, &T::Money, TFloatType::ftComp)
            .String("Text", &T::Text, &T::Text)
            .Int64("Big", &T::Big, &T::Big)
            .Variant("Data", &T::Data, &T::Data)
            .Strings("Lines", [](T& t) { return &t.Lines; })
            .Collection("Items", [](T& t) { return &t.Items; })
            .Object("Nested", [](T& t) { return &t.Nested; })
            .Component("Link", &T::Link, &T::Link)
            .Build();
        return &Table;
    }
    int Count = 0;
    int8_t Tiny = 0;
    char Letter = 'a';
    TTestMode Mode = TTestMode::tmOff;
    bool WordWrap = false;
    TFontStyles Styles;
    double Ratio = 0;
    float Scale = 1;
    int64_t Money = 0;
    std::string Text;
    int64_t Big = 0;
    // Data is a variant; an empty one is not written at all when saved.
    TVariant Data;
    TStringList Lines;
    TCollection Items;
    // Nested is a plain member, not an owned component, and is reached through the Object
    // property.
    TTestNested Nested;
    TComponent* Link = nullptr;
};

// Sections of key=value texts, as a settings file holds them.
struct TMemorySettings {
    // Section name to key to value. Missing sections and keys are what a never-saved value looks
    // like.
    std::map<std::string, std::map<std::string, std::string>> Sections;
    // The names of erased sections, in order, so tests can see that an erase happened even when
    // the section was already gone.
    std::vector<std::string> Erased;

    // Connects the four storage callbacks to the map. A read returns the default when either the
    // section or the key is missing, a write creates the section on demand, and the value count is
    // 0 for a section that does not exist.
    void Bind(TPropsStorage& S)
    {
        S.OnReadString = [this](const std::string& Sec, const std::string& Key, const std::string& Def) {
            auto s = Sections.find(Sec);
            if (s == Sections.end())
                return Def;
            auto v = s->second.find(Key);
            return v == s->second.end() ? Def : v->second;
        };
        S.OnWriteString = [this](const std::string& Sec, const std::string& Key, const std::string& Value) {
            Sections[Sec][Key] = Value;
        };
        S.OnEraseSection = [this](const std::string& Sec) {
            Erased.push_back(Sec);
            Sections.erase(Sec);
        };
        S.OnValueCount = [this](const std::string& Sec) {
            auto s = Sections.find(Sec);
            return s == Sections.end() ? 0 : static_cast<int>(s->second.size());
        };
    }
    bool Has(const std::string& Sec, const std::string& Key) const
    {
        auto s = Sections.find(Sec);
        return s != Sections.end() && s->second.count(Key) > 0;
    }
    // Like Has, but returns "<missing>" for an absent value so an empty stored text can still be
    // told apart.
    std::string Get(const std::string& Sec, const std::string& Key) const
    {
        auto s = Sections.find(Sec);
        if (s == Sections.end() || !s->second.count(Key))
            return "<missing>";
        return s->second.at(Key);
    }
};

class StoredProps : public ::testing::Test {
protected:
    // The form is a plain component named "Main" that owns two TTestThing components, which stored
    // lines reach by name. Everything is stored under the section "Main".
    StoredProps()
    {
        Form = std::make_unique<TComponent>();
        Form->SetName("Main");
        Thing = Form->Own(std::make_unique<TTestThing>(Form.get()));
        Thing->SetName("EditorSettings");
        Other = Form->Own(std::make_unique<TTestThing>(Form.get()));
        Other->SetName("PDStringHolder");
        Store.Bind(Props);
        Props.Section = "Main";
    }

    // Builds a string list of "Component.Property" lines and saves them all against the form.
    void Save(const std::vector<std::string>& Lines)
    {
        TStringList list;
        for (const auto& l : Lines)
            list.Add(l);
        Props.SaveComponentProps(Form.get(), list);
    }
    // Loads the same kind of lines back into the form's components.
    void Load(const std::vector<std::string>& Lines)
    {
        TStringList list;
        for (const auto& l : Lines)
            list.Add(l);
        Props.LoadComponentProps(Form.get(), list);
    }

    // Declared first, so the US English locale is in force before the other members exist and
    // until after they are gone.
    TLocaleScope FLocale{TLocaleSettings::EnglishUS()};
    std::unique_ptr<TComponent> Form;
    TTestThing* Thing = nullptr;
    TTestThing* Other = nullptr;
    TMemorySettings Store;
    TPropsStorage Props;
};

// A Boolean is stored by its element name, "False" or "True", under the key "Component_Property",
// and loading the text sets the property again.
TEST_F(StoredProps, BooleanIsWrittenByElementNameUnderComponentUnderscoreProperty)
{
    Save({"EditorSettings.WordWrap"});
    EXPECT_EQ(Store.Get("Main", "EditorSettings_WordWrap"), "False");
    Thing->WordWrap = true;
    Save({"EditorSettings.WordWrap"});
    EXPECT_EQ(Store.Get("Main", "EditorSettings_WordWrap"), "True");
    Thing->WordWrap = false;
    Load({"EditorSettings.WordWrap"});
    EXPECT_TRUE(Thing->WordWrap);
}

// What each stored text does to a property (the value before the load is the default).
struct TLoadCase {
    // The property name, which forms both the stored line and the key.
    const char* Prop;
    const char* Stored;  // nullptr: the value is missing
    const char* Expect;  // the property's text after the load, as it would be saved
};

class StoredPropsLoad : public StoredProps, public ::testing::WithParamInterface<TLoadCase> {};

// Every property is first set away from its default, so a kept value can be told from a reset one.
// The stored text is put in unless it is null, then loaded, and the property is saved again to see
// its value as text.
TEST_P(StoredPropsLoad, ConvertsOrKeepsTheProperty)
{
    const TLoadCase& c = GetParam();
    Thing->Count = 7;
    Thing->Tiny = 5;
    Thing->Letter = 'q';
    Thing->Mode = TTestMode::tmOn;
    Thing->Styles = {fsUnderline};
    Thing->Ratio = 2.5;
    Thing->Text = "before";
    Thing->Big = 9;
    Thing->Data = TVariant(3);
    const std::string key = std::string("EditorSettings_") + c.Prop;
    if (c.Stored)
        Store.Sections["Main"][key] = c.Stored;
    Load({std::string("EditorSettings.") + c.Prop});
    // Clearing the store means Get can only see what the following Save writes, not the seeded
    // text.
    Store.Sections.clear();
    Save({std::string("EditorSettings.") + c.Prop});
    EXPECT_EQ(Store.Get("Main", key), c.Expect) << c.Prop << " <- " << (c.Stored ? c.Stored : "(missing)");
}

// A Count that is not a number becomes 0, while a float that does not parse keeps its value. A
// Tiny of 300 is beyond the int8_t range and keeps its 5. Text is trimmed of blanks at both ends.
// A Letter takes the first character of the stored text, and an empty text keeps it. A set keeps
// the known elements and drops unknown ones.
INSTANTIATE_TEST_SUITE_P(Kinds, StoredPropsLoad, ::testing::Values(
    TLoadCase{"Count", "42", "42"},
    TLoadCase{"Count", " 42 ", "42"},
    TLoadCase{"Count", "abc", "0"},          // not a number sets 0
    TLoadCase{"Count", nullptr, "7"},        // missing keeps the value
    TLoadCase{"Tiny", "300", "5"},           // out of the property's range: kept
    TLoadCase{"Letter", "xyz", "x"},
    TLoadCase{"Letter", "", "q"},            // a character from nothing: kept
    TLoadCase{"Mode", "TMAUTO", "tmAuto"},   // element names without ASCII case
    TLoadCase{"Mode", "tmNowhere", "tmOn"},  // unknown element: unchanged
    TLoadCase{"Styles", "[fsBold, fsItalic]", "[fsBold,fsItalic]"},
    TLoadCase{"Styles", "[fsBold,fsWhatever]", "[fsBold]"},
    TLoadCase{"Styles", "[]", "[]"},
    TLoadCase{"Ratio", "0.25", "0.25"},
    TLoadCase{"Ratio", "1E300", "1E300"},
    TLoadCase{"Ratio", "one", "2.5"},        // does not parse: kept
    TLoadCase{"Text", "  padded  ", "padded"},
    TLoadCase{"Text", "", ""},
    TLoadCase{"Big", "-9000000000", "-9000000000"},
    TLoadCase{"Big", "lots", "0"},
    TLoadCase{"Data", "hello", "hello"}));

// 1E300 is beyond the range of a single and of a comp, so both properties keep their values rather
// than becoming infinite or wrapping.
TEST_F(StoredProps, ValuesOutsideAFloatPropertysTypeAreKept)
{
    Thing->Scale = 1.5f;
    Thing->Money = 12;
    Store.Sections["Main"]["EditorSettings_Scale"] = "1E300";
    Store.Sections["Main"]["EditorSettings_Money"] = "1E300";
    Load({"EditorSettings.Scale", "EditorSettings.Money"});
    EXPECT_FLOAT_EQ(Thing->Scale, 1.5f);
    EXPECT_EQ(Thing->Money, 12);
}

// Saving writes a decimal point even under a locale whose decimal separator is a comma. A single
// is written with seven significant digits, so 0.1f gives "0.1" and not a longer double expansion.
// Loading reads the point form back under either locale.
TEST_F(StoredProps, FloatsUseAPointInEveryLocale)
{
    TLocaleSettings comma = TLocaleSettings::EnglishUS();
    comma.DecimalSeparator = ',';
    comma.ThousandSeparator = '.';
    Thing->Ratio = 1.25;
    Thing->Scale = 0.1f;
    {
        TLocaleScope scope(comma);
        Save({"EditorSettings.Ratio", "EditorSettings.Scale"});
    }
    EXPECT_EQ(Store.Get("Main", "EditorSettings_Ratio"), "1.25");
    EXPECT_EQ(Store.Get("Main", "EditorSettings_Scale"), "0.1");  // seven digits for a single
    for (bool useComma : {false, true}) {
        Thing->Ratio = 0;
        TLocaleScope scope(useComma ? comma : TLocaleSettings::EnglishUS());
        Load({"EditorSettings.Ratio"});
        EXPECT_DOUBLE_EQ(Thing->Ratio, 1.25) << (useComma ? "comma locale" : "point locale");
    }
}

// An empty string is still written as an empty value, but an empty variant writes no key at all.
TEST_F(StoredProps, EmptyTextsAreWrittenOnlyForStrings)
{
    Thing->Text = "";
    Save({"EditorSettings.Text", "EditorSettings.Data"});
    EXPECT_TRUE(Store.Has("Main", "EditorSettings_Text"));
    EXPECT_FALSE(Store.Has("Main", "EditorSettings_Data"));  // an empty variant
}

// A string list is saved in its own section, the parent section and the key joined by a dot, with
// Count and zero-based Item keys. Lines keep their blanks, unlike string properties, and no key is
// written in the parent section. Loading replaces the list's lines with the stored ones.
TEST_F(StoredProps, StringListGetsASectionOfItsOwn)
{
    Thing->Lines.Add("first");
    Thing->Lines.Add("  second  ");
    Save({"EditorSettings.Lines"});
    const std::string sec = "Main.EditorSettings_Lines";
    EXPECT_EQ(Store.Get(sec, "Count"), "2");
    EXPECT_EQ(Store.Get(sec, "Item0"), "first");
    EXPECT_EQ(Store.Get(sec, "Item1"), "  second  ");  // lines as they are
    EXPECT_FALSE(Store.Has("Main", "EditorSettings_Lines"));
    Thing->Lines.Clear();
    Thing->Lines.Add("other");
    Load({"EditorSettings.Lines"});
    ASSERT_EQ(Thing->Lines.Count(), 2);
    EXPECT_EQ(Thing->Lines[1], "  second  ");
}

// Saving an empty list only erases its section, removing the stale Count of 5. Loading with the
// section gone leaves the list's existing lines alone.
TEST_F(StoredProps, EmptyStringListOnlyErasesAndLoadingKeepsTheLines)
{
    Store.Sections["Main.EditorSettings_Lines"]["Count"] = "5";
    Save({"EditorSettings.Lines"});
    EXPECT_EQ(Store.Sections.count("Main.EditorSettings_Lines"), 0u);
    ASSERT_EQ(Store.Erased.size(), 1u);
    EXPECT_EQ(Store.Erased[0], "Main.EditorSettings_Lines");
    Thing->Lines.Add("design");
    Load({"EditorSettings.Lines"});
    ASSERT_EQ(Thing->Lines.Count(), 1);
    EXPECT_EQ(Thing->Lines[0], "design");
}

// Each section holds three values, Count among them. A Count of 3 or more, a negative one or one
// that is not a number leaves the list unchanged. The later section also holds three values, so a
// Count of 2 loads: Item0 is missing and reads as an empty line, and the unrelated "Other" key is
// ignored.
TEST_F(StoredProps, ListCountAboveTheValuesPresentLeavesTheList)
{
    Thing->Lines.Add("design");
    auto& sec = Store.Sections["Main.EditorSettings_Lines"];
    for (const char* count : {"2147483647", "3", "-4", "x"}) {
        sec = {{"Count", count}, {"Item0", "a"}, {"Item1", "b"}};
        Load({"EditorSettings.Lines"});
        ASSERT_EQ(Thing->Lines.Count(), 1) << count;
        EXPECT_EQ(Thing->Lines[0], "design");
    }
    // Within the values present, a missing line reads as empty.
    sec = {{"Count", "2"}, {"Item1", "b"}, {"Other", "z"}};
    Load({"EditorSettings.Lines"});
    ASSERT_EQ(Thing->Lines.Count(), 2);
    EXPECT_EQ(Thing->Lines[0], "");
    EXPECT_EQ(Thing->Lines[1], "b");
}

// The item count goes in the parent section as "PDStringHolder_Items.Count". The items' properties
// go in the section "Main.PDStringHolder_Items" as "Item<index>_<property>".
TEST_F(StoredProps, CollectionItemsUseIndexedPrefixes)
{
    for (int i = 0; i < 3; ++i) {
        auto* item = static_cast<TTestItem*>(Other->Items.Add());
        item->Caption = "c" + std::to_string(i);
        item->Size = i * 10;
    }
    Save({"PDStringHolder.Items"});
    EXPECT_EQ(Store.Get("Main", "PDStringHolder_Items.Count"), "3");
    EXPECT_EQ(Store.Get("Main.PDStringHolder_Items", "Item2_Caption"), "c2");
    EXPECT_EQ(Store.Get("Main.PDStringHolder_Items", "Item1_Size"), "10");
}

// When the stored count equals the collection's count, the same item objects are kept and only
// their values are loaded. Size returns to 0 because 0 was saved.
TEST_F(StoredProps, CollectionOfEqualCountKeepsItemsAndOtherCountRebuilds)
{
    for (int i = 0; i < 3; ++i) {
        auto* item = static_cast<TTestItem*>(Other->Items.Add());
        item->Caption = "stored" + std::to_string(i);
    }
    Save({"PDStringHolder.Items"});
    // Three items stored into three: the same objects, new values.
    std::vector<TCollectionItem*> before;
    for (int i = 0; i < 3; ++i) {
        before.push_back(Other->Items.Items(i));
        static_cast<TTestItem*>(Other->Items.Items(i))->Caption = "changed";
        static_cast<TTestItem*>(Other->Items.Items(i))->Size = 77;
    }
    Load({"PDStringHolder.Items"});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Other->Items.Items(i), before[static_cast<size_t>(i)]);
        EXPECT_EQ(Other->Items.ItemsAs<TTestItem>(i)->Caption, "stored" + std::to_string(i));
        EXPECT_EQ(Other->Items.ItemsAs<TTestItem>(i)->Size, 0);
    }
    // Into two: cleared and three new ones.
    Other->Items.Delete(2);
    Other->Items.ItemsAs<TTestItem>(0)->Size = 5;
    Load({"PDStringHolder.Items"});
    ASSERT_EQ(Other->Items.Count(), 3);
    EXPECT_EQ(Other->Items.ItemsAs<TTestItem>(2)->Caption, "stored2");
    EXPECT_EQ(Other->Items.ItemsAs<TTestItem>(0)->Size, 0);
}

// For a huge, negative or non-numeric count, the collection keeps its one item: no items are made
// and none are removed.
TEST_F(StoredProps, HostileCollectionCountAllocatesNothing)
{
    Other->Items.Add();
    for (const char* count : {"2147483647", "-1", "many"}) {
        Store.Sections["Main"]["PDStringHolder_Items.Count"] = count;
        Store.Sections["Main.PDStringHolder_Items"] = {{"Item0_Caption", "x"}};
        Load({"PDStringHolder.Items"});
        EXPECT_EQ(Other->Items.Count(), 1) << count;
    }
}

// A nested object adds its property names right after the owner's prefix, with no separator:
// "EditorSettings_Nested" plus "Width". Its string list gets the section
// "Main.EditorSettings_NestedNotes".
TEST_F(StoredProps, NestedObjectExtendsThePrefixWithoutSeparator)
{
    Thing->Nested.Width = 12;
    Thing->Nested.Notes.Add("n");
    Save({"EditorSettings.Nested"});
    EXPECT_EQ(Store.Get("Main", "EditorSettings_NestedWidth"), "12");
    EXPECT_EQ(Store.Get("Main.EditorSettings_NestedNotes", "Item0"), "n");
    Thing->Nested.Width = 0;
    Thing->Nested.Notes.Clear();
    Load({"EditorSettings.Nested"});
    EXPECT_EQ(Thing->Nested.Width, 12);
    EXPECT_EQ(Thing->Nested.Notes.Count(), 1);
}

// A null reference is stored as "(null)", a component of the same form by its bare name, and a
// component of another form as "FormName.ComponentName". The window's object name "FormDB" is the
// name the second form is saved and found by.
TEST_F(StoredProps, ComponentReferencesByNameAndForm)
{
    Save({"EditorSettings.Link"});
    EXPECT_EQ(Store.Get("Main", "EditorSettings_Link"), "(null)");
    Thing->Link = Other;
    Save({"EditorSettings.Link"});
    EXPECT_EQ(Store.Get("Main", "EditorSettings_Link"), "PDStringHolder");

    // A component of another form is stored and found through that form's name.
    QWidget window;
    window.setObjectName("FormDB");
    TFormRoot db(&window);
    auto* remote = db.Own(std::make_unique<TTestThing>(&db));
    remote->SetName("Grid");
    Thing->Link = remote;
    Save({"EditorSettings.Link"});
    EXPECT_EQ(Store.Get("Main", "EditorSettings_Link"), "FormDB.Grid");

    struct TRefCase {
        const char* Stored;
        TComponent* Before;
        TComponent* Expect;
    };
    // A form that cannot be found leaves the reference unchanged, while a known form lacking the
    // component sets it to null. An empty form part means this form, and an empty text leaves the
    // reference as it was.
    const TRefCase cases[] = {
        {"PDStringHolder", nullptr, Other},
        {"formdb . grid", nullptr, remote},  // form names without ASCII case, blanks trimmed
        {"(NULL)", Other, nullptr},
        {"NoSuchForm.Grid", Other, Other},   // the form is not there: unchanged
        {"FormDB.Missing", Other, nullptr},  // the form has no such component
        {".EditorSettings", Other, Thing},   // nothing before the dot: this form
        {"", Other, Other},                  // nothing: unchanged
    };
    for (const auto& c : cases) {
        Thing->Link = c.Before;
        Store.Sections["Main"]["EditorSettings_Link"] = c.Stored;
        Load({"EditorSettings.Link"});
        EXPECT_EQ(Thing->Link, c.Expect) << c.Stored;
    }
    // Cleared so Thing, which outlives this function, does not keep a pointer into the local form
    // db.
    Thing->Link = nullptr;
}

// Lines without a dot, with an empty component or property part, with an unknown component or with
// an unknown property write nothing. The last line still works because blanks are trimmed and the
// property name is matched without case, so exactly one key is written.
TEST_F(StoredProps, BadLinesAndUnknownPropertiesAreSkipped)
{
    Thing->Count = 3;
    Save({"NoDot", ".Count", "EditorSettings.", "Missing.Count", "EditorSettings.NoSuchProp", " EditorSettings . count "});
    ASSERT_EQ(Store.Sections.size(), 1u);
    ASSERT_EQ(Store.Sections["Main"].size(), 1u);
    EXPECT_EQ(Store.Get("Main", "EditorSettings_Count"), "3");
}

// A failure in one property leaves only that property as it was and does not stop the rest. The
// empty Letter, the unparsable Ratio "1,2,3" and the out-of-range Tiny (which keeps its 0) are all
// skipped, while Count and Text, listed after them, still load.
TEST_F(StoredProps, ErrorsWhileLoadingStayWithTheirProperty)
{
    Thing->Count = 1;
    Thing->Letter = 'k';
    Thing->Ratio = 4;
    Thing->Text = "t";
    Store.Sections["Main"] = {{"EditorSettings_Count", "8"},
                              {"EditorSettings_Letter", ""},
                              {"EditorSettings_Ratio", "1,2,3"},
                              {"EditorSettings_Tiny", "1000"},
                              {"EditorSettings_Text", "loaded"}};
    Load({"EditorSettings.Letter", "EditorSettings.Ratio", "EditorSettings.Tiny", "EditorSettings.Count", "EditorSettings.Text"});
    EXPECT_EQ(Thing->Letter, 'k');
    EXPECT_DOUBLE_EQ(Thing->Ratio, 4);
    EXPECT_EQ(Thing->Tiny, 0);
    EXPECT_EQ(Thing->Count, 8);
    EXPECT_EQ(Thing->Text, "loaded");
}

// A line with its component attached as the list object follows that component's current name. The
// line is rewritten to "Renamed.Count" and the key follows it.
TEST_F(StoredProps, LinesFollowTheirComponentsCurrentName)
{
    TStringList list;
    list.AddObject("EditorSettings.Count", Thing);
    Thing->SetName("Renamed");
    Thing->Count = 4;
    Props.SaveComponentProps(Form.get(), list);
    EXPECT_EQ(list[0], "Renamed.Count");
    EXPECT_EQ(Store.Get("Main", "Renamed_Count"), "4");
}

// Joining with either part empty gives an empty text. Splitting trims blanks and cuts at the first
// dot only, so "B.C" stays whole as the property part; an empty part on either side fails.
// Renaming replaces the component part and gives an empty text for a line it cannot split.
TEST(StoredItems, JoinSplitAndRename)
{
    EXPECT_EQ(JoinStoredItem("Comp", "Prop"), "Comp.Prop");
    EXPECT_EQ(JoinStoredItem("", "Prop"), "");
    EXPECT_EQ(JoinStoredItem("Comp", ""), "");

    struct TSplitCase {
        const char* Item;
        bool Ok;
        const char* Comp;
        const char* Prop;
    };
    const TSplitCase cases[] = {
        {"A.B", true, "A", "B"},
        {" A . B.C ", true, "A", "B.C"},  // at the first dot
        {"NoDot", false, "", ""},
        {".B", false, "", ""},
        {"A. ", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string comp, prop;
        EXPECT_EQ(SplitStoredItem(c.Item, comp, prop), c.Ok) << c.Item;
        if (c.Ok) {
            EXPECT_EQ(comp, c.Comp);
            EXPECT_EQ(prop, c.Prop);
        }
    }
    EXPECT_EQ(RenameStoredItem("Old.Items", "New"), "New.Items");
    EXPECT_EQ(RenameStoredItem("Broken", "New"), "");
}

// Form names are matched with ASCII letters folded only. A non-ASCII byte must be the same in both
// names, so "MAIN" finds "Main" but the third lookup finds nothing.
TEST(StoredItems, FindFormByNameIgnoresAsciiCaseOnly)
{
    QWidget a, b;
    TFormRoot ra(&a);
    TFormRoot rb(&b);
    ra.SetName("Main");
    rb.SetName("\xC9" "dit");
    EXPECT_EQ(FindFormByName("MAIN"), &ra);
    EXPECT_EQ(FindFormByName("\xC9" "DIT"), &rb);
    EXPECT_EQ(FindFormByName("\xE9" "dit"), nullptr);  // non-ASCII letters are not folded
    EXPECT_EQ(FindFormByName("Nothing"), nullptr);
}

// The list holds every property of the object, in ascending CompareText order, and Find ignores
// case. A null object gives an empty list.
TEST(PropInfoList, SortedByNameAndFoundWithoutAsciiCase)
{
    TTestThing t;
    TPropInfoList list(&t);
    ASSERT_GT(list.Count(), 2);
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LT(CompareText(list.Items(i - 1)->Name, list.Items(i)->Name), 0);
    ASSERT_NE(list.Find("WORDWRAP"), nullptr);
    EXPECT_EQ(list.Find("WORDWRAP")->Name, "WordWrap");
    EXPECT_EQ(list.Find("Nope"), nullptr);
    EXPECT_EQ(TPropInfoList(nullptr).Count(), 0);
}

} // namespace
} // namespace pendrel
