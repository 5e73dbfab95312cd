// RTF tokens: the control-word tables shared by the RTF reader and writer, the tokenizer and twips.
#include "editor/convert/EasyRtfParser.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "platform/MulDiv.h"
#include "platform/SysUtils.h"

namespace pendrel {

// Entry i is the spelling of enumerator i of TRtfWord, so this list and the enum must keep the
// same order; RtfWordIndex and the writer both depend on that position.
const std::array<const char*, RtfWordCount> RtfWords = {
    "author",   "b",      "blue",      "cell",      "cf",       "colortbl",  "deff",     "deflang", "endash",
    "f",        "fcharset", "fi",      "field",     "fnil",     "fonttbl",   "fprq",     "fs",      "green",
    "highlight", "i",     "li",        "line",      "listtext", "lquote",    "nosupersub", "object", "operator",
    "par",      "pard",   "pict",      "plain",     "pnf",      "pnlvlblt",  "pnlvlbody", "pntext", "propname",
    "qc",       "qj",     "ql",        "qr",        "red",      "ri",        "row",      "rquote",  "rtf",
    "staticval", "strike", "stylesheet", "sub",     "super",    "tab",       "title",    "trowd",   "u",
    "ul",       "ulnone", "v"};

// Entry i spells enumerator i of TRtfPictureWord; the goal-size words sit last, at pwPicwgoal and
// pwPichgoal.
const std::array<const char*, RtfPictureWordCount> RtfPictureWords = {
    "dibitmap", "emfblip", "jpegblip", "macpict", "pich",      "picscaled", "picscalex", "picscaley",
    "picw",     "pmmetafile", "pngblip", "wbitmap", "wmetafile", "picwgoal", "pichgoal"};

// Linear scan that returns the first position whose text equals Name, or -1; it serves the short
// picture table.
template <size_t N>
static int IndexIn(const std::array<const char*, N>& Table, std::string_view Name)
{
    for (size_t i = 0; i < N; ++i)
        if (Name == Table[i])
            return static_cast<int>(i);
    return -1;
}

// The control words stand in name order: a binary search.
int RtfWordIndex(std::string_view Name)
{
    // Every control word of a document is looked up: a hash beats comparing names.
    static const std::unordered_map<std::string_view, int> index = [] {
        // Built once, on the first call. Its keys view the string literals of RtfWords, which live
        // for the whole program, so the views never dangle. If a name were listed twice, emplace
        // would keep its first index.
        std::unordered_map<std::string_view, int> m;
        for (size_t i = 0; i < RtfWords.size(); ++i)
            m.emplace(RtfWords[i], static_cast<int>(i));
        return m;
    }();
    const auto it = index.find(Name);
    return it == index.end() ? -1 : it->second;
}
int RtfPictureWordIndex(std::string_view Name) { return IndexIn(RtfPictureWords, Name); }

void SplitRtfControlWord(std::string_view Token, std::string& Name, int& Param, int Default)
{
    // The backslash is optional, so "fs24" and "\fs24" split the same way.
    if (!Token.empty() && Token.front() == '\\')
        Token.remove_prefix(1);
    size_t cut = Token.size();
    // Scans back over the trailing digits and minus signs: "\li-360" cuts to the name "li" and the
    // digits "-360", while "\b" leaves the digits empty.
    while (cut > 0 && ((Token[cut - 1] >= '0' && Token[cut - 1] <= '9') || Token[cut - 1] == '-'))
        --cut;
    Name.assign(Token.substr(0, cut));
    const std::string_view digits = Token.substr(cut);
    // Param gets Default first, so each early return below leaves it there; Name is already set by
    // then.
    Param = Default;
    if (digits.empty())
        return;
    // Only an optional leading "-" and decimal digits make a number.
    size_t i = digits[0] == '-' ? 1 : 0;
    // A lone "-", or a minus after the first place, is not a number and keeps Default. For "x1-2"
    // the digits are "1-2", so Default stays.
    if (i == digits.size() || digits.find('-', i) != std::string_view::npos)
        return;
    int64_t v = 0;
    for (; i < digits.size(); ++i) {
        v = v * 10 + (digits[i] - '0');
        // Stops once the magnitude passes INT_MAX + 1. That bound still admits "-2147483648", and
        // the int64 cannot overflow before the check.
        if (v > int64_t{INT_MAX} + 1)
            return;
    }
    if (digits[0] == '-')
        v = -v;
    // Rejects "2147483648", which got through the loop only because the negative range is one
    // larger.
    if (v < INT_MIN || v > INT_MAX)
        return;
    Param = static_cast<int>(v);
}

std::string UnescapeRtfText(std::string_view Text, bool AfterControlWord)
{
    // Drops one blank only: the space that ends a control word such as "\b bold", which GetToken
    // leaves at the start of the next text token.
    if (AfterControlWord && !Text.empty() && Text.front() == ' ')
        Text.remove_prefix(1);
    std::string r;
    r.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        // A backslash before any other character, or as the last character, is copied as it is.
        if (c == '\\' && i + 1 < Text.size()) {
            const char n = Text[i + 1];
            if (n == '\\' || n == '{' || n == '}' || n == '|') {
                r += n;
                ++i;
                continue;
            }
        }
        r += c;
    }
    return r;
}

