// Drawing helpers, the control background and the timer component.
#include <gtest/gtest.h>

#include <stdexcept>

#include "editor/render/EasyGraphics.h"
#include "editor/base/EasyTimer.h"
#include "platform/Guard.h"
#include "platform/Timers.h"
#include "platform/TypInfo.h"

using namespace pendrel;

namespace {

// A control of fixed size that counts invalidations.
struct TFakeControl : IEasyBackgroundControl {
    // HandleAllocated returns this flag. NoWindowNoBackground clears it, and the background then
    // renders nothing.
    bool Handle = true;
    TRect Client{0, 0, 100, 40};
    // Incremented on each Invalidate call, so the tests can count how often the background asked
    // for a repaint.
    int Invalidations = 0;
    TBrush ControlBrush;
    bool HandleAllocated() const override { return Handle; }
    TRect ClientRect() const override { return Client; }
    void Invalidate() override { ++Invalidations; }
    TBrush& Brush() override { return ControlBrush; }
};

// Counts renders.
struct TCountingBackground : TEasyControlBackground {
    using TEasyControlBackground::TEasyControlBackground;
    int Renders = 0;
    // Counts each Update before the base rendering runs, so a test can tell how many renders a
    // group of changes caused.
    void Update() override
    {
        ++Renders;
        TEasyControlBackground::Update();
    }
};

} // namespace

TEST(DrawHelpers, GradientColumnsFollowIntegerArithmetic)
{
    TBitmap b(100, 4);
    // A horizontal gradient from black to 0x0000FF over 100 columns. Column x is expected to be
    // RGB(255 * x / 100, 0, 0) with integer division, so column 50 gives 127.
    DrawGradient(b.Canvas(), 100, 4, false, clBlack, 0x0000FF);
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(b.Pixel(x, 2), RGB(255 * x / 100, 0, 0)) << x;
    EXPECT_EQ(b.Canvas().Brush().Color(), clWhite);
}

TEST(DrawHelpers, GradientOfEqualColoursIsOneBand)
{
    TBitmap b(30, 50);
    DrawGradient(b.Canvas(), 30, 50, true, clGreen, clGreen);
    for (int y = 0; y < 50; ++y)
        EXPECT_EQ(b.Pixel(15, y), clGreen);
    // A width of 0 draws nothing, so the pixel at (0, 0) keeps the green from the first call.
    DrawGradient(b.Canvas(), 0, 50, true, clRed, clRed);  // nothing
    EXPECT_EQ(b.Pixel(0, 0), clGreen);
}

TEST(DrawHelpers, WavyLinePoints)
{
    // For the rectangle 7, 0, 20, 10 the test expects ten points from (6, 7) to (24, 7), with x
    // growing by 2 from one point to the next. A rectangle 6 wide gives four points.
    const auto a = WavyLinePoints({7, 0, 20, 10});
    ASSERT_EQ(a.size(), 10u);
    EXPECT_EQ(a[0], Point(6, 7));
    EXPECT_EQ(a[1], Point(8, 9));
    EXPECT_EQ(a[2], Point(10, 11));
    EXPECT_EQ(a[9], Point(24, 7));
    EXPECT_EQ(WavyLinePoints({0, 0, 6, 10}).size(), 4u);
    TBitmap b(40, 12);
    DrawWavyLine(b.Canvas(), {7, 0, 20, 10}, clRed);
    bool ink = false;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 12; ++y)
            ink |= b.Pixel(x, y) != clWhite;
    EXPECT_TRUE(ink);
    EXPECT_EQ(b.Canvas().Pen().Color(), clBlack);  // the previous pen is back
}

TEST(DrawHelpers, DoubleVerticalLineIncludesBottom)
{
    TBitmap b(10, 12);
    TPen pen;
    pen.SetColor(clBlue);
    // The pair of lines at x 4 and x 5 must cover rows 2 to 8, bottom row included, with the pen's
    // blue at x 5 and red at x 4. The red pen is expected to stay on the canvas afterwards.
    DrawDoubleVerticalLine(b.Canvas(), {0, 2, 10, 8}, 4, pen, clRed);
    for (int y = 2; y <= 8; ++y) {
        EXPECT_EQ(b.Pixel(5, y), clBlue) << y;
        EXPECT_EQ(b.Pixel(4, y), clRed) << y;
    }
    EXPECT_EQ(b.Pixel(5, 9), clWhite);
    EXPECT_EQ(b.Pixel(4, 1), clWhite);
    EXPECT_EQ(b.Canvas().Pen().Color(), clRed);
}

