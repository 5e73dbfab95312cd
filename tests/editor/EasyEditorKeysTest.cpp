// Tests of the editor keyboard: key dispatch and typing, caret movement codes and keyboard selection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/view/EasyEditor.h"
#include "editor/view/EasyKeyList.h"
#include "platform/EditorHost.h"

using namespace pendrel;

namespace {

using EO = TEasyEditorOption;
using SO = TEasySourceOption;
using BM = TEasyBlockMode;

// Each constant is a TShiftState set built from the listed flags; None is the empty set, and the
// others name the modifier combinations the tests hold down.
const TShiftState None{};
const TShiftState Shift{ssShift};
const TShiftState Ctrl{ssCtrl};
const TShiftState Alt{ssAlt};
const TShiftState ShiftAlt{ssShift, ssAlt};
const TShiftState CtrlShift{ssCtrl, ssShift};

// An editor on a headless window; keys go through the window as the platform delivers them.
class InputFixture : public ::testing::Test {
protected:
    // Overwrite mode is read and set through the class rather than an editor, so it is shared
    // state; it is cleared here and again in TearDown so that a test which turns it on cannot
    // change how later tests type.
    void SetUp() override
    {
        TCustomEasyEdit::SetOverwrite(false);
        Edit = std::make_unique<TEasyEdit>();
        // The editor keeps a pointer to Host, which is a fixture member; Edit is declared after
        // Host, so Edit is destroyed first.
        Edit->SetHost(&Host);
        Host.SetFocused(true);
    }
    void TearDown() override
    {
        // The editor is released before the overwrite flag is cleared, so the next SetUp always
        // starts from a new editor in insert mode.
        Edit.reset();
        TCustomEasyEdit::SetOverwrite(false);
    }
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
    void SourceOption(SO O, bool On)
    {
        // The option set is copied, changed in one flag and assigned back, so the other source
        // options stay as they were.
        TEasySourceOptions o = Edit->SourceOptions();
        if (On)
            o.Include(O);
        else
            o.Exclude(O);
        Edit->SetSourceOptions(o);
    }
    void Option(EO O, bool On)
    {
        // Same read, change and assign step as SourceOption, for the editor options.
        TEasyEditorOptions o = Edit->Options();
        if (On)
            o.Include(O);
        else
            o.Exclude(O);
        Edit->SetOptions(o);
    }
    // A key with its character, as a key press arrives: key down, the character, key up.
    void Key(uint16_t K, TShiftState S = {}, char Ch = 0)
    {
        // The key down and the character go through the host as the platform would send them,
        // while the key up is sent to the editor directly.
        Host.KeyDown(K, S);
        if (Ch != 0)
            Host.KeyPress(Ch);
        // KeyUp takes the key code by reference, so a local copy is passed and K itself is not
        // changed.
        uint16_t k = K;
        Edit->KeyUp(k, S);
    }
    void Type(const std::string& S)
    {
        for (char c : S) {
            const auto u = static_cast<uint8_t>(c);
            // Lower-case letters are sent with the upper-case key code, and the character keeps
            // its case. For example, 'h' (104) goes down as key 72 with character 'h'. Every other
            // byte is used as its own key code.
            const uint16_t k = (u >= 'a' && u <= 'z') ? static_cast<uint16_t>(u - 32) : u;
            Key(k, {}, c);
        }
    }
    void Move(uint8_t Code, int Times = 1)
    {
        for (int i = 0; i < Times; ++i)
            Edit->MoveCaret(Code);
    }
    TPoint Caret() const { return Edit->GetCaretPos(); }

