// Editor paint driver: row layout, invalidation after edits, pixels of a painted view, pages.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/view/EasyEditor.h"
#include "platform/EditorHost.h"
#include "platform/Graphics.h"

using namespace pendrel;

namespace {

// A line's last wrap row has an EndChar of INT_MAX, and positions use this value for the end of a
// line or for a row below all others.
constexpr int MaxInt = INT_MAX;
using EO = TEasyEditorOption;
using SO = TEasySourceOption;

// An editor whose paint lock a test can raise.
class TTestEdit : public TEasyEdit {
public:
    // Gives tests direct read and write access to the editor's paint-lock counter.
    int& PaintLock() { return FPaintLock; }
};

std::string Lines(int Count, const std::string& Prefix = "line ")
{
    std::string s;
    for (int i = 0; i < Count; ++i)
        s += Prefix + std::to_string(i) + "\n";
    return s;
}

// A headless editor with the default font; sizes in its painter's cells.
class ViewPaintFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Edit = std::make_unique<TTestEdit>();
        // The pixel expectations assume this font's cell size, so without it the test is skipped.
        // The check runs before any host is attached.
        if (Edit->Font().FamilyName() != "Liberation Mono")
            GTEST_SKIP() << "fonts-liberation2 is not installed";
        // Read from the painter, replacing the defaults declared below.
        Cw = Edit->Painter().GetCharWidth();
        Lh = Edit->Painter().GetLineHeight();
        // A new host each time SetUp runs, including the calls from tests that loop over cases.
        Host = std::make_unique<THeadlessHost>(640, 480);
        Edit->SetHost(Host.get());
    }
    void TearDown() override
    {
        // A test may have reset Edit, and looping tests call TearDown themselves before gtest
        // calls it again, so Edit can already be null here.
        if (Edit)
            Edit->SetHost(nullptr);
        // Edit goes first; otherwise the member order would destroy Host before the editor.
        Edit.reset();
    }

    void Load(const std::string& Text) { Edit->Lines().SetText(Text); }

    // Types S at the caret as one edit.
    void Type(const std::string& S)
    {
        TCustomEasyEditSource& src = Edit->EditSource();
        src.BeginUpdate(opInsert);
        src.InsertText(S);
        // Moves the caret past the inserted text, so that a later Type continues after it.
        src.MoveCaretBy(static_cast<int>(S.size()), 0);
        src.EndUpdate();
    }

    // Resizes the window so that the text area holds Columns characters.
    void TextColumns(int Columns)
    {
        // The text area is Columns cells wide. For example, with a TextLeftOffset of 40 and Cw of
        // 8, 10 columns give a client width of 120 pixels.
        Host->SetClientSize(Edit->TextLeftOffset() + Columns * Cw, 480);
        // Resize makes the editor take the new client size, so wrapping uses it.
        Edit->Resize();
    }

    std::vector<TEasyWrapRow> RowsOf(int Line)
    {
        std::vector<TEasyWrapRow> r;
        TEasyWrapList& w = *Edit->WrapList();
        // Rows are made on demand, so the rows of Line are requested before the list is scanned.
        w.RequestRows(Line, false);
        // The list may hold rows of many lines; only those of Line are kept, in list order.
        for (int i = 0; i < w.Count(); ++i)
            if (w.Items(i).Line == Line)
                r.push_back(w.Items(i));
        return r;
    }

    // Paints the whole client area into a bitmap.
    std::unique_ptr<TBitmap> PaintAll()
    {
        const TRect c = Host->ClientRect();
        auto bmp = std::make_unique<TBitmap>(c.Width(), c.Height());
        // The client rect serves as both the bitmap size and the area painted.
        Edit->Paint(bmp->Canvas(), c);
        return bmp;
    }

    std::unique_ptr<TTestEdit> Edit;
    std::unique_ptr<THeadlessHost> Host;
    // Defaults that apply until SetUp reads the painter's real cell size.
    int Cw = 8;
    int Lh = 16;
};

class ViewLayout : public ViewPaintFixture {};
class ViewInvalidation : public ViewPaintFixture {};
class ViewPaint : public ViewPaintFixture {};
class ViewPages : public ViewPaintFixture {};

// The most frequent colour of a rectangle.
TColor Dominant(const TBitmap& B, const TRect& R)
{
    // Counts each colour inside R, clipped to the bitmap.
    std::map<TColor, int> counts;
    for (int y = std::max(R.Top, 0); y < std::min(R.Bottom, B.Height()); ++y)
        for (int x = std::max(R.Left, 0); x < std::min(R.Right, B.Width()); ++x)
            ++counts[B.Pixel(x, y)];
    // -1 comes back for a rectangle with no pixels inside the bitmap.
    TColor best = -1;
    int n = -1;
    // The strict comparison keeps the first of tied colours, which is the lowest TColor in map
    // order.
    for (auto [c, k] : counts)
        if (k > n) {
            best = c;
            n = k;
        }
    return best;
}

// Pixels where red clearly leads (antialiased ink of red text).
int CountReddish(const TBitmap& B, const TRect& R)
{
    int n = 0;
    for (int y = std::max(R.Top, 0); y < std::min(R.Bottom, B.Height()); ++y)
        for (int x = std::max(R.Left, 0); x < std::min(R.Right, B.Width()); ++x) {
            const TColor p = B.Pixel(x, y);
            // Red sits in the low byte, green in the next and blue above it.
            const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
            // Counts pixels whose red beats the larger of green and blue by more than 60: (200,
            // 100, 90) counts, (150, 120, 40) does not.
            n += r - std::max(g, b) > 60;
        }
    return n;
}

} // namespace

