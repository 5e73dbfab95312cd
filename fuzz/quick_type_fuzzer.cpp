// Fuzz target for quick type and auto-correct: fuzzed lists, keys and corrections; one Undo restores the text.
// links: pendrel_application
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "application/UQuickType.h"
#include "editor/view/EasyEditor.h"
#include "platform/EditorHost.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 4)
        return 0;
    const int key = Data[0];
    const char delimiter = static_cast<char>(Data[1]);
    const int caret = Data[2];
    std::string_view rest(reinterpret_cast<const char*>(Data + 3), Size - 3);
    // Quick-type list, then a NUL, then the text, then a NUL, then the correction.
    const size_t a = rest.find('\0');
    const std::string_view listText = rest.substr(0, a);
    rest = a == std::string_view::npos ? std::string_view() : rest.substr(a + 1);
    const size_t b = rest.find('\0');
    const std::string text(rest.substr(0, b));
    const std::string correction(b == std::string_view::npos ? std::string_view() : rest.substr(b + 1));

    THeadlessHost host(640, 480);
    TEasyEdit edit;
    edit.SetHost(&host);
    edit.Lines().SetText(text);
    // An empty text is one empty line, as typing into it leaves it.
    if (edit.Lines().Count() == 0)
        edit.Lines().Add("");
    edit.EditSource().UndoList().Clear();
    const int lines = edit.Lines().Count();
    edit.EditSource().SetCaret(caret % 40, lines > 0 ? caret % lines : 0);
    const std::string before = edit.Lines().GetText();

    TStringList list;
    list.SetText(listText);
    if (InsertQuickTypeText(edit, list, key)) {
        edit.Undo();
        if (edit.Lines().GetText() != before)
            std::abort();
    }

    // A typed delimiter after a word the speller rejects, answered with the fuzzed correction.
    edit.SetSourceOptions(edit.SourceOptions() + TEasySourceOptions{TEasySourceOption::srAutoCorrect});
    edit.EditSource().OnWordSpell = [](TObject*, const std::string&, bool& Correct) { Correct = false; };
    edit.OnWordAutoCorrect = [&](TObject*, const std::string&, std::string& C, bool& Has) {
        C = correction;
        Has = true;
    };
    const std::string beforeTyping = edit.Lines().GetText();
    char ch = delimiter;
    if (static_cast<uint8_t>(ch) < 32 || ch == 127)
        ch = ' ';
    host.KeyPress(ch);
    const std::string typed = edit.Lines().GetText();
    uint16_t up = 0;
    edit.KeyUp(up, {});
    if (edit.Lines().GetText() != typed) {
        edit.Undo();
        if (edit.Lines().GetText() != typed)
            std::abort();
    }
    static_cast<void>(beforeTyping);
    edit.SetHost(nullptr);
    return 0;
}
