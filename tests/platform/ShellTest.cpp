// The desktop shell: the headless one tests use and the Qt one the program installs.
#include <gtest/gtest.h>

#include "platform/Services.h"
#include "platform/qt/QtApplication.h"

namespace pendrel {
namespace {

TEST(ShellHeadless, IsA96DpiHighColourScreenWithoutKeys)
{
    THeadlessShell shell;
    EXPECT_EQ(shell.ScreenPixelsPerInchX(), 96);
    EXPECT_EQ(shell.ScreenPixelsPerInchY(), 96);
    EXPECT_GE(shell.ScreenBitsPerPixel(), 16);
    EXPECT_TRUE(shell.KeyboardModifiers().Empty());
    EXPECT_TRUE(shell.OpenUrl("http://www.a.b"));
    EXPECT_EQ(shell.OpenedUrls, std::vector<std::string>{"http://www.a.b"});
}

// Installs the Qt services for one test and puts the defaults back.
class ShellQt : public ::testing::Test {
protected:
    void SetUp() override { InstallQtServices(); }
    void TearDown() override
    {
        SetShellService(nullptr);
        SetDialogService(nullptr);
    }
};

TEST_F(ShellQt, ReportsTheScreenAndNoKeysDown)
{
    EXPECT_EQ(dynamic_cast<THeadlessShell*>(&Shell()), nullptr);
    EXPECT_GT(Shell().ScreenPixelsPerInchX(), 0);
    EXPECT_GT(Shell().ScreenPixelsPerInchY(), 0);
    EXPECT_GE(Shell().ScreenBitsPerPixel(), 16);
    EXPECT_TRUE(Shell().KeyboardModifiers().Empty());
}

TEST_F(ShellQt, RefusesAMalformedUrl)
{
    // Never handed to the desktop: strict parsing rejects it first.
    EXPECT_FALSE(Shell().OpenUrl("http://exa mple.com/"));
    EXPECT_FALSE(Shell().OpenUrl("http://[::1/"));
}

} // namespace
} // namespace pendrel
