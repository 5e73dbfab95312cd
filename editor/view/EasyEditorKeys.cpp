// The editor's keyboard: key dispatch through the key list, typing, the command handlers and caret movement.
#include "editor/view/EasyEditor.h"
#include "editor/view/EasyEditorScopes.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "editor/base/EasyUtils.h"

namespace pendrel {

namespace {

using EO = TEasyEditorOption;
using SO = TEasySourceOption;
using BM = TEasyBlockMode;
using KH = TEasyKeyHandler;

// Angle brackets count as brackets here, alongside parentheses, square and curly ones;
// UpdateBracketHighlight uses this to tell openers from closers of the same four kinds.
bool IsOpenBracket(char C) { return C == '(' || C == '<' || C == '[' || C == '{'; }

// Gives the closer for an opener. Any character other than '(', '<' and '[' falls to the default
// and gives '}', so callers pass only the four openers.
char CloseOf(char C)
{
    switch (C) {
    case '(': return ')';
    case '<': return '>';
    case '[': return ']';
    default: return '}';
    }
}

// Break characters of the token-end move: #0 and #2 to #32.
bool IsBreakChar(uint8_t C) { return C == 0 || (C >= 2 && C <= 32); }

// Byte 1 is left out of IsBreakChar; WordLeft and WordRight treat each such byte as a
// one-character word that they step over on its own.
constexpr uint8_t ObjectChar = 1;

// Shift, Ctrl, Alt and the logo keys, also by side.
bool IsModifierKey(uint16_t Key)
{
    // Beside the generic Shift, Ctrl and Alt codes, the range covers their left and right
    // variants.
    return Key == vk::VK_SHIFT || Key == vk::VK_CONTROL || Key == vk::VK_MENU || Key == vk::VK_LWIN ||
           Key == vk::VK_RWIN || (Key >= vk::VK_LSHIFT && Key <= vk::VK_RMENU);
}
// The auto-complete timer started after a typed character.
constexpr int AutoCompleteTimerId = 12;

} // namespace

// ---- display columns and characters --------------------------------------------------------------
namespace {

// A line as the caret columns count it: tabs expanded when the source uses tab stops.
std::string DisplayLine(const TCustomEasyEditSource& Source, int Line)
{
    // A line outside the text reads as empty, so callers get a length of 0 and move nowhere on it.
    if (Line < 0 || Line >= Source.LineCount())
        return {};
    const std::string raw = Source.Strings().Get(Line);
    // Tabs are expanded only when the source uses tab stops and the line holds one; otherwise the
    // raw text is returned, and its indices already equal its columns.
    if (Source.HasOption(SO::srUseTab) && raw.find('\t') != std::string::npos)
        return const_cast<TCustomEasyEditSource&>(Source).TabStopList().ExpandTabs(raw);
    return raw;
}

// The character index of a display column (a column inside a tab gives the tab).
int ColumnToIndex(TCustomEasyEditSource& Source, int Line, int Column)
{
    // The column passes through unchanged when tabs are off, the line is outside the text or the
    // strings report no tab; in those cases column and index are equal.
    if (!Source.HasOption(SO::srUseTab) || Line < 0 || Line >= Source.LineCount() || !Source.Strings().HasTab(Line))
        return Column;
    const std::string raw = Source.Strings().Get(Line);
    // The text itself is checked as well; without a tab the mapping is the identity.
    if (raw.find('\t') == std::string::npos)
        return Column;
    // o and w receive the out values of DisplayToChar, which are not used here.
    int o = 0;
    int w = 0;
    return Source.TabStopList().DisplayToChar(raw, Column, o, w);
}

// The inverse of ColumnToIndex, under the same pass-through conditions: a character index becomes
// its display column.
int IndexToColumn(TCustomEasyEditSource& Source, int Line, int Index)
{
    if (!Source.HasOption(SO::srUseTab) || Line < 0 || Line >= Source.LineCount() || !Source.Strings().HasTab(Line))
        return Index;
    const std::string raw = Source.Strings().Get(Line);
    if (raw.find('\t') == std::string::npos)
        return Index;
    return Source.TabStopList().CharToDisplay(raw, Index);
}

} // namespace

// ---- keyboard entry points ---------------------------------------------------------------------
void TCustomEasyEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // The event runs first and may rewrite Key; a handler that sets it to 0 stops the dispatch
    // below at the next check.
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
    // Cleared on each key down and set to 1 only when a binding runs; KeyPress reads it to drop
    // the character that the same key produces.
    FKeyConsumed = 0;
    // A modifier pressed on its own is part of the next key, not a key of a two-stroke command.
    if (Key == 0 || IsModifierKey(Key))
        return;
    // Enter and Tab the control does not want go to the form; with Ctrl they act as plain keys.
    if ((Key == vk::VK_RETURN && !FWantReturns) || (Key == vk::VK_TAB && !FWantTabs)) {
        // Ctrl+Enter or Ctrl+Tab is looked up with the modifiers cleared, so it reaches the plain
        // Enter or Tab binding.
        if (!Shift.Contains(ssCtrl))
            return;
        Shift = {};
    }
    // Without a key list no key is bound, and the key stays with the caller.
    if (!FKeyList)
        return;
    // FKeyState is the state left by the previous stroke, so the same key can find a different
    // binding as the second stroke of a command.
    const TEasyKeyData* binding = FKeyList->FindKey(Key, Shift, FKeyState);
    if (!binding) {
        // An unbound key ends any pending two-stroke sequence, so the next key starts from the
        // first-stroke bindings.
        FKeyState = 0;
        return;
    }
    // Copied: the handler may change the key list (a key map change).
    const TEasyKeyData data = *binding;
    // Zeroing Key tells the caller that the key was handled.
    Key = 0;
    FKeyConsumed = 1;
    // The next state is set before the handler runs; a state of 0 means the next key starts a
    // fresh lookup.
    FKeyState = data.NextState;
    RunKeyHandler(data.Handler, data.Command);
}

