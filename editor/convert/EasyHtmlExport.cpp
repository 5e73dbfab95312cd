// HTML writer: an editor's runs and paragraphs as a simple HTML page.
#include "editor/convert/EasyHtmlExport.h"

#include <algorithm>
#include <cctype>

#include "editor/base/EasyUtils.h"
#include "editor/syntax/EasyHtmlParser.h"
#include "platform/Cp1252.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {
// The tag names of the HTML tables.
enum THtmlTag {
    htA, htB, htBig, htBody, htBr, htEm, htFont, htH1, htH2, htH3, htH4, htH5, htH6, htHead,
    htHtml, htI, htImg, htLi, htOl, htP, htSmall, htStrike, htStrong, htSub, htSup, htTitle, htU, htUl
};
enum THtmlAttribute { haAlign, haBgcolor, haColor, haFace, haHeight, haHref, haSize, haSrc, haWidth };

const char* Tag(THtmlTag T) { return HtmlTags[static_cast<size_t>(T)]; }
const char* Attr(THtmlAttribute A) { return HtmlAttributes[static_cast<size_t>(A)]; }
} // namespace

// Entities for markup characters, so text never opens a tag; with LineStart, "  a b" becomes
// "&nbsp;&nbsp;a b", because plain leading blanks would collapse in HTML. The space reserved is
// one eighth more than the text, for the entities.
std::string TEasyHtmlExporter::HtmlText(std::string_view Text, bool LineStart)
{
    std::string r;
    r.reserve(Text.size() + Text.size() / 8);
    for (char c : Text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '&': r += "&amp;"; break;
        case '"': r += "&quot;"; break;
        case ' ': r += LineStart ? "&nbsp;" : " "; break;
        default:
            // Each byte from 128 to 255 is mapped through code page 1252 to its Unicode code point
            // and written as a decimal numeric entity, so the page does not depend on the reader's
            // charset.
            if (u >= 128)
                r += "&#" + std::to_string(static_cast<uint32_t>(Cp1252ToUnicode(u))) + ";";
            else
                r += c;
            break;
        }
        if (c != ' ')
            LineStart = false;
    }
    return r;
}

// FLineStart stays set across runs until one holds a non-blank, so leading blanks of a paragraph
// split over several runs all become non-breaking; WriteParagraph sets it again.
std::string TEasyHtmlExporter::LineText(std::string_view Text)
{
    std::string r = HtmlText(Text, FLineStart);
    if (Text.find_first_not_of(' ') != std::string_view::npos)
        FLineStart = false;
    return r;
}

// FDocument holds the page's base format: the body font is written from it, and WriteText writes
// only the ways a run differs from it. A back colour of -1 means the page has none.
TEasyHtmlExporter::TEasyHtmlExporter(TStream& Stream, const TFont& Font)
    : TCustomEasyExporter(Stream, Font), FDocument(std::make_unique<TCustomEasyEditorAttributes>())
{
    FDocument->Assign(&Font);
    FDocument->SetBackColor(-1);
    FDocument->SetSubSuperScript(ssNormal);
}

TEasyHtmlExporter::~TEasyHtmlExporter() = default;

void TEasyHtmlExporter::Open(const char* T)
{
    Out("<");
    Out(T);
    Out(">");
}

void TEasyHtmlExporter::Close(const char* T)
{
    Out("</");
    Out(T);
    Out(">");
}

void TEasyHtmlExporter::OpenWith(const char* T, const std::vector<std::pair<const char*, std::string>>& Attributes)
{
    std::string s = "<";
    s += T;
    for (const auto& [name, value] : Attributes) {
        s += ' ';
        s += name;
        s += "=\"";
        // Values are always quoted; a quote or markup inside stays text.
        for (char c : value) {
            switch (c) {
            case '&': s += "&amp;"; break;
            case '<': s += "&lt;"; break;
            case '>': s += "&gt;"; break;
            case '"': s += "&quot;"; break;
            default: s += c; break;
            }
        }
        s += '"';
    }
    s += '>';
    Out(s);
}

// Written lazily by the first paragraph, text or Finish, so the title comes from FileName as it is
// then. The body's font tag opened here is closed only in Finish.
void TEasyHtmlExporter::EnsureHead()
{
    if (FHeadWritten)
        return;
    FHeadWritten = true;
    Open(Tag(htHtml));
    // The title stands inside the head, so that a reader that skips the head skips it too.
    Open(Tag(htHead));
    Open(Tag(htTitle));
    // The title is the document's file name without folder and extension.
    Out(HtmlText(ChangeFileExt(ExtractFileName(FileName), ""), false));
    Close(Tag(htTitle));
    Close(Tag(htHead));
    Open(Tag(htBody));
    std::vector<std::pair<const char*, std::string>> a = {{Attr(haFace), FDocument->Name()},
                                                          {Attr(haColor), ColorToHtml(FDocument->Color())}};
    if (FDocument->BackColor() != -1)
        a.emplace_back(Attr(haBgcolor), ColorToHtml(FDocument->BackColor()));
    a.emplace_back(Attr(haSize), std::to_string(PointsToHtmlFontSize(FDocument->Size())));
    OpenWith(Tag(htFont), a);
}

