// Tests of the editor engine's base containers and utilities.
#include "editor/base/EasyUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ScriptedDialogs.h"
#include "platform/Services.h"

using namespace pendrel;

namespace {

// Probes all 256 byte values with Contains and counts the hits, so a test can pin the exact size
// of a character class without listing its members.
int CountMembers(const TCharSet& Set)
{
    int n = 0;
    for (int c = 0; c < 256; ++c)
        n += Set.Contains(static_cast<uint8_t>(c)) ? 1 : 0;
    return n;
}

// Restores an environment variable when the test ends.
class TEnvScope {
public:
    // Records whether the variable existed and its value at construction; the destructor puts that
    // state back, so a test that rewrites the variable leaves the process environment as it found
    // it, including when an ASSERT returns early.
    explicit TEnvScope(const char* Name) : FName(Name)
    {
        if (const char* v = std::getenv(Name)) {
            FHad = true;
            FValue = v;
        }
    }
    ~TEnvScope()
    {
        // setenv with overwrite 1 restores the saved value; a variable that was absent at
        // construction is removed again, not set to an empty value.
        if (FHad)
            ::setenv(FName.c_str(), FValue.c_str(), 1);
        else
            ::unsetenv(FName.c_str());
    }

private:
    std::string FName;
    std::string FValue;
    // Separates "was unset" from "was set", since getenv returns a non-null pointer for any set
    // variable.
    bool FHad = false;
};

// Runs Command through the shell and returns its whole standard output, read in 4096-byte chunks
// until fread yields 0; if popen fails the result is empty, and the exit status from pclose is
// discarded.
std::string RunCapture(const std::string& Command)
{
    std::string out;
    if (FILE* p = ::popen(Command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Uses the POSIX shell builtin `command -v` with all output discarded; system returns 0 only when
// the tool is found on PATH.
bool HaveTool(const char* Name) { return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0; }

// Builds a per-process directory name under the system temp directory and removes anything left
// there from an earlier run; it does not create the directory, so callers must.
std::filesystem::path TempDir(const std::string& Name)
{
    auto dir = std::filesystem::temp_directory_path() / ("pendrel-easyutils-" + Name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

} // namespace

// ---- character classes and messages ----------------------------------------------------
TEST(EasyUtilsCharClasses, MembersAsDefined)
{
    // Exact member counts make any change to these class definitions fail here.
    EXPECT_EQ(CountMembers(IdentChars), 63);
    EXPECT_TRUE(IdentChars.Contains('_'));
    EXPECT_EQ(CountMembers(BlankChars), 32);
    // Byte 0 is excluded from BlankChars while byte 1 is included, so the two are checked
    // directly.
    EXPECT_FALSE(BlankChars.Contains(uint8_t{0}));
    EXPECT_TRUE(BlankChars.Contains(uint8_t{1}));
    EXPECT_EQ(CountMembers(DelimiterChars), 26);
    // These printable symbols must stay outside DelimiterChars.
    for (char c : std::string("'<>`_~"))
        EXPECT_FALSE(DelimiterChars.Contains(c)) << c;
    EXPECT_EQ(CountMembers(UrlChars), 8);
    EXPECT_TRUE(UrlChars.Contains('~'));
}

TEST(EasyUtilsMessages, TextsAndRegistryRoot)
{
    // Compared byte for byte because the texts are format strings whose %s and %d placeholders
    // callers fill in.
    EXPECT_STREQ(SReplaceOccurence, "Replace this occurence of '%s'?");
    EXPECT_STREQ(SListIndexError, "List Index out of bounds Index: %d");
    EXPECT_EQ(RegistryRoot, "Software\\Pendrel Software\\Pendrel Editor\\");
}

// ---- TEasySortedList ------------------------------------------------------------------------
TEST(EasyUtilsSortedList, AddKeepsOrderAndDuplicateRules)
{
    // Add keeps the list ordered by default, so inserting 5, 1, 3 yields 1, 3, 5.
    TEasySortedList<int> list;
    for (int v : {5, 1, 3})
        list.Add(v);
    EXPECT_EQ(list.List(), (std::vector<int>{1, 3, 5}));
    // Ignored duplicate: the existing index comes back, nothing is added.
    EXPECT_EQ(list.Add(3), 1);
    EXPECT_EQ(list.Count(), 3);
    // With dupError a duplicate Add throws EListError and leaves the list unchanged, as the count
    // check afterwards confirms.
    list.Duplicates = TDuplicates::dupError;
    EXPECT_THROW(list.Add(5), EListError);
    EXPECT_EQ(list.Count(), 3);
    // With dupAccept the second 3 is inserted next to the first.
    list.Duplicates = TDuplicates::dupAccept;
    list.Add(3);
    EXPECT_EQ(list.List(), (std::vector<int>{1, 3, 3, 5}));
}

TEST(EasyUtilsSortedList, FindKeyRemembersLastHitAndGivesInsertionPoint)
{
    TEasySortedList<int> list;
    for (int v : {10, 20, 30, 40})
        list.Add(v);
    int index = -1;
    // A hit returns true, sets index to the match and records it in LastFound.
    EXPECT_TRUE(list.FindKey(30, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.LastFound, 2);
    // A miss returns false with index set to the insertion point: 25 belongs before 30 at 2, and
    // 99 goes past the end at 4, which equals Count.
    EXPECT_FALSE(list.FindKey(25, index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.FindKey(99, index));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(list.IndexOfKey(10), 0);
    // Remove returns the index it removed from, or -1 when the key is absent.
    EXPECT_EQ(list.Remove(20), 1);
    EXPECT_EQ(list.Remove(20), -1);
    // A stale LastFound is never trusted blindly.
    EXPECT_EQ(list.IndexOfKey(30), 1);
}

TEST(EasyUtilsSortedList, UnsortedListSearchesLinearlyAndSorts)
{
    TEasySortedList<int> list;
    // With Sorted off, Add appends in arrival order, keeping the duplicate 2, and FindKey scans
    // linearly; Sort then orders the entries and keeps both 2s.
    list.Sorted = false;
    for (int v : {7, 2, 9, 2, 4})
        list.Add(v);
    int index = -1;
    EXPECT_TRUE(list.FindKey(9, index));
    EXPECT_EQ(index, 2);
    list.Sort();
    EXPECT_EQ(list.List(), (std::vector<int>{2, 2, 4, 7, 9}));
}

TEST(EasyUtilsSortedList, UpperBoundSearchFindsLastEntryAtOrBelowKey)
{
    TEasySortedList<int> list;
    // Pushing into List() directly bypasses Add, so the duplicate 4 stays without depending on the
    // Duplicates setting.
    for (int v : {2, 4, 4, 8})
        list.List().push_back(v);
    struct Case {
        int Key, Index;
        bool Equal;
    };
    // FindLastAtOrBefore sets index to the last entry not above Key and returns true only when
    // that entry equals Key: key 4 lands on the second 4 at 2, key 7 also gives 2, key 1 gives -1,
    // key 100 gives 3.
    for (Case c : {Case{1, -1, false}, Case{2, 0, true}, Case{3, 0, false}, Case{4, 2, true}, Case{7, 2, false},
                   Case{8, 3, true}, Case{100, 3, false}}) {
        // Preset to 99 so a search that never writes index is caught.
        int index = 99;
        EXPECT_EQ(list.FindLastAtOrBefore(c.Key, index), c.Equal) << c.Key;
        EXPECT_EQ(index, c.Index) << c.Key;
    }
}

// ---- TEasyRecordList -------------------------------------------------------------------------
TEST(EasyUtilsRecordList, CapacityGrowsByTheRule)
{
    TEasyRecordList list(6);
    std::vector<int> seen;
    // Logs capacity each time it changes while adding 118 entries.
    for (int i = 0; i < 118; ++i) {
        int before = list.Capacity();
        list.Add(nullptr);
        if (list.Capacity() != before)
            seen.push_back(list.Capacity());
    }
    // The expected steps are 4 up to 12, then 16 up to 76, then a quarter of the current capacity:
    // 76 plus 19 is 95, and 95 plus 23 is 118.
    EXPECT_EQ(seen, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(EasyUtilsRecordList, RecordsCopyDeleteAndBadIndices)
{
    struct Rec {
        int32_t A;
        int16_t B;
    };
    TEasyRecordListOf<Rec> list;
    for (int i = 0; i < 5; ++i)
        list.Add(Rec{i, static_cast<int16_t>(i * 10)});
    // Deleting record 1 shifts later records down, so slot 1 now holds the record with A 2 and
    // slot 3 the one with B 40.
    list.Delete(1);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[1].A, 2);
    EXPECT_EQ(list[3].B, 40);
    // An index equal to Count is accepted by Items.
    EXPECT_NO_THROW(list.Items(list.Count()));  // Add's slot
    try {
        // An index equal to Count is rejected by Delete, with the message built from
        // SListIndexError.
        list.Delete(4);
        FAIL() << "no error";
    } catch (const EEasyEditError& e) {
        EXPECT_STREQ(e.what(), "List Index out of bounds Index: 4");
    }
    EXPECT_THROW(list.Items(-1), EEasyEditError);
    EXPECT_EQ(list.Count(), 4);
    // SetCount accepts 0..Capacity only.
    EXPECT_THROW(list.SetCount(list.Capacity() + 1), EEasyEditError);
    // Shrinking keeps the leading records intact.
    list.SetCount(2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1].A, 2);
    // Clear also drops capacity to 0, after which even index 0 is out of range.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_THROW(list.Items(0), EEasyEditError);
}

// ---- TEasyNotifierList --------------------------------------------------------------------------
namespace {

// Logs each callback as "name:param"; on an opRemove notification it logs the removal and, when
// given a list, removes its own Changed entry from that list while the list is still walking its
// entries.
class TListener : public TComponent {
public:
    TListener(std::vector<std::string>& Log, std::string Name, TEasyNotifierList* List = nullptr)
        : FLog(Log), FList(List)
    {
        SetName(std::move(Name));
    }
    // Changed and Other are distinct methods on one object, so entries can differ by method alone.
    void Changed(TObject*, intptr_t Param) { FLog.push_back(Name() + ":" + std::to_string(Param)); }
    void Other(TObject*, intptr_t) { FLog.push_back(Name() + ":other"); }
    void Notification(TComponent*, TOperation Operation) override
    {
        if (Operation == TOperation::opRemove) {
            FLog.push_back(Name() + ":removed");
            if (FList)
                FList->Remove(&TListener::Changed, this);
        }
    }

private:
    std::vector<std::string>& FLog;
    TEasyNotifierList* FList;
};

} // namespace

TEST(EasyUtilsNotifierList, AddReplacesEqualEntryAndNotifiesInOrder)
{
    std::vector<std::string> log;
    TEasyNotifierList list;
    TListener a(log, "a"), b(log, "b");
    // An entry is identified by its method and object together; re-adding the equal (Changed, a)
    // entry drops the old one and appends it, so the count stays 3 and the order becomes b,
    // a:other, a.
    list.Add(&TListener::Changed, &a);
    list.Add(&TListener::Changed, &b);
    list.Add(&TListener::Other, &a);
    list.Add(&TListener::Changed, &a);  // equal entry moves to the end
    EXPECT_EQ(list.Count(), 3);
    // Notify calls entries front to back, passing the sender and the parameter.
    list.Notify(nullptr, 7);
    EXPECT_EQ(log, (std::vector<std::string>{"b:7", "a:other", "a:7"}));
    list.Remove(&TListener::Other, &a);
    EXPECT_EQ(list.Count(), 2);
}

TEST(EasyUtilsNotifierList, RemovalWalkSurvivesSelfRemoval)
{
    std::vector<std::string> log;
    TEasyNotifierList list;
    TListener a(log, "a", &list), b(log, "b", &list), c(log, "c", &list);
    list.Add(&TListener::Changed, &a);
    list.Add(&TListener::Changed, &b);
    list.Add(&TListener::Changed, &c);
    TComponent sender;
    // The log shows entries visited from last to first, so each listener removing itself during
    // the call does not shift entries still to be visited; all three end up removed.
    list.NotifyRemoval(&sender);
    EXPECT_EQ(log, (std::vector<std::string>{"c:removed", "b:removed", "a:removed"}));
    EXPECT_EQ(list.Count(), 0);
}

// ---- TFastStringList ------------------------------------------------------------------------------
TEST(EasyUtilsFastStringList, KeywordWithBlankMatchesOnlyWhole)
{
    // false makes the list case-insensitive, as the CaseSensitive checks in the next test show.
    TFastStringList list(false);
    list.Add("end if");
    list.Add("end");
    // True because one entry contains a blank.
    EXPECT_TRUE(list.HasBlanks());
    struct Case {
        std::string Buffer;
        int IdentLength;
        std::string Expect;  // empty: none
    };
    // FindBuf looks up the identifier of the given length at the buffer start; ExtendMatch then
    // lengthens the hit to a multi-word keyword only when the rest appears whole. "end if;"
    // becomes "end if" of length 6, "endif" finds nothing, "END;" matches "end", and "end iffy"
    // stays "end" because "if" runs on into letters.
    for (const Case& c : {Case{"end if;", 3, "end if"}, Case{"endif", 5, ""}, Case{"END;", 3, "end"},
                          Case{"end x", 3, "end"}, Case{"end iffy", 3, "end"}}) {
        int index = -1;
        // FindBuf takes the length by reference, so a fresh copy len is used for the compare and
        // extend steps.
        int length = c.IdentLength;
        bool found = list.FindBuf(c.Buffer, length, index);
        if (found) {
            int len = c.IdentLength;
            ASSERT_EQ(list.CompareKeywordAt(index, c.Buffer, len), 0);
            list.ExtendMatch(index, c.Buffer, len);
            EXPECT_EQ(list[index], c.Expect) << c.Buffer;
            EXPECT_EQ(len, static_cast<int>(c.Expect.size())) << c.Buffer;
        } else {
            EXPECT_EQ(c.Expect, "") << c.Buffer;
        }
    }
}

TEST(EasyUtilsFastStringList, CaseRuleFixedAtCreation)
{
    // The case rule is fixed by the constructor argument.
    TFastStringList sensitive(true), insensitive(false);
    for (auto* l : {&sensitive, &insensitive})
        for (const char* w : {"Begin", "begin", "_x", "Zed", "alpha"})
            l->Add(w);
    EXPECT_TRUE(sensitive.CaseSensitive());
    EXPECT_FALSE(insensitive.CaseSensitive());
    EXPECT_EQ(sensitive.Count(), 5);
    // The insensitive list drops "begin" as a duplicate of "Begin".
    EXPECT_EQ(insensitive.Count(), 4);  // "begin" duplicates "Begin"
    int index = -1;
    EXPECT_TRUE(insensitive.FindBuf("BEGIN(", 5, index));
    EXPECT_FALSE(sensitive.FindBuf("BEGIN(", 5, index));
    EXPECT_TRUE(sensitive.FindBuf("begin(", 5, index));
    EXPECT_EQ(sensitive[index], "begin");
    // Every entry is found again by a buffer lookup.
    for (auto* l : {&sensitive, &insensitive})
        for (int i = 0; i < l->Count(); ++i) {
            std::string s = (*l)[i];
            EXPECT_TRUE(l->FindBuf(s + " tail", static_cast<int>(s.size()), index)) << s;
            EXPECT_EQ(index, i);
        }
}

// ---- paths ---------------------------------------------------------------------------------------------
TEST(EasyUtilsPaths, TempDirectoryAndDelimiters)
{
    TEnvScope env("TMPDIR");
    ::setenv("TMPDIR", "/var/tmp/", 1);
    // A trailing slash is stripped except from the root itself, and an unset TMPDIR falls back to
    // /tmp.
    EXPECT_EQ(GetTempDirectory(), "/var/tmp");
    ::setenv("TMPDIR", "/", 1);
    EXPECT_EQ(GetTempDirectory(), "/");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(GetTempDirectory(), "/tmp");
    // A delimiter is appended only when missing, and never to an empty string.
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("Software\\X"), "Software\\X\\");
    EXPECT_EQ(AddBackslash("Software\\X\\"), "Software\\X\\");
    EXPECT_EQ(AddPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(AddPathDelimiter("/tmp/"), "/tmp/");
    EXPECT_EQ(AddPathDelimiter(""), "");
    EXPECT_EQ(SlashesToBackslashes("a/b/c"), "a\\b\\c");
}

TEST(EasyUtilsPaths, ForceDirectoriesMakesParents)
{
    auto root = TempDir("force");
    // The trailing slash must still yield all three levels.
    std::string deep = (root / "a" / "b" / "c").string() + "/";
    ForceDirectories(deep);
    EXPECT_TRUE(DirectoryExists((root / "a" / "b" / "c").string()));
    // Existing directories and the root are accepted without error.
    EXPECT_NO_THROW(ForceDirectories(deep));
    EXPECT_NO_THROW(ForceDirectories("/"));
    // A file in the way is reported, not ignored.
    std::ofstream((root / "file").string()) << "x";
    EXPECT_THROW(ForceDirectories((root / "file" / "sub").string()), EInOutError);
    // The blocking file is left as a file.
    EXPECT_FALSE(DirectoryExists((root / "file").string()));
    std::filesystem::remove_all(root);
}

// ---- texts ------------------------------------------------------------------------------------------------
TEST(EasyUtilsTexts, PosFromAndLastPosFrom)
{
    // Results are 1-based with 0 for no match: searching "xxab" from position 4 leaves only "b",
    // so 0, while from 3 or 1 the match is at 3; an empty pattern, empty text or start past the
    // end give 0.
    EXPECT_EQ(PosFrom("ab", "xxab", 4), 0);  // one character left
    EXPECT_EQ(PosFrom("ab", "xxab", 3), 3);
    EXPECT_EQ(PosFrom("ab", "xxab", 1), 3);
    EXPECT_EQ(PosFrom("", "xxab", 1), 0);
    EXPECT_EQ(PosFrom("ab", "", 1), 0);
    EXPECT_EQ(PosFrom("ab", "xxab", 9), 0);
    // LastPosFrom finds the last match starting at or before the given position: in "abab",
    // position 2 gives 1, 3 gives 3, 99 is clamped and gives 3, 0 gives 0.
    EXPECT_EQ(LastPosFrom("ab", "abab", 2), 1);
    EXPECT_EQ(LastPosFrom("ab", "abab", 3), 3);
    EXPECT_EQ(LastPosFrom("ab", "abab", 99), 3);
    EXPECT_EQ(LastPosFrom("ab", "abab", 0), 0);
    EXPECT_EQ(LastPosFrom("abc", "ab", 2), 0);
}

TEST(EasyUtilsTexts, TrimmingAndQuotes)
{
    // The length-taking constructors keep the embedded \x01 and \0 bytes; the expected results
    // keep \x01 while removing trailing space, tab, CR, LF and \0.
    EXPECT_EQ(TrimRightBlanks(std::string("ab\x01 \t\r\n", 7)), "ab\x01");
    EXPECT_EQ(TrimRightBlanks(std::string("ab\0 ", 4)), "ab");
    // Delimiters are trimmed from both ends, and a text made only of delimiters becomes empty.
    EXPECT_EQ(TrimDelimiters(" (a.b), "), "a.b");
    EXPECT_EQ(TrimDelimiters("..;"), "");
    EXPECT_EQ(RemoveTrailingLineBreak("a\r\n\n"), "a\r");
    // One quote is removed from each end even when the two kinds differ; a lone quote is returned
    // unchanged.
    EXPECT_EQ(RemoveQuotes("'abc\""), "abc");
    EXPECT_EQ(RemoveQuotes("'"), "'");
    // Empty text or text with a blank is wrapped in double quotes; text already containing a quote
    // is left as is.
    EXPECT_EQ(AddQuotes(""), "\"\"");
    EXPECT_EQ(AddQuotes("a b"), "\"a b\"");
    EXPECT_EQ(AddQuotes("a'"), "a'");
    EXPECT_EQ(RemoveChars("a-b-c", TCharSet("-")), "abc");
    EXPECT_EQ(FirstNonBlankColumn("   x"), 4);
    // A tab counts as non-blank here, so "\tx" gives column 1.
    EXPECT_EQ(FirstNonBlankColumn("\tx"), 1);
    std::string s = "ab";
    // PadRight appends spaces up to the width and never shortens.
    PadRight(s, 4);
    EXPECT_EQ(s, "ab  ");
    PadRight(s, 1);
    EXPECT_EQ(s, "ab  ");
}

TEST(EasyUtilsTexts, BufferComparisons)
{
    const char* buf = "BEGINx";
    // Compares the string against the first n buffer bytes: "BEG" sorts before "BEGIN", and only
    // CompareBufText ignores letter case.
    EXPECT_EQ(CompareBufStr("BEGIN", buf, 5), 0);
    EXPECT_LT(CompareBufStr("BEG", buf, 5), 0);
    EXPECT_NE(CompareBufStr("begin", buf, 5), 0);
    EXPECT_EQ(CompareBufText("begin", buf, 5), 0);
    // Only a-z fold.
    EXPECT_NE(CompareBufText("\xE9", "\xC9", 1), 0);
    uint16_t words[4] = {0, 0, 0, 0};
    // Exactly 3 words are written, so words[3] keeps its 0.
    FillWords(0xABCD, words, 3);
    EXPECT_EQ(words[2], 0xABCD);
    EXPECT_EQ(words[3], 0);
}

TEST(EasyUtilsTexts, HexRoundTripOfEveryByte)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    std::string hex = StrToHex(all);
    // Each byte becomes two uppercase hex digits, in order.
    EXPECT_EQ(hex.substr(0, 8), "00010203");
    EXPECT_EQ(hex.substr(hex.size() - 4), "FEFF");
    EXPECT_EQ(HexToStr(hex), all);
    EXPECT_EQ(HexToStr("41a"), "A");  // a trailing odd digit is ignored
    // Hex digits are accepted in either case.
    EXPECT_EQ(HexToStr("4a4A"), "JJ");
}

TEST(EasyUtilsTexts, HexMatchesXxd)
{
    if (!HaveTool("xxd"))
        GTEST_SKIP() << "xxd not installed";
    auto dir = TempDir("xxd");
    std::filesystem::create_directories(dir);
    std::string all;
    // Bytes in descending order, unlike the round-trip test.
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(255 - i));
    std::string bin = (dir / "all.bin").string();
    std::ofstream(bin, std::ios::binary) << all;
    // xxd -p -u writes uppercase hex wrapped in lines; tr removes the newlines so the result
    // compares to StrToHex directly.
    std::string hex = RunCapture("xxd -p -u " + bin + " | tr -d '\\n'");
    EXPECT_EQ(StrToHex(all), hex);
    std::string hexFile = (dir / "all.hex").string();
    std::ofstream(hexFile) << StrToHex(all);
    // xxd -r -p must decode StrToHex output back to the original bytes.
    EXPECT_EQ(RunCapture("xxd -r -p " + hexFile), all);
    std::filesystem::remove_all(dir);
}

TEST(EasyUtilsTexts, MailAndUrlRecognition)
{
    struct Case {
        const char* Text;
        bool Mail, Prefix;
    };
    for (Case c : {Case{"a@b.c", true, false}, Case{"a@b", false, false}, Case{"a@b@c.d", false, false},
                   Case{"a@.b", false, false}, Case{"MaIlTo:x", true, false}, Case{"www.x.y", false, true},
                   Case{"Gopher://x", false, true}, Case{"file://x", false, true}, Case{"https://x", false, false},
                   Case{"", false, false}}) {
        EXPECT_EQ(IsEMail(c.Text), c.Mail) << c.Text;
        EXPECT_EQ(HasURLPrefix(c.Text), c.Prefix) << c.Text;
        EXPECT_EQ(IsURL(c.Text), c.Mail || c.Prefix) << c.Text;
    }
}

// ---- desktop -----------------------------------------------------------------------------------------------
namespace {

class EasyUtilsShell : public ::testing::Test {
protected:
    // Installs a THeadlessShell as the global shell service and keeps a raw pointer to inspect it;
    // TearDown reinstalls the previous service, so FShell is valid only within a test.
    void SetUp() override
    {
        auto shell = std::make_unique<THeadlessShell>();
        FShell = shell.get();
        FPrevious = SetShellService(std::move(shell));
    }
    void TearDown() override { SetShellService(std::move(FPrevious)); }
    THeadlessShell* FShell = nullptr;
    std::unique_ptr<IShellService> FPrevious;
};

} // namespace

TEST_F(EasyUtilsShell, OpenUrlOpensOnlyWebAndMailTargets)
{
    auto dialogs = TScriptedDialogs::Install();
    EXPECT_TRUE(OpenURL("www.a.b"));
    EXPECT_TRUE(OpenURL("HTTPS://x.org/p?q"));
    EXPECT_TRUE(OpenURL("mailto:a@b.c"));
    EXPECT_EQ(FShell->OpenedUrls, (std::vector<std::string>{"http://www.a.b", "HTTPS://x.org/p?q", "mailto:a@b.c"}));
    // Queues one OK answer for each of the three refused targets below.
    dialogs->AnswerMessageDlg(mrOk).AnswerMessageDlg(mrOk).AnswerMessageDlg(mrOk);
    // File URLs in any case and a URL containing a newline are refused, open nothing, and each
    // shows an information message carrying the target text.
    EXPECT_FALSE(OpenURL("file:///bin/sh"));
    EXPECT_FALSE(OpenURL("FILE://C:/x.exe"));
    EXPECT_FALSE(OpenURL("http://a\nb"));
    EXPECT_EQ(FShell->OpenedUrls.size(), 3u);
    ASSERT_EQ(dialogs->Calls().size(), 3u);
    EXPECT_EQ(dialogs->Calls()[0].Text, "file:///bin/sh");
    EXPECT_EQ(dialogs->Calls()[0].DlgType, TMsgDlgType::mtInformation);
}

TEST_F(EasyUtilsShell, ScreenAndKeys)
{
    // The headless shell reports 96 dpi, high colour and no modifier keys held.
    EXPECT_EQ(PixelsPerInchX(), 96);
    EXPECT_EQ(PixelsPerInchY(), 96);
    EXPECT_TRUE(IsHighColor());
    EXPECT_FALSE(IsAltDown());
    EXPECT_TRUE(GetShiftStateNow().Empty());
    // The sums fix each bit: Shift 1, Alt 2, Ctrl 4, Left 8, Right 16, Middle 32, Double 64.
    EXPECT_EQ(ShiftStateToByte({ssShift, ssCtrl, ssDouble}), 1 + 4 + 64);
    EXPECT_EQ(ShiftStateToByte({ssAlt, ssLeft, ssRight, ssMiddle}), 2 + 8 + 16 + 32);
}

TEST(EasyUtilsRects, SmallHelpers)
{
    TRect r{1, 2, 3, 4};
    // Exchanges the first point pair with the second.
    SwapRectPoints(r);
    EXPECT_EQ(r, (TRect{3, 4, 1, 2}));
    EXPECT_TRUE(IsNullRect(TRect{}));
    EXPECT_FALSE(IsNullRect(r));
    int a = 5, b = 2;
    // SortPair orders 5, 2 into 2, 5; SwapInt then swaps them back.
    SortPair(a, b);
    EXPECT_EQ(a, 2);
    SwapInt(a, b);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(Min(-1, 3), -1);
    EXPECT_EQ(Max(-1, 3), 3);
    EXPECT_TRUE(CharInSet('.', DelimiterChars));
}
