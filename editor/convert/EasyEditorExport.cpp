// Export driver of the editor control: lines cut into runs of equal style value and handed to an exporter.
#include "editor/convert/EasyConverters.h"
#include "editor/view/EasyEditor.h"

#include <algorithm>

namespace pendrel {

namespace {
// Any column at or past this value stands for the rest of the line.
constexpr int ToLineEnd = 0x7FFFFFFF;

// Keeps the running exporter for a scope; a nested export restores the outer one.
class TExporterScope {
public:
    // The destructor restores the slot even when the export throws. The scope closes inside
    // ExportToStream's inner block, so FExporter is reset before the exporter itself is freed.
    TExporterScope(TCustomEasyExporter*& Slot, TCustomEasyExporter* Value) : FSlot(Slot), FSaved(Slot) { Slot = Value; }
    ~TExporterScope() { FSlot = FSaved; }
    TExporterScope(const TExporterScope&) = delete;
    TExporterScope& operator=(const TExporterScope&) = delete;

private:
    TCustomEasyExporter*& FSlot;
    TCustomEasyExporter* FSaved;
};
} // namespace

void TCustomEasyEdit::ExportToStream(TStream& Stream, bool SelectionOnly, const TEasyExporterClass& ExporterClass)
{
    TCustomEasyEditSource& source = EditSource();
    // With a parser, every line is parsed first, so the per-character style values read during
    // export are up to date.
    if (source.Parser() && source.LineCount() > 0)
        source.ParseUpTo(source.LineCount() - 1);
    const bool savedFirst = FExportFirst;
    // A true FExportFirst makes the first exported line start its paragraph with NotFirst false.
    // The caller's value is put back at the end.
    FExportFirst = true;
    std::unique_ptr<TCustomEasyExporter> exporter = ExporterClass.Create(Stream, Font());
    exporter->FileName = source.FileName;
    {
        TExporterScope scope(FExporter, exporter.get());
        if (!SelectionOnly) {
            // Progress is reported only for a whole-text export, with the line count as its total.
            exporter->OnProgress = OnFileSave;
            exporter->Count = source.LineCount();
            for (int L = 0; L < source.LineCount(); ++L)
                ExportLine(L, 1, ToLineEnd, false);
        } else {
            ExportSelection();
        }
        exporter->Finish();
    }
    FExportFirst = savedFirst;
}

void TCustomEasyEdit::ExportToFile(const std::string& FileName, const TEasyExporterClass& ExporterClass)
{
    // The exporter sees the new name (page title, picture folder); it stays only when the
    // file was written.
    TCustomEasyEditSource& source = EditSource();
    const std::string saved = source.FileName;
    source.FileName = FileName;
    try {
        // On success the new name stays. Any exception puts the old name back and is rethrown.
        SafeSaveWith(FileName, [&](TStream& Stream) { ExportToStream(Stream, false, ExporterClass); });
    } catch (...) {
        source.FileName = saved;
        throw;
    }
}

void TCustomEasyEdit::ExportSelection()
{
    // Only stream selections are exported; another block mode, or no running exporter, writes
    // nothing.
    if (!FExporter || BlockMode() != TEasyBlockMode::bmStream)
        return;
    const TPoint b = FBlockRect.TopLeft();
    const TPoint e = FBlockRect.BottomRight();
    for (int L = std::max(b.Y, 0); L <= e.Y; ++L) {
        // FBlockRect columns are 0-based and ExportLine takes 1-based columns with an exclusive
        // end. Example: b (2,3) and e (5,3) give From 3 and To 6, which exports 1-based characters
        // 3 to 5.
        const int from = L == b.Y ? b.X + 1 : 1;
        int to = ToLineEnd;
        if (L == e.Y)
            to = e.X >= ToLineEnd ? ToLineEnd : e.X + 1;
        ExportLine(L, from, to, L == e.Y);
    }
}

void TCustomEasyEdit::ExportLine(int Line, int From, int To, bool LastLine)
{
    if (!FExporter)
        return;
    TCustomEasyEditSource& source = EditSource();
    const bool exists = Line >= 0 && Line < source.LineCount();
    const std::string text = exists ? source.GetRawText(Line) : std::string();
    // Display columns to character positions.
    if (source.HasOption(TEasySourceOption::srUseTab)) {
        int offset = 0, tabWidth = 0;
        if (From != ToLineEnd)
            From = source.TabStopList().DisplayToChar(text, From - 1, offset, tabWidth) + 1;
        if (To != ToLineEnd)
            To = source.TabStopList().DisplayToChar(text, To - 1, offset, tabWidth) + 1;
    }
    // From is at least 1 and To never falls below it, so an inverted range becomes empty.
    From = std::max(From, 1);
    To = std::max(To, From);
    // The paragraph start is skipped only for a first line with a bounded end, as with a selection
    // inside one line. NoParagraph is set when the selection ends at column 1 of its last line.
    if (!(To != ToLineEnd && FExportFirst))
        ExportLineBreak(*FExporter, Line, FExportFirst, LastLine && To == 1);
    FExportFirst = false;
    // A line that is missing or empty still gets its paragraph start, but no text.
    if (!exists || text.empty())
        return;

    const int len = static_cast<int>(text.size());
    const int last = std::min(len, To);
    const TEasyStrings& lines = source.Strings();
    auto styleAt = [&](int i) { return lines.GetCharValue(Line, i); };
    auto chars = [&](int first, int beyond) {
        beyond = std::min(beyond, len + 1);
        return first < beyond ? text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(beyond - first))
                              : std::string();
    };
    int run = From;
    // 0xFFFF stands until the first non-object character sets the style, when the range begins at
    // an object mark.
    uint16_t style = 0xFFFF;
    bool object = false;
    if (From <= last && text[static_cast<size_t>(From - 1)] == '\x01')
        object = true;
    else
        style = styleAt(From);
    for (int i = From; i <= last; ++i) {
        const uint16_t n = styleAt(i);
        // Text before an object mark goes out as a run. The object itself is written only inside
        // the range (i < To), with the character's value n.
        if (text[static_cast<size_t>(i - 1)] == '\x01') {
            ExportRun(*FExporter, chars(run, i), nullptr, style);
            if (i < To)
                ExportObject(*FExporter, n);
            object = true;
            run = i + 1;
        } else {
            // The character after an object starts a fresh run with its own style; no comparison
            // is made.
            if (object) {
                style = n;
                object = false;
            }
            // Example: style values 1, 1, 2 in columns 1 to 3 send out columns 1 and 2 with style
            // 1 at i = 3, and a new run starts at 3.
            if (style != n) {
                ExportRun(*FExporter, chars(run, i), nullptr, style);
                style = n;
                run = i;
            }
        }
    }
    // chars caps the end at len + 1, so with ToLineEnd this run takes the rest of the line.
    ExportRun(*FExporter, chars(run, To), nullptr, style);
}

