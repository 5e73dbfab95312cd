// Tests of the editor's mouse (clicks, drag selection, auto-scroll, block drag, URLs, gutter) and edit-control messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/view/EasyEditor.h"
#include "editor/base/EasyUtils.h"
#include "platform/EditorHost.h"
#include "platform/ScriptedDialogs.h"
#include "platform/Services.h"

using namespace pendrel;

namespace {

using EO = TEasyEditorOption;
using SO = TEasySourceOption;
using BM = TEasyBlockMode;
// The host keeps running timers in Host.Timers, keyed by id. The editor registers its mouse timer
// under this id, and FireTimer with it delivers one tick of auto-scroll and selection update.
constexpr int MouseTimer = 11;

// Installs the recording shell for a scope.
class TShellScope {
public:
    // The raw pointer is taken before the unique_ptr moves into the service slot, so tests can
    // still read the shell's recorded URLs. SetShellService hands back the service that was
    // installed before.
    TShellScope()
    {
        auto shell = std::make_unique<THeadlessShell>();
        Shell = shell.get();
        FOld = SetShellService(std::move(shell));
    }
    // Puts the earlier service back when the scope ends, so one test's headless shell does not
    // carry over into the next. Shell must not be used after that.
    ~TShellScope() { SetShellService(std::move(FOld)); }
    // Non-owning: the installed service holds the object while the scope lasts.
    THeadlessShell* Shell;

private:
    // The service that was current when the scope began.
    std::unique_ptr<IShellService> FOld;
};

// An editor on a headless window; mouse actions at text positions.
class MouseFixture : public ::testing::Test {
protected:
    // The editor is created without a host and attached afterwards. The host then reports itself
    // focused for every test of this fixture.
    void SetUp() override
    {
        Edit = std::make_unique<TEasyEdit>();
        Edit->SetHost(&Host);
        Host.SetFocused(true);
    }
    // The host is detached before the editor is destroyed, and Host, declared ahead of Edit,
    // outlives it either way. A test that resets Edit must create a new one, since this line
    // dereferences it.
    void TearDown() override
    {
        Edit->SetHost(nullptr);
        Edit.reset();
    }
    void Load(const std::string& Text) { Edit->Lines().SetText(Text); }
    // Cell width and line height in pixels, read from the editor's painter. Tests use them to
    // place points one cell or one line away.
    int Cw() const { return Edit->Painter().GetCharWidth(); }
    int Lh() const { return Edit->Painter().GetLineHeight(); }
    // The client point in the left half of the cell of text position Pos.
    TPoint At(TPoint Pos)
    {
        // TextToClient gives the cell's top-left corner. One pixel right and half a line down
        // lands inside the left half of the cell, so the hit test maps back to Pos and not to the
        // next column. With the corner at (40, 32) and a line height of 16, the press goes to (41,
        // 40).
        TPoint p;
        Edit->TextToClient(Pos, 0, p);
        return {p.X + 1, p.Y + Lh() / 2};
    }
    void Press(TPoint Pos, TShiftState Shift = {}) { PressAt(At(Pos), Shift); }
    void PressAt(TPoint P, TShiftState Shift = {})
    {
        // The host's pointer is set before the event because timer ticks carry no position, and a
        // later Release reuses this point.
        Host.MousePos = P;
        // A real left press carries ssLeft in its shift state, so ssLeft is added to whatever
        // modifiers the caller passes.
        Edit->MouseDown(TMouseButton::mbLeft, Shift + TShiftState{ssLeft}, P.X, P.Y);
    }
    // The pointer goes to Pos and the auto-scroll timer ticks once.
    void DragTo(TPoint Pos) { DragToPoint(At(Pos)); }
    void DragToPoint(TPoint P)
    {
        Host.MousePos = P;
        Edit->MouseMove(TShiftState{ssLeft}, P.X, P.Y);
        // The tick after the move is where the drag tests expect scrolling and the selection to
        // follow the pointer.
        Host.FireTimer(MouseTimer);
    }
    // Releases wherever the last press or drag left the pointer.
    void Release(TShiftState Shift = {}) { ReleaseAt(Host.MousePos, Shift); }
    void ReleaseAt(TPoint P, TShiftState Shift = {})
    {
        Host.MousePos = P;
        // The release passes only the caller's modifiers, without ssLeft.
        Edit->MouseUp(TMouseButton::mbLeft, Shift, P.X, P.Y);
    }
    // The lines joined with LF.
    std::string Text()
    {
        // Raw source lines joined with LF, so these expectations ignore the CR LF pairs that
        // SelText puts between lines.
        std::string t;
        for (int i = 0; i < Edit->GetLineCount(); ++i)
            t += (i > 0 ? "\n" : "") + Edit->EditSource().GetRawText(i);
        return t;
    }
    TRect Block() { return Edit->BlockRect(); }

