// Drawing: fonts and their metrics, pens, brushes, canvases, bitmaps, pictures and image lists.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/Types.h"

namespace pendrel {

class TCanvas;
class TBitmap;

// A picture that can't be read: "Not a valid JPEG picture", "Unknown picture format", ...
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// Screen pixels per inch, read once; tests and the default pin it at 96.
int ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int Value);
// The primary screen's size in pixels (800 x 600 without a screen).
TSize ScreenSize();

// ---- fonts ---------------------------------------------------------------------------
enum class TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;
constexpr TFontCharset DEFAULT_CHARSET = 1;

// What a font measures at: per-byte advances (each byte as its Windows-1252 character)
// and the text metrics. The script values are 0 (no outline metrics).
struct TFontMetrics {
    int Overhang = 0;
    int Ascent = 0;
    int Descent = 0;
    int AveCharWidth = 0;
    int Height = 0;
    int MaxCharWidth = 0;
    int SubscriptSize = 0;
    int SubscriptOffset = 0;
    int SuperscriptOffset = 0;
    bool FixedPitch = false;
    std::array<int, 256> Widths{};
};

class TFont : public TPersistent {
public:
    TFont();
    std::string ClassName() const override { return "TFont"; }
    void Assign(const TPersistent* Source) override;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    int Size() const { return FSize; }
    void SetSize(int Value);
    // Negative: the character height in pixels (-MulDiv(Size, ppi, 72)).
    int Height() const;
    void SetHeight(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    // The angle text is written at, in tenths of a degree counter-clockwise (900: upwards).
    int Orientation() const { return FOrientation; }
    void SetOrientation(int Value);

    // The installed family drawn for Name (Windows names substituted, unknown names fall back).
    const std::string& FamilyName() const;
    // The pixel size, clamped to 1..1000.
    int PixelSize() const;
    // Identifies the face drawn: family, pixel size, weight, italic, underline, strike-out, pitch.
    const std::string& Description() const;
    // Measured by the platform on every call; the font manager caches.
    TFontMetrics Measure() const;

    TNotifyEvent OnChange;

private:
    void Changed();
    std::string FName = "MS Sans Serif";
    int FSize = 8;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = TFontPitch::fpDefault;
    int FOrientation = 0;
    mutable std::string FFamily;
    mutable std::string FDescription;
};

// The installed family for a font name: the Windows names map to the metric-compatible
// families (case ignored); a name that is not installed falls back to one that is.
std::string SubstituteFontFamily(std::string_view Name, TFontPitch Pitch = TFontPitch::fpDefault);

// ---- pens and brushes -----------------------------------------------------------------
enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen : public TPersistent {
public:
    std::string ClassName() const override { return "TPen"; }
    void Assign(const TPersistent* Source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = TPenStyle::psSolid;
};

enum class TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TPersistent {
public:
    TBrush();
    ~TBrush() override;
    std::string ClassName() const override { return "TBrush"; }
    void Assign(const TPersistent* Source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    // A one-bit pattern (copied): a 0 bit paints in the text colour, a 1 bit in the
    // background colour, anchored at the origin. nullptr removes it.
    const TBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(const TBitmap* Value);
    // The pattern's size and bits, taken once when it is set: the canvas caches its brushes by it.
    const std::string& PatternKey() const { return FPatternKey; }
    // Whether every bit of the pattern is 1 (it fills in the background colour alone).
    bool PatternAllOnes() const { return FPatternAllOnes; }
    // Whether every bit is 0 (it fills in the text colour alone).
    bool PatternAllZeros() const { return FPatternAllZeros; }
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
    std::unique_ptr<TBitmap> FBitmap;
    std::string FPatternKey;
    bool FPatternAllOnes = false;
    bool FPatternAllZeros = false;
};

// ---- canvas ---------------------------------------------------------------------------
enum class TBkMode { bmTransparent, bmOpaque };

// ExtTextOut options.
constexpr unsigned ETO_OPAQUE = 2;
constexpr unsigned ETO_CLIPPED = 4;
// Text alignment flags.
constexpr unsigned TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6;
constexpr unsigned TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;

struct TCanvasImpl;

// Draws on a bitmap or a window through the platform's painter. The font, pen and brush
// are read at each call; text uses TextColor and, where opaque, BkColor.
class TCanvas : public TPersistent {
public:
    explicit TCanvas(std::unique_ptr<TCanvasImpl> Impl);
    ~TCanvas() override;
    std::string ClassName() const override { return "TCanvas"; }

    TFont& Font() { return FFont; }
    TPen& Pen() { return FPen; }
    TBrush& Brush() { return FBrush; }
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value) { FTextColor = Value; }
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value) { FBkColor = Value; }
    TBkMode BkMode() const { return FBkMode; }
    void SetBkMode(TBkMode Value) { FBkMode = Value; }
    unsigned TextAlign() const { return FTextAlign; }
    void SetTextAlign(unsigned Value) { FTextAlign = Value; }
    // Spreads Extra pixels over the next text's blanks (Count of them); 0, 0 ends it.
    void SetTextJustification(int Extra, int Count);
    TPoint PenPos() const { return FPenPos; }

    void FillRect(const TRect& R);
    // Fills with Brush instead of the canvas's own (patterns in TextColor and BkColor).
    void FillRect(const TRect& R, const TBrush& Brush);
    void FrameRect(const TRect& R);
    // Outline with the pen, inside filled with the brush.
    void Rectangle(const TRect& R);
    void MoveTo(int X, int Y);
    // The end point is not drawn.
    void LineTo(int X, int Y);
    void Polyline(const std::vector<TPoint>& Points);
    void Polygon(const std::vector<TPoint>& Points);
    // Closed outlines filled as one shape: where they overlap, alternately filled and not (a hole), or with
    // Winding filled wherever they wind round a point.
    void PolyPolygon(const std::vector<std::vector<TPoint>>& Polygons, bool Winding);
    // 3k + 1 points: a start point and k cubic segments.
    void PolyBezier(const std::vector<TPoint>& Points);

    // Bytes at (X, Y), Y the text's top (or as TextAlign says). Glyph k sits at X plus the first
    // k advances (nullptr: the font's own widths). ETO_OPAQUE fills Rect with BkColor first;
    // ETO_CLIPPED clips to Rect.
    void ExtTextOut(int X, int Y, unsigned Options, const TRect* Rect, std::string_view Text, const int* Advances);
    void TextOut(int X, int Y, std::string_view Text);
    TSize TextExtent(std::string_view Text);
    int TextWidth(std::string_view Text) { return TextExtent(Text).cx; }
    int TextHeight(std::string_view Text) { return TextExtent(Text).cy; }

    void SetClipRect(const TRect& R);
    void SetClipRegion(const std::vector<TRect>& Rects);
    void IntersectClipRect(const TRect& R);
    void ExcludeClipRect(const TRect& R);
    void RemoveClip();
    bool HasClip() const;

    void Draw(int X, int Y, const TBitmap& Bitmap);
    void StretchDraw(const TRect& Dest, const TBitmap& Bitmap);
    void CopyRect(const TRect& Dest, const TBitmap& Source, const TRect& SourceRect);
    void CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect);

