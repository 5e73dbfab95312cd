// Windows-1252: every byte round-trips and case maps byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/Cp1252.h"

namespace pendrel {
namespace {

TEST(Cp1252, EveryByteRoundTrips)
{
    // Every byte must map to a code point and back to the same byte.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(UnicodeToCp1252(Cp1252ToUnicode(static_cast<uint8_t>(b))), b) << b;
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // All 256 bytes in one string must survive a round trip through UTF-8.
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, CaseIsByteForByte)
{
    struct Row { uint8_t lower, upper; };
    // Each row pairs a lowercase byte with its uppercase byte, and the mapping must work in both
    // directions.
    const Row rows[] = {{'a', 'A'}, {0xFF, 0x9F}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xE9, 0xC9}};
    for (const Row& r : rows) {
        EXPECT_EQ(Cp1252Upper(r.lower), r.upper);
        EXPECT_EQ(Cp1252Lower(r.upper), r.lower);
    }
    EXPECT_EQ(Cp1252Upper(0xDF), 0xDF);  // ß
    EXPECT_EQ(Cp1252Upper(0xB5), 0xB5);  // µ
    EXPECT_EQ(Cp1252Upper(0xF7), 0xF7);  // ÷
    // A code point with no cp1252 byte converts to '?'.
    EXPECT_EQ(UnicodeToCp1252(0x4E2D), '?');
}

// Runs a shell command and returns what it printed; false when it fails.
bool RunCommand(const std::string& Command, std::string& Output)
{
    // popen runs the command through the shell. If it cannot start, the function returns false
    // with Output untouched.
    FILE* p = popen(Command.c_str(), "r");
    if (!p)
        return false;
    Output.clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        Output.append(buf, n);
    // Success means the command exited with status 0. Any output read is kept either way.
    return pclose(p) == 0;
}

bool HaveCommand(const char* Name)
{
    // "command -v" exits with 0 only when the name resolves. All output is discarded.
    return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0;
}

bool IsUnassigned(int b)
{
    // These five bytes are left out of the iconv comparison, which leaves 256 - 5 = 251 bytes.
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// iconv's table of the 251 assigned bytes against ours.
TEST(Cp1252Oracle, AssignedBytesMatchIconv)
{
    if (!HaveCommand("iconv"))
        GTEST_SKIP() << "iconv is not installed";
    // mkstemp replaces the X's with a unique name and opens that file.
    char path[] = "/tmp/pendrel-cp1252-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (!IsUnassigned(b))
            bytes += static_cast<char>(b);
    ASSERT_EQ(bytes.size(), 251u);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    std::string utf8;
    bool ok = RunCommand(std::string("iconv -f CP1252 -t UTF-8 ") + path, utf8);
    ::unlink(path);
    ASSERT_TRUE(ok) << "iconv failed";
    // Both directions must match iconv's output.
    EXPECT_EQ(Cp1252ToUtf8(bytes), utf8);
    EXPECT_EQ(Utf8ToCp1252(utf8), bytes);
}

// Python's Unicode case mapping, kept where the partner is a single cp1252 byte.
TEST(Cp1252Oracle, CaseTablesMatchPython)
{
    if (!HaveCommand("python3"))
        GTEST_SKIP() << "python3 is not installed";
    // For each byte the script prints the byte, its uppercase byte and its lowercase byte. A byte
    // that does not decode, or whose case partner is not a single cp1252 byte, maps to itself.
    const char* script =
        "for b in range(256):\n"
        "    try:\n"
        "        c = bytes([b]).decode('cp1252')\n"
        "    except UnicodeDecodeError:\n"
        "        print(b, b, b); continue\n"
        "    def one(t):\n"
        "        try:\n"
        "            e = t.encode('cp1252')\n"
        "        except UnicodeEncodeError:\n"
        "            return b\n"
        "        return e[0] if len(e) == 1 else b\n"
        "    print(b, one(c.upper()), one(c.lower()))\n";
    std::string out;
    // The script contains only single quotes, so wrapping it in double quotes passes it to the
    // shell as one argument.
    ASSERT_TRUE(RunCommand(std::string("python3 -c \"") + script + "\"", out)) << "python3 failed";
    std::istringstream in(out);
    int b, up, low, rows = 0;
    while (in >> b >> up >> low) {
        ++rows;
        EXPECT_EQ(Cp1252Upper(static_cast<uint8_t>(b)), up) << "upper of " << b;
        EXPECT_EQ(Cp1252Lower(static_cast<uint8_t>(b)), low) << "lower of " << b;
    }
    // Requiring 256 rows makes truncated output fail the test.
    EXPECT_EQ(rows, 256);
}

} // namespace
} // namespace pendrel
