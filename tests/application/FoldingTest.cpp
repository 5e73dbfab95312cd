// Code folding and quick type: the word search, the block scan, the fold timer, scheme templates and quick-type keys.
#include <gtest/gtest.h>

#include <QComboBox>

#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "application/UFolding.h"
#include "editor/base/EasyTimer.h"
#include "editor/syntax/EasyParser.h"
#include "platform/Timers.h"

using namespace pendrel;
using namespace pendrel::apptest;

namespace {

const char* const BeginEndScheme =
    "// Language: Test\n"
    "State=snormal\n"
    "Token=tnone\n"
    "Token=tident\n"
    "Token=tresword\n"
    "Token=tcomment\n"
    "CollapseStartAtPriorLine=begin\n"
    "CollapseStartAtCurrentLine=repeat\n"
    "CollapseEnd=end,until\n"
    "snormal [a-zA-Z]+ snormal tident\n"
    "snormal 'begin' snormal tresword\n"
    "snormal 'end' snormal tresword\n"
    "snormal 'repeat' snormal tresword\n"
    "snormal 'until' snormal tresword\n"
    "snormal //.* snormal tcomment\n";

// A headless editor with its own rule parser and hidden lines allowed.
struct TScanEditor {
    TEasyEditorParser Parser;
    TEasyEdit Edit;
    explicit TScanEditor(const std::string& Rules = BeginEndScheme)
    {
        Parser.SetRulesText(Rules);
        Edit.EditSource().SetParser(&Parser);
        Edit.SetSourceOptions(Edit.SourceOptions() + TEasySourceOptions{TEasySourceOption::srAllowHiddenLines});
    }
    ~TScanEditor() { Edit.EditSource().SetParser(nullptr); }
    // The text with the caret on line 0, which no block hides.
    void SetText(const std::string& Text)
    {
        Edit.Lines().SetText(Text);
        Edit.EditSource().SetCaret(0, 0);
    }
    TEasyStrings& L() { return Edit.Lines(); }
    std::string Marks()
    {
        // Per line: C collapsed start, E expanded start, B body, . none; then the level.
        std::string s;
        for (int i = 0; i < L().Count(); ++i) {
            s += L().IsLineCollapsed(i) ? 'C' : L().IsLineExpanded(i) ? 'E' : (L().GetFlags(i) & lfInBlock) ? 'B' : '.';
            s += std::to_string(L().GetLevel(i));
            s += L().IsLineVisible(i) ? ' ' : 'h';
        }
        return s;
    }
};

} // namespace

