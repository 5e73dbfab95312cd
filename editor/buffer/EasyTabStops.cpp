// Tab stops and the word-wrap map: positions between text characters and display columns and rows.
#include "editor/buffer/EasyTabStops.h"

#include <algorithm>
#include <cstdint>

#include "editor/base/EasyUtils.h"

namespace pendrel {

namespace {

// Clamps a 64-bit intermediate to the int range, so column arithmetic done in int64_t returns
// INT_MAX or INT_MIN instead of wrapping.
int Saturate(int64_t V)
{
    if (V > INT_MAX)
        return INT_MAX;
    if (V < INT_MIN)
        return INT_MIN;
    return static_cast<int>(V);
}

} // namespace

// ---- TTabStopList ------------------------------------------------------------

void TTabStopList::SetTabStops(const std::string& S)
{
    // An unchanged string returns early, which skips the parse and any exception it could raise.
    if (S == FTabStops)
        return;
    TStringList items;
    items.SetCommaText(S);
    std::vector<int> stops;
    stops.reserve(static_cast<size_t>(items.Count()));
    for (int i = 0; i < items.Count(); ++i) {
        int v = StrToInt(items[i]);
        // Each entry must lie in 1..MaxTabStop and be greater than the one before it, so "4,8,8"
        // fails at the second 8; FTabStops and FStops are assigned only after the loop, so a throw
        // leaves both as they were.
        if (v < 1 || v > MaxTabStop || (!stops.empty() && v <= stops.back()))
            throw EEasyEditError("Invalid Tab Stop");
        stops.push_back(v);
    }
    // A string with no items falls back to one stop at 8, so FStops is never empty; NextTabStop
    // and PrevTabStop rely on that when they call back().
    if (stops.empty())
        stops.push_back(8);
    FTabStops = S;
    FStops = std::move(stops);
}

int TTabStopList::NextTabStop(int Col) const
{
    // A column already saturated at INT_MAX stays there.
    if (Col == INT_MAX)
        return INT_MAX;
    // upper_bound finds the first stop strictly greater than Col, so a column that sits on a stop
    // moves on to the next one.
    auto it = std::upper_bound(FStops.begin(), FStops.end(), Col);
    if (it != FStops.end())
        return *it;
    // Past the last stop the stops go on with the last distance.
    int64_t last = FStops.back();
    // dist is the gap between the last two stops, or the single stop itself. With stops 4,8,16,
    // dist is 8, so Col 20 gives 16 + 0 + 8 = 24 and Col 24 gives 32.
    int64_t dist = FStops.size() >= 2 ? last - FStops[FStops.size() - 2] : last;
    int64_t col = Col;
    return Saturate(last + (col - last) / dist * dist + dist);
}

int TTabStopList::PrevTabStop(int Col) const
{
    int64_t last = FStops.back();
    // Beyond the last stop the result is the largest repeated stop below Col. With stops 4,8,16,
    // Col 24 gives k = 7/8 = 0, so 16, and Col 25 gives k = 1, so 24. The minus one keeps a column
    // that sits on a stop from returning itself.
    if (Col > last) {
        int64_t dist = FStops.size() >= 2 ? last - FStops[FStops.size() - 2] : last;
        int64_t k = (static_cast<int64_t>(Col) - last - 1) / dist;
        return Saturate(last + k * dist);
    }
    // lower_bound finds the first stop not below Col, so the stop before it is strictly below Col;
    // when there is none the answer is 0.
    auto it = std::lower_bound(FStops.begin(), FStops.end(), Col);
    if (it == FStops.begin())
        return 0;
    return *(it - 1);
}

std::string TTabStopList::ExpandTabs(std::string_view Line) const
{
    std::string result;
    result.reserve(Line.size());
    for (char c : Line) {
        if (c == '\t') {
            // The length of the output so far is the tab's display column, clamped to fit the int
            // parameter.
            int col = static_cast<int>(std::min<size_t>(result.size(), INT_MAX));
            int next = NextTabStop(col);
            // At least one space is written, so a tab still takes room even when NextTabStop
            // saturates at INT_MAX.
            result.append(static_cast<size_t>(std::max(next - col, 1)), ' ');
        } else {
            result += c;
        }
    }
    return result;
}

int TTabStopList::CharToDisplay(std::string_view Line, int X) const
{
    // Zero and negative indexes come back unchanged.
    if (X <= 0)
        return X;
    int64_t disp = 0;
    // Characters past the line end count one column each and are added at the return. With stops 8
    // and Line "a\tb", X 3 gives 1 for a, then 8 after the tab, then 9 after b; X 5 gives 11.
    size_t end = std::min(static_cast<size_t>(X), Line.size());
    // Runs without a tab are counted in one step (a long line is mostly such a run).
    for (size_t i = 0; i < end;) {
        // Searching only up to end keeps a tab at or after X from being counted.
        const size_t tab = Line.substr(0, end).find('\t', i);
        if (tab == std::string_view::npos) {
            disp += static_cast<int64_t>(end - i);
            break;
        }
        disp += static_cast<int64_t>(tab - i);
        disp = NextTabStop(Saturate(disp));
        i = tab + 1;
    }
    return Saturate(disp + (static_cast<int64_t>(X) - static_cast<int64_t>(end)));
}

int TTabStopList::DisplayToChar(std::string_view Line, int Col, int& Offset, int& TabWidth) const
{
    // Both outputs stay zero unless Col falls inside a tab's expansion.
    Offset = 0;
    TabWidth = 0;
    int64_t disp = 0;
    for (size_t i = 0; i < Line.size();) {
        // A Col at or before the current column, including a negative Col at the start, returns
        // the current character.
        if (Col <= disp)
            return static_cast<int>(i);
        // A run without a tab is passed in one step (a long line is mostly such a run); the
        // column is reached within Col - disp characters, so no further is searched.
        const size_t limit = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(Line.size()),
                                                                   static_cast<int64_t>(i) + (Col - disp)));
        size_t tab = Line.substr(0, limit).find('\t', i);
        if (tab == std::string_view::npos)
            tab = limit;
        const int64_t run = static_cast<int64_t>(tab - i);
        // A Col inside the tab-free run maps one to one onto a character of that run.
        if (Col <= disp + run)
            return Saturate(static_cast<int64_t>(i) + (Col - disp));
        disp += run;
        i = tab;
        // The line ended within the run, so the loop leaves for the end-of-line return.
        if (i == Line.size())
            break;
        int64_t next = NextTabStop(Saturate(disp));
        // With stops 8 and Line "a\tb", Col 5 falls in the tab that spans columns 1 to 7, so the
        // result is index 1 with Offset 4 and TabWidth 8 - 1 - 1 = 6.
        if (Col < next) {
            Offset = Saturate(Col - disp);
            TabWidth = Saturate(next - disp - 1);
            return static_cast<int>(i);
        }
        disp = next;
        ++i;
    }
    // Past the line end each column counts as one character, so Col 10 on "a\tb" gives 3 + 1 = 4.
    return Saturate(static_cast<int64_t>(Line.size()) + (Col - disp));
}

