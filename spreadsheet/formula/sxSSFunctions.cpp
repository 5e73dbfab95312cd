// Built-in functions of formulas: the handlers of the function table.
#include "spreadsheet/formula/sxSSFunctions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "spreadsheet/formula/sxSSFunctionHandler.h"
#include "spreadsheet/data/sxSSUtils.h"

namespace pendrel {

namespace {
constexpr double kPi = 3.141592653589793;
// Day serials of 1 January 0001 and 31 December 9999.
constexpr double kFirstSerial = -693593;
// SerialInCalendar accepts serials below kLastSerial + 1, so every time of day on the last
// calendar day still passes.
constexpr double kLastSerial = 2958465;


// Pops one number, applies Fn and pushes one result. An argument error pushes 0 without calling
// Fn. Lambdas signal a domain error by returning NAN, which lands in the finiteness check below.
template <class F>
void Math1(TsxSSFunctionHandler& H, F Fn)
{
    double x = H.PopNumber();
    if (H.CallError()) {
        H.PushNumber(0);
        return;
    }
    double r = Fn(x);
    // Catches both the NAN of a domain check and an overflow such as exp(1000) giving infinity;
    // either sets errNum and the pushed value becomes 0.
    if (!std::isfinite(r)) {
        H.SetError(errNum);
        r = 0;
    }
    H.PushNumber(r);
}

// Digits argument clamped to what a double can scale by.
int ClampDigits(int d) { return std::clamp(d, -330, 330); }

// x scaled by 10^digits (digits >= 1 only), Op applied, scaled back; a scaling that
// overflows leaves x as it is.
template <class F>
double ScaleApply(double x, int digits, F Op)
{
    // Zero or negative digits are not scaled at all, so Op works on whole units of x.
    if (digits < 1)
        return Op(Round15(x));
    double f = std::pow(10.0, digits);
    double y = x * f;
    // A huge x or digits can make the product or the power infinite; the unscaled x is returned
    // rather than an infinity. Example: x = 1e300, digits = 100 gives y = inf, so x comes back
    // unchanged.
    if (!std::isfinite(y) || !std::isfinite(f))
        return x;
    double r = Op(Round15(y)) / f;
    return std::isfinite(r) ? r : x;
}

// Shared body of the digit-taking rounding handlers; Op decides the direction. Example:
// ROUNDUP(1.231, 2) scales to 123.1, ceil gives 124, and the result is 1.24.
void DigitsFunction(TsxSSFunctionHandler& H, double (*Op)(double), bool Optional)
{
    int digits = 0;
    // Arguments come off the stack last first, so digits must be popped before x. With Optional
    // and a single argument, digits stays 0.
    if (!Optional || H.ArgCount() > 1)
        digits = ClampDigits(H.PopInt());
    double x = H.PopNumber();
    H.PushNumber(ScaleApply(x, digits, Op));
}

// Sets errNum and returns false when the serial lies outside the calendar; otherwise the serial's
// day, with its time fraction dropped, is split into year, month and day.
bool SerialDate(TsxSSFunctionHandler& H, double Serial, int& Y, int& M, int& D)
{
    if (!SerialInCalendar(Serial)) {
        H.SetError(errNum);
        return false;
    }
    DecodeDate(static_cast<int64_t>(std::floor(Serial)), Y, M, D);
    return true;
}

// Seconds of the day of a serial, rounded to the millisecond.
bool TimeOfDay(TsxSSFunctionHandler& H, int& Hour, int& Min, int& Sec)
{
    // The argument is read as text, so numbers and numeric text both work; blank text leaves x at
    // 0, which is midnight.
    std::string s = Trim(H.PopString());
    double x = 0;
    if (!s.empty() && !TextToNumber(s, x)) {
        H.SetError(errValue);
        return false;
    }
    if (!SerialInCalendar(x)) {
        H.SetError(errNum);
        return false;
    }
    double frac = x - std::floor(x);
    // Example: 0.75 gives 64800000 ms, 64800 seconds, and so 18:00:00.
    long long ms = std::llround(frac * 86400000.0);
    // A fraction just below 1 can round up to a full day; clamping keeps the result at 23:59:59
    // rather than hour 24.
    if (ms >= 86400000)
        ms = 86400000 - 1;
    long long secs = ms / 1000;
    Hour = static_cast<int>(secs / 3600);
    Min = static_cast<int>(secs / 60 % 60);
    Sec = static_cast<int>(secs % 60);
    return true;
}

// Criterion prefixes "<", "<=", ">" and ">=" compare with the rest of the text through
// SSCompareText; any other criterion must compare equal. Example: ">=10" keeps values for which
// SSCompareText(Value, "10") >= 0.
bool CriterionMatches(const std::string& Value, const std::string& Criterion)
{
    std::string_view c = Criterion;
    // The two-character form is tested before the one-character form, so "<=5" is never read as
    // "<" followed by "=5".
    if (!c.empty() && c[0] == '<') {
        if (c.size() > 1 && c[1] == '=')
            return SSCompareText(Value, c.substr(2)) <= 0;
        return SSCompareText(Value, c.substr(1)) < 0;
    }
    if (!c.empty() && c[0] == '>') {
        if (c.size() > 1 && c[1] == '=')
            return SSCompareText(Value, c.substr(2)) >= 0;
        return SSCompareText(Value, c.substr(1)) > 0;
    }
    return SSCompareText(Value, c) == 0;
}

// Arguments taken off the stack and put back, for a second walk.
std::vector<TsxSSValue> TakeArgs(TsxSSFunctionHandler& H)
{
    // Pops into slots from the last index down so args keeps formula order, then pushes them back;
    // the stack ends as it started and the caller gets copies.
    std::vector<TsxSSValue> args(static_cast<size_t>(H.ArgCount()));
    for (int i = H.ArgCount() - 1; i >= 0; --i)
        args[static_cast<size_t>(i)] = H.PopValue();
    for (const auto& a : args)
        H.PushValue(a);
    return args;
}

// Reads the argument as text and records whether reading it raised an error. The error is then
// cleared, so an error argument becomes an input to Test and the IS function itself still returns
// a boolean.
void IsFunction(TsxSSFunctionHandler& H, bool (*Test)(const std::string& Text, bool Error))
{
    std::string s = H.PopString();
    bool err = H.CallError() != 0;
    H.ClearError();
    H.PushBoolean(Test(s, err));
}

bool IsNumberOrBool(const std::string& s)
{
    return IsNumberText(s) || IsBoolText(s);
}

// Rounds away from zero to the next whole number and then, if its parity is wrong, one more step
// away from zero. Example: EVEN(2.5) gives 3, then 4; ODD(2) gives 3.
void EvenOdd(TsxSSFunctionHandler& H, bool Even)
{
    double x = H.PopNumber();
    double v = x;
    // Whole numbers are kept as they are; any fraction moves to the next integer away from zero,
    // so -2.5 becomes -3.
    if (v != std::trunc(v))
        v = std::trunc(v) + (x < 0 ? -1 : 1);
    // fmod keeps the sign of v, so a negative odd number gives -1 and still counts as odd.
    bool odd = std::fmod(v, 2) != 0;
    if (Even && odd)
        v += x < 0 ? -1 : 1;
    else if (!Even && !odd)
        v += x >= 0 ? 1 : -1;
    H.PushNumber(v);
}

// Rounds x to a multiple of step s, away from zero for CEILING and toward zero for FLOOR.
// Arguments are popped last first, so the step comes off before x.
void CeilFloor(TsxSSFunctionHandler& H, bool Ceil)
{
    double s = H.PopNumber();
    double x = H.PopNumber();
    if (H.CallError()) {
        H.PushNumber(0);
        return;
    }
    // Steps this close to zero are treated as zero and give errDiv0.
    if (std::fabs(s) < 1e-12) {
        H.SetError(errDiv0);
        H.PushNumber(0);
        return;
    }
    // Positive x needs a non-negative step and negative x a non-positive step; other pairs set
    // errNum.
    if (!((s >= 0 && x > 0) || (s <= 0 && x < 0))) {
        H.SetError(errNum);
        H.PushNumber(0);
        return;
    }
    // Finds the smallest power of ten up to 10^15 that makes the step whole, so the division below
    // works on integers. Example: s = 0.25 needs p = 100 and step 25; x = 1.3 gives 130 / 25 =
    // 5.2, CEILING makes 6, and 6 * 25 / 100 = 1.5.
    int k = 0;
    double p = 1;
    while (k < 15) {
        double v = Round15(s * p);
        if (v == std::trunc(v))
            break;
        ++k;
        p *= 10;
    }
    double step = std::fabs(Round15(s * p));
    // Round15 removes binary noise, so an exact multiple such as 1.5 / 0.25 stays whole and is not
    // pushed up a step.
    double v = Round15(x * p / step);
    if (v != std::trunc(v))
        v = Ceil ? std::trunc(v) + (v > 0 ? 1 : -1) : std::trunc(v);
    H.PushNumber(v * step / p);
}

// Which selects the part: 0 day, 1 month, 2 year. The day path reads its argument as text and
// converts it with TextToNumber, which sets errValue on failure; the others pop a number.
void DateParts(TsxSSFunctionHandler& H, int Which)
{
    double x = 0;
    if (Which == 0) {
        std::string s = H.PopString();
        if (H.CallError()) {
            H.PushNumber(0);
            return;
        }
        if (!TextToNumber(s, x)) {
            H.SetError(errValue);
            H.PushNumber(0);
            return;
        }
    } else {
        x = H.PopNumber();
    }
    int y = 0, m = 0, d = 0;
    // An earlier argument error or a serial outside the calendar both push 0; SerialDate sets
    // errNum itself.
    if (H.CallError() || !SerialDate(H, x, y, m, d)) {
        H.PushNumber(0);
        return;
    }
    H.PushNumber(Which == 0 ? d : Which == 1 ? m : y);
}
} // namespace

// Half-open range: the upper bound excludes only serials from the day after the last calendar day.
bool SerialInCalendar(double Serial) { return Serial >= kFirstSerial && Serial < kLastSerial + 1; }

// Formats |Value| with Decimals places, groups the whole part with the locale thousand separator,
// adds the locale decimal separator and lets PlaceCurrency add the symbol and sign. Decimals are
// clamped to 0..15.
std::string MoneyText(double Value, int Decimals)
{
    const TLocaleSettings& loc = Locale();
    Decimals = std::clamp(Decimals, 0, 15);
    // Halves round away from zero, as money is written.
    double amount = std::fabs(Value);
    // Example: -1234.5 with 2 decimals becomes 123450 scaled, rounds to 123450, and prints as
    // "1234.50".
    double scale = std::pow(10.0, Decimals);
    // At 1e15 scaled units or more a double has no fraction left to round, so the value goes to
    // to_chars as it is.
    if (amount * scale < 1e15)
        amount = std::floor(Round15(amount * scale) + 0.5) / scale;
    char buf[400];
    // The 400-byte buffer holds fixed notation of the largest doubles; if to_chars still fails, an
    // empty string is returned.
    auto res = std::to_chars(buf, buf + sizeof buf, amount, std::chars_format::fixed, Decimals);
    if (res.ec != std::errc())
        return {};
    std::string digits(buf, res.ptr);
    size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string grouped;
    // A separator goes before each digit that has a multiple of three digits after it: "1234"
    // becomes "1,234" with a comma separator. A zero ThousandSeparator turns grouping off.
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0 && loc.ThousandSeparator)
            grouped += loc.ThousandSeparator;
        grouped += whole[i];
    }
    if (dot != std::string::npos)
        grouped += loc.DecimalSeparator + digits.substr(dot + 1);
    // A value that rounds to all zeros, such as -0.001 at 2 decimals, is shown without a minus.
    bool negative = Value < 0 && digits.find_first_not_of("0.") != std::string::npos;
    return PlaceCurrency(grouped, negative, loc);
}

