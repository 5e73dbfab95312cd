// Editing commands of the editor control: deletions, line breaks, tabs, block transformations,
// block copy and move, bookmarks, the clipboard and block insertion.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/view/EasyEditor.h"
#include "editor/view/EasyEditorScopes.h"
#include "platform/Clipboard.h"
#include "platform/Cp1252.h"

namespace pendrel {

namespace {

using EO = TEasyEditorOption;
using SO = TEasySourceOption;
using BM = TEasyBlockMode;

// Only space and tab count as blanks here, whereas UnindentLine and UnindentColumnBlock strip any
// byte up to ' ', control characters included.
bool IsBlankChar(char C) { return C == ' ' || C == '\t'; }

// Saturates a size to INT_MAX so string lengths can go to the int-based column and count APIs; a
// length above INT_MAX becomes INT_MAX rather than wrapping negative.
int ClampLength(size_t N) { return static_cast<int>(std::min<size_t>(N, INT_MAX)); }

// Splits clipboard or SelText text at CR LF, CR and LF; a text ending in a break gets an empty
// last line, an empty text gives no lines.
void SplitText(std::string_view Text, TStrings& Lines)
{
    TStringsUpdate update(Lines);
    Lines.Clear();
    if (Text.empty())
        return;
    size_t start = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c != '\r' && c != '\n')
            continue;
        // Example: "a\r\nb\n" adds "a" at i=1, skips the LF so start is 3, adds "b" at i=4 with
        // start 5, then the final Add gives the empty last line: ["a","b",""].
        Lines.Add(std::string(Text.substr(start, i - start)));
        // Only CR followed by LF is merged into one break; LF followed by CR counts as two breaks
        // and yields an empty line between them.
        if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    Lines.Add(std::string(Text.substr(start)));
}

// The selected text as lines: SelText joins rows with CR LF.
void SplitSelection(const std::string& Text, TStrings& Lines)
{
    TStringsUpdate update(Lines);
    Lines.Clear();
    // Unlike SplitText, a lone CR or LF stays inside its line, and an empty text still gives one
    // empty line; "x\r\n" gives ["x",""].
    size_t start = 0;
    for (;;) {
        const size_t at = Text.find("\r\n", start);
        if (at == std::string::npos) {
            Lines.Add(Text.substr(start));
            return;
        }
        Lines.Add(Text.substr(start, at - start));
        start = at + 2;
    }
}

// Column blocks map to 2 and every other mode, bmNone included, to 1; InsertBlockLines treats 2 as
// column layout and anything else as stream.
uint8_t ModeByte(TEasyBlockMode Mode) { return Mode == BM::bmColumn ? 2 : 1; }

std::string UpperCase(std::string S)
{
    for (char& c : S)
        c = static_cast<char>(Cp1252Upper(static_cast<uint8_t>(c)));
    return S;
}

std::string LowerCase(std::string S)
{
    for (char& c : S)
        c = static_cast<char>(Cp1252Lower(static_cast<uint8_t>(c)));
    return S;
}

// A byte whose upper-case form differs is upper-cased; any other byte is lower-cased, so letters
// swap case and characters without case stay as they are.
std::string ToggleCase(std::string S)
{
    for (char& c : S) {
        const uint8_t b = static_cast<uint8_t>(c);
        const uint8_t up = Cp1252Upper(b);
        c = static_cast<char>(up != b ? up : Cp1252Lower(b));
    }
    return S;
}

// Lower-cases everything first, then upper-cases only a non-delimiter that starts the text or
// directly follows a delimiter; with space as a delimiter, "hELLO wORLD" becomes "Hello World".
std::string Capitalize(std::string S, const TCharSet& Delimiters)
{
    S = LowerCase(std::move(S));
    bool start = true;
    for (char& c : S) {
        const bool delimiter = Delimiters.Contains(c);
        if (!delimiter && start)
            c = static_cast<char>(Cp1252Upper(static_cast<uint8_t>(c)));
        start = delimiter;
    }
    return S;
}

} // namespace

