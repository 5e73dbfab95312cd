// Real input to an editor window under X: two-stroke keys against a window shortcut, typed text, bookmarks,
// mouse selection with auto-scroll and the system clipboard.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "X11Input.h"
#include "editor/view/EasyEditor.h"
#include "editor/view/EasyKeyList.h"
#include "platform/Clipboard.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtEditorHost.h"

using namespace pendrel;
using namespace pendrel::x11test;

namespace {

// A 1x1 PNG image.
const unsigned char TinyPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
    0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// An editor in a window with a Ctrl+B action, focused, with the system clipboard installed.
class X11Input : public ::testing::Test {
protected:
    // SetUp skips the test rather than failing when there is no X display or no xdotool, so the
    // suite can run headless. It then swaps in the Qt clipboard service and keeps the service it
    // replaced in FSavedClipboard for TearDown.
    void SetUp() override
    {
        if (!DisplayAvailable())
            GTEST_SKIP() << "no X display: run under xvfb-run";
        Xdotool = FindTool("xdotool");
        if (Xdotool.empty())
            GTEST_SKIP() << "xdotool is not installed";
        FSavedClipboard = SetClipboardService(CreateQtClipboard());
        Window = std::make_unique<QWidget>();
        Window->setWindowTitle("pendrel x11 input test");
        Window->resize(640, 320);
        // Away from the screen's top, so that the pointer can go above the window.
        Window->move(60, 200);
        // Host and Action get Window as their Qt parent, so destroying Window deletes them and the
        // raw pointers are never deleted here. Edit is not a Qt child and is owned by its
        // unique_ptr.
        Host = new TQtEditorHost(Window.get());
        Host->setGeometry(0, 0, 640, 320);
        Host->setFocusPolicy(Qt::StrongFocus);
        Action = new QAction("bold", Window.get());
        Action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
        Window->addAction(Action);
        // ActionCount counts firings of the window's Ctrl+B shortcut, which lets a test tell
        // whether a keystroke reached the window action or the editor.
        QObject::connect(Action, &QAction::triggered, [this] { ++ActionCount; });
        Edit = std::make_unique<TEasyEdit>();
        Edit->SetHost(Host);
        Window->show();
        Window->activateWindow();
        Host->setFocus();
        // Spinning the event loop lets the window be mapped before its id is read and handed to
        // xdotool.
        Spin(300);
        Wid = std::to_string(Window->winId());
        // windowfocus --sync waits until X has focused the window, so later synthetic keys land
        // there. The pointer is then put at the window's centre, 320 by 160 of 640 by 320.
        RunTool(Xdotool, {"windowfocus", "--sync", Wid});
        RunTool(Xdotool, {"mousemove", "--window", Wid, "320", "160"});
        // Focus is set on the host again, because X focus went to the top-level window.
        Host->setFocus();
        Spin(200);
    }
    void TearDown() override
    {
        // The editor is detached before Window is destroyed, since Window's destruction also
        // deletes Host. The order is detach, destroy Edit, then destroy Window.
        if (Edit)
            Edit->SetHost(nullptr);
        Edit.reset();
        Window.reset();
        if (FSavedClipboard || DisplayAvailable())
            SetClipboardService(std::move(FSavedClipboard));
    }
    // SetText replaces all content with one line per element and puts the caret at (0, 0), so each
    // test starts from a known caret.
    void SetText(const std::vector<std::string>& Lines)
    {
        TStringList list;
        for (const std::string& s : Lines)
            list.Add(s);
        Edit->SetLines(list);
        Edit->SetCaretPos({0, 0});
    }
    std::vector<std::string> Text() const
    {
        std::vector<std::string> r;
        for (int i = 0; i < Edit->GetLineCount(); ++i)
            r.push_back(Edit->Lines().Get(i));
        return r;
    }
    // Xdo runs xdotool and then spins 150 ms so the synthetic events are delivered and handled
    // before the test asserts. The result only reports whether the tool ran.
    bool Xdo(const std::vector<std::string>& Args)
    {
        const bool ok = RunTool(Xdotool, Args).Ok;
        Spin(150);
        return ok;
    }

