// Tests of find, replace, go-to and incremental search on a headless editor with scripted dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "editor/syntax/EasyRegExpr.h"
#include "editor/view/EasyEditor.h"
#include "platform/EditorHost.h"
#include "platform/Keys.h"
#include "platform/ScriptedDialogs.h"

using namespace pendrel;
using namespace pendrel::vk;

namespace {

using EO = TEasyEditorOption;
using Lines = std::vector<std::string>;
using Dir = TEasySearchDirection;

// An editor on a headless window, the global search settings at their defaults and a
// scripted dialog service.
class SearchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Any failure the scripted dialogs report becomes a gtest failure of the running test.
        TScriptedDialogs::SetFailureReporter([](const std::string& F) { ADD_FAILURE() << F; });
        // The search settings are global and shared by every editor, so each test starts from
        // their defaults, and TearDown resets them again.
        Settings().SetDefaults();
        // Overwrite mode is set through the class, not the editor instance, so it is switched off
        // before each test creates its editor.
        TCustomEasyEdit::SetOverwrite(false);
        Edit = std::make_unique<TEasyEdit>();
        // The editor is attached to the headless host before the host is focused; Key sends
        // key-down and key-press through this host.
        Edit->SetHost(&Host);
        Host.SetFocused(true);
        // Only notifications carrying csIncrementalSearchChanged are counted. The incremental
        // tests show that starting and ending a search each add one, while typing into a running
        // search adds none.
        Edit->OnSourceChanged = [this](TObject*, TEasyEditSourceStates S) {
            if (S.Contains(TEasyEditSourceState::csIncrementalSearchChanged))
                ++IncChanges;
        };
    }
    void TearDown() override
    {
        // The editor is destroyed before the global settings are reset.
        Edit.reset();
        Settings().SetDefaults();
    }
    static TEasySearchSettings& Settings() { return GlobalSearchSettings(); }
    void Load(const Lines& L)
    {
        TStringList list;
        for (const std::string& s : L)
            list.Add(s);
        Edit->SetLines(list);
        Edit->EditSource().UndoList().Clear();
        Edit->EditSource().RedoList().Clear();
        Edit->SetCaretPos({0, 0});
    }
    // Raw text of every line in order, for comparison with expected line vectors.
    Lines Text() const
    {
        Lines out;
        for (int i = 0; i < Edit->GetLineCount(); ++i)
            out.push_back(Edit->EditSource().GetRawText(i));
        return out;
    }
    // Reads the current option set, adds or removes one option, and writes the whole set back.
    void Option(EO O, bool On)
    {
        TEasyEditorOptions o = Edit->Options();
        if (On)
            o.Include(O);
        else
            o.Exclude(O);
        Edit->SetOptions(o);
    }
    // The find or replace dialog, confirmed with Result after Fill wrote the settings.
    void Dialog(uint8_t Code, int Result, const std::function<void(TEasySearchSettings&)>& Fill)
    {
        // Queues Result as the answer to the next modal dialog. Fill runs while that dialog is
        // shown, as a user typing into it would, and then ShowEditDialog opens the dialog for
        // Code.
        Dialogs->AnswerShowModal(Result).WhileAsked([Fill] { Fill(Settings()); });
        Edit->ShowEditDialog(Code);
    }
    void Key(uint16_t K, TShiftState S = {}, char Ch = 0)
    {
        // Key-down and key-press go through the host; key-up goes straight to the editor with a
        // local copy of the key, so K itself stays unchanged.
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
            // Lowercase letters become the uppercase key code by subtracting 32, and the character
            // is still sent as typed. For example, 'b' (98) gives key 66 with character 'b'; any
            // other byte is its own key code.
            Key(u >= 'a' && u <= 'z' ? static_cast<uint16_t>(u - 32) : u, {}, c);
        }
    }
    // The messages shown so far.
    std::vector<std::string> Messages() const
    {
        // Keeps the text of message dialogs only, in the order they were shown, skipping form
        // calls.
        std::vector<std::string> out;
        for (const TDialogCall& c : Dialogs->Calls())
            if (c.Kind == TDialogKind::dkMessageDlg)
                out.push_back(c.Text);
        return out;
    }

    // Installed as a member initializer, so the scripted dialogs are already in place when SetUp
    // runs.
    TScriptedDialogsScope Dialogs = TScriptedDialogs::Install();
    THeadlessHost Host{640, 480};
    std::unique_ptr<TEasyEdit> Edit;
    int IncChanges = 0;
};