// ---- layout -----------------------------------------------------------------------------------

TEST_F(ViewLayout, WrapCutsAtDelimitersAndObjects)
{
    struct Case {
        const char* Name;
        std::string Text;
        std::vector<std::pair<int, int>> Rows;  // [start, end) with MaxInt for the line's end
    };
    // At a width of 10 columns, "abcd efgh ijkl" breaks after the blank at index 9, so row 0 is
    // [0, 10). In "abcdefghij klm" the blank at index 10 stays on row 0, giving [0, 11). In the
    // object case, the byte at index 9 opens row 1.
    const std::vector<Case> cases = {
        {"three words, the second blank ends the row", "abcd efgh ijkl", {{0, 10}, {10, MaxInt}}},
        {"no delimiter: cut after the width", "abcdefghijklmno", {{0, 10}, {10, MaxInt}}},
        {"a blank just past the width stays on the row", "abcdefghij klm", {{0, 11}, {11, MaxInt}}},
        {"an object character starts the next row", std::string("abcdefghi\x01klmno"), {{0, 9}, {9, MaxInt}}},
        {"fits exactly", "abcdefghij", {{0, MaxInt}}},
        {"empty line", "", {{0, MaxInt}}},
        {"three rows", "abcdefghijklmnopqrstuvwxy", {{0, 10}, {10, 20}, {20, MaxInt}}},
    };
    Edit->SetWordWrap(true);
    // Ten text columns for every case.
    TextColumns(10);
    for (const Case& c : cases) {
        // The line that follows checks that one line's rows do not spill onto the next.
        Load(c.Text + "\nnext\n");
        const std::vector<TEasyWrapRow> rows = RowsOf(0);
        ASSERT_EQ(rows.size(), c.Rows.size()) << c.Name;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].StartChar, c.Rows[i].first) << c.Name << " row " << i;
            EXPECT_EQ(rows[i].EndChar, c.Rows[i].second) << c.Name << " row " << i;
        }
        // "next" fits in one row.
        ASSERT_EQ(RowsOf(1).size(), 1u) << c.Name;
    }
}

TEST_F(ViewLayout, WrapIsLazyAndFilledOnDemand)
{
    Edit->SetWordWrap(true);
    TextColumns(10);
    // Each line is 15 characters plus its number, more than 10 columns, so each one wraps into two
    // rows.
    Load(Lines(5000, "abcd efgh ijkl "));
    TEasyWrapList& w = *Edit->WrapList();
    // The relayout has made some rows.
    ASSERT_GT(w.Count(), 0);
    // A full relayout stops a few hundred lines below the top.
    EXPECT_LT(w.Items(w.Count() - 1).Line, 600);
    // Rows further down are made when they are asked for, without gaps.
    const std::vector<TEasyWrapRow> rows = RowsOf(4000);
    ASSERT_EQ(rows.size(), 2u);
    for (int i = 1; i < w.Count(); ++i) {
        // Consecutive rows belong to the same line or the next one; a larger step would leave some
        // lines without rows.
        const int step = w.Items(i).Line - w.Items(i - 1).Line;
        ASSERT_TRUE(step == 0 || step == 1) << "gap at row " << i;
    }
    // An edit far below the known rows leaves no gap either (the view does not follow the caret).
    Edit->SetWordWrap(false);
    // Switching wrap off and on drops the rows and lays out from the top again.
    Edit->SetWordWrap(true);
    SetEasyActiveEditor(Edit->EditSource(), nullptr);
    ASSERT_LT(w.Items(w.Count() - 1).Line, 600);
    Edit->EditSource().SetCaret(0, 4500);
    Type("x");
    // A line break there changes the line count too.
    TCustomEasyEditSource& src = Edit->EditSource();
    src.SetCaret(2, 4700);
    src.BeginUpdate(opBreak);
    src.BreakLine();
    src.EndUpdate();
    w.RequestRows(4800, false);
    for (int i = 1; i < w.Count(); ++i) {
        const int step = w.Items(i).Line - w.Items(i - 1).Line;
        ASSERT_TRUE(step == 0 || step == 1) << "gap at row " << i;
    }
}

TEST_F(ViewLayout, LongLineWrapsLinearly)
{
    Edit->SetWordWrap(true);
    TextColumns(50);
    // Two million characters in one line, with a blank at every 13th position from index 7.
    std::string big(2000000, 'x');
    for (size_t i = 7; i < big.size(); i += 13)
        big[i] = ' ';
    Load(big + "\n");
    const std::vector<TEasyWrapRow> rows = RowsOf(0);
    // A row holds at most 51 characters (50 columns plus a blank just past them), so there must be
    // more than 2000000 / 51 rows.
    ASSERT_GT(rows.size(), 2000000u / 51);
    int64_t covered = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int end = rows[i].EndChar == MaxInt ? static_cast<int>(big.size()) : rows[i].EndChar;
        ASSERT_LE(end - rows[i].StartChar, 51);
        // The rows are contiguous.
        if (i > 0)
            ASSERT_EQ(rows[i].StartChar, rows[i - 1].EndChar);
        covered += end - rows[i].StartChar;
    }
    // Together the rows cover the whole line.
    EXPECT_EQ(covered, static_cast<int64_t>(big.size()));
    // Painting the bottom of it reads no line past its end.
    Edit->ScrollToRow(static_cast<int>(rows.size()) - 3);
    // Paints with the view scrolled to three rows above the last row.
    PaintAll();
}

