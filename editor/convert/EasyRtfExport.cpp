// RTF writer: an editor's runs and paragraphs as RTF with font and colour tables.
#include "editor/convert/EasyRtfExport.h"

#include "editor/convert/EasyRtfParser.h"
#include "editor/syntax/EasyHtmlParser.h"
#include "platform/Graphics.h"
#include "platform/MulDiv.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {
// Pitch as RTF numbers it: 1 fixed, 2 variable.
int RtfPitch(TFontPitch Pitch) { return Pitch == TFontPitch::fpFixed ? 1 : Pitch == TFontPitch::fpVariable ? 2 : 0; }

// A font name inside the table: no ";" (it ends the entry), braces and backslash escaped.
std::string TableName(const std::string& Name)
{
    // For example, "A;B{" becomes "AB\{".
    std::string r;
    for (char c : Name) {
        if (c == ';')
            continue;
        if (c == '\\' || c == '{' || c == '}')
            r += '\\';
        r += c;
    }
    return r;
}
} // namespace

TEasyRtfExporter::TEasyRtfExporter(TStream& Stream, const TFont& Font)
    : TCustomEasyExporter(Stream, Font), FLast(std::make_unique<TCustomEasyEditorAttributes>()),
      FDefault(std::make_unique<TCustomEasyEditorAttributes>())
{
    // The default format is the editor font with no background and no script; FLast starts equal
    // to it, and FBody starts with one empty line.
    FDefault->Assign(&Font);
    FDefault->SetBackColor(-1);
    FDefault->SetSubSuperScript(ssNormal);
    FLast->Assign(FDefault.get());
    FBody.emplace_back();
    // The default colour and font are registered first, so they take the first entries of their
    // tables.
    ColorIndex(Font.Color());
    FontIndex(Font.Name(), Font.Charset(), Font.Pitch());
}

TEasyRtfExporter::~TEasyRtfExporter() = default;

int TEasyRtfExporter::FontIndex(const std::string& Name, uint8_t Charset, TFontPitch Pitch)
{
    // The entry text itself is the lookup key: the same charset, pitch and name always give the
    // same index; the pitch word appears only for fixed or variable pitch.
    std::string entry = "\\" + std::string(RtfWords[rwFcharset]) + std::to_string(Charset) + "\\" + RtfWords[rwFnil];
    if (RtfPitch(Pitch) != 0)
        entry += "\\" + std::string(RtfWords[rwFprq]) + std::to_string(RtfPitch(Pitch));
    entry += " " + TableName(Name);
    auto it = FFontLookup.find(entry);
    if (it != FFontLookup.end())
        return it->second;
    const int n = static_cast<int>(FFonts.size());
    FFonts.push_back(entry);
    FFontLookup.emplace(entry, n);
    return n;
}

int TEasyRtfExporter::ColorIndex(TColor Color)
{
    // -1 stands for the default font colour.
    if (Color == -1)
        Color = FDefault->Color();
    // A system colour and its RGB value share one entry.
    Color = ColorToRGB(Color);
    auto it = FColorLookup.find(Color);
    if (it != FColorLookup.end())
        return it->second;
    const int n = static_cast<int>(FColors.size());
    FColors.push_back(Color);
    FColorLookup.emplace(Color, n);
    return n;
}

void TEasyRtfExporter::Word(int Index)
{
    Out("\\");
    Out(RtfWords[static_cast<size_t>(Index)]);
}

void TEasyRtfExporter::Word(int Index, int Number)
{
    Word(Index);
    Out(std::to_string(Number));
}

bool TEasyRtfExporter::EndsWithWord() const
{
    // True when the current body line is not empty and does not end with "}", meaning a control
    // word or text may end it, so a blank is needed before more text.
    const std::string& line = FBody.back();
    return !line.empty() && line.back() != '}';
}

