// Byte-string routines shared by the settings code: replacing, words by delimiters, key-cycled XOR scrambling.
#include "application/storage/PDRStringUtils.h"

#include <cstddef>
#include <cstdint>

#include "platform/SysUtils.h"

namespace pendrel {

// Scans left to right and resumes after each hit, so matches never overlap: "aaa" with Find "aa"
// and Replacement "b" hits at 0, resumes at 2, finds nothing in "a" and gives "ba".
std::string ReplaceAll(std::string_view S, std::string_view Find, std::string_view Replacement)
{
    if (Find.empty())
        return std::string(S);
    std::string r;
    // The result is usually about as long as S; this is only a starting capacity, and appends
    // still grow past it.
    r.reserve(S.size());
    size_t from = 0;
    for (;;) {
        const size_t hit = S.find(Find, from);
        if (hit == std::string_view::npos)
            break;
        r.append(S.substr(from, hit - from));
        r.append(Replacement);
        from = hit + Find.size();
    }
    r.append(S.substr(from));
    return r;
}

namespace {

// The 0-based index where word N (1-based) starts, or npos.
size_t WordIndex(int N, std::string_view S, const TCharSet& Delimiters)
{
    // Word numbers are 1-based, so zero or a negative N can never match.
    if (N < 1)
        return std::string_view::npos;
    int count = 0;
    size_t i = 0;
    // Each pass skips a run of delimiters, counts the word starting there, then skips that word.
    // With S ",ab,,cd", delimiter ',' and N 2: skip to 1, word 1, skip to 3, skip ",," to 5, word
    // 2, return 5.
    while (i < S.size()) {
        while (i < S.size() && Delimiters.Contains(S[i]))
            ++i;
        // Delimiters that run to the end of S start no word.
        if (i >= S.size())
            break;
        if (++count == N)
            return i;
        while (i < S.size() && !Delimiters.Contains(S[i]))
            ++i;
    }
    return std::string_view::npos;
}

} // namespace

int CountWords(std::string_view S, const TCharSet& Delimiters)
{
    int count = 0;
    bool inWord = false;
    // A word is counted on its first byte, the first non-delimiter after the start or after a
    // delimiter, so leading, trailing and repeated delimiters add nothing.
    for (char c : S) {
        const bool delim = Delimiters.Contains(c);
        if (!delim && !inWord)
            ++count;
        inWord = !delim;
    }
    return count;
}

int WordStart(int N, std::string_view S, const TCharSet& Delimiters)
{
    const size_t i = WordIndex(N, S, Delimiters);
    // Turns the 0-based index into a 1-based position, keeping 0 for "no such word": index 5
    // becomes 6.
    return i == std::string_view::npos ? 0 : static_cast<int>(i) + 1;
}

std::string GetWord(int N, std::string_view S, const TCharSet& Delimiters)
{
    const size_t i = WordIndex(N, S, Delimiters);
    if (i == std::string_view::npos)
        return {};
    size_t end = i;
    // The word runs up to the next delimiter or the end of S.
    while (end < S.size() && !Delimiters.Contains(S[end]))
        ++end;
    return std::string(S.substr(i, end - i));
}

std::string XorEncode(std::string_view Key, std::string_view Source)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string r;
    r.reserve(Source.size() * 2);
    // Key is cycled by byte index: with a 3-byte Key, Source byte 4 is XORed with Key[1].
    for (size_t i = 0; i < Source.size(); ++i) {
        uint8_t b = static_cast<uint8_t>(Source[i]);
        if (!Key.empty())
            b ^= static_cast<uint8_t>(Key[i % Key.size()]);
        // The high nibble comes first, so byte 0x41 with an empty Key writes "41".
        r.push_back(Digits[b >> 4]);
        r.push_back(Digits[b & 0x0F]);
    }
    return r;
}

std::string XorDecode(std::string_view Key, std::string_view Source)
{
    // Integer division drops a trailing odd digit.
    const size_t n = Source.size() / 2;
    std::string r;
    r.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const int hi = HexDigitValue(Source[2 * k]);
        const int lo = HexDigitValue(Source[2 * k + 1]);
        // HexDigitValue gives a negative value for a non-hex digit, and such a pair becomes 32. It
        // is still XORed with the key byte below, so it decodes to a blank only when Key is empty.
        uint8_t b = (hi < 0 || lo < 0) ? uint8_t{32} : static_cast<uint8_t>(hi * 16 + lo);
        if (!Key.empty())
            b ^= static_cast<uint8_t>(Key[k % Key.size()]);
        r.push_back(static_cast<char>(b));
    }
    return r;
}

} // namespace pendrel
