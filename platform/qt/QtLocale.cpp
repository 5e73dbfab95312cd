// The user's locale: number, currency and date conventions taken from Qt's locale data.
#include "platform/qt/QtLocale.h"

#include <array>
#include <optional>
#include <string>

#include "platform/Cp1252.h"
#include "platform/SystemLocale.h"
#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

// Text that Windows-1252 holds exactly, else nothing.
std::optional<std::string> ExactCp1252(const QString& Text)
{
    // The text is converted to Windows-1252 and back. Any character without an exact byte comes
    // back changed, so a mismatch with the original UTF-8 rejects the whole text.
    const QByteArray utf8 = Text.toUtf8();
    const std::string_view original(utf8.constData(), static_cast<size_t>(utf8.size()));
    std::string bytes = Utf8ToCp1252(original);
    if (Cp1252ToUtf8(bytes) != original)
        return std::nullopt;
    return bytes;
}

// One separator character; the narrow no-break space becomes the no-break space.
std::optional<char> SeparatorChar(QString Text)
{
    // U+202F has no Windows-1252 byte but U+00A0 has, so locales that group digits with the narrow
    // space still get a thousand separator.
    Text.replace(QChar(0x202F), QChar(0x00A0));
    // A separator longer than one UTF-16 unit, or one with no exact byte, gives nothing, and the
    // caller keeps its default.
    if (Text.size() != 1)
        return std::nullopt;
    const auto bytes = ExactCp1252(Text);
    if (!bytes || bytes->size() != 1)
        return std::nullopt;
    return (*bytes)[0];
}

// The first character between the fields of a date or time format.
std::optional<char> FieldSeparator(const QString& Format)
{
    // Quoted literals, letters (the field codes) and blanks are skipped. So "dd/MM/yyyy" gives
    // '/', "HH:mm" gives ':' and "d. MMMM yyyy" gives '.'.
    bool quoted = false;
    for (QChar c : Format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c.isLetter() || c.isSpace())
            continue;
        if (auto sep = SeparatorChar(QString(c)))
            return sep;
    }
    return std::nullopt;
}

// Qt's date and time patterns in the program's form: "AP"/"ap" become "AMPM", "H" becomes "h"
// (an hour without AMPM counts 24), the time zone is dropped and a two-digit year gets four digits.
std::string ConvertFormat(const QString& Format)
{
    QString out;
    const qsizetype n = Format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = Format[i];
        // A quoted literal is copied with its quotes. An unclosed quote copies the rest of the
        // format and ends the loop.
        if (c == u'\'') {
            qsizetype j = i + 1;
            while (j < n && Format[j] != u'\'')
                ++j;
            out += Format.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        // run counts the repeats of c (2 for "HH"), and fields are converted one run at a time.
        qsizetype run = 1;
        while (i + run < n && Format[i + run] == c)
            ++run;
        if (c == u'A' || c == u'a') {
            // "AP" or "ap" takes two characters and a lone "A" or "a" takes one. Either way a
            // single "AMPM" is written, so "h:mm AP" gives "h:mm AMPM".
            if (i + 1 < n && (Format[i + 1] == u'P' || Format[i + 1] == u'p'))
                i += 2;
            else
                i += 1;
            out += QStringLiteral("AMPM");
            continue;
        }
        if (c == u't') {
            // The time zone and the blank before it.
            while (out.endsWith(u' '))
                out.chop(1);
            i += run;
            continue;
        }
        if (c == u'H')
            out += QString(run, u'h');
        else if (c == u'y' && run == 2)
            out += QStringLiteral("yyyy");
        else
            out += QString(run, c);
        i += run;
    }
    out = out.trimmed();
    // A format with a character outside Windows-1252 gives an empty string, which setFormat treats
    // as "keep the default".
    const auto bytes = ExactCp1252(out);
    return bytes ? *bytes : std::string();
}