// Runs the dispatch early only in the middle of a two-stroke sequence or with Alt held. It works
// on a copy, so the caller's key is left as it is, and it reports whether a binding ran.
bool TCustomEasyEdit::EarlyKey(uint16_t Key, TShiftState Shift)
{
    if (FKeyState == 0 && !Shift.Contains(ssAlt))
        return false;
    uint16_t key = Key;
    KeyDown(key, Shift);
    return FKeyConsumed != 0;
}

void TCustomEasyEdit::KeyPress(char& Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
    // The character of a key that already ran a binding is dropped, and the flag is cleared so
    // that only that one character is lost.
    if (FKeyConsumed) {
        FKeyConsumed = 0;
        return;
    }
    const auto c = static_cast<uint8_t>(Key);
    // Characters typed during a two-stroke sequence, control characters below 32 and DEL are never
    // inserted.
    if (FKeyState != 0 || c < 32 || c == 127)
        return;
    // KeyUp checks this to decide whether to run the auto-correct.
    FLastTypedChar = Key;
    // A query is armed only while neither the list nor the hint is showing.
    FPopupAllowed = !(FPopupList && FPopupList->Visible()) && !(FHintWindow && FHintWindow->Visible());
    // Each typed character cancels the pending auto-complete timer, so the pause restarts from the
    // latest character.
    if (FHost)
        FHost->KillTimer(AutoCompleteTimerId);
    // An incremental search takes the character for its search text instead of the document.
    if (FIncSearchActive) {
        IncSearchType(Key);
        return;
    }
    TypeText(std::string(1, Key));
    if (FPopupAllowed) {
        // The anchor is the caret after the character is inserted. With a pause of 0 or less no
        // timer starts.
        FPopupAnchor = GetCaretPos();
        FPopupKey = Key;
        if (FHost && FAutoCompletePause > 0)
            FHost->SetTimer(AutoCompleteTimerId, static_cast<uint32_t>(FAutoCompletePause));
    }
}

void TCustomEasyEdit::KeyUp(uint16_t& Key, TShiftState Shift)
{
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
    // Auto-correct runs on every key up once a character has been typed, because FLastTypedChar is
    // not reset here.
    FKeyConsumed = 0;
    if (FLastTypedChar != 0)
        AutoCorrectWord();
}

uint32_t TCustomEasyEdit::GetDialogCode() const
{
    // Arrows, characters and all keys are always requested. Tab is added only when the control
    // wants tabs, and all keys are dropped when it does not want Enter, so the dialog keeps Enter.
    uint32_t code = dlgcWantArrows | dlgcWantAllKeys | dlgcWantChars;
    if (FWantTabs)
        code |= dlgcWantTab;
    if (!FWantReturns)
        code &= ~dlgcWantAllKeys;
    return code;
}

void TCustomEasyEdit::RunKeyHandler(TEasyKeyHandler Handler, uint8_t Command)
{
    // Maps the handler kind of a binding to its member and passes the command code unchanged; None
    // does nothing.
    switch (Handler) {
    case KH::None: break;
    case KH::MoveCaret: MoveCaret(Command); break;
    case KH::ExtendSelection: ExtendSelection(Command); break;
    case KH::ExtendColumnSelection: ExtendColumnSelection(Command); break;
    case KH::DeleteText: DeleteText(Command); break;
    case KH::InsertText: InsertText(Command); break;
    case KH::EditKeyCommand: EditKeyCommand(Command); break;
    case KH::UndoCommand: UndoCommand(Command); break;
    case KH::ExecuteCommand: ExecuteCommand(Command); break;
    case KH::ShowEditDialog: ShowEditDialog(Command); break;
    case KH::FindNext: FindNext(Command); break;
    case KH::ToggleCommand: ToggleCommand(Command); break;
    case KH::ToggleBookmark: ToggleBookmark(Command); break;
    case KH::GotoBookmark: GotoBookmark(Command); break;
    case KH::ShowCodeTemplates: ShowCodeTemplates(Command); break;
    case KH::GotoMatchingBracket: GotoMatchingBracket(Command); break;
    case KH::StartIncrementalSearch: StartIncrementalSearch(Command); break;
    }
}

