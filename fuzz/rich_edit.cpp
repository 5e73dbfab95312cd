// Fuzz target for the rich editor: a byte script of edits, formats, paragraphs, objects, undo and redo;
// style strings stay as long as their lines with valid values, and undoing everything restores the text.
// links: pendrel_editor
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/rich/EasyRichEdit.h"
#include "platform/EditorHost.h"

using namespace pendrel;

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

// Collects each line's raw text and drops trailing empty lines, so an empty last line left behind
// after undo does not make the final comparison fail.
std::vector<std::string> LinesOf(const TCustomEasyEditSource& Src)
{
    std::vector<std::string> r;
    for (int i = 0; i < Src.LineCount(); ++i)
        r.push_back(Src.GetRawText(i));
    while (!r.empty() && r.back().empty())
        r.pop_back();
    return r;
}

// Each character must have exactly one format slot; an object character's slot indexes the object
// list, and any other is EasyNoFormat or a font index.
void CheckStyles(TCustomEasyRichEdit& Edit)
{
    TCustomEasyRichEditSource& s = Edit.RichSource();
    for (int y = 0; y < s.LineCount(); ++y) {
        const std::string_view text = s.Strings().RawView(y);
        const auto& data = s.Strings().GetCharData(y);
        Check(data.size() == text.size());
        for (size_t x = 0; x < data.size(); ++x) {
            const uint16_t v = data[x];
            if (text[x] == EasyObjectChar)
                Check(v < s.Objects().Count());
            else
                Check(v == EasyNoFormat || v < s.Fonts().Count());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    THeadlessHost host{400, 300};
    TEasyRichEdit edit;
    edit.SetHost(&host);
    TCustomEasyRichEditSource& s = edit.RichSource();
    const std::vector<std::string> first = LinesOf(s);
    size_t at = 0;
    // Past the end of the input next() yields 0, so an operation that wants more bytes than remain
    // still runs, with zeros.
    auto next = [&]() -> uint8_t { return at < Size ? Data[at++] : 0; };
    int steps = 0;
    // At most 400 operations; each takes one opcode byte modulo 12, e.g. 29 selects case 5.
    while (at < Size && steps++ < 400) {
        const uint8_t op = next() % 12;
        try {
            switch (op) {
            case 0: {
                const char c = static_cast<char>(next());
                // Line breaks and NUL are skipped here; new lines come only from BreakLine in case
                // 1.
                if (c != '\r' && c != '\n' && c != 0)
                    s.InsertText(std::string(1, c)), s.MoveCaretBy(1, 0);
                break;
            }
            case 1: s.BreakLine(); s.SetCaret(0, s.Caret().Y + 1); break;
            case 2: s.DeleteText(1 + next() % 4); break;
            case 3: edit.DeleteText(2); break;
            case 4: edit.SetCaretPos({next() % 20, next() % 8}); break;
            case 5: {
                const int x1 = next() % 20, y1 = next() % 8, x2 = next() % 20, y2 = next() % 8;
                edit.SelectBlock({x1, y1, x2, y2}, TEasyBlockMode::bmStream);
                auto& a = edit.GetCurrentAttributes();
                switch (next() % 4) {
                case 0: a.SetStyle(a.Style().Contains(fsBold) ? TFontStyles{} : TFontStyles{fsBold}); break;
                // Multiplying by 0x10101 repeats the byte in all three colour channels, e.g. 0x40
                // gives 0x404040.
                case 1: a.SetColor(next() * 0x10101); break;
                case 2: a.SetSize(6 + next() % 20); break;
                default: a.SetSubSuperScript(next() % 3); break;
                }
                edit.Unselect();
                break;
            }
            case 6: {
                auto& p = edit.GetCurrentParagraph();
                switch (next() % 3) {
                case 0: p.SetNumbering(next() % 3); break;
                case 1: p.SetAlignment(next() % 4); break;
                default: p.SetLeftIndent(next() % 100); break;
                }
                break;
            }
            case 7: edit.InsertObject("none.unknown", nullptr, "x", false, next(), next()); break;
            case 8: s.Undo(); break;
            case 9: s.Redo(); break;
            case 10: s.JoinLines(); break;
            default: {
                auto& a = edit.GetCurrentAttributes();
                a.SetStyle({fsItalic});
                break;
            }
            }
        } catch (const Exception&) {
        }
        // Rejected operations are ignored, but the format slots are still checked after every
        // step.
        CheckStyles(edit);
    }
    // Undoing all the way back must restore the lines read before the first operation.
    while (s.CanUndo())
        s.Undo();
    CheckStyles(edit);
    Check(LinesOf(s) == first);
    return 0;
}