// A change of numbering kind closes the open list and opens the new one, so list tags never
// overlap; a null paragraph counts as no numbering and only closes. Each numbered or bulleted
// paragraph then gets an "li".
void TEasyHtmlExporter::ListTags(const TCustomEasyParagraph* Paragraph, bool WithParagraph)
{
    const uint8_t kind = Paragraph ? Paragraph->Numbering() : pnNone;
    if (kind != FListKind) {
        if (FListKind == pnBullets)
            Close(Tag(htUl));
        else if (FListKind == pnNumbers)
            Close(Tag(htOl));
        if (kind == pnBullets)
            Open(Tag(htUl));
        else if (kind == pnNumbers)
            Open(Tag(htOl));
        FListKind = kind;
    }
    if (kind == pnBullets || kind == pnNumbers)
        Open(Tag(htLi));
    // The alignment is written only for right and centre, since left is the HTML default.
    if (WithParagraph) {
        const uint8_t align = Paragraph ? Paragraph->Alignment() : paLeft;
        if (align == paRight)
            OpenWith(Tag(htP), {{Attr(haAlign), "RIGHT"}});
        else if (align == paCenter)
            OpenWith(Tag(htP), {{Attr(haAlign), "CENTER"}});
        else
            Open(Tag(htP));
    }
}

// For NotFirst, a line break goes between paragraphs (not before the first), then the list and "p"
// tags, and the count passed to DoProgress rises. Otherwise only the list tags are written,
// without a "p".
void TEasyHtmlExporter::WriteParagraph(const TCustomEasyParagraph* Paragraph, bool NotFirst)
{
    EnsureHead();
    FLineStart = true;
    if (NotFirst) {
        if (FParagraphCount > 0)
            Out("\r\n");
        if (Paragraph)
            ListTags(Paragraph, true);
        else
            ListTags(nullptr, true);
        DoProgress(++FParagraphCount);
    } else if (Paragraph) {
        ListTags(Paragraph, false);
    }
}

// A run with an object is written as its picture and its text is dropped. A run without attributes
// is written in the page font.
void TEasyHtmlExporter::WriteText(const std::string& Text, const TCustomEasyEditorAttributes* Attributes,
                                  const TCustomEasyEditorObject* Object)
{
    EnsureHead();
    if (Object) {
        WritePicture(*Object);
        return;
    }
    if (Text.empty())
        return;
    if (!Attributes) {
        Out(LineText(Text));
        return;
    }
    const TCustomEasyEditorAttributes& a = *Attributes;
    const TCustomEasyEditorAttributes& d = *FDocument;
    std::vector<std::pair<const char*, std::string>> font;
    // Only the ways the run differs from the page go into its font tag, so a run in the page's
    // format adds no tag at all.
    if (a.Name() != d.Name())
        font.emplace_back(Attr(haFace), a.Name());
    // A system colour and its RGB value are the same colour.
    if (a.Color() != -1 && ColorToRGB(a.Color()) != ColorToRGB(d.Color()))
        font.emplace_back(Attr(haColor), ColorToHtml(a.Color()));
    // A background is written when the page has none or when its RGB value differs.
    if (a.BackColor() != -1 && (d.BackColor() == -1 || ColorToRGB(a.BackColor()) != ColorToRGB(d.BackColor())))
        font.emplace_back(Attr(haBgcolor), ColorToHtml(a.BackColor()));
    if (a.Size() != d.Size())
        font.emplace_back(Attr(haSize), std::to_string(PointsToHtmlFontSize(a.Size())));
    if (!font.empty())
        OpenWith(Tag(htFont), font);
    // The styles are compared as a whole set: with a bold page, a bold italic run opens both "b"
    // and "i", while a bold run opens neither.
    const TFontStyles styles = a.Style() != d.Style() ? a.Style() : TFontStyles{};
    const std::pair<TFontStyle, THtmlTag> styleTags[] = {{TFontStyle::fsBold, htB}, {TFontStyle::fsItalic, htI},
                                                         {TFontStyle::fsUnderline, htU},
                                                         {TFontStyle::fsStrikeOut, htStrike}};
    for (const auto& [style, tag] : styleTags)
        if (styles.Contains(style))
            Open(Tag(tag));
    // Only sub- and superscript get a tag; any other script value different from the page's writes
    // nothing.
    const char* script = nullptr;
    if (a.SubSuperScript() != d.SubSuperScript())
        script = a.SubSuperScript() == ssSubscript ? Tag(htSub) : a.SubSuperScript() == ssSuperscript ? Tag(htSup) : nullptr;
    if (script)
        Open(script);
    const bool link = !a.Link().empty();
    if (link)
        OpenWith(Tag(htA), {{Attr(haHref), a.Link()}});
    Out(LineText(Text));
    if (link)
        Close(Tag(htA));
    if (script)
        Close(script);
    // Closed in the reverse of the opening order, so the style tags nest inside the script, link
    // and font tags.
    for (int i = 3; i >= 0; --i)
        if (styles.Contains(styleTags[i].first))
            Close(Tag(styleTags[i].second));
    if (!font.empty())
        Close(Tag(htFont));
}

