// HTML reader: tags, text and pictures of an HTML page into an import sink.
#include "editor/convert/EasyHtmlImport.h"

#include <algorithm>

#include "editor/base/EasyUtils.h"
#include "editor/syntax/EasyHtmlParser.h"
#include "platform/AppShell.h"
#include "platform/Cp1252.h"
#include "platform/FileFacts.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {
enum THtmlTag {
    htA, htB, htBig, htBody, htBr, htEm, htFont, htH1, htH2, htH3, htH4, htH5, htH6, htHead,
    htHtml, htI, htImg, htLi, htOl, htP, htSmall, htStrike, htStrong, htSub, htSup, htTitle, htU, htUl
};

// The position in HtmlTags, matched without regard to case, is used as a THtmlTag value, so the
// enum's order is read as that table's; -1 for an unknown name.
int TagIndex(std::string_view Name)
{
    const std::string lower = LowerCase(Name);
    for (int i = 0; i < HtmlTagCount; ++i)
        if (lower == HtmlTags[static_cast<size_t>(i)])
            return i;
    return -1;
}

std::string Unquote(std::string S)
{
    // Only matching quotes are removed: "'x'" gives x, while "'x\"" stays as it is.
    if (S.size() >= 2 && (S.front() == '"' || S.front() == '\'') && S.back() == S.front())
        return S.substr(1, S.size() - 2);
    return S;
}

// Whether the page says it is UTF-8 (a byte-order mark, or a charset in its first bytes).
bool DeclaresUtf8(std::string_view Data)
{
    if (Data.substr(0, 3) == "\xEF\xBB\xBF")
        return true;
    // Lower case with quotes and blanks removed, so both `<meta charset="UTF-8">` and
    // `content="text/html; charset=utf-8"` contain "charset=utf-8". Only the first 4096 bytes are
    // looked at.
    std::string head = LowerCase(Data.substr(0, 4096));
    head.erase(std::remove_if(head.begin(), head.end(), [](char c) { return c == '"' || c == '\'' || c == ' '; }),
               head.end());
    return head.find("charset=utf-8") != std::string::npos;
}
} // namespace

TEasyHtmlImporter::TEasyHtmlImporter(const TFont* Font)
    : TCustomEasyImporterEx(Font), FLines(std::make_unique<TStringList>()), FParser(std::make_unique<TEasyHtmlParser>())
{
    FParser->Strings = FLines.get();
}

TEasyHtmlImporter::~TEasyHtmlImporter() = default;

// A paragraph break requested by "p" or "li" is written only before the next text or picture, or
// at the end, and it carries the paragraph format set since.
void TEasyHtmlImporter::Flush()
{
    if (FPendingParagraph) {
        FPendingParagraph = false;
        DoAddText("\r\n", nullptr, nullptr, &Paragraph());
    }
}

// The current link target goes into every format, so text between "a" and its end tag carries the
// link.
void TEasyHtmlImporter::ComputeAttributes(TCustomEasyEditorAttributes& Attributes)
{
    TCustomEasyImporterEx::ComputeAttributes(Attributes);
    Attributes.SetLink(FLinkTarget);
}

void TEasyHtmlImporter::Import(TStream& Stream)
{
    std::string data = Stream.ReadRest();
    if (data.empty())
        return;
    // The byte-order mark is dropped before the text is converted to code page 1252, the character
    // set the importer works in.
    if (DeclaresUtf8(data)) {
        if (data.compare(0, 3, "\xEF\xBB\xBF") == 0)
            data.erase(0, 3);
        data = Utf8ToCp1252(data);
    }
    ComputeAttributes(Attributes());
    ClearStates();
    FLists.clear();
    FSizeLevel = 1;
    FLinkColor = 0xFF0000;
    FLinkTarget.clear();
    FPendingParagraph = false;
    Paragraph().Reset();
    // Each line is trimmed, so indentation in the source never becomes text; a line break between
    // two texts comes back as a single blank in the loop below.
    FLines->SetText(data);
    for (int i = 0; i < FLines->Count(); ++i)
        FLines->Put(i, Trim(FLines->Get(i)));
    const int count = FLines->Count();
    FParser->Reset();

    enum { kText, kTag, kComment } previous = kText;
    int previousLine = -1;
    int progressLine = -1;
    for (int t = FParser->NextToken(); t != -1; t = FParser->NextToken()) {
        const int line = FParser->LineIndex;
        // Progress is reported once per new source line, not once per token.
        if (line != progressLine) {
            progressLine = line;
            DoProgress(line, count);
        }
        const std::string token = FParser->TokenString();
        // A reserved-word token starting with "<" and longer than one character opens a tag; the
        // tag reads its own attributes from the parser.
        if (t == htmltok::tresword && token.size() > 1 && token[0] == '<') {
            HandleTag(token);
            previous = kTag;
        } else if (t == htmltok::tcomment) {
            previous = kComment;
        } else {
            std::string text = token;
            // A line break between texts is white space.
            if (line != previousLine && previous == kText && previousLine >= 0)
                text.insert(0, " ");
            AddText(DropControlCharacters(DecodeHtmlEntities(text)));
            previous = kText;
        }
        previousLine = FParser->LineIndex;
    }
    Flush();
    DoProgress(count, count);
}

