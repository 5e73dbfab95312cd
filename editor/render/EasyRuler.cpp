// Ruler: geometry, snapping, dragging of margins and sliders, and painting of the scale.
#include "editor/render/EasyRuler.h"

#include <climits>

#include "platform/MulDiv.h"

namespace pendrel {

namespace {

// Minimum pixel distance kept between a dragged slider and the sliders of the other side, and
// between the two margin edges; MinMarginWidth is the smallest width a dragged margin may take.
constexpr int MinMarginGap = 40;
constexpr int MinMarginWidth = 2;

} // namespace

// ---- sliders ----------------------------------------------------------------------------------

void TFirstRulerSlider::Paint(TCanvas& Canvas, int X)
{
    // A pentagon 8 pixels wide at Top, narrowing to its point at X on Top+8, so it points down.
    Canvas.Polygon({{X - 4, Top}, {X + 4, Top}, {X + 4, Top + 4}, {X, Top + 8}, {X - 4, Top + 4}});
}

void TLeftRulerSlider::Paint(TCanvas& Canvas, int X)
{
    // A pentagon with its point at X on Top, 8 pixels wide from Top+4 down to a flat base at
    // Top+7, so it points up.
    Canvas.Polygon({{X, Top}, {X + 4, Top + 4}, {X + 4, Top + 7}, {X - 4, Top + 7}, {X - 4, Top + 4}});
}

void TRightRulerSlider::Paint(TCanvas& Canvas, int X)
{
    // The same shape as the left slider; only the FromEnd flag set in CreateSliders makes its
    // position count from the end.
    Canvas.Polygon({{X, Top}, {X + 4, Top + 4}, {X + 4, Top + 7}, {X - 4, Top + 7}, {X - 4, Top + 4}});
}

// A rectangle from X-4 to X+5 across and from Top to Top+6 down.
void TBottomRulerSlider::Paint(TCanvas& Canvas, int X) { Canvas.Rectangle({X - 4, Top, X + 5, Top + 6}); }

// ---- TEasyRuler ---------------------------------------------------------------------------------

TEasyRuler::TEasyRuler(TComponent* AOwner) : TComponent(AOwner)
{
    // Index 0 is the start margin and index 1 the end margin, counted back from FEnd. MarginEdge,
    // DragMargin and PaintTo all rely on this order.
    FIndentations[0] = std::make_unique<TEasyRulerIndentation>();
    FIndentations[1] = std::make_unique<TEasyRulerIndentation>();
    FIndentations[1]->FromEnd = true;
    FFont.SetName("Times New Roman");
    FFont.SetSize(7);
    // The sliders are built from the default horizontal orientation and options, so they exist at
    // once. Their Tops come from the default height 26, which gives 11 and 18.
    CreateSliders();
}

TEasyRuler::~TEasyRuler()
{
    // The host still holds this ruler as its client, so that pointer is cleared here.
    if (FHost)
        FHost->SetClient(nullptr);
}

void TEasyRuler::SetHost(IEditorHost* Host)
{
    // When the host changes, the old host's client is cleared first. The new host then gets this
    // ruler, and Resize takes its client size.
    if (Host == FHost)
        return;
    if (FHost)
        FHost->SetClient(nullptr);
    FHost = Host;
    if (FHost) {
        FHost->SetClient(this);
        Resize();
    }
}

void TEasyRuler::Resize()
{
    if (!FHost)
        return;
    const TRect r = FHost->ClientRect();
    // Empty or unchanged client rects are ignored, so FWidth and FHeight keep their last usable
    // values.
    if (r.Width() <= 0 || r.Height() <= 0 || (r.Width() == FWidth && r.Height() == FHeight))
        return;
    // across is true when the thickness changed (the width of a vertical ruler, the height of a
    // horizontal one). Only then are the slider Tops recomputed. Example: at height 30 the first
    // slider sits at 3, the bottom one at 22, and the left and right ones at 15.
    const bool across = FOrientation == roVertical ? r.Width() != FWidth : r.Height() != FHeight;
    FWidth = r.Width();
    FHeight = r.Height();
    // The sliders stand at heights taken from the ruler's thickness.
    if (across)
        for (auto& sl : FSliders)
            sl->Top = sl->Kind == skFirst ? 3 : sl->Kind == skBottom ? FHeight - 8 : FHeight - 15;
    Invalidate();
}

void TEasyRuler::Invalidate()
{
    if (FHost)
        FHost->InvalidateAll();
}

void TEasyRuler::CreateSliders()
{
    FSliders.clear();
    // Sliders exist only on a horizontal ruler with rfSliders. Otherwise the list stays empty,
    // FindSlider returns nullptr, and the drag and paint loops over FSliders do nothing.
    if (FOrientation != roHorizontal || !(FOptions & rfSliders))
        return;
    auto add = [&](std::unique_ptr<TEasyRulerSlider> S, uint8_t Kind, bool Marker, bool FromEnd, int Top) {
        S->Kind = Kind;
        S->Marker = Marker;
        S->FromEnd = FromEnd;
        S->Top = Top;
        FSliders.push_back(std::move(S));
    };
    // Only the right slider counts from the end, and only the first and right sliders are markers.
    // Rebuilding creates fresh sliders, so every position restarts at 0.
    add(std::make_unique<TFirstRulerSlider>(), skFirst, true, false, 3);
    add(std::make_unique<TRightRulerSlider>(), skRight, true, true, FHeight - 15);
    add(std::make_unique<TLeftRulerSlider>(), skLeft, false, false, FHeight - 15);
    add(std::make_unique<TBottomRulerSlider>(), skBottom, false, false, FHeight - 8);
}

TEasyRulerSlider* TEasyRuler::FindSlider(uint8_t Kind) const
{
    for (const auto& s : FSliders)
        if (s->Kind == Kind)
            return s.get();
    return nullptr;
}

void TEasyRuler::SetOrientation(uint8_t Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    // A vertical ruler gets no sliders and keeps FStart and FEnd. A horizontal one also resets its
    // range to 0..400 and rebuilds its sliders.
    FSliders.clear();
    if (FOrientation == roVertical) {
        FWidth = 26;
        FHeight = 400;
    } else {
        FWidth = 400;
        FHeight = 26;
        FStart = 0;
        FEnd = 400;
        CreateSliders();
    }
    Invalidate();
}

void TEasyRuler::SetStart(int Value)
{
    if (Value != FStart) {
        FStart = Value;
        Invalidate();
    }
}

void TEasyRuler::SetEnd(int Value)
{
    if (Value != FEnd) {
        FEnd = Value;
        Invalidate();
    }
}

void TEasyRuler::SetOptions(uint8_t Value)
{
    if (Value == FOptions)
        return;
    // The XOR isolates the bits that changed, so sliders are rebuilt only when rfSliders flips.
    // Rebuilding loses their positions.
    const bool sliders = ((Value ^ FOptions) & rfSliders) != 0;
    FOptions = Value;
    if (sliders)
        CreateSliders();
    Invalidate();
}

void TEasyRuler::SetUnits(TEasyRulerUnits Value)
{
    if (Value != FUnits) {
        FUnits = Value;
        Invalidate();
    }
}

void TEasyRuler::SetUnitSize(int Value)
{
    // A unit size of at least 1 keeps Snap's modulo from dividing by zero and keeps StepDistance
    // positive. Only pixel and character units depend on it, so only they repaint.
    Value = std::max(Value, 1);
    if (Value == FUnitSize)
        return;
    FUnitSize = Value;
    if (FUnits == TEasyRulerUnits::erPixels || FUnits == TEasyRulerUnits::erCharacters)
        Invalidate();
}

void TEasyRuler::SetSize(int AWidth, int AHeight)
{
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
    Invalidate();
}

void TEasyRuler::SetStartMargin(int Value)
{
    // SetWidth clamps negative values to 0, so the stored width is compared, not Value.
    const int old = StartMargin();
    FIndentations[0]->SetWidth(Value);
    if (StartMargin() != old)
        Invalidate();
}

void TEasyRuler::SetEndMargin(int Value)
{
    const int old = EndMargin();
    FIndentations[1]->SetWidth(Value);
    if (EndMargin() != old)
        Invalidate();
}

// ---- geometry ---------------------------------------------------------------------------------

int TEasyRuler::SliderX(const TEasyRulerSlider& Slider) const
{
    // Sliders that count from the end are measured leftwards from the end margin's edge; the
    // others rightwards from the start margin's edge. Example: FStart 0, StartMargin 36, position
    // 20 gives 56; FEnd 400, EndMargin 36, position 20 gives 344.
    return Slider.FromEnd ? FEnd - Slider.Position() - EndMargin() : FStart + StartMargin() + Slider.Position();
}

TRect TEasyRuler::SliderRect(const TEasyRulerSlider& Slider) const
{
    const int x = SliderX(Slider);
    // The hit area is 10 pixels wide, centred on the slider's x, and 8 pixels tall from Top.
    return {x - 5, Slider.Top, x + 5, Slider.Top + 8};
}

int TEasyRuler::MarginEdge(const TEasyRulerIndentation& Margin) const
{
    // The margin's inner edge: FStart plus its width, or FEnd minus its width.
    return Margin.FromEnd ? FEnd - Margin.Width() : FStart + Margin.Width();
}

TRect TEasyRuler::MarginHandle(const TEasyRulerIndentation& Margin) const
{
    const int e = MarginEdge(Margin);
    // The handle is an 8-pixel band around the edge that spans the ruler's whole thickness.
    if (FOrientation == roVertical)
        return {0, e - 4, FWidth, e + 4};
    return {e - 4, 0, e + 4, FHeight};
}

int TEasyRuler::Snap(int Distance) const
{
    // Without rfSnap, or for a non-positive distance, the distance is only clamped at 0.
    if (!(FOptions & rfSnap) || Distance <= 0)
        return std::max(Distance, 0);
    const int ppi = std::max(ScreenPixelsPerInch(), 1);
    switch (FUnits) {
    // Millimetre units count whole 2.5 mm steps (25 tenths of a millimetre out of 254 per inch),
    // truncating, and then convert back to pixels. Example at 96 ppi: 50 pixels gives 12700/2400 =
    // 5 steps, then 125*96/254, about 47 pixels.
    case TEasyRulerUnits::erMilimeters: {
        const int64_t n = int64_t{Distance} * 254 / (int64_t{25} * ppi);
        return MulDiv(static_cast<int>(n) * 25, ppi, 254);
    }
    // Quarter-inch steps. Example at 96 ppi: 50 pixels gives 200/96 = 2 steps, then 2*96/4 = 48
    // pixels.
    case TEasyRulerUnits::erInches: {
        const int64_t n = int64_t{Distance} * 4 / ppi;
        return MulDiv(static_cast<int>(n), ppi, 4);
    }
    case TEasyRulerUnits::erPixels:
    case TEasyRulerUnits::erCharacters:
        // Rounds down to a multiple of the unit size. Example: with size 8, 21 becomes 16.
        return Distance - Distance % FUnitSize;
    }
    return Distance;
}

int TEasyRuler::StepDistance(int I) const
{
    const int ppi = std::max(ScreenPixelsPerInch(), 1);
    switch (FUnits) {
    case TEasyRulerUnits::erMilimeters: return MulDiv(25 * I, ppi, 254);
    case TEasyRulerUnits::erInches: return MulDiv(I, ppi, 4);
    case TEasyRulerUnits::erPixels: return FUnitSize * I;
    case TEasyRulerUnits::erCharacters: return FUnitSize * I + FUnitSize / 2;
    }
    return I;
}

// ---- mouse ------------------------------------------------------------------------------------

void TEasyRuler::DoChange(TObject* Item)
{
    if (OnChange)
        OnChange(this, Item);
}

void TEasyRuler::MoveGuide(int Position)
{
    // GuideX records the drawn position, so MouseUp knows a guide exists and must be erased.
    if (!(FOptions & rfGuideLine))
        return;
    GuideX = Position;
    if (OnGuideLine)
        OnGuideLine(Position);
}

void TEasyRuler::MouseDown(TMouseButton Button, TShiftState, int X, int Y)
{
    if (Button != TMouseButton::mbLeft)
        return;
    // Sliders are hit-tested before margin handles, and the first hit ends the search. So each
    // press starts at most one drag, and a slider wins over a handle beneath it.
    FLeftDown = true;
    GuideX = -1;
    for (auto& s : FSliders) {
        if (SliderRect(*s).Contains({X, Y})) {
            s->Dragging = true;
            if (FHost)
                FHost->SetCursor(crDefault);
            return;
        }
    }
    for (auto& m : FIndentations) {
        if (MarginHandle(*m).Contains({X, Y})) {
            m->Dragging = true;
            return;
        }
    }
}

void TEasyRuler::DragSlider(TEasyRulerSlider& Slider, int X)
{
    // FromEnd sliders stay right of the others, the others left of them.
    if (Slider.FromEnd) {
        int limit = INT_MIN;
        for (const auto& s : FSliders)
            if (!s->FromEnd)
                limit = std::max(limit, SliderX(*s));
        if (limit != INT_MIN)
            X = std::max(X, limit + MinMarginGap);
    } else {
        int limit = INT_MAX;
        for (const auto& s : FSliders)
            if (s->FromEnd)
                limit = std::min(limit, SliderX(*s));
        if (limit != INT_MAX)
            X = std::min(X, limit - MinMarginGap);
    }
    // X becomes a distance from the slider's own reference edge, then is snapped. SetPosition
    // clamps negative results to 0.
    const int distance = Slider.FromEnd ? FEnd - EndMargin() - X : X - FStart - StartMargin();
    const int old = Slider.Position();
    Slider.SetPosition(Snap(distance));
    // The left and bottom sliders share one position. Dragging the bottom slider also shifts the
    // first slider by the same change, keeping the first-line offset. Example: bottom 20 to 30
    // moves first 10 to 20. Dragging the left slider leaves the first slider in place.
    if (Slider.Kind == skLeft) {
        if (auto* b = FindSlider(skBottom))
            b->SetPosition(Slider.Position());
    } else if (Slider.Kind == skBottom) {
        if (auto* l = FindSlider(skLeft))
            l->SetPosition(Slider.Position());
        if (auto* f = FindSlider(skFirst))
            f->SetPosition(f->Position() + Slider.Position() - old);
    }
    // The guide follows the slider's snapped x, not the raw mouse X.
    MoveGuide(SliderX(Slider));
}

void TEasyRuler::DragMargin(TEasyRulerIndentation& Margin, int V)
{
    if (FOptions & rfFixedMargins)
        return;
    // The dragged margin may not come closer than MinMarginGap to the other margin's edge.
    // Example: FStart 0, FEnd 400 and an end margin of 36 put the other edge at 364, so the start
    // margin is capped at 324.
    const TEasyRulerIndentation& other = *FIndentations[Margin.FromEnd ? 0 : 1];
    const int otherEdge = MarginEdge(other);
    auto clamp = [&](int W) {
        if (Margin.FromEnd)
            W = std::min(W, FEnd - (otherEdge + MinMarginGap));
        else
            W = std::min(W, otherEdge - MinMarginGap - FStart);
        return std::max(W, MinMarginWidth);
    };
    const int w = clamp(Margin.FromEnd ? FEnd - V : V - FStart);
    // The width is clamped again after snapping, because snapping rounds down and can drop it
    // below MinMarginWidth.
    Margin.SetWidth(clamp(Snap(w)));
    MoveGuide(MarginEdge(Margin));
}

void TEasyRuler::MouseMove(TShiftState Shift, int X, int Y)
{
    // Moves count only while the left button is down, by this ruler's own flag or by the shift
    // state.
    if (!FLeftDown && !Shift.Contains(ssLeft))
        return;
    bool changed = false;
    for (auto& s : FSliders)
        if (s->Dragging) {
            DragSlider(*s, X);
            changed = true;
        }
    for (auto& m : FIndentations)
        if (m->Dragging) {
            // Margins follow Y on a vertical ruler and X otherwise; sliders always follow X.
            DragMargin(*m, FOrientation == roVertical ? Y : X);
            changed = true;
        }
    if (changed)
        Invalidate();
}

void TEasyRuler::MouseUp(TMouseButton Button, TShiftState, int, int)
{
    if (Button != TMouseButton::mbLeft)
        return;
    FLeftDown = false;
    // A guide drawn during the drag is erased with -1. Each item being dragged then gets exactly
    // one OnChange as it is released.
    if (GuideX >= 0 && OnGuideLine)
        OnGuideLine(-1);
    GuideX = -1;
    for (auto& s : FSliders)
        if (s->Dragging) {
            s->Dragging = false;
            DoChange(s.get());
        }
    for (auto& m : FIndentations)
        if (m->Dragging) {
            m->Dragging = false;
            DoChange(m.get());
        }
}

bool TEasyRuler::CursorQuery(int X, int Y)
{
    // With fixed margins this returns false and sets no cursor. Over a margin handle it sets a
    // split cursor and returns false; elsewhere it sets the default cursor and returns true.
    if (FOptions & rfFixedMargins)
        return false;
    for (auto& m : FIndentations)
        if (MarginHandle(*m).Contains({X, Y})) {
            if (FHost)
                FHost->SetCursor(FOrientation == roVertical ? crVSplit : crHSplit);
            return false;
        }
    if (FHost)
        FHost->SetCursor(crDefault);
    return true;
}

// ---- painting ---------------------------------------------------------------------------------

void TEasyRuler::Paint(TCanvas& Canvas, const TRect&)
{
    // The bitmap is created on first use and resized to the ruler, at least 1x1. The whole ruler
    // is painted into it and copied over, so Clip is unused.
    if (!FBuffer)
        FBuffer = std::make_unique<TBitmap>();
    if (FBuffer->Width() != FWidth || FBuffer->Height() != FHeight)
        FBuffer->SetSize(std::max(FWidth, 1), std::max(FHeight, 1));
    PaintTo(FBuffer->Canvas());
    Canvas.Draw(0, 0, *FBuffer);
}

void TEasyRuler::PaintTo(TCanvas& Canvas)
{
    TCanvasStateSaver saver(Canvas);
    const bool vertical = FOrientation == roVertical;
    // Along the ruler: a..b; across: 0..thick.
    const int length = vertical ? FHeight : FWidth;
    const int thick = vertical ? FWidth : FHeight;
    // Swaps the axes for a vertical ruler, so the drawing below works in along and across
    // coordinates.
    auto rect = [&](int A1, int C1, int A2, int C2) {
        return vertical ? TRect{C1, A1, C2, A2} : TRect{A1, C1, A2, C2};
    };
    auto fill = [&](const TRect& R, TColor Color) {
        Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush().SetColor(Color);
        Canvas.FillRect(R);
    };
    fill(rect(0, 0, length, thick), clWindow);
    const int startEdge = MarginEdge(*FIndentations[0]);
    const int endEdge = MarginEdge(*FIndentations[1]);
    // Margin areas with a band along their inner edge.
    fill(rect(FStart, 0, startEdge, thick), clBtnShadow);
    // A 2-pixel face-coloured band along each margin's inner edge. max and min keep the band
    // inside the margin area when the margin is narrower than 2.
    fill(rect(std::max(FStart, startEdge - 2), 0, startEdge, thick), clBtnFace);
    fill(rect(endEdge, 0, FEnd, thick), clBtnShadow);
    fill(rect(endEdge, 0, std::min(FEnd, endEdge + 2), thick), clBtnFace);
    // Borders.
    fill(rect(0, 0, length, 5), clBtnFace);
    fill(rect(0, thick - 7, length, thick), clBtnFace);
    fill(rect(0, 0, FStart, thick), clBtnFace);
    fill(rect(FEnd, 0, length, thick), clBtnFace);
    // The scale, from the start margin's edge both ways.
    // A vertical ruler writes upwards.
    TFont font;
    font.Assign(&FFont);
    if (vertical)
        font.SetOrientation(900);
    Canvas.Font().Assign(&font);
    Canvas.Brush().SetStyle(TBrushStyle::bsClear);
    auto label = [&](int I, int At) {
        std::string s;
        // Every fourth step gets a number: the step itself in character units, otherwise I/4
        // (whole centimetres or inches). Other odd steps get one mark and the remaining even steps
        // a bar.
        if (I % 4 == 0)
            s = std::to_string(FUnits == TEasyRulerUnits::erCharacters ? I : I / 4);
        else if (I % 2 == 1)
            s = "\xB7";
        else
            s = "|";
        const TSize ext = Canvas.TextExtent(s);
        if (vertical)
            Canvas.TextOut((thick - ext.cy) / 2, At + ext.cx / 2, s);
        else
            Canvas.TextOut(At - ext.cx / 2, (thick - ext.cy) / 2, s);
    };
    // Labels run from the start margin's edge towards FEnd, then back towards FStart. Each loop
    // stops at a non-positive step or at the bound; the 100000 limit caps the loop.
    for (int i = 1; i < 100000; ++i) {
        const int d = StepDistance(i);
        if (d <= 0 || startEdge + d > FEnd)
            break;
        label(i, startEdge + d);
    }
    for (int i = 1; i < 100000; ++i) {
        const int d = StepDistance(i);
        if (d <= 0 || startEdge - d < FStart)
            break;
        label(i, startEdge - d);
    }
    // Only a horizontal ruler draws sliders. They are drawn last so they sit on top of the scale.
    if (vertical)
        return;
    Canvas.Pen().SetColor(clWindowText);
    Canvas.Pen().SetStyle(TPenStyle::psSolid);
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(clBtnFace);
    for (auto& s : FSliders)
        s->Paint(Canvas, SliderX(*s));
}

} // namespace pendrel
