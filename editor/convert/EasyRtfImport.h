// RTF reader: RTF text with fonts, colours, styles, links and paragraph formats into an import sink.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/buffer/EasyStrings.h"
#include "editor/convert/EasyConverters.h"
#include "editor/convert/EasyRtfParser.h"

namespace pendrel {

class TEasyRtfImporter : public TCustomEasyImporterEx {
public:
    explicit TEasyRtfImporter(const TFont* Font = nullptr);
    ~TEasyRtfImporter() override;
    std::string ClassName() const override { return "TEasyRtfImporter"; }

    // True when the stream starts with "{\rtf"; the stream is set back to its start.
    static bool CanImport(TStream& Stream);
    void Import(TStream& Stream) override;
    void Flush() override;
    // Acts on one control word; PreviousKind is the kind of the token before it.
    virtual void HandleControlWord(const std::string& Token, int PreviousKind);

private:
    struct TFontEntry {
        std::string Name;
        uint8_t Charset = 0;
        TFontPitch Pitch = TFontPitch::fpDefault;
    };
    void ReadFontTable();
    void ReadColorTable();
    // Reads to the end of the current group and leaves its "}" to be read again; the text
    // after "\fldinst" gives the hyperlink target.
    void SkipGroup();
    void ReadHyperlink();
    void ReadCharacters(const std::string& Token);
    // Reads a picture group; a device-independent bitmap goes to the sink as an object.
    void ReadPicture();
    void AddUnicode(int Code);
    void Add(const std::string& Text);
    void AddPlainText(std::string Text);
    void UnreadToken() { FParser->Pos = FParser->TokenStart; }
    int& UcCount() { return FUc.back(); }

    // The document's lines in one block (no allocation per line).
    std::unique_ptr<TEasyStrings> FLines;
    std::unique_ptr<TEasyRtfParser> FParser;
    std::map<int, TFontEntry> FFonts;
    std::vector<TColor> FColors;
    std::vector<int> FUc;  // the "\uc" in force per group (capped like the states)
    int FUcOverflow = 0;
    int FUcSkip = 0;       // fallback characters still to drop after "\u"
    bool FSkipText = false;
    bool FListText = false;
    bool FPendingBreak = false;
    bool FPendingParagraph = false;
    bool FParagraphSeen = false;
    std::string FLinkTarget;
};

} // namespace pendrel
