// Rich editor and the converters: export of runs, paragraphs and objects; import into the model.
#include "editor/convert/EasyConverters.h"
#include "editor/convert/EasyRtfExport.h"
#include "editor/convert/EasyRtfImport.h"
#include "editor/rich/EasyRichEdit.h"

#include <climits>
#include <cstring>

#include "editor/view/EasyEditorScopes.h"
#include "platform/Clipboard.h"
#include "platform/FileFacts.h"
#include "platform/UpdateGuard.h"

namespace pendrel {

namespace {

// Restores a flag on leaving a scope.
class TFlag {
public:
    // Saves the flag's current value, then sets it to Value; the destructor puts the saved value
    // back on every exit from the scope, including one by an exception.
    TFlag(bool& Flag, bool Value) : FFlag(Flag), FSaved(Flag) { FFlag = Value; }
    ~TFlag() { FFlag = FSaved; }
    TFlag(const TFlag&) = delete;
    TFlag& operator=(const TFlag&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

// Save, load, clipboard and drag below all go through these two descriptors, so RTF is the format
// these methods choose for themselves.
TEasyExporterClass RtfExporterClass() { return TEasyExporterClass::Of<TEasyRtfExporter>("TEasyRtfExporter"); }
TEasyImporterClass RtfImporterClass() { return TEasyImporterClass::Of<TEasyRtfImporter>("TEasyRtfImporter"); }

} // namespace

// ---- export -----------------------------------------------------------------------------------

void TCustomEasyRichEdit::ExportLineBreak(TCustomEasyExporter& Exporter, int Line, bool First, bool NoParagraph)
{
    // NotFirst is !First, so every line but the first begins with a paragraph mark; with
    // NoParagraph the exporter gets no paragraph and writes no paragraph settings.
    Exporter.WriteParagraph(NoParagraph ? nullptr : GetLineParagraph(Line), !First);
}

// An object run writes only the object and ignores Text; an empty text run writes nothing; other
// text takes the table entry for StyleValue, which may be null, leaving the exporter to use its
// default format.
void TCustomEasyRichEdit::ExportRun(TCustomEasyExporter& Exporter, const std::string& Text,
                                    TCustomEasyEditorObject* Object, uint16_t StyleValue)
{
    if (Object) {
        DoObjectSave(Object);
        Exporter.WriteText(Text, nullptr, Object);
        return;
    }
    if (Text.empty())
        return;
    const TEasyEditorAttributes* entry = FontEntry(StyleValue);
    // The table entry is copied so that it stays unchanged; a background of -1 makes the RTF
    // writer skip its highlight group.
    if (entry && entry->BackColor() == Color()) {
        // A background equal to the editor's colour is no background.
        TCustomEasyEditorAttributes copy;
        copy.Assign(entry);
        copy.SetBackColor(-1);
        Exporter.WriteText(Text, &copy, nullptr);
        return;
    }
    Exporter.WriteText(Text, entry, nullptr);
}

void TCustomEasyRichEdit::ExportObject(TCustomEasyExporter& Exporter, uint16_t StyleValue)
{
    // StyleValue is used as the index into the object list; where no object is found there,
    // nothing is written.
    if (TCustomEasyEditorObject* o = RichSource().Objects().Items(StyleValue))
        ExportRun(Exporter, std::string(), o, StyleValue);
}

void TCustomEasyRichEdit::SaveToStream(TStream& Stream, bool SelectionOnly)
{
    ExportToStream(Stream, SelectionOnly, RtfExporterClass());
}

void TCustomEasyRichEdit::SaveToFile(const std::string& FileName)
{
    ExportToFile(FileName, RtfExporterClass());
}

// ---- import -----------------------------------------------------------------------------------

uint16_t TCustomEasyRichEdit::ImportFormatIndex(const TCustomEasyEditorAttributes& a)
{
    // The whole format is applied: every field, each style as it is. A format met before in this
    // import reuses its table index, found by a key of the fixed fields' bytes, the name and the link.
    static thread_local std::string key;
    // The key buffer is reused between calls, so it must be cleared first; it holds four 8-byte
    // values, then the name, a zero byte and the link.
    key.clear();
    const auto put = [](int64_t V) {
        char b[sizeof V];
        std::memcpy(b, &V, sizeof V);
        key.append(b, sizeof b);
    };
    put(a.Color());
    put(a.BackColor());
    // Charset, pitch, style bits and script share one value at shifts 40, 32, 8 and 0.
    put((static_cast<int64_t>(a.Charset()) << 40) | (int64_t{static_cast<int>(a.Pitch())} << 32) |
        (static_cast<int64_t>(a.Style().Bits()) << 8) | a.SubSuperScript());
    put(a.Size());
    key += a.Name();
    key += '\0';
    key += a.Link();
    // A hit returns the cached index without touching the font table.
    const auto known = FImportFormats.find(key);
    if (known != FImportFormats.end())
        return known->second;
    TCustomEasyEditorAttributes request;
    request.Assign(&a);
    // Every field bit is set so that the whole format applies; style and script bits are then
    // added only for what the request actually has.
    TEasyAttributesMask m =
        amColor | amBackColor | amName | amCharset | amPitch | amSize | amStyle | amSubSuperScript | amObject | amLink;
    for (TFontStyle f : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        if (request.Style().Contains(f))
            m |= StyleMaskBit(f);
    if (request.SubSuperScript() == ssSubscript)
        m |= amSubscript;
    else if (request.SubSuperScript() == ssSuperscript)
        m |= amSuperscript;
    request.SetMask(m);
    // The new or matching table index is cached under the key for the rest of this import.
    const uint16_t index = FindOrAddFont(EasyNoFormat, request);
    FImportFormats.emplace(key, index);
    return index;
}

// Writes the buffered line in one insertion, then gives each inserted character its own format
// index, starting at the character under the caret's old column.
void TCustomEasyRichEdit::FlushImportedText()
{
    if (FImportText.empty())
        return;
    TCustomEasyRichEditSource& s = RichSource();
    const TPoint c = s.Caret();
    s.InsertText(FImportText);
    const int n = static_cast<int>(FImportText.size());
    auto& data = s.Strings().CharData(c.Y);
    const int at = ColumnToChar(c.Y, c.X);
    // The loop also stops at the end of the line's character data; FImportTextFormats always has
    // one entry per byte of FImportText.
    for (int i = 0; i < n && static_cast<size_t>(at + i) < data.size(); ++i)
        data[static_cast<size_t>(at + i)] = FImportTextFormats[static_cast<size_t>(i)];
    // Text that starts at column 0 also sets the line's paragraph format index to its first
    // character's format; front() is safe because the buffer is not empty.
    if (at == 0)
        s.Strings().SetParaIndex2(c.Y, FImportTextFormats.front());
    s.MoveCaretBy(n, 0);
    FImportText.clear();
    FImportTextFormats.clear();
}

void TCustomEasyRichEdit::AddImportedText(const std::string& Text, TCustomEasyEditorAttributes* Attributes,
                                          TCustomEasyEditorObject* Object, TCustomEasyParagraph* Paragraph)
{
    TCustomEasyRichEditSource& s = RichSource();
    // Only formatted plain text is buffered; anything else first flushes the buffer, so pieces
    // still go in the order they arrived.
    if (Attributes && !Object && !Paragraph && !Text.empty() && Text != "\r\n") {
        // Formatted text waits for the rest of its line: one insertion per line.
        const std::string clean = DropControlCharacters(Text);
        // A piece made only of control characters adds nothing.
        if (clean.empty())
            return;
        const uint16_t index = ImportFormatIndex(*Attributes);
        FImportText += clean;
        FImportTextFormats.insert(FImportTextFormats.end(), clean.size(), index);
        return;
    }
    FlushImportedText();
    if (Object) {
        DoObjectLoad(Object);
        const bool named = !Object->Name().empty() || !Object->FileName().empty();
        // An object with a graphic is inserted from that graphic with no file name; otherwise the
        // file name is passed only if the object has a name or a file name.
        InsertObject(Object->Graphic() ? std::string() : (named ? Object->FileName() : std::string()), Object->Graphic(),
                     Object->Name(), Object->Stretch(), Object->Height(), Object->Width());
    } else if (Text == "\r\n") {
        // The line index is taken before BreakLine so that the finished line, not the new one, is
        // compacted.
        const int finished = s.Caret().Y;
        s.BreakLine();
        // A finished line keeps its formats in the line store's smallest form: one value for the
        // line, or a byte a character.
        s.Strings().CompactCharData(finished);
        s.SetCaret(0, s.Caret().Y + 1);
    } else if (!Text.empty()) {
        // This path runs for unformatted text, or for text that arrives together with a paragraph;
        // such text gets a single format for all its characters.
        const std::string clean = DropControlCharacters(Text);
        if (!clean.empty()) {
            const TPoint c = s.Caret();
            s.InsertText(clean);
            const int n = static_cast<int>(clean.size());
            if (Attributes) {
                const uint16_t index = ImportFormatIndex(*Attributes);
                auto& data = s.Strings().CharData(c.Y);
                const int at = ColumnToChar(c.Y, c.X);
                for (int i = at; i < at + n && static_cast<size_t>(i) < data.size(); ++i)
                    data[static_cast<size_t>(i)] = index;
                if (at == 0)
                    s.Strings().SetParaIndex2(c.Y, index);
            }
            s.MoveCaretBy(n, 0);
        }
    }
    // The paragraph applies to the caret's line after the text has gone in; an empty source first
    // gets one empty line to hold it.
    if (Paragraph) {
        if (s.LineCount() == 0)
            s.Strings().Add("");
        SetParagraph(*Paragraph, s.Caret().Y);
        // Numbered paragraphs renumber from the caret's line.
        if (Paragraph->Numbering() == pnNumbers)
            Renumber(s.Caret().Y, true);
    }
}

void TCustomEasyRichEdit::ImportFromStream(TStream& Stream, bool Insert, const TEasyImporterClass& ImporterClass)
{
    TCustomEasyRichEditSource& s = RichSource();
    // CanImport may read from the stream, so the position is put back before any loading.
    const int64_t start = Stream.Position();
    bool accepted = false;
    if (!PlainText) {
        accepted = ImporterClass.CanImport(Stream);
        Stream.SetPosition(start);
    }
    // With plain text, or a stream the importer rejects, a full load replaces the source from the
    // stream, while an insert adds the rest of the stream as plain text.
    if (!accepted) {
        if (!Insert) {
            Unselect();
            s.LoadFromStream(Stream);
        } else {
            TSourceUpdateScope update(s, opInsert);
            s.InsertText(Stream.ReadRest());
        }
        return;
    }
    TFlag importing(FImporting, true);
    // FLoading stays true if it was already set, and is set for a full load.
    TFlag loading(FLoading, FLoading || !Insert);
    // Indices of one import only: the table may change between imports.
    FImportFormats.clear();
    struct TForget {
        std::unordered_map<std::string, uint16_t>& Map;
        // Clearing the map on exit as well keeps stale indices from one import out of the next,
        // even when Import throws.
        ~TForget() { Map.clear(); }
    } forget{FImportFormats};
    // A full load records no undo: the history is cleared afterwards anyway.
    struct TUndoOff {
        TCustomEasyRichEditSource& S;
        bool Was;
        // Undo is switched off only for a full load while it is on; otherwise Was is cleared so
        // that the destructor leaves the options alone.
        explicit TUndoOff(TCustomEasyRichEditSource& AS, bool Off) : S(AS), Was(AS.HasOption(TEasySourceOption::srAllowUndo))
        {
            if (Off && Was) {
                TEasySourceOptions o = S.Options();
                o.Exclude(TEasySourceOption::srAllowUndo);
                S.SetOptions(o);
            } else {
                Was = false;
            }
        }
        ~TUndoOff()
        {
            if (Was) {
                TEasySourceOptions o = S.Options();
                o.Include(TEasySourceOption::srAllowUndo);
                S.SetOptions(o);
            }
        }
    } undoOff(s, !Insert);
    {
        // One update scope covers the clearing and the whole import.
        TSourceUpdateScope update(s, opInsert);
        if (!Insert) {
            Unselect();
            s.ClearText();
            s.SetCaret(0, 0);
        }
        std::unique_ptr<TCustomEasyImporter> importer = ImporterClass.Create(&Font());
        importer->FileName = s.FileName;
        // Every piece the importer produces goes through AddImportedText.
        importer->AddTextSink = [this](const std::string& Text, TCustomEasyEditorAttributes* A,
                                       TCustomEasyEditorObject* O, TCustomEasyParagraph* P) {
            AddImportedText(Text, A, O, P);
        };
        // Load progress is reported only for full loads.
        if (!Insert)
            importer->OnProgress = OnFileLoad;
        // Text still waiting goes in at the end; after a failure it is dropped with the rest.
        struct TPending {
            TCustomEasyRichEdit& E;
            // After a successful import the flush has already emptied both buffers; after a throw
            // this drops the partial line.
            ~TPending()
            {
                E.FImportText.clear();
                E.FImportTextFormats.clear();
            }
        } pending{*this};
        importer->Import(Stream);
        // The last line need not end with a line break, so its buffered text is flushed and its
        // formats are compacted here.
        FlushImportedText();
        s.Strings().CompactCharData(s.Caret().Y);
    }
    // This runs after the update scope closes but before undo is switched back on.
    if (!Insert) {
        // A full load leaves no undo history and an unmodified text.
        s.UndoList().Clear();
        s.RedoList().Clear();
        s.Modified = false;
    }
}

void TCustomEasyRichEdit::ImportFromFile(const std::string& FileName, const TEasyImporterClass& ImporterClass)
{
    // The editor's file name is set only after the import returns; an exception leaves the old
    // name.
    CheckRegularFile(FileName);
    TFileStream f(FileName, fmOpenRead);
    ImportFromStream(f, false, ImporterClass);
    RichSource().FileName = FileName;
}

void TCustomEasyRichEdit::AssignText(TCustomEasyEdit& Source, bool SelectionOnly)
{
    auto* rich = dynamic_cast<TCustomEasyRichEdit*>(&Source);
    // A source that is not rich, or this editor itself, goes through the plain assignment.
    if (!rich || rich == this) {
        TCustomEasyEdit::AssignText(Source, SelectionOnly);
        return;
    }
    // Formats, paragraphs and pictures travel as RTF in memory.
    TMemoryStream stream;
    // The source's text or selection is written as RTF and read back as a full load, which
    // replaces this editor's text.
    rich->SaveToStream(stream, SelectionOnly);
    stream.SetPosition(0);
    ImportFromStream(stream, false, TEasyImporterClass::Of<TEasyRtfImporter>("TEasyRtfImporter"));
}

void TCustomEasyRichEdit::LoadFromFile(const std::string& FileName)
{
    ImportFromFile(FileName, RtfImporterClass());
}

// ---- clipboard and drag -------------------------------------------------------------

void TCustomEasyRichEdit::CopyToClipboard()
{
    // Plain text, a non-stream block or an empty block falls back to the plain copy.
    if (PlainText || BlockMode() != TEasyBlockMode::bmStream || IsBlockEmpty()) {
        TCustomEasyEdit::CopyToClipboard();
        return;
    }
    TMemoryStream m;
    SaveToStream(m, true);
    // Text, the block marker and the RTF in one write: a reader sees all or none.
    const std::string text = SelText();
    Clipboard().SetTextAndFormats(text, {TClipboardFormat{EditorBlockMimeType, EditorBlockMarker(1)},
                                         TClipboardFormat{RtfMimeType, m.DataString()}});
    SetLastCopiedMode(1);
}

void TCustomEasyRichEdit::PasteFromClipboard()
{
    TCustomEasyRichEditSource& s = RichSource();
    IClipboardService& board = Clipboard();
    if (PlainText || s.IsReadOnly() || !board.HasRtf()) {
        TCustomEasyEdit::PasteFromClipboard();
        return;
    }
    TMemoryStream m;
    m.WriteString(board.GetRtf());
    m.SetPosition(0);
    // Bytes the reader does not take as RTF are pasted as the clipboard's plain text.
    if (!RtfImporterClass().CanImport(m)) {
        TCustomEasyEdit::PasteFromClipboard();
        return;
    }
    m.SetPosition(0);
    SetLastCopiedMode(1);
    // The block's deletion and the insertion are one change and one undo step.
    TSourceEditScope scope(s, opInsert);
    // A non-empty block is deleted and the RTF goes in at the caret; otherwise the selection is
    // only cleared.
    if (BlockMode() != TEasyBlockMode::bmNone && !IsBlockEmpty())
        ClearSelection();
    else
        Unselect();
    ImportFromStream(m, true, RtfImporterClass());
}

bool TCustomEasyRichEdit::CopyMoveBlock(bool Move)
{
    TCustomEasyRichEditSource& s = RichSource();
    if (PlainText || BlockMode() != TEasyBlockMode::bmStream || s.IsReadOnly())
        return TCustomEasyEdit::CopyMoveBlock(Move);
    // Clamping may change the block, so its mode is checked again, together with a caret inside
    // the selection, before RTF is used.
    ClampBlockToText();
    const TPoint caret = s.Caret();
    if (BlockMode() != TEasyBlockMode::bmStream || IsInSelection(caret.X, caret.Y))
        return TCustomEasyEdit::CopyMoveBlock(Move);
    TMemoryStream m;
    // The selection is captured as RTF before any deletion.
    SaveToStream(m, true);
    m.SetPosition(0);
    const TRect block = BlockRect();
    TPoint target = caret;
    // The deletion and the insertion are one change and one undo step.
    TSourceEditScope scope(s, opBlock);
    if (Move) {
        // The target moves with the text the deletion takes away before it.
        if (target.Y == block.Bottom && target.X >= block.Right) {
            target.X = block.Left + (target.X - block.Right);
            target.Y = block.Top;
        } else if (target.Y > block.Bottom) {
            target.Y -= block.Bottom - block.Top;
        }
        ClearSelection();
    } else {
        Unselect();
    }
    s.SetCaret(target.X, target.Y);
    ImportFromStream(m, true, RtfImporterClass());
    return true;
}

} // namespace pendrel