TEST(FoldingWords, FindOutsideComments)
{
    struct Case {
        const char* S;
        const char* Sub;
        bool CaseSensitive;
        int Want;
    } cases[] = {
        {"begin,end", "END", false, 7},
        {"friend", "end", false, 0},
        {"endif", "end", false, 0},
        {"end1", "end", false, 1},
        {"if,for", "fo", false, 0},
        {"SELECT * FROM DROPS", "DROP", true, 0},
        {"a,b", "a", false, 1},
        {"ab", "a", false, 0},
        {"x", "", false, 0},
        {"{", "{", false, 1},
        {"a{b", "{", false, 2},
        {"End", "end", true, 0},
        {"ends,end", "end", false, 6},
        {"en", "end", false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindOutsideComments(c.S, c.Sub, c.CaseSensitive), c.Want) << c.S << " / " << c.Sub;
}

TEST(FoldingScan, Blocks)
{
    struct Case {
        const char* Text;
        bool Collapse;
        const char* Want;
    } cases[] = {
        // a keyword alone on its line opens the block on the line before
        {"procedure P;\nbegin\nx;\nend;", false, "E0 B1 B1 B1 "},
        {"procedure P;\nbegin\nx;\nend;", true, "C0 B1hB1hB1h"},
        // a keyword with more on its line opens it there
        {"begin x\ny\nend", false, "E0 B1 B1 "},
        {"repeat\ny\nuntil", false, "E0 B1 B1 "},
        // nested bodies keep level 2 when the outer block closes
        {"begin a\nbegin b\nc\nend\nd\nend", false, "E0 E1 B2 B2 B1 B1 "},
        // end without a block changes nothing; a start without end stays a start
        {"end\nx", false, ".0 .0 "},
        {"x\nbegin y\nz", false, ".0 E0 .0 "},
        // keywords in comments are not tokens of the block kinds
        {"x // begin\ny\nend", false, ".0 .0 .0 "},
        // a stray end before a block does not lower the levels of later blocks
        {"end\nbegin a\nb\nend", true, ".0 C0 B1hB1h"},
    };
    for (const Case& c : cases) {
        TScanEditor e;
        e.SetText(c.Text);
        ASSERT_TRUE(UpdateEditorCollapsing(e.Edit, false, c.Collapse, true));
        EXPECT_EQ(e.Marks(), c.Want) << c.Text;
    }
}

TEST(FoldingScan, DeepNestingSaturatesLevels)
{
    TScanEditor e;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "begin x\n";
    for (int i = 0; i < 300; ++i)
        text += "end\n";
    e.SetText(text);
    UpdateEditorCollapsing(e.Edit, false, true, true);
    for (int i = 1; i < e.L().Count(); ++i) {
        ASSERT_GE(e.L().GetLevel(i), 1) << i;
        EXPECT_FALSE(e.L().IsLineVisible(i)) << i;
    }
    EXPECT_EQ(e.L().GetLevel(1), 1);
    EXPECT_EQ(e.L().GetLevel(299), 255);
}

TEST(FoldingScan, StatesKeptAndResetAndOptionOff)
{
    TScanEditor e;
    e.SetText("begin a\nb\nend\nbegin c\nd\nend");
    UpdateEditorCollapsing(e.Edit, false, true, true);
    e.L().SetLineExpanded(0, true);
    // A re-scan without Reset keeps the user's choice and expands new starts.
    e.SetText("begin a\nb\nend\nbegin c\nd\nend\nbegin e\nend");
    e.L().SetLineExpanded(0, true);
    e.L().SetLineCollapsed(3, true);
    UpdateEditorCollapsing(e.Edit, false, false, false);
    EXPECT_EQ(e.Marks(), "E0 B1 B1 C0 B1hB1hE0 B1 ");
    // Reset forgets every state.
    UpdateEditorCollapsing(e.Edit, false, true, true);
    EXPECT_EQ(e.Marks(), "C0 B1hB1hC0 B1hB1hC0 B1h");

    // Without hidden lines allowed nothing happens.
    TScanEditor off;
    off.Edit.SetSourceOptions(off.Edit.SourceOptions() - TEasySourceOptions{TEasySourceOption::srAllowHiddenLines});
    off.SetText("begin a\nb\nend");
    EXPECT_FALSE(UpdateEditorCollapsing(off.Edit, false, true, true));
    EXPECT_EQ(off.Marks(), ".0 .0 .0 ");
}

TEST(FoldingScan, HiddenCaretLineOpensItsBlock)
{
    TScanEditor e;
    e.SetText("begin a\nb\nend");
    e.Edit.EditSource().SetCaret(0, 1);
    UpdateEditorCollapsing(e.Edit, false, true, true);
    EXPECT_TRUE(e.L().IsLineVisible(1));
    EXPECT_TRUE(e.L().IsLineExpanded(0));
}

TEST(FoldingScan, ModifiedRejudgesTheCaretLines)
{
    TScanEditor e;
    e.SetText("begin a\nb\nend\nx\ny");
    UpdateEditorCollapsing(e.Edit, false, false, true);
    // The block start was typed away on the caret line: its old mark goes.
    e.SetText("a\nb\nend\nx\ny");
    e.L().SetLineExpanded(0, true);
    e.Edit.EditSource().SetCaret(0, 1);
    UpdateEditorCollapsing(e.Edit, true, false, false);
    EXPECT_EQ(e.Marks(), ".0 .0 .0 .0 .0 ");
}

TEST(FoldingScan, FoldsKeepCaretAndUndo)
{
    // A fold is no edit: the caret stays and the undo history survives.
    TScanEditor e;
    e.SetText("begin a\nb\nend\nx");
    e.Edit.EditSource().SetCaret(1, 3);
    e.Edit.SetSelText("y");
    UpdateEditorCollapsing(e.Edit, false, false, true);
    const TPoint caret = e.Edit.GetCaretPos();
    e.L().SetLineCollapsed(0, true);
    e.L().SetLineExpanded(0, true);
    EXPECT_EQ(e.Edit.GetCaretPos().X, caret.X);
    EXPECT_EQ(e.Edit.GetCaretPos().Y, caret.Y);
    e.Edit.Undo();
    EXPECT_EQ(e.L().Get(3), "x");
}

// ---- the program ---------------------------------------------------------------------------

namespace {

class Folding : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        std::filesystem::create_directories(AppDir + "Templates");
        std::filesystem::create_directories(AppDir + "Quick Type");
        WriteAll(AppDir + "Templates/C.tpl",
                 "object TEasyHolder\n  P = <\n    item\n      Name = 'for'\n      Code.Strings = (\n"
                 "        'for (|;;)')\n    end>\nend\n");
        WriteAll(AppDir + "Quick Type/C.qt", "1='x := 0;'\r\nA='alpha'\nq=z\n2=''\n");
    }
    // Hidden lines allowed for the active document, then its scheme loaded again.
    TEditorForm* FoldingDoc(const std::string& Name, const std::string& Text)
    {
        Main->OpenFile(File(Name, Text));
        TEditorForm* f = Active();
        f->EasyEditSource->SetOptions(f->EasyEditSource->Options() +
                                      TEasySourceOptions{TEasySourceOption::srAllowHiddenLines});
        Main->uiBarComboSyntaxParsersChange();
        return f;
    }
    void SetStored(const std::string& Name, const std::string& Value)
    {
        Main->PDStringHolder->StringsByName("StoredValues")->SetValue(Name, Value);
    }
    static std::string Flags(TEditorForm* F, int Line)
    {
        TEasyStrings& l = F->EasyEdit->Lines();
        return std::string(l.IsLineCollapsed(Line) ? "C" : l.IsLineExpanded(Line) ? "E" : "-") +
               (l.IsLineVisible(Line) ? "v" : "h");
    }
    TManualTimerService Clock;
};

} // namespace