    // The page tests read VisibleRows() instead of using a fixed row count, so they do not depend
    // on these numbers.
    THeadlessHost Host{640, 480};
    std::unique_ptr<TEasyEdit> Edit;
};

// ---- dispatch ------------------------------------------------------------------------------------
using InputDispatch = InputFixture;

TEST_F(InputDispatch, CtrlKThenBMarksTheBlockBegin)
{
    SetText({"abcdef", "ghijkl"});
    Edit->SetCaretPos({2, 0});
    // The character sent with Ctrl and a letter is the letter's code minus 64, so Ctrl+K carries
    // 11. The same rule gives 2 for Ctrl+B, 25 for Ctrl+Y and 26 for Ctrl+Z below.
    Key('K', Ctrl, 11);
    EXPECT_EQ(Edit->KeyState(), ksCtrlK);
    // The second stroke completes the two-stroke command, so its character 'b' is not inserted and
    // the key state drops back to 0.
    Key('B', None, 'b');
    EXPECT_EQ(Edit->KeyState(), 0);
    EXPECT_EQ(Text(), (std::vector<std::string>{"abcdef", "ghijkl"}));
    EXPECT_EQ(Edit->MarkAnchor(), (TPoint{2, 0}));
    // Ctrl+K K after moving marks the end: the text between is the block.
    Edit->SetCaretPos({4, 1});
    Key('K', Ctrl, 11);
    // Ctrl+K K at {4,1} ends the block whose begin was marked at {2,0}. BlockRect lists the begin
    // X and Y and then the end X and Y.
    Key('K', Ctrl, 11);
    EXPECT_EQ(Edit->BlockMode(), BM::bmStream);
    EXPECT_EQ(Edit->BlockRect(), (TRect{2, 0, 4, 1}));
}

TEST_F(InputDispatch, AnUnboundSecondKeyReturnsToStateZeroAndIsTyped)
{
    SetText({"abc"});
    // This assertion is a precondition: the test only shows fall-through if Z has no binding in
    // the Ctrl+K state.
    ASSERT_EQ(Edit->KeyList().FindKey('Z', uint8_t{0}, ksCtrlK), nullptr);
    Key('K', Ctrl, 11);
    ASSERT_EQ(Edit->KeyState(), ksCtrlK);
    // The unbound key both clears the state and is typed at the caret, which is at column 0, so
    // the line becomes "zabc" and the caret moves to {1,0}.
    Key('Z', None, 'z');
    EXPECT_EQ(Edit->KeyState(), 0);
    EXPECT_EQ(Text(), (std::vector<std::string>{"zabc"}));
    // A key bound in state 0 runs its binding after the prefix: Right moves the caret.
    Key('K', Ctrl, 11);
    // The caret was at {1,0} after typing, so Right takes it to {2,0}.
    Key(vk::VK_RIGHT);
    EXPECT_EQ(Edit->KeyState(), 0);
    EXPECT_EQ(Caret(), (TPoint{2, 0}));
}

TEST_F(InputDispatch, AModifierPressedAloneKeepsTheKeyState)
{
    // Ctrl+K, Ctrl released and pressed again, then Ctrl+B: the second stroke still counts.
    SetText({"abc"});
    Edit->SetCaretPos({1, 0});
    Key('K', Ctrl, 11);
    // Each of the four codes in the list is sent as a full key press with Ctrl held. None of them
    // completes or cancels the pending Ctrl+K.
    for (uint16_t modifier : {uint16_t{17}, uint16_t{16}, uint16_t{18}, uint16_t{162}})
        Key(modifier, Ctrl);
    EXPECT_EQ(Edit->KeyState(), ksCtrlK);
    // The pending prefix still takes this stroke, so B marks the block begin at caret {1,0} and is
    // not typed.
    Key('B', Ctrl, 2);
    EXPECT_EQ(Edit->KeyState(), 0);
    EXPECT_EQ(Edit->MarkAnchor(), (TPoint{1, 0}));
}

TEST_F(InputDispatch, NoCharacterIsTypedWhileAKeyStateIsSet)
{
    SetText({"abc"});
    Edit->SetKeyState(ksCtrlK);
    char c = 'x';
    // KeyPress is called without a key down. While a state is pending, the character is dropped.
    Edit->KeyPress(c);
    EXPECT_EQ(Text(), (std::vector<std::string>{"abc"}));
}

TEST_F(InputDispatch, PrintableBytesAreTypedControlsAnd127Dropped)
{
    struct Row {
        uint8_t Ch;
        bool Typed;
    };
    // The rows cover both sides of each edge. Values 0 to 31 and 127 are dropped, while 32 to 126
    // and 128 to 255 are typed. SetText resets the line and the caret for every row.
    for (Row r : {Row{127, false}, Row{128, true}, Row{31, false}, Row{0, false}, Row{8, false}, Row{32, true},
                  Row{126, true}, Row{255, true}, Row{0xE9, true}}) {
        SetText({"ab"});
        char c = static_cast<char>(r.Ch);
        Edit->KeyPress(c);
        // The expected line is built with the same byte-to-char cast, so bytes above 127 compare
        // the same way as the inserted text.
        const std::string expected = r.Typed ? std::string(1, static_cast<char>(r.Ch)) + "ab" : "ab";
        EXPECT_EQ(Edit->Lines().Get(0), expected) << int(r.Ch);
        // Only a typed byte moves the caret, and it moves to column 1.
        if (r.Typed)
            EXPECT_EQ(Caret(), (TPoint{1, 0})) << int(r.Ch);
    }
}

TEST_F(InputDispatch, AConsumedKeyDownSwallowsItsCharacter)
{
    SetText({"abc"});
    // Ctrl+Y deletes the line in the default map; its character 25 must not arrive as text.
    Key('Y', Ctrl, 25);
    // Deleting the only line leaves a single empty line, not zero lines.
    EXPECT_EQ(Text(), (std::vector<std::string>{""}));
    // After the full down, press and up cycle the consumed flag reads false again, so it does not
    // carry into the next key.
    EXPECT_FALSE(Edit->KeyConsumed());
    // Space is not bound: it is typed.
    SetText({"abc"});
    Key(vk::VK_SPACE, None, ' ');
    EXPECT_EQ(Text(), (std::vector<std::string>{" abc"}));
}

TEST_F(InputDispatch, WithoutWantReturnsEnterIsLeftButCtrlEnterBreaks)
{
    SetText({"abcd"});
    Edit->SetCaretPos({2, 0});
    Edit->SetWantReturns(false);
    uint16_t k = vk::VK_RETURN;
    // With WantReturns off, KeyDown leaves the key code unchanged, and that unchanged code is how
    // the test sees that Enter was not handled.
    Edit->KeyDown(k, None);
    EXPECT_EQ(k, vk::VK_RETURN);  // left for the form
    EXPECT_EQ(Text(), (std::vector<std::string>{"abcd"}));
    // Ctrl+Enter, with character 10, still breaks the line at caret column 2.
    Key(vk::VK_RETURN, Ctrl, 10);
    EXPECT_EQ(Text(), (std::vector<std::string>{"ab", "cd"}));
    // With WantReturns, Enter breaks the line.
    Edit->SetWantReturns(true);
    // The line count goes from two to three, which shows that Enter now inserts a break.
    Key(vk::VK_RETURN, None, 13);
    EXPECT_EQ(Edit->GetLineCount(), 3);
}

TEST_F(InputDispatch, TabIsLeftWithoutWantTabs)
{
    SetText({"ab"});
    uint16_t k = vk::VK_TAB;
    // WantTabs is off by default (the default dialog code below has no dlgcWantTab), so the editor
    // leaves the Tab key code as it is.
    Edit->KeyDown(k, None);
    EXPECT_EQ(k, vk::VK_TAB);
    EXPECT_EQ(Text(), (std::vector<std::string>{"ab"}));
}

TEST_F(InputDispatch, DialogCodeFollowsWantTabsAndWantReturns)
{
    using C = TCustomEasyEdit;
    EXPECT_EQ(Edit->GetDialogCode(), C::dlgcWantArrows | C::dlgcWantAllKeys | C::dlgcWantChars);
    Edit->SetWantTabs(true);
    EXPECT_EQ(Edit->GetDialogCode(), C::dlgcWantArrows | C::dlgcWantAllKeys | C::dlgcWantChars | C::dlgcWantTab);
    Edit->SetWantReturns(false);
    EXPECT_EQ(Edit->GetDialogCode(), C::dlgcWantArrows | C::dlgcWantChars | C::dlgcWantTab);
}

TEST_F(InputDispatch, UnknownKeyCodeZeroIsIgnored)
{
    SetText({"ab"});
    Edit->SetKeyState(ksCtrlK);
    uint16_t k = 0;
    // A key code of 0 is ignored completely: the pending state and the consumed flag are both left
    // as they were.
    Edit->KeyDown(k, None);
    EXPECT_EQ(Edit->KeyState(), ksCtrlK);
    EXPECT_FALSE(Edit->KeyConsumed());
}

TEST_F(InputDispatch, OnKeyDownMayClearTheKey)
{
    SetText({"ab"});
    // The handler receives the key by reference and sets it to 0 for Right only. The editor then
    // skips that key, while End still reaches the key map.
    Edit->OnKeyDown = [](TObject*, uint16_t& K, TShiftState) {
        if (K == vk::VK_RIGHT)
            K = 0;
    };
    Key(vk::VK_RIGHT);
    EXPECT_EQ(Caret(), (TPoint{0, 0}));
    Key(vk::VK_END);
    EXPECT_EQ(Caret(), (TPoint{2, 0}));
}

TEST_F(InputDispatch, EarlyKeyRunsInATwoStrokeStateOrWithAlt)
{
    SetText({"ab"});
    // State 0 without Alt: nothing happens before the shortcuts.
    EXPECT_FALSE(Edit->EarlyKey('K', Ctrl));
    EXPECT_EQ(Edit->KeyState(), 0);
    Key('K', Ctrl, 11);
    // Once a prefix is pending, EarlyKey completes the second stroke itself and returns true, so
    // the block begin is marked at the caret {0,0}.
    EXPECT_TRUE(Edit->EarlyKey('B', Ctrl));
    EXPECT_EQ(Edit->KeyState(), 0);
    EXPECT_EQ(Edit->MarkAnchor(), (TPoint{0, 0}));
    // Alt+key without a binding is not consumed and leaves the state at 0.
    EXPECT_FALSE(Edit->EarlyKey('Q', Alt));
    // kmBrief binds Alt+A: it is taken before the form's shortcuts.
    Edit->SetKeyMapping(TEasyKeyMapping::kmBrief);
    // Under kmBrief, Alt+A has a binding, so EarlyKey claims it.
    EXPECT_TRUE(Edit->EarlyKey('A', Alt));
}

TEST_F(InputDispatch, KeyMappingChangeKeepsTheKeyState)
{
    SetText({"ab"});
    Key('K', Ctrl, 11);
    // Changing the key mapping replaces the bindings but keeps the pending state.
    Edit->SetKeyMapping(TEasyKeyMapping::kmClassic);
    EXPECT_EQ(Edit->KeyState(), ksCtrlK);
    EXPECT_EQ(Edit->KeyMapping(), TEasyKeyMapping::kmClassic);
    // kmOther has no bindings at all: every key is left to the platform.
    Edit->SetKeyMapping(TEasyKeyMapping::kmOther);
    EXPECT_EQ(Edit->KeyList().Count(), 0);
    // With an empty key list, Right is not bound, so the caret stays at {0,0}. The stroke still
    // clears the pending Ctrl+K.
    Key(vk::VK_RIGHT);
    EXPECT_EQ(Caret(), (TPoint{0, 0}));
    EXPECT_EQ(Edit->KeyState(), 0);
}

TEST_F(InputDispatch, TypingAndUndoThroughKeys)
{
    SetText({"x"});
    // The five characters go in at column 0 in front of the existing "x", which leaves the caret
    // at column 5.
    Type("hello");
    EXPECT_EQ(Text(), (std::vector<std::string>{"hellox"}));
    EXPECT_EQ(Caret(), (TPoint{5, 0}));
    EXPECT_EQ(Edit->LastTypedChar(), 'o');
    // One Ctrl+Z removes all five characters, so the typed run is a single undo step. Ctrl+Shift+Z
    // then redoes that whole step.
    Key('Z', Ctrl, 26);
    EXPECT_EQ(Text(), (std::vector<std::string>{"x"}));
    Key('Z', CtrlShift, 26);
    EXPECT_EQ(Text(), (std::vector<std::string>{"hellox"}));
}

TEST_F(InputDispatch, TypingStartsTheAutoCompleteTimer)
{
    SetText({""});
    Edit->SetAutoCompletePause(300);
    Type("a");
    // Typing registers host timer 12 with the AutoCompletePause interval as its period.
    ASSERT_TRUE(Host.Timers.count(12));
    EXPECT_EQ(Host.Timers[12], 300u);
    EXPECT_EQ(Edit->PopupKey(), 'a');
    // The popup anchor is the caret after the typed character, here {1,0}.
    EXPECT_EQ(Edit->PopupAnchor(), (TPoint{1, 0}));
    // The pause fires once, not every AutoCompletePause milliseconds from then on.
    ASSERT_TRUE(Host.FireTimer(12));
    // FireTimer returns true for a pending timer, and firing it removes the timer from
    // Host.Timers.
    EXPECT_FALSE(Host.Timers.count(12));
}

TEST_F(InputDispatch, OverwriteAtLineEndAppends)
{
    SetText({"abc"});
    // Insert toggles the shared overwrite flag.
    Key(vk::VK_INSERT);
    ASSERT_TRUE(TCustomEasyEdit::GetOverwrite());
    Edit->SetCaretPos({1, 0});
    // From column 1, "XY" replaces "b" and "c". At the line end there is nothing left to replace,
    // so "Z" is appended.
    Type("XY");
    EXPECT_EQ(Text(), (std::vector<std::string>{"aXY"}));
    Type("Z");
    EXPECT_EQ(Text(), (std::vector<std::string>{"aXYZ"}));
    // The overwritten characters come back with the undo of the typing.
    Edit->Undo();
    EXPECT_EQ(Text(), (std::vector<std::string>{"abc"}));
    Key(vk::VK_INSERT);
    EXPECT_FALSE(TCustomEasyEdit::GetOverwrite());
}

TEST_F(InputDispatch, OverwriteBlocksReplacesTheBlock)
{
    SetText({"hello world"});
    Option(EO::eoOverwriteBlocks, true);
    Option(EO::eoPersistentBlocks, false);
    Edit->SetCaretPos({5, 0});
    // The caret is placed at the block end before the block is selected.
    Edit->SelectBlock({0, 0, 5, 0}, BM::bmStream);
    Type("X");
    // The typed character replaces "hello", and the block is then removed.
    EXPECT_EQ(Text(), (std::vector<std::string>{"X world"}));
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
    // Block deletion and the character are one undo step.
    Edit->Undo();
    EXPECT_EQ(Text(), (std::vector<std::string>{"hello world"}));
}

TEST_F(InputDispatch, PersistentBlocksInsertAndKeepTheBlock)
{
    SetText({"hello world"});
    Option(EO::eoOverwriteBlocks, true);
    Option(EO::eoPersistentBlocks, true);
    // Even with eoOverwriteBlocks on, persistent blocks make typing insert at the caret ({0,0})
    // and leave the block selected. The block's coordinates after the shift are not checked.
    Edit->SelectBlock({6, 0, 11, 0}, BM::bmStream);
    Edit->SetCaretPos({0, 0});
    Type("X");
    EXPECT_EQ(Text(), (std::vector<std::string>{"Xhello world"}));
    EXPECT_NE(Edit->BlockMode(), BM::bmNone);
}

TEST_F(InputDispatch, ToggleCommandFlipsOverwriteAndSearchFlags)
{
    // The search settings are global, so the test records them and toggles each one twice, which
    // hands the original values back to later tests.
    const bool cs = GlobalSearchSettings().CaseSensitive();
    const bool re = GlobalSearchSettings().RegularExpr();
    Edit->ToggleCommand(ecToggleCaseSensitive);
    Edit->ToggleCommand(ecToggleRegularExpr);
    EXPECT_NE(GlobalSearchSettings().CaseSensitive(), cs);
    EXPECT_NE(GlobalSearchSettings().RegularExpr(), re);
    Edit->ToggleCommand(ecToggleCaseSensitive);
    Edit->ToggleCommand(ecToggleRegularExpr);
    EXPECT_EQ(GlobalSearchSettings().CaseSensitive(), cs);
    Edit->ToggleCommand(ecToggleOverwrite);
    EXPECT_TRUE(TCustomEasyEdit::GetOverwrite());
    // An unknown toggle code leaves overwrite unchanged. Overwrite stays on until TearDown clears
    // it.
    Edit->ToggleCommand(99);
    EXPECT_TRUE(TCustomEasyEdit::GetOverwrite());
}

TEST_F(InputDispatch, ReservedCommandsConsumeTheirKeysAndDoNothing)
{
    SetText({"abc def"});
    Edit->SetCaretPos({1, 0});
    for (uint8_t code : {ecReserved61, ecReserved62, ecWordEnd, uint8_t{6}, uint8_t{47}, uint8_t{200}}) {
        // DeleteText runs with ecWordEnd for that entry and with ecReserved45 for every other
        // entry. None of these runs changes the text.
        Edit->RunKeyHandler(TEasyKeyHandler::DeleteText, code == ecWordEnd ? code : ecReserved45);
        EXPECT_EQ(Text(), (std::vector<std::string>{"abc def"})) << int(code);
    }
    for (uint8_t code : {ecReserved61, ecReserved62, uint8_t{6}, uint8_t{47}, uint8_t{200}})
        Edit->MoveCaret(code);
    EXPECT_EQ(Caret(), (TPoint{1, 0}));
}

// ---- caret ---------------------------------------------------------------------------------------
using InputCaret = InputFixture;

TEST_F(InputCaret, DownFromTheLastLineStaysWithoutBeyondEof)
{
    SetText({"one", "two"});
    SourceOption(SO::srBeyondEof, false);
    Edit->SetCaretPos({1, 1});
    Key(vk::VK_DOWN);
    EXPECT_EQ(Caret().Y, 1);
    Option(EO::eoKeepColumn, true);
    Key(vk::VK_DOWN);
    EXPECT_EQ(Caret().Y, 1);
}

TEST_F(InputCaret, KeepColumnReturnsToThePixelColumnThroughAShortLine)
{
    SetText({"a long first line", "ab", "another long line"});
    Option(EO::eoKeepColumn, true);
    SourceOption(SO::srBeyondEol, false);
    Edit->SetCaretPos({10, 0});
    Key(vk::VK_DOWN);
    EXPECT_EQ(Caret(), (TPoint{2, 1}));
    Key(vk::VK_DOWN);
    // The kept column outlives the clamp: the next Down returns to column 10 instead of staying at
    // 2.
    EXPECT_EQ(Caret(), (TPoint{10, 2}));
    Key(vk::VK_UP);
    Key(vk::VK_UP);
    EXPECT_EQ(Caret(), (TPoint{10, 0}));
    // A horizontal move ends the run.
    Key(vk::VK_LEFT);
    // Any horizontal move clears the kept column.
    EXPECT_FALSE(Edit->KeepColumnActive());
}

TEST_F(InputCaret, WordLeftAndRightRows)
{
    SetText({"alpha beta", "gamma", "", "delta"});
    struct Row {
        TPoint From;
        uint8_t Code;
        TPoint To;
    };
    // WordLeft at column 0 goes to the end of the previous line. WordRight at a line end goes to
    // the start of the next line. At the document edges ({0,0} and the end of "delta", {5,3}) the
    // caret stays where it is.
    for (Row r : {Row{{0, 3}, ecWordLeft, {0, 2}},  // the empty line 2 ends at column 0
                  Row{{0, 1}, ecWordLeft, {10, 0}}, Row{{0, 0}, ecWordLeft, {0, 0}}, Row{{8, 0}, ecWordLeft, {6, 0}},
                  Row{{6, 0}, ecWordLeft, {0, 0}},  Row{{2, 0}, ecWordRight, {6, 0}}, Row{{6, 0}, ecWordRight, {10, 0}},
                  Row{{10, 0}, ecWordRight, {0, 1}}, Row{{5, 3}, ecWordRight, {5, 3}}}) {
        Edit->SetCaretPos(r.From);
        Edit->MoveCaret(r.Code);
        EXPECT_EQ(Caret(), r.To) << r.From.X << "," << r.From.Y << " code " << int(r.Code);
    }
}

TEST_F(InputCaret, AnObjectCharacterIsAWordOfItsOwn)
{
    // The string is split into two literals so that "cd" is not read as part of the hex escape.
    SetText({std::string("ab\x01" "cd")});
    Edit->SetCaretPos({5, 0});
    // From the end, WordLeft stops at column 3 (the start of "cd"), then at column 2 (the object
    // character alone), then at column 0.
    Move(ecWordLeft);
    EXPECT_EQ(Caret(), (TPoint{3, 0}));
    Move(ecWordLeft);
    EXPECT_EQ(Caret(), (TPoint{2, 0}));
    Move(ecWordLeft);
    EXPECT_EQ(Caret(), (TPoint{0, 0}));
    Move(ecWordRight);
    EXPECT_EQ(Caret(), (TPoint{2, 0}));
    Move(ecWordRight);
    EXPECT_EQ(Caret(), (TPoint{3, 0}));
}

TEST_F(InputCaret, EndStopsBeforeTrailingBlanksUnlessLeaveTrailSpaces)
{
    SetText({"abc   "});
    // With srLeaveTrailSpaces off, End stops after "abc" at column 3 instead of column 6.
    SourceOption(SO::srLeaveTrailSpaces, false);
    Key(vk::VK_END);
    EXPECT_EQ(Caret(), (TPoint{3, 0}));
    Key(vk::VK_HOME);
    EXPECT_EQ(Caret(), (TPoint{0, 0}));
    SourceOption(SO::srLeaveTrailSpaces, true);
    Key(vk::VK_END);
    EXPECT_EQ(Caret(), (TPoint{6, 0}));
}

TEST_F(InputCaret, DocumentAndBlockMoves)
{
    SetText({"first", "second", "third!"});
    Edit->SetCaretPos({2, 1});
    // Ctrl+End goes to the end of the last line; "third!" has six characters, so the caret lands
    // at {6,2}.
    Key(vk::VK_END, Ctrl);
    EXPECT_EQ(Caret(), (TPoint{6, 2}));
    Key(vk::VK_HOME, Ctrl);
    EXPECT_EQ(Caret(), (TPoint{0, 0}));
    // Persistent blocks keep the block selected while the block-goto commands move the caret.
    Option(EO::eoPersistentBlocks, true);
    Edit->SelectBlock({1, 0, 3, 1}, BM::bmStream);
    Move(ecGotoBlockEnd);
    EXPECT_EQ(Caret(), (TPoint{3, 1}));
    Move(ecGotoBlockBegin);
    EXPECT_EQ(Caret(), (TPoint{1, 0}));
    Edit->Unselect();
    Edit->SetCaretPos({4, 2});
    // Without a block, ecGotoBlockBegin leaves the caret at {4,2}.
    Move(ecGotoBlockBegin);
    EXPECT_EQ(Caret(), (TPoint{4, 2}));
}

TEST_F(InputCaret, PageDownTwiceThenUpTwiceReturns)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i)
        lines.push_back("line " + std::to_string(i));
    SetText(lines);
    Edit->SetCaretPos({3, 5});
    const int rows = Edit->VisibleRows();
    ASSERT_GT(rows, 3);
    Key(vk::VK_NEXT);
    EXPECT_EQ(Caret(), (TPoint{3, 5 + rows - 1}));
    EXPECT_EQ(Edit->TopRow(), rows - 1);
    // PageMoveActive stays true across consecutive page keys, which is why two downs and two ups
    // return exactly to {3,5} with the top row at 0.
    EXPECT_TRUE(Edit->PageMoveActive());
    Key(vk::VK_NEXT);
    Key(vk::VK_PRIOR);
    Key(vk::VK_PRIOR);
    EXPECT_EQ(Caret(), (TPoint{3, 5}));
    EXPECT_EQ(Edit->TopRow(), 0);
    // Past the first row the caret goes to line 0.
    Key(vk::VK_PRIOR);
    EXPECT_EQ(Caret().Y, 0);
    EXPECT_FALSE(Edit->PageMoveActive());
}

