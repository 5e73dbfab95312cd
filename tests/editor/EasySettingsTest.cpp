// Tests of the settings objects (defaults, store round trip, unreadable values, the push) and of SearchText.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "editor/view/EasyEditSettings.h"
#include "editor/buffer/EasyEditSource.h"
#include "editor/syntax/EasyParser.h"
#include "editor/syntax/EasyRegExpr.h"
#include "platform/Registry.h"

using namespace pendrel;

namespace {

// A stand-in for the editor control: records what the settings push into it.
class FakeEditor : public TComponent, public IEasyEditSettingsTarget {
public:
    // Joins EasyEditorList for its lifetime, so that pushes from the settings can reach it through
    // the fixture's target function.
    explicit FakeEditor(bool UseGlobal) : Global(UseGlobal)
    {
        EasyEditorList().Add(AsListMember());
    }
    ~FakeEditor() override { EasyEditorList().Remove(AsListMember()); }
    // The editor list holds editor controls; the fake travels through it as an opaque pointer.
    TCustomEasyEdit* AsListMember() { return reinterpret_cast<TCustomEasyEdit*>(this); }

    // When false, the settings send this target nothing, as OnePushPerTargetForAnUpdate checks.
    bool UseGlobalSettings() const override { return Global; }
    void SetMargin(const TEasyEditorMargin& V) override
    {
        Log.push_back("Margin");
        MarginPos = V.Position();
    }
    void SetGutter(const TEasyEditorGutter&) override { Log.push_back("Gutter"); }
    void SetOptions(TEasyEditorOptions V) override
    {
        Log.push_back("Options");
        Options = V;
    }
    void SetKeyMapping(TEasyKeyMapping V) override
    {
        Log.push_back("KeyMapping");
        KeyMapping = V;
    }
    void SetColors(const TEasyEditorColors&) override { Log.push_back("Colors"); }
    void SetFont(const TFont& V) override
    {
        Log.push_back("Font");
        FontName = V.Name();
    }
    void SetColor(TColor V) override
    {
        Log.push_back("Color");
        Color = V;
    }
    // One push calls each of the nine setters once, so counting this one counts pushes.
    void StoreBlockIndent(int V) override
    {
        Log.push_back("BlockIndent");
        BlockIndent = V;
        ++Pushes;
    }
    void SetPageType(TEasyPageType V) override
    {
        Log.push_back("PageType");
        PageType = V;
    }

    bool Global;
    // Setter names in call order. One push logs all nine in a fixed order.
    std::vector<std::string> Log;
    int Pushes = 0;
    // -1 marks a margin position that was never pushed, as BlockIndent's -1 does for the indent.
    int MarginPos = -1;
    TEasyEditorOptions Options;
    // These start values differ from the settings' defaults (kmDefault, ptNormal), so a push that
    // sets them can be seen.
    TEasyKeyMapping KeyMapping = TEasyKeyMapping::kmOther;
    std::string FontName;
    TColor Color = 0;
    int BlockIndent = -1;
    TEasyPageType PageType = TEasyPageType::ptPageLayout;
};

// A private store folder, the settings' start-up and their saving shutdown per test.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's with a unique name, which gives each test its own folder.
        char tmpl[] = "/tmp/pendrel-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        FDir = tmpl;
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            FOld = old;
            FHadOld = true;
        }
        ::setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
        // The store is reset after the variable changes, so the store used next is opened once
        // XDG_CONFIG_HOME points at the test folder.
        ResetCurrentUserStore();
        FOldTarget = EasyEditorSettingsTarget();
        // Every editor list member is taken as a FakeEditor, reversing AsListMember's cast.
        EasyEditorSettingsTarget() = [](TCustomEasyEdit* E) -> IEasyEditSettingsTarget* {
            return reinterpret_cast<FakeEditor*>(E);
        };
        // Created last, once the store and the target function are in place, so settings made from
        // here on read from the test folder and push to fakes.
        Guard = std::make_unique<TEasySettingsFinalization>();
    }
    void TearDown() override
    {
        // The guard goes first, while the variable and the folder still exist, so the final save
        // lands in the test folder before it is removed.
        Guard.reset();
        EasyEditorSettingsTarget() = FOldTarget;
        ResetCurrentUserStore();
        if (FHadOld)
            ::setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing in TearDown.
        std::filesystem::remove_all(FDir, ec);
    }
    // Saves and frees the settings, then starts them again (they load from the store).
    void Restart()
    {
        Guard.reset();
        // The store is reopened between saving and loading, so loading starts from what the save
        // left.
        ResetCurrentUserStore();
        Guard = std::make_unique<TEasySettingsFinalization>();
    }
    static std::string EditKey() { return RegistryRoot + "EditorSettings"; }

    std::unique_ptr<TEasySettingsFinalization> Guard;
    std::string FDir;
    std::string FOld;
    bool FHadOld = false;
    TEasyEditorSettingsTargetFn FOldTarget;
};

