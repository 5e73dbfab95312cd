// HTML writer: an editor's runs and paragraphs as a simple HTML page.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/convert/EasyConverters.h"

namespace pendrel {

class TEasyHtmlExporter : public TCustomEasyExporter {
public:
    TEasyHtmlExporter(TStream& Stream, const TFont& Font);
    ~TEasyHtmlExporter() override;
    std::string ClassName() const override { return "TEasyHtmlExporter"; }

    void WriteParagraph(const TCustomEasyParagraph* Paragraph, bool NotFirst) override;
    void WriteText(const std::string& Text, const TCustomEasyEditorAttributes* Attributes,
                   const TCustomEasyEditorObject* Object) override;
    void Finish() override;

    // Text for the page: the special characters as entities (with LineStart also the blanks
    // before the first other character), bytes 128-255 as numeric Unicode entities.
    static std::string HtmlText(std::string_view Text, bool LineStart);

private:
    // The page head is written before the first output, once FileName is known.
    void EnsureHead();
    void Open(const char* Tag);
    void Close(const char* Tag);
    // "<tag name="value" ...>" with every value quoted and escaped.
    void OpenWith(const char* Tag, const std::vector<std::pair<const char*, std::string>>& Attributes);
    void ListTags(const TCustomEasyParagraph* Paragraph, bool WithParagraph);
    void Out(std::string_view S) { Stream().WriteString(S); }
    // Text of the current line: its leading blanks as non-breaking blanks.
    std::string LineText(std::string_view Text);

    // An object's picture as "img"; its file goes to the document's "<name>_files" folder.
    void WritePicture(const TCustomEasyEditorObject& Object);

    std::unique_ptr<TCustomEasyEditorAttributes> FDocument;
    // Picture file names written by this export, folded to lower case, for numbering clashes.
    std::set<std::string> FPictureNames;
    bool FHeadWritten = false;
    int FParagraphCount = 0;
    uint8_t FListKind = 0;
    bool FLineStart = true;
};

} // namespace pendrel