// ---- deletions and line breaks ------------------------------------------------------------------
void TCustomEasyEdit::DeleteText(uint8_t Code)
{
    TCustomEasyEditSource& s = EditSource();
    // Backspace during an incremental search shortens its pattern (a found text may be selected).
    if (Code == 2 && FIncSearchActive != 0 && !FIncSearchText.empty()) {
        IncSearchBackspace();
        return;
    }
    // When persistent blocks are off, any delete code with a block present only removes the
    // selection; the code's own deletion does not also run.
    if (FBlockMode != BM::bmNone && !HasOption(EO::eoPersistentBlocks)) {
        ClearSelection();
        return;
    }
    switch (Code) {
    case 2: {
        TSourceEditScope scope(s, opDelete);
        const TPoint c = s.Caret();
        // Within the line, or at its end, one character is deleted; with the caret past the line's
        // end or below the last line, only MoveCaret runs with the same code and nothing is
        // deleted.
        if (c.X > 0) {
            if (c.Y < s.LineCount() && c.X <= s.LineLength(c.Y))
                s.BackSpace();
            else
                MoveCaret(2);
        } else if (c.Y > 0 && c.Y <= s.LineCount()) {
            const int prev = c.Y - 1;
            const std::string raw = s.GetRawText(prev);
            int end = s.LineLength(prev);
            // Trailing blanks of the previous line are dropped before the join. Example: previous
            // line "ab  " has length 4, keep becomes 2, and column 2 < 4, so the caret goes to (2,
            // prev) and the two blanks are deleted; the join then happens at column 2.
            if (!s.HasOption(SO::srLeaveTrailSpaces)) {
                size_t keep = raw.size();
                while (keep > 0 && IsBlankChar(raw[keep - 1]))
                    --keep;
                const int column = s.HasOption(SO::srUseTab)
                                       ? s.TabStopList().CharToDisplay(raw, ClampLength(keep))
                                       : ClampLength(keep);
                if (column < end) {
                    s.SetCaret(column, prev);
                    s.DeleteText(INT_MAX);
                }
                end = column;
            }
            s.SetCaret(end, prev);
            s.JoinLines();
        }
        break;
    }
    // Deletes the character at the caret, or joins the next line when the caret is at or past the
    // line's end; below the last line nothing happens.
    case 3: {
        TSourceEditScope scope(s, opDelete);
        const TPoint c = s.Caret();
        if (c.Y >= s.LineCount())
            break;
        if (s.LineLength(c.Y) > c.X)
            s.DeleteText(1);
        else
            s.JoinLines();
        break;
    }
    // These codes select by a caret move from the caret and then run command 25, which
    // ExecuteCommand maps to ClearSelection, so the text moved over is deleted.
    case 8:
    case 9:
    case 10:
    case 11:
        SelectThenExecute(-1, Code, 25, false);
        break;
    // Selects the line (command 34) and then clears the selection.
    case 48:
        SelectThenExecute(34, -1, 25, false);
        break;
    // Selects all (command 44) and then clears it.
    case 60:
        SelectThenExecute(44, -1, 25, false);
        break;
    default:
        break;
    }
}

void TCustomEasyEdit::InsertText(uint8_t Code)
{
    // Only code 51 does anything: it breaks the line at the caret, without the indent and caret
    // handling that EditKeyCommand adds for its line-break key.
    if (Code != 51)
        return;
    TCustomEasyEditSource& s = EditSource();
    TSourceEditScope scope(s, opBreak);
    s.BreakLine();
}

