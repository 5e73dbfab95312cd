// Windows of our controls: the Qt widget host, the headless host, timers and the key table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QThread>

#include <stdexcept>

#include "platform/EditorHost.h"
#include "platform/Graphics.h"
#include "platform/Guard.h"
#include "platform/Keys.h"
#include "platform/Timers.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtTimers.h"

using namespace pendrel;

namespace {

// A client that records what its window delivers.
struct TRecordingClient : IEditorHostClient {
    std::vector<TRect> Paints;
    std::vector<int> TimerIds;
    std::vector<std::string> Keys;
    bool ThrowInPaint = false;
    bool PaintNothing = false;
    bool ConsumeEarly = false;
    bool OnGuiThread = true;
    // Paint records the clip before anything else, so a throwing or empty paint still counts as
    // delivered. The stripe loop starts at Clip.Top rounded down to a multiple of 8: a clip from
    // row 83 starts at 80 and colours it by (80 / 8) % 2 = 0, blue. Stripes therefore line up with
    // window rows whatever the clip, and pixels moved by a scroll can be compared with freshly
    // painted ones.
    void Paint(TCanvas& Canvas, const TRect& Clip) override
    {
        Paints.push_back(Clip);
        if (ThrowInPaint)
            throw std::runtime_error("paint failed");
        if (PaintNothing)
            return;
        // Horizontal stripes of 8 pixels, so moved pixels can be told apart.
        for (int y = Clip.Top / 8 * 8; y < Clip.Bottom; y += 8) {
            Canvas.Brush().SetColor((y / 8) % 2 ? clRed : clBlue);
            Canvas.FillRect({Clip.Left, y, Clip.Right, y + 8});
        }
    }
    // OnGuiThread latches false: once any tick arrives on a thread other than the application's,
    // later ticks on the GUI thread cannot set it back.
    void Timer(int Id) override
    {
        TimerIds.push_back(Id);
        OnGuiThread = OnGuiThread && QThread::currentThread() == qApp->thread();
    }
    // The return value decides whether the key goes on: with ConsumeEarly set, the F3 test expects
    // no "down" or "char" entry after "early".
    bool EarlyKey(uint16_t Key, TShiftState) override
    {
        Keys.push_back("early " + std::to_string(Key));
        return ConsumeEarly;
    }
    void KeyDown(uint16_t& Key, TShiftState) override { Keys.push_back("down " + std::to_string(Key)); }
    // The cast to uint8_t makes bytes above 127 print as 128 to 255 rather than as negative
    // numbers.
    void KeyPress(char& Key) override { Keys.push_back("char " + std::to_string(static_cast<uint8_t>(Key))); }
    // The Tab case below expects Tab to reach KeyDown and KeyPress as "down 9" and "char 9" while
    // this returns true.
    bool WantTabs() const override { return true; }
};

// Collects exceptions routed to the application's handler during a test.
struct THandlerScope {
    std::vector<std::string> Messages;
    // The lambda captures this, so the scope is declared before the host in each test; it then
    // outlives the host, and the destructor clears the handler only after every delivery has
    // finished.
    THandlerScope()
    {
        SetApplicationExceptionHandler([this](const std::exception& E) { Messages.push_back(E.what()); });
    }
    ~THandlerScope() { SetApplicationExceptionHandler(nullptr); }
};

// Pumps the event loop in slices of at most 20 ms until Done holds or Ms milliseconds pass. It
// reports nothing, so callers assert on the condition again after it returns.
void WaitFor(const std::function<bool()>& Done, int Ms = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// Hides nest like a counter: after two hides one show leaves the caret hidden, and a second show
// brings it back. A newly created caret starts hidden.
TEST(QtHost, CaretHidesNest)
{
    TQtEditorHost host;
    host.CreateCaret(2, 14);
    EXPECT_FALSE(host.CaretVisible());
    host.ShowCaret();
    EXPECT_TRUE(host.CaretVisible());
    host.HideCaret();
    host.HideCaret();
    host.ShowCaret();
    EXPECT_FALSE(host.CaretVisible());
    host.ShowCaret();
    EXPECT_TRUE(host.CaretVisible());
}

TEST(QtHost, ScrollBarRangeAndPage)
{
    TQtEditorHost host;
    host.resize(200, 200);
    host.SetScrollRange(TScrollBarKind::sbVertical, 0, 100, 10);
    QScrollBar* bar = host.Bar(TScrollBarKind::sbVertical);
    // Range 0 to 100 with page 10 gives a maximum of 100 - 10 + 1 = 91, so the last page ends on
    // 100.
    EXPECT_EQ(bar->maximum(), 91);
    EXPECT_EQ(bar->pageStep(), 10);
    EXPECT_TRUE(bar->isVisibleTo(&host));
    // The shown vertical bar takes width from the client area, leaving its right edge below 200.
    EXPECT_LT(host.ClientRect().Right, 200);
    // A page of -1 hides the bar.
    host.SetScrollRange(TScrollBarKind::sbVertical, 0, 100, -1);
    EXPECT_FALSE(bar->isVisibleTo(&host));
    host.SetScrollRange(TScrollBarKind::sbHorizontal, 0, 5, 10);
    // A page larger than the range leaves no room to move: max(R - P + 1, 0).
    EXPECT_EQ(host.Bar(TScrollBarKind::sbHorizontal)->maximum(), 0);
    EXPECT_FALSE(host.Bar(TScrollBarKind::sbHorizontal)->isVisibleTo(&host));
}

// Content moved up by 16 in a 96-row client exposes only rows 80 to 96. Exactly one paint is
// expected, with that strip as its clip, so the rest must be moved rather than repainted.
TEST(QtHost, ScrollRepaintsOnlyTheStrip)
{
    TQtEditorHost host;
    TRecordingClient client;
    host.SetClient(&client);
    host.resize(120, 96);
    host.show();
    WaitFor([&] { return !client.Paints.empty(); });
    ASSERT_FALSE(client.Paints.empty());
    client.Paints.clear();
    host.ScrollRect(0, -16, host.ClientRect());
    WaitFor([&] { return !client.Paints.empty(); });
    ASSERT_EQ(client.Paints.size(), 1u);
    EXPECT_EQ(client.Paints[0], Rect(0, 80, 120, 96));
}

TEST(QtHost, KeptPictureShowsTheBackgroundWhereTheClientPaintsNothing)
{
    TQtEditorHost host;
    TRecordingClient client;
    client.PaintNothing = true;
    host.SetClient(&client);
    host.KeepPicture(true);
    host.resize(64, 48);
    host.show();
    WaitFor([&] { return !client.Paints.empty(); });
    ASSERT_FALSE(client.Paints.empty());
    // The client paints nothing, so every pixel of the grab has to come from the kept picture's
    // background fill.
    const QImage shot = host.grab().toImage();
    const QRgb want = host.palette().color(host.backgroundRole()).rgb();
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            wrong += (shot.pixel(x, y) | 0xff000000u) != (want | 0xff000000u);
    EXPECT_EQ(wrong, 0);
}

TEST(QtHost, TimerFiresOnGuiThreadAndThrowingPaintIsRouted)
{
    THandlerScope handler;
    TQtEditorHost host;
    TRecordingClient client;
    host.SetClient(&client);
    // A 5 ms interval under id 11. The test waits for two ticks to show the timer repeats, then
    // kills it before asserting.
    ASSERT_TRUE(host.SetTimer(11, 5));
    WaitFor([&] { return client.TimerIds.size() >= 2; });
    host.KillTimer(11);
    ASSERT_GE(client.TimerIds.size(), 2u);
    EXPECT_EQ(client.TimerIds[0], 11);
    EXPECT_TRUE(client.OnGuiThread);

    client.ThrowInPaint = true;
    host.resize(50, 50);
    host.show();
    WaitFor([&] { return !handler.Messages.empty(); });
    ASSERT_FALSE(handler.Messages.empty());
    EXPECT_EQ(handler.Messages[0], "paint failed");
    // The loop goes on: another paint arrives.
    const size_t before = client.Paints.size();
    // A paint that threw must not stop later paints; forcing a full invalidate and seeing the
    // count grow shows the window is still being painted.
    host.InvalidateAll();
    WaitFor([&] { return client.Paints.size() > before; });
    EXPECT_GT(client.Paints.size(), before);
}

TEST(QtHost, EarlyKeyConsumedSwallowsItsKeyPress)
{
    TQtEditorHost host;
    TRecordingClient client;
    host.SetClient(&client);
    client.ConsumeEarly = true;
    // Delivering a key press asks the shortcut override first.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    // sendEvent delivers synchronously, so the key log can be checked right after the call.
    QApplication::sendEvent(&host, &press);
    ASSERT_EQ(client.Keys.size(), 1u);
    // F3 arrives as 114: F1 is 112 in the key table, so F3 is 112 + 2.
    EXPECT_EQ(client.Keys[0], "early 114");
    client.Keys.clear();
    client.ConsumeEarly = false;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QApplication::sendEvent(&host, &tab);
    EXPECT_EQ(client.Keys, (std::vector<std::string>{"early 9", "down 9", "char 9"}));
    client.Keys.clear();
    // (No modifiers here: a synthetic Ctrl would stay in the application's modifier state.)
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&host, &a);
    // The key goes through as virtual key 65 for 'A', while the character stays the typed
    // lowercase 'a', 97.
    EXPECT_EQ(client.Keys, (std::vector<std::string>{"early 65", "down 65", "char 97"}));
}

TEST(HeadlessHost, RecordsAndFiresOnDemand)
{
    THandlerScope handler;
    THeadlessHost host(100, 50);
    TRecordingClient client;
    host.SetClient(&client);
    // The rectangle is clipped to the 100 by 50 client area, so a right edge of 200 is recorded as
    // 100.
    host.Invalidate({10, 10, 200, 20}, false);
    ASSERT_EQ(host.Invalidated.size(), 1u);
    EXPECT_EQ(host.Invalidated[0], Rect(10, 10, 100, 20));
    // Scrolling down by 16 exposes the top strip, rows 0 to 16, which is recorded last.
    host.ScrollRect(0, 16, host.ClientRect());
    EXPECT_EQ(host.Invalidated.back(), Rect(0, 0, 100, 16));
    // With no handle allocated, InvalidateAll is not counted.
    host.SetHandleAllocated(false);
    host.InvalidateAll();
    EXPECT_EQ(host.InvalidateAllCount, 0);
    host.SetHandleAllocated(true);
    EXPECT_TRUE(host.SetTimer(12, 50));
    // FireTimer delivers one tick on demand and returns true only while the timer is armed; after
    // KillTimer it returns false, so the client sees id 12 once.
    EXPECT_TRUE(host.FireTimer(12));
    host.KillTimer(12);
    EXPECT_FALSE(host.FireTimer(12));
    EXPECT_EQ(client.TimerIds, std::vector<int>{12});
    host.SetScrollRange(TScrollBarKind::sbVertical, 0, 100, 10);
    // A position of 500 is clamped to the maximum 100 - 10 + 1 = 91.
    host.SetScrollPos(TScrollBarKind::sbVertical, 500);
    EXPECT_EQ(host.ScrollBar(TScrollBarKind::sbVertical).Pos, 91);
    TBitmap b(100, 50);
    client.ThrowInPaint = true;
    // The host's own Paint routes the client's exception to the application handler instead of
    // letting it escape the call.
    host.Paint(b.Canvas(), host.ClientRect());
    EXPECT_EQ(handler.Messages, std::vector<std::string>{"paint failed"});
}

TEST(TimerService, ManualAdvanceAndRefusal)
{
    TManualTimerService s;
    int fired = 0;
    // Arm returns a nonzero id on success; 0 means refused.
    const int id = s.Arm(100, [&] { ++fired; });
    ASSERT_NE(id, 0);
    s.Advance(99);
    EXPECT_EQ(fired, 0);
    // Time goes from 99 to 300 in total, crossing 100, 200 and 300, so the callback runs three
    // times.
    s.Advance(201);
    EXPECT_EQ(fired, 3);
    s.Disarm(id);
    s.Advance(1000);
    EXPECT_EQ(fired, 3);
    // A refusing service, like an interval of 0, makes Arm return 0.
    s.SetRefuse(true);
    EXPECT_EQ(s.Arm(10, [] {}), 0);
    s.SetRefuse(false);
    EXPECT_EQ(s.Arm(0, [] {}), 0);
}

TEST(TimerService, QtTimersRunThroughTheGuard)
{
    THandlerScope handler;
    TQtTimerService s;
    int fired = 0;
    // The callback throws on every tick, yet the timer keeps firing: reaching two ticks shows the
    // exception was caught and handed to the handler instead of ending the timer.
    const int id = s.Arm(5, [&] {
        ++fired;
        throw std::runtime_error("tick");
    });
    ASSERT_NE(id, 0);
    WaitFor([&] { return fired >= 2; });
    s.Disarm(id);
    EXPECT_GE(fired, 2);
    ASSERT_FALSE(handler.Messages.empty());
    EXPECT_EQ(handler.Messages[0], "tick");
}

TEST(KeysTable, QtKeysToVirtualKeys)
{
    struct Case {
        int Key;
        Qt::KeyboardModifiers Mods;
        uint16_t Vk;
        bool Shift;
    } cases[] = {
        {Qt::Key_BraceLeft, Qt::ShiftModifier, 219, true},
        {Qt::Key_BraceLeft, Qt::NoModifier, 219, true},  // shifted symbol adds Shift
        {Qt::Key_BracketLeft, Qt::NoModifier, 219, false},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 106, false},
        {Qt::Key_Asterisk, Qt::ShiftModifier, '8', true},
        {Qt::Key_Enter, Qt::KeypadModifier, 13, false},
        {Qt::Key_5, Qt::KeypadModifier, 101, false},
        {Qt::Key_A, Qt::ControlModifier, 65, false},
        {Qt::Key_F1, Qt::NoModifier, 112, false},
        {Qt::Key_F24, Qt::NoModifier, 135, false},
        {Qt::Key_Menu, Qt::NoModifier, 93, false},
        {Qt::Key_Print, Qt::NoModifier, 44, false},
        {Qt::Key_NumLock, Qt::NoModifier, 144, false},
        {Qt::Key_ScrollLock, Qt::NoModifier, 145, false},
        {Qt::Key_Shift, Qt::ShiftModifier, 16, true},
        {Qt::Key_CapsLock, Qt::NoModifier, 20, false},
        {Qt::Key_QuoteDbl, Qt::ShiftModifier, 222, true},
        {Qt::Key_Exclam, Qt::ShiftModifier, '1', true},
        {Qt::Key_Launch0, Qt::NoModifier, 0, false},
        {0x7FFFFFFF, Qt::NoModifier, 0, false},
        {-5, Qt::NoModifier, 0, false},
    };
    for (const Case& c : cases) {
        const TVirtualKey v = QtKeyToVirtualKey(c.Key, c.Mods);
        EXPECT_EQ(v.Key, c.Vk) << std::hex << c.Key;
        EXPECT_EQ(v.Shift.Contains(ssShift), c.Shift) << std::hex << c.Key;
    }
    // Control is carried into the shift state along with the key.
    EXPECT_TRUE(QtKeyToVirtualKey(Qt::Key_A, Qt::ControlModifier).Shift.Contains(ssCtrl));
}

