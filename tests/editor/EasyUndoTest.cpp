// Tests of undo and redo in the edit source: grouping, steps, caret placement and the lists' clearing.
#include "editor/buffer/EasyEditSource.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "tests/editor/StreamBlock.h"

using namespace pendrel;
using SO = TEasySourceOption;

namespace {

// Returns the raw text of each line. An empty source is reported as one empty line, so it compares
// equal to a reference that always holds at least one.
std::vector<std::string> LinesOf(const TCustomEasyEditSource& Src)
{
    std::vector<std::string> r;
    for (int i = 0; i < Src.LineCount(); ++i)
        r.push_back(Src.GetRawText(i));
    if (r.empty())
        r.push_back("");  // no lines equals one empty line
    return r;
}

void Load(TCustomEasyEditSource& Src, const std::string& Bytes)
{
    // The stream is rewound after writing so that LoadFromStream reads from the start.
    TMemoryStream m;
    m.WriteString(Bytes);
    m.SetPosition(0);
    Src.LoadFromStream(m);
}

// One typed character as the editor types it: a kind-1 bracket, insert, caret right.
void Type(TCustomEasyEditSource& Src, const std::string& S)
{
    // The caret moves by the text's length, so the next Type call continues right after it.
    Src.BeginUpdate(opInsert);
    Src.InsertText(S);
    Src.MoveCaretBy(static_cast<int>(S.size()), 0);
    Src.EndUpdate();
}

// Deletes N characters at the caret inside an opDelete bracket; the caret is not moved.
void Delete(TCustomEasyEditSource& Src, int N)
{
    Src.BeginUpdate(opDelete);
    Src.DeleteText(N);
    Src.EndUpdate();
}

} // namespace