    // Saves the drawing state (font, pen, brush, colours, modes, clip) and restores it.
    void SaveState();
    void RestoreState();

    TCanvasImpl& Impl() { return *FImpl; }

private:
    struct TState;
    std::unique_ptr<TCanvasImpl> FImpl;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    TColor FTextColor = clBlack;
    TColor FBkColor = clWhite;
    TBkMode FBkMode = TBkMode::bmOpaque;
    unsigned FTextAlign = TA_LEFT | TA_TOP;
    int FJustifyExtra = 0;
    int FJustifyCount = 0;
    TPoint FPenPos;
    std::vector<TState> FSaved;
};

// Restores a canvas's drawing state on every path out of a scope.
class TCanvasStateSaver {
public:
    explicit TCanvasStateSaver(TCanvas& C) : FC(C) { FC.SaveState(); }
    ~TCanvasStateSaver() { FC.RestoreState(); }
    TCanvasStateSaver(const TCanvasStateSaver&) = delete;
    TCanvasStateSaver& operator=(const TCanvasStateSaver&) = delete;

private:
    TCanvas& FC;
};

// ---- graphics, bitmaps, pictures, image lists ------------------------------------------
// A picture of some kind that knows its size, draws itself and loads and saves its bytes.
class TGraphic : public TPersistent {
public:
    std::string ClassName() const override { return "TGraphic"; }
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() == 0 || Height() == 0; }
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value) { FTransparent = Value; }
    // Draws the picture stretched to Rect.
    virtual void Draw(TCanvas& Canvas, const TRect& Rect) const = 0;
    // Raise EInvalidGraphic on bytes that are not a picture of the class.
    virtual void LoadFromStream(TStream& Stream) = 0;
    virtual void SaveToStream(TStream& Stream) const = 0;
    // Regular files only, no larger than MaxPictureBytes.
    virtual void LoadFromFile(const std::string& FileName);
    virtual void SaveToFile(const std::string& FileName) const;

