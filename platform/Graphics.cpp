// Drawing: the plain parts of fonts, pens, brushes and pictures (the Qt side draws and measures).
#include "platform/Graphics.h"

#include <algorithm>

#include "platform/FileFacts.h"
#include "platform/MulDiv.h"

namespace pendrel {

namespace {
// This shared resolution feeds the font point-to-pixel conversions and the resolution written into
// saved BMPs.
int GPixelsPerInch = 96;

} // namespace

int ScreenPixelsPerInch() { return GPixelsPerInch; }
// Values outside 24..960 are clamped to the nearest bound.
void SetScreenPixelsPerInch(int Value) { GPixelsPerInch = std::clamp(Value, 24, 960); }

// ---- TFont --------------------------------------------------------------------------
TFont::TFont() = default;

// The cached family and description are cleared, so the next read rebuilds them from the new
// properties.
void TFont::Changed()
{
    FFamily.clear();
    FDescription.clear();
    if (OnChange)
        OnChange(this);
}

void TFont::Assign(const TPersistent* Source)
{
    if (auto* f = dynamic_cast<const TFont*>(Source)) {
        // The results are joined with | rather than ||, so every field is copied even after the
        // first one that differs. Changed then fires once.
        bool changed = Store(FName, f->FName) | Store(FSize, f->FSize) | Store(FStyle, f->FStyle) |
                       Store(FColor, f->FColor) | Store(FCharset, f->FCharset) | Store(FPitch, f->FPitch) |
                       Store(FOrientation, f->FOrientation);
        if (changed)
            Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TFont::SetOrientation(int Value)
{
    // The remainder keeps the sign in C++: 3700 becomes 100 and -100 stays -100.
    if (Store(FOrientation, Value % 3600))
        Changed();
}

void TFont::SetName(const std::string& Value)
{
    // An empty name is ignored, and the font keeps its current one.
    if (!Value.empty() && Store(FName, Value))
        Changed();
}
void TFont::SetSize(int Value)
{
    if (Store(FSize, Value))
        Changed();
}
// The height is the negated pixel size; example: size 12 at 96 pixels per inch gives -16.
int TFont::Height() const { return -MulDiv(FSize, ScreenPixelsPerInch(), 72); }
void TFont::SetHeight(int Value)
{
    // The sign is dropped, so 16 and -16 both give size 12 at 96 pixels per inch.
    const int h = Value < 0 ? -Value : Value;
    SetSize(MulDiv(h, 72, ScreenPixelsPerInch()));
}
void TFont::SetStyle(TFontStyles Value)
{
    if (Store(FStyle, Value))
        Changed();
}
void TFont::SetColor(TColor Value)
{
    if (Store(FColor, Value))
        Changed();
}
void TFont::SetCharset(TFontCharset Value)
{
    if (Store(FCharset, Value))
        Changed();
}
void TFont::SetPitch(TFontPitch Value)
{
    if (Store(FPitch, Value))
        Changed();
}

int TFont::PixelSize() const
{
    const int px = MulDiv(FSize < 0 ? -FSize : FSize, ScreenPixelsPerInch(), 72);
    // A negative size counts by its magnitude; the result is kept within 1..1000 pixels.
    return std::clamp(px, 1, 1000);
}

const std::string& TFont::FamilyName() const
{
    // Built lazily and cached until Changed clears it.
    if (FFamily.empty())
        FFamily = SubstituteFontFamily(FName, FPitch);
    return FFamily;
}

const std::string& TFont::Description() const
{
    // The key joins family, pixel size, weight, italic and underline and strike flags, and pitch.
    // Example: a bold italic 16-pixel font gives "Family|16|700|i--|" followed by the pitch
    // number.
    if (FDescription.empty()) {
        FDescription = FamilyName();
        FDescription += '|' + std::to_string(PixelSize());
        FDescription += FStyle.Contains(fsBold) ? "|700" : "|400";
        FDescription += FStyle.Contains(fsItalic) ? "|i" : "|-";
        FDescription += FStyle.Contains(fsUnderline) ? "u" : "-";
        FDescription += FStyle.Contains(fsStrikeOut) ? "s" : "-";
        FDescription += '|' + std::to_string(static_cast<int>(FPitch));
    }
    return FDescription;
}

// ---- TPen, TBrush -------------------------------------------------------------------
void TPen::Changed()
{
    if (OnChange)
        OnChange(this);
}
void TPen::Assign(const TPersistent* Source)
{
    if (auto* p = dynamic_cast<const TPen*>(Source)) {
        // The | joins run every Store, so all three fields are copied.
        if (Store(FColor, p->FColor) | Store(FWidth, p->FWidth) | Store(FStyle, p->FStyle))
            Changed();
        return;
    }
    TPersistent::Assign(Source);
}
void TPen::SetColor(TColor Value)
{
    if (Store(FColor, Value))
        Changed();
}
void TPen::SetWidth(int Value)
{
    // Negative widths become 0.
    if (Store(FWidth, std::max(Value, 0)))
        Changed();
}
void TPen::SetStyle(TPenStyle Value)
{
    if (Store(FStyle, Value))
        Changed();
}

TBrush::TBrush() = default;
TBrush::~TBrush() = default;
void TBrush::Changed()
{
    if (OnChange)
        OnChange(this);
}
void TBrush::Assign(const TPersistent* Source)
{
    if (auto* b = dynamic_cast<const TBrush*>(Source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        // SetBitmap fires its own Changed when a bitmap is involved, so OnChange can run twice in
        // one Assign.
        SetBitmap(b->Bitmap());
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}
void TBrush::SetColor(TColor Value)
{
    // Setting a color on a clear brush also makes it solid, since a color alone would otherwise
    // never show.
    if (Store(FColor, Value) | Store(FStyle, FStyle == TBrushStyle::bsClear ? TBrushStyle::bsSolid : FStyle))
        Changed();
}
void TBrush::SetStyle(TBrushStyle Value)
{
    if (Store(FStyle, Value))
        Changed();
}
void TBrush::SetBitmap(const TBitmap* Value)
{
    // Clearing a brush that has no bitmap does nothing and fires no change.
    if (!Value && !FBitmap)
        return;
    FPatternKey.clear();
    FPatternAllOnes = FPatternAllZeros = false;
    if (Value) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(Value);
        FBitmap = std::move(copy);
        const int w = FBitmap->Width(), h = FBitmap->Height();
        // The key is "WxH:" followed by one digit per pixel, row by row. Example: a 2x1 bitmap
        // with bits 1, 0 gives "2x1:10".
        FPatternKey = std::to_string(w) + 'x' + std::to_string(h) + ':';
        // Both flags start True only for a non-empty bitmap, so an empty one reports neither all
        // ones nor all zeros.
        FPatternAllOnes = FPatternAllZeros = w > 0 && h > 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool bit = FBitmap->Bit(x, y);
                FPatternKey += bit ? '1' : '0';
                FPatternAllOnes = FPatternAllOnes && bit;
                FPatternAllZeros = FPatternAllZeros && !bit;
            }
    } else {
        FBitmap.reset();
    }
    Changed();
}

// ---- TPicture -----------------------------------------------------------------------
TPicture::TPicture() : FBitmap(std::make_unique<TBitmap>()) {}
TPicture::~TPicture() = default;

void TPicture::Changed()
{
    if (OnChange)
        OnChange(this);
}
// These forward to FBitmap, which every constructor and loader sets, so it is never null.
int TPicture::Width() const { return FBitmap->Width(); }
int TPicture::Height() const { return FBitmap->Height(); }
bool TPicture::Empty() const { return FBitmap->Empty(); }

void TPicture::Assign(const TPersistent* Source)
{
    // A null source empties the picture.
    if (!Source) {
        Clear();
        return;
    }
    if (auto* p = dynamic_cast<const TPicture*>(Source)) {
        FBitmap->Assign(p->FBitmap.get());
        FFormat = p->FFormat;
        Changed();
        return;
    }
    if (auto* b = dynamic_cast<const TBitmap*>(Source)) {
        SetBitmap(*b);
        return;
    }
    TPersistent::Assign(Source);
}

void TPicture::SetBitmap(const TBitmap& Value)
{
    FBitmap->Assign(&Value);
    // An empty bitmap records no format.
    FFormat = Value.Empty() ? TPictureFormat::pfNone : TPictureFormat::pfBitmap;
    Changed();
}

void TPicture::Clear()
{
    // A fresh bitmap object replaces the old one rather than clearing it in place.
    FBitmap = std::make_unique<TBitmap>();
    FFormat = TPictureFormat::pfNone;
    Changed();
}

void TPicture::LoadFromBytes(std::string_view Bytes)
{
    auto decoded = std::make_unique<TBitmap>();
    // The picture is decoded into a new bitmap, and the current one is replaced only after
    // DecodePicture returns.
    const TPictureFormat format = DecodePicture(Bytes, *decoded);
    FBitmap = std::move(decoded);
    FFormat = format;
    Changed();
}

void TPicture::LoadFromFile(const std::string& FileName)
{
    TFileStream f(FileName, fmOpenRead);
    LoadFromStream(f);
}

void TPicture::LoadFromStream(TStream& Stream)
{
    // Never more than the largest picture could need, whatever the stream claims.
    const int64_t rest = Stream.Size() - Stream.Position();
    // The check uses the bytes left after the current position, before anything is read into
    // memory.
    if (rest > MaxPictureBytes)
        throw EInvalidGraphic("Unknown picture format");
    LoadFromBytes(Stream.ReadRest());
}

} // namespace pendrel

namespace pendrel {

// ---- graphics ---------------------------------------------------------------------------------

void TGraphic::LoadFromFile(const std::string& FileName)
{
    // Non-regular names fail first with their reason, before the file is opened and its whole size
    // is checked.
    CheckRegularFile(FileName);
    TFileStream f(FileName, fmOpenRead);
    if (f.Size() > MaxPictureBytes)
        throw EInvalidGraphic("Picture file too large: \"" + FileName + "\"");
    LoadFromStream(f);
}

void TGraphic::SaveToFile(const std::string& FileName) const
{
    // fmCreate creates or truncates the file.
    TFileStream f(FileName, fmCreate);
    SaveToStream(f);
}

void TBitmap::Draw(TCanvas& Canvas, const TRect& Rect) const
{
    // An empty bitmap draws nothing.
    if (!Empty())
        Canvas.StretchDraw(Rect, *this);
}

void TBitmap::LoadFromStream(TStream& Stream)
{
    const int64_t rest = Stream.Size() - Stream.Position();
    if (rest > MaxPictureBytes)
        throw EInvalidGraphic("Not a valid BMP picture");
    DecodePicture(Stream.ReadRest(), *this);
    if (OnChange)
        OnChange(this);
}

void TBitmap::SaveToStream(TStream& Stream) const
{
    const int w = Width();
    const int h = Height();
    // Each 24-bit row is padded to a multiple of 4 bytes. Example: width 5 needs 15 bytes, and (15
    // + 3) & ~3 gives 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(h);
    std::string out;
    out.reserve(54 + imageBytes);
    // All header fields are written little-endian, low byte first.
    auto u16 = [&](uint32_t V) {
        out.push_back(static_cast<char>(V & 0xFF));
        out.push_back(static_cast<char>((V >> 8) & 0xFF));
    };
    auto u32 = [&](uint32_t V) {
        u16(V & 0xFFFF);
        u16(V >> 16);
    };
    out += "BM";
    u32(54 + imageBytes);
    u32(0);
    // Pixel data starts after the 14-byte file header and the 40-byte info header, at offset 54.
    u32(54);
    u32(40);                     // info header size
    u32(static_cast<uint32_t>(w));
    u32(static_cast<uint32_t>(h));  // bottom-up rows
    u16(1);
    u16(24);
    u32(0);  // no compression
    u32(imageBytes);
    // Pixels per metre from pixels per inch, since one inch is 0.0254 m, hence ×10000/254.
    const uint32_t ppm = static_cast<uint32_t>(MulDiv(ScreenPixelsPerInch(), 10000, 254));
    u32(ppm);
    u32(ppm);
    u32(0);
    u32(0);
    // A positive height means bottom-up rows, so the last row is written first.
    for (int y = h - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            const TColor c = Pixel(x, y);
            out.push_back(static_cast<char>((c >> 16) & 0xFF));  // blue
            out.push_back(static_cast<char>((c >> 8) & 0xFF));   // green
            out.push_back(static_cast<char>(c & 0xFF));          // red
        }
        // Zero bytes pad the row to rowBytes.
        out.append(rowBytes - (out.size() - start), '\0');
    }
    Stream.WriteString(out);
}

// ---- icons ------------------------------------------------------------------------------------

TIcon::TIcon() : FImage(std::make_unique<TBitmap>()) {}
TIcon::~TIcon() = default;

void TIcon::Assign(const TPersistent* Source)
{
    if (auto* i = dynamic_cast<const TIcon*>(Source)) {
        // Assigning an icon to itself copies nothing.
        if (i != this) {
            FImage->Assign(i->FImage.get());
            FBytes = i->FBytes;
        }
        return;
    }
    TPersistent::Assign(Source);
}

void TIcon::Draw(TCanvas& Canvas, const TRect& Rect) const
{
    if (!Empty())
        Canvas.StretchDraw(Rect, *FImage);
}

void TIcon::LoadFromStream(TStream& Stream)
{
    const int64_t rest = Stream.Size() - Stream.Position();
    if (rest > MaxPictureBytes)
        throw EInvalidGraphic("Invalid icon");
    std::string bytes = Stream.ReadRest();
    auto image = std::make_unique<TBitmap>();
    // FImage and FBytes are replaced only after DecodeIcon returns, and the raw bytes are kept for
    // saving.
    DecodeIcon(bytes, *image);
    FImage = std::move(image);
    FBytes = std::move(bytes);
}

// Saving writes back the bytes loaded last, not a re-encoding of the image.
void TIcon::SaveToStream(TStream& Stream) const { Stream.WriteString(FBytes); }

} // namespace pendrel
