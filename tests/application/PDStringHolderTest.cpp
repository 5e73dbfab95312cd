// String holder: named lists, lookups with ASCII folding, copying, object text and its layout in the stored settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "application/storage/PDRProperties.h"
#include "application/storage/PDStringHolder.h"
#include "platform/ObjectText.h"
#include "platform/TypInfo.h"

namespace pendrel {
namespace {

// Copies a list's lines into a vector for comparison; a null list gives an empty vector.
std::vector<std::string> Lines(const TStrings* S)
{
    std::vector<std::string> r;
    if (S)
        for (int i = 0; i < S->Count(); ++i)
            r.push_back(S->Get(i));
    return r;
}

// The main window's holder as the form describes it.
std::unique_ptr<TPDStringHolder> MainWindowHolder()
{
    // StoredValues gets five lines split at CRLF, and SQLQuickType gets no lines at all.
    auto h = std::make_unique<TPDStringHolder>();
    h->SetName("PDStringHolder");
    h->AddItem("StoredValues", "DefaultUncollapsed=False\r\nMenuKey=0\r\nQuickTypeKey=1\r\nBackgroundImage=\r\nDBPartSize=300");
    h->AddItem("SQLQuickType", "");
    return h;
}

TEST(PDStringHolder, StartsEmptyAndFindsNothing)
{
    TPDStringHolder h;
    ASSERT_NE(h.StringData(), nullptr);
    EXPECT_EQ(h.StringData()->Count(), 0);
    // The collection reports the holder both as its holder and as its owner.
    EXPECT_EQ(h.StringData()->Holder(), &h);
    EXPECT_EQ(h.StringData()->Owner(), &h);
    EXPECT_EQ(h.StringsByName("StoredValues"), nullptr);
    EXPECT_EQ(h.ItemByName(""), nullptr);
}

TEST(PDStringHolder, MainWindowItemsAndNameValueAccess)
{
    auto h = MainWindowHolder();
    // The lowercase name finds the item, so name lookup ignores case.
    TStrings* values = h->StringsByName("storedvalues");
    ASSERT_NE(values, nullptr);
    // The list returned by lookup is the item's own Value, not a copy, so edits through it change
    // the item.
    EXPECT_EQ(values, h->StringData()->GetItem(0)->Value());
    EXPECT_EQ(values->Count(), 5);
    EXPECT_EQ(values->Values("MenuKey"), "0");
    EXPECT_EQ(values->Values("DBPartSize"), "300");
    // SetValue rewrites the existing "MenuKey" line at index 1 in place instead of appending a new
    // line.
    values->SetValue("MenuKey", "1");
    EXPECT_EQ(h->StringsByName("STOREDVALUES")->Get(1), "MenuKey=1");
    ASSERT_NE(h->StringsByName("SQLQuickType"), nullptr);
    EXPECT_EQ(h->StringsByName("SQLQuickType")->Count(), 0);
}

struct LookupCase {
    const char* Asked;
    // -1 means no item is expected for the name asked.
    int Found;  // index of the item found, -1 for none
};

TEST(PDStringHolder, LookupFoldsOnlyAsciiLettersAndTakesTheFirstMatch)
{
    TPDStringHolder h;
    h.AddItem("Quick\xDC" "ber", "0");  // cp1252 capital U with diaeresis
    h.AddItem("Tools", "1");
    // "TOOLS" matches "Tools" without regard to case, and the first match wins, so this later item
    // is shadowed.
    h.AddItem("TOOLS", "2");          // same name without case: never found
    h.AddItem("Tools ", "3");
    h.AddItem("[x]", "4");
    // 0xDC and 0xFC differ only by the case bit, as do '[' and '{', yet neither pair is folded;
    // only the letters A–Z and a–z match across case.
    const LookupCase cases[] = {
        {"QUICK\xDC" "BER", 0},
        {"quick\xDC" "ber", 0},
        {"Quick\xFC" "ber", -1},  // small u with diaeresis: no folding outside ASCII
        {"tools", 1},
        {"TOOLS", 1},
        {"Tools ", 3},            // trailing blank is part of the name
        {"Tool", -1},             // lengths must be equal
        {"Toolss", -1},
        {"{X}", -1},              // '[' and '{' differ by the case bit but are not letters
        {"[X]", 4},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Asked);
        TStringDataItem* item = h.ItemByName(c.Asked);
        if (c.Found < 0) {
            EXPECT_EQ(item, nullptr);
            EXPECT_EQ(h.StringsByName(c.Asked), nullptr);
        } else {
            EXPECT_EQ(item, h.StringData()->GetItem(c.Found));
            ASSERT_NE(h.StringsByName(c.Asked), nullptr);
            // Each item's single line is its own index, so this line shows which item the lookup
            // returned.
            EXPECT_EQ(h.StringsByName(c.Asked)->Get(0), std::to_string(c.Found));
        }
    }
}

TEST(PDStringHolder, AddItemNeverReplacesAnItemOfTheSameName)
{
    auto h = MainWindowHolder();
    TStringDataItem* first = h->ItemByName("StoredValues");
    // AddItem appends a third item even though the name already exists.
    TStringDataItem* second = h->AddItem("StoredValues", "MenuKey=9");
    EXPECT_NE(second, first);
    EXPECT_EQ(h->StringData()->Count(), 3);
    EXPECT_EQ(h->StringData()->GetItem(2), second);
    // Lookup still returns the first item, so the new "MenuKey=9" is hidden from name access.
    EXPECT_EQ(h->ItemByName("StoredValues"), first);
    EXPECT_EQ(h->StringsByName("storedVALUES")->Values("MenuKey"), "0");
}

struct SplitCase {
    const char* Text;
    std::vector<std::string> Lines;
};

TEST(PDStringHolder, AddItemSplitsTheTextIntoLines)
{
    // CR, LF and CRLF each end a line. A trailing break adds no empty last line, two LFs in a row
    // give an empty line, and empty text gives no lines.
    const SplitCase cases[] = {
        {"one\r\ntwo", {"one", "two"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\nb", {"a", "", "b"}},
        {"", {}},
        {"x=1", {"x=1"}},
    };
    // The same name "Item" is added for every row, and each check uses the returned item directly,
    // because lookup by name would always find the first one.
    TPDStringHolder h;
    for (const auto& c : cases) {
        TStringDataItem* item = h.AddItem("Item", c.Text);
        EXPECT_EQ(item->Name(), "Item");
        EXPECT_EQ(Lines(item->Value()), c.Lines) << c.Text;
    }
}

TEST(PDStringHolder, ItemCopiesListsItIsGivenAndNeverAdoptsThem)
{
    TStringDataItem item;
    TStringList given;
    given.Add("a");
    given.Add("b");
    // SetValue copies the lines into the item's own list, which is why the later "c" added to
    // given does not appear.
    item.SetValue(&given);
    EXPECT_NE(item.Value(), &given);
    given.Add("c");
    EXPECT_EQ(Lines(item.Value()), (std::vector<std::string>{"a", "b"}));
    // Passing the item's own list leaves its two lines as they were instead of emptying them.
    item.SetValue(item.Value());  // itself: unchanged
    EXPECT_EQ(item.Value()->Count(), 2);
    // A null list clears the item's lines while keeping a valid, empty list.
    item.SetValue(nullptr);
    EXPECT_EQ(item.Value()->Count(), 0);
}

TEST(PDStringHolder, ItemAssignCopiesNameAndLinesAndRefusesOtherClasses)
{
    TPDStringHolder h;
    TStringDataItem* src = h.AddItem("QuickType", "for\r\nwhile");
    TStringDataItem* dst = h.AddItem("Other", "x");
    // Assign copies the name and the lines into dst's own list, so clearing src afterwards leaves
    // dst with 2 lines.
    dst->Assign(src);
    EXPECT_EQ(dst->Name(), "QuickType");
    EXPECT_EQ(Lines(dst->Value()), (std::vector<std::string>{"for", "while"}));
    EXPECT_NE(dst->Value(), src->Value());
    src->Value()->Clear();
    EXPECT_EQ(dst->Value()->Count(), 2);

    TStringList notAnItem;
    // A non-item source and a null source both raise EConvertError before anything changes, so the
    // name stays "QuickType".
    EXPECT_THROW(dst->Assign(&notAnItem), EConvertError);
    EXPECT_THROW(dst->Assign(nullptr), EConvertError);
    EXPECT_EQ(dst->Name(), "QuickType");
}

TEST(PDStringHolder, DisplayNameIsTheNameOrTheDefault)
{
    TStringDataItem item;
    EXPECT_EQ(item.DisplayName(), "TStringDataItem");  // the collection item's default: its class
    item.SetName("StoredValues");
    EXPECT_EQ(item.DisplayName(), "StoredValues");
}

TEST(PDStringHolder, SettingStringDataCopiesTheItems)
{
    auto a = MainWindowHolder();
    TPDStringHolder b;
    b.AddItem("Old", "gone");
    TStringData* own = b.StringData();
    // SetStringData replaces b's items with copies of a's items while keeping b's own collection,
    // so "Old" is gone.
    b.SetStringData(a->StringData());
    EXPECT_EQ(b.StringData(), own);  // still its own collection
    ASSERT_EQ(b.StringData()->Count(), 2);
    EXPECT_EQ(b.StringsByName("StoredValues")->Values("DBPartSize"), "300");
    EXPECT_NE(b.StringsByName("StoredValues"), a->StringsByName("StoredValues"));
    EXPECT_EQ(b.ItemByName("Old"), nullptr);
    // Freeing a leaves b's lists intact, so the copies share nothing with their source.
    a.reset();  // b keeps working after the source is gone
    EXPECT_EQ(b.StringsByName("StoredValues")->Count(), 5);
    // A null source empties the collection instead of raising.
    b.SetStringData(nullptr);
    EXPECT_EQ(b.StringData()->Count(), 0);
}

TEST(PDStringHolder, GetItemOutOfRangeRaises)
{
    auto h = MainWindowHolder();
    // The holder has 2 items, so 2 is one past the end and -1 is below the start; both raise
    // EListError.
    EXPECT_THROW(h->StringData()->GetItem(2), EListError);
    EXPECT_THROW(h->StringData()->GetItem(-1), EListError);
}

TEST(PDStringHolder, PublishedPropertiesForStoredSettings)
{
    TPDStringHolder h;
    // The lowercase "stringdata" finds the StringData property, so property lookup ignores case.
    const TPropInfo* data = GetPropInfo(h, "stringdata");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Kind, TPropKind::pkCollection);
    EXPECT_EQ(data->GetObject(h), h.StringData());

    TStringDataItem item;
    const TPropInfo* name = GetPropInfo(item, "Name");
    const TPropInfo* value = GetPropInfo(item, "Value");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(name->Kind, TPropKind::pkString);
    EXPECT_EQ(value->Kind, TPropKind::pkStrings);
    name->SetStr(item, "QuickType");
    EXPECT_EQ(item.Name(), "QuickType");
    EXPECT_EQ(value->GetObject(item), item.Value());

    // Setting the collection through the table fills the holder's own one.
    auto other = MainWindowHolder();
    // Setting the collection through the property copies it into the holder's own collection, as
    // SetStringData does.
    data->SetObject(h, other->StringData());
    EXPECT_NE(h.StringData(), other->StringData());
    EXPECT_EQ(h.StringData()->Count(), 2);
}

TEST(PDStringHolder, DesignContentSurvivesObjectText)
{
    auto h = MainWindowHolder();
    h->StringsByName("SQLQuickType")->Add("sel=SELECT * FROM");
    // The 18 bytes are "nul", a NUL byte, "byte", CRLF and "'quoted'"; the CRLF makes two lines,
    // and the NUL and quotes must survive the text form.
    h->AddItem("Weird \xB6", std::string("nul\0byte\r\n'quoted'", 18));
    const std::string text = ObjectToText(*h);
    EXPECT_NE(text.find("object PDStringHolder: TPDStringHolder"), std::string::npos) << text;

    TPDStringHolder back;
    // back already has an item, and the expected count of 3 rather than 4 shows that loading
    // replaces items instead of appending them.
    back.AddItem("Replaced", "x");
    ObjectTextToObject(text, back);
    ASSERT_EQ(back.StringData()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.StringData()->GetItem(i)->Name(), h->StringData()->GetItem(i)->Name());
        EXPECT_EQ(Lines(back.StringData()->GetItem(i)->Value()), Lines(h->StringData()->GetItem(i)->Value()));
    }
}

TEST(PDStringHolder, CreatedByClassName)
{
    TPDStringHolder keepRegistered;
    std::unique_ptr<TPersistent> made = CreateObjectOfClass("TPDStringHolder");
    ASSERT_NE(made, nullptr);
    auto* h = dynamic_cast<TPDStringHolder*>(made.get());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->StringData()->Count(), 0);
}

