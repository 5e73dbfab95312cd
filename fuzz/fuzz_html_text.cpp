// Fuzz target: HTML tokenizing and the entity round trip.
// links: pendrel_editor
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/syntax/EasyHtmlParser.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string_view in(reinterpret_cast<const char*>(Data), Size);
    TEasyHtmlParser parser;
    TStringList lines;
    lines.SetText(in);
    parser.Strings = &lines;
    parser.Reset();
    // The guard bounds the loop to Size + 16 tokens, so a parser that stops advancing is caught as
    // an abort instead of hanging.
    int guard = 0;
    while (!parser.EndOfSource()) {
        int before = parser.Pos;
        int line = parser.LineIndex;
        int token = parser.NextToken();
        // -1 is allowed. Any other token must lie within the parser's token count.
        if (token < -1 || token >= parser.GetTokenCount())
            std::abort();
        // A token ending on the same line must move Pos forward.
        if (token >= 0 && parser.LineIndex == line && parser.Pos <= before)
            std::abort();
        if (++guard > static_cast<int>(Size) + 16)
            std::abort();
    }
    std::string s(in);
    // Encoding and then decoding must give back the exact input.
    if (DecodeHtmlEntities(EncodeHtmlText(s)) != s)
        std::abort();
    DecodeHtmlEntities(s);
    return 0;
}