TEST_F(ViewLayout, FormattingMarksText)
{
    struct Case {
        const char* Name;
        bool UseTab;
        std::map<int, char> Override;  // OnGetFormattingMark answers
        std::string Line;
        std::string Expected;
    };
    const std::string dot = "\xB7", tab = "\xBB", end = "\xB6";
    // From the cases, kind 0 is the blank mark, kind 1 the tab mark and kind 2 the line-end mark,
    // and answering 0 paints no mark. With tab stops every 8 columns, a tab after "a" spans
    // columns 1 to 7, with its mark in column 3.
    const std::vector<Case> cases = {
        {"tab mark as the third character of a 7-column span", true, {}, "a\tb",
         "a" + dot + dot + tab + dot + dot + dot + dot + "b" + end},
        {"blanks become marks", true, {}, "a b", "a" + dot + "b" + end},
        {"a one-column tab: the mark at its start", true, {}, "abcdefg\tx", "abcdefg" + tab + "x" + end},
        {"no line-end mark when it is 0", true, {{2, 0}}, "a b", "a" + dot + "b"},
        {"without a blank mark blanks stay", true, {{0, 0}}, "a b\tc", "a b " + tab + "   c" + end},
        {"no marks at all leaves the text", true, {{0, 0}, {1, 0}, {2, 0}}, "a\tb", "a\tb"},
        {"without srUseTab the stored text and no tab mark", false, {}, "a b", "a" + dot + "b" + end},
    };
    for (const Case& c : cases) {
        Edit->SetOptions(Edit->Options() + TEasyEditorOptions{EO::eoPaintFormattingMarks});
        // srUseTab is added or removed for each case.
        TEasySourceOptions so = Edit->SourceOptions();
        if (c.UseTab)
            so += TEasySourceOptions{SO::srUseTab};
        else
            so -= TEasySourceOptions{SO::srUseTab};
        Edit->SetSourceOptions(so);
        // The handler captures the current case by reference and is replaced on each iteration, so
        // it answers for this case only.
        Edit->OnGetFormattingMark = [&](TObject*, uint8_t Kind, char& Mark) {
            auto it = c.Override.find(Kind);
            if (it != c.Override.end())
                Mark = it->second;
        };
        Load(c.Line + "\n");
        std::string s;
        Edit->GetDisplayText(0, s);
        EXPECT_EQ(s, c.Expected) << c.Name;
    }
}

// ---- invalidation -----------------------------------------------------------------------------

TEST_F(ViewInvalidation, TypingRepaintsOneLine)
{
    // For each case: whether the invalidated rect should start at x 0, and whether it should take
    // in the line-number column.
    struct Case {
        const char* Name;
        std::function<void(TTestEdit&)> Setup;
        bool FromZero;        // the gutter shows line-dependent content
        bool LessNumbers;     // the line-number column is included
    };
    const std::vector<Case> cases = {
        {"plain gutter: from the text's left", [](TTestEdit&) {}, false, false},
        {"line numbers in their column: the column too",
         [](TTestEdit& e) { e.LineNumbers()->SetVisible(true); }, false, true},
        {"line numbers on the gutter: from 0",
         [](TTestEdit& e) {
             e.LineNumbers()->SetVisible(true);
             e.LineNumbers()->SetOptions({TEasyLineNumbersOption::lnPaintOnGutter});
         },
         true, false},
        {"wrap images under word wrap: from 0",
         [](TTestEdit& e) {
             e.SetWordWrap(true);
             e.SetOptions(e.Options() + TEasyEditorOptions{EO::eoPaintWrapBookmark});
         },
         true, false},
    };
    for (const Case& c : cases) {
        // Each case sets up a fresh editor and host; a skipped setup ends the whole test.
        SetUp();
        if (IsSkipped())
            return;
        c.Setup(*Edit);
        Load(Lines(40));
        Edit->EditSource().SetCaret(2, 3);
        // Only the invalidations caused by the edit are recorded.
        Host->ClearRecord();
        Type("x");
        // One rect, and no full repaint.
        ASSERT_EQ(Host->InvalidateAllCount, 0) << c.Name;
        ASSERT_EQ(Host->Invalidated.size(), 1u) << c.Name;
        const TRect r = Host->Invalidated[0];
        // With a plain gutter the rect starts at the text's left edge. With line numbers in their
        // own column it takes in that column too. With gutter content that depends on the line it
        // starts at x 0.
        int left = Edit->TextLeftOffset();
        if (c.LessNumbers)
            left -= Edit->LineNumberWidth();
        EXPECT_EQ(r.Left, c.FromZero ? 0 : left) << c.Name;
        EXPECT_EQ(r.Top, 3 * Lh) << c.Name;
        EXPECT_EQ(r.Bottom, 4 * Lh) << c.Name;
        // Each rect reaches the client's right edge.
        EXPECT_EQ(r.Right, Host->ClientRect().Right) << c.Name;
        // Ends this case's editor before the next SetUp.
        TearDown();
    }
}

TEST_F(ViewInvalidation, JoinUnderWrapRepaintsToTheBottom)
{
    // Under word wrap a join changes the row count, so the rows below the join move.
    Edit->SetWordWrap(true);
    Load(Lines(40));
    Edit->EditSource().SetCaret(6, 3);
    Host->ClearRecord();
    TCustomEasyEditSource& src = Edit->EditSource();
    src.BeginUpdate(opJoin);
    src.JoinLines();
    src.EndUpdate();
    // Either a full invalidation, or a rect from row 3 down to the client's bottom, satisfies the
    // test.
    bool toBottom = Host->InvalidateAllCount > 0;
    for (const TRect& r : Host->Invalidated)
        toBottom = toBottom || (r.Top <= 3 * Lh && r.Bottom == Host->ClientRect().Bottom);
    EXPECT_TRUE(toBottom);
    EXPECT_EQ(Edit->Lines().Get(3), "line 3line 4");
}

