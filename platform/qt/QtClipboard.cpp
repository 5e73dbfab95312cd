// The system clipboard through Qt: plain text and the editor's private block marker.
#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

// Text for other programs ends its lines in LF, as every program on this system expects; CR LF
// and a lone CR both become LF. Reading takes all three.
QString SystemText(const std::string& Text)
{
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '\r') {
            out.push_back(Text[i]);
            continue;
        }
        out.push_back('\n');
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
        QClipboard* c = Board();
        if (!c)
            return;
        auto data = std::make_unique<QMimeData>();
        data->setText(SystemText(Text));
        data->setData(EditorBlockMimeType, QByteArray::fromStdString(EditorBlockMarker(Mode)));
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
        if (bytes.size() > MaxMarkerBytes)
            return std::string();
        return bytes.toStdString();
    }
    void Clear() override
    {
        if (QClipboard* c = Board())
            c->clear();
    }

private:
    static QClipboard* Board() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }
};

} // namespace

std::unique_ptr<IClipboardService> CreateQtClipboard() { return std::make_unique<TQtClipboard>(); }

} // namespace pendrel
