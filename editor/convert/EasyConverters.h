// Converter framework: the importer and exporter bases, their classes, and the group-state stack of the readers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/rich/EasyFormats.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

namespace pendrel {

using TEasyProgressEvent = std::function<void(TObject* Sender, int Pos, int Size)>;
// Where an importer puts what it read: text with its format, an object, or a paragraph
// format (for the paragraph the text "\r\n" ends, or alone for the first paragraph).
using TEasyAddTextEvent = std::function<void(const std::string& Text, TCustomEasyEditorAttributes* Attributes,
                                             TCustomEasyEditorObject* Object, TCustomEasyParagraph* Paragraph)>;

class TCustomEasyImporter : public TObject {
public:
    TCustomEasyImporter() = default;
    std::string ClassName() const override { return "TCustomEasyImporter"; }
    // Set by the editor before importing.
    std::string FileName;
    TEasyAddTextEvent AddTextSink;
    TEasyProgressEvent OnProgress;

    virtual void DoAddText(const std::string& Text, TCustomEasyEditorAttributes* Attributes,
                           TCustomEasyEditorObject* Object, TCustomEasyParagraph* Paragraph);
    // Whether Stream holds this importer's format; the base takes nothing.
    static bool CanImport(TStream& Stream) { return false; }
    virtual void Import(TStream& Stream) = 0;

protected:
    void DoProgress(int Pos, int Size)
    {
        if (OnProgress)
            OnProgress(this, Pos, Size);
    }
};

// An importer class: its name, its virtual constructor (the editor's font, or none) and CanImport.
struct TEasyImporterClass {
    std::string Name;
    std::function<std::unique_ptr<TCustomEasyImporter>(const TFont* Font)> Create;
    std::function<bool(TStream& Stream)> CanImport;
    template <class T>
    static TEasyImporterClass Of(std::string AName)
    {
        return {std::move(AName), [](const TFont* Font) { return std::make_unique<T>(Font); },
                [](TStream& Stream) { return T::CanImport(Stream); }};
    }
};

// The format of one group of the input, as the readers collect it.
struct TEasyGroupState {
    int Id = -1;
    TFontStyles StylesOn;
    TFontStyles StylesOff;
    TColor Color = -1;
    int Size = -1;
    TColor BackColor = -1;
    bool BackColorSet = false;
    bool StyleSet = false;
    std::string FontName;
    uint8_t Charset = 0;
    TFontPitch Pitch = TFontPitch::fpDefault;  // taken with FontName
    bool ScriptSet = false;
    uint8_t Script = 0;
    std::string Link;
};

// The paragraph format an importer collects; the numbering kind can be set without the
// indent defaults that choosing a numbering brings.
class TEasyImportParagraph : public TCustomEasyParagraph {
public:
    void SetNumberingKind(uint8_t Value) { FNumbering = Value; }
    // Left, no indents, no numbering, numbering from 1.
    void Reset();
};

// Group nesting deeper than this shares the deepest kept group's state, so hostile input
// costs bounded time per token.
constexpr int EasyMaxGroupStates = 512;

class TCustomEasyImporterEx : public TCustomEasyImporter {
public:
    // Font: the editor's font, or null for "Times New Roman" 10.
    explicit TCustomEasyImporterEx(const TFont* Font);
    ~TCustomEasyImporterEx() override;
    std::string ClassName() const override { return "TCustomEasyImporterEx"; }

    // Passes on what a reader holds back; nothing in the base.
    virtual void Flush() {}
    virtual void ComputeAttributes(TCustomEasyEditorAttributes& Attributes);

    void PushState(int Id);
    // Removes the topmost state with Id, or the top state for -1; nothing when there is none.
    void PopState(int Id);
    TEasyGroupState& TopState();
    void SetColor(TColor Color);
    void SetBackColor(TColor Color);
    void SetFont(const std::string& Name, uint8_t Charset, TFontPitch Pitch = TFontPitch::fpDefault);
    void SetSize(int Size);
    void SetStyle(TFontStyle Style, bool On);
    void SetScript(uint8_t Script, bool On);
    void SetLink(const std::string& Link);
    void SetAlignment(uint8_t Alignment);
    void SetNumbering(uint8_t Numbering);
    // Non-empty text with the current format: Flush, then the sink.
    void AddText(const std::string& Text);

    TCustomEasyEditorAttributes& Attributes() { return *FAttributes; }
    TEasyImportParagraph& Paragraph() { return *FParagraph; }
    const TFont& DefaultFont() const { return FDefaultFont; }
    int StateCount() const { return static_cast<int>(FStates.size()) + FOverflow; }

protected:
    // Empties the stack (and the kept formats).
    void ClearStates();

private:
    // The format in force after a group: the groups below it applied one over the other.
    struct TAccumulated {
        std::string Name;
        uint8_t Charset = 0;
        TFontPitch Pitch = TFontPitch::fpDefault;
        int Size = 0;
        TColor Color = -1;
        TFontStyles Style;
        TColor BackColor = -1;
        uint8_t Script = 0;
        std::string Link;
    };
    void Apply(TAccumulated& A, const TEasyGroupState& S) const;
    void Invalidate(size_t From)
    {
        if (FValid > From)
            FValid = From;
    }

    std::vector<TEasyGroupState> FStates;
    std::vector<TAccumulated> FAccumulated;  // per state, valid below FValid
    size_t FValid = 0;
    int FOverflow = 0;  // groups beyond EasyMaxGroupStates, sharing the top state
    std::unique_ptr<TCustomEasyEditorAttributes> FAttributes;
    std::unique_ptr<TEasyImportParagraph> FParagraph;
    TFont FDefaultFont;
};

class TCustomEasyExporter : public TObject {
public:
    TCustomEasyExporter(TStream& Stream, const TFont& Font) : FStream(Stream), FFont(Font) {}
    std::string ClassName() const override { return "TCustomEasyExporter"; }

    // Starts a paragraph; Paragraph is null for plain text.
    virtual void WriteParagraph(const TCustomEasyParagraph* Paragraph, bool NotFirst) = 0;
    // Text with its format (null: the editor's font), or an object (the text is then ignored).
    virtual void WriteText(const std::string& Text, const TCustomEasyEditorAttributes* Attributes,
                           const TCustomEasyEditorObject* Object) = 0;
    // Writes what is held back.
    virtual void Finish() {}
    void DoProgress(int Pos)
    {
        if (OnProgress)
            OnProgress(this, Pos, Count);
    }

    TStream& Stream() const { return FStream; }
    const TFont& Font() const { return FFont; }
    TEasyProgressEvent OnProgress;
    int Count = 0;
    std::string FileName;

private:
    TStream& FStream;
    const TFont& FFont;
};

// An exporter class: its name and its virtual constructor.
struct TEasyExporterClass {
    std::string Name;
    std::function<std::unique_ptr<TCustomEasyExporter>(TStream& Stream, const TFont& Font)> Create;
    template <class T>
    static TEasyExporterClass Of(std::string AName)
    {
        return {std::move(AName), [](TStream& Stream, const TFont& Font) { return std::make_unique<T>(Stream, Font); }};
    }
};

// Characters an importer passes: bytes below 32 other than tab and the line break become
// nothing (a code 1 would turn into an object mark, a NUL into a broken line).
std::string DropControlCharacters(std::string_view Text);

} // namespace pendrel
