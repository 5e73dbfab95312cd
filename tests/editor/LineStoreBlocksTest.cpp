// Tests of the line store's blocks: runs of lines across block boundaries, and a randomized model of every per-line datum.
#include "editor/buffer/EasyStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace pendrel;

namespace {

// Lines per storage block; cases sized in multiples of B put their edits on block edges.
constexpr int B = static_cast<int>(TEasyStrings::BlockLines);

// What the store keeps per line, kept the plain way.
struct TModelLine {
    std::string Text;
    std::vector<uint16_t> Data;
    uint8_t Flags = 0;
    uint8_t Level = 0;
    uint16_t StartState = 0;
    uint16_t EndState = 0;
    // 65535 is what the store reports for a line whose paragraph index was never set.
    uint16_t Para = 65535;
    TObject* Object = nullptr;
    bool Hidden = false;
};

using TModel = std::vector<TModelLine>;

TModel ModelOf(int Count)
{
    TModel m(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i)
        m[static_cast<size_t>(i)].Text = "line " + std::to_string(i);
    return m;
}

// One newline after each line, the form SetText loads back into the same lines.
std::string TextOf(const TModel& M)
{
    std::string s;
    for (const TModelLine& l : M)
        s += l.Text + "\n";
    return s;
}

// Every datum of every line and the hidden list; the row mapping of every line when Rows,
// else of a few. An empty string when all is equal.
std::string Differences(TEasyStrings& S, const TModel& M, bool Rows = true)
{
    // The count is checked first so that the per-line reads below stay in range on both sides.
    if (S.Count() != static_cast<int>(M.size()))
        return "count " + std::to_string(S.Count()) + " != " + std::to_string(M.size());
    std::vector<int> hidden;
    for (int i = 0; i < S.Count(); ++i) {
        const TModelLine& l = M[static_cast<size_t>(i)];
        const std::string at = " at line " + std::to_string(i);
        if (S.RawView(i) != l.Text)
            return "text" + at + ": '" + std::string(S.RawView(i)) + "' != '" + l.Text + "'";
        if (!(S.GetCharData(i) == l.Data))
            return "char data" + at;
        if (S.GetFlags(i) != l.Flags || S.GetLevel(i) != l.Level)
            return "flags or level" + at;
        if (S.GetStartState(i) != l.StartState || S.GetEndState(i) != l.EndState)
            return "states" + at;
        if (S.GetParaIndex(i) != l.Para)
            return "paragraph index" + at;
        if (S.GetObject(i) != l.Object)
            return "object" + at;
        if (S.GetHidden(i) != l.Hidden)
            return "hidden mark" + at;
        if (l.Hidden)
            hidden.push_back(i);
    }
    // The hidden list and the row mapping are compared only while the store keeps hidden lines;
    // the list must equal the model's hidden lines in ascending order.
    if (S.HiddenLinesEnabled()) {
        if (S.HiddenLines().List() != hidden)
            return "hidden list";
        int before = 0;
        const int step = Rows ? 1 : std::max(S.Count() / 8, 1);
        for (int i = 0; i < S.Count(); i += step) {
            before = static_cast<int>(std::lower_bound(hidden.begin(), hidden.end(), i) - hidden.begin());
            if (S.LineToRow(i) != i - before)
                return "row of line " + std::to_string(i);
            if (!M[static_cast<size_t>(i)].Hidden && S.RowToLine(i - before) != i)
                return "line of row " + std::to_string(i - before);
        }
    }
    return "";
}

// Inserts Count lines "Tag0", "Tag1" and so on at At in one InsertLines call, and puts the same
// lines, with all data at default, into the model.
void InsertRun(TEasyStrings& S, TModel& M, int At, int Count, const std::string& Tag)
{
    std::vector<std::string> lines;
    for (int i = 0; i < Count; ++i)
        lines.push_back(Tag + std::to_string(i));
    S.InsertLines(At, lines);
    TModel fresh(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i)
        fresh[static_cast<size_t>(i)].Text = lines[static_cast<size_t>(i)];
    M.insert(M.begin() + At, fresh.begin(), fresh.end());
}

// At + Count must stay within the model, because the model's erase is not cut at the end the way
// the store's delete is.
void DeleteRun(TEasyStrings& S, TModel& M, int At, int Count)
{
    S.DeleteLines(At, Count);
    M.erase(M.begin() + At, M.begin() + At + Count);
}

// Gives each line data of its own, so that a line that moves wrongly shows.
void MarkLines(TEasyStrings& S, TModel& M)
{
    for (int i = 0; i < S.Count(); ++i) {
        TModelLine& l = M[static_cast<size_t>(i)];
        l.Data = {static_cast<uint16_t>(i), static_cast<uint16_t>(i >> 16)};
        S.SetCharData(i, l.Data);
        l.Flags = static_cast<uint8_t>(i % 3 == 0 ? lfInBlock : 0);
        S.SetFlags(i, l.Flags);
        l.EndState = static_cast<uint16_t>(i * 7);
        S.SetEndState(i, l.EndState);
        if (i % 5 == 0) {
            l.Para = static_cast<uint16_t>(i);
            S.SetParaIndex(i, l.Para);
        }
        if (i % 4 == 1) {
            l.Hidden = true;
            S.SetLineVisible(i, false);
        }
    }
}

} // namespace

