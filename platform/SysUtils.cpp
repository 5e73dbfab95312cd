// Text formatting, number conversion, case-aware comparison and the current locale settings.
#include "platform/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/Cp1252.h"

namespace pendrel {

void Abort()
{
    throw EAbort();
}

// ---- locale -------------------------------------------------------------------

namespace {

// A function-local static, default-constructed on first use; EnglishUS returns the same default,
// so the locale is English (US) until SetLocale replaces it.
TLocaleSettings& CurrentLocale()
{
    static TLocaleSettings settings;
    return settings;
}

} // namespace

TLocaleSettings TLocaleSettings::EnglishUS()
{
    return TLocaleSettings{};
}

const TLocaleSettings& Locale()
{
    return CurrentLocale();
}

void SetLocale(const TLocaleSettings& Settings)
{
    CurrentLocale() = Settings;
}

// Copies the settings in force before installing new ones; the destructor restores that copy, so
// nested scopes unwind in reverse order.
TLocaleScope::TLocaleScope(const TLocaleSettings& Settings) : FSaved(Locale())
{
    SetLocale(Settings);
}

TLocaleScope::~TLocaleScope()
{
    SetLocale(FSaved);
}

// ---- decimal digits of a double --------------------------------------------------

namespace {

// A finite value as 0.d1d2d3... x 10^Exponent with no trailing zeros in Digits
// (Digits empty for zero).
struct TDecimal {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

// 18 significant digits, then rounded half away from zero by the callers: the
// classic library rounds decimal digits, not the binary value.
TDecimal ToDecimal(double Value)
{
    TDecimal d;
    // Negative zero is treated as zero: it returns with Negative false and no digits.
    d.Negative = std::signbit(Value) && Value != 0;
    if (Value == 0)
        return d;
    char buf[64];
    // "%.17e" yields 18 significant digits, one before the point and 17 after; for 0.1 it gives
    // "1.00000000000000006e-01".
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(Value));
    // "d.ddddddddddddddddde[+-]xx"
    const char* e = std::strchr(buf, 'e');
    d.Digits += buf[0];
    // Skips the point at buf[1] and keeps the digits up to 'e', so for 0.1 Digits becomes
    // "100000000000000006".
    d.Digits.append(buf + 2, static_cast<size_t>(e - (buf + 2)));
    // The +1 converts d.ddd x 10^x to the 0.ddd form: 0.1 has x = -1 and so Exponent 0.
    d.Exponent = std::atoi(e + 1) + 1;
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    return d;
}

// Keeps at most Count significant digits, rounding half up; Count <= 0 keeps none.
void RoundDigits(TDecimal& d, int Count)
{
    // A Count at or above the digit count drops nothing; Count 0 still rounds, so the digits "6"
    // become "1" with the exponent raised by one (0.6 to 1).
    if (static_cast<int>(d.Digits.size()) <= Count)
        return;
    // A negative Count means the value lies below half of the last kept place, so it rounds to
    // zero: 0.004 kept to one decimal gives Count -1.
    if (Count < 0) {
        d.Digits.clear();
        return;
    }
    // Only the first dropped digit decides, and later digits are not examined: "1995" kept to 3
    // rounds up because its fourth digit is 5.
    bool up = d.Digits[static_cast<size_t>(Count)] >= '5';
    d.Digits.resize(static_cast<size_t>(Count));
    if (up) {
        int i = Count - 1;
        // Carries through trailing nines by removing them: "1995" becomes "2" and the unchanged
        // exponent keeps the value at 2000; all nines, as "999" kept to 2, become "1" with the
        // exponent one higher.
        while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9') {
            d.Digits.pop_back();
            --i;
        }
        if (i < 0) {
            d.Digits = "1";
            ++d.Exponent;
        } else {
            ++d.Digits[static_cast<size_t>(i)];
        }
    }
    // Restores the no-trailing-zeros rule after a cut, as when "1204" kept to 3 leaves "12".
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
}

char Digit(const TDecimal& d, int Index)
{
    // Indices outside the kept digits read as '0', which lets callers pad fractions on both sides
    // without bounds checks: for 0.05 (Digits "5", Exponent -1), indices -1 and 0 give "05".
    return Index >= 0 && Index < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<size_t>(Index)] : '0';
}