TEST_F(ViewInvalidation, PaintLockPaintsNothing)
{
    Load(Lines(5));
    TBitmap bmp(640, 480);
    // A lime background tells painted pixels apart from untouched ones.
    bmp.Canvas().Brush().SetColor(clLime);
    bmp.Canvas().FillRect({0, 0, 640, 480});
    // With the lock raised, Paint draws nothing: the text area and the gutter both stay lime.
    Edit->PaintLock() = 1;
    Edit->Paint(bmp.Canvas(), {0, 0, 640, 480});
    EXPECT_EQ(bmp.Pixel(100, 5), ColorToRGB(clLime));
    EXPECT_EQ(bmp.Pixel(5, 5), ColorToRGB(clLime));
    // Once the lock is lowered, the same call paints over the gutter pixel.
    Edit->PaintLock() = 0;
    Edit->Paint(bmp.Canvas(), {0, 0, 640, 480});
    EXPECT_NE(bmp.Pixel(5, 5), ColorToRGB(clLime));
}

TEST(ViewInvalidationShift, PositionShiftRule)
{
    // P is moved by an edit at (EX, EY) that changes columns by DX and lines by DY.
    struct Case {
        TPoint P;
        int EX, EY, DX, DY;
        TPoint Expected;
    };
    // Inserting 2 at (3, 2) moves (3, 2) to (5, 2) but leaves (2, 2) alone. Deleting 2 there
    // leaves (3, 2) and moves (6, 2) to (4, 2); deleting 9 from (4, 2) stops at column 0. A break
    // at (3, 2) sends (5, 2) to (5 - 3, 3) = (2, 3). A join at (6, 2) brings (2, 3) to (2 + 6, 2)
    // = (8, 2). Removing 4 lines at row 2 moves (1, 9) to (1, 5).
    const std::vector<Case> cases = {
        // Same line: inserts move positions at or right of the edit, deletions those right of it.
        {{5, 2}, 3, 2, 2, 0, {7, 2}},
        {{3, 2}, 3, 2, 2, 0, {5, 2}},
        {{2, 2}, 3, 2, 2, 0, {2, 2}},
        {{3, 2}, 3, 2, -2, 0, {3, 2}},
        {{6, 2}, 3, 2, -2, 0, {4, 2}},
        {{4, 2}, 3, 2, -9, 0, {0, 2}},
        {{5, 1}, 3, 2, 2, 0, {5, 1}},
        {{MaxInt, 2}, 3, 2, 2, 0, {MaxInt, 2}},
        // A line break at (3, 2): the tail of line 2 and the lines below move down.
        {{5, 2}, 3, 2, -3, 1, {2, 3}},
        {{1, 2}, 3, 2, -3, 1, {1, 2}},
        {{4, 5}, 3, 2, -3, 1, {4, 6}},
        {{4, 1}, 3, 2, -3, 1, {4, 1}},
        {{MaxInt, 2}, 3, 2, -3, 1, {MaxInt, 3}},
        // A join at (6, 2): line 3 moves up behind column 6.
        {{2, 3}, 6, 2, 6, -1, {8, 2}},
        {{2, 5}, 6, 2, 6, -1, {2, 4}},
        {{MaxInt, 3}, 6, 2, 6, -1, {MaxInt, 2}},
        {{4, MaxInt}, 6, 2, 6, -1, {4, MaxInt}},
        // Several lines removed: positions below keep their column.
        {{1, 9}, 0, 2, 0, -4, {1, 5}},
        {{1, 2}, 0, 0, 0, -5, {1, 0}},
    };
    for (const Case& c : cases) {
        TPoint p = c.P;
        // Static, so no editor is needed.
        TCustomEasyEdit::ShiftPosition(p, c.EX, c.EY, c.DX, c.DY);
        EXPECT_EQ(p, c.Expected) << "(" << c.P.X << "," << c.P.Y << ") by (" << c.EX << "," << c.EY << "," << c.DX
                                 << "," << c.DY << ")";
    }
}

TEST(ViewInvalidationSource, ChangedLineRecords)
{
    // A listener that keeps the Pos of each lines-changed notification; a Param of 0 carries none.
    struct TRecorder : TObject {
        std::vector<TPoint> Ranges;
        void Listen(TObject*, intptr_t Param)
        {
            if (Param != 0) {
                // A nonzero Param carries a pointer to the notification.
                auto* n = reinterpret_cast<TEasyChangeNotification*>(Param);
                if (n->Kind == cnLinesChanged)
                    Ranges.push_back(n->Pos);
            }
        }
    };
    TEasyEditSource src;
    src.Strings().SetText("abc\ndef\nghi\n");
    TRecorder rec;
    // The member function and the object are registered as a pair, and the same pair is removed at
    // the end.
    src.AddListener(&TRecorder::Listen, &rec);
    // Runs an action and returns only the ranges that action produced.
    auto run = [&](auto Action) {
        rec.Ranges.clear();
        Action();
        return rec.Ranges;
    };
    EXPECT_EQ(run([&] { src.SetCaret(1, 1); src.InsertText("x"); }), (std::vector<TPoint>{{1, 1}}));
    EXPECT_EQ(run([&] { src.SetCaret(1, 2); src.DeleteText(1); }), (std::vector<TPoint>{{2, 2}}));
    EXPECT_EQ(run([&] { src.SetCaret(1, 0); src.BreakLine(); }), (std::vector<TPoint>{{0, 1}}));
    EXPECT_EQ(run([&] { src.SetCaret(1, 0); src.JoinLines(); }), (std::vector<TPoint>{{0, 0}}));
    EXPECT_EQ(run([&] { src.Strings().SetText("one\ntwo\n"); }), (std::vector<TPoint>{{0, MaxInt}}));
    // Only that some record arrives is checked.
    EXPECT_FALSE(run([&] { src.InsertLine(1, "mid"); }).empty());
    src.RemoveListener(&TRecorder::Listen, &rec);
}