// Consumes the tokens up to ">" and pairs them: a parameter starts a new lower-case name, unless
// it comes after "=" while the last value is still empty, when it is that value. Blanks before a
// value are skipped. With `size = "3" color=red` this gives size "3" and color "red".
std::vector<TEasyHtmlImporter::TTagAttribute> TEasyHtmlImporter::ReadAttributes()
{
    std::vector<TTagAttribute> r;
    bool equals = false;
    for (int t = FParser->NextToken(); t != -1; t = FParser->NextToken()) {
        const std::string token = FParser->TokenString();
        if (t == htmltok::tresword) {
            if (token == ">")
                break;
        }
        if (t == htmltok::thtmlparam && !(equals && !r.empty() && r.back().Value.empty())) {
            r.push_back({LowerCase(token), {}});
            equals = false;
        } else if (token == "=") {
            equals = true;
        } else if (!r.empty() && equals && !(t == htmltok::tnone && token == " " && r.back().Value.empty())) {
            r.back().Value += token;
        }
    }
    // Values are trimmed, unquoted and decoded only after the whole tag has been read.
    for (TTagAttribute& a : r)
        a.Value = DecodeHtmlEntities(Unquote(Trim(a.Value)));
    return r;
}

// The first attribute with the name wins; names are compared exactly, so Name must be lower case.
const std::string* TEasyHtmlImporter::Find(const std::vector<TTagAttribute>& Attributes, const char* Name)
{
    for (const TTagAttribute& a : Attributes)
        if (a.Name == Name)
            return &a.Value;
    return nullptr;
}

void TEasyHtmlImporter::SkipHead()
{
    // Up to the head's end, or the body when the end tag is missing.
    for (;;) {
        // The tag that ends the head is left to be read again, with the tokenizer's state.
        FParser->SaveState();
        const int t = FParser->NextToken();
        const std::string token = LowerCase(FParser->TokenString());
        FParser->RestoreState();
        if (t == -1 || (t == htmltok::tresword && (token == "</head" || token == "<body")))
            return;
        FParser->NextToken();
    }
}

void TEasyHtmlImporter::SetSizeLevel(int Level)
{
    // The level is kept as it is, even below 1, and only the point size is clamped: at level 1,
    // "small" goes to 0 with the size of level 1, and its end tag returns to 1.
    FSizeLevel = Level;
    SetSize(HtmlFontSizeToPoints(std::max(FSizeLevel, 1)));
}

void TEasyHtmlImporter::AddPicture(const std::string& Src, int Width, int Height)
{
    if (Src.empty())
        return;
    // A relative src is looked up beside the document or, with no file name, beside the
    // application; a src starting with "/" is taken as it is.
    const std::string folder = FileName.empty() ? AddPathDelimiter(AppPath()) : ExtractFilePath(FileName);
    const std::string path = !Src.empty() && Src[0] == '/' ? Src : folder + Src;
    try {
        // A picture whose file is not a regular file is left out rather than added empty.
        CheckRegularFile(path);
    } catch (const std::exception&) {
        return;
    }
    TCustomEasyEditorObject object;
    object.SetWidth(Width);
    object.SetHeight(Height);
    object.SetName(Src);
    object.SetFileName(path);
    try {
        // A pending paragraph break goes before the picture, so the picture starts the new
        // paragraph; a picture that fails to load is left out.
        Flush();
        DoAddText("", nullptr, &object, nullptr);
    } catch (const std::exception&) {
    }
}