int TCustomEasyEdit::GetIndentColumn(bool ForTab)
{
    TCustomEasyEditSource& s = EditSource();
    const TPoint caret = s.Caret();
    const bool useTab = s.HasOption(SO::srUseTab);
    int result = ForTab ? s.TabStopList().NextTabStop(caret.X) : 0;
    // For a tab, the result defaults to the next tab stop and is refined only with smart tab; for
    // a new line, it defaults to 0 and the earlier lines are scanned only with auto-indent and a
    // caret column above 0.
    const bool scan = ForTab ? s.HasOption(SO::srSmartTab) : (s.HasOption(SO::srAutoIndent) && caret.X > 0);
    if (!scan)
        return result;
    const auto toDisplay = [&](std::string_view Raw, size_t Index) {
        return useTab ? s.TabStopList().CharToDisplay(Raw, ClampLength(Index)) : ClampLength(Index);
    };
    // Scans upward from the caret line, clamped to the last line, and skips empty lines; with no
    // lines at all the loop starts at -1 and the default is returned.
    for (int line = std::min(caret.Y, s.LineCount() - 1); line >= 0; --line) {
        const std::string raw = s.GetRawText(line);
        if (raw.empty())
            continue;
        // The line's last display row: with word wrap it may start inside the line.
        size_t rowStart = 0;
        if (FWordWrap) {
            const int row = FWrapList->FindRow({EasyMaxCoord, line}, true);
            if (row >= 0)
                rowStart = static_cast<size_t>(std::clamp(FWrapList->Items(row).StartChar, 0, ClampLength(raw.size())));
        }
        size_t first = rowStart;
        while (first < raw.size() && IsBlankChar(raw[first]))
            ++first;
        const int startColumn = toDisplay(raw, rowStart);
        // The indent is measured from the start of the line's last row, so a wrapped line counts
        // only the blanks at the front of that row.
        const int indent = toDisplay(raw, first) - startColumn;
        if (!ForTab) {
            // For a new line, the first non-empty line above whose indent is not right of the
            // caret decides: with caret column 4, a line indented 8 is skipped and one indented 2
            // returns 2.
            if (indent <= caret.X)
                return indent;
            continue;
        }
        const int rowLength = toDisplay(raw, raw.size()) - startColumn;
        // A line whose row ends at or before the caret column gives no alignment for a tab, so the
        // scan continues upward.
        if (rowLength <= caret.X)
            continue;
        // If that line's text starts right of the caret, the tab aligns with that text.
        if (indent > caret.X)
            return indent;
        // Where a word-right move from the caret column lands on this line.
        int offset = 0, width = 0;
        // Otherwise the tab goes to the next word start. Example: line "int  value;" with space as
        // a delimiter and caret at 1; x skips "nt" to 3, then the two spaces to 5, and 5 is
        // returned.
        size_t x = static_cast<size_t>(std::max(
            useTab ? s.TabStopList().DisplayToChar(raw, caret.X, offset, width) : caret.X, 0));
        while (x < raw.size() && !s.WordDelimiters.Contains(raw[x]))
            ++x;
        while (x < raw.size() && s.WordDelimiters.Contains(raw[x]))
            ++x;
        return toDisplay(raw, x);
    }
    return result;
}

void TCustomEasyEdit::EditKeyCommand(uint8_t Code)
{
    TCustomEasyEditSource& s = EditSource();
    switch (Code) {
    case 16: {
        TSourceEditScope scope(s, opBreak);
        if (!FOverwrite)
            s.BreakLine();
        // The indent is computed before the caret moves to column 0 of the new line, because
        // GetIndentColumn measures against the caret and scans only while its column is above 0.
        const int column = GetIndentColumn(false);
        s.SetCaret(0, s.Caret().Y + 1);
        if (s.HasOption(SO::srAutoIndent))
            s.AutoIndentTo(!FOverwrite, column);
        s.KeyNotification(16);
        break;
    }
    case 17:
        EndIncrementalSearch();
        s.KeyNotification(17);
        break;
    case 18: {
        // With block tabbing on and a block spanning more than one line, Tab indents the block
        // (command 64) instead of inserting anything.
        if (HasOption(EO::eoEnTabBlock) && FBlockMode != BM::bmNone && FBlockRect.Top != FBlockRect.Bottom) {
            ExecuteCommand(64);
            break;
        }
        TSourceEditScope scope(s, opInsert);
        // The block is replaced only when overwrite-blocks is on, persistent blocks are off and
        // the block is non-empty; the clear shares the insert's edit scope.
        if (HasOption(EO::eoOverwriteBlocks) && !HasOption(EO::eoPersistentBlocks) && FBlockMode != BM::bmNone &&
            !IsBlockEmpty())
            ClearSelection();
        if (s.HasOption(SO::srUseTab)) {
            s.InsertText("\t");
            FKeepColumn = false;
            s.CaretRight(true);
        } else {
            // With spaces, the count fills up to the indent column; caret 5 with the next tab stop
            // at 8 and smart tab off inserts 3 spaces and moves the caret to 8. A non-positive
            // count inserts nothing.
            const int count = GetIndentColumn(true) - s.Caret().X;
            if (count > 0) {
                s.InsertText(std::string(static_cast<size_t>(count), ' '));
                s.MoveCaretBy(count, 0);
            }
        }
        break;
    }
    case 19:
        if (HasOption(EO::eoEnTabBlock) && FBlockMode != BM::bmNone && FBlockRect.Top != FBlockRect.Bottom) {
            ExecuteCommand(65);
            break;
        }
        // Without a multi-line block this only moves the caret back to the previous tab stop; no
        // text is deleted.
        s.SetCaretX(s.TabStopList().PrevTabStop(s.Caret().X));
        break;
    default:
        break;
    }
}

