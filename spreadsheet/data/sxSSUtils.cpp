// Conversion kit of the spreadsheet: number formats, values to and from text, names and small rectangle helpers.
#include "spreadsheet/data/sxSSUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Cp1252.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

// Any byte up to and including the space counts as blank, so control characters are trimmed too.
// The unsigned cast keeps bytes of 128 and above, which are negative as plain char, from counting
// as blank.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

// Trims blanks from both ends by narrowing the view, without copying. An empty or all-blank input
// gives an empty view.
std::string_view TrimView(std::string_view S)
{
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

// Upper-cases byte by byte through the cp1252 table, so letters of that code page outside A to Z
// change case too.
std::string Upper(std::string_view S)
{
    std::string R(S);
    for (char& C : R)
        C = static_cast<char>(Cp1252Upper(static_cast<uint8_t>(C)));
    return R;
}

// Lower-case counterpart of Upper, byte by byte through the same code page table.
std::string Lower(std::string_view S)
{
    std::string R(S);
    for (char& C : R)
        C = static_cast<char>(Cp1252Lower(static_cast<uint8_t>(C)));
    return R;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Only ASCII A to Z are lowered; every other byte passes unchanged. The picture scanners compare
// the result against lowercase letters.
char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + 32) : C; }

// 15 significant digits of a finite non-zero value and its decimal exponent (d.ddd × 10^Exp).
std::string SignificantDigits(double AbsValue, int Count, int& Exp)
{
    char Buf[64];
    // to_chars in scientific form with Count-1 fraction digits gives exactly Count rounded digits
    // as "d.ddde+XX"; e.g. 1234.5 with Count 15 gives "1.23450000000000e+03".
    const auto Res = std::to_chars(Buf, Buf + sizeof Buf, AbsValue, std::chars_format::scientific, Count - 1);
    std::string Digits;
    Digits.reserve(static_cast<size_t>(Count));
    const char* P = Buf;
    // The digits before 'e' are collected with the point skipped, so the example above becomes
    // "123450000000000".
    for (; P < Res.ptr && *P != 'e'; ++P)
        if (IsDigit(*P))
            Digits += *P;
    Exp = 0;
    // The exponent after 'e' is read with its sign; in the example Exp ends as 3, meaning 1.2345 ×
    // 10^3.
    if (P < Res.ptr && *P == 'e') {
        ++P;
        const bool Neg = *P == '-';
        if (*P == '-' || *P == '+')
            ++P;
        for (; P < Res.ptr && IsDigit(*P); ++P)
            Exp = Exp * 10 + (*P - '0');
        if (Neg)
            Exp = -Exp;
    }
    return Digits;
}

// Adds one unit at the last digit; true when the carry ran out of the front.
bool IncrementDigits(std::string& Digits)
{
    // Walks from the last digit: nines turn to zeros and carry, and the first other digit is
    // raised and stops the carry; e.g. "129" becomes "130" and the result is false.
    for (size_t i = Digits.size(); i-- > 0;) {
        if (Digits[i] == '9')
            Digits[i] = '0';
        else {
            ++Digits[i];
            return false;
        }
    }
    // Only reached when every digit was a nine: "99" has become "00" and now "100", and true tells
    // the caller the integer part grew by one digit.
    Digits.insert(Digits.begin(), '1');
    return true;
}

// Splits a digit string with its point after PointPos digits into integer and fraction digits,
// rounded half away from zero to Decimals places. The integer part has no leading zeros.
void FixedFromDigits(const std::string& Digits, int PointPos, int Decimals, std::string& IntPart, std::string& FracPart)
{
    IntPart.clear();
    FracPart.clear();
    const int N = static_cast<int>(Digits.size());
    // PointPos above 0: the first PointPos digits form the integer part, padded with zeros when
    // the digits run out; e.g. Digits "12" with PointPos 4 gives IntPart "1200" and no fraction.
    if (PointPos > 0) {
        IntPart = Digits.substr(0, static_cast<size_t>(std::min(PointPos, N)));
        if (PointPos > N)
            IntPart.append(static_cast<size_t>(PointPos - N), '0');
        if (PointPos < N)
            FracPart = Digits.substr(static_cast<size_t>(PointPos));
    } else {
        // PointPos of 0 or less: the value is below one, so -PointPos zeros precede the digits in
        // the fraction; e.g. Digits "5" with PointPos -1 gives FracPart "05".
        FracPart.assign(static_cast<size_t>(-PointPos), '0');
        FracPart += Digits;
    }
    // Only the first dropped digit decides rounding. Since the digits are of the magnitude, this
    // rounds half away from zero.
    if (static_cast<int>(FracPart.size()) > Decimals) {
        const bool Up = FracPart[static_cast<size_t>(Decimals)] >= '5';
        FracPart.resize(static_cast<size_t>(Decimals));
        if (Up) {
            // The carry runs over integer and fraction digits together so it can cross the point:
            // IntPart "9" and FracPart "95" to one decimal become All "99", then "100" with Grew
            // true, split back as "10" and "0".
            std::string All = IntPart + FracPart;
            const size_t IntLen = IntPart.size();
            const bool Grew = IncrementDigits(All);
            const size_t NewIntLen = IntLen + (Grew ? 1 : 0);
            IntPart = All.substr(0, NewIntLen);
            FracPart = All.substr(NewIntLen);
        }
    }
    // Short fractions are padded with zeros to exactly Decimals digits; optional '#' decimals are
    // trimmed later by FormatSection.
    if (static_cast<int>(FracPart.size()) < Decimals)
        FracPart.append(static_cast<size_t>(Decimals - static_cast<int>(FracPart.size())), '0');
    // Leading zeros go, so IntPart is empty for values below one; FormatSection adds back the
    // zeros the picture requires.
    size_t Lead = 0;
    while (Lead < IntPart.size() && IntPart[Lead] == '0')
        ++Lead;
    IntPart.erase(0, Lead);
}

// True for an empty view too, so an empty integer or fraction part counts as zero in
// FormatSection's minus-sign test.
bool AllZero(std::string_view S)
{
    return std::all_of(S.begin(), S.end(), [](char C) { return C == '0'; });
}

// ---- float pictures ----------------------------------------------------------

std::vector<std::string_view> SplitSections(std::string_view Picture)
{
    // Cuts a picture at ';' characters outside quotes (either '"' or '\'') and not escaped by a
    // backslash; an unterminated quote hides every later ';'.
    std::vector<std::string_view> Sections;
    size_t Start = 0;
    char Quote = 0;
    for (size_t i = 0; i < Picture.size(); ++i) {
        const char C = Picture[i];
        if (Quote) {
            if (C == Quote)
                Quote = 0;
        } else if (C == '"' || C == '\'')
            Quote = C;
        else if (C == '\\' && i + 1 < Picture.size())
            ++i;
        else if (C == ';') {
            Sections.push_back(Picture.substr(Start, i - Start));
            Start = i + 1;
        }
    }
    // The last section is pushed even when empty, so any picture yields at least one section and
    // "0;" yields two.
    Sections.push_back(Picture.substr(Start));
    return Sections;
}

struct TPictureInfo {
    // Count of '0' and '#' placeholders before the point, outside the exponent.
    int IntPlaces = 0;
    // Placeholder position of the first '0' before the point, or -1 when there is none; from there
    // on integer digits always show.
    int FirstIntZero = -1;
    // Count of placeholders after the point.
    int DecPlaces = 0;
    // Position of the last '0' after the point; decimals up to it are kept even when zero.
    int MinDec = 0;
    bool Thousands = false;
    bool Scientific = false;
    // A '#' before the point; together with more than one integer place it switches the exponent
    // to multiples of IntPlaces.
    bool IntHash = false;
    // Count of placeholders after "E+" or "E-", the minimum width of the exponent.
    int ExpDigits = 0;
};

