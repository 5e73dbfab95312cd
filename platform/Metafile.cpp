// Metafiles: TMetafile (Windows and enhanced metafiles kept as bytes) and our own record player.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"
#include "platform/Cp1252.h"
#include "platform/Graphics.h"
#include "platform/MulDiv.h"

namespace pendrel {

namespace {

// Message carried by every EInvalidGraphic that the loaders below throw when size checks or header
// checks fail.
const char* const InvalidMetafile = "Invalid metafile";
// Marker that LoadFromBytes looks for in the first four bytes to spot a placeable header;
// SavedBytes writes the same value back at the front.
constexpr uint32_t PlaceableKey = 0x9AC6CDD7u;
// Checked at byte 40 of the data, together with a record type of 1 at byte 0, before LoadFromBytes
// treats the data as an enhanced metafile.
constexpr uint32_t EmfSignature = 0x464D4520u;  // " EMF"
// At most this many pixels of bitmaps are decoded per play, and this many states saved.
constexpr int64_t MaxPlayedPixels = int64_t{32} << 20;
// Save drops states once this many are stacked, so a file that saves without limit cannot grow the
// stack without bound; Restore then sees only the states that were kept.
constexpr size_t MaxSavedStates = 256;
// Coordinates beyond this are clamped before they reach the canvas.
constexpr double MaxCoord = 1 << 22;

// Reads a little-endian 16-bit value; a read that runs past the end gives 0 instead of failing, so
// truncated records read missing fields as zero. For example, bytes 0x34 0x12 give 0x1234.
uint16_t U16(std::string_view B, size_t At)
{
    if (At + 2 > B.size())
        return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(B[At]) | (static_cast<uint8_t>(B[At + 1]) << 8));
}
// Reinterprets the same bits as signed, so 0xFFFF reads as -1.
int16_t I16(std::string_view B, size_t At) { return static_cast<int16_t>(U16(B, At)); }
// Gives 0 when any of the four bytes lies past the end, even if the first two are present.
uint32_t U32(std::string_view B, size_t At)
{
    if (At + 4 > B.size())
        return 0;
    return static_cast<uint32_t>(U16(B, At)) | (static_cast<uint32_t>(U16(B, At + 2)) << 16);
}
int32_t I32(std::string_view B, size_t At) { return static_cast<int32_t>(U32(B, At)); }
// Copies the 32 bits into a float with memcpy, which avoids aliasing rules; a read past the end
// gives 0.0.
double F32(std::string_view B, size_t At)
{
    const uint32_t v = U32(B, At);
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}
// Appends the low byte first, matching the little-endian order the readers above expect.
void Put16(std::string& B, uint16_t V)
{
    B += static_cast<char>(V & 0xFF);
    B += static_cast<char>(V >> 8);
}
void Put32(std::string& B, uint32_t V)
{
    Put16(B, static_cast<uint16_t>(V & 0xFFFF));
    Put16(B, static_cast<uint16_t>(V >> 16));
}
// Keeps only the low 24 bits (red in the lowest byte, then green and blue), so any flag byte on
// top is dropped.
TColor ColorRef(uint32_t V) { return static_cast<TColor>(V & 0xFFFFFF); }
// A pen width or font height from a file: its size, at most 1 << 20.
int Magnitude(int64_t V) { return static_cast<int>(std::min<int64_t>(V < 0 ? -V : V, 1 << 20)); }

// ---- the player --------------------------------------------------------------------------------

enum class TObjKind { okNone, okPen, okBrush, okFont, okOther };

// One record type serves pens, brushes and fonts. Kind decides which slot of the state Select
// copies it into. okNone marks a free entry in the object table, and okOther fills an entry with
// something that is never drawn.
struct TGdiObject {
    TObjKind Kind = TObjKind::okNone;
    TColor Color = clBlack;
    int Width = 0;            // pen width, logical units
    TPenStyle PenStyle = TPenStyle::psSolid;
    TBrushStyle BrushStyle = TBrushStyle::bsSolid;
    int FontHeight = 0;       // logical units
    int Escapement = 0;       // tenths of a degree, counter-clockwise
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    std::string FaceName;
    // A two-colour pattern brush: set bits paint Color1, clear bits Color0; a mono brush takes the
    // text and background colours instead.
    std::shared_ptr<const TBitmap> Pattern;
    // Overwritten from the bitmap's colour table by PatternBrush; for mono brushes these defaults
    // stay and ApplyBrush uses the state's text and background colours instead.
    TColor Color0 = clBlack, Color1 = clWhite;
    // Set by WMF style-3 bitmaps, by EMF record 93, and by EMF record 94 or WMF record 0x0142 when
    // their usage value is nonzero.
    bool Mono = false;
};

// Largest side of a pattern brush played as a pattern; larger ones fill in their average colour.
constexpr int MaxPatternSide = 256;

// Save and Restore copy the whole device state, so the objects selected, the mapping and the
// current position all come back together.
struct TDcState {
    double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
    double VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
    // Only the WMF mapping reads this flag: without it a window unit is one frame unit, and with
    // it the window-to-viewport ratio scales the drawing.
    bool VpExtSet = false;  // WMF: the file has set a viewport extent
    // World transform (EMF): x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy.
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    // DeviceOf scales only for values 2 to 8; any other value, including this default, maps by
    // plain offsets.
    int MapMode = 1;
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    // The records set this only when their mode value equals 2, and ApplyFont turns it into an
    // opaque or transparent background mode.
    bool Opaque = true;
    // Bit 1 makes text use and advance the current position; of the rest only the centre and
    // baseline bits reach the canvas.
    unsigned TextAlign = 0;
    bool Winding = false;  // polygon fill mode: winding, else alternate
    TGdiObject Pen, Brush, Font;
    double CurX = 0, CurY = 0;
};

// Only the low four bits count. Zero and any value above 6 give a solid pen, so 0x0102 gives 2, a
// dotted pen.
TPenStyle PenStyleOf(uint32_t S)
{
    switch (S & 0xF) {
    case 1: return TPenStyle::psDash;
    case 2: return TPenStyle::psDot;
    case 3: return TPenStyle::psDashDot;
    case 4: return TPenStyle::psDashDotDot;
    case 5: return TPenStyle::psClear;
    case 6: return TPenStyle::psInsideFrame;
    default: return TPenStyle::psSolid;
    }
}

// Style 1 is clear, style 2 is hatched with Hatch picking the pattern (5 and above all become
// diagonal cross), and every other style falls back to a solid brush.
TBrushStyle BrushStyleOf(uint32_t Style, uint32_t Hatch)
{
    if (Style == 1)
        return TBrushStyle::bsClear;
    if (Style != 2)
        return TBrushStyle::bsSolid;
    switch (Hatch) {
    case 0: return TBrushStyle::bsHorizontal;
    case 1: return TBrushStyle::bsVertical;
    case 2: return TBrushStyle::bsFDiagonal;
    case 3: return TBrushStyle::bsBDiagonal;
    case 4: return TBrushStyle::bsCross;
    default: return TBrushStyle::bsDiagCross;
    }
}

// Each play builds its own player. St holds the current device state, Saved holds the stack, and
// Objects holds the file's handle table. PlayWmf or PlayEmf walk the records and dispatch them one
// by one, and every coordinate passes through MapF before it reaches the canvas.
class TPlayer {
public:
    // Starts with a default pen, a white solid brush and a font, so drawing before any selection
    // still has usable objects.
    TPlayer(TCanvas& Canvas, const TRect& Dest) : C(Canvas), Dest(Dest)
    {
        St.Pen.Kind = TObjKind::okPen;
        St.Brush.Kind = TObjKind::okBrush;
        St.Brush.Color = clWhite;
        St.Font.Kind = TObjKind::okFont;
    }