std::string NonFinite(double Value)
{
    if (std::isnan(Value))
        return "NAN";
    return Value < 0 ? "-INF" : "INF";
}

std::string Exponent(int Exp, bool ForceSign, int MinDigits)
{
    // The sign comes first, then zeros up to MinDigits: -5 with MinDigits 3 gives "-005", and 5
    // with ForceSign gives "+005".
    std::string s = Exp < 0 ? "-" : (ForceSign ? "+" : "");
    std::string n = std::to_string(Exp < 0 ? -Exp : Exp);
    if (static_cast<int>(n.size()) < MinDigits)
        s.append(static_cast<size_t>(MinDigits) - n.size(), '0');
    return s + n;
}

// Digits before the separator, with thousands grouping when Thousands is non-zero.
std::string IntegerPart(const TDecimal& d, char Thousands)
{
    std::string s;
    // Zero and values below 1, whose first digit lies after the point, have "0" before the
    // separator.
    if (d.Exponent <= 0 || d.Digits.empty())
        return "0";
    for (int i = 0; i < d.Exponent; ++i) {
        // A separator goes before each digit that starts a group of three counted from the right:
        // Exponent 7 (1234567) puts them before digits 1 and 4, giving "1,234,567".
        if (Thousands && i > 0 && (d.Exponent - i) % 3 == 0)
            s += Thousands;
        s += Digit(d, i);
    }
    return s;
}

// Unsigned fixed notation with Decimals digits after the separator.
std::string FixedBody(double Value, int Decimals, char Thousands, bool& Negative)
{
    TDecimal d = ToDecimal(Value);
    // Keeping Exponent + Decimals significant digits keeps exactly Decimals places: 3.14159
    // (Exponent 1) to 2 decimals keeps 3 digits, "314".
    RoundDigits(d, d.Exponent + Decimals);
    // The sign only survives when digits remain, so -0.001 to 2 decimals prints "0.00" rather than
    // "-0.00".
    Negative = d.Negative && !d.Digits.empty();
    std::string s = IntegerPart(d, Thousands);
    if (Decimals > 0) {
        s += Locale().DecimalSeparator;
        // Exponent + i indexes the i-th place after the point, and Digit reads zeros for places
        // before the first digit or after the last.
        for (int i = 0; i < Decimals; ++i)
            s += Digit(d, d.Exponent + i);
    }
    return s;
}

// Scientific notation "d.ddd E+ddd" with Precision significant digits kept.
std::string ScientificText(double Value, int Precision, bool StripZeros, bool ForceSign, int ExpDigits)
{
    TDecimal d = ToDecimal(Value);
    RoundDigits(d, Precision);
    std::string s = d.Negative && !d.Digits.empty() ? "-" : "";
    s += Digit(d, 0);
    // Without StripZeros the mantissa is padded with zeros to Precision digits; with it only the
    // kept digits show, and a single digit gets no separator.
    int count = StripZeros ? static_cast<int>(d.Digits.size()) : Precision;
    if (count > 1) {
        s += Locale().DecimalSeparator;
        for (int i = 1; i < count; ++i)
            s += Digit(d, i);
    }
    // Exponent - 1 converts from 0.ddd to d.ddd: 1234.5 at precision 3 keeps "123" with Exponent 4
    // and, as %e writes it, prints "1.23E+003"; zero has no digits and prints exponent 0.
    int exp = d.Digits.empty() ? 0 : d.Exponent - 1;
    s += 'E';
    s += Exponent(exp, ForceSign, ExpDigits);
    return s;
}

