// The Format cells dialog with real keys: the style type by its accelerator, Tab to the format list, Down and Return.
#include <gtest/gtest.h>

#include <QTimer>

#include "../spreadsheet/SSBookFixture.h"
#include "X11Input.h"
#include "application/dialogs/sxSSStyleDesigner.h"
#include "platform/qt/QtPopupWindow.h"

using namespace pendrel;
using namespace pendrel::x11test;

TEST(FormatCellsX11, KeysChooseTheSecondNumberFormat)
{
    if (!DisplayAvailable())
        GTEST_SKIP() << "no X display: run under xvfb-run";
    const std::string xdotool = FindTool("xdotool");
    if (xdotool.empty())
        GTEST_SKIP() << "xdotool is not installed";
    InstallQtPopupWindows();
    InstallStyleDesigner();
    test::BookFixture B;
    B.Set("A4", "10");
    // The undo count before the dialog opens, so the last check can demand exactly one new step
    // for the format change.
    const int steps = B.Book.History().UndoList().Count();
    bool typed = false;
    // FormatCells shows a modal dialog and returns only when it closes, so this timer fires inside
    // the dialog's own event loop and the keys reach the open dialog. The pause after each key
    // lets Qt handle it before the next one arrives.
    QTimer::singleShot(1000, [&] {
        for (const char* key : {"alt+n", "Tab", "Down", "Return"}) {
            RunTool(xdotool, {"key", key});
            Spin(250);
        }
        typed = true;
    });
    B.Sheet().FormatCells({0, 3, 0, 3});
    // Shows that the keys were sent while FormatCells was still running, not after it returned.
    EXPECT_TRUE(typed);
    EXPECT_EQ(B.Obj("A4")->CellStyle().StoredFormat(), 2);  // "0.00"
    EXPECT_EQ(B.Book.History().UndoList().Count(), steps + 1);
}
