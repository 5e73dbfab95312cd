// Start-up: command-line names become full paths and stay files, whatever they look like.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include <QProgressBar>

#include "application/Startup.h"
#include "application/UAppLoading.h"

namespace pendrel {
namespace {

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