    std::string Xdotool;
    std::string Wid;
    std::unique_ptr<QWidget> Window;
    TQtEditorHost* Host = nullptr;
    QAction* Action = nullptr;
    int ActionCount = 0;
    std::unique_ptr<TEasyEdit> Edit;

private:
    std::unique_ptr<IClipboardService> FSavedClipboard;
};

// ---- keys ------------------------------------------------------------------------------------------
using X11Keys = X11Input;

TEST_F(X11Keys, TwoStrokeKeyIsNotTakenByTheWindowShortcut)
{
    SetText({"abcdef", "ghijkl"});
    Edit->SetCaretPos({2, 0});
    // Ctrl+B is also bound in the editor's key list as the second stroke after Ctrl+K. The checks
    // below expect that stroke to go to the editor: the mark anchor is set at the caret (2, 0),
    // the key state is back to 0, and the window action does not fire.
    ASSERT_NE(Edit->KeyList().FindKey('B', TShiftState{ssCtrl}, ksCtrlK), nullptr);
    ASSERT_TRUE(Xdo({"key", "--delay", "80", "ctrl+k", "ctrl+b"}));
    EXPECT_EQ(ActionCount, 0);
    EXPECT_EQ(Edit->MarkAnchor(), (TPoint{2, 0}));
    EXPECT_EQ(Edit->KeyState(), 0);
    EXPECT_EQ(Text(), (std::vector<std::string>{"abcdef", "ghijkl"}));
    // Alone, Ctrl+B is the window's.
    ASSERT_TRUE(Xdo({"key", "ctrl+b"}));
    EXPECT_EQ(ActionCount, 1);
    EXPECT_EQ(Text(), (std::vector<std::string>{"abcdef", "ghijkl"}));
}

TEST_F(X11Keys, TypedTextGoesThroughTheCodePage)
{
    SetText({""});
    // xdotool types three characters as multi-byte input. The line is expected to hold exactly
    // three bytes, so typed text is converted into the editor's code page rather than stored as
    // sent.
    ASSERT_TRUE(Xdo({"type", "--delay", "80", "a\xC3\xA9\xE2\x82\xAC"}));
    Spin(200);
    EXPECT_EQ(Edit->Lines().Get(0), std::string("a\xE9\x80"));
}

TEST_F(X11Keys, CtrlShift3TogglesBookmark3)
{
    SetText({"one", "two", "three"});
    Edit->SetCaretPos({1, 1});
    ASSERT_TRUE(Xdo({"key", "ctrl+shift+3"}));
    const int index = Edit->EditSource().Bookmarks.IndexOfMark(3);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Edit->EditSource().Bookmarks.Items(index).Y, 1);
    EXPECT_EQ(Text(), (std::vector<std::string>{"one", "two", "three"}));
    ASSERT_TRUE(Xdo({"key", "ctrl+shift+3"}));
    EXPECT_LT(Edit->EditSource().Bookmarks.IndexOfMark(3), 0);
}

// ---- mouse -----------------------------------------------------------------------------------------
using X11Mouse = X11Input;

TEST_F(X11Mouse, DraggingAboveTheWindowSelectsIntoScrolledRows)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("line number " + std::to_string(i));
    SetText(lines);
    Edit->ScrollToRow(100);
    Spin(100);
    const int top = Edit->TopRow();
    ASSERT_EQ(top, 100);
    // The press point is 2 pixels into the sixth visible row, row top+5. For example, a TopOffset
    // of 4 and a line height of 16 give y = 86.
    const int y = Edit->TopOffset() + 5 * Edit->PainterLineHeight() + 2;
    const int x = Edit->TextLeftOffset() + 30;
    ASSERT_TRUE(Xdo({"mousemove", "--window", Wid, std::to_string(x), std::to_string(y)}));
    ASSERT_TRUE(Xdo({"mousedown", "1"}));
    // A y of -30 puts the pointer above the window, and the screen has room there because SetUp
    // moved the window down. Holding it for 700 ms lets auto-scroll run. The block must then reach
    // above the old top row while its top stays in view.
    ASSERT_TRUE(Xdo({"mousemove", "--window", Wid, std::to_string(x), "-30"}));
    Spin(700);
    ASSERT_TRUE(Xdo({"mouseup", "1"}));
    EXPECT_LT(Edit->TopRow(), top);
    EXPECT_EQ(Edit->BlockMode(), TEasyBlockMode::bmStream);
    EXPECT_LT(Edit->BlockRect().Top, top);
    EXPECT_EQ(Edit->BlockRect().Bottom, top + 5);
    // The block's begin row is in view.
    EXPECT_GE(Edit->BlockRect().Top, Edit->TopRow());
}