// ---- TEasyWrapList -------------------------------------------------------------

int TEasyWrapList::Add(const TEasyWrapRow& Row)
{
    // The order is by (Line, EndChar), and upper_bound places a new row after any equal one; the
    // insertion index returned is the row's row number.
    auto it = std::upper_bound(FRows.begin(), FRows.end(), Row, [](const TEasyWrapRow& a, const TEasyWrapRow& b) {
        return a.Line != b.Line ? a.Line < b.Line : a.EndChar < b.EndChar;
    });
    it = FRows.insert(it, Row);
    return static_cast<int>(it - FRows.begin());
}

void TEasyWrapList::DeleteRows(int FromLine, int ToLine)
{
    // The range is inclusive, and FromLine > ToLine removes nothing; the rows after the erased
    // ones move down and take lower row numbers.
    std::erase_if(FRows, [&](const TEasyWrapRow& r) { return r.Line >= FromLine && r.Line <= ToLine; });
}

void TEasyWrapList::RequestRows(int Target, bool ByRow)
{
    // Without a handler nothing is fetched, and callers work only with the rows already present.
    if (!OnNeedWrap)
        return;
    int count = Count();
    int lastLine = count > 0 ? FRows.back().Line : -1;
    if (ByRow) {
        if (Target <= count - 1)
            return;
        if (count > 0)
            Target = Saturate(static_cast<int64_t>(Target) - (count - lastLine));
    } else if (count > 0 && lastLine >= Target) {
        return;
    }
    OnNeedWrap(this, lastLine + 1, Saturate(static_cast<int64_t>(Target) + EasyWrapLookAhead));
}

