// Conversion kit of the spreadsheet: number formats, values to and from text, names and small rectangle helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Types.h"
#include "spreadsheet/data/sxExcelConst.h"

namespace pendrel {

// The classes a format text or index falls into.
enum class TsxFormatClass { fcNone, fcCurrency, fcNumber, fcDateTime };

// Class-level conversions (rectangles here are inclusive cell rectangles).
class TsxSSUtils {
public:
    static int Clamp(int Value, int Min, int Max);
    static std::string ColumnNameByIndex(int Index, bool R1C1);
    static int ColumnIndexByName(std::string_view Name);
    // The display text of Value under a format; Color becomes red (2) for negatives of 6, 8, 38, 40.
    static std::string ValueToText(int Format, int Precision, double Value, TsxSSColor& Color);
    static bool IntersectRange(TRect& R, const TRect& A, const TRect& B);
    static bool PointInRect(const TRect& R, const TPoint& Cell);
    static std::string RowNameByIndex(int Index);
    static bool InRange(int Value, int Min, int Max);
};

// Truth values and errors.
std::string BoolToText(bool B);
bool TextToBool(std::string_view Text, bool& B);
bool IsBoolText(std::string_view Text);
std::string ErrorCodeToText(int Code);

// Numbers: blanks, sign, digits with at most one decimal separator, optional exponent, blanks.
bool TextToNumber(std::string_view Text, double& Number);
bool IsNumberText(std::string_view Text);
bool TextToInt(std::string_view Text, int& Number);
// A date, a time, or a date and a time in the locale's short-date order; a day serial from 30 Dec 1899.
bool TextToDateTime(std::string_view Text, double& DateTime);
// An amount in 1/10000 units; needs a thousands separator or the currency string.
bool TextToCurrency(std::string_view Text, int64_t& Amount);

// Formatting with pictures of the class library's kind.
std::string FormatWithCurrency(std::string_view Picture, double Number);
// Float picture: "0" "#" "," "." "E+" "E-" ";" sections; other characters copied; quoted text copied.
std::string FormatFloatPicture(std::string_view Picture, double Number);
// Date-time picture: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm a/p ampm t tt c / :
// and quoted text, any case. Serials outside years 1-9999 give the general text.
std::string FormatDateTimePicture(std::string_view Picture, double DateTime);
// The general text: at most Digits significant digits, at least ExpDigits exponent digits.
std::string GeneralFloatText(double Value, int Digits, int ExpDigits = 1);
// The 15-digit general text used for stored numbers and formula texts.
std::string NumberToText(double Value);
// Date serial helpers (proleptic Gregorian, serial 0 = 30 Dec 1899).
bool IsValidDateSerial(double Value);
bool EncodeDate(int Year, int Month, int Day, double& Serial);
void DecodeDate(int64_t Serial, int& Year, int& Month, int& Day);

// Format texts and indices.
TsxFormatClass ClassifyFormat(std::string_view FormatText, int& FormatIndex);
bool IsCurrencyFormat(std::string_view FormatText, int& FormatIndex);
bool IsDateTimeFormat(std::string_view FormatText, int& FormatIndex);
bool IsNumberFormat(std::string_view FormatText, int& FormatIndex);
bool IsValidFormatIndex(int FormatIndex);
bool IsCurrencyFormatIndex(int FormatIndex);
bool IsDateTimeFormatIndex(int FormatIndex);
bool IsNumberFormatIndex(int FormatIndex);

// 57 for the window colour, else the first palette entry of the colour's RGB value, else Default.
TsxSSColor ColorToPaletteIndex(TColor Color, const TsxSSPalette& Palette, TsxSSColor Default);

// Locale items, numbered as the operating system numbers them.
constexpr int LOCALE_USER_DEFAULT = 0x0400;
constexpr int LOCALE_SLIST = 0x0C, LOCALE_SDECIMAL = 0x0E, LOCALE_STHOUSAND = 0x0F, LOCALE_SCURRENCY = 0x14,
              LOCALE_SDATE = 0x1D, LOCALE_STIME = 0x1E, LOCALE_SSHORTDATE = 0x1F, LOCALE_SLONGDATE = 0x20,
              LOCALE_S1159 = 0x28, LOCALE_S2359 = 0x29, LOCALE_STIMEFORMAT = 0x1003;
std::string GetLocaleStr(int Locale, int Item);

// Case-insensitive, locale-aware comparison of cp1252 texts (accents sort next to their letters): -1, 0, 1.
int SSCompareText(std::string_view A, std::string_view B);

} // namespace pendrel
