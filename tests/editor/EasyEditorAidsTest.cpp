// Editor aids: Ctrl+J templates, the popup list's choices, completion keys, auto-correct and the scroll hint.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/render/EasyCodeTemplates.h"
#include "editor/view/EasyEditor.h"
#include "editor/view/EasyEditorAids.h"
#include "platform/EditorHost.h"

using namespace pendrel;

namespace {

using EO = TEasyEditorOption;
using SO = TEasySourceOption;

// A list that records what the editor asked of it.
struct TFakeList : IEasyPopupList {
    std::vector<std::string> Items;
    bool Shown = false;
    bool Forwards = false;
    int Index = 0;
    int Closes = 0;
    TPoint At;
    void SetItems(const TStrings& S, int, int, bool) override
    {
        Items.clear();
        for (int i = 0; i < S.Count(); ++i)
            Items.push_back(S.Get(i));
        Index = 0;
    }
    TSize ListSize() const override { return {200, 100}; }
    void Popup(TPoint P, bool F) override
    {
        Shown = true;
        Forwards = F;
        At = P;
    }
    void ClosePopup() override
    {
        if (Shown)
            ++Closes;
        Shown = false;
    }
    bool Visible() const override { return Shown; }
    int ItemIndex() const override { return Index; }
    void SetItemIndex(int V) override { Index = V; }
    int ItemCount() const override { return static_cast<int>(Items.size()); }
};

struct TFakeHint : IEasyHintWindow {
    std::string Text;
    bool Shown = false;
    TPoint At;
    void ActivateHint(TPoint P, const std::string& T) override
    {
        At = P;
        Text = T;
        Shown = true;
    }
    void HideHint() override { Shown = false; }
    bool Visible() const override { return Shown; }
};

class EditorAids : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetEasyAidsFactory hands back the factory it replaces; it is kept in Previous and put
        // back in TearDown so later tests see the earlier factories.
        Previous = SetEasyAidsFactory({[this](TCustomEasyEdit&) {
                                           auto l = std::make_unique<TFakeList>();
                                           // Each factory keeps a non-owning pointer before
                                           // ownership leaves through the returned unique_ptr, so
                                           // List and Hint stay null until the editor first asks
                                           // for a list or hint window.
                                           List = l.get();
                                           return std::unique_ptr<IEasyPopupList>(std::move(l));
                                       },
                                       [this](TCustomEasyEdit&) {
                                           auto h = std::make_unique<TFakeHint>();
                                           Hint = h.get();
                                           return std::unique_ptr<IEasyHintWindow>(std::move(h));
                                       }});
        // Overwrite is set through a static call, so it is reset before each test to keep typed
        // characters inserting.
        TCustomEasyEdit::SetOverwrite(false);
        Edit = std::make_unique<TEasyEdit>();
        Edit->SetHost(&Host);
        Host.SetFocused(true);
        // "for" and "forin" share a prefix and "func" spans four lines. The "|" marks where the
        // caret goes: "x for y" with the caret at 5 becomes "x for (;;)" with the caret at 7,
        // which is 2 for "x " plus 5 for "for (".
        AddTemplate("for", "for loop", {"for (|;;)"});
        AddTemplate("forin", "for in", {"for (x in |)", "{", "}"});
        AddTemplate("func", "function", {"function f()", "{", "  return;", "}"});
    }
    void TearDown() override
    {
        // The editor is destroyed before the factories are swapped back, while the fakes it may
        // hold still exist.
        Edit.reset();
        SetEasyAidsFactory(std::move(Previous));
    }
    void AddTemplate(const std::string& Name, const std::string& Desc, const std::vector<std::string>& Code)
    {
        TEasyCodeTemplate* t = Edit->CodeTemplates().Add();
        t->SetName(Name);
        t->SetDesc(Desc);
        for (const std::string& s : Code)
            t->Code().Add(s);
    }
    void SetText(const std::vector<std::string>& Lines, TPoint Caret = {0, 0})
    {
        TStringList list;
        for (const std::string& s : Lines)
            list.Add(s);
        Edit->SetLines(list);
        Edit->SetCaretPos(Caret);
    }
    std::vector<std::string> Text() const
    {
        std::vector<std::string> r;
        for (int i = 0; i < Edit->GetLineCount(); ++i)
            r.push_back(Edit->Lines().Get(i));
        return r;
    }
    // Sends the key down through the host, then an optional character, then KeyUp straight to the
    // editor; KeyUp takes the code by non-const reference, so a local copy is passed.
    void Key(uint16_t K, TShiftState S = {}, char Ch = 0)
    {
        Host.KeyDown(K, S);
        if (Ch != 0)
            Host.KeyPress(Ch);
        uint16_t k = K;
        Edit->KeyUp(k, S);
    }
    void Type(const std::string& S)
    {
        for (char c : S) {
            const auto u = static_cast<uint8_t>(c);
            // Lower-case letters become upper-case key codes, for example 'a' (97) becomes 65;
            // every other character is sent as its own value.
            const uint16_t k = (u >= 'a' && u <= 'z') ? static_cast<uint16_t>(u - 32) : u;
            Key(k, {}, c);
        }
    }
    // Ctrl+J is sent together with the character 10.
    void CtrlJ() { Key('J', {ssCtrl}, 10); }
    TPoint Caret() const { return Edit->GetCaretPos(); }

    TEasyAidsFactory Previous;
    THeadlessHost Host{640, 480};
    std::unique_ptr<TEasyEdit> Edit;
    TFakeList* List = nullptr;
    TFakeHint* Hint = nullptr;
};

} // namespace

