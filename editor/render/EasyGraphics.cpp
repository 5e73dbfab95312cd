// Drawing helpers and the control background: pictures or gradients rendered behind the text.
#include "editor/render/EasyGraphics.h"

#include <algorithm>
#include <cstdlib>

#include "editor/render/EasyFontManager.h"
#include "platform/TypInfo.h"

namespace pendrel {

// Reads only the pitch flag from the font's measurement.
bool IsFixedPitchFont(const TFont& Font) { return Font.Measure().FixedPitch; }

void FillRectOutside(TCanvas& Canvas, const TRect& Outer, const TRect& Inner, TColor Color)
{
    TCanvasStateSaver saver(Canvas);
    // The brush is set to solid with no bitmap, so FillRect paints plain Color no matter what
    // brush the canvas had before.
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetBitmap(nullptr);
    Canvas.Brush().SetColor(ColorToRGB(Color));
    // The left and right strips span Outer's full height, while the top and bottom strips span
    // only Inner's width, so each corner is painted once. Example: Outer (0,0,100,50) and Inner
    // (10,5,90,45) give (0,0,10,50), (90,0,100,50), (10,0,90,5) and (10,45,90,50).
    const TRect strips[] = {
        {Outer.Left, Outer.Top, Inner.Left, Outer.Bottom},
        {Inner.Right, Outer.Top, Outer.Right, Outer.Bottom},
        {Inner.Left, Outer.Top, Inner.Right, Inner.Top},
        {Inner.Left, Inner.Bottom, Inner.Right, Outer.Bottom},
    };
    for (const TRect& s : strips) {
        TRect r;
        // Clipping to Outer drops strips that come out empty, as when Inner reaches past Outer on
        // that side, and trims strips that stick out.
        if (IntersectRect(r, s, Outer))
            Canvas.FillRect(r);
    }
}

std::vector<TPoint> WavyLinePoints(const TRect& R)
{
    // Snaps left down to a multiple of 6 even for negative coordinates, because the double modulo
    // keeps the remainder in 0..5. So 7 becomes 6 and -1 becomes -6, and waves drawn on
    // neighbouring words stay in phase.
    const int64_t left = R.Left - ((R.Left % 6) + 6) % 6;
    const int64_t rm = ((R.Right % 6) + 6) % 6;
    // Right is snapped up to a multiple of 6 in 64 bits, so coordinates near the int limit cannot
    // overflow; 20 becomes 24.
    const int64_t right = rm == 0 ? R.Right : int64_t{R.Right} + (6 - rm);
    // Example: Left 7 and Right 20 snap to 6 and 24, so h = 9 two-pixel steps and n = 3 * ((9 - 2)
    // / 3) + 4 = 10 points at x = 6, 8, ..., 24, which makes three Bezier segments.
    const int64_t h = (right - left) / 2;
    // A Bezier chain needs 3k + 1 points; very long lines are capped.
    int64_t n = h < 4 ? 4 : 3 * ((h - 4 + 2) / 3) + 4;
    // The cap is 60001 points, which is 20000 segments and still of the form 3k + 1.
    n = std::min<int64_t>(n, 3 * 20000 + 1);
    std::vector<TPoint> pts;
    pts.reserve(static_cast<size_t>(n));
    // The y offsets cycle -2, 0, 2 around R.Bottom - 1, so each segment runs over 6 pixels between
    // two points 2 pixels above that row.
    static const int offsets[] = {-2, 0, 2};
    for (int64_t i = 0; i < n; ++i)
        pts.push_back({static_cast<int>(left + 2 * i), R.Bottom - 1 + offsets[i % 3]});
    return pts;
}

void DrawWavyLine(TCanvas& Canvas, const TRect& R, TColor Color)
{
    TCanvasStateSaver saver(Canvas);
    Canvas.Pen().SetStyle(TPenStyle::psSolid);
    // A 1-pixel solid pen in Color draws the curve.
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetColor(ColorToRGB(Color));
    Canvas.PolyBezier(WavyLinePoints(R));
}

void DrawGradient(TCanvas& Canvas, int Width, int Height, bool Vertical, TColor StartColor, TColor EndColor)
{
    // An empty area draws nothing; this also keeps total from being zero in the divisions below.
    if (Width < 1 || Height < 1)
        return;
    const TColor s = ColorToRGB(StartColor), e = ColorToRGB(EndColor);
    const int sr = GetRValue(s), sg = GetGValue(s), sb = GetBValue(s);
    const int dr = GetRValue(e) - sr, dg = GetGValue(e) - sg, db = GetBValue(e) - sb;
    // There is one band per unit of the largest channel difference, plus one, so each shade step
    // gets a band and equal colours give a single band.
    const int steps = Max3(std::abs(dr), std::abs(dg), std::abs(db)) + 1;
    const int total = Vertical ? Height : Width;
    // Each band is total / steps + 1 pixels wide, so steps bands always cover total. Example:
    // black to RGB(100,0,0) over 200 pixels gives steps 101 and band 2, and band i gets red 2i *
    // 100 / 200 = i.
    const int band = total / steps + 1;
    const TColor saved = Canvas.Brush().Color();
    TRect r = Vertical ? TRect{0, 0, Width, band} : TRect{0, 0, band, Height};
    for (int i = 0; i < steps; ++i) {
        // k is the band's first pixel. It is 64-bit so that k * dr cannot overflow before the
        // division.
        const int64_t k = int64_t{i} * band;
        Canvas.Brush().SetColor(RGB(sr + static_cast<int>(k * dr / total), sg + static_cast<int>(k * dg / total),
                                    sb + static_cast<int>(k * db / total)));
        Canvas.FillRect(r);
        if (Vertical)
            OffsetRect(r, 0, band);
        else
            OffsetRect(r, band, 0);
        // Stops once the next band would start past the area. Example: 256 steps over 100 pixels
        // gives band 1, and the loop stops after 101 bands, the last one already at the end
        // colour.
        if ((Vertical ? r.Top : r.Left) > total)
            break;
    }
    // Only the brush colour is restored; the fills leave the rest of the brush as it was.
    Canvas.Brush().SetColor(saved);
}

void DrawDoubleVerticalLine(TCanvas& Canvas, const TRect& R, int X, const TPen& Pen, TColor Color)
{
    // Assign copies every pen attribute and only the colour changes afterwards, so both lines
    // share width and style.
    Canvas.Pen().Assign(&Pen);
    Canvas.MoveTo(X + 1, R.Top);
    // Ending at Bottom + 1 makes the line include R.Bottom, as the header states.
    Canvas.LineTo(X + 1, R.Bottom + 1);
    Canvas.Pen().SetColor(Color);
    Canvas.MoveTo(X, R.Top);
    Canvas.LineTo(X, R.Bottom + 1);
}

// ---- TEasyControlBackground -----------------------------------------------------------
TEasyControlBackground::TEasyControlBackground(IEasyBackgroundControl* Control)
    : FControl(Control), FBitmap(std::make_unique<TPicture>()), FBuffer(std::make_unique<TBitmap>())
{
    // Any edit of the picture goes through Changed, which either re-renders the buffer or repaints
    // the control.
    FBitmap->OnChange = [this](TObject*) { Changed(); };
}

// The picture member is destroyed after this body runs, so clearing the handler keeps it from
// calling Changed on this object during teardown.
TEasyControlBackground::~TEasyControlBackground() { FBitmap->OnChange = nullptr; }

const TPropertyTable* TEasyControlBackground::PropertyTable() const
{
    // Built once and shared by every instance. The defaults match the member initialisers, so only
    // changed values count as non-default.
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyControlBackground>("TEasyControlBackground", nullptr)
            .Object("Bitmap", [](TEasyControlBackground& b) { return &b.Bitmap(); }, &TEasyControlBackground::SetBitmap)
            .Enum("Option", &TEasyControlBackground::Option, &TEasyControlBackground::SetOption,
                  {"bgNone", "bgStretch", "bgCenter", "bgTile", "bgHorzGradient", "bgVertGradient"})
            .Default(TEasyBackgroundOption::bgNone)
            .Integer("GradientStartColor", &TEasyControlBackground::GradientStartColor,
                     &TEasyControlBackground::SetGradientStartColor)
            .Default(clBlue)
            .Integer("GradientEndColor", &TEasyControlBackground::GradientEndColor,
                     &TEasyControlBackground::SetGradientEndColor)
            .Default(clBlack)
            .Build();
    return &Table;
}

void TEasyControlBackground::Assign(const TPersistent* Source)
{
    if (auto* b = dynamic_cast<const TEasyControlBackground*>(Source)) {
        // The guard holds the update count open for the whole copy. The picture's OnChange and
        // each setter's Changed return early, and one Changed runs when the guard closes.
        TEasyBackgroundUpdate update(*this);
        FBitmap->Assign(b->FBitmap.get());
        SetOption(b->FOption);
        SetGradientStartColor(b->FGradientStartColor);
        SetGradientEndColor(b->FGradientEndColor);
        return;
    }
    TPersistent::Assign(Source);
}

void TEasyControlBackground::GetBackgroundRect(TRect& R)
{
    // With no control or no window handle the rectangle is empty, so HasBackground is false and
    // nothing is rendered.
    R = FControl && FControl->HandleAllocated() ? FControl->ClientRect() : TRect{};
}

// Returns null without a control; bgCenter then keeps the buffer canvas's own brush.
TBrush* TEasyControlBackground::GetBrush() { return FControl ? &FControl->Brush() : nullptr; }

void TEasyControlBackground::EndUpdate()
{
    // An unmatched EndUpdate at zero is ignored, so the count never goes negative. Only closing
    // the outermost update calls Changed.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TEasyControlBackground::Changed()
{
    if (FUpdateCount > 0)
        return;
    // With no background the control is only repainted so the old background disappears; the
    // buffer is left as it was.
    if (!HasBackground()) {
        if (FControl)
            FControl->Invalidate();
    } else {
        Update();
    }
}

bool TEasyControlBackground::HasBackground()
{
    TRect r;
    GetBackgroundRect(r);
    if (r.IsEmpty())
        return false;
    switch (FOption) {
    case TEasyBackgroundOption::bgHorzGradient:
    // Gradients need nothing but a non-empty area.
    case TEasyBackgroundOption::bgVertGradient: return true;
    case TEasyBackgroundOption::bgNone: return false;
    // The picture modes need a picture that has both a size and content.
    default: return FBitmap->Width() > 0 && FBitmap->Height() > 0 && !FBitmap->Empty();
    }
}

// Assign fires the picture's OnChange, so Changed runs through the handler set in the constructor.
void TEasyControlBackground::SetBitmap(TPicture* Value) { FBitmap->Assign(Value); }

void TEasyControlBackground::SetOption(TEasyBackgroundOption Value)
{
    if (Value == FOption)
        return;
    FOption = Value;
    Changed();
    // Changed does nothing while an update is open, so this call still repaints the control for an
    // option change made inside BeginUpdate/EndUpdate.
    if (FControl)
        FControl->Invalidate();
}

void TEasyControlBackground::SetGradientStartColor(TColor Value)
{
    if (Value == FGradientStartColor)
        return;
    FGradientStartColor = Value;
    Changed();
}

void TEasyControlBackground::SetGradientEndColor(TColor Value)
{
    if (Value == FGradientEndColor)
        return;
    FGradientEndColor = Value;
    Changed();
}

void TEasyControlBackground::Update()
{
    if (!HasBackground())
        return;
    TRect r;
    GetBackgroundRect(r);
    // The buffer takes the size of the background rectangle. The drawing below places pictures
    // using r's coordinates.
    FBuffer->SetSize(r.Right - r.Left, r.Bottom - r.Top);
    const int bw = FBuffer->Width(), bh = FBuffer->Height();
    TCanvas& c = FBuffer->Canvas();
    const TBitmap& pic = FBitmap->Bitmap();
    const int pw = FBitmap->Width(), ph = FBitmap->Height();
    switch (FOption) {
    case TEasyBackgroundOption::bgStretch: c.StretchDraw(r, pic); break;
    case TEasyBackgroundOption::bgCenter:
        // Centre mode first fills with the control's brush, so the area around the picture shows
        // the control's colour.
        if (TBrush* b = GetBrush())
            c.Brush().Assign(b);
        c.FillRect(r);
        c.Draw(r.Left + (bw - r.Left - pw) / 2, r.Top + (bh - ph) / 2, pic);
        break;
    case TEasyBackgroundOption::bgTile: {
        // Tiles start at r.Left and row 0 and step by the picture size. Both loops run up to cols
        // and rows inclusive.
        const int cols = DivRoundUp(pw, bw - r.Left), rows = DivRoundUp(ph, bh);
        for (int i = 0; i <= cols; ++i)
            for (int j = 0; j <= rows; ++j)
                c.Draw(r.Left + i * pw, j * ph, pic);
        break;
    }
    case TEasyBackgroundOption::bgHorzGradient:
        // A gradient fills the whole buffer from its origin, left to right here and top to bottom
        // below.
        DrawGradient(c, bw, bh, false, FGradientStartColor, FGradientEndColor);
        break;
    case TEasyBackgroundOption::bgVertGradient:
        DrawGradient(c, bw, bh, true, FGradientStartColor, FGradientEndColor);
        break;
    default: break;
    }
    // Every finished render asks for a repaint so the control shows the new buffer.
    if (FControl)
        FControl->Invalidate();
}

} // namespace pendrel