    // A client area of 640 by 480 pixels.
    THeadlessHost Host{640, 480};
    std::unique_ptr<TEasyEdit> Edit;
};

using InputMouse = MouseFixture;
using InputMouseDrag = MouseFixture;
using InputUrl = MouseFixture;
using InputMessages = MouseFixture;

// ---- clicks and drag selection ---------------------------------------------------------------------

TEST_F(InputMouse, AClickWithoutADragPlacesTheCaretAndLeavesNoBlock)
{
    Load("alpha beta\ngamma delta\n");
    // A stream block from earlier must not survive a plain click.
    Edit->SelectBlock({0, 0, 5, 0}, BM::bmStream);
    Press({3, 1});
    EXPECT_EQ(Edit->GetCaretPos(), (TPoint{3, 1}));
    // MouseMode reads 1 after a press outside a block, 2 after a press inside one (see the
    // block-drag tests) and 3 after a double click. Each release in these tests brings it back to
    // 0.
    EXPECT_EQ(Edit->MouseMode(), 1);
    ASSERT_EQ(Host.Timers.count(MouseTimer), 1u);
    // The press alone starts the mouse timer, which is stored with the value 30.
    EXPECT_EQ(Host.Timers[MouseTimer], 30u);
    // A tick while the pointer still rests on the pressed cell selects nothing, so the release
    // leaves no block.
    Host.FireTimer(MouseTimer);
    Release();
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
    EXPECT_EQ(Edit->MouseMode(), 0);
    // The release stops the timer and gives the screen cursor back its default.
    EXPECT_EQ(Host.Timers.count(MouseTimer), 0u);
    EXPECT_EQ(Host.ScreenCursor, crDefault);
}

TEST_F(InputMouse, DraggingSelectsFromThePressToThePointerInEitherDirection)
{
    Load("0123456789\nabcdefghij\nklmnopqrst\n");
    // Forward drag: the anchor is the press at (2, 0) and the moving end is (5, 2).
    Press({2, 0});
    DragTo({5, 2});
    EXPECT_EQ(Block(), (TRect{2, 0, 5, 2}));
    EXPECT_EQ(Edit->BlockMode(), BM::bmStream);
    Release();
    EXPECT_EQ(Block(), (TRect{2, 0, 5, 2}));
    // The caret ends at the moving end, not at the anchor.
    EXPECT_EQ(Edit->GetCaretPos(), (TPoint{5, 2}));

    // Backward drag: pressing at (6, 2) and dragging up to (1, 1) still yields a rectangle whose
    // Left and Top are the earlier point.
    Press({6, 2});
    DragTo({1, 1});
    Release();
    EXPECT_EQ(Block(), (TRect{1, 1, 6, 2}));
    EXPECT_EQ(Edit->SelText(), "bcdefghij\r\nklmnop");
}

TEST_F(InputMouse, ShiftClickSelectsFromTheOldCaretAtOnce)
{
    Load("0123456789\nabcdefghij\nklmnopqrst\n");
    Edit->SetCaretPos({1, 0});
    // The shift press takes the current caret (1, 0) as anchor and the pressed cell (4, 2) as the
    // other end.
    Press({4, 2}, TShiftState{ssShift});
    // The block is there before any timer tick.
    EXPECT_EQ(Block(), (TRect{1, 0, 4, 2}));
    Release(TShiftState{ssShift});
    EXPECT_EQ(Block(), (TRect{1, 0, 4, 2}));
    // After the shift release the caret sits at the pressed cell.
    EXPECT_EQ(Edit->GetCaretPos(), (TPoint{4, 2}));
}

TEST_F(InputMouse, APointerAboveTheWindowScrollsOneRowPerTick)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\n";
    // 200 short lines, so that row 50 can be the top with rows above it to scroll into.
    Load(text);
    Edit->ScrollToRow(50);
    ASSERT_EQ(Edit->TopRow(), 50);
    Press({2, 55});
    // y = -1 is one pixel above the client area. Each call is one move plus one tick, ten ticks in
    // all.
    for (int i = 0; i < 10; ++i)
        DragToPoint({At({2, 55}).X, -1});
    // One row per tick: 50 - 10 = 40.
    EXPECT_EQ(Edit->TopRow(), 40);
    EXPECT_EQ(Edit->GetCaretPos().Y, 40);
    EXPECT_EQ(Block().Top, 40);
    // The anchor stays at the pressed cell (2, 55) while the moving end follows the scrolled caret
    // up to row 40.
    EXPECT_EQ((TPoint{Block().Right, Block().Bottom}), (TPoint{2, 55}));
    Release();
    // Releasing keeps the scrolled view.
    EXPECT_EQ(Edit->TopRow(), 40);
}

TEST_F(InputMouse, APointerFarOutsideTheWindowStaysInTheText)
{
    Load("one\ntwo\nthree\n");
    Press({1, 1});
    // Pixel coordinates near the int limits, in both directions, while a drag is running.
    DragToPoint({-1000000000, 2000000000});
    DragToPoint({2000000000, -2000000000});
    Release();
    const TPoint c = Edit->GetCaretPos();
    // Only the caret's row range is checked, from 0 up to the line count.
    EXPECT_GE(c.Y, 0);
    EXPECT_LE(c.Y, Edit->GetLineCount());
}

TEST_F(InputMouse, AltDuringTheDragMakesAColumnBlock)
{
    Load("0123456789\nabcdefghij\nklmnopqrst\n");
    Press({1, 0});
    // MouseMove gets ssLeft alone, so the editor can see Alt only through the host's modifier
    // state.
    Host.Shift = TShiftState{ssAlt};
    DragTo({4, 2});
    Release();
    EXPECT_EQ(Edit->BlockMode(), BM::bmColumn);
    EXPECT_EQ(Block(), (TRect{1, 0, 4, 2}));
    // Under word wrap a column block is not possible: the drag selects a stream.
    Host.Shift = {};
    Edit->SetWordWrap(true);
    // Drops the column block of the first drag before the second drag starts.
    Edit->Unselect();
    Press({1, 0});
    Host.Shift = TShiftState{ssAlt};
    DragTo({4, 2});
    Release();
    EXPECT_EQ(Edit->BlockMode(), BM::bmStream);
}