// The rows strip of the window as the X server shows it (not a fresh render).
QImage ScreenRows(QWidget& Window, const TCustomEasyEdit& Edit, int Rows)
{
    // grabWindow reads the pixels the X server holds for a strip 200 pixels wide and Rows line
    // heights tall, starting at the text's top-left. Comparing two grabs shows whether the display
    // itself changed.
    QScreen* screen = Window.screen();
    const QPixmap shot = screen->grabWindow(Window.winId(), Edit.TextLeftOffset(), Edit.TopOffset(), 200,
                                            Rows * Edit.PainterLineHeight());
    return shot.toImage();
}

TEST_F(X11Mouse, TheWheelScrollsAfterPageDown)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i)
        lines.push_back("row " + std::to_string(i) + " of a long file");
    SetText(lines);
    // The caret well below the strip compared, so that its blinking does not count.
    Edit->SetCaretPos({0, 8});
    // Next is the X key name for Page Down.
    ASSERT_TRUE(Xdo({"key", "Next"}));
    Spin(200);
    const int top = Edit->TopRow();
    ASSERT_GT(top, 0);
    const QImage before = ScreenRows(*Window, *Edit, 3);
    ASSERT_TRUE(Xdo({"mousemove", "--window", Wid, "200", "100"}));
    // In X, button 5 is a wheel step down and button 4 a step up. Three clicks 60 ms apart are
    // sent.
    ASSERT_TRUE(Xdo({"click", "--repeat", "3", "--delay", "60", "5"}));
    Spin(300);
    EXPECT_GT(Edit->TopRow(), top);
    // What the screen shows moved too.
    EXPECT_NE(ScreenRows(*Window, *Edit, 3), before);
}

TEST_F(X11Mouse, TheWheelOverTheVerticalBarScrolls)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i)
        lines.push_back("row " + std::to_string(i));
    // Scroll bars are enabled before the 400 lines are loaded, so the vertical bar is shown once
    // the text exceeds the view.
    Edit->SetScrollBars(TScrollStyle::ssBoth);
    SetText(lines);
    Spin(100);
    const TRect client = Host->ClientRect();
    // A client right edge smaller than the host's width means the vertical bar takes up the
    // remaining width.
    ASSERT_LT(client.Right, Host->width());  // the bar is shown
    ASSERT_TRUE(Xdo({"mousemove", "--window", Wid, std::to_string(client.Right + 4), "120"}));
    ASSERT_TRUE(Xdo({"click", "--repeat", "2", "--delay", "60", "5"}));
    Spin(200);
    EXPECT_GT(Edit->TopRow(), 0);
    // The bar's position must follow TopRow after the wheel scroll.
    EXPECT_EQ(Host->ScrollBar(TScrollBarKind::sbVertical).Pos, Edit->TopRow());
    const int top = Edit->TopRow();
    ASSERT_TRUE(Xdo({"click", "4"}));
    Spin(200);
    EXPECT_LT(Edit->TopRow(), top);
}

// ---- clipboard -------------------------------------------------------------------------------------
class X11Clipboard : public X11Input {
protected:
    void SetUp() override
    {
        X11Input::SetUp();
        // A GTEST_SKIP inside the base SetUp only returns from that function, so the derived SetUp
        // has to check IsSkipped itself.
        if (IsSkipped())
            return;
        Xclip = FindTool("xclip");
        if (Xclip.empty())
            GTEST_SKIP() << "xclip is not installed";
    }
    std::string Xclip;
};

TEST_F(X11Clipboard, CopyPutsLfLinesWithoutAFinalBreak)
{
    SetText({"ab", "cd", "ef"});
    // The stream block from (0, 0) to (2, 1) covers "ab" and "cd". It is expected on the clipboard
    // as LF-joined lines with no trailing break.
    Edit->SelectBlock({0, 0, 2, 1}, TEasyBlockMode::bmStream);
    ASSERT_TRUE(Xdo({"key", "ctrl+c"}));
    const TToolResult out = RunTool(Xclip, {"-o", "-selection", "clipboard"});
    ASSERT_TRUE(out.Ok);
    EXPECT_EQ(out.Output, "ab\ncd");
    // Pasted back here, the copy is the same lines.
    Edit->Unselect();
    Edit->SetCaretPos({2, 2});
    ASSERT_TRUE(Xdo({"key", "ctrl+v"}));
    EXPECT_EQ(Text(), (std::vector<std::string>{"ab", "cd", "efab", "cd"}));
}