TEST(DrawHelpers, FillRectOutsideFillsFourStrips)
{
    TBitmap b(20, 20);
    // Only the four strips between the outer 20x20 rectangle and the inner 5..15 rectangle are
    // filled. The inner rectangle, including its corner pixel (5, 5), stays white.
    FillRectOutside(b.Canvas(), {0, 0, 20, 20}, {5, 5, 15, 15}, clBtnFace);
    const TColor face = ColorToRGB(clBtnFace);
    EXPECT_EQ(b.Pixel(0, 0), face);
    EXPECT_EQ(b.Pixel(19, 19), face);
    EXPECT_EQ(b.Pixel(10, 2), face);
    EXPECT_EQ(b.Pixel(10, 17), face);
    EXPECT_EQ(b.Pixel(10, 10), clWhite);
    EXPECT_EQ(b.Pixel(5, 5), clWhite);
}

TEST(DrawHelpers, SmallArithmetic)
{
    EXPECT_EQ(Max3(1, 7, 3), 7);
    // The first argument is the divisor: 25 / 10 = 2.5 rounds up to 3, and 30 / 10 is exactly 3. A
    // first argument of 0 is expected to give 0.
    EXPECT_EQ(DivRoundUp(10, 25), 3);
    EXPECT_EQ(DivRoundUp(10, 30), 3);
    EXPECT_EQ(DivRoundUp(0, 30), 0);
}

TEST(DrawHelpers, FixedPitch)
{
    TFont mono, sans;
    mono.SetName("Courier New");
    sans.SetName("Arial");
    // The check needs Courier New to resolve to Liberation Mono, so the test has a known monospace
    // font to test against.
    if (mono.FamilyName() != "Liberation Mono")
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    EXPECT_TRUE(IsFixedPitchFont(mono));
    EXPECT_FALSE(IsFixedPitchFont(sans));
}

TEST(ControlBackground, EmptyTileOnlyInvalidates)
{
    TFakeControl control;
    TCountingBackground bg(&control);
    bg.SetOption(TEasyBackgroundOption::bgTile);
    // With no picture assigned, the tile option leaves the background empty, and Update is not
    // called.
    EXPECT_FALSE(bg.HasBackground());
    EXPECT_EQ(bg.Renders, 0);
    EXPECT_EQ(control.Invalidations, 2);  // by Changed (no background) and by the option write
    control.Invalidations = 0;
    bg.SetOption(TEasyBackgroundOption::bgTile);  // unchanged: nothing
    EXPECT_EQ(control.Invalidations, 0);
}

TEST(ControlBackground, ChangesInsideUpdateRenderOnce)
{
    TFakeControl control;
    TCountingBackground bg(&control);
    {
        // TEasyBackgroundUpdate holds rendering back for its scope. The three setters render
        // nothing, and leaving the scope renders exactly once.
        TEasyBackgroundUpdate update(bg);
        bg.SetOption(TEasyBackgroundOption::bgHorzGradient);
        bg.SetGradientStartColor(clBlack);
        bg.SetGradientEndColor(clRed);
        EXPECT_EQ(bg.Renders, 0);
    }
    EXPECT_EQ(bg.Renders, 1);
    EXPECT_EQ(bg.Buffer().Width(), 100);
    EXPECT_EQ(bg.Buffer().Pixel(0, 0), clBlack);
    // The last column of the 100-wide black-to-red gradient is 255 * 99 / 100 = 252, not 255,
    // because the integer steps stop short of the end colour.
    EXPECT_EQ(bg.Buffer().Pixel(99, 0), RGB(252, 0, 0));
}

TEST(ControlBackground, NoWindowNoBackground)
{
    TFakeControl control;
    // Without a window handle, setting a gradient option produces no background and no render.
    control.Handle = false;
    TCountingBackground bg(&control);
    bg.SetOption(TEasyBackgroundOption::bgVertGradient);
    EXPECT_FALSE(bg.HasBackground());
    EXPECT_EQ(bg.Renders, 0);
}