TEST_F(InputCaret, PageTopAndBottom)
{
    std::vector<std::string> lines(100, "text");
    SetText(lines);
    Edit->ScrollToRow(10);
    Edit->SetCaretPos({1, 20});
    // After ScrollToRow(10), the top visible line is 10. PageTop moves there, and PageBottom moves
    // to the last visible line, 10 + rows - 1.
    Move(ecPageTop);
    EXPECT_EQ(Caret().Y, 10);
    Move(ecPageBottom);
    EXPECT_EQ(Caret().Y, 10 + Edit->VisibleRows() - 1);
}

TEST_F(InputCaret, HideCaretScrollsTheViewAndKeepsTheCaret)
{
    std::vector<std::string> lines(100, "text");
    SetText(lines);
    Edit->SetHideCaret(true);
    Edit->SetCaretPos({1, 1});
    // With HideCaret on, each vertical key scrolls the view by one row and leaves the caret at
    // {1,1}.
    Key(vk::VK_DOWN);
    Key(vk::VK_DOWN);
    EXPECT_EQ(Edit->TopRow(), 2);
    Key(vk::VK_UP);
    EXPECT_EQ(Edit->TopRow(), 1);
    EXPECT_EQ(Caret(), (TPoint{1, 1}));
}

TEST_F(InputCaret, ScrollCommandsLeaveTheCaret)
{
    std::vector<std::string> lines(100, "text");
    SetText(lines);
    Edit->SetCaretPos({1, 30});
    Edit->ScrollToRow(20);
    // The scroll commands change only TopRow, which goes 20, then 21, then 19 after two ScrollUps;
    // the caret stays at {1,30}.
    Move(ecScrollDown);
    EXPECT_EQ(Edit->TopRow(), 21);
    Move(ecScrollUp, 2);
    EXPECT_EQ(Edit->TopRow(), 19);
    EXPECT_EQ(Caret(), (TPoint{1, 30}));
}

