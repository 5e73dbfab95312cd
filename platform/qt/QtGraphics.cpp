// The Qt side of drawing: canvases over QPainter, bitmaps as QImage, font faces and picture decoding.
#include "platform/qt/QtGraphics.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/Cp1252.h"
#include "platform/JpegDecoder.h"

namespace pendrel {

// ---- application, colours -------------------------------------------------------------
void EnsureGuiApplication()
{
    // Only the first call with no application in the process creates one; an application that
    // already exists is reused as it is.
    if (QCoreApplication::instance())
        return;
    // argc and argv are static because QGuiApplication keeps referring to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "pendrel";
    static char* argv[] = {name, nullptr};
    // With no platform named in the environment, the offscreen plugin is chosen so drawing works
    // without a display; the 0 overwrite flag also leaves any existing value alone.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The function-local static builds the application once and keeps it until the program exits.
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

bool ToQColor(TColor Color, QColor& Out)
{
    // For these three values Out is left untouched and false comes back. Callers read false as
    // "draw nothing", or keep a default they set before the call.
    if (Color == -1 || Color == clNone || Color == clDefault)
        return false;
    // The colour goes through ColorToRGB before it is split, so the red, green and blue parts come
    // from the resolved RGB value.
    const TColor rgb = ColorToRGB(Color);
    Out = QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    return true;
}

TSize ScreenSize()
{
    EnsureGuiApplication();
    // The primary screen's size is used only when both sides are positive.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        if (s.width() > 0 && s.height() > 0)
            return {s.width(), s.height()};
    }
    // With no primary screen, or a zero side, a fixed 800 by 600 is reported.
    return {800, 600};
}

// ---- fonts -----------------------------------------------------------------------------
namespace {

std::string Lower(std::string_view S)
{
    // Only ASCII A to Z are lowered; every other byte, including bytes above 127, passes through
    // unchanged.
    std::string r(S);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool FamilyInstalled(const std::string& Family)
{
    return QFontDatabase::hasFamily(QString::fromStdString(Family));
}

// Unassigned Windows-1252 bytes and controls measure as the average width.
bool IsBlankByte(int B)
{
    // The values below 32 and 127 are control codes; the five high bytes listed are the unassigned
    // ones.
    return B < 32 || B == 127 || B == 0x81 || B == 0x8D || B == 0x8F || B == 0x90 || B == 0x9D;
}

} // namespace

namespace {
// This is declared ahead so SubstituteFontFamily can call it before its definition below.
std::string LookUpFontFamily(std::string_view Name, TFontPitch Pitch);
}

// Looked up once per name and pitch: asking the font database costs far more than a paint.
std::string SubstituteFontFamily(std::string_view Name, TFontPitch Pitch)
{
    // The mutex guards only the map. The slow lookup runs with the lock released, so two threads
    // may look up the same key at once, and emplace then keeps the first result stored.
    static std::mutex lock;
    static std::map<std::pair<std::string, int>, std::string> known;
    std::pair<std::string, int> key{std::string(Name), static_cast<int>(Pitch)};
    {
        std::lock_guard<std::mutex> guard(lock);
        if (auto it = known.find(key); it != known.end())
            return it->second;
    }
    // This step runs unlocked, so a database query in one thread does not hold up cache hits in
    // others.
    std::string family = LookUpFontFamily(Name, Pitch);
    std::lock_guard<std::mutex> guard(lock);
    // The cache stops growing at 4096 entries; after that, results are still returned but not
    // stored, which keeps memory bounded.
    if (known.size() < 4096)
        known.emplace(std::move(key), family);
    return family;
}

namespace {
// The lookup tries three things in order: the mapped or given name if it is installed, then
// Liberation Mono or Sans chosen by pitch, then the toolkit's default family for a monospace or
// sans-serif hint. Example: "Arial" maps to "Liberation Sans"; an unmapped, missing name with
// variable pitch falls back to "Liberation Sans" when that family is installed.
std::string LookUpFontFamily(std::string_view Name, TFontPitch Pitch)
{
    EnsureGuiApplication();
    const std::string key = Lower(Name);
    // An unmapped name starts as itself, so it is tried as given before any fallback.
    std::string family(Name);
    if (key == "courier new" || key == "courier")
        family = "Liberation Mono";
    else if (key == "times new roman" || key == "times")
        family = "Liberation Serif";
    else if (key == "arial" || key == "ms sans serif" || key == "microsoft sans serif" || key == "tahoma" ||
             key == "helvetica")
        family = "Liberation Sans";
    // An empty name skips the database check and goes straight to the fallbacks.
    if (!family.empty() && FamilyInstalled(family))
        return family;
    const char* fallback = Pitch == TFontPitch::fpFixed ? "Liberation Mono" : "Liberation Sans";
    if (FamilyInstalled(fallback))
        return fallback;
    const QFont::StyleHint hint = Pitch == TFontPitch::fpFixed ? QFont::Monospace : QFont::SansSerif;
    QFont f;
    f.setStyleHint(hint);
    // This is the last resort: the family the toolkit picks for the style hint, which needs no
    // installed Liberation fonts.
    return f.defaultFamily().toStdString();
}
} // namespace

// Faces are cached by the font's Description() and never removed. The map holds each face through
// a unique_ptr, so a returned reference stays valid after later insertions. Each face carries a
// QFont, a QRawFont, metrics, and per-byte widths, glyph indexes and ink boxes for all 256
// Windows-1252 bytes.
const TFontFace& FontFace(const TFont& Font)
{
    EnsureGuiApplication();
    static std::unordered_map<std::string, std::unique_ptr<TFontFace>> faces;
    const std::string& key = Font.Description();
    auto it = faces.find(key);
    if (it != faces.end())
        return *it->second;

    auto face = std::make_unique<TFontFace>();
    QFont& f = face->Font;
    // The family name is used as stored in the font; any substitution must already have happened.
    f.setFamily(QString::fromStdString(Font.FamilyName()));
    f.setPixelSize(Font.PixelSize());
    const TFontStyles st = Font.Style();
    f.setBold(st.Contains(fsBold));
    f.setItalic(st.Contains(fsItalic));
    f.setUnderline(st.Contains(fsUnderline));
    f.setStrikeOut(st.Contains(fsStrikeOut));
    // Kerning is off and merging is disabled, so each byte's advance is exactly its Widths entry
    // and every glyph comes from the single raw font made below. ExtTextOut places glyphs by those
    // widths alone.
    f.setKerning(false);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferMatch));
    f.setHintingPreference(QFont::PreferFullHinting);
    // The raw font supplies the glyph indexes and bounding boxes; ExtTextOut draws through it with
    // a glyph run.
    face->Raw = QRawFont::fromFont(f);

