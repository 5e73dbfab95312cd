// Fuzz target for code templates: any bytes load or fail without change; the listed templates read and align as list lines, and insert undoably.
// links: pendrel_editor
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/convert/EasyHint.h"
#include "editor/render/EasyCodeTemplates.h"
#include "editor/view/EasyEditor.h"
#include "platform/EditorHost.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const size_t prefixLength = std::min<size_t>(Data[0] % 8, Size - 1);
    const std::string prefix(reinterpret_cast<const char*>(Data + 1), prefixLength);
    const std::string_view text(reinterpret_cast<const char*>(Data + 1 + prefixLength), Size - 1 - prefixLength);

    TEasyCodeTemplates templates;
    templates.Add()->SetName("keep");
    TMemoryStream stream;
    stream.WriteString(std::string(text));
    stream.Seek(0, TSeekOrigin::soBeginning);
    try {
        templates.LoadFromStream(stream);
    } catch (const std::exception&) {
        // A failed load keeps what was there.
        if (templates.Count() != 1 || templates.Items(0)->Name() != "keep")
            std::abort();
    }
    TStringList items;
    const int exact = templates.GetTemplateList(prefix, items);
    if (exact >= items.Count() || (exact >= 0 && items.Count() != 1))
        std::abort();
    TEasyListBox list;
    for (int i = 0; i < items.Count(); ++i) {
        const auto index = reinterpret_cast<intptr_t>(items.GetObject(i));
        if (index < 0 || index >= templates.Count())
            std::abort();
        list.AddItem(items.Get(i));
    }
    const int total = list.AlignColumns();
    for (int i = 0; i < list.Count(); ++i)
        if (list.Head(i).Width > total && total >= 0)
            std::abort();

    // The first listed template inserted at a caret picked by the first byte; one Undo
    // restores the text.
    if (items.Count() == 0)
        return 0;
    const auto first = reinterpret_cast<intptr_t>(items.GetObject(0));
    THeadlessHost host(640, 480);
    TEasyEdit edit;
    edit.SetHost(&host);
    edit.Lines().SetText("int main()\n{\n  ret x;\n}\n");
    edit.EditSource().UndoList().Clear();
    const int lines = edit.Lines().Count();
    edit.EditSource().SetCaret((Data[0] >> 3) % 12, lines > 0 ? (Data[0] >> 3) % lines : 0);
    const std::string before = edit.Lines().GetText();
    edit.InsertCodeTemplate(*templates.Items(static_cast<int>(first)));
    edit.Undo();
    if (edit.Lines().GetText() != before)
        std::abort();
    edit.SetHost(nullptr);
    return 0;
}
