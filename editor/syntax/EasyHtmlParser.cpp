// HTML support: a tokenizer with built-in rules, the tag, attribute and entity tables, and conversions.
#include "editor/syntax/EasyHtmlParser.h"

#include "platform/Cp1252.h"
#include "platform/SysUtils.h"

namespace pendrel {

// Scheme text compiled by BuildTables. The State and Token lines declare indices in order, so
// tnone to tcontent get 0 to 6 as in htmltok. Each rule line reads state, expression, new state,
// token. Where two rules of one state can start at the same character, the later one is tried
// first, so the integer rules at the end take digits in a tag before the parameter rule. An
// expression of $ fires at line end: an unclosed 'abc moves from sstring1 back to shtmltag.
const char* const EasyHtmlRules =
    "State=snormal\r\n"
    "State=sstring1\r\n"
    "State=sstring2\r\n"
    "State=scomment\r\n"
    "State=shtmltag\r\n"
    "Token=tnone\r\n"
    "Token=tstring\r\n"
    "Token=tcomment\r\n"
    "Token=tinteger\r\n"
    "Token=tresword\r\n"
    "Token=thtmlparam\r\n"
    "Token=tcontent\r\n"
    "shtmltag \\' sstring1 tstring\r\n"
    "sstring1 [^\\']* sstring1 tstring\r\n"
    "sstring1 \\' shtmltag tstring\r\n"
    "sstring1 \\'\\' sstring1 tstring\r\n"
    "sstring1 $ shtmltag tstring\r\n"
    "shtmltag \\\" sstring2 tstring\r\n"
    "sstring2 [^\\\"]* sstring2 tstring\r\n"
    "sstring2 \\\" shtmltag tstring\r\n"
    "sstring2 \\\"\\\" sstring2 tstring\r\n"
    "sstring2 $ shtmltag tstring\r\n"
    "snormal <[a-z_A-Z][a-z_A-Z0-9]* shtmltag tresword\r\n"
    "shtmltag [^\\>^\\'^\\\"^#32^\\=]* shtmltag thtmlparam\r\n"
    "snormal </[a-z_A-Z][a-z_A-Z0-9]* shtmltag tresword\r\n"
    "snormal [^\\<]* snormal tcontent\r\n"
    "shtmltag > snormal tresword\r\n"
    "snormal <\\! scomment tcomment\r\n"
    "scomment [^\\>]* scomment tcomment\r\n"
    "scomment > snormal tcomment\r\n"
    "shtmltag [0-9][0-9]* shtmltag tinteger\r\n"
    "shtmltag \\#[0-9A-F]+ shtmltag tinteger";

// Compiles the built-in rules at once; SetRulesText rethrows any rule error, so a failing scheme
// fails construction.
TEasyHtmlParser::TEasyHtmlParser(TComponent* Owner) : TEasySourceParser(Owner) { SetRulesText(EasyHtmlRules); }

const std::array<const char*, HtmlTagCount> HtmlTags = {
    "a",  "b",  "big", "body", "br",  "em", "font", "h1", "h2",    "h3",     "h4",     "h5",  "h6",  "head",
    "html", "i", "img", "li",  "ol",  "p",  "small", "strike", "strong", "sub", "sup", "title", "u", "ul"};

const std::array<const char*, HtmlAttributeCount> HtmlAttributes = {"align", "bgcolor", "color", "face", "height",
                                                                     "href",  "size",    "src",   "width"};

// nbsp decodes to a plain space.
const std::array<THtmlEntity, HtmlEntityCount> HtmlEntities = {
    {{"nbsp", ' '}, {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}}};

// Maps an HTML font size to points: 1 and -1 give 8, 7 gives 36, and any other value, such as 0 or
// 8, gives 48.
int HtmlFontSizeToPoints(int Size)
{
    switch (Size) {
    case -1:
    case 1:
        return 8;
    case 2:
        return 10;
    case 3:
        return 12;
    case 4:
        return 14;
    case 5:
        return 18;
    case 6:
        return 24;
    case 7:
        return 36;
    default:
        return 48;
    }
}

// Works by ranges, so sizes round-trip: 10 points gives 2 and back 10, while 16 gives 4 and back
// 14. Zero, negative points and anything from 36 up give 7.
int PointsToHtmlFontSize(int Points)
{
    if (Points >= 1 && Points <= 8)
        return 1;
    if (Points >= 9 && Points <= 11)
        return 2;
    if (Points >= 12 && Points <= 13)
        return 3;
    if (Points >= 14 && Points <= 17)
        return 4;
    if (Points >= 18 && Points <= 23)
        return 5;
    if (Points >= 24 && Points <= 35)
        return 6;
    return 7;
}

// Points for h1 to h6, from 24 down to 8; any other level gets 12, the same as h4.
int HtmlHeadingToPoints(int Level)
{
    switch (Level) {
    case 1:
        return 24;
    case 2:
        return 18;
    case 3:
        return 13;
    case 4:
        return 12;
    case 5:
        return 10;
    case 6:
        return 8;
    default:
        return 12;
    }
}

void ColorToRGBBytes(TColor Color, std::array<uint8_t, 3>& Bytes)
{
    TColor rgb = ColorToRGB(Color);
    Bytes = {static_cast<uint8_t>(GetRValue(rgb)), static_cast<uint8_t>(GetGValue(rgb)), static_cast<uint8_t>(GetBValue(rgb))};
}

std::string ColorToHtml(TColor Color)
{
    std::array<uint8_t, 3> b{};
    ColorToRGBBytes(Color, b);
    // Each byte becomes two digits, high nibble first: red 255, green 128, blue 0 gives #FF8000.
    static const char* hex = "0123456789ABCDEF";
    std::string s = "#";
    for (uint8_t v : b) {
        s += hex[v >> 4];
        s += hex[v & 15];
    }
    return s;
}

namespace {

// Value of up to two hex digits at From. It is 0 when From is past the end or a digit is not
// hexadecimal, and a lone last digit counts by itself.
int HexGroup(std::string_view S, size_t From)
{
    if (From >= S.size())
        return 0;
    std::string_view g = S.substr(From, 2);
    int v = 0;
    for (char c : g) {
        int d = HexDigitValue(c);
        if (d < 0)
            return 0;
        v = v * 16 + d;
    }
    return v;
}

} // namespace

TColor HtmlToColor(std::string_view Text)
{
    if (Text.empty())
        return 0;
    if (Text[0] == '#')
        Text.remove_prefix(1);
    // Red lands in the low byte: #FF8000 gives 255 + 128 * 256 = 33023, and a short #ABC gives
    // 0xAB + 12 * 256.
    return HexGroup(Text, 0) + HexGroup(Text, 2) * 256 + HexGroup(Text, 4) * 65536;
}

TAlignment HtmlToAlignment(std::string_view Text)
{
    // Anything but RIGHT or CENTER, the empty text included, is left-justified.
    if (SameText(Text, "RIGHT"))
        return TAlignment::taRightJustify;
    if (SameText(Text, "CENTER"))
        return TAlignment::taCenter;
    return TAlignment::taLeftJustify;
}

bool TryEasyStrToInt(std::string_view S, int64_t& Value)
{
    size_t i = 0;
    const size_t n = S.size();
    // Bytes 1 to 32 count as blanks; a NUL stops the skip and then fails as a digit.
    while (i < n && static_cast<uint8_t>(S[i]) >= 1 && static_cast<uint8_t>(S[i]) <= 32)
        ++i;
    bool negative = false;
    if (i < n && (S[i] == '+' || S[i] == '-')) {
        negative = S[i] == '-';
        ++i;
    }
    int base = 10;
    // $FF, xFF and 0xFF all read as 255; a prefix with nothing after it, like 0x, fails below.
    if (i < n && S[i] == '$') {
        base = 16;
        ++i;
    } else if (i < n && (S[i] == 'x' || S[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    int64_t v = 0;
    // The limit is checked after every digit, so v cannot overflow: hexadecimal allows up to
    // FFFFFFFF, decimal up to 2147483648 so that -2147483648 passes.
    const int64_t limit = base == 16 ? 0xFFFFFFFFLL : 0x80000000LL;
    for (; i < n; ++i) {
        int d = base == 16 ? HexDigitValue(S[i]) : (S[i] >= '0' && S[i] <= '9' ? S[i] - '0' : -1);
        if (d < 0)
            return false;
        v = v * base + d;
        if (v > limit)
            return false;
    }
    // A positive decimal must fit a signed 32-bit value, so 2147483648 fails. Hexadecimal is not
    // limited this way: $FFFFFFFF gives 4294967295, and a minus sign negates it.
    if (base == 10 && !negative && v > 0x7FFFFFFFLL)
        return false;
    Value = negative ? -v : v;
    return true;
}

namespace {

// Replaces the entity at P (1-based); the number of characters inserted, or -1 when unchanged.
int ReplaceEntity(std::string& S, std::string_view Name, int P)
{
    // The entity spans P to P + Name.size() + 1, counting the & and the ;. For &lt; at P 1, S must
    // hold at least 4 characters.
    if (P < 1 || static_cast<size_t>(P) + Name.size() + 1 > S.size())
        return -1;
    const size_t at = static_cast<size_t>(P - 1);
    for (const THtmlEntity& e : HtmlEntities)
        if (SameText(Name, e.Name)) {
            // A named entity becomes one character; the + 2 covers the & and the ;.
            S.replace(at, Name.size() + 2, 1, e.Char);
            return 1;
        }
    if (Name.empty() || Name[0] != '#')
        return -1;
    int64_t cp = 0;
    // A number that is no code point stays as written.
    if (!TryEasyStrToInt(Name.substr(1), cp) || cp < 0 || cp > 0x10FFFF)
        return -1;
    std::string insert;
    // Tab is kept, other C0 and C1 control code points vanish, and anything else becomes the
    // single byte UnicodeToCp1252 gives.
    if (cp == 9)
        insert = "\t";
    else if (cp < 32 || (cp >= 127 && cp <= 159))
        insert.clear();  // control characters are dropped
    else
        insert = std::string(1, static_cast<char>(UnicodeToCp1252(static_cast<char32_t>(cp))));
    S.replace(at, Name.size() + 2, insert);
    return static_cast<int>(insert.size());
}

} // namespace

// The count of inserted characters is discarded; an unknown name leaves S unchanged.
void ReplaceHtmlEntity(std::string& S, std::string_view Name, int P) { ReplaceEntity(S, std::string(Name), P); }

std::string DecodeHtmlEntities(std::string_view Text)
{
    std::string S(Text);
    size_t p = S.find('&');
    // Each & is paired with the next ; after it; without one the & stays and the scan moves on.
    while (p != std::string::npos) {
        size_t q = S.find(';', p);
        // Stays -1 when no ; follows or the name is unknown. With 0, the text after the removed
        // entity now starts at p. Example: &amp;lt; gives &lt; rather than <.
        int inserted = -1;
        if (q != std::string::npos)
            inserted = ReplaceEntity(S, S.substr(p + 1, q - p - 1), static_cast<int>(p + 1));
        // Decoded characters are not decoded again; a dropped entity leaves nothing to skip.
        p = S.find('&', inserted == 0 ? p : p + 1);
    }
    return S;
}

std::string EncodeHtmlText(std::string_view Text)
{
    std::string r;
    r.reserve(Text.size());
    // Only spaces before the first other character, a tab included, become &nbsp;: two spaces then
    // a b gives &nbsp;&nbsp;a b.
    bool leading = true;
    for (char c : Text) {
        switch (c) {
        case '<':
            r += "&lt;";
            break;
        case '>':
            r += "&gt;";
            break;
        case '&':
            r += "&amp;";
            break;
        case '"':
            r += "&quot;";
            break;
        case ' ':
            r += leading ? "&nbsp;" : " ";
            break;
        default:
            r += c;
            break;
        }
        if (c != ' ')
            leading = false;
    }
    return r;
}

} // namespace pendrel