    QFontMetrics fm(f);
    TFontMetrics& m = face->Metrics;
    m.Ascent = fm.ascent();
    m.Descent = fm.descent();
    // Height is ascent plus descent only, with no leading added.
    m.Height = m.Ascent + m.Descent;
    // The value is at least 1, so blank bytes, which take this width, never measure zero.
    m.AveCharWidth = std::max(1, fm.averageCharWidth());
    m.MaxCharWidth = std::max(1, fm.maxWidth());
    m.FixedPitch = QFontInfo(f).fixedPitch();
    // One character per byte value, in byte order: blank bytes become spaces, so position b in the
    // string always stands for byte b.
    QString all;
    for (int b = 0; b < 256; ++b)
        all.append(QChar(static_cast<char16_t>(IsBlankByte(b) ? 32 : Cp1252ToUnicode(static_cast<uint8_t>(b)))));
    for (int b = 0; b < 256; ++b)
        m.Widths[static_cast<size_t>(b)] = IsBlankByte(b) ? m.AveCharWidth : fm.horizontalAdvance(all.at(b));
    // Glyph indexes are filled only for a valid raw font. ExtTextOut checks that same validity
    // before it draws any glyph.
    if (face->Raw.isValid()) {
        QList<quint32> glyphs = face->Raw.glyphIndexesForString(all);
        for (int b = 0; b < 256 && b < glyphs.size(); ++b)
            face->Glyphs[static_cast<size_t>(b)] = IsBlankByte(b) ? 0 : glyphs[b];
    }
    // Each glyph's ink about its pen position on the baseline, a pixel wider all round for
    // rasterising and hinting.
    for (int b = 0; b < 256; ++b) {
        const quint32 g = face->Glyphs[static_cast<size_t>(b)];
        const QRectF r = g ? face->Raw.boundingRect(g) : QRectF();
        // Glyph 0 and inkless glyphs such as a space have an empty rectangle, so their Ink entry
        // is left as it was.
        if (r.isEmpty())
            continue;
        TGlyphInk& k = face->Ink[static_cast<size_t>(b)];
        // Example: a glyph box running from 0.3 to 6.2 across gives Left = 0 - 1 = -1 and Right =
        // 7 + 1 = 8. Top is negative because the box sits above the baseline.
        k.Left = static_cast<int>(std::floor(r.left())) - 1;
        k.Right = static_cast<int>(std::ceil(r.right())) + 1;
        k.Top = static_cast<int>(std::floor(r.top())) - 1;
        k.Bottom = static_cast<int>(std::ceil(r.bottom())) + 1;
    }
    auto [pos, _] = faces.emplace(key, std::move(face));
    return *pos->second;
}

// Measuring builds the font's face on first use and afterwards reuses the cached one.
TFontMetrics TFont::Measure() const { return FontFace(*this).Metrics; }

// ---- canvas ------------------------------------------------------------------------------
QPainter* TCanvasImpl::Painter()
{
    // A canvas made over a caller's painter always uses that painter, and never begins or ends it.
    if (External)
        return External;
    // With no image, or a null one, the result is null, and every drawing method then does
    // nothing.
    if (!Image || Image->isNull())
        return nullptr;
    // The owned painter is begun once on the image and stays active until End. A failed begin
    // drops it, so a later call tries again.
    if (!Owned) {
        Owned = std::make_unique<QPainter>();
        if (!Owned->begin(Image)) {
            Owned.reset();
            return nullptr;
        }
    }
    return Owned.get();
}

// Clip tracking is reset because it describes the painter that is being ended. An external painter
// is left active.
void TCanvasImpl::End()
{
    ClipTracked = false;
    ClipOn = false;
    Clip = QRegion();
    if (Owned) {
        Owned->end();
        Owned.reset();
    }
}

std::unique_ptr<TCanvas> CreateCanvas(QPainter& Painter)
{
    // The canvas does not own the painter, so the painter must outlive the canvas.
    return std::make_unique<TCanvas>(std::make_unique<TCanvasImpl>(&Painter));
}

namespace {

// A TRect's right and bottom are exclusive. Example: TRect(2, 3, 10, 7) becomes QRect(2, 3, 8, 4),
// whose right() is 9.
QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }

QImage PatternImage(const TBitmap& Pattern, const QColor& Zero, const QColor& One)
{
    const int w = Pattern.Width(), h = Pattern.Height();
    // Each side is at least 1 pixel, so even an empty pattern yields an image the brush can use.
    QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, (Pattern.Bit(x, y) ? One : Zero).rgb());
    return img;
}

// Pattern brushes made once per (bits, text colour, background colour); a pattern of all ones
// fills solid in the background colour, one of all zeros in the text colour.
QBrush PatternBrush(const TBrush& B, const QColor& Zero, const QColor& One)
{
    // These two shortcuts come before the cache, so uniform patterns never build an image or take
    // a cache slot.
    if (B.PatternAllOnes())
        return QBrush(One);
    if (B.PatternAllZeros())
        return QBrush(Zero);
    // The cache is shared by all canvases with no lock. Its key is the pattern's bits plus both
    // colours, and it is emptied wholesale once it holds 4096 brushes.
    static std::unordered_map<std::string, QBrush> cache;
    std::string key = B.PatternKey();
    // Example: white bits over black give a key ending in "|4278190080|4294967295", because rgb()
    // includes the opaque alpha byte.
    key += '|' + std::to_string(Zero.rgb()) + '|' + std::to_string(One.rgb());
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    if (cache.size() >= 4096)
        cache.clear();
    QBrush made(PatternImage(*B.Bitmap(), Zero, One));
    cache.emplace(std::move(key), made);
    return made;
}

// The brush as Qt fills with it; false when it fills nothing.
bool MakeBrush(const TBrush& B, TColor TextColor, TColor BkColor, TBkMode Mode, QBrush& Out, QColor& HatchBack,
               bool& HasHatchBack)
{
    HasHatchBack = false;
    // A non-empty pattern bitmap wins over the brush's style and colour. Zero bits paint in the
    // text colour and one bits in the background colour; if either colour is unset, nothing is
    // filled.
    if (B.Bitmap() && !B.Bitmap()->Empty()) {
        QColor zero, one;
        if (!ToQColor(TextColor, zero) || !ToQColor(BkColor, one))
            return false;
        Out = PatternBrush(B, zero, one);
        return true;
    }
    QColor c;
    // A clear style, or a brush colour that ToQColor rejects, fills nothing.
    if (B.Style() == TBrushStyle::bsClear || !ToQColor(B.Color(), c))
        return false;
    Qt::BrushStyle style = Qt::SolidPattern;
    switch (B.Style()) {
    case TBrushStyle::bsHorizontal: style = Qt::HorPattern; break;
    case TBrushStyle::bsVertical: style = Qt::VerPattern; break;
    // Forward and backward are swapped between the two sets of style names.
    case TBrushStyle::bsFDiagonal: style = Qt::BDiagPattern; break;
    case TBrushStyle::bsBDiagonal: style = Qt::FDiagPattern; break;
    case TBrushStyle::bsCross: style = Qt::CrossPattern; break;
    case TBrushStyle::bsDiagCross: style = Qt::DiagCrossPattern; break;
    // Any other style, including solid, keeps Qt::SolidPattern.
    default: break;
    }
    Out = QBrush(c, style);
    // Hatched brushes report a background colour only in opaque mode; in transparent mode,
    // whatever lies between the hatch lines stays visible.
    if (style != Qt::SolidPattern && Mode == TBkMode::bmOpaque)
        HasHatchBack = ToQColor(BkColor, HatchBack);
    return true;
}