using EditorSearch = SearchFixture;

TEST_F(EditorSearch, FindThenFindNextUntilNotFound)
{
    Load({"xx ab", "ab"});
    Dialog(26, mrOk, [](TEasySearchSettings& S) { S.SetTextToFind("ab"); });
    EXPECT_EQ(Dialogs->Calls().front().Text, "TFrmFindDlg");
    EXPECT_EQ(Edit->MatchRect(), (TRect{3, 0, 5, 0}));
    EXPECT_EQ(Edit->GetCaretPos(), (TPoint{5, 0}));
    Edit->FindNext(26);
    EXPECT_EQ(Edit->MatchRect(), (TRect{0, 1, 2, 1}));
    EXPECT_EQ(Edit->GetCaretPos(), (TPoint{2, 1}));
    // The answer is queued before the call that shows the not-found message.
    Dialogs->AnswerMessageDlg(mrOk);
    Edit->FindNext(26);
    // After the miss, the caret stays at the last match end (2,1).
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Search string 'ab' not found"}));
    EXPECT_EQ(Dialogs->LastCall().DlgType, TMsgDlgType::mtError);
    EXPECT_EQ(Dialogs->LastCall().Buttons, (TMsgDlgButtons{TMsgDlgBtn::mbOK}));
    EXPECT_EQ(Edit->GetCaretPos(), (TPoint{2, 1}));
}

TEST_F(EditorSearch, CancelledDialogSearchesNothing)
{
    Load({"ab"});
    // Settings written in a cancelled dialog start no search.
    Dialog(26, mrCancel, [](TEasySearchSettings& S) { S.SetTextToFind("zz"); });
    EXPECT_EQ(Edit->MatchRect(), TRect{});
    EXPECT_EQ(Edit->GetCaretPos(), (TPoint{0, 0}));
}

TEST_F(EditorSearch, SelectedScopeWithoutABlockSaysSoOnce)
{
    Load({"ab ab"});
    Dialogs->AnswerShowModal(mrOk).WhileAsked([] {
        Settings().SetTextToFind("ab");
        Settings().SetScope(TEasySearchScope::scSelectedText);
    });
    // One answer is queued, and Messages must hold exactly one entry. So of the two searches
    // (dialog, then FindNext), only one shows the no-selection message.
    Dialogs->AnswerMessageDlg(mrOk);
    Edit->ShowEditDialog(26);
    Edit->FindNext(26);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Tried to search selected text but no text is selected"}));
    EXPECT_EQ(Edit->MatchRect(), TRect{});
    EXPECT_EQ(Edit->GetCaretPos(), (TPoint{0, 0}));
}

TEST_F(EditorSearch, SelectedScopeFindsInsideTheBlockOnly)
{
    Load({"ab ab ab"});
    // The block covers columns 2 to 6 of "ab ab ab", so the "ab" at 0 is outside it and the first
    // match is at 3 to 5.
    Edit->SelectBlock({2, 0, 6, 0}, TEasyBlockMode::bmStream);
    Dialog(26, mrOk, [](TEasySearchSettings& S) {
        S.SetTextToFind("ab");
        S.SetScope(TEasySearchScope::scSelectedText);
    });
    // The search leaves the selected block as it was.
    EXPECT_EQ(Edit->MatchRect(), (TRect{3, 0, 5, 0}));
    EXPECT_EQ(Edit->BlockRect(), (TRect{2, 0, 6, 0}));
}