TEST(EasyUndoSteps, Table)
{
    // The options subtract and add single flags: grouping off, and then only changes recorded.
    const TEasySourceOptions grouped = DefaultSourceOptions;
    const TEasySourceOptions single = DefaultSourceOptions - TEasySourceOptions{SO::srGroupUndo};
    const TEasySourceOptions onlyChanges = single + TEasySourceOptions{SO::srUndoOnlyChanges};
    struct Case {
        const char* Name;
        TEasySourceOptions Options;
        std::function<void(TEasyEditSource&)> Action;
        std::vector<std::string> AfterOneUndo;
    };
    // Each case loads "xy", runs its action and undoes once, then compares the lines.
    std::vector<Case> cases = {
        {"three typed with grouping: one undo", grouped,
         [](TEasyEditSource& s) { Type(s, "a"); Type(s, "b"); Type(s, "c"); }, {"xy"}},
        {"three typed without grouping: one each", single,
         [](TEasyEditSource& s) { Type(s, "a"); Type(s, "b"); Type(s, "c"); }, {"abxy"}},
        {"delete then insert: only the insert", grouped,
         [](TEasyEditSource& s) { Delete(s, 1); Type(s, "q"); }, {"y"}},
        {"only changes, tab step: only y", onlyChanges + TEasySourceOptions{SO::srUseTab},
         [](TEasyEditSource& s) {
             // Replaces the text with a single tab line. The "x\t" expected below shows that one
             // undo takes back only the y typed inside the tab, not x.
             s.Strings().SetText("\t\n");
             Type(s, "x");
             s.SetCaret(4, 0);  // inside the tab
             Type(s, "y");
         },
         {"x\t"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEasyEditSource src;
        src.SetOptions(c.Options);
        Load(src, "xy\n");
        c.Action(src);
        src.Undo();
        EXPECT_EQ(LinesOf(src), c.AfterOneUndo);
    }
}

TEST(EasyUndoSteps, RedoRestoresTextAndCaret)
{
    TEasyEditSource src;
    // Without grouping, one typed character is one undo step.
    src.SetOptions(DefaultSourceOptions - TEasySourceOptions{SO::srGroupUndo});
    Load(src, "\n");
    Type(src, "a");
    src.Undo();
    EXPECT_EQ(LinesOf(src), std::vector<std::string>{""});
    // Undo puts the caret back where it was before typing, and redo puts it after the typed
    // character.
    EXPECT_EQ(src.Caret(), (TPoint{0, 0}));
    src.Redo();
    EXPECT_EQ(LinesOf(src), std::vector<std::string>{"a"});
    EXPECT_EQ(src.Caret(), (TPoint{1, 0}));
    EXPECT_FALSE(src.CanRedo());
    src.Undo();
    EXPECT_EQ(LinesOf(src), std::vector<std::string>{""});
}

TEST(EasyUndoSteps, ClearingAndCaretPlacement)
{
    TEasyEditSource src;
    Load(src, "abc\n");
    Type(src, "x");
    src.Undo();
    EXPECT_TRUE(src.CanRedo());
    src.SetCaret(2, 0);
    // Moving the caret after an undo empties the redo list.
    EXPECT_FALSE(src.CanRedo());

    // With srUndoOnlyChanges the caret goes to the insert position first.
    TEasyEditSource only;
    only.SetOptions(DefaultSourceOptions + TEasySourceOptions{SO::srUndoOnlyChanges});
    Load(only, "abcdef\n");
    only.SetCaret(2, 0);
    only.InsertText("ZZ");
    // The caret is moved away from the insert before undoing.
    only.SetCaret(6, 0);
    only.Undo();
    EXPECT_EQ(only.GetRawText(0), "abcdef");
    EXPECT_EQ(only.Caret().X, 2);
    only.Redo();
    EXPECT_EQ(only.GetRawText(0), "abZZcdef");
    // Toggling the option empties both lists.
    only.Undo();
    EXPECT_TRUE(only.CanRedo());
    only.SetOptions(DefaultSourceOptions);
    EXPECT_FALSE(only.CanUndo());
    EXPECT_FALSE(only.CanRedo());

    // A read-only source ignores Undo: the typed x stays.
    TEasyEditSource ro;
    Load(ro, "abc\n");
    Type(ro, "x");
    ro.SetReadOnly(true);
    ro.Undo();
    EXPECT_EQ(ro.GetRawText(0), "xabc");
}

// Caret moves, inserts, joins, breaks and group ends must carry no Change payload. Char data
// changes do, and applying such a record reverses them.
TEST(EasyUndoSteps, PayloadsOnlyWhereNeeded)
{
    TEasyEditSource src;
    Load(src, "abc\n");
    src.SetCaret(1, 0);
    src.InsertText("x");
    src.BreakLine();
    src.JoinLines();
    src.BeginUndoGroup();
    src.EndUndoGroup();
    for (int i = 0; i < src.UndoList().Count(); ++i) {
        const TEasyUndoRecord& r = src.UndoList().Items(i);
        if (r.Kind == ukCaretMove || r.Kind == ukInsert || r.Kind == ukJoin || r.Kind == ukBreak || r.Kind == ukGroupEnd)
            EXPECT_EQ(r.Change, nullptr) << int(r.Kind);
    }
    src.SetCharData({1, 0}, {7, 7});
    EXPECT_EQ(src.Strings().GetCharValue(0, 2), 7);
    const uint8_t kind = src.UndoList().Last().Kind;
    EXPECT_EQ(kind, ukCharData);
    // The popped record is applied by hand inside an update bracket, the way Undo would apply it,
    // and must restore the old value.
    src.BeginUpdate(opOther);
    TEasyUndoRecord r = src.UndoList().Pop();
    src.ApplyUndoRecord(r);
    src.EndUpdate();
    EXPECT_NE(src.Strings().GetCharValue(0, 2), 7);
}

// A vector-of-strings reference for inserts, deletes, breaks, joins and caret placement.
TEST(EasyUndoDifferential, RandomEditsAgainstReference)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        TEasyEditSource src;
        src.SetOptions(DefaultSourceOptions + TEasySourceOptions{SO::srLeaveTrailSpaces} -
                       TEasySourceOptions{SO::srGroupUndo});
        Load(src, "alpha\nbeta\n\ngamma delta\n");
        std::vector<std::string> ref = LinesOf(src);
        const std::vector<std::string> start = ref;
        // The reference caret: InsertText, DeleteText, BreakLine and JoinLines all leave it in
        // place, as the caret check after each step requires.
        int cx = 0;
        int cy = 0;
        for (int step = 0; step < 2500; ++step) {
            switch (rng() % 5) {
            case 0: {
                std::string s(1 + rng() % 3, static_cast<char>('a' + rng() % 26));
                src.InsertText(s);
                if (ref.empty())
                    ref.push_back("");
                std::string& l = ref[static_cast<size_t>(cy)];
                // A caret past the line's end pads the line with spaces up to the caret before
                // inserting.
                if (l.size() < static_cast<size_t>(cx))
                    l.append(static_cast<size_t>(cx) - l.size(), ' ');
                l.insert(static_cast<size_t>(cx), s);
                break;
            }
            case 1: {
                // One delete in four uses INT_MAX, which removes the rest of the line. Nothing is
                // removed when the caret is past the end.
                int n = rng() % 4 == 0 ? INT_MAX : 1 + static_cast<int>(rng() % 4);
                src.DeleteText(n);
                std::string& l = ref[static_cast<size_t>(cy)];
                if (static_cast<size_t>(cx) < l.size())
                    l.erase(static_cast<size_t>(cx), std::min<size_t>(static_cast<size_t>(n), l.size() - cx));
                break;
            }
            case 2: {
                src.BreakLine();
                std::string& l = ref[static_cast<size_t>(cy)];
                // Breaking splits the line at the caret: the tail, possibly empty, becomes the
                // next line.
                std::string tail = static_cast<size_t>(cx) < l.size() ? l.substr(static_cast<size_t>(cx)) : "";
                if (static_cast<size_t>(cx) < l.size())
                    l.resize(static_cast<size_t>(cx));
                ref.insert(ref.begin() + cy + 1, tail);
                break;
            }
            case 3: {
                src.JoinLines();
                // A join happens only when the caret is at or past the line's end and a next line
                // exists. The line is padded to the caret first.
                if (cy + 1 < static_cast<int>(ref.size()) && ref[static_cast<size_t>(cy)].size() <= static_cast<size_t>(cx)) {
                    std::string& l = ref[static_cast<size_t>(cy)];
                    l.append(static_cast<size_t>(cx) - l.size(), ' ');
                    l += ref[static_cast<size_t>(cy) + 1];
                    ref.erase(ref.begin() + cy + 1);
                }
                break;
            }
            default: {
                // y may be one past the last line, and the source clamps it to the last line; x is
                // not clamped.
                int y = static_cast<int>(rng() % (ref.size() + 1));
                int x = static_cast<int>(rng() % 14);
                src.SetCaret(x, y);
                cy = std::min(y, static_cast<int>(ref.size()) - 1);
                cx = x;
                break;
            }
            }
            ASSERT_EQ(LinesOf(src), ref) << "step " << step;
            ASSERT_EQ(src.Caret(), (TPoint{cx, cy})) << "step " << step;
        }
        // Undoing every step must restore the loaded text, and redoing every step must restore the
        // final text.
        while (src.CanUndo())
            src.Undo();
        EXPECT_EQ(LinesOf(src), start);
        while (src.CanRedo())
            src.Redo();
        EXPECT_EQ(LinesOf(src), ref);
    }
}