bool MakePen(const TPen& P, QPen& Out)
{
    QColor c;
    // A clear style, or a colour that ToQColor rejects, means no pen at all.
    if (P.Style() == TPenStyle::psClear || !ToQColor(P.Color(), c))
        return false;
    Out = QPen(c);
    // Widths of 0 or below become 1 pixel.
    Out.setWidth(std::max(1, P.Width()));
    // Flat caps end lines exactly at their end points instead of extending them by half the pen
    // width.
    Out.setCapStyle(Qt::FlatCap);
    Out.setJoinStyle(Qt::MiterJoin);
    switch (P.Style()) {
    case TPenStyle::psDash: Out.setStyle(Qt::DashLine); break;
    case TPenStyle::psDot: Out.setStyle(Qt::DotLine); break;
    case TPenStyle::psDashDot: Out.setStyle(Qt::DashDotLine); break;
    case TPenStyle::psDashDotDot: Out.setStyle(Qt::DashDotDotLine); break;
    default: Out.setStyle(Qt::SolidLine); break;
    }
    return true;
}

// A filled shape's outline and fill: the pen and brush as Qt draws them (none where they draw
// nothing), without antialiasing.
void SetShapePenAndBrush(QPainter& P, const TPen& Pen, const TBrush& Brush, TColor Text, TColor Bk, TBkMode Mode)
{
    QPen pen;
    QBrush qb;
    QColor back;
    bool hasBack = false;
    // Antialiasing is off so edges fall on whole pixels, matching what FillWith produces.
    P.setRenderHint(QPainter::Antialiasing, false);
    P.setPen(MakePen(Pen, pen) ? pen : QPen(Qt::NoPen));
    // The hatch background is not used here, so shapes drawn this way never get the opaque hatch
    // background that FillWith paints.
    P.setBrush(MakeBrush(Brush, Text, Bk, Mode, qb, back, hasBack) ? qb : QBrush(Qt::NoBrush));
}

// Fills with the brush (hatches over the background colour when opaque).
void FillWith(QPainter& P, const QRect& R, const TBrush& B, TColor Text, TColor Bk, TBkMode Mode)
{
    QBrush qb;
    QColor back;
    bool hasBack = false;
    if (!MakeBrush(B, Text, Bk, Mode, qb, back, hasBack))
        return;
    // The background goes down first, and the hatch lines are then drawn over it.
    if (hasBack)
        P.fillRect(R, back);
    // The brush origin is reset, so patterns in separately filled rectangles line up with each
    // other.
    P.setBrushOrigin(0, 0);
    P.fillRect(R, qb);
}

QImage ImageForDrawing(const QImage& Img, TColor Text, TColor Bk)
{
    // Only 1-bit images are recoloured; every other format is drawn as it is.
    if (Img.format() != QImage::Format_Mono && Img.format() != QImage::Format_MonoLSB)
        return Img;
    // The copy shares pixel data with the bitmap; only its colour table is replaced, and the
    // bitmap itself keeps black and white.
    QImage copy = Img;
    QColor zero(Qt::black), one(Qt::white);
    // Index 0 takes the text colour and index 1 the background colour. When a colour is unset,
    // black or white stays because ToQColor leaves its output untouched.
    ToQColor(Text, zero);
    ToQColor(Bk, one);
    copy.setColorTable({zero.rgb(), one.rgb()});
    return copy;
}

} // namespace

// SaveState pushes one of these onto FSaved and RestoreState pops it. Font, pen and brush are held
// as separate objects filled through Assign, so later changes to the canvas's own objects do not
// reach the snapshot.
struct TCanvas::TState {
    std::unique_ptr<TFont> Font = std::make_unique<TFont>();
    std::unique_ptr<TPen> Pen = std::make_unique<TPen>();
    std::unique_ptr<TBrush> Brush = std::make_unique<TBrush>();
    TColor TextColor;
    TColor BkColor;
    TBkMode BkMode;
    unsigned TextAlign;
    // This records whether the painter itself was saved, so RestoreState restores the painter only
    // when a matching save happened.
    bool PainterSaved = false;
    bool ClipTracked = false;
    bool ClipOn = false;
    QRegion Clip;
};

TCanvas::TCanvas(std::unique_ptr<TCanvasImpl> Impl) : FImpl(std::move(Impl))
{
    // The application must exist before any font or painter work through this canvas.
    EnsureGuiApplication();
    FFont.SetName("MS Sans Serif");
}

TCanvas::~TCanvas()
{
    // The saved states are dropped without restoring the painter, because End finishes an owned
    // painter whole.
    FSaved.clear();
    FImpl->End();
}

void TCanvas::SetTextJustification(int Extra, int Count)
{
    // A count of zero or below turns justification off completely. Example:
    // SetTextJustification(10, 0) stores 0 extra pixels over 0 blanks.
    FJustifyExtra = Count > 0 ? Extra : 0;
    FJustifyCount = Count > 0 ? Count : 0;
}

void TCanvas::FillRect(const TRect& R)
{
    QPainter* p = FImpl->Painter();
    if (!p || R.IsEmpty())
        return;
    // The fill uses the canvas brush and honours the background mode for hatches.
    FillWith(*p, ToQRect(R), FBrush, FTextColor, FBkColor, FBkMode);
}

void TCanvas::FillRect(const TRect& R, const TBrush& Brush)
{
    QPainter* p = FImpl->Painter();
    if (!p || R.IsEmpty())
        return;
    FillWith(*p, ToQRect(R), Brush, FTextColor, FBkColor, FBkMode);
}

// The frame is drawn with the brush, not the pen, as four strips one pixel wide; corner pixels are
// filled twice.
void TCanvas::FrameRect(const TRect& R)
{
    QPainter* p = FImpl->Painter();
    if (!p || R.IsEmpty())
        return;
    const QRect q = ToQRect(R);
    // q.bottom() and q.right() are the last pixel row and column inside R. Example: R(0, 0, 10, 5)
    // gives strips at y = 0 and y = 4 and at x = 0 and x = 9.
    FillWith(*p, QRect(q.left(), q.top(), q.width(), 1), FBrush, FTextColor, FBkColor, FBkMode);
    FillWith(*p, QRect(q.left(), q.bottom(), q.width(), 1), FBrush, FTextColor, FBkColor, FBkMode);
    FillWith(*p, QRect(q.left(), q.top(), 1, q.height()), FBrush, FTextColor, FBkColor, FBkMode);
    FillWith(*p, QRect(q.right(), q.top(), 1, q.height()), FBrush, FTextColor, FBkColor, FBkMode);
}

void TCanvas::Rectangle(const TRect& R)
{
    QPainter* p = FImpl->Painter();
    if (!p || R.IsEmpty())
        return;
    QPen pen;
    const bool hasPen = MakePen(FPen, pen);
    // With a pen, the fill shrinks by one pixel on each side so that it does not cover the
    // outline. Example: R(0, 0, 10, 10) is filled at (1, 1, 8, 8) and outlined by drawRect(0, 0,
    // 9, 9).
    const int inset = hasPen ? 1 : 0;
    FillWith(*p, QRect(R.Left + inset, R.Top + inset, R.Width() - 2 * inset, R.Height() - 2 * inset), FBrush, FTextColor,
             FBkColor, FBkMode);
    if (hasPen) {
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        // Subtracting 1 from each side keeps the outline on R's last row and column.
        p->drawRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1);
    }
}

void TCanvas::MoveTo(int X, int Y) { FPenPos = {X, Y}; }