TEST(KeysTable, CharactersThroughTheCodePage)
{
    // Control letters give their control byte: Ctrl+Z yields 'Z' - 'A' + 1 = 26 even when the
    // event text is empty.
    EXPECT_EQ(KeyPressChar(Qt::Key_A, Qt::ControlModifier, "\x01"), uint8_t{1});
    EXPECT_EQ(KeyPressChar(Qt::Key_Z, Qt::ControlModifier, ""), uint8_t{26});
    EXPECT_EQ(KeyPressChar(Qt::Key_Backspace, Qt::NoModifier, "\b"), uint8_t{8});
    EXPECT_EQ(KeyPressChar(Qt::Key_Return, Qt::NoModifier, "\r"), uint8_t{13});
    EXPECT_EQ(KeyPressChar(Qt::Key_Escape, Qt::NoModifier, "\x1b"), uint8_t{27});
    // Text is mapped to a single byte through the code page: U+20AC has byte 0x80 there, while
    // U+0100 has none and yields nullopt.
    EXPECT_EQ(KeyPressChar(Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20AC))), uint8_t{0x80});
    EXPECT_EQ(KeyPressChar(Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0100))), std::nullopt);
    EXPECT_EQ(KeyPressChar(Qt::Key_Question, Qt::ShiftModifier, "?"), uint8_t{'?'});
    // A key with no text and no control mapping, such as Left, yields no character.
    EXPECT_EQ(KeyPressChar(Qt::Key_Left, Qt::NoModifier, ""), std::nullopt);
}

TEST(KeysTable, VkKeyScanUsesTheUsLayout)
{
    // The result holds the virtual key in the low byte and sets 0x100 when Shift is needed: '{' is
    // Shift plus 219, '@' is Shift plus '2'. A byte with no key, here 0x80, gives 0xFFFF.
    EXPECT_EQ(VkKeyScan('['), 219);
    EXPECT_EQ(VkKeyScan('{'), 0x100 | 219);
    EXPECT_EQ(VkKeyScan('a'), 'A');
    EXPECT_EQ(VkKeyScan('A'), 0x100 | 'A');
    EXPECT_EQ(VkKeyScan('@'), 0x100 | '2');
    EXPECT_EQ(VkKeyScan('\x80'), 0xFFFF);
}