// ---- composed commands and block transformations ------------------------------------------------
void TCustomEasyEdit::SelectThenExecute(int Before, int Move, int After, bool RestoreCaret)
{
    TCustomEasyEditSource& s = EditSource();
    const TPoint start = s.Caret();
    {
        // The command before, the selecting move and the command after run in one edit scope.
        TSourceEditScope scope(s, opOther);
        if (Before >= 0)
            ExecuteCommand(static_cast<uint8_t>(Before));
        if (Move >= 0) {
            {
                TCountScope lock(SelectLock);
                MoveCaret(static_cast<uint8_t>(Move));
            }
            const TPoint now = s.Caret();
            // Ends on one line are ordered; a begin below the end is an empty block, not set.
            if (start.Y == now.Y)
                SelectBlock({std::min(start.X, now.X), start.Y, std::max(start.X, now.X), now.Y}, BM::bmStream);
            else if (start.Y < now.Y)
                SelectBlock({start.X, start.Y, now.X, now.Y}, BM::bmStream);
            else
                Unselect();
        }
        if (After >= 0)
            ExecuteCommand(static_cast<uint8_t>(After));
        Unselect();
        // Afterwards the selection is dropped and FMovedPos reset; with RestoreCaret the caret
        // returns to where it started, as the word case commands 31 and 32 need.
        FMovedPos = nullptr;
        if (RestoreCaret)
            s.SetCaret(start.X, start.Y);
    }
}

std::string TCustomEasyEdit::IndentLine(const std::string& Line) const
{
    if (Line.empty())
        return Line;
    // The unit is FIndentText when commands 64 and 65 have set it, otherwise FBlockIndent spaces,
    // with a negative FBlockIndent counting as 0; with FBlockIndent 2, "x" becomes "  x" and an
    // empty line stays empty.
    const std::string unit = FIndentText.empty() ? std::string(static_cast<size_t>(std::max(FBlockIndent, 0)), ' ')
                                                 : FIndentText;
    return unit + Line;
}

std::string TCustomEasyEdit::UnindentLine(const std::string& Line) const
{
    if (Line.empty())
        return Line;
    const size_t unit = FIndentText.empty() ? static_cast<size_t>(std::max(FBlockIndent, 0)) : FIndentText.size();
    const size_t prefix = std::min(unit, Line.size());
    size_t n = 0;
    // Removes at most one unit of leading bytes up to ' ', stopping at the first other byte: with
    // unit 4, "\t  y" becomes "y" and "  ab" becomes "ab".
    while (n < prefix && static_cast<uint8_t>(Line[n]) <= ' ')
        ++n;
    return Line.substr(n);
}

void TCustomEasyEdit::UnindentColumnBlock()
{
    // Each line of the block loses up to one indent unit of blanks at the block's left column; a
    // tab there is one character of the line, not the blanks a column selection would make of it.
    TCustomEasyEditSource& s = EditSource();
    if (s.IsReadOnly())
        return;
    // The block is clamped to the text before its rectangle is read.
    ClampBlockToText();
    const TRect r = FBlockRect;
    const TPoint caret = s.Caret();
    const size_t unit = FIndentText.empty() ? static_cast<size_t>(std::max(FBlockIndent, 0)) : FIndentText.size();
    const bool useTab = s.HasOption(TEasySourceOption::srUseTab);
    const TTabStopList& tabs = s.TabStopList();
    auto display = [&](std::string_view Line, size_t Index) {
        return useTab ? tabs.CharToDisplay(Line, static_cast<int>(std::min<size_t>(Index, INT_MAX))) : static_cast<int>(Index);
    };
    TCountScope lock(SelectLock);
    TSourceEditScope scope(s, opOther);
    for (int y = std::max(r.Top, 0); y <= r.Bottom && y < s.LineCount(); ++y) {
        const std::string line = s.GetRawText(y);
        int offset = 0, width = 0;
        size_t index = static_cast<size_t>(std::max(useTab ? tabs.DisplayToChar(line, r.Left, offset, width) : r.Left, 0));
        if (offset > 0)
            ++index;  // a tab the left edge cuts belongs to the text before the block
        size_t n = 0;
        while (n < unit && index + n < line.size() && static_cast<uint8_t>(line[index + n]) <= ' ')
            ++n;
        if (n == 0)
            continue;
        // The deletion count is given in display columns: a tab spanning columns 4 to 8 counts as
        // 4.
        const int from = display(line, index);
        s.SetCaret(from, y);
        s.DeleteText(display(line, index + n) - from);
    }
    // The caret is put back at its old coordinates; the text before it on those lines may have
    // become shorter.
    s.SetCaret(caret.X, caret.Y);
}

