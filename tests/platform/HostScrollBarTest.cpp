// The Qt window's scroll bars: ranges and pages on a real bar, bar actions and drags as scroll codes, the caret.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <vector>

#include "platform/EditorHost.h"
#include "platform/Graphics.h"
#include "platform/qt/QtEditorHost.h"

using namespace pendrel;

namespace {

struct TScrollRecord {
    TScrollBarKind Bar;
    TScrollCode Code;
    int Pos;
};

// Paint fills with black so an inverting caret shows up as white. Scroll keeps every call in
// order.
struct TScrollClient : IEditorHostClient {
    std::vector<TScrollRecord> Scrolls;
    void Paint(TCanvas& Canvas, const TRect& Clip) override
    {
        Canvas.Brush().SetColor(clBlack);
        Canvas.FillRect(Clip);
    }
    void Scroll(TScrollBarKind Bar, TScrollCode Code, int Pos) override { Scrolls.push_back({Bar, Code, Pos}); }
};

TEST(QtHostScrollBars, RangeAndPageMapToTheBar)
{
    TQtEditorHost host;
    host.resize(300, 300);
    // When Max >= Page the bar's maximum is Max - Page + 1 and it is shown: 100 and 10 give 91, 10
    // and 10 give 1, 0 and 0 give 1. When Max < Page, as with 9 and 10 or 5 and 20, the maximum is
    // 0 and the bar hides. pageStep is never below 1.
    struct Row {
        int Max, Page, Maximum;
        bool Visible;
    } rows[] = {{100, 10, 91, true}, {10, 10, 1, true}, {9, 10, 0, false}, {0, 0, 1, true}, {500, 1, 500, true}, {5, 20, 0, false}};
    for (const Row& r : rows) {
        host.SetScrollRange(TScrollBarKind::sbVertical, 0, r.Max, r.Page);
        QScrollBar* bar = host.Bar(TScrollBarKind::sbVertical);
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), r.Maximum) << r.Max << "/" << r.Page;
        EXPECT_EQ(bar->pageStep(), std::max(r.Page, 1));
        EXPECT_EQ(host.ScrollBar(TScrollBarKind::sbVertical).Visible(), r.Visible);
    }
    // Page -1 hides the bar.
    host.SetScrollRange(TScrollBarKind::sbHorizontal, 0, 100, -1);
    EXPECT_FALSE(host.Bar(TScrollBarKind::sbHorizontal)->isVisibleTo(&host));
    host.SetScrollRange(TScrollBarKind::sbHorizontal, 0, 100, 20);
    EXPECT_TRUE(host.Bar(TScrollBarKind::sbHorizontal)->isVisibleTo(&host));
    // A position set by the control arrives on the bar without a scroll message.
    TScrollClient client;
    host.SetClient(&client);
    // A position set by the control is not echoed back as a scroll, so the client's list stays
    // empty.
    host.SetScrollPos(TScrollBarKind::sbHorizontal, 30);
    EXPECT_EQ(host.Bar(TScrollBarKind::sbHorizontal)->value(), 30);
    EXPECT_TRUE(client.Scrolls.empty());
    host.SetClient(nullptr);
}

TEST(QtHostScrollBars, BarActionsArriveAsScrollCodes)
{
    TQtEditorHost host;
    host.resize(300, 300);
    TScrollClient client;
    host.SetClient(&client);
    host.SetScrollRange(TScrollBarKind::sbVertical, 0, 100, 10);
    host.SetScrollPos(TScrollBarKind::sbVertical, 40);
    QScrollBar* bar = host.Bar(TScrollBarKind::sbVertical);
    // Each action sends its own code followed by scEndScroll, always two calls.
    struct Row {
        QAbstractSlider::SliderAction Action;
        TScrollCode Code;
    } rows[] = {
        {QAbstractSlider::SliderSingleStepSub, TScrollCode::scLineUp},
        {QAbstractSlider::SliderSingleStepAdd, TScrollCode::scLineDown},
        {QAbstractSlider::SliderPageStepSub, TScrollCode::scPageUp},
        {QAbstractSlider::SliderPageStepAdd, TScrollCode::scPageDown},
        {QAbstractSlider::SliderToMinimum, TScrollCode::scTop},
        {QAbstractSlider::SliderToMaximum, TScrollCode::scBottom},
    };
    for (const Row& r : rows) {
        client.Scrolls.clear();
        bar->triggerAction(r.Action);
        ASSERT_EQ(client.Scrolls.size(), 2u) << int(r.Action);
        EXPECT_EQ(client.Scrolls[0].Bar, TScrollBarKind::sbVertical);
        EXPECT_EQ(client.Scrolls[0].Code, r.Code);
        EXPECT_EQ(client.Scrolls[1].Code, TScrollCode::scEndScroll);
        // The control sets the position itself: the bar stays where the control put it.
        EXPECT_EQ(bar->value(), 40);
    }
    // Dragging the thumb: track positions, then the final position and the end.
    client.Scrolls.clear();
    // Pressing, moving and releasing the thumb gives scTrack with the new position first. The last
    // two calls are scPosition with the same position and then scEndScroll.
    bar->setSliderDown(true);
    bar->setSliderPosition(55);
    bar->setSliderDown(false);
    ASSERT_GE(client.Scrolls.size(), 3u);
    EXPECT_EQ(client.Scrolls[0].Code, TScrollCode::scTrack);
    EXPECT_EQ(client.Scrolls[0].Pos, 55);
    EXPECT_EQ(client.Scrolls[client.Scrolls.size() - 2].Code, TScrollCode::scPosition);
    EXPECT_EQ(client.Scrolls[client.Scrolls.size() - 2].Pos, 55);
    EXPECT_EQ(client.Scrolls.back().Code, TScrollCode::scEndScroll);
    host.SetClient(nullptr);
}

