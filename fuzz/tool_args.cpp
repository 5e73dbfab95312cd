// Fuzz target for user-tool arguments: any argument text and file name; each macro value lies whole inside one argument.
// links: pendrel_application
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "application/panels/UUserTools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    using namespace pendrel;
    // The input: argument text, a NUL, the document's file name.
    const std::string input(reinterpret_cast<const char*>(Data), Size);
    const size_t nul = input.find('\0');
    const std::string text = input.substr(0, nul);
    const std::string name = nul == std::string::npos ? std::string("/w/a b.txt") : "/w/" + input.substr(nul + 1);
    const std::vector<std::string> args = SplitToolArguments(text);
    const TToolMacros macros = ToolMacrosFor(name, "/t/tool");
    size_t total = 0;
    for (const std::string& a : args) {
        total += a.size();
        const std::string expanded = ReplaceToolMacros(a, macros, true);
        // An argument holding "$(FileNameFull)" holds the whole name.
        if (a.find("$(FileNameFull)") != std::string::npos && expanded.find(macros.FileNameFull) == std::string::npos)
            std::abort();
    }
    // Splitting never makes text.
    if (total > text.size())
        std::abort();
    return 0;
}