    void PlayWmf(std::string_view B, const TRect& Box);
    void PlayEmf(std::string_view B);

private:
    // ---- mapping ----
    // Page space (after the world transform) to device space.
    void DeviceOf(double X, double Y, double& DX, double& DY) const
    {
        // The WMF path ignores MapMode entirely; only the window and viewport values and the
        // reference viewport matter.
        if (Wmf) {
            // The host maps the window onto the frame. A viewport the file sets scales and moves the drawing
            // within it, measured from the viewport in force at the first drawing.
            if (St.VpExtSet) {
                // Example: window origin 100, window extent 200, viewport extent 400, viewport
                // origin and reference origin 0. Then X = 150 gives (150-100)*400/200 = 100.
                DX = (X - St.WinOrgX) * St.VpExtX / St.WinExtX + St.VpOrgX - RefOrgX;
                DY = (Y - St.WinOrgY) * St.VpExtY / St.WinExtY + St.VpOrgY - RefOrgY;
            } else {
                // Without a viewport extent one window unit stays one frame unit, and FrameOf then
                // divides by the window extent.
                DX = X - St.WinOrgX + St.VpOrgX - RefOrgX;
                DY = Y - St.WinOrgY + St.VpOrgY - RefOrgY;
            }
            return;
        }
        switch (St.MapMode) {
        case 7:
        case 8: {
            // The ratio of viewport extent to window extent on each axis; zero extents never get
            // here because the records that set them reject zero.
            double ex = St.VpExtX / St.WinExtX, ey = St.VpExtY / St.WinExtY;
            if (St.MapMode == 7) {
                // Isotropic: the smaller scale both ways, directions kept.
                const double m = std::min(std::fabs(ex), std::fabs(ey));
                ex = std::copysign(m, ex);
                ey = std::copysign(m, ey);
            }
            DX = (X - St.WinOrgX) * ex + St.VpOrgX;
            DY = (Y - St.WinOrgY) * ey + St.VpOrgY;
            return;
        }
        case 2: case 3: case 4: case 5: case 6: {
            // Metric and English modes: units per millimetre, y growing upwards.
            static const double perMM[] = {0, 0, 10, 100, 100 / 25.4, 1000 / 25.4, 1440 / 25.4};
            // Example: at the default 96 pixels per inch, PixPerMMX is about 3.78, so in mode 3
            // one unit is 0.0378 pixel and X = 1000 lands about 37.8 pixels from the origin.
            const double ux = PixPerMMX / perMM[St.MapMode], uy = PixPerMMY / perMM[St.MapMode];
            DX = (X - St.WinOrgX) * ux + St.VpOrgX;
            // The minus sign makes logical y grow upward while device y grows downward.
            DY = -(Y - St.WinOrgY) * uy + St.VpOrgY;
            return;
        }
        default:
            DX = X - St.WinOrgX + St.VpOrgX;
            DY = Y - St.WinOrgY + St.VpOrgY;
            return;
        }
    }
    // The frame in the space DeviceOf gives, mapped onto Dest.
    void FrameOf(double& L, double& T, double& W, double& H) const
    {
        // For a WMF the frame is the window extent, or the viewport extent noted at the first
        // drawing once both it and a current viewport extent exist. Dividing by it in MapF
        // stretches that extent over Dest.
        if (Wmf) {
            L = 0;
            T = 0;
            W = St.VpExtSet && RefExtSet ? RefExtX : St.WinExtX;
            H = St.VpExtSet && RefExtSet ? RefExtY : St.WinExtY;
        } else {
            // For an EMF the frame comes from the header, converted to device pixels by PlayEmf.
            L = FrameL;
            T = FrameT;
            W = FrameW;
            H = FrameH;
        }
    }
    // A WMF's first drawing fixes the viewport its later viewport changes are measured from.
    void Drawing()
    {
        // Only WMF playback keeps a reference viewport.
        if (!Wmf)
            return;
        // The first drawing pins the origin; later changes to the viewport origin then move the
        // drawing by their difference from it.
        if (!RefOrgSet) {
            RefOrgX = St.VpOrgX;
            RefOrgY = St.VpOrgY;
            RefOrgSet = true;
        }
        // The extent is pinned separately, at the first drawing made after the file has set a
        // viewport extent.
        if (St.VpExtSet && !RefExtSet) {
            RefExtX = St.VpExtX;
            RefExtY = St.VpExtY;
            RefExtSet = true;
        }
    }
    // Runs in three steps: the world transform (EMF only), page to device through DeviceOf, then a
    // linear map of the frame onto Dest. Example: frame 0,0,200,100 and Dest at 10,10 with width
    // 400 and height 200; a device x of 50 gives 10 + 50*400/200 = 110.
    void MapF(double X, double Y, double& PX, double& PY) const
    {
        double wx = X, wy = Y;
        if (!Wmf) {
            wx = St.M11 * X + St.M21 * Y + St.Dx;
            wy = St.M12 * X + St.M22 * Y + St.Dy;
        }
        double dx, dy, l, t, w, h;
        DeviceOf(wx, wy, dx, dy);
        FrameOf(l, t, w, h);
        PX = Dest.Left + (dx - l) * Dest.Width() / w;
        PY = Dest.Top + (dy - t) * Dest.Height() / h;
        // A non-finite result becomes 0 and the rest is clamped to ±MaxCoord, so extreme mappings
        // never hand the canvas huge or undefined coordinates.
        PX = std::isfinite(PX) ? std::clamp(PX, -MaxCoord, MaxCoord) : 0;
        PY = std::isfinite(PY) ? std::clamp(PY, -MaxCoord, MaxCoord) : 0;
    }
    // Rounds to the nearest pixel; every drawing call uses this integer form.
    TPoint Map(double X, double Y) const
    {
        double px, py;
        MapF(X, Y, px, py);
        return {static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py))};
    }
    // Pixels per logical unit along x and y (absolute).
    double ScaleX() const
    {
        double ax, ay, bx, by;
        MapF(0, 0, ax, ay);
        MapF(1000, 0, bx, by);
        return std::hypot(bx - ax, by - ay) / 1000;
    }
    double ScaleY() const
    {
        double ax, ay, bx, by;
        MapF(0, 0, ax, ay);
        MapF(0, 1000, bx, by);
        return std::hypot(bx - ax, by - ay) / 1000;
    }
    // True when logical x and y keep the device's turning sense (no mirror).
    bool SameSense() const
    {
        double ax, ay, bx, by, cx, cy;
        MapF(0, 0, ax, ay);
        MapF(1000, 0, bx, by);
        MapF(0, 1000, cx, cy);
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) >= 0;
    }
    // Only a shear or rotation in an EMF world transform counts. Rectangles and fills then go out
    // as four-point polygons, because the canvas rectangle calls are axis-aligned.
    bool Rotated() const { return !Wmf && (St.M12 != 0 || St.M21 != 0); }
    // Orders the mapped corners, so a mapping that flips an axis still gives a rectangle with Left
    // ≤ Right and Top ≤ Bottom.
    TRect MapRect(double L, double T, double R, double Bm) const
    {
        TPoint a = Map(L, T), b = Map(R, Bm);
        return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    }

    // ---- drawing ----
    void ApplyPen()
    {
        C.Pen().SetColor(St.Pen.Color);
        C.Pen().SetStyle(St.Pen.PenStyle);
        // Scales the logical width to pixels and clamps it to 1–1000, so width 0 draws one pixel
        // wide. Example: width 3 at scale 2.5 gives 7.5, which rounds to 8.
        C.Pen().SetWidth(static_cast<int>(std::lround(std::clamp(St.Pen.Width * ScaleX(), 1.0, 1000.0))));
    }
    void ApplyBrush()
    {
        C.Brush().SetColor(St.Brush.Color);
        C.Brush().SetStyle(St.Brush.BrushStyle);
        // Passes a null pointer when the brush has no pattern.
        C.Brush().SetBitmap(St.Brush.Pattern.get());
        C.SetTextColor(St.TextColor);
        C.SetBkColor(St.BkColor);
        // A mono pattern keeps the state's text and background colours; a colour pattern swaps in
        // its own two colours.
        if (St.Brush.Pattern && !St.Brush.Mono) {
            // The canvas paints a pattern's clear bits in the text colour and set bits in the background colour.
            C.SetTextColor(St.Brush.Color0);
            C.SetBkColor(St.Brush.Color1);
        }
    }
    void ApplyFont()
    {
        TFont& f = C.Font();
        // An empty face name, as stock fonts and short records leave it, keeps whatever name the
        // canvas font already has.
        if (!St.Font.FaceName.empty())
            f.SetName(St.Font.FaceName);
        // Scales the height's magnitude by the vertical scale and clamps it to 1–1000. Example:
        // FontHeight -16 at ScaleY 0.5 gives 8 and then SetHeight(-8). A zero height skips scaling
        // and uses -12.
        const int h = static_cast<int>(std::lround(std::clamp(std::abs(St.Font.FontHeight) * ScaleY(), 1.0, 1000.0)));
        f.SetHeight(St.Font.FontHeight == 0 ? -12 : -h);
        TFontStyles s;
        if (St.Font.Bold)
            s.Include(fsBold);
        if (St.Font.Italic)
            s.Include(fsItalic);
        if (St.Font.Underline)
            s.Include(fsUnderline);
        if (St.Font.StrikeOut)
            s.Include(fsStrikeOut);
        f.SetStyle(s);
        // The escapement, plus the turn of the world transform, in tenths of a degree.
        double angle = St.Font.Escapement;
        // Adds the turn of the transformed x axis, converted from radians to tenths of a degree.
        // Example: M11 = 0 and M12 = -1 give atan2(1, 0) = π/2, which adds 900.
        if (Rotated())
            angle += std::atan2(-St.M12, St.M11) * 1800 / M_PI;
        // fmod keeps the total within ±3600 so repeated turns do not pile up.
        f.SetOrientation(static_cast<int>(std::lround(std::fmod(angle, 3600))));
        f.SetColor(St.TextColor);
        C.SetTextColor(St.TextColor);
        C.SetBkColor(St.BkColor);
        C.SetBkMode(St.Opaque ? TBkMode::bmOpaque : TBkMode::bmTransparent);
    }
    // Fewer than two points draw nothing. Closed shapes also take the brush, and the winding rule
    // goes through PolyPolygon with a single outline because Polygon takes no fill-mode argument.
    void Shape(const std::vector<TPoint>& P, bool Closed)
    {
        if (P.size() < 2)
            return;
        ApplyPen();
        if (Closed) {
            ApplyBrush();
            if (St.Winding)
                C.PolyPolygon({P}, true);
            else
                C.Polygon(P);
        } else {
            C.Polyline(P);
        }
    }
    // Outlines filled together by the fill mode, so inner ones make holes.
    void PolyPolygon(const std::vector<std::vector<TPoint>>& P)
    {
        // An empty list, for example when the first outline of a record is already short of
        // points, draws nothing.
        if (P.empty())
            return;
        ApplyPen();
        ApplyBrush();
        C.PolyPolygon(P, St.Winding);
    }
    // Logical corners in any order; MapRect sorts them in the unrotated case.
    void Rectangle(double L, double T, double R, double Bm)
    {
        if (Rotated()) {
            Shape({Map(L, T), Map(R, T), Map(R, Bm), Map(L, Bm)}, true);
            return;
        }
        ApplyPen();
        ApplyBrush();
        C.Rectangle(MapRect(L, T, R, Bm));
    }
    // Points along the ellipse in the box (logical units) from parameter angle A0 by Sweep radians.
    void EllipsePoints(double L, double T, double R, double Bm, double A0, double Sweep, std::vector<TPoint>& Out) const
    {
        // The centre and the radii in logical units; the radii are taken as magnitudes, so a box
        // given in either corner order works.
        const double cx = (L + R) / 2, cy = (T + Bm) / 2, rx = std::fabs(R - L) / 2, ry = std::fabs(Bm - T) / 2;
        // size is the mean radius in pixels. wanted is that radius times the fraction of a full
        // turn swept, so longer arcs on screen get more segments.
        const double size = (rx * ScaleX() + ry * ScaleY()) / 2;
        const double wanted = size * std::fabs(Sweep) / (2 * M_PI);
        // Clamped to 16–256 segments, with 16 for non-finite input. Example: a 100-pixel radius
        // over a full turn gives 100 segments; a quarter turn of the same ellipse gives 25.
        const int n = std::isfinite(wanted) ? static_cast<int>(std::clamp(wanted, 16.0, 256.0)) : 16;
        // Runs from 0 to n inclusive, so both end points are included: n+1 points in all.
        for (int i = 0; i <= n; ++i) {
            const double a = A0 + Sweep * i / n;
            Out.push_back(Map(cx + rx * std::cos(a), cy + ry * std::sin(a)));
        }
    }
    void Ellipse(double L, double T, double R, double Bm)
    {
        std::vector<TPoint> p;
        EllipsePoints(L, T, R, Bm, 0, 2 * M_PI, p);
        // The full-turn list ends where it began; the duplicate is dropped because Shape closes
        // the outline itself.
        p.pop_back();
        Shape(p, true);
    }
    enum class TArcKind { akNone, akArc, akChord, akPie };
    // An arc of the ellipse in the box from the radial through (XS, YS) to the one through (XE, YE),
    // counter-clockwise as seen; the same radial twice is the whole ellipse. Returns the arc's points.
    std::vector<TPoint> Arc(double L, double T, double R, double Bm, double XS, double YS, double XE, double YE,
                            TArcKind Kind, double* EndX = nullptr, double* EndY = nullptr)
    {
        const double cx = (L + R) / 2, cy = (T + Bm) / 2, rx = std::fabs(R - L) / 2, ry = std::fabs(Bm - T) / 2;
        std::vector<TPoint> p;
        // A zero radius gives an empty list and draws nothing; ArcTo then skips its line as well.
        if (rx == 0 || ry == 0)
            return p;
        // Dividing by the radii turns a start point anywhere on the radial, inside or outside the
        // ellipse, into its parameter angle.
        const double a0 = std::atan2((YS - cy) / ry, (XS - cx) / rx);
        const double a1 = std::atan2((YE - cy) / ry, (XE - cx) / rx);
        // On a y-down device counter-clockwise is a falling angle; a mirrored mapping turns it round.
        const bool falling = SameSense();
        // The sweep is forced into (0, 2π], so equal radials give a full turn. Example: a0 = 0 and
        // a1 = π/2 while falling gives -π/2, which becomes 3π/2 and is drawn as -3π/2.
        double sweep = falling ? a0 - a1 : a1 - a0;
        while (sweep <= 1e-9)
            sweep += 2 * M_PI;
        EllipsePoints(L, T, R, Bm, a0, falling ? -sweep : sweep, p);
        // The end point is worked out in logical units, which ArcTo needs for its new current
        // position.
        if (EndX && EndY) {
            *EndX = cx + rx * std::cos(a0 + (falling ? -sweep : sweep));
            *EndY = cy + ry * std::sin(a0 + (falling ? -sweep : sweep));
        }
        switch (Kind) {
        case TArcKind::akNone: break;
        case TArcKind::akArc: Shape(p, false); break;
        case TArcKind::akChord: Shape(p, true); break;
        // A pie closes through the centre; the centre is popped again so the returned points hold
        // only the arc.
        case TArcKind::akPie:
            p.push_back(Map(cx, cy));
            Shape(p, true);
            p.pop_back();
            break;
        }
        return p;
    }
    void RoundRect(double L, double T, double R, double Bm, double W, double H)
    {
        // Sorting the corners first keeps the corner ellipses below inside the box whichever way
        // round the record gave them.
        if (L > R)
            std::swap(L, R);
        if (T > Bm)
            std::swap(T, Bm);
        // Each corner radius is half the given ellipse size, capped at half the box. Example: box
        // 0–100 by 0–40 with W = H = 60 gives rx = 30 and ry = 20.
        const double rx = std::min(std::fabs(W) / 2, (R - L) / 2), ry = std::min(std::fabs(H) / 2, (Bm - T) / 2);
        // With no rounding left, the shape is an ordinary rectangle, which also takes the rotated
        // path when needed.
        if (rx <= 0 || ry <= 0) {
            Rectangle(L, T, R, Bm);
            return;
        }
        // Four quarter ellipses, clockwise on a y-down page from the top right.
        std::vector<TPoint> p;
        // Each quarter includes its own end points, so consecutive corners join with the straight
        // sides of the box.
        EllipsePoints(R - 2 * rx, T, R, T + 2 * ry, -M_PI / 2, M_PI / 2, p);
        EllipsePoints(R - 2 * rx, Bm - 2 * ry, R, Bm, 0, M_PI / 2, p);
        EllipsePoints(L, Bm - 2 * ry, L + 2 * rx, Bm, M_PI / 2, M_PI / 2, p);
        EllipsePoints(L, T, L + 2 * rx, T + 2 * ry, M_PI, M_PI / 2, p);
        Shape(p, true);
    }
    // Cubic Bézier segments from P[0] through 3k more points, as a polyline appended to Out.
    static void FlattenBezier(const std::vector<TPoint>& P, std::vector<TPoint>& Out)
    {
        if (P.empty())
            return;
        Out.push_back(P[0]);
        for (size_t i = 1; i + 2 < P.size(); i += 3) {
            const TPoint a = P[i - 1], b = P[i], c = P[i + 1], d = P[i + 2];
            const double len = std::hypot(b.X - a.X, b.Y - a.Y) + std::hypot(c.X - b.X, c.Y - b.Y) +
                               std::hypot(d.X - c.X, d.Y - c.Y);
            // Long point lists are drawn through their points, so the output stays near the input's size.
            const int n = P.size() > 4096 ? 1 : static_cast<int>(std::clamp(len / 4, 1.0, 64.0));
            for (int k = 1; k <= n; ++k) {
                const double t = static_cast<double>(k) / n, u = 1 - t;
                const double x = u * u * u * a.X + 3 * u * u * t * b.X + 3 * u * t * t * c.X + t * t * t * d.X;
                const double y = u * u * u * a.Y + 3 * u * u * t * b.Y + 3 * u * t * t * c.Y + t * t * t * d.Y;
                Out.push_back({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
            }
        }
    }
    // Fills a logical rectangle for a blit without a source; false for raster operations not played.
    bool PatternBlt(uint32_t Rop, double X, double Y, double W, double H)
    {
        // The brush goes on first so the pattern-copy case paints with it; the black and white
        // cases then override its colour and style.
        ApplyBrush();
        switch (Rop) {
        case 0x00F00021u: break;  // PATCOPY: the brush
        case 0x00000042u:         // BLACKNESS
        case 0x00FF0062u:         // WHITENESS
            C.Brush().SetColor(Rop == 0x42u ? clBlack : clWhite);
            C.Brush().SetStyle(TBrushStyle::bsSolid);
            break;
        // Any other raster operation draws nothing and reports false; the callers ignore the
        // result.
        default: return false;
        }
        // A clear pen leaves only the fill of the rotated outline, like FillRect in the unrotated
        // case.
        if (Rotated()) {
            C.Pen().SetStyle(TPenStyle::psClear);
            C.Polygon({Map(X, Y), Map(X + W, Y), Map(X + W, Y + H), Map(X, Y + H)});
        } else {
            C.FillRect(MapRect(X, Y, X + W, Y + H));
        }
        return true;
    }
    // The current position is kept in logical units, so later mapping changes apply to where the
    // next line starts.
    void LineTo(double X, double Y)
    {
        ApplyPen();
        const TPoint a = Map(St.CurX, St.CurY), b = Map(X, Y);
        C.MoveTo(a.X, a.Y);
        C.LineTo(b.X, b.Y);
        St.CurX = X;
        St.CurY = Y;
    }
    void Text(double X, double Y, const std::string& S, unsigned Options, const TRect* Clip, const std::vector<double>& Dx)
    {
        // An empty string is still played when the opaque flag is set, so its background rectangle
        // gets filled.
        if (S.empty() && !(Options & ETO_OPAQUE))
            return;
        ApplyFont();
        // With update-current-position set, the record's own coordinates are ignored and the text
        // starts at the current position.
        if (St.TextAlign & 1) {  // TA_UPDATECP
            X = St.CurX;
            Y = St.CurY;
        }
        // Only the centre and baseline bits reach the canvas; bit 1 is handled here.
        C.SetTextAlign(St.TextAlign & (TA_CENTER | TA_BASELINE));
        const TPoint p = Map(X, Y);
        std::vector<int> adv;
        // Spacing values are used only when there is exactly one per character; each is scaled to
        // pixels and clamped.
        if (Dx.size() == S.size()) {
            const double sx = ScaleX();
            for (double d : Dx)
                adv.push_back(static_cast<int>(std::lround(std::clamp(d * sx, -MaxCoord, MaxCoord))));
        }
        C.ExtTextOut(p.X, p.Y, Options & (ETO_OPAQUE | ETO_CLIPPED), Clip, S, adv.empty() ? nullptr : adv.data());
        // Advances the current position so the next text in update mode follows on. The sum of the
        // spacing values is used when present; otherwise the measured width is converted back to
        // logical units by the horizontal scale.
        if (St.TextAlign & 1) {
            // The current position moves on by the text's advance.
            double advance = 0;
            if (Dx.size() == S.size())
                for (double d : Dx)
                    advance += d;
            else if (const double sx = ScaleX(); sx > 0)
                advance = C.TextWidth(S) / sx;
            // Clamped to ±MaxCoord*1024, which keeps repeated advances finite.
            St.CurX = std::clamp(St.CurX + advance, -MaxCoord * 1024, MaxCoord * 1024);
        }
    }
    // Draws a packed DIB's source rectangle into the destination rectangle (logical units).
    void Dib(std::string_view Info, std::string_view Bits, int64_t SrcX, int64_t SrcY, int64_t SrcW, int64_t SrcH,
             bool BottomUpOrigin, double DX, double DY, double DW, double DH);
    // A brush from a packed DIB (Mono: its colours are the text and background colours at drawing time).
    TGdiObject PatternBrush(std::string_view Info, std::string_view Bits, bool Mono);
    // A brush from a WMF device-dependent bitmap header and bits (one bit per pixel only).
    TGdiObject Bitmap16Brush(std::string_view B);
    // Saves beyond MaxSavedStates are dropped silently, so a matching restore may land on an older
    // state.
    void Save()
    {
        if (Saved.size() < MaxSavedStates)
            Saved.push_back(St);
    }
    // Example with three saved states: N = -1 gives keep = 2, St becomes Saved[2] and two remain;
    // N = 2 gives keep = 1, St becomes Saved[1] and one remains. Zero and any out-of-range N leave
    // everything as it is.
    void Restore(int N)
    {
        // N < 0: that many states back; N > 0: the N-th saved state.
        size_t keep;
        if (N < 0) {
            // Negating in 64 bits keeps the most negative int from overflowing.
            const size_t back = static_cast<size_t>(-static_cast<int64_t>(N));
            if (back > Saved.size())
                return;
            keep = Saved.size() - back;
        } else {
            if (N == 0 || static_cast<size_t>(N) > Saved.size())
                return;
            keep = static_cast<size_t>(N) - 1;
        }
        St = Saved[keep];
        Saved.resize(keep);
    }
    // Copies the object into the state, so deleting or reusing its table slot later does not
    // change what is selected.
    void Select(const TGdiObject& O)
    {
        switch (O.Kind) {
        case TObjKind::okPen: St.Pen = O; break;
        case TObjKind::okBrush: St.Brush = O; break;
        case TObjKind::okFont: St.Font = O; break;
        default: break;
        }
    }
    // Stock indices: 0–4 are solid brushes from white to black, 5 a clear brush, 6 and 7 white and
    // black pens, 8 a clear pen, and 10–17 a default font that draws at height -12. Every other
    // index gives okNone, which Select ignores.
    void SelectStock(uint32_t I)
    {
        TGdiObject o;
        switch (I) {
        case 0: case 1: case 2: case 3: case 4: {
            static const TColor grey[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
            o.Kind = TObjKind::okBrush;
            o.Color = grey[I];
            break;
        }
        case 5: o.Kind = TObjKind::okBrush; o.BrushStyle = TBrushStyle::bsClear; break;
        case 6: o.Kind = TObjKind::okPen; o.Color = clWhite; break;
        case 7: o.Kind = TObjKind::okPen; o.Color = clBlack; break;
        case 8: o.Kind = TObjKind::okPen; o.PenStyle = TPenStyle::psClear; break;
        default:
            if (I >= 10 && I <= 17)
                o.Kind = TObjKind::okFont;
            break;
        }
        Select(o);
    }

    // Extent = Extent * Num / Denom; zero denominators and degenerate results are ignored.
    static void ScaleExtent(double& X, double& Y, double XNum, double XDenom, double YNum, double YDenom)
    {
        if (XDenom == 0 || YDenom == 0)
            return;
        const double x = X * XNum / XDenom, y = Y * YNum / YDenom;
        const auto usable = [](double V) { return std::isfinite(V) && std::fabs(V) >= 1e-6 && std::fabs(V) <= 1e9; };
        if (!usable(x) || !usable(y))
            return;
        X = x;
        Y = y;
    }
    // The world transform: set (Mode 4), reset (1), or combined with the current one before (2) or after (3).
    void Transform(int Mode, const double* M)
    {
        TDcState& s = St;
        if (Mode == 1) {
            s.M11 = s.M22 = 1;
            s.M12 = s.M21 = s.Dx = s.Dy = 0;
            return;
        }
        // One non-finite or oversized entry rejects the whole record and leaves the transform as
        // it was.
        for (int i = 0; i < 6; ++i)
            if (!std::isfinite(M[i]) || std::fabs(M[i]) > 1e9)
                return;
        // The current transform is copied first, because product writes into the state while it
        // still reads both matrices.
        const double a[6] = {s.M11, s.M12, s.M21, s.M22, s.Dx, s.Dy};
        const auto product = [&](const double* X, const double* Y) {
            // Apply X first, then Y.
            s.M11 = X[0] * Y[0] + X[1] * Y[2];
            s.M12 = X[0] * Y[1] + X[1] * Y[3];
            s.M21 = X[2] * Y[0] + X[3] * Y[2];
            s.M22 = X[2] * Y[1] + X[3] * Y[3];
            s.Dx = X[4] * Y[0] + X[5] * Y[2] + Y[4];
            s.Dy = X[4] * Y[1] + X[5] * Y[3] + Y[5];
        };
        switch (Mode) {
        case 2: product(M, a); break;
        case 3: product(a, M); break;
        case 4:
            s.M11 = M[0];
            s.M12 = M[1];
            s.M21 = M[2];
            s.M22 = M[3];
            s.Dx = M[4];
            s.Dy = M[5];
            break;
        // Unknown modes leave the transform unchanged.
        default: break;
        }
    }

    // Returns false only for the end-of-file record, which stops PlayEmf.
    bool EmfRecord(uint32_t Type, std::string_view R);
    void WmfRecord(uint16_t Function, std::string_view R);

    // Every drawing call goes straight to this canvas; the player owns no drawing objects of its
    // own.
    TCanvas& C;
    TRect Dest;
    TDcState St;
    std::vector<TDcState> Saved;
    // Indexed by the file's own handle numbers: WMF records fill the first free entry in order,
    // while EMF records name their index.
    std::vector<TGdiObject> Objects;
    // Chooses between the WMF mapping and the EMF mapping in DeviceOf, FrameOf, MapF, Drawing and
    // Rotated.
    bool Wmf = false;
    double FrameL = 0, FrameT = 0, FrameW = 1, FrameH = 1;
    // Defaults to 96 pixels per inch until an EMF header gives its reference device's ratio.
    double PixPerMMX = 96 / 25.4, PixPerMMY = 96 / 25.4;
    // WMF: the viewport at the first drawing.
    double RefOrgX = 0, RefOrgY = 0, RefExtX = 1, RefExtY = 1;
    bool RefOrgSet = false, RefExtSet = false;
    // Pixel budget shared by Dib and PatternBrush; each successful decode subtracts its size, and
    // bitmaps larger than what is left are skipped.
    int64_t PixelsLeft = MaxPlayedPixels;
};

void TPlayer::Dib(std::string_view Info, std::string_view Bits, int64_t SrcX, int64_t SrcY, int64_t SrcW, int64_t SrcH,
                  bool BottomUpOrigin, double DX, double DY, double DW, double DH)
{
    // Needs at least a 40-byte info header, both by the view's length and by the size the header
    // declares.
    if (Info.size() < 40 || U32(Info, 0) < 40)
        return;
    const int64_t w = I32(Info, 4);
    const int64_t h = I32(Info, 8);
    const int64_t ah = h < 0 ? -h : h;
    // Width, height and pixel count are checked before anything is decoded; each side is capped,
    // so w * ah cannot overflow 64 bits.
    if (w <= 0 || ah <= 0 || w > MaxPictureSide || ah > MaxPictureSide || w * ah > PixelsLeft)
        return;
    const uint32_t bitCount = U16(Info, 14);
    const uint32_t compression = U32(Info, 16);
    // For compression 0 and 3 the rows are checked as plain rows, so truncated pixel data is
    // skipped instead of decoded.
    if (compression == 0 || compression == 3) {
        // Uncompressed rows must all be there.
        const int64_t row = ((w * bitCount + 31) / 32) * 4;
        if (row <= 0 || static_cast<int64_t>(Bits.size()) < row * ah)
            return;
    }
    std::string file;
    // Wraps the DIB in a bitmap-file header so the general picture decoder can read it.
    if (!BitmapFileFromDib(Info, Bits, file))
        return;
    TBitmap bmp;
    try {
        DecodePicture(file, bmp);
    } catch (const std::exception&) {
        return;
    }
    PixelsLeft -= w * ah;
    // Source coordinates of a bottom-up DIB count from its bottom row.
    if (SrcW == 0 && SrcH == 0) {
        SrcW = w;
        SrcH = ah;
    }
    int64_t sy = SrcY;
    // For callers that count source y from the bottom, a bottom-up DIB (positive height) is
    // flipped. Example: ah = 100, SrcY = 10 and SrcH = 20 give sy = 70.
    if (BottomUpOrigin && h > 0)
        sy = ah - (SrcY + SrcH);
    // Source rectangles beyond the bitmap are cut to a range the canvas takes.
    const auto cut = [](int64_t V) { return static_cast<int>(std::clamp<int64_t>(V, -(1 << 20), 1 << 20)); };
    const TRect src{cut(std::min(SrcX, SrcX + SrcW)), cut(std::min(sy, sy + SrcH)), cut(std::max(SrcX, SrcX + SrcW)),
                    cut(std::max(sy, sy + SrcH))};
    const TRect dst = MapRect(DX, DY, DX + DW, DY + DH);
    // An empty source or an empty mapped destination draws nothing.
    if (src.IsEmpty() || dst.IsEmpty())
        return;
    C.CopyRect(dst, bmp, src);
}

// Every failure returns a plain black solid brush, so the handle slot is still filled.
TGdiObject TPlayer::PatternBrush(std::string_view Info, std::string_view Bits, bool Mono)
{
    TGdiObject o;
    o.Kind = TObjKind::okBrush;
    o.Color = clBlack;
    // The header size the DIB declares must fit inside Info, because the colour table is read from
    // that offset.
    if (Info.size() < 40 || U32(Info, 0) < 40 || U32(Info, 0) > Info.size())
        return o;
    const int64_t w = I32(Info, 4), h = I32(Info, 8), ah = h < 0 ? -h : h;
    const uint32_t bitCount = U16(Info, 14), compression = U32(Info, 16);
    if (w <= 0 || ah <= 0 || w > MaxPictureSide || ah > MaxPictureSide || w * ah > PixelsLeft)
        return o;
    // Only uncompressed one-bit bitmaps up to MaxPatternSide on each side become real patterns;
    // everything else is reduced to an average colour below.
    if (bitCount == 1 && compression == 0 && w <= MaxPatternSide && ah <= MaxPatternSide) {
        // One-bit rows padded to 4 bytes. Example: w = 8 gives 4 bytes per row, and w = 33 gives
        // 8.
        const int64_t stride = ((w + 31) / 32) * 4;
        if (static_cast<int64_t>(Bits.size()) < stride * ah)
            return o;
        // The two colours from the colour table (blue, green, red, reserved).
        const size_t table = U32(Info, 0);
        // Mono brushes skip the table because their colours come from the state when drawn.
        if (!Mono && table + 8 <= Info.size()) {
            const auto entry = [&](size_t I) {
                return static_cast<TColor>(static_cast<uint8_t>(Info[table + 4 * I + 2]) |
                                           (static_cast<uint8_t>(Info[table + 4 * I + 1]) << 8) |
                                           (static_cast<uint8_t>(Info[table + 4 * I]) << 16));
            };
            o.Color0 = entry(0);
            o.Color1 = entry(1);
        }
        auto pattern = std::make_shared<TBitmap>(static_cast<int>(w), static_cast<int>(ah));
        for (int64_t y = 0; y < ah; ++y) {
            // A positive height stores rows bottom-up, so pattern row y reads file row ah-1-y.
            const int64_t row = h > 0 ? ah - 1 - y : y;  // bottom-up unless the height is negative
            for (int64_t x = 0; x < w; ++x) {
                // The most significant bit is the leftmost pixel.
                const bool bit = (static_cast<uint8_t>(Bits[static_cast<size_t>(row * stride + x / 8)]) >> (7 - x % 8)) & 1;
                // Set bits are stored white and clear bits black; ApplyBrush then picks the real
                // colours through the canvas text and background colours.
                pattern->SetPixel(static_cast<int>(x), static_cast<int>(y), bit ? clWhite : clBlack);
            }
        }
        PixelsLeft -= w * ah;
        o.Pattern = std::move(pattern);
        o.Mono = Mono;
        // Color holds the clear-bit colour, so the solid colour of the brush matches the pattern's
        // background.
        o.Color = o.Color0;
        return o;
    }
    // Other patterns fill in their average colour.
    std::string file;
    TBitmap bmp;
    if (!BitmapFileFromDib(Info, Bits, file))
        return o;
    try {
        DecodePicture(file, bmp);
    } catch (const std::exception&) {
        return o;
    }
    PixelsLeft -= w * ah;
    int64_t r = 0, g = 0, b = 0, n = 0;
    // Samples a grid of roughly 64 by 64 at most. Example: a bitmap 640 pixels wide is sampled
    // every 10th pixel.
    const int stepX = std::max(1, bmp.Width() / 64), stepY = std::max(1, bmp.Height() / 64);
    for (int y = 0; y < bmp.Height(); y += stepY)
        for (int x = 0; x < bmp.Width(); x += stepX) {
            const uint32_t c = static_cast<uint32_t>(ColorToRGB(bmp.Pixel(x, y)));
            r += c & 0xFF;
            g += (c >> 8) & 0xFF;
            b += (c >> 16) & 0xFF;
            ++n;
        }
    if (n > 0)
        o.Color = static_cast<TColor>((r / n) | ((g / n) << 8) | ((b / n) << 16));
    return o;
}

// Reads a 10-byte header; only one plane at one bit per pixel, with each side up to MaxPatternSide
// and a row stride covering the width, becomes a pattern.
TGdiObject TPlayer::Bitmap16Brush(std::string_view B)
{
    // Type, width, height, bytes per row, planes (byte), bits per pixel (byte), then the rows top-down.
    TGdiObject o;
    o.Kind = TObjKind::okBrush;
    o.Color = clBlack;
    if (B.size() < 10)
        return o;
    const int w = I16(B, 2), h = I16(B, 4), stride = I16(B, 6);
    const int planes = static_cast<uint8_t>(B[8]), bits = static_cast<uint8_t>(B[9]);
    if (planes != 1 || bits != 1 || w <= 0 || h <= 0 || w > MaxPatternSide || h > MaxPatternSide ||
        stride < (w + 7) / 8 || static_cast<int64_t>(B.size()) - 10 < int64_t{stride} * h)
        return o;
    auto pattern = std::make_shared<TBitmap>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are top-down from byte 10, and each row starts at a multiple of the declared
            // stride.
            const bool bit = (static_cast<uint8_t>(B[10 + static_cast<size_t>(y) * stride + x / 8]) >> (7 - x % 8)) & 1;
            pattern->SetPixel(x, y, bit ? clWhite : clBlack);
        }
    o.Pattern = std::move(pattern);
    // Always mono, so the pattern draws in the state's text and background colours.
    o.Mono = true;
    return o;
}

// ---- Windows metafile records ---------------------------------------------------------------------

void TPlayer::PlayWmf(std::string_view B, const TRect& Box)
{
    // Set before the size check, so the mapping mode is right even when nothing is played.
    Wmf = true;
    if (B.size() < 18)
        return;
    // The header size in 16-bit words; records start right after it.
    const size_t headerWords = U16(B, 2);
    // The handle-table size from the header; all entries start free, and add fills them in order.
    const size_t objects = U16(B, 10);
    Objects.assign(objects, TGdiObject());
    // The window starts as the frame box from the placeable header or the first window extent;
    // zero sizes become 1 so FrameOf never divides by zero.
    St.WinOrgX = Box.Left;
    St.WinOrgY = Box.Top;
    St.WinExtX = Box.Width() == 0 ? 1 : Box.Width();
    St.WinExtY = Box.Height() == 0 ? 1 : Box.Height();
    size_t at = headerWords * 2;
    // Each record starts with its size in words (32 bits) and its function (16 bits).
    while (at + 6 <= B.size()) {
        const uint64_t words = U32(B, at);
        // A record shorter than three words or longer than what is left stops the whole playback.
        if (words < 3 || words * 2 > B.size() - at)
            return;
        const uint16_t function = U16(B, at + 4);
        // Function 0 marks the end of the records.
        if (function == 0)
            return;
        WmfRecord(function, B.substr(at, static_cast<size_t>(words * 2)));
        at += static_cast<size_t>(words * 2);
    }
}

// At least six bytes are present, because PlayWmf only passes records of three words or more.
void TPlayer::WmfRecord(uint16_t F, std::string_view R)
{
    // The parameter word count; every case checks it before reading, so short records are skipped.
    const size_t n = (R.size() - 6) / 2;  // parameter words
    const auto p = [&](size_t I) { return static_cast<int>(I16(R, 6 + 2 * I)); };
    const auto pu = [&](size_t I) { return static_cast<uint32_t>(U16(R, 6 + 2 * I)); };
    const auto color = [&](size_t I) { return ColorRef(U32(R, 6 + 2 * I)); };
    // Fills the first free slot. An empty object is stored as okOther so it still takes its slot
    // and later handle numbers match the file's; when the table is full the object is dropped.
    const auto add = [&](const TGdiObject& O) {
        for (TGdiObject& slot : Objects)
            if (slot.Kind == TObjKind::okNone) {
                slot = O;
                if (slot.Kind == TObjKind::okNone)
                    slot.Kind = TObjKind::okOther;
                return;
            }
    };
    // Points of a poly record: Count pairs from word First.
    const auto points = [&](size_t First, size_t Count, std::vector<TPoint>& Out) {
        // False when the pairs run past the record, so the caller draws nothing for that outline.
        if (First + 2 * Count > n)
            return false;
        Out.clear();
        Out.reserve(Count);
        for (size_t i = 0; i < Count; ++i)
            Out.push_back(Map(p(First + 2 * i), p(First + 2 * i + 1)));
        return true;
    };
    // A DIB from byte offset Off of the record to its end.
    const auto dib = [&](size_t Off, std::string_view& Info, std::string_view& Bits) {
        if (Off + 40 > R.size())
            return false;
        const std::string_view d = R.substr(Off);
        const uint32_t infoSize = U32(d, 0);
        if (infoSize < 40 || infoSize > d.size())
            return false;
        const uint32_t bitCount = U16(d, 14);
        uint64_t colours = U32(d, 32);
        if (colours == 0 && bitCount <= 8)
            colours = uint64_t{1} << bitCount;
        uint64_t head = infoSize + 4 * std::min<uint64_t>(colours, 256);
        if (U32(d, 16) == 3 && infoSize == 40)
            head += 12;
        if (head > d.size())
            return false;
        Info = d.substr(0, static_cast<size_t>(head));
        Bits = d.substr(static_cast<size_t>(head));
        return true;
    };
    std::vector<TPoint> pts;
    std::string_view info, bits;
    switch (F) {
    // These drawing functions first fix the reference viewport, so viewport changes made before
    // any drawing set the frame and later ones move the drawing.
    case 0x0213: case 0x041B: case 0x0418: case 0x061C: case 0x0817: case 0x0830: case 0x081A: case 0x061D:
    case 0x0324: case 0x0325: case 0x0538: case 0x0521: case 0x0A32: case 0x0F43: case 0x0B41: case 0x0940:
    case 0x0D33:
        Drawing();
        break;
    default: break;
    }
    switch (F) {
    // WMF parameters come in reverse order: y first, then x.
    case 0x020B: if (n >= 2) { St.WinOrgY = p(0); St.WinOrgX = p(1); } break;
    case 0x020C:
        // Zero extents are rejected so the mapping divisions stay finite.
        if (n >= 2 && p(0) != 0 && p(1) != 0) {
            St.WinExtY = p(0);
            St.WinExtX = p(1);
        }
        break;
    case 0x020D: if (n >= 2) { St.VpOrgY = p(0); St.VpOrgX = p(1); } break;
    // Marks the viewport extent as set, which switches DeviceOf to scaled mapping and lets Drawing
    // pin it.
    case 0x020E:
        if (n >= 2 && p(0) != 0 && p(1) != 0) {
            St.VpExtY = p(0);
            St.VpExtX = p(1);
            St.VpExtSet = true;
        }
        break;
    case 0x020F: if (n >= 2) { St.WinOrgY += p(0); St.WinOrgX += p(1); } break;  // OffsetWindowOrg
    case 0x0211: if (n >= 2) { St.VpOrgY += p(0); St.VpOrgX += p(1); } break;    // OffsetViewportOrg
    // The parameters are passed to ScaleExtent reordered as x then y.
    case 0x0410:  // ScaleWindowExt: yDenom, yNum, xDenom, xNum
        if (n >= 4)
            ScaleExtent(St.WinExtX, St.WinExtY, p(3), p(2), p(1), p(0));
        break;
    case 0x0412:  // ScaleViewportExt
        if (n >= 4) {
            // Until the file sets one, the viewport extent matches the window's size.
            if (!St.VpExtSet) {
                // Until the file sets one, the viewport is the window's size.
                St.VpExtX = St.WinExtX;
                St.VpExtY = St.WinExtY;
                St.VpExtSet = true;
            }
            ScaleExtent(St.VpExtX, St.VpExtY, p(3), p(2), p(1), p(0));
        }
        break;
    // The WMF mapping never reads the stored map mode.
    case 0x0103: if (n >= 1) St.MapMode = p(0); break;
    case 0x001E: Save(); break;
    case 0x0127: if (n >= 1) Restore(p(0)); break;
    case 0x0209: if (n >= 2) St.TextColor = color(0); break;
    case 0x0201: if (n >= 2) St.BkColor = color(0); break;
    // Only a value of 2 makes the background opaque.
    case 0x0102: if (n >= 1) St.Opaque = p(0) == 2; break;
    case 0x012E: if (n >= 1) St.TextAlign = pu(0); break;
    case 0x0106: if (n >= 1) St.Winding = pu(0) == 2; break;  // SetPolyFillMode
    case 0x02FA:  // CreatePenIndirect
        // Style, then the width as the x of a point, a word skipped, then the colour in words 3–4.
        if (n >= 5) {
            TGdiObject o;
            o.Kind = TObjKind::okPen;
            o.PenStyle = PenStyleOf(pu(0));
            o.Width = Magnitude(p(1));
            o.Color = color(3);
            add(o);
        } else {
            // A short creation record still takes a slot, so later handle numbers keep their
            // places.
            add(TGdiObject());
        }
        break;
    case 0x02FC:  // CreateBrushIndirect
        if (n >= 4) {
            TGdiObject o;
            o.Kind = TObjKind::okBrush;
            o.BrushStyle = BrushStyleOf(pu(0), pu(3));
            o.Color = color(1);
            add(o);
        } else {
            add(TGdiObject());
        }
        break;
    case 0x02FB:  // CreateFontIndirect
        if (n >= 9) {
            TGdiObject o;
            o.Kind = TObjKind::okFont;
            // Height, then escapement at word 2 and weight at word 4; weight 600 and above counts
            // as bold.
            o.FontHeight = p(0);
            o.Escapement = p(2);
            o.Bold = p(4) >= 600;
            o.Italic = R[6 + 10] != 0;
            o.Underline = R[6 + 11] != 0;
            o.StrikeOut = R[6 + 12] != 0;
            // The face name is up to 32 bytes starting at byte 24 and ends at the first NUL or the
            // end of the record.
            for (size_t i = 6 + 18; i < R.size() && i < 6 + 18 + 32 && R[i] != 0; ++i)
                o.FaceName += R[i];
            add(o);
        } else {
            add(TGdiObject());
        }
        break;
    case 0x0142:  // DIBCreatePatternBrush: style, colour usage, then a DIB (or, for style 3, a bitmap)
        // Style 3 carries a device-dependent bitmap from byte 10; every other style carries a DIB,
        // and a nonzero usage makes it mono.
        if (n >= 2 && pu(0) == 3)
            add(Bitmap16Brush(R.substr(10)));
        else if (n >= 2 && dib(10, info, bits))
            add(PatternBrush(info, bits, pu(1) != 0));
        else
            add(TGdiObject());
        break;
    // These objects are not drawn but must take a slot to keep the handle numbering.
    case 0x00F7: case 0x01F9: case 0x06FF:  // palette, old pattern brush, region: a slot each
        add(TGdiObject());
        break;
    case 0x012D:
        // A handle out of range is ignored.
        if (n >= 1 && pu(0) < Objects.size())
            Select(Objects[pu(0)]);
        break;
    case 0x01F0:
        // Deleting frees the slot, so the next creation record reuses that number.
        if (n >= 1 && pu(0) < Objects.size())
            Objects[pu(0)] = TGdiObject();
        break;
    case 0x0214: if (n >= 2) { St.CurY = p(0); St.CurX = p(1); } break;
    // Passed as x, y, though stored y first.
    case 0x0213: if (n >= 2) LineTo(p(1), p(0)); break;
    case 0x041B: if (n >= 4) Rectangle(p(3), p(2), p(1), p(0)); break;
    case 0x0418: if (n >= 4) Ellipse(p(3), p(2), p(1), p(0)); break;
    case 0x061C: if (n >= 6) RoundRect(p(5), p(4), p(3), p(2), p(1), p(0)); break;
    // The parameters arrive in reverse, so they are passed here as left, top, right, bottom, then
    // the start and end points.
    case 0x0817: case 0x0830: case 0x081A:  // Arc, Chord, Pie: yEnd, xEnd, yStart, xStart, bottom, right, top, left
        if (n >= 8)
            Arc(p(7), p(6), p(5), p(4), p(3), p(2), p(1), p(0),
                F == 0x0817 ? TArcKind::akArc : F == 0x0830 ? TArcKind::akChord : TArcKind::akPie);
        break;
    case 0x061D:  // PatBlt: rop, height, width, y, x
        // The raster operation fills the first two words as one 32-bit value, so height, width, y
        // and x follow at words 2–5.
        if (n >= 6)
            PatternBlt(U32(R, 6), p(5), p(4), p(3), p(2));
        break;
    case 0x0324:
    case 0x0325:
        // The first word is the point count and the pairs follow; 0x0324 closes and fills, 0x0325
        // draws an open line.
        if (n >= 1 && points(1, pu(0), pts))
            Shape(pts, F == 0x0324);
        break;
    case 0x0538: {  // PolyPolygon
        if (n < 1)
            break;
        // A table of per-outline counts comes first, then all the points one after another.
        const size_t polys = pu(0);
        if (1 + polys > n)
            break;
        size_t first = 1 + polys;
        std::vector<std::vector<TPoint>> all;
        for (size_t i = 0; i < polys; ++i) {
            const size_t count = pu(1 + i);
            // An outline running past the record stops the gathering; the outlines already read
            // are still drawn together.
            if (!points(first, count, pts))
                break;
            all.push_back(pts);
            first += 2 * count;
        }
        PolyPolygon(all);
        break;
    }
    case 0x0521: {  // TextOut
        if (n < 1)
            break;
        // The string starts at byte 8, padded to whole words; y and x follow it.
        const size_t count = pu(0);
        const size_t strWords = (count + 1) / 2;
        if (1 + strWords + 2 > n)
            break;
        // count bytes are taken as they stand, in Windows-1252.
        const std::string s(R.substr(8, count));
        Text(p(1 + strWords + 1), p(1 + strWords), s, 0, nullptr, {});
        break;
    }
    case 0x0A32: {  // ExtTextOut
        if (n < 4)
            break;
        const double y = p(0), x = p(1);
        const size_t count = pu(2);
        const unsigned options = pu(3);
        size_t word = 4;
        TRect clip;
        bool hasRect = false;
        // A clip or opaque rectangle is present only when one of those flags is set; it sits
        // before the string.
        if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
            if (word + 4 > n)
                break;
            clip = MapRect(p(word), p(word + 1), p(word + 2), p(word + 3));
            hasRect = true;
            word += 4;
        }
        const size_t strWords = (count + 1) / 2;
        if (word + strWords > n)
            break;
        const std::string s(R.substr(6 + 2 * word, count));
        word += strWords;
        std::vector<double> dx;
        // The per-character spacing is used only when all count values fit in the record.
        if (word + count <= n)
            for (size_t i = 0; i < count; ++i)
                dx.push_back(p(word + i));
        Text(x, y, s, hasRect ? options : 0, hasRect ? &clip : nullptr, dx);
        break;
    }
    case 0x0F43:  // StretchDIB: rop, usage, srcH, srcW, srcY, srcX, destH, destW, destY, destX, DIB
        // The DIB starts after the ten parameter words and the two words that hold the raster
        // operation: byte 6 + 22.
        if (n >= 11 && dib(6 + 22, info, bits))
            Dib(info, bits, p(6), p(5), p(4), p(3), true, p(10), p(9), p(8), p(7));
        break;
    case 0x0B41:  // DIBStretchBlt: rop, srcH, srcW, srcY, srcX, destH, destW, destY, destX, DIB
        // A record of exactly 11 words has no bitmap, and its extra reserved word shifts the
        // destination to words 7–10.
        if (n == 11)  // no bitmap: rop, srcH, srcW, srcY, srcX, reserved, destH, destW, destY, destX
            PatternBlt(U32(R, 6), p(10), p(9), p(8), p(7));
        else if (n >= 10 && dib(6 + 20, info, bits))
            Dib(info, bits, p(5), p(4), p(3), p(2), false, p(9), p(8), p(7), p(6));
        break;
    case 0x0940:  // DIBBitBlt: rop, srcY, srcX, height, width, destY, destX, DIB
        // Likewise, a record of exactly 9 words has no bitmap and is played as a fill.
        if (n == 9)  // no bitmap: rop, srcY, srcX, reserved, height, width, destY, destX
            PatternBlt(U32(R, 6), p(8), p(7), p(6), p(5));
        else if (n >= 8 && dib(6 + 16, info, bits))
            Dib(info, bits, p(3), p(2), p(5), p(4), false, p(7), p(6), p(5), p(4));
        break;
    case 0x0D33:  // SetDIBitsToDevice: usage, scans, start, srcY, srcX, height, width, destY, destX, DIB
        if (n >= 9 && dib(6 + 18, info, bits))
            Dib(info, bits, p(4), p(3), p(6), p(5), true, p(8), p(7), p(6), p(5));
        break;
    default: break;
    }
}

