// Byte-string routines and the file size: replacing, words, XOR scrambling, sizes of large and odd files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "application/storage/PDRFileUtils.h"
#include "application/storage/PDRStringUtils.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;

// ---- ReplaceAll ------------------------------------------------------------------

struct ReplaceCase {
    const char* S;
    const char* Find;
    const char* Replacement;
    const char* Expected;
};

// Each row is passed through ReplaceAll and checked against Expected; the rows cover overlap,
// deletion, an empty Find, an empty text and a Find longer than the text.
TEST(PDRStringUtils, ReplaceAllTable)
{
    // For "aaa" with Find "aa", the first two bytes become "b" and the scan resumes at the third
    // 'a', which alone no longer matches, giving "ba". For "aXa" with "aa", each inserted "aa" is
    // skipped rather than matched again, so the result stays finite.
    const ReplaceCase cases[] = {
        {"1,5", ",", ".", "1.5"},
        {"aaa", "aa", "b", "ba"},          // left to right, no overlap
        {"a.b.c", ".", "", "abc"},         // deletion
        {"abc", "", "x", "abc"},           // empty Find: unchanged
        {"", "a", "b", ""},
        {"aXa", "a", "aa", "aaXaa"},       // inserted text is not scanned again
        {"abab", "ab", "ba", "baba"},
        {"xyz", "xyzw", "q", "xyz"},       // Find longer than S
        {"1,234,5", ",", ".", "1.234.5"},
    };
    // The failure message carries S and Find, so a failing row can be told apart from the others
    // in the loop.
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAll(c.S, c.Find, c.Replacement), c.Expected) << c.S << " / " << c.Find;
}

TEST(PDRStringUtils, ReplaceAllKeepsNulAndHighBytes)
{
    // The explicit length of 5 keeps both NUL bytes; building from the literal alone would stop at
    // the first NUL and leave only "a".
    const std::string s("a\0\xE9\0b", 5);
    // Find is also built with an explicit length of 1; without it Find would be empty, and by the
    // table an empty Find leaves the text unchanged.
    EXPECT_EQ(ReplaceAll(s, std::string("\0", 1), "-"), "a-\xE9-b");
}

// ---- words -------------------------------------------------------------------------

const TCharSet SetDelims{" ,[]"};
// PosDelims lacks the brackets, so here '[' and ']' would count as parts of words.
const TCharSet PosDelims{" ,"};

// Start is a 1-based byte position and 0 means no such word; in "[fsBold, fsItalic]" word 2 starts
// at 10, after '[', the six letters, ',' and ' '.
struct WordCase {
    const char* S;
    const TCharSet* Delims;
    int N;
    int Count;         // CountWords of S
    int Start;         // WordStart(N)
    const char* Word;  // GetWord(N)
};

TEST(PDRStringUtils, WordsTable)
{
    // N of 0, -1 or above the word count always gives start 0 and an empty word, while Count stays
    // the true total.
    const WordCase cases[] = {
        {"[fsBold, fsItalic]", &SetDelims, 1, 2, 2, "fsBold"},
        {"[fsBold, fsItalic]", &SetDelims, 2, 2, 10, "fsItalic"},
        {"[fsBold, fsItalic]", &SetDelims, 3, 2, 0, ""},
        {"[fsBold, fsItalic]", &SetDelims, 0, 2, 0, ""},
        {"[fsBold, fsItalic]", &SetDelims, -1, 2, 0, ""},
        {"[]", &SetDelims, 1, 0, 0, ""},
        {"", &SetDelims, 1, 0, 0, ""},
        {" ,, ,", &PosDelims, 1, 0, 0, ""},          // only delimiters
        {"10,20,30,40", &PosDelims, 1, 4, 1, "10"},   // a word at position 1
        {"10,20,30,40", &PosDelims, 4, 4, 10, "40"},  // the last word runs to the end
        {"-1,-1 ,, 5 ,7", &PosDelims, 3, 4, 10, "5"},  // repeated delimiters give no empty words
        {"x", &PosDelims, 1, 1, 1, "x"},
        {"x", &PosDelims, 2, 1, 0, ""},
        {"  lead trail  ", &PosDelims, 2, 2, 8, "trail"},
    };
    for (const auto& c : cases) {
        // The trace names the text and N, since one text appears in several rows.
        SCOPED_TRACE(std::string(c.S) + " #" + std::to_string(c.N));
        EXPECT_EQ(CountWords(c.S, *c.Delims), c.Count);
        EXPECT_EQ(WordStart(c.N, c.S, *c.Delims), c.Start);
        EXPECT_EQ(GetWord(c.N, c.S, *c.Delims), c.Word);
    }
}