TEST_F(InputCaret, DownSkipsACollapsedBlock)
{
    SetText({"start {", "  a", "  b", "}", "after"});
    // Lines can only be hidden when srAllowHiddenLines is set.
    SourceOption(SO::srAllowHiddenLines, true);
    Edit->Lines().SetLineVisible(1, false);
    Edit->Lines().SetLineVisible(2, false);
    ASSERT_FALSE(Edit->Lines().IsLineVisible(1));
    Edit->SetCaretPos({0, 0});
    Key(vk::VK_DOWN);
    EXPECT_EQ(Caret().Y, 3);
    Key(vk::VK_UP);
    EXPECT_EQ(Caret().Y, 0);
}

TEST_F(InputCaret, EndOnAWrappedRowSetsCaretSide)
{
    SetText({std::string(200, 'x')});
    Edit->SetWordWrap(true);
    ASSERT_GT(Edit->RowCount(), 1);
    const TEasyWrapRow first = Edit->WrapList()->Items(0);
    // An EndChar other than EasyMaxCoord shows that the first row really ends inside the line, so
    // the End test has a row boundary to reach.
    ASSERT_NE(first.EndChar, EasyMaxCoord);
    Edit->SetCaretPos({3, 0});
    Key(vk::VK_END);
    EXPECT_EQ(Caret(), (TPoint{first.EndChar, 0}));
    // CaretSide 1 keeps the caret at EndChar on the end of the first row instead of at the start
    // of the next row, even though both rows share that character position.
    EXPECT_EQ(Edit->CaretSide(), 1);
    // The caret stays on the first row: Home goes to its start.
    Key(vk::VK_HOME);
    EXPECT_EQ(Caret(), (TPoint{0, 0}));
    // Down moves one display row inside the same line.
    Key(vk::VK_DOWN);
    EXPECT_EQ(Caret().Y, 0);
    // Down inside the wrapped line leaves Y at 0 and moves X to the second row, at or past
    // EndChar.
    EXPECT_GE(Caret().X, first.EndChar);
}