TEST_F(EditorAids, CtrlJInsertsTheOneMatchingTemplate)
{
    SetText({"x for y"}, {5, 0});
    CtrlJ();
    // The rest of the line moves below the template.
    EXPECT_EQ(Text(), (std::vector<std::string>{"x for (;;)", " y"}));
    EXPECT_EQ(Caret(), (TPoint{7, 0}));
    // The list may never have been built, so a null pointer also counts as not shown.
    EXPECT_TRUE(List == nullptr || !List->Shown);
    Edit->Undo();
    EXPECT_EQ(Text(), (std::vector<std::string>{"x for y"}));
}

TEST_F(EditorAids, CtrlJIndentsAMultiLineTemplate)
{
    // The caret follows "func" after four blanks. Every template line takes those four blanks, "
    // return;" keeps its own two on top of them, and an empty last line follows.
    SetText({"    func"}, {8, 0});
    CtrlJ();
    EXPECT_EQ(Text(), (std::vector<std::string>{"    function f()", "    {", "      return;", "    }", ""}));
    EXPECT_FALSE(Edit->TemplatePopup());
    EXPECT_TRUE(Edit->IsBlockEmpty());
    Edit->Undo();
    EXPECT_EQ(Text(), (std::vector<std::string>{"    func"}));
}

TEST_F(EditorAids, CtrlJListsWhenNoOneTemplateMatches)
{
    struct Case {
        const char* Line;
        int Column;
        std::vector<std::string> Want;
    } cases[] = {
        {"fo", 2, {"for loop|{\\b for}", "for in|{\\b forin}"}},
        // strictly inside a word: every template
        {"xforx", 2, {"for loop|{\\b for}", "for in|{\\b forin}", "function|{\\b func}"}},
        // a name that matches nothing lists everything
        {"xyz", 3, {"for loop|{\\b for}", "for in|{\\b forin}", "function|{\\b func}"}},
    };
    // Each case expects a shown list that opens backwards, items in template order, and the text
    // left as it was.
    for (const Case& c : cases) {
        SetText({c.Line}, {c.Column, 0});
        CtrlJ();
        ASSERT_NE(List, nullptr);
        EXPECT_TRUE(List->Shown) << c.Line;
        EXPECT_FALSE(List->Forwards);
        EXPECT_EQ(List->Items, c.Want) << c.Line;
        EXPECT_EQ(Text(), (std::vector<std::string>{c.Line}));
        // The fake is closed by hand, so the next case starts with a hidden list.
        List->ClosePopup();
    }
    // One template and an unrelated word: still a list, the word stays.
    Edit->CodeTemplates().Delete(2);
    Edit->CodeTemplates().Delete(1);
    SetText({"xyz"}, {3, 0});
    CtrlJ();
    EXPECT_TRUE(List->Shown);
    EXPECT_EQ(List->Items.size(), 1u);
    EXPECT_EQ(Text(), (std::vector<std::string>{"xyz"}));
}