TEST(LineStoreBlocks, RunsAtBlockBoundaries)
{
    struct Case {
        const char* Name;
        int Lines;
        std::function<void(TEasyStrings&, TModel&)> Edit;
    };
    const std::vector<Case> cases = {
        {"insert before the first line of a block", 3 * B, [](auto& s, auto& m) { InsertRun(s, m, B, 3, "new"); }},
        {"insert at the last line of a block", 3 * B, [](auto& s, auto& m) { InsertRun(s, m, B - 1, 3, "new"); }},
        {"insert after the last line of the text", 3 * B, [](auto& s, auto& m) { InsertRun(s, m, 3 * B, 2, "end"); }},
        {"insert into a full block, one line at a time",
         2 * B,
         [](auto& s, auto& m) {
             for (int i = 0; i < B + 5; ++i)
                 InsertRun(s, m, 10 + i, 1, "one");
         }},
        {"lines inserted one by one where a full block ends, as a paste does", 4 * B,
         [](auto& s, auto& m) {
             for (int i = 0; i < B + 10; ++i)
                 InsertRun(s, m, B + i, 1, "paste");
         }},
        {"lines inserted one by one before a full first block", 2 * B,
         [](auto& s, auto& m) {
             for (int i = 0; i < 3; ++i)
                 InsertRun(s, m, i, 1, "head");
         }},
        {"insert more lines than a block holds", 2 * B, [](auto& s, auto& m) { InsertRun(s, m, B / 2, 3 * B + 7, "run"); }},
        {"insert at the first line", 2 * B, [](auto& s, auto& m) { InsertRun(s, m, 0, B + 1, "top"); }},
        {"delete a whole block", 4 * B, [](auto& s, auto& m) { DeleteRun(s, m, B, B); }},
        {"delete across three blocks", 4 * B, [](auto& s, auto& m) { DeleteRun(s, m, B - 3, B + 9); }},
        {"delete the first and the last line of a block",
         3 * B,
         [](auto& s, auto& m) {
             DeleteRun(s, m, 2 * B - 1, 1);
             DeleteRun(s, m, B, 1);
         }},
        {"delete every line", 3 * B, [](auto& s, auto& m) { DeleteRun(s, m, 0, 3 * B); }},
        {"delete every line, then insert", 2 * B,
         [](auto& s, auto& m) {
             DeleteRun(s, m, 0, 2 * B);
             InsertRun(s, m, 0, 4, "again");
         }},
        {"delete past the end is cut at the end", 2 * B,
         [](auto& s, auto& m) {
             // Deleting 100 lines from 4 before the end removes only those 4 lines.
             s.DeleteLines(2 * B - 4, 100);
             m.resize(m.size() - 4);
         }},
        {"empty text: insert, delete, insert", 0,
         [](auto& s, auto& m) {
             InsertRun(s, m, 0, 1, "a");
             DeleteRun(s, m, 0, 1);
             InsertRun(s, m, 0, 2, "b");
         }},
        {"lines added one by one to an empty store", 0,
         [](auto& s, auto& m) {
             for (int i = 0; i < 2 * B + 1; ++i) {
                 s.Add("add" + std::to_string(i));
                 m.push_back(TModelLine{"add" + std::to_string(i)});
             }
         }},
        {"small blocks left by deletes merge and stay whole", 6 * B,
         [](auto& s, auto& m) {
             // Each delete runs from B / 2 before a multiple of B to just short of B / 2 past it.
             // Going from the highest multiple down keeps the lower positions where they were.
             for (int k = 5; k >= 1; --k)
                 DeleteRun(s, m, k * B - B / 2, B - 2);
         }},
        {"exchange across blocks moves text, values and object only", 3 * B,
         [](auto& s, auto& m) {
             // Exchange swaps text, values and object, while flags, states, paragraph index and
             // hidden mark stay with the line number, as the model swap mirrors.
             s.Exchange(3, 2 * B + 1);
             TModelLine& a = m[3];
             TModelLine& b = m[static_cast<size_t>(2 * B + 1)];
             std::swap(a.Text, b.Text);
             std::swap(a.Data, b.Data);
             std::swap(a.Object, b.Object);
         }},
    };
    // Hidden lines are enabled, the text is loaded and each line is marked, then everything is
    // compared before the edit, so any difference afterward comes from the edit alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEasyStrings s;
        s.SetHiddenLinesEnabled(true);
        TModel m = ModelOf(c.Lines);
        s.SetText(TextOf(m));
        MarkLines(s, m);
        ASSERT_EQ(Differences(s, m), "");
        c.Edit(s, m);
        EXPECT_EQ(Differences(s, m), "");
        // The store keeps working after the edit: a line in the middle changes and reads back.
        if (s.Count() > 0) {
            const int mid = s.Count() / 2;
            s.Put(mid, "changed");
            m[static_cast<size_t>(mid)].Text = "changed";
            EXPECT_EQ(Differences(s, m), "");
        }
    }
}

