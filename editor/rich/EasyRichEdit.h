// Rich editor: the editor control over a rich model, its current formats and the format commands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "editor/render/EasyRuler.h"
#include "editor/rich/EasyRichObjects.h"
#include "editor/rich/EasyRichPainter.h"
#include "editor/rich/EasyRichSource.h"
#include "editor/view/EasyEditor.h"

namespace pendrel {

struct TEasyImporterClass;

using TObjectLoadEvent = std::function<void(TObject* Sender, TCustomEasyEditorObject* AObject)>;

class TCustomEasyRichEdit : public TCustomEasyEdit, public IEasyRichFormatOwner {
public:
    explicit TCustomEasyRichEdit(TComponent* AOwner = nullptr);
    ~TCustomEasyRichEdit() override;
    std::string ClassName() const override { return "TCustomEasyRichEdit"; }
    static TEasyEditClasses RichClasses();

    TCustomEasyRichEditSource& RichSource() const;

    // When set the control behaves as a plain editor for clipboard, drag and import.
    bool PlainText = false;
    TObjectLoadEvent OnObjectLoad;
    TObjectLoadEvent OnObjectSave;

    // ---- overrides ----
    void InitFont() override;
    // From another rich editor through RTF in memory (formats kept), else as plain text.
    void AssignText(TCustomEasyEdit& Source, bool SelectionOnly) override;
    bool IsFormattedText() const override { return true; }
    bool CanSelect() const override { return TCustomEasyEdit::CanSelect() || FImporting; }
    bool CanColumnSelect() const override { return false; }
    void DoSelectionChanged() override;
    // Measured rows: each wrap row keeps its laid-out runs.
    void AddWrapRow(int Line, int StartChar, int EndChar) override;
    void BeforeWrapLine(int Line) override;
    // The caret stands on the row's baseline: moved down by the row's ascent minus the caret run's.
    void UpdateCaretPos() override;
    // Nothing while loading; else the block's rows, each at its own height.
    void RepaintBlock(const TRect& Rect, TEasyBlockMode Mode) override;
    void SourceChanged(TObject* Sender, intptr_t Info) override;
    void JumpToUrlAt(TPoint Pos) override;
    bool IsUrlAt(TPoint Point) override;
    // Byte 1 in pasted text is no object: it becomes "?".
    void BeforePaste(TStrings& Strings) override;
    // With srHighlightUrls a blank or Enter formats the address typed before it as a link.
    void KeyPress(char& Key) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void DeleteText(uint8_t Code) override;
    // A finished slider drag changes the current paragraph; margins are the editor's.
    void RulerChanged(TObject* ARuler, TObject* Item) override;
    // Sets a ruler's sliders from the caret line's paragraph (or the default paragraph).
    void UpdateRulerSliders(TEasyRuler& Ruler);
    void RulerSlidersUpdate(TEasyRuler& Ruler) override { UpdateRulerSliders(Ruler); }

    // ---- new virtual operations ----
    void ApplyAttributes(TCustomEasyEditorAttributes& Request) override;
    virtual void DoObjectSave(TCustomEasyEditorObject* Object);
    virtual void DoObjectLoad(TCustomEasyEditorObject* Object);

    // ---- format model ----
    // The current attributes filled from the caret (or the first selected character).
    TEasyEditorAttributes& GetCurrentAttributes();
    // The current paragraph filled from the caret line.
    TEasyParagraph& GetCurrentParagraph();
    TEasyParagraph& DefaultParagraph() { return *FDefaultParagraph; }
    // Fills the current attributes from the format before Position (reset to the font without one).
    void GetAttributesAt(TPoint Position);
    // A new format: entry Index (or Request when Index is no entry) with Request's masked fields.
    std::unique_ptr<TEasyEditorAttributes> MergeAttributes(uint16_t Index, const TCustomEasyEditorAttributes& Request) const;
    // The table index of the merged format, added when new (EasyNoFormat when the table is full).
    uint16_t FindOrAddFont(uint16_t Index, const TCustomEasyEditorAttributes& Request);
    // Formats characters FromChar..ToChar-1 of Line.
    void ApplyAttributesToRange(int Line, int FromChar, int ToChar, const TCustomEasyEditorAttributes& Request);
    // The fields uniform over the selection (all bits without a stream selection).
    TEasyAttributesMask GetAttributesMask();
    // The format a style value draws with: the table entry, or nullptr for the editor's font.
    const TEasyEditorAttributes* FontEntry(uint16_t Value) const { return RichSource().Fonts().Items(Value); }
    TEasyParagraph* GetLineParagraph(int Line) const;
    TEasyParagraph& GetParagraphAt(int Line);
    void SetParagraph(const TCustomEasyParagraph& Paragraph, int Line);
    void ApplyParagraph() override;
    // With a parser attached: the font table made again from the parser's styles, one entry per style.
    void BuildFontsFromParser();
    // Renews the numbers from Line on; see the source file.
    void Renumber(int Line, bool FromFirst);

