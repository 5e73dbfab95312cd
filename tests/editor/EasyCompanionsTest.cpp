// Editor companions: defaults, published properties, notification rules and the selection view.
#include <gtest/gtest.h>

#include "EasyViewFake.h"
#include "editor/render/EasySelStrings.h"
#include "platform/TypInfo.h"

using namespace pendrel;
using pendrel::testing::TFakeEditorView;

// SetStartFrom clamps negative values to 0; the popup window's width is a quarter of the screen
// width.
TEST(CompanionDefaults, ValuesAndFont)
{
    TFont f;
    SetDefaultEditorFont(f);
    EXPECT_EQ(f.Name(), "Courier New");
    EXPECT_EQ(f.Size(), 10);
    TEasyEditorGutter g(nullptr);
    EXPECT_EQ(g.Width(), 32);
    EXPECT_EQ(g.Brush().Color(), clBtnFace);
    EXPECT_EQ(g.BackColor(), clWindow);
    EXPECT_EQ(g.Background().GradientStartColor(), clBlue);
    TEasyEditorMargin m(nullptr);
    EXPECT_EQ(m.Position(), 80);
    EXPECT_EQ(m.Pen().Color(), clBtnShadow);
    TEasyLineNumbers n(nullptr);
    EXPECT_EQ(n.Indent(), 2);
    EXPECT_FALSE(n.Visible());
    n.SetStartFrom(-4);
    EXPECT_EQ(n.StartFrom(), 0);
    TEasyLineDivider d(nullptr);
    EXPECT_EQ(d.Brush().Color(), clBtnShadow);
    TEasyPopupWindow w;
    EXPECT_EQ(w.Width(), ScreenSize().cx / 4);
    EXPECT_TRUE(w.AdjustSize());
    TEasyEditorColors c;
    EXPECT_EQ(c.SearchMatchColor(), clLime);
    EXPECT_EQ(c.HyperStringColor(), clBlue);
}

// For each listed published property, the property table must hold a default value, and a freshly
// built object must already equal it, so IsDefaultValue reports true.
TEST(CompanionDefaults, PublishedPropertiesCarryDefaults)
{
    TEasyEditorGutter g(nullptr);
    TEasyLineNumbers n(nullptr);
    TEasyLineDivider d(nullptr);
    TEasyEditorRuler r(nullptr);
    struct Case {
        const TPersistent* Obj;
        const char* Name;
        int64_t Default;
    } cases[] = {{&g, "Width", 32}, {&g, "BackColor", clWindow}, {&n, "Indent", 2}, {&n, "Color", clBlack},
                 {&d, "Options", 0}, {&r, "Units", 0}};
    for (const Case& c : cases) {
        const TPropInfo* p = c.Obj->PropertyTable()->Find(c.Name);
        ASSERT_NE(p, nullptr) << c.Name;
        ASSERT_TRUE(p->Default.has_value()) << c.Name;
        EXPECT_EQ(*p->Default, c.Default) << c.Name;
        EXPECT_TRUE(p->IsDefaultValue(*c.Obj)) << c.Name;
    }
}

// Assigning from a different companion class raises EConvertError, while assigning from the same
// class copies the value, as Indent 7 shows.
TEST(CompanionDefaults, AssignFromAnotherClassRaises)
{
    TEasyEditorMargin m(nullptr);
    TEasyLineNumbers n(nullptr);
    TEasyEditorGutter g(nullptr);
    EXPECT_THROW(m.Assign(&n), EConvertError);
    EXPECT_THROW(g.Assign(&m), EConvertError);
    TEasyLineNumbers n2(nullptr);
    n2.SetIndent(7);
    n.Assign(&n2);
    EXPECT_EQ(n.Indent(), 7);
}

// The gutter fills its image list from the bookmark strip under the resource directory at
// construction: 14 images of 16 by 15 pixels. That initial load does not count as changed images.
TEST(CompanionDefaults, GutterImagesFromTheBookmarkStrip)
{
    SetEasyResourceDir(std::string(PENDREL_SOURCE_DIR) + "/resources");
    TEasyEditorGutter g(nullptr);
    EXPECT_EQ(g.Images().Count(), 14);
    EXPECT_EQ(g.Images().Width(), 16);
    EXPECT_EQ(g.Images().Height(), 15);
    EXPECT_FALSE(g.ImagesChanged());
}