TEST_F(Folding, SchemeLoadsTemplatesQuickTypeAndFolds)
{
    TTimerServiceScope clock(Clock);
    Start();
    TEditorForm* f = FoldingDoc("a.c", "int f()\n{\n  return 0;\n}\n");
    EXPECT_EQ(f->EasyEdit->CodeTemplates().Count(), 1);
    EXPECT_EQ(f->StringHolderEditorForm->StringsByName("QuickType")->Count(), 4);
    // "DefaultUncollapsed" is False: blocks start collapsed.
    EXPECT_EQ(Flags(f, 0), "Cv");
    EXPECT_EQ(Flags(f, 2), "-h");
    EXPECT_FALSE(f->Modified());

    // "True": new starts expanded, those already marked keep their state.
    SetStored("DefaultUncollapsed", "True");
    f->EasyEdit->Lines().SetText("x\n{\ny\n}\nz\n{\n}\n");
    f->EasyEdit->EditSource().SetCaret(0, 4);
    f->EasyEdit->Lines().SetLineCollapsed(0, true);
    Main->uiBarComboSyntaxParsersChange();
    EXPECT_EQ(Flags(f, 0), "Cv");
    EXPECT_EQ(Flags(f, 4), "Ev");
    // A non-Boolean value keeps the default False: all collapsed again, no error box.
    SetStored("DefaultUncollapsed", "maybe");
    Main->uiBarComboSyntaxParsersChange();
    EXPECT_EQ(Flags(f, 4), "Cv");
    EXPECT_EQ(Flags(f, 5), "-h");
    EXPECT_TRUE(Errors().empty());

    // Missing files clear the lists.
    std::filesystem::remove(AppDir + "Templates/C.tpl");
    std::filesystem::remove(AppDir + "Quick Type/C.qt");
    Main->uiBarComboSyntaxParsersChange();
    EXPECT_EQ(f->EasyEdit->CodeTemplates().Count(), 0);
    EXPECT_EQ(f->StringHolderEditorForm->StringsByName("QuickType")->Count(), 0);
}

TEST_F(Folding, BrokenTemplateFileReportsAfterTheRestLoaded)
{
    TTimerServiceScope clock(Clock);
    WriteAll(AppDir + "Templates/C.tpl", "object TEasyHolder\n  P = <\n    item\n");
    Start();
    // Once when the document opens, once when its scheme is chosen again.
    Dialogs().AnswerShowException().AnswerShowException();
    TEditorForm* f = FoldingDoc("a.c", "x\n{\ny\n}\n");
    EXPECT_EQ(f->EasyEdit->CodeTemplates().Count(), 0);
    EXPECT_EQ(f->StringHolderEditorForm->StringsByName("QuickType")->Count(), 4);
    EXPECT_EQ(Flags(f, 0), "Cv");
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors().back().find("on line"), std::string::npos) << Errors().back();
}

TEST_F(Folding, TimerRescansOnceASecondAfterTheFirstEdit)
{
    TTimerServiceScope clock(Clock);
    Start();
    TEditorForm* f = FoldingDoc("a.c", "a\nb\nc\nd\n");
    SetStored("DefaultUncollapsed", "True");
    EXPECT_FALSE(f->Timer->Enabled());
    TCustomEasyEdit& e = *f->EasyEdit;
    e.EditSource().SetCaret(0, 1);
    e.SetSelText("{");
    EXPECT_TRUE(f->Timer->Enabled());
    Clock.Advance(500);
    e.EditSource().SetCaret(0, 3);
    e.SetSelText("}");
    Clock.Advance(499);
    EXPECT_EQ(Flags(f, 1), "-v");
    Clock.Advance(1);
    EXPECT_EQ(Flags(f, 1), "Ev");
    EXPECT_FALSE(f->Timer->Enabled());
    EXPECT_TRUE(f->Modified());
    // A fold or unfold starts no timer.
    e.Lines().SetLineCollapsed(1, true);
    EXPECT_EQ(Flags(f, 2), "-h");
    e.Lines().SetLineExpanded(1, true);
    EXPECT_FALSE(f->Timer->Enabled());
}

