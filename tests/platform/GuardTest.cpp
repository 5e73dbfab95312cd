// The error guard: what reaches the application's handler from guarded calls, slots, timers and events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Guard.h"
#include "platform/ScriptedDialogs.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtGuard.h"

namespace pendrel {
namespace {

// A subclass of EAbort checks that aborts are recognised by type, including derived ones.
class EDerivedAbort : public EAbort {
public:
    EDerivedAbort() : EAbort("quietly") {}
};

// Installs a handler that records what reaches it.
class GuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler only records what() of each exception, so a test can compare the exact list.
        // TearDown installs an empty handler to go back to the default for the next test.
        SetApplicationExceptionHandler([this](const std::exception& E) { Handled.push_back(E.what()); });
    }
    void TearDown() override { SetApplicationExceptionHandler({}); }

    // Runs the event loop until Done() or a second has passed.
    static void RunEventsUntil(const std::function<bool()>& Done)
    {
        QElapsedTimer clock;
        clock.start();
        // Each pass processes events for up to 10 ms. The one-second bound makes a slot that never
        // runs fail the test instead of hanging it.
        while (!Done() && clock.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::vector<std::string> Handled;
};

TEST_F(GuardTest, RoutesEverythingButTheAbortToTheHandler)
{
    struct Case {
        const char* Name;
        std::function<void()> Throw;
        std::vector<std::string> Expect;
    };
    // A thrown non-exception object such as 42 still reaches the handler, as the text Unknown
    // error. Aborts of every form, and a call that throws nothing, reach nothing.
    const Case cases[] = {
        {"our exception", [] { throw Exception("Disk full"); }, {"Disk full"}},
        {"derived exception", [] { throw EConvertError("'x' is not a valid integer value"); },
         {"'x' is not a valid integer value"}},
        {"standard exception", [] { throw std::runtime_error("bad"); }, {"bad"}},
        {"foreign object", [] { throw 42; }, {"Unknown error"}},
        {"abort", [] { throw EAbort(); }, {}},
        {"derived abort", [] { throw EDerivedAbort(); }, {}},
        {"Abort()", [] { Abort(); }, {}},
        {"no exception", [] {}, {}},
    };
    for (const Case& c : cases) {
        Handled.clear();
        Guard(c.Throw);
        EXPECT_EQ(Handled, c.Expect) << c.Name;
    }
}

TEST_F(GuardTest, FailingHandlerDoesNotEscape)
{
    // The handler itself throws here; Guard must swallow that second exception too.
    SetApplicationExceptionHandler([](const std::exception&) { throw std::runtime_error("handler failed"); });
    EXPECT_NO_THROW(Guard([] { throw Exception("first"); }));
}

TEST_F(GuardTest, DefaultHandlerShowsAnErrorBox)
{
    // With no handler installed, the default shows an error message dialog. The scripted dialogs
    // answer it with OK and record the text, caption and type.
    SetApplicationExceptionHandler({});
    auto dialogs = TScriptedDialogs::Install();
    dialogs->AnswerMessageDlg(mrOk);
    Guard([] { throw Exception("Cannot open file"); });
    ASSERT_EQ(dialogs->Calls().size(), 1u);
    EXPECT_EQ(dialogs->LastCall().Text, "Cannot open file");
    EXPECT_EQ(dialogs->LastCall().Caption, "Error");
    EXPECT_EQ(dialogs->LastCall().DlgType, TMsgDlgType::mtError);
}

TEST_F(GuardTest, ThrowingTimerSlotReachesTheHandlerOnce)
{
    QTimer timer;
    timer.setSingleShot(true);
    int fired = 0;
    // One run and one recorded message mean the guard caught the throw and the application's
    // backstop did not see it again.
    GuardedTimeout(&timer, &timer, [&] {
        ++fired;
        throw Exception("timer failed");
    });
    timer.start(0);
    RunEventsUntil([&] { return fired > 0; });
    // Let any second delivery (through the application's backstop) show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(Handled, std::vector<std::string>{"timer failed"});
}

TEST_F(GuardTest, AbortInATimerSlotNeverReachesTheHandler)
{
    int fired = 0;
    QObject context;
    GuardedSingleShot(0, &context, [&] {
        ++fired;
        Abort();
    });
    RunEventsUntil([&] { return fired > 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(Handled.empty());
}

TEST_F(GuardTest, RepeatingTimerKeepsRunningAfterAFailure)
{
    QTimer timer;
    int fired = 0;
    // With a 1 ms interval, each of the three ticks throws and is handled, and the timer keeps
    // firing until the slot stops it on the third.
    GuardedTimeout(&timer, &timer, [&] {
        if (++fired == 3)
            timer.stop();
        throw Exception("tick " + std::to_string(fired));
    });
    timer.start(1);
    RunEventsUntil([&] { return fired >= 3; });
    EXPECT_EQ(Handled, (std::vector<std::string>{"tick 1", "tick 2", "tick 3"}));
}

TEST_F(GuardTest, GuardedConnectPassesTheSignalArguments)
{
    QObject source;
    QString seen;
    int withoutArguments = 0;
    // Both slots hang on the same signal: the first takes its QString argument, while the second
    // takes none and throws. The second's throw is handled without keeping the first from
    // receiving the name.
    GuardedConnect(&source, &QObject::objectNameChanged, &source, [&](const QString& Name) { seen = Name; });
    GuardedConnect(&source, &QObject::objectNameChanged, &source, [&] {
        ++withoutArguments;
        throw Exception("renamed");
    });
    source.setObjectName("Editor1");
    EXPECT_EQ(seen, "Editor1");
    EXPECT_EQ(withoutArguments, 1);
    EXPECT_EQ(Handled, std::vector<std::string>{"renamed"});
}

TEST_F(GuardTest, ConnectionEndsWithItsContext)
{
    QObject source;
    int fired = 0;
    {
        QObject context;
        // The context object is destroyed at the end of the block, which removes the connection
        // before the name changes.
        GuardedConnect(&source, &QObject::objectNameChanged, &context, [&] { ++fired; });
    }
    source.setObjectName("x");
    EXPECT_EQ(fired, 0);
}

// An object whose event handler throws: the application object's notify is the backstop.
class TThrowingObject : public QObject {
public:
    bool event(QEvent* E) override
    {
        // Only User events throw; every other event goes to QObject as usual.
        if (E->type() == QEvent::User)
            throw Exception("event failed");
        return QObject::event(E);
    }
};

TEST_F(GuardTest, NotifyIsTheBackstopForEventHandlers)
{
    TThrowingObject target;
    QEvent sent(QEvent::User);
    // sendEvent delivers synchronously, and postEvent queues an event that processEvents then
    // delivers. Both paths must report the failure once.
    QCoreApplication::sendEvent(&target, &sent);
    EXPECT_EQ(Handled, std::vector<std::string>{"event failed"});

    Handled.clear();
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(Handled, std::vector<std::string>{"event failed"});
}

} // namespace
} // namespace pendrel
