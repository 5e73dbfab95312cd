// Test runner for the application: a Qt application object lives for the whole run.
#include <gtest/gtest.h>

#include "platform/qt/QtApplication.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    pendrel::TQtApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