void TCanvas::LineTo(int X, int Y)
{
    QPainter* p = FImpl->Painter();
    QPen pen;
    // A zero-length line draws nothing; the pen position still moves below.
    if (p && MakePen(FPen, pen) && (X != FPenPos.X || Y != FPenPos.Y)) {
        p->setRenderHint(QPainter::Antialiasing, false);
        // One-pixel solid horizontal and vertical lines are filled as rectangles so that the end
        // point is reliably left out.
        if (pen.width() == 1 && pen.style() == Qt::SolidLine && (X == FPenPos.X || Y == FPenPos.Y)) {
            // Straight one-pixel lines as exact pixel runs, the end point left out.
            int x0 = FPenPos.X, y0 = FPenPos.Y;
            QRect r;
            if (Y == y0)
                r = X > x0 ? QRect(x0, y0, X - x0, 1) : QRect(X + 1, y0, x0 - X, 1);
            else
                r = Y > y0 ? QRect(x0, y0, 1, Y - y0) : QRect(x0, Y + 1, 1, y0 - Y);
            p->fillRect(r, pen.color());
        } else {
            p->setPen(pen);
            p->drawLine(FPenPos.X, FPenPos.Y, X, Y);
        }
    }
    // The position moves even when nothing could be drawn, because there was no painter or no pen.
    FPenPos = {X, Y};
}

void TCanvas::Polyline(const std::vector<TPoint>& Points)
{
    if (Points.empty())
        return;
    // The pen position is restored afterwards, so a polyline leaves it where it was.
    const TPoint save = FPenPos;
    MoveTo(Points[0].X, Points[0].Y);
    for (size_t i = 1; i < Points.size(); ++i)
        LineTo(Points[i].X, Points[i].Y);
    FPenPos = save;
}

void TCanvas::Polygon(const std::vector<TPoint>& Points)
{
    QPainter* p = FImpl->Painter();
    // Fewer than two points draw nothing.
    if (!p || Points.size() < 2)
        return;
    QPolygon poly;
    for (const TPoint& pt : Points)
        poly << QPoint(pt.X, pt.Y);
    SetShapePenAndBrush(*p, FPen, FBrush, FTextColor, FBkColor, FBkMode);
    p->drawPolygon(poly);
    // Only the brush is reset after the draw; the pen set by SetShapePenAndBrush stays on the
    // painter.
    p->setBrush(Qt::NoBrush);
}

void TCanvas::PolyPolygon(const std::vector<std::vector<TPoint>>& Polygons, bool Winding)
{
    QPainter* p = FImpl->Painter();
    if (!p)
        return;
    QPainterPath path;
    // With the alternate (odd-even) rule, areas covered by two rings are left unfilled; with
    // winding, they are filled.
    path.setFillRule(Winding ? Qt::WindingFill : Qt::OddEvenFill);
    for (const std::vector<TPoint>& points : Polygons) {
        if (points.size() < 2)
            continue;
        QPolygon poly;
        for (const TPoint& pt : points)
            poly << QPoint(pt.X, pt.Y);
        path.addPolygon(poly);
        // Each ring is closed, so its outline returns to its first point.
        path.closeSubpath();
    }
    SetShapePenAndBrush(*p, FPen, FBrush, FTextColor, FBkColor, FBkMode);
    p->drawPath(path);
    p->setBrush(Qt::NoBrush);
}

void TCanvas::PolyBezier(const std::vector<TPoint>& Points)
{
    QPainter* p = FImpl->Painter();
    QPen pen;
    // The point count must be 1 + 3k: a start point, then three per segment. Counts such as 4, 7
    // and 10 draw; 5 or 6 draw nothing.
    if (!p || Points.size() < 4 || (Points.size() - 1) % 3 != 0 || !MakePen(FPen, pen))
        return;
    // The half-pixel offsets put the curve through pixel centres.
    QPainterPath path(QPointF(Points[0].X + 0.5, Points[0].Y + 0.5));
    for (size_t i = 1; i + 2 < Points.size(); i += 3)
        path.cubicTo(QPointF(Points[i].X + 0.5, Points[i].Y + 0.5), QPointF(Points[i + 1].X + 0.5, Points[i + 1].Y + 0.5),
                     QPointF(Points[i + 2].X + 0.5, Points[i + 2].Y + 0.5));
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
}

