// Fuzz target for the editor view: any text under a sequence of resizes, layouts, marks, scrolls, blocks and paints.
// links: pendrel_editor
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/view/EasyEditor.h"
#include "platform/EditorHost.h"
#include "platform/Graphics.h"

using namespace pendrel;

namespace {

// Reads the operation bytes one at a time; 0 past the end.
class TReader {
public:
    TReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    bool More() const { return FPos < FSize; }
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    int Small(int Limit) { return Limit > 0 ? Byte() % Limit : 0; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

void Check(const TCustomEasyEdit& E)
{
    // No block goes with the empty rectangle; the view never scrolls above the text.
    if (E.SelectionMode() == TEasyBlockMode::bmNone && !(E.SelectionRect() == TRect{}))
        std::abort();
    if (E.TopRow() < 0 || E.LeftColumn() < 0)
        std::abort();
}

void Step(TCustomEasyEdit& E, THeadlessHost& Host, TReader& R)
{
    switch (R.Small(16)) {
    case 0: Host.SetClientSize(R.Byte() * 4, R.Byte() * 4); break;
    case 1: E.SetWordWrap(!E.WordWrap()); break;
    case 2: E.SetPageType(static_cast<TEasyPageType>(R.Small(3))); break;
    case 3: {
        const auto o = static_cast<TEasyEditorOption>(R.Small(31));
        TEasyEditorOptions opts = E.Options();
        opts.Contains(o) ? opts.Exclude(o) : opts.Include(o);
        E.SetOptions(opts);
        break;
    }
    case 4: {
        const auto bar = R.Byte() & 1 ? TScrollBarKind::sbVertical : TScrollBarKind::sbHorizontal;
        const auto code = static_cast<TScrollCode>(R.Small(9));
        Host.Scroll(bar, code, R.Byte() * 16);
        break;
    }
    case 5: E.MouseWheel({}, static_cast<int8_t>(R.Byte()) * 10, 0, 0); break;
    case 6: {
        TRect r{R.Small(40), R.Small(40), R.Small(40), R.Small(40)};
        E.SelectBlock(r, static_cast<TEasyBlockMode>(R.Small(3)));
        break;
    }
    case 7: E.ClearSelection(); break;
    case 8: E.SetSelLength(static_cast<int8_t>(R.Byte()) * 3); break;
    case 9: {
        const TRect c = E.ClientRect();
        if (c.IsEmpty())
            break;
        TBitmap bmp(c.Width(), c.Height());
        E.Paint(bmp.Canvas(), c);
        break;
    }
    case 10:
        E.SetCaretPos({R.Small(200), R.Small(60)});
        E.ScrollCaretIntoView();
        break;
    case 11: (R.Byte() & 1) ? E.MarkBlockBegin() : E.MarkBlockEnd(); break;
    case 12: E.LineNumbers()->SetVisible(!E.LineNumbers()->Visible()); break;
    case 13: E.SelectAll(); break;
    case 14: Host.SetFocused(!Host.Focused()); break;
    case 15: {
        TPoint p;
        E.ClientToTextPos({R.Byte() * 4, R.Byte() * 4}, R.Byte() & 1, p);
        E.TextToClient(p, R.Byte() & 1, p);
        E.CenterCaretLine(R.Byte() & 1);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2)
        return 0;
    // Two bytes give the text's length; the rest are operations.
    size_t textSize = static_cast<size_t>(Data[0]) | (static_cast<size_t>(Data[1]) << 8);
    textSize = std::min(textSize, Size - 2);
    const std::string text(reinterpret_cast<const char*>(Data + 2), textSize);
    TReader ops(Data + 2 + textSize, Size - 2 - textSize);

    THeadlessHost host(320, 240);
    TEasyEdit edit;
    edit.SetHost(&host);
    edit.SetScrollBars(TScrollStyle::ssBoth);
    edit.Lines().SetText(text);
    int steps = 0;
    while (ops.More() && steps++ < 200) {
        try {
            Step(edit, host, ops);
        } catch (const EEasyEditError&) {
            // The engine's own errors are allowed; anything else escapes and is found.
        }
        Check(edit);
    }
    edit.SetHost(nullptr);
    return 0;
}