// ---- enhanced metafile records --------------------------------------------------------------------

void TPlayer::PlayEmf(std::string_view B)
{
    Wmf = false;
    // The header is itself record type 1; anything else plays nothing.
    if (B.size() < 88 || U32(B, 0) != 1)
        return;
    // The frame (hundredths of a millimetre) in reference-device pixels.
    const double devW = I32(B, 72), devH = I32(B, 76), mmW = I32(B, 80), mmH = I32(B, 84);
    if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0) {
        PixPerMMX = devW / mmW;
        PixPerMMY = devH / mmH;
    }
    // The frame is in hundredths of a millimetre. Example: 0 to 10000 (100 mm) at 3.78 gives a
    // FrameW of about 378 pixels.
    const double fl = I32(B, 24), ft = I32(B, 28), fr = I32(B, 32), fb = I32(B, 36);
    FrameL = fl / 100 * PixPerMMX;
    FrameT = ft / 100 * PixPerMMY;
    FrameW = (fr - fl) / 100 * PixPerMMX;
    FrameH = (fb - ft) / 100 * PixPerMMY;
    if (!(FrameW > 0) || !(FrameH > 0)) {
        // No usable frame: the bounds in device pixels.
        FrameL = I32(B, 8);
        FrameT = I32(B, 12);
        FrameW = static_cast<double>(I32(B, 16)) - FrameL + 1;
        FrameH = static_cast<double>(I32(B, 20)) - FrameT + 1;
        if (!(FrameW > 0) || !(FrameH > 0))
            return;
    }
    // The handle count is read from byte 56; each EMF record names its own index into this table.
    Objects.assign(std::min<size_t>(U16(B, 56), 0xFFFF), TGdiObject());
    // Starts at 0, so the header is dispatched as a record too; EmfRecord ignores its type.
    size_t at = 0;
    while (at + 8 <= B.size()) {
        const uint32_t type = U32(B, at);
        const uint64_t size = U32(B, at + 4);
        // A record must be at least 8 bytes, a multiple of 4, and fit in what remains; otherwise
        // playback stops.
        if (size < 8 || size % 4 != 0 || size > B.size() - at)
            return;
        if (!EmfRecord(type, B.substr(at, static_cast<size_t>(size))))
            return;
        at += static_cast<size_t>(size);
    }
}