void TCustomEasyEdit::TransformBlock(bool RestoreCaret, const TEasyLineOperation& LineOperation)
{
    if (FBlockMode == BM::bmNone || !LineOperation)
        return;
    TCustomEasyEditSource& s = EditSource();
    const TPoint caret = s.Caret();
    // The mode is checked again after the clamp, which may reselect the block.
    ClampBlockToText();
    if (FBlockMode == BM::bmNone)
        return;
    TStringList lines;
    SplitSelection(SelText(), lines);
    TCountScope lock(SelectLock);
    TSourceEditScope scope(s, opOther);
    for (int i = 0; i < lines.Count(); ++i)
        lines.Put(i, LineOperation(*this, lines.Get(i)));
    if (lines.Count() > 0) {
        // The top left and the mode are read before ClearSelection removes the block's text; the
        // transformed lines are then inserted there, so the whole change stays in one edit scope.
        const TPoint begin = FBlockRect.TopLeft();
        const uint8_t mode = ModeByte(FBlockMode);
        ClearSelection();
        s.SetCaret(begin.X, begin.Y);
        InsertBlock(lines, mode);
    }
    if (RestoreCaret)
        s.SetCaret(caret.X, caret.Y);
}

bool TCustomEasyEdit::CopyMoveBlock(bool Move)
{
    TCustomEasyEditSource& s = EditSource();
    if (FBlockMode == BM::bmNone || s.IsReadOnly())
        return false;
    ClampBlockToText();
    const TPoint caret = s.Caret();
    // Copying or moving a block into its own selection is refused, as are a missing block and a
    // read-only source; false is returned in each case.
    if (FBlockMode == BM::bmNone || IsInSelection(caret.X, caret.Y))
        return false;
    TStringList lines;
    SplitSelection(SelText(), lines);
    const uint8_t mode = ModeByte(FBlockMode);
    // Deletion and insertion make one change and one undo step.
    TCountScope lock(SelectLock);
    TSourceEditScope scope(s, opBlock);
    if (Move) {
        TPoint target = caret;
        struct TClearMoved {
            TPoint*& Pos;
            ~TClearMoved() { Pos = nullptr; }
        } clear{FMovedPos};
        // While ClearSelection deletes the block, FMovedPos points at target, and target is read
        // only afterwards, so the insertion uses whatever value the deletion leaves in it. The
        // guard resets the pointer on every exit, because target stops existing when this scope
        // ends.
        FMovedPos = &target;
        ClearSelection();
        s.SetCaret(target.X, target.Y);
    } else {
        // A copy leaves the original text and inserts at the caret as it is.
        Unselect();
    }
    InsertBlock(lines, mode);
    return true;
}

void TCustomEasyEdit::ToggleBookmark(uint8_t Index)
{
    // Only indexes 0 to 9 are used; any higher index is ignored.
    if (Index > 9)
        return;
    TCustomEasyEditSource& s = EditSource();
    s.ToggleBookmark(Index, s.Caret());
}

void TCustomEasyEdit::GotoBookmark(uint8_t Index)
{
    if (Index > 9)
        return;
    EditSource().GotoBookmark(Index);
    ScrollCaretIntoView();
}

