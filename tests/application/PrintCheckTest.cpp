// The program on a virtual screen: a letter and a workbook printed through the print dialog to their PDFs, the workbook's preview, and the About box.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(PrintCheck, LetterAndWorkbookPrintToPdfPreviewAndAboutOpens)
{
    const std::string exe = std::string(PENDREL_BINARY_DIR) + "/bin/pendrel";
    if (!std::filesystem::exists(exe))
        GTEST_SKIP() << "the program is not built: " << exe;
    const std::string command = "PENDREL_EXE='" + exe + "' PENDREL_SCREENSHOTS='" + PENDREL_BINARY_DIR +
                                "/screenshots' bash '" + PENDREL_SOURCE_DIR + "/tests/application/print_check.sh'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "the print check script was stopped";
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "xvfb-run, xauth, xdotool, ImageMagick or poppler-utils is missing";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the script's output above";
}

} // namespace
