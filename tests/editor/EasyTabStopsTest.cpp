// Tab stops and the word-wrap map: stop lists, tab expansion, column mapping and row lookup.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <malloc.h>
#include <random>

#include "editor/buffer/EasyTabStops.h"
#include "editor/base/EasyUtils.h"

namespace pendrel {
namespace {

// Each row gives a stop list, a column and the expected next and previous stops. The rows show how
// stops continue past the list's end: "4,6" keeps the last gap of 2, so column 6 goes to 8 and
// column 9 to 10. "2,3,10" keeps a gap of 7, so column 10 goes to 17. "8" alone repeats every 8.
// The empty list acts like "8", so column 3 goes to 8. Any column at or before the first stop has
// 0 as its previous stop.
TEST(TabStops, NextAndPrevStops)
{
    struct Row {
        const char* stops;
        int col;
        int next;
        int prev;
    };
    const Row rows[] = {
        {"4,6", 0, 4, 0},   {"4,6", 4, 6, 0},  {"4,6", 5, 6, 4},  {"4,6", 6, 8, 4},   {"4,6", 7, 8, 6},
        {"4,6", 9, 10, 8},  {"8", 0, 8, 0},    {"8", 20, 24, 16}, {"8", 16, 24, 8},   {"8", 17, 24, 16},
        {"8", 2000000000, 2000000008, 1999999992},
        {"8", 2147483646, INT_MAX, 2147483640},
        {"8", INT_MAX, INT_MAX, 2147483640},
        {"", 3, 8, 0},
        {"2,3,10", 3, 10, 2},  {"2,3,10", 10, 17, 3}, {"2,3,10", 11, 17, 10},
    };
    // A fresh list per row, so no row sees stops set by an earlier one.
    for (const Row& r : rows) {
        TTabStopList t;
        t.SetTabStops(r.stops);
        EXPECT_EQ(t.NextTabStop(r.col), r.next) << r.stops << " col " << r.col;
        EXPECT_EQ(t.PrevTabStop(r.col), r.prev) << r.stops << " col " << r.col;
    }
}

// Each bad list must throw an Exception with the given message and leave the earlier "3,5" list
// fully in place. The rejected cases are duplicates, zero, a falling order, negatives, a stop
// above 1000, INT_MAX and non-numbers.
TEST(TabStops, InvalidListsChangeNothing)
{
    struct Row {
        const char* stops;
        const char* message;
    };
    const Row rows[] = {
        {"4,4", "Invalid Tab Stop"},
        {"0", "Invalid Tab Stop"},
        {"8,4", "Invalid Tab Stop"},
        {"-3", "Invalid Tab Stop"},
        {"4,1001", "Invalid Tab Stop"},
        {"2147483647", "Invalid Tab Stop"},
        {"4,x", "'x' is not a valid integer value"},
    };
    for (const Row& r : rows) {
        TTabStopList t;
        // A known good list set first, so the asserts below can prove it survived the failed call.
        t.SetTabStops("3,5");
        try {
            t.SetTabStops(r.stops);
            // Reached only when SetTabStops did not throw.
            ADD_FAILURE() << r.stops << " accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), r.message) << r.stops;
        }
        // The stop string, the parsed vector and the lookups must all still reflect "3,5".
        EXPECT_EQ(t.TabStops(), "3,5");
        EXPECT_EQ(t.Stops(), (std::vector<int>{3, 5}));
        EXPECT_EQ(t.NextTabStop(3), 5);
    }
}

// A default list has stops every 8, so "abc\t" fills to column 8.
TEST(TabStops, ExpandAndColumnMapping)
{
    TTabStopList t;
    EXPECT_EQ(t.ExpandTabs("\tx"), std::string(8, ' ') + "x");
    EXPECT_EQ(t.ExpandTabs("abc\tx"), "abc     x");
    // Decisions: tabs strictly before X count.
    EXPECT_EQ(t.CharToDisplay("\tabc", 0), 0);
    // Index 1 is just past the tab, which ends at column 8.
    EXPECT_EQ(t.CharToDisplay("\tabc", 1), 8);
    // Index 6 is two past the end of the 4-character line: the line ends at display 11, and 11
    // plus 2 gives 13.
    EXPECT_EQ(t.CharToDisplay("\tabc", 6), 13);
    // Sentinel -1 values show that the call writes both outputs.
    int offset = -1, width = -1;
    // Column 3 falls inside the tab at index 0. It is 3 columns into the tab, and the width is
    // next stop minus start minus 1, that is 8 - 0 - 1 = 7.
    EXPECT_EQ(t.DisplayToChar("\tabc", 3, offset, width), 0);
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(t.DisplayToChar("\tabc", 8, offset, width), 1);
    EXPECT_EQ(offset, 0);
    // Past the end, each extra column counts as one character: 4 + (20 - 11) = 13.
    EXPECT_EQ(t.DisplayToChar("\tabc", 20, offset, width), 13);
    EXPECT_EQ(t.DisplayToChar("ab", 1, offset, width), 1);
}

// mallinfo2().uordblks is glibc's count of allocated heap bytes, so equal readings before and
// after mean the lookups allocated nothing.
TEST(TabStops, FarColumnsNeedNoCache)
{
    TTabStopList t;
    t.SetTabStops("8");
    // Each call is a search plus a formula: far columns are as cheap as near ones and
    // allocate nothing.
    const size_t before = mallinfo2().uordblks;
    int sum = 0;
    for (int i = 0; i < 1000; ++i)
        sum += t.NextTabStop(2000000000 + i * 8) - (2000000008 + i * 8);
    sum += t.NextTabStop(2147483646) - INT_MAX;
    const size_t after = mallinfo2().uordblks;
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(after, before);
}

// For every character index, including 3 past the line end, mapping to a display column and back
// must return the same index. The offset must be 0, since such a column is always a character's
// start.
TEST(TabStops, DisplayToCharInvertsCharToDisplay)
{
    // A fixed seed keeps the random lines the same on every run.
    std::mt19937 rng(7);
    const char* lists[] = {"8", "4", "2,5,9", "3,4,12,13"};
    for (const char* l : lists) {
        TTabStopList t;
        t.SetTabStops(l);
        for (int n = 0; n < 200; ++n) {
            std::string line;
            int len = static_cast<int>(rng() % 20);
            for (int i = 0; i < len; ++i)
                line += rng() % 3 == 0 ? '\t' : 'a';
            for (int x = 0; x <= len + 3; ++x) {
                int o = 0, w = 0;
                int col = t.CharToDisplay(line, x);
                EXPECT_EQ(t.DisplayToChar(line, col, o, w), x) << l << " " << x;
                EXPECT_EQ(o, 0);
            }
            // Display columns follow the expansion.
            std::string expanded = t.ExpandTabs(line);
            EXPECT_EQ(t.CharToDisplay(line, len), static_cast<int>(expanded.size()));
        }
    }
}

// coreutils expand with the same stops ("a,...,L,+D" continues like our list).
TEST(TabStops, ExpandAgreesWithCoreutils)
{
    // coreutils' expand is needed as the outside reference; the test is skipped where it is not
    // installed.
    if (std::system("command -v expand >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "coreutils expand not found";
    std::mt19937 rng(11);
    const char* lists[] = {"8", "3", "2,5,9", "4,6", "1,2,7,10"};
    for (const char* l : lists) {
        TTabStopList t;
        t.SetTabStops(l);
        const auto& s = t.Stops();
        std::string arg;
        // expand takes a single number as a repeating width. Otherwise it takes the stops, then
        // "+D" with D the last gap. For "2,5,9" that gives "2,5,9,+4", which continues like the
        // list does.
        if (s.size() == 1) {
            arg = std::to_string(s[0]);
        } else {
            for (size_t i = 0; i < s.size(); ++i)
                arg += std::to_string(s[i]) + ",";
            arg += "+" + std::to_string(s.back() - s[s.size() - 2]);
        }
        std::string input, expect;
        for (int n = 0; n < 40; ++n) {
            std::string line;
            int len = static_cast<int>(rng() % 30);
            for (int i = 0; i < len; ++i) {
                int k = static_cast<int>(rng() % 4);
                // Lines mix tabs, spaces and letters, so spaces before tabs are covered as well.
                line += k == 0 ? '\t' : (k == 1 ? ' ' : static_cast<char>('a' + rng() % 26));
            }
            input += line + "\n";
            expect += t.ExpandTabs(line) + "\n";
        }
        std::string in = testing::TempDir() + "h5_expand_in.txt";
        FILE* f = std::fopen(in.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(input.data(), 1, input.size(), f);
        std::fclose(f);
        // LC_ALL=C makes expand count bytes, matching ExpandTabs on plain ASCII.
        std::string cmd = "LC_ALL=C expand -t " + arg + " " + in;
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_TRUE(p);
        std::string out;
        char buf[4096];
        size_t got;
        // Reads the pipe until it is empty, so output of any length is collected.
        while ((got = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, got);
        pclose(p);
        EXPECT_EQ(out, expect) << l;
    }
}

// ---- wrap list -----------------------------------------------------------------

TEST(WrapList, FindRowAtRowEnds)
{
    TEasyWrapList w;
    w.Add({0, 10, 0});
    w.Add({0, 20, 10});
    w.Add({1, 5, 0});
    // A column on the split belongs to the earlier row when the flag is true, and to the later row
    // when it is false.
    EXPECT_EQ(w.FindRow({10, 0}, true), 0);
    EXPECT_EQ(w.FindRow({10, 0}, false), 1);
    EXPECT_EQ(w.FindRow({20, 0}, false), -1);
    EXPECT_EQ(w.FindRow({20, 0}, true), 1);
    EXPECT_EQ(w.FindRow({INT_MAX, 1}, false), -1);
    EXPECT_EQ(w.FindRow({3, 1}, false), 2);
    EXPECT_EQ(w.FindRow({3, 7}, false), -1);

    TPoint r;
    w.TextToWrapPos({12, 0}, false, r);
    EXPECT_EQ(r, (TPoint{2, 1}));
    // No row holds column 30, and the expected result is the input unchanged.
    w.TextToWrapPos({30, 0}, false, r);
    EXPECT_EQ(r, (TPoint{30, 0}));
    w.WrapToTextPos({4, 1}, r);
    EXPECT_EQ(r, (TPoint{14, 0}));
    w.WrapToTextPos({4, 9}, r);
    EXPECT_EQ(r, (TPoint{4, 1}));
    // The "beyond" form instead counts one text line per row past the last: 1 + (9 - 2) = 8.
    w.WrapToTextPosBeyond({4, 9}, r);
    EXPECT_EQ(r, (TPoint{4, 8}));
}

TEST(WrapList, RequestsMissingRowsWithLookAhead)
{
    TEasyWrapList w;
    std::vector<std::pair<int, int>> asked;
    w.OnNeedWrap = [&](TObject*, int From, int To) {
        asked.emplace_back(From, To);
        for (int l = From; l <= std::min(To, 999); ++l)
            w.Add({l, 10, 0});
    };
    EXPECT_EQ(w.FindRow({3, 5}, false), 5);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::pair<int, int>{0, 261}));
    EXPECT_EQ(w.FindRow({3, 100}, false), 100);
    EXPECT_EQ(asked.size(), 1u);
    TPoint r;
    w.WrapToTextPos({1, 300}, r);
    ASSERT_EQ(asked.size(), 2u);
    // Row 300 lies past the 262 rows held, so the next request starts right after them.
    EXPECT_EQ(asked[1].first, 262);
    EXPECT_EQ(r, (TPoint{1, 300}));
    w.DeleteRows(10, 999);
    // Deleting rows 10 to 999 leaves the first 10.
    EXPECT_EQ(w.Count(), 10);
    w.Clear();
    EXPECT_EQ(w.Count(), 0);
}


// Both lambdas are plain per-character references. They use 64-bit sums so that the expected
// values cannot overflow.
TEST(TabStops, ColumnMappingMatchesACharByCharWalk)
{
    // Runs without tabs are passed in one step; the result is that of walking each character.
    TTabStopList t;
    t.SetTabStops("3 7 12");
    auto walkDisplay = [&t](std::string_view Line, int X) {
        int64_t disp = 0;
        const size_t end = std::min(static_cast<size_t>(std::max(X, 0)), Line.size());
        for (size_t i = 0; i < end; ++i)
            disp = Line[i] == '\t' ? t.NextTabStop(static_cast<int>(disp)) : disp + 1;
        // A column at or below 0 is returned as is. Past the line's end, each extra column adds
        // one display column.
        return X <= 0 ? X : static_cast<int>(disp + (X - static_cast<int64_t>(end)));
    };
    auto walkChar = [&t](std::string_view Line, int Col, int& Offset, int& Width) {
        Offset = Width = 0;
        int64_t disp = 0;
        for (size_t i = 0; i < Line.size(); ++i) {
            // The first character whose start reaches Col is the answer.
            if (Col <= disp)
                return static_cast<int>(i);
            if (Line[i] == '\t') {
                const int64_t next = t.NextTabStop(static_cast<int>(disp));
                // Col inside a tab maps to the tab, with Offset into it and Width as the columns
                // left after the first.
                if (Col < next) {
                    Offset = static_cast<int>(Col - disp);
                    Width = static_cast<int>(next - disp - 1);
                    return static_cast<int>(i);
                }
                disp = next;
            } else {
                ++disp;
            }
        }
        // Past the end, columns map one to one onto extra characters.
        return static_cast<int>(static_cast<int64_t>(Line.size()) + (Col - disp));
    };
    uint32_t seed = 99;
    auto next = [&seed](uint32_t N) {
        // A linear congruential step; the low 8 bits are dropped before taking the remainder.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % N;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        const uint32_t length = next(30);
        for (uint32_t i = 0; i < length; ++i)
            line += next(4) == 0 ? '\t' : 'a';
        // x runs from -2 to 37, so negative indexes and indexes past the end are both tested.
        const int x = static_cast<int>(next(40)) - 2;
        ASSERT_EQ(t.CharToDisplay(line, x), walkDisplay(line, x)) << "'" << line << "' " << x;
        int o1 = 0, w1 = 0, o2 = 0, w2 = 0;
        const int col = static_cast<int>(next(60)) - 2;
        ASSERT_EQ(t.DisplayToChar(line, col, o1, w1), walkChar(line, col, o2, w2)) << "'" << line << "' " << col;
        ASSERT_EQ(o1, o2);
        ASSERT_EQ(w1, w2);
    }
}

} // namespace
} // namespace pendrel