// In the string below, word 1 starts at position 2 because the leading 0xB6 is skipped. The
// doubled 0xB6 after "caf\xE9" yields no empty word, so "na\xEFve" is word 2 of 2.
TEST(PDRStringUtils, WordsWithHighBytesAsWordsAndAsDelimiters)
{
    // Bytes above 127 are byte values like any other, as words and as delimiters.
    const std::string s = "\xB6" "caf\xE9\xB6\xB6" "na\xEFve\xB6";
    const TCharSet pilcrow{"\xB6"};
    EXPECT_EQ(CountWords(s, pilcrow), 2);
    EXPECT_EQ(WordStart(1, s, pilcrow), 2);
    EXPECT_EQ(GetWord(1, s, pilcrow), "caf\xE9");
    EXPECT_EQ(GetWord(2, s, pilcrow), "na\xEFve");
    // The text has no blank, so with a blank as the only delimiter the whole 13 bytes form one
    // word, the trailing 0xB6 included.
    EXPECT_EQ(CountWords(s, TCharSet{" "}), 1);
    EXPECT_EQ(GetWord(1, s, TCharSet{" "}), s);
}

TEST(PDRStringUtils, WordsWithoutDelimitersIsTheWholeText)
{
    // An empty delimiter set never splits, so even a text with a blank is a single word.
    EXPECT_EQ(CountWords("a b", TCharSet{}), 1);
    EXPECT_EQ(GetWord(1, "a b", TCharSet{}), "a b");
}

// ---- XOR scrambling ------------------------------------------------------------------

struct XorCase {
    std::string Key;
    std::string Source;
    std::string Encoded;
};

