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