void TCustomEasyEdit::ExecuteCommand(uint8_t Command)
{
    TCustomEasyEditSource& s = EditSource();
    // The wrapper turns each capture-free lambda into the TEasyLineOperation that TransformBlock
    // takes.
    const auto transform = [this](bool Restore, auto Operation) {
        TransformBlock(Restore, [Operation](TCustomEasyEdit& E, const std::string& L) { return Operation(E, L); });
    };
    switch (Command) {
    case 22: CopyToClipboard(); break;
    case 23: CutToClipboard(); break;
    case 24: PasteFromClipboard(); break;
    case 25:
    case 41: ClearSelection(); break;
    case 29: MarkBlockBegin(); break;
    case 38: MarkBlockEnd(); break;
    // Inserts a copy of the block at the caret, in the block's mode, without the in-selection
    // check that CopyMoveBlock makes.
    case 30:
        ClampBlockToText();
        if (FBlockMode != BM::bmNone) {
            TStringList lines;
            SplitSelection(SelText(), lines);
            const uint8_t mode = ModeByte(FBlockMode);
            TCountScope lock(SelectLock);
            TSourceEditScope scope(s, opBlock);
            Unselect();
            InsertBlock(lines, mode);
        }
        break;
    case 31: SelectThenExecute(39, -1, 36, true); break;
    case 32: SelectThenExecute(39, -1, 35, true); break;
    case 33:
    case 37:
        // Indenting works on whole lines: a stream block begun inside its first line starts at its front.
        if (FBlockMode == BM::bmStream && FBlockRect.Left != 0)
            SelectBlock({0, FBlockRect.Top, FBlockRect.Right, FBlockRect.Bottom}, BM::bmStream);
        // Column blocks are indented by rewriting their lines, but unindented by
        // UnindentColumnBlock, which deletes blanks at the left edge in place.
        if (Command == 33)
            transform(false, [](TCustomEasyEdit& E, const std::string& L) { return E.IndentLine(L); });
        else if (FBlockMode == BM::bmColumn)
            UnindentColumnBlock();
        else
            transform(false, [](TCustomEasyEdit& E, const std::string& L) { return E.UnindentLine(L); });
        break;
    // The case changes keep the caret where it was; the indent commands leave it at the end of the
    // reinserted block.
    case 35: transform(true, [](TCustomEasyEdit&, const std::string& L) { return UpperCase(L); }); break;
    case 36: transform(true, [](TCustomEasyEdit&, const std::string& L) { return LowerCase(L); }); break;
    case 46: transform(true, [](TCustomEasyEdit&, const std::string& L) { return ToggleCase(L); }); break;
    case 59:
        transform(true, [](TCustomEasyEdit& E, const std::string& L) {
            return Capitalize(L, E.EditSource().WordDelimiters);
        });
        break;
    case 34: SelectLine(); break;
    case 39: SelectWord(); break;
    case 40: CopyMoveBlock(true); break;
    case 44: SelectAll(); break;
    case 58: Unselect(); break;
    case 64:
    case 65: {
        struct TClearIndent {
            std::string& Text;
            ~TClearIndent() { Text.clear(); }
        } clear{FIndentText};
        // FIndentText becomes one tab, or the spaces up to the next indent column: caret 2 with
        // the next stop at 4 gives two spaces. The guard empties it after the nested command, so
        // later indents fall back to FBlockIndent.
        if (s.HasOption(SO::srUseTab))
            FIndentText.assign(1, '\t');
        else
            FIndentText.assign(static_cast<size_t>(std::max(GetIndentColumn(true) - s.Caret().X, 0)), ' ');
        ExecuteCommand(Command == 64 ? 33 : 37);
        break;
    }
    case 66: SelectRow(); break;
    default: break;
    }
}

// ---- the clipboard ------------------------------------------------------------------------------
void TCustomEasyEdit::CopyToClipboard()
{
    // The clipboard also holds other programs' data: copying nothing leaves it alone.
    if (FBlockMode == BM::bmNone || IsBlockEmpty())
        return;
    // The mode is stored with the text and also remembered as the last copied mode.
    const uint8_t mode = ModeByte(FBlockMode);
    Clipboard().SetEditorText(SelText(), mode);
    SetLastCopiedMode(mode);
}

void TCustomEasyEdit::CutToClipboard()
{
    if (FBlockMode == BM::bmNone || IsBlockEmpty())
        return;
    CopyToClipboard();
    ClearSelection();
}

bool TCustomEasyEdit::CanPaste() const { return Clipboard().HasText(); }

void TCustomEasyEdit::PasteFromClipboard()
{
    // Nothing changes unless there is text to paste.
    TCustomEasyEditSource& s = EditSource();
    // Pasting does nothing without clipboard text or when the source is read-only.
    if (!CanPaste() || s.IsReadOnly())
        return;
    IClipboardService& board = Clipboard();
    uint8_t mode = 1;
    if (!board.IsOwnText(mode))
        mode = 1;  // another program's text is always a stream
    SetLastCopiedMode(mode);
    TStringList lines;
    // Clipboard text may use any break style, so SplitText rather than SplitSelection is used.
    SplitText(board.GetText(), lines);
    // The block's deletion and the insertion are one change and one undo step.
    TSourceEditScope scope(s, opInsert);
    if (HasOption(EO::eoOverwriteBlocks) && !HasOption(EO::eoPersistentBlocks) && FBlockMode != BM::bmNone &&
        !IsBlockEmpty())
        ClearSelection();
    // BeforePaste sees the lines before insertion and may change them.
    BeforePaste(lines);
    InsertBlock(lines, FLastCopiedMode);
    // InsertBlock selects what it inserted; without persistent blocks that selection is dropped
    // again.
    if (!HasOption(EO::eoPersistentBlocks))
        Unselect();
}