using SettingsTest = SettingsFixture;

TEST_F(SettingsTest, EditDefaults)
{
    TEasyEditSettings& s = GlobalEditSettings();
    // A fresh store holds nothing, so every value read here is a built-in default.
    EXPECT_EQ(s.Options().Bits(), 0xE1F3u);
    EXPECT_EQ(s.SourceOptions().Bits(), 0x10587u);  // srUseTab included
    EXPECT_TRUE(s.SourceOptions().Contains(TEasySourceOption::srUseTab));
    EXPECT_EQ(s.KeyMapping(), TEasyKeyMapping::kmDefault);
    EXPECT_EQ(s.Color(), clWindow);
    EXPECT_EQ(s.BlockIndent(), 2);
    EXPECT_EQ(s.PageType(), TEasyPageType::ptNormal);
    EXPECT_EQ(s.TabStops(), "8");
    EXPECT_EQ(s.ColorMapping(), cmDefault);
    // One style for each row of the colour scheme table.
    EXPECT_EQ(s.Styles().Count(), EasySchemeRowCount);
    EXPECT_EQ(s.LineStyles().Count(), 0);
    EXPECT_EQ(s.Font().Name(), "Courier New");
    EXPECT_EQ(s.Font().Size(), 10);
    EXPECT_EQ(s.GetSettingsName(), "EditorSettings");
}

TEST_F(SettingsTest, SearchDefaults)
{
    TEasySearchSettings& s = GlobalSearchSettings();
    EXPECT_EQ(s.TextToFind(), "");
    EXPECT_EQ(s.ReplaceWith(), "");
    EXPECT_TRUE(s.PromptOnReplace());
    EXPECT_FALSE(s.CaseSensitive());
    EXPECT_FALSE(s.WholeWordsOnly());
    EXPECT_FALSE(s.RegularExpr());
    EXPECT_EQ(s.Direction(), TEasySearchDirection::srForward);
    EXPECT_EQ(s.Scope(), TEasySearchScope::scGlobal);
    EXPECT_EQ(s.Origin(), TEasySearchOrigin::sgEntireScope);
    EXPECT_TRUE(s.ShowNotFound());
    EXPECT_FALSE(s.ReplaceAll());
    EXPECT_FALSE(s.InReplace());
    // FirstSearch starts false. The search tests set it to make a search start from the scope's
    // edge.
    EXPECT_FALSE(s.FirstSearch());
    EXPECT_EQ(s.GotoLineNumber(), 0);
    EXPECT_EQ(s.GetSettingsName(), "SearchSettings");
}

TEST_F(SettingsTest, OnePushPerTargetForAnUpdate)
{
    TEasyEditSettings& s = GlobalEditSettings();
    FakeEditor global(true);
    FakeEditor own(false);
    // A value the settings never send, so a target left untouched keeps it.
    own.Options = TEasyEditorOptions::FromBits(1);
    // Inside BeginUpdate and EndUpdate the three setters push nothing; EndUpdate then pushes once.
    s.BeginUpdate();
    s.SetOptions(TEasyEditorOptions::FromBits(0x3));
    s.SetBlockIndent(4);
    s.SetPageType(TEasyPageType::ptPageBreaks);
    EXPECT_EQ(global.Pushes, 0);
    s.EndUpdate();
    EXPECT_EQ(global.Pushes, 1);
    EXPECT_EQ(global.Options.Bits(), 0x3u);
    EXPECT_EQ(global.BlockIndent, 4);
    EXPECT_EQ(global.PageType, TEasyPageType::ptPageBreaks);
    EXPECT_EQ(global.Log, (std::vector<std::string>{"Margin", "Gutter", "Options", "KeyMapping", "Colors", "Font",
                                                    "Color", "BlockIndent", "PageType"}));
    // UseGlobalSettings off: nothing arrives.
    EXPECT_TRUE(own.Log.empty());
    EXPECT_EQ(own.Options.Bits(), 1u);
    // A setter outside an update pushes at once; an unchanged value does not.
    s.SetColor(0x123456);
    EXPECT_EQ(global.Pushes, 2);
    EXPECT_EQ(global.Color, 0x123456);
    s.SetColor(0x123456);
    EXPECT_EQ(global.Pushes, 2);
    // An object value's change event pushes too.
    s.Font().SetName("Arial");
    EXPECT_EQ(global.FontName, "Arial");
}

