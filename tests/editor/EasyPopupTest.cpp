// The borrowing popup: choosing and cancelling, the list given back, one popup at a time, the owner's window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "editor/assist/EasyPopup.h"
#include "editor/convert/EasyPopupList.h"
#include "editor/view/EasyEditor.h"
#include "platform/EditorHost.h"

using namespace pendrel;

namespace {

using SE = TShiftStateElement;

// Shows one popup per object: a hidden list with a known parent, bounds {5,6,125,86}, three items
// and its own double-click handler, borrowed at {300,200}. Closes and OwnDblClicks let each case
// tell choosing from cancelling and check what the list gets back.
struct TShown {
    THeadlessListHost List;
    int Closes = 0;
    int Parent = 0;
    int OwnDblClicks = 0;
    std::unique_ptr<TEasyPopup> Popup;

    explicit TShown(bool Sizeable)
    {
        List.SetParent(&Parent);
        List.SetVisible(false);
        // Width 125-5=120 and height 86-6=80, which is the client size expected of the popup
        // window.
        List.SetBounds({5, 6, 125, 86});
        List.SetCount(3);
        // Set before the popup borrows the list, so the test can see this handler restored after
        // the popup is destroyed.
        List.OnDblClick = [this] { ++OwnDblClicks; };
        Popup = ShowPopup(List, {300, 200}, Sizeable, [this](IListHost&) { ++Closes; });
    }
    THeadlessPopupWindow& Window() { return static_cast<THeadlessPopupWindow&>(Popup->Window()); }
    void DblClick()
    {
        // Calls a copy of the handler the list holds now: the popup's while shown, the list's own
        // afterwards. The copy stays alive even if the call reassigns List.OnDblClick.
        auto f = List.OnDblClick;
        f();
    }
};

struct TPopupCase {
    const char* Name;
    bool Sizeable;
    std::function<void(TShown&)> Act;
    int Closes;        // OnClose calls
    // The table uses 1 after choosing, 2 after cancelling and 0 when the popup stays open.
    int Result;        // modal result afterwards
    bool StillShown;   // the popup is still the shown one
};

TEST(EasyPopup, CloseCases)
{
    // Enter and Escape close only without modifiers. Hiding cancels only a sizeable popup.
    // HidePopup acts on whichever popup is shown. A second close after a double-click choice does
    // not call OnClose again.
    const TPopupCase cases[] = {
        {"Enter chooses", false, [](TShown& s) { s.Window().OnKeyDown(13, {}); }, 1, 1, false},
        {"double click chooses", false, [](TShown& s) { s.DblClick(); }, 1, 1, false},
        {"Escape cancels", false, [](TShown& s) { s.Window().OnKeyDown(27, {}); }, 0, 2, false},
        {"deactivation cancels", false, [](TShown& s) { s.Window().OnDeactivate(false); }, 0, 2, false},
        {"owner activated cancels", false, [](TShown& s) { s.Window().OnDeactivate(true); }, 0, 2, false},
        {"hiding a sizeable popup cancels", true, [](TShown& s) { s.Window().OnHidden(); }, 0, 2, false},
        {"hiding a fixed popup keeps it", false, [](TShown& s) { s.Window().OnHidden(); }, 0, 0, true},
        {"Shift+Enter stays", false, [](TShown& s) { s.Window().OnKeyDown(13, {SE::ssShift}); }, 0, 0, true},
        {"Ctrl+Escape stays", false, [](TShown& s) { s.Window().OnKeyDown(27, {SE::ssCtrl}); }, 0, 0, true},
        {"Alt+Enter stays", false, [](TShown& s) { s.Window().OnKeyDown(13, {SE::ssAlt}); }, 0, 0, true},
        {"other keys pass", false, [](TShown& s) { EXPECT_FALSE(s.Window().OnKeyDown(40, {})); }, 0, 0, true},
        {"HidePopup choosing", false, [](TShown&) { HidePopup(true); }, 1, 1, false},
        {"HidePopup cancelling", false, [](TShown&) { HidePopup(false); }, 0, 2, false},
        {"closing twice calls once", false, [](TShown& s) { s.DblClick(); s.Popup->ClosePopup(true); }, 1, 1, false},
    };
    // Each row gets a new TShown, because ShownPopup is global and a popup left open would make
    // the next ShowPopup fail.
    for (const TPopupCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TShown s(c.Sizeable);
        ASSERT_TRUE(s.Popup);
        EXPECT_EQ(ShownPopup(), s.Popup.get());
        // Shown: the list fills the popup, placed at the point.
        EXPECT_EQ(s.List.Parent(), &s.Popup->Window());
        EXPECT_TRUE(s.List.Visible());
        EXPECT_EQ(s.Window().ClientSize(), (TSize{120, 80}));
        EXPECT_EQ(s.Window().Position(), (TPoint{300, 200}));
        EXPECT_EQ(s.Window().Sizeable(), c.Sizeable);
        c.Act(s);
        EXPECT_EQ(s.Closes, c.Closes);
        EXPECT_EQ(static_cast<int>(s.Popup->ModalResult()), c.Result);
        // A closed popup object still exists, but it is no longer the shown one and its window is
        // hidden.
        EXPECT_EQ(ShownPopup() == s.Popup.get(), c.StillShown);
        EXPECT_EQ(s.Window().WindowShown(), c.StillShown);
        // Destroying the popup gives the list back, whether or not the action closed it.
        s.Popup.reset();
        // Given back: parent, bounds, visibility and its own double-click handler.
        EXPECT_EQ(ShownPopup(), nullptr);
        EXPECT_EQ(s.List.Parent(), &s.Parent);
        EXPECT_FALSE(s.List.Visible());
        EXPECT_EQ(s.List.Bounds(), (TRect{5, 6, 125, 86}));
        // The list's own handler runs once, and the close count stays as the action left it.
        s.DblClick();
        EXPECT_EQ(s.OwnDblClicks, 1);
        EXPECT_EQ(s.Closes, c.Closes);
    }
}

// A second ShowPopup while one is shown returns nullptr and touches neither the shown popup nor
// the other list.
TEST(EasyPopup, OnePopupAtATime)
{
    TShown first(false);
    THeadlessListHost other;
    other.SetBounds({0, 0, 10, 10});
    int closes = 0;
    auto second = ShowPopup(other, {1, 1}, true, [&](IListHost&) { ++closes; });
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(ShownPopup(), first.Popup.get());
    EXPECT_EQ(first.Window().Position(), (TPoint{300, 200}));
    EXPECT_EQ(other.Parent(), nullptr);
    // After the first closes a new popup may show, and HidePopup with none shown does nothing.
    HidePopup(false);
    // Nothing is shown after the cancel, so this choosing call reaches no callback and Closes
    // stays 0.
    HidePopup(true);
    EXPECT_EQ(first.Closes, 0);
    second = ShowPopup(other, {1, 1}, true, [&](IListHost&) { ++closes; });
    EXPECT_NE(second, nullptr);
    second.reset();
    EXPECT_EQ(ShownPopup(), nullptr);
}

TEST(EasyPopup, OwnerMinimisedAndRestored)
{
    int owner = 0;
    THeadlessListHost list;
    list.SetBounds({0, 0, 50, 40});
    auto popup = ShowPopup(list, {10, 10}, false, nullptr, &owner);
    ASSERT_NE(popup, nullptr);
    auto& window = static_cast<THeadlessPopupWindow&>(popup->Window());
    // One watch on the owner's window, holding this popup.
    ASSERT_NE(PopupHooks(), nullptr);
    EXPECT_EQ(PopupHooks()->Count(), 1);
    TPopupHook* hook = PopupHooks()->Find(&owner);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(popup->Hook(), hook);
    IOwnerWatch& watch = hook->Watch();
    // A hidden owner hides the popup window but keeps the popup as the shown one.
    watch.OnShownChanged(false);
    EXPECT_FALSE(window.WindowShown());
    EXPECT_EQ(ShownPopup(), popup.get());
    watch.OnShownChanged(true);
    EXPECT_TRUE(window.WindowShown());
    // The owner losing the activation to its own popup changes nothing; to another window it
    // hides the popup, and activating the owner again shows it.
    watch.OnActivate(false, window.Handle());
    EXPECT_TRUE(window.WindowShown());
    int elsewhere = 0;
    watch.OnActivate(false, &elsewhere);
    EXPECT_FALSE(window.WindowShown());
    watch.OnActivate(true, nullptr);
    EXPECT_TRUE(window.WindowShown());
    // Closing drops the watch with its last popup, and a closed popup stays hidden.
    popup->ClosePopup(false);
    EXPECT_EQ(PopupHooks(), nullptr);
    popup->OwnerShown(true);
    EXPECT_FALSE(window.WindowShown());
}

// Without an owner no hook is made, yet OwnerShown still hides the popup window.
TEST(EasyPopup, NoOwnerNoWatch)
{
    TShown s(false);
    EXPECT_EQ(s.Popup->Hook(), nullptr);
    EXPECT_EQ(PopupHooks(), nullptr);
    s.Popup->OwnerShown(false);
    EXPECT_FALSE(s.Window().WindowShown());
}

// The editor's list over the headless host: Ctrl+J with several matches shows it, Enter inserts.
TEST(EasyPopup, EditorListChoosesTemplate)
{
    // The returned factory is restored at the end, after the inner block has destroyed the editor.
    TEasyAidsFactory previous = SetEasyAidsFactory(EasyPopupListFactory());
    THeadlessHost host{640, 480};
    {
        TEasyEdit edit;
        edit.SetHost(&host);
        host.SetFocused(true);
        // Both names start with "fo", so two templates match. The '|' marks the caret: "for (x in
        // |)" gives "for (x in )" with the caret at column 10.
        for (const auto& [name, code] : {std::pair{"for", "for (|;;)"}, std::pair{"forin", "for (x in |)"}}) {
            TEasyCodeTemplate* t = edit.CodeTemplates().Add();
            t->SetName(name);
            t->SetDesc(name);
            t->Code().Add(code);
        }
        TStringList lines;
        lines.Add("fo");
        edit.SetLines(lines);
        edit.SetCaretPos({2, 0});
        host.KeyDown('J', {SE::ssCtrl});
        // Ctrl+J arrives as a key down and then the character it produces, code 10.
        host.KeyPress(10);
        TEasyPopup* popup = ShownPopup();
        ASSERT_NE(popup, nullptr);
        IListHost* list = popup->HostedControl();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Count(), 2);
        const TRect r = list->Bounds();
        EXPECT_GT(r.Width(), 0);
        EXPECT_GT(r.Height(), 0);
        // Index 1 is the second template, as the expected text confirms. Enter on the popup window
        // chooses it and closes the popup.
        list->SetItemIndex(1);
        static_cast<THeadlessPopupWindow&>(popup->Window()).OnKeyDown(13, {});
        EXPECT_EQ(ShownPopup(), nullptr);
        EXPECT_EQ(edit.Lines().Get(0), "for (x in )");
        EXPECT_EQ(edit.GetCaretPos(), (TPoint{10, 0}));
    }
    SetEasyAidsFactory(std::move(previous));
}

} // namespace

// The editor's hint from the program's factory: a hint window sized to the rich text.
TEST(EasyPopup, EditorHintOnTipWindow)
{
    TEasyAidsFactory previous = SetEasyAidsFactory(EasyPopupListFactory());
    {
        TEasyEdit edit;
        IEasyHintWindow* hint = edit.HintWindow();
        ASSERT_NE(hint, nullptr);
        hint->ActivateHint({100, 50}, "\\rtf\\b Line : \\b0 42 ");
        EXPECT_TRUE(hint->Visible());
        TEasyHintWindow& w = static_cast<TEasyEditorHint*>(hint)->Window();
        EXPECT_EQ(w.Lines().Count(), 1);
        TSize size;
        TEasyHintWindow measure;
        measure.CalcTextSize("\\rtf\\b Line : \\b0 42 ", size);
        // The top-left stays at the activation point, the width is the text width plus 8 and the
        // height is the text height plus 4. A 60 by 14 text would give {100,50,168,68}.
        EXPECT_EQ(w.BoundsRect(), (TRect{100, 50, 100 + size.cx + 8, 50 + size.cy + 4}));
        hint->HideHint();
        EXPECT_FALSE(hint->Visible());
    }
    SetEasyAidsFactory(std::move(previous));
}