TEST_F(InputCaret, TokenEndRows)
{
    SetText({"foo.bar  baz"});
    struct Row {
        int From;
        int To;
    };
    // In "foo.bar  baz", from columns 0 and 1 WordEnd stops at 3, the end of "foo". The dot is a
    // token of its own (3 to 4), the two blanks run from 7 to 9, and "baz" ends at 12. At the line
    // end the caret stays.
    for (Row r : {Row{0, 3}, Row{1, 3}, Row{3, 4}, Row{7, 9}, Row{9, 12}, Row{12, 12}}) {
        Edit->SetCaretPos({r.From, 0});
        Move(ecWordEnd);
        EXPECT_EQ(Caret().X, r.To) << r.From;
    }
}

TEST_F(InputCaret, GotoMatchingBracketBothWays)
{
    SetText({"f(a, [b]) {", "  x;", "}"});
    Edit->SetCaretPos({1, 0});
    Edit->GotoMatchingBracket();
    EXPECT_EQ(Caret(), (TPoint{8, 0}));
    Edit->GotoMatchingBracket();
    EXPECT_EQ(Caret(), (TPoint{1, 0}));
    Edit->SetCaretPos({10, 0});
    Edit->GotoMatchingBracket();
    EXPECT_EQ(Caret(), (TPoint{0, 2}));
    Edit->SetCaretPos({2, 0});
    Edit->GotoMatchingBracket();
    EXPECT_EQ(Caret(), (TPoint{2, 0}));
}