TEST_F(Folding, TimerRescansItsOwnDocument)
{
    TTimerServiceScope clock(Clock);
    Start();
    TEditorForm* a = FoldingDoc("a.c", "a\nb\nc\nd\n");
    TEditorForm* b = FoldingDoc("b.c", "x\n{\ny\n}\n");
    SetStored("DefaultUncollapsed", "True");
    Host().SetActiveDocument(a);
    QCoreApplication::processEvents();
    a->EasyEdit->EditSource().SetCaret(0, 3);
    a->EasyEdit->SetSelText("}");
    a->EasyEdit->EditSource().SetCaret(0, 1);
    a->EasyEdit->SetSelText("{");
    Host().SetActiveDocument(b);
    QCoreApplication::processEvents();
    Clock.Advance(1000);
    EXPECT_EQ(Flags(a, 1), "Ev");
    a->EasyEdit->Lines().SetLineCollapsed(1, true);
    EXPECT_EQ(Flags(a, 2), "-h");
    EXPECT_EQ(Flags(b, 0), "Cv");
    EXPECT_EQ(Flags(b, 2), "-h");
    EXPECT_TRUE(a->Modified());
    EXPECT_FALSE(b->Modified());
}

TEST_F(Folding, QuickTypeKeys)
{
    TTimerServiceScope clock(Clock);
    Start();
    TEditorForm* f = FoldingDoc("a.c", "ab\n");
    TCustomEasyEdit& e = *f->EasyEdit;
    e.EditSource().SetCaret(1, 0);
    QWidget* w = f->EasyEditHost;
    // Shift+Alt+1 arrives as "!".
    Type(w, Qt::Key_Exclam, "!", Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(e.Lines().Get(0), "ax := 0;b");
    EXPECT_EQ(e.GetCaretPos().X, 8);
    EXPECT_EQ(e.SelLength(), 0);
    // Alt+1 is nothing special.
    Type(w, Qt::Key_1, "1", Qt::AltModifier);
    EXPECT_EQ(e.Lines().Get(0), "ax := 0;b");

    struct Case {
        int Key;
        TShiftState Shift;
        bool Want;
        const char* Text;
    } cases[] = {
        {97, {ssShift, ssAlt}, true, "alpha"},  // code 97 finds the entry "A"
        {'Q', {ssShift, ssAlt}, true, ""},       // one-character value: nothing inserted, key taken
        {'2', {ssShift, ssAlt}, true, ""},       // two quotes: empty text
        {'3', {ssShift, ssAlt}, false, ""},      // no entry
        {'A', {ssAlt}, false, ""},              // other shift state
        {'.', {ssShift, ssAlt}, false, ""},     // not a letter or digit
    };
    for (const Case& c : cases) {
        e.Lines().SetText("ab");
        e.EditSource().SetCaret(1, 0);
        EXPECT_EQ(Main->QuickTypeInsert(c.Shift, c.Key), c.Want) << c.Key;
        EXPECT_EQ(e.Lines().Get(0), std::string("a") + c.Text + "b") << c.Key;
    }
}

TEST(ShippedCompanions, EveryTemplateAndQuickTypeFileLoads)
{
    const std::string root = std::string(PENDREL_SOURCE_DIR) + "/resources/";
    int schemes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root + "Syntax Schemes")) {
        const std::string file = entry.path().filename().string();
        if (file == "None.xs")
            continue;
        ++schemes;
        const std::string base = file.substr(0, file.find('.') + 1);
        TEasyCodeTemplates templates;
        ASSERT_NO_THROW(templates.LoadFromFile(root + "Templates/" + base + "tpl")) << file;
        bool multiLine = false, caret = false;
        for (int i = 0; i < templates.Count(); ++i) {
            multiLine |= templates.Items(i)->Code().Count() > 1;
            caret |= templates.Items(i)->Code().GetText().find('|') != std::string::npos;
        }
        EXPECT_TRUE(multiLine && caret) << file;
        TStringList quick;
        quick.LoadFromFile(root + "Quick Type/" + base + "qt");
        EXPECT_GT(quick.Count(), 0) << file;
        for (int i = 0; i < quick.Count(); ++i) {
            const std::string line = quick.Get(i);
            EXPECT_TRUE(line.size() >= 4 && line[1] == '=') << file << ": " << line;
        }
    }
    EXPECT_GT(schemes, 0);
}