// ---- mathematics ------------------------------------------------------------------------------

void fnABS(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::fabs(x); }); }
// Out-of-domain arguments return NAN so that Math1 sets errNum; the other inverse and logarithm
// handlers below work the same way.
void fnACOS(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::fabs(x) > 1 ? NAN : std::acos(x); }); }
void fnACOSH(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return x < 1 ? NAN : std::acosh(x); }); }
void fnASIN(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::fabs(x) > 1 ? NAN : std::asin(x); }); }
void fnASINH(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::asinh(x); }); }
void fnATAN(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::atan(x); }); }
void fnATANH(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::fabs(x) >= 1 ? NAN : std::atanh(x); }); }
// Arguments at or above this magnitude give 0 instead of the library result; SIN and TAN use the
// same bound.
void fnCOS(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::fabs(x) >= 9223372036854775808.0 ? 0 : std::cos(x); }); }
void fnCOSH(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::cosh(x); }); }
void fnSIN(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::fabs(x) >= 9223372036854775808.0 ? 0 : std::sin(x); }); }
void fnSINH(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::sinh(x); }); }
void fnTAN(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::fabs(x) >= 9223372036854775808.0 ? 0 : std::tan(x); }); }
void fnTANH(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::tanh(x); }); }
void fnEXP(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::exp(x); }); }
void fnLN(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return x <= 0 ? NAN : std::log(x); }); }
void fnLOG10(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return x <= 0 ? NAN : std::log10(x); }); }
void fnRADIANS(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return x * kPi / 180; }); }
void fnDEGREES(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return x * 180 / kPi; }); }
void fnSQRT(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return x < 0 ? NAN : std::sqrt(x); }); }
void fnINT(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return std::floor(x); }); }
void fnSIGN(TsxSSFunctionHandler& H) { Math1(H, [](double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }); }