TEST(PDStringHolder, OwnedByAFormAndFreedWithIt)
{
    TComponent form;
    form.SetName("Main");
    // Own takes the holder and returns a plain pointer; the form frees the holder when it goes out
    // of scope.
    auto* h = form.Own(std::make_unique<TPDStringHolder>(&form));
    h->SetName("PDStringHolder");
    h->AddItem("QuickType", "a\r\nb");
    EXPECT_EQ(form.FindComponent("PDStringHolder"), h);
}

// ---- the holder in the stored-properties layout -------------------------------------

// Sections of named values in memory, as the settings store keeps them.
struct TMemoryStore {
    // The map goes from section name to key to value, and OnWriteString creates a section on its
    // first write.
    std::map<std::string, std::map<std::string, std::string>> Sections;
    // Every erased section name is recorded in call order, repeats included, even if the section
    // never existed.
    std::vector<std::string> Erased;

    void Attach(TPropsStorage& S)
    {
        // A missing section or a missing key both give the caller's default.
        S.OnReadString = [this](const std::string& Section, const std::string& Key, const std::string& Default) {
            auto sec = Sections.find(Section);
            if (sec == Sections.end())
                return Default;
            auto val = sec->second.find(Key);
            return val == sec->second.end() ? Default : val->second;
        };
        S.OnWriteString = [this](const std::string& Section, const std::string& Key, const std::string& Value) {
            Sections[Section][Key] = Value;
        };
        S.OnEraseSection = [this](const std::string& Section) {
            Sections.erase(Section);
            Erased.push_back(Section);
        };
    }
    const std::map<std::string, std::string>& Of(const std::string& Section) const
    {
        // The static empty map lets Of return a reference that stays valid for sections never
        // written.
        static const std::map<std::string, std::string> none;
        auto sec = Sections.find(Section);
        return sec == Sections.end() ? none : sec->second;
    }
};

