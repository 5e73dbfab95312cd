// Tests of the ruler: snapping, slider and margin dragging, change events, painting, and sliders setting indents.
#include "editor/render/EasyRuler.h"
#include "editor/rich/EasyRichEdit.h"

#include <gtest/gtest.h>

using namespace pendrel;

namespace {

struct Recorder {
    std::vector<TObject*> Items;
    void Attach(TEasyRuler& R)
    {
        R.OnChange = [this](TObject*, TObject* Item) { Items.push_back(Item); };
    }
};

void Drag(TEasyRuler& R, TPoint From, TPoint To)
{
    R.MouseDown(TMouseButton::mbLeft, {ssLeft}, From.X, From.Y);
    R.MouseMove({ssLeft}, To.X, To.Y);
    R.MouseUp(TMouseButton::mbLeft, {}, To.X, To.Y);
}

TPoint Centre(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

} // namespace

TEST(RichRuler, DefaultsAndSliders)
{
    SetScreenPixelsPerInch(96);
    TEasyRuler r;
    EXPECT_EQ(r.Width(), 400);
    EXPECT_EQ(r.Height(), 26);
    EXPECT_EQ(r.Start(), 0);
    EXPECT_EQ(r.End(), 400);
    EXPECT_EQ(r.Options(), 11);
    EXPECT_EQ(r.UnitSize(), 8);
    EXPECT_EQ(r.Font().Name(), "Times New Roman");
    EXPECT_EQ(r.Font().Size(), 7);
    EXPECT_EQ(r.StartMargin(), 36);
    EXPECT_EQ(r.EndMargin(), 36);
    ASSERT_EQ(r.SliderCount(), 4);
    EXPECT_EQ(r.FindSlider(skFirst)->Top, 3);
    EXPECT_EQ(r.FindSlider(skRight)->Top, 11);
    EXPECT_TRUE(r.FindSlider(skRight)->FromEnd);
    EXPECT_EQ(r.FindSlider(skBottom)->Top, 18);
    // Geometry: a slider sits at Start + start margin + Position, a FromEnd one counts from End.
    r.FindSlider(skLeft)->SetPosition(10);
    EXPECT_EQ(r.SliderX(*r.FindSlider(skLeft)), 46);
    EXPECT_EQ(r.SliderX(*r.FindSlider(skRight)), 364);
    // Without flag 2 there are no sliders; a vertical ruler never has any.
    r.SetOptions(rfSnap);
    EXPECT_EQ(r.SliderCount(), 0);
    TEasyRuler v;
    v.SetOrientation(roVertical);
    EXPECT_EQ(v.SliderCount(), 0);
    EXPECT_EQ(v.Width(), 26);
    EXPECT_EQ(v.Height(), 400);
}

TEST(RichRuler, SnappingInEveryUnit)
{
    SetScreenPixelsPerInch(96);
    TEasyRuler r;
    struct Case {
        TEasyRulerUnits units;
        int distance;
        int snapped;
    };
    const Case cases[] = {
        {TEasyRulerUnits::erInches, 30, 24},      // quarter inch = 24 px
        {TEasyRulerUnits::erInches, 47, 24},
        {TEasyRulerUnits::erInches, 48, 48},
        {TEasyRulerUnits::erMilimeters, 20, 19},  // 2.5 mm steps: 9.45 px
        {TEasyRulerUnits::erMilimeters, 9, 0},
        {TEasyRulerUnits::erPixels, 21, 16},
        {TEasyRulerUnits::erCharacters, 7, 0},
    };
    for (const auto& c : cases) {
        r.SetUnits(c.units);
        EXPECT_EQ(r.Snap(c.distance), c.snapped) << static_cast<int>(c.units) << " " << c.distance;
    }
    r.SetOptions(rfSliders);
    EXPECT_EQ(r.Snap(30), 30);
}

TEST(RichRuler, LeftSliderSnapsToQuarterInches)
{
    SetScreenPixelsPerInch(96);
    TEasyRuler r;
    r.SetUnits(TEasyRulerUnits::erInches);
    Recorder rec;
    rec.Attach(r);
    auto* left = r.FindSlider(skLeft);
    Drag(r, Centre(r.SliderRect(*left)), {36 + 30, 20});
    EXPECT_EQ(left->Position(), 24);
    EXPECT_EQ(r.FindSlider(skBottom)->Position(), 24);
    EXPECT_EQ(rec.Items, std::vector<TObject*>{left});
}

TEST(RichRuler, BottomSliderMovesTheParagraph)
{
    SetScreenPixelsPerInch(96);
    TEasyRuler r;
    r.SetOptions(rfSliders);  // no snapping
    auto* first = r.FindSlider(skFirst);
    auto* left = r.FindSlider(skLeft);
    auto* bottom = r.FindSlider(skBottom);
    first->SetPosition(30);
    left->SetPosition(10);
    bottom->SetPosition(10);
    Recorder rec;
    rec.Attach(r);
    const TPoint at = Centre(r.SliderRect(*bottom));
    Drag(r, at, {at.X + 20, at.Y});
    EXPECT_EQ(bottom->Position(), 30);
    EXPECT_EQ(left->Position(), 30);
    EXPECT_EQ(first->Position(), 50);
    // One change, for the dragged item.
    EXPECT_EQ(rec.Items, std::vector<TObject*>{bottom});
    // A slider stays 40 pixels away from the FromEnd slider.
    Drag(r, Centre(r.SliderRect(*left)), {1000, 20});
    EXPECT_EQ(r.SliderX(*left), r.SliderX(*r.FindSlider(skRight)) - 40);
}

TEST(RichRuler, MarginsKeepApartAndWide)
{
    SetScreenPixelsPerInch(96);
    TEasyRuler r;
    r.SetOptions(rfSliders);
    Recorder rec;
    rec.Attach(r);
    auto& start = r.Indentations(0);
    auto& end = r.Indentations(1);
    // Dragged into the other margin: stops 40 pixels before its edge.
    Drag(r, {r.MarginEdge(start), 2}, {390, 2});
    EXPECT_EQ(r.MarginEdge(end) - r.MarginEdge(start), 40);
    // Dragged past the ruler's start: at least 2 wide.
    Drag(r, {r.MarginEdge(start), 2}, {-50, 2});
    EXPECT_EQ(start.Width(), 2);
    Drag(r, {r.MarginEdge(end), 2}, {500, 2});
    EXPECT_EQ(end.Width(), 2);
    EXPECT_EQ(rec.Items.size(), 3u);
    // Fixed margins do not move.
    r.SetOptions(rfSliders | rfFixedMargins);
    Drag(r, {r.MarginEdge(start), 2}, {100, 2});
    EXPECT_EQ(start.Width(), 2);
}

TEST(RichRuler, PaintsMarginsAndScale)
{
    SetScreenPixelsPerInch(96);
    TEasyRuler r;
    for (uint8_t k : {skFirst, skLeft, skBottom})
        r.FindSlider(k)->SetPosition(100);
    r.FindSlider(skRight)->SetPosition(100);
    TBitmap bmp(400, 26);
    r.PaintTo(bmp.Canvas());
    const TColor shadow = ColorToRGB(clBtnShadow);
    const TColor face = ColorToRGB(clBtnFace);
    const TColor window = ColorToRGB(clWindow);
    EXPECT_EQ(bmp.Pixel(10, 12), shadow);   // start margin area
    EXPECT_EQ(bmp.Pixel(35, 12), face);     // band along its inner edge
    EXPECT_EQ(bmp.Pixel(390, 12), shadow);  // end margin area
    EXPECT_EQ(bmp.Pixel(200, 2), face);     // top border
    // Between the margins the scale writes dark marks on the window colour.
    int dark = 0;
    for (int x = 40; x < 360; ++x)
        for (int y = 5; y < 19; ++y)
            if (bmp.Pixel(x, y) != window && bmp.Pixel(x, y) != face)
                ++dark;
    EXPECT_GT(dark, 20);
    // The sliders are drawn in the window text colour.
    EXPECT_EQ(bmp.Pixel(132, 21), ColorToRGB(clWindowText));
    EXPECT_EQ(bmp.Pixel(136, 21), face);
}

TEST(RichRuler, SlidersSetTheParagraphIndents)
{
    SetScreenPixelsPerInch(96);
    TEasyRichEdit edit;
    TStringList lines;
    lines.Add("one");
    edit.SetLines(lines);
    edit.SetCaretPos({0, 0});
    TEasyRuler r;
    r.SetOptions(rfSliders);
    r.OnChange = [&](TObject* Sender, TObject* Item) { edit.RulerChanged(Sender, Item); };
    struct Case {
        uint8_t kind;
        int position;
        int left, first, right;
    };
    // Starting from left 0, first 0, right 0, applied in order.
    const Case cases[] = {
        {skFirst, 30, 0, 30, 0},
        {skLeft, 20, 20, 10, 0},   // the first line stays at 30
        {skRight, 15, 20, 10, 15},
        {skBottom, 50, 50, 10, 15},
    };
    for (const auto& c : cases) {
        auto* s = r.FindSlider(c.kind);
        s->SetPosition(c.position);
        edit.RulerChanged(&r, s);
        const TEasyParagraph* p = edit.GetLineParagraph(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->LeftIndent(), c.left) << int(c.kind);
        EXPECT_EQ(p->FirstIndent(), c.first) << int(c.kind);
        EXPECT_EQ(p->RightIndent(), c.right) << int(c.kind);
    }
    // And back: the sliders follow the caret line's paragraph.
    TEasyRuler fresh;
    edit.UpdateRulerSliders(fresh);
    EXPECT_EQ(fresh.FindSlider(skFirst)->Position(), 60);
    EXPECT_EQ(fresh.FindSlider(skLeft)->Position(), 50);
    EXPECT_EQ(fresh.FindSlider(skRight)->Position(), 15);
    EXPECT_EQ(fresh.FindSlider(skBottom)->Position(), 50);
}

// ---- rulers on an editor ------------------------------------------------------------------------

namespace {

using RO = TEasyEditorRulerOption;

struct EditorWithRulers {
    THeadlessHost Host{640, 480};
    std::unique_ptr<TEasyEdit> Edit;
    explicit EditorWithRulers(TEasyEditorRulerOptions Options)
    {
        Edit = std::make_unique<TEasyEdit>();
        Edit->SetHost(&Host);
        Edit->Ruler().SetOptions(Options);
    }
    ~EditorWithRulers() { Edit.reset(); }
    THeadlessHost& HostOf(TEasyRuler& R) { return *static_cast<THeadlessHost*>(R.Host()); }
};

} // namespace

TEST(RichRuler, OptionsCreateDockedRulersAndFreeThem)
{
    SetScreenPixelsPerInch(96);
    EditorWithRulers e({RO::roHorzRuler, RO::roVertRuler});
    TEasyEditorRuler& rs = e.Edit->Ruler();
    ASSERT_TRUE(rs.HorzRulerShown());
    ASSERT_TRUE(rs.VertRulerShown());
    ASSERT_EQ(e.Host.DockedChildren().size(), 2u);
    TEasyRuler& h = *rs.HorzRuler();
    TEasyRuler& v = *rs.VertRuler();
    // The horizontal ruler spans the top; the vertical one stands below it, right of the gutter.
    const int gutter = e.Edit->GutterWidth();
    EXPECT_EQ(e.HostOf(h).DockRect(), (TRect{0, 0, 640, 26}));
    EXPECT_EQ(e.HostOf(v).DockRect(), (TRect{gutter, 26, gutter + 26, 480}));
    EXPECT_EQ(h.Width(), 640);
    EXPECT_EQ(v.Height(), 454);
    EXPECT_EQ(v.Orientation(), roVertical);
    // The text starts below and right of the rulers.
    EXPECT_EQ(e.Edit->HorzRulerHeight(), 26);
    EXPECT_EQ(e.Edit->VertRulerWidth(), 26);
    EXPECT_EQ(e.Edit->TopOffset(), 26);
    EXPECT_EQ(e.Edit->TextLeftOffset(), gutter + 26);
    // Outside page layout the margins are fixed and empty; a plain editor shows no sliders.
    EXPECT_TRUE(h.Options() & rfFixedMargins);
    EXPECT_EQ(h.StartMargin(), 0);
    EXPECT_EQ(h.SliderCount(), 0);
    EXPECT_EQ(h.End(), e.Edit->ClientWidth());
    EXPECT_EQ(v.End(), e.Edit->ClientHeight());
    // Units in characters take the painter's character width and line height.
    rs.SetUnits(TEasyRulerUnits::erCharacters);
    EXPECT_EQ(h.Units(), TEasyRulerUnits::erCharacters);
    EXPECT_EQ(h.UnitSize(), e.Edit->PainterCharWidth());
    EXPECT_EQ(v.UnitSize(), e.Edit->PainterLineHeight());
    // Switching an option off frees its ruler and gives the space back.
    rs.SetOptions({RO::roVertRuler});
    EXPECT_FALSE(rs.HorzRulerShown());
    EXPECT_EQ(rs.HorzRuler(), nullptr);
    EXPECT_EQ(e.Host.DockedChildren().size(), 1u);
    EXPECT_EQ(e.Edit->TopOffset(), 0);
    EXPECT_EQ(e.HostOf(*rs.VertRuler()).DockRect().Top, 0);
    rs.SetOptions({});
    EXPECT_TRUE(e.Host.DockedChildren().empty());
    EXPECT_EQ(e.Edit->TextLeftOffset(), gutter);
    // Settings without an editor make no controls; copying them into an editor does.
    TEasyEditorRuler settings(nullptr);
    settings.SetOptions({RO::roHorzRuler});
    EXPECT_FALSE(settings.HorzRulerShown());
    e.Edit->SetRuler(settings);
    EXPECT_TRUE(rs.HorzRulerShown());
}

TEST(RichRuler, ANewWindowGetsTheRulers)
{
    auto edit = std::make_unique<TEasyEdit>();
    edit->Ruler().SetOptions({RO::roHorzRuler});
    // No window: no control, nothing reserved.
    EXPECT_FALSE(edit->Ruler().HorzRulerShown());
    EXPECT_EQ(edit->TopOffset(), 0);
    THeadlessHost host(500, 300);
    edit->SetHost(&host);
    EXPECT_TRUE(edit->Ruler().HorzRulerShown());
    EXPECT_EQ(host.DockedChildren().size(), 1u);
    THeadlessHost other(400, 300);
    edit->SetHost(&other);
    EXPECT_TRUE(host.DockedChildren().empty());
    EXPECT_EQ(other.DockedChildren().size(), 1u);
    edit.reset();
    EXPECT_TRUE(other.DockedChildren().empty());
}

TEST(RichRuler, MarginDragInPageLayoutSetsThePageIndents)
{
    SetScreenPixelsPerInch(96);
    EditorWithRulers e({RO::roHorzRuler, RO::roVertRuler});
    e.Edit->Ruler().SetUnits(TEasyRulerUnits::erPixels);
    e.Edit->SetPageType(TEasyPageType::ptPageLayout);
    TEasyRuler& h = *e.Edit->Ruler().HorzRuler();
    TEasyRuler& v = *e.Edit->Ruler().VertRuler();
    TEasyPage& page = e.Edit->Pages()->Page(0);
    // In page layout the margins show the page's indents and can be dragged.
    EXPECT_FALSE(h.Options() & rfFixedMargins);
    EXPECT_EQ(h.StartMargin(), e.Edit->GutterWidth() + page.LeftIndent());
    EXPECT_EQ(h.EndMargin(), page.RightIndent());
    // The vertical ruler's top margin ends where the page's text starts (below the horizontal ruler).
    EXPECT_EQ(v.StartMargin(), page.TopIndent() + h.Height());
    TRect text;
    page.GetPaintRect(true, false, text);
    EXPECT_EQ(v.MarginEdge(v.Indentations(0)) + h.Height(), text.Top);
    // The vertical ruler stands at the left edge in page layout.
    EXPECT_EQ(e.HostOf(v).DockRect().Left, 0);
    const int oldLeft = page.LeftIndent();
    const int edge = h.MarginEdge(h.Indentations(0));
    e.Host.GuideMoves.clear();
    h.MouseDown(TMouseButton::mbLeft, {ssLeft}, edge, 13);
    h.MouseMove({ssLeft}, edge + 40, 13);
    // The guide line runs through the editor while dragging, and goes on release.
    EXPECT_TRUE(e.Host.GuideVertical);
    EXPECT_EQ(e.Host.GuidePosition, edge + 40);
    h.MouseUp(TMouseButton::mbLeft, {}, edge + 40, 13);
    EXPECT_EQ(e.Host.GuidePosition, -1);
    EXPECT_EQ(page.LeftIndent(), oldLeft + 40);
    // The text moved with it, and the ruler shows the new margin after the update.
    EXPECT_EQ(h.StartMargin(), e.Edit->GutterWidth() + oldLeft + 40);
    // A vertical drag sets the top indent; its guide line is horizontal, below the horizontal ruler.
    const int vEdge = v.MarginEdge(v.Indentations(0));
    v.MouseDown(TMouseButton::mbLeft, {ssLeft}, 13, vEdge);
    v.MouseMove({ssLeft}, 13, vEdge + 16);
    EXPECT_FALSE(e.Host.GuideVertical);
    // The margin snaps to the pixel unit's grid (8).
    EXPECT_EQ(e.Host.GuidePosition, v.MarginEdge(v.Indentations(0)) + h.Height());
    EXPECT_NEAR(e.Host.GuidePosition, vEdge + 16 + h.Height(), 4);
    v.MouseUp(TMouseButton::mbLeft, {}, 13, vEdge + 16);
    EXPECT_NEAR(page.TopIndent(), 24 + 16, 4);
    // The text starts where the guide line was released.
    page.GetPaintRect(true, false, text);
    EXPECT_EQ(v.MarginEdge(v.Indentations(0)) + h.Height(), text.Top);
}

TEST(RichRuler, RichEditorSlidersFollowTheCaretAndIndentIt)
{
    SetScreenPixelsPerInch(96);
    THeadlessHost host(640, 480);
    auto edit = std::make_unique<TEasyRichEdit>();
    edit->SetHost(&host);
    TStringList lines;
    lines.Add("first paragraph");
    lines.Add("second paragraph");
    edit->SetLines(lines);
    edit->Ruler().SetOptions({RO::roHorzRuler});
    edit->Ruler().SetUnits(TEasyRulerUnits::erPixels);
    TEasyRuler& h = *edit->Ruler().HorzRuler();
    ASSERT_EQ(h.SliderCount(), 4);
    edit->SetCaretPos({0, 1});
    edit->GetCurrentParagraph().SetLeftIndent(16);
    edit->SetCaretPos({0, 0});
    EXPECT_EQ(h.FindSlider(skLeft)->Position(), 0);
    edit->SetCaretPos({3, 1});
    EXPECT_EQ(h.FindSlider(skLeft)->Position(), 16);
    EXPECT_EQ(h.FindSlider(skBottom)->Position(), 16);
    // Dragging the left slider 40 pixels right indents the caret's paragraph by 40.
    const TPoint at = Centre(h.SliderRect(*h.FindSlider(skLeft)));
    h.MouseDown(TMouseButton::mbLeft, {ssLeft}, at.X, at.Y);
    h.MouseMove({ssLeft}, at.X + 40, at.Y);
    h.MouseUp(TMouseButton::mbLeft, {}, at.X + 40, at.Y);
    ASSERT_NE(edit->GetLineParagraph(1), nullptr);
    EXPECT_EQ(edit->GetLineParagraph(1)->LeftIndent(), 56);
    EXPECT_EQ(edit->GetLineParagraph(0) ? edit->GetLineParagraph(0)->LeftIndent() : 0, 0);
    edit.reset();
}

TEST(RichRuler, VerticalLabelsAreWrittenUpwards)
{
    SetScreenPixelsPerInch(96);
    // A "1" on its side is wider than tall.
    auto ink = [](TEasyRuler& R) {
        TBitmap bmp(R.Width(), R.Height());
        R.PaintTo(bmp.Canvas());
        int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
        // The label of step 4 (one inch) lies 96 pixels from the start margin's edge.
        const int at = R.MarginEdge(R.Indentations(0)) + R.StepDistance(4);
        for (int y = 0; y < R.Height(); ++y)
            for (int x = 0; x < R.Width(); ++x) {
                const int along = R.Orientation() == roVertical ? y : x;
                if (std::abs(along - at) > 8)
                    continue;
                if (bmp.Pixel(x, y) != ColorToRGB(clWindow) && bmp.Pixel(x, y) != ColorToRGB(clBtnFace)) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
            }
        return TSize{maxX - minX + 1, maxY - minY + 1};
    };
    TEasyRuler h;
    h.SetUnits(TEasyRulerUnits::erInches);
    h.SetOptions(rfSnap);
    h.SetStartMargin(10);
    const TSize hs = ink(h);
    TEasyRuler v;
    v.SetOrientation(roVertical);
    v.SetUnits(TEasyRulerUnits::erInches);
    v.SetStartMargin(10);
    const TSize vs = ink(v);
    ASSERT_GT(hs.cx, 0);
    ASSERT_GT(vs.cx, 0);
    EXPECT_GT(hs.cy, hs.cx);
    EXPECT_GT(vs.cx, vs.cy);
}