// ---- pasted runs undone in one step ------------------------------------------------------------
namespace {

// Takes every step one line at a time: the reference for the run steps.
class TStepSource : public TEasyEditSource {
public:
    // This override is the only difference from TEasyEditSource, so comparing the two isolates the
    // one-record run path.
    bool FollowsTextChanges() const override { return true; }
};

// Everything a step leaves behind that the other path must match.
std::string Snapshot(const TCustomEasyEditSource& Src)
{
    std::string s;
    const TEasyStrings& st = Src.Strings();
    for (int i = 0; i < Src.LineCount(); ++i) {
        s += st.RawView(i);
        // The lfCharDataValid bit is masked out, so only the other flags are compared.
        s += '|' + std::to_string(st.GetFlags(i) & ~lfCharDataValid) + ',' + std::to_string(st.GetLevel(i)) + ',' +
             std::to_string(st.GetParaIndex(i)) + ',' + std::to_string(st.IsLineVisible(i)) + ',' +
             std::to_string(st.GetStartState(i)) + ',' + std::to_string(st.GetEndState(i)) + " v";
        for (uint16_t v : st.GetCharData(i))
            s += ' ' + std::to_string(v);
        s += '\n';
    }
    // Bookmarks are compared by index and full position, and line styles by index and line.
    for (const TEasyBookMark& m : Src.Bookmarks.List())
        s += "B" + std::to_string(m.Index) + '@' + std::to_string(m.X) + ',' + std::to_string(m.Y) + ' ';
    for (const TEasyBookMark& m : Src.LineStyles.List())
        s += "S" + std::to_string(m.Index) + '@' + std::to_string(m.Y) + ' ';
    s += "caret " + std::to_string(Src.Caret().X) + ',' + std::to_string(Src.Caret().Y);
    // Undo and redo availability is part of the snapshot, so both sources must also agree on what
    // is left to undo or redo.
    s += Src.CanUndo() ? " undo" : "";
    s += Src.CanRedo() ? " redo" : "";
    return s;
}

// Called right after an Undo: the undone step's records then sit in the redo list, so a
// ukLinesRemoved there means the paste was undone as one run record.
bool HasRunRecord(TCustomEasyEditSource& Src)
{
    for (int i = 0; i < Src.RedoList().Count(); ++i)
        if (Src.RedoList().Items(i).Kind == ukLinesRemoved)
            return true;
    return false;
}

} // namespace