void TEasyHtmlImporter::HandleTag(const std::string& Token)
{
    // Unknown and end tags are read to their ">" anyway, so their attributes are not taken for
    // text.
    const bool closing = Token.size() > 1 && Token[1] == '/';
    const int tag = TagIndex(std::string_view(Token).substr(closing ? 2 : 1));
    if (tag < 0 || closing) {
        ReadAttributes();
        if (tag < 0)
            return;
        PopState(tag);
        switch (tag) {
        case htA: FLinkTarget.clear(); break;
        // The end tags of "big" and "small" undo the step their start tags made.
        case htBig: SetSizeLevel(FSizeLevel - 1); break;
        case htSmall: SetSizeLevel(FSizeLevel + 1); break;
        case htOl: case htUl:
            if (!FLists.empty())
                FLists.pop_back();
            break;
        default: break;
        }
        return;
    }
    // Only tags that carry a character format keep a state until their end tag.
    switch (tag) {
    case htA: case htB: case htBig: case htEm: case htFont: case htH1: case htH2: case htH3: case htH4: case htH5:
    case htH6: case htI: case htSmall: case htStrike: case htStrong: case htSub: case htSup: case htU:
        PushState(tag);
        break;
    default:
        break;
    }
    // "head" reads its attributes in its own case, just before skipping the head's content.
    const std::vector<TTagAttribute> attributes = tag == htHead ? std::vector<TTagAttribute>{} : ReadAttributes();
    switch (tag) {
    case htA: {
        SetColor(FLinkColor);
        SetStyle(TFontStyle::fsUnderline, true);
        if (const std::string* href = Find(attributes, "href"))
            FLinkTarget = *href;
        break;
    }
    case htB: case htStrong: SetStyle(TFontStyle::fsBold, true); break;
    case htBig: SetSizeLevel(FSizeLevel + 1); break;
    case htBody:
        if (const std::string* link = Find(attributes, "link"))
            FLinkColor = HtmlToColor(*link);
        break;
    case htBr: AddText("\r\n"); break;
    case htEm: case htI: SetStyle(TFontStyle::fsItalic, true); break;
    case htFont:
        if (const std::string* color = Find(attributes, "color"))
            SetColor(HtmlToColor(*color));
        if (const std::string* face = Find(attributes, "face"))
            SetFont(*face, 1);
        if (const std::string* size = Find(attributes, "size"))
            SetSizeLevel(StrToIntDef(*size, 1));
        break;
    // A heading starts on a new line and is bold, with the point size of its level: "h1" gives
    // level 1.
    case htH1: case htH2: case htH3: case htH4: case htH5: case htH6:
        AddText("\r\n");
        SetStyle(TFontStyle::fsBold, true);
        SetSize(HtmlHeadingToPoints(tag - htH1 + 1));
        break;
    case htHead:
        ReadAttributes();
        SkipHead();
        break;
    case htImg: {
        const std::string* src = Find(attributes, "src");
        const std::string* w = Find(attributes, "width");
        const std::string* h = Find(attributes, "height");
        AddPicture(src ? *src : std::string(), w ? StrToIntDef(*w, -1) : -1, h ? StrToIntDef(*h, -1) : -1);
        break;
    }
    case htLi:
        FPendingParagraph = true;
        // An item takes the numbering of the innermost open list, or bullets when no list is open.
        Paragraph().SetNumbering(FLists.empty() ? pnBullets : FLists.back());
        break;
    case htOl: case htUl:
        // Nesting is limited to EasyMaxGroupStates levels; a deeper list adds no level.
        if (FLists.size() < static_cast<size_t>(EasyMaxGroupStates))
            FLists.push_back(tag == htOl ? pnNumbers : pnBullets);
        break;
    case htP: {
        // "p" starts from a reset paragraph format but keeps the numbering of an open list, and
        // takes its alignment from "align".
        FPendingParagraph = true;
        Paragraph().Reset();
        if (!FLists.empty())
            Paragraph().SetNumbering(FLists.back());
        const std::string* align = Find(attributes, "align");
        const TAlignment a = align ? HtmlToAlignment(*align) : TAlignment::taLeftJustify;
        SetAlignment(a == TAlignment::taRightJustify ? paRight : a == TAlignment::taCenter ? paCenter : paLeft);
        break;
    }
    case htSmall: SetSizeLevel(FSizeLevel - 1); break;
    case htStrike: SetStyle(TFontStyle::fsStrikeOut, true); break;
    case htSub: SetScript(ssSubscript, true); break;
    case htSup: SetScript(ssSuperscript, true); break;
    case htU: SetStyle(TFontStyle::fsUnderline, true); break;
    default: break;
    }
}

} // namespace pendrel