// Each pen width of 5 is capped at 2. Only the gutter has an OnChange handler, and its single pen
// change fires it once.
TEST(CompanionNotify, PensAreCappedAtTwo)
{
    TFakeEditorView view;
    TEasyEditorGutter g(&view);
    TEasyEditorMargin m(&view);
    TEasyLineDivider d(&view);
    int changes = 0;
    g.OnChange = [&](TObject*) { ++changes; };
    g.Pen().SetWidth(5);
    m.Pen().SetWidth(5);
    d.Pen().SetWidth(5);
    EXPECT_EQ(g.Pen().Width(), 2);
    EXPECT_EQ(m.Pen().Width(), 2);
    EXPECT_EQ(d.Pen().Width(), 2);
    EXPECT_EQ(changes, 1);
}

// A gutter width change asks the view to recompute the text start, relayout and invalidate, in
// that order. With eoPaintGutter excluded, a gutter colour change reaches the view not at all. A
// line-number visibility change recomputes the number width first, while a number colour change
// only invalidates.
TEST(CompanionNotify, GutterAndLineNumbersReLayOrRepaint)
{
    TFakeEditorView view;
    TEasyEditorGutter& g = view.GutterObj;
    g.SetWidth(40);
    EXPECT_EQ(view.Calls, (std::vector<std::string>{"UpdateTextStart", "RelayoutPages", "Invalidate"}));
    view.Calls.clear();
    view.Opts.Exclude(TEasyEditorOption::eoPaintGutter);
    g.SetBackColor(clRed);
    EXPECT_TRUE(view.Calls.empty());
    view.NumbersObj.SetVisible(true);
    EXPECT_EQ(view.Calls, (std::vector<std::string>{"UpdateLineNumberWidth", "RelayoutPages", "Invalidate"}));
    view.Calls.clear();
    view.NumbersObj.SetColor(clRed);
    EXPECT_EQ(view.Calls, std::vector<std::string>{"Invalidate"});
}

// Painting line numbers on the gutter widens its paint width from 32 to 40, and excluding
// eoPaintGutter makes it 0 whatever else is set.
TEST(CompanionNotify, GutterPaintWidth)
{
    TFakeEditorView view;
    EXPECT_EQ(view.GutterObj.GetPaintWidth(), 32);
    view.NumbersObj.SetVisible(true);
    view.NumbersObj.SetOptions({TEasyLineNumbersOption::lnPaintOnGutter});
    EXPECT_EQ(view.GutterObj.GetPaintWidth(), 40);
    view.Opts.Exclude(TEasyEditorOption::eoPaintGutter);
    EXPECT_EQ(view.GutterObj.GetPaintWidth(), 0);
}