// ---- typing ------------------------------------------------------------------------------------
void TCustomEasyEdit::TypeText(const std::string& S)
{
    // Empty text does nothing and opens no undo group.
    if (S.empty())
        return;
    TCustomEasyEditSource& source = EditSource();
    TSourceUpdateScope bracket(source, opInsert);
    // A selection is replaced by typing only when blocks are overwritten, blocks are not
    // persistent and the block has selected strings.
    const bool replaceBlock = HasOption(EO::eoOverwriteBlocks) && !HasOption(EO::eoPersistentBlocks) &&
                              FBlockMode != BM::bmNone && FSelStrings->GetCount() > 0;
    // n is both the distance the caret moves and the number of characters overwritten, capped at
    // EasyMaxCaretColumn. Typing "a" in overwrite mode deletes 1 character, inserts "a" and moves
    // the caret right by 1.
    const int n = static_cast<int>(std::min<size_t>(S.size(), static_cast<size_t>(EasyMaxCaretColumn)));
    // Replacing text (block or overwrite) is one undo step with the insertion.
    const bool group = replaceBlock || FOverwrite;
    if (group)
        source.BeginUndoGroup();
    // If any step throws, the group is closed silently before the exception is rethrown, so no
    // undo group is left open.
    try {
        if (replaceBlock)
            ClearSelection();
        if (FOverwrite)
            source.DeleteText(n);
        source.InsertText(S);
        source.MoveCaretBy(n, 0);
        // The edited line is taken after the caret moves, which is the line the text went into,
        // since the move has no vertical part.
        source.LineEdited(source.Caret().Y);
    } catch (...) {
        if (group)
            source.EndUndoGroupSilently();
        throw;
    }
    if (group)
        source.EndUndoGroup();
}

// ---- commands ----------------------------------------------------------------------------------
void TCustomEasyEdit::UndoCommand(uint8_t Code)
{
    // Codes other than undo and redo are ignored.
    if (Code == ecUndo)
        Undo();
    else if (Code == ecRedo)
        Redo();
}

void TCustomEasyEdit::Undo() { EditSource().Undo(); }

void TCustomEasyEdit::Redo() { EditSource().Redo(); }

void TCustomEasyEdit::ToggleCommand(uint8_t Code)
{
    switch (Code) {
    case ecToggleOverwrite: SetEditorOverwrite(!FOverwrite); break;
    // Case sensitivity and regular expressions live in the global search settings, not in fields
    // of this editor.
    case ecToggleCaseSensitive:
        GlobalSearchSettings().SetCaseSensitive(!GlobalSearchSettings().CaseSensitive());
        break;
    case ecToggleRegularExpr: GlobalSearchSettings().SetRegularExpr(!GlobalSearchSettings().RegularExpr()); break;
    default: break;
    }
}

void TCustomEasyEdit::SetEditorOverwrite(bool Value)
{
    FOverwrite = Value;
    // The caret shape changes only when the option ties it to overwrite mode.
    if (HasOption(EO::eoOverwriteCaret))
        UpdateCaretShape();
}

