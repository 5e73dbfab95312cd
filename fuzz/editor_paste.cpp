// Fuzz target for pasting: any clipboard text and marker pasted as stream or column at any caret, then one Undo.
// links: pendrel_editor
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "editor/view/EasyEditor.h"
#include "platform/Clipboard.h"
#include "platform/EditorHost.h"

using namespace pendrel;

namespace {

// Copies each line's raw text, so that the text before the paste and after the Undo can be
// compared line by line.
std::vector<std::string> RawLines(TCustomEasyEditSource& S)
{
    std::vector<std::string> lines;
    for (int i = 0; i < S.LineCount(); ++i)
        lines.push_back(S.GetRawText(i));
    return lines;
}

} // namespace

// Layout: flags, caret column, caret line, then the document up to the first 0xFF byte and the
// clipboard text after it (the first byte of which picks the marker).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Three header bytes are needed before any document text.
    if (Size < 4)
        return 0;
    const uint8_t flags = Data[0];
    const int column = Data[1] % 64;
    const int line = Data[2] % 32;
    const std::string_view rest(reinterpret_cast<const char*>(Data + 3), Size - 3);
    // With no 0xFF byte the whole rest is the document and the clipboard stays empty. For rest
    // "ab", 0xFF, 0x02, "xy" the document is "ab", the marker byte is 2 and the clipboard text is
    // "xy".
    const size_t split = rest.find('\xFF');
    std::string_view document = rest.substr(0, split);
    std::string_view clip = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
    uint8_t markerKind = 0;
    if (!clip.empty()) {
        markerKind = static_cast<uint8_t>(clip[0]);
        clip.remove_prefix(1);
    }

    // The headless clipboard is made the global service; b keeps a reference to fill it, and the
    // old service comes back after the inner block has destroyed the editor.
    auto board = std::make_unique<THeadlessClipboard>();
    THeadlessClipboard& b = *board;
    std::unique_ptr<IClipboardService> previous = SetClipboardService(std::move(board));
    {
        THeadlessHost host(320, 200);
        TEasyEdit edit;
        edit.SetHost(&host);
        TCustomEasyEditSource& source = edit.EditSource();
        TEasySourceOptions options = source.Options();
        // Trailing blanks stay, so that the text before and after Undo compares byte for byte.
        options.Include(TEasySourceOption::srLeaveTrailSpaces);
        if (flags & 1)
            options.Include(TEasySourceOption::srUseTab);
        else
            options.Exclude(TEasySourceOption::srUseTab);
        if (flags & 2)
            options.Include(TEasySourceOption::srBeyondEof);
        if (flags & 4)
            options.Exclude(TEasySourceOption::srBeyondEol);
        source.SetOptions(options);
        if (flags & 8)
            edit.SetWordWrap(true);
        TEasyEditorOptions eo = edit.Options();
        if (flags & 16)
            eo.Include(TEasyEditorOption::eoPersistentBlocks);
        edit.SetOptions(eo);

        TStringList lines;
        lines.SetText(document);
        // An empty document still gets one empty line.
        if (lines.Count() == 0)
            lines.Add("");
        edit.SetLines(lines);
        // Both histories are cleared, so the single Undo after the paste undoes only the paste.
        source.UndoList().Clear();
        source.RedoList().Clear();
        edit.SetCaretPos({column, line});
        // The block runs from column 0 to the caret on the caret line, as a column block when bit
        // 64 is set and as a stream block otherwise.
        if (flags & 32) {
            const TPoint c = edit.GetCaretPos();
            edit.SelectBlock({0, c.Y, c.X, c.Y}, (flags & 64) ? TEasyBlockMode::bmColumn : TEasyBlockMode::bmStream);
        }
        const std::string text(clip);
        // The marker byte mod 4 picks plain text, editor text with mode 1 or 2, or text with a
        // marker string made from the process id and the marker byte.
        switch (markerKind % 4) {
        case 0: b.SetText(text); break;
        case 1: b.SetEditorText(text, 1); break;
        case 2: b.SetEditorText(text, 2); break;
        default:
            b.Text = text;
            b.Marker = std::to_string(::getpid()) + " " + std::to_string(markerKind);
            break;
        }
        const std::vector<std::string> before = RawLines(source);
        edit.PasteFromClipboard();
        // With no selection mode the selection rectangle must be empty.
        if (edit.SelectionMode() == TEasyBlockMode::bmNone && !(edit.SelectionRect() == TRect{}))
            std::abort();
        // Undo runs only when there was text to paste or the paste left an undo entry.
        if (!text.empty() || source.UndoList().Count() > 0) {
            source.Undo();
            if (RawLines(source) != before)
                std::abort();
        }
    }
    SetClipboardService(std::move(previous));
    return 0;
}