TEST_F(EditorAids, ChoosingAListedTemplateReplacesThePrefix)
{
    SetText({"  fo"}, {4, 0});
    CtrlJ();
    ASSERT_TRUE(List->Shown);
    // The list is closed first, as it would be when the popup takes the choice; item 1 is "forin".
    // The caret ends at 12: two blanks plus the ten characters of "for (x in ".
    List->ClosePopup();
    Edit->PopupListSelect(1);
    EXPECT_EQ(Text(), (std::vector<std::string>{"  for (x in )", "  {", "  }", ""}));
    EXPECT_EQ(Caret(), (TPoint{12, 0}));
    EXPECT_FALSE(Edit->TemplatePopup());
    Edit->Undo();
    EXPECT_EQ(Text(), (std::vector<std::string>{"  fo"}));
}

TEST_F(EditorAids, BeforeInsertPopupRewritesTheTemplate)
{
    // The hook receives the template text with its caret mark still inside, so "<for (|;;)>" puts
    // the caret at 6. With nothing after the word, an empty line follows.
    Edit->OnBeforeInsertPopup = [](TObject*, std::string& S) { S = "<" + S + ">"; };
    SetText({"for"}, {3, 0});
    CtrlJ();
    EXPECT_EQ(Text(), (std::vector<std::string>{"<for (;;)>", ""}));
    EXPECT_EQ(Caret(), (TPoint{6, 0}));
}

TEST_F(EditorAids, NoEventsNoPopup)
{
    // No handler is set, so typing arms a one-shot timer whose firing opens neither a list nor a
    // hint.
    SetText({""});
    Type("a");
    EXPECT_TRUE(Host.FireTimer(12));
    EXPECT_FALSE(Host.FireTimer(12));  // fires once
    EXPECT_TRUE(List == nullptr || !List->Shown);
    EXPECT_TRUE(Hint == nullptr || !Hint->Shown);
}

TEST_F(EditorAids, CompletionListKeys)
{
    // The handler offers the same three items whatever key was typed.
    Edit->OnAutoComplete = [](TObject*, TStrings& Items, char, bool& Allow) {
        Items.Add("Alpha");
        Items.Add("beta");
        Items.Add("alphabet");
        Allow = true;
    };
    SetText({"x "}, {2, 0});
    Type("a");
    // The typed "a" arms the timer; firing it opens the list forwards, with the anchor at column
    // 3, just after the "a".
    ASSERT_TRUE(Host.FireTimer(12));
    ASSERT_NE(List, nullptr);
    ASSERT_TRUE(List->Shown);
    EXPECT_TRUE(List->Forwards);
    EXPECT_EQ(Edit->PopupAnchor(), (TPoint{3, 0}));

    // The best match for what was typed since the anchor.
    struct Case {
        const char* Typed;
        int Want;
    } cases[] = {{"AL", 0}, {"ta", 1}, {"q", -1}, {"lp", 0}};
    for (const Case& c : cases) {
        // The lines are emptied before "x a" is loaded, so each case starts from fresh text.
        Edit->SetLines(TStringList());
        SetText({"x a"}, {3, 0});
        for (const char* p = c.Typed; *p; ++p)
            Edit->PopupListKeyPress(*p);
        EXPECT_EQ(List->Index, c.Want) << c.Typed;
    }

    // Two more characters, then the list's own Enter chooses: they are replaced.
    SetText({"x a"}, {3, 0});
    Edit->PopupListKeyPress('l');
    Edit->PopupListKeyPress('p');
    // Enter is reported as handled; the test then does the closing and choosing itself, as the
    // list would.
    EXPECT_TRUE(Edit->PopupListKeyDown(0x0D, {}));
    List->ClosePopup();
    Edit->PopupListSelect(List->Index);
    // The "lp" typed after the anchor gives way to "Alpha", while the "a" before the anchor stays:
    // "x aAlpha" with the caret at 8.
    EXPECT_EQ(Text(), (std::vector<std::string>{"x aAlpha"}));
    EXPECT_EQ(Caret(), (TPoint{8, 0}));
}

