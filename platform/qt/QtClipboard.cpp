// The system clipboard through Qt: plain text, the editor's private block marker and named formats.
#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/LargeBuffers.h"
#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

// Text for other programs ends its lines in LF, as every program on this system expects; CR LF
// and a lone CR both become LF. Reading takes all three.
QString SystemText(const std::string& Text)
{
    // Each CR becomes LF, and an LF right after a CR is skipped, so "a\r\nb\rc" becomes "a\nb\nc"
    // with no doubled line breaks.
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '\r') {
            out.push_back(Text[i]);
            continue;
        }
        out.push_back('\n');
        // Without this skip, CR LF would turn into two LFs and every Windows-style line would gain
        // an empty line after it.
        if (i + 1 < Text.size() && Text[i + 1] == '\n')
            ++i;
    }
    return ToQString(out);
}

// The marker is at most a process id, a blank and a digit; anything longer is foreign.
constexpr qsizetype MaxMarkerBytes = 64;

class TQtClipboard : public IClipboardService {
public:
    void SetEditorText(const std::string& Text, uint8_t Mode) override
    {
        // Without an application object there is no clipboard, so the call does nothing.
        QClipboard* c = Board();
        if (!c)
            return;
        // The text and the marker travel in one QMimeData, so other programs still read plain text
        // while the editor can find its marker in the same offer.
        auto data = std::make_unique<QMimeData>();
        data->setText(SystemText(Text));
        data->setData(EditorBlockMimeType, QByteArray::fromStdString(EditorBlockMarker(Mode)));
        // setMimeData replaces everything the clipboard held before, including any marker from an
        // earlier copy.
        c->setMimeData(data.release());  // the clipboard takes ownership
    }
    void SetText(const std::string& Text) override
    {
        if (QClipboard* c = Board())
            c->setText(SystemText(Text));
    }
    bool HasText() const override
    {
        QClipboard* c = Board();
        const QMimeData* data = c ? c->mimeData() : nullptr;
        return data && data->hasText();
    }
    std::string GetText() const override
    {
        QClipboard* c = Board();
        const QMimeData* data = c ? c->mimeData() : nullptr;
        return data && data->hasText() ? FromQString(data->text()) : std::string();
    }
    std::optional<std::string> EditorMarker() const override
    {
        QClipboard* c = Board();
        const QMimeData* data = c ? c->mimeData() : nullptr;
        if (!data || !data->hasFormat(EditorBlockMimeType))
            return std::nullopt;
        const QByteArray bytes = data->data(EditorBlockMimeType);
        // An oversized marker comes back as an empty string instead of nullopt, which lets callers
        // tell a foreign entry (empty) apart from no entry at all (nullopt).
        if (bytes.size() > MaxMarkerBytes)
            return std::string();
        return bytes.toStdString();
    }
    void Clear() override
    {
        if (QClipboard* c = Board())
            c->clear();
    }
    // The text and every format are set on one object, so they are offered together and replace
    // the whole clipboard in a single step.
    void SetTextAndFormats(std::string Text, std::vector<TClipboardFormat> Formats) override
    {
        QClipboard* c = Board();
        if (!c)
            return;
        auto data = std::make_unique<QMimeData>();
        data->setText(SystemText(Text));
        for (const TClipboardFormat& f : Formats)
            data->setData(QString::fromStdString(f.MimeType),
                          QByteArray(f.Bytes.data(), static_cast<qsizetype>(f.Bytes.size())));
        c->setMimeData(data.release());  // the clipboard takes ownership
    }
    bool HasFormat(std::string_view MimeType) const override
    {
        QClipboard* c = Board();
        const QMimeData* data = c ? c->mimeData() : nullptr;
        return data && data->hasFormat(MimeName(MimeType));
    }
    std::string GetFormat(std::string_view MimeType) const override
    {
        QClipboard* c = Board();
        const QMimeData* data = c ? c->mimeData() : nullptr;
        if (!data || !data->hasFormat(MimeName(MimeType)))
            return std::string();
        const QByteArray bytes = data->data(MimeName(MimeType));
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    void GetFormatInto(std::string_view MimeType, std::string& Into) const override
    {
        // Into is cleared first, so a missing format or a missing clipboard leaves it empty.
        Into.clear();
        QClipboard* c = Board();
        const QMimeData* data = c ? c->mimeData() : nullptr;
        if (!data || !data->hasFormat(MimeName(MimeType)))
            return;
        const QByteArray bytes = data->data(MimeName(MimeType));
        // The full payload size is reserved before the copy, so the assign needs no regrowth.
        ReserveLargeString(Into, static_cast<size_t>(bytes.size()));
        Into.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    // Reader is called exactly once in every case, with an empty view when the format is absent.
    // The view stays valid only for the length of that call.
    void ReadFormat(std::string_view MimeType, const std::function<void(std::string_view)>& Reader) const override
    {
        QClipboard* c = Board();
        const QMimeData* data = c ? c->mimeData() : nullptr;
        if (!data || !data->hasFormat(MimeName(MimeType))) {
            Reader(std::string_view());
            return;
        }
        // The array shares the offered bytes where it can; it is kept alive for the call.
        const QByteArray bytes = data->data(MimeName(MimeType));
        Reader(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }

private:
    // MIME type names are passed to Qt as UTF-8.
    static QString MimeName(std::string_view MimeType)
    {
        return QString::fromUtf8(MimeType.data(), static_cast<qsizetype>(MimeType.size()));
    }
    // QGuiApplication::clipboard needs a live application object; without one, every method falls
    // back to its empty result.
    static QClipboard* Board() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }
};

} // namespace

std::unique_ptr<IClipboardService> CreateQtClipboard() { return std::make_unique<TQtClipboard>(); }

} // namespace pendrel
