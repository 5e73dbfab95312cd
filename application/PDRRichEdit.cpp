// The print source: a text or rich text loaded from a stream (RTF, else plain text) into a document that printing lays out.
#include "application/PDRRichEdit.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "editor/convert/EasyRtfImport.h"
#include "editor/rich/EasyFormats.h"
#include "editor/rich/EasyRichSource.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtGraphics.h"
#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

// Text as the document shows it: control characters other than the tab dropped.
QString CleanText(const std::string& Text)
{
    // Example: "a", byte 1, "b", tab, "c" gives "ab", tab, "c". Bytes of 128 or more are kept, so
    // multi-byte characters reach ToQString whole.
    std::string clean;
    clean.reserve(Text.size());
    for (char c : Text)
        if (static_cast<unsigned char>(c) >= 32 || c == '\t')
            clean += c;
    return ToQString(clean);
}

QTextCharFormat CharFormat(const TCustomEasyEditorAttributes* A, const QTextCharFormat& Default)
{
    if (!A)
        return Default;
    QTextCharFormat f;
    // An empty font name falls back to Courier New; SubstituteFontFamily then takes the pitch into
    // account.
    const std::string family = SubstituteFontFamily(A->Name().empty() ? std::string("Courier New") : A->Name(), A->Pitch());
    f.setFontFamilies({ToQString(family)});
    // Sizes outside 1 to 1638 fall back to 10 pt; for example 0 or 2000 both give 10.
    f.setFontPointSize(A->Size() > 0 && A->Size() <= 1638 ? A->Size() : 10);
    const TFontStyles style = A->Style();
    f.setFontWeight(style.Contains(TFontStyle::fsBold) ? QFont::Bold : QFont::Normal);
    f.setFontItalic(style.Contains(TFontStyle::fsItalic));
    f.setFontUnderline(style.Contains(TFontStyle::fsUnderline));
    f.setFontStrikeOut(style.Contains(TFontStyle::fsStrikeOut));
    QColor color;
    // The foreground is set only when the colour converts; otherwise the run keeps the document's
    // colour.
    if (ToQColor(A->Color(), color))
        f.setForeground(color);
    // A white back colour is not set, so the page's own background shows through.
    if (ToQColor(A->BackColor(), color) && color != QColor(Qt::white))
        f.setBackground(color);
    if (A->SubSuperScript() == ssSubscript)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (A->SubSuperScript() == ssSuperscript)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (!A->Link().empty()) {
        f.setAnchor(true);
        f.setAnchorHref(ToQString(A->Link()));
    }
    return f;
}

// Builds the document from what the reader hands over, as the rich editor takes it: runs of
// text in their format, "\r\n" a new paragraph, a paragraph format for the current one.
class TDocumentBuilder {
public:
    // The cursor starts at the start of the document. Runs without attributes get FDefault, a 10
    // pt substituted Courier New.
    explicit TDocumentBuilder(QTextDocument& Document) : FDocument(Document), FCursor(&Document)
    {
        QFont font(ToQString(SubstituteFontFamily("Courier New")));
        font.setPointSize(10);
        FDefault.setFont(font);
        FCursor.setCharFormat(FDefault);
    }

    void Add(const std::string& Text, TCustomEasyEditorAttributes* A, TCustomEasyEditorObject* Object,
             TCustomEasyParagraph* P)
    {
        // An object wins over the text. Text that is exactly "\r\n" starts a new block, and the
        // paragraph format below then applies to that new block.
        if (Object) {
            AddPicture(*Object);
        } else if (Text == "\r\n") {
            FCursor.insertBlock(QTextBlockFormat(), FDefault);
        } else if (!Text.empty()) {
            const QString text = CleanText(Text);
            // Text made only of control characters inserts nothing.
            if (!text.isEmpty())
                FCursor.insertText(text, CharFormat(A, FDefault));
        }
        if (P)
            SetParagraph(*P);
    }

    // One edit block around the whole load: the layout hears of the change once.
    void Begin()
    {
        FCursor.beginEditBlock();
        FOpen = true;
    }
    void End()
    {
        // FOpen makes End safe to call twice. Because the destructor calls it, an exception inside
        // Import still closes the edit block.
        if (FOpen)
            FCursor.endEditBlock();
        FOpen = false;
    }
    ~TDocumentBuilder() { End(); }

private:
    void AddPicture(const TCustomEasyEditorObject& Object)
    {
        // Only bitmap graphics with a non-null image are shown; any other object is skipped.
        const auto* bitmap = dynamic_cast<const TBitmap*>(Object.Graphic());
        if (!bitmap || bitmap->Impl().Image.isNull())
            return;
        // Names run "pendrel-picture:1", ":2" and so on, unique per builder, so each image
        // resource keeps its own entry.
        const QString name = QStringLiteral("pendrel-picture:%1").arg(++FPictures);
        FDocument.addResource(QTextDocument::ImageResource, QUrl(name), bitmap->Impl().Image);
        QTextImageFormat image;
        image.setName(name);
        // A width or height of 0 or less falls back to the image's own pixel size.
        image.setWidth(Object.Width() > 0 ? Object.Width() : bitmap->Impl().Image.width());
        image.setHeight(Object.Height() > 0 ? Object.Height() : bitmap->Impl().Image.height());
        FCursor.insertImage(image);
    }

