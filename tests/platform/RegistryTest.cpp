// Tests of the registry store: kinds, keys, the file form, bad lines, batches and two writers on one file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Classes.h"
#include "platform/Registry.h"

namespace pendrel {
namespace {

// Each test points XDG_CONFIG_HOME at a fresh temp folder and resets the shared store so it picks
// up that folder. TearDown undoes both and deletes the folder.
class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/pendrel-reg-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        FDir = tmpl;
        // The old value is remembered, even when empty, so TearDown can restore it. Without it the
        // variable is unset again.
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            FOld = old, FHadOld = true;
        ::setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
        // The reset comes after setenv, so the shared store is rebuilt from the new folder.
        ResetCurrentUserStore();
    }
    void TearDown() override
    {
        // The reset comes before the environment is restored, so no store keeps the deleted
        // folder.
        ResetCurrentUserStore();
        if (FHadOld)
            ::setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(FDir);
    }
    // The path of the per-root file for HKEY_CURRENT_USER.
    std::string File() const { return FDir + "/pendrel-editor/HKEY_CURRENT_USER.txt"; }
    std::string Read(const std::string& Name) const
    {
        std::ifstream f(Name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    void Write(const std::string& Text) const
    {
        std::filesystem::create_directories(FDir + "/pendrel-editor");
        std::ofstream(File(), std::ios::binary) << Text;
    }

    std::string FDir, FOld;
    bool FHadOld = false;
};

const std::string Key = "Software\\Pendrel Software\\Pendrel Editor\\Test";

TEST_F(RegistryStore, FileLivesUnderTheConfigFolderPerRoot)
{
    TRegistryStore s;
    EXPECT_EQ(s.FileName(), File());
    EXPECT_EQ(TRegistryStore::StoreFileName("HKEY_CLASSES_ROOT"), FDir + "/pendrel-editor/HKEY_CLASSES_ROOT.txt");
    // A root name that is empty or holds path parts throws EConvertError instead of naming a file
    // outside the folder.
    EXPECT_THROW(TRegistryStore("../etc"), EConvertError);
    EXPECT_THROW(TRegistryStore(""), EConvertError);
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
    // With a relative XDG_CONFIG_HOME the file name comes from somewhere else and never contains
    // the relative path.
    EXPECT_EQ(TRegistryStore::StoreFileName("X").find("relative"), std::string::npos);
}

TEST_F(RegistryStore, RoundTripsEveryKind)
{
    // Every byte value from 0 to 255 in order, to show that binary data survives untouched.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    const std::string text = "a\r\nb \"q\" \\ \x81 \xE9 \x01 end";
    {
        TRegistryStore s;
        s.WriteString(Key, "Text", text);
        s.WriteString(Key, "Empty", "");
        // Value names are matched without regard to case: the read below uses "name" for "Name".
        s.WriteString(Key, "Name \"\x81\"\r\n", "odd name");
        // Key paths also ignore case, since the read uses SUB, X and V. Brackets and percent signs
        // stay part of the name.
        s.WriteString(Key + "\\Sub \x81[x]%", "v", "in an odd key");
        s.WriteInteger(Key, "Int", -2);
        s.WriteInteger(Key, "Max", 2147483647);
        s.WriteBinary(Key, "Bytes", all);
        s.WriteBinary(Key, "None", "");
        s.WriteFloat(Key, "Tenth", 0.1);
        // The largest-magnitude double and the smallest subnormal must both round-trip exactly.
        s.WriteFloat(Key, "Huge", -1.7976931348623157e308);
        s.WriteFloat(Key, "Tiny", 5e-324);
    }
    TRegistryStore r;
    EXPECT_EQ(r.ReadString(Key, "Text"), text);
    EXPECT_EQ(r.ReadString(Key, "Empty"), "");
    EXPECT_EQ(r.ReadString(Key, "name \"\x81\"\r\n"), "odd name");
    EXPECT_EQ(r.ReadString(Key + "\\SUB \x81[X]%", "V"), "in an odd key");
    EXPECT_EQ(r.ReadInteger(Key, "Int"), -2);
    EXPECT_EQ(r.ReadInteger(Key, "Max"), 2147483647);
    EXPECT_EQ(r.ReadBinary(Key, "Bytes"), all);
    EXPECT_EQ(r.ReadBinary(Key, "None"), "");
    EXPECT_EQ(r.ReadFloat(Key, "Tenth"), 0.1);
    EXPECT_EQ(r.ReadFloat(Key, "Huge"), -1.7976931348623157e308);
    EXPECT_EQ(r.ReadFloat(Key, "Tiny"), 5e-324);
    // The file is UTF-8 text: each line one section or value.
    std::string file = Read(File());
    // CR, LF and 0x01 become \x escapes, as does 0x81, which stays \x81. Quotes and backslashes
    // are escaped, and 0xE9 is written as the UTF-8 é.
    EXPECT_NE(file.find("\"Text\"=sz:\"a\\x0D\\x0Ab \\\"q\\\" \\\\ \\x81 \xC3\xA9 \\x01 end\""), std::string::npos) << file;
    // A dword is eight hex digits of the two's complement, so -2 is written as FFFFFFFE.
    EXPECT_NE(file.find("\"Int\"=dword:FFFFFFFE\n"), std::string::npos);
    EXPECT_NE(file.find("\"Tenth\"=float:0.1\n"), std::string::npos);
    // In section names 0x81 becomes %81 and a percent sign becomes %25, so the escape stays
    // unambiguous. Brackets are kept.
    EXPECT_NE(file.find("[Software\\Pendrel Software\\Pendrel Editor\\Test\\Sub %81[x]%25]\n"), std::string::npos);
}

// Reading a value as another kind gives an empty optional, the same as a missing value or key.
// GetDataType ignores case and answers rdUnknown for missing values.
TEST_F(RegistryStore, AnotherKindOrAMissingValueReadsAsAbsent)
{
    TRegistryStore s;
    s.WriteInteger(Key, "N", 5);
    EXPECT_FALSE(s.ReadString(Key, "N"));
    EXPECT_FALSE(s.ReadFloat(Key, "N"));
    EXPECT_FALSE(s.ReadBinary(Key, "N"));
    EXPECT_FALSE(s.ReadInteger(Key, "Missing"));
    EXPECT_FALSE(s.ReadInteger("No\\Such\\Key", "N"));
    EXPECT_EQ(s.GetDataType(Key, "n"), TRegDataType::rdInteger);
    EXPECT_EQ(s.GetDataType(Key, "x"), TRegDataType::rdUnknown);
}

TEST_F(RegistryStore, KeysWithoutCaseAndWithTheirTree)
{
    TRegistryStore s;
    // Leading and trailing backslashes are dropped, and "" names the root, which always exists.
    s.CreateKey("\\A\\B\\C");
    s.WriteString("a\\b", "v", "1");
    s.WriteString("A\\bb", "v", "2");
    EXPECT_TRUE(s.KeyExists("a\\B\\c\\"));
    EXPECT_TRUE(s.KeyExists("A"));
    EXPECT_TRUE(s.KeyExists(""));
    // Subkey names keep their stored spelling, listed as "B" then "bb".
    EXPECT_EQ(s.GetKeyNames("a"), (std::vector<std::string>{"B", "bb"}));
    EXPECT_EQ(s.GetKeyNames(""), (std::vector<std::string>{"A"}));
    EXPECT_EQ(s.GetValueNames("A\\B"), (std::vector<std::string>{"v"}));
    // Deleting a key removes its whole subtree. A second delete of the same key returns false.
    EXPECT_TRUE(s.DeleteKey("a\\b"));
    EXPECT_FALSE(s.KeyExists("A\\B\\C"));
    EXPECT_FALSE(s.KeyExists("A\\B"));
    EXPECT_EQ(s.ReadString("A\\BB", "V"), "2");
    EXPECT_FALSE(s.DeleteKey("A\\B"));
    EXPECT_TRUE(s.DeleteValue("a\\bb", "V"));
    EXPECT_FALSE(s.ValueExists("a\\bb", "v"));
    s.WriteString("A", "v", "new");
    s.WriteString("A", "V", "newer");  // same value: keeps the first spelling
    EXPECT_EQ(s.GetValueNames("A"), (std::vector<std::string>{"v"}));
    // A fresh store reads the file, so deletions and the overwritten value were saved.
    TRegistryStore r;
    EXPECT_TRUE(r.KeyExists("A\\BB"));
    EXPECT_FALSE(r.KeyExists("A\\B"));
    EXPECT_EQ(r.ReadString("a", "v"), "newer");
}

TEST_F(RegistryStore, TwoStoresOnOneFileKeepBothValues)
{
    // Two stores share one file. b writes straight away while a's batch defers "Later". When the
    // batch closes, a merges with b's "Meanwhile" on disk instead of overwriting it.
    TRegistryStore a, b;
    a.WriteString(Key, "FromA", "a");
    b.WriteString(Key, "FromB", "b");
    {
        TRegistryStore::TBatch batch(a);
        a.WriteInteger(Key, "Later", 1);
        b.WriteInteger(Key, "Meanwhile", 2);
    }
    TRegistryStore c;
    EXPECT_EQ(c.ReadString(Key, "FromA"), "a");
    EXPECT_EQ(c.ReadString(Key, "FromB"), "b");
    EXPECT_EQ(c.ReadInteger(Key, "Later"), 1);
    EXPECT_EQ(c.ReadInteger(Key, "Meanwhile"), 2);
    EXPECT_EQ(a.ReadString(Key, "FromB"), "b");  // a reader sees the other writer's change
}

// Nested batches write once, when the outermost one closes. Until then no file exists, yet reads
// already see the pending value.
TEST_F(RegistryStore, BatchWritesOnceWhenTheOutermostCloses)
{
    TRegistryStore s;
    {
        TRegistryStore::TBatch outer(s);
        s.WriteString(Key, "x", "1");
        {
            TRegistryStore::TBatch inner(s);
            s.WriteString(Key, "y", "2");
        }
        EXPECT_FALSE(std::filesystem::exists(File()));
        EXPECT_EQ(s.ReadString(Key, "y"), "2");
        EXPECT_TRUE(s.HasPendingChanges());
    }
    EXPECT_FALSE(s.HasPendingChanges());
    EXPECT_EQ(TRegistryStore().ReadString(Key, "x"), "1");
}

TEST_F(RegistryStore, BadLinesAreSkippedAndTheOldFileIsKeptOnce)
{
    // BOM, comment and CRLF line ending are accepted. The orphan value before any key is dropped,
    // and a duplicate name keeps the first value. Bad hex digits, too many digits, trailing junk,
    // single-digit bytes, an unclosed string, a bad escape, invalid UTF-8, an unknown kind and
    // garbage are each skipped. An unclosed section also drops the values after it. Surrounding
    // blanks are trimmed and lowercase hex is read.
    const std::string bad =
        "\xEF\xBB\xBF; a comment\n"
        "\"orphan\"=sz:\"before any key\"\n"
        "[K]\n"
        "\"good\"=sz:\"yes\"\r\n"
        "\"good\"=sz:\"second\"\n"
        "\"n\"=dword:1G\n"
        "\"n2\"=dword:123456789\n"
        "\"f\"=float:1.5x\n"
        "\"h\"=hex:0,1\n"
        "\"s\"=sz:\"open\n"
        "\"e\"=sz:\"bad \\q escape\"\n"
        "\"u\"=sz:\"\xC3\x28\"\n"
        "\"k\"=kind:1\n"
        "garbage\n"
        "[broken\n"
        "\"lost\"=sz:\"in no key\"\n"
        "[L]\n"
        "  \"ok\"=dword:0000000A  \n"
        "\"bin\"=hex:0A,ff\n";
    Write(bad);
    TRegistryStore s;
    EXPECT_EQ(s.ReadString("K", "good"), "yes");
    EXPECT_EQ(s.GetValueNames("K"), (std::vector<std::string>{"good"}));
    EXPECT_EQ(s.ReadInteger("L", "ok"), 10);
    EXPECT_EQ(s.ReadBinary("L", "bin"), std::string("\x0A\xFF", 2));
    EXPECT_FALSE(s.KeyExists("broken"));
    // Loading alone makes no backup. The first write after a bad load copies the original file to
    // .bak byte for byte.
    EXPECT_FALSE(std::filesystem::exists(File() + ".bak"));
    s.WriteString("K", "new", "v");
    EXPECT_EQ(Read(File() + ".bak"), bad);
    // The rewritten file is clean: the next write keeps the .bak as it is.
    std::filesystem::remove(File() + ".bak");
    s.WriteString("K", "newer", "v");
    EXPECT_FALSE(std::filesystem::exists(File() + ".bak"));
    // "ok" is a dword, so reading it as a string gives nothing while reading it as an integer
    // gives 10.
    EXPECT_EQ(TRegistryStore().ReadString("L", "ok"), std::nullopt);
    EXPECT_EQ(TRegistryStore().ReadInteger("L", "ok"), 10);
}

// Sections are sorted, with A before A\B, and values are sorted by name within each. A blank line
// separates sections but none follows the last one. dword is padded to eight digits and hex bytes
// are uppercase.
TEST_F(RegistryStore, WritesTheDocumentedForm)
{
    TRegistryStore s;
    {
        TRegistryStore::TBatch batch(s);
        s.WriteInteger("A\\B", "Size", 8);
        s.WriteString("A\\B", "Font", "Courier New");
        s.WriteBinary("A", "Blob", std::string("\x01\xFF", 2));
        s.WriteFloat("A", "Zoom", 1.25);
    }
    EXPECT_EQ(Read(File()),
              "[A]\n"
              "\"Blob\"=hex:01,FF\n"
              "\"Zoom\"=float:1.25\n"
              "\n"
              "[A\\B]\n"
              "\"Font\"=sz:\"Courier New\"\n"
              "\"Size\"=dword:00000008\n");
}

TEST_F(RegistryStore, UnwritableFolderRaisesAndKeepsTheChangePending)
{
    TRegistryStore s;
    // A plain file where the store's folder belongs makes every write fail.
    std::ofstream(FDir + "/pendrel-editor") << "a file where the folder should be";
    // The failed write throws, yet the change stays pending and readable from memory.
    EXPECT_THROW(s.WriteString(Key, "x", "1"), Exception);
    EXPECT_TRUE(s.HasPendingChanges());
    EXPECT_EQ(s.ReadString(Key, "x"), "1");
    {
        TRegistryStore::TBatch batch(s);
        s.WriteString(Key, "y", "2");
    }  // a failed flush at the close is not raised
    EXPECT_TRUE(s.HasPendingChanges());
    std::filesystem::remove(FDir + "/pendrel-editor");
    // Once the folder can be created, Flush saves both pending values.
    s.Flush();
    EXPECT_EQ(TRegistryStore().ReadString(Key, "x"), "1");
    EXPECT_EQ(TRegistryStore().ReadString(Key, "y"), "2");
}

TEST_F(RegistryStore, SharedCurrentUserStoreFollowsTheEnvironment)
{
    // The shared store writes under the folder set by the fixture, and every call returns the same
    // instance.
    CurrentUserStore().WriteString(Key, "x", "1");
    EXPECT_TRUE(std::filesystem::exists(File()));
    EXPECT_EQ(&CurrentUserStore(), &CurrentUserStore());
}

} // namespace
} // namespace pendrel
