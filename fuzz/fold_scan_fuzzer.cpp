// Fuzz target for the fold scan: fuzzed keyword lists and text; every block body line ends with a level.
// links: pendrel_application
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "application/UFolding.h"
#include "editor/syntax/EasyParser.h"
#include "editor/view/EasyEditor.h"

using namespace pendrel;

namespace {

// Words and braces of two block kinds, comments of another kind.
const char* const Rules =
    "// Language: Fuzz\n"
    "State=snormal\n"
    "Token=tnone\n"
    "Token=tident\n"
    "Token=tresword\n"
    "Token=tresword1\n"
    "Token=tcomment\n"
    "snormal [a-zA-Z]+ snormal tresword\n"
    "snormal [0-9]+ snormal tresword1\n"
    "snormal [{}(),;] snormal tnone\n"
    "snormal //.* snormal tcomment\n";

} // namespace

// Input layout: the first byte holds a flag, then keyword lists run up to the first NUL byte, and
// the text to fold follows it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    // Only the lowest bit counts. It decides which of the two UpdateEditorCollapsing calls below
    // gets the collapsing argument.
    const bool collapse = Data[0] & 1;
    std::string_view in(reinterpret_cast<const char*>(Data + 1), Size - 1);
    const size_t cut = in.find('\0');
    // With no NUL byte, everything after the flag byte is keyword lists and the text stays empty.
    std::string_view keys = cut == std::string_view::npos ? in : in.substr(0, cut);
    std::string_view text = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);

    std::string rules = Rules;
    // The LF-separated lines of the key part fill these three rules in this order. Missing lines
    // give empty lists, so "a\nb" leaves CollapseEnd= with nothing after it.
    const char* names[] = {"CollapseStartAtPriorLine=", "CollapseStartAtCurrentLine=", "CollapseEnd="};
    for (const char* name : names) {
        const size_t nl = keys.find('\n');
        std::string_view list = keys.substr(0, nl);
        std::string clean;
        // CR bytes are dropped so a CRLF-ended list does not put a CR into the rules text.
        for (char c : list)
            if (c != '\r')
                clean += c;
        rules += std::string(name) + clean + "\n";
        keys = nl == std::string_view::npos ? std::string_view() : keys.substr(nl + 1);
    }

    TEasyEditorParser parser;
    // Rules texts that fail to compile end the run without a finding.
    try {
        parser.SetRulesText(rules);
    } catch (const std::exception&) {
        return 0;
    }
    TEasyEdit edit;
    edit.EditSource().SetParser(&parser);
    edit.SetSourceOptions(edit.SourceOptions() + TEasySourceOptions{TEasySourceOption::srAllowHiddenLines});
    edit.Lines().SetText(text);
    // The two calls swap their second and third arguments, so one run exercises both argument
    // orders. Exactly one of the two passes gets the collapse flag.
    UpdateEditorCollapsing(edit, false, collapse, true);
    UpdateEditorCollapsing(edit, true, !collapse, false);
    TEasyStrings& lines = edit.Lines();
    // The checked rule is that every line flagged lfInBlock carries a nonzero level.
    for (int i = 0; i < lines.Count(); ++i)
        if ((lines.GetFlags(i) & lfInBlock) && lines.GetLevel(i) == 0)
            std::abort();
    edit.EditSource().SetParser(nullptr);
    return 0;
}