TEST_F(InputMouse, RightPressStopsARunningSelection)
{
    Load("0123456789\nabcdefghij");
    Press({1, 0});
    ASSERT_EQ(Edit->MouseMode(), 1);
    // The right press carries no ssLeft and ends the running left selection.
    Edit->MouseDown(TMouseButton::mbRight, {}, At({3, 1}).X, At({3, 1}).Y);
    EXPECT_EQ(Edit->MouseMode(), 0);
    // The mouse timer goes away together with the selection mode.
    EXPECT_EQ(Host.Timers.count(MouseTimer), 0u);
    // Without eoMoveOnRightClick the right button leaves the caret.
    EXPECT_EQ(Edit->GetCaretPos(), (TPoint{1, 0}));
    // With eoMoveOnRightClick, the same right press moves the caret to the pressed cell.
    Edit->SetOptions(Edit->Options() + TEasyEditorOptions{EO::eoMoveOnRightClick});
    Edit->MouseDown(TMouseButton::mbRight, {}, At({3, 1}).X, At({3, 1}).Y);
    EXPECT_EQ(Edit->GetCaretPos(), (TPoint{3, 1}));
}

TEST_F(InputMouse, ADoubleClickSelectsTheWordOrTheLine)
{
    Load("alpha beta gamma\nnext\n");
    const TPoint p = At({7, 0});
    // A first click and release; the second press then carries ssDouble, as a platform double
    // click does.
    PressAt(p);
    ReleaseAt(p);
    PressAt(p, TShiftState{ssDouble});
    // DblClick is the event that follows the second press.
    Edit->DblClick();
    EXPECT_EQ(Edit->MouseMode(), 3);
    // Column 7 lies inside "beta", which spans columns 6 to 9.
    EXPECT_EQ(Edit->SelText(), "beta");
    EXPECT_EQ(Edit->EditSource().LastKeyNotification, 63);
    ReleaseAt(p);
    EXPECT_EQ(Edit->MouseMode(), 0);
    // The release keeps the word block.
    EXPECT_EQ(Edit->SelText(), "beta");

    // With eoDblClickLine, the ssDouble press alone, with no DblClick call, selects the whole
    // line.
    Edit->SetOptions(Edit->Options() + TEasyEditorOptions{EO::eoDblClickLine});
    PressAt(p);
    ReleaseAt(p);
    PressAt(p, TShiftState{ssDouble});
    ReleaseAt(p);
    EXPECT_EQ(Block(), (TRect{0, 0, 0, 1}));
}

TEST_F(InputMouse, WordSelectionSnapsTheMovingEndAndWidensTheAnchor)
{
    Load("alpha beta gamma delta\n");
    Edit->SetOptions(Edit->Options() + TEasyEditorOptions{EO::eoWordSelection});
    // The words lie at columns 0-4, 6-9, 11-15 and 17-21.
    Press({2, 0});      // inside "alpha"
    DragTo({13, 0});    // inside "gamma"
    // The moving end snaps to the end of "gamma" (16) and the anchor widens to the start of
    // "alpha" (0).
    EXPECT_EQ(Edit->SelText(), "alpha beta gamma");
    Release();
    // Backwards from inside "delta" to inside "beta".
    Press({19, 0});
    DragTo({7, 0});
    // Going backwards, the anchor widens to the end of "delta" (22) and the moving end snaps to
    // the start of "beta" (6).
    EXPECT_EQ(Edit->SelText(), "beta gamma delta");
    Release();
    // Without the option the ends stay where the mouse put them.
    Edit->SetOptions(Edit->Options() - TEasyEditorOptions{EO::eoWordSelection});
    Press({2, 0});
    DragTo({13, 0});
    // Columns 2 to 12, exactly as pressed and dragged.
    EXPECT_EQ(Edit->SelText(), "pha beta ga");
    Release();
}

// ---- dragging the block -------------------------------------------------------------------------

TEST_F(InputMouseDrag, ReleasingInsideTheBlockRemovesItAndKeepsTheText)
{
    Load("0123456789\nabcdefghij");
    Edit->SelectBlock({2, 0, 8, 0}, BM::bmStream);
    // In editable text, a press inside an existing block starts a block drag rather than a new
    // selection.
    Press({4, 0});
    EXPECT_EQ(Edit->MouseMode(), 2);
    DragTo({5, 0});
    // The pointer is still over the block, so the screen cursor shows no-drop.
    EXPECT_EQ(Host.ScreenCursor, crNoDrop);
    Release();
    // Dropping onto the block itself moves nothing: the block is cleared and the text stays.
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
    EXPECT_EQ(Text(), "0123456789\nabcdefghij");
    EXPECT_EQ(Host.ScreenCursor, crDefault);
}