TEST(ControlBackground, TileAndCentreDrawThePicture)
{
    TFakeControl control;
    control.Client = {0, 0, 25, 15};
    TCountingBackground bg(&control);
    TBitmap pic(10, 10);
    pic.Canvas().Brush().SetColor(clRed);
    // The 10x10 picture is red in its left half (x 0 to 4). Tiled copies therefore show red at x 0
    // and x 20, and white at x 16, which is column 6 of its tile.
    pic.Canvas().FillRect({0, 0, 5, 10});
    {
        TEasyBackgroundUpdate update(bg);
        bg.Bitmap().SetBitmap(pic);
        bg.SetOption(TEasyBackgroundOption::bgTile);
    }
    EXPECT_EQ(bg.Buffer().Pixel(0, 0), clRed);
    EXPECT_EQ(bg.Buffer().Pixel(20, 12), clRed);
    EXPECT_EQ(bg.Buffer().Pixel(16, 12), clWhite);
    // Centre mode fills the area around the picture with the control's brush. Its colour is set to
    // blue before the option change triggers the render.
    control.ControlBrush.SetColor(clBlue);
    bg.SetOption(TEasyBackgroundOption::bgCenter);
    // x = (25 - 0 - 10) div 2 = 7, y = (15 - 10) div 2 = 2
    EXPECT_EQ(bg.Buffer().Pixel(6, 5), clBlue);
    EXPECT_EQ(bg.Buffer().Pixel(7, 2), clRed);
    EXPECT_EQ(bg.Buffer().Pixel(7, 1), clBlue);
}

TEST(ControlBackground, AssignCopiesAndRefusesOtherClasses)
{
    TFakeControl control;
    TCountingBackground a(&control), b(&control);
    a.SetOption(TEasyBackgroundOption::bgVertGradient);
    a.SetGradientEndColor(clRed);
    // Renders is reset so that only Assign is counted. Assign copies the option and colours and
    // renders once.
    b.Renders = 0;
    b.Assign(&a);
    EXPECT_EQ(b.Option(), TEasyBackgroundOption::bgVertGradient);
    EXPECT_EQ(b.GradientEndColor(), clRed);
    EXPECT_EQ(b.Renders, 1);
    TFont f;
    // Assign accepts only another background; a TFont raises EConvertError.
    EXPECT_THROW(b.Assign(&f), EConvertError);
    ASSERT_NE(b.PropertyTable()->Find("GradientStartColor"), nullptr);
    EXPECT_EQ(*b.PropertyTable()->Find("GradientStartColor")->Default, clBlue);
}

TEST(EasyTimerTest, NeverArmedWithoutHandlerOrInterval)
{
    TManualTimerService service;
    TTimerServiceScope scope(service);
    TEasyTimer t;
    // A new timer starts enabled with a 1000 ms interval, but it is armed only once it has both a
    // handler and a nonzero interval.
    EXPECT_TRUE(t.Enabled());
    EXPECT_EQ(t.Interval(), 1000u);
    t.SetEnabled(true);
    EXPECT_EQ(service.ArmedCount(), 0);
    int ticks = 0;
    t.SetOnTimer([&](TObject*) { ++ticks; });
    EXPECT_EQ(service.ArmedCount(), 1);
    // An interval of 0 disarms the timer, even though it stays enabled and keeps its handler.
    t.SetInterval(0);
    EXPECT_EQ(service.ArmedCount(), 0);
    t.SetInterval(100);
    // Advancing 350 ms at a 100 ms interval gives three ticks; the remaining 50 ms fire nothing.
    service.Advance(350);
    EXPECT_EQ(ticks, 3);
    t.SetEnabled(false);
    service.Advance(1000);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(service.ArmedCount(), 0);
}

TEST(EasyTimerTest, RefusedArmingRaises)
{
    TManualTimerService service;
    TTimerServiceScope scope(service);
    service.SetRefuse(true);
    TEasyTimer t;
    try {
        // Setting a handler on an enabled timer arms it. When the service refuses, that setter
        // throws EOutOfResources.
        t.SetOnTimer([](TObject*) {});
        ADD_FAILURE() << "no error";
    } catch (const EOutOfResources& e) {
        EXPECT_STREQ(e.what(), "Not enough timers available");
    }
}

TEST(EasyTimerTest, ThrowingHandlerGoesToApplicationAndTimerRuns)
{
    TManualTimerService service;
    TTimerServiceScope scope(service);
    std::vector<std::string> messages;
    SetApplicationExceptionHandler([&](const std::exception& E) { messages.push_back(E.what()); });
    {
        TEasyTimer t;
        int ticks = 0;
        t.SetInterval(10);
        // Every tick throws, yet Advance returns normally. Each exception reaches the application
        // handler, and the timer stays armed.
        t.SetOnTimer([&](TObject*) {
            ++ticks;
            throw std::runtime_error("boom");
        });
        service.Advance(25);
        EXPECT_EQ(ticks, 2);
        EXPECT_EQ(messages, (std::vector<std::string>{"boom", "boom"}));
        EXPECT_TRUE(t.Armed());
    }
    // Destroying the timer at the end of the block disarms it.
    EXPECT_EQ(service.ArmedCount(), 0);  // freed: disarmed
    SetApplicationExceptionHandler(nullptr);
}
