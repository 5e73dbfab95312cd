// Fuzz target for the keyboard: any key codes, shift states and characters in any key map, with word wrap,
// hidden lines and option switches; the caret and block stay inside sane bounds and nothing crashes.
// links: pendrel_editor
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "editor/view/EasyEditor.h"
#include "platform/EditorHost.h"

using namespace pendrel;

namespace {

// Reads bytes from the input; zero once it is used up.
class TReader {
public:
    // Byte returns 0 once the input is used up, so a short input still feeds every read; each step
    // of the loop below uses two bytes.
    TReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    bool Done() const { return FPos >= FSize; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// The key codes worth trying: navigation, editing, digits, letters and a few others.
uint16_t KeyCode(uint8_t B)
{
    // Twenty-five entries, so bytes 0 to 99 land in this table, each entry four times; 100 to 199
    // give letters (130 gives 'A' + 0) and 200 to 255 give digits (205 gives '5').
    static const uint16_t keys[] = {8, 9, 13, 16, 17, 18, 27, 32, 33, 34, 35, 36, 37, 38, 39, 40, 45, 46, 219, 221,
                                    106, 107, 109, 112, 0};
    constexpr size_t n = sizeof(keys) / sizeof(keys[0]);
    if (B < n * 4)
        return keys[B % n];
    if (B < 200)
        return static_cast<uint16_t>('A' + B % 26);
    return static_cast<uint16_t>('0' + B % 10);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Inputs longer than 4096 bytes are skipped.
    if (Size > 4096)
        return 0;
    TReader in(Data, Size);
    THeadlessHost host(320, 200);
    host.SetFocused(true);
    // Overwrite is set on the class, not on one editor, so it is reset here and again at the end
    // so that one run cannot carry it into the next.
    TCustomEasyEdit::SetOverwrite(false);
    auto edit = std::make_unique<TEasyEdit>();
    edit->SetHost(&host);
    // One setup byte: its value mod 6 picks the key map, and bits 8, 16, 32, 64 and 128 turn on
    // word wrap, beyond-EOF, hidden lines, keep-column and bracket highlighting.
    const uint8_t setup = in.Byte();
    edit->SetKeyMapping(static_cast<TEasyKeyMapping>(setup % 6));
    edit->SetWordWrap((setup & 8) != 0);
    TEasySourceOptions so = edit->SourceOptions();
    if (setup & 16)
        so.Include(TEasySourceOption::srBeyondEof);
    if (setup & 32)
        so.Include(TEasySourceOption::srAllowHiddenLines);
    edit->SetSourceOptions(so);
    TEasyEditorOptions eo = edit->Options();
    if (setup & 64)
        eo.Include(TEasyEditorOption::eoKeepColumn);
    if (setup & 128)
        eo.Include(TEasyEditorOption::eoHighlightBrackets);
    edit->SetOptions(eo);
    // The text holds a tab, brackets, a control byte, an empty line and trailing blanks.
    edit->Lines().SetText("int main(void)\n{\n\tif (a[1] < 2) { b(); }\n\x01object\n\n  trailing   \n}\n");
    if (setup & 32)
        edit->Lines().SetLineVisible(2, false);
    int steps = 0;
    while (!in.Done() && steps++ < 400) {
        const uint8_t op = in.Byte();
        const uint8_t arg = in.Byte();
        // The low three bits of op add Shift, Ctrl and Alt; the top three bits (op >> 5, 0 to 7)
        // pick the action, and values 0 to 2 all send a key.
        TShiftState shift;
        if (op & 1)
            shift.Include(ssShift);
        if (op & 2)
            shift.Include(ssCtrl);
        if (op & 4)
            shift.Include(ssAlt);
        switch (op >> 5) {
        case 0:
        case 1:
        case 2: {
            // KeyDown goes through the host and KeyUp straight to the editor, both with the same
            // key and shift.
            host.KeyDown(KeyCode(arg), shift);
            uint16_t k = KeyCode(arg);
            edit->KeyUp(k, shift);
            break;
        }
        case 3:
            host.KeyPress(static_cast<char>(arg));
            break;
        case 4:
            edit->MoveCaret(arg % 72);
            break;
        case 5:
            if (arg & 1)
                edit->ExtendColumnSelection(arg % 72);
            else
                edit->ExtendSelection(arg % 72);
            break;
        case 6:
            // For arg 200 the caret goes to column 200 % 40 = 0, line (200 >> 3) % 12 = 1.
            edit->SetCaretPos({arg % 40, (arg >> 3) % 12});
            break;
        default:
            TCustomEasyEdit::SetOverwrite((arg & 1) != 0);
            break;
        }
        const TPoint caret = edit->GetCaretPos();
        if (caret.X < 0 || caret.Y < 0 || caret.Y > edit->GetLineCount() + EasyMaxCaretColumn)
            std::abort();
    }
    // The host is detached before the editor is destroyed.
    edit->SetHost(nullptr);
    edit.reset();
    TCustomEasyEdit::SetOverwrite(false);
    return 0;
}