// The argument is floored first, so 5.9 gives 120. Past 170 the product would overflow a double,
// so NAN is returned and Math1 reports errNum.
void fnFACT(TsxSSFunctionHandler& H)
{
    Math1(H, [](double x) {
        double n = std::floor(x);
        if (n > 170)
            return double(NAN);
        double r = 1;
        if (n < 2)
            return r;
        for (int i = 2; i <= static_cast<int>(n); ++i)
            r *= i;
        return r;
    });
}

void fnEVEN(TsxSSFunctionHandler& H) { EvenOdd(H, true); }
void fnODD(TsxSSFunctionHandler& H) { EvenOdd(H, false); }

// The last argument comes off first, so the formula's first argument is x and its second y.
void fnATAN2(TsxSSFunctionHandler& H)
{
    double y = H.PopNumber();
    double x = H.PopNumber();
    H.PushNumber(std::atan2(y, x));
}

// Checked in order: a zero exponent gives 1 for any base, zero base with positive exponent gives
// 0, and zero base with negative exponent gives errDiv0.
void fnPOWER(TsxSSFunctionHandler& H)
{
    double e = H.PopNumber();
    double b = H.PopNumber();
    if (H.CallError()) {
        H.PushNumber(0);
        return;
    }
    double r = 1;
    if (e == 0)
        r = 1;
    else if (b == 0 && e > 0)
        r = 0;
    else if (b == 0)
        H.SetError(errDiv0), r = 0;
    else
        r = std::pow(b, e);
    H.PushNumber(r);
}

