// The Qt window's mouse: double-click order, leaving, the cursor query and drops reaching the control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <string>
#include <vector>

#include "platform/EditorHost.h"
#include "platform/qt/QtEditorHost.h"

using namespace pendrel;

namespace {

// A client that records the mouse calls its window delivers.
struct TMouseClient : IEditorHostClient {
    // Holds every delivered call in order, with the X coordinate, so the tests can compare whole
    // sequences.
    std::vector<std::string> Calls;
    // CursorQuery answers true left of X 50, which asks the host for the arrow cursor.
    bool ArrowLeftOf50 = true;
    bool AcceptDrops = true;
    // Starts as the non-null value 1, never dereferenced, so that a delivered nullptr can be told
    // apart from no call at all.
    IEditorHostClient* DropSource = reinterpret_cast<IEditorHostClient*>(1);
    std::string Dropped;
    void MouseDown(TMouseButton, TShiftState Shift, int X, int Y) override
    {
        // The ssDouble flag is the only thing that separates a double-click press from a plain
        // one.
        Calls.push_back(std::string(Shift.Contains(ssDouble) ? "down double " : "down ") + std::to_string(X));
    }
    void MouseUp(TMouseButton, TShiftState, int X, int) override { Calls.push_back("up " + std::to_string(X)); }
    void MouseMove(TShiftState, int X, int) override { Calls.push_back("move " + std::to_string(X)); }
    void DblClick() override { Calls.push_back("dblclick"); }
    void MouseLeave() override { Calls.push_back("leave"); }
    bool CursorQuery(int X, int) override { return ArrowLeftOf50 && X < 50; }
    // The return value decides whether the host accepts a drag entering the window.
    bool DragOver(IEditorHostClient* Source, int X, int) override
    {
        Calls.push_back("over " + std::to_string(X));
        return AcceptDrops;
    }
    void DragDrop(IEditorHostClient* Source, int X, int, const std::string& Text) override
    {
        DropSource = Source;
        Dropped = Text;
        Calls.push_back("drop " + std::to_string(X));
    }
};

// Local and global positions are the same point. The button is always left, while Buttons lets
// moves pass NoButton.
QMouseEvent MouseEvent(QEvent::Type Type, int X, int Y, Qt::MouseButtons Buttons = Qt::LeftButton)
{
    const QPointF p(X, Y);
    return QMouseEvent(Type, p, p, Qt::LeftButton, Buttons, Qt::NoModifier);
}

// Qt's double-click event becomes a press flagged ssDouble followed by DblClick, with no release
// in between.
TEST(QtHostMouse, ADoubleClickIsAFlaggedPressThenTheNotification)
{
    TQtEditorHost host;
    TMouseClient client;
    host.SetClient(&client);
    auto dbl = MouseEvent(QEvent::MouseButtonDblClick, 12, 5);
    QApplication::sendEvent(&host, &dbl);
    EXPECT_EQ(client.Calls, (std::vector<std::string>{"down double 12", "dblclick"}));
}

TEST(QtHostMouse, LeavingTheWindowReachesTheControl)
{
    TQtEditorHost host;
    TMouseClient client;
    host.SetClient(&client);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&host, &leave);
    EXPECT_EQ(client.Calls, std::vector<std::string>{"leave"});
}