    void SetParagraph(const TCustomEasyParagraph& P)
    {
        QTextBlockFormat f;
        // Alignment 1 is right, 2 centre and 3 justify; any other value is left.
        switch (P.Alignment()) {
        case 1: f.setAlignment(Qt::AlignRight); break;
        case 2: f.setAlignment(Qt::AlignHCenter); break;
        case 3: f.setAlignment(Qt::AlignJustify); break;
        default: f.setAlignment(Qt::AlignLeft); break;
        }
        // Margins are clamped to 0 to 4000. The first-line indent may be negative for a hanging
        // indent, clamped to -4000 to 4000: -5000 gives -4000.
        const auto clampIndent = [](int V) { return V < 0 ? 0 : V > 4000 ? 4000 : V; };
        f.setLeftMargin(clampIndent(P.LeftIndent()));
        f.setRightMargin(clampIndent(P.RightIndent()));
        f.setTextIndent(P.FirstIndent() < -4000 ? -4000 : P.FirstIndent() > 4000 ? 4000 : P.FirstIndent());
        QTextBlock block = FCursor.block();
        // The block first leaves any list it is in, so a paragraph that is no longer numbered
        // drops out of its list.
        if (QTextList* list = block.textList())
            list->remove(block);
        FCursor.setBlockFormat(f);
        if (P.Numbering() != pnBullets && P.Numbering() != pnNumbers)
            return;
        const QTextListFormat::Style style =
            P.Numbering() == pnBullets ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal;
        // A paragraph right after one of the same list joins it, so the numbers run on.
        const QTextBlock previous = block.previous();
        // Joins the previous block's list only when that list has the same style; otherwise
        // createList starts a new list at indent 1 on the current block.
        QTextList* list = previous.isValid() ? previous.textList() : nullptr;
        if (list && list->format().style() == style) {
            list->add(block);
            return;
        }
        QTextListFormat lf;
        lf.setStyle(style);
        lf.setIndent(1);
        FCursor.createList(lf);
    }

    QTextDocument& FDocument;
    QTextCursor FCursor;
    QTextCharFormat FDefault;
    int FPictures = 0;
    bool FOpen = false;
};

} // namespace

// Undo is off, so loading does not fill an undo stack.
TPDRCustomRichEdit::TPDRCustomRichEdit() : FDocument(std::make_unique<QTextDocument>())
{
    FDocument->setUndoRedoEnabled(false);
}

TPDRCustomRichEdit::~TPDRCustomRichEdit() = default;

bool TPDRCustomRichEdit::LoadRtf(const std::string& Bytes)
{
    // The builder lives inside the try, so it is destroyed, and its edit block closed, before the
    // catch clears the document. A false result therefore always leaves it empty.
    FDocument->clear();
    try {
        TMemoryStream stream;
        stream.WriteString(Bytes);
        stream.SetPosition(0);
        TEasyRtfImporter importer;
        TDocumentBuilder builder(*FDocument);
        // The sink captures the builder by reference and is used only during Import, while the
        // builder exists.
        importer.AddTextSink = [&](const std::string& Text, TCustomEasyEditorAttributes* A, TCustomEasyEditorObject* O,
                                   TCustomEasyParagraph* P) { builder.Add(Text, A, O, P); };
        builder.Begin();
        importer.Import(stream);
        builder.End();
        return true;
    } catch (const Exception&) {
        FDocument->clear();
        return false;
    }
}

void TPDRCustomRichEdit::LoadPlain(const std::string& Bytes)
{
    FDocument->clear();
    QTextCursor cursor(FDocument.get());
    QTextCharFormat format;
    QFont font(ToQString(SubstituteFontFamily("Courier New")));
    font.setPointSize(10);
    format.setFont(font);
    cursor.setCharFormat(format);
    cursor.beginEditBlock();
    // Lone CR, lone LF and CR LF each end a line; every line is a paragraph.
    size_t start = 0;
    bool first = true;
    // Empty input gives one empty paragraph. "a\r\nb\n" gives two paragraphs, "a" and "b";
    // "a\n\nb" gives three, the middle one empty.
    while (start <= Bytes.size()) {
        size_t end = Bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = Bytes.size();
        if (!first)
            cursor.insertBlock(QTextBlockFormat(), format);
        first = false;
        const QString line = CleanText(Bytes.substr(start, end - start));
        if (!line.isEmpty())
            cursor.insertText(line, format);
        if (end == Bytes.size())
            break;
        // CR LF is skipped as a pair; a lone CR or a lone LF skips one byte.
        start = end + (Bytes[end] == '\r' && end + 1 < Bytes.size() && Bytes[end + 1] == '\n' ? 2 : 1);
        if (start == Bytes.size())
            break;  // a break at the very end opens no empty last line
    }
    cursor.endEditBlock();
}

void TRichEditStrings::LoadFromStream(TStream& Stream)
{
    // The start is kept so the stream can be rewound if RTF fails.
    const int64_t start = Stream.Position();
    std::string bytes;
    try {
        // The size counts from the current position to the end. A negative size or any read error
        // surfaces as "Failed to Load Stream".
        const int64_t size = Stream.Size() - start;
        if (size < 0)
            throw Exception("Failed to Load Stream");
        bytes.resize(static_cast<size_t>(size));
        if (size > 0)
            Stream.ReadBuffer(bytes.data(), size);
    } catch (const Exception&) {
        throw Exception("Failed to Load Stream");
    }
    // RTF is tried only outside plain-text mode and when the first five bytes are "{\rtf". The
    // comparison is also safe on shorter input.
    const bool rich = !FOwner.PlainText();
    bool loaded = false;
    if (rich && bytes.compare(0, 5, "{\\rtf") == 0)
        loaded = FOwner.LoadRtf(bytes);
    if (!loaded) {
        // Not RTF, or refused: read again from the same start as plain text.
        Stream.SetPosition(start);
        FOwner.LoadPlain(bytes);
    }
    FOwner.FSelStart = 0;
}

} // namespace pendrel
