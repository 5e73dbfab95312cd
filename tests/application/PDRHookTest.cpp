// Window hook: the order of before- and after-handlers, Handled, leaving, recreated windows and the form flag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "application/storage/PDRApplicationUtils.h"
#include "application/storage/PDRHook.h"
#include "platform/Guard.h"
#include "platform/ObjectText.h"
#include "platform/SysUtils.h"

namespace pendrel {
namespace {

// A private event type, so the hooks and the widget ignore every other event the widget receives.
const QEvent::Type Probe = static_cast<QEvent::Type>(QEvent::User + 17);

// A widget that writes its own handling of the probe into the log.
class TLoggingWidget : public QWidget {
public:
    explicit TLoggingWidget(std::vector<std::string>& Log) : FLog(Log) {}

protected:
    bool event(QEvent* Event) override
    {
        if (Event->type() == Probe)
            FLog.push_back("widget");
        return QWidget::event(Event);
    }

private:
    // A reference: the log must outlive the widget. The fixture declares Log before Widget, so Log
    // is built first and destroyed last.
    std::vector<std::string>& FLog;
};

class TLoggingFilter : public QObject {
public:
    int Seen = 0;

protected:
    // Counts probe events but returns false, so it never stops them.
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == Probe)
            ++Seen;
        return false;
    }
};

class WindowHook : public ::testing::Test {
protected:
    WindowHook() : Widget(Log) {}

    // The handlers log "Name.before" or "Name.after" and set Handled only in the phase named by
    // StopIn. Name and StopIn are captured by value, and this is captured for Log.
    std::unique_ptr<TPDRWindowHook> MakeHook(const std::string& Name, const std::string& StopIn = "")
    {
        auto hook = std::make_unique<TPDRWindowHook>();
        hook->SetName(Name);
        hook->BeforeMessage = [this, Name, StopIn](TObject*, QEvent& Msg, bool& Handled) {
            if (Msg.type() != Probe)
                return;
            Log.push_back(Name + ".before");
            Handled = StopIn == "before";
        };
        hook->AfterMessage = [this, Name, StopIn](TObject*, QEvent& Msg, bool& Handled) {
            if (Msg.type() != Probe)
                return;
            Log.push_back(Name + ".after");
            Handled = StopIn == "after";
        };
        hook->SetWinControl(&Widget);
        return hook;
    }
    // Clears the log, delivers the probe synchronously and joins the entries with single spaces,
    // for example "a.before widget a.after".
    std::string Send()
    {
        Log.clear();
        QEvent e(Probe);
        QCoreApplication::sendEvent(&Widget, &e);
        std::string s;
        for (const auto& l : Log)
            s += (s.empty() ? "" : " ") + l;
        return s;
    }

    std::vector<std::string> Log;
    TLoggingWidget Widget;
};

// Two hooks; Stop names the hook and phase that sets Handled.
struct TOrderCase {
    const char* FirstStops;
    const char* SecondStops;
    const char* Expect;
};

class WindowHookOrder : public WindowHook, public ::testing::WithParamInterface<TOrderCase> {};

// The later hook runs first in both phases. Handled in a before-handler stops all later
// before-handlers, the widget and every after-handler. Handled in second.after drops first.after,
// while Handled in first.after, the last step, changes nothing.
TEST_P(WindowHookOrder, LastRegisteredFirstInBothPhases)
{
    auto first = MakeHook("first", GetParam().FirstStops);
    auto second = MakeHook("second", GetParam().SecondStops);
    EXPECT_EQ(Send(), GetParam().Expect);
}

INSTANTIATE_TEST_SUITE_P(Phases, WindowHookOrder, ::testing::Values(
    TOrderCase{"", "", "second.before first.before widget second.after first.after"},
    TOrderCase{"", "before", "second.before"},                  // consumed: no widget, no other hook
    TOrderCase{"before", "", "second.before first.before"},
    TOrderCase{"", "after", "second.before first.before widget second.after"},
    TOrderCase{"after", "", "second.before first.before widget second.after first.after"}));

// Two hooks on one widget share one control hook, so the list grows by one. Once a is destroyed
// and b is inactive, the control hook is removed; reactivating b attaches it again.
TEST_F(WindowHook, OneFilterPerWidgetFreedWithTheLastHook)
{
    const int before = THookList::Instance().Count();
    auto a = MakeHook("a");
    auto b = MakeHook("b");
    EXPECT_EQ(THookList::Instance().Count(), before + 1);
    TControlHook* control = THookList::Instance().FindControlHook(&Widget);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->HookCount(), 2);
    EXPECT_EQ(a->WinControl(), &Widget);
    b->SetActive(false);
    EXPECT_EQ(Send(), "a.before widget a.after");
    a.reset();
    EXPECT_EQ(THookList::Instance().FindControlHook(&Widget), nullptr);
    EXPECT_EQ(THookList::Instance().Count(), before);
    EXPECT_EQ(Send(), "widget");
    b->SetActive(true);
    EXPECT_EQ(Send(), "b.before widget b.after");
}

