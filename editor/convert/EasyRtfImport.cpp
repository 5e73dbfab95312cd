// RTF reader: RTF text with fonts, colours, styles, links and paragraph formats into an import sink.
#include "editor/convert/EasyRtfImport.h"

#include <algorithm>
#include <cctype>

#include "platform/Cp1252.h"
#include "platform/Graphics.h"
#include "platform/MulDiv.h"
#include "platform/SysUtils.h"

namespace pendrel {

using namespace rtftok;

// The parser reads from the line buffer this object owns. FLines is declared before FParser, so
// the parser is destroyed first and never outlives the lines it points to.
TEasyRtfImporter::TEasyRtfImporter(const TFont* Font)
    : TCustomEasyImporterEx(Font), FLines(std::make_unique<TEasyStrings>()), FParser(std::make_unique<TEasyRtfParser>())
{
    FParser->Strings = FLines.get();
}

TEasyRtfImporter::~TEasyRtfImporter() = default;

bool TEasyRtfImporter::CanImport(TStream& Stream)
{
    // The position is saved and restored whether or not the check succeeds. A stream shorter than
    // five bytes gives false.
    const int64_t start = Stream.Position();
    char head[5] = {};
    const bool ok = Stream.Read(head, 5) == 5 && std::string_view(head, 5) == "{\\rtf";
    Stream.SetPosition(start);
    return ok;
}

void TEasyRtfImporter::Flush()
{
    // A held line break takes precedence over a pending paragraph and is emitted with the current
    // paragraph format.
    if (FPendingBreak) {
        FPendingBreak = false;
        DoAddText("\r\n", nullptr, nullptr, &Paragraph());
    } else if (FPendingParagraph) {
        FPendingParagraph = false;
        // The empty text is added only when paragraph words arrived before any "\par". It then
        // carries that format even though no break was written.
        if (FParagraphSeen)
            DoAddText("", nullptr, nullptr, &Paragraph());
    }
}

void TEasyRtfImporter::Add(const std::string& Text)
{
    // Text inside a "{\listtext" or "{\pntext" group is dropped here. The flag is cleared at that
    // group's closing brace.
    if (!FSkipText)
        AddText(Text);
}

void TEasyRtfImporter::AddPlainText(std::string Text)
{
    if (FUcSkip > 0) {
        const size_t n = std::min(Text.size(), static_cast<size_t>(FUcSkip));
        Text.erase(0, n);
        FUcSkip -= static_cast<int>(n);
    }
    // Up to nine leading digits are read, so stoi stays within int range. For example, "12.\tab"
    // trims to "12.", which gives 2 digits and a start of 12.
    if (FListText) {
        // Our writer puts the number of a numbered paragraph there: it is the start.
        const std::string t = Trim(Text);
        size_t digits = 0;
        while (digits < t.size() && digits < 9 && t[digits] >= '0' && t[digits] <= '9')
            ++digits;
        if (digits > 0)
            Paragraph().SetNumberingStart(std::stoi(t.substr(0, digits)));
    }
    Add(DropControlCharacters(Text));
}

void TEasyRtfImporter::Import(TStream& Stream)
{
    const std::string data = Stream.ReadRest();
    // Empty input returns before any state is reset or any text is added.
    if (data.empty())
        return;
    ComputeAttributes(Attributes());
    ClearStates();
    FLines->SetText(data);
    FParser->Reset();
    const int count = FLines->Count();
    FFonts.clear();
    FColors.clear();
    FUc.assign(1, 1);
    FUcOverflow = 0;
    FUcSkip = 0;
    FSkipText = false;
    FListText = false;
    FPendingBreak = false;
    // The document starts as if a paragraph were pending. FParagraphSeen decides whether the final
    // Flush emits it.
    FPendingParagraph = true;
    FParagraphSeen = false;
    Paragraph().Reset();

    int previous = 0;
    int previousLine = -1;
    int progressLine = -1;
    for (int t = FParser->NextToken(); t != -1; t = FParser->NextToken()) {
        // Progress is reported once per new line index, not once per token.
        if (FParser->LineIndex != progressLine) {
            progressLine = FParser->LineIndex;
            DoProgress(progressLine, count);
        }
        const int line = FParser->LineIndex;
        switch (t) {
        case tkGroupStart:
            PushState(-1);
            if (FUc.size() < static_cast<size_t>(EasyMaxGroupStates))
                FUc.push_back(FUc.back());
            else
                ++FUcOverflow;
            FUcSkip = 0;
            break;
        case tkGroupEnd:
            PopState(-1);
            // Clearing these flags at a group end limits list text and skipped text to the group
            // that started them. FUcSkip is also zeroed, so a fallback never crosses a brace.
            FSkipText = false;
            FListText = false;
            if (FUcOverflow > 0)
                --FUcOverflow;
            else if (FUc.size() > 1)
                FUc.pop_back();
            FUcSkip = 0;
            break;
        case tkText:
            // The flag tells the unescaper whether this text directly follows a control word on
            // the same line. In that case the blank is the word's delimiter.
            AddPlainText(UnescapeRtfText(FParser->TokenString(), previous == tkControlWord && previousLine == line));
            break;
        default: {
            const std::string token = FParser->TokenString();
            HandleControlWord(token, previous);
            // Only a word of letters takes the blank after it as its end; after a symbol
            // such as "\'e9" the blank is text.
            if (token.size() < 2 || !std::isalpha(static_cast<unsigned char>(token[1])))
                t = tkText;
            break;
        }
        }
        previous = t;
        previousLine = line;
    }
    // A break or paragraph still held at the end of input is written here.
    Flush();
    DoProgress(count, count);
}

void TEasyRtfImporter::ReadCharacters(const std::string& First)
{
    // Consecutive escapes make one text; the letters after an escape's two digits are text.
    std::string collected;
    std::string token = First;
    for (;;) {
        // The token starts with the backslash and quote, so the hex digits begin at index 2. A
        // token with fewer than two hex digits yields no character.
        const std::string_view hex = std::string_view(token).substr(2);
        int code = -1;
        size_t used = 0;
        if (hex.size() >= 2 && std::isxdigit(static_cast<unsigned char>(hex[0])) &&
            std::isxdigit(static_cast<unsigned char>(hex[1]))) {
            code = std::stoi(std::string(hex.substr(0, 2)), nullptr, 16);
            used = 2;
        }
        if (FUcSkip > 0 && code >= 0) {
            --FUcSkip;  // the fallback of a "\u" character
        } else if (code >= 0) {
            collected += static_cast<char>(code);
        }
        if (used < hex.size()) {
            // The rest of the token is read again as text.
            FParser->Pos = FParser->TokenStart + 2 + static_cast<int>(used);
            break;
        }
        std::string next;
        // Only an immediately following "\'" token continues the run. Anything else is left for
        // the main loop.
        if (FParser->PeekToken(next) != tkControlWord || next.size() < 2 || next[0] != '\\' || next[1] != '\'')
            break;
        FParser->NextToken();
        token = FParser->TokenString();
    }
    if (!collected.empty())
        Add(DropControlCharacters(collected));
}

void TEasyRtfImporter::AddUnicode(int Code)
{
    // The cast to uint16_t maps negative values into 0..65535, so -4064 becomes 61472. The
    // character is stored as a single Cp1252 byte.
    const char32_t cp = static_cast<char32_t>(static_cast<uint16_t>(Code));
    Add(DropControlCharacters(std::string(1, static_cast<char>(UnicodeToCp1252(cp)))));
    FUcSkip = UcCount();
}

void TEasyRtfImporter::SkipGroup()
{
    // Depth counts nested groups. A "}" at depth 0 closes the caller's group and is unread, so
    // Import still pops that group's state.
    int depth = 0;
    bool inInstruction = false;
    std::string instruction;
    int previous = tkControlWord;
    int previousLine = FParser->LineIndex;
    for (int t = FParser->NextToken(); t != -1; t = FParser->NextToken()) {
        if (t == tkGroupStart) {
            ++depth;
        } else if (t == tkGroupEnd) {
            if (depth == 0) {
                UnreadToken();
                break;
            }
            --depth;
        } else if (t == tkControlWord) {
            // All text after "\fldinst" is collected, at any nesting depth, as the field
            // instruction.
            if (FParser->TokenString() == "\\fldinst")
                inInstruction = true;
        } else if (inInstruction) {
            instruction += UnescapeRtfText(FParser->TokenString(),
                                           previous == tkControlWord && previousLine == FParser->LineIndex);
        }
        previous = t;
        previousLine = FParser->LineIndex;
    }
    if (inInstruction) {
        std::string s = Trim(instruction);
        // For example, `HYPERLINK "abc"` gives "abc". A leading and trailing quote are removed
        // only when they match. Other instructions leave FLinkTarget unchanged.
        if (s.compare(0, 9, "HYPERLINK") == 0) {
            s = Trim(s.substr(9));
            if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
                s = s.substr(1, s.size() - 2);
            FLinkTarget = s;
        }
    }
}

void TEasyRtfImporter::ReadHyperlink()
{
    // The parser position is saved and restored, so the field's groups are read again by the main
    // loop. There its result text is imported normally.
    FLinkTarget.clear();
    FParser->SaveState();
    const int t1 = FParser->NextToken();
    const int t2 = t1 == tkGroupStart ? FParser->NextToken() : -1;
    // Only a field that opens with "{\*" is searched for a target.
    if (t1 == tkGroupStart && t2 == tkControlWord && FParser->TokenString() == "\\*")
        SkipGroup();
    FParser->RestoreState();
    // A link is set only when a HYPERLINK target was found.
    if (!FLinkTarget.empty())
        SetLink(FLinkTarget);
}

void TEasyRtfImporter::ReadFontTable()
{
    int depth = 0;
    int number = -1;
    // The first entry defaults to charset 1. Each commit resets the charset to 0 for the entries
    // after it.
    int charset = 1;
    TFontPitch pitch = TFontPitch::fpDefault;
    int previous = tkControlWord;
    int previousLine = FParser->LineIndex;
    // An entry's name is all its text up to ";" (or its group's end): a nested group such as
    // {\*\falt ...} may stand between the name and the ";".
    std::string name;
    bool named = false;
    auto commit = [&] {
        TFontEntry entry{Trim(name), static_cast<uint8_t>(charset), pitch};
        // An entry without "\f" takes the number after the highest one already in the map, or 0
        // when the map is empty.
        if (number >= 0)
            FFonts[number] = entry;
        else
            FFonts[FFonts.empty() ? 0 : FFonts.rbegin()->first + 1] = entry;
        charset = 0;
        pitch = TFontPitch::fpDefault;
        name.clear();
        named = false;
    };
    for (int t = FParser->NextToken(); t != -1; t = FParser->NextToken()) {
        if (t == tkGroupStart) {
            ++depth;
        } else if (t == tkGroupEnd) {
            // A depth-1 group that closes with a name but no ";" still commits its entry.
            if (depth == 1 && named)
                commit();
            if (depth == 0) {
                UnreadToken();
                break;
            }
            --depth;
        } else if (t == tkControlWord) {
            std::string word;
            int n = -1;
            SplitRtfControlWord(FParser->TokenString(), word, n);
            if (word == "f")
                number = n;
            else if (word == "fcharset")
                charset = n < 0 ? 0 : n & 0xFF;
            else if (word == "fprq")
                pitch = n == 1 ? TFontPitch::fpFixed : n == 2 ? TFontPitch::fpVariable : TFontPitch::fpDefault;
        } else if (depth < 2) {
            const std::string text = UnescapeRtfText(FParser->TokenString(),
                                                     previous == tkControlWord && previousLine == FParser->LineIndex);
            size_t from = 0;
            for (size_t semi = text.find(';'); semi != std::string::npos; semi = text.find(';', from)) {
                name.append(text, from, semi - from);
                commit();
                from = semi + 1;
            }
            // A trailing part after the last ";" is kept only if it is not blank. A later token
            // may complete it.
            if (from < text.size() && !Trim(text.substr(from)).empty()) {
                name.append(text, from, std::string::npos);
                named = true;
            }
        }
        previous = t;
        previousLine = FParser->LineIndex;
    }
    if (named)
        commit();
}

void TEasyRtfImporter::ReadColorTable()
{
    int depth = 0;
    int rgb[3] = {0, 0, 0};
    for (int t = FParser->NextToken(); t != -1; t = FParser->NextToken()) {
        if (t == tkGroupStart) {
            ++depth;
        } else if (t == tkGroupEnd) {
            if (depth == 0) {
                UnreadToken();
                break;
            }
            --depth;
        } else if (t == tkControlWord) {
            std::string name;
            int n = -1;
            SplitRtfControlWord(FParser->TokenString(), name, n);
            // Components are clamped, so a missing number (-1) becomes 0 and values over 255
            // become 255.
            n = std::clamp(n, 0, 255);
            if (name == "red")
                rgb[0] = n;
            else if (name == "green")
                rgb[1] = n;
            else if (name == "blue")
                rgb[2] = n;
        } else {
            // Each ";" ends an entry; a leading one is the automatic colour (0).
            for (char c : FParser->TokenString())
                if (c == ';') {
                    // Red goes in the low byte. For example, "\red255\green128\blue0;" gives
                    // 0x0080FF. FColors is not cleared here; Import does that.
                    FColors.push_back(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
                    rgb[0] = rgb[1] = rgb[2] = 0;
                }
        }
    }
}

namespace {
uint32_t ReadLE32(const std::string& B, size_t At)
{
    // The caller must ensure that bytes At..At+3 exist. The bytes are read as little-endian.
    return static_cast<uint32_t>(static_cast<uint8_t>(B[At])) | (static_cast<uint32_t>(static_cast<uint8_t>(B[At + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(B[At + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(B[At + 3])) << 24);
}

void PutLE32(std::string& B, uint32_t V)
{
    // Appends the four bytes of V, low byte first.
    for (int i = 0; i < 4; ++i)
        B += static_cast<char>((V >> (8 * i)) & 0xFF);
}

} // namespace

void TEasyRtfImporter::ReadPicture()
{
    int width = -1, height = -1, scaleX = 100, scaleY = 100, goalW = -1, goalH = -1;
    int kind = pwWbitmap;
    // The "\wmetafile" number, when given, replaces this mapping mode. Mode 1 marks sizes already
    // in pixels.
    int mapMode = 8;
    std::string data;  // decoded bytes
    int high = -1;     // a first hexadecimal digit waiting for its partner
    bool tooLarge = false;
    int depth = 0;
    for (int t = FParser->NextToken(); t != -1; t = FParser->NextToken()) {
        if (t == tkGroupStart) {
            ++depth;
        } else if (t == tkGroupEnd) {
            if (depth == 0) {
                UnreadToken();
                break;
            }
            --depth;
        } else if (t == tkControlWord) {
            const std::string token = FParser->TokenString();
            if (token == "\\*") {
                // Nested "{\*...}" groups inside the picture are skipped whole. Their closing
                // brace is then read by this loop.
                SkipGroup();
                continue;
            }
            std::string name;
            int n = -1;
            SplitRtfControlWord(token, name, n);
            switch (RtfPictureWordIndex(name)) {
            case pwDibitmap: case pwEmfblip: case pwJpegblip: case pwMacpict: case pwPmmetafile: case pwPngblip:
            case pwWbitmap: case pwWmetafile:
                kind = RtfPictureWordIndex(name);
                if (kind == pwWmetafile && n >= 0)
                    mapMode = n;
                break;
            case pwPicw: width = n; break;
            case pwPich: height = n; break;
            case pwPicscalex: scaleX = n; break;
            case pwPicscaley: scaleY = n; break;
            case pwPicwgoal: goalW = n; break;
            case pwPichgoal: goalH = n; break;
            default: break;
            }
        } else if (!tooLarge) {
            // Hex digits pair up across token boundaries through "high". Characters that are not
            // hex digits, such as blanks, are ignored.
            for (char c : FParser->TokenString()) {
                const int v = HexDigitValue(c);
                if (v < 0)
                    continue;
                if (high < 0) {
                    high = v;
                } else {
                    data += static_cast<char>(high * 16 + v);
                    high = -1;
                }
            }
            // Once the limit is passed the bytes are discarded, but the rest of the group is still
            // consumed, so parsing stays in step.
            if (static_cast<int64_t>(data.size()) > MaxPictureBytes) {
                tooLarge = true;
                data.clear();
            }
        }
    }
    if (tooLarge || data.empty())
        return;
    std::unique_ptr<TGraphic> graphic;
    if (kind == pwEmfblip || kind == pwWmetafile) {
        // Metafiles: sizes in hundredths of a millimetre (a Windows metafile in mapping mode 1: pixels).
        if (kind == pwEmfblip || mapMode != 1) {
            // Hundredths of a millimetre are converted at 96 per inch, so 5080 becomes 192 pixels.
            if (width > 0)
                width = MulDiv(width, 96, 2540);
            if (height > 0)
                height = MulDiv(height, 96, 2540);
        }
        std::string file;
        // The header is added only to a Windows metafile with a positive size whose data does not
        // already start with the header key.
        if (kind == pwWmetafile && width > 0 && height > 0 && !(data.size() >= 4 && ReadLE32(data, 0) == 0x9AC6CDD7u)) {
            // The placeable header the data lacks, with the picture's size at 96 units per inch
            // (without a size the metafile's own window gives it).
            const auto side = [](int V) { return static_cast<uint16_t>(std::clamp(V, 0, 0x7FFF)); };
            // The ten words are: key, handle 0, bounds 0, 0, width, height, 96 units per inch, and
            // two reserved zeros. The side lambda clamps each side to 0..0x7FFF.
            const uint16_t words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, side(width), side(height), 96, 0, 0};
            uint16_t sum = 0;
            for (uint16_t w : words) {
                file += static_cast<char>(w & 0xFF);
                file += static_cast<char>(w >> 8);
                // The checksum is the XOR of the ten words and follows them as the eleventh word.
                sum ^= w;
            }
            file += static_cast<char>(sum & 0xFF);
            file += static_cast<char>(sum >> 8);
        }
        file += data;
        auto metafile = std::make_unique<TMetafile>();
        try {
            metafile->LoadFromBytes(file);
        } catch (const std::exception&) {
            return;  // a picture that does not read is dropped, never the text
        }
        graphic = std::move(metafile);
    } else if (kind == pwDibitmap) {
        // A wbitmap is no DIB; compressed formats have no graphic class here.
        if (data.size() < 40)
            return;
        // The file header the DIB lacks; the pixels start after the info header and the palette.
        const uint32_t infoSize = ReadLE32(data, 0);
        if (infoSize < 40 || infoSize > data.size())
            return;
        // The bit count sits at byte 14 and the colours-used count at byte 32 of the info header.
        const uint32_t bitCount = static_cast<uint8_t>(data[14]) | (static_cast<uint8_t>(data[15]) << 8);
        uint32_t colours = ReadLE32(data, 32);
        // A zero count with 8 bits or fewer means a full palette, 1 << bitCount entries.
        if (colours == 0 && bitCount <= 8)
            colours = 1u << bitCount;
        if (colours > 256)
            return;
        // For a 40-byte header with 8 bits and a full palette, the offset is 14 + 40 + 1024 =
        // 1078. It must not pass the file's end, which is data plus 14.
        const uint64_t offset = 14ull + infoSize + 4ull * colours;
        if (offset > data.size() + 14)
            return;
        // The 14-byte header is "BM", the total size, a reserved zero, and the pixel offset.
        std::string file = "BM";
        PutLE32(file, static_cast<uint32_t>(data.size() + 14));
        PutLE32(file, 0);
        PutLE32(file, static_cast<uint32_t>(offset));
        file += data;
        auto bitmap = std::make_unique<TBitmap>();
        try {
            TMemoryStream s;
            s.WriteString(file);
            s.SetPosition(0);
            bitmap->LoadFromStream(s);
        } catch (const std::exception&) {
            return;  // a picture that does not decode is dropped, never the text
        }
        graphic = std::move(bitmap);
    } else {
        // Every other kind, including wbitmap, JPEG, PNG and Mac pictures, is dropped without
        // output.
        return;
    }
    const TGraphic& bitmap = *graphic;
    if (bitmap.Empty())
        return;
    // The goal sizes (twips) win over the picture's own; both times the scales.
    if (goalW > 0)
        width = TwipsToPixels(goalW);
    if (goalH > 0)
        height = TwipsToPixels(goalH);
    if (width <= 0)
        width = bitmap.Width();
    if (height <= 0)
        height = bitmap.Height();
    // A missing or non-positive scale counts as 100 percent.
    if (scaleX <= 0)
        scaleX = 100;
    if (scaleY <= 0)
        scaleY = 100;
    // For example, a width of 200 at scaleX 50 gives 100. The result is kept within
    // 1..MaxPictureSide.
    const int w = std::clamp(MulDiv(width, scaleX, 100), 1, MaxPictureSide);
    const int h = std::clamp(MulDiv(height, scaleY, 100), 1, MaxPictureSide);
    TCustomEasyEditorObject object;
    object.SetGraphic(graphic.get());
    object.SetWidth(w);
    object.SetHeight(h);
    // Stretch is set only when scaling or a given size makes the object differ from the graphic's
    // own size.
    object.SetStretch(!(scaleX == 100 && scaleY == 100 && w == bitmap.Width() && h == bitmap.Height()));
    // A held paragraph break is written before the picture, so the picture starts the new
    // paragraph.
    Flush();
    DoAddText("", nullptr, &object, nullptr);
}

void TEasyRtfImporter::HandleControlWord(const std::string& Token, int PreviousKind)
{
    if (Token == "\\*") {
        SkipGroup();
        return;
    }
    if (Token.size() >= 2 && Token[1] == '\'') {
        ReadCharacters(Token);
        return;
    }
    FUcSkip = 0;
    std::string name;
    int n = -1;
    SplitRtfControlWord(Token, name, n);
    if (name.empty()) {
        // A backslash before a line end is a paragraph mark.
        if (Token == "\\")
            name = "par";
        else
            return;
    }
    if (name == "uc") {
        // A missing number gives 1, and the count is capped at 1000. The value applies to the
        // current group only.
        UcCount() = n < 0 ? 1 : std::min(n, 1000);
        return;
    }
    const int word = RtfWordIndex(name);
    // Paragraph words seen before the first "\par" mark the opening paragraph as formatted.
    if (FPendingParagraph) {
        switch (word) {
        case rwFi: case rwLi: case rwRi: case rwPard: case rwListtext: case rwPntext:
        case rwQc: case rwQj: case rwQl: case rwQr:
            FParagraphSeen = true;
            break;
        default:
            break;
        }
    }
    switch (word) {
    // These destinations are skipped as whole groups, so their text never reaches the sink.
    case rwAuthor: case rwOperator: case rwPropname: case rwStaticval: case rwStylesheet: case rwTitle:
        SkipGroup();
        break;
    // "\b0" turns bold off. A bare "\b" (n is -1) turns it on. The same holds for the style words
    // below.
    case rwB: SetStyle(TFontStyle::fsBold, n != 0); break;
    case rwI: SetStyle(TFontStyle::fsItalic, n != 0); break;
    case rwStrike: SetStyle(TFontStyle::fsStrikeOut, n != 0); break;
    case rwUl: SetStyle(TFontStyle::fsUnderline, n != 0); break;
    case rwUlnone: SetStyle(TFontStyle::fsUnderline, false); break;
    case rwCell: case rwTab: Add("\t"); break;
    case rwCf: {
        // A bare "\cf" selects entry 0. An index outside the table is ignored.
        const int i = n == -1 ? 0 : n;
        if (i >= 0 && i < static_cast<int>(FColors.size()))
            SetColor(FColors[static_cast<size_t>(i)]);
        break;
    }
    case rwColortbl: ReadColorTable(); break;
    case rwEndash: Add("-"); break;
    case rwF: case rwPnf: {
        // An unknown font number leaves the font unchanged.
        auto it = FFonts.find(n);
        if (it != FFonts.end())
            SetFont(it->second.Name, it->second.Charset, it->second.Pitch);
        break;
    }
    case rwFi: Paragraph().SetFirstIndent(TwipsToPixels(n)); break;
    case rwLi: Paragraph().SetLeftIndent(TwipsToPixels(n)); break;
    case rwRi: Paragraph().SetRightIndent(TwipsToPixels(n)); break;
    case rwField: ReadHyperlink(); break;
    case rwFonttbl: ReadFontTable(); break;
    // "\fs" is in half-points, so "\fs24" gives 12. A word with no number gives 72.
    case rwFs: SetSize(n < 0 ? 72 : n / 2); break;
    case rwHighlight: {
        TColor c = -1;
        if (n >= 0 && n < static_cast<int>(FColors.size()))
            c = FColors[static_cast<size_t>(n)];
        // Entry 0 with colour 0, the leading ";" of the table, means no highlight. Out-of-range
        // indexes also give -1.
        if (n == 0 && c == 0)
            c = -1;
        SetBackColor(c);
        break;
    }
    // These words add a line break inside the paragraph, not a paragraph break.
    case rwLine: case rwTrowd: Add("\r\n"); break;
    case rwListtext:
        // The text is skipped only when the word opens its group. The list flag lets AddPlainText
        // read the start number from that text.
        FSkipText = PreviousKind == tkGroupStart;
        FListText = FSkipText;
        SetNumbering(pnNumbers);
        break;
    case rwPntext:
        FSkipText = PreviousKind == tkGroupStart;
        SetNumbering(pnBullets);
        break;
    case rwLquote: case rwRquote: Add("'"); break;
    case rwNosupersub: SetScript(ssNormal, false); break;
    case rwSub: SetScript(ssSubscript, n != 0); break;
    case rwSuper: SetScript(ssSuperscript, n != 0); break;
    case rwPar:
        // A break still held from an earlier "\par" is emitted first, so consecutive "\par" words
        // produce empty paragraphs. The new break waits for the next text or Flush.
        if (FPendingBreak) {
            FPendingBreak = false;
            DoAddText("\r\n", nullptr, nullptr, &Paragraph());
        }
        SetNumbering(pnNone);
        FPendingBreak = true;
        FPendingParagraph = false;
        break;
    case rwPard: Paragraph().Reset(); break;
    case rwPlain: {
        // The font resets to the table's lowest-numbered entry, or to the default font when there
        // is no table.
        if (FFonts.empty())
            SetFont(DefaultFont().Name(), DefaultFont().Charset(), DefaultFont().Pitch());
        else
            SetFont(FFonts.begin()->second.Name, FFonts.begin()->second.Charset, FFonts.begin()->second.Pitch);
        SetSize(12);
        SetColor(0);
        SetBackColor(-1);
        // Styles are recorded as explicitly cleared in the current group state, and the script
        // setting is dropped.
        TEasyGroupState& s = TopState();
        s.StyleSet = true;
        s.StylesOn = {};
        s.StylesOff = {};
        s.ScriptSet = false;
        break;
    }
    case rwPict: ReadPicture(); break;
    case rwQl: SetAlignment(paLeft); break;
    case rwQr: SetAlignment(paRight); break;
    case rwQc: SetAlignment(paCenter); break;
    case rwQj: SetAlignment(paJustify); break;
    case rwU:
        if (n != -1)
            AddUnicode(n);
        break;
    default:
        break;
    }
}

} // namespace pendrel