bool TEasyWrapList::RowMatches(const TEasyWrapRow& R, int X, int Y, bool AtEnd) const
{
    if (R.Line != Y || X < R.StartChar)
        return false;
    // X == EndChar is the wrap point shared with the next row, so it belongs to this row only with
    // AtEnd; INT_MAX always matches at the end.
    return X < R.EndChar || (X == R.EndChar && (AtEnd || X == INT_MAX));
}

int TEasyWrapList::FindRow(const TPoint& Pos, bool AtEnd)
{
    // The rows are requested first so that line Y's rows can exist before the search.
    RequestRows(Pos.Y, false);
    const int X = Pos.X, Y = Pos.Y;
    // lower_bound lands on the first row of line Y whose EndChar is not below X.
    auto it = std::lower_bound(FRows.begin(), FRows.end(), std::pair<int, int>{Y, X},
                               [](const TEasyWrapRow& r, const std::pair<int, int>& k) {
                                   return r.Line != k.first ? r.Line < k.first : r.EndChar < k.second;
                               });
    int found = static_cast<int>(it - FRows.begin());
    int n = Count();
    if (found < n && RowMatches(FRows[static_cast<size_t>(found)], X, Y, AtEnd))
        return found;
    if (found > 0 && RowMatches(FRows[static_cast<size_t>(found - 1)], X, Y, AtEnd))
        return found - 1;
    // When the row found ends exactly at X and AtEnd is false, a later row of the same line that
    // starts at X holds the position. With rows [0,10) and [10,20), X 10 gives the second row, or
    // the first one with AtEnd.
    for (int i = found + 1; i < n && FRows[static_cast<size_t>(i)].Line == Y; ++i)
        if (RowMatches(FRows[static_cast<size_t>(i)], X, Y, AtEnd))
            return i;
    return -1;
}

void TEasyWrapList::TextToWrapPos(const TPoint& Pos, bool AtEnd, TPoint& Result)
{
    int row = FindRow(Pos, AtEnd);
    if (row < 0) {
        Result = Pos;
        return;
    }
    const TEasyWrapRow& r = FRows[static_cast<size_t>(row)];
    // X becomes a column within the row, and INT_MAX is kept so an end-of-line position stays at
    // the end.
    Result = {Pos.X == INT_MAX ? INT_MAX : Pos.X - r.StartChar, row};
}

void TEasyWrapList::WrapToText(const TPoint& Pos, TPoint& Result, bool Beyond)
{
    RequestRows(Pos.Y, true);
    int n = Count();
    if (n == 0) {
        Result = Pos;
        return;
    }
    // The row is clamped to the existing rows, so a negative Y gives row 0.
    int row = std::clamp(Pos.Y, 0, n - 1);
    const TEasyWrapRow& r = FRows[static_cast<size_t>(row)];
    Result = {Saturate(static_cast<int64_t>(Pos.X) + r.StartChar), r.Line};
    if (Beyond && Pos.Y > n - 1)
        Result.Y = Saturate(static_cast<int64_t>(r.Line) + (Pos.Y - (n - 1)));
}

void TEasyWrapList::WrapToTextPos(const TPoint& Pos, TPoint& Result) { WrapToText(Pos, Result, false); }

void TEasyWrapList::WrapToTextPosBeyond(const TPoint& Pos, TPoint& Result) { WrapToText(Pos, Result, true); }

} // namespace pendrel