TPictureInfo ScanPicture(std::string_view S)
{
    // Example: "#,##0.0#" gives IntPlaces 4, FirstIntZero 3, IntHash true, DecPlaces 2, MinDec 1
    // and Thousands true. Quoted text and the character after a backslash are skipped, so digits
    // in them are not counted.
    TPictureInfo Info;
    bool AfterPoint = false, InExp = false;
    for (size_t i = 0; i < S.size(); ++i) {
        const char C = S[i];
        if (C == '"' || C == '\'') {
            const size_t End = S.find(C, i + 1);
            // An unterminated quote swallows the rest of the section.
            i = (End == std::string_view::npos) ? S.size() : End;
        } else if (C == '\\')
            ++i;
        else if (C == '0' || C == '#') {
            if (InExp)
                ++Info.ExpDigits;
            else if (!AfterPoint) {
                if (C == '0' && Info.FirstIntZero < 0)
                    Info.FirstIntZero = Info.IntPlaces;
                if (C == '#')
                    Info.IntHash = true;
                ++Info.IntPlaces;
            } else {
                ++Info.DecPlaces;
                if (C == '0')
                    Info.MinDec = Info.DecPlaces;
            }
        } else if (C == '.' && !AfterPoint && !InExp)
            AfterPoint = true;
        else if (C == ',' && !AfterPoint && !InExp && Info.IntPlaces > 0)
            Info.Thousands = true;
        else if ((C == 'E' || C == 'e') && !InExp && i + 1 < S.size() && (S[i + 1] == '+' || S[i + 1] == '-') &&
                 Info.IntPlaces + Info.DecPlaces > 0) {
            // 'E' or 'e' starts an exponent only when a sign follows and a placeholder came
            // before. The sign is stepped over here so it is not read again.
            Info.Scientific = true;
            InExp = true;
            ++i;
        }
    }
    return Info;
}

// Formats AbsValue (finite, not negative) with one section; Negative adds a leading minus when not all zero.
std::string FormatSection(std::string_view S, double AbsValue, bool Negative)
{
    const TLocaleSettings& L = Locale();
    // FormatSection works in two steps: the scan fixes the digits to show, then a second walk over
    // the same picture writes them with the literal text.
    const TPictureInfo Info = ScanPicture(S);
    std::string IntPart, FracPart;
    int Exponent = 0;
    // A section without any placeholder, such as plain text, leaves both parts empty, so only its
    // literals are copied out.
    if (Info.IntPlaces + Info.DecPlaces > 0) {
        // Non-zero values are reduced to 15 significant digits, so no more precision than that is
        // ever shown. Zero skips this and gets DecPlaces zeros plus the integer zeros added below;
        // e.g. 0 in "#,##0.00" gives "0.00".
        if (AbsValue != 0) {
            int E = 0;
            std::string Digits = SignificantDigits(AbsValue, 15, E);
            if (Info.Scientific) {
                for (int Pass = 0; Pass < 2; ++Pass) {
                    // With '#' in the integer part and more than one integer place, the exponent
                    // stays a multiple of IntPlaces; otherwise one integer digit is shown. E.g.
                    // "##0.0E+0" with 12345: E 4, Group 3, Exponent 3, PointPos 2, giving "12" and
                    // "3", printed as 12.3E+3.
                    const int Group = (Info.IntHash && Info.IntPlaces > 1) ? Info.IntPlaces : 1;
                    // E is rounded down to a multiple of Group, toward minus infinity for negative
                    // E: with Group 3, E 4 gives 3 and E -2 gives -3.
                    Exponent = (E >= 0) ? (E / Group) * Group : -(((-E) + Group - 1) / Group) * Group;
                    const int PointPos = E - Exponent + 1;
                    FixedFromDigits(Digits, PointPos, Info.DecPlaces, IntPart, FracPart);
                    // If rounding lengthened the integer part, a second pass restarts from the
                    // rounded value 1 × 10^(E+1). E.g. 9.96 in "0.0E+00" first gives "10" and "0";
                    // the second pass gives "1" and "0", printed as 1.0E+01.
                    if (static_cast<int>(IntPart.size()) <= PointPos)
                        break;
                    Digits = "1";
                    ++E;
                }
            } else
                FixedFromDigits(Digits, E + 1, Info.DecPlaces, IntPart, FracPart);
        } else
            FracPart.assign(static_cast<size_t>(Info.DecPlaces), '0');
    }
    // Optional '#' decimals drop trailing zeros.
    while (static_cast<int>(FracPart.size()) > Info.MinDec && FracPart.back() == '0')
        FracPart.pop_back();
    // Placeholders from the first '0' before the point onward always show a digit: "#,##0" gives
    // MinInt 1, so 0.4 prints "0", and "00" prints 7 as "07".
    const int MinInt = Info.FirstIntZero < 0 ? 0 : Info.IntPlaces - Info.FirstIntZero;
    if (static_cast<int>(IntPart.size()) < MinInt)
        IntPart.insert(0, static_cast<size_t>(MinInt - static_cast<int>(IntPart.size())), '0');

    std::string Out;
    // The minus is dropped when every shown digit is zero, so -0.004 in "0.00" prints "0.00". In
    // scientific form only a true zero drops it.
    if (Negative && !(AllZero(IntPart) && AllZero(FracPart) && (!Info.Scientific || AbsValue == 0)))
        Out += '-';
    const int L0 = static_cast<int>(IntPart.size());
    // Writes integer digit K. When grouping is on outside scientific form, a thousand separator
    // follows it if P, the count of digits to its right, is a non-zero multiple of three.
    auto EmitIntDigit = [&](int K) {
        Out += IntPart[static_cast<size_t>(K)];
        const int P = L0 - 1 - K;
        if (Info.Thousands && !Info.Scientific && P > 0 && P % 3 == 0)
            Out += L.ThousandSeparator;
    };
    int IntIndex = 0, DecIndex = 0;
    bool AfterPoint = false, InExp = false;
    for (size_t i = 0; i < S.size(); ++i) {
        const char C = S[i];
        if (C == '"' || C == '\'') {
            const size_t End = S.find(C, i + 1);
            const size_t Stop = (End == std::string_view::npos) ? S.size() : End;
            Out.append(S.substr(i + 1, Stop - i - 1));
            i = Stop;
        } else if (C == '\\') {
            if (i + 1 < S.size())
                Out += S[++i];
        } else if (C == '0' || C == '#') {
            if (InExp)
                continue;
            if (!AfterPoint) {
                // Both passes read the picture alike, so R stays within 0..IntPlaces-1.
                const int R = Info.IntPlaces - 1 - IntIndex;
                // The first integer placeholder also prints every digit the picture has no room
                // for, so wide values are never cut. E.g. "#,##0" with 1234567 prints "1,234,"
                // here and then "5", "6" and "7" at the next three placeholders.
                if (IntIndex == 0) {
                    for (int K = 0; K < L0 - R; ++K)
                        EmitIntDigit(K);
                } else if (R >= 0 && R < L0)
                    EmitIntDigit(L0 - 1 - R);
                ++IntIndex;
            } else {
                // Fraction placeholders beyond the kept digits, where trailing zeros of '#'
                // decimals were trimmed, print nothing.
                if (DecIndex < static_cast<int>(FracPart.size()))
                    Out += FracPart[static_cast<size_t>(DecIndex)];
                ++DecIndex;
            }
        } else if (C == '.' && !AfterPoint && !InExp) {
            AfterPoint = true;
            // A picture without integer placeholders, such as ".00", puts the whole integer part
            // at the point.
            if (Info.IntPlaces == 0)
                Out += IntPart;
            // The decimal separator appears only when fraction digits remain, so "0.##" shows 2 as
            // "2" with no trailing separator.
            if (!FracPart.empty())
                Out += L.DecimalSeparator;
        } else if (C == ',' && !InExp && !AfterPoint && Info.IntPlaces > 0) {
            // grouping flag, not copied
        } else if ((C == 'E' || C == 'e') && Info.Scientific && !InExp && i + 1 < S.size() &&
                   (S[i + 1] == '+' || S[i + 1] == '-') && IntIndex + DecIndex > 0) {
            InExp = true;
            Out += C;
            // The picture's sign after E is consumed here. A negative exponent always prints '-',
            // a positive one prints '+' only when the picture has "E+".
            const char Sign = S[++i];
            if (Exponent < 0)
                Out += '-';
            else if (Sign == '+')
                Out += '+';
            // The exponent's magnitude is zero-padded to ExpDigits, so 1234 in "0.00E+00" gives
            // "1.23E+03"; the exponent placeholders themselves are skipped above.
            std::string Ex = std::to_string(Exponent < 0 ? -Exponent : Exponent);
            if (static_cast<int>(Ex.size()) < Info.ExpDigits)
                Ex.insert(0, static_cast<size_t>(Info.ExpDigits - static_cast<int>(Ex.size())), '0');
            Out += Ex;
        } else
            Out += C;
    }
    return Out;
}

