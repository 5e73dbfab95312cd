// HTML reader: tags, text and pictures of an HTML page into an import sink.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/convert/EasyConverters.h"

namespace pendrel {

class TEasyHtmlParser;

class TEasyHtmlImporter : public TCustomEasyImporterEx {
public:
    explicit TEasyHtmlImporter(const TFont* Font = nullptr);
    ~TEasyHtmlImporter() override;
    std::string ClassName() const override { return "TEasyHtmlImporter"; }

    // Any stream may be HTML.
    static bool CanImport(TStream& Stream) { return true; }
    void Import(TStream& Stream) override;
    void Flush() override;
    void ComputeAttributes(TCustomEasyEditorAttributes& Attributes) override;
    // Acts on one tag token ("<name" or "</name") and reads the tag to its ">".
    virtual void HandleTag(const std::string& Token);

private:
    struct TTagAttribute {
        std::string Name;  // lower case
        std::string Value;
    };
    // Reads the rest of the tag: its attributes, up to and with the ">".
    std::vector<TTagAttribute> ReadAttributes();
    static const std::string* Find(const std::vector<TTagAttribute>& Attributes, const char* Name);
    void SkipHead();
    void AddPicture(const std::string& Src, int Width, int Height);
    void SetSizeLevel(int Level);

    std::unique_ptr<TStringList> FLines;
    std::unique_ptr<TEasyHtmlParser> FParser;
    std::vector<uint8_t> FLists;
    int FSizeLevel = 1;
    TColor FLinkColor = 0xFF0000;
    std::string FLinkTarget;
    bool FPendingParagraph = false;
};

} // namespace pendrel