TEST_F(InputMouseDrag, ReleasingElsewhereMovesTheBlockInOneUndoStep)
{
    Load("abc0123\nxyz");
    Edit->SelectBlock({0, 0, 3, 0}, BM::bmStream);
    Press({1, 0});
    DragTo({1, 1});
    // Over plain text the screen cursor takes the editor's DragCursor.
    EXPECT_EQ(Host.ScreenCursor, Edit->DragCursor());
    Release();
    EXPECT_EQ(Text(), "0123\nxabcyz");
    // A single Undo restores both the removal and the insertion, and a single Redo repeats both.
    Edit->Undo();
    EXPECT_EQ(Text(), "abc0123\nxyz");
    Edit->Redo();
    EXPECT_EQ(Text(), "0123\nxabcyz");
}

TEST_F(InputMouseDrag, CtrlAtTheReleaseCopiesTheBlock)
{
    Load("abc0123\nxyz");
    Edit->SelectBlock({0, 0, 3, 0}, BM::bmStream);
    Press({1, 0});
    DragTo({0, 1});
    // Ctrl is passed only to MouseUp, so the modifiers at the release decide between copy and
    // move.
    Release(TShiftState{ssCtrl});
    EXPECT_EQ(Text(), "abc0123\nabcxyz");
}

TEST_F(InputMouseDrag, AReadOnlyTextStartsANewSelectionInsideTheBlock)
{
    Load("0123456789\nabcdefghij");
    // In read-only text, a press inside the block does not drag it.
    Edit->SetReadOnly(true);
    Edit->SelectBlock({2, 0, 8, 0}, BM::bmStream);
    Press({4, 0});
    // Mode 1 means a new selection, anchored at the press (4, 0).
    EXPECT_EQ(Edit->MouseMode(), 1);
    DragTo({6, 1});
    Release();
    EXPECT_EQ(Block(), (TRect{4, 0, 6, 1}));
    EXPECT_EQ(Text(), "0123456789\nabcdefghij");
}

TEST_F(InputMouseDrag, ShiftPressInsideTheBlockStartsAPlatformDrag)
{
    Load("0123456789\n");
    Edit->SelectBlock({2, 0, 8, 0}, BM::bmStream);
    // eoEnableDragging is on at this point, since the test removes it further down.
    Press({4, 0}, TShiftState{ssShift});
    EXPECT_EQ(Host.DragStarts, 1);
    // The host records one drag start, and it is not an immediate one.
    EXPECT_FALSE(Host.DragImmediate);
    // DragText carries the block's text, columns 2 to 7.
    EXPECT_EQ(Edit->DragText(), "234567");
    Release(TShiftState{ssShift});
    // The block is what the drag carries; the release does not remove it.
    EXPECT_EQ(Block(), (TRect{2, 0, 8, 0}));
    // Without eoEnableDragging the press starts a selection.
    Edit->SetOptions(Edit->Options() - TEasyEditorOptions{EO::eoEnableDragging});
    // Without the option, a plain press inside the block gives mode 1, and the host sees no second
    // drag start.
    Press({4, 0});
    EXPECT_EQ(Edit->MouseMode(), 1);
    Release();
    EXPECT_EQ(Host.DragStarts, 1);
}

TEST_F(InputMouseDrag, DropsReachTheDragEvents)
{
    Load("text\n");
    // Starts at a value that differs from &other, so the later check fails unless the handler
    // assigned it.
    TObject* seenSource = reinterpret_cast<TObject*>(1);
    std::string dropped;
    // OnDragOver decides acceptance; DragOver returns what the handler leaves in Accept.
    Edit->OnDragOver = [&](TObject*, TObject* Source, int, int, bool& Accept) {
        seenSource = Source;
        Accept = true;
    };
    // DropText is read inside the handler, while the drop is in progress.
    Edit->OnDragDrop = [&](TObject*, TObject*, int, int) { dropped = Edit->DropText(); };
    TEasyEdit other;
    EXPECT_TRUE(Edit->DragOver(&other, 5, 5));
    EXPECT_EQ(seenSource, &other);
    // The dropped text is passed straight to DragDrop, with a null source.
    Edit->DragDrop(nullptr, 5, 5, "dropped text");
    EXPECT_EQ(dropped, "dropped text");
    // Outside the handler, DropText is empty again.
    EXPECT_EQ(Edit->DropText(), "");
    Edit->OnDragOver = nullptr;
    // With no handler, DragOver answers false.
    EXPECT_FALSE(Edit->DragOver(nullptr, 5, 5));
}

TEST_F(InputMouseDrag, DestroyingTheEditorDuringADragIsSafe)
{
    Load("0123456789\n");
    Edit->SelectBlock({2, 0, 8, 0}, BM::bmStream);
    // A block drag in progress, with the timer running and the no-drop cursor on screen.
    Press({4, 0});
    DragTo({5, 0});
    ASSERT_EQ(Host.ScreenCursor, crNoDrop);
    // Destroying the editor in the middle of the drag puts the cursor back and removes the timer.
    Edit.reset();
    EXPECT_EQ(Host.ScreenCursor, crDefault);
    EXPECT_EQ(Host.Timers.count(MouseTimer), 0u);
    // FireTimer answers false for an id that has no registered timer.
    EXPECT_FALSE(Host.FireTimer(MouseTimer));
    // A fresh editor, so that TearDown has one to detach.
    Edit = std::make_unique<TEasyEdit>();
}

// ---- URLs, cursors, gutter ----------------------------------------------------------------------