TEST_F(ViewInvalidation, StreamBlockOverThreeRows)
{
    Load(Lines(20));
    Host->ClearRecord();
    // A stream block from (3, 2) to (4, 4).
    Edit->RepaintBlock({3, 2, 4, 4}, TEasyBlockMode::bmStream);
    ASSERT_EQ(Host->Invalidated.size(), 3u);
    const int tlo = Edit->TextLeftOffset(), w = Host->ClientRect().Right;
    // The first row runs from column 3 to the right edge, the middle row across the whole text,
    // and the last row from the text's left edge up to column 4.
    EXPECT_EQ(Host->Invalidated[0], (TRect{tlo + 3 * Cw, 2 * Lh, w, 3 * Lh}));
    EXPECT_EQ(Host->Invalidated[1], (TRect{tlo, 3 * Lh, w, 4 * Lh}));
    EXPECT_EQ(Host->Invalidated[2], (TRect{tlo, 4 * Lh, tlo + 4 * Cw, 5 * Lh}));
}

// ---- painting ---------------------------------------------------------------------------------

TEST_F(ViewPaint, SelectionGutterAndMargin)
{
    Load(Lines(10));
    // The margin is at column 20.
    Edit->Margin().SetPosition(20);
    Edit->SelectBlock({1, 2, 4, 2}, TEasyBlockMode::bmStream);
    auto bmp = PaintAll();
    const int tlo = Edit->TextLeftOffset();
    // Selected cells take the selection's background, the others the editor's.
    const TRect sel{tlo + 2 * Cw, 2 * Lh, tlo + 3 * Cw, 3 * Lh};
    // The sampled cell is column 2, inside the selection and away from its edges.
    EXPECT_EQ(Dominant(*bmp, sel), ColorToRGB(Edit->Colors()->EffectiveSelBackColor()));
    // Columns 6 and 7 of the same row lie outside the selection.
    EXPECT_EQ(Dominant(*bmp, {tlo + 6 * Cw, 2 * Lh, tlo + 8 * Cw, 3 * Lh}), ColorToRGB(clWindow));
    // The gutter: its brush, then its edge.
    const int gw = Edit->Gutter()->GetPaintWidth();
    // The sample stays a few pixels off the gutter's right edge, whose last pixel column is drawn
    // with the pen.
    EXPECT_EQ(Dominant(*bmp, {2, 0, gw - 4, 5 * Lh}), ColorToRGB(Edit->Gutter()->Brush().Color()));
    EXPECT_EQ(bmp->Pixel(gw - 1, 30), ColorToRGB(Edit->Gutter()->Pen().Color()));
    // The margin line.
    EXPECT_EQ(bmp->Pixel(tlo + 20 * Cw, 300), ColorToRGB(Edit->Margin().Pen().Color()));
    // MarginX is the same x at which the line was painted.
    EXPECT_EQ(Edit->MarginX(), tlo + 20 * Cw);
    // Three pixels right of the margin line is background.
    EXPECT_EQ(bmp->Pixel(tlo + 20 * Cw + 3, 300), ColorToRGB(clWindow));
}

TEST_F(ViewPaint, LineNumbersWithAndWithoutBeyondEof)
{
    // Runs once without and once with lnPaintBeyondEof, each time on a fresh editor.
    for (bool beyond : {false, true}) {
        SetUp();
        if (IsSkipped())
            return;
        TEasyLineNumbers& n = *Edit->LineNumbers();
        n.SetVisible(true);
        n.SetColor(clRed);
        n.SetBackColor(clYellow);
        if (beyond)
            n.SetOptions({TEasyLineNumbersOption::lnPaintBeyondEof});
        Load(Lines(5));
        auto bmp = PaintAll();
        const int left = Edit->Gutter()->GetPaintWidth(), right = left + Edit->LineNumberWidth();
        // The column must be wider than one cell for the sampled cells to hold digits.
        ASSERT_GT(Edit->LineNumberWidth(), Cw);
        // Rows 0 to 4 hold the five lines; rows 5 to 7 lie below the text.
        for (int row = 0; row < 8; ++row) {
            const TRect cell{left, row * Lh, right, (row + 1) * Lh};
            EXPECT_EQ(Dominant(*bmp, cell), ColorToRGB(clYellow)) << "row " << row;
            // More than 3 reddish pixels counts as a digit rather than stray antialiasing.
            const bool ink = CountReddish(*bmp, cell) > 3;
            // Background shows everywhere; digits show only on text rows unless painting beyond
            // the end is on.
            EXPECT_EQ(ink, row < 5 || beyond) << "row " << row << (beyond ? " beyond" : "");
        }
        // The text starts right of the column.
        EXPECT_EQ(Edit->TextLeftOffset(), right);
        TearDown();
    }
}