// ---- caret movement ----------------------------------------------------------------------------
void TCustomEasyEdit::MoveCaret(uint8_t Code)
{
    // Any caret command ends an incremental search first.
    EndIncrementalSearch();
    TCustomEasyEditSource& source = EditSource();
    const TPoint caret = source.Caret();
    switch (Code) {
    case ecUp:
    case ecDown:
        // With a hidden caret the arrow keys scroll the view instead of moving the caret; the
        // first argument is 0 for up or left and 1 for down or right.
        if (FHideCaret)
            VertScroll(Code == ecUp ? 0 : 1, 0);
        else
            VerticalMove(0, Code == ecUp ? -1 : 1);
        break;
    case ecLeft:
    case ecRight:
        if (FHideCaret) {
            HorzScroll(Code == ecLeft ? 0 : 1, 0);
        } else {
            // A sideways move drops the remembered column, so the next vertical move takes a fresh
            // one.
            FKeepColumn = false;
            if (Code == ecLeft)
                source.CaretLeft();
            else
                source.CaretRight();
        }
        break;
    case ecPageUp:
    case ecPageDown: PageMove(Code == ecPageDown); break;
    case ecWordLeft:
        if (FHideCaret)
            HorzScroll(0, 0);
        else
            WordLeft();
        break;
    case ecWordRight:
        if (FHideCaret)
            HorzScroll(1, 0);
        else
            WordRight();
        break;
    case ecLineStart: {
        FKeepColumn = false;
        int x = 0;
        // With word wrap, line start is the start of the wrapped row that holds the caret;
        // FCaretSide picks between the two rows that share a wrap point.
        if (FWordWrap) {
            const int row = FWrapList->FindRow(caret, FCaretSide != 0);
            if (row >= 0)
                x = FWrapList->Items(row).StartChar;
        }
        source.SetCaretX(x);
        // A hidden caret also scrolls the view back to column 0.
        if (FHideCaret)
            ScrollToColumn(0);
        break;
    }
    case ecLineEnd: {
        FKeepColumn = false;
        const int y = caret.Y;
        int x = source.LineLength(y);
        // Unless trailing spaces are kept, line end stops before them: a line "ab  " puts the
        // caret at 2, not 4, and a line of only spaces puts it at 0.
        if (!source.HasOption(SO::srLeaveTrailSpaces) && y < source.LineCount()) {
            // The hook widens tabs only; a line without one is read in place.
            std::string widened;
            std::string_view raw = source.Strings().RawView(y);
            if (source.HasOption(SO::srUseTab) && source.Strings().HasTab(y)) {
                widened = source.Strings().Get(y);
                raw = widened;
            }
            size_t end = raw.size();
            while (end > 0 && raw[end - 1] == ' ')
                --end;
            if (end < raw.size())
                x = IndexToColumn(source, y, static_cast<int>(end));
        }
        if (FWordWrap) {
            const int row = FWrapList->FindRow(caret, FCaretSide != 0);
            // A row with EndChar equal to EasyMaxCoord has no wrap end; every other row limits the
            // caret to its own end.
            if (row >= 0 && FWrapList->Items(row).EndChar != EasyMaxCoord)
                x = std::min(x, FWrapList->Items(row).EndChar);
        }
        // The caret belongs to the row that ends here.
        TCountScope<int> keepSide(FWrapBusy);
        FCaretSide = 1;
        source.SetCaretX(x);
        break;
    }
    case ecDocStart:
        FKeepColumn = false;
        source.SetCaret(0, 0);
        break;
    case ecDocEnd: {
        FKeepColumn = false;
        // For an empty text, last is 0 and the caret goes to (0, 0).
        const int last = std::max(source.LineCount() - 1, 0);
        source.SetCaret(source.LineLength(last), last);
        break;
    }
    case ecPageTop:
    case ecPageBottom: {
        FKeepColumn = false;
        // The bottom row is the top row plus the visible rows less one; in the no-wrap branch the
        // caret keeps its X and only changes line.
        const int row = Code == ecPageTop ? FTopRow : EasySatAdd(FTopRow, VisibleRows() - 1);
        // In a page layout the position comes from the client point at the top edge or at the
        // client height.
        if (PageLayout()) {
            TPoint pos;
            ClientToTextPos({0, Code == ecPageTop ? 0 : ClientHeight()}, 0, pos);
            source.SetCaret(pos.X, pos.Y);
        } else if (!FWordWrap) {
            source.SetCaretY(VisibleToLine(row));
        } else {
            const TPoint pos = RowStartPos(row);
            source.SetCaret(pos.X, pos.Y);
        }
        break;
    }
    case ecGotoBlockBegin:
    case ecGotoBlockEnd:
        // Without a block these commands do nothing.
        if (FBlockMode != BM::bmNone) {
            const TPoint p = Code == ecGotoBlockBegin ? FBlockRect.TopLeft() : FBlockRect.BottomRight();
            source.SetCaret(p.X, p.Y);
        }
        break;
    case ecScrollUp: VertScroll(0, 0); break;
    case ecScrollDown: VertScroll(1, 0); break;
    case ecCenterLine: CenterCaretLine(false); break;
    // Word end moves by the token rules of TokenEnd, not by word delimiters.
    case ecWordEnd: TokenEnd(); break;
    default: break;
    }
}

