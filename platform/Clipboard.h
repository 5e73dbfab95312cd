// The clipboard: plain text with the editor's private block marker, a Qt side and a headless fake.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel {

// The MIME type of the marker an editor copy carries: "<process id> <block mode>".
inline constexpr const char* EditorBlockMimeType = "application/x-pendrel-editor-block";

// The marker text for this process and a block mode (1 stream, 2 column).
std::string EditorBlockMarker(uint8_t Mode);
// Reads a marker; True with its mode when it was written by this process. Anything else,
// a mode other than 1 or 2 included, is foreign.
bool ParseEditorBlockMarker(std::string_view Marker, uint8_t& Mode);

// The MIME types rich text travels under: written as the first, read as any of them.
inline constexpr const char* RtfMimeType = "text/rtf";
inline constexpr const char* RtfMimeTypes[] = {"text/rtf", "text/richtext", "application/rtf"};

// One named binary format of a clipboard write: its MIME type and its bytes, passed unchanged.
struct TClipboardFormat {
    std::string MimeType;
    std::string Bytes;
};

// Text crosses this interface in the program's 8-bit code page (cp1252).
class IClipboardService {
public:
    virtual ~IClipboardService() = default;
    // Replaces the clipboard's content by Text with the block marker of Mode.
    virtual void SetEditorText(const std::string& Text, uint8_t Mode) = 0;
    // Replaces the clipboard's content by plain text without a marker.
    virtual void SetText(const std::string& Text) = 0;
    virtual bool HasText() const = 0;
    // The plain text, empty when there is none.
    virtual std::string GetText() const = 0;
    // The marker's text, or nothing when the content carries none.
    virtual std::optional<std::string> EditorMarker() const = 0;
    virtual void Clear() = 0;
    // Replaces the clipboard's content by Text and the named formats in one write, so a reader
    // sees all of them or none. A later format with the same type replaces an earlier one.
    // Both are taken by value: a caller may move large blocks in.
    virtual void SetTextAndFormats(std::string Text, std::vector<TClipboardFormat> Formats) = 0;
    // True when the content offers the MIME type.
    virtual bool HasFormat(std::string_view MimeType) const = 0;
    // The bytes of a MIME type, empty when absent.
    virtual std::string GetFormat(std::string_view MimeType) const = 0;
    // The same bytes into Into, whose buffer is readied for a large block first (empty when absent).
    virtual void GetFormatInto(std::string_view MimeType, std::string& Into) const { Into = GetFormat(MimeType); }
    // Hands Reader the same bytes (empty when absent) without copying them where the clipboard already
    // holds them; they stay valid only during the call.
    virtual void ReadFormat(std::string_view MimeType, const std::function<void(std::string_view)>& Reader) const
    {
        const std::string Bytes = GetFormat(MimeType);
        Reader(Bytes);
    }
    // True with the block mode when the text was copied by an editor of this process.
    bool IsOwnText(uint8_t& Mode) const;

    // Rich text: the text and its RTF in one write; has and get accept any of RtfMimeTypes.
    void SetTextAndRtf(const std::string& Text, const std::string& Rtf);
    bool HasRtf() const;
    // The first RTF offered, with one trailing zero byte stripped; empty when there is none.
    std::string GetRtf() const;
};

// The clipboard in force: one installed, or else the system clipboard when the program has a
// GUI application, else a process-local headless one.
IClipboardService& Clipboard();
// Installs a clipboard and returns the previous one (nullptr for the default).
std::unique_ptr<IClipboardService> SetClipboardService(std::unique_ptr<IClipboardService> Service);

// A clipboard in memory for tests; it can also hold content that is not text (an image).
class THeadlessClipboard : public IClipboardService {
public:
    void SetEditorText(const std::string& Text, uint8_t Mode) override;
    void SetText(const std::string& Text) override;
    bool HasText() const override { return Text.has_value(); }
    std::string GetText() const override { return Text.value_or(std::string()); }
    std::optional<std::string> EditorMarker() const override { return Marker; }
    void Clear() override;
    void SetTextAndFormats(std::string Text, std::vector<TClipboardFormat> Formats) override;
    bool HasFormat(std::string_view MimeType) const override;
    std::string GetFormat(std::string_view MimeType) const override;
    void GetFormatInto(std::string_view MimeType, std::string& Into) const override;
    void ReadFormat(std::string_view MimeType, const std::function<void(std::string_view)>& Reader) const override;
    // Another program put only an image on the clipboard.
    void SetImageOnly();
    // Another program offered only these formats, without text.
    void SetFormatsOnly(const std::vector<TClipboardFormat>& AFormats);

    std::optional<std::string> Text;
    std::optional<std::string> Marker;
    // The named formats of the last write, by MIME type (the marker is kept apart in Marker).
    std::map<std::string, std::string, std::less<>> Formats;
    bool HasImage = false;
    int ClearCount = 0;
    int WriteCount = 0;
};

} // namespace pendrel
