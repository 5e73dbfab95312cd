// The ANSI code page, fixed to Windows-1252: bytes to and from Unicode, and byte-wise case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pendrel {

// The Unicode code point of a byte. The five unassigned bytes map to the C1 controls
// of the same number, so that every byte round-trips.
char32_t Cp1252ToUnicode(uint8_t Byte);
// The byte of a code point; unmappable code points give '?'.
uint8_t UnicodeToCp1252(char32_t CodePoint);
// Byte for byte; ß and µ have no single-byte partner and stay as they are.
uint8_t Cp1252Upper(uint8_t Byte);
uint8_t Cp1252Lower(uint8_t Byte);

// Whole texts, to and from UTF-8 (the edge of drawing, keys, clipboard, dialogs, file names shown).
std::string Cp1252ToUtf8(std::string_view Text);
std::string Utf8ToCp1252(std::string_view Utf8);

} // namespace pendrel
