// Drawing: the plain parts of fonts, pens, brushes and pictures (the Qt side draws and measures).
#include "platform/Graphics.h"

#include <algorithm>

#include "platform/MulDiv.h"

namespace pendrel {

namespace {
int GPixelsPerInch = 96;

} // namespace

int ScreenPixelsPerInch() { return GPixelsPerInch; }
void SetScreenPixelsPerInch(int Value) { GPixelsPerInch = std::clamp(Value, 24, 960); }

// ---- TFont --------------------------------------------------------------------------
TFont::TFont() = default;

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
        bool changed = Store(FName, f->FName) | Store(FSize, f->FSize) | Store(FStyle, f->FStyle) |
                       Store(FColor, f->FColor) | Store(FCharset, f->FCharset) | Store(FPitch, f->FPitch);
        if (changed)
            Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TFont::SetName(const std::string& Value)
{
    if (!Value.empty() && Store(FName, Value))
        Changed();
}
void TFont::SetSize(int Value)
{
    if (Store(FSize, Value))
        Changed();
}
int TFont::Height() const { return -MulDiv(FSize, ScreenPixelsPerInch(), 72); }
void TFont::SetHeight(int Value)
{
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
    return std::clamp(px, 1, 1000);
}

const std::string& TFont::FamilyName() const
{
    if (FFamily.empty())
        FFamily = SubstituteFontFamily(FName, FPitch);
    return FFamily;
}

const std::string& TFont::Description() const
{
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
        SetBitmap(b->Bitmap());
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}
void TBrush::SetColor(TColor Value)
{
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
    if (!Value && !FBitmap)
        return;
    FPatternKey.clear();
    FPatternAllOnes = FPatternAllZeros = false;
    if (Value) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(Value);
        FBitmap = std::move(copy);
        const int w = FBitmap->Width(), h = FBitmap->Height();
        FPatternKey = std::to_string(w) + 'x' + std::to_string(h) + ':';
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
int TPicture::Width() const { return FBitmap->Width(); }
int TPicture::Height() const { return FBitmap->Height(); }
bool TPicture::Empty() const { return FBitmap->Empty(); }

void TPicture::Assign(const TPersistent* Source)
{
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
    FFormat = Value.Empty() ? TPictureFormat::pfNone : TPictureFormat::pfBitmap;
    Changed();
}

void TPicture::Clear()
{
    FBitmap = std::make_unique<TBitmap>();
    FFormat = TPictureFormat::pfNone;
    Changed();
}

void TPicture::LoadFromBytes(std::string_view Bytes)
{
    auto decoded = std::make_unique<TBitmap>();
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
    if (rest > MaxPictureBytes)
        throw EInvalidGraphic("Unknown picture format");
    LoadFromBytes(Stream.ReadRest());
}

} // namespace pendrel
