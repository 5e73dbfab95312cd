// Tests of profile INI files: the reading rules, in-place edits that keep every other line, and saves only on change.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/IniFiles.h"

namespace pendrel {
namespace {

// Each test gets its own directory from mkdtemp, removed whole in TearDown. Write and Read use
// binary streams, so the expected files can be compared byte for byte, line breaks included.
class IniFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/pendrel-ini-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        FDir = tmpl;
        FName = FDir + "/test.ini";
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    void Write(const std::string& Text) const { std::ofstream(FName, std::ios::binary) << Text; }
    std::string Read() const
    {
        std::ifstream f(FName, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::string FDir, FName;
};

// Covers a key before any section, padding around a key and value, a second key differing only in
// case, matched and mismatched quotes, a line without '=', a commented key, a value holding '=', a
// padded section name and a repeat of [Main] in capitals.
const char* const Sample =
    "; settings\n"
    "top=outside any section\n"
    "[Main]\n"
    "  Width = 640 \n"
    "width=second\n"
    "Title=\"quoted\"\n"
    "Single='one'\n"
    "Mixed=\"no'\n"
    "Only=\"\n"
    "no equals sign here\n"
    ";Hidden=1\n"
    "Flag=1\n"
    "Eq=a=b\n"
    "\n"
    "[ other ]\n"
    "Key=other\n"
    "[MAIN]\n"
    "Late=ignored\n";

TEST_F(IniFile, ReadsByTheProfileRules)
{
    Write(Sample);
    TIniFile ini(FName);
    // Section and key match without regard to case, and padding is trimmed: "  Width = 640 " is
    // found as WIDTH in main and reads "640". It comes before "width=second", so the first key of
    // a name wins.
    EXPECT_EQ(ini.ReadString("main", "WIDTH", "d"), "640");
    EXPECT_EQ(ini.ReadString("Main", "Title", "d"), "quoted");
    EXPECT_EQ(ini.ReadString("Main", "Single", "d"), "one");
    // Only a matching pair of quotes is stripped; a mismatched pair or a lone quote stays in the
    // value.
    EXPECT_EQ(ini.ReadString("Main", "Mixed", "d"), "\"no'");
    EXPECT_EQ(ini.ReadString("Main", "Only", "d"), "\"");
    EXPECT_EQ(ini.ReadString("Main", "Hidden", "d"), "d");
    EXPECT_EQ(ini.ReadString("Main", "Eq", "d"), "a=b");
    EXPECT_EQ(ini.ReadString("Main", "Late", "d"), "d");  // first section wins
    EXPECT_EQ(ini.ReadString("Main", "top", "d"), "d");
    // "[ other ]" answers to "Other", so section names are trimmed before they are compared.
    EXPECT_EQ(ini.ReadString("Other", "key", "d"), "other");
    EXPECT_EQ(ini.ReadString("None", "key", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("Main", "Width", 0), 640);
    // A value that is not a number gives the default; ReadBool on "quoted" keeps its default of
    // true the same way.
    EXPECT_EQ(ini.ReadInteger("Main", "Title", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Main", "Flag", false));
    EXPECT_TRUE(ini.ReadBool("Main", "Title", true));
    EXPECT_FALSE(ini.ReadBool("Main", "Missing", false));
    EXPECT_TRUE(ini.ValueExists("MAIN", "flag"));
    EXPECT_TRUE(ini.SectionExists("other"));
}

TEST_F(IniFile, ListsSectionsAndKeysInFileOrderAsTyped)
{
    Write(Sample);
    TIniFile ini(FName);
    TStringList list;
    ini.ReadSections(list);
    // Sections are listed once each, as first typed; the later [MAIN] does not add a third.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(0), "Main");
    EXPECT_EQ(list.Get(1), "other");
    ini.ReadSection("main", list);
    std::vector<std::string> keys;
    for (int i = 0; i < list.Count(); ++i)
        keys.push_back(list.Get(i));
    // The line without '=', the commented key and the repeated "width" are left out; the key list
    // keeps the first spelling.
    EXPECT_EQ(keys, (std::vector<std::string>{"Width", "Title", "Single", "Mixed", "Only", "Flag", "Eq"}));
    ini.ReadSectionValues("other", list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0), "Key=other");
}

TEST_F(IniFile, WriteEditsItsLineAndKeepsAllOthers)
{
    Write(Sample);
    TIniFile ini(FName);
    // The first matching line is rewritten whole with the key as written in this call;
    // "width=second" below it stays.
    ini.WriteString("MAIN", "width", "800");
    // A new key goes after the section's last key line, before the blank line. A new section goes
    // at the end of the file, and the saved file uses CRLF breaks throughout.
    ini.WriteString("Main", "New", "n");
    ini.WriteString("Added", "K", "v");
    ini.WriteBool("other", "B", false);
    EXPECT_EQ(Read(),
              "; settings\r\n"
              "top=outside any section\r\n"
              "[Main]\r\n"
              "width=800\r\n"
              "width=second\r\n"
              "Title=\"quoted\"\r\n"
              "Single='one'\r\n"
              "Mixed=\"no'\r\n"
              "Only=\"\r\n"
              "no equals sign here\r\n"
              ";Hidden=1\r\n"
              "Flag=1\r\n"
              "Eq=a=b\r\n"
              "New=n\r\n"
              "\r\n"
              "[ other ]\r\n"
              "Key=other\r\n"
              "B=0\r\n"
              "[MAIN]\r\n"
              "Late=ignored\r\n"
              "[Added]\r\n"
              "K=v\r\n");
    EXPECT_EQ(TIniFile(FName).ReadString("main", "width", ""), "800");
}

// Reads, a write of the same value, and deletes of absent entries change nothing, so the file must
// not be rewritten: its inode and modification time stay the same.
TEST_F(IniFile, SavesOnlyWhenSomethingChanged)
{
    Write("[S]\nA=1\n");
    struct stat before {};
    ::stat(FName.c_str(), &before);
    {
        TIniFile ini(FName);
        ini.ReadString("S", "A", "");
        ini.WriteString("S", "A", "1");
        ini.DeleteKey("S", "Missing");
        ini.EraseSection("Missing");
    }
    struct stat after {};
    ::stat(FName.c_str(), &after);
    EXPECT_EQ(Read(), "[S]\nA=1\n");
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

TEST_F(IniFile, EraseSectionAndDeleteKey)
{
    Write("[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nw=4\n");
    TIniFile ini(FName);
    ini.DeleteKey("a", "X");
    // "a" finds [A], the first section of that name, and removes x there.
    EXPECT_EQ(Read(), "[A]\r\ny=2\r\n[B]\r\nz=3\r\n[a]\r\nw=4\r\n");
    ini.EraseSection("A");
    // EraseSection removes every section of the name regardless of case, so both [A] and [a] go.
    EXPECT_EQ(Read(), "[B]\r\nz=3\r\n");
}

TEST_F(IniFile, AValueCannotAddLines)
{
    TIniFile ini(FName);
    ini.WriteString("S", "K", "one\r\n[Evil]\r\nX=1");
    EXPECT_FALSE(ini.SectionExists("Evil"));
    // CR and LF each become a space, giving two spaces per break, so the value stays on one line
    // and can never start a section.
    EXPECT_EQ(ini.ReadString("S", "K", ""), "one  [Evil]  X=1");
}

TEST_F(IniFile, MissingFileReadsDefaultsAndAWriteCreatesIt)
{
    TIniFile ini(FName);
    EXPECT_EQ(ini.ReadString("S", "K", "def"), "def");
    // Reading a missing file gives the defaults and does not create it; the first write does.
    EXPECT_FALSE(std::filesystem::exists(FName));
    ini.WriteInteger("S", "K", -5);
    EXPECT_EQ(Read(), "[S]\r\nK=-5\r\n");
    TIniFile other(FName);
    other.WriteString("S", "L", "x");
    EXPECT_EQ(ini.ReadString("S", "L", ""), "x");  // sees the other writer's change
}

TEST_F(IniFile, AnyBytesAndLineBreaks)
{
    // Mixes a lone CR and a lone LF as line breaks with a NUL byte inside a value, and ends on a
    // section header with no closing bracket or final break.
    Write(std::string("[S]\rA=\x01\xFF\0z\r\n\xE9=\xE9\n[T", 18));
    TIniFile ini(FName);
    EXPECT_EQ(ini.ReadString("S", "A", ""), std::string("\x01\xFF\0z", 4));
    EXPECT_EQ(ini.ReadString("s", "\xC9", ""), "\xE9");  // case through the code page
    EXPECT_TRUE(ini.SectionExists("T"));
}

} // namespace
} // namespace pendrel