// The shortest text with at most Precision significant digits: fixed notation while
// the digits before the separator fit and the value is at least 0.0001, else scientific.
std::string GeneralText(double Value, int Precision, int ExpDigits)
{
    if (!std::isfinite(Value))
        return NonFinite(Value);
    TDecimal d = ToDecimal(Value);
    RoundDigits(d, Precision);
    // Only zero, negative zero included, has no digits left, because every caller passes a
    // Precision of at least 1 and rounding then keeps or carries a digit.
    if (d.Digits.empty())
        return "0";
    std::string s = d.Negative ? "-" : "";
    // Scientific notation is used when the integer digits exceed Precision or the value is below
    // 0.0001: with 15 digits, 1e15 (Exponent 16) prints "1E15", 0.0001 (Exponent -3) stays
    // "0.0001" and 0.00001 prints "1E-5".
    if (d.Exponent > Precision || d.Exponent < -3) {
        s += d.Digits[0];
        if (d.Digits.size() > 1) {
            s += Locale().DecimalSeparator;
            s.append(d.Digits, 1);
        }
        s += 'E';
        s += Exponent(d.Exponent - 1, false, ExpDigits);
        return s;
    }
    s += IntegerPart(d, 0);
    // The digits past the integer part become the fraction, with leading zeros read through Digit:
    // 0.0001 has 1 - (-3) = 4 places.
    int decimals = static_cast<int>(d.Digits.size()) - d.Exponent;
    if (decimals > 0) {
        s += Locale().DecimalSeparator;
        for (int i = 0; i < decimals; ++i)
            s += Digit(d, d.Exponent + i);
    }
    return s;
}

// Values too large for fixed notation fall back to the general form, as the classic library does.
constexpr int kMaxFixedDigits = 18;

std::string FixedText(double Value, int Decimals, char Thousands)
{
    if (!std::isfinite(Value))
        return NonFinite(Value);
    // From 1e18 up, fixed notation would need more than 18 digits, so the general form with 18
    // significant digits is used and thousands grouping is dropped.
    if (Value != 0 && std::fabs(Value) >= 1e18)
        return GeneralText(Value, kMaxFixedDigits, 0);
    bool negative = false;
    std::string body = FixedBody(Value, Decimals, Thousands, negative);
    return negative ? "-" + body : body;
}

} // namespace

// CurrencyFormat and NegCurrFormat choose the layout, and values outside the listed cases take the
// default: with "$" and "1.00", CurrencyFormat 0 gives "$1.00" and NegCurrFormat 0 gives
// "($1.00)".
std::string PlaceCurrency(const std::string& Amount, bool Negative, const TLocaleSettings& Settings)
{
    const std::string& n = Amount;
    const TLocaleSettings& loc = Settings;
    const std::string& c = loc.CurrencyString;
    if (!Negative) {
        switch (loc.CurrencyFormat) {
        case 1: return n + c;
        case 2: return c + " " + n;
        case 3: return n + " " + c;
        default: return c + n;
        }
    }
    // The sign is not part of Amount; each negative layout adds it as a minus sign or as
    // parentheses: NegCurrFormat 8 with "1.50" and "$" gives "-1.50 $".
    switch (loc.NegCurrFormat) {
    case 1: return "-" + c + n;
    case 2: return c + "-" + n;
    case 3: return c + n + "-";
    case 4: return "(" + n + c + ")";
    case 5: return "-" + n + c;
    case 6: return n + "-" + c;
    case 7: return n + c + "-";
    case 8: return "-" + n + " " + c;
    case 9: return "-" + c + " " + n;
    case 10: return n + " " + c + "-";
    case 11: return c + " " + n + "-";
    case 12: return c + " -" + n;
    case 13: return n + "- " + c;
    case 14: return "(" + c + " " + n + ")";
    case 15: return "(" + n + " " + c + ")";
    default: return "(" + c + n + ")";
    }
}

