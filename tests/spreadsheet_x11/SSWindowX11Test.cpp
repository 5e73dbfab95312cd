// Real input to a workbook window under X: a typed formula committed with Return, an edit given up with
// Escape, a drag below the window that scrolls until the button is released, and the context menu.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "SSBookFixture.h"
#include "X11Input.h"
#include "platform/qt/QtEditorHost.h"

namespace pendrel {
namespace {

using namespace test;
using namespace x11test;

class SSWindowX11 : public ::testing::Test {
protected:
    // A scope member that keeps PinnedLocale in force for the fixture's lifetime. Members are
    // destroyed in reverse order, so it and Fonts outlive the window and the host.
    TLocaleScope Scope{PinnedLocale()};
    FontServiceScope Fonts;
    std::string Xdotool, Wid;
    // Host is a child of Window and is deleted by Qt with it, so it is held only as a raw pointer.
    std::unique_ptr<QWidget> Window;
    TQtEditorHost* Host = nullptr;
    // The book is built on *Host, so TearDown resets it before the window and host go away.
    std::unique_ptr<TsxSpreadSheetBook> Book;

    // The setup order matters: the host and book are created before show(), winId is read only
    // after the window is mapped, and X focus is settled before Qt focus goes to the host.
    void SetUp() override
    {
        if (!DisplayAvailable())
            GTEST_SKIP() << "no X display (run under xvfb-run -a)";
        Xdotool = FindTool("xdotool");
        if (Xdotool.empty())
            GTEST_SKIP() << "xdotool is not installed";
        Window = std::make_unique<QWidget>();
        Window->setWindowTitle("pendrel workbook x11 test");
        Window->resize(640, 360);
        // Away from the screen's edges, so that the pointer can leave the window below.
        Window->move(60, 100);
        // The host fills the window from (0,0), so host coordinates equal window coordinates. This
        // is why points from In() can be passed to xdotool --window unchanged.
        Host = new TQtEditorHost(Window.get());
        Host->setGeometry(0, 0, 640, 360);
        Book = std::make_unique<TsxSpreadSheetBook>(*Host);
        Book->Loaded();
        Window->show();
        Window->activateWindow();
        Spin(300);
        Wid = std::to_string(Window->winId());
        // --sync waits until X reports the focus change. Only then does setFocus route keys to the
        // editor host.
        RunTool(Xdotool, {"windowfocus", "--sync", Wid});
        Host->setFocus();
        Spin(200);
    }
    void TearDown() override
    {
        // The book goes first because it refers to the host owned by the window.
        Book.reset();
        Window.reset();
    }
    TsxSSBookSheet& Sheet() { return Book->Pages(0); }
    // A point inside a laid-out cell, in window coordinates.
    TPoint In(int Col, int Row)
    {
        // The view's cell table is indexed one past the sheet's column and row.
        const TsxSSViewCell& C = Sheet().View().Data().Cell(Col + 1, Row + 1);
        // Five pixels inside the top-left corner, so the pointer lands in the cell and not on a
        // grid line.
        return {C.CellRect.Left + 5, C.CellRect.Top + 5};
    }
    // Always spins after the tool, even when it fails, so that Qt has handled the synthesized
    // events before the caller checks anything.
    bool Xdo(const std::vector<std::string>& Args, int SpinMs = 150)
    {
        const bool ok = RunTool(Xdotool, Args).Ok;
        Spin(SpinMs);
        return ok;
    }
    // The stored edit text, which is the formula itself for formula cells.
    std::string Text(int Col, int Row) { return Sheet().Storage().GetCellEditText(Col, Row); }
    // The computed value as shown, for example "6" for =SUM(A1:A3) over 1, 2 and 3.
    std::string Value(int Col, int Row) { return Sheet().GetCellObject(Col, Row)->GetValueText(); }
};

TEST_F(SSWindowX11, TypedFormulaIsCommittedByReturn)
{
    // A1:A3 hold 1, 2 and 3, so the sum typed into A4 must give 6.
    for (int r = 0; r < 3; ++r)
        Sheet().GetCellObject(0, r)->SetCellText(std::to_string(r + 1));
    const TPoint A4 = In(0, 3);
    ASSERT_TRUE(Xdo({"mousemove", "--window", Wid, std::to_string(A4.X), std::to_string(A4.Y)}));
    ASSERT_TRUE(Xdo({"click", "1"}));
    EXPECT_EQ(Sheet().SelectionRect(), (TRect{0, 3, 0, 3}));
    // Each key is sent 60 ms apart. The longer spin lets the last keystrokes reach the editor.
    ASSERT_TRUE(Xdo({"type", "--delay", "60", "=SUM(A1:A3)"}, 300));
    // Typing capitals presses and releases Shift: the edit goes on and the selection stays.
    EXPECT_EQ(Sheet().State(), ssEditing);
    EXPECT_EQ(Sheet().SelectionRect(), (TRect{0, 3, 0, 3}));
    ASSERT_TRUE(Xdo({"key", "Return"}, 300));
    EXPECT_EQ(Text(0, 3), "=SUM(A1:A3)");
    EXPECT_EQ(Value(0, 3), "6");
    // Return commits the edit and moves the selection one row down, from A4 to A5 (row 4).
    EXPECT_EQ(Sheet().SelectionRect(), (TRect{0, 4, 0, 4}));
    // F2, a typed character and Escape leave the cell as it was.
    ASSERT_TRUE(Xdo({"key", "Up"}));
    EXPECT_EQ(Sheet().ActiveRow(), 3);
    // The undo count is taken before the cancelled edit, so the test can show that Escape adds no
    // undo step.
    const int Steps = Book->History().UndoList().Count();
    ASSERT_TRUE(Xdo({"key", "F2"}, 300));
    ASSERT_EQ(Sheet().State(), ssEditing);
    ASSERT_TRUE(Xdo({"type", "0"}));
    ASSERT_TRUE(Xdo({"key", "Escape"}, 300));
    EXPECT_NE(Sheet().State(), ssEditing);
    EXPECT_EQ(Text(0, 3), "=SUM(A1:A3)");
    EXPECT_EQ(Value(0, 3), "6");
    EXPECT_EQ(Book->History().UndoList().Count(), Steps);
}

TEST_F(SSWindowX11, DragBelowTheWindowScrollsUntilRelease)
{
    const TPoint B2 = In(1, 1);
    ASSERT_TRUE(Xdo({"mousemove", "--window", Wid, std::to_string(B2.X), std::to_string(B2.Y)}));
    ASSERT_TRUE(Xdo({"mousedown", "1"}));
    // The target is 30 pixels below the sheet's height, outside the host. The pointer is held
    // there for 600 ms while the button stays down, so scrolling has time to run.
    ASSERT_TRUE(Xdo({"mousemove", "--window", Wid, std::to_string(B2.X), std::to_string(Sheet().Height() + 30)}, 600));
    const int Scrolled = Sheet().View().TopRow();
    EXPECT_GT(Scrolled, 0);
    EXPECT_TRUE(Book->AutoScrolling());
    ASSERT_TRUE(Xdo({"mouseup", "1"}, 300));
    EXPECT_FALSE(Book->AutoScrolling());
    // The top row is read after release and again 300 ms later. If the two match, scrolling
    // stopped when the button went up.
    const int Stopped = Sheet().View().TopRow();
    Spin(300);
    EXPECT_EQ(Sheet().View().TopRow(), Stopped);
    // The selection keeps its anchor in column B and reaches past row 2 toward the rows scrolled
    // into view.
    EXPECT_EQ(Sheet().SelectionRect().Left, 1);
    EXPECT_GT(Sheet().SelectionRect().Bottom, 1);
}

TEST_F(SSWindowX11, RightClickAndMenuKeyShowTheAttachedMenu)
{
    std::vector<TPoint> Shown;
    int SheetPopups = 0;
    // PopupMenu records each point where the menu is asked for. OnSheetPopupMenu counts calls that
    // must not occur for a click on a cell.
    Book->PopupMenu = [&](TPoint P) { Shown.push_back(P); };
    Book->OnSheetPopupMenu = [&](TsxSSBookSheet&, int, int) { ++SheetPopups; };
    const TPoint B2 = In(1, 1);
    ASSERT_TRUE(Xdo({"mousemove", "--window", Wid, std::to_string(B2.X), std::to_string(B2.Y)}));
    ASSERT_TRUE(Xdo({"click", "3"}, 300));
    ASSERT_EQ(Shown.size(), 1u);
    // The expected point is the click position mapped from host coordinates to screen coordinates.
    const QPoint At = Host->mapToGlobal(QPoint(B2.X, B2.Y));
    EXPECT_EQ(Shown[0], (TPoint{At.x(), At.y()}));
    EXPECT_EQ(SheetPopups, 0);
    // The right click also selects the cell under the pointer.
    EXPECT_EQ(Sheet().SelectionRect(), (TRect{1, 1, 1, 1}));
    // The Menu key must raise the menu a second time; its position is not checked.
    ASSERT_TRUE(Xdo({"key", "Menu"}, 300));
    EXPECT_EQ(Shown.size(), 2u);
}

} // namespace
} // namespace pendrel
