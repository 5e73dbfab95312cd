// Tab stops and the word-wrap map: positions between text characters and display columns and rows.
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"
#include "platform/Types.h"

namespace pendrel {

// Lines the wrap list asks for beyond the one it needs.
constexpr int EasyWrapLookAhead = 256;

// The furthest tab stop a list may name (a column); beyond it "Invalid Tab Stop".
constexpr int MaxTabStop = 1000;

// User-defined tab stops ("8", or a list such as "4,8,16"); past the last stop the
// stops continue with the distance between the last two.
class TTabStopList : public TObject {
public:
    std::string ClassName() const override { return "TTabStopList"; }

    const std::string& TabStops() const { return FTabStops; }
    // Comma text of strictly increasing stops from 1 to MaxTabStop. Raises "Invalid Tab Stop"
    // or the integer conversion error; a failure changes nothing.
    void SetTabStops(const std::string& S);
    const std::vector<int>& Stops() const { return FStops; }

    // The smallest stop greater than Col (0-based); saturates at INT_MAX.
    int NextTabStop(int Col) const;
    // The largest stop below Col, or 0.
    int PrevTabStop(int Col) const;
    std::string ExpandTabs(std::string_view Line) const;
    // The display column of character index X (tabs before X widened).
    int CharToDisplay(std::string_view Line, int X) const;
    // The character index shown at display column Col; inside a tab's expansion Offset is
    // the distance from the tab's first column and TabWidth the tab's extra width.
    int DisplayToChar(std::string_view Line, int Col, int& Offset, int& TabWidth) const;

private:
    std::string FTabStops = "8";
    std::vector<int> FStops{8};
};

// What an editor measured for one display row (the rich editor's runs); freed with the last copy of its row.
class TEasyRowLayoutBase {
public:
    virtual ~TEasyRowLayoutBase() = default;
};

// One display row: characters StartChar up to (not including) EndChar of line Line.
struct TEasyWrapRow {
    int Line = 0;
    int EndChar = 0;
    int StartChar = 0;
    std::shared_ptr<TEasyRowLayoutBase> Layout;
    friend bool operator==(const TEasyWrapRow& A, const TEasyWrapRow& B)
    {
        return A.Line == B.Line && A.EndChar == B.EndChar && A.StartChar == B.StartChar;
    }
};

using TEasyNeedWrapEvent = std::function<void(TObject* Sender, int FromLine, int ToLine)>;

// The rows word wrap cut the lines into, ordered by line then end character; a row's
// position in the list is its row number. The editor fills it through OnNeedWrap.
class TEasyWrapList : public TObject {
public:
    std::string ClassName() const override { return "TEasyWrapList"; }

    int Count() const { return static_cast<int>(FRows.size()); }
    const TEasyWrapRow& Items(int Index) const { return FRows.at(static_cast<size_t>(Index)); }
    // Inserts a row in order and returns its row number.
    int Add(const TEasyWrapRow& Row);
    void Clear() { FRows.clear(); }
    // Removes every row of the lines FromLine to ToLine.
    void DeleteRows(int FromLine, int ToLine);

    // (character, line) -> (column, row); Pos unchanged when no row holds it.
    void TextToWrapPos(const TPoint& Pos, bool AtEnd, TPoint& Result);
    // (column, row) -> (character, line), the row clamped to the last one.
    void WrapToTextPos(const TPoint& Pos, TPoint& Result);
    // As WrapToTextPos; rows past the last one count one per line.
    void WrapToTextPosBeyond(const TPoint& Pos, TPoint& Result);
    // The row holding (X, Y), or -1. The end of a row matches only with AtEnd (or X = INT_MAX).
    int FindRow(const TPoint& Pos, bool AtEnd);
    // Asks OnNeedWrap for the rows up to Target (a row number when ByRow, else a line).
    void RequestRows(int Target, bool ByRow);

    TEasyNeedWrapEvent OnNeedWrap;

private:
    bool RowMatches(const TEasyWrapRow& R, int X, int Y, bool AtEnd) const;
    void WrapToText(const TPoint& Pos, TPoint& Result, bool Beyond);
    std::vector<TEasyWrapRow> FRows;
};

} // namespace pendrel
