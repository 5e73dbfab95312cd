// Fuzz target: RTF import into a recording sink, written again as RTF and imported again; the same
// bytes loaded into a headless rich editor, saved and loaded again.
// links: pendrel_editor
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/convert/EasyRtfExport.h"
#include "editor/convert/EasyRtfImport.h"
#include "editor/rich/EasyRichEdit.h"
#include "platform/EditorHost.h"

using namespace pendrel;

namespace {
// What the sink received, replayed into an exporter.
struct Item {
    std::string Text;
    std::unique_ptr<TCustomEasyEditorAttributes> Attributes;
    std::unique_ptr<TCustomEasyParagraph> Paragraph;
};

std::vector<Item> Read(const std::string& Data, size_t Limit)
{
    std::vector<Item> items;
    TEasyRtfImporter importer;
    size_t bytes = 0;
    importer.AddTextSink = [&](const std::string& Text, TCustomEasyEditorAttributes* A, TCustomEasyEditorObject*,
                               TCustomEasyParagraph* P) {
        bytes += Text.size();
        if (bytes > Limit)
            std::abort();  // output grows beyond the input
        Item it;
        it.Text = Text;
        if (A) {
            it.Attributes = std::make_unique<TCustomEasyEditorAttributes>();
            it.Attributes->Assign(A);
        }
        if (P) {
            it.Paragraph = std::make_unique<TCustomEasyParagraph>();
            it.Paragraph->Assign(P);
        }
        items.push_back(std::move(it));
    };
    TMemoryStream s;
    s.WriteString(Data);
    s.SetPosition(0);
    importer.Import(s);
    return items;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string in(reinterpret_cast<const char*>(Data), Size);
    // Each input byte gives at most a few output bytes ("\r\n" for "\\\n", a tab for "\tab").
    const std::vector<Item> items = Read(in, 4 * Size + 16);
    TMemoryStream out;
    TFont font;
    {
        TEasyRtfExporter exporter(out, font);
        bool first = true;
        for (const Item& it : items) {
            if (it.Text == "\r\n" || (it.Text.empty() && it.Paragraph)) {
                exporter.WriteParagraph(it.Paragraph.get(), !first || it.Text == "\r\n");
                first = false;
            } else {
                exporter.WriteText(it.Text, it.Attributes.get(), nullptr);
            }
        }
        exporter.Finish();
    }
    Read(out.DataString(), 16 * out.DataString().size() + 16);

    // Every character of the rich editor keeps one format slot, after a load and after a reload.
    static THeadlessHost host{640, 480};
    const TEasyImporterClass rtf = TEasyImporterClass::Of<TEasyRtfImporter>("TEasyRtfImporter");
    auto check = [](TCustomEasyRichEdit& E) {
        TCustomEasyRichEditSource& s = E.RichSource();
        for (int y = 0; y < s.LineCount(); ++y)
            if (s.Strings().GetCharData(y).size() != s.Strings().RawView(y).size())
                std::abort();
    };
    TMemoryStream saved;
    {
        TEasyRichEdit edit;
        edit.SetHost(&host);
        TMemoryStream m;
        m.WriteString(in);
        m.SetPosition(0);
        edit.ImportFromStream(m, false, rtf);
        check(edit);
        edit.SaveToStream(saved, false);
        edit.SetHost(nullptr);
    }
    saved.SetPosition(0);
    TEasyRichEdit again;
    again.SetHost(&host);
    again.ImportFromStream(saved, false, rtf);
    check(again);
    again.SetHost(nullptr);
    return 0;
}
