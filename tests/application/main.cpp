// Test runner for the application: a Qt application object lives for the whole run.
#include <gtest/gtest.h>

#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtApplication.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    pendrel::TQtApplication app(argc, argv);
    // A dialog the test did not script, or a scripted one never asked, fails the running test.
    pendrel::TScriptedDialogs::SetFailureReporter([](const std::string& Failure) { ADD_FAILURE() << Failure; });
    return RUN_ALL_TESTS();
}