TEST(EasyUndoRuns, PastedRunMatchesStepByStep)
{
    const std::vector<std::string> pool = {"", "int x = 1;", "\tindented", "trailing  ", "  ", "a\tb\tc", "}", "x"};
    struct TCase {
        const char* Name;
        TEasySourceOptions Options;
    };
    const TEasySourceOptions base = DefaultSourceOptions + TEasySourceOptions{SO::srAllowHiddenLines};
    const TCase cases[] = {
        {"defaults", base},
        {"trailing blanks kept", base + TEasySourceOptions{SO::srLeaveTrailSpaces}},
        {"tabs as columns off", base - TEasySourceOptions{SO::srUseTab}},
        {"no group undo", base - TEasySourceOptions{SO::srGroupUndo}},
        {"beyond end of file", base + TEasySourceOptions{SO::srBeyondEof}},
    };
    int runs = 0;
    for (const TCase& c : cases) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(c.Name) + " seed " + std::to_string(seed));
            std::mt19937 rng(seed);
            std::string text;
            // Text of 5 to 24 lines, and a block of 2 to 41 lines, both drawn from the same pool.
            const int lineCount = 5 + static_cast<int>(rng() % 20);
            for (int i = 0; i < lineCount; ++i)
                text += pool[rng() % pool.size()] + "\n";
            std::vector<std::string> block;
            const int blockLines = 2 + static_cast<int>(rng() % 40);
            for (int i = 0; i < blockLines; ++i)
                block.push_back(pool[rng() % pool.size()]);
            TEasyEditSource fast;
            TStepSource slow;
            for (TCustomEasyEditSource* src : {static_cast<TCustomEasyEditSource*>(&fast),
                                                static_cast<TCustomEasyEditSource*>(&slow)}) {
                src->SetOptions(c.Options);
                Load(*src, text);
                // The same marks seed for both sources gives them identical bookmarks, styles,
                // hidden last line and caret.
                std::mt19937 marks(seed * 7);
                for (int b = 0; b < 4; ++b)
                    src->SetBookmark(b, {static_cast<int>(marks() % 12), static_cast<int>(marks() % (lineCount + 2))});
                src->LineStyles.Add({0, static_cast<int>(marks() % lineCount), 3});
                src->LineStyles.Add({0, static_cast<int>(marks() % lineCount), 4});
                src->Strings().SetParaIndex(static_cast<int>(marks() % lineCount), 9);
                src->Strings().SetLineVisible(lineCount - 1, false);
                src->SetCaret(static_cast<int>(marks() % 6), static_cast<int>(marks() % lineCount));
                // The setup itself is dropped from undo, so the single undo below takes back only
                // the paste.
                src->UndoList().Clear();
            }
            ASSERT_EQ(Snapshot(fast), Snapshot(slow));
            const std::string before = Snapshot(fast);
            PasteStreamBlock(fast, block);
            PasteStreamBlock(slow, block);
            // Values and states as a tokenizer leaves them: the lines that stay keep theirs.
            for (TCustomEasyEditSource* src : {static_cast<TCustomEasyEditSource*>(&fast),
                                                static_cast<TCustomEasyEditSource*>(&slow)}) {
                TEasyStrings& st = src->Strings();
                for (int i = 0; i < src->LineCount(); ++i) {
                    const size_t len = st.RawView(i).size();
                    std::vector<uint16_t> values(len);
                    for (size_t x = 0; x < len; ++x)
                        values[x] = static_cast<uint16_t>((i * 7 + static_cast<int>(x)) % (i % 3 == 0 ? 5 : 300));
                    st.SetCharData(i, values);
                    st.SetStartState(i, static_cast<uint16_t>(i % 4));
                    st.SetEndState(i, static_cast<uint16_t>((i + 1) % 4));
                }
            }
            const std::string pasted = Snapshot(fast);
            ASSERT_EQ(pasted, Snapshot(slow));
            fast.Undo();
            slow.Undo();
            ASSERT_EQ(Snapshot(fast), Snapshot(slow));
            // Counts how often the undo used the run record, against the check at the end.
            runs += HasRunRecord(fast) ? 1 : 0;
            fast.Redo();
            slow.Redo();
            ASSERT_EQ(Snapshot(fast), Snapshot(slow));
            EXPECT_EQ(fast.GetRawText(0), slow.GetRawText(0));
            fast.Undo();
            slow.Undo();
            ASSERT_EQ(Snapshot(fast), Snapshot(slow));
        }
    }
    // Most cases took the one-step path (the others fell back where it would differ).
    EXPECT_GT(runs, 30);
}

