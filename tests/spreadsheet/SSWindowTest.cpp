// The workbook's window: client-area layout and scroll bars, painting, keys, mouse routing, capture and auto-scroll.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "SSBookFixture.h"
#include "platform/Clipboard.h"
#include "platform/SystemLocale.h"
#include "platform/SysUtils.h"

namespace pendrel {
namespace {

using namespace test;
using namespace vk;

struct ClipboardScope {
    // The member's initializer puts in a headless clipboard when the fixture is built and keeps
    // the previous service so it can be put back.
    std::unique_ptr<IClipboardService> Old = SetClipboardService(std::make_unique<THeadlessClipboard>());
    // Puts the saved service back when the test ends, so later tests see the service that was
    // installed before.
    ~ClipboardScope() { SetClipboardService(std::move(Old)); }
};

class SSWindow : public ::testing::Test, public BookFixture {
protected:
    // As a member, Clip is destroyed before the BookFixture base, so the clipboard is restored
    // while the book still exists.
    ClipboardScope Clip;
    // Each test starts with the sheet, caption bar and scroll bars already placed, so view records
    // and bar rectangles are ready to read.
    void SetUp() override { Book.AlignSubControls(); }
    // The client point inside a laid-out cell (view indices: 1-based columns and rows).
    TPoint In(const std::string& Cell)
    {
        // View data keeps the headers at index 0, so a cell's record sits at its A1 column and row
        // plus one.
        const TsxSSViewCell& C = Sheet().View().Data().Cell(ColOfA1(Cell) + 1, RowOfA1(Cell) + 1);
        // Three pixels in from the corner lands inside the cell rather than on its edge.
        return {C.CellRect.Left + 3, C.CellRect.Top + 3};
    }
    void Click(const std::string& Cell)
    {
        const TPoint P = In(Cell);
        // The press carries the left-button state and the release carries none, as a real click
        // does.
        Book.MouseDown(TMouseButton::mbLeft, {ssLeft}, P.X, P.Y);
        Book.MouseUp(TMouseButton::mbLeft, {}, P.X, P.Y);
    }
    // Keys go through the host, the same path a window key takes, not straight to the sheet.
    void Key(uint16_t K, TShiftState S = {}) { Host.KeyDown(K, S); }
};

TEST_F(SSWindow, ClientAreaAndScrollBarsFollowScrollBarsAndCaptionBar)
{
    // W and H are the host's client size, and E is the scroll bar thickness the host reports.
    const int W = 800, H = 600, E = Host.ScrollBarExtent();
    struct Case {
        TsxScrollBars Bars;
        bool Caption;
        bool HorzShown, VertShown;
    };
    const Case Cases[] = {
        {TsxScrollBars::sbsBoth, true, true, true},         {TsxScrollBars::sbsBoth, false, true, true},
        {TsxScrollBars::sbsHorizontal, true, true, false},  {TsxScrollBars::sbsHorizontal, false, true, false},
        {TsxScrollBars::sbsVertical, true, false, true},    {TsxScrollBars::sbsVertical, false, false, true},
        {TsxScrollBars::sbsNone, true, false, false},       {TsxScrollBars::sbsNone, false, false, false},
    };
    for (const Case& C : Cases) {
        // Each case's trace reads as the bar setting times ten plus the caption flag.
        SCOPED_TRACE(static_cast<int>(C.Bars) * 10 + C.Caption);
        Book.SetShowCaptionBar(C.Caption);
        Book.SetScrollBars(C.Bars);
        Book.AlignSubControls();
        const int BarH = Book.CaptionBar().Height();
        ASSERT_GT(BarH, 0);
        // The strip under the sheet is the caption bar if that shows, else the horizontal bar's
        // thickness if that shows, else nothing.
        const int Strip = C.Caption ? BarH : (C.HorzShown ? E : 0);
        const int SW = C.VertShown ? E : 0;
        EXPECT_EQ(Sheet().BoundsRect(), (TRect{0, 0, W - SW, H - Strip}));
        if (C.Caption)
            EXPECT_EQ(Book.CaptionBar().BoundsRect(), (TRect{0, H - BarH, W, H}));
        // Index 0 records the horizontal bar and index 1 the vertical bar; both are placed even
        // when hidden.
        const auto& HB = Host.PlacedBars[0];
        const auto& VB = Host.PlacedBars[1];
        ASSERT_TRUE(HB.Placed && VB.Placed);
        EXPECT_EQ(HB.Visible, C.HorzShown);
        EXPECT_EQ(VB.Visible, C.VertShown);
        const int HBarH = C.Caption ? BarH : E;
        if (C.HorzShown)
            EXPECT_EQ(HB.Rect, (TRect{C.Caption ? W / 2 : 0, H - HBarH, W - SW, H}));
        // The vertical bar runs the full height only when neither the horizontal bar nor the tabs show.
        if (C.VertShown)
            EXPECT_EQ(VB.Rect, (TRect{W - E, 0, W, H - (C.HorzShown || C.Caption ? HBarH : 0)}));
    }
}

TEST_F(SSWindow, ResizeRelaysOut)
{
    // Changing the client size lays everything out again without any explicit call.
    Host.SetClientSize(500, 300);
    const int E = Host.ScrollBarExtent();
    EXPECT_EQ(Sheet().BoundsRect(), (TRect{0, 0, 500 - E, 300 - Book.CaptionBar().Height()}));
    EXPECT_EQ(Host.PlacedBars[1].Rect.Left, 500 - E);
}

TEST_F(SSWindow, UndoRedoAndClipboardKeysAreTheWindows)
{
    Set("A1", "x");
    Set("A2", "y");
    // Clearing the history makes the first Ctrl+Z do nothing, so A1 keeps x.
    Book.History().Clear();
    Sheet().SetSelection({0, 0, 0, 0});
    Key('Z', {ssCtrl});
    EXPECT_EQ(Text("A1"), "x");
    Sheet().SetSelection({0, 1, 0, 1});
    // Ctrl+X cuts through the window; the sheet's own handling never sees the key, so the selection stays.
    Key('X', {ssCtrl, ssShift});
    EXPECT_EQ(Text("A2"), "");
    EXPECT_EQ(Sheet().SelectionRect(), (TRect{0, 1, 0, 1}));
    // The cut is a single undo step.
    EXPECT_EQ(Book.History().UndoList().Count(), 1);
    Key('Z', {ssCtrl});
    EXPECT_EQ(Text("A2"), "y");
    // Ctrl+Y redoes the cut and the next Ctrl+Z undoes it again, which leaves y on the clipboard
    // from the cut.
    Key('Y', {ssCtrl});
    EXPECT_EQ(Text("A2"), "");
    Key('Z', {ssCtrl});
    Sheet().SetSelection({2, 4, 2, 4});
    Key('V', {ssCtrl});
    // Pasting into C5 writes the cut text and leaves the selection on row index 4.
    EXPECT_EQ(Text("C5"), "y");
    EXPECT_EQ(Sheet().SelectionRect().Top, 4);
    Sheet().SetSelection({1, 1, 1, 1});
    Key('C', {ssCtrl});
    // Copying leaves the selection alone.
    EXPECT_EQ(Sheet().SelectionRect(), (TRect{1, 1, 1, 1}));
    // Without Ctrl the letter is the sheet's.
    Key(VK_DOWN);
    // The down arrow moves the active cell from B2 to row index 2.
    EXPECT_EQ(Sheet().ActiveRow(), 2);
}

TEST_F(SSWindow, F9RecalculatesWithAutomaticRecalculationOff)
{
    Set("A1", "1");
    Set("A2", "=A1*2");
    Book.SetAutoRecalc(false);
    Set("A1", "5");
    // With automatic recalculation off, A2 keeps its old result.
    EXPECT_EQ(Value("A2"), "2");
    Key(VK_F9);
    // F9 recalculates, giving 5 * 2, without turning automatic recalculation on.
    EXPECT_EQ(Value("A2"), "10");
    EXPECT_FALSE(Book.AutoRecalc());
    // A handler that throws still leaves the lock as it was.
    Set("A1", "6");
    Book.OnAfterCalculation = [](TsxCustomSpreadSheetBook&) { throw std::runtime_error("handler"); };
    uint16_t K = VK_F9;
    // Calling KeyDown directly lets the exception reach EXPECT_THROW; the recalculation has
    // already run by then, so A2 shows 12.
    EXPECT_THROW(Book.KeyDown(K, {}), std::runtime_error);
    EXPECT_FALSE(Book.AutoRecalc());
    EXPECT_EQ(Value("A2"), "12");
    Book.OnAfterCalculation = nullptr;
    // With automatic recalculation on, F9 leaves it on.
    Book.SetAutoRecalc(true);
    Key(VK_F9);
    EXPECT_TRUE(Book.AutoRecalc());
}

TEST_F(SSWindow, DragOutsideTheCellsAutoScrollsUntilRelease)
{
    const TPoint B2 = In("B2");
    Host.MousePos = B2;
    Book.MouseDown(TMouseButton::mbLeft, {ssLeft}, B2.X, B2.Y);
    // A left press on a cell captures the mouse for the sheet, and no timer starts yet because the
    // cursor is inside.
    EXPECT_EQ(Book.MouseCapture(), TsxCustomSpreadSheetBook::TsxMouseCapture::mcSheet);
    EXPECT_TRUE(Host.Timers.empty());
    // Below the sheet: the timer runs every 10 ms and each tick scrolls one row.
    Book.MouseMove({ssLeft}, B2.X, Sheet().Height() + 20);
    // The timer is keyed by the book's auto-scroll id, and its value is the interval in
    // milliseconds.
    ASSERT_EQ(Host.Timers.count(TsxCustomSpreadSheetBook::AutoScrollTimerId), 1u);
    EXPECT_EQ(Host.Timers[TsxCustomSpreadSheetBook::AutoScrollTimerId], 10u);
    const int Top = Sheet().View().TopRow();
    Host.FireTimer(TsxCustomSpreadSheetBook::AutoScrollTimerId);
    Host.FireTimer(TsxCustomSpreadSheetBook::AutoScrollTimerId);
    // Two ticks scroll down and stretch the selection from B2 downward within column B.
    EXPECT_GT(Sheet().View().TopRow(), Top);
    EXPECT_EQ(Sheet().SelectionRect().Left, 1);
    EXPECT_GT(Sheet().SelectionRect().Bottom, 1);
    // Back inside: off; out again and released: off.
    Book.MouseMove({ssLeft}, B2.X, B2.Y);
    EXPECT_TRUE(Host.Timers.empty());
    Book.MouseMove({ssLeft}, B2.X, Sheet().Height() + 20);
    EXPECT_FALSE(Host.Timers.empty());
    Book.MouseUp(TMouseButton::mbLeft, {}, B2.X, Sheet().Height() + 20);
    // Releasing stops the timer and ends the capture.
    EXPECT_TRUE(Host.Timers.empty());
    EXPECT_EQ(Book.MouseCapture(), TsxCustomSpreadSheetBook::TsxMouseCapture::mcNone);
    // A move over the headers without a press starts nothing.
    Book.MouseMove({}, 2, 2);
    EXPECT_TRUE(Host.Timers.empty());
}

TEST_F(SSWindow, KeysWaitWhileTheMouseIsCaptured)
{
    const TPoint B2 = In("B2");
    Book.MouseDown(TMouseButton::mbLeft, {ssLeft}, B2.X, B2.Y);
    // While the mouse is captured the arrow key is ignored, so B2 stays active.
    Key(VK_DOWN);
    EXPECT_EQ(Sheet().ActiveRow(), 1);
    Book.MouseUp(TMouseButton::mbLeft, {}, B2.X, B2.Y);
    Key(VK_DOWN);
    EXPECT_EQ(Sheet().ActiveRow(), 2);
    // A right press captures nothing.
    Book.MouseDown(TMouseButton::mbRight, {ssRight}, B2.X, B2.Y);
    EXPECT_EQ(Book.MouseCapture(), TsxCustomSpreadSheetBook::TsxMouseCapture::mcNone);
}

TEST_F(SSWindow, PressOnTheTabsGoesToTheCaptionBar)
{
    Book.AddSheet("Two");
    Book.AlignSubControls();
    const TsxSSTabRecord& T = Book.CaptionBar().Data().Tabs[1];
    // The press goes to the centre of the second tab.
    const int X = (T.Rect.Left + T.Rect.Right) / 2, Y = (T.Rect.Top + T.Rect.Bottom) / 2;
    Book.MouseDown(TMouseButton::mbLeft, {ssLeft}, X, Y);
    // The press lands on the caption bar, which takes the capture.
    EXPECT_EQ(Book.MouseCapture(), TsxCustomSpreadSheetBook::TsxMouseCapture::mcCaptionBar);
    Book.MouseUp(TMouseButton::mbLeft, {}, X, Y);
    // Releasing on the second tab activates page 1.
    EXPECT_EQ(Book.ActivePage(), 1);
}

TEST_F(SSWindow, ScrollBarEventsScrollTheActiveSheet)
{
    // One line down scrolls one row, and the bar's position follows the view.
    Host.Scroll(TScrollBarKind::sbVertical, TScrollCode::scLineDown, 0);
    EXPECT_EQ(Sheet().View().TopRow(), 1);
    EXPECT_EQ(Host.ScrollBar(TScrollBarKind::sbVertical).Pos, 1);
    // Setting the position jumps straight to column index 7.
    Host.Scroll(TScrollBarKind::sbHorizontal, TScrollCode::scPosition, 7);
    EXPECT_EQ(Sheet().View().LeftCol(), 7);
    // A dragged thumb scrolls as it goes.
    Host.Scroll(TScrollBarKind::sbVertical, TScrollCode::scTrack, 30);
    EXPECT_EQ(Sheet().View().TopRow(), 30);
    // Ending the scroll keeps the tracked position.
    Host.Scroll(TScrollBarKind::sbVertical, TScrollCode::scEndScroll, 0);
    EXPECT_EQ(Sheet().View().TopRow(), 30);
}

TEST_F(SSWindow, WheelAndDoubleClickReachTheSheet)
{
    // A wheel delta of -120 scrolls down, and the book reports the event as handled.
    EXPECT_TRUE(Book.MouseWheel({}, -120, 100, 100));
    EXPECT_GT(Sheet().View().TopRow(), 0);
    Sheet().View().SetTopRow(0);
    // Laying out again makes In read cell rectangles for the reset top row.
    Book.AlignSubControls();
    Set("B2", "abc");
    const TPoint B2 = In("B2");
    Book.MouseDown(TMouseButton::mbLeft, {ssLeft}, B2.X, B2.Y);
    Book.MouseUp(TMouseButton::mbLeft, {}, B2.X, B2.Y);
    // The second press carries ssDouble, and DblClick then opens the editor on B2 with its text.
    Book.MouseDown(TMouseButton::mbLeft, {ssLeft, ssDouble}, B2.X, B2.Y);
    Book.DblClick();
    EXPECT_EQ(Sheet().State(), ssEditing);
    EXPECT_EQ(Memo().Text(), "abc");
}

// The sheet that counts its paints.
class CountingSheet : public TsxSSBookSheet {
public:
    using TsxSSBookSheet::TsxSSBookSheet;
    // Counts each paint, then paints as usual.
    void Paint() override
    {
        ++Paints;
        TsxSSBookSheet::Paint();
    }
    int Paints = 0;
};
class CountingBook : public TsxSpreadSheetBook {
public:
    using TsxSpreadSheetBook::TsxSpreadSheetBook;
    // The book builds every new sheet through this method, so its pages are CountingSheets.
    std::shared_ptr<TsxSSBookSheet> GetSheetClass() override { return std::make_shared<CountingSheet>(*this); }
};

TEST_F(SSWindow, BufferedPaintSkipsAnUnchangedSheet)
{
    // Releases the fixture's Owned object before a second book is built on the same host.
    Owned.reset();
    CountingBook B(Host);
    B.AddSheet("Counted");
    // The added sheet is page 1.
    B.SetActivePage(1);
    B.SetBufferedPaint(true);
    B.AlignSubControls();
    // The downcast holds because GetSheetClass built this page.
    auto& S = static_cast<CountingSheet&>(B.Pages(1));
    TBitmap Screen(800, 600);
    Host.Paint(Screen.Canvas(), Host.ClientRect());
    EXPECT_EQ(S.Paints, 1);
    // A pixel from the first paint, kept to compare against the copied bitmap.
    const TColor Grid = Screen.Pixel(400, 5);
    // Nothing changed: the bitmap is copied again without painting the sheet.
    TBitmap Second(800, 600);
    Host.Paint(Second.Canvas(), Host.ClientRect());
    EXPECT_EQ(S.Paints, 1);
    // The second paint copies the buffer, giving the same pixel and no new sheet paint.
    EXPECT_EQ(Second.Pixel(400, 5), Grid);
    // A selection change marks the view changed.
    S.SetSelection({3, 3, 4, 4});
    Host.Paint(Second.Canvas(), Host.ClientRect());
    EXPECT_EQ(S.Paints, 2);
    // Direct painting paints the sheet every time.
    B.SetBufferedPaint(false);
    Host.Paint(Second.Canvas(), Host.ClientRect());
    Host.Paint(Second.Canvas(), Host.ClientRect());
    // Two direct paints add two sheet paints, so the count goes from 2 to 4.
    EXPECT_EQ(S.Paints, 4);
}

TEST_F(SSWindow, BookWithoutSheetsPaintsARaisedPanelAndIgnoresInput)
{
    Book.Clear();
    ASSERT_EQ(Book.PageCount(), 0);
    TBitmap Screen(800, 600);
    Host.Paint(Screen.Canvas(), Host.ClientRect());
    // The empty book paints a raised panel: face colour inside, highlight at the top-left and
    // shadow at the bottom-right.
    EXPECT_EQ(Screen.Pixel(400, 300), ColorToRGB(clBtnFace));
    EXPECT_EQ(Screen.Pixel(0, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(Screen.Pixel(799, 599), ColorToRGB(clBtnShadow));
    // Every input below must return without effect: no timer starts, the wheel is not handled and
    // no sheet appears.
    uint16_t K = VK_DOWN;
    Book.KeyDown(K, {});
    K = 'Z';
    Book.KeyDown(K, {ssCtrl});
    K = VK_F9;
    Book.KeyDown(K, {});
    char C = 'a';
    Book.KeyPress(C);
    Book.MouseDown(TMouseButton::mbLeft, {ssLeft}, 100, 100);
    Book.MouseMove({ssLeft}, 100, 900);
    EXPECT_TRUE(Host.Timers.empty());
    Book.DblClick();
    EXPECT_FALSE(Book.MouseWheel({}, -120, 100, 100));
    Book.MouseUp(TMouseButton::mbLeft, {}, 100, 100);
    Book.Timer(TsxCustomSpreadSheetBook::AutoScrollTimerId);
    Book.Scroll(TScrollBarKind::sbVertical, TScrollCode::scLineDown, 0);
    Book.FocusChanged(true);
    EXPECT_EQ(Book.PageCount(), 0);
}

TEST_F(SSWindow, ResizeTakesTheFocusOnlyFromAVisibleEditor)
{
    Host.SetFocus();
    char C = '7';
    Book.KeyPress(C);
    ASSERT_EQ(Sheet().State(), ssEditing);
    // Return commits the entry to A1 and hides the editor, leaving A2 active.
    Memo().KeyDown(VK_RETURN);
    ASSERT_FALSE(Memo().Visible());
    // The editor exists but is hidden: another widget keeps the focus through a resize.
    Host.SetFocused(false);
    Host.SetClientSize(700, 500);
    // The resize leaves the focus where it was.
    EXPECT_FALSE(Host.Focused());
    // A visible editor is ended by the resize, which takes the focus.
    Host.SetFocus();
    C = '8';
    Book.KeyPress(C);
    ASSERT_TRUE(Memo().Visible());
    // The resize commits the visible editor's 8 into A2 and takes the focus.
    Host.SetClientSize(600, 400);
    EXPECT_TRUE(Host.Focused());
    EXPECT_FALSE(Memo().Visible());
    EXPECT_EQ(Text("A2"), "8");
}

TEST_F(SSWindow, TabCommitsOnceThroughTheWindow)
{
    Host.SetFocus();
    int Ended = 0;
    Book.OnEndEdit = [&](TsxSSBookSheet&) { ++Ended; };
    const int Steps = Book.History().UndoList().Count();
    char C = '7';
    // A printable key sent through the host starts editing A1.
    Host.KeyPress(C);
    ASSERT_EQ(Sheet().State(), ssEditing);
    // Tab commits once: there is one end-edit event and one undo step, and B1 becomes active.
    Memo().KeyDown(VK_TAB);
    EXPECT_EQ(Text("A1"), "7");
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(Book.History().UndoList().Count(), Steps + 1);
    EXPECT_EQ(Sheet().ActiveCol(), 1);
    // F2 and Escape through the window leave the cell and the undo list as they were.
    Sheet().SetSelection({0, 0, 0, 0});
    Key(VK_F2);
    ASSERT_EQ(Sheet().State(), ssEditing);
    Memo().Type("0");
    // Escape discards the typed 0, so there is no end-edit event and no undo step.
    Memo().KeyDown(VK_ESCAPE);
    EXPECT_EQ(Text("A1"), "7");
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(Book.History().UndoList().Count(), Steps + 1);
}

TEST_F(SSWindow, CaptionEnterRenamesOnce)
{
    int Renames = 0;
    Book.OnChangeSheetCaption = [&](TsxSSBookSheet&, std::string&) { ++Renames; };
    // Opens the editor over the active sheet's tab.
    Book.EditActiveSheetCaption();
    TsxSSInplaceTextEdit* E = Book.CaptionBar().CaptionEditor();
    ASSERT_NE(E, nullptr);
    // The downcast to the headless memo lets the test send keys and type text.
    auto& M = static_cast<THeadlessMemo&>(E->Memo());
    ASSERT_TRUE(M.Visible());
    M.KeyDown(VK_END);
    M.Type("x");
    // Return applies the caption once, so the rename event fires a single time.
    M.KeyDown(VK_RETURN);
    EXPECT_EQ(Sheet().Caption(), "Sheet1x");
    EXPECT_EQ(Renames, 1);
}

TEST_F(SSWindow, FormattedNumberResultsAreRightAligned)
{
    Set("A1", "1234.5");
    Set("B1", "=A1*2");
    Set("C1", "=\"a\"");
    // B1 gets format 4, which the expectation below shows as 2,469.00.
    Obj("B1")->CellStyle().SetStoredFormat(4);
    Book.AlignSubControls();
    // View records (2, 1) and (3, 1) are B1 and C1.
    const TsxSSViewCell& B1 = Sheet().View().Data().Cell(2, 1);
    const TsxSSViewCell& C1 = Sheet().View().Data().Cell(3, 1);
    uint16_t Color = 0;
    bool Number = false, Bool = false;
    // Storage takes the column first and then the row, so (1, 0) is B1; DisplayText sets Number
    // for the formatted result.
    ASSERT_EQ(Sheet().View().DisplayText(Sheet().Storage().GetCellRec(1, 0), Color, Number, Bool), "2,469.00");
    EXPECT_TRUE(Number);
    EXPECT_EQ(B1.Text.HorzAlign, TsxHorzTextAlign::haRIGHT);
    // A formula that yields text keeps left alignment.
    EXPECT_EQ(C1.Text.HorzAlign, TsxHorzTextAlign::haLEFT);
}

TEST_F(SSWindow, ShowingOrHidingTheWindowLaysItOutAgain)
{
    for (const bool Showing : {true, false}) {
        SCOPED_TRACE(Showing);
        // A change made while the notifications were held is not laid out yet.
        Book.BookListener().BeginUpdate();
        Sheet().Storage().SetCellText(1, 1, Showing ? "shown" : "hidden");
        Book.BookListener().EndUpdate();
        const TsxSSViewCell& B2 = Sheet().View().Data().Cell(2, 2);
        ASSERT_TRUE(B2.Text.Lines.empty() || B2.Text.Lines[0].Text != (Showing ? "shown" : "hidden"));
        // Clearing the bar records shows whether the showing change places the bars again.
        Host.PlacedBars[0] = Host.PlacedBars[1] = {};
        // Showing or hiding lays everything out again, which picks up the held change and places
        // both bars.
        Host.ShowingChange(Showing);
        const TsxSSViewCell& Now = Sheet().View().Data().Cell(2, 2);
        ASSERT_EQ(Now.Text.Lines.size(), 1u);
        EXPECT_EQ(Now.Text.Lines[0].Text, Showing ? "shown" : "hidden");
        EXPECT_TRUE(Host.PlacedBars[0].Placed && Host.PlacedBars[1].Placed);
    }
}

TEST_F(SSWindow, ContextMenuRequestsFollowThePressesClaim)
{
    // The client origin on screen is (100, 200), so each screen point is the client point plus
    // that offset.
    Host.Origin = {100, 200};
    const TPoint B2 = In("B2");
    std::vector<std::string> Calls;
    bool Claim = false;
    Book.OnContextPopup = [&](TsxCustomSpreadSheetBook&, TPoint At, bool& Handled) {
        Calls.push_back("handler " + std::to_string(At.X) + "," + std::to_string(At.Y));
        Handled = Claim;
    };
    Book.OnSheetPopupMenu = [&](TsxSSBookSheet&, int, int) { Calls.push_back("sheet popup"); };
    auto rightClick = [&] {
        Book.MouseDown(TMouseButton::mbRight, {ssRight}, B2.X, B2.Y);
        Book.MouseUp(TMouseButton::mbRight, {}, B2.X, B2.Y);
    };
    // The screen point expected for B2's press.
    const std::string At = std::to_string(B2.X + 100) + "," + std::to_string(B2.Y + 200);

    // Nothing claims the press: the sheet's popup event runs, and the request that follows goes
    // through the handler again and on to the parent.
    rightClick();
    // The request that follows an unclaimed press asks the handler again and, still unclaimed,
    // reports false so it is passed on.
    EXPECT_FALSE(Host.ContextPopup(B2.X, B2.Y));
    EXPECT_EQ(Calls, (std::vector<std::string>{"handler " + At, "sheet popup", "handler " + At}));

    // The handler claims the press: the request that follows is taken without asking again; a
    // menu key after it is a request of its own.
    Calls.clear();
    Claim = true;
    rightClick();
    // After a claimed press, the request is taken without calling the handler.
    EXPECT_TRUE(Host.ContextPopup(B2.X, B2.Y));
    EXPECT_EQ(Calls, (std::vector<std::string>{"handler " + At}));
    Claim = false;
    // A request with no press before it asks the handler, at client (10, 20) plus the origin.
    EXPECT_FALSE(Host.ContextPopup(10, 20));
    EXPECT_EQ(Calls.back(), "handler 110,220");

    // An attached menu takes the sheet's popups and is shown at the screen point.
    Calls.clear();
    Book.PopupMenu = [&](TPoint P) { Calls.push_back("menu " + std::to_string(P.X) + "," + std::to_string(P.Y)); };
    rightClick();
    EXPECT_TRUE(Host.ContextPopup(B2.X, B2.Y));
    // With a menu attached, the sheet popup event does not run; the menu gets the screen point
    // after the handler's two calls.
    EXPECT_EQ(Calls, (std::vector<std::string>{"handler " + At, "handler " + At, "menu " + At}));
}

TEST_F(SSWindow, LocaleChangeReadsTheCurrencyAgain)
{
    TLocaleScope Scope(TLocaleSettings::EnglishUS());
    TLocaleSettings Fresh = TLocaleSettings::EnglishUS();
    Fresh.CurrencyString = "EUR";
    Fresh.CurrencyFormat = 3;
    Fresh.DecimalSeparator = ',';
    // LocaleChange reads the system locale through this reader.
    SetSystemLocaleReader([Fresh] { return Fresh; });
    Host.LocaleChange();
    // Clears the reader once the change has been read.
    SetSystemLocaleReader(nullptr);
    EXPECT_EQ(Locale().CurrencyString, "EUR");
    EXPECT_EQ(Locale().CurrencyFormat, 3);
    // Only the currency fields are taken again; the decimal separator stays the US '.'.
    EXPECT_EQ(Locale().DecimalSeparator, '.');
}

} // namespace
} // namespace pendrel