TEST_F(SettingsTest, SourcesReceiveOptionsAndTabStops)
{
    TEasyEditSettings& s = GlobalEditSettings();
    TEasyEditSource shared;
    TEasyEditSource own;
    // Both sources start with no options, so defaults showing up later can only have come from the
    // settings.
    shared.SetOptions({});
    own.SetOptions({});
    // Switching UseGlobalSettings on applies the settings at once.
    shared.SetUseGlobalSettings(true);
    EXPECT_EQ(shared.Options().Bits(), 0x10587u);
    EXPECT_EQ(FindSettingsFor(&shared), &s);
    // The tab stops reach only the source that uses global settings. The other keeps its own "8"
    // and its empty options.
    s.SetTabStops("4,10");
    EXPECT_EQ(shared.TabStops(), "4,10");
    EXPECT_EQ(own.TabStops(), "8");
    EXPECT_EQ(own.Options().Bits(), 0u);
    TStringList notATarget;
    // A string list is not a target of the edit settings.
    EXPECT_EQ(FindSettingsFor(&notATarget), nullptr);
}

TEST_F(SettingsTest, InvalidTabStopsAreRefused)
{
    TEasyEditSettings& s = GlobalEditSettings();
    try {
        // A list that repeats a stop is refused with this message, and the stored value stays "8".
        s.SetTabStops("4,4");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid Tab Stop");
    }
    EXPECT_EQ(s.TabStops(), "8");
}

TEST_F(SettingsTest, TwilightReachesParsersByStyleName)
{
    TEasyEditSettings& s = GlobalEditSettings();
    TEasyEditorParser parser;
    {
        // The styles are added inside one collection update. Their names differ in case from the
        // scheme's lower-case names, and one name is not in the scheme at all.
        TCollectionUpdate update(parser.Styles());
        parser.Styles().Add()->SetName("TComment");
        parser.Styles().Add()->SetName("TSTRING");
        TEasyParserStyle* own = parser.Styles().Add();
        own->SetName("MyOwnStyle");
        own->SetFontColor(0x0A0B0C);
    }
    // The parser joins before the mapping changes, so the change is pushed to it.
    parser.SetUseGlobalSettings(true);
    s.SetColorMapping(cmTwilight);
    const TEasyStyleTable& twilight = *ColorSchemeTable(cmTwilight);
    const TEasyStyleRow* comment = nullptr;
    // The scheme table is searched by its lower-case row name.
    for (const auto& row : twilight)
        if (std::string(row.Name) == "tcomment")
            comment = &row;
    ASSERT_NE(comment, nullptr);
    // The settings' own styles were recoloured before the push.
    EXPECT_EQ(s.Styles().Items(s.Styles().IndexOf("tcomment"))->FontColor(), comment->FontColor);
    auto parserStyle = [&](const char* Name) { return parser.Styles().Items(parser.Styles().IndexOf(Name)); };
    EXPECT_EQ(parser.ColorMapping(), cmTwilight);
    EXPECT_EQ(parserStyle("TComment")->FontColor(), comment->FontColor);
    // A parser style with no counterpart in the settings keeps its own colour.
    EXPECT_EQ(parserStyle("MyOwnStyle")->FontColor(), 0x0A0B0C);
    // A style changed in the settings reaches the parser's style of that name, case ignored.
    s.Styles().Items(s.Styles().IndexOf("tstring"))->SetFontColor(0x123456);
    // An empty update pair brings about the push after the style item was edited.
    s.BeginUpdate();
    s.EndUpdate();
    EXPECT_EQ(parserStyle("TSTRING")->FontColor(), 0x123456);
    // The name comes across too, spelled as the settings spell it.
    EXPECT_EQ(parserStyle("TSTRING")->Name(), "tstring");
}