void TCustomEasyEdit::VerticalMove(int Dx, int Dy)
{
    TCustomEasyEditSource& source = EditSource();
    // Without wrap, kept column or hidden lines, rows are lines, and a plain caret step is enough.
    if (!FWordWrap && !HasOption(EO::eoKeepColumn) && !HiddenLinesUsed()) {
        source.MoveCaretBy(Dx, Dy);
        return;
    }
    TPoint p = GetDisplayCaretPos();
    // A move with a sideways part drops the kept column, steps the display position with both
    // coordinates held at 0 or more, and maps it back through the wrap list or the visible-line
    // map.
    if (Dx != 0) {
        FKeepColumn = false;
        p = {EasySatAdd(p.X, Dx), std::max(EasySatAdd(p.Y, Dy), 0)};
        p.X = std::max(p.X, 0);
        TPoint pos;
        if (FWordWrap && FWrapList->Count() > 0)
            FWrapList->WrapToTextPosBeyond(p, pos);
        else
            pos = {p.X, VisibleToLine(p.Y)};
        source.SetCaret(pos.X, pos.Y);
        return;
    }
    const TPoint caret = source.Caret();
    // The first vertical move of a run records the caret's pixel x and the left column; later
    // moves reuse them, so passing through short lines does not lose the column. An off-screen
    // caret uses the text's left edge.
    if (!FKeepColumn) {
        TPoint client;
        TextToClient(caret, FCaretSide, client);
        FKeepX = client.X == EasyMaxCoord ? TextLeftOffset() : client.X;
        FKeepLeft = FLeftColumn;
        FKeepColumn = true;
    }
    int delta = Dy;
    const int count = source.LineCount();
    // With hidden lines, a step past the last visible line is cancelled when the caret may not go
    // beyond the end and the last line is hidden.
    if (HiddenLinesUsed() && count > 0 && caret.Y < count) {
        const int target = EasySatAdd(LineToVisible(caret.Y), Dy);
        const int lastVisible = LineToVisible(count - 1);
        if (target > lastVisible && !source.HasOption(SO::srBeyondEof) &&
            !source.Strings().IsLineVisible(count - 1))
            delta = 0;
    }
    // The row never goes below 0, and it is held to the last row unless lines beyond the end are
    // allowed and pages are off.
    int row = std::max(EasySatAdd(p.Y, delta), 0);
    if (!source.HasOption(SO::srBeyondEof) || PagesUsed())
        row = std::min(row, LastRow());
    TPoint pos;
    {
        // The pixel column of the run is converted with the view it was taken in.
        const int savedLeft = FLeftColumn;
        FLeftColumn = FKeepLeft;
        struct TRestoreLeft {
            int& Left;
            int Value;
            ~TRestoreLeft() { Left = Value; }
        } restore{FLeftColumn, savedLeft};
        if (PageLayout()) {
            TPoint client;
            TextToClient(RowStartPos(row), 0, client);
            // In a page layout, the row's client top together with the kept pixel x gives the
            // position.
            ClientToTextPos({FKeepX, client.Y == EasyMaxCoord ? 0 : client.Y}, 0, pos);
        } else {
            TPoint origin;
            if (FWordWrap) {
                origin = RowStartPos(row);
            } else if (HiddenLinesUsed() && count > 0 && row > LineToVisible(count - 1)) {
                // Rows below the text count one per line.
                origin = {0, EasySatAdd(count, row - LineToVisible(count - 1) - 1)};
            } else {
                origin = {0, VisibleToLine(row)};
            }
            // The kept x is made relative to the text area and shifted by the pixel offset of the
            // left column, computed in 64 bits and clamped. FKeepX 100, offset 20 and a column
            // offset of 40 give 120.
            const int x = static_cast<int>(std::clamp<int64_t>(
                int64_t{FKeepX} - TextLeftOffset() + FPainter->ColumnToPixel(FLeftColumn), INT_MIN / 2, INT_MAX / 2));
            FPainter->PointToPos({x, 0}, origin, pos);
            if (pos.Y != origin.Y) {
                // The painter answers past the text with the last line: keep the wanted line.
                pos.Y = origin.Y;
            }
        }
    }
    pos.X = std::max(pos.X, 0);
    pos.Y = std::max(pos.Y, 0);
    // The side of the new position: the end of a wrapped row belongs to that row.
    uint8_t side = 0;
    // A position at or past the end of its own wrapped row gets side 1, so the caret stays at that
    // row's end and does not jump to the start of the next row.
    if (FWordWrap && pos.Y < count) {
        const int r = FWrapList->FindRow(pos, true);
        if (r == row && FWrapList->Items(r).EndChar != EasyMaxCoord && pos.X >= FWrapList->Items(r).EndChar)
            side = 1;
    }
    TCountScope<int> keepSide(FWrapBusy);
    FCaretSide = side;
    source.SetCaret(pos.X, pos.Y);
}

void TCustomEasyEdit::WordLeft()
{
    FKeepColumn = false;
    TCustomEasyEditSource& source = EditSource();
    TSourceUpdateScope bracket(source, opCaretMove);
    const TPoint caret = source.Caret();
    const std::string s = DisplayLine(source, caret.Y);
    const int len = static_cast<int>(std::min<size_t>(s.size(), static_cast<size_t>(EasyMaxCaretColumn)));
    // The caret may lie past the line end, so it is first pulled back to the line length before
    // delimiters are skipped backward.
    int x = std::min(caret.X, len);
    source.SetCaretX(x);
    const TCharSet& delims = source.WordDelimiters;
    auto at = [&](int i) { return static_cast<uint8_t>(s[static_cast<size_t>(i)]); };
    while (x > 0 && delims.Contains(at(x - 1)))
        --x;
    // When only delimiters are left before the caret, it moves to the end of the previous line, or
    // to (0, 0) on the first line.
    if (x == 0) {
        if (caret.Y > 0) {
            source.SetCaretY(caret.Y - 1);
            MoveCaret(ecLineEnd);
        } else {
            source.SetCaret(0, 0);
        }
        return;
    }
    const int start = x;
    while (x > 0 && !delims.Contains(at(x - 1)) && at(x - 1) != ObjectChar)
        --x;
    // An object character is a word of its own: a stop right at the start steps over it.
    if (x == start && x > 0 && at(x - 1) == ObjectChar)
        --x;
    source.SetCaretX(x);
}