void TCanvas::ExtTextOut(int X, int Y, unsigned Options, const TRect* Rect, std::string_view Text, const int* Advances)
{
    QPainter* p = FImpl->Painter();
    if (!p)
        return;
    // Rotated text: drawn unrotated about its start point in a turned coordinate system.
    if (FFont.Orientation() != 0) {
        // Orientation is in tenths of a degree, and the negated angle turns the text
        // counter-clockwise on screen. Example: 900 rotates by -90 degrees, so the text runs
        // upward from (X, Y). The recursive call drops the rectangle, and with it any opaque fill
        // or clip.
        p->save();
        p->translate(X, Y);
        p->rotate(-FFont.Orientation() / 10.0);
        const int angle = FFont.Orientation();
        // Orientation is zeroed only for the nested call, so that call takes the unrotated path;
        // it is restored right afterwards.
        FFont.SetOrientation(0);
        ExtTextOut(0, 0, Options & ~ETO_CLIPPED, nullptr, Text, Advances);
        FFont.SetOrientation(angle);
        p->restore();
        return;
    }
    const TFontFace& face = FontFace(FFont);
    const TFontMetrics& m = face.Metrics;
    // At most 2^20 bytes are laid out or drawn; any bytes beyond that are ignored.
    const int n = static_cast<int>(std::min<size_t>(Text.size(), 1u << 20));

    // Advances: given, or the font's own widths with the justification spread over blanks.
    thread_local std::vector<int> own;
    const int* adv = Advances;
    if (!adv) {
        own.assign(static_cast<size_t>(n), 0);
        // The extra pixels are shared among the first FJustifyCount spaces, with later spaces
        // absorbing any remainder. Example: 10 extra over 3 blanks gives 3 (10 / 3), then 3 (7 /
        // 2), then 4 (4 / 1).
        int blanksLeft = FJustifyCount, extraLeft = FJustifyExtra;
        for (int i = 0; i < n; ++i) {
            const uint8_t b = static_cast<uint8_t>(Text[static_cast<size_t>(i)]);
            int w = m.Widths[b];
            if (b == ' ' && blanksLeft > 0) {
                const int e = extraLeft / blanksLeft;
                w += e;
                extraLeft -= e;
                --blanksLeft;
            }
            own[static_cast<size_t>(i)] = w;
        }
        adv = own.data();
    }
    // The total is summed in 64 bits, so many wide advances cannot overflow it.
    int64_t total = 0;
    for (int i = 0; i < n; ++i)
        total += adv[i];

    int x = X;
    // Centre is tested first and against all of its bits, so it takes precedence over the
    // right-alignment test that follows.
    if ((FTextAlign & TA_CENTER) == TA_CENTER)
        x = X - static_cast<int>(total / 2);
    else if (FTextAlign & TA_RIGHT)
        x = X - static_cast<int>(total);
    int top = Y;
    // Example: with ascent 11 and height 14, Y = 20 gives top = 9 for baseline alignment and top =
    // 6 for bottom alignment.
    if ((FTextAlign & TA_BASELINE) == TA_BASELINE)
        top = Y - m.Ascent;
    else if (FTextAlign & TA_BOTTOM)
        top = Y - m.Height;

    QColor bk;
    const bool hasBk = ToQColor(FBkColor, bk);
    // ETO_OPAQUE fills the whole rectangle in the background colour, whatever the background mode
    // is.
    if ((Options & ETO_OPAQUE) && Rect && !Rect->IsEmpty() && hasBk)
        p->fillRect(ToQRect(*Rect), bk);

    // The glyph run, and the box that its ink and the line's box (an opaque background) can reach.
    QColor ink;
    // Glyphs are drawn only for non-empty text, a valid raw font and a set text colour. Without a
    // valid font, even the underline and strike-out rules are skipped.
    const bool inked = n > 0 && face.Raw.isValid() && ToQColor(FTextColor, ink);
    thread_local QList<quint32> glyphs;
    thread_local QList<QPointF> positions;
    glyphs.clear();
    positions.clear();
    const int64_t baseline = static_cast<int64_t>(top) + m.Ascent;
    // In opaque background mode, and only without ETO_OPAQUE, the text's own box (total advance by
    // font height) is filled behind it.
    const bool opaqueLine = !(Options & ETO_OPAQUE) && FBkMode == TBkMode::bmOpaque && hasBk && total > 0;
    // The extremes start inverted, so the first glyph or the line's box sets them.
    int64_t inkLeft = INT64_MAX, inkRight = INT64_MIN, inkTop = INT64_MAX, inkBottom = INT64_MIN;
    if (opaqueLine) {
        inkLeft = x;
        inkRight = static_cast<int64_t>(x) + total;
        inkTop = top;
        inkBottom = static_cast<int64_t>(top) + m.Height;
    }
    if (inked) {
        glyphs.reserve(n);
        positions.reserve(n);
        int64_t gx = x;
        for (int i = 0; i < n; ++i) {
            const uint8_t b = static_cast<uint8_t>(Text[static_cast<size_t>(i)]);
            // Glyph 0, which covers blank bytes and unmapped characters, advances the pen without
            // being drawn or widening the ink box.
            if (const uint32_t g = face.Glyphs[b]) {
                glyphs.push_back(g);
                // Positions are absolute, on the baseline at each pen x, so the run is drawn at
                // the origin below.
                positions.push_back(QPointF(static_cast<double>(gx), static_cast<double>(baseline)));
                const TGlyphInk& k = face.Ink[b];
                inkLeft = std::min(inkLeft, gx + k.Left);
                inkRight = std::max(inkRight, gx + k.Right);
                inkTop = std::min(inkTop, baseline + k.Top);
                inkBottom = std::max(inkBottom, baseline + k.Bottom);
            }
            gx += adv[i];
        }
    }
    const TFontStyles st = FFont.Style();
    const bool ruled = st.Contains(fsUnderline) || st.Contains(fsStrikeOut);
    bool clipped = (Options & ETO_CLIPPED) && Rect;
    if (clipped) {
        const QRect clip = ToQRect(*Rect);
        // Clipping costs more than the glyphs: a line that cannot leave the rectangle is not clipped.
        if (!ruled && inkLeft >= clip.left() && inkRight <= static_cast<int64_t>(clip.left()) + clip.width() &&
            inkTop >= clip.top() && inkBottom <= static_cast<int64_t>(clip.top()) + clip.height()) {
            clipped = false;
        } else {
            p->save();
            // The clip rectangle is intersected with any existing clip so that it can only narrow
            // it. The save here is paired with the restore further down.
            p->setClipRect(clip, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        }
    }
    if (opaqueLine)
        p->fillRect(QRect(x, top, static_cast<int>(std::min<int64_t>(total, INT32_MAX / 2)), m.Height), bk);

    if (inked) {
        if (!glyphs.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(face.Raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            p->setPen(ink);
            p->drawGlyphRun(QPointF(0, 0), run);
        }
        // Underline and strike-out as plain rules over the whole advance.
        if (ruled) {
            QFontMetrics fm(face.Font);
            // Rules are at least one pixel thick. The underline sits underlinePos (at least 1)
            // below the baseline, centred on its thickness; strike-out sits strikeOutPos above the
            // baseline.
            const int thick = std::max(1, fm.lineWidth());
            const int w = static_cast<int>(std::min<int64_t>(total, INT32_MAX / 2));
            if (st.Contains(fsUnderline))
                p->fillRect(QRect(x, top + m.Ascent + std::max(1, fm.underlinePos()) - thick / 2, w, thick), ink);
            if (st.Contains(fsStrikeOut))
                p->fillRect(QRect(x, top + m.Ascent - fm.strikeOutPos(), w, thick), ink);
        }
    }
    // The restore happens only when the matching save above was made.
    if (clipped)
        p->restore();
    // The lists are kept for the next line, unless a very long one grew them.
    if (glyphs.capacity() > 4096) {
        // Assigning fresh lists releases the large buffers; smaller ones are kept to avoid
        // reallocating on every line.
        glyphs = QList<quint32>();
        positions = QList<QPointF>();
    }
}

void TCanvas::TextOut(int X, int Y, std::string_view Text) { ExtTextOut(X, Y, 0, nullptr, Text, nullptr); }

TSize TCanvas::TextExtent(std::string_view Text)
{
    // The extent sums the same per-byte widths that ExtTextOut uses, without its 2^20-byte limit.
    // The whole justification extra is added as one amount, and the height is the font's Height.
    const TFontMetrics& m = FontFace(FFont).Metrics;
    int64_t w = 0;
    for (char c : Text)
        w += m.Widths[static_cast<uint8_t>(c)];
    w += FJustifyExtra;
    return {static_cast<int>(std::min<int64_t>(w, INT32_MAX)), m.Height};
}

void TCanvas::SetClipRect(const TRect& R)
{
    if (QPainter* p = FImpl->Painter()) {
        // The rectangle replaces any clip, and the tracked copy is set to match, so later
        // exclusions start from it.
        p->setClipRect(ToQRect(R), Qt::ReplaceClip);
        FImpl->ClipTracked = FImpl->ClipOn = true;
        FImpl->Clip = QRegion(ToQRect(R));
    }
}

void TCanvas::SetClipRegion(const std::vector<TRect>& Rects)
{
    QPainter* p = FImpl->Painter();
    if (!p)
        return;
    QRegion r;
    // The rectangles are joined into one region, so overlapping rectangles clip as their union.
    for (const TRect& t : Rects)
        r += ToQRect(t);
    p->setClipRegion(r, Qt::ReplaceClip);
    FImpl->ClipTracked = FImpl->ClipOn = true;
    FImpl->Clip = r;
}

void TCanvas::IntersectClipRect(const TRect& R)
{
    QPainter* p = FImpl->Painter();
    if (!p)
        return;
    // Tracked state is preferred over asking the painter. With no clip active, the rectangle
    // becomes the clip, because intersecting with "no clip" would otherwise keep everything.
    const bool on = FImpl->ClipTracked ? FImpl->ClipOn : p->hasClipping();
    p->setClipRect(ToQRect(R), on ? Qt::IntersectClip : Qt::ReplaceClip);
    // An untracked clip stays untracked; the painter alone holds the result.
    if (FImpl->ClipTracked) {
        FImpl->Clip = on ? FImpl->Clip.intersected(ToQRect(R)) : QRegion(ToQRect(R));
        FImpl->ClipOn = true;
    }
}

void TCanvas::ExcludeClipRect(const TRect& R)
{
    QPainter* p = FImpl->Painter();
    if (!p)
        return;
    // The first exclusion adopts the painter's current clip as the region to subtract from.
    if (!FImpl->ClipTracked) {
        FImpl->ClipTracked = true;
        FImpl->ClipOn = p->hasClipping();
        if (FImpl->ClipOn)
            FImpl->Clip = p->clipRegion();
    }
    if (!FImpl->ClipOn) {
        // With no clip, a square running from -2^20 to 2^20 on both axes stands for the whole
        // surface, so subtracting R leaves everything except R inside that square.
        FImpl->Clip = QRegion(QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21));
        FImpl->ClipOn = true;
    }
    FImpl->Clip -= QRegion(ToQRect(R));
    p->setClipRegion(FImpl->Clip, Qt::ReplaceClip);
}

void TCanvas::RemoveClip()
{
    if (QPainter* p = FImpl->Painter()) {
        // Removing the clip marks it as tracked and off, so a following IntersectClipRect replaces
        // the clip instead of intersecting it.
        p->setClipping(false);
        FImpl->ClipTracked = true;
        FImpl->ClipOn = false;
        FImpl->Clip = QRegion();
    }
}

// This asks whichever painter exists without beginning one, so a bitmap canvas that has not been
// painted yet reports no clip.
bool TCanvas::HasClip() const { return FImpl->Owned ? FImpl->Owned->hasClipping() : (FImpl->External && FImpl->External->hasClipping()); }

void TCanvas::Draw(int X, int Y, const TBitmap& Bitmap)
{
    QPainter* p = FImpl->Painter();
    // 1-bit bitmaps are drawn in the canvas's text and background colours, through
    // ImageForDrawing.
    if (p && !Bitmap.Empty())
        p->drawImage(X, Y, ImageForDrawing(Bitmap.Impl().Image, FTextColor, FBkColor));
}

void TCanvas::StretchDraw(const TRect& Dest, const TBitmap& Bitmap)
{
    QPainter* p = FImpl->Painter();
    if (p && !Bitmap.Empty() && !Dest.IsEmpty())
        p->drawImage(ToQRect(Dest), ImageForDrawing(Bitmap.Impl().Image, FTextColor, FBkColor));
}

void TCanvas::CopyRect(const TRect& Dest, const TBitmap& Source, const TRect& SourceRect)
{
    QPainter* p = FImpl->Painter();
    if (p && !Source.Empty() && !Dest.IsEmpty())
        p->drawImage(ToQRect(Dest), ImageForDrawing(Source.Impl().Image, FTextColor, FBkColor), ToQRect(SourceRect));
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect)
{
    QPainter* p = FImpl->Painter();
    // A canvas over an external painter has no image, so nothing is copied from it. The source
    // image is drawn without 1-bit recolouring.
    if (!p || !Source.FImpl->Image || Dest.IsEmpty())
        return;
    p->drawImage(ToQRect(Dest), *Source.FImpl->Image, ToQRect(SourceRect));
}

void TCanvas::SaveState()
{
    TState s;
    s.Font->Assign(&FFont);
    s.Pen->Assign(&FPen);
    s.Brush->Assign(&FBrush);
    s.TextColor = FTextColor;
    s.BkColor = FBkColor;
    s.BkMode = FBkMode;
    s.TextAlign = FTextAlign;
    // Asking for the painter may begin the owned painter; the painter is saved only when one is
    // available.
    if (QPainter* p = FImpl->Painter()) {
        p->save();
        s.PainterSaved = true;
    }
    s.ClipTracked = FImpl->ClipTracked;
    s.ClipOn = FImpl->ClipOn;
    s.Clip = FImpl->Clip;
    FSaved.push_back(std::move(s));
}

void TCanvas::RestoreState()
{
    // Restoring with nothing saved does nothing.
    if (FSaved.empty())
        return;
    TState& s = FSaved.back();
    FFont.Assign(s.Font.get());
    FPen.Assign(s.Pen.get());
    FBrush.Assign(s.Brush.get());
    FTextColor = s.TextColor;
    FBkColor = s.BkColor;
    FBkMode = s.BkMode;
    FTextAlign = s.TextAlign;
    // Clip tracking is restored only together with the painter, because the painter's restore is
    // what brings back the real clip.
    if (s.PainterSaved)
        if (QPainter* p = FImpl->Painter()) {
            p->restore();
            FImpl->ClipTracked = s.ClipTracked;
            FImpl->ClipOn = s.ClipOn;
            FImpl->Clip = s.Clip;
        }
    FSaved.pop_back();
}

// ---- bitmaps -------------------------------------------------------------------------------
TBitmap::TBitmap() : FImpl(std::make_unique<TBitmapImpl>()) {}

TBitmap::TBitmap(int Width, int Height, TPixelFormat Format) : TBitmap()
{
    SetPixelFormat(Format);
    SetSize(Width, Height);
}

// Painting is ended before the image goes away, so the owned painter never outlives the image it
// draws on.
TBitmap::~TBitmap() { EndPainting(); }

void TBitmap::EndPainting()
{
    // Only a canvas that was actually created has a painter to end.
    if (FCanvas)
        FCanvas->Impl().End();
}

void TBitmap::Assign(const TPersistent* Source)
{
    // Assigning a bitmap to itself is ignored. The image is copied in full along with the 1-bit
    // flag, and OnChange fires.
    if (auto* b = dynamic_cast<const TBitmap*>(Source)) {
        if (b == this)
            return;
        EndPainting();
        FImpl->Image = b->FImpl->Image.copy();
        FImpl->Mono = b->FImpl->Mono;
        if (OnChange)
            OnChange(this);
        return;
    }
    // A null source ends painting and clears the image without firing OnChange; the 1-bit flag is
    // kept. The decoders call this before installing a new image.
    if (!Source) {
        EndPainting();
        FImpl->Image = QImage();
        return;
    }
    // Any other source type is handed to the base class.
    TPersistent::Assign(Source);
}

int TBitmap::Width() const { return FImpl->Image.width(); }
int TBitmap::Height() const { return FImpl->Image.height(); }

TPixelFormat TBitmap::PixelFormat() const { return FImpl->Mono ? TPixelFormat::pf1bit : TPixelFormat::pf32bit; }

namespace {
QImage BlankImage(int W, int H, bool Mono)
{
    // A zero or negative side gives a null image, and a null image is returned as it is.
    if (W <= 0 || H <= 0)
        return QImage();
    QImage img(W, H, Mono ? QImage::Format_Mono : QImage::Format_RGB32);
    if (img.isNull())
        return img;
    if (Mono) {
        img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        // 1-bit images start filled with index 1, which is white.
        img.fill(1);
    } else {
        img.fill(Qt::white);
    }
    return img;
}
} // namespace

void TBitmap::SetPixelFormat(TPixelFormat Value)
{
    const bool mono = Value == TPixelFormat::pf1bit;
    // Asking for the current format changes nothing.
    if (mono == FImpl->Mono)
        return;
    EndPainting();
    FImpl->Mono = mono;
    // With no image, only the flag changes; the next SetSize builds its blank image in the new
    // format.
    if (FImpl->Image.isNull())
        return;
    if (mono) {
        // The threshold conversion makes each pixel black or white with no dither pattern, and the
        // table is then fixed to black and white in that order.
        QImage img = FImpl->Image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        FImpl->Image = img;
    } else {
        FImpl->Image = FImpl->Image.convertToFormat(QImage::Format_RGB32);
    }
}

void TBitmap::SetSize(int Width, int Height)
{
    // Sides are clamped to 0 through MaxPictureSide. Example: SetSize(-5, 20) clamps the width to
    // 0, which gives a null image.
    Width = std::clamp(Width, 0, MaxPictureSide);
    Height = std::clamp(Height, 0, MaxPictureSide);
    // An unchanged size keeps the pixels. Any real change replaces the image with a blank one, and
    // the old contents are lost.
    if (Width == this->Width() && Height == this->Height())
        return;
    EndPainting();
    FImpl->Image = BlankImage(Width, Height, FImpl->Mono);
}

TCanvas& TBitmap::Canvas()
{
    // The canvas is made once over the address of FImpl->Image, so it keeps drawing on whatever
    // image that member later holds. EndPainting makes sure it begins a new painter after each
    // replacement.
    if (!FCanvas)
        FCanvas = std::make_unique<TCanvas>(std::make_unique<TCanvasImpl>(&FImpl->Image));
    return *FCanvas;
}

TColor TBitmap::Pixel(int X, int Y) const
{
    const QImage& img = FImpl->Image;
    if (X < 0 || Y < 0 || X >= img.width() || Y >= img.height())
        return -1;
    const QRgb c = img.pixel(X, Y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

void TBitmap::SetPixel(int X, int Y, TColor Color)
{
    QImage& img = FImpl->Image;
    QColor c;
    if (X < 0 || Y < 0 || X >= img.width() || Y >= img.height() || !ToQColor(Color, c))
        return;
    // On a 1-bit bitmap, only clBlack sets index 0; every other colour sets index 1, which is
    // white.
    if (PixelFormat() == TPixelFormat::pf1bit)
        img.setPixel(X, Y, Color == clBlack ? 0 : 1);
    else
        img.setPixel(X, Y, c.rgb());
}

std::unique_ptr<TBitmap> TBitmap::FromBits(int Width, int Height, const std::vector<uint32_t>& Rows)
{
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(TPixelFormat::pf1bit);
    // Each row is one uint32, so the width is clamped to 32. The leftmost pixel is the highest of
    // the Width low bits. Example: Width 8 with row 0x81 sets pixels 0 and 7.
    b->SetSize(std::clamp(Width, 0, 32), Height);
    for (int y = 0; y < b->Height() && y < static_cast<int>(Rows.size()); ++y)
        for (int x = 0; x < b->Width(); ++x)
            b->FImpl->Image.setPixel(x, y, (Rows[static_cast<size_t>(y)] >> (b->Width() - 1 - x)) & 1u);
    return b;
}

bool TBitmap::Bit(int X, int Y) const
{
    const QImage& img = FImpl->Image;
    if (X < 0 || Y < 0 || X >= img.width() || Y >= img.height())
        return false;
    if (PixelFormat() == TPixelFormat::pf1bit)
        return img.pixelIndex(X, Y) != 0;
    // On 32-bit bitmaps, any non-black colour counts as set, and alpha is ignored.
    return (img.pixel(X, Y) & 0xFFFFFF) != 0;
}

void TBitmap::SaveToFile(const std::string& FileName) const
{
    // The extension is compared case-insensitively; names not ending in ".png" are saved by the
    // base class.
    const bool png = FileName.size() >= 4 && UpperCase(FileName.substr(FileName.size() - 4)) == ".PNG";
    if (!png) {
        TGraphic::SaveToFile(FileName);
        return;
    }
    if (!FImpl->Image.save(QString::fromStdString(FileName), "PNG"))
        throw EFCreateError("Cannot create file \"" + FileName + "\"");
}

// ---- picture decoding ---------------------------------------------------------------------
namespace {

// Callers must ensure that four bytes exist from At onward.
uint32_t Le32(std::string_view B, size_t At)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(B[At])) | static_cast<uint32_t>(static_cast<uint8_t>(B[At + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(B[At + 2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(B[At + 3])) << 24;
}
uint16_t Le16(std::string_view B, size_t At)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(B[At]) | static_cast<uint8_t>(B[At + 1]) << 8);
}
uint32_t Be32(std::string_view B, size_t At)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(B[At])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(B[At + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(B[At + 2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(B[At + 3]));
}

bool SizeAllowed(int64_t W, int64_t H)
{
    // The product is computed in 64 bits. Example: 10000 by 10000 gives 400,000,000 bytes at four
    // per pixel, which must not exceed MaxPictureBytes.
    return W >= 1 && H >= 1 && W <= MaxPictureSide && H <= MaxPictureSide && W * H * 4 <= MaxPictureBytes;
}

// Every chunk of a PNG must lie inside the data: the decoder would otherwise allocate
// what a damaged length field claims before finding out that the bytes are missing.
bool PngChunksInside(std::string_view Bytes)
{
    // Scanning starts after the 8-byte signature. Each chunk takes 12 bytes (length, type, CRC)
    // plus its data.
    size_t at = 8;
    while (at + 12 <= Bytes.size()) {
        const uint32_t length = Be32(Bytes, at);
        // The subtraction cannot wrap, because the loop condition already guarantees at + 12 <=
        // size.
        if (length > Bytes.size() - at - 12)
            return false;
        // Reaching IEND is enough; any bytes after it are not examined.
        if (Bytes.substr(at + 4, 4) == "IEND")
            return true;
        at += 12 + static_cast<size_t>(length);
    }
    // Without an IEND chunk, the chunks must end exactly at the end of the data.
    return at == Bytes.size();
}

QImage Normalised(const QImage& Img)
{
    // Every decoded picture ends up either ARGB32, when it has alpha, or RGB32.
    return Img.convertToFormat(Img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace

TPictureFormat DecodePicture(std::string_view Bytes, TBitmap& Dest)
{
    const char* const png = "\x89PNG\r\n\x1a\n";
    QImage img;
    TPictureFormat format = TPictureFormat::pfNone;
    if (Bytes.size() >= 2 && Bytes[0] == 'B' && Bytes[1] == 'M') {
        const char* bad = "Not a valid BMP picture";
        // 26 bytes covers the 14-byte file header, the info header size and both 32-bit sides.
        if (Bytes.size() < 26)
            throw EInvalidGraphic(bad);
        const uint32_t dib = Le32(Bytes, 14);
        int64_t w, h;
        // A 12-byte info header stores 16-bit sides. Larger headers store signed 32-bit sides,
        // where a negative height means the rows run top-down, so its magnitude is used.
        if (dib == 12) {
            w = Le16(Bytes, 18);
            h = Le16(Bytes, 20);
        } else {
            w = static_cast<int32_t>(Le32(Bytes, 18));
            h = static_cast<int32_t>(Le32(Bytes, 22));
            if (h < 0)
                h = -h;
        }
        // The size is checked before decoding, so the decoder is never asked for an oversized
        // image.
        if (!SizeAllowed(w, h))
            throw EInvalidGraphic(bad);
        if (!img.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<int>(Bytes.size()), "BMP") || img.isNull())
            throw EInvalidGraphic(bad);
        format = TPictureFormat::pfBitmap;
    } else if (Bytes.size() >= 8 && std::memcmp(Bytes.data(), png, 8) == 0) {
        const char* bad = "Not a valid PNG picture";
        // 33 bytes covers the signature (8), the first chunk's header (8), IHDR's 13 data bytes
        // and its CRC (4); IHDR must be the first chunk, with width at 16 and height at 20.
        if (Bytes.size() < 33 || Bytes.substr(12, 4) != "IHDR")
            throw EInvalidGraphic(bad);
        if (!SizeAllowed(Be32(Bytes, 16), Be32(Bytes, 20)) || !PngChunksInside(Bytes))
            throw EInvalidGraphic(bad);
        if (Bytes.size() > static_cast<size_t>(INT32_MAX) ||
            !img.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<int>(Bytes.size()), "PNG") || img.isNull())
            throw EInvalidGraphic(bad);
        format = TPictureFormat::pfPng;
    } else if (Bytes.size() >= 3 && static_cast<uint8_t>(Bytes[0]) == 0xFF && static_cast<uint8_t>(Bytes[1]) == 0xD8 &&
               static_cast<uint8_t>(Bytes[2]) == 0xFF) {
        // The decoder is given the same side and byte limits. Its pixels are packed 3 bytes each,
        // in rows of Width * 3 bytes.
        TDecodedJpeg j = DecodeJpeg(Bytes, MaxPictureSide, MaxPictureBytes);
        img = QImage(j.Width, j.Height, QImage::Format_RGB32);
        for (int y = 0; y < j.Height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            const uint8_t* src = j.Rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(j.Width) * 3;
            for (int x = 0; x < j.Width; ++x)
                line[x] = qRgb(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
        }
        format = TPictureFormat::pfJpeg;
    } else {
        throw EInvalidGraphic("Unknown picture format");
    }
    // Clearing first ends any painting on Dest before its image is replaced. Decoded pictures are
    // always 32-bit.
    Dest.Assign(nullptr);
    Dest.Impl().Mono = false;
    Dest.Impl().Image = Normalised(img);
    return format;
}

// An ICO file: a 6-byte header and 16-byte entries, each image inside the data and no side
// above 256, checked before the decoder sees the bytes. The largest image is taken.
void DecodeIcon(std::string_view Bytes, TBitmap& Dest)
{
    const char* bad = "Invalid icon";
    // The first two fields must be 0 and 1; 1 is the value for an icon file.
    if (Bytes.size() < 6 || Le16(Bytes, 0) != 0 || Le16(Bytes, 2) != 1)
        throw EInvalidGraphic(bad);
    const size_t count = Le16(Bytes, 4);
    // At least one entry is required, and the whole directory must fit in the data.
    if (count == 0 || 6 + count * 16 > Bytes.size())
        throw EInvalidGraphic(bad);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 6 + i * 16;
        const uint32_t size = Le32(Bytes, at + 8);
        const uint32_t offset = Le32(Bytes, at + 12);
        // Offset and size are checked in a form that cannot overflow: the offset first, then the
        // size against what remains after it.
        if (offset > Bytes.size() || size > Bytes.size() - offset || size < 8)
            throw EInvalidGraphic(bad);
        // An embedded PNG states its own size: it must be an icon's.
        if (Bytes.substr(offset, 4) == "\x89PNG") {
            if (size < 24 || Be32(Bytes, offset + 16) > 256 || Be32(Bytes, offset + 20) > 256 ||
                !PngChunksInside(Bytes.substr(offset, size)))
                throw EInvalidGraphic(bad);
        } else {
            // Otherwise a bitmap header is expected, with width at +4 and height at +8. The height
            // may reach 512 because an icon bitmap's stated height covers both its colour rows and
            // its mask rows.
            const int64_t w = static_cast<int32_t>(Le32(Bytes, offset + 4));
            // A header too short to hold a height reads as 0, which is rejected.
            const int64_t h = size >= 12 ? static_cast<int32_t>(Le32(Bytes, offset + 8)) : 0;
            if (w < 1 || w > 256 || h < 1 || h > 512)
                throw EInvalidGraphic(bad);
        }
    }
    if (Bytes.size() > static_cast<size_t>(INT32_MAX))
        throw EInvalidGraphic(bad);
    // The bytes are wrapped without copying, so Bytes must stay alive until reading finishes,
    // which it does within this function.
    QByteArray data = QByteArray::fromRawData(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QImage img;
    // Up to count images are read, and the one with the largest area is kept; on a tie, the
    // earlier image wins.
    for (int i = 0; i < static_cast<int>(count); ++i) {
        if (i > 0 && !reader.jumpToNextImage())
            break;
        QImage one = reader.read();
        if (!one.isNull() && int64_t{one.width()} * one.height() > int64_t{img.width()} * img.height())
            img = one;
    }
    if (img.isNull())
        throw EInvalidGraphic(bad);
    Dest.Assign(nullptr);
    Dest.Impl().Mono = false;
    Dest.Impl().Image = Normalised(img);
}

// ---- image lists -----------------------------------------------------------------------------
struct TImageListImpl {
    std::vector<QImage> Images;
};

// Tile sides are clamped to 1 through 1024.
TImageList::TImageList(int Width, int Height)
    : FWidth(std::clamp(Width, 1, 1024)), FHeight(std::clamp(Height, 1, 1024)), FImpl(std::make_unique<TImageListImpl>())
{
}
TImageList::~TImageList() = default;

void TImageList::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TImageList::Assign(const TPersistent* Source)
{
    if (auto* l = dynamic_cast<const TImageList*>(Source)) {
        FWidth = l->FWidth;
        FHeight = l->FHeight;
        // Images are copied as a list, along with the tile size, and OnChange fires.
        FImpl->Images = l->FImpl->Images;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

int TImageList::Count() const { return static_cast<int>(FImpl->Images.size()); }

// The result is the index of the first image added. An empty bitmap adds nothing and returns the
// current count.
int TImageList::AddMasked(const TBitmap& Bitmap, TColor MaskColor)
{
    const int first = Count();
    if (Bitmap.Empty())
        return first;
    QImage src = Bitmap.Impl().Image.convertToFormat(QImage::Format_ARGB32);
    const TColor mask = ColorToRGB(MaskColor);
    const QRgb maskRgb = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    for (int y = 0; y < src.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(src.scanLine(y));
        for (int x = 0; x < src.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (maskRgb & 0xFFFFFF) || qAlpha(line[x]) == 0)
                line[x] = 0;
    }
    // The strip is cut into FWidth-wide tiles from the left, and columns narrower than a full tile
    // are dropped. Example: a 40-pixel strip with 16-pixel tiles adds images at x = 0 and x = 16.
    for (int x = 0; x + FWidth <= src.width(); x += FWidth)
        FImpl->Images.push_back(src.copy(x, 0, FWidth, FHeight));
    Changed();
    return first;
}

void TImageList::Clear()
{
    FImpl->Images.clear();
    Changed();
}

void TImageList::Draw(TCanvas& Canvas, int X, int Y, int Index) const
{
    // An index out of range draws nothing.
    if (Index < 0 || Index >= Count())
        return;
    // Asking for the painter may begin the canvas's owned painter.
    if (QPainter* p = Canvas.Impl().Painter())
        p->drawImage(X, Y, FImpl->Images[static_cast<size_t>(Index)]);
}

} // namespace pendrel
