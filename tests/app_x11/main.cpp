// Test runner for the whole program under X: a Qt application on the X server named by DISPLAY.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "X11Input.h"
#include "application/Startup.h"
#include "platform/qt/QtApplication.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<pendrel::TQtApplication> app;
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app = std::make_unique<pendrel::TQtApplication>(argc, argv);
        pendrel::InitializeApplication();
        pendrel::x11test::DisplayAvailable() = true;
    }
    return RUN_ALL_TESTS();
}