TEST(PDRStringUtils, XorEncodeDecodeTable)
{
    // With an empty key the bytes pass unchanged and the result is their plain hex. With key
    // "\xFF", 0x00, 0xFF and 0x80 become ff, 00 and 7f. An empty source gives an empty result
    // whatever the key.
    const XorCase cases[] = {
        {"", "abc", "616263"},
        {"", "", ""},
        {"K", "", ""},
        {" ", "abc", "414243"},                         // 'a' ^ ' ' = 'A'
        {"ab", "abc", "000002"},                        // the key cycles: a^a, b^b, c^a
        {"\xFF", std::string("\0\xFF\x80", 3), "ff007f"},
        {"key", "Password", "3b27a253aca453ee"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("key '" + c.Key + "' source '" + c.Source + "'");
        EXPECT_EQ(XorEncode(c.Key, c.Source), c.Encoded);
        EXPECT_EQ(XorDecode(c.Key, c.Encoded), c.Source);
    }
}

TEST(PDRStringUtils, XorEncodeIsTwiceAsLongInLowerCaseHexAndRoundTrips)
{
    // Every byte value from 0 to 255 appears once, so sign extension of bytes above 127 would show
    // up as a wrong hex pair.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // The keys include embedded NULs and a 256-byte key, which is longer than all sources except
    // itself.
    const std::string keys[] = {"", "k", "a longer key", std::string("\0\x01\xFE", 3), all};
    const std::string sources[] = {"", "x", "1234567890123", all};
    for (const auto& key : keys)
        for (const auto& src : sources) {
            const std::string enc = XorEncode(key, src);
            // Each source byte must give exactly two hex digits. ASSERT stops the whole test at
            // the first wrong length, before the later checks read past a bad result.
            ASSERT_EQ(enc.size(), src.size() * 2);
            EXPECT_EQ(enc.find_first_not_of("0123456789abcdef"), std::string::npos);
            EXPECT_EQ(XorDecode(key, enc), src);
        }
}

struct DecodeCase {
    std::string Key;
    std::string Source;
    std::string Decoded;
};

TEST(PDRStringUtils, XorDecodeOfOddAndBadInput)
{
    // A pair that is not hex decodes to a blank (0x20), which is still XORed with the current key
    // byte. With key "ab" and "zzzz", the two blanks meet 'a' and then 'b', so the key advances
    // over bad pairs too. In "6g61", only "6g" is bad and "61" still gives 'a'.
    const DecodeCase cases[] = {
        {"", "zz", " "},                             // not hex: a blank
        {"K", "zz", std::string(1, ' ' ^ 'K')},      // the blank still meets the key
        {"", "616", "a"},                            // trailing odd digit ignored
        {"", "6", ""},
        {"", "6A6b", "jk"},                          // either letter case
        {"", "6g61", " a"},                          // one bad digit spoils its pair only
        {"", "-1 1", "  "},                          // signs and blanks are not hex
        {"ab", "zzzz", std::string{' ' ^ 'a', ' ' ^ 'b'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XorDecode(c.Key, c.Source), c.Decoded) << "key '" << c.Key << "' source '" << c.Source << "'";
}

// Runs a shell command, collecting its standard output; false when it failed.
bool RunCapture(const std::string& Command, std::string& Out)
{
    // popen runs the command through the shell and gives a stream of its standard output.
    FILE* p = ::popen(Command.c_str(), "r");
    if (!p)
        return false;
    std::array<char, 4096> buf{};
    size_t n;
    // Output is appended in 4096-byte chunks until fread returns 0 at end of stream.
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        Out.append(buf.data(), n);
    // pclose returns the command's wait status, so any non-zero exit or a failure to wait counts
    // as failure.
    return ::pclose(p) == 0;
}

TEST(PDRStringUtils, XorEncodeWithEmptyKeyMatchesAHexDump)
{
    std::string probe;
    // "yes" is printed only when the shell finds xxd; otherwise the test is skipped rather than
    // failed.
    if (!RunCapture("command -v xxd >/dev/null 2>&1 && echo yes", probe) || probe.find("yes") == std::string::npos)
        GTEST_SKIP() << "xxd is not installed: the hex-dump comparison needs it";
    std::string all;
    // Three rounds give 768 bytes, enough for xxd -p to split its output over several lines.
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            all.push_back(static_cast<char>(b));
    // The process id in the name keeps runs in parallel processes from sharing one file.
    const fs::path file = fs::temp_directory_path() / ("pdr_xor_" + std::to_string(::getpid()) + ".bin");
    {
        // The inner scope closes the stream, so every byte is flushed to disk before xxd reads the
        // file.
        std::ofstream out(file, std::ios::binary);
        out.write(all.data(), static_cast<std::streamsize>(all.size()));
    }
    std::string dump;
    const bool ran = RunCapture("xxd -p '" + file.string() + "'", dump);
    // The file is removed before the assertion, so a failed run leaves nothing behind.
    fs::remove(file);
    ASSERT_TRUE(ran);
    // xxd -p breaks its lowercase hex into lines; removing the newlines leaves the bare hex that
    // XorEncode with an empty key must equal.
    std::erase(dump, '\n');
    EXPECT_EQ(XorEncode("", all), dump);
}

// ---- GetFileSize -----------------------------------------------------------------------

class PDRFileUtils : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pid keeps parallel runs apart; remove_all first clears anything left under the same
        // name by an earlier run.
        FDir = fs::temp_directory_path() / ("pdr_size_" + std::to_string(::getpid()));
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }
    void TearDown() override
    {
        // The error_code overload keeps TearDown from throwing if the folder is already gone or
        // partly unremovable.
        std::error_code ec;
        fs::remove_all(FDir, ec);
    }
    // Write creates or overwrites the file in binary mode and returns its full path for the size
    // calls.
    std::string Write(const std::string& Name, const std::string& Bytes)
    {
        const fs::path p = FDir / Name;
        std::ofstream out(p, std::ios::binary);
        out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        return p.string();
    }
    fs::path FDir;
};

TEST_F(PDRFileUtils, MissingFolderAndEmptyNameAreMinusOne)
{
    // A directory, a trailing slash, an empty name and a "*" pattern must all give -1, like a
    // missing file.
    EXPECT_EQ(GetFileSize((FDir / "missing.txt").string()), -1);
    EXPECT_EQ(GetFileSize(FDir.string()), -1);
    EXPECT_EQ(GetFileSize(FDir.string() + "/"), -1);
    EXPECT_EQ(GetFileSize(""), -1);
    EXPECT_EQ(GetFileSize((FDir / "*").string()), -1);  // no wildcards
}

TEST_F(PDRFileUtils, PlainEmptyAndUnreadableFiles)
{
    EXPECT_EQ(GetFileSize(Write("five.txt", "12345")), 5);
    EXPECT_EQ(GetFileSize(Write("empty.txt", "")), 0);
    const std::string locked = Write("locked.txt", "abc");
    ::chmod(locked.c_str(), 0);
    EXPECT_EQ(GetFileSize(locked), 3);  // the file is never opened
}

TEST_F(PDRFileUtils, SparseFileAboveFourGigabytesKeepsAllSixtyFourBits)
{
    const std::string big = Write("big.bin", "");
    // 5 × 1024³ + 7 = 5368709127, which is 1 × 2³² + 1073741831. A size kept in only 32 bits would
    // lose that 1 and give 1073741831.
    const int64_t size = 5LL * 1024 * 1024 * 1024 + 7;  // 5 GB and a few bytes: the high word is 1
    // truncate extends the empty file to the full size without writing data, so no 5 GB of disk is
    // needed where sparse files are supported.
    if (::truncate(big.c_str(), size) != 0)
        GTEST_SKIP() << "this file system cannot hold a sparse file of 5 GB";
    EXPECT_EQ(GetFileSize(big), size);
}

TEST_F(PDRFileUtils, LinksFifosAndNamesWithNul)
{
    const std::string target = Write("target.txt", "1234567");
    const fs::path link = FDir / "link.txt";
    // A link to a regular file reports the target's 7 bytes, so the link is followed.
    fs::create_symlink(target, link);
    EXPECT_EQ(GetFileSize(link.string()), 7);
    const fs::path dangling = FDir / "gone.txt";
    fs::create_symlink(FDir / "nothing-here", dangling);
    EXPECT_EQ(GetFileSize(dangling.string()), -1);
    const fs::path dirLink = FDir / "dirlink";
    fs::create_directory_symlink(FDir, dirLink);
    // A link to a directory is treated like the directory itself and gives -1.
    EXPECT_EQ(GetFileSize(dirLink.string()), -1);

    // A FIFO is reported, not opened: no hang waiting for a writer.
    const fs::path fifo = FDir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO must report 0, as the comment above notes, without blocking on a writer.
    EXPECT_EQ(GetFileSize(fifo.string()), 0);

    // The name up to the NUL is the existing target, so -1 shows the NUL is not allowed to cut the
    // name short.
    EXPECT_EQ(GetFileSize(target + std::string("\0.bak", 5)), -1);
}

} // namespace
} // namespace pendrel