bool TPlayer::EmfRecord(uint32_t T, std::string_view R)
{
    const auto i32 = [&](size_t At) { return static_cast<double>(I32(R, At)); };
    const auto need = [&](size_t Bytes) { return R.size() >= Bytes; };
    const auto object = [&](size_t At) -> TGdiObject* {
        const uint32_t ih = U32(R, At);
        return ih < Objects.size() ? &Objects[ih] : nullptr;
    };
    // A DIB by its offsets and sizes within the record.
    const auto dib = [&](size_t OffBmi, size_t CbBmi, size_t OffBits, size_t CbBits, std::string_view& Info,
                         std::string_view& Bits) {
        // Offsets are from the start of the record; a zero-length header is rejected, and both
        // ranges must lie inside the record.
        const uint64_t ob = U32(R, OffBmi), cb = U32(R, CbBmi), ox = U32(R, OffBits), cx = U32(R, CbBits);
        if (cb == 0 || ob > R.size() || cb > R.size() - ob || ox > R.size() || cx > R.size() - ox)
            return false;
        Info = R.substr(static_cast<size_t>(ob), static_cast<size_t>(cb));
        Bits = R.substr(static_cast<size_t>(ox), static_cast<size_t>(cx));
        return true;
    };
    // Count points of 32 or 16 bits from byte At.
    const auto points = [&](size_t At, uint64_t Count, bool Short, std::vector<TPoint>& Out) {
        const uint64_t each = Short ? 4 : 8;
        if (At > R.size() || Count > (R.size() - At) / each)
            return false;
        Out.clear();
        Out.reserve(static_cast<size_t>(Count));
        for (uint64_t i = 0; i < Count; ++i) {
            const size_t o = At + static_cast<size_t>(i * each);
            if (Short)
                Out.push_back(Map(I16(R, o), I16(R, o + 2)));
            else
                Out.push_back(Map(I32(R, o), I32(R, o + 4)));
        }
        return true;
    };
    std::vector<TPoint> pts;
    std::string_view info, bits;
    switch (T) {
    // The end-of-file record stops PlayEmf even if bytes follow.
    case 14: return false;  // EOF
    // Zero extents are ignored, as in the WMF path.
    case 9: if (need(16) && I32(R, 8) != 0 && I32(R, 12) != 0) { St.WinExtX = i32(8); St.WinExtY = i32(12); } break;
    case 10: if (need(16)) { St.WinOrgX = i32(8); St.WinOrgY = i32(12); } break;
    case 11: if (need(16) && I32(R, 8) != 0 && I32(R, 12) != 0) { St.VpExtX = i32(8); St.VpExtY = i32(12); } break;
    case 12: if (need(16)) { St.VpOrgX = i32(8); St.VpOrgY = i32(12); } break;
    // The fields are xNum, xDenom, yNum, yDenom, the order ScaleExtent takes.
    case 31: if (need(24)) ScaleExtent(St.VpExtX, St.VpExtY, i32(8), i32(12), i32(16), i32(20)); break;
    case 32: if (need(24)) ScaleExtent(St.WinExtX, St.WinExtY, i32(8), i32(12), i32(16), i32(20)); break;
    // Setting needs the six floats after the 8-byte record header; modifying also needs the 32-bit
    // mode after them.
    case 35: case 36: {  // SetWorldTransform, ModifyWorldTransform: six floats, then the mode
        if (!need(T == 35 ? 32 : 36))
            break;
        double m[6];
        for (int i = 0; i < 6; ++i)
            m[i] = F32(R, 8 + 4 * static_cast<size_t>(i));
        Transform(T == 35 ? 4 : I32(R, 32), m);
        break;
    }
    case 17: if (need(12)) St.MapMode = I32(R, 8); break;
    case 33: Save(); break;
    // A negative value steps back through the stack and a positive one picks an absolute entry, as
    // Restore handles.
    case 34: if (need(12)) Restore(I32(R, 8)); break;
    case 24: if (need(12)) St.TextColor = ColorRef(U32(R, 8)); break;
    case 25: if (need(12)) St.BkColor = ColorRef(U32(R, 8)); break;
    case 18: if (need(12)) St.Opaque = U32(R, 8) == 2; break;
    case 22: if (need(12)) St.TextAlign = U32(R, 8); break;
    case 19: if (need(12)) St.Winding = U32(R, 8) == 2; break;  // SetPolyFillMode
    case 38:  // CreatePen
        if (need(28))
            if (TGdiObject* o = object(8)) {
                *o = TGdiObject();
                o->Kind = TObjKind::okPen;
                o->PenStyle = PenStyleOf(U32(R, 12));
                o->Width = Magnitude(I32(R, 16));
                o->Color = ColorRef(U32(R, 24));
            }
        break;
    case 95:  // ExtCreatePen
        if (need(44))
            if (TGdiObject* o = object(8)) {
                *o = TGdiObject();
                o->Kind = TObjKind::okPen;
                // A brush style of 1 in the pen's brush field gives a clear pen whatever the pen
                // style says.
                o->PenStyle = U32(R, 36) == 1 ? TPenStyle::psClear : PenStyleOf(U32(R, 28));  // BS_NULL
                o->Width = Magnitude(I32(R, 32));
                o->Color = ColorRef(U32(R, 40));
            }
        break;
    case 39:  // CreateBrushIndirect
        if (need(24))
            if (TGdiObject* o = object(8)) {
                *o = TGdiObject();
                o->Kind = TObjKind::okBrush;
                o->BrushStyle = BrushStyleOf(U32(R, 12), U32(R, 20));
                o->Color = ColorRef(U32(R, 16));
            }
        break;
    case 82:  // ExtCreateFontIndirectW
        if (need(104))
            if (TGdiObject* o = object(8)) {
                *o = TGdiObject();
                o->Kind = TObjKind::okFont;
                // The height is clamped so later scaling stays in range; ApplyFont uses its
                // magnitude.
                o->FontHeight = std::clamp(I32(R, 12), -(1 << 20), 1 << 20);
                // The escapement is kept below a full turn in tenths of a degree.
                o->Escapement = static_cast<int>(I32(R, 20) % 3600);
                o->Bold = I32(R, 28) >= 600;
                o->Italic = R[32] != 0;
                o->Underline = R[33] != 0;
                o->StrikeOut = R[34] != 0;
                // Up to 32 UTF-16 characters at bytes 40–103, each mapped to Windows-1252, ending
                // at the first zero.
                for (size_t i = 40; i + 2 <= 104; i += 2) {
                    const uint16_t ch = U16(R, i);
                    if (ch == 0)
                        break;
                    o->FaceName += static_cast<char>(UnicodeToCp1252(ch));
                }
            }
        break;
    case 93: case 94:  // CreateMonoBrush, CreateDIBPatternBrushPt: ih, usage, DIB offsets and sizes
        if (need(12))
            if (TGdiObject* o = object(8)) {
                *o = TGdiObject();
                o->Kind = TObjKind::okBrush;
                // Stays a black solid brush when the DIB cannot be found in the record.
                o->Color = clBlack;
                // Record 93 is always mono; record 94 is mono when its usage field is nonzero.
                if (need(32) && dib(16, 20, 24, 28, info, bits))
                    *o = PatternBrush(info, bits, T == 93 || U32(R, 12) != 0);
            }
        break;
    case 49:  // CreatePalette: a slot
        if (need(12))
            if (TGdiObject* o = object(8)) {
                *o = TGdiObject();
                o->Kind = TObjKind::okOther;
            }
        break;
    case 37:  // SelectObject
        if (need(12)) {
            const uint32_t ih = U32(R, 8);
            // The high bit marks a stock object, and the remaining bits index SelectStock.
            if (ih & 0x80000000u)
                SelectStock(ih & 0x7FFFFFFFu);
            else if (ih < Objects.size())
                Select(Objects[ih]);
        }
        break;
    // Deleting resets the slot to okNone; what is already selected keeps its copy.
    case 40:
        if (need(12))
            if (TGdiObject* o = object(8))
                *o = TGdiObject();
        break;
    case 27: if (need(16)) { St.CurX = i32(8); St.CurY = i32(12); } break;
    case 54: if (need(16)) LineTo(i32(8), i32(12)); break;
    case 43: if (need(24)) Rectangle(i32(8), i32(12), i32(16), i32(20)); break;
    case 44: if (need(32)) RoundRect(i32(8), i32(12), i32(16), i32(20), i32(24), i32(28)); break;
    case 45: case 46: case 47: case 55:  // Arc, Chord, Pie, ArcTo: box, start radial, end radial
        if (need(40)) {
            // The arc is built without drawing, then drawn once as a single open line that starts
            // at the current position.
            if (T == 55) {
                // ArcTo: a line from the current position to the arc's start, then the arc; it ends there.
                double ex = 0, ey = 0;
                const std::vector<TPoint> a = Arc(i32(8), i32(12), i32(16), i32(20), i32(24), i32(28), i32(32),
                                                  i32(36), TArcKind::akNone, &ex, &ey);
                if (a.empty())
                    break;
                // The current position is mapped at the time of this record, like the arc's
                // points.
                std::vector<TPoint> line{Map(St.CurX, St.CurY)};
                line.insert(line.end(), a.begin(), a.end());
                Shape(line, false);
                St.CurX = ex;
                St.CurY = ey;
            } else {
                Arc(i32(8), i32(12), i32(16), i32(20), i32(24), i32(28), i32(32), i32(36),
                    T == 45 ? TArcKind::akArc : T == 46 ? TArcKind::akChord : TArcKind::akPie);
            }
        }
        break;
    case 42: if (need(24)) Ellipse(i32(8), i32(12), i32(16), i32(20)); break;
    case 2: case 3: case 4: case 5: case 6: case 85: case 86: case 87: case 88: case 89: {
        // PolyBezier, Polygon, Polyline, PolyBezierTo, PolylineTo in 32 and 16 bits.
        if (!need(28))
            break;
        // Maps the 16-bit types 85–89 onto 2–6. Example: 86 becomes 3, a polygon.
        const uint32_t kind = T >= 85 ? T - 83 : T;
        if (!points(28, U32(R, 24), T >= 85, pts) || pts.empty())
            break;
        const bool to = kind == 5 || kind == 6;
        // The To variants start from the current position, which is put in front of the record's
        // points.
        if (to)
            pts.insert(pts.begin(), Map(St.CurX, St.CurY));
        // Kinds 2 and 5 are Béziers; in the To variant the current position becomes the first
        // control point.
        if (kind == 2 || kind == 5) {
            std::vector<TPoint> flat;
            FlattenBezier(pts, flat);
            Shape(flat, false);
        } else {
            Shape(pts, kind == 3);
        }
        if (to) {
            // The last point becomes the current position.
            const size_t last = 28 + (static_cast<size_t>(U32(R, 24)) - 1) * (T >= 85 ? 4 : 8);
            St.CurX = T >= 85 ? I16(R, last) : I32(R, last);
            St.CurY = T >= 85 ? I16(R, last + 2) : I32(R, last + 4);
        }
        break;
    }
    case 7: case 90: {  // PolyPolyline
        if (!need(32))
            break;
        const uint64_t lines = U32(R, 24);
        // The count table must fit in the record before any counts are read.
        if (lines > (R.size() - 32) / 4)
            break;
        // The points start after the table of counts; each outline advances by its count times the
        // point size.
        size_t at = 32 + static_cast<size_t>(lines) * 4;
        const bool shortPts = T == 90;
        for (uint64_t i = 0; i < lines; ++i) {
            const uint64_t count = U32(R, 32 + static_cast<size_t>(i) * 4);
            // An outline running past the record ends the loop; the lines already drawn stay.
            if (!points(at, count, shortPts, pts))
                break;
            Shape(pts, false);
            at += static_cast<size_t>(count * (shortPts ? 4 : 8));
        }
        break;
    }
    case 8: case 91: {  // PolyPolygon
        if (!need(32))
            break;
        const uint64_t polys = U32(R, 24);
        if (polys > (R.size() - 32) / 4)
            break;
        // As for polylines, the points follow the count table; here the outlines are gathered and
        // filled together.
        size_t at = 32 + static_cast<size_t>(polys) * 4;
        const bool shortPts = T == 91;
        std::vector<std::vector<TPoint>> all;
        for (uint64_t i = 0; i < polys; ++i) {
            const uint64_t count = U32(R, 32 + static_cast<size_t>(i) * 4);
            if (!points(at, count, shortPts, pts))
                break;
            all.push_back(pts);
            at += static_cast<size_t>(count * (shortPts ? 4 : 8));
        }
        PolyPolygon(all);
        break;
    }
    case 83: case 84: {  // ExtTextOutA / ExtTextOutW
        if (!need(76))
            break;
        const bool wide = T == 84;
        // Count at 44, string offset at 48, options at 52, rectangle at 56–68 and spacing offset
        // at 72; the reference point sits at 36 and 40.
        const uint64_t count = U32(R, 44);
        const uint64_t off = U32(R, 48);
        const unsigned options = U32(R, 52);
        // Wide strings take two bytes per character, and each is mapped to Windows-1252.
        const uint64_t bytes = count * (wide ? 2 : 1);
        if (off > R.size() || bytes > R.size() - off)
            break;
        std::string s;
        s.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count; ++i)
            s += wide ? static_cast<char>(UnicodeToCp1252(U16(R, static_cast<size_t>(off + 2 * i))))
                      : R[static_cast<size_t>(off + i)];
        std::vector<double> dx;
        const uint64_t offDx = U32(R, 72);
        // The spacing array is read only when its offset is nonzero and all count entries fit.
        if (offDx > 0 && offDx <= R.size() && count <= (R.size() - offDx) / 4)
            for (uint64_t i = 0; i < count; ++i)
                dx.push_back(I32(R, static_cast<size_t>(offDx + 4 * i)));
        TRect clip;
        const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        if (hasRect)
            clip = MapRect(i32(56), i32(60), i32(64), i32(68));
        Text(i32(36), i32(40), s, hasRect ? options : 0, hasRect ? &clip : nullptr, dx);
        break;
    }
    case 76: case 77: {  // BitBlt / StretchBlt
        if (!need(100))
            break;
        // The destination box is at 24–36, the raster operation at 40, the source origin at 44 and
        // 48, and the stretch source size at 100 and 104.
        const double x = i32(24), y = i32(28), w = i32(32), h = i32(36);
        const bool stretch = T == 77 && need(108);
        const int sw = stretch ? I32(R, 100) : static_cast<int>(w), sh = stretch ? I32(R, 104) : static_cast<int>(h);
        // With no bitmap header size (offset 88 zero), the record is played as a fill with the
        // brush or with black or white.
        if (dib(84, 88, 92, 96, info, bits)) {
            Dib(info, bits, I32(R, 44), I32(R, 48), sw, sh, false, x, y, w, h);
        } else if (U32(R, 88) == 0) {
            // Without a source: a pattern copy fills with the brush; black and white fills.
            PatternBlt(U32(R, 40), x, y, w, h);
        }
        break;
    }
    case 80:  // SetDIBitsToDevice: xDest, yDest, xSrc, ySrc, cxSrc, cySrc, DIB offsets, usage, start scan, scans
        // The destination origin is at 24 and 28 and the source box at 32–44; the drawn size
        // equals the source size.
        if (need(76) && dib(48, 52, 56, 60, info, bits))
            Dib(info, bits, I32(R, 32), I32(R, 36), I32(R, 40), I32(R, 44), true, i32(24), i32(28), i32(40),
                i32(44));
        break;
    case 81:  // StretchDIBits
        // Like the record above, but the destination size comes from 72 and 76, so the bitmap is
        // stretched.
        if (need(80) && dib(48, 52, 56, 60, info, bits))
            Dib(info, bits, I32(R, 32), I32(R, 36), I32(R, 40), I32(R, 44), true, i32(24), i32(28), i32(72),
                i32(76));
        break;
    default: break;
    }
    // Every record except the end record lets playback continue, even when it was skipped or only
    // partly read.
    return true;
}

} // namespace