// ---- block insertion ----------------------------------------------------------------------------
void TCustomEasyEdit::ClampBlockToText()
{
    // A whole-line block of the last line reaches one line past the text: its deletion could not
    // remove a line break there, and reinserting it would add one.
    const int count = GetLineCount();
    if (FBlockMode != BM::bmStream || count == 0 || FBlockRect.Bottom < count)
        return;
    TRect r = FBlockRect;
    r.Bottom = count - 1;
    r.Right = EditSource().LineLength(count - 1);
    // A block lying entirely past the text is left untouched.
    if (r.Top > r.Bottom)
        return;
    TCountScope lock(SelectLock);
    SelectBlock(r, BM::bmStream);
}

int TCustomEasyEdit::ColumnAfterInsert(int Line, int Column, int Count) const
{
    const TCustomEasyEditSource& s = EditSource();
    // Without tabs the result is the column plus the count, saturated; with tabs the column
    // becomes a character index, the count is capped at the line's length, and the end is
    // converted back. Example: "\tab" with a tab stop at 4, column 0 and count 2 end after "\ta",
    // at display column 5.
    if (!s.HasOption(SO::srUseTab) || Line < 0 || Line >= s.LineCount())
        return EasySatAdd(Column, Count);
    const std::string_view raw = s.Strings().RawView(Line);
    const int index = std::max(DisplayToChar(Line, Column), 0);
    const int64_t end = std::min<int64_t>(int64_t{index} + Count, static_cast<int64_t>(raw.size()));
    return const_cast<TCustomEasyEditSource&>(s).TabStopList().CharToDisplay(raw, static_cast<int>(end));
}

void TCustomEasyEdit::BlockRowMove(int Dy)
{
    if (Dy == 0)
        return;
    TCustomEasyEditSource& s = EditSource();
    // Without word wrap or hidden lines, rows are lines and the caret simply moves by Dy lines;
    // otherwise VerticalMove walks the displayed rows.
    if (!FWordWrap && !HiddenLinesUsed()) {
        const TPoint c = s.Caret();
        s.SetCaret(c.X, EasySatAdd(c.Y, Dy));
    } else {
        VerticalMove(0, Dy);
    }
}

void TCustomEasyEdit::InsertBlock(const TStrings& Lines, uint8_t Mode)
{
    TCustomEasyEditSource& s = EditSource();
    if (Lines.Count() == 0 || s.IsReadOnly())
        return;
    // The whole insertion is one block edit scope and so one undo step, even when it adds lines
    // and padding.
    TCountScope lock(SelectLock);
    TSourceEditScope scope(s, opBlock);
    InsertBlockLines(Lines, Mode);
}