void TCustomEasyEdit::WordRight()
{
    FKeepColumn = false;
    TCustomEasyEditSource& source = EditSource();
    TSourceUpdateScope bracket(source, opCaretMove);
    const TPoint caret = source.Caret();
    const std::string s = DisplayLine(source, caret.Y);
    const int len = static_cast<int>(std::min<size_t>(s.size(), static_cast<size_t>(EasyMaxCaretColumn)));
    // At or past the line end the caret goes to the start of the next line, and on the last line
    // it stays put. Otherwise it skips a word, then the delimiters that follow: on "foo  bar" a
    // caret at 0 lands on 5.
    if (len > caret.X && caret.X >= 0) {
        const TCharSet& delims = source.WordDelimiters;
        auto at = [&](int i) { return static_cast<uint8_t>(s[static_cast<size_t>(i)]); };
        int x = caret.X;
        if (at(x) == ObjectChar) {
            ++x;
        } else {
            while (x < len && !delims.Contains(at(x)) && at(x) != ObjectChar)
                ++x;
        }
        while (x < len && delims.Contains(at(x)))
            ++x;
        source.SetCaretX(x);
    } else if (caret.Y + 1 < source.LineCount()) {
        source.SetCaret(0, caret.Y + 1);
    }
}

// Uses DelimiterChars, not the source's WordDelimiters. The caret column indexes the display line
// directly, and at or past the line end nothing happens.
void TCustomEasyEdit::TokenEnd()
{
    FKeepColumn = false;
    TCustomEasyEditSource& source = EditSource();
    const TPoint caret = source.Caret();
    const std::string s = DisplayLine(source, caret.Y);
    const int len = static_cast<int>(std::min<size_t>(s.size(), static_cast<size_t>(EasyMaxCaretColumn)));
    if (caret.X < 0 || caret.X >= len)
        return;
    auto at = [&](int i) { return static_cast<uint8_t>(s[static_cast<size_t>(i)]); };
    // Words end at break and delimiter characters.
    auto ends = [&](int i) { return IsBreakChar(at(i)) || DelimiterChars.Contains(at(i)); };
    int x = caret.X;
    // On a delimiter the caret moves one step right; on a break character it skips the run of
    // them; otherwise it stops at the next break or delimiter.
    if (DelimiterChars.Contains(at(x))) {
        source.CaretRight();
        return;
    }
    if (IsBreakChar(at(x))) {
        while (x < len && IsBreakChar(at(x)))
            ++x;
    } else {
        while (x < len && !ends(x))
            ++x;
    }
    source.SetCaretX(x);
}

void TCustomEasyEdit::PageMove(bool Down)
{
    TCustomEasyEditSource& source = EditSource();
    // Only the first of a run of page moves records the caret's client point; later moves reuse
    // it, so the caret keeps its place on the screen. An off-screen caret uses the top-left of the
    // text area.
    if (!FPageMoveActive)
        TextToClient(source.Caret(), FCaretSide, FPageMovePoint);
    if (FPageMovePoint.X == EasyMaxCoord || FPageMovePoint.Y == EasyMaxCoord)
        FPageMovePoint = {TextLeftOffset(), TopOffset()};
    // The step is in pixels in a page layout and in rows otherwise, one less than a full page so
    // that one row stays in view, and never below 1.
    int n = PageLayout() ? std::max(ClientHeight() - PainterLineHeight(), 1) : std::max(VisibleRows() - 1, 1);
    if (!PageLayout() && IsFormattedText()) {
        // Rows of their own heights: as many as fill the window from the top row the way the page
        // moves, less one (the top row comes to the bottom on the way up, and back).
        const int room = std::max(ClientHeight() - TopOffset(), 1);
        const int last = LastRow();
        int64_t used = 0;
        int rows = 0;
        // With a room of 100 and rows 30 high, three rows fit (90) and the fourth overflows, so
        // the step is 2. The 100000 cap bounds the count.
        for (int r = FTopRow; r >= 0 && r <= last && rows < 100000; r += Down ? 1 : -1) {
            used += std::max(FPainter->GetRowHeightAt(-1, r), 1);
            if (used > room)
                break;
            ++rows;
        }
        n = std::max(rows - 1, 1);
    }
    // newTop may fall below 0 or past the last row; the caret cases below depend on which.
    const int newTop = Down ? EasySatAdd(FTopRow, n) : EasySatAdd(FTopRow, -n);
    {
        TSourceUpdateScope bracket(source, opCaretMove);
        {
            // The window is repainted whole below instead of scrolled.
            FPageMoveActive = true;
            TCountScope running(FPageMoveRunning);
            int top = std::max(newTop, 0);
            if (!PageLayout())
                top = std::min(top, LastRow());
            ScrollToRow(top);
        }
        TPoint pos;
        // In the normal case the saved client point, read in the scrolled view, gives the caret,
        // held to the last line unless the caret may go beyond the end.
        if (newTop >= 0 && !(Down && newTop > LastRow() && !PageLayout())) {
            ClientToTextPos(FPageMovePoint, FCaretSide, pos);
            const int last = std::max(source.LineCount() - 1, 0);
            if (!source.HasOption(SO::srBeyondEof))
                pos.Y = std::min(pos.Y, last);
            source.SetCaret(pos.X, pos.Y);
        } else if (newTop < 0) {
            if (!FWordWrap) {
                source.SetCaretY(0);
            } else {
                ClientToTextPos({FPageMovePoint.X, TopOffset()}, FCaretSide, pos);
                source.SetCaret(pos.X, 0);
            }
        } else {
            // Past the last page: to the last row.
            ClientToTextPos(FPageMovePoint, FCaretSide, pos);
            const int last = std::max(source.LineCount() - 1, 0);
            source.SetCaret(pos.X, std::min(pos.Y, last));
        }
        // The flag is cleared for the scroll into view, then set again at the end only when newTop
        // is not negative, so paging past the top ends the run.
        FPageMoveActive = false;
        ScrollCaretIntoView();
        Invalidate();
        // The repaint runs at once instead of waiting for the next paint.
        if (FHost && HandleAllocated())
            FHost->Update();
    }
    FPageMoveActive = newTop >= 0;
}