namespace {

// The extension a graphic writes itself with.
std::string PictureExtension(const TGraphic& G)
{
    // A metafile saves as ".emf" when enhanced, else as ".wmf"; an icon as ".ico"; every other
    // graphic as ".bmp".
    if (const auto* m = dynamic_cast<const TMetafile*>(&G))
        return m->Enhanced() ? ".emf" : ".wmf";
    if (dynamic_cast<const TIcon*>(&G))
        return ".ico";
    return ".bmp";
}

// A picture's file name: the last part of Name without leading dots, characters other than
// letters, digits, "-", "_" and "." as "_", and the extension of the written format.
std::string PictureFileName(const std::string& Name, const std::string& Extension)
{
    // Worked example: "C:\pics\my photo.v2.png" with ".bmp" gives "C:/pics/my photo.v2.png", then
    // "my photo.v2.png", then "my photo.v2", then "my_photo.v2.bmp".
    std::string base = Name;
    std::replace(base.begin(), base.end(), '\\', '/');
    base = base.substr(base.find_last_of('/') == std::string::npos ? 0 : base.find_last_of('/') + 1);
    const size_t dot = base.find_last_of('.');
    // A dot at position 0 is not an extension, so ".hidden" keeps its text here and then loses
    // only the leading dot.
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    while (!base.empty() && base[0] == '.')
        base.erase(0, 1);
    for (char& c : base) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of 128 and above are replaced whatever the locale reports for them, so the name
        // stays ASCII.
        if (!(std::isalnum(u) && u < 128) && c != '-' && c != '_' && c != '.')
            c = '_';
    }
    if (base.empty())
        base = "picture";
    return base + Extension;
}

} // namespace

void TEasyHtmlExporter::WritePicture(const TCustomEasyEditorObject& Object)
{
    // The graphic from GetGraphic comes first; Graphic is used only when that gives none.
    const TGraphic* graphic = Object.GetGraphic() ? Object.GetGraphic() : Object.Graphic();
    std::vector<std::pair<const char*, std::string>> attributes;
    // Only a stretched object has its width and height written; otherwise the image keeps its own
    // size.
    if (Object.Stretch()) {
        attributes.emplace_back(Attr(haWidth), std::to_string(Object.Width()));
        attributes.emplace_back(Attr(haHeight), std::to_string(Object.Height()));
    }
    std::string src = Object.Name();
    if (graphic && !graphic->Empty() && !FileName.empty()) {
        // Files go only into "<document name>_files" beside the document; a name that has been
        // written by this export already gets a number. A picture without a name (pasted, or read
        // from RTF) is saved as "picture", so that the page keeps it.
        const std::string folderName = ChangeFileExt(ExtractFileName(FileName), "") + "_files";
        const std::string file = PictureFileName(Object.Name(), PictureExtension(*graphic));
        std::string name = file;
        // Names are compared in lower case: a second "a.bmp" or "A.bmp" becomes "a-1.bmp", a third
        // "a-2.bmp".
        for (int n = 1; FPictureNames.count(LowerCase(name)) != 0; ++n)
            name = ChangeFileExt(file, "") + "-" + std::to_string(n) + ExtractFileExt(file);
        FPictureNames.insert(LowerCase(name));
        // The src is relative to the document, so the page and its folder can be moved together.
        src = folderName + "/" + name;
        try {
            const std::string folder = ExtractFilePath(FileName) + folderName;
            ForceDirectories(folder);
            graphic->SaveToFile(folder + "/" + name);
        } catch (const std::exception&) {
            // A picture that can't be saved leaves the page as it is.
        }
    } else if (!src.empty()) {
        // Without a saved file, src is the cleaned object name, with the extension the graphic
        // would write or, with no graphic, the name's own.
        src = PictureFileName(src, graphic && !graphic->Empty() ? PictureExtension(*graphic) : ExtractFileExt(src));
    }
    attributes.emplace_back(Attr(haSrc), src);
    OpenWith(Tag(htImg), attributes);
}

// EnsureHead comes first, so an empty document still gives a whole page with matching tags.
void TEasyHtmlExporter::Finish()
{
    EnsureHead();
    // The open list and the page font are closed so that every end tag matches.
    if (FListKind == pnBullets)
        Close(Tag(htUl));
    else if (FListKind == pnNumbers)
        Close(Tag(htOl));
    FListKind = pnNone;
    Close(Tag(htFont));
    Close(Tag(htBody));
    Close(Tag(htHtml));
}

} // namespace pendrel
