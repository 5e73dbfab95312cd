// The ANSI code page, fixed to Windows-1252: bytes to and from Unicode, and byte-wise case.
#include "platform/Cp1252.h"

#include <array>

namespace pendrel {

namespace {

// 0x80..0x9F; the unassigned bytes keep their own number as a C1 control.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct CaseTables {
    std::array<uint8_t, 256> Upper{};
    std::array<uint8_t, 256> Lower{};
    // The tables are built at compile time, starting from identity, so any byte without a partner
    // maps to itself in both directions.
    constexpr CaseTables()
    {
        for (int i = 0; i < 256; ++i) {
            Upper[i] = static_cast<uint8_t>(i);
            Lower[i] = static_cast<uint8_t>(i);
        }
        auto pair = [this](int lower, int upper) {
            Upper[lower] = static_cast<uint8_t>(upper);
            Lower[upper] = static_cast<uint8_t>(lower);
        };
        for (int c = 'a'; c <= 'z'; ++c)
            pair(c, c - 32);
        // Latin-1 letters: à..þ against À..Þ, except ÷ and ×.
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7)
                pair(c, c - 32);
        // These letters pair outside the 32-apart pattern, so each pair is set by hand.
        pair(0x9A, 0x8A);  // š Š
        pair(0x9C, 0x8C);  // œ Œ
        pair(0x9E, 0x8E);  // ž Ž
        // The loop above stops at 0xFE, so ÿ is paired here with its capital at 0x9F.
        pair(0xFF, 0x9F);  // ÿ Ÿ
    }
};

constexpr CaseTables kCase;

void AppendUtf8(std::string& out, char32_t cp)
{
    // The number of output bytes grows with the code point's range. Example: U+20AC is below
    // 0x10000, so it takes three bytes: E2 82 AC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

char32_t Cp1252ToUnicode(uint8_t Byte)
{
    // Bytes outside 0x80..0x9F share their number with their code point.
    if (Byte >= 0x80 && Byte < 0xA0)
        return kHigh[Byte - 0x80];
    return Byte;
}

uint8_t UnicodeToCp1252(char32_t CodePoint)
{
    if (CodePoint < 0x80 || (CodePoint >= 0xA0 && CodePoint <= 0xFF))
        return static_cast<uint8_t>(CodePoint);
    // Only the 32 entries of the table are searched, so U+0080, which is not among them, gives
    // '?'. The C1 controls kept in the table map back to their own bytes.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == CodePoint)
            return static_cast<uint8_t>(0x80 + i);
    return '?';
}

uint8_t Cp1252Upper(uint8_t Byte) { return kCase.Upper[Byte]; }
uint8_t Cp1252Lower(uint8_t Byte) { return kCase.Lower[Byte]; }

std::string Cp1252ToUtf8(std::string_view Text)
{
    std::string out;
    // The input size is a lower bound for the output; bytes from 0x80 up take two or three bytes
    // each.
    out.reserve(Text.size());
    for (char c : Text)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view Utf8)
{
    std::string out;
    out.reserve(Utf8.size());
    size_t i = 0;
    while (i < Utf8.size()) {
        auto b = static_cast<uint8_t>(Utf8[i]);
        char32_t cp;
        size_t len;
        // The lead byte fixes the sequence length and its payload bits. Example: C3 A9 gives (3 <<
        // 6) | 0x29 = 0xE9, which is written as byte 0xE9.
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        } else {
            // A stray continuation byte or an invalid lead byte becomes one '?', and decoding
            // resumes at the next byte.
            out += '?';
            ++i;
            continue;
        }
        if (i + len > Utf8.size()) {
            // A sequence cut short at the end of the text becomes a single '?' and ends the
            // conversion.
            out += '?';
            break;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            auto c = static_cast<uint8_t>(Utf8[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            // On a bad continuation byte only the lead byte is consumed, so the bytes after it are
            // decoded again from there.
            out += '?';
            ++i;
            continue;
        }
        out += static_cast<char>(UnicodeToCp1252(cp));
        i += len;
    }
    return out;
}

} // namespace pendrel