namespace {

std::string CurrencyText(double Value, int Decimals)
{
    if (!std::isfinite(Value))
        return NonFinite(Value);
    const TLocaleSettings& loc = Locale();
    bool negative = false;
    // FixedBody sets negative only in the fixed branch, so the large-value branch takes its sign
    // from Value below; that branch formats the magnitude without thousands separators.
    std::string n = std::fabs(Value) >= 1e18 ? GeneralText(std::fabs(Value), kMaxFixedDigits, 0)
                                              : FixedBody(Value, Decimals, loc.ThousandSeparator, negative);
    if (std::fabs(Value) >= 1e18)
        negative = Value < 0;
    return PlaceCurrency(n, negative, loc);
}

// ---- Format --------------------------------------------------------------------

[[noreturn]] void FormatError(std::string_view Fmt)
{
    throw EConvertError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
}

[[noreturn]] void NoArgument(std::string_view Fmt)
{
    throw EConvertError("No argument for format '" + std::string(Fmt) + "'");
}

// Integers printed by %u and %x: negative 32-bit values as their two's complement word.
uint64_t UnsignedOf(int64_t v)
{
    // Negative values in 32-bit range print as their 32-bit word (-1 as 4294967295 or FFFFFFFF);
    // lower values print as their 64-bit pattern.
    if (v < 0 && v >= std::numeric_limits<int32_t>::min())
        return static_cast<uint32_t>(static_cast<int32_t>(v));
    return static_cast<uint64_t>(v);
}

std::string HexDigits(uint64_t v)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    // A do-while, so zero still yields "0"; the digits are upper case.
    do {
        s.insert(s.begin(), kHex[v & 15]);
        v >>= 4;
    } while (v);
    return s;
}

std::string PadDigits(std::string Digits, int Precision)
{
    // Precision is a minimum digit count: 42 with precision 5 gives "00042", and a smaller
    // precision never truncates.
    if (Precision > static_cast<int>(Digits.size()))
        Digits.insert(0, static_cast<size_t>(Precision) - Digits.size(), '0');
    return Digits;
}

// Widths and precisions are capped so that a hostile format can't allocate without bound.
constexpr int kMaxWidth = 1 << 16;
constexpr int kMaxPrecision = 1024;

} // namespace