TEST_F(InputUrl, OnlySafeTargetsReachTheShell)
{
    // Installs the recording shell for this test; shell.Shell->OpenedUrls lists each URL the
    // editor opened.
    TShellScope shell;
    struct Case {
        std::string Url, Opened;
    };
    const std::vector<Case> cases = {
        {"www.example.org", "http://www.example.org"},
        {"user@example.org", "mailto:user@example.org"},
        {"MAILTO:user@example.org", "MAILTO:user@example.org"},
        {"http://example.org/a?b=c", "http://example.org/a?b=c"},
        {"HTTPS://example.org", "HTTPS://example.org"},
        {"ftp://files.example.org", "ftp://files.example.org"},
        {"file:///tmp/x.sh", ""},
        {"gopher://h", ""},
        {"/usr/bin/xterm", ""},
        {"www.example.org\n; rm -rf ~", ""},
    };
    // The scripted dialogs report their failures as gtest failures.
    TScriptedDialogs::SetFailureReporter([](const std::string& F) { ADD_FAILURE() << F; });
    auto dialogs = TScriptedDialogs::Install();
    for (const Case& c : cases) {
        shell.Shell->OpenedUrls.clear();
        // Counted before each case, so that the case checks only its own dialog.
        const size_t asked = dialogs->Calls().size();
        // An answer is queued only for the cases that must show a dialog.
        if (c.Opened.empty())
            dialogs->AnswerMessageDlg(mrOk);
        Edit->DoUrlJump(c.Url);
        if (c.Opened.empty()) {
            // Shown to the user, never opened.
            EXPECT_TRUE(shell.Shell->OpenedUrls.empty()) << c.Url;
            ASSERT_EQ(dialogs->Calls().size(), asked + 1) << c.Url;
            // The dialog shows the text exactly as passed in, as an information message.
            EXPECT_EQ(dialogs->LastCall().Text, c.Url);
            EXPECT_EQ(dialogs->LastCall().DlgType, TMsgDlgType::mtInformation);
        } else {
            EXPECT_EQ(shell.Shell->OpenedUrls, std::vector<std::string>{c.Opened}) << c.Url;
            EXPECT_EQ(dialogs->Calls().size(), asked) << c.Url;
        }
    }
}

TEST_F(InputUrl, AHandledJumpDoesNotOpenAndTheHandlerSeesTheMailPrefix)
{
    TShellScope shell;
    std::string seen;
    // Setting Handled stops the editor from opening the URL itself.
    Edit->OnUrlJump = [&](TObject*, const std::string& Url, bool& Handled) {
        seen = Url;
        Handled = true;
    };
    Edit->DoUrlJump("user@example.org");
    // The handler sees the address after the "mailto:" prefix has been added.
    EXPECT_EQ(seen, "mailto:user@example.org");
    EXPECT_TRUE(shell.Shell->OpenedUrls.empty());
}

TEST_F(InputUrl, PressAndReleaseOnAUrlOpensItReleaseElsewhereDoesNot)
{
    TShellScope shell;
    // URL detection depends on srHighlightUrls.
    Edit->SetSourceOptions(Edit->SourceOptions() + TEasySourceOptions{SO::srHighlightUrls});
    Load("see www.example.org here\nplain text line\n");
    ASSERT_TRUE(Edit->IsUrlAt(At({8, 0})));
    ASSERT_FALSE(Edit->IsUrlAt(At({1, 0})));
    Press({8, 0});
    Release();
    EXPECT_EQ(shell.Shell->OpenedUrls, std::vector<std::string>{"http://www.example.org"});

    shell.Shell->OpenedUrls.clear();
    Press({8, 0});
    // Releasing over plain text instead opens nothing.
    ReleaseAt(At({3, 1}));
    EXPECT_TRUE(shell.Shell->OpenedUrls.empty());
    // A drag from the URL into plain text selects and opens nothing.
    Press({8, 0});
    DragTo({1, 1});
    Release();
    EXPECT_EQ(Edit->SelText(), "example.org here\r\np");
    EXPECT_TRUE(shell.Shell->OpenedUrls.empty());
}

TEST_F(InputUrl, TheHandCursorShowsOverUrlsOnly)
{
    Edit->SetSourceOptions(Edit->SourceOptions() + TEasySourceOptions{SO::srHighlightUrls});
    Load("see www.example.org here\n");
    const TCursor before = Edit->Cursor();
    const TPoint url = At({8, 0}), plain = At({1, 0});
    // The move carries no buttons; hovering alone switches the cursor.
    Edit->MouseMove({}, url.X, url.Y);
    EXPECT_EQ(Edit->Cursor(), crUrlHand);
    EXPECT_EQ(Host.Cursor(), crUrlHand);
    // SavedCursor keeps the cursor from before the hover, so it can be restored later.
    EXPECT_EQ(Edit->SavedCursor(), before);
    // A move within the same URL must not overwrite SavedCursor with the hand.
    Edit->MouseMove({}, url.X + Cw(), url.Y);
    EXPECT_EQ(Edit->SavedCursor(), before);
    // Leaving the URL restores the saved cursor on both the editor and the host.
    Edit->MouseMove({}, plain.X, plain.Y);
    EXPECT_EQ(Edit->Cursor(), before);
    EXPECT_EQ(Host.Cursor(), before);
    // Without URL highlighting nothing is a URL.
    Edit->SetSourceOptions(Edit->SourceOptions() - TEasySourceOptions{SO::srHighlightUrls});
    EXPECT_FALSE(Edit->IsUrlAt(url));
}

