// The clipboard: the block marker, the service in force and the headless clipboard.
#include "platform/Clipboard.h"

#include <unistd.h>

#include <QGuiApplication>
#include <charconv>

#include "platform/LargeBuffers.h"
#include "platform/qt/QtClipboard.h"

namespace pendrel {

namespace {

// Holds the service installed by SetClipboardService; Clipboard() uses it ahead of the fallback
// whenever it is non-null.
std::unique_ptr<IClipboardService>& Installed()
{
    static std::unique_ptr<IClipboardService> service;
    return service;
}

// The system clipboard once a GUI application exists, the headless one before.
IClipboardService& Fallback()
{
    // Checked on every call: once a GUI application exists, the system clipboard is made on the
    // first such call and kept from then on; before that, calls get the headless clipboard.
    if (QGuiApplication::instance()) {
        static std::unique_ptr<IClipboardService> system = CreateQtClipboard();
        return *system;
    }
    static THeadlessClipboard headless;
    return headless;
}

long long ProcessId() { return static_cast<long long>(::getpid()); }

} // namespace

std::string EditorBlockMarker(uint8_t Mode)
{
    // Any mode other than 2 is written as 1; for example, process 4321 with mode 0 gives "4321 1".
    return std::to_string(ProcessId()) + " " + std::to_string(Mode == 2 ? 2 : 1);
}

bool ParseEditorBlockMarker(std::string_view Marker, uint8_t& Mode)
{
    // Exactly "<digits> <1|2>"; anything else is foreign.
    const size_t blank = Marker.find(' ');
    // The blank must follow one to twenty digit characters, and exactly one character must come
    // after it; for "4321 2" the blank is at 4 and the size is 6.
    if (blank == std::string_view::npos || blank == 0 || blank > 20 || Marker.size() != blank + 2)
        return false;
    long long pid = 0;
    const char* first = Marker.data();
    const char* last = Marker.data() + blank;
    auto [ptr, ec] = std::from_chars(first, last, pid);
    // The number must be this process's id, so a marker left by another running instance counts as
    // foreign.
    if (ec != std::errc() || ptr != last || pid != ProcessId())
        return false;
    const char m = Marker[blank + 1];
    if (m != '1' && m != '2')
        return false;
    // Mode is written only on success; every rejected marker leaves it untouched.
    Mode = static_cast<uint8_t>(m - '0');
    return true;
}

// Own text needs both clipboard text and a marker that parses for this process; text without a
// marker returns false.
bool IClipboardService::IsOwnText(uint8_t& Mode) const
{
    if (!HasText())
        return false;
    const std::optional<std::string> marker = EditorMarker();
    return marker && ParseEditorBlockMarker(*marker, Mode);
}

void IClipboardService::SetTextAndRtf(const std::string& AText, const std::string& Rtf)
{
    // The RTF goes out under RtfMimeType alone, even though reading accepts any of RtfMimeTypes.
    SetTextAndFormats(AText, {TClipboardFormat{RtfMimeType, Rtf}});
}

bool IClipboardService::HasRtf() const
{
    for (const char* type : RtfMimeTypes)
        if (HasFormat(type))
            return true;
    return false;
}

std::string IClipboardService::GetRtf() const
{
    // The first listed type that is present wins, even when its data is empty.
    for (const char* type : RtfMimeTypes) {
        if (!HasFormat(type))
            continue;
        std::string bytes = GetFormat(type);
        // Some programs end the data with a zero byte; one is stripped.
        if (!bytes.empty() && bytes.back() == '\0')
            bytes.pop_back();
        return bytes;
    }
    return std::string();
}

IClipboardService& Clipboard()
{
    if (Installed())
        return *Installed();
    return Fallback();
}

std::unique_ptr<IClipboardService> SetClipboardService(std::unique_ptr<IClipboardService> Service)
{
    // Hands back the old service so a caller can restore it; installing nullptr returns
    // Clipboard() to the fallback.
    std::unique_ptr<IClipboardService> previous = std::move(Installed());
    Installed() = std::move(Service);
    return previous;
}

void THeadlessClipboard::SetEditorText(const std::string& AText, uint8_t Mode)
{
    Text = AText;
    Marker = EditorBlockMarker(Mode);
    Formats.clear();
    HasImage = false;
    ++WriteCount;
}

void THeadlessClipboard::SetText(const std::string& AText)
{
    Text = AText;
    Marker.reset();
    Formats.clear();
    HasImage = false;
    ++WriteCount;
}

void THeadlessClipboard::Clear()
{
    Text.reset();
    Marker.reset();
    Formats.clear();
    HasImage = false;
    ++ClearCount;
}

// Unlike the text setters, neither SetImageOnly nor SetFormatsOnly counts as a write.
void THeadlessClipboard::SetImageOnly()
{
    Text.reset();
    Marker.reset();
    Formats.clear();
    HasImage = true;
}

void THeadlessClipboard::SetTextAndFormats(std::string AText, std::vector<TClipboardFormat> AFormats)
{
    Text = std::move(AText);
    Marker.reset();
    Formats.clear();
    for (TClipboardFormat& f : AFormats) {
        // The editor block format is kept in Marker rather than Formats, which is why HasFormat
        // and GetFormat route that type to Marker.
        if (f.MimeType == EditorBlockMimeType)
            Marker = std::move(f.Bytes);
        else
            Formats[f.MimeType] = std::move(f.Bytes);
    }
    HasImage = false;
    ++WriteCount;
}

void THeadlessClipboard::SetFormatsOnly(const std::vector<TClipboardFormat>& AFormats)
{
    Text.reset();
    Marker.reset();
    Formats.clear();
    for (const TClipboardFormat& f : AFormats)
        Formats[f.MimeType] = f.Bytes;
    HasImage = false;
}

bool THeadlessClipboard::HasFormat(std::string_view MimeType) const
{
    if (MimeType == EditorBlockMimeType)
        return Marker.has_value();
    return Formats.find(MimeType) != Formats.end();
}

std::string THeadlessClipboard::GetFormat(std::string_view MimeType) const
{
    if (MimeType == EditorBlockMimeType)
        return Marker.value_or(std::string());
    const auto it = Formats.find(MimeType);
    return it == Formats.end() ? std::string() : it->second;
}

void THeadlessClipboard::GetFormatInto(std::string_view MimeType, std::string& Into) const
{
    const auto it = Formats.find(MimeType);
    // The marker and missing types go through GetFormat, so a missing type yields an empty string;
    // otherwise the target is reserved to the data's size before copying.
    if (MimeType == EditorBlockMimeType || it == Formats.end()) {
        Into = GetFormat(MimeType);
        return;
    }
    Into.clear();
    ReserveLargeString(Into, it->second.size());
    Into.assign(it->second);
}

void THeadlessClipboard::ReadFormat(std::string_view MimeType,
                                    const std::function<void(std::string_view)>& Reader) const
{
    const auto it = Formats.find(MimeType);
    // A stored format is passed to Reader without a copy; the marker or an empty string is first
    // copied into a local that lives for the call.
    if (MimeType == EditorBlockMimeType || it == Formats.end()) {
        const std::string Bytes = GetFormat(MimeType);
        Reader(Bytes);
        return;
    }
    Reader(it->second);
}

} // namespace pendrel