// The currency templates: the symbol as "$", the amount as "1", blanks as " ".
QString CurrencyTemplate(const QLocale& Source, double Amount, const QString& Symbol)
{
    // Precision 0 keeps the amount to one digit, so the template compares only the order of sign,
    // symbol, amount and blanks. For example, "-1 €" becomes "-1 $".
    QString text = Source.toCurrencyString(Amount, Symbol, 0);
    QString out;
    // Only the first occurrence of the symbol is replaced; an empty symbol matches nowhere.
    const qsizetype at = Symbol.isEmpty() ? -1 : text.indexOf(Symbol);
    for (qsizetype i = 0; i < text.size();) {
        if (i == at) {
            out += u'$';
            i += Symbol.size();
            continue;
        }
        const QChar c = text[i++];
        if (c.isDigit()) {
            // Consecutive digits collapse into one "1".
            if (!out.endsWith(u'1'))
                out += u'1';
        } else if (c == QChar(0x00A0) || c == QChar(0x202F) || c.isSpace()) {
            out += u' ';
        } else if (c == QChar(0x2212) || c == Source.negativeSign().front()) {
            out += u'-';
        } else if (c.category() == QChar::Other_Format) {
            // bidirectional marks
        } else {
            out += c;
        }
    }
    return out;
}

template <size_t N>
std::optional<uint8_t> IndexOf(const std::array<const char*, N>& Table, const QString& Template)
{
    for (size_t i = 0; i < N; ++i)
        if (Template == QLatin1String(Table[i]))
            return static_cast<uint8_t>(i);
    return std::nullopt;
}

// A template's index is the code stored in CurrencyFormat or NegCurrFormat, so reordering the
// tables changes the stored codes: "1 $" is 3 and "-1 $" is 8.
constexpr std::array<const char*, 4> PositiveFormats = {"$1", "1$", "$ 1", "1 $"};
constexpr std::array<const char*, 16> NegativeFormats = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)",  "-1$",
                                                         "1-$",  "1$-",  "-1 $", "-$ 1", "1 $-",  "$ 1-",
                                                         "$ -1", "1- $", "($ 1)", "(1 $)"};

} // namespace