void fnLOG(TsxSSFunctionHandler& H)
{
    // With one argument the base is 10. Base 1 has log 0 and gives errDiv0 below.
    double base = H.ArgCount() > 1 ? H.PopNumber() : 10;
    double x = H.PopNumber();
    if (H.CallError()) {
        H.PushNumber(0);
        return;
    }
    if (x <= 0 || base <= 0) {
        H.SetError(errNum);
        H.PushNumber(0);
        return;
    }
    double lb = std::log(base);
    if (lb == 0) {
        H.SetError(errDiv0);
        H.PushNumber(0);
        return;
    }
    H.PushNumber(std::log(x) / lb);
}

void fnMOD(TsxSSFunctionHandler& H)
{
    double d = H.PopNumber();
    double n = H.PopNumber();
    if (H.CallError()) {
        H.PushNumber(0);
        return;
    }
    // A zero divisor sets errDiv0 and pushes the dividend unchanged.
    if (d == 0) {
        H.SetError(errDiv0);
        H.PushNumber(n);
        return;
    }
    double r = n;
    if (d < 0) {
        r = std::floor(n - d * std::floor(n / d));
    } else {
        // The remainder is formed by subtracting whole multiples of d; the two checks after it
        // absorb floor(r / d) landing one off because of rounding.
        if (r >= d) {
            r = r - d * std::floor(r / d);
            if (r >= d)
                r -= d;
            if (r < 0)
                r = 0;
        }
        r = std::floor(r);
    }
    H.PushNumber(r);
}