TEST_F(ViewPaint, FormattingMarksAndEndOfTextRow)
{
    Edit->SetOptions(Edit->Options() + TEasyEditorOptions{EO::eoPaintFormattingMarks});
    // srUseTab keeps the tab, so its mark is painted.
    Edit->SetSourceOptions(Edit->SourceOptions() + TEasySourceOptions{SO::srUseTab});
    Edit->Colors()->SetFmtMarkColor(clRed);
    // "a" is in column 0, the tab covers columns 1 to 7, "b" is in column 8 and the line-end mark
    // in column 9.
    Load("a\tb\nc\n");
    auto bmp = PaintAll();
    const int tlo = Edit->TextLeftOffset();
    // The tab mark in the third column of the span (column 3), the line-end mark after "b" (column 9).
    EXPECT_GT(CountReddish(*bmp, {tlo + 3 * Cw, 0, tlo + 4 * Cw, Lh}), 3);
    EXPECT_GT(CountReddish(*bmp, {tlo + 9 * Cw, 0, tlo + 10 * Cw, Lh}), 3);
    // Nothing is painted right of the line-end mark.
    EXPECT_EQ(CountReddish(*bmp, {tlo + 10 * Cw, 0, tlo + 12 * Cw, Lh}), 0);
    // The row below the text shows the end-of-text mark; the next one nothing.
    EXPECT_GT(CountReddish(*bmp, {tlo, 2 * Lh, tlo + Cw, 3 * Lh}), 2);
    EXPECT_EQ(CountReddish(*bmp, {tlo, 3 * Lh, tlo + 4 * Cw, 4 * Lh}), 0);
}

TEST_F(ViewPaint, BackgroundFollowsReadOnlyColour)
{
    Load(Lines(3));
    // The read-only colour needs both the option and the read-only state.
    Edit->SetOptions(Edit->Options() + TEasyEditorOptions{EO::eoUseReadOnlyColor});
    Edit->Colors()->SetReadOnlyColor(clAqua);
    EXPECT_EQ(Edit->GetBackgroundColor(), clWindow);
    Edit->SetReadOnly(true);
    EXPECT_EQ(Edit->GetBackgroundColor(), clAqua);
    auto bmp = PaintAll();
    // Sampled right of the short lines and below them.
    EXPECT_EQ(Dominant(*bmp, {Edit->TextLeftOffset() + 20 * Cw, 0, 600, 400}), ColorToRGB(clAqua));
}

TEST_F(ViewPaint, LineStyleColours)
{
    // Style 0 gets red text on a navy background.
    TEasyLineStyle& style = *static_cast<TEasyLineStyle*>(Edit->LineStyles().Add());
    style.SetColor(clRed);
    style.SetBackColor(clNavy);
    TColor fore = 0, back = 0;
    Edit->GetStyleIndexColors(0, fore, back);
    EXPECT_EQ(fore, clRed);  // eoInvertLineStyle is on by default
    EXPECT_EQ(back, clNavy);
    Edit->SetOptions(Edit->Options() - TEasyEditorOptions{EO::eoInvertLineStyle});
    Edit->GetStyleIndexColors(0, fore, back);
    // Without inverting, the style gives no text colour.
    EXPECT_EQ(fore, -1);
    EXPECT_EQ(back, clNavy);
    style.SetIgnoreColors(true);
    Edit->GetStyleIndexColors(0, fore, back);
    // IgnoreColors drops the background colour as well.
    EXPECT_EQ(back, -1);
    // Index 1 has no style.
    Edit->GetStyleIndexColors(1, fore, back);
    EXPECT_EQ(fore, -1);
    EXPECT_EQ(back, -1);
}

// ---- pages ------------------------------------------------------------------------------------

TEST_F(ViewPages, LayoutFramesNumbersAndBorder)
{
    // Tall enough to show at least the first page whole.
    Host->SetClientSize(1000, 1400);
    Edit->Resize();
    Edit->SetBorderColor(clTeal);
    TEasyPage& page = *Edit->DefaultPage();
    page.SetPaintPageNumber(true);
    page.SetNumAlignment(TAlignment::taCenter);
    Edit->PageNumFont().SetColor(clRed);
    // Page layout is switched on after the page settings are made.
    Edit->SetPageType(TEasyPageType::ptPageLayout);
    Load(Lines(200));
    auto bmp = PaintAll();
    ASSERT_GE(Edit->Pages()->Count(), 2);
    TRect r0;
    Edit->Pages()->Page(0).GetPageRect(false, r0);
    // Leaves room to sample 5 pixels left of the page.
    ASSERT_GT(r0.Left, 4);
    // Around the pages: BorderColor; the frame black.
    EXPECT_EQ(bmp->Pixel(r0.Left - 5, r0.Top + 50), ColorToRGB(clTeal));
    // The frame is one pixel left of the page, plus the two pixel columns at and right of its
    // Right edge.
    EXPECT_EQ(bmp->Pixel(r0.Left - 1, r0.Top + 50), ColorToRGB(clBlack));
    EXPECT_EQ(bmp->Pixel(r0.Right, r0.Top + 50), ColorToRGB(clBlack));
    EXPECT_EQ(bmp->Pixel(r0.Right + 1, r0.Top + 50), ColorToRGB(clBlack));
    EXPECT_EQ(bmp->Pixel(r0.Right + 5, r0.Top + 50), ColorToRGB(clTeal));
    // The page number, centred at the page's bottom.
    const int mid = (r0.Left + r0.Right) / 2;
    // 40 by 30 pixels, centred on the page's bottom.
    const TRect number{mid - 20, r0.Bottom - 30, mid + 20, r0.Bottom};
    EXPECT_GT(CountReddish(*bmp, number), 3);
    // The left end of the bottom edge stays free of red ink.
    EXPECT_EQ(CountReddish(*bmp, {r0.Left + 2, r0.Bottom - 30, r0.Left + 60, r0.Bottom}), 0);
    // Between the pages and below the last one painted: BorderColor.
    TRect r1;
    Edit->Pages()->Page(1).GetPageRect(false, r1);
    // Checked only when page 1 starts on screen and the gap between the pages is wider than 6
    // pixels.
    if (r1.Top < 1400 && r1.Top - r0.Bottom > 6)
        EXPECT_EQ(bmp->Pixel(mid, r0.Bottom + 4), ColorToRGB(clTeal));
}