TLocaleSettings LocaleSettingsFromQt(const QLocale& Source)
{
    // Every field starts at its US English value and is replaced only when Qt's data fits, so a
    // locale that maps badly still yields complete settings.
    TLocaleSettings s = TLocaleSettings::EnglishUS();

    if (auto c = SeparatorChar(Source.decimalPoint()))
        s.DecimalSeparator = *c;
    // A missing group separator, or one equal to the decimal point, becomes the other of '.' and
    // ','. A decimal ',' gives '.', and any other decimal gives ','.
    if (auto c = SeparatorChar(Source.groupSeparator()); c && *c != s.DecimalSeparator)
        s.ThousandSeparator = *c;
    else
        s.ThousandSeparator = s.DecimalSeparator == '.' ? ',' : '.';
    // Windows pairs a decimal comma with a semicolon list separator.
    s.ListSeparator = s.DecimalSeparator == ',' ? ';' : ',';

    const QString shortDate = Source.dateFormat(QLocale::ShortFormat);
    const QString shortTime = Source.timeFormat(QLocale::ShortFormat);
    if (auto c = FieldSeparator(shortDate))
        s.DateSeparator = *c;
    if (auto c = FieldSeparator(shortTime))
        s.TimeSeparator = *c;
    auto setFormat = [](std::string& Target, const QString& Format) {
        std::string converted = ConvertFormat(Format);
        if (!converted.empty())
            Target = std::move(converted);
    };
    setFormat(s.ShortDateFormat, shortDate);
    setFormat(s.LongDateFormat, Source.dateFormat(QLocale::LongFormat));
    setFormat(s.ShortTimeFormat, shortTime);
    setFormat(s.LongTimeFormat, Source.timeFormat(QLocale::LongFormat));

    // AM and PM are taken only as a pair.
    auto am = ExactCp1252(Source.amText());
    auto pm = ExactCp1252(Source.pmText());
    if (am && pm) {
        s.TimeAMString = *am;
        s.TimePMString = *pm;
    }

    // Month and day names go in as a group, or not at all.
    std::array<std::string, 12> shortMonths, longMonths;
    bool monthsOk = true;
    // The loop stops at the first name that fails. The arrays are copied only when all twelve
    // pairs succeed, so Qt's names are never mixed with the defaults.
    for (int m = 0; m < 12 && monthsOk; ++m) {
        auto shortName = ExactCp1252(Source.monthName(m + 1, QLocale::ShortFormat));
        auto longName = ExactCp1252(Source.monthName(m + 1, QLocale::LongFormat));
        monthsOk = shortName && longName;
        if (monthsOk) {
            shortMonths[m] = *shortName;
            longMonths[m] = *longName;
        }
    }
    if (monthsOk)
        for (int m = 0; m < 12; ++m) {
            s.ShortMonthNames[m] = shortMonths[m];
            s.LongMonthNames[m] = longMonths[m];
        }
    std::array<std::string, 7> shortDays, longDays;
    bool daysOk = true;
    for (int d = 0; d < 7 && daysOk; ++d) {
        // d 0 asks Qt for day 7 (Sunday), and d 1 asks for day 1 (Monday).
        const int qtDay = d == 0 ? 7 : d;  // Qt counts Monday 1 ... Sunday 7; ours start on Sunday
        auto shortName = ExactCp1252(Source.dayName(qtDay, QLocale::ShortFormat));
        auto longName = ExactCp1252(Source.dayName(qtDay, QLocale::LongFormat));
        daysOk = shortName && longName;
        if (daysOk) {
            shortDays[d] = *shortName;
            longDays[d] = *longName;
        }
    }
    if (daysOk)
        for (int d = 0; d < 7; ++d) {
            s.ShortDayNames[d] = shortDays[d];
            s.LongDayNames[d] = longDays[d];
        }

    QString symbol = Source.currencySymbol(QLocale::CurrencySymbol);
    auto symbolBytes = ExactCp1252(symbol);
    // The native symbol is tried first. If it is empty or has no exact bytes, the ISO code is
    // tried; with neither, the currency fields keep their defaults.
    if (!symbolBytes || symbolBytes->empty()) {
        symbol = Source.currencySymbol(QLocale::CurrencyIsoCode);
        symbolBytes = ExactCp1252(symbol);
    }
    if (symbolBytes && !symbolBytes->empty()) {
        s.CurrencyString = *symbolBytes;
        // Both templates use the symbol stored in CurrencyString, so CurrencyTemplate finds it in
        // the text. A template in neither table leaves the default code.
        if (auto f = IndexOf(PositiveFormats, CurrencyTemplate(Source, 1.0, symbol)))
            s.CurrencyFormat = *f;
        if (auto f = IndexOf(NegativeFormats, CurrencyTemplate(Source, -1.0, symbol)))
            s.NegCurrFormat = *f;
        // Qt writes an amount with the currency's own number of decimals.
        const QString half = Source.toCurrencyString(0.5, symbol);
        const qsizetype point = half.indexOf(Source.decimalPoint());
        uint8_t decimals = 0;
        // Counts the digits after the decimal point of 0.5 written with the currency's own
        // decimals: "0,50 €" gives 2. With no decimal point, the loop starts at the end and gives
        // 0.
        for (qsizetype i = point < 0 ? half.size() : point + 1; i < half.size() && half[i].isDigit(); ++i)
            ++decimals;
        s.CurrencyDecimals = decimals;
    }
    return s;
}

void UseSystemLocale()
{
    // Applies the settings once now, then registers a reader that rebuilds them from the system
    // locale on each call.
    SetLocale(LocaleSettingsFromQt(QLocale::system()));
    SetSystemLocaleReader([] { return LocaleSettingsFromQt(QLocale::system()); });
}

} // namespace pendrel