// Builds a bitmap file in memory: "BM", the total size, a zero reserved field, and the pixel
// offset 14 + Info size, which counts the colour table inside Info. Example: a 1064-byte Info and
// 10000 bytes of pixels give a total of 11078 and an offset of 1078.
bool BitmapFileFromDib(std::string_view Info, std::string_view Pixels, std::string& File)
{
    if (Info.size() < 12)
        return false;
    const uint32_t infoSize = U32(Info, 0);
    if (infoSize < 12 || infoSize > Info.size())
        return false;
    const uint64_t total = 14ull + Info.size() + Pixels.size();
    // Refuses results beyond MaxPictureBytes plus 1024, so the decoder never gets more than a
    // picture may hold.
    if (total > static_cast<uint64_t>(MaxPictureBytes) + 1024)
        return false;
    File.clear();
    File.reserve(static_cast<size_t>(total));
    File += "BM";
    Put32(File, static_cast<uint32_t>(total));
    Put32(File, 0);
    Put32(File, static_cast<uint32_t>(14 + Info.size()));
    File.append(Info);
    File.append(Pixels);
    return true;
}

// An empty destination draws nothing. Otherwise the canvas is clipped to Dest, so playback stays
// inside it, and a fresh player walks the records as EMF or WMF.
void PlayMetafile(TCanvas& Canvas, const TRect& Dest, std::string_view Records, bool Enhanced, const TRect& Frame)
{
    if (Dest.IsEmpty())
        return;
    TCanvasStateSaver saver(Canvas);
    Canvas.IntersectClipRect(Dest);
    TPlayer player(Canvas, Dest);
    if (Enhanced)
        player.PlayEmf(Records);
    else
        player.PlayWmf(Records, Frame);
}