// At X 10 the client asks for the arrow, which overrides the cursor set through SetCursor. At X
// 100 the set cursor shows, and a later SetCursor takes effect on the next move. Every move still
// reaches MouseMove.
TEST(QtHostMouse, TheCursorQueryChoosesBetweenTheArrowAndTheControlCursor)
{
    TQtEditorHost host;
    host.resize(200, 100);
    TMouseClient client;
    host.SetClient(&client);
    host.SetCursor(crIBeam);
    auto over = MouseEvent(QEvent::MouseMove, 10, 10, Qt::NoButton);
    QApplication::sendEvent(&host, &over);
    EXPECT_EQ(host.cursor().shape(), Qt::ArrowCursor);
    auto text = MouseEvent(QEvent::MouseMove, 100, 10, Qt::NoButton);
    QApplication::sendEvent(&host, &text);
    EXPECT_EQ(host.cursor().shape(), Qt::IBeamCursor);
    host.SetCursor(crUrlHand);
    QApplication::sendEvent(&host, &text);
    EXPECT_EQ(host.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(client.Calls, (std::vector<std::string>{"move 10", "move 100", "move 100"}));
}

// The UTF-8 text "café €" reaches DragDrop as the cp1252 bytes 0xE9 and 0x80. Entering calls
// DragOver at X 30, and the drop calls only DragDrop, at X 40.
TEST(QtHostMouse, DropsReachTheControlAsCodePageText)
{
    TQtEditorHost host;
    host.resize(200, 100);
    TMouseClient client;
    host.SetClient(&client);
    QMimeData data;
    data.setText(QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
    QDragEnterEvent enter(QPoint(30, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(40, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &drop);
    EXPECT_EQ(client.Dropped, "caf\xE9 \x80");
    // A drag from outside the program has no source control.
    EXPECT_EQ(client.DropSource, nullptr);
    EXPECT_EQ(client.Calls, (std::vector<std::string>{"over 30", "drop 40"}));

    // With DragOver answering false, the host leaves the enter event unaccepted.
    client.AcceptDrops = false;
    QDragEnterEvent refused(QPoint(30, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// A client taking context menu requests when told to, and counting shows and hides.
struct TPopupClient : IEditorHostClient {
    // The value ContextPopup returns. False leaves the request for the parent.
    bool Take = false;
    std::vector<std::string> Calls;
    bool ContextPopup(int X, int Y) override
    {
        Calls.push_back("popup " + std::to_string(X) + "," + std::to_string(Y));
        return Take;
    }
    void ShowingChanged(bool Showing) override { Calls.push_back(Showing ? "shown" : "hidden"); }
};

// A parent recording the context menu requests that reach it.
struct TPopupParent : QWidget {
    int Requests = 0;
    void contextMenuEvent(QContextMenuEvent* Event) override
    {
        ++Requests;
        Event->accept();
    }
};

TEST(QtHostMouse, ContextMenuRequestsReachTheControlAndWhatItLeavesTheParent)
{
    TPopupParent parent;
    // The host is a child of the parent, which owns and deletes it. Requests the client declines
    // propagate up to the parent.
    auto* host = new TQtEditorHost(&parent);
    TPopupClient client;
    host->SetClient(&client);
    // Local point (7,9) and global point (107,109). The client receives the local point, as the
    // recorded "popup 7,9" shows.
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(7, 9), QPoint(107, 109));
    QApplication::sendEvent(host, &byMouse);
    EXPECT_EQ(parent.Requests, 1);
    client.Take = true;
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(3, 4), QPoint(103, 104));
    QApplication::sendEvent(host, &byKey);
    EXPECT_EQ(parent.Requests, 1);
    EXPECT_EQ(client.Calls, (std::vector<std::string>{"popup 7,9", "popup 3,4"}));
    // A control without a handler leaves every request to the parent.
    IEditorHostClient plain;
    host->SetClient(&plain);
    QApplication::sendEvent(host, &byMouse);
    EXPECT_EQ(parent.Requests, 2);
    // The client is cleared while it still exists. Both clients are destroyed before the parent,
    // which is what deletes the host.
    host->SetClient(nullptr);
}

TEST(QtHostMouse, ShowingAndHidingReachTheControl)
{
    QWidget parent;
    auto* host = new TQtEditorHost(&parent);
    TPopupClient client;
    host->SetClient(&client);
    // Showing the parent shows the host, and hiding it hides the host. Each change is reported
    // once, as is each direct hide and show of the host.
    parent.show();
    host->hide();
    host->show();
    parent.hide();
    EXPECT_EQ(client.Calls, (std::vector<std::string>{"shown", "hidden", "shown", "hidden"}));
    // Cleared before client, declared after parent, is destroyed.
    host->SetClient(nullptr);
}

} // namespace
