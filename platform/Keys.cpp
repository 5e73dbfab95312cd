// Keyboard: the US-layout key of a character.
#include "platform/Keys.h"

#include <cstring>

namespace pendrel {

uint16_t VkKeyScan(char Ch)
{
    const auto c = static_cast<unsigned char>(Ch);
    constexpr uint16_t Shift = 0x100;
    // Letters use the capital's code: 'a' gives 0x41, 'A' gives 0x141 with the Shift bit.
    if (c >= 'a' && c <= 'z')
        return static_cast<uint16_t>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint16_t>(c | Shift);
    if (c >= '0' && c <= '9')
        return c;
    switch (c) {
    case ' ': return 0x20;
    case '\b': return 0x08;
    case '\t': return 0x09;
    case '\r': return 0x0D;
    // A line feed is Enter with Ctrl: 0x200 | 0x0D.
    case '\n': return 0x20D;
    case 27: return 0x1B;
    }
    // Punctuation: unshifted and shifted characters of each US key.
    static const struct {
        uint8_t Key;
        char Plain, Shifted;
    } keys[] = {{186, ';', ':'}, {187, '=', '+'}, {188, ',', '<'}, {189, '-', '_'}, {190, '.', '>'},
                {191, '/', '?'}, {192, '`', '~'}, {219, '[', '{'}, {220, '\\', '|'}, {221, ']', '}'},
                {222, '\'', '"'}};
    // A shifted match adds Shift: ':' gives 186 | 0x100 = 0x1BA.
    for (const auto& k : keys) {
        if (c == static_cast<unsigned char>(k.Plain))
            return k.Key;
        if (c == static_cast<unsigned char>(k.Shifted))
            return static_cast<uint16_t>(k.Key | Shift);
    }
    static const char digitsShifted[] = ")!@#$%^&*(";
    // strchr would match the terminating zero when c is 0, hence the guard; a shifted digit gives
    // its digit key with Shift, so '!' gives '1' | 0x100 = 0x131.
    if (const char* p = c ? std::strchr(digitsShifted, c) : nullptr)
        return static_cast<uint16_t>(('0' + (p - digitsShifted)) | Shift);
    return 0xFFFF;
}

} // namespace pendrel