void TCustomEasyEdit::InsertBlockLines(const TStrings& Lines, uint8_t Mode)
{
    TCustomEasyEditSource& s = EditSource();
    const int n = Lines.Count();
    if (n == 0)
        return;
    // Lines the insertion needs past the end are made as line breaks, so that Undo removes them.
    const auto ensureLines = [&s](int Last) {
        const int missing = Last - std::max(s.LineCount() - 1, 0);
        for (int i = 0; i < missing && Last >= s.LineCount(); ++i) {
            const int last = std::max(s.LineCount() - 1, 0);
            s.SetCaret(s.LineLength(last), last);
            s.BreakLine();
        }
    };
    // A position beyond its line's end gets blanks of its own up to it before text goes there,
    // so that every insertion starts inside its line (Undo then walks the same positions back,
    // also where word wrap would move a caret standing past a row's end).
    const auto padTo = [&s](TPoint P) {
        if (P.Y < s.LineCount() && s.LineLength(P.Y) < P.X) {
            const int length = s.LineLength(P.Y);
            s.SetCaret(length, P.Y);
            s.InsertText(std::string(static_cast<size_t>(P.X - length), ' '));
        }
        s.SetCaret(P.X, P.Y);
    };
    const auto padToCaret = [&s, &padTo] { padTo(s.Caret()); };
    const TPoint wanted = s.Caret();
    ensureLines(wanted.Y);
    // A single empty line inserts nothing, so the position gets no padding.
    if (n > 1 || !Lines.Get(0).empty())
        padTo(wanted);
    else
        s.SetCaret(wanted.X, wanted.Y);
    const TPoint origin = s.Caret();
    if (Mode == 2 && n > 1) {
        ensureLines(EasySatAdd(origin.Y, n - 1));
        s.SetCaret(origin.X, origin.Y);
    }
    // Stream layout: break at the caret, append the first line to the front part, then put the
    // last line before the rest of the old line, and open one line per middle line above it.
    // Example: "ab|cd" with ["X","Y","Z"] gives "abX", "Y", "Zcd", caret (1, Y+2).
    if (n > 1 && Mode != 2) {
        padToCaret();
        s.BreakLine();
        s.InsertText(Lines.Get(0));
        s.SetCaret(0, origin.Y + 1);
        const std::string last = Lines.Get(n - 1);
        s.InsertText(last);
        const int endLine = EasySatAdd(origin.Y, n - 1);
        // The end column is measured while the last line still sits directly below the origin,
        // before the middle lines push it down.
        const int endColumn = ColumnAfterInsert(origin.Y + 1, 0, ClampLength(last.size()));
        for (int i = 1; i <= n - 2; ++i) {
            s.SetCaret(0, origin.Y + i);
            s.BreakLine();
            s.InsertText(Lines.Get(i));
        }
        s.SetCaret(endColumn, endLine);
        SelectBlock({origin.X, origin.Y, endColumn, endLine}, BM::bmStream);
    } else if (n > 1) {
        // Lines past the end may be created for the duration (the missing ones were made above).
        const TEasySourceOptions saved = s.Options();
        struct TRestoreOptions {
            TCustomEasyEditSource& Source;
            TEasySourceOptions Options;
            ~TRestoreOptions() { Source.SetOptions(Options); }
        } restore{s, saved};
        // srBeyondEof is enabled only for this insertion; the guard restores the saved options on
        // every exit.
        TEasySourceOptions options = saved;
        options.Include(SO::srBeyondEof);
        s.SetOptions(options);
        const int width = ClampLength(Lines.Get(0).size());
        // Line by line; with hidden lines the rows as the vertical move walks them.
        const bool direct = !HiddenLinesUsed();
        if (!direct)
            BlockRowMove(n - 1);
        // Lines are inserted from the bottom up, each at the origin column padded as needed; empty
        // lines are skipped, so they get no padding.
        for (int i = n - 1; i >= 0; --i) {
            const std::string line = Lines.Get(i);
            if (!line.empty()) {
                if (direct)
                    padTo({origin.X, EasySatAdd(origin.Y, i)});
                else
                    padToCaret();
                s.InsertText(line);
            }
            if (!direct && i > 0)
                BlockRowMove(-1);
        }
        if (direct)
            s.SetCaret(origin.X, EasySatAdd(origin.Y, n - 1));
        else
            BlockRowMove(n - 1);
        if (FWordWrap) {
            Unselect();
        } else {
            // The column block's width comes from the first line alone: with origin column 4 and
            // width 3, the right edge is 7 with eoReduceBlockSel and 6 without it. With word wrap
            // nothing stays selected.
            const int right = EasySatAdd(origin.X, HasOption(EO::eoReduceBlockSel) ? width : width - 1);
            SelectBlock({origin.X, origin.Y, right, EasySatAdd(origin.Y, n - 1)}, BM::bmColumn);
        }
    } else {
        const std::string line = Lines.Get(0);
        const int width = ClampLength(line.size());
        if (!line.empty())
            padToCaret();
        s.InsertText(line);
        const int end = ColumnAfterInsert(origin.Y, origin.X, width);
        SelectBlock({origin.X, origin.Y, end, origin.Y}, BM::bmStream);
        // A single line in column mode moves the caret one row down at the same column; in stream
        // mode the caret goes after the inserted text.
        if (Mode == 2) {
            BlockRowMove(1);
        } else {
            s.SetCaret(end, origin.Y);
        }
    }
}

void TCustomEasyEdit::SetSelText(const std::string& Value)
{
    TCustomEasyEditSource& s = EditSource();
    TStringList lines;
    // Any break style splits the value; an existing block is removed first, and a column block
    // keeps column mode for the new text.
    SplitText(Value, lines);
    const uint8_t mode = FBlockMode == BM::bmColumn ? 2 : 1;
    TCountScope lock(SelectLock);
    TSourceEditScope scope(s, opInsert);
    if (FBlockMode != BM::bmNone)
        ClearSelection();
    InsertBlock(lines, mode);
}

} // namespace pendrel
