// The program's shell: command line, program folder, busy cursor, exception box, help, URL rule and screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/AppShell.h"
#include "platform/ScriptedDialogs.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtApplication.h"

namespace pendrel {
namespace {

// Sets or clears one environment variable for a test and puts the old value back.
class TEnvScope {
public:
    // Saves the earlier value first. An empty optional then means the variable did not exist,
    // which the destructor can tell apart from a variable that was set to an empty string.
    TEnvScope(const char* Name, const char* Value) : FName(Name)
    {
        if (const char* old = std::getenv(Name))
            FOld = old;
        // A null Value unsets the variable for the scope. With the overwrite flag 1, setenv
        // replaces any existing value.
        if (Value)
            ::setenv(Name, Value, 1);
        else
            ::unsetenv(Name);
    }
    // Restoring in the destructor puts the environment back even when an ASSERT leaves the
    // enclosing block early.
    ~TEnvScope()
    {
        if (FOld)
            ::setenv(FName.c_str(), FOld->c_str(), 1);
        else
            ::unsetenv(FName.c_str());
    }

private:
    std::string FName;
    // Empty when the variable did not exist before the scope began.
    std::optional<std::string> FOld;
};

TEST(AppShell, CommandLineKeepsEveryArgumentFromTheToolkit)
{
    // Six arguments follow the program name, and the null entry ends the array. Entries that look
    // like toolkit options, a name with a blank, and an empty string must all pass through
    // untouched.
    const char* argv[] = {"/opt/pendrel/pendrel", "-style", "-x", "--platform", "a b.txt", "", nullptr};
    TCommandLine line(6, argv);
    // Only the program name goes to the toolkit, so its argc is 1 and its argv ends with a null
    // right after it.
    EXPECT_EQ(line.ToolkitArgc(), 1);
    EXPECT_STREQ(line.ToolkitArgv()[0], "/opt/pendrel/pendrel");
    EXPECT_EQ(line.ToolkitArgv()[1], nullptr);
    // Arguments leaves out the program name and keeps the order, blanks and empty strings as
    // given.
    EXPECT_EQ(line.Arguments(), (std::vector<std::string>{"-style", "-x", "--platform", "a b.txt", ""}));
    EXPECT_EQ(line.ProgramName(), "/opt/pendrel/pendrel");
}

TEST(AppShell, CommandLineWithoutProgramNameStillGivesOne)
{
    // Even with argc 0 and no argv, the toolkit still receives one program name, and that name
    // must not be empty.
    TCommandLine line(0, nullptr);
    EXPECT_EQ(line.ToolkitArgc(), 1);
    EXPECT_STRNE(line.ToolkitArgv()[0], "");
    EXPECT_TRUE(line.Arguments().empty());
}

TEST(AppShell, AppPathIsTheExecutablesFolderUnlessOverridden)
{
    {
        // With the override unset, AppPath falls back to the executable's folder and ends it with
        // a slash.
        TEnvScope env("PENDREL_APP_DIR", nullptr);
        const std::string path = AppPath();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.back(), '/');
        EXPECT_EQ(path, QCoreApplication::applicationDirPath().toStdString() + "/");
    }
    {
        // The override is used as given, with a slash added when missing. The next block shows
        // that an existing slash is not doubled.
        TEnvScope env("PENDREL_APP_DIR", "/tmp/app");
        EXPECT_EQ(AppPath(), "/tmp/app/");
    }
    {
        TEnvScope env("PENDREL_APP_DIR", "/tmp/app/");
        EXPECT_EQ(AppPath(), "/tmp/app/");
    }
    {
        // An empty override counts as absent, so AppPath falls back to the executable's folder.
        TEnvScope env("PENDREL_APP_DIR", "");
        EXPECT_EQ(AppPath(), QCoreApplication::applicationDirPath().toStdString() + "/");
    }
}

TEST(AppShell, BusyCursorIsRestoredAlsoWhenNested)
{
    // The override-cursor stack must start empty, because later checks compare it against null.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        TBusyCursor busy;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // The inner guard adds and removes only its own entry, so the outer wait cursor stays
            // in place.
            TBusyCursor inner;
        }
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    // Once both guards have ended the stack is empty again, so each guard took away exactly what
    // it added.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        // The error handler clears the cursor stack inside the guard's lifetime.
        TBusyCursor busy;
        // Empties the stack by hand while the guard is alive. The test then checks that the stack
        // is still empty after the guard ends.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A period is added only when the last byte compares greater than '.'. For example, '/' (47) is
// above '.' (46), so "path/" gains one, while '!' (33) and the blank (32) are below it. An empty
// message stays empty.
TEST(ExceptionBox, AppendsAPeriodAfterCharactersThatSortAfterIt)
{
    const std::pair<std::string, std::string> cases[] = {
        {"File not found", "File not found."},
        {"Done.", "Done."},
        {"Really!", "Really!"},      // '!' sorts before '.'
        {"(x)", "(x)"},              // so does ')'
        {"a, b,", "a, b,"},          // and ','
        {"trailing ", "trailing "},  // and a blank
        {"path/", "path/."},         // '/' sorts after
        {"42", "42."},
        {"caf\xE9", "caf\xE9."},  // bytes above 127 are not negative
        {"", ""},
    };
    // Sending the input to the failure message shows which row failed.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ExceptionBoxText(in), out) << in;
}

TEST(ExceptionBox, IsTheErrorBoxCaptionedWithTheTitle)
{
    // The title is global, so it is saved here and restored at the end to keep other tests
    // unaffected.
    const std::string savedTitle = ApplicationTitle();
    SetApplicationTitle("Pendrel Editor");
    {
        // The scripted dialogs record every call and give back answers queued in advance.
        auto dialogs = TScriptedDialogs::Install();
        // Each dialog the test expects needs an answer queued before the call that shows it.
        dialogs->AnswerShowException();
        // The message ends in a letter, so the box adds a period. The caption is the title set
        // above.
        ShowExceptionBox(EFOpenError("Cannot open file \"/tmp/x\". Is a folder"));
        ASSERT_EQ(dialogs->Calls().size(), 1u);
        const TDialogCall& call = dialogs->LastCall();
        EXPECT_EQ(call.Kind, TDialogKind::dkMessageDlg);
        EXPECT_EQ(call.Caption, "Pendrel Editor");
        EXPECT_EQ(call.Text, "Cannot open file \"/tmp/x\". Is a folder.");
        EXPECT_EQ(call.DlgType, TMsgDlgType::mtError);
        EXPECT_EQ(call.Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});

        dialogs->AnswerShowException();
        // A standard exception that is not one of the program's own types is shown the same way:
        // its what() text plus a period.
        ShowExceptionBox(std::runtime_error("plain"));
        EXPECT_EQ(dialogs->LastCall().Text, "plain.");
    }
    SetApplicationTitle(savedTitle);
}