TEST_F(X11Clipboard, ForeignLineBreaksOfEveryKindSplitAlike)
{
    struct Case {
        const char* In;
    } const cases[] = {{"x\ny"}, {"x\r\ny"}, {"x\ry"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.In)));
        SetText({"12"});
        // With the caret between '1' and '2', pasting x-break-y gives "1x" and "y2".
        Edit->SetCaretPos({1, 0});
        // xclip takes ownership of the clipboard with the given text as input. The 300 ms spin
        // lets that ownership settle before the paste.
        ASSERT_TRUE(RunTool(Xclip, {"-i", "-selection", "clipboard"}, c.In).Ok);
        Spin(300);
        ASSERT_TRUE(Xdo({"key", "ctrl+v"}));
        EXPECT_EQ(Text(), (std::vector<std::string>{"1x", "y2"}));
    }
}

TEST_F(X11Clipboard, CopyOrCutOfNothingLeavesTheClipboardAlone)
{
    // Each copy or cut key is pressed with no selection, and the clipboard must still hold
    // "keepme" with the text unchanged.
    for (const char* key : {"ctrl+c", "ctrl+x", "ctrl+Insert", "shift+Delete"}) {
        SCOPED_TRACE(key);
        SetText({"some text"});
        Edit->Unselect();
        ASSERT_TRUE(RunTool(Xclip, {"-i", "-selection", "clipboard"}, "keepme").Ok);
        Spin(300);
        ASSERT_TRUE(Xdo({"key", key}));
        Spin(200);
        const TToolResult out = RunTool(Xclip, {"-o", "-selection", "clipboard"});
        ASSERT_TRUE(out.Ok);
        EXPECT_EQ(out.Output, "keepme");
        EXPECT_EQ(Text(), (std::vector<std::string>{"some text"}));
    }
}

TEST_F(X11Clipboard, ForeignTextPastesAsAStreamAfterAColumnCopy)
{
    SetText({"12345", "67890"});
    Edit->SelectBlock({1, 0, 2, 1}, TEasyBlockMode::bmColumn);
    Edit->ExecuteCommand(ecCopy);
    Spin(100);
    // A LastCopiedMode of 2 records that the last copy was a column block. The paste that follows
    // must still insert the foreign text as a stream, putting "x" on its own line and joining "y"
    // to "12345".
    ASSERT_EQ(TCustomEasyEdit::LastCopiedMode(), 2);
    ASSERT_TRUE(RunTool(Xclip, {"-i", "-selection", "clipboard"}, "x\ny").Ok);
    Spin(300);
    Edit->Unselect();
    Edit->SetCaretPos({0, 0});
    ASSERT_TRUE(Xdo({"key", "ctrl+v"}));
    EXPECT_EQ(Text(), (std::vector<std::string>{"x", "y12345", "67890"}));
}

TEST_F(X11Clipboard, OnlyAnImageOnTheClipboardChangesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string png = dir.filePath("tiny.png").toStdString();
    // The TinyPng bytes are written to a file in the temporary directory, which QTemporaryDir
    // removes when it goes out of scope.
    std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(TinyPng), sizeof(TinyPng));
    SetText({"keep this", "text"});
    Edit->SelectBlock({0, 0, 4, 0}, TEasyBlockMode::bmStream);
    // The clipboard is offered only as image/png, so there is no text form to paste.
    ASSERT_TRUE(RunTool(Xclip, {"-selection", "clipboard", "-t", "image/png", "-i", png}).Ok);
    Spin(300);
    ASSERT_TRUE(Xdo({"key", "ctrl+v"}));
    EXPECT_EQ(Text(), (std::vector<std::string>{"keep this", "text"}));
    EXPECT_EQ(Edit->BlockMode(), TEasyBlockMode::bmStream);
    EXPECT_EQ(Edit->BlockRect(), (TRect{0, 0, 4, 0}));
    // The paste must leave the text, the block and its mode unchanged, and record no undo step.
    EXPECT_FALSE(Edit->EditSource().CanUndo());
}

} // namespace