void TCustomEasyEdit::ExportLineBreak(TCustomEasyExporter& Exporter, int Line, bool First, bool NoParagraph)
{
    // NotFirst is false only for the first exported line.
    Exporter.WriteParagraph(nullptr, !First);
}

void TCustomEasyEdit::ExportRun(TCustomEasyExporter& Exporter, const std::string& Text, TCustomEasyEditorObject* Object,
                                uint16_t StyleValue)
{
    if (Text.empty())
        return;
    // Made once and reused for every run.
    if (!FExportAttributes)
        FExportAttributes = std::make_unique<TCustomEasyEditorAttributes>();
    auto& attributes = static_cast<TCustomEasyEditorAttributes&>(*FExportAttributes);
    // Starts from the editor font; color, background and style then come from the painter's token
    // colors for StyleValue.
    attributes.Assign(&Font());
    TColor back = -1, fore = -1;
    TFontStyles style;
    Painter().GetTokenColors(StyleValue, back, style, fore);
    attributes.SetColor(fore);
    // A background equal to the control's own color is written as -1, so exporters mark only
    // backgrounds that differ from it.
    attributes.SetBackColor(back == Color() ? -1 : back);
    attributes.SetStyle(style);
    Exporter.WriteText(Text, &attributes, nullptr);
}

} // namespace pendrel
