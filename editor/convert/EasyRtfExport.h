// RTF writer: an editor's runs and paragraphs as RTF with font and colour tables.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/convert/EasyConverters.h"

namespace pendrel {

class TEasyRtfExporter : public TCustomEasyExporter {
public:
    TEasyRtfExporter(TStream& Stream, const TFont& Font);
    ~TEasyRtfExporter() override;
    std::string ClassName() const override { return "TEasyRtfExporter"; }

    void WriteParagraph(const TCustomEasyParagraph* Paragraph, bool NotFirst) override;
    void WriteText(const std::string& Text, const TCustomEasyEditorAttributes* Attributes,
                   const TCustomEasyEditorObject* Object) override;
    void Finish() override;

    // The RTF text of Text: tab, braces and backslash escaped, bytes 128-255 as "\'hh".
    static std::string EscapeText(std::string_view Text);

private:
    int FontIndex(const std::string& Name, uint8_t Charset, TFontPitch Pitch);
    int ColorIndex(TColor Color);
    // Appends a control word (with its number) to the current body line.
    void Word(int Index);
    void Word(int Index, int Number);
    void Out(std::string_view S) { FBody.back() += S; }
    // Whether the current body line ends with a control word (so text needs a blank first).
    bool EndsWithWord() const;
    // A picture group on a body line of its own.
    void WritePicture(const TCustomEasyEditorObject& Object);

    std::unique_ptr<TCustomEasyEditorAttributes> FLast;
    std::unique_ptr<TCustomEasyEditorAttributes> FDefault;
    std::vector<std::string> FFonts;
    std::map<std::string, int> FFontLookup;
    std::vector<TColor> FColors;
    std::map<TColor, int> FColorLookup;
    std::vector<std::string> FBody;
    bool FFirstRun = true;
    int FSymbolFont = -1;
    bool FParagraphStarted = false;
    int FParagraphCount = 0;
    uint8_t FPreviousNumbering = 0;
};

} // namespace pendrel
