// Tests of the edit source: editing operations, caret, options, marks, notifications and saving.
#include "editor/buffer/EasyEditSource.h"
#include "editor/syntax/EasyParser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace pendrel;
using SO = TEasySourceOption;
using CS = TEasyEditSourceState;

namespace {

// Joins every line's raw text with a newline after each, so a loaded "ab\n" reads back as "ab\n",
// and a source with no lines gives "".
std::string TextOf(const TCustomEasyEditSource& Src)
{
    std::string r;
    for (int i = 0; i < Src.LineCount(); ++i)
        r += Src.GetRawText(i) + "\n";
    return r;
}

// Writes the bytes to a memory stream and rewinds it to 0 before loading, so LoadFromStream starts
// at the first byte, the same path a file load takes.
void Load(TCustomEasyEditSource& Src, const std::string& Bytes)
{
    TMemoryStream m;
    m.WriteString(Bytes);
    m.SetPosition(0);
    Src.LoadFromStream(m);
}

// Reads the whole file in binary mode so bytes compare exactly; a file that cannot be opened gives
// an empty string.
std::string ReadFile(const std::string& Path)
{
    std::ifstream f(Path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// True when the shell finds the tool on the path; tests skip a comparison against an outside tool
// that is not there.
bool HaveTool(const char* Name) { return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0; }

// Makes an empty directory under the system temp path, named after the test and the process id so
// concurrent runs do not share it; anything already there under that name is removed first.
std::string TempDir(const std::string& Name)
{
    auto p = std::filesystem::temp_directory_path() / ("pendrel_es_" + Name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

// Records every listener call of a source.
class TRecorder : public TObject {
public:
    // One listener call: Bracket is true when the call carried Param 0, and State and ChangeRect
    // are read from the source at the moment of the call, not after the update ends.
    struct TCall {
        bool Bracket;
        TEasyEditSourceStates State;
        TEasyChangeNotification Note;
        TRect Rect;
        TRect ChangeRect;
    };
    std::vector<TCall> Calls;
    std::function<void(TEasyChangeNotification&)> OnNote;
    bool ThrowOnBracket = false;
    TCustomEasyEditSource* Src = nullptr;

    // Param 0 is a bracket call; any other value is the address of a change notification, copied
    // together with the rect it points to. OnNote gets the live notification, so it can change
    // fields the source reads back afterwards. The throw comes after the call is recorded, so a
    // failing bracket still shows in Calls.
    void Listen(TObject*, intptr_t Param)
    {
        TCall c{};
        c.Bracket = Param == 0;
        c.State = Src->State;
        c.ChangeRect = Src->ChangeRect;
        if (Param) {
            auto* n = reinterpret_cast<TEasyChangeNotification*>(Param);
            c.Note = *n;
            if (n->Rect)
                c.Rect = *n->Rect;
            if (OnNote)
                OnNote(*n);
        }
        Calls.push_back(c);
        if (c.Bracket && ThrowOnBracket)
            throw EEasyEditError("listener failed");
    }
    std::vector<TCall> Brackets() const
    {
        std::vector<TCall> r;
        for (const auto& c : Calls)
            if (c.Bracket)
                r.push_back(c);
        return r;
    }
};

// Src is set before the listener is added because Listen reads State and ChangeRect from it on
// every call.
void Attach(TCustomEasyEditSource& Src, TRecorder& R)
{
    R.Src = &Src;
    Src.AddListener(&TRecorder::Listen, &R);
}

// Inserts S and moves the caret past it inside one opInsert bracket, as a key press does, so
// listeners see one bracket and one Undo takes back both steps.
void Type(TCustomEasyEditSource& Src, const std::string& S)
{
    Src.BeginUpdate(opInsert);
    Src.InsertText(S);
    Src.MoveCaretBy(static_cast<int>(S.size()), 0);
    Src.EndUpdate();
}

} // namespace

// ---- edit source table -----------------------------------------------------------------
TEST(EditSourceEditing, TableOfEdits)
{
    struct Case {
        const char* Name;
        std::string Text;
        TEasySourceOptions Options;
        std::function<void(TEasyEditSource&)> Action;
        std::string Expected;
        int Undos;  // Undo calls that must restore Text (-1: not checked)
    };
    const TEasySourceOptions def = DefaultSourceOptions;
    const TEasySourceOptions noTab = DefaultSourceOptions - TEasySourceOptions{SO::srUseTab};
    // Tabs here are 8 columns wide. In "a\tb" the tab covers columns 1 to 7, so typing at column 4
    // leaves blanks at columns 1 to 3 before "y" and keeps a tab after it. Padding beyond the end
    // fills "ab" with three blanks to reach column 5. Auto indent to 10 with srOptimalFill gives
    // one tab for 8 columns, then two blanks.
    std::vector<Case> cases = {
        {"pad beyond end", "ab\n", def, [](TEasyEditSource& s) { s.SetCaret(5, 0); s.InsertText("x"); }, "ab   x\n", 1},
        {"typing inside a tab pads the front", "a\tb\n", def,
         [](TEasyEditSource& s) { s.SetCaret(4, 0); Type(s, "y"); }, "a   y\tb\n", 1},
        {"delete inside a tab blanks its front", "a\tb\n", def,
         [](TEasyEditSource& s) { s.SetCaret(3, 0); s.BeginUpdate(opDelete); s.DeleteText(1); s.EndUpdate(); },
         "a  b\n", 1},
        {"delete to end with 2147483647", "abcdef\n", def, [](TEasyEditSource& s) { s.SetCaret(2, 0); s.DeleteText(INT_MAX); },
         "ab\n", 1},
        {"delete beyond end does nothing", "ab\n", def, [](TEasyEditSource& s) { s.SetCaret(4, 0); s.DeleteText(3); }, "ab\n", -1},
        {"break splits", "abcd\n", def, [](TEasyEditSource& s) { s.SetCaret(2, 0); s.BreakLine(); }, "ab\ncd\n", 1},
        {"break in an empty text", "", def, [](TEasyEditSource& s) { s.BreakLine(); }, "\n\n", -1},
        {"join pads to the caret", "ab\ncd\n", noTab, [](TEasyEditSource& s) { s.SetCaret(4, 0); s.JoinLines(); }, "ab  cd\n", 1},
        {"join refused inside the line", "abc\ncd\n", noTab, [](TEasyEditSource& s) { s.SetCaret(1, 0); s.JoinLines(); },
         "abc\ncd\n", -1},
        {"join refused on the last line", "ab\n", noTab, [](TEasyEditSource& s) { s.SetCaret(4, 0); s.JoinLines(); }, "ab\n", -1},
        {"insert line 0", "a\nb\n", def, [](TEasyEditSource& s) { s.InsertLine(0, "z"); }, "z\na\nb\n", -1},
        {"insert line 1", "a\nb\n", def, [](TEasyEditSource& s) { s.InsertLine(1, "z"); }, "a\nz\nb\n", -1},
        {"auto indent optimal fill", "\n", def + TEasySourceOptions{SO::srOptimalFill},
         [](TEasyEditSource& s) { s.AutoIndentTo(true, 10); }, "\t  \n", -1},
        {"auto indent blanks", "\n", noTab, [](TEasyEditSource& s) { s.AutoIndentTo(true, 3); }, "   \n", -1},
        {"auto indent needs the option", "\n", noTab - TEasySourceOptions{SO::srAutoIndent},
         [](TEasyEditSource& s) { s.AutoIndentTo(true, 3); }, "\n", -1},
        {"backspace unindents", "    if\n        x\n", noTab,
         [](TEasyEditSource& s) { s.SetCaret(8, 1); s.BackSpace(); }, "    if\n    x\n", -1},
        {"backspace deletes one", "abc\n", noTab, [](TEasyEditSource& s) { s.SetCaret(2, 0); s.BackSpace(); }, "ac\n", -1},
        {"trailing blanks trimmed on a break", "ab  cd\n", noTab,
         [](TEasyEditSource& s) { s.SetCaret(4, 0); s.BreakLine(); }, "ab\ncd\n", -1},
        {"read-only ignores edits", "ab\n", def,
         [](TEasyEditSource& s) {
             s.SetReadOnly(true);
             s.InsertText("x");
             s.DeleteText(1);
             s.BreakLine();
             s.SetCaret(1, 0);
             EXPECT_EQ(s.Caret().X, 1);
         },
         "ab\n", -1},
    };
    // Options are set before Load because loading depends on them, as srUseTab does for tabs.
    // Cases with Undos -1 check only the text after the action.
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEasyEditSource src;
        src.SetOptions(c.Options);
        Load(src, c.Text);
        c.Action(src);
        EXPECT_EQ(TextOf(src), c.Expected);
        if (c.Undos >= 0) {
            for (int i = 0; i < c.Undos; ++i)
                src.Undo();
            EXPECT_EQ(TextOf(src), c.Text);
        }
    }
}

// Replace All's one-store step leaves what delete, insert and caret move leave: text, caret,
// bookmarks, undo records, and one Undo of the bracket brings the text back.
TEST(EditSourceEditing, ReplaceTextEqualsItsSteps)
{
    struct Case {
        const char* Name;
        std::string Text;
        TPoint Caret;
        int Count;
        std::string With;
        bool Move;
        bool UseTab;
    };
    const Case cases[] = {
        {"inside a line", "one alpha two\n", {4, 0}, 5, "beta_gamma", true, true},
        {"at the line start, caret stays", "alpha x\n", {0, 0}, 5, "b", false, true},
        {"to the line end", "x alpha\n", {2, 0}, 5, "", true, true},
        {"count past the end", "x alpha\n", {2, 0}, 99, "yy", true, false},
        {"whole rest", "x alpha\n", {2, 0}, INT_MAX, "z", true, false},
        {"nothing removed", "ab\n", {1, 0}, 0, "Q", true, true},
        {"at the very end", "ab\n", {2, 0}, 3, "Q", true, true},
        {"beyond the end pads", "ab\n", {4, 0}, 1, "Q", true, true},
        {"a line with tabs", "a\tbc\tde\n", {8, 0}, 2, "XY", true, true},
        {"a tab in the new text", "abc\n", {1, 0}, 1, "\t", true, true},
        {"second line", "l0\nx alpha y\nl2\n", {2, 1}, 5, "beta", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEasyEditSource one, steps;
        for (TEasyEditSource* s : {&one, &steps}) {
            s->SetOptions(c.UseTab ? DefaultSourceOptions : DefaultSourceOptions - TEasySourceOptions{SO::srUseTab});
            Load(*s, c.Text);
            // Mark 1 sits at column 6 of the caret line and mark 2 at the start of the next line,
            // so a change of length on the caret line shows in the first mark's X, and a line
            // shift would show in the second mark's Y.
            s->SetBookmark(1, {6, c.Caret.Y});
            s->SetBookmark(2, {0, c.Caret.Y + 1});
            s->SetCaret(c.Caret.X, c.Caret.Y);
            // Both sources run their edit inside the same update bracket and undo group, so their
            // undo lists can be compared by count, and one Undo takes back the whole group.
            s->BeginUpdate(opOther);
            s->BeginUndoGroup();
        }
        one.ReplaceText(c.Count, c.With, c.Move);
        steps.ReplaceTextStepwise(c.Count, c.With, c.Move);
        for (TEasyEditSource* s : {&one, &steps}) {
            s->EndUndoGroup();
            s->EndUpdate();
        }
        EXPECT_EQ(TextOf(one), TextOf(steps));
        EXPECT_EQ(one.Caret(), steps.Caret());
        EXPECT_EQ(one.Bookmarks[0].X, steps.Bookmarks[0].X);
        EXPECT_EQ(one.Bookmarks[1].Y, steps.Bookmarks[1].Y);
        EXPECT_EQ(one.UndoList().Count(), steps.UndoList().Count());
        EXPECT_TRUE(one.Modified);
        // One Undo restores the loaded text, and Redo reapplies the edit, ending at the stepwise
        // result.
        one.Undo();
        EXPECT_EQ(TextOf(one), c.Text);
        one.Redo();
        EXPECT_EQ(TextOf(one), TextOf(steps));
    }
}

TEST(EditSourceEditing, InTabTypingIsOneUndoStep)
{
    TEasyEditSource src;
    Load(src, "a\tb\n");
    src.SetCaret(4, 0);  // offset 3 into the tab
    Type(src, "y");
    EXPECT_EQ(src.GetRawText(0), "a   y\tb");
    src.Undo();
    EXPECT_EQ(src.GetRawText(0), "a\tb");
    // Undo also puts the caret back at column 4, where it stood before typing.
    EXPECT_EQ(src.Caret().X, 4);
}

TEST(EditSourceEditing, BreakInFoldedLineMakesBodyLine)
{
    TEasyEditSource src;
    Load(src, "head {\nbody\n");
    src.Strings().SetFlags(0, lfExpanded);
    src.Strings().SetLevel(0, 3);
    src.SetCaret(4, 0);
    src.BreakLine();
    EXPECT_TRUE(src.Strings().GetFlags(1) & lfInBlock);
    EXPECT_EQ(src.Strings().GetLevel(1), 3);
}

TEST(EditSourceOptions, SetterRules)
{
    TEasyEditSource src;
    src.SetOptions({});
    // srUseTab and srSmartTab exclude each other: from no options, asking for both keeps srUseTab;
    // asking for both again while srUseTab is on keeps srSmartTab instead.
    src.SetOptions({SO::srUseTab, SO::srSmartTab});
    EXPECT_TRUE(src.HasOption(SO::srUseTab));
    EXPECT_FALSE(src.HasOption(SO::srSmartTab));
    src.SetOptions({SO::srUseTab, SO::srSmartTab});
    EXPECT_FALSE(src.HasOption(SO::srUseTab));
    EXPECT_TRUE(src.HasOption(SO::srSmartTab));
    // Pins the default option bits, so any change to the defaults fails here.
    EXPECT_EQ(DefaultSourceOptions.Bits(), 0x10587u);

    TEasyEditSource eof;
    eof.SetOptions(DefaultSourceOptions + TEasySourceOptions{SO::srBeyondEof});
    Load(eof, "one\ntwo\n");
    eof.SetCaret(1, 5);
    EXPECT_EQ(eof.Caret().Y, 5);
    eof.SetOptions(DefaultSourceOptions);
    EXPECT_EQ(eof.Caret().X, 3);
    EXPECT_EQ(eof.Caret().Y, 1);

    TEasyEditSource hidden;
    hidden.SetOptions(DefaultSourceOptions + TEasySourceOptions{SO::srAllowHiddenLines});
    EXPECT_TRUE(hidden.Strings().HiddenLinesEnabled());
}

TEST(EditSourceCaret, MovesAndLimits)
{
    TEasyEditSource src;
    src.SetOptions(DefaultSourceOptions - TEasySourceOptions{SO::srBeyondEol});
    Load(src, "abc\nde\n");
    // Without srBeyondEol the column is cut to the line length, 3. Moving by (-10, 5) from (3, 0)
    // then stops at column 0 and at the last line, 1.
    src.SetCaret(10, 0);
    EXPECT_EQ(src.Caret().X, 3);
    src.MoveCaretBy(-10, 5);
    EXPECT_EQ(src.Caret(), (TPoint{0, 1}));

    TEasyEditSource far;
    Load(far, "x\n");
    // The column is capped at EasyMaxCaretColumn. Inserting there pads the line with blanks up to
    // the cap, so the line ends up one character longer than the cap.
    far.SetCaret(INT_MAX, 0);
    EXPECT_EQ(far.Caret().X, EasyMaxCaretColumn);
    far.InsertText("y");
    EXPECT_EQ(far.GetRawText(0).size(), static_cast<size_t>(EasyMaxCaretColumn) + 1);

    TEasyEditSource tabs;  // left and right jump over a tab
    Load(tabs, "\tx\n");
    tabs.CaretRight();
    // Moving right from column 0 jumps over the whole tab to column 8, and moving left jumps back
    // to 0.
    EXPECT_EQ(tabs.Caret().X, 8);
    tabs.CaretLeft();
    EXPECT_EQ(tabs.Caret().X, 0);
}

TEST(EditSourceMarks, BookmarksFollowEdits)
{
    TEasyEditSource src;
    Load(src, "0\n1\n2\n3\n4\n5\n6\n");
    src.SetBookmark(1, {0, 5});
    src.SetBookmark(-1, {0, 2});  // ignored
    EXPECT_EQ(src.Bookmarks.Count(), 1);
    src.SetCaret(1, 4);
    src.BreakLine();
    EXPECT_EQ(src.Bookmarks[0].Y, 6);

    TEasyEditSource join;
    join.SetOptions(DefaultSourceOptions - TEasySourceOptions{SO::srUseTab});
    Load(join, "ab\ncd\nef\n");
    join.SetBookmark(2, {1, 1});
    join.SetBookmark(3, {0, 2});
    join.SetCaret(2, 0);
    join.JoinLines();
    EXPECT_EQ(join.GetRawText(0), "abcd");
    int i = join.Bookmarks.IndexOfMark(2);
    EXPECT_EQ(join.Bookmarks[i].Y, 0);
    EXPECT_EQ(join.Bookmarks[i].X, 3);
    i = join.Bookmarks.IndexOfMark(3);
    EXPECT_EQ(join.Bookmarks[i].Y, 1);

    // Toggling a mark at the place it already holds removes it.
    join.ToggleBookmark(3, {0, 1});
    EXPECT_EQ(join.Bookmarks.IndexOfMark(3), -1);
    join.SetBookmark(4, {0, 1});
    join.GotoBookmark(4);
    EXPECT_EQ(join.Caret(), (TPoint{0, 1}));
    // GotoBookmark moves the caret to the mark and clears GoingToBookmark again before it returns.
    EXPECT_FALSE(join.GoingToBookmark);
}

// ---- notifications ------------------------------------------------------------------------
TEST(EditSourceNotify, OneCallPerOutermostBracket)
{
    TEasyEditSource src;
    Load(src, "abc\n");
    TRecorder rec;
    Attach(src, rec);
    src.BeginUpdate(opInsert);
    src.InsertText("x");
    src.InsertText("y");
    src.MoveCaretBy(2, 0);
    src.EndUpdate();
    EXPECT_EQ(rec.Brackets().size(), 1u);

    rec.Calls.clear();
    src.Undo();
    ASSERT_TRUE(src.CanRedo());
    // After Undo, a caret-only move sends its own bracket whose state is csPositionChanged alone,
    // and the move empties the redo list.
    src.SetCaret(1, 0);  // caret only
    ASSERT_EQ(rec.Brackets().size(), 2u);
    EXPECT_EQ(rec.Brackets()[1].State, (TEasyEditSourceStates{CS::csPositionChanged}));
    EXPECT_FALSE(src.CanRedo());
}

TEST(EditSourceNotify, EndStateChangeWidensChangeRect)
{
    // A parser whose line end state is the number of quotes, mod 2.
    class TQuotes : public TCustomEasyParser {
    public:
        // Scans from Pos - 1 to the end of the line, flipping State at each quote, then sets Pos
        // past the end and returns 1. Each line is therefore one token, and its end state is its
        // quote count mod 2.
        int GetToken(int& State, std::string_view Line, int& Pos) override
        {
            for (size_t i = static_cast<size_t>(Pos - 1); i < Line.size(); ++i)
                if (Line[i] == '"')
                    State ^= 1;
            Pos = static_cast<int>(Line.size()) + 1;
            return 1;
        }
    } parser;
    TEasyEditSource src;
    src.SetParser(&parser);
    Load(src, "a\nb\n");
    // Parses ahead first, so stored end states exist before recording starts.
    src.ParseUpTo(1);
    TRecorder rec;
    Attach(src, rec);
    src.InsertText("x");
    EXPECT_EQ(rec.Brackets().back().ChangeRect.Bottom, 0);
    src.InsertText("\"");
    EXPECT_EQ(rec.Brackets().back().ChangeRect.Bottom, INT_MAX);
    src.SetParser(nullptr);
}

TEST(EditSourceNotify, ListenerChangesAndOrder)
{
    TEasyEditSource src;
    Load(src, "ab\ncd\n");
    TRecorder rec;
    Attach(src, rec);
    // The source reads the caret place back from the notification after the listeners run, so this
    // listener turns SetCaret(10, 0) into (0, 0).
    rec.OnNote = [](TEasyChangeNotification& n) {
        if (n.Kind == cnCaretMove)
            n.Pos = {0, 0};
    };
    src.SetCaret(10, 0);
    EXPECT_EQ(src.Caret(), (TPoint{0, 0}));

    rec.Calls.clear();
    rec.OnNote = nullptr;
    src.SetBookmark(0, {1, 1});
    rec.OnNote = [&](TEasyChangeNotification& n) {
        if (n.Kind == cnMarksShift) {
            EXPECT_EQ(src.Bookmarks[0].Y, 1);  // not moved yet
            EXPECT_EQ(n.Rect->Bottom, 1);
        }
    };
    src.SetCaret(0, 0);
    src.BreakLine();
    EXPECT_EQ(src.Bookmarks[0].Y, 2);
    bool sawShift = false;
    for (auto& c : rec.Calls)
        sawShift |= !c.Bracket && c.Note.Kind == cnMarksShift;
    EXPECT_TRUE(sawShift);
}

TEST(EditSourceNotify, ThrowingListenerLeavesDepths)
{
    TEasyEditSource src;
    Load(src, "ab\n");
    TRecorder rec;
    Attach(src, rec);
    rec.ThrowOnBracket = true;
    // The bracket throw leaves InsertText, but the update depth, edit counter, parse lock and undo
    // group depth are all back at 0, and the next edit sends one bracket as usual.
    EXPECT_THROW(src.InsertText("x"), EEasyEditError);
    EXPECT_EQ(src.UpdateDepth(), 0);
    EXPECT_EQ(src.InternalEdit, 0);
    EXPECT_EQ(src.ParseLock(), 0);
    EXPECT_EQ(src.UndoGroupDepth(), 0);
    rec.ThrowOnBracket = false;
    rec.Calls.clear();
    src.InsertText("y");
    EXPECT_EQ(rec.Brackets().size(), 1u);

    // A throw from the cnTokensStale notification inside Undo also leaves the update depth, parse
    // lock and edit counter at 0.
    rec.OnNote = [](TEasyChangeNotification& n) {
        if (n.Kind == cnTokensStale)
            throw EEasyEditError("stale");
    };
    EXPECT_THROW(src.Undo(), EEasyEditError);
    EXPECT_EQ(src.UpdateDepth(), 0);
    EXPECT_EQ(src.ParseLock(), 0);
    EXPECT_EQ(src.InternalEdit, 0);
}

TEST(EditSourceNotify, OutsideChangeResets)
{
    TEasyEditSource src;
    Load(src, "ab\n");
    // Typing, undoing and typing again gives the source undo history and a modified state before
    // the reset.
    Type(src, "x");
    src.Undo();
    Type(src, "z");
    EXPECT_TRUE(src.Modified);
    EXPECT_TRUE(src.CanUndo());
    src.SetCaret(1, 0);
    // Setting the text on the line store directly, not through the source, puts the caret at (0,
    // 0), empties undo and redo, and clears Modified.
    src.Strings().SetText("new\ntext\n");
    EXPECT_EQ(src.Caret(), (TPoint{0, 0}));
    EXPECT_FALSE(src.CanUndo());
    EXPECT_FALSE(src.CanRedo());
    EXPECT_FALSE(src.Modified);
}

// ---- loading and saving ---------------------------------------------------------------------
TEST(EditSourceFiles, TabsSurviveLoadAndSave)
{
    const std::string dir = TempDir("tabs");
    const std::string in = dir + "/Makefile";
    const std::string bytes = "all:\n\tcc -o x x.c\n";
    std::ofstream(in, std::ios::binary) << bytes;
    {
        TEasyEditSource src;
        TFileStream f(in, fmOpenRead);
        // Loading and saving with default options writes the tab line back byte for byte, and the
        // source takes the new file name.
        src.LoadFromStream(f);
        EXPECT_FALSE(src.Modified);
        src.SaveToFile(dir + "/out");
        EXPECT_EQ(src.FileName, dir + "/out");
    }
    if (HaveTool("cmp"))
        EXPECT_EQ(std::system(("cmp -s '" + in + "' '" + dir + "/out'").c_str()), 0);
    EXPECT_EQ(ReadFile(dir + "/out"), bytes);
    {
        TEasyEditSource src;
        // Without srUseTab the tab loads as 8 blanks, yet the source is not marked modified.
        src.SetOptions(DefaultSourceOptions - TEasySourceOptions{SO::srUseTab});
        Load(src, bytes);
        EXPECT_EQ(src.GetRawText(1), "        cc -o x x.c");
        EXPECT_FALSE(src.Modified);
        if (HaveTool("expand")) {
            std::string cmd = "expand -t 8 '" + in + "' > '" + dir + "/expanded'";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
            src.SaveToFile(dir + "/ours");
            // Saving that text gives the same bytes as running expand -t 8 on the input file.
            EXPECT_EQ(ReadFile(dir + "/ours"), ReadFile(dir + "/expanded"));
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(EditSourceFiles, AtomicSave)
{
    // A source whose writer fails halfway.
    class TFailing : public TEasyEditSource {
    public:
        // Writes part of the content and then throws, so the save fails after some bytes have been
        // written.
        void SaveToStream(TStream& Stream) override
        {
            Stream.WriteString("half");
            throw EWriteError("Stream write error");
        }
    };
    const std::string dir = TempDir("save");
    const std::string target = dir + "/doc.txt";
    std::ofstream(target, std::ios::binary) << "original\n";
    ::chmod(target.c_str(), 0640);
    auto listing = [&] {
        std::vector<std::string> r;
        for (auto& e : std::filesystem::directory_iterator(dir))
            r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    };
    const auto before = listing();
    {
        TFailing src;
        src.FileName = "old.txt";
        // The write error comes out as EEasyEditError. The target keeps its old content, no other
        // file is left in the directory, and FileName stays as it was.
        EXPECT_THROW(src.SaveToFile(target), EEasyEditError);
        EXPECT_EQ(ReadFile(target), "original\n");
        EXPECT_EQ(listing(), before);
        EXPECT_EQ(src.FileName, "old.txt");
    }
    {
        TEasyEditSource src;
        src.FileName = "old.txt";
        // A save into a directory that does not exist also throws and leaves FileName unchanged.
        EXPECT_THROW(src.SaveToFile(dir + "/missing/doc.txt"), EEasyEditError);
        EXPECT_EQ(src.FileName, "old.txt");
    }
    {
        TEasyEditSource src;
        Load(src, "new\n");
        src.SaveToFile(target);
        EXPECT_EQ(ReadFile(target), "new\n");
        struct stat st{};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // A successful save replaces the content and keeps the target's 0640 permission bits.
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    std::filesystem::remove_all(dir);
}

TEST(EditSourceLife, RegistrationAndParserRemoval)
{
    auto parser = std::make_unique<TCustomEasyParser>();
    TEasyEditSource* raw = nullptr;
    {
        TEasyEditSource src;
        raw = &src;
        // Each source is in EasyEditSourceList while it lives and is gone from the list after
        // destruction; destroying an attached parser leaves the source with no parser.
        EXPECT_TRUE(EasyEditSourceList().Contains(raw));
        src.SetParser(parser.get());
        parser.reset();
        EXPECT_EQ(src.Parser(), nullptr);
    }
    EXPECT_FALSE(EasyEditSourceList().Contains(raw));
}
