// HTML support: a tokenizer with built-in rules, the tag, attribute and entity tables, and conversions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/syntax/EasyParser.h"
#include "platform/Types.h"

namespace pendrel {

// The built-in HTML scheme: 32 lines joined with CR LF (887 bytes).
extern const char* const EasyHtmlRules;

// Token kinds of the built-in scheme.
namespace htmltok {
constexpr int tnone = 0, tstring = 1, tcomment = 2, tinteger = 3, tresword = 4, thtmlparam = 5, tcontent = 6;
}

// Tokenizes HTML; set Strings before the first Reset.
class TEasyHtmlParser : public TEasySourceParser {
public:
    explicit TEasyHtmlParser(TComponent* Owner = nullptr);
    std::string ClassName() const override { return "TEasyHtmlParser"; }
};

constexpr int HtmlTagCount = 28;
constexpr int HtmlAttributeCount = 9;
constexpr int HtmlEntityCount = 5;
extern const std::array<const char*, HtmlTagCount> HtmlTags;
extern const std::array<const char*, HtmlAttributeCount> HtmlAttributes;
struct THtmlEntity {
    const char* Name;
    char Char;
};
extern const std::array<THtmlEntity, HtmlEntityCount> HtmlEntities;

int HtmlFontSizeToPoints(int Size);
int PointsToHtmlFontSize(int Points);
int HtmlHeadingToPoints(int Level);
// Red, green and blue of the colour (system colours resolved first).
void ColorToRGBBytes(TColor Color, std::array<uint8_t, 3>& Bytes);
// "#RRGGBB" in upper-case hexadecimal.
std::string ColorToHtml(TColor Color);
// "#RRGGBB" (the "#" optional) -> colour; groups that are not hexadecimal count as 0.
TColor HtmlToColor(std::string_view Text);
TAlignment HtmlToAlignment(std::string_view Text);

// The engine's integer syntax: optional blanks, sign, then decimal digits, or hexadecimal
// after "$", "x" or "0x". False for anything else or a value outside 32 bits.
bool TryEasyStrToInt(std::string_view S, int64_t& Value);

// Replaces the entity "&Name;" starting at the 1-based position P of S, when Name is known.
void ReplaceHtmlEntity(std::string& S, std::string_view Name, int P);
std::string DecodeHtmlEntities(std::string_view Text);
// The HTML special characters as entities; leading blanks as "&nbsp;".
std::string EncodeHtmlText(std::string_view Text);

} // namespace pendrel