void TCustomEasyEdit::GotoMatchingBracket(uint8_t)
{
    TCustomEasyEditSource& source = EditSource();
    const TPoint caret = source.Caret();
    if (caret.Y < 0 || caret.Y >= source.LineCount())
        return;
    const std::string s = source.Strings().Get(caret.Y);
    // The caret column is turned into a character index and the bracket under it is matched; the
    // found index is turned back into a column. A caret past the line end does nothing.
    const int index = ColumnToIndex(source, caret.Y, caret.X);
    if (index < 0 || static_cast<size_t>(index) >= s.size())
        return;
    TSourceUpdateScope bracket(source, opCaretMove);
    TPoint pos{index, caret.Y};
    if (source.FindMatchingBracket(s[static_cast<size_t>(index)], pos))
        source.SetCaret(IndexToColumn(source, pos.Y, pos.X), pos.Y);
}

// ---- the highlighted bracket pair ----------------------------------------------------------------
void TCustomEasyEdit::InvalidateCharCell(TPoint Pos)
{
    // Negative positions, which include the {-1, -1} no-bracket marker, and positions off the
    // client area are skipped.
    if (Pos.X < 0 || Pos.Y < 0 || !HandleAllocated())
        return;
    TPoint p;
    TextToClient(Pos, 0, p);
    if (p.X < 0 || p.Y < 0 || p.X == EasyMaxCoord || p.Y == EasyMaxCoord)
        return;
    // The cell is a square whose width and height are both the row height.
    const int side = std::max(FPainter->GetRowHeightAt(Pos.Y, PosToRow(Pos, 0)), 1);
    InvalidateRect({p.X, p.Y, EasySatAdd(p.X, side), EasySatAdd(p.Y, side)}, false);
}

void TCustomEasyEdit::UpdateBracketHighlight()
{
    // When nothing is highlighted and the option is off, there is nothing to clear or compute.
    const bool had = FBracketOpen.X >= 0 || FBracketClose.X >= 0;
    if (!had && !HasOption(EO::eoHighlightBrackets))
        return;
    InvalidateCharCell(FBracketOpen);
    InvalidateCharCell(FBracketClose);
    // The old cells are repainted before they are cleared, so a moved or removed highlight does
    // not stay on screen.
    FBracketOpen = FBracketClose = {-1, -1};
    if (!HasOption(EO::eoHighlightBrackets))
        return;
    TCustomEasyEditSource& source = EditSource();
    const TPoint caret = source.Caret();
    const int count = source.LineCount();
    if (count == 0 || caret.Y < 0)
        return;
    // Going back from the caret, the first opening bracket not closed before the caret is the
    // one whose match (if any) lies at or after it. Closers seen so far, per bracket kind:
    const char opens[] = {'(', '<', '[', '{'};
    // pending counts closers met per kind; dead marks a kind whose innermost unmatched opener
    // never closes.
    int64_t pending[4] = {0, 0, 0, 0};
    bool dead[4] = {false, false, false, false};
    auto kindOf = [&](char C) {
        for (int k = 0; k < 4; ++k)
            if (C == opens[k] || C == CloseOf(opens[k]))
                return k;
        return -1;
    };
    // The scan starts on the caret line, held to the last line. On that line only the characters
    // before the caret count; every line above is read whole, from right to left.
    for (int y = std::min(caret.Y, count - 1); y >= 0; --y) {
        const std::string s = source.Strings().Get(y);
        size_t end = s.size();
        if (y == caret.Y)
            end = std::min(end, static_cast<size_t>(std::max(ColumnToIndex(source, y, caret.X), 0)));
        for (size_t i = end; i-- > 0;) {
            const char c = s[i];
            const int k = kindOf(c);
            if (k < 0 || dead[k])
                continue;
            if (!IsOpenBracket(c)) {
                // On "(a)(b" with the caret after b, the scan skips b and finds '(' at index 3
                // with no pending closer, so that opener is tried. On "(x)" the ')' is pending and
                // the '(' consumes it.
                ++pending[k];
                continue;
            }
            if (pending[k] > 0) {
                --pending[k];
                continue;
            }
            TPoint match{static_cast<int>(i), y};
            // The first opener that closes gives the pair; both are stored as columns, repainted,
            // and the search ends.
            if (source.FindMatchingBracketForward(c, CloseOf(c), match)) {
                FBracketOpen = {IndexToColumn(source, y, static_cast<int>(i)), y};
                FBracketClose = {IndexToColumn(source, match.Y, match.X), match.Y};
                InvalidateCharCell(FBracketOpen);
                InvalidateCharCell(FBracketClose);
                return;
            }
            // Unclosed to the end of the text: so is every outer bracket of this kind.
            dead[k] = true;
        }
    }
}

