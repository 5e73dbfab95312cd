// Byte-string routines shared by the settings code: replacing, words by delimiters, key-cycled XOR scrambling.
#pragma once

#include <string>
#include <string_view>

#include "editor/base/EasyUtils.h"

namespace pendrel {

// S with every occurrence of Find replaced, left to right; inserted text is not scanned
// again. An empty Find leaves S as it is.
std::string ReplaceAll(std::string_view S, std::string_view Find, std::string_view Replacement);

// A word is a maximal run of bytes outside Delimiters; positions and word numbers are 1-based.
int CountWords(std::string_view S, const TCharSet& Delimiters);
// Position of the first byte of word N, 0 when S has fewer words (or N < 1).
int WordStart(int N, std::string_view S, const TCharSet& Delimiters);
// Word N, empty when there is none.
std::string GetWord(int N, std::string_view S, const TCharSet& Delimiters);

// Each byte of Source XORed with Key (cycled; an empty Key leaves it as it is), written as
// two lower-case hex digits. The result is twice as long as Source.
std::string XorEncode(std::string_view Key, std::string_view Source);
// The reverse of XorEncode: one byte per pair of hex digits (either case); a pair that is
// not hex reads as a blank; a trailing odd digit is ignored.
std::string XorDecode(std::string_view Key, std::string_view Source);

} // namespace pendrel