TEST_F(InputMouse, TheArrowShowsOverTheGutterAndTheBlock)
{
    Load("0123456789\nabcdefghij");
    Edit->SelectBlock({2, 0, 8, 0}, BM::bmStream);
    // The gutter must have some width for the gutter case to mean anything.
    ASSERT_GT(Edit->TextLeftOffset(), 0);
    struct Case {
        TPoint Point;
        bool Arrow;
    };
    // CursorQuery answers true where the arrow is to show: in the gutter and over the block. Over
    // other text and below the last line it answers false.
    const std::vector<Case> cases = {
        {{1, At({0, 1}).Y}, true},  // the gutter
        {At({4, 0}), true},         // inside the block
        {At({1, 0}), false},        // text outside the block
        {At({4, 1}), false},
        {{At({4, 0}).X, At({0, 1}).Y + 5 * Lh()}, false},  // below the last line
    };
    for (const Case& c : cases)
        EXPECT_EQ(Edit->CursorQuery(c.Point.X, c.Point.Y), c.Arrow) << c.Point.X << "," << c.Point.Y;
    // x = 1 lies inside the gutter; x = TextLeftOffset is the first pixel of text.
    EXPECT_TRUE(Edit->IsPointInGutter({1, 1}));
    EXPECT_FALSE(Edit->IsPointInGutter({Edit->TextLeftOffset(), 1}));
    Edit->SetOptions(Edit->Options() - TEasyEditorOptions{EO::eoPaintGutter});
    // Without eoPaintGutter, no point counts as gutter.
    EXPECT_FALSE(Edit->IsPointInGutter({1, 1}));
}

TEST_F(InputMouse, InPageLayoutTheGutterLiesBetweenThePageAndItsText)
{
    Load("one\ntwo\nthree");
    Edit->SetPageType(TEasyPageType::ptPageLayout);
    ASSERT_GT(Edit->Pages()->Count(), 0);
    TRect page, text;
    Edit->Pages()->Page(0).GetPageRect(false, page);
    Edit->Pages()->Page(0).GetPaintRect(true, false, text);
    // There must be at least one pixel strictly between the page's left edge and its text.
    ASSERT_GT(text.Left, page.Left + 1);
    const int y = text.Top + 2;
    // The midpoint lies in the gutter; one pixel left of the page and two pixels into the text do
    // not.
    EXPECT_TRUE(Edit->IsPointInGutter({(page.Left + text.Left) / 2, y}));
    EXPECT_FALSE(Edit->IsPointInGutter({page.Left - 1, y}));
    EXPECT_FALSE(Edit->IsPointInGutter({text.Left + 2, y}));
    EXPECT_TRUE(Edit->CursorQuery((page.Left + text.Left) / 2, y));
    EXPECT_FALSE(Edit->CursorQuery(text.Left + 2, y));
}

TEST_F(InputMouse, PlatformMouseEventsFireFirst)
{
    Load("abc");
    std::vector<std::string> seen;
    Edit->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { seen.push_back("down"); };
    Edit->OnMouseMove = [&](TObject*, TShiftState, int, int) { seen.push_back("move"); };
    Edit->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { seen.push_back("up"); };
    Press({1, 0});
    DragTo({2, 0});
    Release();
    // Each handler fires once, in event order; the timer tick in DragTo adds no move event.
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "move", "up"}));
}

TEST_F(InputMouse, MouseLeaveFiresTheEvent)
{
    int left = 0;
    Edit->OnMouseLeave = [&](TObject*) { ++left; };
    Edit->MouseLeave();
    EXPECT_EQ(left, 1);
}

// Folding buttons need the gutter's image strip.
class InputMouseGutter : public MouseFixture {
protected:
    void SetUp() override
    {
        // The directory is switched before the base SetUp creates the editor, so that editor loads
        // the image strip from the source tree.
        FOldDir = EasyResourceDir();
        SetEasyResourceDir(std::string(PENDREL_SOURCE_DIR) + "/resources");
        MouseFixture::SetUp();
    }
    void TearDown() override
    {
        MouseFixture::TearDown();
        // Restored only after the editor is gone.
        SetEasyResourceDir(FOldDir);
    }
    std::string FOldDir;
};

