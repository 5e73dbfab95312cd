// Tests of the editor control: lifecycle and sources, coordinates, caret, scrolling, selection and global settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "editor/view/EasyEditor.h"
#include "editor/syntax/EasyParser.h"
#include "editor/base/EasyUtils.h"
#include "platform/EditorHost.h"
#include "platform/Registry.h"
#include "platform/TypInfo.h"

using namespace pendrel;

namespace {

using EO = TEasyEditorOption;
using BM = TEasyBlockMode;
using SC = TScrollCode;
// Shorthands for the two bar kinds that the scrolling tests pass to the host's Scroll and
// ScrollBar calls.
constexpr auto Vert = TScrollBarKind::sbVertical;
constexpr auto Horz = TScrollBarKind::sbHorizontal;

std::vector<std::string> NumberedLines(int Count, int Width = 20)
{
    std::vector<std::string> lines;
    for (int i = 0; i < Count; ++i) {
        std::string s = "line " + std::to_string(i) + " ";
        while (static_cast<int>(s.size()) < Width)
            s += static_cast<char>('a' + (s.size() % 26));
        lines.push_back(s);
    }
    return lines;
}

// Copies the lines into a string list and passes it to SetLines in one call, which replaces the
// editor's whole text.
void SetText(TCustomEasyEdit& E, const std::vector<std::string>& Lines)
{
    TStringList list;
    for (const std::string& s : Lines)
        list.Add(s);
    E.SetLines(list);
}

// An editor on a headless window; the window outlives the editor.
class ViewFixture : public ::testing::Test {
protected:
    // Each test gets a fresh editor attached to the fixture's headless host.
    void SetUp() override
    {
        Edit = std::make_unique<TEasyEdit>();
        Edit->SetHost(&Host);
    }
    // Frees the editor explicitly, so it is destroyed while the host it points at is still alive.
    void TearDown() override { Edit.reset(); }
    // Character width and line height come from the editor's painter, so pixel expectations follow
    // whatever font metrics it reports.
    int CharW() const { return Edit->Painter().GetCharWidth(); }
    int LineH() const { return Edit->Painter().GetLineHeight(); }