// ---- TMetafile -------------------------------------------------------------------------------------

void TMetafile::Assign(const TPersistent* Source)
{
    // Copies every stored field of another metafile, including its transparency.
    if (const auto* m = dynamic_cast<const TMetafile*>(Source)) {
        FBytes = m->FBytes;
        FEnhanced = m->FEnhanced;
        FWidth = m->FWidth;
        FHeight = m->FHeight;
        FMMWidth = m->FMMWidth;
        FMMHeight = m->FMMHeight;
        FBoxLeft = m->FBoxLeft;
        FBoxTop = m->FBoxTop;
        FBoxRight = m->FBoxRight;
        FBoxBottom = m->FBoxBottom;
        FInch = m->FInch;
        SetTransparent(m->Transparent());
        return;
    }
    // A null source empties this metafile.
    if (!Source) {
        Clear();
        return;
    }
    // Other sources go to the base class.
    TGraphic::Assign(Source);
}

void TMetafile::Clear()
{
    FBytes.clear();
    FEnhanced = false;
    FWidth = FHeight = FMMWidth = FMMHeight = 0;
    FBoxLeft = FBoxTop = FBoxRight = FBoxBottom = FInch = 0;
}

// The box is passed as the frame; only the WMF path uses it, and the EMF path reads its own
// header.
void TMetafile::Draw(TCanvas& Canvas, const TRect& Rect) const
{
    if (FBytes.empty())
        return;
    PlayMetafile(Canvas, Rect, FBytes, FEnhanced, {FBoxLeft, FBoxTop, FBoxRight, FBoxBottom});
}

