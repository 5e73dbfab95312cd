// Tests of the built-in functions of formulas.
#include <gtest/gtest.h>

#include "FormulaFixture.h"
#include "spreadsheet/formula/sxSSFunctions.h"

namespace pendrel {
namespace {

using test::FormulaBook;

// One expectation: a formula and the exact text it must show after recalculation.
struct Case {
    const char* Formula;
    const char* Shown;
};

void Check(FormulaBook& B, std::initializer_list<Case> Cases)
{
    // Every formula goes into the same scratch cell, Z100, one after another, so no case can read
    // another case's result.
    for (const auto& c : Cases)
        EXPECT_EQ(B.Eval(c.Formula), c.Shown) << c.Formula;
    // gtest builds the streamed message only when the check fails, so front() is reached only on a
    // nonempty list; that message is the first one recorded.
    EXPECT_TRUE(B.Messages.empty()) << B.Messages.front();
}

TEST(FormulaFunctions, RangesAndAggregates)
{
    FormulaBook B;
    // A1 empty, A2 = 5, A3 = abc.
    B.Set("A2", "5");
    B.Set("A3", "abc");
    B.Set("C1", "2");
    B.Set("D1", "x");
    B.Set("E1", "y");
    // The expected counts treat an empty cell as a number and skip text: COUNT(A1:A3) counts A1
    // and A2. Over A1:H65536 that gives 8 × 65536 = 524288 cells, less the three text cells A3, D1
    // and E1, which is 524285. Likewise AVERAGE(C1:C2) is (2 + 0) / 2 = 1.
    Check(B, {
                 {"=COUNT(A1:A3)", "2"},
                 {"=COUNTA(A1:A3)", "2"},
                 {"=COUNTBLANK(A1:A3)", "1"},
                 {"=AVERAGE(C1:C2)", "1"},
                 {"=1+AVERAGE(2,4)", "4"},
                 {"=SUM(1,AND(TRUE,FALSE,TRUE))", "1"},
                 {"=SUM(1,OR(FALSE,FALSE,TRUE))", "2"},
                 {"=CONCATENATE(\"a\",\"b\",\"c\")", "abc"},
                 {"=CONCATENATE(D1:E1)", "yx"},
                 {"=SUM(A1:A3)", "5"},
                 {"=SUMSQ(2,3)", "13"},
                 {"=MAX(A1:A3)", "5"},
                 {"=MIN(A1:A3)", "0"},
                 {"=MAX(-1,-5)", "-1"},
                 {"=SUM(\"abc\")", "#VALUE!"},
                 {"=SUM(\"3\",4)", "7"},
                 {"=AVERAGEA(A1:A3)", "2.5"},
                 {"=AVERAGE(Z1:Z2)", "0"},
                 {"=COUNT(A1:H65536)", "524285"},
             });
    // Set after the first batch, so COUNT(A1:H65536) and the other results above do not include
    // these cells.
    B.Set("F1", "10");
    B.Set("F2", "6");
    B.Set("F3", "4");
    Check(B, {{"=COUNTIF(F1:F3,\">5\")", "1"}, {"=COUNTIF(F1:F3,\"<=6\")", "3"}, {"=COUNTIF(F1:F3,\"6\")", "1"}});
}

TEST(FormulaFunctions, Logic)
{
    FormulaBook B;
    Check(B, {
                 {"=IF(1>0,2,3)", "2"},
                 {"=IF(1>0,2,3)+1", "3"},
                 {"=IF(FALSE,1)", "FALSE"},
                 {"=IF(TRUE,1/0,1)", "#DIV/0!"},
                 {"=IF(FALSE,1/0,1)", "1"},
                 {"=NOT(TRUE)", "FALSE"},
                 {"=AND(TRUE,TRUE)", "TRUE"},
                 {"=OR(FALSE,FALSE)", "FALSE"},
                 {"=TRUE()", "TRUE"},
                 {"=FALSE()", "FALSE"},
             });
    // Check left =FALSE() in Z100, so this reads that formula's result kind. The Eval below then
    // puts the IF formula there, and its record's kind is read next.
    EXPECT_EQ(B.Cache->Record(B.Handle("Z100"))->Result.Kind, TsxSSValueKind::Boolean);
    B.Eval("=IF(1>0,2,3)");
    EXPECT_EQ(B.Cache->Record(B.Handle("Z100"))->Result.Kind, TsxSSValueKind::Text);
}

TEST(FormulaFunctions, Information)
{
    FormulaBook B;
    // A1 holds a single space and A3 an error text; A5 is never set.
    B.Set("A1", " ");
    B.Set("A2", "12");
    B.Set("A3", "#NULL!");
    Check(B, {
                 {"=ISBLANK(A1)", "TRUE"},
                 {"=ISBLANK(A5)", "TRUE"},
                 {"=ISTEXT(A2)", "FALSE"},
                 {"=ISNUMBER(A2)", "TRUE"},
                 {"=ISNONTEXT(A2)", "TRUE"},
                 {"=ISTEXT(\"a\")", "TRUE"},
                 {"=ISLOGICAL(TRUE)", "TRUE"},
                 {"=ISERR(1/0)", "TRUE"},
                 {"=ISERROR(SQRT(-1))", "TRUE"},
                 {"=ISERROR(1)", "FALSE"},
                 {"=ISNA(A3)", "TRUE"},
                 {"=ISNA(1)", "FALSE"},
             });
}

TEST(FormulaFunctions, Text)
{
    FormulaBook B;
    // In these cases, LEFT and RIGHT without a count, or with a count beyond the length, return
    // the whole text.
    Check(B, {
                 {"=LEN(\"abc\")", "3"},
                 {"=TRIM(\" a b \")", "ab"},
                 {"=LOWER(\"AbC\")", "abc"},
                 {"=UPPER(\"aBc\")", "ABC"},
                 {"=LEFT(\"abc\")", "abc"},
                 {"=LEFT(\"abc\",2)", "ab"},
                 {"=LEFT(\"abc\",9)", "abc"},
                 {"=LEFT(\"abc\",-1)", "#VALUE!"},
                 {"=RIGHT(\"abc\")", "abc"},
                 {"=RIGHT(\"abc\",2)", "bc"},
                 {"=MID(\"abcdef\",2,3)", "bcd"},
                 {"=MID(\"abc\",4,1)", "#VALUE!"},
                 {"=MID(\"abc\",1,0)", "#VALUE!"},
                 {"=DOLLAR(1234.5)", "$1,234.50"},
                 {"=DOLLAR(-1234.5)", "($1,234.50)"},
                 {"=DOLLAR(1234.567,1)", "$1,234.6"},
                 {"=DOLLAR(5,99)", "$5.000000000000000"},
                 {"=FIXED(1234.5,-2)", "1200"},
                 {"=FIXED(1234.567)", "1234.567"},
             });
    // MoneyText is called directly. With 0 decimals, 0.5 becomes "$1" and -2.5 becomes 3 shown in
    // parentheses.
    EXPECT_EQ(MoneyText(0.5, 0), "$1");
    EXPECT_EQ(MoneyText(-2.5, 0), "($3)");
}

TEST(FormulaFunctions, Mathematics)
{
    FormulaBook B;
    // For example, EVEN(1.5) goes up to 2, EVEN(-1) goes away from zero to -2, and ROUND(1234,-2)
    // drops to the hundreds, giving 1200.
    Check(B, {
                 {"=ABS(-2)", "2"},
                 {"=INT(-2.5)", "-3"},
                 {"=SIGN(-3)", "-1"},
                 {"=FACT(5)", "120"},
                 {"=FACT(-1)", "1"},
                 {"=EVEN(1.5)", "2"},
                 {"=EVEN(3)", "4"},
                 {"=EVEN(0)", "0"},
                 {"=EVEN(-1)", "-2"},
                 {"=ODD(0)", "1"},
                 {"=ODD(2)", "3"},
                 {"=ODD(-2)", "-3"},
                 {"=MOD(7,3)", "1"},
                 {"=MOD(5.5,2)", "1"},
                 {"=MOD(-1.5,3)", "-2"},
                 {"=MOD(5,0)", "#DIV/0!"},
                 {"=ROUND(2.5,0)", "3"},
                 {"=ROUND(-2.5,0)", "-3"},
                 {"=ROUND(1234,-2)", "1200"},
                 {"=ROUND(1.005,2)", "1.01"},
                 {"=ROUNDDOWN(-2.5,0)", "-3"},
                 {"=ROUNDUP(-2.5,0)", "-2"},
                 {"=ROUNDUP(2.1,0)", "3"},
                 {"=ROUNDDOWN(2.345,2)", "2.34"},
                 {"=ROUNDDOWN(1234,-2)", "1234"},
                 {"=TRUNC(-2.7)", "-2"},
                 {"=TRUNC(2.789,2)", "2.78"},
                 {"=CEILING(2.5,1)", "3"},
                 {"=FLOOR(-2.5,-2)", "-2"},
                 {"=CEILING(0.234,0.01)", "0.24"},
                 {"=CEILING(0,1)", "#NUM!"},
                 {"=FLOOR(2.5,0)", "#DIV/0!"},
                 {"=CEILING(2.5,-1)", "#NUM!"},
                 {"=POWER(2,10)", "1024"},
                 {"=LOG(100)", "2"},
                 {"=LOG(8,2)", "3"},
                 {"=LOG10(1000)", "3"},
                 {"=LN(EXP(1))", "1"},
                 {"=SQRT(16)", "4"},
                 {"=PI()", "3.14159265358979"},
                 {"=DEGREES(PI())", "180"},
                 {"=RADIANS(180)", "3.14159265358979"},
                 {"=SIN(1E19)", "0"},
                 {"=COS(0)", "1"},
                 {"=ATAN2(1,1)", "0.785398163397448"},
                 {"=TANH(0)", "0"},
             });
    // RAND has no single expected text, so only its range is checked.
    double r = std::stod(B.Eval("=RAND()"));
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 1);
}

TEST(FormulaFunctions, DatesAndTimes)
{
    FormulaBook B;
    // DATE(1899,12,30) is serial 0 and DATE(2000,1,1) is 36526. TIME(12,0,0) is 12/24 = 0.5, and
    // HOUR(0.75) is 0.75 × 24 = 18. NOW and TODAY read FormulaBook's Clock.
    Check(B, {
                 {"=DATE(2003,2,29)", "#VALUE!"},
                 {"=YEAR(DATE(2003,5,17))", "2003"},
                 {"=MONTH(DATE(2003,5,17))", "5"},
                 {"=DAY(DATE(2003,5,17))", "17"},
                 {"=DATE(1899,12,30)", "0"},
                 {"=DATE(2000,1,1)", "36526"},
                 {"=WEEKDAY(0)", "7"},
                 {"=WEEKDAY(0,2)", "6"},
                 {"=WEEKDAY(0,3)", "5"},
                 {"=TIME(25,0,0)", "#VALUE!"},
                 {"=TIME(12,0,0)", "0.5"},
                 {"=HOUR(0.75)", "18"},
                 {"=MINUTE(TIME(1,2,3))", "2"},
                 {"=SECOND(TIME(1,2,3))", "3"},
                 {"=HOUR(\"x\")", "#VALUE!"},
                 {"=NOW()", "45000.75"},
                 {"=TODAY()", "45000"},
                 {"=YEAR(1E7)", "#NUM!"},
                 {"=DAY(-1E7)", "#NUM!"},
                 {"=DATE(2E10,1,1)", "#VALUE!"},
             });
}

} // namespace
} // namespace pendrel
