// The user's locale: settings built from Qt's locale data.
#include <gtest/gtest.h>

#include <QLocale>

#include "platform/SysUtils.h"
#include "platform/qt/QtLocale.h"

namespace pendrel {
namespace {

// Checks the number separators, the currency, date and time formats with the AMPM token, and the
// name arrays. Month names start at January and day names at Sunday, index 0.
TEST(QtLocale, EnglishUnitedStates)
{
    const TLocaleSettings s = LocaleSettingsFromQt(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(s.DecimalSeparator, '.');
    EXPECT_EQ(s.ThousandSeparator, ',');
    EXPECT_EQ(s.ListSeparator, ',');
    EXPECT_EQ(s.DateSeparator, '/');
    EXPECT_EQ(s.TimeSeparator, ':');
    EXPECT_EQ(s.CurrencyString, "$");
    EXPECT_EQ(s.CurrencyFormat, 0);
    EXPECT_EQ(s.CurrencyDecimals, 2);
    EXPECT_EQ(s.ShortDateFormat, "M/d/yyyy");
    EXPECT_EQ(s.ShortTimeFormat, "h:mm AMPM");
    EXPECT_EQ(s.TimeAMString, "AM");
    EXPECT_EQ(s.LongMonthNames[0], "January");
    EXPECT_EQ(s.ShortDayNames[0], "Sun");
    EXPECT_EQ(s.LongDayNames[6], "Saturday");
}

TEST(QtLocale, GermanGermany)
{
    const TLocaleSettings s = LocaleSettingsFromQt(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(s.DecimalSeparator, ',');
    EXPECT_EQ(s.ThousandSeparator, '.');
    EXPECT_EQ(s.ListSeparator, ';');
    EXPECT_EQ(s.DateSeparator, '.');
    // The euro becomes byte 0x80 and the ä in März becomes 0xE4, so the names stay in the code
    // page.
    EXPECT_EQ(s.CurrencyString, "\x80");  // the euro sign's byte
    EXPECT_EQ(s.CurrencyFormat, 3);       // "1 €"
    EXPECT_EQ(s.NegCurrFormat, 8);        // "-1 €"
    EXPECT_EQ(s.ShortDateFormat, "dd.MM.yyyy");
    EXPECT_EQ(s.ShortTimeFormat, "hh:mm");
    EXPECT_EQ(s.LongMonthNames[2], "M\xE4rz");
    EXPECT_EQ(s.LongDayNames[0], "Sonntag");
}

// The yen has no minor unit, so CurrencyDecimals is 0.
TEST(QtLocale, CurrencyWithoutDecimals)
{
    const TLocaleSettings s = LocaleSettingsFromQt(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(s.CurrencyDecimals, 0);
}

// Cyrillic names cannot be written in the code page, so the English ones stay. The currency falls
// back to its ISO code.
TEST(QtLocale, NamesOutsideTheCodePageKeepTheEnglishOnes)
{
    const TLocaleSettings s = LocaleSettingsFromQt(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(s.DecimalSeparator, ',');
    EXPECT_EQ(s.ListSeparator, ';');
    EXPECT_EQ(s.ThousandSeparator, '\xA0');  // no-break space
    EXPECT_EQ(s.LongMonthNames[0], "January");
    EXPECT_EQ(s.LongDayNames[1], "Monday");
    EXPECT_EQ(s.CurrencyString, "RUB");
}

// UseSystemLocale swaps the pinned EnglishUS settings for those built from QLocale::system(). The
// test compares three fields with a direct build from the same locale.
TEST(QtLocale, SystemLocaleBecomesTheOneInForce)
{
    TLocaleScope pinned(TLocaleSettings::EnglishUS());
    UseSystemLocale();
    const TLocaleSettings expected = LocaleSettingsFromQt(QLocale::system());
    EXPECT_EQ(Locale().DecimalSeparator, expected.DecimalSeparator);
    EXPECT_EQ(Locale().ShortDateFormat, expected.ShortDateFormat);
    EXPECT_EQ(Locale().CurrencyString, expected.CurrencyString);
}

} // namespace
} // namespace pendrel