    // Declared before Edit, so the host is constructed first and destroyed last, as the comment
    // above the class requires.
    THeadlessHost Host{640, 480};
    std::unique_ptr<TEasyEdit> Edit;
};

// ---- lifecycle --------------------------------------------------------------------------------
using ViewLifecycle = ViewFixture;

// Uses a local editor with no host rather than the fixture's, so nothing set up by the fixture
// affects the defaults.
TEST_F(ViewLifecycle, ANewEditorHasTheConstructorDefaults)
{
    TEasyEdit e;
    EXPECT_EQ(e.Height(), 89);
    EXPECT_EQ(e.Width(), 185);
    // The options are compared as a raw bit mask. The global-settings tests below compare against
    // the same mask to show that an editor kept or fell back to its defaults.
    EXPECT_EQ(e.Options().Bits(), 0xE1F3u);
    EXPECT_EQ(e.BlockIndent(), 2);
    EXPECT_EQ(e.MaxScrollPos(), 255);
    EXPECT_EQ(e.AutoCompletePause(), 500);
    EXPECT_EQ(e.BlockSelMode(), TEasyBlockSelMode::bsBoth);
    EXPECT_EQ(e.AutoCorrectDelims(), std::string(" .,;:\t"));
    EXPECT_EQ(e.KeyMapping(), TEasyKeyMapping::kmDefault);
    EXPECT_EQ(e.GetLineCount(), 0);
    EXPECT_EQ(e.BorderColor(), clBtnShadow);
    EXPECT_EQ(e.BorderStyle(), TBorderStyle::bsSingle);
    EXPECT_EQ(e.Color(), clWindow);
    EXPECT_FALSE(e.ParentColor());
    EXPECT_FALSE(e.ParentFont());
    EXPECT_TRUE(e.TabStop());
    EXPECT_TRUE(e.WantReturns());
    EXPECT_FALSE(e.WantTabs());
    EXPECT_EQ(e.Cursor(), crIBeam);
    EXPECT_EQ(e.PageType(), TEasyPageType::ptNormal);
    EXPECT_EQ(e.ScrollBars(), TScrollStyle::ssNone);
    EXPECT_EQ(e.MarkAnchor(), (TPoint{-1, -1}));
    EXPECT_EQ(e.LongestLine(), -1);
    EXPECT_EQ(e.Font().Name(), "Courier New");
    EXPECT_EQ(e.Font().Size(), 10);
    ASSERT_NE(e.DefaultPage(), nullptr);
    EXPECT_EQ(e.SelectionMode(), BM::bmNone);
    EXPECT_EQ(e.ExternalSource(), nullptr);
    // With no external source, EditSource hands back the editor's own internal source.
    EXPECT_EQ(&e.EditSource(), &e.InternalSource());
    // A new editor registers as the active editor of its internal source and joins the global
    // editor list.
    EXPECT_EQ(EasyActiveEditor(e.InternalSource()), &e);
    EXPECT_TRUE(EasyEditorList().Contains(&e));
    // GetOverwrite is static, so the overwrite flag belongs to the class rather than to any one
    // editor.
    EXPECT_FALSE(TCustomEasyEdit::GetOverwrite());
}

// Checks that the published property table reports each listed property as holding its default,
// and that writes through the table reach the setters.
TEST_F(ViewLifecycle, PublishedPropertiesStartAtTheirStoredDefaults)
{
    TEasyEdit e;
    const TPropertyTable* table = e.PropertyTable();
    ASSERT_NE(table, nullptr);
    // The counter makes the test fail at the count check if a name is dropped from the list.
    int withDefault = 0;
    for (const char* name : {"AutoCompletePause", "BlockIndent", "BorderColor", "BorderStyle", "Color", "FlatScrollBars",
                             "HideCaret", "HideScrollBars", "HideSelection", "KeyMapping", "MaxScrollPos", "PageType",
                             "ReadOnly", "ScrollBars", "TabStop", "UseGlobalSettings", "WantReturns", "WantTabs",
                             "WordWrap"}) {
        const TPropInfo* p = GetPropInfo(e, name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_TRUE(p->IsDefaultValue(e)) << name;
        ++withDefault;
    }
    EXPECT_EQ(withDefault, 19);
    // Options have no stored default: the constructor's value is written out.
    EXPECT_EQ(GetPropInfo(e, "Options")->SetToString(static_cast<int64_t>(e.Options().Bits())).substr(0, 15),
              "[eoPaintGutter,");
    // The setters run: a value set through the table takes effect.
    GetPropInfo(e, "MaxScrollPos")->SetOrd(e, 12);
    EXPECT_EQ(e.MaxScrollPos(), 12);
    GetPropInfo(e, "WordWrap")->SetOrd(e, 1);
    EXPECT_TRUE(e.WordWrap());
    // EditSource is stored only while an external source is set.
    const TPropInfo* source = GetPropInfo(e, "EditSource");
    // While the editor uses its internal source, EditSource is not stored. After an external
    // source is set it is stored, and GetObject returns that source's address.
    EXPECT_FALSE(source->IsStored(e));
    TEasyEditSource src;
    e.SetEditSource(&src);
    EXPECT_TRUE(source->IsStored(e));
    EXPECT_EQ(source->GetObject(e), &src);
}

TEST_F(ViewLifecycle, AFreedEditorLeavesTheEditorList)
{
    // The raw pointer is only compared against the list after the editor is gone and is never
    // dereferenced.
    TCustomEasyEdit* raw;
    {
        // The editor's scope ends at the closing brace, and its destructor must remove it from the
        // global list.
        TEasyEdit e;
        raw = &e;
        EXPECT_TRUE(EasyEditorList().Contains(raw));
    }
    EXPECT_FALSE(EasyEditorList().Contains(raw));
}

// A source class of its own and an editor that insists on it.
class TSpecialSource : public TCustomEasyEditSource {
public:
    using TCustomEasyEditSource::TCustomEasyEditSource;
    // Overrides only the class name, so the editor's class check and its error message can be
    // observed.
    std::string ClassName() const override { return "TSpecialSource"; }
};

class TSpecialEdit : public TCustomEasyEdit {
public:
    // Hands the base constructor a class table whose edit-source entry is TSpecialSource instead
    // of the plain class.
    TSpecialEdit() : TCustomEasyEdit(nullptr, Classes()) {}
    // Starts from the plain class table and swaps only the edit-source class. That is why the
    // internal source is a TSpecialSource and why only sources of that class are accepted.
    static TEasyEditClasses Classes()
    {
        TEasyEditClasses c = PlainClasses();
        c.EditSource = TEasyEditSourceClass::Of<TSpecialSource>("TSpecialSource");
        return c;
    }
};

TEST_F(ViewLifecycle, ASourceOfTheWrongClassIsRefusedAndTheOldOneKept)
{
    // The internal source is built from the class table, so its class name is TSpecialSource.
    TSpecialEdit e;
    EXPECT_EQ(e.InternalSource().ClassName(), "TSpecialSource");
    TSpecialSource good;
    e.SetEditSource(&good);
    TEasyEditSource wrong;
    // A plain TEasyEditSource must be refused with an EEasyEditError whose message names the
    // expected class. The check at 184 shows the refusal leaves the earlier external source in
    // place.
    try {
        e.SetEditSource(&wrong);
        FAIL() << "no exception";
    } catch (const EEasyEditError& x) {
        EXPECT_STREQ(x.what(), "The instance of TSpecialSource expected");
    }
    EXPECT_EQ(&e.EditSource(), &good);
    // Any source will do for the plain editor.
    EXPECT_NO_THROW(Edit->SetEditSource(&wrong));
    // Detaching returns the fixture editor to its internal source.
    Edit->SetEditSource(nullptr);
}

TEST_F(ViewLifecycle, AttachingAndDetachingASource)
{
    TEasyEditSource src;
    // srAllowHiddenLines is switched on before the source is attached, so the check at 200 shows
    // that attaching the wrapping, paged editor turned it off.
    src.SetOptions(src.Options() + TEasySourceOptions{TEasySourceOption::srAllowHiddenLines});
    Edit->SetWordWrap(true);
    Edit->SetPageType(TEasyPageType::ptPageBreaks);
    Edit->SetEditSource(&src);
    EXPECT_EQ(&Edit->EditSource(), &src);
    EXPECT_EQ(EasyActiveEditor(src), Edit.get());
    EXPECT_TRUE(src.ExtraFlag);  // the editor uses pages
    EXPECT_FALSE(src.HasOption(TEasySourceOption::srAllowHiddenLines));
    // Detaching undoes the editor's marks on the source. ExtraFlag clears, the source has no
    // active editor, and no listener remains registered.
    Edit->SetEditSource(nullptr);
    EXPECT_EQ(&Edit->EditSource(), &Edit->InternalSource());
    EXPECT_EQ(EasyActiveEditor(src), nullptr);
    EXPECT_FALSE(src.ExtraFlag);
    EXPECT_EQ(src.Listeners().Count(), 0);
}

// Two editors on separate hosts share one source. An edit made through the source must show in the
// second view's text and invalidate both hosts.
TEST_F(ViewLifecycle, TwoViewsRepaintOnOneEdit)
{
    THeadlessHost host2{640, 480};
    TEasyEdit second;
    second.SetHost(&host2);
    TEasyEditSource src;
    Edit->SetEditSource(&src);
    second.SetEditSource(&src);
    SetText(*Edit, {"alpha", "beta", "gamma"});
    // The records are cleared after the text is loaded, so any invalidation seen afterwards comes
    // from the insert alone.
    Host.ClearRecord();
    host2.ClearRecord();
    src.SetCaret(1, 1);
    src.InsertText("x");
    EXPECT_EQ(second.LineText(1), "bxeta");
    EXPECT_FALSE(Host.Invalidated.empty());
    EXPECT_FALSE(host2.Invalidated.empty());
}

TEST_F(ViewLifecycle, FreeingTheSourceReturnsBothViewsToTheirOwnSources)
{
    TEasyEdit second;
    auto src = std::make_unique<TEasyEditSource>();
    Edit->SetEditSource(src.get());
    second.SetEditSource(src.get());
    // The source is freed while both editors are still attached. Each editor must drop its
    // external pointer and fall back to its internal source.
    src.reset();
    EXPECT_EQ(Edit->ExternalSource(), nullptr);
    EXPECT_EQ(second.ExternalSource(), nullptr);
    EXPECT_EQ(&Edit->EditSource(), &Edit->InternalSource());
    EXPECT_EQ(&second.EditSource(), &second.InternalSource());
    // Both still work on their own sources.
    SetText(*Edit, {"one"});
    SetText(second, {"two"});
    EXPECT_EQ(Edit->LineText(0), "one");
    EXPECT_EQ(second.LineText(0), "two");
}

TEST_F(ViewLifecycle, ADestroyedEditorDetachesFromItsSource)
{
    TEasyEditSource src;
    auto first = std::make_unique<TEasyEdit>();
    THeadlessHost host2;
    first->SetHost(&host2);
    first->SetEditSource(&src);
    Edit->SetEditSource(&src);
    // Focusing the first view's host makes that view the source's active editor, which the
    // assertion below relies on.
    host2.SetFocused(true);  // the first view is the active one
    ASSERT_EQ(EasyActiveEditor(src), first.get());
    // Destroying an attached editor removes exactly one listener from the source.
    const int listeners = src.Listeners().Count();
    first.reset();
    EXPECT_EQ(src.Listeners().Count(), listeners - 1);
    // After the active view is destroyed, the source may report no active editor or the surviving
    // one; both are accepted.
    EXPECT_TRUE(EasyActiveEditor(src) == nullptr || EasyActiveEditor(src) == Edit.get());
    // Typing in the other view reaches no freed editor.
    SetText(*Edit, {"abc"});
    // Column 3 is the end of "abc", so the insert appends and the line reads "abcd".
    src.SetCaret(3, 0);
    src.InsertText("d");
    EXPECT_EQ(Edit->LineText(0), "abcd");
    // Focusing the remaining view makes it the active editor again.
    Host.SetFocused(true);
    EXPECT_EQ(EasyActiveEditor(src), Edit.get());
}

TEST_F(ViewLifecycle, FormattingMarksWithAndWithoutAHandler)
{
    // The default marks for kinds 0 to 4. Kind 3 is an underscore and kind 4 is zero; the array's
    // last entry doubles as the string terminator.
    const char plain[] = {static_cast<char>(183), static_cast<char>(187), static_cast<char>(182), '_', 0};
    for (uint8_t k = 0; k <= 4; ++k)
        EXPECT_EQ(Edit->GetFormattingMark(k), plain[k]) << int(k);
    // The handler changes only kinds 1, 3 and 4. Kind 0, which the handler leaves untouched, still
    // yields its default mark (checked at 280).
    Edit->OnGetFormattingMark = [](TObject*, uint8_t Kind, char& Mark) {
        if (Kind == 1)
            Mark = '>';
        if (Kind == 3)
            Mark = 0;
        if (Kind == 4)
            Mark = '#';
    };
    EXPECT_EQ(Edit->GetFormattingMark(0), static_cast<char>(183));
    EXPECT_EQ(Edit->GetFormattingMark(1), '>');
    EXPECT_EQ(Edit->GetFormattingMark(3), 0);
    EXPECT_EQ(Edit->GetFormattingMark(4), '#');
}

TEST_F(ViewLifecycle, KeyMappingIsStored)
{
    // The mapping is stored and read back as set, in both directions.
    Edit->SetKeyMapping(TEasyKeyMapping::kmOther);
    EXPECT_EQ(Edit->KeyMapping(), TEasyKeyMapping::kmOther);
    Edit->SetKeyMapping(TEasyKeyMapping::kmDefault);
    EXPECT_EQ(Edit->KeyMapping(), TEasyKeyMapping::kmDefault);
}

TEST_F(ViewLifecycle, BorderStyleAndFlatBarsReapplyTheFrame)
{
    // FrameApplyCount counts how often the window frame has been reapplied. Setting the same
    // border style twice counts once, and turning flat scroll bars on adds one more.
    const int n = Edit->FrameApplyCount();
    Edit->SetBorderStyle(TBorderStyle::bsNone);
    EXPECT_EQ(Edit->FrameApplyCount(), n + 1);
    Edit->SetBorderStyle(TBorderStyle::bsNone);
    EXPECT_EQ(Edit->FrameApplyCount(), n + 1);
    Edit->SetFlatScrollBars(true);
    EXPECT_EQ(Edit->FrameApplyCount(), n + 2);
}

// Every call here must work with no host at all, and the editor must never allocate a window
// handle.
TEST_F(ViewLifecycle, NothingNeedsAWindow)
{
    TEasyEdit e;  // no host at all
    SetText(e, NumberedLines(50));
    e.SetWordWrap(true);
    e.SetWordWrap(false);
    // With 50 lines and no window, scrolling to row 10 still sets the top row.
    e.ScrollToRow(10);
    EXPECT_EQ(e.TopRow(), 10);
    e.SelectBlock({0, 1, 3, 2}, BM::bmStream);
    EXPECT_EQ(e.SelectionMode(), BM::bmStream);
    e.ClearSelection();
    EXPECT_EQ(e.LineText(1), "e 2 " + NumberedLines(3)[2].substr(7));
    e.SetCaretPos({5, 40});
    e.ScrollCaretIntoView();
    e.SetScrollBars(TScrollStyle::ssBoth);
    EXPECT_FALSE(e.HandleAllocated());
}

// ---- coordinates -------------------------------------------------------------------------------
using ViewCoordinates = ViewFixture;

// Every visible cell maps to a client point and back to itself.
void CheckRoundTrip(TCustomEasyEdit& E, uint8_t Side)
{
    // Walks every visible row from TopRow. It stops at RowCount, or when a row maps to a line past
    // the end. For each visible column it maps the text position to a client point and back.
    const int rows = E.VisibleRows(), cols = E.VisibleColumns();
    int checked = 0;
    for (int row = E.TopRow(); row < E.TopRow() + rows && row < E.RowCount(); ++row) {
        const TPoint start = E.RowToPos(row);
        if (start.Y >= E.GetLineCount())
            break;
        for (int c = 0; c < cols; ++c) {
            // RowToPos gives the row's first character, which under word wrap is not column 0.
            // LeftColumn adds the horizontal scroll.
            const TPoint pos{start.X + E.LeftColumn() + c, start.Y};
            TPoint p, back;
            // A client X of EasyMaxCoord would mean the cell has no place on screen, so every
            // visible cell must map to a real point.
            E.TextToClient(pos, Side, p);
            ASSERT_NE(p.X, EasyMaxCoord);
            // The same side flag is used both ways, because at a wrap point the side decides
            // whether the row ending there or the row starting there is meant.
            E.ClientToTextPos(p, Side, back);
            ASSERT_EQ(back, pos) << "row " << row << " col " << c << " at " << p.X << "," << p.Y;
            ++checked;
        }
    }
    // The check fails if the layout left no visible cell to test.
    EXPECT_GT(checked, 0);
}

TEST_F(ViewCoordinates, EveryVisibleCellRoundTripsInNormalLayout)
{
    SetText(*Edit, NumberedLines(200, 120));
    Edit->LineNumbers()->SetVisible(true);
    CheckRoundTrip(*Edit, 0);
    Edit->ScrollToRow(37);
    Edit->ScrollToColumn(9);
    CheckRoundTrip(*Edit, 0);
    TPoint p;
    // After scrolling to row 37 and column 9, text position (9, 37) is the top-left cell of the
    // text area. Its point is the text's left offset at client Y 0.
    Edit->TextToClient({9, 37}, 0, p);
    EXPECT_EQ(p, (TPoint{Edit->TextLeftOffset(), 0}));
}

TEST_F(ViewCoordinates, EveryVisibleCellRoundTripsUnderWordWrap)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back(std::string(static_cast<size_t>(30 + i * 13), static_cast<char>('a' + i % 26)));
    SetText(*Edit, lines);
    Edit->SetWordWrap(true);
    ASSERT_GT(Edit->RowCount(), Edit->GetLineCount());
    CheckRoundTrip(*Edit, 0);
    Edit->ScrollToRow(5);
    CheckRoundTrip(*Edit, 0);
    CheckRoundTrip(*Edit, 1);
    // A wrap point: the row ending there or the row starting there, by the side flag.
    const TEasyWrapList& w = *Edit->WrapList();
    int row = -1;
    // Each wrap item holds a Line and an EndChar. EndChar is EasyMaxCoord on a line's last row.
    // The search wants the first row from the top whose end is a real wrap point and whose next
    // row continues the same line.
    for (int i = Edit->TopRow(); i + 1 < w.Count(); ++i)
        if (w.Items(i).EndChar != EasyMaxCoord && w.Items(i + 1).Line == w.Items(i).Line) {
            row = i;
            break;
        }
    ASSERT_GE(row, 0);
    const TPoint wrapPoint{w.Items(row).EndChar, w.Items(row).Line};
    TPoint atEnd, atStart, back;
    // Side 1 places the wrap point at the end of the earlier row. Side 0 places it at the start of
    // the next row, one line height lower and at the text's left offset. Both points map back to
    // the same text position.
    Edit->TextToClient(wrapPoint, 1, atEnd);
    Edit->TextToClient(wrapPoint, 0, atStart);
    EXPECT_EQ(atStart.Y, atEnd.Y + LineH());
    EXPECT_EQ(atStart.X, Edit->TextLeftOffset());
    Edit->ClientToTextPos(atEnd, 1, back);
    EXPECT_EQ(back, wrapPoint);
    Edit->ClientToTextPos(atStart, 0, back);
    EXPECT_EQ(back, wrapPoint);
}

TEST_F(ViewCoordinates, EveryVisibleCellRoundTripsInPageLayout)
{
    // Three hundred 40-character lines in page layout, so the round trip also covers page
    // positions.
    SetText(*Edit, NumberedLines(300, 40));
    Edit->SetPageType(TEasyPageType::ptPageLayout);
    CheckRoundTrip(*Edit, 0);
}

TEST_F(ViewCoordinates, PointsBeyondTheTextAreReported)
{
    SetText(*Edit, {"abc", "de"});
    TPoint pos;
    // ClientToTextPos returns 0 for a point inside the text and nonzero beyond it. One pixel into
    // the text area on the first line maps to (0, 0).
    EXPECT_EQ(Edit->ClientToTextPos({Edit->TextLeftOffset() + 1, 1}, 0, pos), 0);
    EXPECT_EQ(pos, (TPoint{0, 0}));
    // Ten character widths in lies past "abc", which has length 3. The call reports it, and the
    // position keeps column 10 rather than being cut back to the line end.
    EXPECT_NE(Edit->ClientToTextPos({Edit->TextLeftOffset() + 10 * CharW(), 1}, 0, pos), 0);
    EXPECT_EQ(pos, (TPoint{10, 0}));
    // Five line heights down lies below the two lines; the line number 5 is still returned.
    EXPECT_NE(Edit->ClientToTextPos({Edit->TextLeftOffset(), 5 * LineH()}, 0, pos), 0);
    EXPECT_EQ(pos.Y, 5);
}

TEST_F(ViewCoordinates, ACaretOverTheGutterGoesOffWindow)
{
    // The lines are 200 characters wide so that the editor can scroll right by 10 columns.
    SetText(*Edit, NumberedLines(10, 200));
    Host.SetFocused(true);
    // The host creates a caret only when it gains focus.
    ASSERT_TRUE(Host.CaretCreated);
    Edit->SetCaretPos({3, 2});
    Edit->UpdateCaretPos();
    // Unscrolled, the caret's pixel position is the text left offset plus 3 character widths
    // across, and 2 line heights down.
    EXPECT_EQ(Host.CaretPos, (TPoint{Edit->TextLeftOffset() + 3 * CharW(), 2 * LineH()}));
    // Scrolled so that column 3 lies left of the text area, over the gutter.
    Edit->ScrollToColumn(10);
    Edit->UpdateCaretPos();
    // Once column 3 lies left of the text area, the caret is parked at minus two line heights on
    // both axes, outside the client area.
    EXPECT_EQ(Host.CaretPos, (TPoint{-2 * LineH(), -2 * LineH()}));
}

TEST_F(ViewCoordinates, TheCaretFollowsFocus)
{
    SetText(*Edit, {"abc"});
    EXPECT_FALSE(Host.CaretCreated);
    Host.SetFocused(true);
    // The caret is made visible on focus, with the size the painter reports.
    EXPECT_TRUE(Host.CaretVisible());
    TSize size;
    Edit->Painter().GetCaretSize(size);
    EXPECT_EQ(Host.CaretSize, size);
    Host.SetFocused(false);
    // Losing focus destroys the caret.
    EXPECT_FALSE(Host.CaretCreated);
    // HideCaret: a zero-size caret while focused.
    Host.SetFocused(true);
    // HideCaret keeps a caret while focused, but one of zero size.
    Edit->SetHideCaret(true);
    EXPECT_EQ(Host.CaretSize, (TSize{0, 0}));
    Edit->SetHideCaret(false);
    // Turning HideCaret off destroys the zero-size caret. UpdateCaretShape then recreates it at
    // the painter's size and reports true.
    EXPECT_FALSE(Host.CaretCreated);
    EXPECT_TRUE(Edit->UpdateCaretShape());
    EXPECT_EQ(Host.CaretSize, size);
}

// ---- scrolling --------------------------------------------------------------------------------
class ViewScrolling : public ViewFixture {
protected:
    // Both bars are on and there are 500 lines of 60 characters, so every scroll code has room to
    // act on both axes.
    void SetUp() override
    {
        ViewFixture::SetUp();
        Edit->SetScrollBars(TScrollStyle::ssBoth);
        SetText(*Edit, NumberedLines(500, 60));
    }
};

TEST_F(ViewScrolling, VerticalCodesInNormalLayout)
{
    // Each row gives the start row, a scroll code, a thumb position, whether thumb tracking is on,
    // and the expected top row. In the table, code 0 moves up one row and stops at 0. Code 1 moves
    // down one row and stays at the last row. Codes 2 and 3 move a page of vr rows, clamped at 0
    // and at the last row. Code 4 jumps to the thumb position. Code 5 jumps only with tracking on.
    // Code 6 goes to the top and code 7 to the last row. Code 8 moves nothing and fires no event.
    const int vr = Edit->VisibleRows(), last = Edit->LastRow();
    struct Row {
        int Start, Code, Pos;
        bool Tracking;
        int Expected;
    };
    const Row rows[] = {
        {10, 0, 0, false, 9},       {0, 0, 0, false, 0},          {10, 1, 0, false, 11},
        {last, 1, 0, false, last},  {40, 2, 0, false, 40 - vr},   {5, 2, 0, false, 0},
        {10, 3, 0, false, 10 + vr}, {last - 2, 3, 0, false, last}, {10, 4, 77, false, 77},
        {10, 5, 77, false, 10},     {10, 5, 77, true, 77},        {10, 6, 0, false, 0},
        {10, 7, 0, false, last},    {10, 8, 99, false, 10},
    };
    for (const Row& r : rows) {
        Edit->ScrollToRow(r.Start);
        TEasyEditorOptions o = Edit->Options();
        // Thumb tracking is set per row, because code 5 is the only code whose result depends on
        // it.
        r.Tracking ? o.Include(EO::eoThumbTracking) : o.Exclude(EO::eoThumbTracking);
        Edit->SetOptions(o);
        int events = 0;
        // The handler captures the current row by reference and checks that each event is vertical
        // and carries the sent code. It is cleared at the end of the iteration so no handler
        // outlives the row.
        Edit->OnScroll = [&](TObject*, bool V, int Code) {
            EXPECT_TRUE(V);
            EXPECT_EQ(Code, r.Code);
            ++events;
        };
        Host.Scroll(Vert, static_cast<SC>(r.Code), r.Pos);
        EXPECT_EQ(Edit->TopRow(), r.Expected) << "code " << r.Code << " from " << r.Start;
        EXPECT_EQ(events, r.Code == 8 ? 0 : 1);
        const TScrollBarState bar = Host.ScrollBar(Vert);
        // The host's bar position follows the top row, capped at Max − Page + 1 so the thumb never
        // runs past the bar's end. For example, after code 7 the top row is the last row but the
        // bar sits at its cap.
        EXPECT_EQ(bar.Pos, std::min(Edit->TopRow(), bar.Max - bar.Page + 1));
        Edit->OnScroll = nullptr;
    }
}

TEST_F(ViewScrolling, HorizontalCodesInNormalLayout)
{
    const int vc = Edit->VisibleColumns();
    // The expected column for code 7 is the widest text width minus the client width, and never
    // below 0.
    const int right = std::max(Edit->GetMaxWidth() - Edit->ClientWidth(), 0);
    struct Row {
        int Start, Code, Pos, Expected;
    };
    // Horizontally, code 0 moves left one column and stops at 0. Code 2 moves left a page of vc
    // columns. Code 3 moves right a page from 255 to 255 + vc. Code 4 jumps to 40. Code 5 is
    // ignored without tracking. Code 6 goes to 0. Code 8 leaves the column and fires no event.
    const Row rows[] = {
        {10, 0, 0, 9},   {0, 0, 0, 0},         {255, 1, 0, 256},  // line right has no upper limit
        {30, 2, 0, std::max(30 - vc, 0)}, {255, 3, 0, 255 + vc}, {3, 4, 40, 40},
        {3, 5, 40, 3},   {20, 6, 0, 0},        {3, 7, 0, right},  {7, 8, 0, 7},
    };
    for (const Row& r : rows) {
        Edit->ScrollToColumn(r.Start);
        bool fired = false;
        Edit->OnScroll = [&](TObject*, bool V, int) {
            EXPECT_FALSE(V);
            fired = true;
        };
        Host.Scroll(Horz, static_cast<SC>(r.Code), r.Pos);
        EXPECT_EQ(Edit->LeftColumn(), r.Expected) << "code " << r.Code;
        EXPECT_EQ(fired, r.Code != 8);
        Edit->OnScroll = nullptr;
    }
}

TEST_F(ViewScrolling, CodesInPageLayoutMoveByPixels)
{
    Edit->SetPageType(TEasyPageType::ptPageLayout);
    // Lay out every page, so that the extents are exact rather than estimated.
    Edit->SetCaretPos({0, Edit->GetLineCount() - 1});
    Edit->ScrollCaretIntoView();
    const int lh = LineH(), cw = CharW();
    const int ch = Edit->ClientHeight(), cwidth = Edit->ClientWidth();
    // In page layout, TopRow and LeftColumn hold pixel offsets. The bottom is the total height
    // minus the client height, and the right limit is the widest text minus the client width; both
    // are at least 0.
    const int bottom = std::max(Edit->GetTotalHeight() - ch, 0);
    const int right = std::max(Edit->GetMaxWidth() - cwidth, 0);
    // More than three screens of height, so page steps from rows 100 and 600 are not clamped by
    // the bottom.
    ASSERT_GT(bottom, 3 * ch);
    struct Row {
        TScrollBarKind Bar;
        int Start, Code, Expected;
    };
    // Line codes step one line height or one character width. Page codes step one client height or
    // client width. Each step is clamped to 0 below and to bottom or right above, for example from
    // 100 a page up gives 0, and from bottom − 1 a page down gives bottom.
    const Row rows[] = {
        {Vert, 100, 0, 100 - lh}, {Vert, 5, 0, 0},          {Vert, 100, 1, 100 + lh},     {Vert, bottom, 1, bottom},
        {Vert, 600, 2, 600 - ch}, {Vert, 100, 2, 0},        {Vert, 100, 3, 100 + ch},     {Vert, bottom - 1, 3, bottom},
        {Vert, 100, 6, 0},        {Vert, 100, 7, bottom},   {Horz, 20, 0, 20 - cw},       {Horz, 2, 0, 0},
        {Horz, 0, 1, std::min(cw, right)}, {Horz, 0, 2, 0}, {Horz, 0, 3, std::min(cwidth, right)},
        {Horz, 5, 6, 0},          {Horz, 0, 7, right},
    };
    for (const Row& r : rows) {
        if (r.Bar == Vert)
            Edit->ScrollToRow(r.Start);
        else
            Edit->ScrollToColumn(r.Start);
        Host.Scroll(r.Bar, static_cast<SC>(r.Code), 0);
        EXPECT_EQ(r.Bar == Vert ? Edit->TopRow() : Edit->LeftColumn(), r.Expected)
            << (r.Bar == Vert ? "vertical" : "horizontal") << " code " << r.Code << " from " << r.Start;
    }
}

// A window whose bar echoes every position change as a scroll message, as some systems do.
class TEchoHost : public THeadlessHost {
public:
    using THeadlessHost::THeadlessHost;
    // Stores the position, then sends the client a position message 3 past what was set. If the
    // editor acted on this echo, its top row would drift away from the value it set.
    void SetScrollPos(TScrollBarKind Bar, int Pos) override
    {
        THeadlessHost::SetScrollPos(Bar, Pos);
        if (Client())
            Client()->Scroll(Bar, SC::scPosition, Pos + 3);
    }
};

TEST_F(ViewScrolling, TheScrollGuardSwallowsEchoes)
{
    TEchoHost host;
    TEasyEdit e;
    e.SetHost(&host);
    e.SetScrollBars(TScrollStyle::ssBoth);
    SetText(e, NumberedLines(500));
    e.ScrollToRow(20);
    EXPECT_EQ(e.TopRow(), 20);
    // One line down from 20 must land on 21. The echoed position is swallowed rather than moving
    // the view further.
    host.Scroll(Vert, SC::scLineDown, 0);
    EXPECT_EQ(e.TopRow(), 21);
    // Detaches the host before the editor and host go out of scope.
    e.SetHost(nullptr);
}

TEST_F(ViewScrolling, WheelStepsAccumulate)
{
    // Three rows per wheel notch, with 120 delta units to a notch. Negative deltas scroll down.
    Host.WheelLines = 3;
    Edit->ScrollToRow(30);
    // Half a notch moves nothing yet. The second half completes a notch and moves 3 rows, from 30
    // to 33.
    Edit->MouseWheel({}, -60, 0, 0);
    EXPECT_EQ(Edit->TopRow(), 30);
    Edit->MouseWheel({}, -60, 0, 0);
    EXPECT_EQ(Edit->TopRow(), 33);
    Edit->MouseWheel({}, 120, 0, 0);
    EXPECT_EQ(Edit->TopRow(), 30);
    // Two notches up from 30 move 6 rows, to 24.
    Edit->MouseWheel({}, 240, 0, 0);
    EXPECT_EQ(Edit->TopRow(), 24);
    Edit->ScrollToRow(1);
    // One notch up from row 1 would reach −2 and is clamped to 0. At the last row, scrolling down
    // stays put.
    Edit->MouseWheel({}, 120, 0, 0);
    EXPECT_EQ(Edit->TopRow(), 0);
    Edit->ScrollToRow(Edit->LastRow());
    Edit->MouseWheel({}, -120, 0, 0);
    EXPECT_EQ(Edit->TopRow(), Edit->LastRow());
}

TEST_F(ViewScrolling, SmallStepsScrollTheWindowLargeOnesRepaintAll)
{
    Edit->ScrollToRow(10);
    Host.ClearRecord();
    // A 3-row step scrolls the window contents up by 3 line heights. Only the uncovered 3-row
    // strip is invalidated, with no full repaint.
    Edit->ScrollToRow(13);
    ASSERT_EQ(Host.Scrolls.size(), 1u);
    EXPECT_EQ(Host.Scrolls[0].DY, -3 * LineH());
    EXPECT_EQ(Host.Scrolls[0].DX, 0);
    ASSERT_EQ(Host.Invalidated.size(), 1u);  // the uncovered strip
    EXPECT_EQ(Host.Invalidated[0].Height(), 3 * LineH());
    EXPECT_EQ(Host.InvalidateAllCount, 0);
    Host.ClearRecord();
    // A jump of more than half the visible rows does not scroll the window; it repaints the whole
    // client area once.
    Edit->ScrollToRow(13 + Edit->VisibleRows() / 2 + 1);
    EXPECT_TRUE(Host.Scrolls.empty());
    EXPECT_EQ(Host.InvalidateAllCount, 1);
    // A horizontal step scrolls only the text area.
    Host.ClearRecord();
    Edit->ScrollToColumn(2);
    ASSERT_EQ(Host.Scrolls.size(), 1u);
    // A horizontal scroll rectangle starts at the text left offset, so the gutter stays in place
    // while the text moves 2 character widths.
    EXPECT_EQ(Host.Scrolls[0].Rect.Left, Edit->TextLeftOffset());
    EXPECT_EQ(Host.Scrolls[0].DX, -2 * CharW());
    // Both at once: everything.
    Host.ClearRecord();
    Edit->ScrollToColumn(0);
    Edit->ScrollPosIntoView({200, 0});
    EXPECT_EQ(Host.InvalidateAllCount, 1);
}

TEST_F(ViewScrolling, AGutterWithItsOwnBackgroundIsRepaintedNotScrolled)
{
    // A patterned gutter brush cannot simply be shifted. After the 2-row scroll, a second
    // invalidation covers the whole gutter column, from 0 to GutterWidth across and the full
    // client height down.
    Edit->Gutter()->Brush().SetStyle(TBrushStyle::bsCross);
    Edit->ScrollToRow(10);
    Host.ClearRecord();
    Edit->ScrollToRow(12);
    ASSERT_EQ(Host.Scrolls.size(), 1u);
    ASSERT_EQ(Host.Invalidated.size(), 2u);
    EXPECT_EQ(Host.Invalidated[1], (TRect{0, 0, Edit->GutterWidth(), Edit->ClientHeight()}));
}

TEST_F(ViewScrolling, HideScrollBarsHidesTheBarAndLimitsTopRow)
{
    SetText(*Edit, NumberedLines(10));
    // With only 10 lines, hidden bars report a page of −1 and stay invisible. Scrolling to row 5
    // is refused because all rows already fit.
    Edit->SetHideScrollBars(true);
    EXPECT_EQ(Host.ScrollBar(Vert).Page, -1);
    EXPECT_FALSE(Host.ScrollBar(Vert).Visible());
    Edit->ScrollToRow(5);
    EXPECT_EQ(Edit->TopRow(), 0);
    SetText(*Edit, NumberedLines(100));
    Edit->UpdateScrollRanges();
    EXPECT_TRUE(Host.ScrollBar(Vert).Visible());
    // With 100 lines the bar shows again, and the top row is capped at the start of the last page:
    // LastRow − VisibleRows + 1.
    Edit->ScrollToRow(1000);
    EXPECT_EQ(Edit->TopRow(), Edit->LastRow() - Edit->VisibleRows() + 1);
    // Without the option the top row may pass the end.
    Edit->SetHideScrollBars(false);
    Edit->ScrollToRow(1000);
    EXPECT_EQ(Edit->TopRow(), 1000);
}

TEST_F(ViewScrolling, RangesFollowTheText)
{
    // The vertical bar spans the rows, with a page of VisibleRows and a Max of LastRow. The
    // horizontal Max is MaxScrollPos, 255 by default.
    Edit->UpdateScrollRanges();
    const TScrollBarState v = Host.ScrollBar(Vert);
    EXPECT_EQ(v.Page, Edit->VisibleRows());
    EXPECT_EQ(v.Max, Edit->LastRow());
    const TScrollBarState h = Host.ScrollBar(Horz);
    EXPECT_EQ(h.Page, Edit->VisibleColumns());
    EXPECT_EQ(h.Max, 255);
    // A negative maximum is stored as 0. The horizontal bar's Max then becomes VisibleColumns, so
    // the range never falls below one page.
    Edit->SetMaxScrollPos(-5);
    EXPECT_EQ(Edit->MaxScrollPos(), 0);
    EXPECT_EQ(Host.ScrollBar(Horz).Max, Edit->VisibleColumns());
    // Hidden bars: the longest line decides.
    Edit->SetHideScrollBars(true);
    // With hidden bars the horizontal range comes from the longest line, and every line here is 60
    // characters.
    EXPECT_EQ(Host.ScrollBar(Horz).Max, 60);
    Edit->SetScrollBars(TScrollStyle::ssNone);
    EXPECT_EQ(Host.ScrollBar(Vert).Page, -1);
    EXPECT_EQ(Host.ScrollBar(Horz).Page, -1);
}

TEST_F(ViewScrolling, TheLongestLineIsKeptUpToDate)
{
    SetText(*Edit, {"aaaa", "bbbbbbbb", "cc"});
    EXPECT_EQ(Edit->LongestLineLength(), 8);
    EXPECT_EQ(Edit->LongestLine(), 1);
    auto& s = Edit->EditSource();
    s.SetCaret(2, 2);
    s.InsertText("0123456789");
    Edit->NoteChangedLines(2, 2);
    EXPECT_EQ(Edit->LongestLineLength(), 12);
    EXPECT_EQ(Edit->LongestLine(), 2);
    // Equal lengths: the later line wins.
    s.SetCaret(0, 0);
    s.InsertText("xxxxxxxx");
    Edit->NoteChangedLines(0, 0);
    EXPECT_EQ(Edit->LongestLine(), 2);
    // The longest line shrinks: all are measured again.
    s.SetCaret(0, 2);
    s.DeleteText(10);
    Edit->NoteChangedLines(2, 2);
    EXPECT_EQ(Edit->LongestLineLength(), 12);
    EXPECT_EQ(Edit->LongestLine(), 0);
}

TEST_F(ViewScrolling, WordWrapOnAndOffKeepsTheTopLine)
{
    std::vector<std::string> lines;
    // Line i carries (i mod 7)·40 extra characters, so some lines wrap and others do not.
    for (int i = 0; i < 200; ++i)
        lines.push_back("line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 7) * 40, 'w'));
    SetText(*Edit, lines);
    Edit->ScrollToRow(50);
    Edit->SetWordWrap(true);
    EXPECT_EQ(Edit->RowToPos(Edit->TopRow()), (TPoint{0, 50}));
    EXPECT_GT(Edit->TopRow(), 50);
    Edit->SetWordWrap(false);
    EXPECT_EQ(Edit->TopRow(), 50);
}

TEST_F(ViewScrolling, ThePositionComesIntoView)
{
    const int vr = Edit->VisibleRows();
    Edit->ScrollPosIntoView({0, 100});
    EXPECT_EQ(Edit->TopRow(), 100 - vr + 1);
    Edit->ScrollPosIntoView({0, 20});
    EXPECT_EQ(Edit->TopRow(), 20);
    Edit->ScrollPosIntoView({0, 25});
    EXPECT_EQ(Edit->TopRow(), 20);
    Edit->ScrollPosIntoView({200, 25});
    EXPECT_GT(Edit->LeftColumn(), 0);
    // Column 0 lies left of the scrolled view, so the view returns to column 0.
    Edit->ScrollPosIntoView({0, 25});
    EXPECT_EQ(Edit->LeftColumn(), 0);
    Edit->SetCaretPos({0, 300});
    Edit->CenterCaretLine(false);
    // Centering puts (vr − 1) / 2 rows above the caret. With 25 visible rows that is 12, so the
    // top row becomes 288.
    EXPECT_EQ(Edit->TopRow(), 300 - (vr - 1) / 2);
    EXPECT_TRUE(Edit->IsCaretVisible());
    const int top = Edit->TopRow();
    Edit->SetCaretPos({0, 302});
    // With true, a caret that is already visible leaves the top row alone.
    Edit->CenterCaretLine(true);  // visible already: stays
    EXPECT_EQ(Edit->TopRow(), top);
}

TEST_F(ViewScrolling, TheParserRunsAheadOfTheTopRow)
{
    SetText(*Edit, NumberedLines(2000));
    TEasyEditorParser parser;
    Edit->SetParser(&parser);
    Edit->ScrollToRow(300);
    // After scrolling to row 300, the parser has covered at least 256 lines past the top row but
    // has not run to the end of the 2000 lines.
    EXPECT_GE(Edit->EditSource().ParsedCount, 300 + 256);
    EXPECT_LT(Edit->EditSource().ParsedCount, 2000);
    // Detaches the parser before the local parser goes out of scope.
    Edit->SetParser(nullptr);
}

// Without a parser no line's marks depend on the lines above: a jump to the end marks the lines
// read there, not every line on the way, and an edited line is marked again when read.
TEST_F(ViewScrolling, UrlMarksWithoutAParserFollowTheLinesRead)
{
    std::vector<std::string> lines = NumberedLines(2000);
    lines[10] = "see www.example.com here";
    lines[1990] = "see www.example.com here";
    SetText(*Edit, lines);
    TCustomEasyEditSource& s = Edit->EditSource();
    // URL marking is active even with no parser set.
    ASSERT_TRUE(s.UrlMarkingActive());
    Edit->SetCaretPos({0, 1999});
    const TEasyCharData far = Edit->LineTokenView(1990);
    ASSERT_EQ(far.size(), lines[1990].size());
    // "see " takes columns 0–3, so column 5 lies inside the URL and carries the URL token, while
    // column 0 carries none.
    EXPECT_EQ(far[5], s.UrlToken);
    EXPECT_EQ(far[0], EasyNoToken);
    EXPECT_FALSE(s.Strings().GetFlags(1000) & lfCharDataValid);
    const TEasyCharData near = Edit->LineTokenView(10);
    ASSERT_EQ(near.size(), lines[10].size());
    EXPECT_EQ(near[5], s.UrlToken);
    Edit->SetCaretPos({4, 1990});
    Edit->EditSource().InsertText("x");
    const TEasyCharData edited = Edit->LineTokenView(1990);
    ASSERT_EQ(edited.size(), lines[1990].size() + 1);
    EXPECT_EQ(edited[4], EasyNoToken);  // "xwww.example.com" is no URL
}

TEST(ViewCoordinateSums, SaturateAndKeepTheEndValue)
{
    // Rows give two addends and the expected saturated sum. If either addend is EasyMaxCoord, the
    // sum stays EasyMaxCoord even with a negative partner. A sum past EasyMaxCoord stops there. A
    // sum below INT_MIN stops at INT_MIN. In-range sums are exact, as INT_MIN + 3 − 2 = INT_MIN +
    // 1 shows.
    struct Row {
        int A, B, Sum;
    } rows[] = {{1, 2, 3},
                {EasyMaxCoord, -5, EasyMaxCoord},
                {-5, EasyMaxCoord, EasyMaxCoord},
                {EasyMaxCoord - 1, 5, EasyMaxCoord},
                {INT_MIN, -1, INT_MIN},
                {INT_MIN + 3, -2, INT_MIN + 1}};
    for (const Row& r : rows)
        EXPECT_EQ(EasySatAdd(r.A, r.B), r.Sum) << r.A << " + " << r.B;
}

TEST_F(ViewScrolling, ResizingUpdatesTheRanges)
{
    Edit->UpdateScrollRanges();
    const int page = Host.ScrollBar(Vert).Page;
    // Halving the client height from 480 to 240 halves the vertical page.
    Host.SetClientSize(640, 240);
    EXPECT_EQ(Host.ScrollBar(Vert).Page, page / 2);
    SetText(*Edit, NumberedLines(10));
    Edit->SetHideScrollBars(true);
    Edit->ScrollToRow(0);
    // With 10 lines, hidden bars and an 80-pixel client, scrolling to row 8 is capped at the start
    // of the last page, or 0 if everything fits.
    Host.SetClientSize(640, 80);
    Edit->ScrollToRow(8);
    EXPECT_EQ(Edit->TopRow(), std::max(Edit->LastRow() - Edit->VisibleRows() + 1, 0));
}

// ---- selection --------------------------------------------------------------------------------
using ViewSelection = ViewFixture;

TEST_F(ViewSelection, NormalizeBlockModeTable)
{
    using S = TEasyBlockSelMode;
    // In the table, bsStream always yields stream blocks. bsBlock yields column blocks, or none
    // under word wrap. bsNone yields none. bsBoth keeps the requested mode but turns column into
    // stream under word wrap. A request for no block stays none in every case.
    struct Row {
        S Mode;
        bool Wrap;
        BM Requested, Expected;
    };
    const Row rows[] = {
        {S::bsStream, false, BM::bmStream, BM::bmStream}, {S::bsStream, false, BM::bmColumn, BM::bmStream},
        {S::bsStream, true, BM::bmStream, BM::bmStream},  {S::bsStream, true, BM::bmColumn, BM::bmStream},
        {S::bsBlock, false, BM::bmStream, BM::bmColumn},  {S::bsBlock, false, BM::bmColumn, BM::bmColumn},
        {S::bsBlock, true, BM::bmStream, BM::bmNone},     {S::bsBlock, true, BM::bmColumn, BM::bmNone},
        {S::bsNone, false, BM::bmStream, BM::bmNone},     {S::bsNone, false, BM::bmColumn, BM::bmNone},
        {S::bsNone, true, BM::bmStream, BM::bmNone},      {S::bsNone, true, BM::bmColumn, BM::bmNone},
        {S::bsBoth, false, BM::bmStream, BM::bmStream},   {S::bsBoth, false, BM::bmColumn, BM::bmColumn},
        {S::bsBoth, true, BM::bmStream, BM::bmStream},    {S::bsBoth, true, BM::bmColumn, BM::bmStream},
    };
    for (const Row& r : rows) {
        Edit->SetBlockSelMode(r.Mode);
        Edit->SetWordWrap(r.Wrap);
        BM m = r.Requested;
        Edit->NormalizeBlockMode(m);
        EXPECT_EQ(m, r.Expected) << int(r.Mode) << " wrap " << r.Wrap << " req " << int(r.Requested);
        BM none = BM::bmNone;
        Edit->NormalizeBlockMode(none);
        EXPECT_EQ(none, BM::bmNone);
    }
}

TEST_F(ViewSelection, EmptyBlocksAreDropped)
{
    SetText(*Edit, NumberedLines(10));
    struct Row {
        TRect R;
        BM Mode;
        bool Reduce;
        BM Expected;
    };
    // Rectangles are start column, start line, end column and end line. A stream block is dropped
    // when its end is at or before its start. {9, 1, 0, 2} is kept because it spans a line break.
    // A zero-width column block is kept unless eoReduceBlockSel is on, and a column block with its
    // right edge left of its left edge, or its bottom above its top, is dropped.
    const Row rows[] = {
        {{3, 1, 3, 1}, BM::bmStream, false, BM::bmNone},   {{3, 2, 3, 1}, BM::bmStream, false, BM::bmNone},
        {{4, 1, 3, 1}, BM::bmStream, false, BM::bmNone},   {{3, 1, 4, 1}, BM::bmStream, false, BM::bmStream},
        {{9, 1, 0, 2}, BM::bmStream, false, BM::bmStream}, {{3, 1, 3, 4}, BM::bmColumn, false, BM::bmColumn},
        {{3, 1, 3, 4}, BM::bmColumn, true, BM::bmNone},    {{4, 1, 3, 4}, BM::bmColumn, false, BM::bmNone},
        {{3, 4, 5, 1}, BM::bmColumn, false, BM::bmNone},
    };
    for (const Row& r : rows) {
        TEasyEditorOptions o = Edit->Options();
        r.Reduce ? o.Include(EO::eoReduceBlockSel) : o.Exclude(EO::eoReduceBlockSel);
        Edit->SetOptions(o);
        Edit->SelectBlock(r.R, r.Mode);
        EXPECT_EQ(Edit->SelectionMode(), r.Expected);
        if (r.Expected == BM::bmNone) {
            // A dropped block leaves an empty rectangle and zero on both block sides.
            EXPECT_EQ(Edit->SelectionRect(), TRect{});
            EXPECT_EQ(Edit->BlockSide(0) + Edit->BlockSide(1), 0);
        } else {
            EXPECT_EQ(Edit->SelectionRect(), r.R);
        }
        Edit->Unselect();
        EXPECT_EQ(Edit->SelectionMode(), BM::bmNone);
        EXPECT_EQ(Edit->SelectionRect(), TRect{});
    }
}

TEST_F(ViewSelection, SelectionModesLimitTheBlock)
{
    SetText(*Edit, NumberedLines(10));
    Edit->SetBlockSelMode(TEasyBlockSelMode::bsNone);
    // With bsNone, neither SelectBlock nor SelectAll makes a block.
    Edit->SelectBlock({0, 0, 3, 2}, BM::bmStream);
    EXPECT_EQ(Edit->SelectionMode(), BM::bmNone);
    Edit->SelectAll();
    EXPECT_EQ(Edit->SelectionMode(), BM::bmNone);
    Edit->SetBlockSelMode(TEasyBlockSelMode::bsBoth);
    Edit->SelectBlock({1, 1, 3, 2}, BM::bmColumn);
    EXPECT_EQ(Edit->SelectionMode(), BM::bmColumn);
    // Changing the mode reapplies it to the block.
    Edit->SetBlockSelMode(TEasyBlockSelMode::bsStream);
    EXPECT_EQ(Edit->SelectionMode(), BM::bmStream);
    EXPECT_EQ(Edit->SelectionRect(), (TRect{1, 1, 3, 2}));
    Edit->SetBlockSelMode(TEasyBlockSelMode::bsNone);
    EXPECT_EQ(Edit->SelectionMode(), BM::bmNone);
    // Without eoEnableSelection nothing is selected.
    Edit->SetBlockSelMode(TEasyBlockSelMode::bsBoth);
    // Without eoEnableSelection, SelectAll makes no block even under bsBoth.
    Edit->SetOptions(Edit->Options() - TEasyEditorOptions{EO::eoEnableSelection});
    Edit->SelectAll();
    EXPECT_EQ(Edit->SelectionMode(), BM::bmNone);
}

TEST_F(ViewSelection, SelectAllAndTheSelectionEvent)
{
    SetText(*Edit, {"ab", "cde", "f"});
    int changes = 0;
    Edit->OnSelectionChanged = [&](TObject*) { ++changes; };
    Edit->SelectAll();
    EXPECT_EQ(Edit->SelectionRect(), (TRect{0, 0, 1, 2}));
    EXPECT_EQ(Edit->SelectionMode(), BM::bmStream);
    EXPECT_EQ(changes, 1);
    // Selecting the same block again leaves the count unchanged, so the event fires only on an
    // actual change.
    Edit->SelectAll();  // the same block: nothing happens
    EXPECT_EQ(changes, 1);
    // SelText joins lines with CR LF.
    EXPECT_EQ(Edit->SelText(), "ab\r\ncde\r\nf");
    // Inside an open change bracket the event waits for the bracket's end.
    Edit->EditSource().BeginUpdate(opOther);
    Edit->Unselect();
    EXPECT_EQ(changes, 1);
    Edit->EditSource().EndUpdate();
}

// Checks which cells fall inside stream and column blocks, and inside a search match.
TEST_F(ViewSelection, InSelectionTests)
{
    SetText(*Edit, NumberedLines(10));
    Edit->SelectBlock({3, 1, 2, 3}, BM::bmStream);
    EXPECT_FALSE(Edit->IsInSelection(2, 1));
    EXPECT_TRUE(Edit->IsInSelection(3, 1));
    EXPECT_TRUE(Edit->IsInSelection(0, 2));
    EXPECT_TRUE(Edit->IsInSelection(1, 3));
    EXPECT_FALSE(Edit->IsInSelection(2, 3));
    EXPECT_FALSE(Edit->IsInSelection(5, 4));
    Edit->SelectBlock({3, 1, 5, 3}, BM::bmColumn);
    // Without eoReduceBlockSel, the column block includes its right column 5. With the option on,
    // column 5 drops out, and RowSelection reports columns 3 to 5 for row 2.
    EXPECT_TRUE(Edit->IsInSelection(5, 2));
    EXPECT_FALSE(Edit->IsInSelection(6, 2));
    EXPECT_FALSE(Edit->IsInSelection(2, 2));
    Edit->SetOptions(Edit->Options() + TEasyEditorOptions{EO::eoReduceBlockSel});
    EXPECT_FALSE(Edit->IsInSelection(5, 2));
    int a = 0, b = 0;
    EXPECT_TRUE(Edit->RowSelection(2, a, b));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
    EXPECT_FALSE(Edit->RowSelection(4, a, b));
    Edit->SetMatchRect({2, 4, 6, 4});
    EXPECT_TRUE(Edit->IsInSearchMatch(2, 4));
    EXPECT_FALSE(Edit->IsInSearchMatch(6, 4));
    EXPECT_FALSE(Edit->SearchMatchEmpty());
}

TEST_F(ViewSelection, RowSelectionOfAStreamBlock)
{
    SetText(*Edit, NumberedLines(10));
    Edit->SelectBlock({3, 1, 2, 3}, BM::bmStream);
    struct Row {
        int Row;
        bool In;
        int Start, End;
    } rows[] = {{0, false, 0, 0}, {1, true, 3, EasyMaxCoord}, {2, true, 0, EasyMaxCoord}, {3, true, 0, 2}, {4, false, 0, 0}};
    for (const Row& r : rows) {
        int a = -1, b = -1;
        EXPECT_EQ(Edit->RowSelection(r.Row, a, b), r.In);
        if (r.In) {
            EXPECT_EQ(a, r.Start);
            EXPECT_EQ(b, r.End);
        }
    }
}

TEST_F(ViewSelection, MarkBeginAndEndInBothOrders)
{
    SetText(*Edit, {"hello world"});
    Edit->SetCaretPos({2, 0});
    // With no block, marking the begin only records the anchor. Marking the end at column 7 then
    // makes a stream block from 2 to 7, which selects "llo w".
    Edit->MarkBlockBegin();
    EXPECT_EQ(Edit->SelectionMode(), BM::bmNone);
    EXPECT_EQ(Edit->MarkAnchor(), (TPoint{2, 0}));
    Edit->SetCaretPos({7, 0});
    Edit->MarkBlockEnd();
    EXPECT_EQ(Edit->SelectionMode(), BM::bmStream);
    EXPECT_EQ(Edit->SelectionRect(), (TRect{2, 0, 7, 0}));
    EXPECT_EQ(Edit->SelText(), "llo w");
    // With a block: the ends move to the caret.
    Edit->SetCaretPos({4, 0});
    // With a block present, each mark moves the matching end of the block to the caret.
    Edit->MarkBlockBegin();
    EXPECT_EQ(Edit->SelectionRect(), (TRect{4, 0, 7, 0}));
    Edit->SetCaretPos({9, 0});
    Edit->MarkBlockEnd();
    EXPECT_EQ(Edit->SelectionRect(), (TRect{4, 0, 9, 0}));

    TEasyEdit other;
    SetText(other, {"hello world"});
    other.SetCaretPos({2, 0});
    other.MarkBlockEnd();
    other.SetCaretPos({7, 0});
    // The end was marked at 2 and the begin at 7, after the end, so no block is formed. The anchor
    // keeps the begin point.
    other.MarkBlockBegin();  // begin after end: no block
    EXPECT_EQ(other.SelectionMode(), BM::bmNone);
    EXPECT_EQ(other.MarkAnchor(), (TPoint{7, 0}));
}

TEST_F(ViewSelection, CharacterIndicesCountTwoPerLineBreak)
{
    SetText(*Edit, {"ab", "c"});
    // A line break counts two. For (1, 1): "ab" is 2, plus the break's 2, plus 1, giving 5. For
    // (0, 2), one line past the end: 2 + 2 + 1 + 2 = 7.
    EXPECT_EQ(Edit->PosToCharIndex({0, 2}), 7);
    EXPECT_EQ(Edit->PosToCharIndex({1, 1}), 5);
    EXPECT_EQ(Edit->CharIndexToPos(5), (TPoint{1, 1}));
    EXPECT_EQ(Edit->CharIndexToPos(0), (TPoint{0, 0}));
    EXPECT_EQ(Edit->CharIndexToPos(-4), (TPoint{0, 0}));
    EXPECT_EQ(Edit->CharIndexToPos(1000), (TPoint{1, 1}));  // past the text: the end of the last line
    // Index 3 falls between the two characters of the break after "ab" and maps to the start of
    // the next line.
    EXPECT_EQ(Edit->CharIndexToPos(3), (TPoint{0, 1}));     // inside a line break
}

TEST_F(ViewSelection, CharacterIndicesRoundTrip)
{
    // A fixed seed makes the lines and probe positions the same on every run. Lines hold up to 29
    // characters, and each probe column may equal the line length.
    std::mt19937 rng(7);
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back(std::string(rng() % 30, static_cast<char>('a' + i % 26)));
    SetText(*Edit, lines);
    for (int k = 0; k < 500; ++k) {
        const int y = static_cast<int>(rng() % lines.size());
        const int x = static_cast<int>(rng() % (lines[static_cast<size_t>(y)].size() + 1));
        const int index = Edit->PosToCharIndex({x, y});
        EXPECT_EQ(Edit->CharIndexToPos(index), (TPoint{x, y})) << x << "," << y;
    }
}

TEST_F(ViewSelection, CharacterIndicesSeeTabsAsOneCharacter)
{
    SetText(*Edit, {"\tab", "c"});
    ASSERT_TRUE(Edit->SourceUseTab());
    // The tab widens to display column 8, so "a" is at column 8 and "b" at column 9. Counting the
    // tab as one character, "b" has index 2. The next line starts after 3 characters plus a
    // 2-character break, at index 5.
    EXPECT_EQ(Edit->PosToCharIndex({9, 0}), 2);  // display column 9 is the character "b"
    EXPECT_EQ(Edit->CharIndexToPos(2), (TPoint{9, 0}));
    EXPECT_EQ(Edit->PosToCharIndex({0, 1}), 5);
}

TEST_F(ViewSelection, SelLengthSelectsFromTheBlockBeginOrTheCaret)
{
    SetText(*Edit, {"abcdef", "ghij"});
    Edit->SetCaretPos({2, 0});
    // Six characters from the caret at (2, 0) are "cdef" plus a 2-character break, so the block
    // ends at (0, 1).
    Edit->SetSelLength(6);
    EXPECT_EQ(Edit->SelectionRect(), (TRect{2, 0, 0, 1}));
    EXPECT_EQ(Edit->SelText(), "cdef\r\n");
    // A new length counts from the block's begin at column 2, giving an end at column 4. A length
    // of 0 removes the block.
    Edit->SetSelLength(2);
    EXPECT_EQ(Edit->SelectionRect(), (TRect{2, 0, 4, 0}));
    EXPECT_EQ(Edit->SelLength(), 2);
    Edit->SetSelLength(0);
    EXPECT_EQ(Edit->SelectionMode(), BM::bmNone);
}

TEST_F(ViewSelection, ClearingAThreeLineStreamBlock)
{
    SetText(*Edit, {"first line", "middle", "last line", "after"});
    Edit->SelectBlock({3, 0, 4, 2}, BM::bmStream);
    Edit->ClearSelection();
    EXPECT_EQ(Edit->GetLineCount(), 2);
    EXPECT_EQ(Edit->LineText(0), "fir line");
    EXPECT_EQ(Edit->LineText(1), "after");
    EXPECT_EQ(Edit->SelectionMode(), BM::bmNone);
    EXPECT_EQ(Edit->GetCaretPos(), (TPoint{3, 0}));
    // One undo step brings it all back.
    Edit->EditSource().Undo();
    EXPECT_EQ(Edit->GetLineCount(), 4);
    EXPECT_EQ(Edit->LineText(1), "middle");
    EXPECT_EQ(Edit->LineText(2), "last line");
}

TEST_F(ViewSelection, ClearingAOneLineBlock)
{
    SetText(*Edit, {"abcdef"});
    Edit->SelectBlock({1, 0, 4, 0}, BM::bmStream);
    Edit->ClearSelection();
    EXPECT_EQ(Edit->LineText(0), "aef");
}

TEST_F(ViewSelection, ClearingAColumnOverShortLines)
{
    SetText(*Edit, {"0123456789", "01", "", "0123", "0123456789"});
    // Columns 2 to 5 are taken from each line as far as the line reaches. Line "01" and the empty
    // line give nothing and "0123" gives "23". Clearing removes only characters that exist.
    Edit->SelectBlock({2, 0, 5, 4}, BM::bmColumn);
    EXPECT_EQ(Edit->SelText(), "2345\r\n\r\n\r\n23\r\n2345");
    Edit->ClearSelection();
    const std::vector<std::string> expected{"016789", "01", "", "01", "016789"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Edit->LineText(i), expected[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(Edit->SelectionMode(), BM::bmNone);
}

TEST_F(ViewSelection, TheBlockIsKeptUnderSelectLockOrPersistentBlocks)
{
    SetText(*Edit, NumberedLines(5));
    Edit->SelectBlock({1, 1, 4, 1}, BM::bmStream);
    // While SelectLock is nonzero, moving the caret keeps the block. eoPersistentBlocks does the
    // same. With neither, a caret move drops the block.
    ++Edit->SelectLock;
    Edit->SetCaretPos({0, 3});
    --Edit->SelectLock;
    EXPECT_EQ(Edit->SelectionMode(), BM::bmStream);
    Edit->SetOptions(Edit->Options() + TEasyEditorOptions{EO::eoPersistentBlocks});
    Edit->SetCaretPos({0, 4});
    EXPECT_EQ(Edit->SelectionMode(), BM::bmStream);
    Edit->SetOptions(Edit->Options() - TEasyEditorOptions{EO::eoPersistentBlocks});
    Edit->SetCaretPos({1, 4});
    EXPECT_EQ(Edit->SelectionMode(), BM::bmNone);
}

TEST_F(ViewSelection, WordLineAndRow)
{
    SetText(*Edit, {"alpha beta_2 gamma", "next"});
    Edit->SetCaretPos({8, 0});
    // Underscores and digits count as word characters, so from column 8 the word is "beta_2",
    // columns 6 to 12. The caret moves to the word's end.
    Edit->SelectWord();
    EXPECT_EQ(Edit->SelectionRect(), (TRect{6, 0, 12, 0}));
    EXPECT_EQ(Edit->GetCaretPos(), (TPoint{12, 0}));
    // SelectLine takes the whole line up to the start of the next one. SelectRow takes only the
    // row's characters, columns 0 to 18.
    Edit->SelectLine();
    EXPECT_EQ(Edit->SelectionRect(), (TRect{0, 0, 0, 1}));
    Edit->SelectRow();
    EXPECT_EQ(Edit->SelectionRect(), (TRect{0, 0, 18, 0}));
}

TEST_F(ViewSelection, DisablingRemovesTheBlockAndHidesTheCaret)
{
    SetText(*Edit, NumberedLines(5));
    Host.SetFocused(true);
    ASSERT_TRUE(Host.CaretVisible());
    Edit->SelectBlock({1, 1, 4, 1}, BM::bmStream);
    // Disabling the editor drops the block and hides the caret.
    Edit->SetEnabled(false);
    EXPECT_EQ(Edit->SelectionMode(), BM::bmNone);
    EXPECT_FALSE(Host.CaretVisible());
}

TEST_F(ViewSelection, AssignTextTakesAllOrTheSelection)
{
    SetText(*Edit, {"one two", "three"});
    TEasyEdit other;
    other.AssignText(*Edit, false);
    EXPECT_EQ(other.GetLineCount(), 2);
    EXPECT_EQ(other.LineText(1), "three");
    Edit->SelectBlock({4, 0, 2, 1}, BM::bmStream);
    other.AssignText(*Edit, true);
    EXPECT_EQ(other.GetLineCount(), 2);
    EXPECT_EQ(other.LineText(0), "two");
    EXPECT_EQ(other.LineText(1), "th");
}

TEST_F(ViewSelection, HideSelectionRepaintsTheBlock)
{
    SetText(*Edit, NumberedLines(5));
    Edit->SelectBlock({1, 1, 4, 1}, BM::bmStream);
    Host.ClearRecord();
    // Switching HideSelection repaints the block's area.
    Edit->SetHideSelection(true);
    EXPECT_TRUE(Edit->HideSelection());
    EXPECT_FALSE(Host.Invalidated.empty());
}

// ---- global settings --------------------------------------------------------------------------
class ViewSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X characters in place, so the template must be a writable array.
        // The real path is read back from it.
        char tmpl[] = "/tmp/pendrel-view-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        FDir = tmpl;
        // Keeps any earlier XDG_CONFIG_HOME so TearDown can restore it. The store is then reset so
        // it is opened again under the temporary directory.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            FOld = old;
            FHadOld = true;
        }
        ::setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
        ResetCurrentUserStore();
    }
    void TearDown() override
    {
        // The settings guard is released before the store is reset and the directory removed. That
        // is the same order the round-trip test uses when it carries settings over to the next
        // Start.
        Guard.reset();
        ResetCurrentUserStore();
        if (FHadOld)
            ::setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }
    // Each test that needs global settings creates the guard through Start. The
    // unreadable-settings test writes to the store before calling it.
    void Start() { Guard = std::make_unique<TEasySettingsFinalization>(); }
    // The store key under which the editor's settings are kept.
    static std::string EditKey() { return RegistryRoot + "EditorSettings"; }

    std::unique_ptr<TEasySettingsFinalization> Guard;
    std::string FDir, FOld;
    bool FHadOld = false;
};

TEST_F(ViewSettings, OnlyEditorsThatAskReceiveTheSettings)
{
    Start();
    TEasyEdit plain, global;
    global.SetUseGlobalSettings(true);
    EXPECT_TRUE(global.InternalSource().UseGlobalSettings());
    TEasyEditSettings& s = GlobalEditSettings();
    {
        // The changes are made inside one update bracket. An editor that opted in sees all of them
        // once the bracket closes, while a plain editor keeps its constructor defaults.
        TEasySettingsUpdate update(s);
        s.SetBlockIndent(7);
        s.SetColor(clYellow);
        s.SetOptions(TEasyEditorOptions::FromBits(0x3));
    }
    EXPECT_EQ(global.BlockIndent(), 7);
    EXPECT_EQ(global.Color(), clYellow);
    EXPECT_EQ(global.Options().Bits(), 0x3u);
    EXPECT_EQ(plain.BlockIndent(), 2);
    EXPECT_EQ(plain.Color(), clWindow);
    EXPECT_EQ(plain.Options().Bits(), 0xE1F3u);
    // A single change outside a bracket reaches opted-in editors at once.
    s.SetPageType(TEasyPageType::ptPageBreaks);
    EXPECT_EQ(global.PageType(), TEasyPageType::ptPageBreaks);
    EXPECT_EQ(plain.PageType(), TEasyPageType::ptNormal);
}

TEST_F(ViewSettings, SwitchingGlobalSettingsOnAppliesThemAtOnce)
{
    Start();
    // A value set before the editor exists is applied only when the editor switches global
    // settings on.
    GlobalEditSettings().SetBlockIndent(5);
    TEasyEdit e;
    EXPECT_EQ(e.BlockIndent(), 2);
    e.SetUseGlobalSettings(true);
    EXPECT_EQ(e.BlockIndent(), 5);
}

TEST_F(ViewSettings, UnreadableSettingsNeverStopAnEditor)
{
    {
        TRegistryStore& store = CurrentUserStore();
        // Several entries are written with values the editor must reject. A valid BlockIndent is
        // written alongside them. Flush writes them out, and resetting the store makes Start read
        // them back.
        store.WriteString(EditKey(), "Options", "[eoPaintGutter]");
        store.WriteInteger(EditKey(), "KeyMapping", 17);
        store.WriteString(EditKey(), "TabStops", "4,4");
        store.WriteBinary(EditKey(), "Styles", std::string("TPF0\x0FTEasyParser", 15));
        store.WriteInteger(EditKey(), "BlockIndent", 4);
        store.Flush();
    }
    ResetCurrentUserStore();
    Start();
    TEasyEdit e;
    ASSERT_NO_THROW(e.SetUseGlobalSettings(true));
    // Each rejected entry leaves its default in place. The options keep the constructor mask, the
    // mapping stays default and the tab stops stay "8". The valid BlockIndent of 4 still takes
    // effect.
    EXPECT_EQ(e.Options().Bits(), 0xE1F3u);
    EXPECT_EQ(e.KeyMapping(), TEasyKeyMapping::kmDefault);
    EXPECT_EQ(e.EditSource().TabStops(), "8");
    EXPECT_EQ(e.BlockIndent(), 4);
}

TEST_F(ViewSettings, TabsSurviveLoadAndSaveThroughAnEditor)
{
    Start();
    TEasyEdit e;
    e.SetUseGlobalSettings(true);
    ASSERT_TRUE(e.EditSource().HasOption(TEasySourceOption::srUseTab));
    const std::string in = FDir + "/in.c", out = FDir + "/out.c";
    // Tabs sit at line starts and between words. Line ends are converted to CR LF when the editor
    // uses that break style, so a faithful load and save reproduces the file byte for byte.
    std::string text = "int main()\n{\n\tint x;\t/* tab */\n\t\treturn\t0;\n}\n";
    if (e.LineBreak() == TEasyLineBreak::lbCRLF) {
        std::string crlf;
        for (char c : text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        text = crlf;
    }
    {
        std::ofstream f(in, std::ios::binary);
        f << text;
    }
    e.Lines().LoadFromFile(in);
    e.EditSource().SaveToFile(out);
    std::ifstream a(in, std::ios::binary), b(out, std::ios::binary);
    // Both files are read whole and compared. Equal bytes show that tabs were kept as tabs.
    const std::string sa((std::istreambuf_iterator<char>(a)), {}), sb((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(sa, sb);
    // cmp is run only where the shell can find it, as a second byte-for-byte check.
    if (std::system("command -v cmp >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("cmp -s '" + in + "' '" + out + "'").c_str()), 0);
    }
}

TEST_F(ViewSettings, ARoundTripThroughTheStoreReachesNewEditors)
{
    Start();
    // Settings changed in one guard's lifetime must still be there after the guard ends, the store
    // is reopened and a new guard starts.
    GlobalEditSettings().SetBlockIndent(9);
    GlobalEditSettings().SetKeyMapping(TEasyKeyMapping::kmBrief);
    Guard.reset();
    ResetCurrentUserStore();
    Start();
    TEasyEdit e;
    e.SetUseGlobalSettings(true);
    EXPECT_EQ(e.BlockIndent(), 9);
    EXPECT_EQ(e.KeyMapping(), TEasyKeyMapping::kmBrief);
}

} // namespace

// ---- token values as the painter reads them ---------------------------------------------------
using ViewTokens = ViewFixture;

// The painter reads the text with tabs widened; the token values must widen with it, or every
// colour after a tab lands on the wrong character.
TEST_F(ViewTokens, TokenValuesSpreadOverEachTabsColumns)
{
    // Tabs are kept and URLs highlighted, so the first line's token values must be widened along
    // with its tabs.
    TEasySourceOptions o = Edit->SourceOptions();
    o.Include(TEasySourceOption::srUseTab);
    o.Include(TEasySourceOption::srHighlightUrls);
    Edit->SetSourceOptions(o);
    SetText(*Edit, {"a\twww.example.com\tz", "plain www.example.com"});
    const std::string shown = Edit->LineText(0);
    // The first tab widens to column 8. The URL fills columns 8 to 22. The second tab then takes
    // one column, 23, and "z" sits at column 24, making 25 columns in all.
    ASSERT_EQ(shown, "a       www.example.com z");
    const std::vector<uint16_t>* tokens = Edit->LineTokens(0);
    ASSERT_NE(tokens, nullptr);
    ASSERT_EQ(tokens->size(), shown.size());
    // The value at column 8, the URL's first column, is taken as the URL token. Every column from
    // 8 to 22 must carry it and no other column may.
    const uint16_t url = (*tokens)[8];
    EXPECT_NE(url, EasyNoToken);
    for (size_t i = 0; i < shown.size(); ++i) {
        const bool inUrl = i >= 8 && i < 23;
        EXPECT_EQ((*tokens)[i] == url, inUrl) << "column " << i;
    }
    // A line without tabs keeps the stored values.
    const std::vector<uint16_t>* plain = Edit->LineTokens(1);
    ASSERT_NE(plain, nullptr);
    // Without tabs, the stored values are used as they are. "plain " is 6 characters, so the URL
    // token starts at column 6 and column 5 lacks it.
    EXPECT_EQ((*plain)[6], url);
    EXPECT_NE((*plain)[5], url);
}