TEST_F(SettingsTest, RoundTripThroughTheStore)
{
    {
        TEasyEditSettings& s = GlobalEditSettings();
        // TEasySettingsUpdate holds one update on the edit settings open over the whole block.
        TEasySettingsUpdate update(s);
        // Sets a bit high in the word as well as the lowest one, to check that the whole value is
        // stored.
        s.SetOptions(TEasyEditorOptions::FromBits(0x40000001));
        s.SetKeyMapping(TEasyKeyMapping::kmBrief);
        s.SetColor(0x00112233);
        s.SetBlockIndent(7);
        s.SetPageType(TEasyPageType::ptPageLayout);
        s.SetSourceOptions(TEasySourceOptions::FromBits(0x5));
        s.SetTabStops("3,9");
        s.SetColorMapping(cmOcean);
        s.Font().SetName("Arial");
        s.Font().SetSize(13);
        s.Font().SetStyle({fsBold});
        s.Margin().SetPosition(100);
        // One line style, to see that collections come back with their count.
        s.LineStyles().Add();
        TEasySearchSettings& f = GlobalSearchSettings();
        f.SetTextToFind("needle");
        f.SetCaseSensitive(true);
        f.SetDirection(TEasySearchDirection::srBackward);
        f.SetGotoLineNumber(42);
    }
    // Restart saves both settings objects, reopens the store and loads them again.
    Restart();
    TEasyEditSettings& s = GlobalEditSettings();
    EXPECT_EQ(s.Options().Bits(), 0x40000001u);
    EXPECT_EQ(s.KeyMapping(), TEasyKeyMapping::kmBrief);
    EXPECT_EQ(s.Color(), 0x00112233);
    EXPECT_EQ(s.BlockIndent(), 7);
    EXPECT_EQ(s.PageType(), TEasyPageType::ptPageLayout);
    EXPECT_EQ(s.SourceOptions().Bits(), 0x5u);
    EXPECT_EQ(s.TabStops(), "3,9");
    EXPECT_EQ(s.ColorMapping(), cmOcean);
    EXPECT_EQ(s.Font().Name(), "Arial");
    EXPECT_EQ(s.Font().Size(), 13);
    EXPECT_EQ(s.Font().Style(), TFontStyles{fsBold});
    EXPECT_EQ(s.Margin().Position(), 100);
    EXPECT_EQ(s.LineStyles().Count(), 1);
    const TEasyStyleTable& ocean = *ColorSchemeTable(cmOcean);
    // Loaded styles follow the stored mapping: the first style carries ocean's first colour.
    EXPECT_EQ(s.Styles().Items(0)->FontColor(), ocean[0].FontColor);
    TEasySearchSettings& f = GlobalSearchSettings();
    EXPECT_EQ(f.TextToFind(), "needle");
    EXPECT_TRUE(f.CaseSensitive());
    EXPECT_EQ(f.Direction(), TEasySearchDirection::srBackward);
    EXPECT_EQ(f.GotoLineNumber(), 42);
    // Value names are the property names.
    EXPECT_EQ(CurrentUserStore().ReadInteger(EditKey(), "BlockIndent"), 7);
    EXPECT_EQ(CurrentUserStore().ReadString(RegistryRoot + "SearchSettings", "TextToFind"), "needle");
}

TEST_F(SettingsTest, UnreadableValuesKeepTheirDefaults)
{
    // The guard goes first, because its save would otherwise overwrite the values written below.
    Guard.reset();
    {
        TRegistryStore& store = CurrentUserStore();
        // Each bad value is of a different kind: a text where a number is expected, a key mapping
        // the test expects to be refused, refused tab stops, option bits beyond the set and a
        // Styles value the loader cannot read.
        store.WriteString(EditKey(), "Options", "[eoPaintGutter]");
        store.WriteInteger(EditKey(), "KeyMapping", 17);
        store.WriteString(EditKey(), "TabStops", "4,4");
        store.WriteInteger(EditKey(), "SourceOptions", static_cast<int32_t>(0x80000001u));  // bits beyond the set
        store.WriteBinary(EditKey(), "Styles", std::string("TPF0\x0FTEasyParser", 15));
        // Two readable values sit among the bad ones, to show that each value is judged on its
        // own.
        store.WriteInteger(EditKey(), "BlockIndent", 5);
        store.WriteInteger(EditKey(), "Color", 0x00ABCDEF);
        store.Flush();
    }
    ResetCurrentUserStore();
    Guard = std::make_unique<TEasySettingsFinalization>();
    TEasyEditSource source;
    source.SetUseGlobalSettings(true);
    TEasyEditSettings* s = nullptr;
    // Loading the bad values must not throw.
    ASSERT_NO_THROW(s = &GlobalEditSettings());
    EXPECT_EQ(s->Options().Bits(), 0xE1F3u);
    EXPECT_EQ(s->KeyMapping(), TEasyKeyMapping::kmDefault);
    EXPECT_EQ(s->TabStops(), "8");
    EXPECT_EQ(s->SourceOptions().Bits(), 0x10587u);
    EXPECT_EQ(s->Styles().Count(), EasySchemeRowCount);
    EXPECT_EQ(s->BlockIndent(), 5);
    EXPECT_EQ(s->Color(), 0x00ABCDEF);
    // The source sees the default tab stops, not the refused ones.
    EXPECT_EQ(source.TabStops(), "8");
    EXPECT_NO_THROW(s->SetBlockIndent(6));
}

