// The program on a virtual screen: the panels script's screenshots, Preferences and the stored settings;
// the Clip Text script's workbook drag and snippet.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Runs a script of tests/application/ with the built program; 77 from it is a skip.
void RunScript(const std::string& Script)
{
    const std::string exe = std::string(PENDREL_BINARY_DIR) + "/bin/pendrel";
    if (!std::filesystem::exists(exe))
        GTEST_SKIP() << "the program is not built: " << exe;
    const std::string command = "PENDREL_EXE='" + exe + "' PENDREL_SCREENSHOTS='" + PENDREL_BINARY_DIR +
                                "/screenshots' bash '" + PENDREL_SOURCE_DIR + "/tests/application/" + Script + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << Script << " was stopped";
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "xvfb-run, xauth, xdotool or ImageMagick is missing";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the script's output above";
}

TEST(PanelsCheck, ExplorerClipTextAndPreferencesOnTheScreen)
{
    RunScript("panels_check.sh");
}

TEST(ClipTextX11, AShiftDragOfACellAndADoubleClickedSnippetIntoACell)
{
    RunScript("cliptext_x11.sh");
}

} // namespace