void TMetafile::LoadFromStream(TStream& Stream)
{
    // Checks the remaining size before reading it, so an oversized stream throws without being
    // read.
    const int64_t left = Stream.Size() - Stream.Position();
    if (left < 0 || left > MaxPictureBytes)
        throw EInvalidGraphic(InvalidMetafile);
    LoadFromBytes(Stream.ReadRest());
}

// The result is built in a local metafile and assigned only at the end, so a throw leaves this one
// unchanged.
void TMetafile::LoadFromBytes(std::string_view B)
{
    if (static_cast<int64_t>(B.size()) > MaxPictureBytes)
        throw EInvalidGraphic(InvalidMetafile);
    TMetafile m;
    const auto clampSide = [](int64_t V) { return static_cast<int>(std::clamp<int64_t>(V, 0, MaxPictureSide)); };
    // Needs a record type of 1 and the signature at byte 40; everything else is parsed as a WMF.
    if (B.size() >= 88 && U32(B, 0) == 1 && U32(B, 40) == EmfSignature) {
        const uint64_t headerSize = U32(B, 4);
        if (headerSize < 88 || headerSize > B.size())
            throw EInvalidGraphic(InvalidMetafile);
        m.FEnhanced = true;
        // The frame width and height in hundredths of a millimetre.
        int64_t mmw = static_cast<int64_t>(I32(B, 32)) - I32(B, 24);
        int64_t mmh = static_cast<int64_t>(I32(B, 36)) - I32(B, 28);
        if (mmw <= 0 || mmh <= 0) {
            // No frame: the bounds, pixels at 96 per inch.
            mmw = MulDiv(static_cast<int>(std::clamp<int64_t>(int64_t{I32(B, 16)} - I32(B, 8) + 1, 0, 1 << 20)), 2540, 96);
            mmh = MulDiv(static_cast<int>(std::clamp<int64_t>(int64_t{I32(B, 20)} - I32(B, 12) + 1, 0, 1 << 20)), 2540, 96);
        }
        mmw = std::clamp<int64_t>(mmw, 0, 1 << 28);
        mmh = std::clamp<int64_t>(mmh, 0, 1 << 28);
        m.FMMWidth = static_cast<int>(mmw);
        m.FMMHeight = static_cast<int>(mmh);
        // Back to pixels at 96 per inch: 2540 hundredths give 96.
        m.FWidth = clampSide(mmw * 96 / 2540);
        m.FHeight = clampSide(mmh * 96 / 2540);
        m.FBytes.assign(B);
    } else {
        size_t at = 0;
        // A placeable header is 22 bytes, with the box at 6–12 and units per inch at 14.
        if (B.size() >= 22 && U32(B, 0) == PlaceableKey) {
            m.FBoxLeft = I16(B, 6);
            m.FBoxTop = I16(B, 8);
            m.FBoxRight = I16(B, 10);
            m.FBoxBottom = I16(B, 12);
            m.FInch = U16(B, 14);
            at = 22;
        }
        const std::string_view r = B.substr(at);
        const uint16_t type = U16(r, 0);
        // The WMF header must have type 1 or 2 and a header size of 9 words.
        if (r.size() < 18 || (type != 1 && type != 2) || U16(r, 2) != 9)
            throw EInvalidGraphic(InvalidMetafile);
        // With no placeable header, or one whose units per inch is zero, the size comes from the
        // first window origin and extent records at 96 per inch.
        if (m.FInch == 0) {
            // Without a placeable header the first window extent gives the size (pixels).
            m.FInch = 96;
            size_t p = 18;
            while (p + 6 <= r.size()) {
                const uint64_t words = U32(r, p);
                if (words < 3 || words * 2 > r.size() - p)
                    break;
                const uint16_t f = U16(r, p + 4);
                // The origin sets the box's top left and the extent then sets its size; the first
                // extent ends the search.
                if (f == 0x020B && words >= 5) {
                    m.FBoxTop = I16(r, p + 6);
                    m.FBoxLeft = I16(r, p + 8);
                } else if (f == 0x020C && words >= 5) {
                    m.FBoxBottom = m.FBoxTop + I16(r, p + 6);
                    m.FBoxRight = m.FBoxLeft + I16(r, p + 8);
                    break;
                }
                p += static_cast<size_t>(words * 2);
            }
        }
        const int64_t w = std::abs(int64_t{m.FBoxRight} - m.FBoxLeft);
        const int64_t h = std::abs(int64_t{m.FBoxBottom} - m.FBoxTop);
        // Example: a box 0–1440 wide at 1440 units per inch gives 96 pixels and 2540 hundredths of
        // a millimetre.
        m.FWidth = clampSide(w * 96 / m.FInch);
        m.FHeight = clampSide(h * 96 / m.FInch);
        m.FMMWidth = static_cast<int>(w * 2540 / m.FInch);
        m.FMMHeight = static_cast<int>(h * 2540 / m.FInch);
        // Only the records after any placeable header are kept; SavedBytes writes a header back in
        // front.
        m.FBytes.assign(r);
    }
    // Keeps this metafile's transparency, because Assign copies it from m.
    m.SetTransparent(Transparent());
    Assign(&m);
}

std::string TMetafile::SavedBytes() const
{
    // Enhanced data and empty data are written as they are.
    if (FEnhanced || FBytes.empty())
        return FBytes;
    std::string out;
    // A 22-byte header: the key, a zero handle, the box, the units per inch (96 when zero), a zero
    // reserved field and a checksum.
    Put32(out, PlaceableKey);
    Put16(out, 0);
    Put16(out, static_cast<uint16_t>(FBoxLeft));
    Put16(out, static_cast<uint16_t>(FBoxTop));
    Put16(out, static_cast<uint16_t>(FBoxRight));
    Put16(out, static_cast<uint16_t>(FBoxBottom));
    Put16(out, static_cast<uint16_t>(FInch ? FInch : 96));
    Put32(out, 0);
    uint16_t sum = 0;
    // The checksum is the XOR of the ten 16-bit words written so far.
    for (size_t i = 0; i < 20; i += 2)
        sum ^= U16(out, i);
    Put16(out, sum);
    out += FBytes;
    return out;
}

void TMetafile::SaveToStream(TStream& Stream) const
{
    // The whole image, header included, is built in memory first and then written in one call.
    const std::string b = SavedBytes();
    Stream.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
}

} // namespace pendrel
