// The workbook end to end on a virtual screen: a typed sum formatted through Format cells, saved and read by LibreOffice.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(XlsE2e, ATypedSumFormattedAndSavedReadsTenPointZeroZero)
{
    const std::string exe = std::string(PENDREL_BINARY_DIR) + "/bin/pendrel";
    if (!std::filesystem::exists(exe))
        GTEST_SKIP() << "the program is not built: " << exe;
    const std::string command = "PENDREL_EXE='" + exe + "' PENDREL_SCREENSHOTS='" + PENDREL_BINARY_DIR +
                                "/screenshots' bash '" + PENDREL_SOURCE_DIR + "/tests/application/xls_e2e.sh'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "the end-to-end script was stopped";
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "xvfb-run, xauth, xdotool, ImageMagick or LibreOffice is missing";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the script's output above";
}

} // namespace
