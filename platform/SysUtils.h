// Exceptions, the error guard, text formatting, number conversion and locale settings.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pendrel {

// The root of every failure the program raises; carries the exact message text.
class Exception : public std::exception {
public:
    explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// The silent abort: caught and ignored by the application's handler.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    using Exception::Exception;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EListError : public Exception {
public:
    using Exception::Exception;
};

class EStringListError : public EListError {
public:
    using EListError::EListError;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EFileStreamError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFOpenError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};

class EFCreateError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};

class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EParserError : public Exception {
public:
    using Exception::Exception;
};

class EPropertyError : public Exception {
public:
    using Exception::Exception;
};

class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

class EInOutError : public Exception {
public:
    using Exception::Exception;
};

class ERangeError : public Exception {
public:
    using Exception::Exception;
};

class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] void Abort();

// ---- formatting ------------------------------------------------------------
// One argument of Format: integers, floating-point numbers and texts.
using TVarRec = std::variant<int64_t, double, std::string>;

struct TFormatArg {
    TVarRec Value;
    TFormatArg(int v) : Value(int64_t{v}) {}
    TFormatArg(unsigned v) : Value(int64_t{v}) {}
    TFormatArg(long v) : Value(int64_t{v}) {}
    TFormatArg(long long v) : Value(int64_t{v}) {}
    TFormatArg(unsigned long v) : Value(static_cast<int64_t>(v)) {}
    TFormatArg(unsigned long long v) : Value(static_cast<int64_t>(v)) {}
    TFormatArg(double v) : Value(v) {}
    TFormatArg(const char* v) : Value(std::string(v)) {}
    TFormatArg(std::string v) : Value(std::move(v)) {}
    TFormatArg(std::string_view v) : Value(std::string(v)) {}
};

// %s %d %x %f %g %e %n %m %u with an optional "index:", "-", width and precision;
// %x is upper case. A missing or mismatched argument raises EConvertError.
std::string Format(std::string_view Fmt, const std::vector<TFormatArg>& Args);

// ---- numbers and texts ------------------------------------------------------
std::string IntToStr(int64_t Value);
std::string IntToHex(int64_t Value, int Digits);
// The value of one hexadecimal digit (either case), or -1 when C is none.
int HexDigitValue(char C) noexcept;
// Decimal, or hexadecimal after "$" or "0x"; 32-bit range; raises EConvertError with the text.
int StrToInt(std::string_view S);
int StrToIntDef(std::string_view S, int Default) noexcept;
bool TryStrToInt(std::string_view S, int& Value) noexcept;
int64_t StrToInt64(std::string_view S);
bool TryStrToInt64(std::string_view S, int64_t& Value) noexcept;
// General format with 15 significant digits ("0.3", "1E15", "1E-5").
std::string FloatToStr(double Value);
double StrToFloat(std::string_view S);
bool TryStrToFloat(std::string_view S, double& Value) noexcept;
double StrToFloatDef(std::string_view S, double Default) noexcept;
// Puts the currency string around an amount written without sign, by the locale's
// positive (CurrencyFormat) or negative (NegCurrFormat) currency form.
struct TLocaleSettings;
std::string PlaceCurrency(const std::string& Amount, bool Negative, const TLocaleSettings& Settings);

// Text for HTML or XML content and attribute values: & < > " escaped, and ' too when Apostrophe.
std::string EscapeMarkup(std::string_view S, bool Apostrophe = true);

std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);
// Byte-wise case mapping through the Windows-1252 tables.
std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
int CompareStr(std::string_view A, std::string_view B);
int CompareText(std::string_view A, std::string_view B);
bool SameText(std::string_view A, std::string_view B);
std::string StringReplaceAll(std::string_view S, std::string_view From, std::string_view To);

// ---- file names ("/" separates folders) -------------------------------------------
// The name without its folder: "/a/b.txt" -> "b.txt".
std::string ExtractFileName(std::string_view FileName);
// The folder with its final "/": "/a/b.txt" -> "/a/"; "" for a bare name.
std::string ExtractFilePath(std::string_view FileName);
// The extension with its dot ("" when the name has none): "/a.b/c.txt" -> ".txt".
std::string ExtractFileExt(std::string_view FileName);
// The name with its extension replaced by Extension (which holds its dot, or is empty).
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);

// ---- locale -------------------------------------------------------------------
// The number, currency and date conventions in force. One current instance; a
// TLocaleScope swaps it for the life of the scope (tests pin en-US this way).
struct TLocaleSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char ListSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string CurrencyString = "$";
    uint8_t CurrencyFormat = 0;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    uint8_t NegCurrFormat = 0;   // 0 "($1)" ... 15, as the locale numbers them
    uint8_t CurrencyDecimals = 2;
    std::string ShortDateFormat = "M/d/yyyy";
    std::string LongDateFormat = "dddd, MMMM d, yyyy";
    std::string ShortTimeFormat = "h:mm AMPM";
    std::string LongTimeFormat = "h:mm:ss AMPM";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string LongMonthNames[12] = {"January", "February", "March", "April", "May", "June",
                                      "July", "August", "September", "October", "November", "December"};
    std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

    static TLocaleSettings EnglishUS();
};

const TLocaleSettings& Locale();
void SetLocale(const TLocaleSettings& Settings);

class TLocaleScope {
public:
    explicit TLocaleScope(const TLocaleSettings& Settings);
    ~TLocaleScope();
    TLocaleScope(const TLocaleScope&) = delete;
    TLocaleScope& operator=(const TLocaleScope&) = delete;

private:
    TLocaleSettings FSaved;
};

} // namespace pendrel