// The main window with its holder, stored as the storage component stores it.
class PDStringHolderStore : public ::testing::Test {
protected:
    PDStringHolderStore()
    {
        FForm.SetName("Main");
        FHolder = FForm.Own(MainWindowHolder());
        // FList links the property path "PDStringHolder.StringData" to the holder object that the
        // storage reads from and writes to.
        FList.AddObject("PDStringHolder.StringData", FHolder);
    }
    void Save()
    {
        // Each Save and Load uses a new storage object attached to the same FStore, so Load reads
        // exactly what Save wrote.
        TPropsStorage s;
        s.Section = "Main";
        FStore.Attach(s);
        s.SaveComponentProps(&FForm, FList);
    }
    void Load()
    {
        TPropsStorage s;
        s.Section = "Main";
        FStore.Attach(s);
        s.LoadComponentProps(&FForm, FList);
    }
    TComponent FForm;
    TPDStringHolder* FHolder = nullptr;
    TStringList FList;
    TMemoryStore FStore;
};

TEST_F(PDStringHolderStore, LayoutOfTheMainWindowHolder)
{
    // The name with leading and trailing blanks is stored trimmed as "SQLQuickType", while the
    // added line is stored with its blanks kept.
    FHolder->StringData()->GetItem(1)->SetName("  SQLQuickType ");
    FHolder->StringsByName("StoredValues")->Add("  kept as it is  ");
    Save();
    // The dot in the property path becomes an underscore in key and section names. The count sits
    // in "Main", names in a nested section and each item's lines in a further "ItemN_Value"
    // section.
    EXPECT_EQ(FStore.Of("Main"), (std::map<std::string, std::string>{{"PDStringHolder_StringData.Count", "2"}}));
    EXPECT_EQ(FStore.Of("Main.PDStringHolder_StringData"),
              (std::map<std::string, std::string>{{"Item0_Name", "StoredValues"}, {"Item1_Name", "SQLQuickType"}}));
    EXPECT_EQ(FStore.Of("Main.PDStringHolder_StringData.Item0_Value"),
              (std::map<std::string, std::string>{{"Count", "6"},
                                                  {"Item0", "DefaultUncollapsed=False"},
                                                  {"Item1", "MenuKey=0"},
                                                  {"Item2", "QuickTypeKey=1"},
                                                  {"Item3", "BackgroundImage="},
                                                  {"Item4", "DBPartSize=300"},
                                                  {"Item5", "  kept as it is  "}}));
    // An item without lines: its section is only erased.
    EXPECT_TRUE(FStore.Of("Main.PDStringHolder_StringData.Item1_Value").empty());
    // All three sections are erased during the save, including the one for the item without lines,
    // which is never written again.
    for (const char* s : {"Main.PDStringHolder_StringData", "Main.PDStringHolder_StringData.Item0_Value",
                          "Main.PDStringHolder_StringData.Item1_Value"})
        EXPECT_NE(std::find(FStore.Erased.begin(), FStore.Erased.end(), s), FStore.Erased.end()) << s;
}