TEST_F(SettingsTest, StoredNumbersOutsideTheirRangeKeepTheDefault)
{
    // The default size is read before the loop, from the settings the fixture started.
    const int defaultSize = GlobalEditSettings().Font().Size();
    struct Case {
        const char* Value;  // "Font\\Size" or "BlockIndent"
        int64_t Stored;
        bool Kept;
    } const cases[] = {
        {"Size", 0x7FFFFFFF, false}, {"Size", 0, false},     {"Size", -12, false}, {"Size", 1639, false},
        {"Size", 1638, true},        {"Size", 1, true},      {"Size", 14, true},   {"BlockIndent", 80000000, false},
        {"BlockIndent", 0, false},   {"BlockIndent", -1, false}, {"BlockIndent", 257, false},
        {"BlockIndent", 256, true},  {"BlockIndent", 1, true},
    };
    // The rows mark the edges. A font size is kept from 1 to 1638 and a block indent from 1 to
    // 256. 1639, 257, zero, negative numbers and larger numbers give the default, which is 2 for
    // the indent.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Value) + " " + std::to_string(c.Stored));
        // Each row saves and frees the settings, reopens the store and clears the edit key before
        // writing its one value.
        Guard.reset();
        ResetCurrentUserStore();
        {
            TRegistryStore& store = CurrentUserStore();
            store.DeleteKey(EditKey());
            const bool font = std::string(c.Value) == "Size";
            // The font size lives in a Font subkey of the edit key; the block indent lives
            // directly in the edit key.
            store.WriteInteger(font ? EditKey() + "\\Font" : EditKey(), c.Value, static_cast<int32_t>(c.Stored));
            store.Flush();
        }
        ResetCurrentUserStore();
        Guard = std::make_unique<TEasySettingsFinalization>();
        TEasyEditSettings& s = GlobalEditSettings();
        const int got = std::string(c.Value) == "Size" ? s.Font().Size() : s.BlockIndent();
        const int def = std::string(c.Value) == "Size" ? defaultSize : 2;
        EXPECT_EQ(got, c.Kept ? static_cast<int>(c.Stored) : def);
        // What is written back at the end is a value in range.
        Restart();
        const int again = std::string(c.Value) == "Size" ? GlobalEditSettings().Font().Size()
                                                         : GlobalEditSettings().BlockIndent();
        // The value written back and loaded again equals the value first loaded, so an
        // out-of-range value is replaced in the store, not kept.
        EXPECT_EQ(again, got);
    }
}

TEST_F(SettingsTest, TabsSurviveLoadAndSave)
{
    // The settings are made first so that the source below can join them.
    GlobalEditSettings();
    // The line store's own line break, so that an unchanged text saves byte for byte.
    const std::string text = "int main()\n{\n\treturn 0;\t// done\n\t\tx = \"a\tb\";\n\t \t\n}\n";
    TEasyEditSource source;
    source.SetUseGlobalSettings(true);
    // srUseTab is among the defaults, which this round trip relies on.
    ASSERT_TRUE(source.HasOption(TEasySourceOption::srUseTab));
    TMemoryStream in;
    in.WriteString(text);
    in.SetPosition(0);
    source.LoadFromStream(in);
    TMemoryStream out;
    source.SaveToStream(out);
    out.SetPosition(0);
    // Tabs in code, in a string literal and in a blank-only line all come back unchanged.
    EXPECT_EQ(out.ReadRest(), text);
}