// ---- dates --------------------------------------------------------------------

constexpr int64_t MinDateSerial = -693593;  // 1 Jan 0001
constexpr int64_t MaxDateSerial = 2958465;  // 31 Dec 9999
// DaysFromCivil and DecodeDate count days from 1970-01-01, and this constant shifts that count
// onto the serial scale, whose day 0 is 30 Dec 1899, as TDecoded's defaults show.
constexpr int64_t UnixEpochSerial = 25569;

// Converts a proleptic Gregorian date to a day count. March is treated as the first month so the
// leap day falls at the end of the shifted year, and Era counts whole 400-year blocks, floored for
// negative years.
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D)
{
    // January and February belong to the previous March-based year.
    Y -= M <= 2;
    const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
    // Day of the shifted year, 0 for 1 March. The (153·m+2)/5 term sums the days of the preceding
    // months of the March-based year.
    const unsigned Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    return Era * 146097 + static_cast<int64_t>(Doe) - 719468;
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeap(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }

// M must be 1..12; EncodeDate checks the month before calling.
int DaysInMonth(int Y, int M)
{
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (M == 2 && IsLeap(Y)) ? 29 : Days[M - 1];
}

struct TDecoded {
    // Serial 0 decodes to these values; DayOfWeek counts from 0 for Sunday, and HasTime is false
    // when the value has no fraction of a day.
    int Year = 1899, Month = 12, Day = 30, DayOfWeek = 6;  // 0 Sunday
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
    bool HasTime = false;
};

// The whole part gives the day and the fraction's magnitude gives the time, rounded to
// milliseconds. So -1.25 decodes as the day of serial -1 at 06:00.
TDecoded DecodeSerial(double Value)
{
    TDecoded D;
    double Whole = std::trunc(Value);
    int64_t Days = static_cast<int64_t>(Whole);
    int64_t Ms = std::llround(std::fabs(Value - Whole) * 86400000.0);
    // A fraction that rounds up to a full day moves the date one day away from zero and the time
    // becomes 00:00.
    if (Ms >= 86400000) {
        Ms -= 86400000;
        Days += (Value < 0) ? -1 : 1;
    }
    DecodeDate(Days, D.Year, D.Month, D.Day);
    // Days - 1 is brought into 0..6 with Sunday 0: serial 0 gives 6 (Saturday) and serial 1 gives
    // 0.
    D.DayOfWeek = static_cast<int>(((Days - 1) % 7 + 7) % 7);
    // Only the 'c' picture letter reads this flag, to decide whether a time follows the date.
    D.HasTime = Ms != 0;
    D.Hour = static_cast<int>(Ms / 3600000);
    D.Minute = static_cast<int>(Ms / 60000 % 60);
    D.Second = static_cast<int>(Ms / 1000 % 60);
    D.MSec = static_cast<int>(Ms % 1000);
    return D;
}

// Zero-pads to at least Width digits and keeps longer numbers whole: Pad(7, 2) is "07" and
// Pad(123, 2) stays "123".
std::string Pad(int Value, int Width)
{
    std::string S = std::to_string(Value);
    if (static_cast<int>(S.size()) < Width)
        S.insert(0, static_cast<size_t>(Width - static_cast<int>(S.size())), '0');
    return S;
}

// Word must be lowercase, because only the text side is lowered before comparing.
bool StartsWithCI(std::string_view S, size_t At, std::string_view Word)
{
    if (At + Word.size() > S.size())
        return false;
    for (size_t k = 0; k < Word.size(); ++k)
        if (LowerAscii(S[At + k]) != Word[k])
            return false;
    return true;
}

// Any am/pm marker outside quotes switches every hour field of the picture to the 12-hour clock,
// wherever the marker stands.
bool PictureHasAmPm(std::string_view P)
{
    char Quote = 0;
    for (size_t i = 0; i < P.size(); ++i) {
        const char C = P[i];
        if (Quote) {
            if (C == Quote)
                Quote = 0;
        } else if (C == '"' || C == '\'')
            Quote = C;
        else if (StartsWithCI(P, i, "am/pm") || StartsWithCI(P, i, "a/p") || StartsWithCI(P, i, "ampm"))
            return true;
    }
    return false;
}

// Writes D through a date/time picture. Depth 1 marks the expansion of a locale picture (for
// 'ddddd', 't' and 'c'); inside it those letters print nothing, so expansion never nests further.
void AppendDateTime(std::string& Out, std::string_view P, const TDecoded& D, int Depth)
{
    const TLocaleSettings& L = Locale();
    const bool Clock12 = PictureHasAmPm(P);
    bool LastWasHour = false;
    for (size_t i = 0; i < P.size();) {
        const char C = P[i];
        const char LC = LowerAscii(C);
        if (C == '"' || C == '\'') {
            const size_t End = P.find(C, i + 1);
            const size_t Stop = (End == std::string_view::npos) ? P.size() : End;
            Out.append(P.substr(i + 1, Stop - i - 1));
            // Quoted text is copied without its quotes; an unterminated quote copies the rest of
            // the picture.
            i = Stop + 1;
            continue;
        }
        if (C == '\\') {
            if (i + 1 < P.size())
                Out += P[i + 1];
            i += 2;
            continue;
        }
        if (LC == 'a') {
            if (StartsWithCI(P, i, "am/pm")) {
                const bool Pm = D.Hour >= 12;
                std::string_view Src = P.substr(i, 5);
                // The marker keeps the picture's own letters and case: "am/pm" yields "am" or
                // "pm", and "AM/PM" yields "AM" or "PM". "ampm" takes the locale's strings
                // instead.
                Out += Pm ? Src.substr(3, 2) : Src.substr(0, 2);
                i += 5;
            } else if (StartsWithCI(P, i, "a/p")) {
                // "a/p" writes the single letter written before or after the slash.
                Out += (D.Hour >= 12) ? P[i + 2] : P[i];
                i += 3;
            } else if (StartsWithCI(P, i, "ampm")) {
                Out += (D.Hour >= 12) ? L.TimePMString : L.TimeAMString;
                i += 4;
            } else {
                Out += C;
                ++i;
            }
            continue;
        }
        if (LC == 'd' || LC == 'm' || LC == 'y' || LC == 'h' || LC == 'n' || LC == 's' || LC == 'z' || LC == 't' ||
            LC == 'c') {
            // A run of one letter, in either case, is read as one field whose length N picks the
            // form: "d" gives 5, "dd" gives 05, and "ddd" gives the short day name.
            size_t N = 1;
            while (i + N < P.size() && LowerAscii(P[i + N]) == LC)
                ++N;
            i += N;
            bool IsHour = false;
            switch (LC) {
            case 'd':
                // Five d's expand the locale's short date picture; six or more expand its long
                // date picture.
                if (N == 1)
                    Out += std::to_string(D.Day);
                else if (N == 2)
                    Out += Pad(D.Day, 2);
                else if (N == 3)
                    Out += L.ShortDayNames[D.DayOfWeek];
                else if (N == 4)
                    Out += L.LongDayNames[D.DayOfWeek];
                else if (Depth == 0)
                    AppendDateTime(Out, N == 5 ? L.ShortDateFormat : L.LongDateFormat, D, 1);
                break;
            case 'm':
                // "m" or "mm" right after an hour field shows minutes. In "h:mm" the colon is no
                // letter run, so LastWasHour survives it; "mmm" and longer always mean a month
                // name.
                if (LastWasHour && N <= 2)
                    Out += N == 1 ? std::to_string(D.Minute) : Pad(D.Minute, 2);
                else if (N == 1)
                    Out += std::to_string(D.Month);
                else if (N == 2)
                    Out += Pad(D.Month, 2);
                else if (N == 3)
                    Out += L.ShortMonthNames[D.Month - 1];
                else
                    Out += L.LongMonthNames[D.Month - 1];
                break;
            case 'y':
                // One or two y's give the last two digits of the year; three or more give the full
                // year padded to four digits.
                Out += N <= 2 ? Pad(D.Year % 100, 2) : Pad(D.Year, 4);
                break;
            case 'h': {
                int H = D.Hour;
                // The 12-hour clock maps hours 0 and 12 to 12, and 13 to 1.
                if (Clock12) {
                    H %= 12;
                    if (H == 0)
                        H = 12;
                }
                Out += N == 1 ? std::to_string(H) : Pad(H, 2);
                IsHour = true;
                break;
            }
            case 'n':
                Out += N == 1 ? std::to_string(D.Minute) : Pad(D.Minute, 2);
                break;
            case 's':
                Out += N == 1 ? std::to_string(D.Second) : Pad(D.Second, 2);
                break;
            case 'z':
                // One or two z's give milliseconds unpadded; three or more pad them to three
                // digits.
                Out += N < 3 ? std::to_string(D.MSec) : Pad(D.MSec, 3);
                break;
            case 't':
                // One 't' expands the locale's short time picture; two or more expand its long
                // time picture.
                if (Depth == 0)
                    AppendDateTime(Out, N == 1 ? L.ShortTimeFormat : L.LongTimeFormat, D, 1);
                break;
            case 'c':
                // Short date, then long time only when the value has a time of day.
                if (Depth == 0) {
                    AppendDateTime(Out, L.ShortDateFormat, D, 1);
                    if (D.HasTime) {
                        Out += ' ';
                        AppendDateTime(Out, L.LongTimeFormat, D, 1);
                    }
                }
                break;
            }
            // "m" right after an hour means minutes (separators between them do not count).
            LastWasHour = IsHour;
            continue;
        }
        // Unquoted '/' and ':' become the locale's separators. Quoted ones stay literal, as in the
        // pictures of formats 15 and 19.
        if (C == '/')
            Out += L.DateSeparator;
        else if (C == ':')
            Out += L.TimeSeparator;
        else
            Out += C;
        ++i;
    }
}

// ---- parsing -------------------------------------------------------------------

bool ReadUInt(std::string_view S, size_t& i, int MaxDigits, int& Value)
{
    // Reads digits at i into Value. It fails with no digit, or with more than MaxDigits digits
    // rather than stopping after MaxDigits, so "12345" with MaxDigits 4 fails. i is left past the
    // digits read.
    const size_t Start = i;
    Value = 0;
    while (i < S.size() && IsDigit(S[i])) {
        if (static_cast<int>(i - Start) >= MaxDigits)
            return false;
        Value = Value * 10 + (S[i] - '0');
        ++i;
    }
    return i > Start;
}

// Counts digits without moving; ParseDate keeps this count to tell a two-digit year from a longer
// one.
int DigitCountAt(std::string_view S, size_t i)
{
    int N = 0;
    while (i + static_cast<size_t>(N) < S.size() && IsDigit(S[i + static_cast<size_t>(N)]))
        ++N;
    return N;
}

// The order of day, month and year in the locale's short date picture: "mdy", "dmy", "ymd"...
std::string DateOrder()
{
    // Records the first appearance of each of d, m and y in the locale's short date picture, so
    // "dd/MM/yyyy" gives "dmy". A picture lacking one of them falls back to "mdy".
    std::string Order;
    for (char C : Locale().ShortDateFormat) {
        const char LC = LowerAscii(C);
        if ((LC == 'd' || LC == 'm' || LC == 'y') && Order.find(LC) == std::string::npos)
            Order += LC;
    }
    return Order.size() == 3 ? Order : std::string("mdy");
}

// After trimming, accepts exactly three fields of one to four digits joined by the locale's date
// separator, with nothing after them; e.g. "1/2/05" with order mdy is 2 Jan 2005.
bool ParseDate(std::string_view S, double& Serial)
{
    S = TrimView(S);
    const char Sep = Locale().DateSeparator;
    int Fields[3];
    int Lens[3];
    size_t i = 0;
    for (int f = 0; f < 3; ++f) {
        if (f > 0) {
            if (i >= S.size() || S[i] != Sep)
                return false;
            ++i;
        }
        Lens[f] = DigitCountAt(S, i);
        if (!ReadUInt(S, i, 4, Fields[f]))
            return false;
    }
    if (i != S.size())
        return false;
    const std::string Order = DateOrder();
    int Y = 0, M = 0, D = 0, YLen = 0;
    for (int f = 0; f < 3; ++f) {
        if (Order[static_cast<size_t>(f)] == 'y') {
            Y = Fields[f];
            YLen = Lens[f];
        } else if (Order[static_cast<size_t>(f)] == 'm')
            M = Fields[f];
        else
            D = Fields[f];
    }
    // Years written with one or two digits are pivoted: 0..29 become 2000..2029 and 30..99 become
    // 1930..1999. "0005" has four digits and stays year 5.
    if (YLen <= 2)
        Y += (Y < 30) ? 2000 : 1900;
    // EncodeDate rejects impossible days, so "2/30/20" fails in mdy order.
    return EncodeDate(Y, M, D, Serial);
}

bool ParseTime(std::string_view S, double& Time)
{
    S = TrimView(S);
    const TLocaleSettings& L = Locale();
    // A trailing AM/PM marker (the locale's or the English one), with or without a blank.
    int Marker = 0;  // 1 AM, 2 PM
    // The first matching marker wins, tested case-insensitively against the end of the text. The
    // text before it is trimmed, so "7pm" and "7 PM" both work.
    auto TryMarker = [&](std::string_view Word, int Kind) {
        if (Marker || Word.empty() || S.size() < Word.size())
            return;
        if (Upper(S.substr(S.size() - Word.size())) == Upper(Word)) {
            S = TrimView(S.substr(0, S.size() - Word.size()));
            Marker = Kind;
        }
    };
    TryMarker(L.TimeAMString, 1);
    TryMarker(L.TimePMString, 2);
    TryMarker("AM", 1);
    TryMarker("PM", 2);
    size_t i = 0;
    int H = 0, M = 0, Sec = 0;
    // Hours take one or two digits; minutes and optional seconds take exactly two. They are
    // separated by the locale's time separator or ':'.
    if (!ReadUInt(S, i, 2, H))
        return false;
    if (i < S.size()) {
        if (S[i] != L.TimeSeparator && S[i] != ':')
            return false;
        ++i;
        if (DigitCountAt(S, i) != 2 || !ReadUInt(S, i, 2, M))
            return false;
        if (i < S.size()) {
            if (S[i] != L.TimeSeparator && S[i] != ':')
                return false;
            ++i;
            if (DigitCountAt(S, i) != 2 || !ReadUInt(S, i, 2, Sec))
                return false;
        }
    } else if (!Marker)
        return false;  // a lone number is not a time
    if (i != S.size() || M > 59 || Sec > 59)
        return false;
    // With a marker the hour must be 1..12 (12 AM gives 0, 12 PM gives 12, 7 PM gives 19); without
    // one it must be 0..23.
    if (Marker) {
        if (H < 1 || H > 12)
            return false;
        H %= 12;
        if (Marker == 2)
            H += 12;
    } else if (H > 23)
        return false;
    // The result is a fraction of a day: "18:00" gives 0.75.
    Time = (H * 3600.0 + M * 60.0 + Sec) / 86400.0;
    return true;
}

// Primary collation weight of a cp1252 byte: case and accents folded.
uint8_t CollationBase(uint8_t B)
{
    // Case is folded first, so lowercase bytes map through their uppercase form.
    B = Cp1252Upper(B);
    static const char* const Accented = "\xC0\xC1\xC2\xC3\xC4\xC5\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD1\xD2\xD3\xD4\xD5\xD6\xD8\xD9\xDA\xDB\xDC\xDD\x8A\x8E\x9F";
    static const char* const Base = "AAAAAACEEEEIIIINOOOOOOUUUUYSZY";
    // A byte found in Accented is replaced by the letter at the same position in Base; the two
    // strings must keep equal lengths.
    const char* P = std::strchr(Accented, static_cast<char>(B));
    // strchr also matches the terminating NUL, so byte 0 is kept out of the lookup.
    if (B != 0 && P)
        return static_cast<uint8_t>(Base[P - Accented]);
    return B;
}

} // namespace