TEST_F(ViewPages, NumberAlignment)
{
    Host->SetClientSize(1000, 1200);
    Edit->Resize();
    TEasyPage& page = *Edit->DefaultPage();
    page.SetPaintPageNumber(true);
    Edit->PageNumFont().SetColor(clRed);
    Edit->SetPageType(TEasyPageType::ptPageLayout);
    Load(Lines(20));
    // Left- and right-justified numbers land in opposite 30-by-30 corners.
    for (TAlignment a : {TAlignment::taLeftJustify, TAlignment::taRightJustify}) {
        Edit->DefaultPage()->SetNumAlignment(a);
        auto bmp = PaintAll();
        TRect r;
        Edit->Pages()->Page(0).GetPageRect(false, r);
        const TRect leftCorner{r.Left, r.Bottom - 30, r.Left + 30, r.Bottom};
        const TRect rightCorner{r.Right - 30, r.Bottom - 30, r.Right, r.Bottom};
        const bool left = a == TAlignment::taLeftJustify;
        EXPECT_EQ(CountReddish(*bmp, leftCorner) > 3, left);
        EXPECT_EQ(CountReddish(*bmp, rightCorner) > 3, !left);
    }
}

TEST_F(ViewPages, EveryPageHoldsARow)
{
    // A page too short for a row still takes one, so pagination ends.
    Host->SetClientSize(900, 6000);
    Edit->Resize();
    TEasyPage& page = *Edit->DefaultPage();
    // Five pixels, less than one line.
    page.SetPageHeight(5);
    page.SetPaintPageNumber(true);
    Edit->SetPageType(TEasyPageType::ptPageLayout);
    Load(Lines(100));
    PaintAll();
    // At most one page per line of the 100.
    EXPECT_LE(Edit->Pages()->Count(), 100);
    const int found = Edit->Pages()->FindPage({0, 99}, true);
    EXPECT_GE(found, 0);
    EXPECT_LE(Edit->Pages()->Count(), 100);
    // StartLine never decreases from one page to the next.
    for (int i = 1; i < Edit->Pages()->Count(); ++i)
        EXPECT_GT(Edit->Pages()->Page(i).StartLine, Edit->Pages()->Page(i - 1).StartLine - 1);
    // The page-break view with the same pages stops too.
    Edit->SetPageType(TEasyPageType::ptPageBreaks);
    // The same bound holds in the page-break view.
    PaintAll();
    EXPECT_LE(Edit->Pages()->Count(), 100);
}

TEST_F(ViewPages, BreaksDrawDottedLines)
{
    Host->SetClientSize(640, 2000);
    Edit->Resize();
    Edit->SetPageType(TEasyPageType::ptPageBreaks);
    Load(Lines(200));
    auto bmp = PaintAll();
    ASSERT_GE(Edit->Pages()->Count(), 2);
    const TEasyPage& p0 = Edit->Pages()->Page(0);
    // The rows of page 0; its break is drawn on the last pixel row of those rows.
    const int rows = p0.EndLine - p0.StartLine + 1;
    ASSERT_GT(rows, 1);
    const int y = rows * Lh - 1;
    int black = 0;
    // Counts black pixels along that row, right of where the text starts.
    for (int x = Edit->TextLeftOffset() + 200; x < 600; ++x)
        black += bmp->Pixel(x, y) == ColorToRGB(clBlack);
    EXPECT_GT(black, 50);   // dotted: about every other pixel
    EXPECT_LT(black, 400);
}