TEST_F(SettingsTest, AssignCopiesEverySearchProperty)
{
    TEasySearchSettings& g = GlobalSearchSettings();
    g.SetTextToFind("abc");
    g.SetReplaceWith("xyz");
    g.SetWholeWordsOnly(true);
    g.SetRegularExpr(true);
    g.SetScope(TEasySearchScope::scSelectedText);
    g.SetOrigin(TEasySearchOrigin::sgFromCursor);
    g.SetFirstSearch(true);
    TEasySearchSettings copy;
    // The copy does not save itself when destroyed, so it cannot write over the stored search
    // settings.
    copy.SaveOnDestroy = false;
    copy.Assign(&g);
    EXPECT_EQ(copy.TextToFind(), "abc");
    EXPECT_EQ(copy.ReplaceWith(), "xyz");
    EXPECT_TRUE(copy.WholeWordsOnly());
    EXPECT_TRUE(copy.RegularExpr());
    EXPECT_EQ(copy.Scope(), TEasySearchScope::scSelectedText);
    EXPECT_EQ(copy.Origin(), TEasySearchOrigin::sgFromCursor);
    EXPECT_TRUE(copy.FirstSearch());
    // Assign leaves no update open on the copy.
    EXPECT_EQ(copy.UpdateCount(), 0);
}

TEST_F(SettingsTest, FinalisationSavesEachObjectOnce)
{
    GlobalEditSettings().SetBlockIndent(9);
    GlobalSearchSettings().SetTextToFind("saved");
    // Freeing the guard saves both objects, and the reopened store then holds each value.
    Guard.reset();
    ResetCurrentUserStore();
    EXPECT_EQ(CurrentUserStore().ReadInteger(EditKey(), "BlockIndent"), 9);
    EXPECT_EQ(CurrentUserStore().ReadString(RegistryRoot + "SearchSettings", "TextToFind"), "saved");
    // A new guard for TearDown to free.
    Guard = std::make_unique<TEasySettingsFinalization>();
}

// A settings class of its own: registered once, made on first request, found for its targets.
class TProbeSettings : public TEasySettings {
public:
    static constexpr const char* SettingsClassName = "TProbeSettings";
    TProbeSettings() { ++Made; }
    // Saves its values before it goes.
    ~TProbeSettings() override { SaveBeforeDestroy(); }
    std::string ClassName() const override { return SettingsClassName; }
    // Only string lists are its targets.
    static bool CanApplySettingsTo(const TObject* Target) { return dynamic_cast<const TStringList*>(Target) != nullptr; }
    static inline int Made = 0;
};

TEST_F(SettingsTest, RegisteredClassesAreMadeOnDemand)
{
    TProbeSettings::Made = 0;
    TStringList target;
    // Registered twice, yet the class is not made until a target asks for it.
    RegisterSettingsClass(SettingsClassOf<TProbeSettings>());
    RegisterSettingsClass(SettingsClassOf<TProbeSettings>());
    EXPECT_EQ(TProbeSettings::Made, 0);
    // The string list finds the probe settings, which are made here, once.
    TEasySettings* found = FindSettingsFor(&target);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(TProbeSettings::Made, 1);
    EXPECT_EQ(GetSettings<TProbeSettings>(), found);
    // The name and the key drop the class name's leading T: "TProbeSettings" gives
    // "ProbeSettings", under RegistryRoot.
    EXPECT_EQ(found->GetSettingsName(), "ProbeSettings");
    EXPECT_EQ(found->SettingsKey(), RegistryRoot + "ProbeSettings");
    // The edit settings come first for their own targets.
    TEasyEditSource source;
    // No second probe is made by this lookup.
    EXPECT_EQ(FindSettingsFor(&source), &GlobalEditSettings());
    EXPECT_EQ(TProbeSettings::Made, 1);
}

// ---- SearchText ----------------------------------------------------------------------------
class SearchTextTest : public SettingsFixture {
protected:
    // Made on first use and never saved, so the search tests neither use nor change the global
    // search settings or the store.
    TEasySearchSettings& Search()
    {
        if (!FSearch) {
            FSearch = std::make_unique<TEasySearchSettings>();
            FSearch->SaveOnDestroy = false;
        }
        return *FSearch;
    }
    static std::unique_ptr<TStringList> Lines(std::initializer_list<const char*> L)
    {
        auto list = std::make_unique<TStringList>();
        for (const char* s : L)
            list->Add(s);
        return list;
    }
    std::unique_ptr<TEasySearchSettings> FSearch;
    // The characters the whole-word search treats as word boundaries.
    TCharSet Delims{" .,;()"};
};