// Rounds half away from zero at digits places; negative digits round left of the point. Example:
// ROUND(-2.345, 2) scales to -234.5, trunc gives -234, the 0.5 rest moves it to -235, so -2.35.
void fnROUND(TsxSSFunctionHandler& H)
{
    int digits = ClampDigits(H.PopInt());
    double x = H.PopNumber();
    double f = std::pow(10.0, digits);
    double y = Round15(x * f);
    // Digits near -330 make the power underflow to 0 and near 330 overflow; both leave x
    // unchanged.
    if (!std::isfinite(y) || f == 0 || !std::isfinite(f)) {
        H.PushNumber(x);
        return;
    }
    double t = std::trunc(y);
    // The fraction left after trunc is compared with one half; the sign of y picks the direction.
    if (std::fabs(y - t) * 10 >= 5)
        t += y < 0 ? -1 : 1;
    double r = t / f;
    H.PushNumber(std::isfinite(r) ? r : x);
}

// ScaleApply does the work: digits below 1 act as 0, and an overflowing scale leaves x unchanged.
void fnROUNDDOWN(TsxSSFunctionHandler& H) { DigitsFunction(H, [](double v) { return std::floor(v); }, false); }
void fnROUNDUP(TsxSSFunctionHandler& H) { DigitsFunction(H, [](double v) { return std::ceil(v); }, false); }
// The true flag makes digits optional; TRUNC(x) truncates to a whole number.
void fnTRUNC(TsxSSFunctionHandler& H) { DigitsFunction(H, [](double v) { return std::trunc(v); }, true); }
void fnCEILING(TsxSSFunctionHandler& H) { CeilFloor(H, true); }
void fnFLOOR(TsxSSFunctionHandler& H) { CeilFloor(H, false); }

void fnFIXED(TsxSSFunctionHandler& H)
{
    // Arguments are popped last first: the optional boolean, then decimals (default 2), then x.
    // The boolean is read only to take it off the stack.
    if (H.ArgCount() > 2)
        H.PopBoolean();
    int decimals = H.ArgCount() > 1 ? ClampDigits(H.PopInt()) : 2;
    double x = H.PopNumber();
    // Only zero or negative decimals change x; positive decimals push it as it was popped.
    if (decimals <= 0) {
        double p = std::pow(10.0, -decimals);
        if (std::isfinite(p) && p > 0) {
            double v = std::trunc(Round15(x / p)) * p;
            if (std::isfinite(v))
                x = v;
        }
    }
    H.PushNumber(x);
}

// Decimals are not clamped here; MoneyText clamps them to 0..15.
void fnDOLLAR(TsxSSFunctionHandler& H)
{
    int decimals = H.ArgCount() > 1 ? H.PopInt() : 2;
    double x = H.PopNumber();
    H.PushString(MoneyText(x, decimals));
}

void fnPI(TsxSSFunctionHandler& H) { H.PushNumber(kPi); }
void fnRAND(TsxSSFunctionHandler& H)
{
    // Without a context RAND gives 0; a context value outside [0, 1) is replaced with 0.
    double r = H.Context() ? H.Context()->Random() : 0;
    H.PushNumber(r >= 0 && r < 1 ? r : 0);
}

// ---- aggregates ------------------------------------------------------------------------------

void fnSUM(TsxSSFunctionHandler& H)
{
    // Each callback gives a value v and a count n; the sum adds v once per count.
    double acc = 0;
    H.ForEachNumber([&acc](double v, double n) { acc += v * n; });
    H.PushNumber(acc);
}

void fnSUMSQ(TsxSSFunctionHandler& H)
{
    double acc = 0;
    H.ForEachNumber([&acc](double v, double n) { acc += v * v * n; });
    H.PushNumber(acc);
}

// Only the counts are summed, so every number the walk yields adds its n.
void fnCOUNT(TsxSSFunctionHandler& H)
{
    double acc = 0;
    H.ForEachNumber([&acc](double, double n) { acc += n; });
    H.PushNumber(acc);
}

