// Tests of the conversion kit: names, value display under formats, parsing of numbers, dates and amounts.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "SSFakes.h"
#include "spreadsheet/data/sxSSUtils.h"

namespace pendrel {
namespace {

// The locale is pinned for each test by the Scope member, so texts do not follow the machine's
// settings; Show discards the colour ValueToText may set.
class SSUtils : public ::testing::Test {
protected:
    TLocaleScope Scope{test::PinnedLocale()};
    static std::string Show(int Format, double V, int Precision = 2)
    {
        TsxSSColor C = 0;
        return TsxSSUtils::ValueToText(Format, Precision, V, C);
    }
};

TEST_F(SSUtils, ColumnNamesBothWays)
{
    // Indices are zero-based: 27 is "AB" (26 single letters, then A followed by B); with R1C1 the
    // name is the one-based number, "28".
    EXPECT_EQ(TsxSSUtils::ColumnNameByIndex(27, false), "AB");
    EXPECT_EQ(TsxSSUtils::ColumnNameByIndex(27, true), "28");
    EXPECT_EQ(TsxSSUtils::ColumnNameByIndex(0, false), "A");
    EXPECT_EQ(TsxSSUtils::ColumnNameByIndex(25, false), "Z");
    // 701 is the last two-letter name, since 26 + 26 × 26 = 702 names have one or two letters, so
    // 702 starts at "AAA".
    EXPECT_EQ(TsxSSUtils::ColumnNameByIndex(701, false), "ZZ");
    EXPECT_EQ(TsxSSUtils::ColumnNameByIndex(702, false), "AAA");
    EXPECT_EQ(TsxSSUtils::ColumnIndexByName("AB"), 27);
    EXPECT_EQ(TsxSSUtils::ColumnIndexByName("AAA"), 702);
    // Empty text, lowercase, digits, a "$" prefix and more than three letters all give -1.
    for (const char* Bad : {"", "ab", "A1", "AAAA", "ZZZZZZZZZZZZZZZZ", "$A"})
        EXPECT_EQ(TsxSSUtils::ColumnIndexByName(Bad), -1) << Bad;
    // 18278 = 26 + 676 + 17576 is the count of names of up to three letters; every 37th index
    // round-trips.
    for (int i = 0; i < 18278; i += 37)
        EXPECT_EQ(TsxSSUtils::ColumnIndexByName(TsxSSUtils::ColumnNameByIndex(i, false)), i);
}

TEST_F(SSUtils, RectanglesAndRanges)
{
    TRect R;
    // Rectangles are inclusive: {0,0,2,2} and {2,1,4,4} share column 2, rows 1 to 2. Disjoint ones
    // return false and leave R empty, with Right one less than Left and Bottom one less than Top.
    EXPECT_TRUE(TsxSSUtils::IntersectRange(R, {0, 0, 2, 2}, {2, 1, 4, 4}));
    EXPECT_EQ(R, (TRect{2, 1, 2, 2}));
    EXPECT_FALSE(TsxSSUtils::IntersectRange(R, {0, 0, 1, 1}, {3, 3, 4, 4}));
    EXPECT_EQ(R.Right, R.Left - 1);
    EXPECT_EQ(R.Bottom, R.Top - 1);
    // PointInRect counts the right edge, column 3, as inside.
    EXPECT_TRUE(TsxSSUtils::PointInRect({1, 1, 3, 3}, {3, 1}));
    EXPECT_FALSE(TsxSSUtils::PointInRect({1, 1, 3, 3}, {4, 1}));
    EXPECT_EQ(TsxSSUtils::Clamp(5, 10, 20), 10);
    EXPECT_EQ(TsxSSUtils::Clamp(25, 10, 20), 20);
    EXPECT_EQ(TsxSSUtils::RowNameByIndex(0), "1");
    EXPECT_TRUE(TsxSSUtils::InRange(3, 3, 3));
}

TEST_F(SSUtils, ValueToTextUnderFormats)
{
    struct Case {
        int Format;
        double Value;
        const char* Text;
    };
    // Serial 45000 is 3/15/2023 and a fraction of a day is the time, so 0.75 is 6 PM. Halves round
    // away from zero: 2.5 under format 1 gives 3, and 1.005 under format 2 gives 1.01 though its
    // binary value lies just below. -0.004 rounds to 0.00 without a sign. Format 11 carries 9.999
    // into the exponent, 1.00E+01. Formats 41 to 44 show zero as a dash, and 46 counts hours past
    // 24, 36 for 1.5 days.
    const Case Cases[] = {
        {0, 1234.5, "1234.5"},
        {0, 123456789, "1.2345679E+08"},
        {0, -0.0, "0"},
        {1, 2.5, "3"},
        {2, 1.005, "1.01"},
        {2, -1.005, "-1.01"},
        {3, 1234567.4, "1,234,567"},
        {4, 1234.5, "1,234.50"},
        {4, -0.004, "0.00"},
        {5, 1234, "$1,234"},
        {6, -5, "($5)"},
        {7, 12.345, "$12.35"},
        {9, 0.25, "25%"},
        {10, 0.12345, "12.35%"},
        {11, 12345, "1.23E+04"},
        {11, 0.00012345, "1.23E-04"},
        {11, 9.999, "1.00E+01"},
        {14, 45000, "3/15/2023"},
        {15, 45000, "15-March-23"},
        {16, 45000, "15-March"},
        {17, 45000, "March-23"},
        {18, 0.75, "6:00 PM"},
        {19, 0.75 + 5.0 / 86400, "6:00:05 PM"},
        {20, 0.75, "18:00"},
        {21, 0.75, "6:00:00 PM"},
        {22, 45000.25, "3/15/2023 6:00:00 AM"},
        {37, 1234, " 1,234 "},
        {38, -1234, "(1,234)"},
        {39, 1.5, " 1.50 "},
        {41, 0, " - "},
        {42, 0, " $ - "},
        {43, 0, " -   "},
        {44, 0, " $ -   "},
        {42, -7, "$ (7)"},
        {45, 90.0 / 86400, "01:30"},
        {46, 1.5, "36:00:00"},
        {47, 90.5 / 86400, "01:30.500"},
        {48, 12345, "12.3E+3"},
        {164, 45000, "15/03/23"},
        {165, 45000, "15.March.23"},
        {12, 0, "0"},
        {12, 2.5, "2.50"},
        {49, 3.14159, "3.14"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Show(C.Format, C.Value), C.Text) << "format " << C.Format << " value " << C.Value;
}

TEST_F(SSUtils, RedForNegativesOfTheRedFormats)
{
    // Formats 6, 8, 38 and 40 turn the colour to sxColorRed for a negative value and leave a
    // positive value's colour as passed in; format 5 leaves it for negatives too.
    for (int F : {6, 8, 38, 40}) {
        TsxSSColor C = 9;
        TsxSSUtils::ValueToText(F, 2, -1, C);
        EXPECT_EQ(C, sxColorRed) << F;
        C = 9;
        TsxSSUtils::ValueToText(F, 2, 1, C);
        EXPECT_EQ(C, 9) << F;
    }
    TsxSSColor C = 9;
    TsxSSUtils::ValueToText(5, 2, -1, C);
    EXPECT_EQ(C, 9);
}

TEST_F(SSUtils, OutOfRangeValuesShowTheGeneralText)
{
    const double Inf = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // NaN and the infinities show as NAN, INF and -INF in every listed format.
    for (int F : {1, 4, 11, 14, 15, 21, 22, 45, 46, 47, 164, 165, 12}) {
        EXPECT_EQ(Show(F, NaN), "NAN") << F;
        EXPECT_EQ(Show(F, Inf), "INF") << F;
        EXPECT_EQ(Show(F, -Inf), "-INF") << F;
    }
    // Serials beyond the date range fall back to the general number text; 2958465 and -693593 show
    // as 12/31/9999 and 1/1/0001.
    EXPECT_EQ(Show(14, 1E10), "1E+10");
    EXPECT_EQ(Show(14, -1E9), "-1E+09");
    EXPECT_EQ(Show(46, 1E20), "1E+20");
    EXPECT_EQ(Show(14, 2958465), "12/31/9999");
    EXPECT_EQ(Show(14, -693593), "1/1/0001");
    // Precision beyond 8 is held to 8.
    EXPECT_EQ(Show(12, 1.123456789123, 20), "1.12345679");
}

TEST_F(SSUtils, GeneralTexts)
{
    // 1E-5 is written plainly but 1E-6 in exponent form; 15 digits stay plain and 1E15 switches to
    // exponent. 0.1 + 0.2 shows "0.3", so the text does not carry every digit of the double.
    EXPECT_EQ(NumberToText(1E-6), "1E-6");
    EXPECT_EQ(NumberToText(0.1 + 0.2), "0.3");
    EXPECT_EQ(NumberToText(-0.0), "0");
    EXPECT_EQ(NumberToText(123456789012345), "123456789012345");
    EXPECT_EQ(NumberToText(1E15), "1E+15");
    EXPECT_EQ(NumberToText(1E-5), "0.00001");
    EXPECT_EQ(GeneralFloatText(123456789, 8, 2), "1.2345679E+08");
    // Each text parses back to a number that prints the same text.
    for (double V : {1E-6, 0.3, 123456789012345.0, 1E15, 1E300, -2.5E-300, 1.0 / 3})
        EXPECT_EQ(NumberToText(V), NumberToText(StrToFloat(NumberToText(V)))) << V;
    TLocaleSettings Comma = test::PinnedLocale();
    Comma.DecimalSeparator = ',';
    TLocaleScope S(Comma);
    // The decimal separator follows the locale in both directions.
    EXPECT_EQ(NumberToText(2.5), "2,5");
    double D;
    EXPECT_TRUE(TextToNumber("2,5", D));
    EXPECT_EQ(D, 2.5);
}

TEST_F(SSUtils, TextToNumberAcceptsOnlyPlainNumbers)
{
    double D;
    // Surrounding whitespace, a sign and a leading or trailing point are accepted.
    for (const char* Good : {"1", " -1.5e3 ", "+2", ".5", "1.", "\t7\r\n"})
        EXPECT_TRUE(TextToNumber(Good, D)) << Good;
    EXPECT_TRUE(TextToNumber(" -1.5e3 ", D));
    EXPECT_EQ(D, -1500);
    // Special words, hex, grouping, exponents out of range or without digits, doubled signs,
    // currency and inner spaces are refused, and D is set to 0 on each failure.
    for (const char* Bad : {"", " ", "inf", "nan", "0x10", "1e400", "1,000", "1.2.3", "e5", "1e", "--1", "$5", "1 2"}) {
        EXPECT_FALSE(TextToNumber(Bad, D)) << Bad;
        EXPECT_EQ(D, 0) << Bad;
    }
    int I;
    EXPECT_TRUE(TextToInt(" 42 ", I));
    EXPECT_EQ(I, 42);
    // TextToInt covers the 32-bit range: -2147483648 passes, while 2147483648, one above the top,
    // fails, as do fractions and longer overflows.
    EXPECT_TRUE(TextToInt("-2147483648", I));
    EXPECT_FALSE(TextToInt("2147483648", I));
    EXPECT_FALSE(TextToInt("4.2", I));
    EXPECT_FALSE(TextToInt("99999999999999999999999", I));
    // Long typed text answers in one pass.
    EXPECT_FALSE(TextToNumber(std::string(1000000, '1'), D));  // beyond the double range
    EXPECT_TRUE(TextToNumber("0." + std::string(1000000, '1'), D));
}

TEST_F(SSUtils, Currency)
{
    int64_t A;
    // Amounts are scaled by 10000: 1,234.56 gives 12345600, and 1,000.123456 rounds at the fourth
    // decimal to 10001235. The "$" may come before or after the number.
    EXPECT_TRUE(TextToCurrency("1,234.56", A));
    EXPECT_EQ(A, 12345600);
    EXPECT_TRUE(TextToCurrency("$12", A));
    EXPECT_EQ(A, 120000);
    EXPECT_TRUE(TextToCurrency("12.5 $", A));
    EXPECT_EQ(A, 125000);
    EXPECT_TRUE(TextToCurrency("1,000.123456", A));
    EXPECT_EQ(A, 10001235);
    // Refused: groups other than three digits, a plain decimal with neither grouping nor "$",
    // negatives, a lone or repeated "$", stray letters and overlong amounts; A is set to 0 each
    // time.
    for (const char* Bad : {"1,23,456", "12.5", "-1,000", "1,5", "$", "", "1$2$", "abc", "1,000.5x",
                            "1234567890123456789012345$", "9,999,999,999,999,999,999,999"}) {
        EXPECT_FALSE(TextToCurrency(Bad, A)) << Bad;
        EXPECT_EQ(A, 0);
    }
    // 999,999,999,999,999 × 10000 exceeds the int64 maximum of about 9.22E18, while
    // 900,000,000,000,000 × 10000 = 9E18 fits.
    EXPECT_FALSE(TextToCurrency("999,999,999,999,999", A));
    EXPECT_TRUE(TextToCurrency("900,000,000,000,000", A));
    EXPECT_EQ(A, 9000000000000000000);
}

TEST_F(SSUtils, EuroCurrencyString)
{
    TLocaleSettings Euro = test::PinnedLocale();
    // The locale's currency string replaces "$" in format 5, but format 44 keeps its own " $ -   "
    // text for zero.
    Euro.CurrencyString = "\x80";
    TLocaleScope S(Euro);
    EXPECT_EQ(Show(5, 12), "\x80" "12");
    EXPECT_EQ(Show(44, 0), " $ -   ");
    // A currency string with picture characters stays as it is.
    Euro.CurrencyString = "E.0";
    TLocaleScope S2(Euro);
    EXPECT_EQ(Show(5, 12), "E.012");
}

TEST_F(SSUtils, DatesAndTimes)
{
    double D;
    struct Case {
        const char* Text;
        double Value;
    };
    // Two-digit years 23 and 30 read as 2023 and 1930 (serial 10959), and serial 0 is 12/30/1899.
    // A time alone gives a fraction of a day, and date and time may come in either order.
    const Case Good[] = {{"3/15/2023", 45000},   {"3/15/23", 45000},  {"1/1/30", 10959}, {"12/30/1899", 0},
                         {"13:30", 0.5625},      {"1:30 PM", 0.5625}, {"12:00 AM", 0},   {"6:00:30", 0.25 + 30.0 / 86400},
                         {"3/15/2023 6:00 PM", 45000.75}, {"6:00 3/15/2023", 45000.25}};
    for (const Case& C : Good) {
        EXPECT_TRUE(TextToDateTime(C.Text, D)) << C.Text;
        EXPECT_NEAR(D, C.Value, 1E-9) << C.Text;
    }
    // Refused: a day the month lacks, month 13, hour 25, minute 60, a date without a year, a bare
    // number, trailing text and a PM hour above 12.
    for (const char* Bad : {"2/30/2023", "abc", "13/1/2023", "25:00", "1:60", "3/15", "12", "0:00 3/15/2023",
                            "3/15/2023 x", "13:00 PM"})
        EXPECT_FALSE(TextToDateTime(Bad, D)) << Bad;
}

TEST_F(SSUtils, PlatformPicturesAndOtherFieldOrders)
{
    // The platform's own picture style: "M" months, "mm" after "h" minutes, "AMPM" the locale's markers.
    TLocaleScope Us(TLocaleSettings::EnglishUS());
    // Format 22 follows the locale's short date and long time pictures, so the day-first locale
    // below gives "15.03.2023 18:00:00".
    EXPECT_EQ(Show(22, 45000.75), "3/15/2023 6:00:00 PM");
    TLocaleSettings De = test::PinnedLocale();
    De.ShortDateFormat = "dd.MM.yyyy";
    De.DateSeparator = '.';
    De.LongTimeFormat = "HH:mm:ss";
    TLocaleScope S(De);
    EXPECT_EQ(Show(22, 45000.75), "15.03.2023 18:00:00");
    double D;
    // Parsing follows the locale's field order, so day-first text is read and the month-first
    // 3/15/2023 is refused.
    EXPECT_TRUE(TextToDateTime("15.03.2023 18:00", D));
    EXPECT_DOUBLE_EQ(D, 45000.75);
    EXPECT_FALSE(TextToDateTime("3/15/2023", D));
}

TEST_F(SSUtils, ClassifyFormat)
{
    struct Case {
        const char* Text;
        int Index;
        int Expected;
    };
    // The index passed in acts as the current format: a fitting one is kept, as 6 for "$#,##0" and
    // 9 for "0.00%", otherwise the class comes from the text, so "d-mmm" with 164 gives 14 and
    // "dd/mm/yy" with 3 gives 164. A [Red] negative section leads to the red built-in formats 38,
    // 40, 8 and 6; red in the first section or in a percent format does not.
    const Case Cases[] = {
        {"0.0%", 0, 10},
        {"yyyy-mm-dd h:mm", 0, 22},
        {"dd\\.mmmm\\.yy", 0, 165},
        {"dd/mm/yy", 3, 164},
        // Red negative sections keep their colour in the red built-in formats.
        {"#,##0;[Red]-#,##0", 0, 38},
        {"0;[RED]\\-0", 0, 38},
        {"#,##0.00\\ ;[RED]\\(#,##0.00\\)", 0, 40},
        {"$#,##0.00;[Red]-$#,##0.00", 0, 8},
        {"$#,##0;[Red]-$#,##0", 0, 6},
        {"[Red]0;0", 0, 1},
        {"0.0%;[Red]-0.0%", 0, 10},
        {"#,##0;[Red]-#,##0", 3, 3},
        {"dd.mm.yyyy", 0, 14},
        {"[$-409]d-mmm-yy", 0, 14},
        {"mmmm d, yyyy", 0, 14},
        {"[$\x80-407] #,##0.00", 0, 7},
        {"[h]:mm:ss", 0, 21},
        {"mm:ss", 0, 21},
        {"0.00E+00", 0, 11},
        {"0.0", 0, 2},
        {"0", 0, 1},
        {"General", 0, 0},
        {"\"Total\" 0", 0, 1},
        {"$#,##0", 0, 7},
        {"$#,##0", 6, 6},
        {"0.00%", 9, 9},
        {"d-mmm", 16, 16},
        {"d-mmm", 164, 14},
        {"\"d\"0", 0, 1},
    };
    for (const Case& C : Cases) {
        int I = C.Index;
        ClassifyFormat(C.Text, I);
        EXPECT_EQ(I, C.Expected) << C.Text;
    }
    // IsDateTimeFormat reports 14 for "d/m/y"; IsCurrencyFormat refuses a plain number format.
    int I = 0;
    EXPECT_TRUE(IsDateTimeFormat("d/m/y", I));
    EXPECT_EQ(I, 14);
    I = 0;
    EXPECT_FALSE(IsCurrencyFormat("0.00", I));
    EXPECT_EQ(I, 0);
    // Hostile format texts give a class or 0.
    for (std::string T : {std::string("\"unclosed"), std::string("[unclosed"), std::string("\\"),
                          std::string(65536, '['), std::string(65536, '"'), std::string("\0\xff", 2)}) {
        int K = 0;
        ClassifyFormat(T, K);
        EXPECT_TRUE(K == 0 || IsValidFormatIndex(K)) << K;
    }
}

TEST_F(SSUtils, TruthErrorsPaletteLocale)
{
    bool B;
    // TextToBool ignores case and refuses other words; BoolToText writes uppercase.
    EXPECT_TRUE(TextToBool("true", B));
    EXPECT_TRUE(B);
    EXPECT_TRUE(TextToBool("FALSE", B));
    EXPECT_FALSE(B);
    EXPECT_FALSE(TextToBool("yes", B));
    EXPECT_EQ(BoolToText(true), "TRUE");
    // Error codes 29, 42 and 7 have texts, and 99 gives empty text.
    EXPECT_EQ(ErrorCodeToText(29), "#NAME!");
    EXPECT_EQ(ErrorCodeToText(42), "#N/A!");
    EXPECT_EQ(ErrorCodeToText(7), "#DIV/0!");
    EXPECT_EQ(ErrorCodeToText(99), "");
    // A colour found in the palette gives its index, and one not found, RGB(1, 2, 3), gives the
    // fallback argument; clWindow answers 57 even with 3 as the fallback.
    EXPECT_EQ(ColorToPaletteIndex(clRed, sxDefaultPalette, 57), 2);
    EXPECT_EQ(ColorToPaletteIndex(clWindow, sxDefaultPalette, 3), 57);
    EXPECT_EQ(ColorToPaletteIndex(RGB(1, 2, 3), sxDefaultPalette, 57), 57);
    // Locale strings come from the pinned locale; an unknown id gives empty text.
    EXPECT_EQ(GetLocaleStr(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE), "m/d/yyyy");
    EXPECT_EQ(GetLocaleStr(LOCALE_USER_DEFAULT, LOCALE_SCURRENCY), "$");
    EXPECT_EQ(GetLocaleStr(LOCALE_USER_DEFAULT, 0x7777), "");
    // SSCompareText ignores case, so "apple" sorts before "Banana".
    EXPECT_EQ(SSCompareText("abc", "ABC"), 0);
    EXPECT_LT(SSCompareText("apple", "Banana"), 0);
    EXPECT_LT(SSCompareText("\xE9t\xE9", "f"), 0);  // accented e sorts with e
}

TEST_F(SSUtils, Pictures)
{
    // A third section is used for zero and a second for negatives; "#" digits are dropped when
    // zero, "0" pads, and 1E20 prints every digit with grouping.
    EXPECT_EQ(FormatFloatPicture("#,##0.00;(#,##0.00);\"zero\"", 0), "zero");
    EXPECT_EQ(FormatFloatPicture("#,##0.00;(#,##0.00)", -1234.5), "(1,234.50)");
    EXPECT_EQ(FormatFloatPicture("0.##", 1.5), "1.5");
    EXPECT_EQ(FormatFloatPicture("000", 7), "007");
    EXPECT_EQ(FormatFloatPicture("#,##0", 1E20), "100,000,000,000,000,000,000");
    // In date pictures "nn" is minutes, "zzz" milliseconds and "am/pm" keeps its lowercase; quoted
    // text is literal, and an unclosed quote takes the rest as literal text.
    EXPECT_EQ(FormatDateTimePicture("dddd d mmm yyyy hh:nn:ss.zzz am/pm", 45000.5 + 1.5 / 86400),
              "Wednesday 15 Mar 2023 12:00:01.500 pm");
    EXPECT_EQ(FormatDateTimePicture("'at' h:mm", 0.5), "at 12:00");
    EXPECT_EQ(FormatDateTimePicture("\"unclosed", 0.5), "unclosed");
}

} // namespace
} // namespace pendrel