TEST(LineStoreBlocks, RunsAreOneChange)
{
    TEasyStrings s;
    s.SetText("a\nb\nc\n");
    int changing = 0, changed = 0;
    s.OnChanging = [&](TObject*) { ++changing; };
    s.OnChange = [&](TObject*) { ++changed; };
    s.InsertLines(1, {"x", "y", "z"});
    // One InsertLines call of three lines sends one OnChanging and one OnChange, and marks lines
    // from 1 to 2147483647, the rest of the text.
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(s.ChangedFrom, 1);
    EXPECT_EQ(s.ChangedTo, 2147483647);
    s.DeleteLines(2, 3);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(s.ChangedFrom, 2);
    EXPECT_EQ((std::vector<std::string>{s[0], s[1], s[2]}), (std::vector<std::string>{"a", "x", "c"}));
    // Bad places change nothing and send nothing.
    s.InsertLines(-1, {"q"});
    // With three lines, 3 is a valid place to insert but 4 is not; deleting at 3 and deleting zero
    // lines also change nothing.
    s.InsertLines(4, {"q"});
    s.DeleteLines(3, 1);
    s.DeleteLines(0, 0);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(s.Count(), 3);
}

TEST(LineStoreBlocks, CharDataViewAndWriter)
{
    TEasyStrings s;
    s.SetText("abc\n\n");
    EXPECT_TRUE(s.GetCharData(0).empty());
    {
        TEasyCharDataRef& w = s.CharData(0);
        w.resize(3);  // new values are 0, as a vector's
        w[1] = 7;
        EXPECT_EQ(s.GetCharData(0), (std::vector<uint16_t>{0, 7, 0}));
        // After this resize the values are {0, 7, 0, 9, 9}; assigning elements 1 to 3 of them
        // leaves {7, 0, 9}.
        w.resize(5, 9);
        w.assign(w.begin() + 1, w.begin() + 4);  // a part of its own values
    }
    EXPECT_EQ(s.GetCharData(0), (std::vector<uint16_t>{7, 0, 9}));
    const std::vector<uint16_t> copy = s.GetCharData(0);  // readers keeping a vector still compile
    EXPECT_EQ(copy, (std::vector<uint16_t>{7, 0, 9}));
    s.CharData(1).assign(2, 5);
    // Each value reads out as two bytes, low byte first, so two values of 5 give four bytes.
    EXPECT_EQ(s.GetCharDataText(1), std::string("\x05\x00\x05\x00", 4));
    s.SetCharData(0, {});
    EXPECT_TRUE(s.GetCharData(0).empty());
    EXPECT_THROW(s.CharData(2), EEasyEditError);
    EXPECT_TRUE(s.GetCharData(-1).empty());
}