// Only non-empty texts count; COUNTBLANK below counts the empty ones with the same walk.
void fnCOUNTA(TsxSSFunctionHandler& H)
{
    double acc = 0;
    H.ForEachText([&acc](const std::string& s, double n) {
        if (!s.empty())
            acc += n;
    });
    H.PushNumber(acc);
}

void fnCOUNTBLANK(TsxSSFunctionHandler& H)
{
    double acc = 0;
    H.ForEachText([&acc](const std::string& s, double n) {
        if (s.empty())
            acc += n;
    });
    H.PushNumber(acc);
}

// The first value seen is always taken, so all-negative inputs work; with no numbers at all the
// result is 0.
void fnMAX(TsxSSFunctionHandler& H)
{
    double acc = 0;
    bool set = false;
    H.ForEachNumber([&](double v, double) {
        if (!set || v > acc)
            acc = v;
        set = true;
    });
    H.PushNumber(acc);
}

void fnMIN(TsxSSFunctionHandler& H)
{
    double acc = 0;
    bool set = false;
    H.ForEachNumber([&](double v, double) {
        if (!set || v < acc)
            acc = v;
        set = true;
    });
    H.PushNumber(acc);
}

void fnCOUNTIF(TsxSSFunctionHandler& H)
{
    // The criterion is the last argument, so it is popped first.
    std::string criterion = H.PopString();
    // The criterion is taken; the range is the one argument left.
    H.LowerArgCount();
    double acc = 0;
    H.ForEachText([&](const std::string& s, double n) {
        if (CriterionMatches(s, criterion))
            acc += n;
    });
    H.PushNumber(acc);
}

// The count is the sum of the n values; with no numbers the handler sets errDiv0 and pushes 0.
void fnAVERAGE(TsxSSFunctionHandler& H)
{
    double sum = 0, count = 0;
    H.ForEachNumber([&](double v, double n) {
        sum += v * n;
        count += n;
    });
    if (count > 0) {
        H.PushNumber(sum / count);
    } else {
        H.SetError(errDiv0);
        H.PushNumber(0);
    }
}

// The divisor is the count of non-empty texts, the dividend the sum of numbers, so the two walks
// see the same arguments. TakeArgs keeps copies for the second walk.
void fnAVERAGEA(TsxSSFunctionHandler& H)
{
    std::vector<TsxSSValue> args = TakeArgs(H);
    double count = 0;
    H.ForEachText([&](const std::string& s, double n) {
        if (!s.empty())
            count += n;
    });
    double sum = 0;
    // The text walk consumed the arguments; they go back for the sum.
    for (auto& a : args)
        H.PushValue(std::move(a));
    H.ForEachNumber([&](double v, double n) { sum += v * n; });
    if (count > 0) {
        H.PushNumber(sum / count);
    } else {
        H.SetError(errDiv0);
        H.PushNumber(0);
    }
}

void fnCONCATENATE(TsxSSFunctionHandler& H)
{
    std::string acc;
    // Each text goes in front of what was gathered, so the result reads in the reverse of the
    // order the walk visits texts.
    H.ForEachText([&acc](const std::string& s, double) { acc.insert(0, s); });
    H.PushString(std::move(acc));
}

// ---- logic -----------------------------------------------------------------------------------

void fnTRUE(TsxSSFunctionHandler& H) { H.PushBoolean(true); }
void fnFALSE(TsxSSFunctionHandler& H) { H.PushBoolean(false); }
void fnNOT(TsxSSFunctionHandler& H) { H.PushBoolean(!H.PopBoolean()); }

void fnAND(TsxSSFunctionHandler& H)
{
    bool r = true;
    // PopBoolean stands before && so every argument is popped even once r is false; with r first,
    // the remaining arguments would be left on the stack.
    for (int i = 0; i < H.ArgCount(); ++i)
        r = H.PopBoolean() && r;
    H.PushBoolean(r);
}

void fnOR(TsxSSFunctionHandler& H)
{
    bool r = false;
    // Same ordering as AND: || after the pop keeps all arguments consumed once r is true.
    for (int i = 0; i < H.ArgCount(); ++i)
        r = H.PopBoolean() || r;
    H.PushBoolean(r);
}