TEST_F(ViewPaint, RandomSequencesPaintWithinBounds)
{
    // Any bytes, tabs, long lines; layouts, marks, scrolling, blocks and edits mixed at random.
    std::mt19937 rng(20261213);
    // The same seed gives the same sequence on every run; pick returns values from 0 to N - 1.
    auto pick = [&](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
    std::string text;
    for (int i = 0; i < 400; ++i) {
        // One line in eight is 300 to 3299 characters long; the others are 0 to 59.
        const int len = pick(8) == 0 ? 300 + pick(3000) : pick(60);
        for (int k = 0; k < len; ++k) {
            const int r = pick(10);
            // A tab, a blank or an arbitrary byte, one time in ten each; otherwise a lowercase
            // letter.
            text += r == 0 ? '\t' : r == 1 ? ' ' : r == 2 ? static_cast<char>(pick(256)) : static_cast<char>('a' + pick(26));
        }
        text += '\n';
    }
    Load(text);
    Edit->EditSource().SetBookmark(1, {3, 5});
    for (int step = 0; step < 300; ++step) {
        // Eleven of the twelve choices change something; choice 11 does nothing.
        switch (pick(12)) {
        case 0: Host->SetClientSize(40 + pick(900), 30 + pick(700)); Edit->Resize(); break;
        case 1: Edit->SetWordWrap(!Edit->WordWrap()); break;
        case 2: Edit->SetPageType(static_cast<TEasyPageType>(pick(3))); break;
        // Flips one of the low 31 option bits.
        case 3: Edit->SetOptions(TEasyEditorOptions::FromBits(Edit->Options().Bits() ^ (1u << pick(31)))); break;
        case 4: Host->Scroll(TScrollBarKind::sbVertical, static_cast<TScrollCode>(pick(9)), pick(500)); break;
        case 5: Host->Scroll(TScrollBarKind::sbHorizontal, static_cast<TScrollCode>(pick(9)), pick(50)); break;
        // Block corners may come in any order and lie past the text; the mode is any of the three.
        case 6: Edit->SelectBlock({pick(50), pick(400), pick(50), pick(400)}, static_cast<TEasyBlockMode>(pick(3))); break;
        // Types one arbitrary byte at a caret that may lie past a line's end or below the last
        // line.
        case 7: Edit->EditSource().SetCaret(pick(80), pick(420)); Type(std::string(1, static_cast<char>(pick(256)))); break;
        case 8: Edit->ClearSelection(); break;
        case 9: Edit->LineNumbers()->SetVisible(!Edit->LineNumbers()->Visible()); break;
        case 10: Edit->LineNumbers()->SetOptions(TEasyLineNumbersOptions::FromBits(pick(4))); break;
        default: break;
        }
        const TRect c = Host->ClientRect();
        TBitmap bmp(c.Width(), c.Height());
        // Every step paints the whole client area.
        Edit->Paint(bmp.Canvas(), c);
        ASSERT_GE(Edit->TopRow(), 0);
        // A block mode of none must go with an empty rect, and the reverse.
        ASSERT_EQ(Edit->BlockMode() == TEasyBlockMode::bmNone, Edit->BlockRect() == TRect{});
        // Each page holds a row at least.
        const int rows = std::max(Edit->GetLineCount(), Edit->WrapList()->Count());
        if (Edit->PageType() != TEasyPageType::ptNormal && Edit->Pages()->ValidCount() > 1) {
            const TEasyPage& last = Edit->Pages()->Page(Edit->Pages()->ValidCount() - 1);
            // At most one page per row, plus two.
            ASSERT_LE(Edit->Pages()->ValidCount(), rows + 2) << "step " << step;
            ASSERT_GE(last.EndLine, last.StartLine) << "step " << step;
        }
    }
}

TEST_F(ViewPaint, GutterImagesAndTheirHitTest)
{
    const std::string dir = EasyResourceDir();
    // The resource directory is set before a new editor is made, since the image strip loads when
    // the editor is created.
    SetEasyResourceDir(std::string(PENDREL_SOURCE_DIR) + "/resources");
    Edit.reset();
    SetUp();
    // The old directory is restored once the editor has its images.
    SetEasyResourceDir(dir);
    // SetUp may have skipped the test for the font.
    if (IsSkipped())
        return;
    if (Edit->Gutter()->Images().Count() < 14)
        GTEST_SKIP() << "the gutter's image strip is missing";
    const int iw = Edit->Gutter()->Images().Width();
    Edit->SetWordWrap(true);
    Edit->SetOptions(Edit->Options() + TEasyEditorOptions{EO::eoPaintWrapBookmark});
    TextColumns(10);
    Load("ab\nabcdefghijklmnopqrstuvwxyz\ncd\n");
    Edit->EditSource().SetBookmark(3, {0, 0});
    Edit->EditSource().SetBookmark(5, {15, 1});  // on the second row of line 1
    struct Case {
        int Row, X, Expected;
    };
    // Hit tests return the image index: the bookmark's number in the first slot and 10 for the
    // wrap image, with -1 for an empty slot.
    const std::vector<Case> cases = {
        {0, 5, 3},          // the bookmark's image
        {0, iw + 5, -1},    // nothing in the next slot
        {1, 5, -1},         // line 1's first row: its bookmark sits on the second row
        {2, 5, 5},          // the bookmark, then the wrap image in the next slot
        {2, iw + 5, 10},
        {3, 5, 10},         // a continuation row without a bookmark
        {4, 5, -1},         // line 2
    };
    // y is the middle of each row.
    for (const Case& c : cases)
        EXPECT_EQ(Edit->GutterHitTest(c.X, c.Row * Lh + Lh / 2), c.Expected) << "row " << c.Row << " x " << c.X;
    // Painted: the slots hold something other than the gutter's brush.
    auto bmp = PaintAll();
    const TColor brush = ColorToRGB(Edit->Gutter()->Brush().Color());
    int marked = 0, plain = 0;
    // The first slot of row 0, which holds bookmark 3, is compared with the same slot of row 4,
    // which holds nothing.
    for (int y = 0; y < Lh; ++y)
        for (int x = 2; x < 2 + iw; ++x) {
            marked += bmp->Pixel(x, y) != brush;
            plain += bmp->Pixel(x, 4 * Lh + y) != brush;
        }
    EXPECT_GT(marked, 10);
    EXPECT_EQ(plain, 0);
}

TEST_F(ViewPaint, BackgroundIsPaintedBehindTheText)
{
    Load(Lines(3));
    TEasyControlBackground& bg = *Edit->Background();
    // A vertical gradient from red to blue.
    bg.SetGradientStartColor(clRed);
    bg.SetGradientEndColor(clBlue);
    bg.SetOption(TEasyBackgroundOption::bgVertGradient);
    ASSERT_TRUE(bg.HasBackground());
    // Update fills the buffer that the painted pixels are compared against.
    bg.Update();
    auto bmp = PaintAll();
    const int tlo = Edit->TextLeftOffset();
    // Beside the text and below it the background shows, the same as in its buffer.
    for (TPoint p : {TPoint{tlo + 30 * Cw, Lh / 2}, TPoint{tlo + 5 * Cw, 10 * Lh}, TPoint{600, 470}}) {
        EXPECT_NE(bmp->Pixel(p.X, p.Y), ColorToRGB(clWindow)) << p.X << "," << p.Y;
        // Painting shows the buffer's pixel at the same client point.
        EXPECT_EQ(bmp->Pixel(p.X, p.Y), bg.Buffer().Pixel(p.X, p.Y)) << p.X << "," << p.Y;
    }
}