TEST_F(InputCaret, BracketHighlightPicksTheEnclosingPair)
{
    SetText({"( a [ b ] c )"});
    Option(EO::eoHighlightBrackets, true);
    Edit->SetCaretPos({11, 0});
    // With the caret at 11, inside "( ... )" but after "]", the enclosing pair is "(" at 0 and ")"
    // at 12.
    EXPECT_EQ(Edit->BracketOpen(), (TPoint{0, 0}));
    EXPECT_EQ(Edit->BracketClose(), (TPoint{12, 0}));
    // IsBracketHighlighted is called with X one past the bracket columns: 1 for the bracket at 0
    // and 13 for the one at 12. Column 5 is not a bracket position.
    EXPECT_TRUE(Edit->IsBracketHighlighted(1, 0));
    EXPECT_TRUE(Edit->IsBracketHighlighted(13, 0));
    EXPECT_FALSE(Edit->IsBracketHighlighted(5, 0));
    // Inside the square brackets they are the pair.
    Edit->SetCaretPos({6, 0});
    EXPECT_EQ(Edit->BracketOpen(), (TPoint{4, 0}));
    EXPECT_EQ(Edit->BracketClose(), (TPoint{8, 0}));
    // Without the option nothing is highlighted.
    Option(EO::eoHighlightBrackets, false);
    EXPECT_FALSE(Edit->IsBracketHighlighted(5, 0));
}