// ---- TsxSSUtils ----------------------------------------------------------------

int TsxSSUtils::Clamp(int Value, int Min, int Max)
{
    // Min is tested first, so when Min exceeds Max the result is Min.
    if (Value <= Min)
        return Min;
    return std::min(Value, Max);
}

// R1C1 style names a column by its one-based number. A1 names count in bijective base 26: 0 gives
// "A", 25 "Z", 26 "AA", 701 "ZZ" and 702 "AAA". A negative index gives an empty name.
std::string TsxSSUtils::ColumnNameByIndex(int Index, bool R1C1)
{
    if (R1C1)
        return std::to_string(static_cast<int64_t>(Index) + 1);
    if (Index < 0)
        return {};
    std::string Name;
    int64_t I = Index;
    while (true) {
        Name.insert(Name.begin(), static_cast<char>('A' + I % 26));
        if (I < 26)
            break;
        // The -1 after dividing makes letters stand for 1..26 instead of 0..25, which is why "A"
        // is never a leading zero.
        I = I / 26 - 1;
    }
    return Name;
}

// Inverse of ColumnNameByIndex for one to three uppercase letters: "A" gives 0, "AA" 26 and "ZZZ"
// 18277. Lowercase or any other character gives -1.
int TsxSSUtils::ColumnIndexByName(std::string_view Name)
{
    if (Name.empty() || Name.size() > 3)
        return -1;
    int Result = 0;
    for (char C : Name) {
        if (C < 'A' || C > 'Z')
            return -1;
        // C - 64 maps 'A' to 1 and 'Z' to 26, the letter values of bijective base 26.
        Result = Result * 26 + (C - 64);
    }
    return Result - 1;
}

