// The clipboard: plain text with the editor's private block marker, a Qt side and a headless fake.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pendrel {

// The MIME type of the marker an editor copy carries: "<process id> <block mode>".
inline constexpr const char* EditorBlockMimeType = "application/x-pendrel-editor-block";

// The marker text for this process and a block mode (1 stream, 2 column).
std::string EditorBlockMarker(uint8_t Mode);
// Reads a marker; True with its mode when it was written by this process. Anything else,
// a mode other than 1 or 2 included, is foreign.
bool ParseEditorBlockMarker(std::string_view Marker, uint8_t& Mode);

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
    // True with the block mode when the text was copied by an editor of this process.
    bool IsOwnText(uint8_t& Mode) const;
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
    // Another program put only an image on the clipboard.
    void SetImageOnly();

    std::optional<std::string> Text;
    std::optional<std::string> Marker;
    bool HasImage = false;
    int ClearCount = 0;
    int WriteCount = 0;
};

} // namespace pendrel