TEST_F(InputMouseGutter, ClickingTheFoldingButtonTogglesTheBlockAndReportsTheImage)
{
    // The test uses image indexes up to 13.
    if (Edit->Gutter()->Images().Count() < 14)
        GTEST_SKIP() << "the gutter's image strip is missing";
    Edit->SetSourceOptions(Edit->SourceOptions() + TEasySourceOptions{SO::srAllowHiddenLines});
    Load("start {\n  body 1\n  body 2\n}\nafter\n");
    TEasyStrings& lines = Edit->Lines();
    for (int i : {1, 2, 3}) {
        lines.SetLineOutsideBlock(i, false);
        lines.SetLevel(i, 1);
    }
    lines.SetLineCollapsed(0, true);
    ASSERT_FALSE(lines.IsLineVisible(1));
    std::vector<std::pair<int, int>> clicks;
    Edit->OnGutterClick = [&](TObject*, int Line, int Index) { clicks.emplace_back(Line, Index); };
    const int iw = Edit->Gutter()->Images().Width();
    const TPoint button{Edit->GutterWidth() - iw + iw / 2, At({0, 0}).Y};
    // Image 12 is what the collapsed start shows, so the hit test finds it there.
    ASSERT_EQ(Edit->GutterHitTest(button.X, button.Y), 12);
    PressAt(button);
    ReleaseAt(button);
    // OnGutterClick receives the line and the index of the image under the pointer.
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{0, 12}}));
    EXPECT_TRUE(lines.IsLineExpanded(0));
    EXPECT_TRUE(lines.IsLineVisible(1));
    // The expanded start shows image 13; a second click collapses it again.
    PressAt(button);
    ReleaseAt(button);
    EXPECT_EQ(clicks.back(), (std::pair<int, int>{0, 13}));
    EXPECT_TRUE(lines.IsLineCollapsed(0));
    // A press in the gutter and a release over the text is no click.
    PressAt(button);
    ReleaseAt(At({2, 0}));
    // A press in the gutter with a release over the text gives no third report.
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(InputMouseGutter, ADoubleClickInTheGutterFiresTheDoubleClickEvent)
{
    Load("one\ntwo\nthree\n");
    std::vector<int> lines;
    int dbl = 0;
    Edit->OnDblClick = [&](TObject*) { ++dbl; };
    Edit->OnGutterDblClick = [&](TObject*, int Line, int) { lines.push_back(Line); };
    const TPoint p{2, At({0, 1}).Y};
    PressAt(p);
    ReleaseAt(p);
    // As in a text double click: click, release, then a press with ssDouble followed by DblClick.
    PressAt(p, TShiftState{ssDouble});
    Edit->DblClick();
    ReleaseAt(p);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(lines, std::vector<int>{1});
    // A double click in the gutter selects no word.
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
}

// ---- edit-control messages ----------------------------------------------------------------------

TEST_F(InputMessages, SelectAllAnswersTheLengthWithTheLineBreakPairs)
{
    Load("ab\nc");
    // An end of -1 means the end of the text: "ab", the CR LF pair and "c" give 5.
    EXPECT_EQ(Edit->EmSetSel(0, -1), 5);
    EXPECT_EQ(Edit->SelText(), "ab\r\nc");
    const auto range = Edit->EmExGetSel();
    EXPECT_EQ(range.cpMin, 0);
    EXPECT_EQ(range.cpMax, 5);
    // The short form packs the start into the low 16 bits and the end into the high 16: 0 | 5 <<
    // 16.
    EXPECT_EQ(Edit->EmGetSel(), 5u << 16);
}

TEST_F(InputMessages, SettingAndReadingTheSelection)
{
    Load("ab\ncdef\ngh");
    // Indexes count CR LF as two characters: "a" 0, "b" 1, break 2-3, "c" 4, "d" 5. So 1 to 6 is
    // "b", the break and "cd", 5 characters.
    EXPECT_EQ(Edit->EmSetSel(1, 6), 5);
    EXPECT_EQ(Block(), (TRect{1, 0, 2, 1}));
    // Start 1 in the low half, end 6 in the high half.
    EXPECT_EQ(Edit->EmGetSel(), (6u << 16) | 1u);
    std::string s;
    EXPECT_EQ(Edit->EmGetSelText(s), 5);
    EXPECT_EQ(s, "b\r\ncd");
    // Index 4 is "c", and index 8 is the break after "cdef".
    EXPECT_EQ(Edit->EmExSetSel({4, 8}), 4);
    EXPECT_EQ(Edit->SelText(), "cdef");
    // A start after the end selects nothing; a negative start counts as 0; an end past the text stops there.
    EXPECT_EQ(Edit->EmSetSel(6, 1), 0);
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
    EXPECT_EQ(Edit->EmGetSel(), 0u);
    EXPECT_EQ(Edit->EmGetSelText(s), 0);
    EXPECT_EQ(s, "");
    EXPECT_EQ(Edit->EmSetSel(-7, 1000), 12);
    EXPECT_EQ(Block(), (TRect{0, 0, 2, 2}));
}

TEST_F(InputMessages, LargeIndexesAnswerZeroOnlyInTheShortForm)
{
    std::string text(70000, 'x');
    Load(text + "\nend");
    // Both indexes exceed 65535.
    Edit->EmSetSel(69990, 70004);
    // They do not fit the 16-bit halves, so the short form answers 0 while the extended form keeps
    // the full values.
    EXPECT_EQ(Edit->EmGetSel(), 0u);
    const auto range = Edit->EmExGetSel();
    EXPECT_EQ(range.cpMin, 69990);
    EXPECT_EQ(range.cpMax, 70004);
}

TEST_F(InputMessages, TextRangesRestoreTheBlock)
{
    Load("ab\nc");
    Edit->SelectBlock({0, 0, 1, 1}, BM::bmColumn);
    const TRect before = Block();
    std::string s;
    // Reading a range leaves the column block as it was, mode included.
    EXPECT_EQ(Edit->EmGetTextRange({0, 4}, s), 4);
    EXPECT_EQ(s, "ab\r\n");
    EXPECT_EQ(Block(), before);
    EXPECT_EQ(Edit->BlockMode(), BM::bmColumn);
    // An end of -1 reads to the end of the text.
    EXPECT_EQ(Edit->EmGetTextRange({0, -1}, s), 5);
    EXPECT_EQ(s, "ab\r\nc");
    // A reversed range gives nothing.
    EXPECT_EQ(Edit->EmGetTextRange({3, 1}, s), 0);
    EXPECT_EQ(s, "");
    // A negative start counts as 0.
    EXPECT_EQ(Edit->EmGetTextRange({-5, 2}, s), 2);
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(Block(), before);
    Edit->Unselect();
    // With no block, reading a range creates none.
    EXPECT_EQ(Edit->EmGetTextRange({1, 5}, s), 4);
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
}