TEST(LineStoreBlocks, CompactValuesReadAndWriteAsWritten)
{
    // Each form the store may keep values in reads back as written, and a writer on a
    // compacted line sees and changes the same values.
    struct Case {
        const char* Name;
        std::vector<uint16_t> Values;
    };
    const std::vector<Case> cases = {
        {"all one value", {7, 7, 7, 7}},
        {"all no token", {65535, 65535}},
        {"small values and no token (one byte each)", {0, 1, 254, 65535, 3}},
        {"a value of 255 keeps 16 bits", {1, 255, 2}},
        {"large values keep 16 bits", {1, 32759, 65534}},
        {"one value", {300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEasyStrings s;
        s.SetText("x\ny\n");
        s.SetCharData(0, c.Values);
        // The values are compacted, then read back through every reader and changed through the
        // writer.
        s.CompactCharData(0);
        EXPECT_EQ(s.GetCharData(0), c.Values);
        EXPECT_EQ(s.GetCharData(0).ToVector(), c.Values);
        // Positions are one-based, so position size() holds the last value.
        EXPECT_EQ(s.GetCharValue(0, static_cast<int>(c.Values.size())), c.Values.back());
        std::vector<uint16_t> changed = c.Values;
        changed[0] = 9;
        s.CharData(0)[0] = 9;
        EXPECT_EQ(s.GetCharData(0), changed);
        s.Exchange(0, 1);
        EXPECT_EQ(s.GetCharData(1), changed);
        EXPECT_TRUE(s.GetCharData(0).empty());
    }
    // A very long line with one value costs no allocation of its length, and reads as written.
    TEasyStrings s;
    s.SetText("z\n");
    s.FillCharData(0, size_t{1} << 30, 4);
    EXPECT_EQ(s.GetCharData(0).size(), size_t{1} << 30);
    EXPECT_EQ(s.GetCharData(0)[(size_t{1} << 30) - 1], 4);
    // Filling zero values leaves the line with none.
    s.FillCharData(0, 0, 4);
    EXPECT_TRUE(s.GetCharData(0).empty());
}

TEST(LineStoreBlocks, HiddenMarksBehindAPastedRunShiftOnce)
{
    // Lines inserted one by one above hidden lines: the marks follow their lines.
    TEasyStrings s;
    TModel m = ModelOf(3 * B);
    s.SetText(TextOf(m));
    s.SetHiddenLinesEnabled(true);
    for (int i = 2 * B; i < 3 * B; i += 3) {
        s.SetLineVisible(i, false);
        m[static_cast<size_t>(i)].Hidden = true;
    }
    for (int i = 0; i < 500; ++i)
        InsertRun(s, m, 100 + i, 1, "p");
    for (int i = 0; i < 200; ++i)
        DeleteRun(s, m, 400 - i, 1);
    EXPECT_EQ(Differences(s, m), "");
    // A mark set while a shift waits lands on the right line.
    InsertRun(s, m, 10, 5, "q");
    s.SetLineVisible(12, false);
    m[12].Hidden = true;
    DeleteRun(s, m, 20, 7);
    EXPECT_EQ(Differences(s, m), "");
}

TEST(LineStoreModel, RandomEditsAgainstPlainLines)
{
    // A fixed seed gives every run the same sequence, so a failing step number repeats.
    std::mt19937 rng(20251213);
    // pick(N) gives a value from 0 to N - 1, and 0 when N is not positive.
    auto pick = [&rng](int N) { return N <= 0 ? 0 : static_cast<int>(rng() % static_cast<uint32_t>(N)); };
    TEasyStrings s;
    s.SetHiddenLinesEnabled(true);
    TModel m = ModelOf(2000);
    s.SetText(TextOf(m));
    TObject objects[3];
    for (int step = 0; step < 100000; ++step) {
        const int n = s.Count();
        // op, out of 100, picks the kind: 0-3 runs, 4-19 single inserts, 20-29 single deletes,
        // 30-44 new text, 45-54 visibility, 55-61 flags and level, 62-79 values and states, 80-85
        // paragraph and object, 86-91 exchange, 92 fold, 93 a rare reload, and the rest a row
        // read. A kind whose condition fails on a short text falls through to the later branches.
        const int op = pick(100);
        if (op < 4) {
            // A run of 1 to 5,000 lines, where a large text prefers deleting.
            const int len = 1 + pick(pick(2) ? 50 : 5000);
            // Deletes when there are over 1500 lines, otherwise by coin flip when any line exists;
            // the delete is cut at the last line.
            if (n > 1500 || (n > 0 && pick(2))) {
                const int at = pick(n);
                DeleteRun(s, m, at, std::min(len, n - at));
            } else {
                InsertRun(s, m, pick(n + 1), len, "r" + std::to_string(step) + ".");
            }
        } else if (op < 20) {
            const int at = pick(n + 1);
            const std::string text = "i" + std::to_string(step);
            s.Insert(at, text);
            m.insert(m.begin() + at, TModelLine{text});
        } else if (op < 30 && n > 0) {
            const int at = pick(n);
            s.Delete(at);
            m.erase(m.begin() + at);
        } else if (op < 45 && n > 0) {
            const int at = pick(n);
            const std::string text = std::string(static_cast<size_t>(pick(12)), static_cast<char>('a' + pick(26)));
            s.Put(at, text);
            m[static_cast<size_t>(at)].Text = text;
        } else if (op < 55 && n > 0) {
            const int at = pick(n);
            const bool visible = pick(3) == 0;
            s.SetLineVisible(at, visible);
            m[static_cast<size_t>(at)].Hidden = !visible;
        } else if (op < 62 && n > 0) {
            const int at = pick(n);
            const uint8_t flags = static_cast<uint8_t>(pick(2) ? lfInBlock : lfCharDataValid);
            s.SetFlags(at, flags);
            s.SetLevel(at, static_cast<uint8_t>(pick(4)));
            m[static_cast<size_t>(at)].Flags = flags;
            // The model takes the level back from the store, so the level written is not itself
            // compared.
            m[static_cast<size_t>(at)].Level = s.GetLevel(at);
        } else if (op < 80 && n > 0) {
            // Token values: written through the writer, by position, or whole.
            const int at = pick(n);
            TModelLine& l = m[static_cast<size_t>(at)];
            switch (pick(3)) {
            case 0: {
                TEasyCharDataRef& w = s.CharData(at);
                w.resize(l.Text.size());
                l.Data.resize(l.Text.size());
                for (size_t k = 0; k < l.Text.size(); ++k)
                    l.Data[k] = w[k] = static_cast<uint16_t>(pick(70000));
                break;
            }
            case 1: {
                const int pos = 1 + pick(8);
                const int count = 1 + pick(5);
                const uint16_t value = static_cast<uint16_t>(pick(65536));
                s.SetCharValues(at, pos, value, count);
                // SetCharValues fills count values starting at one-based pos. The model fills any
                // gap before pos with 65535, as the store reads it: with empty values, pos 3 and
                // count 2 give {65535, 65535, v, v}.
                if (l.Data.size() < static_cast<size_t>(pos - 1 + count))
                    l.Data.resize(static_cast<size_t>(pos - 1 + count), 65535);
                std::fill(l.Data.begin() + pos - 1, l.Data.begin() + pos - 1 + count, value);
                break;
            }
            default:
                l.Data.assign(static_cast<size_t>(pick(4)), static_cast<uint16_t>(step));
                s.SetCharData(at, l.Data);
            }
            l.StartState = static_cast<uint16_t>(pick(9));
            l.EndState = static_cast<uint16_t>(pick(9));
            s.SetStartState(at, l.StartState);
            s.SetEndState(at, l.EndState);
        } else if (op < 86 && n > 0) {
            const int at = pick(n);
            m[static_cast<size_t>(at)].Para = static_cast<uint16_t>(pick(3) ? pick(100) : 65535);
            s.SetParaIndex(at, m[static_cast<size_t>(at)].Para);
            TObject* object = pick(2) ? &objects[pick(3)] : nullptr;
            s.PutObject(at, object);
            m[static_cast<size_t>(at)].Object = object;
        } else if (op < 92 && n > 1) {
            const int a = pick(n);
            const int b = pick(n);
            s.Exchange(a, b);
            TModelLine& x = m[static_cast<size_t>(a)];
            TModelLine& y = m[static_cast<size_t>(b)];
            std::swap(x.Text, y.Text);
            std::swap(x.Data, y.Data);
            std::swap(x.Object, y.Object);
        } else if (op < 93 && n > 0) {
            // Folding: a collapsed start hides its body at its level.
            const int at = pick(n);
            // A fold can hide or show many lines, so the model copies every hidden mark and flag
            // from the store, and this step checks only the other data.
            s.SetLineCollapsed(at, pick(2) == 0);
            for (int i = 0; i < s.Count(); ++i) {
                m[static_cast<size_t>(i)].Hidden = s.GetHidden(i);
                m[static_cast<size_t>(i)].Flags = s.GetFlags(i);
            }
        } else if (op < 94 && pick(20) == 0) {
            // Now and then a new text, loaded.
            m = ModelOf(pick(3000));
            s.SetText(TextOf(m));
        } else {
            // A read of the row mapping between edits takes the waiting shift of the hidden marks.
            if (n > 0)
                (void)s.LineToRow(pick(n));
        }
        // Every hundredth step checks the row of every line; the other steps check a sample.
        ASSERT_EQ(Differences(s, m, step % 100 == 0), "") << "step " << step << " op " << op;
    }
}

// Whether a line holds a tab is kept with the line; every way its text changes must keep the
// answer true: edits in place of a long line's own text (with and without a tab in the new part),
// breaks and joins that move the text, exchanges, stores and loads.
TEST(LineStoreBlocks, TabAnswerFollowsTheText)
{
    std::mt19937 rng(2612);
    auto pick = [&rng](int N) { return N <= 0 ? 0 : static_cast<int>(rng() % static_cast<uint32_t>(N)); };
    const std::string longText(70000, 'x');  // long enough to be edited in place
    TEasyStrings s;
    // The loaded lines mix a tab line, a plain line, a lone tab and the long line.
    s.SetText("a\tb\nplain\n\t\n" + longText + "\nshort\n");
    auto check = [&s](int Step) {
        for (int i = 0; i < s.Count(); ++i)
            ASSERT_EQ(s.HasTab(i), s.RawView(i).find('\t') != std::string_view::npos) << "line " << i << " step " << Step;
    };
    for (int step = 0; step < 4000; ++step) {
        // Every answer is asked first, so a stale kept answer would show after the change.
        check(step);
        const int n = s.Count();
        const int at = pick(n);
        const std::string_view now = s.RawView(at);
        // cut is a split point anywhere from 0 to the line's length; the new part is a tab one
        // time in three.
        const size_t cut = now.empty() ? 0 : static_cast<size_t>(pick(static_cast<int>(now.size()) + 1));
        const std::string part = pick(3) == 0 ? "\t" : "yz";
        switch (pick(9)) {
        case 0:
        case 1: {
            // The source's own edit: head, blanks, a new part, tail (in place in a long line).
            const size_t gone = std::min<size_t>(static_cast<size_t>(pick(3)), now.size() - cut);
            s.StoreParts(at, now.substr(0, cut), static_cast<size_t>(pick(2)), part, now.substr(cut + gone));
            break;
        }
        case 2:
            // Splits at 0 or at cut, moving the text after that point to a new line.
            s.SplitLine(at, pick(3) == 0 ? 0 : cut);
            break;
        case 3:
            if (at + 1 < n)
                s.MergeWithNext(at, pick(3) == 0 ? 0 : cut, static_cast<size_t>(pick(2)));
            break;
        case 4:
            s.Exchange(at, pick(n));
            break;
        case 5:
            s.Put(at, pick(2) ? std::string(now) + part : part);
            break;
        case 6:
            s.Insert(at, pick(2) ? longText : part);
            break;
        case 7:
            // Deletes only while more than three lines remain.
            if (n > 3)
                s.Delete(at);
            break;
        default:
            // One in fifty of the remaining picks reloads a short text holding a tab line and the
            // long line.
            if (pick(50) == 0)
                s.SetText("\tx\n" + longText + "\n");
        }
    }
    // A last check covers the final step's change.
    check(-1);
}
