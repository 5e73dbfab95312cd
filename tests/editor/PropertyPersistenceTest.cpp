// Tests of published-property persistence: registry values by kind, stale values skipped, hex-line object files, object streams.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/base/EasyHolder.h"
#include "editor/base/EasyProps.h"
#include "editor/base/EasyUtils.h"
#include "platform/Collections.h"
#include "platform/TypInfo.h"

namespace pendrel {
namespace {

// A set of these is saved as one integer with one bit per element in declaration order, so poA is
// bit 0 and poD is bit 3.
enum class TPpOpt { poA, poB, poC, poD };
enum class TPpMode { pmOne, pmTwo, pmThree };

// A collection item whose table is chained to TCollectionItem's table; each item streams as an
// "item" block with Name then Size, in table order.
class TPpItem : public TCollectionItem {
public:
    std::string ClassName() const override { return "TPpItem"; }
    const TPropertyTable* PropertyTable() const override
    {
        // Built once on the first call and shared by every instance; each row names the property
        // and passes the same member as both the read and the write target.
        static const TPropertyTable Table = TPropertyTable::Of<TPpItem>("TPpItem", TCollectionItem::PropertyTable())
                                                .String("Name", &TPpItem::FName, &TPpItem::FName)
                                                .Integer("Size", &TPpItem::FSize, &TPpItem::FSize)
                                                .Build();
        return &Table;
    }
    std::string FName;
    int FSize = 0;
};

// The nested object: the registry saves it as its own subkey ("\Inner"), and the object text
// writes it as "P." lines inside a TEasyHolder.
class TPpInner : public TPersistent {
public:
    std::string ClassName() const override { return "TPpInner"; }
    const TPropertyTable* PropertyTable() const override
    {
        static const TPropertyTable Table = TPropertyTable::Of<TPpInner>("TPpInner")
                                                .Integer("Depth", &TPpInner::FDepth, &TPpInner::FDepth)
                                                .String("Label", &TPpInner::FLabel, &TPpInner::FLabel)
                                                .Build();
        return &Table;
    }
    int FDepth = 0;
    std::string FLabel;
};

// One published property of each kind the table builder offers, so that a single object covers
// every registry value kind.
class TPpSettings : public TPersistent {
public:
    std::string ClassName() const override { return "TPpSettings"; }
    const TPropertyTable* PropertyTable() const override
    {
        // Stored and StoredWhen act on the row just before them: "Images" is never saved, and
        // "Hidden" is saved only while FFlag is true, as TableRows checks.
        static const TPropertyTable Table =
            TPropertyTable::Of<TPpSettings>("TPpSettings")
                .Integer("Count", &TPpSettings::FCount, &TPpSettings::FCount)
                .Integer("Unsigned", &TPpSettings::FUnsigned, &TPpSettings::FUnsigned)
                .Char("Letter", &TPpSettings::FLetter, &TPpSettings::FLetter)
                .Boolean("Flag", &TPpSettings::FFlag, &TPpSettings::FFlag)
                .Enum("Mode", &TPpSettings::FMode, &TPpSettings::FMode, {"pmOne", "pmTwo", "pmThree"})
                .Set("Options", &TPpSettings::FOptions, &TPpSettings::FOptions, {"poA", "poB", "poC", "poD"})
                .Float("Ratio", &TPpSettings::FRatio, &TPpSettings::FRatio)
                .String("Text", &TPpSettings::FText, &TPpSettings::FText)
                .Int64("Big", &TPpSettings::FBig, &TPpSettings::FBig)
                .Variant("Any", &TPpSettings::FAny, &TPpSettings::FAny)
                .Strings("Lines", [](TPpSettings& s) { return &s.FLines; })
                .Collection("Items", [](TPpSettings& s) { return &s.FItems; })
                .Object("Inner", [](TPpSettings& s) { return &s.FInner; })
                .Object("Images", [](TPpSettings& s) { return &s.FImages; })
                .Stored(false)
                .Integer("Hidden", &TPpSettings::FHidden, &TPpSettings::FHidden)
                .StoredWhen([](const TPpSettings& s) { return s.FFlag; })
                .Build();
        return &Table;
    }
    int FCount = 0;
    uint32_t FUnsigned = 0;
    char FLetter = 'a';
    bool FFlag = false;
    TPpMode FMode = TPpMode::pmOne;
    TSet<TPpOpt> FOptions;
    double FRatio = 0;
    std::string FText;
    int64_t FBig = 0;
    // Starts as an integer variant, so an untouched object saves "Any" as an integer value.
    TVariant FAny = TVariant(0);
    TStringList FLines;
    // The factory makes each Add() return a new TPpItem, which is why the tests can static_cast
    // the result.
    TCollection FItems{TCollection::FactoryOf<TPpItem>()};
    TPpInner FInner;
    // Same type as FInner but marked not stored, so no subkey is written for it.
    TPpInner FImages;
    int FHidden = 0;
};

// Each test gets a fresh configuration directory. XDG_CONFIG_HOME points at a new temporary
// folder, and the user store is reset so that the next CurrentUserStore() call uses that folder.
class PersistenceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp needs a writable array ending in XXXXXX and replaces those characters in place;
        // a null result stops the test.
        char tmpl[] = "/tmp/pendrel-props-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        FDir = tmpl;
        // The earlier value is kept so that TearDown can restore it, or unset the variable if
        // there was none.
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            FOld = old, FHadOld = true;
        ::setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
        ResetCurrentUserStore();
    }
    void TearDown() override
    {
        // The store is reset before the directory is removed, so that no cached store still refers
        // to it.
        ResetCurrentUserStore();
        if (FHadOld)
            ::setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(FDir);
    }
    // Reads the whole file as bytes; a missing file gives an empty string.
    static std::string ReadFile(const std::string& Name)
    {
        std::ifstream f(Name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::string FDir, FOld;
    bool FHadOld = false;
};

using PropertyPersistence = PersistenceFixture;
using EasyIniFileTest = PersistenceFixture;
using ObjectStream = PersistenceFixture;

// Every test in this file reads and writes under this one key.
const std::string Key = RegistryRoot + "Props";

// Checks the raw registry value kind and form that each property is saved as, not just the round
// trip.
TEST_F(PropertyPersistence, TableRows)
{
    TPpSettings s;
    s.FOptions = {TPpOpt::poA, TPpOpt::poD};
    s.FLines.Add("a");
    s.FLines.Add("b");
    SaveProperties(s, Key);
    TRegistryStore& r = CurrentUserStore();
    // 9 = poA (bit 0, value 1) + poD (bit 3, value 8).
    EXPECT_EQ(r.ReadInteger(Key, "Options"), 9);
    // A string list is saved as one string with its entries joined by CR LF.
    EXPECT_EQ(r.ReadString(Key, "Lines"), "a\r\nb");
    EXPECT_TRUE(r.KeyExists(Key + "\\Inner"));
    EXPECT_FALSE(r.KeyExists(Key + "\\Images"));  // not stored: no subkey
    EXPECT_FALSE(r.ValueExists(Key, "Hidden"));   // stored only while Flag
    EXPECT_EQ(r.ReadInteger(Key, "Flag"), 0);
    EXPECT_EQ(r.ReadInteger(Key, "Mode"), 0);
    EXPECT_EQ(r.ReadInteger(Key, "Letter"), 'a');
    EXPECT_EQ(r.ReadFloat(Key, "Ratio"), 0.0);
    EXPECT_EQ(r.ReadString(Key, "Text"), "");
    EXPECT_EQ(r.ReadInteger(Key, "Any"), 0);
    ASSERT_TRUE(r.ReadBinary(Key, "Items"));
    // The collection goes in as a binary value holding text object format, starting at "object
    // TEasyHolder".
    EXPECT_EQ(r.ReadBinary(Key, "Items")->rfind("object TEasyHolder", 0), 0u);  // object text, no "TPF0"
}

// Values sit at awkward edges: a negative count, an unsigned above the int range, a high-bit char,
// 0.1 (not exact in binary), CR LF and quotes in text, 2^40 (beyond 32 bits), an empty middle list
// entry and an apostrophe in an item name.
TEST_F(PropertyPersistence, RoundTripsEveryKind)
{
    TPpSettings a;
    a.FCount = -5;
    a.FUnsigned = 0xFFFFFFF0u;
    a.FLetter = '\xE9';
    a.FFlag = true;
    a.FMode = TPpMode::pmThree;
    a.FOptions = {TPpOpt::poB, TPpOpt::poC};
    a.FRatio = 0.1;
    a.FText = "line\r\nwith \"quotes\" \x81";
    a.FBig = int64_t{1} << 40;
    a.FAny = TVariant("var");
    a.FLines.Add("x");
    a.FLines.Add("");
    a.FLines.Add("z");
    a.FInner.FDepth = 3;
    a.FInner.FLabel = "in";
    // Stored because FFlag is true at save time.
    a.FHidden = 7;
    for (int i = 0; i < 2; ++i) {
        auto* it = static_cast<TPpItem*>(a.FItems.Add());
        it->FName = "item'" + std::to_string(i);
        it->FSize = i + 10;
    }
    SaveProperties(a, Key);
    ResetCurrentUserStore();  // read back from the file
    TPpSettings b;
    LoadProperties(b, Key);
    EXPECT_EQ(b.FCount, -5);
    EXPECT_EQ(b.FUnsigned, 0xFFFFFFF0u);
    EXPECT_EQ(b.FLetter, '\xE9');
    EXPECT_TRUE(b.FFlag);
    EXPECT_EQ(b.FMode, TPpMode::pmThree);
    EXPECT_EQ(b.FOptions, (TSet<TPpOpt>{TPpOpt::poB, TPpOpt::poC}));
    EXPECT_EQ(b.FRatio, 0.1);
    EXPECT_EQ(b.FText, a.FText);
    EXPECT_EQ(b.FBig, int64_t{1} << 40);
    EXPECT_EQ(b.FAny, TVariant("var"));
    ASSERT_EQ(b.FLines.Count(), 3);
    EXPECT_EQ(b.FLines.Get(1), "");
    EXPECT_EQ(b.FInner.FDepth, 3);
    EXPECT_EQ(b.FInner.FLabel, "in");
    EXPECT_EQ(b.FHidden, 7);
    ASSERT_EQ(b.FItems.Count(), 2);
    EXPECT_EQ(b.FItems.ItemsAs<TPpItem>(1)->FName, "item'1");
    EXPECT_EQ(b.FItems.ItemsAs<TPpItem>(1)->FSize, 11);
}

// Values of the wrong registry kind, or out of range for their property, are skipped without
// throwing and leave the field as it was. The one exception is a numeric string for a Boolean,
// which is accepted.
TEST_F(PropertyPersistence, ForeignKindsAreSkipped)
{
    TRegistryStore& r = CurrentUserStore();
    r.WriteInteger(Key, "Text", 42);               // DWORD into a string
    r.WriteString(Key, "Count", "abc");            // not a number into an integer
    r.WriteBinary(Key, "Items", "garbage \x01");   // a collection that does not parse
    r.WriteInteger(Key, "Mode", 7);                // out of a 3-element enumeration
    // 16 is bit 4, but the set has only bits 0 to 3.
    r.WriteInteger(Key, "Options", 16);            // a bit with no element
    r.WriteInteger(Key, "Letter", 300);            // no character
    r.WriteBinary(Key, "Ratio", "x");              // binary into a float
    r.WriteFloat(Key, "Lines", 1.5);               // float into a list
    r.WriteBinary(Key, "Any", "x");                // binary into a variant
    r.WriteString(Key, "Flag", "1");               // a number as text is taken
    TPpSettings s;
    s.FText = "keep";
    s.FCount = 4;
    s.FMode = TPpMode::pmTwo;
    s.FLetter = 'q';
    s.FRatio = 2.5;
    s.FLines.Add("keep");
    static_cast<TPpItem*>(s.FItems.Add())->FName = "keep";
    EXPECT_NO_THROW(LoadProperties(s, Key));
    EXPECT_EQ(s.FText, "keep");
    EXPECT_EQ(s.FCount, 4);
    EXPECT_EQ(s.FMode, TPpMode::pmTwo);
    // Empty because FOptions started empty and the value 16 was rejected.
    EXPECT_TRUE(s.FOptions.Empty());
    EXPECT_EQ(s.FLetter, 'q');
    EXPECT_EQ(s.FRatio, 2.5);
    ASSERT_EQ(s.FLines.Count(), 1);
    ASSERT_EQ(s.FItems.Count(), 1);
    EXPECT_EQ(s.FItems.ItemsAs<TPpItem>(0)->FName, "keep");
    EXPECT_EQ(s.FAny, TVariant(0));
    EXPECT_TRUE(s.FFlag);
}

// A load changes only the properties that have a value. The "\Inner" subkey is read into FInner,
// and a float property accepts a numeric string.
TEST_F(PropertyPersistence, OnlyTheValuesThatExistChange)
{
    TRegistryStore& r = CurrentUserStore();
    r.WriteInteger(Key, "Count", 12);
    r.WriteString(Key + "\\Inner", "Label", "deep");
    r.WriteString(Key, "Ratio", "0.75");
    TPpSettings s;
    s.FText = "keep";
    s.FInner.FDepth = 2;
    LoadProperties(s, Key);
    EXPECT_EQ(s.FCount, 12);
    EXPECT_EQ(s.FText, "keep");
    EXPECT_EQ(s.FInner.FLabel, "deep");
    EXPECT_EQ(s.FInner.FDepth, 2);
    EXPECT_EQ(s.FRatio, 0.75);
}

// Loading from an absent key must not create it as a side effect.
TEST_F(PropertyPersistence, MissingKeyLeavesEverythingAndCreatesNothing)
{
    TPpSettings s;
    s.FCount = 3;
    LoadProperties(s, Key);
    EXPECT_EQ(s.FCount, 3);
    EXPECT_FALSE(CurrentUserStore().KeyExists(Key));
}

// WriteVariantValue picks the registry kind from the variant type: string to string, Boolean and
// small integer to integer, single, date and currency to float. Empty, null and 64-bit integer
// variants throw "Unknown Registry Type" and write nothing.
TEST_F(PropertyPersistence, VariantValuesByKind)
{
    WriteVariantValue(Key, "S", TVariant("text"));
    WriteVariantValue(Key, "B", TVariant(true));
    WriteVariantValue(Key, "I", TVariant::Smallint(-3));
    WriteVariantValue(Key, "F", TVariant::Single(0.5f));
    WriteVariantValue(Key, "D", TVariant::Date(45000.25));
    WriteVariantValue(Key, "C", TVariant::Currency(1.5));
    TRegistryStore& r = CurrentUserStore();
    EXPECT_EQ(r.ReadString(Key, "S"), "text");
    EXPECT_EQ(r.ReadInteger(Key, "B"), 1);
    EXPECT_EQ(r.ReadInteger(Key, "I"), -3);
    EXPECT_EQ(r.ReadFloat(Key, "F"), 0.5);
    EXPECT_EQ(r.ReadFloat(Key, "D"), 45000.25);
    EXPECT_EQ(r.ReadFloat(Key, "C"), 1.5);
    for (const TVariant& bad : {TVariant(), TVariant::Null(), TVariant(int64_t{5})}) {
        try {
            WriteVariantValue(Key, "X", bad);
            ADD_FAILURE() << "no error for " << VarTypeName(bad.VarType());
        } catch (const EEasyEditError& e) {
            EXPECT_EQ(e.Message(), "Unknown Registry Type");
        }
    }
    EXPECT_FALSE(r.ValueExists(Key, "X"));
    // An integer value reads back as an integer variant, and a float value reads back as a double
    // variant (0.5).
    EXPECT_EQ(ReadVariantValue(Key, "S", TVariant()), TVariant("text"));
    EXPECT_EQ(ReadVariantValue(Key, "I", TVariant()), TVariant(-3));
    EXPECT_EQ(ReadVariantValue(Key, "F", TVariant()), TVariant(0.5));
    // The given default comes back both for a missing value and for a binary value, which has no
    // variant form.
    EXPECT_EQ(ReadVariantValue(Key, "Missing", TVariant("d")), TVariant("d"));
    r.WriteBinary(Key, "Bin", "x");
    EXPECT_EQ(ReadVariantValue(Key, "Bin", TVariant("d")), TVariant("d"));
}

TEST_F(PropertyPersistence, BinaryStreams)
{
    TMemoryStream ms;
    ms.WriteString(std::string("\0\x01\xFF", 3));
    WriteBinaryStream(Key, "Blob", ms);  // the whole content, wherever the position is
    // The stream that is read back is positioned at 0, and the result is nullptr when the value or
    // the key does not exist.
    auto back = ReadBinaryStream(Key, "Blob");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Position(), 0);
    EXPECT_EQ(back->DataString(), std::string("\0\x01\xFF", 3));
    EXPECT_EQ(ReadBinaryStream(Key, "None"), nullptr);
    EXPECT_EQ(ReadBinaryStream("No\\Key", "Blob"), nullptr);
}

// Keys match without regard to case, the first matching line wins, and the value is everything
// after the first '='. Writing an unchanged value leaves the file untouched, while a changed value
// rewrites the whole file with CR LF endings and keeps the other lines.
TEST_F(EasyIniFileTest, ReadsTheFirstEqualsAndWritesAtTheChangingWrite)
{
    const std::string name = FDir + "/hist.txt";
    std::ofstream(name, std::ios::binary) << "Find=a=b\nfind=second\nno equals\n";
    struct stat before {};
    ::stat(name.c_str(), &before);
    {
        TEasyIniFile ini(name);
        EXPECT_EQ(ini.ReadString("FIND", "d"), "a=b");
        EXPECT_EQ(ini.ReadString("Other", "d"), "d");
        ini.WriteString("find", "a=b");  // no change: no write
    }
    struct stat after {};
    ::stat(name.c_str(), &after);
    EXPECT_EQ(ReadFile(name), "Find=a=b\nfind=second\nno equals\n");
    // The same inode and modification time show that the file was neither replaced nor rewritten.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

    TEasyIniFile ini(name);
    ini.WriteString("Find", "new");
    // Only the first matching line takes the new value; the duplicate "find" line and the line
    // without '=' are kept.
    EXPECT_EQ(ReadFile(name), "Find=new\r\nfind=second\r\nno equals\r\n");
    ini.WriteString("Replace", "x\r\ny");
    // A new key is appended at the end, and each CR and LF in the value becomes a space, giving "x
    // y".
    EXPECT_EQ(ReadFile(name), "Find=new\r\nfind=second\r\nno equals\r\nReplace=x  y\r\n");
}

// With an empty file name, values are kept in memory and can still be read back.
TEST_F(EasyIniFileTest, WithoutAFileNameNothingIsWritten)
{
    TEasyIniFile ini("");
    ini.WriteString("A", "1");
    EXPECT_EQ(ini.ReadString("a", ""), "1");
}

// An object is saved as "Section=" followed by the hex of its object text. On load the section
// name matches without regard to case, a missing section does nothing, and bad text throws
// EParserError without changing the object.
TEST_F(EasyIniFileTest, ObjectAsHexLine)
{
    const std::string name = FDir + "/EditorSettings.txt";
    TPpSettings a;
    a.FCount = 77;
    a.FText = "it's \xE9";
    static_cast<TPpItem*>(a.FItems.Add())->FName = "one";
    SaveObjectToIniFile(a, name, "Settings");
    SaveObjectToIniFile(a.FInner, name, "Other");
    std::string file = ReadFile(name);
    ASSERT_EQ(file.rfind("Settings=", 0), 0u);
    TMemoryStream ms;
    ObjectToStream(ms, a);
    // 9 skips the "Settings=" prefix, and the line ends at the first CR LF.
    EXPECT_EQ(file.substr(9, file.find("\r\n") - 9), StrToHex(ms.DataString()));

    TPpSettings b;
    LoadObjectFromIniFile(b, name, "settings");
    EXPECT_EQ(b.FCount, 77);
    EXPECT_EQ(b.FText, "it's \xE9");
    ASSERT_EQ(b.FItems.Count(), 1);
    LoadObjectFromIniFile(b, name, "Missing");  // nothing there: nothing happens
    EXPECT_EQ(b.FCount, 77);

    // A string given to the integer property Count makes the parse fail.
    std::ofstream(name, std::ios::binary) << "Settings=" << StrToHex("object TEasyHolder\n P.Count = 'x'\nend");
    EXPECT_THROW(LoadObjectFromIniFile(b, name, "Settings"), EParserError);
    EXPECT_EQ(b.FCount, 77);
}

// Checks the hex line against xxd's plain-hex reverse (-r -p), so the encoding is ordinary
// two-digit hex per byte.
TEST_F(EasyIniFileTest, HexMatchesXxd)
{
    if (std::system("command -v xxd >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xxd is not installed";
    const std::string name = FDir + "/obj.txt";
    TPpSettings a;
    // The bytes cover NUL, a control character, 0x7F and both sides of the high bit.
    a.FText = std::string("\0\x01\x7F\x80\xFF", 5);
    SaveObjectToIniFile(a, name, "O");
    std::string line = ReadFile(name);
    // 2 skips the "O=" prefix.
    std::string hex = line.substr(2, line.find("\r\n") - 2);
    std::ofstream(FDir + "/hex") << hex;
    ASSERT_EQ(std::system(("xxd -r -p " + FDir + "/hex > " + FDir + "/bin").c_str()), 0);
    TMemoryStream ms;
    ObjectToStream(ms, a);
    EXPECT_EQ(ReadFile(FDir + "/bin"), ms.DataString());
}

// An object that is not a component is wrapped in a TEasyHolder, with its properties written as
// "P.<name>" lines indented by two spaces.
TEST_F(ObjectStream, NonComponentTravelsThroughTheHolder)
{
    TPpInner a;
    a.FDepth = 5;
    a.FLabel = "x";
    TMemoryStream ms;
    ObjectToStream(ms, a);
    EXPECT_EQ(ms.DataString(), "object TEasyHolder\n  P.Depth = 5\n  P.Label = 'x'\nend\n");
    ms.SetPosition(0);
    TPpInner b;
    ObjectFromStream(ms, b);
    EXPECT_EQ(b.FDepth, 5);
    EXPECT_EQ(b.FLabel, "x");
}

// A collection is written as the holder's "P = < item ... end>" list. Loading replaces the
// existing items, so the pre-added item in d leaves a count of 2, not 3.
TEST_F(ObjectStream, CollectionAndComponent)
{
    TCollection c(TCollection::FactoryOf<TPpItem>());
    static_cast<TPpItem*>(c.Add())->FName = "a";
    static_cast<TPpItem*>(c.Add())->FName = "b";
    TMemoryStream ms;
    ObjectToStream(ms, c);
    EXPECT_EQ(ms.DataString(),
              "object TEasyHolder\n  P = <\n    item\n      Name = 'a'\n      Size = 0\n    end\n"
              "    item\n      Name = 'b'\n      Size = 0\n    end>\nend\n");
    ms.SetPosition(0);
    TCollection d(TCollection::FactoryOf<TPpItem>());
    d.Add();
    ObjectFromStream(ms, d);
    ASSERT_EQ(d.Count(), 2);
    EXPECT_EQ(d.ItemsAs<TPpItem>(1)->FName, "b");

    TEasyHolder h;
    h.SetName("H");
    TMemoryStream hs;
    ObjectToStream(hs, h);
    // A named holder writes "object <name>: <class>", and with no properties its body is empty.
    EXPECT_EQ(hs.DataString(), "object H: TEasyHolder\nend\n");
}

} // namespace
} // namespace pendrel