// Replacing with prompts: the answers given in turn and the text they leave.
TEST_F(EditorSearch, ReplacePromptAnswers)
{
    struct Case {
        const char* Name;
        std::vector<int> Answers;
        Lines Expected;
    };
    // "a a" / "a" holds three matches. No then All skips the first and replaces the other two; Yes
    // then Cancel replaces only the first; Yes, No, Yes replaces the first and third.
    const Case cases[] = {
        {"No then All", {mrNo, mrAll}, {"a b", "b"}},
        {"Yes then Cancel", {mrYes, mrCancel}, {"b a", "a"}},
        {"Yes, No, Yes", {mrYes, mrNo, mrYes}, {"b a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Load({"a a", "a"});
        // Calls accumulate across iterations, so this index marks where this case begins.
        // Calls[first] is the replace dialog, and Calls[first + 1] is the first prompt.
        const size_t first = Dialogs->Calls().size();
        Dialogs->AnswerShowModal(mrAll).WhileAsked([] {
            Settings().SetTextToFind("a");
            Settings().SetReplaceWith("b");
            Settings().SetPromptOnReplace(true);
            Settings().SetReplaceAll(true);
        });
        for (int a : c.Answers)
            Dialogs->AnswerMessageDlg(a);
        Edit->ShowEditDialog(27);
        EXPECT_EQ(Text(), c.Expected);
        ASSERT_GT(Dialogs->Calls().size(), first + 1);
        const TDialogCall& prompt = Dialogs->Calls()[first + 1];
        EXPECT_EQ(prompt.Text, "Replace this occurence of 'a'?");
        EXPECT_EQ(prompt.DlgType, TMsgDlgType::mtWarning);
        EXPECT_EQ(prompt.Buttons,
                  (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbAll}));
        // After replacing ends, whatever the answers, the update depth and both locks are back at
        // zero, and not-found messages are enabled again.
        EXPECT_EQ(Edit->EditSource().UpdateDepth(), 0);
        EXPECT_EQ(Edit->SelectLock, 0);
        EXPECT_EQ(Edit->SearchLock, 0);
        EXPECT_TRUE(Settings().ShowNotFound());
        // The All answer's run is one undo step with the rest.
        Edit->Undo();
        // Only when the run ended with All does one Undo restore all three matches, including
        // those answered one by one.
        if (c.Answers.back() == mrAll) {
            EXPECT_EQ(Text(), (Lines{"a a", "a"}));
        }
        // Settings are reset inside the loop because the next case writes them again in its
        // dialog.
        Settings().SetDefaults();
    }
}

TEST_F(EditorSearch, ReplaceAllWithoutPromptIsOneUndoStep)
{
    // "alphaalpha" checks that two adjacent matches are both replaced, and the empty line checks
    // that a line without a match is left alone.
    Load({"alpha beta alpha", "", "alphaalpha"});
    Dialog(27, mrAll, [](TEasySearchSettings& S) {
        S.SetTextToFind("alpha");
        S.SetReplaceWith("x");
        S.SetPromptOnReplace(false);
        S.SetReplaceAll(true);
    });
    EXPECT_EQ(Text(), (Lines{"x beta x", "", "xx"}));
    // The screen cursor is back to the default once replacing ends.
    EXPECT_EQ(Host.ScreenCursor, crDefault);
    Edit->Undo();
    EXPECT_EQ(Text(), (Lines{"alpha beta alpha", "", "alphaalpha"}));
}

TEST_F(EditorSearch, ReadOnlyTextIsNeitherSearchedNorChanged)
{
    Load({"a a"});
    Edit->SetReadOnly(true);
    Dialog(27, mrAll, [](TEasySearchSettings& S) {
        S.SetTextToFind("a");
        S.SetReplaceWith("b");
        S.SetReplaceAll(true);
    });
    EXPECT_EQ(Text(), (Lines{"a a"}));
    // Only the replace dialog was shown: no prompt and no not-found message.
    EXPECT_EQ(Dialogs->Calls().size(), 1u);
    EXPECT_EQ(Edit->MatchRect(), TRect{});
}

TEST_F(EditorSearch, BlankAtAnEndSwitchesWholeWordsOff)
{
    Load({"x ab"});
    Dialog(26, mrOk, [](TEasySearchSettings& S) {
        S.SetTextToFind(" ab");
        S.SetWholeWordsOnly(true);
    });
    // A blank at the start of the search text clears whole-words-only in the global settings, and
    // the match then includes the blank.
    EXPECT_FALSE(Settings().WholeWordsOnly());
    EXPECT_EQ(Edit->MatchRect(), (TRect{1, 0, 4, 0}));
}

TEST_F(EditorSearch, WholeWordsEndOnlyAtBlanks)
{
    Load({"foo, foo"});
    Dialog(26, mrOk, [](TEasySearchSettings& S) {
        S.SetTextToFind("foo");
        S.SetWholeWordsOnly(true);
    });
    // The "foo" followed by a comma is skipped, and only the "foo" at columns 5 to 8, which ends
    // the line, counts as a whole word.
    EXPECT_EQ(Edit->MatchRect(), (TRect{5, 0, 8, 0}));
}

TEST_F(EditorSearch, TextAtTheCursorBecomesTheSearchText)
{
    struct Case {
        const char* Name;
        bool Block;
        TPoint Caret;
        std::string Expected;
    };
    // The block from (0,0) to (0,1) holds "foo" plus the line break, which is dropped. Column 5 of
    // "  bar baz" is the blank right after "bar", and "bar" is taken. A line of blanks offers no
    // word, so the earlier "last" stays.
    const Case cases[] = {
        {"block with its line break", true, {0, 0}, "foo"},
        {"caret inside a word", false, {5, 1}, "bar"},
        {"caret on blanks keeps the last text", false, {0, 2}, "last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Load({"foo", "  bar baz", "   "});
        Option(EO::eoFindTextAtCursor, true);
        Settings().SetTextToFind("last");
        Edit->SetCaretPos(c.Caret);
        if (c.Block)
            Edit->SelectBlock({0, 0, 0, 1}, TEasyBlockMode::bmStream);
        std::string seen;
        // The dialog is cancelled; only the text it was offered is recorded.
        Dialogs->AnswerShowModal(mrCancel).WhileAsked([&seen] { seen = Settings().TextToFind(); });
        Edit->ShowEditDialog(26);
        EXPECT_EQ(seen, c.Expected);
    }
}

TEST_F(EditorSearch, InvalidExpressionLeavesNothingBehind)
{
    Load({"a}b"});
    std::string expected;
    // The expected message comes from compiling the same pattern directly, so the test does not
    // depend on its wording.
    try {
        TEasyRegExpr("}", false);
    } catch (const std::exception& e) {
        expected = e.what();
    }
    ASSERT_FALSE(expected.empty());
    // Both the find code and the replace code must pass on the expression error unchanged.
    for (uint8_t code : {uint8_t{26}, uint8_t{27}}) {
        Dialogs->AnswerShowModal(mrAll).WhileAsked([] {
            Settings().SetTextToFind("}");
            Settings().SetRegularExpr(true);
            Settings().SetPromptOnReplace(false);
            Settings().SetReplaceAll(true);
        });
        try {
            Edit->ShowEditDialog(code);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        // After the exception, no update, undo group, busy cursor, lock or muted not-found setting
        // is left open.
        EXPECT_EQ(Edit->EditSource().UpdateDepth(), 0);
        EXPECT_EQ(Edit->EditSource().UndoGroupDepth(), 0);
        EXPECT_EQ(Host.ScreenCursor, crDefault);
        EXPECT_EQ(Edit->SearchLock, 0);
        EXPECT_EQ(Edit->SelectLock, 0);
        EXPECT_TRUE(Settings().ShowNotFound());
        // The host record is cleared first, so only the keystroke's repainting counts as proof
        // that the editor still redraws.
        Host.ClearRecord();
        Type("z");
        EXPECT_TRUE(!Host.Invalidated.empty() || Host.InvalidateAllCount > 0);
    }
}

TEST_F(EditorSearch, IncrementalSearchExtendsAndEnds)
{
    Load({"xab ab"});
    Edit->StartIncrementalSearch();
    EXPECT_TRUE(Edit->IncSearchActive());
    EXPECT_EQ(IncChanges, 1);
    Type("ab");
    // Typing extends the search text, and the first match of "ab" in "xab ab" is at columns 1 to
    // 3.
    EXPECT_EQ(Edit->MatchRect(), (TRect{1, 0, 3, 0}));
    EXPECT_EQ(Edit->IncSearchText(), "ab");
    // "abz" has no match, so the typed "z" is dropped from the search text, the match stays, and
    // nothing is inserted into the buffer.
    Type("z");
    EXPECT_EQ(Edit->IncSearchText(), "ab");
    EXPECT_EQ(Edit->MatchRect(), (TRect{1, 0, 3, 0}));
    EXPECT_EQ(Text(), (Lines{"xab ab"}));
    // Escape ends the search, clears its text and the match, and sends the second notification.
    Key(VK_ESCAPE);
    EXPECT_FALSE(Edit->IncSearchActive());
    EXPECT_EQ(Edit->IncSearchText(), "");
    EXPECT_EQ(Edit->MatchRect(), TRect{});
    EXPECT_EQ(IncChanges, 2);
}

TEST_F(EditorSearch, IncrementalFindNextAndBackspace)
{
    Load({"xab ab"});
    Edit->StartIncrementalSearch();
    Type("ab");
    // FindNext during an incremental search moves to the next "ab", at 4 to 6.
    Edit->FindNext(26);
    EXPECT_EQ(Edit->MatchRect(), (TRect{4, 0, 6, 0}));
    // Backspace shortens the search text to "a", and the match shrinks in place to 4 to 5 instead
    // of going back to the first "a". Nothing is deleted.
    Key(VK_BACK, {}, '\b');
    EXPECT_EQ(Edit->IncSearchText(), "a");
    EXPECT_EQ(Edit->MatchRect(), (TRect{4, 0, 5, 0}));
    EXPECT_TRUE(Edit->IncSearchActive());
    EXPECT_EQ(Text(), (Lines{"xab ab"}));
    // A caret move not made by the search ends it.
    Edit->MoveCaret(ecLeft);
    EXPECT_FALSE(Edit->IncSearchActive());
    // Still two notifications: one for the start and one for the end caused by the caret move.
    EXPECT_EQ(IncChanges, 2);
}

TEST_F(EditorSearch, IncrementalMissReturnsCaretAndMatch)
{
    Load({"xab"});
    Edit->StartIncrementalSearch();
    Type("ab");
    // The caret and match before the failing FindNext are recorded so they can be compared after
    // the miss.
    const TPoint caret = Edit->GetCaretPos();
    const TRect match = Edit->MatchRect();
    Dialogs->AnswerMessageDlg(mrOk);
    Edit->FindNext(26);
    EXPECT_EQ(Edit->GetCaretPos(), caret);
    EXPECT_EQ(Edit->MatchRect(), match);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Search string 'ab' not found"}));
}

TEST_F(EditorSearch, GoToLine)
{
    struct Case {
        int Number;
        int Line;
    };
    Lines text;
    for (int i = 0; i < 20; ++i)
        text.push_back("line " + std::to_string(i));
    // The dialog number is one-based and clamped: 7 goes to index 6, a huge number to the last
    // index 19, and the most negative int and 1 both to 0.
    for (const Case& c : {Case{7, 6}, Case{99999999, 19}, Case{-2147483648, 0}, Case{1, 0}}) {
        SCOPED_TRACE(c.Number);
        Load(text);
        Edit->SetCaretPos({2, 3});
        int offered = 0;
        Dialogs->AnswerShowModal(mrOk).WhileAsked([&offered, c] {
            offered = Settings().GotoLineNumber();
            Settings().SetGotoLineNumber(c.Number);
        });
        Edit->ShowEditDialog(28);
        // With the caret on index 3, the dialog is offered line number 4.
        EXPECT_EQ(offered, 4);
        EXPECT_EQ(Dialogs->LastCall().Text, "TFrmGoToDlg");
        EXPECT_EQ(Edit->GetCaretPos().Y, c.Line);
    }
}

// A form object set for a code is shown instead of the named form; a modeless one is only shown.
class TTestForm : public IModalForm {
public:
    // FormName is the text recorded for the call in place of a registered form name.
    std::string FormName() const override { return "TMyFind"; }
    int Run() override { return mrCancel; }
    bool IsModeless() const override { return Modeless; }
    // Counts each time the form is shown without modal answering.
    void Show() override { ++Shown; }
    bool Modeless = false;
    int Shown = 0;
};

TEST_F(EditorSearch, RegisteredFormObjects)
{
    Load({"ab"});
    TTestForm form;
    // The slot for code 26 belongs to the class, so it is cleared again at the end to keep it from
    // later tests.
    TCustomEasyEdit::DialogInstance(26) = &form;
    Dialogs->AnswerShowModal(mrOk).WhileAsked([this, &form] {
        // While answering, the live form is the registered object.
        EXPECT_EQ(Dialogs->LiveForm(), &form);
        Settings().SetTextToFind("b");
    });
    Edit->ShowEditDialog(26);
    EXPECT_EQ(Dialogs->LastCall().Text, "TMyFind");
    EXPECT_EQ(Edit->MatchRect(), (TRect{1, 0, 2, 0}));
    // A modeless form is only shown: no modal answer is queued, and Shown goes to 1.
    form.Modeless = true;
    Edit->ShowEditDialog(26);
    EXPECT_EQ(form.Shown, 1);
    TCustomEasyEdit::DialogInstance(26) = nullptr;
    // A handler may supply the form and decide.
    int after = 0;
    // The handler hands over the modeless form and marks the request handled, so code 27 shows it
    // (Shown goes to 2), and the after-handler still receives the code 27.
    Edit->OnBeforeCreateDialog = [&form](TObject*, uint8_t, IModalForm*& F, bool&, bool& Handled) {
        F = &form;
        Handled = true;
    };
    Edit->OnAfterCreateDialog = [&after](TObject*, uint8_t Code, IModalForm*) { after = Code; };
    Edit->ShowEditDialog(27);
    EXPECT_EQ(form.Shown, 2);
    EXPECT_EQ(after, 27);
}

// An anchor that is no whole word ends the search instead of being found again and again.
TEST_F(EditorSearch, WholeWordAnchorsEnd)
{
    for (Dir d : {Dir::srForward, Dir::srBackward}) {
        Load({"on", "btwo"});
        // Searching from the cursor at the end of "btwo", in each direction, for a line-end anchor
        // that whole-words-only rejects must finish with the not-found message.
        Edit->SetCaretPos({4, 1});
        Dialogs->AnswerShowModal(mrOk).WhileAsked([d] {
            Settings().SetTextToFind("$");
            Settings().SetRegularExpr(true);
            Settings().SetWholeWordsOnly(true);
            Settings().SetDirection(d);
            Settings().SetOrigin(TEasySearchOrigin::sgFromCursor);
        });
        Dialogs->AnswerMessageDlg(mrOk);
        Edit->ShowEditDialog(26);
        EXPECT_EQ(Messages().back(), "Search string '$' not found");
        Settings().SetDefaults();
    }
}

// ---- Replace All ends on empty matches ----------------------------------------------------------
struct EmptyCase {
    std::string Original;
    std::string With;
    Dir Direction;
};

TEST_F(EditorSearch, EmptyMatchesEndReplaceAll)
{
    // Three originals, two replacements and two directions give twelve cases. "a*" matches empty
    // at every position as well as runs of "a".
    std::vector<EmptyCase> cases;
    for (const char* original : {"bbb", "bab", ""})
        for (const char* with : {"", "x"})
            for (Dir d : {Dir::srForward, Dir::srBackward})
                cases.push_back({original, with, d});
    for (const EmptyCase& c : cases) {
        SCOPED_TRACE("'" + c.Original + "' by '" + c.With + (c.Direction == Dir::srForward ? "' forward" : "' backward"));
        Load({c.Original});
        if (c.Direction == Dir::srBackward)
            Edit->SetCaretPos({static_cast<int>(c.Original.size()), 0});
        // The settings are written directly and DoReplace is called with no dialog, so InReplace
        // and FirstSearch are set here by hand.
        Settings().SetTextToFind("a*");
        Settings().SetRegularExpr(true);
        Settings().SetReplaceWith(c.With);
        Settings().SetPromptOnReplace(false);
        Settings().SetReplaceAll(true);
        Settings().SetDirection(c.Direction);
        Settings().SetInReplace(true);
        Settings().SetFirstSearch(true);
        int count = 0;
        Edit->DoReplace(count);
        const std::string result = Text().front();
        // At most one replacement per position of the original (its length + 1 positions).
        EXPECT_LE(count, static_cast<int>(c.Original.size()) + 1);
        // Dropping every "x" and then every "a" from the result must leave the original without
        // its "a"s, so each "b" survives once and in order.
        std::string kept;
        for (char ch : result)
            if (ch != 'x')
                kept += ch;
        std::string withoutA;
        for (char ch : c.Original)
            if (ch != 'a')
                withoutA += ch;
        std::string keptWithoutA;
        for (char ch : kept)
            if (ch != 'a')
                keptWithoutA += ch;
        EXPECT_EQ(keptWithoutA, withoutA) << result;
        if (c.With == "x")
            EXPECT_EQ(static_cast<int>(result.size() - kept.size()), count) << result;
        Edit->Undo();
        // The whole run undoes in one step.
        EXPECT_EQ(Text(), (Lines{c.Original}));
        Settings().SetDefaults();
    }
}

// An empty match past the last character of a line ending in a tab lies inside the tab's
// shown columns; the replacement goes where the tab starts and the next round steps past it.
TEST_F(EditorSearch, EmptyMatchAfterATabEndsReplaceAll)
{
    // Backward searches find no empty match at a line's end (as before).
    const Lines forward{"!o!n!\t", "!\t!b!\t", "!x"}, backward{"!o!n\t", "!\t!b\t", "!x"};
    for (Dir d : {Dir::srForward, Dir::srBackward}) {
        SCOPED_TRACE(d == Dir::srForward ? "forward" : "backward");
        TEasySourceOptions so = Edit->SourceOptions();
        // Keeps the trailing tabs, which edited lines would otherwise lose.
        so.Include(TEasySourceOption::srLeaveTrailSpaces);
        Edit->SetSourceOptions(so);
        // Set before Load; the option persists across both iterations of the loop.
        Load({"on\t", "\tb\t", "x"});
        if (d == Dir::srBackward)
            Edit->SetCaretPos({1, 2});
        Settings().SetTextToFind("a*");
        Settings().SetRegularExpr(true);
        Settings().SetReplaceWith("!");
        Settings().SetPromptOnReplace(false);
        Settings().SetReplaceAll(true);
        Settings().SetDirection(d);
        Settings().SetInReplace(true);
        Settings().SetFirstSearch(true);
        int count = 0;
        Edit->DoReplace(count);
        // One "!" before each character and at most one at a line's end; the tabs stay whole.
        EXPECT_EQ(Text(), d == Dir::srForward ? forward : backward);
        // Forward: "on\t" gets 3, "\tb\t" gets 3 and "x" gets 1, for 7. Backward has no line-end
        // match: 2 + 2 + 1 = 5.
        EXPECT_EQ(count, d == Dir::srForward ? 7 : 5);
        Edit->Undo();
        EXPECT_EQ(Text(), (Lines{"on\t", "\tb\t", "x"}));
        Settings().SetDefaults();
    }
}

// A replacement holding a tab is longer in columns than in characters: the next search starts
// after it, not inside it.
TEST_F(EditorSearch, ReplacementHoldingATabIsSearchedPast)
{
    // The same places are replaced as with a replacement without a tab.
    auto replaceAll = [this](const std::string& With, int& Count) {
        // Load empties the undo list, so the final Undo checks only the run with the tab.
        Load({"bab", "b", "xa\tb"});
        Settings().SetDefaults();
        Settings().SetTextToFind("a*");
        Settings().SetRegularExpr(true);
        Settings().SetReplaceWith(With);
        Settings().SetPromptOnReplace(false);
        Settings().SetReplaceAll(true);
        Settings().SetInReplace(true);
        Settings().SetFirstSearch(true);
        Count = 0;
        Edit->DoReplace(Count);
        return Text();
    };
    int plainCount = 0, tabCount = 0;
    // Every "#" of the plain run is turned into "1\t2", stepping 3 past each insertion. This must
    // equal the tabbed run exactly, with the same count.
    Lines plain = replaceAll("#", plainCount);
    const Lines tabbed = replaceAll("1\t2", tabCount);
    for (std::string& line : plain)
        for (size_t at = 0; (at = line.find('#', at)) != std::string::npos; at += 3)
            line.replace(at, 1, "1\t2");
    EXPECT_EQ(tabbed, plain);
    EXPECT_EQ(tabCount, plainCount);
    Edit->Undo();
    EXPECT_EQ(Text(), (Lines{"bab", "b", "xa\tb"}));
}

// ---- GNU sed as the oracle ------------------------------------------------------------------------
class SedOracle : public SearchFixture {
protected:
    void SetUp() override
    {
        SearchFixture::SetUp();
        // Skips when sed cannot be found; TearDown still runs with FDir empty.
        if (std::system("command -v sed >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "GNU sed is not installed";
        char pattern[] = "/tmp/pendrel-search-XXXXXX";
        // mkdtemp replaces the X's with a unique name and creates the directory. FDir is set only
        // on success, so TearDown removes only a directory made here.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FDir = pattern;
    }
    void TearDown() override
    {
        if (!FDir.empty())
            std::system(("rm -rf '" + FDir + "'").c_str());
        SearchFixture::TearDown();
    }
    // Writes each line with a newline and runs sed in the C locale so matching and case folding
    // work on bytes. The output is then split at newlines, and any text after the last newline is
    // dropped.
    Lines Sed(const Lines& Input, const std::string& Args)
    {
        const std::string file = FDir + "/in.txt";
        FILE* f = std::fopen(file.c_str(), "wb");
        for (const std::string& l : Input)
            std::fprintf(f, "%s\n", l.c_str());
        std::fclose(f);
        // Args goes into the command unquoted, so each case quotes its own script; the file name
        // is quoted here.
        FILE* p = ::popen(("LC_ALL=C sed " + Args + " '" + file + "'").c_str(), "r");
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
        Lines lines;
        size_t start = 0;
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] == '\n') {
                lines.push_back(out.substr(start, i - start));
                start = i + 1;
            }
        return lines;
    }
    std::string FDir;
};

// 60 lines in six repeating shapes: "alpha" at a line start or end, doubled and mixed-case forms,
// empty lines, near misses with "alpha9", and a plain "x". The i * 37 numbers give digit runs of
// varying length.
Lines OracleText()
{
    Lines text;
    for (int i = 0; i < 60; ++i) {
        switch (i % 6) {
        case 0: text.push_back("alpha starts line " + std::to_string(i)); break;
        case 1: text.push_back("line " + std::to_string(i * 37) + " ends with alpha"); break;
        case 2: text.push_back("doubled alphaalpha and Alpha, ALPHA"); break;
        case 3: text.push_back(""); break;
        case 4: text.push_back("  indented 12 alp ha alph alpha9"); break;
        default: text.push_back("x"); break;
        }
    }
    return text;
}

TEST_F(SedOracle, ReplaceAllEqualsSed)
{
    struct Case {
        const char* Find;
        const char* With;
        bool CaseSensitive;
        bool Regex;
        Dir Direction;
        const char* Sed;
    };
    // Forward and backward runs of one edit must give the same sed output. "I" is sed's
    // case-insensitive flag, and -E allows "+". The anchors use no g, since each line has one
    // start and one end. Replacing "alpha" by "alphaalpha" checks that inserted text is not
    // searched again.
    const Case cases[] = {
        {"alpha", "beta", true, false, Dir::srForward, "'s/alpha/beta/g'"},
        {"alpha", "beta", true, false, Dir::srBackward, "'s/alpha/beta/g'"},
        {"alpha", "beta", false, false, Dir::srForward, "'s/alpha/beta/gI'"},
        {"alpha", "beta", false, false, Dir::srBackward, "'s/alpha/beta/gI'"},
        {"alpha", "alphaalpha", true, false, Dir::srForward, "'s/alpha/alphaalpha/g'"},
        {"alpha", "alphaalpha", true, false, Dir::srBackward, "'s/alpha/alphaalpha/g'"},
        {"[0-9]+", "#", true, true, Dir::srForward, "-E 's/[0-9]+/#/g'"},
        {"^", "// ", true, true, Dir::srForward, "'s|^|// |'"},
        {"$", ";", true, true, Dir::srForward, "'s/$/;/'"},
    };
    const Lines original = OracleText();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Sed) + (c.Direction == Dir::srForward ? " forward" : " backward"));
        Load(original);
        // Edited lines would lose trailing blanks ("// " on an empty line) otherwise.
        TEasySourceOptions o = Edit->SourceOptions();
        o.Include(TEasySourceOption::srLeaveTrailSpaces);
        Edit->SetSourceOptions(o);
        // Backward runs start at column 0 of the last line, a plain "x", so every earlier line is
        // searched.
        if (c.Direction == Dir::srBackward)
            Edit->SetCaretPos({0, static_cast<int>(original.size()) - 1});
        Dialog(27, mrAll, [&c](TEasySearchSettings& S) {
            S.SetTextToFind(c.Find);
            S.SetReplaceWith(c.With);
            S.SetCaseSensitive(c.CaseSensitive);
            S.SetRegularExpr(c.Regex);
            S.SetDirection(c.Direction);
            S.SetPromptOnReplace(false);
            S.SetReplaceAll(true);
        });
        // Sed reads the unchanged original from its file.
        EXPECT_EQ(Text(), Sed(original, c.Sed));
        Edit->Undo();
        // One Undo restores all 60 lines.
        EXPECT_EQ(Text(), original);
        Settings().SetDefaults();
    }
}

} // namespace