TEST_F(InputMessages, LinesAndCharacterIndexes)
{
    Load("ab\nc\n0123456789");
    struct Case {
        int Line, Index;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {1, 4}, {2, 7}, {3, 19}})
        EXPECT_EQ(Edit->EmLineIndex(c.Line), c.Index) << c.Line;
    Edit->SetCaretPos({0, 1});
    EXPECT_EQ(Edit->EmLineIndex(-1), 4);
    for (const Case& c : std::vector<Case>{{0, -1}, {0, 0}, {0, 2}, {1, 3}, {1, 4}, {2, 8}, {2, 1000}})
        EXPECT_EQ(Edit->EmLineFromChar(c.Index), c.Line) << c.Index;
    EXPECT_EQ(Edit->EmExLineFromChar(7), 2);
    EXPECT_EQ(Edit->EmGetLineCount(), 3);

    std::string s;
    EXPECT_EQ(Edit->EmGetLine(2, 3, s), 3);
    EXPECT_EQ(s, "012");
    // A larger maximum copies the whole line, 10 characters.
    EXPECT_EQ(Edit->EmGetLine(2, 100, s), 10);
    EXPECT_EQ(Edit->EmGetLine(0, 0, s), 0);
    // A zero or negative maximum, or a line outside 0 to 2, copies nothing and empties the string.
    EXPECT_EQ(Edit->EmGetLine(-1, 10, s), 0);
    EXPECT_EQ(Edit->EmGetLine(3, 10, s), 0);
    EXPECT_EQ(Edit->EmGetLine(1, -4, s), 0);
    EXPECT_EQ(s, "");

    Load("");
    EXPECT_EQ(Edit->EmGetLineCount(), 0);
    EXPECT_EQ(Edit->EmLineFromChar(-1), 0);
}

TEST_F(InputMessages, LineScrollKeepsTheViewInRange)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += std::string(200, 'a') + "\n";
    Load(text);
    // The first argument is columns, the second is lines; the call answers 1.
    EXPECT_EQ(Edit->EmLineScroll(3, 10), 1);
    EXPECT_EQ(Edit->TopRow(), 10);
    EXPECT_EQ(Edit->LeftColumn(), 3);
    EXPECT_EQ(Edit->EmGetFirstVisibleLine(), 10);
    // Scrolling past the start stops at column 0 and row 0.
    Edit->EmLineScroll(-10, -50);
    EXPECT_EQ(Edit->TopRow(), 0);
    EXPECT_EQ(Edit->LeftColumn(), 0);
    // Scrolling past the end stops at LastRow.
    Edit->EmLineScroll(0, 1000000);
    EXPECT_EQ(Edit->TopRow(), Edit->LastRow());
    // The most negative int still lands at row 0.
    Edit->EmLineScroll(0, INT_MIN);
    EXPECT_EQ(Edit->TopRow(), 0);
}

TEST_F(InputMessages, UndoModifyAndTheUndoBuffer)
{
    Load("abc");
    // Cleared after loading, so that only the following edit counts.
    Edit->EditSource().Modified = false;
    EXPECT_FALSE(Edit->EmGetModify());
    EXPECT_FALSE(Edit->EmCanUndo());
    EXPECT_FALSE(Edit->EmUndo());
    TCustomEasyEditSource& src = Edit->EditSource();
    // One insert inside one update makes one undo step.
    src.BeginUpdate(opInsert);
    src.InsertText("x");
    src.EndUpdate();
    EXPECT_TRUE(Edit->EmGetModify());
    EXPECT_TRUE(Edit->EmCanUndo());
    // WmUndo takes back the "x".
    EXPECT_TRUE(Edit->WmUndo());
    EXPECT_EQ(Text(), "abc");
    src.BeginUpdate(opInsert);
    src.InsertText("y");
    src.EndUpdate();
    // Emptying the buffer after a new edit leaves nothing to undo or redo.
    Edit->EmEmptyUndoBuffer();
    EXPECT_FALSE(Edit->EmCanUndo());
    EXPECT_FALSE(src.CanRedo());
}

TEST_F(InputMessages, HideSelectionAndCharFromPos)
{
    Load("abc\ndef");
    // EmHideSelection sets the editor's HideSelection in either direction.
    Edit->EmHideSelection(true);
    EXPECT_TRUE(Edit->HideSelection());
    Edit->EmHideSelection(false);
    EXPECT_FALSE(Edit->HideSelection());
    TPoint p;
    Edit->TextToClient({2, 1}, 0, p);
    const uint32_t answer = Edit->EmCharFromPos((1u << 16) | 2u);
    EXPECT_EQ(static_cast<int>(answer & 0xFFFF), p.X);
    EXPECT_EQ(static_cast<int>(answer >> 16), p.Y);
    EXPECT_FALSE(Edit->EmCanPaste(2));
}

} // namespace