// Fifteen twips per pixel, done in two MulDiv steps. 96 pixels give 544 and then 1439, close to
// the 1440 twips of an inch.
int PixelsToTwips(int Pixels) { return MulDiv(MulDiv(Pixels, 567, 100), 254, 96); }
int TwipsToPixels(int Twips) { return MulDiv(MulDiv(Twips, 100, 567), 96, 254); }

static bool IsEscapable(char C) { return C == '\\' || C == '{' || C == '|' || C == '}'; }

// Letters, digits, "'", "*", "-" and "_" continue a control word, so "\'e9" and "\li-360" are
// single tokens and a blank ends them.
static bool IsWordChar(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '\'' || C == '*' ||
           C == '-' || C == '_';
}

// Pos is 1-based into Line and is moved past the token returned. For example, "{\b bold\}x}" gives
// a group start, the control word "\b", the text " bold\}x" and a group end.
int TEasyRtfParser::GetToken(int& State, std::string_view Line, int& Pos)
{
    LastState = State;
    // Capping the length keeps len + 1, the past-the-end Pos, inside int.
    const int len = static_cast<int>(std::min<size_t>(Line.size(), INT_MAX - 1));
    // A Pos outside the line means the line is used up: Pos goes past the end and -1 reports that
    // there is no token.
    if (Pos < 1 || Pos > len) {
        Pos = len + 1;
        return -1;
    }
    const size_t n = static_cast<size_t>(len);
    size_t i = static_cast<size_t>(Pos - 1);
    const char c = Line[i];
    if (c == '{') {
        ++Pos;
        return rtftok::tkGroupStart;
    }
    if (c == '}') {
        ++Pos;
        return rtftok::tkGroupEnd;
    }
    // A bar on its own makes a one-character text token.
    if (c == '|') {
        ++Pos;
        return rtftok::tkText;
    }
    // A backslash before "\", "{", "}" or "|" is an escape and falls through to the text branch
    // below.
    if (c == '\\' && (i + 1 >= n || !IsEscapable(Line[i + 1]))) {
        // A control word; a backslash that ends the line stands alone, and a symbol that
        // cannot start a word ("\~") is a word of its own character.
        ++i;
        if (i < n) {
            if (IsWordChar(Line[i])) {
                while (i < n && IsWordChar(Line[i]))
                    ++i;
            } else {
                ++i;
            }
        }
        Pos = static_cast<int>(i) + 1;
        return rtftok::tkControlWord;
    }
    // Text, escapes included, up to the next group mark, bar or control word.
    while (i < n) {
        const char d = Line[i];
        // Escape pairs stay in the text; any other backslash starts a control word and ends the
        // text.
        if (d == '\\') {
            if (i + 1 < n && IsEscapable(Line[i + 1])) {
                i += 2;
                continue;
            }
            break;
        }
        if (d == '{' || d == '}' || (d == '|' && i > static_cast<size_t>(Pos - 1)))
            break;
        ++i;
    }
    Pos = static_cast<int>(i) + 1;
    return rtftok::tkText;
}

} // namespace pendrel