void fnIF(TsxSSFunctionHandler& H)
{
    // Pops last first: the else value (false when only two arguments), then the then value, then
    // the condition.
    TsxSSValue b = H.ArgCount() > 2 ? H.PopValue() : TsxSSValue::MakeBoolean(false);
    TsxSSValue a = H.PopValue();
    bool cond = H.PopBoolean();
    if (H.CallError()) {
        H.PushNumber(0);
        return;
    }
    // Only the branch taken is looked at.
    H.PushValue(cond ? a : b);
    // Popping the chosen value as text and pushing that text leaves the result in text form.
    std::string s = H.PopString();
    H.PushString(std::move(s));
}

// ---- information -----------------------------------------------------------------------------

void fnISBLANK(TsxSSFunctionHandler& H)
{
    // An error argument is never blank; text of only spaces counts as blank.
    IsFunction(H, [](const std::string& s, bool e) { return !e && Trim(s).empty(); });
}
void fnISNA(TsxSSFunctionHandler& H)
{
    IsFunction(H, [](const std::string& s, bool) { return Trim(s) == "#NULL!"; });
}
void fnISLOGICAL(TsxSSFunctionHandler& H)
{
    IsFunction(H, [](const std::string& s, bool e) { return !e && IsBoolText(s); });
}
void fnISERR(TsxSSFunctionHandler& H)
{
    IsFunction(H, [](const std::string& s, bool e) { return e || s == "#VALUE!"; });
}
void fnISERROR(TsxSSFunctionHandler& H)
{
    IsFunction(H, [](const std::string& s, bool e) { return e || s == "#VALUE!"; });
}
void fnISNONTEXT(TsxSSFunctionHandler& H)
{
    // Errors, blank text, numeric text and boolean text all count as non-text.
    IsFunction(H, [](const std::string& s, bool e) {
        std::string t = Trim(s);
        return e || t.empty() || IsNumberOrBool(t);
    });
}
void fnISNUMBER(TsxSSFunctionHandler& H)
{
    IsFunction(H, [](const std::string& s, bool e) { return !e && IsNumberText(s); });
}
void fnISTEXT(TsxSSFunctionHandler& H)
{
    // The non-error counterpart of ISNONTEXT: non-blank text that reads neither as a number nor as
    // a boolean.
    IsFunction(H, [](const std::string& s, bool e) {
        std::string t = Trim(s);
        return !e && !t.empty() && !IsNumberOrBool(t);
    });
}

// ---- text ------------------------------------------------------------------------------------

void fnLEN(TsxSSFunctionHandler& H) { H.PushNumber(static_cast<double>(H.PopString().size())); }

void fnTRIM(TsxSSFunctionHandler& H)
{
    std::string s = H.PopString();
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    H.PushString(std::move(s));
}

void fnLOWER(TsxSSFunctionHandler& H) { H.PushString(LowerCase(H.PopString())); }
void fnUPPER(TsxSSFunctionHandler& H) { H.PushString(UpperCase(H.PopString())); }

void fnLEFT(TsxSSFunctionHandler& H)
{
    // -2 marks a missing count. It returns the text unchanged only when there was one argument, so
    // an explicit count of -2 still reaches errValue below.
    int n = H.ArgCount() > 1 ? H.PopInt() : -2;
    std::string s = H.PopString();
    if (n == -2 && H.ArgCount() < 2) {
        H.PushString(std::move(s));
        return;
    }
    if (n < 0) {
        H.SetError(errValue);
        H.PushString({});
        return;
    }
    // A count past the end is clamped to the length, so LEFT("abc", 10) gives "abc".
    H.PushString(s.substr(0, std::min<size_t>(static_cast<size_t>(n), s.size())));
}

void fnRIGHT(TsxSSFunctionHandler& H)
{
    int n = H.ArgCount() > 1 ? H.PopInt() : -2;
    std::string s = H.PopString();
    if (n == -2 && H.ArgCount() < 2) {
        H.PushString(std::move(s));
        return;
    }
    if (n < 0) {
        H.SetError(errValue);
        H.PushString({});
        return;
    }
    // Example: "abcde" with 2 gives k = 2 and the substring from index 3, "de".
    size_t k = std::min<size_t>(static_cast<size_t>(n), s.size());
    H.PushString(s.substr(s.size() - k));
}