    // ---- layout ----
    // Lays out characters Start..End-1 of Line (End MaxInt: to the line's end) as one display row.
    void LayoutRow(int Line, int Start, int End, TEasyRichRow& Layout);
    // Measures a row cut by the wrap but not measured yet (see AddWrapRow), at the width it was cut at.
    void MeasurePendingRow(const TEasyWrapRow& Row, TEasyRichRow& Layout);
    // The height such a row will have, found from its formats' metrics alone (kept in Layout.Height).
    int PendingRowHeight(const TEasyWrapRow& Row, TEasyRichRow& Layout);
    // The ascent and descent of a row without text: those of its line end's format, else the editor's line.
    void EmptyRowMetrics(uint16_t EolFormat, int& Ascent, int& Descent);
    // Misspelt words are marked in the rows (live spell on, with a spell test).
    bool SpellMarking() const;
    // Where the run starting at Start ends (exclusive, at most End): same style value, an object alone,
    // words apart when justified or when formatting marks show.
    int FindRunEnd(int Line, int Start, int End) const;
    // The font a style value draws with (the editor's font outside the table).
    const TFont& StyleFont(uint16_t Style) const;
    // The line's paragraph, or the default paragraph.
    const TCustomEasyParagraph& LineParagraphOrDefault(int Line) const;
    // How far a paragraph's first row starts right of LeftIndent: FirstIndent, plus 24 when numbered.
    static int FirstLineOffset(const TCustomEasyParagraph& Paragraph);
    TEasyRichPainter* RichPainter() const;
    // Tab characters are kept (srUseTab): each is a run of its own reaching to the next tab stop.
    bool TabsKept() const;
    // The width of a tab starting X pixels right of the paragraph's left indent: to the next stop of
    // the source's tab stops, counted in the editor font's average character width.
    int TabAdvance(int64_t X) const;
    // Display column (tabs widened) and character index of a line, when the source keeps tabs.
    int CharToColumn(int Line, int Char) const;
    int ColumnToChar(int Line, int Column) const;

    // ---- embedded objects ----
    // Inserts a picture at the caret: a copy of Graphic when given, else one loaded from FileName
    // by its extension (an unknown extension gives an empty picture). Width and Height above 0
    // set the size (clamped to MaxPictureSide), else the picture's own size is taken. Returns the
    // object; raises EInvalidGraphic for an unreadable file outside an import, inserting nothing.
    TEasyGraphicObject* InsertObject(const std::string& FileName, const TGraphic* Graphic, const std::string& Name,
                                     bool Stretch, int Height, int Width);
    TEasyGraphicObject* InsertImageFromFile(const std::string& FileName);
    TEasyGraphicObject* InsertGraphic(const TGraphic& Graphic, const std::string& Name);
    void ObjectChanged(TCustomEasyEditorObject& Object, bool Repaint) override;

    // ---- import and export (the converters: EasyRichEditConvert.cpp in editor/convert) ----
    void ExportLineBreak(TCustomEasyExporter& Exporter, int Line, bool First, bool NoParagraph) override;
    void ExportRun(TCustomEasyExporter& Exporter, const std::string& Text, TCustomEasyEditorObject* Object,
                   uint16_t StyleValue) override;
    void ExportObject(TCustomEasyExporter& Exporter, uint16_t StyleValue) override;
    // Reads Stream through the importer (at the caret with Insert, else replacing the text);
    // a stream the importer does not take, or PlainText, loads as plain text.
    void ImportFromStream(TStream& Stream, bool Insert, const TEasyImporterClass& ImporterClass);
    // Regular files only; the file name is kept after success.
    void ImportFromFile(const std::string& FileName, const TEasyImporterClass& ImporterClass);
    void LoadFromFile(const std::string& FileName);
    void SaveToStream(TStream& Stream, bool SelectionOnly);
    void SaveToFile(const std::string& FileName);
    // Rich text crosses the clipboard and drags as RTF (plain text with PlainText).
    void CopyToClipboard() override;
    void PasteFromClipboard() override;
    bool CopyMoveBlock(bool Move) override;
    // The importers' sink: text with its format, an object, or a paragraph.
    void AddImportedText(const std::string& Text, TCustomEasyEditorAttributes* Attributes,
                         TCustomEasyEditorObject* Object, TCustomEasyParagraph* Paragraph);

    // ---- IEasyRichFormatOwner ----
    TEasyAttributesMask SelectionAttributesMask() override { return GetAttributesMask(); }
    const TFont& EditorFont() const override { return Font(); }
    TColor EditorColor() const override { return Color(); }

protected:
    TCustomEasyRichEdit(TComponent* AOwner, const TEasyEditClasses& Classes);
    // The selected lines (or the caret line) as [First, Last].
    void SelectedLines(int& First, int& Last) const;
    bool FLoading = false;
    bool FImporting = false;
    bool FHyperlinking = false;
    // Table indices of the formats met during the running import, by a key of their fields.
    std::unordered_map<std::string, uint16_t> FImportFormats;
    // The formatted text an import has for the caret line, inserted at once at the next break,
    // object, paragraph or the end.
    std::string FImportText;
    std::vector<uint16_t> FImportTextFormats;
    void FlushImportedText();
    // The table index of an imported format.
    uint16_t ImportFormatIndex(const TCustomEasyEditorAttributes& Attributes);

private:
    void Init();
    void CheckHyperlink(int Line, int End);
    // The bounds of the address-like word holding character X of Line.
    bool UrlWordAt(int Line, int X, int& Start, int& End) const;
    void LinesSplitOrJoined(int Line);
    // Measures a run whose Start and End are set.
    void MeasureRun(int Line, TEasyRichRun& Run) const;
    bool FLineHasTab = false;
    std::unique_ptr<TEasyEditorAttributes> FAttributes;
    std::unique_ptr<TEasyParagraph> FParagraph;
    std::unique_ptr<TEasyParagraph> FDefaultParagraph;
    bool FRenumbering = false;
};

class TEasyRichEdit : public TCustomEasyRichEdit {
public:
    using TCustomEasyRichEdit::TCustomEasyRichEdit;
    std::string ClassName() const override { return "TEasyRichEdit"; }
};

} // namespace pendrel
