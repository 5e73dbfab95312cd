// The one QApplication every benchmark that paints through widgets shares, off-screen unless told otherwise.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <memory>

namespace pendrel::bench {

inline QApplication& EnsureWidgetsApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "pendrel_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Left to the end of the process: destroyed among the exit handlers it would outlive
    // Qt's own objects and crash.
    static QApplication* app = std::make_unique<QApplication>(argc, argv).release();
    return *app;
}

} // namespace pendrel::bench
