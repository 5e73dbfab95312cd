// The main window as the user first sees it.
#include <gtest/gtest.h>

#include "application/UMain.h"

namespace pendrel {
namespace {

TEST(MainWindow, IsTitledAndMaximized)
{
    TMain main;
    EXPECT_EQ(main.windowTitle().toStdString(), "Pendrel Editor");
    EXPECT_TRUE(main.windowState() & Qt::WindowMaximized);
}

} // namespace
} // namespace pendrel