TEST_F(SearchTextTest, CaretAnchorAdvancesLineByLine)
{
    auto lines = Lines({"abc", "def", "ghi"});
    TEasySearchSettings& s = Search();
    s.SetTextToFind("^");
    s.SetRegularExpr(true);
    s.SetFirstSearch(true);
    // X counts from 1 and Y from 0. With FirstSearch set, the start {5,2} does not matter and the
    // hit is {1,0}.
    TPoint pos{5, 2};
    int len = -1;
    // From the scope's start the first line's anchor counts.
    ASSERT_TRUE(SearchText(s, *lines, pos, len, Delims));
    EXPECT_EQ(pos, (TPoint{1, 0}));
    EXPECT_EQ(len, 0);
    EXPECT_FALSE(s.FirstSearch());
    // Each further call moves past the previous anchor to the start of the next line. After the
    // last line nothing is found.
    ASSERT_TRUE(SearchText(s, *lines, pos, len, Delims));
    EXPECT_EQ(pos, (TPoint{1, 1}));
    ASSERT_TRUE(SearchText(s, *lines, pos, len, Delims));
    EXPECT_EQ(pos, (TPoint{1, 2}));
    EXPECT_FALSE(SearchText(s, *lines, pos, len, Delims));
}

TEST_F(SearchTextTest, BackwardFirstSearchStartsAtTheEnd)
{
    auto lines = Lines({"ab ab", "x ab ab", "zzz"});
    TEasySearchSettings& s = Search();
    s.SetTextToFind("ab");
    s.SetDirection(TEasySearchDirection::srBackward);
    s.SetFirstSearch(true);
    TPoint pos{1, 0};
    int len = 0;
    // Backward from the end, the last "ab" is at column 6 of "x ab ab".
    ASSERT_TRUE(SearchText(s, *lines, pos, len, Delims));
    EXPECT_EQ(pos, (TPoint{6, 1}));
    EXPECT_EQ(len, 2);
    // "$" backward from the end finds the end of the last line first.
    s.SetTextToFind("$");
    s.SetRegularExpr(true);
    s.SetFirstSearch(true);
    ASSERT_TRUE(SearchText(s, *lines, pos, len, Delims));
    // Column 4 is one past the end of "zzz".
    EXPECT_EQ(pos, (TPoint{4, 2}));
}

TEST_F(SearchTextTest, FromCursorKeepsThePosition)
{
    auto lines = Lines({"ab ab", "ab"});
    TEasySearchSettings& s = Search();
    s.SetTextToFind("ab");
    s.SetOrigin(TEasySearchOrigin::sgFromCursor);
    s.SetFirstSearch(true);
    TPoint pos{2, 0};
    int len = 0;
    // From the cursor at column 2, the match at column 1 lies behind it, so the next "ab", at
    // column 4, is found.
    ASSERT_TRUE(SearchText(s, *lines, pos, len, Delims));
    EXPECT_EQ(pos, (TPoint{4, 0}));
    EXPECT_FALSE(s.FirstSearch());
}

TEST_F(SearchTextTest, WholeWordsFindAPhraseWithABlank)
{
    auto lines = Lines({"xfoo bar foo barx foo bar."});
    TEasySearchSettings& s = Search();
    s.SetTextToFind("FOO BAR");
    s.SetWholeWordsOnly(true);
    TPoint pos{1, 0};
    int len = 0;
    // With case ignored, the "foo bar" at 2 follows 'x' and the one at 10 is followed by 'x'. The
    // one at 19 is followed by '.', a delimiter, so it is the hit, 7 characters long.
    ASSERT_TRUE(SearchText(s, *lines, pos, len, Delims));
    EXPECT_EQ(pos, (TPoint{19, 0}));
    EXPECT_EQ(len, 7);
    s.SetCaseSensitive(true);
    pos = {1, 0};
    // Case-sensitively, "FOO BAR" occurs nowhere.
    EXPECT_FALSE(SearchText(s, *lines, pos, len, Delims));
}