private:
    bool FTransparent = false;
};

// A graphic class: its name and how to make an empty instance.
struct TGraphicClass {
    std::string Name;
    std::function<std::unique_ptr<TGraphic>()> Create;
    template <class T>
    static TGraphicClass Of(std::string AName)
    {
        return {std::move(AName), [] { return std::make_unique<T>(); }};
    }
};

enum class TPixelFormat { pf1bit, pf32bit };

struct TBitmapImpl;

class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int Width, int Height, TPixelFormat Format = TPixelFormat::pf32bit);
    ~TBitmap() override;
    std::string ClassName() const override { return "TBitmap"; }
    void Assign(const TPersistent* Source) override;

    int Width() const override;
    int Height() const override;
    bool Empty() const override { return Width() == 0 || Height() == 0; }
    void Draw(TCanvas& Canvas, const TRect& Rect) const override;
    // Reads BMP (or PNG or JPEG) bytes; writes BMP: a 40-byte info header, 24-bit rows padded to 4 bytes.
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    // New contents are white (32-bit) or all 1 bits (one-bit).
    void SetSize(int Width, int Height);
    TPixelFormat PixelFormat() const;
    void SetPixelFormat(TPixelFormat Value);
    // The bitmap's canvas, created on first use.
    TCanvas& Canvas();
    TColor Pixel(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color);
    // A one-bit bitmap from rows of bits, most significant bit leftmost.
    static std::unique_ptr<TBitmap> FromBits(int Width, int Height, const std::vector<uint32_t>& Rows);
    bool Bit(int X, int Y) const;
    // PNG for a name ending in ".png", else BMP; raises EFCreateError when the file can't be written.
    void SaveToFile(const std::string& FileName) const override;

    TNotifyEvent OnChange;
    TBitmapImpl& Impl() const { return *FImpl; }

private:
    void EndPainting();
    std::unique_ptr<TBitmapImpl> FImpl;
    std::unique_ptr<TCanvas> FCanvas;
};

enum class TPictureFormat { pfNone, pfBitmap, pfJpeg, pfPng };

// Largest picture accepted: sides and decoded bytes, checked from the file's header.
constexpr int MaxPictureSide = 16384;
constexpr int64_t MaxPictureBytes = int64_t{128} << 20;

// A picture read from a BMP, JPEG or PNG file, recognised by its signature. A picture that
// can't be read raises EInvalidGraphic and keeps the old one.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    std::string ClassName() const override { return "TPicture"; }
    void Assign(const TPersistent* Source) override;

    int Width() const;
    int Height() const;
    bool Empty() const;
    TPictureFormat Format() const { return FFormat; }
    // The decoded picture (empty bitmap when none).
    const TBitmap& Bitmap() const { return *FBitmap; }
    void SetBitmap(const TBitmap& Value);
    void LoadFromFile(const std::string& FileName);
    void LoadFromStream(TStream& Stream);
    void LoadFromBytes(std::string_view Bytes);
    void Clear();

    TNotifyEvent OnChange;