// Bounds are inclusive. When A and B do not overlap, R keeps its Left and Top but its Right and
// Bottom are set one below them, so the width Right-Left+1 and the height come out 0.
bool TsxSSUtils::IntersectRange(TRect& R, const TRect& A, const TRect& B)
{
    R.Left = std::max(A.Left, B.Left);
    R.Top = std::max(A.Top, B.Top);
    R.Right = std::min(A.Right, B.Right);
    R.Bottom = std::min(A.Bottom, B.Bottom);
    if (R.Left <= R.Right && R.Top <= R.Bottom)
        return true;
    R.Right = R.Left - 1;
    R.Bottom = R.Top - 1;
    return false;
}

bool TsxSSUtils::PointInRect(const TRect& R, const TPoint& Cell)
{
    return Cell.X >= R.Left && Cell.X <= R.Right && Cell.Y >= R.Top && Cell.Y <= R.Bottom;
}

std::string TsxSSUtils::RowNameByIndex(int Index) { return std::to_string(static_cast<int64_t>(Index) + 1); }

bool TsxSSUtils::InRange(int Value, int Min, int Max) { return Value >= Min && Value <= Max; }

// Converts a number to text through a built-in format index. Color changes only for negatives of
// formats 6, 8, 38 and 40; otherwise it keeps the caller's value.
std::string TsxSSUtils::ValueToText(int Format, int Precision, double Value, TsxSSColor& Color)
{
    Precision = std::clamp(Precision, 0, 8);
    // General text uses 8 significant digits, with Precision (at least 1) as the minimum exponent
    // width.
    auto General = [&] { return GeneralFloatText(Value, 8, std::max(Precision, 1)); };
    if (Format == 0 || !std::isfinite(Value))
        return General();
    // Date and time formats fall back to general text outside the serial range of years 1 to 9999.
    if (IsDateTimeFormatIndex(Format) && !IsValidDateSerial(Value))
        return General();
    const double A = std::fabs(Value);
    const bool Neg = Value < 0;
    std::string R;
    switch (Format) {
    case 1: R = FormatWithCurrency("0", Value); break;
    case 2: R = FormatWithCurrency("0.00", Value); break;
    case 3: R = FormatWithCurrency("#,##0", Value); break;
    case 4: R = FormatWithCurrency("#,##0.00", Value); break;
    case 11: R = FormatWithCurrency("0.00E+00", Value); break;
    // Formats 5 and 6, like 7 and 8, share one picture. Negatives use the parenthesised picture on
    // the magnitude, so -5 in format 5 gives "($5)" with the "$" currency.
    case 5:
    case 6: R = FormatWithCurrency(Neg ? "($#,##0)" : "$#,##0", A); break;
    case 7:
    case 8: R = FormatWithCurrency(Neg ? "($#,##0.00)" : "$#,##0.00", A); break;
    // Percent pictures get the value times 100, and '%' is copied as a literal: 0.125 in format 10
    // gives "12.50%".
    case 9: R = FormatWithCurrency("0%", Value * 100); break;
    case 10: R = FormatWithCurrency("0.00%", Value * 100); break;
    case 14: R = FormatDateTimePicture(Locale().ShortDateFormat, Value); break;
    case 21: R = FormatDateTimePicture(Locale().LongTimeFormat, Value); break;
    case 22:
        R = FormatDateTimePicture(Locale().ShortDateFormat, Value) + " " +
            FormatDateTimePicture(Locale().LongTimeFormat, Value);
        break;
    case 15: R = FormatDateTimePicture("d\"-\"mmmm\"-\"yy", Value); break;
    case 16: R = FormatDateTimePicture("d\"-\"mmmm", Value); break;
    case 17: R = FormatDateTimePicture("mmmm\"-\"yy", Value); break;
    case 20: R = FormatDateTimePicture("h:nn", Value); break;
    // The am/pm marker is written in the picture's lowercase and the whole text is then
    // upper-cased, so 13:05 gives "1:05 PM".
    case 18: R = Upper(FormatDateTimePicture("h:nn am/pm", Value)); break;
    case 19: R = Upper(FormatDateTimePicture("h:nn\":\"ss am/pm", Value)); break;
    case 37:
    // Positive accounting text is padded with a blank on each side so it lines up with the
    // parentheses of negatives.
    case 38: R = FormatWithCurrency(Neg ? "(#,##0)" : " #,##0 ", A); break;
    case 39:
    case 40: R = FormatWithCurrency(Neg ? "(#,##0.00)" : " #,##0.00 ", A); break;
    case 41:
    case 42:
    case 43:
    case 44: {
        static const char* const Rows[4][3] = {{" #,##0 ", "(#,##0)", " - "},
                                               {" $ #,##0 ", "$ (#,##0)", " $ - "},
                                               {" #,##0.00 ", "(#,##0.00)", " -   "},
                                               {" $ #,##0.00 ", " $ (#,##0.00)", " $ -   "}};
        const auto& Row = Rows[Format - 41];
        // Zero prints the row's fixed dash text instead of a number.
        if (Value == 0)
            R = Row[2];
        else
            R = FormatWithCurrency(Neg ? Row[1] : Row[0], A);
        break;
    }
    case 45: R = FormatDateTimePicture("nn:ss", Value); break;
    case 46: {
        // Format 46 shows elapsed hours: the whole hours of the value, then the minutes and
        // seconds of its time of day, so 1.5 days gives "36:00:00". Hours beyond 1E15 fall back to
        // general text.
        const double Hours = std::trunc(Value * 24);
        if (std::fabs(Hours) > 1E15)
            return General();
        R = GeneralFloatText(Hours, 16) + FormatDateTimePicture(":nn:ss", Value);
        break;
    }
    case 47: R = FormatDateTimePicture("nn:ss\".\"z", Value); break;
    // Engineering form: 12345 gives "12.3E+3", as traced in FormatSection.
    case 48: R = FormatWithCurrency("##0.0E+0", Value); break;
    case 164: R = FormatDateTimePicture("DD/MM/YY", Value); break;
    case 165: R = FormatDateTimePicture("DD.MMMM.YY", Value); break;
    // Any other index gives fixed text with Precision decimals, e.g. 2.5 with Precision 2 gives
    // "2.50". Magnitudes of 1E15 or more use 15-digit general text.
    default:
        if (Value == 0)
            R = "0";
        else if (A >= 1E15)
            R = GeneralFloatText(Value, 15);
        else
            R = FormatFloatPicture(Precision > 0 ? "0." + std::string(static_cast<size_t>(Precision), '0') : "0",
                                   Value);
        break;
    }
    if (Neg && (Format == 6 || Format == 8 || Format == 38 || Format == 40))
        Color = sxColorRed;
    return R;
}