// OnChange fires on every real colour change, but the view is only repainted where the colour is
// visible. Selection colours need a block mode other than bmNone, and search-match colours need a
// non-empty match. The disabled colour needs eoUseDisabledColor, and the live-spell colour
// invalidates when Urls is set.
TEST(CompanionNotify, ColoursRepaintOnlyWhatShowsThem)
{
    TFakeEditorView view;
    TEasyEditorColors& c = view.ColorsObj;
    int changes = 0;
    c.OnChange = [&](TObject*) { ++changes; };
    // Set points to the setter under test, and Script puts the fake view into the state that
    // decides whether that setter should repaint anything.
    struct Case {
        void (TEasyEditorColors::*Set)(TColor);
        std::function<void()> Script;
        std::vector<std::string> Calls;
    } cases[] = {
        {&TEasyEditorColors::SetSelColor, [&] { view.Mode = TEasyBlockMode::bmNone; }, {}},
        {&TEasyEditorColors::SetSelBackColor, [&] { view.Mode = TEasyBlockMode::bmStream; }, {"InvalidateSelection"}},
        {&TEasyEditorColors::SetSearchMatchColor, [&] { view.MatchEmpty = true; }, {}},
        {&TEasyEditorColors::SetSearchMatchBackColor, [&] { view.MatchEmpty = false; }, {"InvalidateSearchMatch"}},
        {&TEasyEditorColors::SetReadOnlyColor, [] {}, {}},
        {&TEasyEditorColors::SetDisabledColor, [&] { view.Opts.Include(TEasyEditorOption::eoUseDisabledColor); }, {"Invalidate"}},
        {&TEasyEditorColors::SetLiveSpellColor, [&] { view.Urls = true; }, {"Invalidate"}},
        {&TEasyEditorColors::SetFmtMarkColor, [] {}, {}},
    };
    int expectedChanges = 0;
    for (auto& k : cases) {
        view.Calls.clear();
        k.Script();
        (c.*k.Set)(0x123456);
        ++expectedChanges;
        EXPECT_EQ(view.Calls, k.Calls);
        EXPECT_EQ(changes, expectedChanges);
    }
    view.Calls.clear();
    // Setting the colour it already holds fires no OnChange.
    c.SetFmtMarkColor(0x123456);  // unchanged: nothing
    EXPECT_EQ(changes, expectedChanges);
}

// The effective selection colours depend on focus: focused gives clHighlight, unfocused gives
// clBtnFace on clWindowText. Once the inactive foreground equals SelColor, clHighlightText is used
// instead. A colours object with no view behaves as focused.
TEST(CompanionNotify, EffectiveSelectionColours)
{
    TFakeEditorView view;
    TEasyEditorColors& c = view.ColorsObj;
    view.HasFocus = true;
    EXPECT_EQ(c.EffectiveSelBackColor(), clHighlight);
    view.HasFocus = false;
    EXPECT_EQ(c.EffectiveSelBackColor(), clBtnFace);
    EXPECT_EQ(c.EffectiveSelColor(), clWindowText);
    c.SetInActiveSelColor(c.SelColor());
    EXPECT_EQ(c.EffectiveSelColor(), clHighlightText);
    TEasyEditorColors alone;
    EXPECT_EQ(alone.EffectiveSelBackColor(), clHighlight);
}

// Positions are {column, line}, so {3, 2} starts at index 3 of "second line". A stream selection
// runs whole lines between its ends, and one ending on its own line yields only the columns 3 to
// 5. Column mode cuts columns 1 to 4 from each line. With bmNone the count is 0 and Get returns an
// empty string.
TEST(SelStrings, StreamColumnAndNone)
{
    TFakeEditorView view;
    view.Lines = {"zero", "first", "second line", "third", "fourth"};
    TEasySelStrings sel(&view);
    EXPECT_EQ(sel.Count(), 0);
    EXPECT_EQ(sel.Get(0), "");
    view.Mode = TEasyBlockMode::bmStream;
    view.SelStart = {3, 2};
    view.SelEnd = {1, 4};
    ASSERT_EQ(sel.Count(), 3);
    EXPECT_EQ(sel.Get(0), "ond line");
    EXPECT_EQ(sel.Get(1), "third");
    EXPECT_EQ(sel.Get(2), "f");
    view.SelEnd = {6, 2};
    ASSERT_EQ(sel.Count(), 1);
    EXPECT_EQ(sel.Get(0), "ond");
    view.Mode = TEasyBlockMode::bmColumn;
    view.SelStart = {1, 0};
    view.SelEnd = {5, 2};
    ASSERT_EQ(sel.Count(), 3);
    EXPECT_EQ(sel.Get(0), "ero");
    EXPECT_EQ(sel.Get(1), "irst");
    // Insert and Delete leave the selection unchanged, while Clear forwards to the view's
    // DeleteSelection.
    sel.Insert(0, "x");
    sel.Delete(0);
    EXPECT_EQ(sel.Count(), 3);
    sel.Clear();
    EXPECT_EQ(view.Calls, std::vector<std::string>{"DeleteSelection"});
}
