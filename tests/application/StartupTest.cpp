// Start-up: command-line names become full paths and stay files, whatever they look like.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include <QProgressBar>

#include "application/Startup.h"
#include "application/UAppLoading.h"
#include "platform/Services.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pendrel {
namespace {

// ExpandArgument joins a relative name to the current folder and resolves "." and ".." in absolute
// names. The base is emptied when the current folder is "/", so the result is "/a.txt" and not
// "//a.txt". An empty argument stays empty.
TEST(StartupArguments, RelativeNamesAreTakenFromTheCurrentFolder)
{
    char buf[4096];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    const std::string cwd = buf;
    const std::string base = cwd == "/" ? "" : cwd;
    EXPECT_EQ(ExpandArgument("a.txt"), base + "/a.txt");
    EXPECT_EQ(ExpandArgument("-x"), base + "/-x");  // an option-like name is a file too
    EXPECT_EQ(ExpandArgument("/tmp/../etc/./x.c"), "/etc/x.c");
    EXPECT_EQ(ExpandArgument("/tmp/\xE9t\xE9.txt"), "/tmp/\xE9t\xE9.txt");  // bytes stay as they are
    EXPECT_EQ(ExpandArgument(""), "");
}

// Each TimerTimer call adds 10. After reaching 100, the next call gives 10, not 110 or 0, so
// eleven calls produce the sequence below.
TEST(StartupSplash, BarCountsByTenAndStartsOverAfterAHundred)
{
    TFormAppLoading splash;
    EXPECT_EQ(splash.windowTitle().toStdString(), "Pendrel Editor loading ...");
    EXPECT_EQ(splash.ProgressBar()->value(), 0);
    EXPECT_FALSE(splash.ProgressBar()->isTextVisible());
    std::string seen;
    for (int i = 0; i < 11; ++i) {
        splash.TimerTimer();
        seen += std::to_string(splash.ProgressBar()->value()) + " ";
    }
    EXPECT_EQ(seen, "10 20 30 40 50 60 70 80 90 100 10 ");
}

} // namespace
} // namespace pendrel

namespace pendrel {
namespace {

// Records whether the splash was on screen when each box or dialog was asked.
class TSplashWatch : public IDialogService {
public:
    explicit TSplashWatch(QWidget& Splash) : FSplash(Splash) {}
    int MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons, int) override { return Seen(mrOk); }
    void ShowMessage(const std::string&) override { Seen(0); }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return Seen(false); }
    bool OpenDialog(TFileDialogParams&) override { return Seen(false); }
    bool SaveDialog(TFileDialogParams&) override { return Seen(false); }
    bool FontDialog(TFontDialogParams&) override { return Seen(false); }
    bool ColorDialog(TColor&) override { return Seen(false); }
    int ShowModal(const std::string&) override { return Seen(mrCancel); }
    void ShowException(const std::string&) override { Seen(0); }
    std::vector<bool> SplashShown;

private:
    // Seen takes the reply the caller will get, so each override above is one line: it records
    // whether the splash is visible, then returns a neutral answer so start-up carries on without
    // a user.
    template <class T>
    T Seen(T Result)
    {
        SplashShown.push_back(FSplash.isVisible());
        return Result;
    }
    // Held by reference, so the splash must outlive the watch.
    QWidget& FSplash;
};

// For each kind of box, the splash must already be hidden when the call reaches the service, so
// the watch records exactly one false. The box alone closes the splash inside the scope.
TEST(StartupSplash, ClosesBeforeTheFirstBox)
{
    using TAsk = std::function<void()>;
    const std::pair<const char*, TAsk> asks[] = {
        {"MessageDlg", [] { MessageDlg("Cannot open file", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }},
        {"ShowException", [] { Dialogs().ShowException("Bad argument."); }},
        {"ShowMessage", [] { ShowMessage("note"); }},
        {"OpenDialog", [] { TFileDialogParams p; Dialogs().OpenDialog(p); }},
        {"ShowModal", [] { Dialogs().ShowModal("Anything"); }},
    };
    for (const auto& [name, ask] : asks) {
        SCOPED_TRACE(name);
        TFormAppLoading splash;
        splash.show();
        // A plain reference is kept because ownership of the watch moves into the dialog service
        // on the next line. It stays usable while that service holds the watch.
        auto watch = std::make_unique<TSplashWatch>(splash);
        TSplashWatch& w = *watch;
        auto saved = SetDialogService(std::move(watch));
        {
            TSplashScope scope(splash);
            ASSERT_TRUE(splash.isVisible());
            ask();
            EXPECT_FALSE(splash.isVisible());
        }
        EXPECT_EQ(w.SplashShown, std::vector<bool>{false});
        // After the scope, the service before it is in force again.
        EXPECT_EQ(&Dialogs(), &w);
        SetDialogService(std::move(saved));
    }
}

// End hides the splash at once, without any box and before the scope is destroyed at the end of
// the test.
TEST(StartupSplash, ClosesAtTheEndOfItsScopeWithoutABox)
{
    TFormAppLoading splash;
    splash.show();
    TSplashScope scope(splash);
    EXPECT_TRUE(splash.isVisible());
    scope.End();
    EXPECT_FALSE(splash.isVisible());
}

} // namespace
} // namespace pendrel
