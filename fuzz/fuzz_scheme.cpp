// Fuzz target: scheme text and lines; compile (errors caught) and tokenize with the state carried.
// links: pendrel_editor
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/syntax/EasyParser.h"

using namespace pendrel;

// Input: scheme text, a NUL byte, then the lines to tokenize (LF separated).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string_view in(reinterpret_cast<const char*>(Data), Size);
    size_t cut = in.find('\0');
    std::string_view scheme = in.substr(0, cut);
    std::string_view text = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);
    TEasyParser parser;
    try {
        parser.SetRulesText(scheme);
    } catch (const Exception&) {
        // Rules before the failing one stay compiled.
    }
    const int count = parser.GetTokenCount();
    int state = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        int pos = 1;
        while (pos <= static_cast<int>(line.size())) {
            int before = pos;
            int token = parser.GetToken(state, line, pos);
            if (pos <= before || pos > static_cast<int>(line.size()) + 1)
                std::abort();
            if (token < -1 || token >= count)
                std::abort();
        }
        start = end + 1;
    }
    // Search through the matcher with a pattern taken from the lines.
    try {
        TEasyRegExpr re(text.substr(0, std::min<size_t>(text.size(), 64)), false);
        int len = 0, p = 1;
        re.SearchBuf(scheme.substr(0, std::min<size_t>(scheme.size(), 256)), true, len, p);
    } catch (const Exception&) {
    }
    return 0;
}