// ---- truth values and errors -----------------------------------------------------

std::string BoolToText(bool B) { return std::string(B ? sxTrueText : sxFalseText); }

// Compared upper-cased but untrimmed against the true and false texts. B stays false unless the
// true text matched, and the result tells whether either text matched.
bool TextToBool(std::string_view Text, bool& B)
{
    const std::string U = Upper(Text);
    B = false;
    if (U == sxTrueText) {
        B = true;
        return true;
    }
    return U == sxFalseText;
}

bool IsBoolText(std::string_view Text)
{
    bool B;
    return TextToBool(Text, B);
}

// Any code other than the seven listed gives an empty string.
std::string ErrorCodeToText(int Code)
{
    switch (Code) {
    case xlsErrNull: return "#NULL!";
    case xlsErrDiv0: return "#DIV/0!";
    case xlsErrValue: return "#VALUE!";
    case xlsErrRef: return "#REF!";
    case xlsErrName: return "#NAME!";
    case xlsErrNum: return "#NUM!";
    case xlsErrNA: return "#N/A!";
    default: return {};
    }
}

// ---- numbers ------------------------------------------------------------------------

bool TextToNumber(std::string_view Text, double& Number)
{
    // After trimming, accepts an optional sign, digits with at most one locale decimal separator,
    // and an optional exponent with its own digits; nothing may follow. Thousand separators are
    // not accepted. Number stays 0 on failure.
    Number = 0;
    const std::string_view S = TrimView(Text);
    const char Dec = Locale().DecimalSeparator;
    std::string N;
    N.reserve(S.size());
    size_t i = 0;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
        if (S[i] == '-')
            N += '-';
        ++i;
    }
    size_t Digits = 0;
    bool Point = false;
    for (; i < S.size(); ++i) {
        const char C = S[i];
        if (IsDigit(C)) {
            ++Digits;
            N += C;
        } else if (C == Dec && !Point) {
            Point = true;
            N += '.';
        } else
            break;
    }
    // A sign or separator without any digit is rejected here, before any exponent is looked at.
    if (Digits == 0)
        return false;
    if (i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
        N += 'e';
        ++i;
        if (i < S.size() && (S[i] == '+' || S[i] == '-'))
            N += S[i++];
        size_t ExpDigits = 0;
        for (; i < S.size() && IsDigit(S[i]); ++i, ++ExpDigits)
            N += S[i];
        if (ExpDigits == 0)
            return false;
    }
    if (i != S.size())
        return false;
    double V = 0;
    const auto Res = std::from_chars(N.data(), N.data() + N.size(), V, std::chars_format::general);
    // from_chars reports out-of-range for values such as 1e999, so they are rejected rather than
    // stored as infinity.
    if (Res.ec != std::errc() || Res.ptr != N.data() + N.size() || !std::isfinite(V))
        return false;
    Number = V;
    return true;
}

bool IsNumberText(std::string_view Text)
{
    double D;
    return TextToNumber(Text, D);
}

// Takes only digits after an optional sign, with no inner blanks or separators. Number stays 0 on
// failure.
bool TextToInt(std::string_view Text, int& Number)
{
    Number = 0;
    const std::string_view S = TrimView(Text);
    size_t i = 0;
    bool Neg = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-'))
        Neg = S[i++] == '-';
    if (i >= S.size())
        return false;
    int64_t V = 0;
    for (; i < S.size(); ++i) {
        if (!IsDigit(S[i]))
            return false;
        V = V * 10 + (S[i] - '0');
        // Stopping at 2147483648 keeps the 64-bit accumulator far from overflow and still lets
        // -2147483648 through; +2147483648 is rejected below.
        if (V > 2147483648LL)
            return false;
    }
    if (Neg)
        V = -V;
    if (V > 2147483647LL)
        return false;
    Number = static_cast<int>(V);
    return true;
}

// Tries the whole text as a date, then as a time, then splits it at the first blank into
// date-then-time or time-then-date. In the time-first order a time of exactly 00:00 is not
// accepted.
bool TextToDateTime(std::string_view Text, double& DateTime)
{
    DateTime = 0;
    double D = 0, T = 0;
    if (ParseDate(Text, D)) {
        DateTime = D;
        return true;
    }
    if (ParseTime(Text, T)) {
        DateTime = T;
        return true;
    }
    const std::string_view S = TrimView(Text);
    const size_t Blank = S.find(' ');
    if (Blank == std::string_view::npos)
        return false;
    const std::string_view First = S.substr(0, Blank), Rest = TrimView(S.substr(Blank + 1));
    if (ParseDate(First, D) && ParseTime(Rest, T)) {
        // For negative serials the time is subtracted, matching DecodeSerial, which reads the
        // fraction's magnitude as the time of day: date -2 with 06:00 gives -2.25.
        DateTime = D + (D < 0 ? -T : T);
        return true;
    }
    if (ParseTime(First, T) && T != 0 && ParseDate(Rest, D)) {
        DateTime = D + (D < 0 ? -T : T);
        return true;
    }
    return false;
}

// Parses an amount in units of 1/10000. Blanks may stand anywhere and the currency string may
// appear once. The thousand separator falls back to ',' when the locale has none, and when it
// equals the decimal separator it is read as the decimal separator. A digit plus a group separator
// or the currency string are required, so plain "12.5" is no amount.
bool TextToCurrency(std::string_view Text, int64_t& Amount)
{
    Amount = 0;
    const TLocaleSettings& L = Locale();
    const std::string_view Cur = L.CurrencyString;
    const char Dec = L.DecimalSeparator;
    const char Thou = L.ThousandSeparator ? L.ThousandSeparator : ',';
    int64_t Int = 0;
    int IntDigits = 0, GroupDigits = 0;
    bool Grouped = false, SawCur = false, SawSep = false, AnyDigit = false;
    size_t i = 0;
    const size_t N = Text.size();
    bool InFraction = false;
    // Integer part.
    while (i < N) {
        const char C = Text[i];
        if (IsDigit(C)) {
            if (Int == 0 && C == '0' && IntDigits == 0) {
                // leading zeros do not count towards the digit limit
            } else if (++IntDigits > 15)
                return false;
            Int = Int * 10 + (C - '0');
            ++GroupDigits;
            AnyDigit = true;
            ++i;
        } else if (C == Thou && Thou != Dec) {
            // A separator needs a digit before it, and a group closed by a later separator must
            // have exactly three digits, so "1,23,456" fails at its second separator.
            if (!AnyDigit || (Grouped && GroupDigits != 3))
                return false;
            Grouped = true;
            SawSep = true;
            GroupDigits = 0;
            ++i;
        } else if (C == ' ')
            ++i;
        else if (!Cur.empty() && !SawCur && Text.substr(i, Cur.size()) == Cur) {
            SawCur = true;
            i += Cur.size();
        } else if (C == Dec) {
            InFraction = true;
            ++i;
            break;
        } else
            return false;
    }
    // The last group must be whole: "1,5" is no amount of fifteen.
    if (Grouped && GroupDigits != 3)
        return false;
    int64_t Frac = 0;  // first four fraction digits, in 1/10000
    int FracDigits = 0;
    bool RoundUp = false;
    if (InFraction) {
        while (i < N) {
            const char C = Text[i];
            if (IsDigit(C)) {
                // Only four fraction digits are kept; a fifth digit of 5 or more rounds up by one
                // unit, and later digits are read but ignored. E.g. "$1,234.56789" with "$" as
                // currency gives 12345679.
                if (FracDigits < 4)
                    Frac = Frac * 10 + (C - '0');
                else if (FracDigits == 4)
                    RoundUp = C >= '5';
                ++FracDigits;
                AnyDigit = true;
                ++i;
            } else if (C == ' ')
                ++i;
            else if (!Cur.empty() && !SawCur && Text.substr(i) == Cur) {
                // Inside the fraction the currency string is accepted only as the tail of the
                // text.
                SawCur = true;
                i = N;
            } else
                return false;
        }
    }
    if (!AnyDigit || !(SawSep || SawCur))
        return false;
    // The amount in 1/10000 must fit 64 bits.
    if (Int > (INT64_MAX - 10000) / 10000)
        return false;
    // Fewer than four fraction digits are scaled up, so ".5" becomes 5000.
    for (int k = std::min(FracDigits, 4); k < 4; ++k)
        Frac *= 10;
    Amount = Int * 10000 + Frac + (RoundUp ? 1 : 0);
    return true;
}