TEST(AppShell, HelpRunsTheInstalledHandler)
{
    // No handler is installed at the start, so InvokeHelp returns false and calls nothing.
    EXPECT_FALSE(HasHelpHandler());
    EXPECT_FALSE(InvokeHelp(5));
    std::vector<int> asked;
    SetHelpHandler([&](int Ctx) { asked.push_back(Ctx); });
    EXPECT_TRUE(HasHelpHandler());
    EXPECT_TRUE(InvokeHelp(7));
    // Installing an empty function removes the handler. Only the single call made while it was
    // installed is recorded.
    SetHelpHandler({});
    EXPECT_FALSE(HasHelpHandler());
    EXPECT_EQ(asked, std::vector<int>{7});
}

TEST(UrlRule, PassesWebAndMailTargetsOnly)
{
    const std::pair<std::string, std::string> cases[] = {
        {"http://a.org/x", "http://a.org/x"},
        {"HTTPS://a.org", "HTTPS://a.org"},
        {"ftp://f.org/pub", "ftp://f.org/pub"},
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"www.a.org", "http://www.a.org"},
        {"WWW.A.ORG/p", "http://WWW.A.ORG/p"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"/usr/bin/xterm", ""},
        {"page2.html", ""},
        {"http://a.org/\nrm", ""},
        {"http://a.org/\x7F", ""},
        {"http:/a.org", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SafeUrlTarget(in), out) << in;
}

TEST(UrlRule, RefusedTargetsAreShownNeverOpened)
{
    // The headless shell records opened URLs instead of opening them. The raw pointer is kept so
    // the list can still be read after ownership moves into the service.
    auto shell = std::make_unique<THeadlessShell>();
    THeadlessShell* headless = shell.get();
    // SetShellService returns the service it replaced, which is put back at the end.
    auto previous = SetShellService(std::move(shell));
    {
        auto dialogs = TScriptedDialogs::Install();
        // A refused target is shown in an information box, so that box needs a queued answer.
        dialogs->AnswerMessageDlg(mrOk);
        EXPECT_FALSE(OpenSafeUrl("file:///bin/sh"));
        EXPECT_EQ(dialogs->LastCall().Text, "file:///bin/sh");
        EXPECT_EQ(dialogs->LastCall().DlgType, TMsgDlgType::mtInformation);
        EXPECT_TRUE(OpenSafeUrl("www.a.org"));
    }
    EXPECT_EQ(headless->OpenedUrls, std::vector<std::string>{"http://www.a.org"});
    SetShellService(std::move(previous));
}

TEST(ShellScreen, HeadlessScreenIsFixed)
{
    THeadlessShell shell;
    // The headless shell reports a fixed 1024 by 768 screen, and its work area covers the whole
    // screen.
    EXPECT_EQ(shell.ScreenSize(), (TSize{1024, 768}));
    EXPECT_EQ(shell.WorkArea(), (TRect{0, 0, 1024, 768}));
}

TEST(ShellScreen, QtScreenHoldsItsWorkArea)
{
    // Installing the Qt services replaces both the shell and dialog services. Both are cleared
    // right after reading so later tests do not use them.
    InstallQtServices();
    const TSize size = Shell().ScreenSize();
    const TRect area = Shell().WorkArea();
    SetShellService(nullptr);
    SetDialogService(nullptr);
    // The values were read before the services were cleared. The work area must be non-empty and
    // fit inside the screen.
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);
    EXPECT_FALSE(area.IsEmpty());
    EXPECT_LE(area.Width(), size.cx);
    EXPECT_LE(area.Height(), size.cy);
}

} // namespace
} // namespace pendrel
