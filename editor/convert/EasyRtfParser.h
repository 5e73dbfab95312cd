// RTF tokens: the control-word tables shared by the RTF reader and writer, the tokenizer and twips.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "editor/syntax/EasyParser.h"

namespace pendrel {

// Token kinds of the RTF tokenizer.
namespace rtftok {
constexpr int tkGroupStart = 1, tkGroupEnd = 2, tkText = 3, tkControlWord = 4;
}

// The control words the converters know, by position (the writer and the reader refer to them so).
enum TRtfWord {
    rwAuthor, rwB, rwBlue, rwCell, rwCf, rwColortbl, rwDeff, rwDeflang, rwEndash, rwF, rwFcharset, rwFi, rwField,
    rwFnil, rwFonttbl, rwFprq, rwFs, rwGreen, rwHighlight, rwI, rwLi, rwLine, rwListtext, rwLquote, rwNosupersub,
    rwObject, rwOperator, rwPar, rwPard, rwPict, rwPlain, rwPnf, rwPnlvlblt, rwPnlvlbody, rwPntext, rwPropname,
    rwQc, rwQj, rwQl, rwQr, rwRed, rwRi, rwRow, rwRquote, rwRtf, rwStaticval, rwStrike, rwStylesheet, rwSub,
    rwSuper, rwTab, rwTitle, rwTrowd, rwU, rwUl, rwUlnone, rwV
};
constexpr int RtfWordCount = 57;
extern const std::array<const char*, RtfWordCount> RtfWords;

// The words of a picture group; the goal sizes (twips) come after the classic thirteen.
enum TRtfPictureWord {
    pwDibitmap, pwEmfblip, pwJpegblip, pwMacpict, pwPich, pwPicscaled, pwPicscalex, pwPicscaley, pwPicw,
    pwPmmetafile, pwPngblip, pwWbitmap, pwWmetafile, pwPicwgoal, pwPichgoal
};
constexpr int RtfPictureWordCount = 15;
extern const std::array<const char*, RtfPictureWordCount> RtfPictureWords;

// The index of Name in the control-word (picture-word) table, or -1.
int RtfWordIndex(std::string_view Name);
int RtfPictureWordIndex(std::string_view Name);

// Splits a control-word token ("\fs24"): the leading "\" goes, the trailing run of digits and
// "-" is the parameter, the rest the name. A parameter that is missing or does not convert to a
// 32-bit number gives Default.
void SplitRtfControlWord(std::string_view Token, std::string& Name, int& Param, int Default = -1);

// A text token as text: "\\", "\{", "\}" and "\|" lose their backslash; with AfterControlWord a
// leading blank (the control word's delimiter) is dropped.
std::string UnescapeRtfText(std::string_view Text, bool AfterControlWord);

// Twips at a fixed 96 pixels per inch.
int PixelsToTwips(int Pixels);
int TwipsToPixels(int Twips);

// Cuts RTF into groups, text and control words by fixed rules; tokens never cross a line end
// and the line breaks themselves are dropped. Set Strings before Reset.
class TEasyRtfParser : public TEasySourceParser {
public:
    explicit TEasyRtfParser(TComponent* Owner = nullptr) : TEasySourceParser(Owner) {}
    std::string ClassName() const override { return "TEasyRtfParser"; }
    int GetToken(int& State, std::string_view Line, int& Pos) override;
    int GetTokenCount() override { return 5; }
};

} // namespace pendrel