TEST_F(WindowHook, LeavingKeepsAFilterAddedLater)
{
    auto hook = MakeHook("h");
    TLoggingFilter later;
    Widget.installEventFilter(&later);
    // Deactivating removes only the hook's own handling, and the filter installed later still sees
    // the probe.
    hook->SetActive(false);
    EXPECT_EQ(Send(), "widget");
    EXPECT_EQ(later.Seen, 1);
    Widget.removeEventFilter(&later);
}

TEST_F(WindowHook, RecreatedWindowKeepsTheHooks)
{
    auto hook = MakeHook("h");
    Widget.show();
    EXPECT_EQ(Send(), "h.before widget h.after");
    // Changing window flags recreates the native window, and the hook must still see the probe
    // afterwards.
    Widget.setWindowFlags(Qt::Tool);  // the native window is made anew
    Widget.show();
    EXPECT_TRUE(Widget.isVisible());
    EXPECT_EQ(Send(), "h.before widget h.after");
    Widget.hide();
}

TEST_F(WindowHook, HookLeavingInItsOwnHandlerIsSafe)
{
    auto hook = MakeHook("h");
    hook->BeforeMessage = [&](TObject*, QEvent& Msg, bool&) {
        if (Msg.type() == Probe) {
            Log.push_back("leaving");
            hook->SetActive(false);
        }
    };
    // After the hook deactivates inside its own before-handler, its after-handler no longer runs
    // and its control hook is gone.
    EXPECT_EQ(Send(), "leaving widget");
    EXPECT_EQ(THookList::Instance().FindControlHook(&Widget), nullptr);
    EXPECT_EQ(Send(), "widget");
}

TEST_F(WindowHook, ThrowingHandlerGoesToTheGuardAndTheWidgetStillGetsTheEvent)
{
    auto hook = MakeHook("h");
    std::string caught;
    SetApplicationExceptionHandler([&](const std::exception& E) { caught = E.what(); });
    hook->BeforeMessage = [](TObject*, QEvent& Msg, bool&) {
        if (Msg.type() == Probe)
            throw Exception("hook failed");
    };
    // The throwing before-handler is routed to the application handler, while the widget and the
    // after-handler still run. The handler is reset to empty right after.
    EXPECT_EQ(Send(), "widget h.after");
    SetApplicationExceptionHandler({});
    EXPECT_EQ(caught, "hook failed");
}

TEST(WindowHookLife, DestroyedWidgetLeavesTheHookWithoutControl)
{
    TPDRWindowHook hook;
    auto w = std::make_unique<QWidget>();
    hook.SetWinControl(w.get());
    EXPECT_TRUE(hook.Hooked());
    w.reset();
    // Destroying the widget unhooks it and clears WinControl. SetActive is then toggled with no
    // control attached.
    EXPECT_FALSE(hook.Hooked());
    EXPECT_EQ(hook.WinControl(), nullptr);
    hook.SetActive(false);
    hook.SetActive(true);
}

TEST(WindowHookLife, FormIsStoredAsAFlag)
{
    QWidget window, child(&window);
    TFormRoot root(&window, "TMain");
    root.SetName("Main");
    auto* hook = root.Own(std::make_unique<TPDRWindowHook>(&root));
    hook->SetName("Hook");
    hook->SetWinControl(&child);
    // IsForm is true only when the control is the form root's window. It is written to the object
    // text only when true, and reading "IsForm = True" back attaches the hook to that window.
    EXPECT_FALSE(hook->IsForm());
    EXPECT_EQ(ObjectToText(*hook).find("IsForm"), std::string::npos);
    hook->SetWinControl(&window);
    EXPECT_TRUE(hook->IsForm());
    EXPECT_NE(ObjectToText(*hook).find("IsForm = True"), std::string::npos);

    auto* other = root.Own(std::make_unique<TPDRWindowHook>(&root));
    ObjectTextToObject("object Hook2: TPDRWindowHook\n  IsForm = True\nend\n", *other);
    EXPECT_EQ(other->WinControl(), &window);
}

} // namespace
} // namespace pendrel