std::string Format(std::string_view Fmt, const std::vector<TFormatArg>& Args)
{
    std::string out;
    size_t argIndex = 0;
    size_t i = 0;
    const size_t n = Fmt.size();
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

    // Copies literal runs up to each '%', then parses one specifier of the form
    // %[index:][-][width][.precision]type.
    while (i < n) {
        char c = Fmt[i];
        if (c != '%') {
            size_t next = Fmt.find('%', i);
            if (next == std::string_view::npos)
                next = n;
            out.append(Fmt.substr(i, next - i));
            i = next;
            continue;
        }
        const size_t start = i;
        ++i;
        // "%%" writes a single percent sign and takes no argument.
        if (i < n && Fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // The specifier text so far, through the current character, which conversion errors quote.
        auto spec = [&] { return Fmt.substr(start, std::min(n, i + 1) - start); };
        // Consumes the next argument for a '*' width or precision; that argument must be an
        // integer.
        auto takeInt = [&]() -> int64_t {
            if (argIndex >= Args.size())
                NoArgument(spec());
            const TVarRec& v = Args[argIndex++].Value;
            if (!std::holds_alternative<int64_t>(v))
                FormatError(spec());
            return std::get<int64_t>(v);
        };
        // A number or "*" (taken from the arguments); -1 when absent.
        auto readNumber = [&]() -> int64_t {
            if (i < n && Fmt[i] == '*') {
                ++i;
                return takeInt();
            }
            if (i >= n || !isDigit(Fmt[i]))
                return -1;
            int64_t v = 0;
            while (i < n && isDigit(Fmt[i])) {
                // Clamped while reading so that a long run of digits cannot overflow; the width
                // and precision caps apply afterwards.
                v = std::min<int64_t>(v * 10 + (Fmt[i] - '0'), kMaxWidth * 16);
                ++i;
            }
            return v;
        };

        int64_t number = readNumber();
        // A number followed by ':' is a 0-based argument index that repositions argIndex for this
        // and later specifiers: "%1:s %s" with a, b, c gives "b c", and "%:s" means index 0.
        if (i < n && Fmt[i] == ':') {
            ++i;
            if (number < 0)
                number = 0;
            argIndex = static_cast<size_t>(number);
            number = -1;
        }
        bool left = false;
        // '-' left-justifies and must come before the width.
        if (number < 0 && i < n && Fmt[i] == '-') {
            left = true;
            ++i;
            number = readNumber();
        }
        int width = number < 0 ? 0 : static_cast<int>(std::min<int64_t>(number, kMaxWidth));
        int precision = -1;
        if (i < n && Fmt[i] == '.') {
            ++i;
            int64_t p = readNumber();
            // A '.' with no digits, or a '*' argument below zero, gives precision 0.
            precision = p < 0 ? 0 : static_cast<int>(std::min<int64_t>(p, kMaxPrecision));
        }
        // A specifier cut off by the end of the format is reported with the rest of the text.
        if (i >= n)
            FormatError(Fmt.substr(start));
        // Type letters are matched without regard to case, so %D works like %d.
        char type = static_cast<char>(Cp1252Lower(static_cast<uint8_t>(Fmt[i])));
        // The argument is checked before the type letter, so a missing argument is reported even
        // for an unknown type.
        if (argIndex >= Args.size())
            NoArgument(spec());
        const TVarRec& arg = Args[argIndex].Value;
        std::string text;
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            if (!std::holds_alternative<int64_t>(arg))
                FormatError(spec());
            int64_t v = std::get<int64_t>(arg);
            if (type == 'd') {
                // The magnitude is negated in unsigned arithmetic, which keeps the lowest int64
                // value from overflowing; the minus goes in front after zero padding, so %.3d of
                // -5 gives "-005".
                uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                text = PadDigits(std::to_string(mag), precision);
                if (v < 0)
                    text.insert(0, 1, '-');
            } else if (type == 'u') {
                text = PadDigits(std::to_string(UnsignedOf(v)), precision);
            } else {
                text = PadDigits(HexDigits(UnsignedOf(v)), precision);
            }
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            double v = 0;
            if (std::holds_alternative<double>(arg))
                v = std::get<double>(arg);
            else
                FormatError(spec());
            // Default precisions: %e and %g use 15 significant digits (clamped to 1..18), %f and
            // %n use 2 decimals, and %m uses the locale's CurrencyDecimals; only %n groups
            // thousands.
            if (type == 'e')
                text = std::isfinite(v) ? ScientificText(v, precision < 0 ? 15 : std::clamp(precision, 1, 18), false, true, 3)
                                        : NonFinite(v);
            else if (type == 'f')
                text = FixedText(v, precision < 0 ? 2 : precision, 0);
            else if (type == 'n')
                text = FixedText(v, precision < 0 ? 2 : precision, Locale().ThousandSeparator);
            else if (type == 'g')
                text = GeneralText(v, precision < 0 ? 15 : std::clamp(precision, 1, 18), 0);
            else
                text = CurrencyText(v, precision < 0 ? Locale().CurrencyDecimals : precision);
            break;
        }
        case 's': {
            if (!std::holds_alternative<std::string>(arg))
                FormatError(spec());
            const std::string& s = std::get<std::string>(arg);
            // A precision shorter than the string truncates it to that many bytes.
            text = precision >= 0 && static_cast<size_t>(precision) < s.size() ? s.substr(0, static_cast<size_t>(precision)) : s;
            break;
        }
        default:
            FormatError(spec());
        }
        // Moves past the argument just used; arguments taken by '*' were already consumed.
        ++argIndex;
        ++i;
        // Width pads with spaces to at least that many bytes and never truncates.
        if (static_cast<int>(text.size()) < width) {
            std::string pad(static_cast<size_t>(width) - text.size(), ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

// ---- numbers and texts ------------------------------------------------------

std::string IntToStr(int64_t Value)
{
    return std::to_string(Value);
}

int HexDigitValue(char C) noexcept
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    // -1 marks a character that is not a hexadecimal digit.
    return -1;
}

std::string IntToHex(int64_t Value, int Digits)
{
    // Digits is capped at 64 before padding: IntToHex(255, 4) gives "00FF", and -1 gives
    // "FFFFFFFF".
    return PadDigits(HexDigits(UnsignedOf(Value)), std::min(Digits, 64));
}

namespace {

// The classic integer syntax: leading blanks, a sign, then decimal digits or "$"/"0x"
// and hexadecimal digits, nothing after. Hexadecimal may fill all bits of the type.
bool ParseInteger(std::string_view S, int64_t& Value, bool ThirtyTwo)
{
    size_t i = 0;
    // Only spaces may lead; trailing blanks or any other character after the digits make the parse
    // fail.
    while (i < S.size() && S[i] == ' ')
        ++i;
    bool negative = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
        negative = S[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < S.size() && S[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Nothing left after the sign or prefix fails, so "", "-" and "$" are rejected.
    if (i >= S.size())
        return false;
    uint64_t v = 0;
    // Decimal limits are one past the largest positive value, so the magnitude of the lowest value
    // ("-2147483648") fits and a positive value equal to the limit is rejected below; hexadecimal
    // may fill every bit.
    const uint64_t limit = hex ? (ThirtyTwo ? 0xFFFFFFFFull : ~0ull)
                               : (ThirtyTwo ? 0x80000000ull : 0x8000000000000000ull);
    for (; i < S.size(); ++i) {
        char c = S[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        const uint64_t base = hex ? 16 : 10;
        // Checks v * base + d <= limit before computing it, so the accumulator never wraps.
        if (v > (limit - d) / base)
            return false;
        v = v * base + d;
    }
    if (hex) {
        // Hexadecimal reads as the bit pattern of the signed type, so "$FFFFFFFF" is -1 when
        // ThirtyTwo; a minus sign then negates that value, which is wrapped back to 32 bits.
        int64_t s = ThirtyTwo ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v))) : static_cast<int64_t>(v);
        Value = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(s)) : s;
        if (ThirtyTwo)
            Value = static_cast<int32_t>(static_cast<uint32_t>(Value));
        return true;
    }
    // Rejects a positive value equal to the limit, such as "2147483648", which only fits negated.
    if (!negative && v == limit)
        return false;
    Value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return true;
}

[[noreturn]] void NotInteger(std::string_view S)
{
    throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
}

} // namespace

bool TryStrToInt(std::string_view S, int& Value) noexcept
{
    int64_t v = 0;
    if (!ParseInteger(S, v, true))
        return false;
    // ParseInteger with ThirtyTwo keeps v in int range, so the narrowing loses nothing.
    Value = static_cast<int>(v);
    return true;
}

int StrToInt(std::string_view S)
{
    int v = 0;
    if (!TryStrToInt(S, v))
        NotInteger(S);
    return v;
}

int StrToIntDef(std::string_view S, int Default) noexcept
{
    int v = 0;
    return TryStrToInt(S, v) ? v : Default;
}

bool TryStrToInt64(std::string_view S, int64_t& Value) noexcept
{
    return ParseInteger(S, Value, false);
}

int64_t StrToInt64(std::string_view S)
{
    int64_t v = 0;
    if (!TryStrToInt64(S, v))
        NotInteger(S);
    return v;
}

std::string FloatToStr(double Value)
{
    // Uses 15 significant digits in the general form: 0.1 prints "0.1" and 1e15 prints "1E15".
    return GeneralText(Value, 15, 0);
}

namespace {

// The power of ten of the leading non-zero digit of a plain "-ddd.ddde-dd" number.
int64_t DecimalMagnitude(std::string_view Plain)
{
    // Skips a leading minus; the rest of the text is only digits, one '.', and an exponent after
    // 'e'.
    size_t i = Plain.empty() || Plain[0] != '-' ? 0 : 1;
    int64_t leading = 0;  // digits before the point once leading zeros are dropped
    int64_t zeros = 0;    // zeros after the point before the first non-zero digit
    bool seenNonZero = false;
    bool afterPoint = false;
    for (; i < Plain.size() && Plain[i] != 'e'; ++i) {
        char c = Plain[i];
        if (c == '.') {
            afterPoint = true;
        } else if (!afterPoint) {
            if (c != '0' || seenNonZero) {
                seenNonZero = true;
                ++leading;
            }
        } else if (!seenNonZero) {
            if (c == '0')
                ++zeros;
            else
                seenNonZero = true;
        }
    }
    int64_t exp = 0;
    if (i < Plain.size()) {
        bool neg = false;
        ++i;
        if (i < Plain.size() && (Plain[i] == '+' || Plain[i] == '-'))
            neg = Plain[i++] == '-';
        // Exponent digits are clamped at 10^9 so a huge exponent cannot overflow the sum.
        for (; i < Plain.size(); ++i)
            exp = std::min<int64_t>(exp * 10 + (Plain[i] - '0'), 1000000000);
        if (neg)
            exp = -exp;
    }
    // For example, "123.4e2" has 3 leading digits, so 2 + 2 = 4 (about 1.2e4); "0.005" has 2 zeros
    // after the point, so -3.
    return (leading > 0 ? leading - 1 : -zeros - 1) + exp;
}

} // namespace

bool TryStrToFloat(std::string_view S, double& Value) noexcept
{
    // Blanks around the number, a sign, digits with the locale's decimal separator,
    // an optional exponent.
    const char sep = Locale().DecimalSeparator;
    // Only spaces are trimmed here, on both sides, unlike Trim, which also drops control
    // characters.
    size_t i = 0;
    size_t end = S.size();
    while (i < end && S[i] == ' ')
        ++i;
    while (end > i && S[end - 1] == ' ')
        --end;
    std::string plain;
    // The sign is consumed here and only '-' is copied, because from_chars accepts no leading '+'.
    if (i < end && (S[i] == '+' || S[i] == '-')) {
        if (S[i] == '-')
            plain += '-';
        ++i;
    }
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t mantissaDigits = 0;
    // plain rebuilds the number with '.' as the point, since from_chars ignores the locale.
    while (i < end && isDigit(S[i])) {
        plain += S[i++];
        ++mantissaDigits;
    }
    if (i < end && S[i] == sep) {
        plain += '.';
        ++i;
        while (i < end && isDigit(S[i])) {
            plain += S[i++];
            ++mantissaDigits;
        }
    }
    // At least one mantissa digit is needed on either side of the separator: ".5" and "5." pass,
    // while "." fails.
    if (mantissaDigits == 0)
        return false;
    if (i < end && (S[i] == 'e' || S[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < end && (S[i] == '+' || S[i] == '-'))
            plain += S[i++];
        size_t expDigits = 0;
        while (i < end && isDigit(S[i])) {
            plain += S[i++];
            ++expDigits;
        }
        // An 'e' without digits after it, as in "1e" or "1e+", fails.
        if (expDigits == 0)
            return false;
    }
    // Anything else left over, such as thousands separators, fails the whole text.
    if (i != end)
        return false;
    double v = 0;
    auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    if (ptr != plain.data() + plain.size())
        return false;
    // An out-of-range result from from_chars is told apart by magnitude: "1e400" (magnitude 400)
    // is an overflow and fails, while "1e-400" (magnitude -400) underflows and reads as 0.
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is an error.
        if (DecimalMagnitude(plain) >= 0)
            return false;
        v = 0;
    } else if (ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(v))
        return false;
    Value = v;
    return true;
}

double StrToFloat(std::string_view S)
{
    double v = 0;
    if (!TryStrToFloat(S, v))
        throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(std::string_view S, double Default) noexcept
{
    double v = 0;
    return TryStrToFloat(S, v) ? v : Default;
}

namespace {

bool IsBlank(char c)
{
    // Every byte up to and including space counts as blank, control characters included; high
    // bytes, read unsigned, never do.
    return static_cast<uint8_t>(c) <= ' ';
}

} // namespace

std::string EscapeMarkup(std::string_view S, bool Apostrophe)
{
    std::string out;
    out.reserve(S.size());
    for (char c : S) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'':
            // Apostrophes are escaped only on request, while double quotes always are.
            if (Apostrophe)
                out += "&apos;";
            else
                out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

std::string Trim(std::string_view S)
{
    size_t b = 0;
    size_t e = S.size();
    while (b < e && IsBlank(S[b]))
        ++b;
    while (e > b && IsBlank(S[e - 1]))
        --e;
    return std::string(S.substr(b, e - b));
}

std::string TrimLeft(std::string_view S)
{
    size_t b = 0;
    while (b < S.size() && IsBlank(S[b]))
        ++b;
    return std::string(S.substr(b));
}

std::string TrimRight(std::string_view S)
{
    size_t e = S.size();
    while (e > 0 && IsBlank(S[e - 1]))
        --e;
    return std::string(S.substr(0, e));
}

std::string UpperCase(std::string_view S)
{
    std::string r(S);
    // Maps each byte through Cp1252Upper, so the length never changes.
    for (char& c : r)
        c = static_cast<char>(Cp1252Upper(static_cast<uint8_t>(c)));
    return r;
}

std::string LowerCase(std::string_view S)
{
    std::string r(S);
    for (char& c : r)
        c = static_cast<char>(Cp1252Lower(static_cast<uint8_t>(c)));
    return r;
}

int CompareStr(std::string_view A, std::string_view B)
{
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        // Bytes compare unsigned, and the result is the difference of the first differing pair:
        // "a" against "b" gives -1; with a common prefix the shorter text sorts first.
        int d = static_cast<int>(static_cast<uint8_t>(A[i])) - static_cast<int>(static_cast<uint8_t>(B[i]));
        if (d != 0)
            return d;
    }
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

int CompareText(std::string_view A, std::string_view B)
{
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        // Both bytes are folded with Cp1252Upper, so "abc" and "ABC" compare equal.
        int d = static_cast<int>(Cp1252Upper(static_cast<uint8_t>(A[i]))) -
                static_cast<int>(Cp1252Upper(static_cast<uint8_t>(B[i])));
        if (d != 0)
            return d;
    }
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

bool SameText(std::string_view A, std::string_view B)
{
    // The length test only short-circuits; CompareText alone already answers non-zero for texts of
    // different lengths.
    return A.size() == B.size() && CompareText(A, B) == 0;
}

std::string StringReplaceAll(std::string_view S, std::string_view From, std::string_view To)
{
    // An empty From returns S unchanged; otherwise find would match again at the same place
    // forever.
    if (From.empty())
        return std::string(S);
    std::string r;
    r.reserve(S.size());
    size_t i = 0;
    for (;;) {
        size_t p = S.find(From, i);
        if (p == std::string_view::npos)
            break;
        r.append(S.substr(i, p - i));
        r.append(To);
        // The search resumes after the match, so replacements are not rescanned and matches do not
        // overlap: "aa" in "aaa" is replaced once, leaving the last "a".
        i = p + From.size();
    }
    r.append(S.substr(i));
    return r;
}

// ---- file names ---------------------------------------------------------------------------
std::string ExtractFileName(std::string_view FileName)
{
    // Only '/' counts as a separator; with none, the whole text is the name.
    const size_t slash = FileName.find_last_of('/');
    return std::string(slash == std::string_view::npos ? FileName : FileName.substr(slash + 1));
}

std::string ExtractFilePath(std::string_view FileName)
{
    const size_t slash = FileName.find_last_of('/');
    // The path keeps its trailing slash: "dir/a.txt" gives "dir/", and a bare name gives an empty
    // path.
    return slash == std::string_view::npos ? std::string() : std::string(FileName.substr(0, slash + 1));
}

// The position of the extension's dot, or npos; a dot that starts the name is no extension.
static size_t ExtensionDot(std::string_view FileName)
{
    const size_t slash = FileName.find_last_of('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = FileName.find_last_of('.');
    // A dot before the last slash belongs to a folder ("dir.v2/readme" has no extension), and a
    // leading dot (".profile") does not start an extension either.
    if (dot == std::string_view::npos || dot < start || dot == start)
        return std::string_view::npos;
    return dot;
}

std::string ExtractFileExt(std::string_view FileName)
{
    const size_t dot = ExtensionDot(FileName);
    // The extension includes its dot: "a.tar.gz" gives ".gz".
    return dot == std::string_view::npos ? std::string() : std::string(FileName.substr(dot));
}

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension)
{
    const size_t dot = ExtensionDot(FileName);
    std::string r(dot == std::string_view::npos ? FileName : FileName.substr(0, dot));
    // Extension is appended as given, so it must carry its own dot: ChangeFileExt("a.tar.gz",
    // ".zip") gives "a.tar.zip", and a name without an extension simply gains it.
    r.append(Extension);
    return r;
}

} // namespace pendrel
