// Formatting, number conversion, case-aware comparison and the locale guard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/SysUtils.h"

namespace pendrel {
namespace {

// The fixture's TLocaleScope member installs US English settings for each test. Its destruction at
// the end of the test puts the previous settings back.
class SysUtilsFormat : public ::testing::Test {
protected:
    TLocaleScope FLocale{TLocaleSettings::EnglishUS()};
};

TEST_F(SysUtilsFormat, Specifiers)
{
    struct Row {
        const char* fmt;
        std::vector<TFormatArg> args;
        const char* expect;
    };
    // In these rows %f defaults to 2 decimals, and %u and %x treat -1 as 32 bits. %e gives 15
    // significant digits and a three-digit signed exponent; %g uses a bare exponent. %n adds
    // thousand separators, and %m shows US negatives in parentheses. After an index, a plain %s
    // takes the next argument: "%1:s %0:s %s" gives b, a, then b. In the * row, 4 is the width for
    // 7, and 3 is the width for the left-aligned "x".
    const Row rows[] = {
        {"%d", {42}, "42"},
        {"[%5d]", {42}, "[   42]"},
        {"[%-5d]", {42}, "[42   ]"},
        {"%.5d", {-42}, "-00042"},
        {"%d", {int64_t{-9223372036854775807LL - 1}}, "-9223372036854775808"},
        {"%u", {-1}, "4294967295"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%X", {48879}, "BEEF"},
        {"%s", {"abc"}, "abc"},
        {"[%5s]", {"abc"}, "[  abc]"},
        {"[%-5s]", {"abc"}, "[abc  ]"},
        {"%.2s", {"abc"}, "ab"},
        {"%f", {3.14159}, "3.14"},
        {"%.3f", {3.14159}, "3.142"},
        {"%.0f", {2.5}, "3"},
        {"%.2f", {0.125}, "0.13"},
        {"%.1f", {-0.05}, "-0.1"},
        {"%.2f", {1e-9}, "0.00"},
        {"%f", {1234567.0}, "1234567.00"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {1234.5}, "1.23E+003"},
        {"%e", {-0.00012}, "-1.20000000000000E-004"},
        {"%g", {1234.5}, "1234.5"},
        {"%g", {1e20}, "1E20"},
        {"%.3g", {1234.5}, "1.23E3"},
        {"%g", {0.1 + 0.2}, "0.3"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {1234567.891}, "1,234,568"},
        {"%n", {-999.999}, "-1,000.00"},
        {"%m", {1234.5}, "$1,234.50"},
        {"%m", {-1234.5}, "($1,234.50)"},
        {"%.0m", {7.0}, "$7"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%*d|%-*s|", {4, 7, 3, "x"}, "   7|x  |"},
        {"%.*f", {1, 2.25}, "2.3"},
        {"100%% %s", {"sure"}, "100% sure"},
        {"no specifiers", {}, "no specifiers"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Format(r.fmt, r.args), r.expect) << r.fmt;
    // A NUL byte inside a string argument is copied through, not treated as the end.
    EXPECT_EQ(Format("[%s]", {std::string("a\0b", 3)}), std::string("[a\0b]", 5));
}

TEST_F(SysUtilsFormat, MissingOrMismatchedArgumentRaises)
{
    struct Row {
        const char* fmt;
        std::vector<TFormatArg> args;
    };
    // Each row must raise EConvertError: a missing argument, int, float and string not converted
    // into one another, an unknown letter, a bare or unfinished specifier, an index past the
    // arguments, or a * given a string.
    const Row rows[] = {
        {"%d", {}},
        {"%s %s", {"one"}},
        {"%d", {"text"}},
        {"%d", {1.5}},
        {"%f", {1}},
        {"%s", {1}},
        {"%x", {2.0}},
        {"%q", {1}},
        {"trailing %", {}},
        {"%5", {1}},
        {"%2:d", {1, 2}},
        {"%*d", {"w", 1}},
    };
    for (const Row& r : rows)
        EXPECT_THROW(Format(r.fmt, r.args), EConvertError) << r.fmt;
    try {
        Format("%d", {"x"});
        FAIL();
    } catch (const EConvertError& e) {
        // The message quotes the format text, not the argument.
        EXPECT_EQ(e.Message(), "Format '%d' invalid or incompatible with argument");
    }
}

TEST_F(SysUtilsFormat, HostileWidthIsBounded)
{
    // A huge width or precision is capped, so the output stays at most 128 KiB and 2048 bytes
    // instead of being allocated in full.
    EXPECT_LE(Format("%999999999999d", {1}).size(), size_t{1} << 17);
    EXPECT_LE(Format("%.999999999f", {1.0}).size(), size_t{2048});
}

// The shell's printf is the reference for widths, precisions and alignment.
TEST_F(SysUtilsFormat, WidthsMatchPrintf)
{
    // The test is skipped when the shell's printf cannot run.
    if (std::system("printf '' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "printf is not available";
    struct Row {
        const char* ours;
        const char* printfFmt;
        TFormatArg arg;
        const char* shellArg;
    };
    // Our %x already prints upper case, so it is paired with printf's %X. Our %f defaults to 2
    // decimals, so it is paired with %.2f.
    const Row rows[] = {
        {"[%5d]", "[%5d]", 42, "42"},
        {"[%-6d]", "[%-6d]", -42, "-42"},
        {"[%.4d]", "[%.4d]", 7, "7"},
        {"[%8.3d]", "[%8.3d]", -7, "-7"},
        {"[%x]", "[%X]", 48879, "48879"},
        {"[%6.4x]", "[%6.4X]", 255, "255"},
        {"[%8s]", "[%8s]", "abc", "abc"},
        {"[%-8s]", "[%-8s]", "abc", "abc"},
        {"[%.2s]", "[%.2s]", "abc", "abc"},
        {"[%10.4f]", "[%10.4f]", 3.14159265, "3.14159265"},
        {"[%-10.1f]", "[%-10.1f]", -2.71, "-2.71"},
        {"[%.0f]", "[%.0f]", 1234.7, "1234.7"},
        {"[%f]", "[%.2f]", 1.0 / 3, "0.333333333333"},
    };
    for (const Row& r : rows) {
        // LC_ALL=C keeps printf's decimal point a period, to match the fixture's US settings.
        std::string cmd = std::string("LC_ALL=C printf '") + r.printfFmt + "' '" + r.shellArg + "'";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
        EXPECT_EQ(Format(r.ours, {r.arg}), out) << r.ours;
    }
}

// Up to 15 significant digits. The exponent form appears from 1E15 upward and below 1E-4. -0
// prints as "0". For 0.1 + 0.2 = 0.30000000000000004, rounding to 15 digits gives "0.3";
// 999999999999999.9 rounds up to "1E15".
TEST(SysUtilsFloatToStr, GeneralFifteenDigits)
{
    TLocaleScope us(TLocaleSettings::EnglishUS());
    struct Row {
        double value;
        const char* expect;
    };
    const Row rows[] = {
        {0.1 + 0.2, "0.3"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {1e-4, "0.0001"},
        {1e-5, "1E-5"},
        {0.0, "0"},
        {-0.0, "0"},
        {-1.5, "-1.5"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345678.0, "1.23456789012346E17"},
        {999999999999999.9, "1E15"},
        {1e100, "1E100"},
        {-2.5e-7, "-2.5E-7"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {5e-324, "4.94065645841247E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FloatToStr(r.value), r.expect) << r.expect;
}

TEST(SysUtilsFloatToStr, RoundTripsFifteenDigitValues)
{
    TLocaleScope us(TLocaleSettings::EnglishUS());
    // Values of at most 15 significant digits survive printing and parsing back, within the
    // tolerance of EXPECT_DOUBLE_EQ.
    for (double v : {0.1, 123.456, -9.87654321e-3, 3.14159265358979, 1e-300, 6.02214076e23})
        EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(v)), v) << FloatToStr(v);
}

TEST(SysUtilsNumbers, StrToInt)
{
    struct Row {
        const char* text;
        bool ok;
        int value;
    };
    // Leading spaces are accepted; trailing spaces, inner spaces and a tab are not. $ and 0x mark
    // hex. A hex value that fits in 32 bits wraps, so $FFFFFFFF gives -1, and anything longer
    // fails.
    const Row rows[] = {
        {"42", true, 42},
        {"  42", true, 42},
        {"+7", true, 7},
        {"-2147483648", true, std::numeric_limits<int>::min()},
        {"2147483647", true, std::numeric_limits<int>::max()},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$FF", true, 255},
        {"$ff", true, 255},
        {"0x1f", true, 31},
        {"0X1F", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"42 ", false, 0},
        {"4 2", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"1e3", false, 0},
        {"12abc", false, 0},
        {"99999999999999999999999", false, 0},
        {"\t1", false, 0},
    };
    for (const Row& r : rows) {
        // The sentinel shows that a failed parse leaves the output variable unchanged.
        int v = -12345;
        EXPECT_EQ(TryStrToInt(r.text, v), r.ok) << '"' << r.text << '"';
        if (r.ok) {
            EXPECT_EQ(v, r.value) << r.text;
            EXPECT_EQ(StrToInt(r.text), r.value);
        } else {
            EXPECT_EQ(v, -12345) << "unchanged on failure";
            EXPECT_EQ(StrToIntDef(r.text, -1), -1);
            EXPECT_THROW(StrToInt(r.text), EConvertError) << r.text;
        }
    }
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
    }
}

TEST(SysUtilsNumbers, StrToInt64AndIntToText)
{
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(StrToInt64("$7FFFFFFFFFFFFFFF"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(StrToInt64("5000000000"), 5000000000LL);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    int64_t v = 0;
    EXPECT_FALSE(TryStrToInt64("$1FFFFFFFFFFFFFFFF", v));

    EXPECT_EQ(IntToStr(-123), "-123");
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0x123456789LL, 1), "123456789");
    // A negative value is printed as its 32-bit pattern; the digit count is only a minimum.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(0, 0), "0");
}

TEST(SysUtilsNumbers, StrToFloat)
{
    TLocaleScope us(TLocaleSettings::EnglishUS());
    struct Row {
        const char* text;
        bool ok;
        double value;
    };
    // Spaces are trimmed on both sides here, unlike StrToInt. Underflow gives 0, but overflow
    // fails. inf, nan and hex are refused. A comma is refused because the US decimal separator is
    // '.', and no thousand separators are accepted.
    const Row rows[] = {
        {"1.5", true, 1.5},
        {"  1.5  ", true, 1.5},
        {"-1e3", true, -1000},
        {"+1E-2", true, 0.01},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"1e-999", true, 0},
        {"1e999", false, 0},
        {"1,5", false, 0},
        {"1,000", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {".", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"1.5x", false, 0},
    };
    for (const Row& r : rows) {
        double v = 77;
        EXPECT_EQ(TryStrToFloat(r.text, v), r.ok) << '"' << r.text << '"';
        if (r.ok)
            EXPECT_DOUBLE_EQ(v, r.value) << r.text;
        else
            EXPECT_EQ(StrToFloatDef(r.text, 77), 77) << r.text;
    }
    try {
        StrToFloat("x1");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x1' is not a valid floating point value");
    }
}

TEST(SysUtilsLocale, ScopeSwapsAndRestoresSeparators)
{
    TLocaleScope us(TLocaleSettings::EnglishUS());
    TLocaleSettings de;
    de.DecimalSeparator = ',';
    de.ThousandSeparator = '.';
    de.CurrencyString = "EUR";
    // With these settings "%m" gives "1.234,50 EUR" for 1234.5 and "-1.234,50 EUR" for -1234.5, as
    // the checks below show.
    de.CurrencyFormat = 3;
    de.NegCurrFormat = 8;
    {
        TLocaleScope scope(de);
        EXPECT_EQ(FloatToStr(0.5), "0,5");
        EXPECT_EQ(FloatToStr(2.5e-9), "2,5E-9");
        EXPECT_EQ(Format("%n", {1234.5}), "1.234,50");
        EXPECT_EQ(Format("%m", {1234.5}), "1.234,50 EUR");
        EXPECT_EQ(Format("%m", {-1234.5}), "-1.234,50 EUR");
        EXPECT_EQ(Format("%e", {1.5}), "1,50000000000000E+000");
        EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
        double v = 0;
        // With ',' as the decimal separator, '.' is no longer accepted.
        EXPECT_FALSE(TryStrToFloat("1.5", v));
        {
            TLocaleScope inner(TLocaleSettings::EnglishUS());
            EXPECT_EQ(FloatToStr(0.5), "0.5");
        }
        // Scopes nest: the inner scope puts back the German-style settings it replaced.
        EXPECT_EQ(Locale().DecimalSeparator, ',');
    }
    EXPECT_EQ(Locale().DecimalSeparator, '.');
    // EnglishUS also sets the date format, list separator and currency string.
    EXPECT_EQ(Locale().ShortDateFormat, "M/d/yyyy");
    EXPECT_EQ(Locale().ListSeparator, ',');
    EXPECT_EQ(Locale().CurrencyString, "$");
}

TEST(SysUtilsLocale, NegativeCurrencyForms)
{
    TLocaleSettings loc = TLocaleSettings::EnglishUS();
    // The expected form for each NegCurrFormat value from 0 to 15, indexed by that value.
    const char* expect[16] = {"($1.00)", "-$1.00", "$-1.00", "$1.00-", "(1.00$)", "-1.00$", "1.00-$", "1.00$-",
                              "-1.00 $", "-$ 1.00", "1.00 $-", "$ 1.00-", "$ -1.00", "1.00- $", "($ 1.00)", "(1.00 $)"};
    for (int i = 0; i < 16; ++i) {
        loc.NegCurrFormat = static_cast<uint8_t>(i);
        // The scope lives for one pass of the loop, so each format is installed and then removed.
        TLocaleScope scope(loc);
        EXPECT_EQ(Format("%m", {-1.0}), expect[i]) << i;
    }
}

TEST(SysUtilsText, TrimCaseCompareReplace)
{
    // Trimming drops control bytes and NUL as well as spaces.
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a \x01"), "  a");
    EXPECT_EQ(Trim(std::string(3, '\0')), "");
    // Case mapping changes some bytes above 0x7F as well as ASCII letters, and leaves other bytes
    // alone, as the expected strings show.
    EXPECT_EQ(UpperCase("abc\xE9\xFF\x9A\xDF\xB5"), "ABC\xC9\x9F\x8A\xDF\xB5");
    EXPECT_EQ(LowerCase("ABC\xC9\x9F\x8A\xD7"), "abc\xE9\xFF\x9A\xD7");

    // Plain byte order: 'B' sorts before 'a'.
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_GT(CompareStr("ab", "a"), 0);
    EXPECT_EQ(CompareStr("", ""), 0);
    EXPECT_GT(CompareStr("\xE9", "z"), 0);  // bytes, unsigned
    EXPECT_EQ(CompareText("\xE9" "cole", "\xC9" "COLE"), 0);
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_LT(CompareText("a", "AB"), 0);
    EXPECT_LT(CompareText("Z", "_"), 0);  // folds to upper case, as the classic comparison does
    EXPECT_TRUE(SameText("\xFF", "\x9F"));
    EXPECT_FALSE(SameText("a", "a "));

    // Matches are replaced left to right without overlap, so "aaaa" with "aa" becomes "aa". An
    // empty pattern leaves the text unchanged.
    EXPECT_EQ(StringReplaceAll("aaa", "a", "bb"), "bbbbbb");
    EXPECT_EQ(StringReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(StringReplaceAll("a.b.c", ".", ""), "abc");
    EXPECT_EQ(StringReplaceAll("aaaa", "aa", "a"), "aa");
}

TEST(SysUtilsText, AbortRaisesSilentAbort)
{
    // Abort raises EAbort, whose message is "Operation aborted".
    EXPECT_THROW(Abort(), EAbort);
    try {
        Abort();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Operation aborted");
    }
}

} // namespace
} // namespace pendrel

namespace pendrel {
namespace {

TEST(SysUtilsFileNames, Parts)
{
    struct Case {
        const char* In;
        const char* Name;
        const char* Path;
        const char* Ext;
        const char* AsRtf;
    };
    // The extension starts at the last dot in the name part. A dot in a folder name or a leading
    // dot does not count. ChangeFileExt appends the extension when there is none, or replaces the
    // last one.
    const Case cases[] = {
        {"/a/b.txt", "b.txt", "/a/", ".txt", "/a/b.rtf"},
        {"b.txt", "b.txt", "", ".txt", "b.rtf"},
        {"/a.d/b", "b", "/a.d/", "", "/a.d/b.rtf"},
        {"/a/.hidden", ".hidden", "/a/", "", "/a/.hidden.rtf"},
        {"/a/b.tar.gz", "b.tar.gz", "/a/", ".gz", "/a/b.tar.rtf"},
        {"/a/", "", "/a/", "", "/a/.rtf"},
        {"", "", "", "", ".rtf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFileName(c.In), c.Name) << c.In;
        EXPECT_EQ(ExtractFilePath(c.In), c.Path) << c.In;
        EXPECT_EQ(ExtractFileExt(c.In), c.Ext) << c.In;
        EXPECT_EQ(ChangeFileExt(c.In, ".rtf"), c.AsRtf) << c.In;
    }
    EXPECT_EQ(ChangeFileExt("/a/b.txt", ""), "/a/b");
}

} // namespace
} // namespace pendrel

namespace pendrel {

TEST(SysUtils, EscapeMarkup)
{
    // All five markup characters are escaped. Passing false leaves the apostrophe as it is, and an
    // existing entity is escaped again.
    EXPECT_EQ(EscapeMarkup("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
    EXPECT_EQ(EscapeMarkup("it's", false), "it's");
    EXPECT_EQ(EscapeMarkup(""), "");
    EXPECT_EQ(EscapeMarkup("&amp;"), "&amp;amp;");
}

} // namespace pendrel