TEST_F(PDStringHolderStore, SavedValuesComeBackIntoTheDesignedHolder)
{
    FHolder->StringsByName("StoredValues")->SetValue("MenuKey", "1");
    FHolder->StringsByName("SQLQuickType")->Add("sel=SELECT");
    Save();
    TComponent fresh;
    fresh.SetName("Main");
    // A freshly designed holder is loaded from the store, so the stored values must replace the
    // design values.
    TPDStringHolder* h = fresh.Own(MainWindowHolder());
    TStringList list;
    list.AddObject("PDStringHolder.StringData", h);
    TPropsStorage s;
    s.Section = "Main";
    FStore.Attach(s);
    s.LoadComponentProps(&fresh, list);
    ASSERT_EQ(h->StringData()->Count(), 2);
    EXPECT_EQ(h->StringsByName("StoredValues")->Values("MenuKey"), "1");
    EXPECT_EQ(Lines(h->StringsByName("SQLQuickType")), (std::vector<std::string>{"sel=SELECT"}));
}

// When the stored count equals the current one, the existing item objects are kept and refilled in
// place. A list stored without lines leaves the item's present line untouched.
TEST_F(PDStringHolderStore, SameCountKeepsTheItemsAndTheLinesOfAnEmptyStoredList)
{
    Save();  // SQLQuickType stored without lines
    TStringDataItem* first = FHolder->StringData()->GetItem(0);
    TStringDataItem* second = FHolder->StringData()->GetItem(1);
    second->Value()->Add("put there before the restore");
    first->Value()->Clear();
    Load();
    ASSERT_EQ(FHolder->StringData()->Count(), 2);
    EXPECT_EQ(FHolder->StringData()->GetItem(0), first);
    EXPECT_EQ(FHolder->StringData()->GetItem(1), second);
    EXPECT_EQ(first->Value()->Count(), 5);
    EXPECT_EQ(Lines(second->Value()), (std::vector<std::string>{"put there before the restore"}));
}