void fnMID(TsxSSFunctionHandler& H)
{
    // Count and start are popped last first. Start is 1-based and must lie within the text; a
    // count past the end is cut short by substr.
    int count = H.PopInt(true);
    int start = H.PopInt(true);
    std::string s = H.PopString();
    if (start <= 0 || count <= 0 || static_cast<size_t>(start) > s.size()) {
        H.SetError(errValue);
        H.PushString({});
        return;
    }
    H.PushString(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
}

// ---- dates and times -------------------------------------------------------------------------

void fnNOW(TsxSSFunctionHandler& H) { H.PushNumber(H.Context() ? H.Context()->Now() : 0); }
// Without a context NOW and TODAY give 0; TODAY drops the time fraction.
void fnTODAY(TsxSSFunctionHandler& H) { H.PushNumber(std::floor(H.Context() ? H.Context()->Now() : 0)); }

void fnDATE(TsxSSFunctionHandler& H)
{
    // Arguments are popped last first: day, then month, then year.
    int d = H.PopInt();
    int m = H.PopInt();
    int y = H.PopInt();
    double serial = 0;
    if (H.CallError()) {
        H.PushNumber(0);
        return;
    }
    // The range checks run first; EncodeDate may still reject a date inside them, and its failure
    // also gives errValue.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 || !EncodeDate(y, m, d, serial)) {
        H.SetError(errValue);
        H.PushNumber(0);
        return;
    }
    H.PushNumber(serial);
}

void fnTIME(TsxSSFunctionHandler& H)
{
    int s = H.PopInt();
    int m = H.PopInt();
    int h = H.PopInt();
    if (H.CallError()) {
        H.PushNumber(0);
        return;
    }
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) {
        H.SetError(errValue);
        H.PushNumber(0);
        return;
    }
    // The result is a fraction of a day: 12:00:00 gives 43200 / 86400 = 0.5.
    H.PushNumber((h * 3600.0 + m * 60.0 + s) / 86400.0);
}

void fnDAY(TsxSSFunctionHandler& H) { DateParts(H, 0); }
void fnMONTH(TsxSSFunctionHandler& H) { DateParts(H, 1); }
void fnYEAR(TsxSSFunctionHandler& H) { DateParts(H, 2); }

void fnWEEKDAY(TsxSSFunctionHandler& H)
{
    // Return types other than 1..3 fall back to 1.
    int type = H.ArgCount() > 1 ? H.PopInt() : 1;
    if (type < 1 || type > 3)
        type = 1;
    double serial = H.PopNumber();
    if (H.CallError()) {
        H.PushNumber(0);
        return;
    }
    if (!SerialInCalendar(serial)) {
        H.SetError(errNum);
        H.PushNumber(0);
        return;
    }
    long long day = static_cast<long long>(std::floor(serial));
    // The double modulo keeps negative serials in 0..6. Example: serial 0 gives (6 % 7 + 7) % 7 +
    // 1 = 7, a Saturday.
    int d = static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;  // Sunday 1 .. Saturday 7
    // Type 2 numbers Monday 1 to Sunday 7; type 3 numbers Monday 0 to Sunday 6.
    if (type >= 2) {
        d -= 1;
        if (d == 0)
            d = 7;
        if (type == 3)
            d -= 1;
    }
    H.PushNumber(d);
}

void fnHOUR(TsxSSFunctionHandler& H)
{
    int h = 0, m = 0, s = 0;
    // TimeOfDay pops the argument and sets any error; on failure 0 is pushed. MINUTE and SECOND
    // follow the same pattern.
    bool ok = TimeOfDay(H, h, m, s);
    H.PushNumber(ok ? h : 0);
}
void fnMINUTE(TsxSSFunctionHandler& H)
{
    int h = 0, m = 0, s = 0;
    bool ok = TimeOfDay(H, h, m, s);
    H.PushNumber(ok ? m : 0);
}
void fnSECOND(TsxSSFunctionHandler& H)
{
    int h = 0, m = 0, s = 0;
    bool ok = TimeOfDay(H, h, m, s);
    H.PushNumber(ok ? s : 0);
}

} // namespace pendrel