// Random pastes, block deletes (many crossing the store's blocks) and single edits, undone all
// the way back and redone all the way forward, against the plain lines each edit left. (Blanks
// the caret leaves behind at a line's end are trimmed without an undo record, so lines compare
// without them.)
TEST(EasyUndoRuns, RandomEditsUndoneAndRedoneAgainstPlainLines)
{
    auto LinesOf = [](const TCustomEasyEditSource& Src) {
        std::vector<std::string> r = ::LinesOf(Src);
        for (std::string& l : r)
            l.erase(l.find_last_not_of(' ') + 1);
        return r;
    };
    std::mt19937 rng(61214);
    // N of 0 or less gives 0, which avoids a modulo by zero.
    auto pick = [&rng](int N) { return N <= 0 ? 0 : static_cast<int>(rng() % static_cast<uint32_t>(N)); };
    const std::vector<std::string> pool = {"", "int x = 1;", "  call(a, b);", "}", "word word", "// note", "x"};
    TEasyEditSource src;
    src.SetOptions(DefaultSourceOptions + TEasySourceOptions{SO::srAllowHiddenLines});
    std::string text;
    // The line index is appended, so the 700 lines are distinct.
    for (int i = 0; i < 700; ++i)
        text += pool[static_cast<size_t>(pick(static_cast<int>(pool.size())))] + std::to_string(i) + "\n";
    Load(src, text);
    int runs = 0;
    for (int segment = 0; segment < 40; ++segment) {
        SCOPED_TRACE("segment " + std::to_string(segment));
        // Both lists are emptied at each segment's start, so undoing everything returns exactly to
        // that start.
        src.UndoList().Clear();
        src.RedoList().Clear();
        const std::vector<std::string> start = LinesOf(src);
        for (int step = 0; step < 20; ++step) {
            const int n = src.LineCount();
            src.SetCaret(pick(6), pick(n));
            // Of 11 choices: 0 to 3 paste, 4 and 5 type, 6 deletes characters, 7 and 8 break, 9
            // joins and 10 deletes a block.
            const int op = pick(11);
            if (op == 10) {
                const int top = pick(n);
                // The block runs from the top line to at most 600 lines below, clamped to the last
                // line.
                DeleteStreamBlock(src, {pick(6), top, pick(6), std::min(n - 1, top + pick(pick(3) == 0 ? 600 : 30))});
            } else if (op < 4) {
                std::vector<std::string> block;
                const int lines = 2 + pick(pick(3) == 0 ? 700 : 40);
                for (int i = 0; i < lines; ++i)
                    block.push_back(pool[static_cast<size_t>(pick(static_cast<int>(pool.size())))]);
                PasteStreamBlock(src, block);
            } else if (op < 6) {
                Type(src, pool[static_cast<size_t>(pick(static_cast<int>(pool.size())))]);
            } else if (op < 7) {
                src.DeleteText(1 + pick(8));
            } else if (op < 9) {
                src.BreakLine();
            } else {
                src.JoinLines();
            }
            // Undone and redone at once, any step comes back as it was.
            if (pick(4) == 0) {
                const std::vector<std::string> now = LinesOf(src);
                src.Undo();
                runs += HasRunRecord(src) ? 1 : 0;
                src.Redo();
                ASSERT_EQ(LinesOf(src), now) << "step " << step << " op " << op;
            }
        }
        const std::vector<std::string> end = LinesOf(src);
        int undone = 0;
        // The cap stops the loop should CanUndo never become false.
        while (src.CanUndo() && undone < 10000) {
            src.Undo();
            runs += HasRunRecord(src) ? 1 : 0;
            ++undone;
        }
        ASSERT_EQ(LinesOf(src), start);
        while (src.CanRedo())
            src.Redo();
        ASSERT_EQ(LinesOf(src), end);
    }
    // The pastes were undone in one step at least sometimes (the block path is what is tested).
    EXPECT_GT(runs, 20);
}