// The stored count of 3 differs from the current 2 after the delete, so the items are rebuilt from
// the store alone and the design line in SQLQuickType is lost.
TEST_F(PDStringHolderStore, OtherCountRebuildsTheItemsFromTheStoreOnly)
{
    FHolder->AddItem("QuickType", "");
    Save();  // three items, the last two without lines
    TPDStringHolder* h = FHolder;
    h->StringData()->Delete(2);
    h->StringsByName("SQLQuickType")->Add("design line");
    Load();
    ASSERT_EQ(h->StringData()->Count(), 3);
    EXPECT_EQ(h->StringData()->GetItem(0)->Name(), "StoredValues");
    EXPECT_EQ(h->StringData()->GetItem(0)->Value()->Count(), 5);
    EXPECT_EQ(h->StringData()->GetItem(1)->Name(), "SQLQuickType");
    EXPECT_EQ(h->StringData()->GetItem(1)->Value()->Count(), 0);
    EXPECT_EQ(h->StringData()->GetItem(2)->Name(), "QuickType");
    EXPECT_EQ(h->StringData()->GetItem(2)->Value()->Count(), 0);
}

struct RestoreCase {
    const char* Section;
    const char* Key;
    const char* Value;  // nullptr: the value is removed
    const char* Item0Name;
    std::vector<std::string> Item0Lines;
};

