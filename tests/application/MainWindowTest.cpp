// The main window as the user first sees it, and start-up of the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>

#include "application/Startup.h"
#include "application/UMain.h"
#include "platform/Guard.h"
#include "platform/ScriptedDialogs.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtGuard.h"

namespace pendrel {
namespace {

// The maximized state is already set at construction, before any show().
TEST(MainWindow, IsTitledAndMaximized)
{
    TMain main;
    EXPECT_EQ(main.windowTitle().toStdString(), "Pendrel Editor");
    EXPECT_TRUE(main.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(main.objectName(), "Main");
}

TEST(MainWindow, ShownMaximizedKeepsItsDesignSizeForRestore)
{
    TMain main;
    main.show();
    EXPECT_TRUE(main.isMaximized());
    // While maximized, normalGeometry keeps the 792 x 614 design size that restoring returns to.
    EXPECT_EQ(main.normalGeometry().size(), QSize(792, 614));
}

TEST(MainWindow, ExceptionHandlerShowsTheMessageInAnErrorBox)
{
    auto dialogs = TScriptedDialogs::Install();
    dialogs->AnswerMessageDlg(mrOk);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        TMain main;
        // Guard runs the lambda and passes the exception's message to the error box.
        Guard([] { throw EConvertError("'abc' is not a valid integer value"); });
        Guard([] { Abort(); });  // the silent abort shows nothing
    }
    // The handler must also clear the wait cursor set above.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Exactly one call, because the Abort guarded above shows nothing.
    ASSERT_EQ(dialogs->Calls().size(), 1u);
    const TDialogCall& call = dialogs->LastCall();
    EXPECT_EQ(call.Text, "'abc' is not a valid integer value");
    EXPECT_EQ(call.Caption, "Error");
    EXPECT_EQ(call.DlgType, TMsgDlgType::mtError);
    EXPECT_TRUE(call.Buttons.Contains(TMsgDlgBtn::mbOK));
}

TEST(MainWindow, ThrowingTimerInTheRunningProgramShowsOneErrorBox)
{
    auto dialogs = TScriptedDialogs::Install();
    dialogs->AnswerMessageDlg(mrOk);
    TMain main;
    main.show();
    bool fired = false;
    GuardedSingleShot(0, &main, [&] {
        fired = true;
        throw Exception("Not enough timers available");
    });
    QElapsedTimer clock;
    clock.start();
    // Waits for the zero-delay timer for up to 2000 ms in 10 ms slices. The extra processEvents
    // below lets the error box follow after the timer has fired.
    while (!fired && clock.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    ASSERT_EQ(dialogs->Calls().size(), 1u);
    EXPECT_EQ(dialogs->LastCall().Text, "Not enough timers available");
}

TEST(Startup, SetsTheTitleAndInstallsTheServices)
{
    // Saves the title and locale so the global state can be put back at the end.
    const std::string savedTitle = ApplicationTitle();
    const TLocaleSettings savedLocale = Locale();
    IDialogService* before = &Dialogs();
    InitializeApplication();
    EXPECT_EQ(ApplicationTitle(), "Pendrel Editor");
    EXPECT_EQ(QApplication::applicationName(), "Pendrel Editor");
    EXPECT_NE(&Dialogs(), before);  // the Qt dialogs replaced the silent default
    // Back to what the other tests expect: headless services, en-US.
    SetDialogService(nullptr);
    SetShellService(nullptr);
    SetLocale(savedLocale);
    SetApplicationTitle(savedTitle);
}

} // namespace
} // namespace pendrel