// A block delete's whole lines fold into one record that keeps them as a block; undo and redo
// leave everything as the line-by-line records do (the reference keeps those: it follows each
// text change), with less kept.
TEST(EasyUndoRuns, DeletedRunMatchesStepByStep)
{
    const std::vector<std::string> pool = {"", "int x = 1;", "\tindented", "trailing  ", "  ", "a\tb\tc", "}", "x"};
    const TEasySourceOptions base = DefaultSourceOptions + TEasySourceOptions{SO::srAllowHiddenLines};
    const TEasySourceOptions optionSets[] = {
        base,
        base + TEasySourceOptions{SO::srLeaveTrailSpaces},
        base - TEasySourceOptions{SO::srUseTab},
        base - TEasySourceOptions{SO::srGroupUndo},
        base + TEasySourceOptions{SO::srUndoOnlyChanges},
    };
    int folded = 0;
    int option = 0;
    for (const TEasySourceOptions& options : optionSets) {
        ++option;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE("options " + std::to_string(option) + " seed " + std::to_string(seed));
            std::mt19937 rng(seed);
            std::string text;
            const int lineCount = 8 + static_cast<int>(rng() % 60);
            for (int i = 0; i < lineCount; ++i)
                text += pool[rng() % pool.size()] + "\n";
            // top lies in the first half of the text, and bottom is at least one line below it and
            // still inside the text.
            const int top = static_cast<int>(rng() % static_cast<uint32_t>(lineCount / 2));
            const int bottom = top + 1 + static_cast<int>(rng() % static_cast<uint32_t>(lineCount - top - 1));
            const TRect block{static_cast<int>(rng() % 5), top, static_cast<int>(rng() % 5), bottom};
            TEasyEditSource fast;
            TStepSource slow;
            for (TCustomEasyEditSource* src : {static_cast<TCustomEasyEditSource*>(&fast),
                                                static_cast<TCustomEasyEditSource*>(&slow)}) {
                src->SetOptions(options);
                Load(*src, text);
                std::mt19937 marks(seed * 7);
                for (int b = 0; b < 4; ++b)
                    src->SetBookmark(b, {static_cast<int>(marks() % 12), static_cast<int>(marks() % (lineCount + 2))});
                src->LineStyles.Add({0, static_cast<int>(marks() % lineCount), 3});
                for (int i = 0; i < lineCount; i += 3)
                    src->Strings().SetParaIndex(i, static_cast<uint16_t>(i));
                src->SetCaret(static_cast<int>(marks() % 6), static_cast<int>(marks() % lineCount));
                src->UndoList().Clear();
            }
            ASSERT_EQ(Snapshot(fast), Snapshot(slow));
            DeleteStreamBlock(fast, block);
            DeleteStreamBlock(slow, block);
            ASSERT_EQ(Snapshot(fast), Snapshot(slow));
            bool hasRun = false;
            for (int i = 0; i < fast.UndoList().Count(); ++i)
                hasRun = hasRun || fast.UndoList().Items(i).Kind == ukLinesDeleted;
            if (hasRun) {
                ++folded;
                // A fold keeps fewer records than the line-by-line reference, and for spans of 8
                // or more lines fewer bytes too.
                EXPECT_LT(fast.UndoList().Count(), slow.UndoList().Count());
                if (bottom - top >= 8)
                    EXPECT_LT(fast.UndoList().ByteSize(), slow.UndoList().ByteSize());
            }
            fast.Undo();
            slow.Undo();
            ASSERT_EQ(Snapshot(fast), Snapshot(slow));
            fast.Redo();
            slow.Redo();
            ASSERT_EQ(Snapshot(fast), Snapshot(slow));
            fast.Undo();
            slow.Undo();
            ASSERT_EQ(Snapshot(fast), Snapshot(slow));
            // A second delete on top, both undone.
            DeleteStreamBlock(fast, {0, 0, 0, std::min(3, fast.LineCount() - 1)});
            DeleteStreamBlock(slow, {0, 0, 0, std::min(3, slow.LineCount() - 1)});
            fast.Undo();
            slow.Undo();
            ASSERT_EQ(Snapshot(fast), Snapshot(slow));
        }
    }
    // Most blocks folded (those under UndoOnlyChanges and of two lines did not).
    EXPECT_GT(folded, 30);
}