TEST_F(PDStringHolderStore, RestoreOfDamagedValues)
{
    const std::vector<std::string> design{"DefaultUncollapsed=False", "MenuKey=0", "QuickTypeKey=1", "BackgroundImage=",
                                          "DBPartSize=300"};
    // A Count of "abc" or "-4" still yields the five design lines, while a Count of 2 reads only
    // the first two. A missing line key reads as empty, and a non-numeric item count falls back to
    // the current count of 2.
    const RestoreCase cases[] = {
        {"Main.PDStringHolder_StringData", "Item0_Name", nullptr, "StoredValues", design},   // name kept
        {"Main.PDStringHolder_StringData", "Item0_Name", "  Renamed  ", "Renamed", design},  // blanks trimmed
        {"Main.PDStringHolder_StringData.Item0_Value", "Count", "abc", "StoredValues", design},
        {"Main.PDStringHolder_StringData.Item0_Value", "Count", "-4", "StoredValues", design},
        {"Main.PDStringHolder_StringData.Item0_Value", "Count", "2", "StoredValues", {"DefaultUncollapsed=False", "MenuKey=0"}},
        {"Main.PDStringHolder_StringData.Item0_Value", "Item1", nullptr, "StoredValues",
         {"DefaultUncollapsed=False", "", "QuickTypeKey=1", "BackgroundImage=", "DBPartSize=300"}},  // missing line: empty
        {"Main", "PDStringHolder_StringData.Count", "abc", "StoredValues", design},  // not a number: current count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Section) + " " + c.Key);
        // Before each row the holder is reset to the design items and the store is emptied, so
        // each row damages only a fresh save.
        FHolder->SetStringData(MainWindowHolder()->StringData());
        FStore = TMemoryStore{};
        Save();
        // A value is either overwritten with the damaged text or removed before the load reads it
        // back.
        if (c.Value)
            FStore.Sections[c.Section][c.Key] = c.Value;
        else
            FStore.Sections[c.Section].erase(c.Key);
        Load();
        // Every row keeps two items, since none of the damaged values changes the stored item
        // count to another valid number.
        ASSERT_EQ(FHolder->StringData()->Count(), 2);
        EXPECT_EQ(FHolder->StringData()->GetItem(0)->Name(), c.Item0Name);
        EXPECT_EQ(Lines(FHolder->StringData()->GetItem(0)->Value()), c.Item0Lines);
    }
}

} // namespace
} // namespace pendrel