TEST(QtHostScrollBars, TheCaretIsDrawnOnlyInsideTheWindow)
{
    TQtEditorHost host;
    host.resize(200, 100);
    TScrollClient client;
    host.SetClient(&client);
    // A 2 x 16 caret at (20, 10) inverts the black client to white at (20, 12). (30, 12) lies
    // beyond its two columns and stays black.
    host.CreateCaret(2, 16);
    host.ShowCaret();
    host.SetCaretPos(20, 10);
    QImage img = host.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(20, 12)), QColor(Qt::white));  // inverted over black
    EXPECT_EQ(QColor(img.pixel(30, 12)), QColor(Qt::black));
    // Off the window (as over a gutter): nothing of it shows.
    host.SetCaretPos(-32, -32);
    img = host.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(img.pixel(20, 12)), QColor(Qt::black));
    // A zero-size caret draws nothing.
    host.DestroyCaret();
    host.CreateCaret(0, 0);
    host.ShowCaret();
    host.SetCaretPos(20, 10);
    img = host.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(20, 12)), QColor(Qt::black));
    host.SetClient(nullptr);
}

} // namespace

namespace {

struct TLocaleClient : IEditorHostClient {
    int Locales = 0;
    // Counts every locale notification so both hosts can be checked against one client.
    void LocaleChanged() override { ++Locales; }
};

TEST(QtHostScrollBars, PlacedBarsKeepTheirPlaceAndVisibility)
{
    TQtEditorHost host;
    host.resize(300, 200);
    host.show();
    EXPECT_GT(host.ScrollBarExtent(), 0);
    // A placed bar keeps exactly its given rectangle: {150, 184, 284, 200} becomes a 134 x 16
    // geometry. It also keeps the given visibility, even when a later range would hide or show it
    // or the window is resized.
    host.PlaceScrollBar(TScrollBarKind::sbHorizontal, {150, 184, 284, 200}, true);
    host.PlaceScrollBar(TScrollBarKind::sbVertical, {284, 0, 300, 184}, false);
    // A range that would hide or show the bar, and a resize, leave the control's layout alone.
    host.SetScrollRange(TScrollBarKind::sbHorizontal, 0, 10, -1);
    host.SetScrollRange(TScrollBarKind::sbVertical, 0, 1000, 10);
    host.resize(400, 300);
    const QScrollBar* h = host.Bar(TScrollBarKind::sbHorizontal);
    EXPECT_EQ(h->geometry(), QRect(150, 184, 134, 16));
    EXPECT_TRUE(h->isVisibleTo(&host));
    EXPECT_FALSE(host.Bar(TScrollBarKind::sbVertical)->isVisibleTo(&host));
    EXPECT_EQ(host.ClientRect(), (TRect{0, 0, 400, 300})) << "placed bars lie inside the client area";
}

TEST(QtHostScrollBars, LocaleChangeReachesTheClient)
{
    TQtEditorHost host;
    TLocaleClient client;
    host.SetClient(&client);
    // Qt's LocaleChange event and the headless host's LocaleChange call both end in one
    // LocaleChanged each.
    QEvent e(QEvent::LocaleChange);
    QApplication::sendEvent(&host, &e);
    EXPECT_EQ(client.Locales, 1);
    THeadlessHost headless;
    headless.SetClient(&client);
    headless.LocaleChange();
    EXPECT_EQ(client.Locales, 2);
    EXPECT_EQ(headless.ScrollBarExtent(), 16);
    // Placing the vertical bar fills PlacedBars[1] and leaves PlacedBars[0], which the horizontal
    // bar uses, unplaced.
    headless.PlaceScrollBar(TScrollBarKind::sbVertical, {1, 2, 3, 4}, true);
    EXPECT_TRUE(headless.PlacedBars[1].Placed);
    EXPECT_EQ(headless.PlacedBars[1].Rect, (TRect{1, 2, 3, 4}));
    EXPECT_FALSE(headless.PlacedBars[0].Placed);
}

} // namespace