// ---- formatting ----------------------------------------------------------------------

std::string FormatWithCurrency(std::string_view Picture, double Number)
{
    // With "$" as the locale currency, or no '$' in the picture, the picture is used as given.
    // Otherwise each '$' becomes the locale currency string in quotes, with any character equal to
    // the chosen quote left out; currency "kr" turns "$#,##0" into "\"kr\"#,##0".
    const std::string& Cur = Locale().CurrencyString;
    if (Cur == "$" || Picture.find('$') == std::string_view::npos)
        return FormatFloatPicture(Picture, Number);
    // The currency string goes in quoted, so that its characters are never read as picture characters.
    const char Q = Cur.find('"') == std::string::npos ? '"' : '\'';
    std::string P;
    for (char C : Picture) {
        if (C == '$') {
            P += Q;
            for (char K : Cur)
                if (K != Q)
                    P += K;
            P += Q;
        } else
            P += C;
    }
    return FormatFloatPicture(P, Number);
}

// Positives use the first section. Zero uses the third section when it exists and is non-empty,
// else the first. Negatives use the magnitude in a non-empty second section, whose own text shows
// the sign as in "0;(0)", else the first section with a minus. NaN and infinity give general text.
std::string FormatFloatPicture(std::string_view Picture, double Number)
{
    if (!std::isfinite(Number))
        return GeneralFloatText(Number, 15);
    const auto Sections = SplitSections(Picture);
    if (Number > 0 || (Number == 0 && (Sections.size() < 3 || Sections[2].empty())))
        return FormatSection(Sections[0], std::fabs(Number), false);
    if (Number == 0)
        return FormatSection(Sections[2], 0, false);
    if (Sections.size() >= 2 && !Sections[1].empty())
        return FormatSection(Sections[1], -Number, false);
    return FormatSection(Sections[0], -Number, true);
}

std::string FormatDateTimePicture(std::string_view Picture, double DateTime)
{
    // Values outside years 1 to 9999 are shown as 15-digit general text.
    if (!IsValidDateSerial(DateTime))
        return GeneralFloatText(DateTime, 15);
    std::string Out;
    AppendDateTime(Out, Picture, DecodeSerial(DateTime), 0);
    return Out;
}

// Shows at most Digits significant digits, clamped to 1..17, with trailing zeros removed. Plain
// notation is used for decimal exponents -5 through Digits-1, else d.ddE±x with the exponent
// padded to ExpDigits. E.g. 1234.5 gives "1234.5" and 0.00001 gives "0.00001"; with ExpDigits 2,
// 0.000001 gives "1E-06", and 1E15 with 15 digits gives "1E+15".
std::string GeneralFloatText(double Value, int Digits, int ExpDigits)
{
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value > 0 ? "INF" : "-INF";
    if (Value == 0)
        return "0";
    Digits = std::clamp(Digits, 1, 17);
    int E = 0;
    std::string D = SignificantDigits(std::fabs(Value), Digits, E);
    while (D.size() > 1 && D.back() == '0')
        D.pop_back();
    const char Dec = Locale().DecimalSeparator;
    std::string R = Value < 0 ? "-" : "";
    if (E >= -5 && E < Digits) {
        if (E < 0) {
            R += '0';
            R += Dec;
            R.append(static_cast<size_t>(-E - 1), '0');
            R += D;
        } else {
            const size_t IntLen = static_cast<size_t>(E) + 1;
            // When the digits end before the point, zeros fill the integer part: 1200 gives D "12"
            // and E 3, printed as "1200".
            if (D.size() <= IntLen)
                R += D + std::string(IntLen - D.size(), '0');
            else
                R += D.substr(0, IntLen) + Dec + D.substr(IntLen);
        }
        return R;
    }
    R += D[0];
    if (D.size() > 1) {
        R += Dec;
        R += D.substr(1);
    }
    R += 'E';
    R += E < 0 ? '-' : '+';
    std::string Ex = std::to_string(E < 0 ? -E : E);
    if (static_cast<int>(Ex.size()) < ExpDigits)
        Ex.insert(0, static_cast<size_t>(ExpDigits - static_cast<int>(Ex.size())), '0');
    return R + Ex;
}

std::string NumberToText(double Value) { return GeneralFloatText(Value, 15); }

// The bounds are one day beyond each end, so any time of day on the first and the last supported
// day is accepted.
bool IsValidDateSerial(double Value)
{
    return std::isfinite(Value) && Value > static_cast<double>(MinDateSerial - 1) &&
           Value < static_cast<double>(MaxDateSerial + 1);
}

// Serial stays 0 when the date is rejected. Valid dates give whole-day serials, e.g. 1 Jan 1970
// gives 25569.
bool EncodeDate(int Year, int Month, int Day, double& Serial)
{
    Serial = 0;
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
        return false;
    Serial = static_cast<double>(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) +
                                 UnixEpochSerial);
    return true;
}

// Out-of-range serials are first clamped to the nearest supported day, so the result always lies
// in years 1 to 9999. The rest inverts DaysFromCivil: Doe is the day within the 400-year block,
// Yoe the year within it, and Mp the month counted from March.
void DecodeDate(int64_t Serial, int& Year, int& Month, int& Day)
{
    Serial = std::clamp(Serial, MinDateSerial, MaxDateSerial);
    const int64_t Z = Serial - UnixEpochSerial + 719468;
    const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
    const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const int64_t Y = static_cast<int64_t>(Yoe) + Era * 400;
    const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    const unsigned Mp = (5 * Doy + 2) / 153;
    Day = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
    Month = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
    // January and February fall in the next calendar year of their March-based year.
    Year = static_cast<int>(Y + (Month <= 2));
}

// ---- format classes -------------------------------------------------------------------

bool IsValidFormatIndex(int I) { return (I >= 1 && I <= 48) || I == sxFormatShortDate || I == sxFormatLongDate; }
// Currency indexes are 5 to 8 and 42 to 44. Index 41, the accounting picture without '$', belongs
// to the number class.
bool IsCurrencyFormatIndex(int I) { return (I >= 5 && I <= 8) || (I >= 42 && I <= 44); }
bool IsDateTimeFormatIndex(int I)
{
    return (I >= 14 && I <= 22) || (I >= 45 && I <= 47) || I == sxFormatShortDate || I == sxFormatLongDate;
}
bool IsNumberFormatIndex(int I)
{
    return (I >= 1 && I <= 4) || (I >= 9 && I <= 13) || (I >= 37 && I <= 41) || I == 48;
}

namespace {

// The format text lowered, without quoted text, escaped and padding characters and brackets
// (except the elapsed-time brackets); Currency is set by a bracketed currency symbol.
std::string StripFormat(std::string_view Text, bool& Currency)
{
    // Drops quoted text; a backslash, '_' or '*' is skipped together with the character after it.
    // What remains is lowered byte by byte through cp1252.
    Currency = false;
    std::string Out;
    Out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char C = Text[i];
        if (C == '"') {
            const size_t End = Text.find('"', i + 1);
            i = End == std::string_view::npos ? Text.size() : End;
        } else if (C == '\\' || C == '_' || C == '*')
            ++i;
        else if (C == '[') {
            const size_t End = Text.find(']', i + 1);
            const std::string_view In = Text.substr(i + 1, (End == std::string_view::npos ? Text.size() : End) - i - 1);
            // A bracket starting with '$' marks currency only when a symbol follows before any
            // '-': "[$kr]" counts and "[$-...]" does not.
            if (!In.empty() && In[0] == '$') {
                const size_t Dash = In.find('-');
                if ((Dash == std::string_view::npos ? In.size() : Dash) > 1)
                    Currency = true;
            } else {
                const std::string L = Lower(In);
                // Other brackets are dropped, except runs of a single letter h, m or s such as
                // "[h]" or "[mm]". These are kept lowered so the date and time tests below see
                // them.
                if (!L.empty() && L.find_first_not_of(L[0]) == std::string::npos && (L[0] == 'h' || L[0] == 'm' || L[0] == 's'))
                    Out += L;
            }
            i = End == std::string_view::npos ? Text.size() : End;
        } else
            Out += static_cast<char>(Cp1252Lower(static_cast<uint8_t>(C)));
    }
    return Out;
}