TEST_F(SearchTextTest, EmptyMatchAtTheStartMovesOn)
{
    struct Row {
        TPoint Start;
        TPoint Expected;
    };
    auto lines = Lines({"ab", "cd"});
    // "x*" matches empty everywhere. From column 1 the result is column 2 of the same line. From
    // the end of the first line it is column 0 of the next line. At the end of the last line the
    // start position comes back.
    for (const Row& r : {Row{{1, 0}, {2, 0}}, Row{{2, 0}, {0, 1}}, Row{{2, 1}, {2, 1}}}) {
        TEasySearchSettings& s = Search();
        s.SetTextToFind("x*");
        s.SetRegularExpr(true);
        TPoint pos = r.Start;
        int len = -1;
        ASSERT_TRUE(SearchText(s, *lines, pos, len, Delims));
        EXPECT_EQ(pos, r.Expected) << r.Start.X << "," << r.Start.Y;
        EXPECT_EQ(len, 0);
    }
}

TEST_F(SearchTextTest, InvalidPatternRaisesTheMatchersMessage)
{
    auto lines = Lines({"[abc", "c"});
    TEasySearchSettings& s = Search();
    s.SetTextToFind("[abc");
    s.SetRegularExpr(true);
    TPoint pos{1, 0};
    int len = 0;
    try {
        // The exception's text is the matcher's own, and neither the lines nor the position are
        // changed.
        SearchText(s, *lines, pos, len, Delims);
        FAIL() << "no exception";
    } catch (const EEasyRegExprError& e) {
        EXPECT_EQ(std::string(e.what()), "[abc is invalid mask at (5)");
    }
    EXPECT_EQ(lines->Get(0), "[abc");
    EXPECT_EQ(pos, (TPoint{1, 0}));
}

TEST_F(SearchTextTest, NoLinesFindNothing)
{
    TStringList lines;
    TEasySearchSettings& s = Search();
    s.SetTextToFind("a");
    TPoint pos{1, 0};
    int len = 0;
    EXPECT_FALSE(SearchText(s, lines, pos, len, Delims));
}

// Every hit grep reports (byte offsets of non-overlapping matches) is found, in order.
TEST_F(SearchTextTest, MatchesGrepOnAGeneratedFile)
{
    if (std::system("command -v grep >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "grep is not installed";
    // The fixed seed gives 400 lines of up to 59 characters drawn from "abAB c".
    std::mt19937 rng(20261213);
    const std::string alphabet = "abAB c";
    std::string text;
    // The byte offset of each line in the file, used to turn a (column, line) hit into grep's
    // offset.
    std::vector<long> lineStart;
    TStringList lines;
    for (int l = 0; l < 400; ++l) {
        lineStart.push_back(static_cast<long>(text.size()));
        std::string line;
        int n = static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i)
            line += alphabet[rng() % alphabet.size()];
        while (!line.empty() && line.back() == ' ')
            line.pop_back();  // the search ignores trailing blanks
        lines.Add(line);
        text += line + "\n";
    }
    const std::string file = FDir + "/haystack.txt";
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (bool ignoreCase : {false, true}) {
        const std::string needle = "aBa";
        // -b prints each hit's byte offset, -o prints one line per non-overlapping hit and -F
        // takes the needle literally. LC_ALL=C keeps -i to plain byte-wise case folding.
        std::string cmd = "LC_ALL=C grep -b -o -F " + std::string(ignoreCase ? "-i " : "") + "-e '" + needle + "' '" + file + "'";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::vector<long> expected;
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            expected.push_back(std::strtol(buf, nullptr, 10));
        ::pclose(p);
        ASSERT_FALSE(expected.empty());

        TEasySearchSettings& s = Search();
        s.SetTextToFind(needle);
        s.SetCaseSensitive(!ignoreCase);
        // Set again for each pass, so the second pass also starts from the scope's start.
        s.SetFirstSearch(true);
        std::vector<long> found;
        TPoint pos{1, 0};
        int len = 0;
        // Stops when the search fails or once it has found more hits than grep, which bounds the
        // loop either way.
        while (SearchText(s, lines, pos, len, Delims) && found.size() <= expected.size()) {
            // Column X counts from 1, so a hit at X=3 on a line starting at byte 100 is offset
            // 102.
            found.push_back(lineStart[static_cast<size_t>(pos.Y)] + pos.X - 1);
            // Moving past the whole match gives non-overlapping hits, as grep -o reports them.
            pos.X += len;
        }
        EXPECT_EQ(found, expected) << (ignoreCase ? "-i" : "case-sensitive");
    }
}

} // namespace
