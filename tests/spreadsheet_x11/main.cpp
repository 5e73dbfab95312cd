// Test runner for the workbook on the real X clipboard: a QApplication on the X server named by DISPLAY, when there is one.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "X11Input.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app = std::make_unique<QApplication>(argc, argv);
        pendrel::x11test::DisplayAvailable() = true;
    }
    return RUN_ALL_TESTS();
}