std::string TEasyRtfExporter::EscapeText(std::string_view Text)
{
    static const char* const hex = "0123456789abcdef";
    std::string r;
    r.reserve(Text.size() + Text.size() / 8);
    for (char c : Text) {
        const auto u = static_cast<unsigned char>(c);
        // A tab becomes "\tab " and backslashes and braces are escaped; a byte of 128 or more
        // becomes \' and two lowercase hex digits, so 0xE9 gives "\'e9".
        if (c == '\t') {
            r += "\\tab ";
        } else if (c == '\\' || c == '{' || c == '}') {
            r += '\\';
            r += c;
        } else if (u >= 128) {
            r += "\\'";
            r += hex[u >> 4];
            r += hex[u & 15];
        } else {
            r += c;
        }
    }
    return r;
}

void TEasyRtfExporter::WriteParagraph(const TCustomEasyParagraph* Paragraph, bool NotFirst)
{
    // Each paragraph starts its own body line; FParagraphStarted tells the next text run to add a
    // blank before its text.
    FBody.emplace_back();
    FParagraphStarted = NotFirst || Paragraph;
    if (NotFirst)
        Word(rwPar);
    if (Paragraph) {
        const uint8_t kind = Paragraph->Numbering();
        // Consecutive bullet paragraphs skip \pard and repeat only the bullet text, so the list
        // written by the first bullet continues.
        if (!(kind == pnBullets && FPreviousNumbering == pnBullets))
            Word(rwPard);
        switch (Paragraph->Alignment()) {
        case paRight: Word(rwQr); break;
        case paCenter: Word(rwQc); break;
        case paJustify: Word(rwQj); break;
        default: Word(rwQl); break;
        }
        // Indents are stored in pixels and written in twips, and only when they are not zero.
        if (Paragraph->FirstIndent() != 0)
            Word(rwFi, PixelsToTwips(Paragraph->FirstIndent()));
        if (Paragraph->LeftIndent() != 0)
            Word(rwLi, PixelsToTwips(Paragraph->LeftIndent()));
        if (Paragraph->RightIndent() != 0)
            Word(rwRi, PixelsToTwips(Paragraph->RightIndent()));
        if (kind == pnBullets) {
            // The Symbol font is added to the table once, when the first bullet needs it.
            if (FSymbolFont < 0)
                FSymbolFont = FontIndex("Symbol", FDefault->Charset(), FDefault->Pitch());
            const std::string s = std::to_string(FSymbolFont);
            if (FPreviousNumbering != pnBullets)
                Out("{\\pntext\\f" + s + "\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + s + "\\pnindent360{\\pntxtb\\'B7}}");
            else
                Out("{\\pntext\\f" + s + "\\'B7\\tab}");
        } else if (kind == pnNumbers) {
            const std::string n = std::to_string(Paragraph->NumberingStart());
            Out("{\\listtext " + n + ".\\tab}{\\*\\pn\\pnlvlbody\\pnindent360\\pntxta " + n + ".}");
        }
        FPreviousNumbering = kind;
    } else {
        FPreviousNumbering = pnNone;
    }
    // Progress counts every paragraph after the first.
    if (NotFirst)
        DoProgress(++FParagraphCount);
}

void TEasyRtfExporter::WriteText(const std::string& Text, const TCustomEasyEditorAttributes* Attributes,
                                 const TCustomEasyEditorObject* Object)
{
    if (Object) {
        WritePicture(*Object);
        return;
    }
    if (Text.empty())
        return;
    const TCustomEasyEditorAttributes& a = Attributes ? *Attributes : *FDefault;
    const std::string text = EscapeText(Text);
    const bool link = !a.Link().empty();
    // A link wraps the run in a field group; the "}}" near the end of this method closes it.
    if (link)
        Out("{\\field{\\*\\fldinst {HYPERLINK \"" + EscapeText(a.Link()) + "\"}}{\\fldrslt");
    bool wrote = false;
    // The first run writes every property; later runs write only what differs from FLast.
    const bool all = FFirstRun;
    FFirstRun = false;
    TCustomEasyEditorAttributes& last = *FLast;
    const TColor color = a.Color() == -1 ? FDefault->Color() : a.Color();
    if (all || color != last.Color()) {
        Word(rwCf, ColorIndex(color));
        last.SetColor(color);
        wrote = true;
    }
    if (all || a.Name() != last.Name() || a.Charset() != last.Charset() || a.Pitch() != last.Pitch()) {
        Word(rwF, FontIndex(a.Name(), a.Charset(), a.Pitch()));
        last.SetName(a.Name());
        last.SetCharset(a.Charset());
        last.SetPitch(a.Pitch());
        wrote = true;
    }
    if (all || a.Size() != last.Size()) {
        // RTF sizes are half points, so a size of 10 gives \fs20.
        Word(rwFs, a.Size() * 2);
        last.SetSize(a.Size());
        wrote = true;
    }
    const TFontStyles styles = a.Style();
    const TFontStyles before = all ? TFontStyles{} : last.Style();
    struct {
        TFontStyle Style;
        int Word;
    } const words[] = {{TFontStyle::fsBold, rwB}, {TFontStyle::fsItalic, rwI}, {TFontStyle::fsUnderline, rwUl},
                       {TFontStyle::fsStrikeOut, rwStrike}};
    for (const auto& w : words) {
        const bool on = styles.Contains(w.Style);
        if (on == before.Contains(w.Style) && !(all && !on))
            continue;
        if (on)
            Word(w.Word);
        else if (w.Style == TFontStyle::fsUnderline)
            Word(rwUlnone);
        else
            Word(w.Word, 0);
        wrote = true;
    }
    last.SetStyle(styles);
    // Scripts are not tracked in FLast because each run opens and closes its own script group;
    // \nosupersub clears any script once at the start.
    if (all) {
        Word(rwNosupersub);
        wrote = true;
    }
    // A script goes in a group around its text: some readers lose the text after "\super0" or
    // after a script still open at a paragraph mark.
    const uint8_t script = a.SubSuperScript();
    const int scriptWord = script == ssSubscript ? rwSub : script == ssSuperscript ? rwSuper : -1;
    const auto scripted = [&] {
        if (scriptWord < 0) {
            Out(text);
            return;
        }
        Out("{");
        Word(scriptWord);
        Out(" ");
        Out(text);
        Out("}");
    };
    if (a.BackColor() == -1) {
        // The blank ends a control word; after a group's "}" it would be text.
        if (scriptWord < 0 && (wrote || FParagraphStarted || link) && EndsWithWord())
            Out(" ");
        scripted();
    } else {
        // A background goes in its own group so that the highlight ends with this run.
        Out("{");
        Word(rwHighlight, ColorIndex(a.BackColor()));
        if (scriptWord < 0)
            Out(" ");
        scripted();
        Out("}");
    }
    if (link)
        Out("}}");
    FParagraphStarted = false;
}

void TEasyRtfExporter::WritePicture(const TCustomEasyEditorObject& Object)
{
    // GetGraphic is preferred; with neither graphic, or an empty one, nothing is written.
    const TGraphic* graphic = Object.GetGraphic() ? Object.GetGraphic() : Object.Graphic();
    if (!graphic || graphic->Empty())
        return;
    static const char* const hex = "0123456789ABCDEF";
    const auto hexOf = [](std::string_view Bytes) {
        std::string data;
        data.reserve(Bytes.size() * 2);
        for (const char c : Bytes) {
            const auto u = static_cast<unsigned char>(c);
            data += hex[u >> 4];
            data += hex[u & 15];
        }
        return data;
    };
    if (const auto* metafile = dynamic_cast<const TMetafile*>(graphic)) {
        // Enhanced: sizes in hundredths of a millimetre from the metafile, all its bytes.
        // Windows: the object's size in hundredths of a millimetre, the bytes after the
        // placeable header. A size other than the picture's own goes out as the goal size.
        const std::string saved = metafile->SavedBytes();
        std::string word;
        std::string data;
        if (metafile->Enhanced()) {
            word = "emfblip\\picw" + std::to_string(metafile->MMWidth()) + "\\pich" + std::to_string(metafile->MMHeight());
            data = hexOf(saved);
        } else {
            // A Windows metafile of 22 bytes or fewer has no data after its header and writes
            // nothing.
            if (saved.size() <= 22)
                return;
            // Width and height are converted from 96-per-inch pixels to hundredths of a
            // millimetre, so 96 pixels give 2540.
            word = "wmetafile8\\picw" + std::to_string(MulDiv(Object.Width(), 2540, 96)) + "\\pich" +
                   std::to_string(MulDiv(Object.Height(), 2540, 96));
            data = hexOf(std::string_view(saved).substr(22));
        }
        if (metafile->Enhanced() && (Object.Width() != metafile->Width() || Object.Height() != metafile->Height()))
            word += "\\picwgoal" + std::to_string(PixelsToTwips(Object.Width())) + "\\pichgoal" +
                    std::to_string(PixelsToTwips(Object.Height()));
        // Each picture goes on its own body line and clears the blank needed after paragraph
        // words.
        FBody.emplace_back();
        Out("{\\pict\\" + word + " " + data + "}");
        FParagraphStarted = false;
        return;
    }
    // Any other picture is written as a device-independent bitmap; a graphic that is no bitmap
    // is first drawn on white.
    std::unique_ptr<TBitmap> drawn;
    const auto* bitmap = dynamic_cast<const TBitmap*>(graphic);
    if (!bitmap) {
        drawn = std::make_unique<TBitmap>(graphic->Width(), graphic->Height());
        graphic->Draw(drawn->Canvas(), TRect{0, 0, graphic->Width(), graphic->Height()});
        bitmap = drawn.get();
    }
    TMemoryStream s;
    bitmap->SaveToStream(s);
    const std::string& bytes = s.DataString();
    // Only bytes after the first 14 are written; a stream of 14 bytes or fewer writes nothing.
    if (bytes.size() <= 14)
        return;
    const std::string data = hexOf(std::string_view(bytes).substr(14));
    // Rows of 24-bit pixels padded to four bytes, as the bitmap writes them.
    const int rowBytes = (bitmap->Width() * 3 + 3) / 4 * 4;
    FBody.emplace_back();
    Out("{\\pict\\dibitmap0\\wbmwidthbytes" + std::to_string(rowBytes) + "\\picw" + std::to_string(Object.Width()) +
        "\\pich" + std::to_string(Object.Height()) + " " + data + "}");
    FParagraphStarted = false;
}

void TEasyRtfExporter::Finish()
{
    // The body is held back until now because the font and colour tables only fill up as runs are
    // written.
    std::string out = "{\\rtf1\\ansi ";
    if (!FFonts.empty()) {
        out += "{\\fonttbl\r\n";
        for (size_t i = 0; i < FFonts.size(); ++i)
            out += "{\\f" + std::to_string(i) + FFonts[i] + ";}";
        out += "}";
    }
    if (!FColors.empty()) {
        out += "{\\colortbl\r\n";
        for (TColor c : FColors) {
            std::array<uint8_t, 3> rgb{};
            ColorToRGBBytes(c, rgb);
            out += "\\red" + std::to_string(rgb[0]) + "\\green" + std::to_string(rgb[1]) + "\\blue" +
                   std::to_string(rgb[2]) + ";";
        }
        out += "}";
    }
    // A body that is only the initial empty line adds nothing; otherwise each line is written
    // followed by CRLF.
    if (!(FBody.size() == 1 && FBody.front().empty()))
        for (const std::string& line : FBody) {
            out += line;
            out += "\r\n";
        }
    out += "}";
    Stream().WriteString(out);
}

} // namespace pendrel
