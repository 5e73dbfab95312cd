// Scheme files: the name in the header line, the header read, and the scheme of an extension.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "application/USchemes.h"
#include "platform/SysUtils.h"

namespace pendrel {
namespace {

// Pairs a header line with the scheme name that SchemeNameOfHeader must return for it; both are C
// strings compared against the returned std::string.
struct THeaderCase {
    const char* Line;
    const char* Name;
};

class SchemeHeader : public ::testing::TestWithParam<THeaderCase> {};

// The name starts one past the colon of "Language:", so "// Language: C" gives "C" by skipping the
// space, and "Language:XML" loses its X. Without that marker, the name is taken from the tenth
// character on. A line shorter than that gives an empty name.
TEST_P(SchemeHeader, NameStartsOneCharacterAfterTheColon)
{
    EXPECT_EQ(SchemeNameOfHeader(GetParam().Line), GetParam().Name);
}

INSTANTIATE_TEST_SUITE_P(Lines, SchemeHeader, ::testing::Values(
    THeaderCase{"// Language: C", "C"},
    THeaderCase{"// Language: C++ (Builder)", "C++ (Builder)"},
    THeaderCase{"Language:XML", "ML"},          // the character after the colon is always skipped
    THeaderCase{"Language:", ""},
    THeaderCase{"0123456789Name", "9Name"},     // no "Language:": from the tenth character
    THeaderCase{"short", ""},
    THeaderCase{"", ""}));

// The header is the first line up to its line feed, with the carriage return dropped. It is capped
// at 4096 bytes, so a 10000-character line yields exactly 4096 characters. A missing file raises
// EFOpenError rather than giving an empty header.
TEST(SchemeHeaderFile, FirstLineWithinFourKilobytesWithoutCarriageReturns)
{
    // The process id keeps this folder apart from other test runs going on at the same time.
    const std::string dir = std::filesystem::temp_directory_path() / ("pendrel-scheme-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string crlf = dir + "/a.xs";
    // Binary mode writes the "\r\n" bytes unchanged, so ReadSchemeHeader itself has to drop the
    // carriage return.
    std::ofstream(crlf, std::ios::binary) << "// Language: Two\r\nState=x\r\n";
    EXPECT_EQ(ReadSchemeHeader(crlf), "// Language: Two");
    const std::string longLine = dir + "/b.xs";
    std::ofstream(longLine, std::ios::binary) << std::string(10000, 'L') << "\nrest";
    EXPECT_EQ(ReadSchemeHeader(longLine).size(), 4096u);
    EXPECT_THROW(ReadSchemeHeader(dir + "/missing.xs"), EFOpenError);
    std::filesystem::remove_all(dir);
}

struct TExtCase {
    const char* Ext;
    const char* Scheme;
};

class SchemeOfExtension : public ::testing::TestWithParam<TExtCase> {};

// Extensions are matched exactly, case included: ".C" and ".h" are not in the table and give an
// empty name, as does an empty extension. ".txt" maps to the scheme named "None".
TEST_P(SchemeOfExtension, FollowsTheTable)
{
    EXPECT_EQ(SchemeNameForExtension(GetParam().Ext), GetParam().Scheme);
}

INSTANTIATE_TEST_SUITE_P(Table, SchemeOfExtension, ::testing::Values(
    TExtCase{".txt", "None"}, TExtCase{".pas", "Delphi"}, TExtCase{".dfm", "DFM File"}, TExtCase{".sql", "SQL"},
    TExtCase{".c", "C"}, TExtCase{".cpp", "C++ (Builder)"}, TExtCase{".js", "Java Script in HTML"},
    TExtCase{".asp", "ASP in HTML"}, TExtCase{".php", "PHP in HTML"}, TExtCase{".html", "HTML"},
    TExtCase{".htm", "HTML"}, TExtCase{".java", "Java"}, TExtCase{".frm", "Visual Basic"},
    TExtCase{".cls", "Visual Basic"}, TExtCase{".vb", "Visual Basic"}, TExtCase{".bas", "Visual Basic"},
    TExtCase{".asm", "Assembler"}, TExtCase{".ini", "INI file"}, TExtCase{".xml", "XML"},
    TExtCase{".h", ""}, TExtCase{".C", ""}, TExtCase{"", ""}));

// LowerFileExt looks only past the last slash, so a dot in a folder name gives no extension, while
// a trailing dot gives "." itself. FileNameOnly returns a name with no folder unchanged.
TEST(SchemeFileNames, ExtensionIsLowerCasedAndTakenFromTheLastPartOnly)
{
    EXPECT_EQ(LowerFileExt("/a/b/PAGE.HTML"), ".html");
    EXPECT_EQ(LowerFileExt("/a/dir.x/file"), "");
    EXPECT_EQ(LowerFileExt("name."), ".");
    EXPECT_EQ(FileNameOnly("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(FileNameOnly("c.txt"), "c.txt");
}

} // namespace
} // namespace pendrel
