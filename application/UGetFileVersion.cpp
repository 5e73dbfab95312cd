// Version information of a program file: the four version numbers and their formatting by a small pattern language.
#include "application/UGetFileVersion.h"

#include <filesystem>
#include <system_error>

#include "platform/SysUtils.h"

#ifndef PENDREL_VERSION_MAJOR
// When the build defines no version, every one of the four numbers is 0.
#define PENDREL_VERSION_MAJOR 0
#define PENDREL_VERSION_MINOR 0
#define PENDREL_VERSION_PATCH 0
#define PENDREL_VERSION_TWEAK 0
#endif
#ifndef PENDREL_CONTACT_MAIL
// Without a build definition both contact texts are empty, which the header reads as "not shown".
#define PENDREL_CONTACT_MAIL ""
#endif
#ifndef PENDREL_CONTACT_WEB
#define PENDREL_CONTACT_WEB ""
#endif

namespace pendrel {

namespace {

// Widths and precisions above this are refused: the output stays small.
constexpr int MaxWidth = 255;

// Only the ASCII digits '0' to '9' count; no locale is consulted.
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

[[noreturn]] void Refuse(const std::string& Token)
{
    // The message quotes the whole token, from its '%' to its closing letter.
    throw EConvertError("Format '" + Token + "' invalid or incompatible with argument");
}

// One decimal number token, "%[-+ 0#]*digits(.digits)?d", applied to Value.
std::string FormatNumber(const std::string& Token, unsigned Value)
{
    // Position 0 holds the '%', so the flags start at 1; they may come in any order and repeat,
    // and '#' is accepted but changes nothing.
    size_t i = 1;
    bool left = false, plus = false, space = false, zero = false;
    while (i < Token.size()) {
        const char c = Token[i];
        if (c == '-')
            left = true;
        else if (c == '+')
            plus = true;
        else if (c == ' ')
            space = true;
        else if (c == '0')
            zero = true;
        else if (c != '#')
            break;
        ++i;
    }
    // Reads the digits at i into Out and moves i past them. It refuses the token as soon as the
    // value passes MaxWidth: "%300d" fails after its third digit. It returns whether any digit was
    // read.
    const auto number = [&](int& Out) {
        Out = 0;
        size_t start = i;
        while (i < Token.size() && IsDigit(Token[i])) {
            Out = Out * 10 + (Token[i] - '0');
            if (Out > MaxWidth)
                Refuse(Token);
            ++i;
        }
        return i > start;
    };
    // A width of 0 means no padding; a precision of -1 means none was given.
    int width = 0, precision = -1;
    number(width);
    if (i < Token.size() && Token[i] == '.') {
        ++i;
        // A '.' must be followed by digits: "%5.d" is refused.
        if (!number(precision))
            Refuse(Token);
    }
    // Exactly one closing 'd' or 'D' must remain. For "%05d", the '0' flag leaves i at 2, the
    // width 5 moves it to 3, and Token[3] is 'd' at the last position.
    if (i + 1 != Token.size() || (Token[i] != 'd' && Token[i] != 'D'))
        Refuse(Token);

    std::string digits = std::to_string(Value);
    // The precision pads with leading zeros: 7 with ".3" gives "007".
    if (precision >= 0 && static_cast<int>(digits.size()) < precision)
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
    // '+' wins over ' '; the values are unsigned, so no '-' ever appears.
    const std::string sign = plus ? "+" : space ? " " : "";
    // For "%+5d" and 42 the pad is 5 - 3 = 2, giving "  +42".
    const int pad = width - static_cast<int>(sign.size() + digits.size());
    if (pad <= 0)
        return sign + digits;
    if (left)
        return sign + digits + std::string(static_cast<size_t>(pad), ' ');
    // The zero flag counts only without a precision, and its zeros go between the sign and the
    // digits: "%+05d" and 42 give "+0042".
    if (zero && precision < 0)
        return sign + std::string(static_cast<size_t>(pad), '0') + digits;
    return std::string(static_cast<size_t>(pad), ' ') + sign + digits;
}

} // namespace

TFileVersionInfo::TFileVersionInfo(const std::string& FileName)
{
    std::error_code ec;
    // An empty name or a failed comparison (ec set) leaves FVersion empty. The same happens when
    // ProgramFileName could not be found.
    if (!FileName.empty() && std::filesystem::equivalent(FileName, ProgramFileName(), ec) && !ec)
        FVersion = BuildVersion();
}

TFileVersionInfo::TFileVersionInfo(const TFixedFileVersion& Version) : FVersion(Version) {}

std::string TFileVersionInfo::ProgramFileName()
{
    std::error_code ec;
    // On Linux this link names the running executable; if it cannot be read, the result is empty.
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

TFixedFileVersion TFileVersionInfo::BuildVersion()
{
    return {PENDREL_VERSION_MAJOR, PENDREL_VERSION_MINOR, PENDREL_VERSION_PATCH, PENDREL_VERSION_TWEAK};
}

std::string TFileVersionInfo::Format(const std::string& Pattern) const
{
    // Without a version even a pattern with no tokens gives "".
    if (!FVersion)
        return "";
    const unsigned numbers[4] = {FVersion->Major, FVersion->Minor, FVersion->Release, FVersion->Build};
    std::string out;
    int counter = 0;
    bool tail = false;
    size_t cut = 0;
    // Successive 'a' and 'd' tokens take Major, Minor, Release and Build in turn; from the fifth
    // on they get 0.
    const auto next = [&]() -> unsigned { return counter < 4 ? numbers[counter++] : (++counter, 0u); };
    size_t i = 0;
    while (i < Pattern.size()) {
        if (Pattern[i] != '%') {
            out += Pattern[i++];
            continue;
        }
        // A token runs to the first a, d or t after the "%", or to the end of the pattern.
        size_t end = i + 1;
        while (end < Pattern.size() && std::string_view("aAdDtT").find(Pattern[end]) == std::string_view::npos)
            ++end;
        const bool closed = end < Pattern.size();
        // The token includes its closing letter; an unclosed one runs to the end of the pattern.
        const std::string token = Pattern.substr(i, closed ? end - i + 1 : end - i);
        i = closed ? end + 1 : end;
        if (!closed)
            continue;  // an unfinished token gives nothing
        const char kind = token.back();
        // "%t" consumes no number and marks the current end of the output as the cut.
        if (kind == 't' || kind == 'T') {
            tail = true;
            cut = out.size();
            continue;
        }
        const unsigned value = next();
        if (kind == 'd' || kind == 'D') {
            out += FormatNumber(token, value);
        } else if (value > 0) {
            const char base = kind == 'a' ? 'a' : 'A';
            // 1 gives 'a' (or 'A'), 26 gives 'z', more gives '?', and 0 adds nothing.
            out += value <= 26 ? static_cast<char>(base + value - 1) : '?';
        }
        // After "%t" the cut moves only past tokens with a nonzero value. So "%d.%d%t.%d" gives
        // "1.2" for 1,2,0 (the ".0" is dropped) and "1.2.3" for 1,2,3.
        if (tail && value != 0)
            cut = out.size();
    }
    if (tail)
        out.resize(cut);
    return out;
}

std::string ContactMail() { return PENDREL_CONTACT_MAIL; }
std::string ContactWeb() { return PENDREL_CONTACT_WEB; }

} // namespace pendrel
