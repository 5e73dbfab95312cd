// Fuzz target: RTF tokenizing covers every byte but the line breaks once, in order.
// links: pendrel_editor
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/convert/EasyRtfParser.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string_view in(reinterpret_cast<const char*>(Data), Size);
    TStringList lines;
    // SetText splits the input into lines, so the parser never sees CR or LF; the expected text
    // below drops them too, e.g. "{\b x}\r\n" must tokenize back to "{\b x}".
    lines.SetText(in);
    TEasyRtfParser parser;
    parser.Strings = &lines;
    parser.Reset();
    std::string joined;
    size_t tokens = 0;
    for (int t = parser.NextToken(); t != -1; t = parser.NextToken()) {
        if (t < 1 || t > 4)
            std::abort();
        const std::string s = parser.TokenString();
        if (s.empty())
            std::abort();
        joined += s;
        // Each token is nonempty and consumes input, so more tokens than input bytes means text
        // was produced twice.
        if (++tokens > Size)
            std::abort();
        std::string name;
        int param = 0;
        // The results are discarded; the calls only run the splitter and the unescaper on every
        // token.
        if (t == rtftok::tkControlWord)
            SplitRtfControlWord(s, name, param);
        else if (t == rtftok::tkText)
            UnescapeRtfText(s, true);
    }
    std::string expected;
    for (char c : in)
        if (c != '\r' && c != '\n')
            expected += c;
    if (joined != expected)
        std::abort();
    return 0;
}
