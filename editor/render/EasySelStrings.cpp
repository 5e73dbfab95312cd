// Selection view: the editor's current selection as read-only lines.
#include "editor/render/EasySelStrings.h"

#include <algorithm>

namespace pendrel {

namespace {

// A display column of a line as a character index.
int CharIndex(const IEasyEditorView& E, int Line, int Column)
{
    // With SourceUseTab, selection X values are display columns that tabs widen, so they are
    // mapped to character indexes. Otherwise a column is the index.
    return E.SourceUseTab() ? E.DisplayToChar(Line, Column) : Column;
}

std::string Slice(const std::string& S, int From, int To)
{
    // Both ends are clamped into the string and To is never below From. Out-of-range or reversed
    // bounds therefore give an empty string instead of throwing.
    From = std::clamp(From, 0, static_cast<int>(S.size()));
    To = std::clamp(To, From, static_cast<int>(S.size()));
    return S.substr(static_cast<size_t>(From), static_cast<size_t>(To - From));
}

} // namespace

int TEasySelStrings::GetCount() const
{
    if (!FEditor)
        return 0;
    const TPoint s = FEditor->SelectionStart(), e = FEditor->SelectionEnd();
    switch (FEditor->SelectionMode()) {
    // A stream selection has one string per line from s.Y to e.Y. A column selection with word
    // wrap counts display rows instead.
    case TEasyBlockMode::bmStream: return std::max(0, e.Y - s.Y + 1);
    case TEasyBlockMode::bmColumn:
        if (FEditor->WordWrap())
            return std::max(0, FEditor->TextToRow(e) - FEditor->TextToRow(s) + 1);
        return std::max(0, e.Y - s.Y + 1);
    default: return 0;
    }
}

std::string TEasySelStrings::Get(int Index) const
{
    if (!FEditor || Index < 0 || Index >= GetCount())
        return {};
    const TPoint s = FEditor->SelectionStart(), e = FEditor->SelectionEnd();
    if (FEditor->SelectionMode() == TEasyBlockMode::bmStream) {
        const int line = s.Y + Index;
        const std::string text = FEditor->LineText(line);
        const int n = static_cast<int>(text.size());
        // A selection on one line takes s.X to e.X. Otherwise the first line runs from s.X to its
        // end, the last from its start to e.X, and middle lines are whole.
        if (s.Y == e.Y)
            return Slice(text, CharIndex(*FEditor, line, s.X), CharIndex(*FEditor, line, e.X));
        if (Index == 0)
            return Slice(text, CharIndex(*FEditor, line, s.X), n);
        if (line == e.Y)
            return Slice(text, 0, CharIndex(*FEditor, line, e.X));
        return text;
    }
    // Column block: the block's part of each display row.
    const bool wrap = FEditor->WordWrap();
    // Index counts display rows from the selection's first row. The editor supplies each row's
    // character range, and an empty range gives an empty string.
    const int row = (wrap ? FEditor->TextToRow(s) : s.Y) + Index;
    int from = 0, to = 0;
    FEditor->GetRowSelection(row, from, to);
    if (to <= from)
        return {};
    return Slice(wrap ? FEditor->RowText(row) : FEditor->LineText(row), from, to);
}

void TEasySelStrings::Clear()
{
    if (FEditor && !FEditor->Destroying())
        FEditor->DeleteSelection();
}

} // namespace pendrel