TEST_F(InputCaret, BracketHighlightAcrossLinesAndUnclosedBrackets)
{
    SetText({"{ (", "  x", "}"});
    Option(EO::eoHighlightBrackets, true);
    Edit->SetCaretPos({2, 1});
    // "(" is never closed; the brace is the pair.
    EXPECT_EQ(Edit->BracketOpen(), (TPoint{0, 0}));
    EXPECT_EQ(Edit->BracketClose(), (TPoint{0, 2}));
    // After the closing brace nothing encloses the caret.
    Edit->SetCaretPos({1, 2});
    // {-1,-1} means that no open bracket encloses the caret.
    EXPECT_EQ(Edit->BracketOpen(), (TPoint{-1, -1}));
}

// ---- selection keys ------------------------------------------------------------------------------
using InputSelectionKeys = InputFixture;

TEST_F(InputSelectionKeys, ShiftArrowSequences)
{
    SetText({"abcdefgh", "ijklmnop"});
    Edit->SetCaretPos({2, 0});
    for (int i = 0; i < 3; ++i)
        Key(vk::VK_RIGHT, Shift);
    // The anchor stays at column 2 and each Shift+Right moves the other end. After three presses
    // the block is {2,0,5,0}, and one Shift+Left shrinks it to end at 4.
    EXPECT_EQ(Edit->BlockRect(), (TRect{2, 0, 5, 0}));
    Key(vk::VK_LEFT, Shift);
    EXPECT_EQ(Edit->BlockRect(), (TRect{2, 0, 4, 0}));
    Edit->Unselect();
    Edit->SetCaretPos({2, 0});
    Key(vk::VK_LEFT, Shift);
    Key(vk::VK_LEFT, Shift);
    EXPECT_EQ(Edit->BlockMode(), BM::bmStream);
    // When the caret moves left of the anchor, BlockRect is reported with the lower position
    // first, so the block is {0,0,2,0}, not {2,0,0,0}.
    EXPECT_EQ(Edit->BlockRect(), (TRect{0, 0, 2, 0}));
    // Crossing the anchor swaps the ends.
    Edit->Unselect();
    Edit->SetCaretPos({2, 0});
    Key(vk::VK_RIGHT, Shift);
    Key(vk::VK_LEFT, Shift);
    Key(vk::VK_LEFT, Shift);
    // The caret goes 2, 3, 2, 1. Passing back through the anchor leaves the block from 1 to 2.
    EXPECT_EQ(Edit->BlockRect(), (TRect{1, 0, 2, 0}));
    // Shift+Down from inside line 0 reaches line 1.
    Edit->Unselect();
    Edit->SetCaretPos({3, 0});
    Key(vk::VK_DOWN, Shift);
    EXPECT_EQ(Edit->BlockRect(), (TRect{3, 0, 3, 1}));
    Key(vk::VK_UP, Shift);
    // Shift+Up brings the caret back to the anchor, and the resulting empty stream block becomes
    // no block.
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
}