bool TCustomEasyEdit::IsBracketHighlighted(int Column, int Line) const
{
    if (!HasOption(EO::eoHighlightBrackets))
        return false;
    // The column is compared less one, so callers pass a column one above the stored position.
    const TPoint p{Column - 1, Line};
    return (FBracketOpen.X >= 0 && p == FBracketOpen) || (FBracketClose.X >= 0 && p == FBracketClose);
}

// ---- keyboard selection --------------------------------------------------------------------------
void TCustomEasyEdit::ExtendSelection(uint8_t Code) { ExtendBlock(Code, BM::bmStream); }

void TCustomEasyEdit::ExtendColumnSelection(uint8_t Code) { ExtendBlock(Code, BM::bmColumn); }

void TCustomEasyEdit::ExtendBlock(uint8_t Code, TEasyBlockMode Mode)
{
    // NormalizeBlockMode may change the mode; a mode of none becomes a stream block.
    NormalizeBlockMode(Mode);
    if (Mode == BM::bmNone)
        Mode = BM::bmStream;
    const TPoint s = GetCaretPos();
    TCountScope<int> lock(SelectLock);
    TRect r = FBlockRect;
    bool onEdge = false;
    // The move extends the current block only when the caret is on one of its ends (any corner for
    // a column block); otherwise a new block spans from the old caret to the new one.
    if (FBlockMode != BM::bmNone) {
        if (Mode == BM::bmColumn)
            onEdge = (s.Y == r.Top || s.Y == r.Bottom) && (s.X == r.Left || s.X == r.Right);
        else
            onEdge = s == r.TopLeft() || s == r.BottomRight();
    }
    MoveCaret(Code);
    const TPoint n = GetCaretPos();
    if (!onEdge) {
        r = {s.X, s.Y, s.X, s.Y};
        // For a new block, a move on the same line grows it left or right; a move up makes the new
        // caret the top-left, and a move down makes it the bottom-right.
        if (n.Y == s.Y) {
            if (n.X > s.X)
                r.Right = n.X;
            else
                r.Left = n.X;
        } else if (n.Y < s.Y) {
            r.Left = n.X;
            r.Top = n.Y;
        } else {
            r.Right = n.X;
            r.Bottom = n.Y;
        }
    } else if (Mode == BM::bmStream) {
        // The end that held the caret follows it. If the ends cross they swap: a block (2,1)-(5,1)
        // with the caret at 5 moving to 1 becomes (1,1)-(2,1). With word wrap, a crossing on the
        // same line is not swapped.
        if (s == r.TopLeft()) {
            r.Left = n.X;
            r.Top = n.Y;
        } else {
            r.Right = n.X;
            r.Bottom = n.Y;
        }
        if (r.Top > r.Bottom || (!FWordWrap && r.Top == r.Bottom && r.Left > r.Right))
            r = {r.Right, r.Bottom, r.Left, r.Top};
    } else {
        // For a column block each axis moves on its own: the edge the caret was on follows it, and
        // an edge of zero width grows toward the move.
        if (r.Top == r.Bottom) {
            if (r.Top < n.Y)
                r.Bottom = n.Y;
            else
                r.Top = n.Y;
        } else if (s.Y > r.Top) {
            r.Bottom = n.Y;
        } else {
            r.Top = n.Y;
        }
        if (r.Left == r.Right) {
            if (r.Left < n.X)
                r.Right = n.X;
            else
                r.Left = n.X;
        } else if (r.Left < s.X) {
            r.Right = n.X;
        } else {
            r.Left = n.X;
        }
    }
    if (Mode == BM::bmColumn) {
        if (r.Top > r.Bottom)
            std::swap(r.Top, r.Bottom);
        if (r.Left > r.Right)
            std::swap(r.Left, r.Right);
    }
    SelectBlock(r, Mode);
    // The caret's wrap side is stored for whichever block end the caret now sits on.
    if (FBlockMode != BM::bmNone) {
        if (FBlockRect.BottomRight() == n)
            FBlockSide[1] = FCaretSide;
        else if (FBlockRect.TopLeft() == n)
            FBlockSide[0] = FCaretSide;
    }
}

} // namespace pendrel