bool Has(const std::string& S, char C) { return S.find(C) != std::string::npos; }

struct TFormatTest {
    bool Date = false, Time = false, Currency = false;
    bool RedNegative = false;  // a later section is drawn in red
    bool Decimals = false;     // the picture shows a decimal point
    int Number = 0;            // the number index the text suggests, 0 when none
};

// True when a section after the first carries the [Red] colour. The built-in
// formats keep red negatives only in 6, 8, 38 and 40, so files written by other
// programs with their own red-negative pictures land there instead of losing the colour.
bool HasRedNegativeSection(std::string_view Text)
{
    const size_t Semi = Text.find(';');
    if (Semi == std::string_view::npos)
        return false;
    const std::string_view Rest = Text.substr(Semi + 1);
    // "[RED]" and "[red]" match as well, since OR-ing 0x20 lowers ASCII letters.
    for (size_t i = 0; i + 5 <= Rest.size(); ++i)
        if (Rest[i] == '[' && (Rest[i + 1] | 0x20) == 'r' && (Rest[i + 2] | 0x20) == 'e' && (Rest[i + 3] | 0x20) == 'd' &&
            Rest[i + 4] == ']')
            return true;
    return false;
}

TFormatTest TestFormat(std::string_view Text)
{
    TFormatTest T;
    bool BracketCurrency = false;
    const std::string S = StripFormat(Text, BracketCurrency);
    // Date means any d or y, or an m where nothing marks it as minutes (h, s) or as a number (0,
    // #). So "mm:ss" counts as time only.
    T.Date = Has(S, 'd') || Has(S, 'y') || (Has(S, 'm') && !Has(S, 'h') && !Has(S, 's') && !Has(S, '0') && !Has(S, '#'));
    T.Time = Has(S, 'h') || Has(S, 's');
    const std::string& Cur = Locale().CurrencyString;
    T.Currency = BracketCurrency || Has(S, '$') || (!Cur.empty() && S.find(Lower(Cur)) != std::string::npos);
    // The first matching mark sets the number index: '%' gives 10, "e+" or "e-" 11, ',' 4, '.' 2
    // and '0' 1. So "#,##0.00" gives 4, "0.00" gives 2, and "#" alone gives none.
    if (Has(S, '%'))
        T.Number = 10;
    else if (S.find("e+") != std::string::npos || S.find("e-") != std::string::npos)
        T.Number = 11;
    else if (Has(S, ','))
        T.Number = 4;
    else if (Has(S, '.'))
        T.Number = 2;
    else if (Has(S, '0'))
        T.Number = 1;
    T.RedNegative = HasRedNegativeSection(Text);
    T.Decimals = Has(S, '.');
    return T;
}

} // namespace

// FormatIndex is read and written: it is kept when it already belongs to the class the text shows,
// replaced otherwise, and set to 0 for text of no class. The two special date texts map straight
// to their indexes.
TsxFormatClass ClassifyFormat(std::string_view FormatText, int& FormatIndex)
{
    if (FormatText == sxFormatShortDateText) {
        FormatIndex = sxFormatShortDate;
        return TsxFormatClass::fcDateTime;
    }
    if (FormatText == sxFormatLongDateText) {
        FormatIndex = sxFormatLongDate;
        return TsxFormatClass::fcDateTime;
    }
    const TFormatTest T = TestFormat(FormatText);
    if (T.Date || T.Time) {
        // The two special date indexes are replaced here too, since their own texts matched above.
        // Date with time gives 22, date alone 14, time alone 21.
        if (!IsDateTimeFormatIndex(FormatIndex) || FormatIndex == sxFormatShortDate || FormatIndex == sxFormatLongDate)
            FormatIndex = (T.Date && T.Time) ? 22 : (T.Date ? 14 : 21);
        return TsxFormatClass::fcDateTime;
    }
    if (T.Currency) {
        if (!IsCurrencyFormatIndex(FormatIndex))
            FormatIndex = T.RedNegative ? (T.Decimals ? 8 : 6) : 7;
        return TsxFormatClass::fcCurrency;
    }
    if (T.Number) {
        if (!IsNumberFormatIndex(FormatIndex)) {
            FormatIndex = T.Number;
            // Red-negative plain numbers become 40 with decimals or 38 without; percent and
            // scientific texts keep indexes 10 and 11.
            if (T.RedNegative && T.Number <= 4)
                FormatIndex = T.Decimals ? 40 : 38;
        }
        return TsxFormatClass::fcNumber;
    }
    FormatIndex = 0;
    return TsxFormatClass::fcNone;
}

bool IsCurrencyFormat(std::string_view FormatText, int& FormatIndex)
{
    // The caller's FormatIndex changes only when the text is of this class; the same holds for the
    // two functions below.
    int I = FormatIndex;
    if (ClassifyFormat(FormatText, I) != TsxFormatClass::fcCurrency)
        return false;
    FormatIndex = I;
    return true;
}

bool IsDateTimeFormat(std::string_view FormatText, int& FormatIndex)
{
    int I = FormatIndex;
    if (ClassifyFormat(FormatText, I) != TsxFormatClass::fcDateTime)
        return false;
    FormatIndex = I;
    return true;
}

bool IsNumberFormat(std::string_view FormatText, int& FormatIndex)
{
    int I = FormatIndex;
    if (ClassifyFormat(FormatText, I) != TsxFormatClass::fcNumber)
        return false;
    FormatIndex = I;
    return true;
}

TsxSSColor ColorToPaletteIndex(TColor Color, const TsxSSPalette& Palette, TsxSSColor Default)
{
    // clWindow means the automatic colour. Other colours are resolved to RGB and matched exactly
    // against the palette, the first match winning; with no match Default is returned.
    if (Color == clWindow)
        return sxColorAuto;
    const TColor Rgb = ColorToRGB(Color);
    for (size_t i = 0; i < Palette.size(); ++i)
        if (Palette[i] == Rgb)
            return static_cast<TsxSSColor>(i);
    return Default;
}

std::string GetLocaleStr(int LocaleId, int Item)
{
    const TLocaleSettings& L = Locale();
    switch (Item) {
    case LOCALE_SLIST: return std::string(1, L.ListSeparator);
    case LOCALE_SDECIMAL: return std::string(1, L.DecimalSeparator);
    // A thousand separator of 0 means the locale has none, which gives an empty string. Unknown
    // items also give an empty string.
    case LOCALE_STHOUSAND: return L.ThousandSeparator ? std::string(1, L.ThousandSeparator) : std::string();
    case LOCALE_SCURRENCY: return L.CurrencyString;
    case LOCALE_SDATE: return std::string(1, L.DateSeparator);
    case LOCALE_STIME: return std::string(1, L.TimeSeparator);
    case LOCALE_SSHORTDATE: return L.ShortDateFormat;
    case LOCALE_SLONGDATE: return L.LongDateFormat;
    case LOCALE_S1159: return L.TimeAMString;
    case LOCALE_S2359: return L.TimePMString;
    case LOCALE_STIMEFORMAT: return L.LongTimeFormat;
    default: return {};
    }
}

int SSCompareText(std::string_view A, std::string_view B)
{
    // First pass: folded weights over the common prefix, so case and accents are ignored here.
    const size_t N = std::min(A.size(), B.size());
    for (size_t i = 0; i < N; ++i) {
        const uint8_t X = CollationBase(static_cast<uint8_t>(A[i])), Y = CollationBase(static_cast<uint8_t>(B[i]));
        if (X != Y)
            return X < Y ? -1 : 1;
    }
    // Only then does length decide, so a shorter text sorts first even when it differs in accents,
    // and "abc" against "ABC" ends as 0.
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    // Accents decide only between texts that are otherwise equal; case never does.
    for (size_t i = 0; i < N; ++i) {
        const uint8_t X = Cp1252Upper(static_cast<uint8_t>(A[i])), Y = Cp1252Upper(static_cast<uint8_t>(B[i]));
        if (X != Y)
            return X < Y ? -1 : 1;
    }
    return 0;
}

} // namespace pendrel