private:
    void Changed();
    std::unique_ptr<TBitmap> FBitmap;
    TPictureFormat FFormat = TPictureFormat::pfNone;
};

// Decodes BMP, JPEG or PNG bytes into Dest; raises EInvalidGraphic.
TPictureFormat DecodePicture(std::string_view Bytes, TBitmap& Dest);

// An icon: the largest image of an ICO file, kept with the file's bytes.
class TIcon : public TGraphic {
public:
    TIcon();
    ~TIcon() override;
    std::string ClassName() const override { return "TIcon"; }
    void Assign(const TPersistent* Source) override;
    int Width() const override { return FImage->Width(); }
    int Height() const override { return FImage->Height(); }
    void Draw(TCanvas& Canvas, const TRect& Rect) const override;
    // Raises EInvalidGraphic "Invalid icon" on bytes that are no icon (or a too large one).
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    const TBitmap& Image() const { return *FImage; }

private:
    std::unique_ptr<TBitmap> FImage;
    std::string FBytes;
};

// Decodes ICO bytes (its largest image) into Dest; raises EInvalidGraphic.
void DecodeIcon(std::string_view Bytes, TBitmap& Dest);

// A Windows metafile (with or without its 22-byte placeable header) or an enhanced metafile,
// kept as its bytes and drawn by our own player (Metafile.cpp). Sizes come from the header:
// pixels at 96 per inch and hundredths of a millimetre.
class TMetafile : public TGraphic {
public:
    std::string ClassName() const override { return "TMetafile"; }
    void Assign(const TPersistent* Source) override;
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    int MMWidth() const { return FMMWidth; }
    int MMHeight() const { return FMMHeight; }
    bool Enhanced() const { return FEnhanced; }
    // Plays the records scaled to Rect, clipped to it.
    void Draw(TCanvas& Canvas, const TRect& Rect) const override;
    // Raises EInvalidGraphic "Invalid metafile" on bytes that are no metafile (or too large).
    void LoadFromStream(TStream& Stream) override;
    void LoadFromBytes(std::string_view Bytes);
    // An enhanced metafile as read; a Windows metafile always with a placeable header (made
    // from the size when the file had none).
    void SaveToStream(TStream& Stream) const override;
    std::string SavedBytes() const;
    void Clear();

private:
    std::string FBytes;  // the records, without a placeable header
    bool FEnhanced = false;
    int FWidth = 0;
    int FHeight = 0;
    int FMMWidth = 0;
    int FMMHeight = 0;
    // Windows metafile: the placeable header's box and units per inch (0: none).
    int FBoxLeft = 0, FBoxTop = 0, FBoxRight = 0, FBoxBottom = 0, FInch = 0;
};

// Plays metafile records (EMF when Enhanced, else WMF records after any placeable header) on a
// canvas, the picture's frame mapped to Dest. Every length, count and offset is checked; unknown
// and broken records are skipped.
void PlayMetafile(TCanvas& Canvas, const TRect& Dest, std::string_view Records, bool Enhanced, const TRect& Frame);

// BMP file bytes for a packed DIB (info header, palette, pixels): the 14-byte file header with the
// pixel offset after the info header and the palette. False when the DIB header is unusable.
bool BitmapFileFromDib(std::string_view InfoAndPalette, std::string_view Pixels, std::string& File);

struct TImageListImpl;

// Images of one size; a masked colour becomes transparent.
class TImageList : public TPersistent {
public:
    TImageList(int Width = 16, int Height = 16);
    ~TImageList() override;
    std::string ClassName() const override { return "TImageList"; }
    void Assign(const TPersistent* Source) override;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const;
    // Cuts Bitmap into images of Width; pixels of MaskColor become transparent. Returns the first index.
    int AddMasked(const TBitmap& Bitmap, TColor MaskColor);
    void Clear();
    void Draw(TCanvas& Canvas, int X, int Y, int Index) const;
    TNotifyEvent OnChange;

private:
    void Changed();
    int FWidth;
    int FHeight;
    std::unique_ptr<TImageListImpl> FImpl;
};

} // namespace pendrel