TEST_F(EditorAids, CompletionDotSpaceAndLeavingTheLine)
{
    Edit->OnAutoComplete = [](TObject*, TStrings& Items, char, bool& Allow) {
        Items.Add("beta");
        Allow = true;
    };
    auto open = [&] {
        // Each opening uses fresh text, with a second line for the caret to move to.
        SetText({"", "next"}, {0, 0});
        Type("b");
        Host.FireTimer(12);
        ASSERT_TRUE(List && List->Shown);
    };
    // "." chooses, then is typed.
    open();
    Edit->PopupListKeyPress('.');
    EXPECT_EQ(Text()[0], "bbeta.");
    EXPECT_FALSE(List->Shown);
    // Space chooses unless Ctrl is held.
    open();
    // Space returns false yet chooses "beta" and closes the list; no blank is inserted by this
    // call.
    EXPECT_FALSE(Edit->PopupListKeyDown(0x20, {}));
    EXPECT_EQ(Text()[0], "bbeta");
    EXPECT_FALSE(List->Shown);
    open();
    Edit->PopupListKeyDown(0x20, {ssCtrl});
    EXPECT_EQ(Text()[0], "b");
    // A caret that leaves the anchor line closes the list without choosing.
    open();
    // Closes is read beforehand, so only the close caused by Ctrl+End is counted.
    const int closes = List->Closes;
    Edit->PopupListKeyDown(0x28, {});  // Down is the list's own
    EXPECT_TRUE(List->Shown);
    Edit->PopupListKeyDown(0x23, {ssCtrl});  // Ctrl+End goes to the editor
    EXPECT_FALSE(List->Shown);
    EXPECT_EQ(List->Closes, closes + 1);
    EXPECT_EQ(Text()[0], "b");
}

TEST_F(EditorAids, DisplayHintBelowTheCaret)
{
    Edit->OnDisplayHint = [](TObject*, std::string& S, char Key, bool& Allow) {
        S = std::string("\\b ") + Key;
        Allow = true;
    };
    SetText({""});
    Type("q");
    Host.FireTimer(12);
    ASSERT_NE(Hint, nullptr);
    EXPECT_TRUE(Hint->Shown);
    EXPECT_EQ(Hint->Text, "\\b q");
    EXPECT_GT(Hint->At.Y, 0);
}

