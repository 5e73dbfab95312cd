// Tests of the file formula reader: token strings to formula text, and every way a conversion must fail.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "spreadsheet/file/sxFormulaReader.h"
#include "spreadsheet/formula/sxSSTokens.h"
#include "tests/spreadsheet/FormulaFixture.h"

using namespace pendrel;

namespace {

// The number token is the opcode byte followed by the double's 8 bytes, copied as they lie in
// memory.
std::vector<uint8_t> Num(double V)
{
    std::vector<uint8_t> T{0x1F, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(T.data() + 1, &V, 8);
    return T;
}

// Joins token strings in order, so that cases can reuse A1.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> Parts)
{
    std::vector<uint8_t> R;
    for (const auto& P : Parts)
        R.insert(R.end(), P.begin(), P.end());
    return R;
}

TEST(XlsFormulaReader, TokensToText)
{
    test::FormulaBook Book;  // pins the locale's separators
    TsxFormulaReader F;
    // ExternSheets maps an extern index to a SheetNames index: 0 to "Data", 1 to "My Sheet", and 2
    // to -1, which the failing 3-D cases use. Names are looked up from 1: index 1 is "alpha", the
    // empty index 2 counts as dropped, and indexes 0 and 7 fail.
    F.SheetNames = {"Data", "", "My Sheet"};
    F.ExternSheets = {0, 2, -1};
    F.Names = {"alpha", ""};
    // A reference token to row 0, column 0. The high bits of the column word mark the row and
    // column as relative, so "absolute ref", without them, prints with $.
    const std::vector<uint8_t> A1{0x24, 0, 0, 0x00, 0xC0};
    struct Case {
        const char* Name;
        std::vector<uint8_t> Tokens;
        const char* Text;  // nullptr: the conversion fails
        // Col and Row give the cell holding the formula; only the offset tokens use them. Offsets
        // of -1 from column 3, row 10 give C10. From column 0, row 0 they wrap to column 255 and
        // row 65535, which is IV65536.
        int Col = 0, Row = 0;
    };
    const Case Cases[] = {
        {"relative ref", {0x24, 0, 0, 0x01, 0xC0}, "=B1"},
        {"absolute ref", {0x24, 4, 0, 0x02, 0x00}, "=$C$5"},
        {"precedence", {0x1E, 1, 0, 0x1E, 2, 0, 0x1E, 3, 0, 0x05, 0x03}, "=1+2*3"},
        {"parenthesis", {0x1E, 1, 0, 0x1E, 2, 0, 0x1E, 3, 0, 0x05, 0x15, 0x03}, "=1+(2*3)"},
        {"attribute sum", {0x25, 0, 0, 2, 0, 0, 0xC0, 0, 0xC0, 0x19, 0x10, 0, 0}, "=SUM(A1:A3)"},
        {"choose jump table skipped", {0x1E, 1, 0, 0x19, 0x04, 2, 0, 1, 0, 2, 0, 3, 0, 0x1E, 5, 0, 0x03}, "=1+5"},
        {"boolean takes one byte", {0x1D, 1, 0x1E, 2, 0, 0x03}, "=TRUE+2"},
        {"integer 40000", {0x1E, 0x40, 0x9C}, "=40000"},
        {"number", Num(0.5), "=0.5"},
        {"inner quotes doubled", {0x17, 3, 0, 'a', '"', 'b'}, "=\"a\"\"b\""},
        {"16-bit string", {0x17, 2, 1, 0xE9, 0, 0xAC, 0x20}, "=\"\xE9\x80\""},
        {"text holding Shared", Cat({A1, {0x17, 7, 0, ' ', 'S', 'h', 'a', 'r', 'e', 'd', 0x08}}), "=A1&\" Shared\""},
        {"value class ref", {0x44, 0, 0, 0x00, 0xC0}, "=A1"},
        {"array class ref", {0x64, 0, 0, 0x00, 0xC0}, "=A1"},
        {"3-D area, value class", {0x5B, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, "=Data!$A$1:$B$2"},
        {"quoted sheet", {0x3A, 1, 0, 0, 0, 0x00, 0xC0}, "='My Sheet'!A1"},
        {"index beyond the table is the sheet", {0x3A, 2, 0, 0, 0, 0, 0}, nullptr},
        {"relative in shared formula", {0x2C, 0xFF, 0xFF, 0xFF, 0xC0}, "=C10", 3, 10},
        {"offsets wrap", {0x2C, 0xFF, 0xFF, 0xFF, 0xC0}, "=IV65536", 0, 0},
        {"relative area", {0x2D, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0}, "=D11:E12", 3, 10},
        {"name", {0x23, 1, 0, 0, 0}, "=alpha"},
        {"fixed function", {0x1E, 1, 0, 0x13, 0x21, 24, 0}, "=ABS(-1)"},
        {"variable function", {0x1E, 1, 0, 0x1E, 2, 0, 0x22, 2, 4, 0}, "=SUM(1,2)"},
        {"percent", {0x1E, 5, 0, 0x14}, "=5%"},
        {"unary plus", {0x1E, 5, 0, 0x12}, "=5"},
        // Failures: the cell keeps its cached result.
        {"unknown function", Cat({A1, A1, {0x1E, 2, 0, 0x42, 3, 102, 0}}), nullptr},
        {"missing argument", Cat({A1, {0x16, 0x1E, 1, 0, 0x42, 3, 1, 0}}), nullptr},
        {"error reference", {0x2A, 0, 0, 0, 0}, nullptr},
        {"error constant", {0x1C, 7}, nullptr},
        {"3-D error", {0x3C, 0, 0, 0, 0, 0, 0}, nullptr},
        {"sheet not loaded", {0x3A, 2, 0, 0, 0, 0, 0}, nullptr},
        {"external sheet beyond", {0x3A, 9, 0, 0, 0, 0, 0}, nullptr},
        {"dropped name", {0x23, 2, 0, 0, 0}, nullptr},
        {"name index 0", {0x23, 0, 0, 0, 0}, nullptr},
        {"name beyond", {0x23, 7, 0, 0, 0}, nullptr},
        {"shared formula marker", {0x01, 0, 0, 0, 0}, nullptr},
        {"memory token", {0x29, 2, 0, 0x1E, 1, 0}, nullptr},
        {"missing operand", {0x1E, 1, 0, 0x03}, nullptr},
        {"two operands left", {0x1E, 1, 0, 0x1E, 2, 0}, nullptr},
        {"empty", {}, nullptr},
        {"truncated number", {0x1F, 0, 0}, nullptr},
        {"truncated string", {0x17, 5, 0, 'a'}, nullptr},
        {"too few arguments on the stack", {0x22, 3, 4, 0}, nullptr},
        {"column beyond 255", {0x24, 0, 0, 0x00, 0x01}, nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Text starts as "junk", so the checks show that ToText overwrites it on success and
        // empties it on failure.
        std::string Text = "junk";
        const bool Ok = F.ToText(C.Col, C.Row, Text, C.Tokens.size(), C.Tokens.data());
        if (C.Text) {
            EXPECT_TRUE(Ok);
            EXPECT_EQ(Text, C.Text);
        } else {
            EXPECT_FALSE(Ok) << Text;
            EXPECT_EQ(Text, "");
        }
    }
}

// Texts made by the reader compile back in a book with the same sheets and names.
TEST(XlsFormulaReader, TextsCompileBack)
{
    // The book holds exactly the sheets and the name that the reader's tables refer to, with
    // ExternSheets mapping index 0 and 1 straight onto them.
    test::FormulaBook Book(0);
    Book.AddPage("Data");
    Book.AddPage("My Sheet");
    Book.Cache->AddName("alpha", 0, Rect(0, 0, 1, 1), true);
    TsxFormulaReader F;
    F.SheetNames = {"Data", "My Sheet"};
    F.ExternSheets = {0, 1};
    F.Names = {"alpha"};
    // The cases are a 3-D reference, a string with a doubled quote, a function of a name, and SUM
    // of an area followed by an operator.
    const std::vector<std::vector<uint8_t>> Cases = {
        {0x3A, 1, 0, 0, 0, 0x00, 0xC0},
        {0x17, 3, 0, 'a', '"', 'b'},
        {0x23, 1, 0, 0, 0, 0x22, 1, 4, 0},
        {0x25, 0, 0, 2, 0, 0, 0xC0, 0, 0xC0, 0x19, 0x10, 0, 0, 0x1E, 2, 0, 0x06},
    };
    for (const auto& T : Cases) {
        std::string Text;
        // The text is made for cell (5, 5), the same cell it is compiled into.
        ASSERT_TRUE(F.ToText(5, 5, Text, T.size(), T.data()));
        Book.Page(0).SetCellText(5, 5, Text, false, true);
        EXPECT_EQ(Book.Page(0).GetCellRec(5, 5).ValueType, vtFormula) << Text;
    }
}

} // namespace