TEST_F(InputSelectionKeys, AltShiftExtendsAColumn)
{
    SetText({"abcdefgh", "ijklmnop", "qrstuvwx"});
    Edit->SetCaretPos({2, 0});
    Key(vk::VK_RIGHT, ShiftAlt);
    Key(vk::VK_RIGHT, ShiftAlt);
    Key(vk::VK_DOWN, ShiftAlt);
    Key(vk::VK_DOWN, ShiftAlt);
    EXPECT_EQ(Edit->BlockMode(), BM::bmColumn);
    EXPECT_EQ(Edit->BlockRect(), (TRect{2, 0, 4, 2}));
    // Back left past the begin column: normalised.
    for (int i = 0; i < 3; ++i)
        Key(vk::VK_LEFT, ShiftAlt);
    // Three Lefts move the caret from column 4 to 1, past the begin column 2. The rect then runs
    // from 1 to 2, and the caret stays at the moved end, {1,2}.
    EXPECT_EQ(Edit->BlockRect(), (TRect{1, 0, 2, 2}));
    EXPECT_EQ(Caret(), (TPoint{1, 2}));
}

TEST_F(InputSelectionKeys, BeginMarkCodesStartAnEmptyBlockAtTheCaret)
{
    SetText({"abcdefgh", "ijklmnop"});
    Edit->SetCaretPos({3, 1});
    // An empty column block is kept as bmColumn and sits at the caret.
    Edit->ExtendColumnSelection(ecBeginColumnMark);
    EXPECT_EQ(Edit->BlockMode(), BM::bmColumn);
    EXPECT_EQ(Edit->BlockRect(), (TRect{3, 1, 3, 1}));
    EXPECT_EQ(Caret(), (TPoint{3, 1}));
    // An empty stream block is no block; the next extension starts at the caret.
    Edit->Unselect();
    // ecBeginStreamMark leaves no block, but it sets the anchor at {3,1}, so one ecRight gives
    // {3,1,4,1}.
    Edit->ExtendSelection(ecBeginStreamMark);
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
    EXPECT_EQ(Caret(), (TPoint{3, 1}));
    Edit->ExtendSelection(ecRight);
    EXPECT_EQ(Edit->BlockRect(), (TRect{3, 1, 4, 1}));
}

TEST_F(InputSelectionKeys, BriefMarkingThroughKeyStates)
{
    SetText({"abcdefgh", "ijklmnop"});
    Edit->SetKeyMapping(TEasyKeyMapping::kmBrief);
    Edit->SetCaretPos({1, 0});
    // Under kmBrief, Alt+A enters a marking state instead of selecting anything.
    Key('A', Alt);
    EXPECT_EQ(Edit->KeyState(), ksBriefStreamMark);
    // While in ksBriefStreamMark, plain Right keys extend a stream block from the caret at 1 to 3,
    // without Shift.
    Key(vk::VK_RIGHT);
    Key(vk::VK_RIGHT);
    EXPECT_EQ(Edit->BlockMode(), BM::bmStream);
    EXPECT_EQ(Edit->BlockRect(), (TRect{1, 0, 3, 0}));
}

TEST_F(InputSelectionKeys, WithoutSelectionNoBlockIsMade)
{
    SetText({"abcdefgh"});
    Option(EO::eoEnableSelection, false);
    // With selection disabled, Shift+Right only moves the caret to {1,0}.
    Key(vk::VK_RIGHT, Shift);
    EXPECT_EQ(Edit->BlockMode(), BM::bmNone);
    EXPECT_EQ(Caret(), (TPoint{1, 0}));
}

} // namespace