TEST_F(EditorAids, AutoCorrect)
{
    // Only "teh" fails the spelling test, so "tehx" passes and is never offered for correction.
    auto speller = [](TObject*, const std::string& W, bool& Correct) { Correct = W != "teh"; };
    std::vector<std::string> offered;
    // Records each word it is asked about and proposes "the" for every one.
    Edit->OnWordAutoCorrect = [&](TObject*, const std::string& W, std::string& C, bool& Has) {
        offered.push_back(W);
        C = "the";
        Has = true;
    };
    Edit->EditSource().OnWordSpell = speller;
    struct Case {
        bool Option;
        const char* Typed;
        const char* Want;
        int CaretX;
        size_t Offers;
    } cases[] = {
        {true, "teh ", "the ", 4, 1},
        {true, "teh,", "the,", 4, 1},
        {true, "tehx ", "tehx ", 5, 0},  // accepted by the spelling test
        {true, "teh-", "teh-", 4, 0},    // not one of the delimiters
        {false, "teh ", "teh ", 4, 0},
    };
    for (const Case& c : cases) {
        TEasySourceOptions o = Edit->SourceOptions();
        if (c.Option)
            o.Include(SO::srAutoCorrect);
        else
            o.Exclude(SO::srAutoCorrect);
        Edit->SetSourceOptions(o);
        offered.clear();
        SetText({""});
        const std::string typed = c.Typed;
        // Every character but the last is typed normally, so any correction happens on the final
        // key.
        Type(typed.substr(0, typed.size() - 1));
        // The last character by its own key (a minus is not the Insert key).
        Key(typed.back() == '-' ? 0xBD : typed.back() == ',' ? 0xBC : typed.back(), {}, typed.back());
        EXPECT_EQ(Text()[0], c.Want) << c.Typed;
        EXPECT_EQ(Caret().X, c.CaretX) << c.Typed;
        // The handler is called once when a misspelt word ends with a delimiter and the option is
        // on; it is not called for a word that passes, a minus, or the option switched off.
        EXPECT_EQ(offered.size(), c.Offers) << c.Typed;
    }
    // One undo step takes the correction back.
    Edit->SetSourceOptions(Edit->SourceOptions() + TEasySourceOptions{SO::srAutoCorrect});
    SetText({""});
    Type("teh ");
    Edit->Undo();
    EXPECT_EQ(Text()[0], "teh ");
}

TEST_F(EditorAids, ScrollHintShowsTheLine)
{
    // Two hundred lines give the vertical bar room to scroll.
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("line " + std::to_string(i));
    SetText(lines);
    Edit->SetOptions(Edit->Options() + TEasyEditorOptions{EO::eoShowScrollHint});
    // The host's track position and the VertScroll position are both 41, and the hint counts lines
    // from one, so it reads 42.
    Host.SetTrackPos(TScrollBarKind::sbVertical, 41);
    Edit->VertScroll(5, 41);
    ASSERT_NE(Hint, nullptr);
    EXPECT_TRUE(Hint->Shown);
    EXPECT_EQ(Hint->Text, "\\rtf\\b Line : \\b0 42 ");
    // A second call, with 8 and position 0, hides the hint.
    Edit->VertScroll(8, 0);
    EXPECT_FALSE(Hint->Shown);
    // Without the option nothing shows.
    Edit->SetOptions(Edit->Options() - TEasyEditorOptions{EO::eoShowScrollHint});
    Edit->VertScroll(5, 10);
    EXPECT_FALSE(Hint->Shown);
}

TEST_F(EditorAids, ScrollHintInPageLayoutShowsTheTopLine)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("line " + std::to_string(i));
    SetText(lines);
    Edit->SetOptions(Edit->Options() + TEasyEditorOptions{EO::eoShowScrollHint});
    Edit->SetPageType(TEasyPageType::ptPageLayout);
    ASSERT_GT(Edit->Pages()->Count(), 0);
    TRect text;
    Edit->Pages()->Page(0).GetPaintRect(true, false, text);
    // The bar's position is a pixel row: the hint names the line at the window's top there,
    // and the window itself stays where it was.
    const int pos = text.Top + 10 * Edit->PainterLineHeight() + 1;
    Host.SetTrackPos(TScrollBarKind::sbVertical, pos);
    Edit->VertScroll(5, pos);
    ASSERT_NE(Hint, nullptr);
    EXPECT_EQ(Hint->Text, "\\rtf\\b Page : \\b0 1, \\b Line : \\b0 11 ");
    EXPECT_EQ(Edit->TopRow(), 0);
}
