// Edit source: the text model behind editor views - lines, caret, options, marks, undo and the token cache.
#include "editor/buffer/EasyEditSource.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

#include "editor/syntax/EasyParser.h"

namespace pendrel {

namespace {

using S = TEasySourceOption;
using CS = TEasyEditSourceState;

// Bound meaning "to the end", used for columns and lines alike in change rectangles; ReparseEdited
// and UndoPastedRun test ChangeRect.Bottom against it to see whether the current bracket already
// repaints everything below.
constexpr int AllToEnd = INT_MAX;

// Clamps in 64 bits before narrowing, so a sum or difference that overflows int is caught first.
// Example: ClampInt(int64_t{INT_MAX} + 5, 0, INT_MAX) gives INT_MAX rather than a wrapped negative
// value.
int ClampInt(int64_t V, int64_t Lo, int64_t Hi) { return static_cast<int>(std::clamp(V, Lo, Hi)); }

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// Default delimiters are the bytes from 0 to 32, minus byte 1, which GetWordBounds treats as a
// word of its own. RereadDelimiters starts again from this set each time.
TCharSet DefaultWordDelimiters()
{
    TCharSet s;
    s.IncludeRange(0, 32);
    s.Exclude(1);
    return s;
}

} // namespace

// ---- TEasyBookMarkList -------------------------------------------------------------------
int TEasyBookMarkList::IndexOfMark(int Index) const
{
    // A linear search on the mark's number, because the list is kept in line order rather than
    // number order. It gives the list position, or -1 when there is none.
    const auto& v = List();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].Index == Index)
            return static_cast<int>(i);
    return -1;
}

int TEasyBookMarkList::FirstAtOrAfter(int Line) const
{
    const auto& v = List();
    auto it = std::lower_bound(v.begin(), v.end(), Line, [](const TEasyBookMark& m, int l) { return m.Y < l; });
    return static_cast<int>(it - v.begin());
}

// ---- guards ------------------------------------------------------------------------------------
// Closes an update bracket; when an exception is on its way out, only the depth is restored.
class TCustomEasyEditSource::TUpdateGuard {
public:
    // The bracket opens first, so an outermost guard copies the count BeginUpdate has just stored.
    // A nested guard copies the outer count but never reads it, because its depth is then above 1.
    TUpdateGuard(TCustomEasyEditSource& Owner, uint8_t Op) : FOwner(Owner)
    {
        FOwner.BeginUpdate(Op);
        FExceptions = FOwner.FBracketExceptions;
    }
    ~TUpdateGuard() noexcept(false)
    {
        // Inside another bracket the end only counts down, whichever way the scope is left;
        // only the outermost end has to know whether an exception is on its way out. (The
        // count is asked once per outermost bracket: it is a thread-local look-up in the
        // runtime library, too dear for every nested edit.)
        if (FOwner.FUpdateDepth > 1) {
            --FOwner.FUpdateDepth;
            return;
        }
        // With an exception in flight since the bracket opened, EndUpdate is skipped: Modified is
        // not set, redo is not cleared and no listener is called. State keeps its flags until the
        // next outermost BeginUpdate resets them.
        if (std::uncaught_exceptions() != FExceptions) {
            if (FOwner.FUpdateDepth > 0)
                --FOwner.FUpdateDepth;
        } else {
            FOwner.EndUpdate();
        }
    }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    TCustomEasyEditSource& FOwner;
    int FExceptions = 0;
};

// Raises a counter for one scope and lowers it on every exit, exceptions included. It is used on
// InternalEdit, which StringsChanged and LineText read to tell the source's own edits from text
// changed through the line store directly.
class TCustomEasyEditSource::TCounterGuard {
public:
    explicit TCounterGuard(int& Counter) : FCounter(Counter) { ++FCounter; }
    ~TCounterGuard() { --FCounter; }
    TCounterGuard(const TCounterGuard&) = delete;
    TCounterGuard& operator=(const TCounterGuard&) = delete;

private:
    int& FCounter;
};

namespace {

// Opens an undo group and closes it on every path (without the end record on a failure).
class TUndoGroupGuard {
public:
    // The depth before opening is kept, so a failure can close every group opened since, including
    // inner ones that the failing code left open.
    explicit TUndoGroupGuard(TCustomEasyEditSource& Owner) : FOwner(Owner), FDepth(Owner.UndoGroupDepth())
    {
        FOwner.BeginUndoGroup();
    }
    ~TUndoGroupGuard() noexcept(false)
    {
        // On failure the groups close with no ukGroupEnd record. On a normal exit, EndUndoGroup
        // adds that record only when the outermost group closes.
        if (std::uncaught_exceptions() != FExceptions) {
            while (FOwner.UndoGroupDepth() > FDepth)
                FOwner.EndUndoGroupSilently();
        } else {
            FOwner.EndUndoGroup();
        }
    }

private:
    TCustomEasyEditSource& FOwner;
    int FDepth;
    int FExceptions = std::uncaught_exceptions();
};

} // namespace

// ---- life --------------------------------------------------------------------------------------
TCustomEasyEditSource::TCustomEasyEditSource(TComponent* Owner)
    : TComponent(Owner), WordDelimiters(DefaultWordDelimiters()), FStrings(std::make_unique<TEasyStrings>()),
      FUndoList(std::make_unique<TEasyUndoList>()), FRedoList(std::make_unique<TEasyUndoList>())
{
    // The line store calls back on every change and on every line text it reads or stores; the
    // destructor clears both callbacks.
    FStrings->OnChange = [this](TObject* Sender) { StringsChanged(Sender); };
    FStrings->OnLineText = [this](TObject* Sender, std::string& Text, bool Storing) { LineText(Sender, Text, Storing); };
    // These are the token names whose text is spell-checked when a parser is set;
    // RefreshTokenNumbers turns them into numbers for MarkSpelling.
    FSpellTokens.Add("tstring");
    FSpellTokens.Add("tcomment");
    // The handler is set only after the two Adds, so filling in the defaults does not run
    // ParserChanged on a half-built source.
    FSpellTokens.OnChange = [this](TObject*) { SpellTokensChanged(); };
    FStrings->SetHiddenLinesEnabled(FOptions.Contains(S::srAllowHiddenLines));
    RefreshTokenNumbers();
    EasyEditSourceList().Add(this);
}

TCustomEasyEditSource::~TCustomEasyEditSource()
{
    EasyEditSourceList().Remove(this);
    if (FParser)
        FParser->Listeners().Remove(&TCustomEasyEditSource::ParserChanged, this);
    FParser = nullptr;
    // FStrings is a member and outlives this body, so its callbacks are cleared to keep it from
    // calling into a source being destroyed.
    FSpellTokens.OnChange = nullptr;
    FStrings->OnChange = nullptr;
    FStrings->OnLineText = nullptr;
}

void TCustomEasyEditSource::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent && AComponent == FParser) {
        // The parser is going away: no calls into it any more.
        FParser->Listeners().Remove(&TCustomEasyEditSource::ParserChanged, this);
        FParser = nullptr;
        {
            // One bracket, so listeners get a single notification that carries csParserChanged and
            // the full-height change. FParser is already null here, so InvalidateTokens clears
            // flags only if spelling or URL marking is on.
            TUpdateGuard bracket(*this, opOther);
            State.Include(CS::csParserChanged);
            MarkChanged(0, AllToEnd, false, AllToEnd, 0);
            InvalidateTokens(0, LineCount() - 1);
            ParsedCount = 0;
            RereadDelimiters();
        }
        // This runs after the bracket closes and sets UrlToken and the spell token numbers for the
        // parser-less state.
        RefreshTokenNumbers();
    }
}

// ---- brackets ----------------------------------------------------------------------------------
void TCustomEasyEditSource::BeginUpdate(uint8_t AOperation)
{
    // Only the outermost call resets the bracket. State is emptied, and the change rectangle
    // becomes -1 in every field, which MarkChanged reads as nothing yet. It also snapshots the
    // caret and line count for EndUpdate, the operation stamped into undo records, and the undo
    // length that MarkUndoStep starts from.
    if (FUpdateDepth == 0) {
        FBracketExceptions = std::uncaught_exceptions();
        State = {};
        ChangeRect = {-1, -1, -1, -1};
        OldCaret = FCaret;
        FOperation = AOperation;
        FFirstInBracket = true;
        FStepBracket = false;
        FBracketUndoStart = CurrentUndoList().Count();
        OldCount = LineCount();
    }
    ++FUpdateDepth;
}

void TCustomEasyEditSource::EndUpdate()
{
    if (FUpdateDepth <= 0)
        return;
    if (--FUpdateDepth > 0)
        return;
    if (!(FCaret == OldCaret))
        State.Include(CS::csPositionChanged);
    if (State.Contains(CS::csEdit) || State.Contains(CS::csParagraphChanged)) {
        Modified = true;
        ParsedCount = std::min(ParsedCount, std::max(ChangeRect.Top, 0));
    }
    // StringsChanged asks for this after text was replaced from outside, so the Modified set just
    // above is undone for that bracket.
    if (FClearModified) {
        Modified = false;
        FClearModified = false;
    }
    if (LineCount() != OldCount)
        State.Include(CS::csCountChanged);
    // Any caret move or edit that is not itself an undo or redo drops the redo history.
    if ((State.Contains(CS::csPositionChanged) || State.Contains(CS::csEdit)) && !State.Contains(CS::csUndo))
        FRedoList->Clear();
    if (!State.Empty())
        NotifyListeners(0);
}

void TCustomEasyEditSource::NotifyListeners(intptr_t Param) { FListeners.Notify(this, Param); }

// Listeners get a pointer to a stack object, which is valid only during the notification call.
void TCustomEasyEditSource::NotifyLinesChanged(int First, int Last)
{
    TEasyChangeNotification n{cnLinesChanged, nullptr, {First, Last}};
    NotifyListeners(reinterpret_cast<intptr_t>(&n));
}

// Grows the bracket's change rectangle to the union of all calls. Note the argument order: columns
// first, then the line range reversed. Example: (3, 10, true, 5, 5) followed by (0, AllToEnd,
// false, AllToEnd, 2) gives Top 2, Bottom AllToEnd, Left 0, Right AllToEnd, and sets csEdit.
void TCustomEasyEditSource::MarkChanged(int FromCol, int ToCol, bool Edit, int ToLine, int FromLine)
{
    ChangeRect.Top = ChangeRect.Top == -1 ? FromLine : std::min(ChangeRect.Top, FromLine);
    ChangeRect.Bottom = ChangeRect.Bottom == -1 ? ToLine : std::max(ChangeRect.Bottom, ToLine);
    ChangeRect.Left = ChangeRect.Left == -1 ? FromCol : std::min(ChangeRect.Left, FromCol);
    ChangeRect.Right = ChangeRect.Right == -1 ? ToCol : std::max(ChangeRect.Right, ToCol);
    if (Edit)
        State.Include(CS::csEdit);
}

// ---- the line store's events --------------------------------------------------------------------
void TCustomEasyEditSource::StringsChanged(TObject*)
{
    const int from = FStrings->ChangedFrom;
    const int to = FStrings->ChangedTo;
    // The source's own edits (InternalEdit above 0) already ran inside their own bracket; only
    // outside changes are turned into one here.
    if (from >= 0 && InternalEdit == 0) {
        // A folding update changes which lines show, not their text, so the undo history and the
        // caret are kept.
        if (FStrings->FoldingUpdate()) {
            TUpdateGuard bracket(*this, opOther);
            State.Include(CS::csVisibleChanged);
            MarkChanged(0, AllToEnd, false, to, from);
        } else {
            // Text changed behind the source's back: a new text as far as the views care.
            TUpdateGuard bracket(*this, opOther);
            MarkChanged(0, AllToEnd, true, to, from);
            State.Include(CS::csPositionChanged);
            FCaret = {0, std::min(from, std::max(LineCount() - 1, 0))};
            ClearUndo();
            InvalidateTokens(from, to);
            // EndUpdate reads this after setting Modified and then clears Modified, so text
            // assigned from outside counts as unmodified.
            FClearModified = true;
            NotifyLinesChanged(0, INT_MAX);
        }
    }
    // Every change, own or outside, is reported as stale tokens unless the range is unset (-1).
    if (from < 0)
        return;
    // While RunUndo holds the parse lock, ranges are only merged here; UnlockParse reports their
    // union once.
    if (FParseLock > 0) {
        FLockFrom = FLockFrom == -1 ? from : std::min(FLockFrom, from);
        FLockTo = FLockTo == -1 ? to : std::max(FLockTo, to);
        return;
    }
    TEasyChangeNotification n{cnTokensStale, nullptr, {from, to}};
    NotifyListeners(reinterpret_cast<intptr_t>(&n));
}

void TCustomEasyEditSource::LineText(TObject*, std::string& Text, bool Storing)
{
    // Tabs are widened on reading with srUseTab, on storing outside the source's own edits
    // without it; only then is the text looked at.
    const bool useTab = FOptions.Contains(S::srUseTab);
    // Example: with srUseTab, reading a line expands its tabs and storing leaves them alone.
    // Without srUseTab, reading leaves the text alone, and an outside store expands its tabs while
    // the source's own stores pass through.
    if (!(Storing ? (!useTab && InternalEdit == 0) : useTab))
        return;
    if (Text.find('\t') != std::string::npos)
        Text = FTabStops.ExpandTabs(Text);
}

void TCustomEasyEditSource::SetStrings(const TStrings& Value) { FStrings->Assign(&Value); }

// ---- properties --------------------------------------------------------------------------------
void TCustomEasyEditSource::SetUseGlobalSettings(bool Value)
{
    if (FUseGlobalSettings == Value)
        return;
    FUseGlobalSettings = Value;
    if (Value && ApplyGlobalSettings)
        ApplyGlobalSettings(*this);
}

void TCustomEasyEditSource::SetOptions(TEasySourceOptions Value)
{
    if (Value == FOptions)
        return;
    const TEasySourceOptions old = FOptions;
    // AddUndoValue writes different record shapes with and without srUndoOnlyChanges, so switching
    // that option drops both histories.
    if (old.Contains(S::srUndoOnlyChanges) != Value.Contains(S::srUndoOnlyChanges))
        ClearUndo();
    // srUseTab and srSmartTab exclude each other, and the one that was not already on loses.
    // Example: going from {srUseTab} to {srUseTab, srSmartTab} keeps only srSmartTab; going from
    // {} to both keeps only srUseTab.
    if (Value.Contains(S::srUseTab) && !old.Contains(S::srUseTab))
        Value.Exclude(S::srSmartTab);
    else if (Value.Contains(S::srSmartTab) && old.Contains(S::srUseTab))
        Value.Exclude(S::srUseTab);
    FOptions = Value;
    FUndoList->UndoOnlyChanges = FRedoList->UndoOnlyChanges = Value.Contains(S::srUndoOnlyChanges);
    if (FStrings->HiddenLinesEnabled() != Value.Contains(S::srAllowHiddenLines))
        FStrings->SetHiddenLinesEnabled(Value.Contains(S::srAllowHiddenLines));
    // Turning srBeyondEof off while the caret is below the text puts the caret at the end of the
    // last line.
    if (old.Contains(S::srBeyondEof) && !Value.Contains(S::srBeyondEof) && FCaret.Y >= LineCount()) {
        int last = std::max(LineCount() - 1, 0);
        SetCaret(LineLength(last), last);
    }
    // Live spelling and hidden lines change what the token data holds, so everything is
    // invalidated as if the parser had changed.
    if (old.Contains(S::srLiveSpell) != Value.Contains(S::srLiveSpell) ||
        old.Contains(S::srAllowHiddenLines) != Value.Contains(S::srAllowHiddenLines))
        ParserChanged(this, 0);
}

void TCustomEasyEditSource::SetReadOnly(bool Value)
{
    if (FReadOnly == Value)
        return;
    TUpdateGuard bracket(*this, opOther);
    FReadOnly = Value;
    State.Include(CS::csReadOnlyChanged);
}

void TCustomEasyEditSource::SetTabStops(const std::string& Value)
{
    // Setting the same stop string again does nothing. Otherwise every line's display columns may
    // change, so the whole text is repainted.
    if (Value == FTabStops.TabStops())
        return;
    TUpdateGuard bracket(*this, opOther);
    FTabStops.SetTabStops(Value);
    State.Include(CS::csVisibleChanged);
    MarkChanged(0, AllToEnd, false, AllToEnd, 0);
}

void TCustomEasyEditSource::SetParser(TCustomEasyParser* Value)
{
    if (Value == FParser)
        return;
    {
        TUpdateGuard bracket(*this, opOther);
        if (FParser)
            FParser->Listeners().Remove(&TCustomEasyEditSource::ParserChanged, this);
        FParser = Value;
        if (FParser)
            FParser->Listeners().Add(&TCustomEasyEditSource::ParserChanged, this);
        MarkChanged(0, AllToEnd, false, AllToEnd, 0);
        State.Include(CS::csParserChanged);
        // The old parser's token data means nothing to the new one.
        InvalidateTokens(0, LineCount() - 1);
        ParsedCount = 0;
        RereadDelimiters();
    }
    RefreshTokenNumbers();
}

void TCustomEasyEditSource::RereadDelimiters()
{
    // Starts again from the default set, so a parser's delimiters leave with the parser.
    WordDelimiters = DefaultWordDelimiters();
    if (FParser)
        for (char c : FParser->Delimiters())
            WordDelimiters.Include(static_cast<uint8_t>(c));
}

void TCustomEasyEditSource::ParserChanged(TObject*, intptr_t)
{
    {
        TUpdateGuard bracket(*this, opOther);
        ParsedCount = 0;
        State.Include(CS::csParserChanged);
        MarkChanged(0, AllToEnd, false, AllToEnd, 0);
        for (int i = 0; i < LineCount(); ++i)
            FStrings->ClearFlags(i, lfCharDataValid);
        FStrings->ChangedFrom = FStrings->ChangedTo = -1;
        RereadDelimiters();
    }
    RefreshTokenNumbers();
}

void TCustomEasyEditSource::SpellTokensChanged()
{
    // Changes that fire while RefreshTokenNumbers runs do not start another ParserChanged.
    if (!FRefreshingSpellTokens)
        ParserChanged(this, 0);
}

void TCustomEasyEditSource::RefreshTokenNumbers()
{
    FRefreshingSpellTokens = true;
    if (FParser) {
        // Uses the parser's number for "turl" when it lies in 0..65534, and EasyDefaultUrlToken
        // otherwise.
        int url = FParser->TokenIndex("turl");
        UrlToken = url >= 0 && url < 65535 ? static_cast<uint16_t>(url) : EasyDefaultUrlToken;
    } else {
        UrlToken = EasyNoParserUrlToken;
    }
    // One slot per spell token name, holding -1 when there is no parser or the parser does not
    // know the name. MarkSpelling compares a word's first token value with these.
    FSpellTokenIndex.assign(static_cast<size_t>(FSpellTokens.Count()), -1);
    if (FParser)
        for (int i = 0; i < FSpellTokens.Count(); ++i)
            FSpellTokenIndex[static_cast<size_t>(i)] = FParser->TokenIndex(FSpellTokens[i]);
    FRefreshingSpellTokens = false;
}

// ---- caret ---------------------------------------------------------------------------------------
int TCustomEasyEditSource::LineLength(int Line) const
{
    // With srUseTab this is the display width after tab expansion; otherwise it is the byte count.
    // Both are clamped to int.
    std::string_view raw = FStrings->RawView(Line);
    if (FOptions.Contains(S::srUseTab))
        return FTabStops.CharToDisplay(raw, ClampInt(static_cast<int64_t>(raw.size()), 0, INT_MAX));
    return ClampInt(static_cast<int64_t>(raw.size()), 0, INT_MAX);
}

// Converts display column X into a byte index of Raw. With srUseTab, Offset comes back above 0
// when X falls inside a tab, and TabWidth holds that tab's width. Without srUseTab, columns equal
// indexes and both stay 0.
int TCustomEasyEditSource::CharIndex(std::string_view Raw, int X, int& Offset, int& TabWidth) const
{
    Offset = 0;
    TabWidth = 0;
    if (FOptions.Contains(S::srUseTab))
        return FTabStops.DisplayToChar(Raw, X, Offset, TabWidth);
    return X;
}

TPoint TCustomEasyEditSource::GetCaretCharPos() const
{
    int o = 0;
    int w = 0;
    return {CharIndex(FStrings->RawView(FCaret.Y), FCaret.X, o, w), FCaret.Y};
}

void TCustomEasyEditSource::SetCaret(int X, int Y)
{
    // A relative move with Placement set; the differences are taken in 64 bits so extreme targets
    // cannot overflow.
    DoMoveCaretBy(ClampInt(int64_t{X} - FCaret.X, INT_MIN, INT_MAX), ClampInt(int64_t{Y} - FCaret.Y, INT_MIN, INT_MAX), true);
}

void TCustomEasyEditSource::DoMoveCaretBy(int DX, int DY, bool Placement)
{
    if (FUpdateDepth == 0)
        OldCaret = FCaret;
    const int64_t x = FCaret.X;
    const int64_t y = FCaret.Y;
    // The caret never goes negative, because a move is cut to the distance from 0. Example: at x
    // 3, DX -10 becomes dx -3.
    int64_t dx = std::max<int64_t>(DX, -x);
    int64_t dy = std::max<int64_t>(DY, -y);
    const int64_t count = LineCount();
    if (!FOptions.Contains(S::srBeyondEof) || FKeepCaretInText) {
        if (y + dy >= count)
            dy = std::max<int64_t>(count - 1, 0) - y;
    } else if (y + dy > count + EasyMaxCaretColumn) {
        // Lines below the end are made on the first edit there: keep that bounded.
        dy = count + EasyMaxCaretColumn - y;
    }
    // A line's display length is at least its character count: only a caret past that needs
    // the length (which walks a long line).
    const int64_t len = x + dx > static_cast<int64_t>(FStrings->RawView(static_cast<int>(y + dy)).size())
                            ? LineLength(static_cast<int>(y + dy))
                            : x + dx;
    // Past the line's end without srBeyondEol, the caret stops at the end. With srBeyondEol,
    // listeners get the planned move in a cnCaretMove and may rewrite it in n.Pos, which is then
    // clamped again.
    if (x + dx > len) {
        if (!FOptions.Contains(S::srBeyondEol)) {
            dx = len - x;
        } else {
            TEasyChangeNotification n{cnCaretMove, nullptr, {static_cast<int>(dx), static_cast<int>(dy)}};
            NotifyListeners(reinterpret_cast<intptr_t>(&n));
            dx = std::max<int64_t>(n.Pos.X, -x);
            dy = std::max<int64_t>(n.Pos.Y, -y);
            if ((!FOptions.Contains(S::srBeyondEof) || FKeepCaretInText) && y + dy >= count)
                dy = std::max<int64_t>(count - 1, 0) - y;
        }
    }
    // A caret may move right only up to EasyMaxCaretColumn, and a caret already past it can still
    // move left. Examples: x 3 below the cap with dx 5 gives dx 3; x 5 past the cap with dx +2
    // gives 0, and with dx -2 stays -2.
    if (x + dx > EasyMaxCaretColumn)
        dx = std::max<int64_t>(EasyMaxCaretColumn - x, std::min<int64_t>(dx, 0));
    // With srAlwaysOnTabs the caret never rests inside a tab. It moves back by Offset o, or
    // forward by w - o + 1 once o passes half the width. Example with w 8: o 3 moves back 3, and o
    // 5 moves forward 4.
    if (FOptions.Contains(S::srAlwaysOnTabs) && FOptions.Contains(S::srUseTab) && y + dy < count) {
        int o = 0;
        int w = 0;
        FTabStops.DisplayToChar(FStrings->RawView(static_cast<int>(y + dy)), static_cast<int>(x + dx), o, w);
        if (o > 0)
            dx += (w + 1) / 2 < o ? w - o + 1 : -o;
    }
    if (dx == 0 && dy == 0)
        return;
    TUpdateGuard bracket(*this, opCaretMove);
    // Trimming works on FCaret.Y, so it has to run before the caret leaves the line whose trailing
    // blanks go.
    if (dy != 0)
        TrimTrailingBlanks(false);
    FCaret = {static_cast<int>(x + dx), static_cast<int>(y + dy)};
    // With srUndoOnlyChanges, caret moves are recorded only inside an insert bracket one level
    // down, such as those InsertLine makes; otherwise every move is recorded.
    if (FOptions.Contains(S::srAllowUndo) &&
        (!FOptions.Contains(S::srUndoOnlyChanges) || (FUpdateDepth > 1 && FOperation == opInsert)))
        AddUndo(ukCaretMove, static_cast<int32_t>(dx), static_cast<int32_t>(dy));
    // A caret placed on a hidden line opens the block around it. InternalEdit keeps StringsChanged
    // from treating that fold change as outside text.
    if (Placement && FCaret.Y < LineCount() && !FStrings->IsLineVisible(FCaret.Y)) {
        TCounterGuard internal(InternalEdit);
        FStrings->ExpandEnclosingBlock(FCaret.Y);
        State.Include(CS::csVisibleChanged);
        MarkChanged(0, AllToEnd, false, AllToEnd, 0);
    }
}

void TCustomEasyEditSource::CaretLeft()
{
    // Unless the caret moves through tabs, stepping left into a tab skips the rest of it: if
    // column X - 1 lies o columns into a tab, the caret moves left by 1 + o.
    if (FOptions.Contains(S::srUseTab) &&
        (!FOptions.Contains(S::srCursorThroughTabs) || FOptions.Contains(S::srAlwaysOnTabs)) && FCaret.X > 0) {
        int o = 0;
        int w = 0;
        FTabStops.DisplayToChar(FStrings->RawView(FCaret.Y), FCaret.X - 1, o, w);
        if (o > 0) {
            MoveCaretBy(-(1 + o), 0);
            return;
        }
    }
    if (FCaret.X > 0 || !FOptions.Contains(S::srMoveUpAtLineBegin))
        MoveCaretBy(-1, 0);
    else if (FCaret.Y > 0)
        SetCaret(LineLength(FCaret.Y - 1), FCaret.Y - 1);
}

void TCustomEasyEditSource::CaretRight(bool Force)
{
    // Force skips over the tab even with srCursorThroughTabs. The INT_MAX test keeps FCaret.X + 1
    // from overflowing.
    if (FOptions.Contains(S::srUseTab) &&
        (Force || !FOptions.Contains(S::srCursorThroughTabs) || FOptions.Contains(S::srAlwaysOnTabs)) &&
        FCaret.X < INT_MAX) {
        int o = 0;
        int w = 0;
        FTabStops.DisplayToChar(FStrings->RawView(FCaret.Y), FCaret.X + 1, o, w);
        if (o > 0) {
            MoveCaretBy(w - o + 2, 0);
            return;
        }
    }
    // A caret at or past the display end moves to column 0 of the next line, which SetCaret clamps
    // as DoMoveCaretBy allows.
    if (FOptions.Contains(S::srMoveDownAtLineEnd)) {
        if (LineLength(FCaret.Y) > FCaret.X)
            MoveCaretBy(1, 0);
        else
            SetCaret(0, FCaret.Y + 1);
    } else {
        MoveCaretBy(1, 0);
    }
}

void TCustomEasyEditSource::EnsureCaretLine()
{
    // With srBeyondEof the caret may sit below the text, so before an edit there, empty lines are
    // appended up to the caret's line and marked as an edit.
    if (FCaret.Y < LineCount())
        return;
    const int first = LineCount();
    TCounterGuard internal(InternalEdit);
    while (LineCount() <= FCaret.Y)
        FStrings->Add("");
    MarkChanged(0, AllToEnd, true, AllToEnd, first);
}

// Every store clears lfCharDataValid, so the line is tokenized again.
void TCustomEasyEditSource::StoreLine(int Line, std::string Text)
{
    FStrings->Store(Line, std::move(Text));
    FStrings->ClearFlags(Line, lfCharDataValid);
}

// ---- editing --------------------------------------------------------------------------------------
void TCustomEasyEditSource::InsertText(const std::string& Text) { InsertTextAt(Text, nullptr); }

void TCustomEasyEditSource::InsertTextAt(const std::string& Text, const std::vector<uint16_t>* Data)
{
    if (IsReadOnly())
        return;
    // The counter is raised before the bracket opens, so it is still raised while the bracket's
    // end notifies listeners.
    TCounterGuard internal(InternalEdit);
    TUpdateGuard bracket(*this, opInsert);
    EnsureCaretLine();
    const int y = FCaret.Y;
    const std::string_view old = FStrings->RawView(y);
    int o = 0;
    int w = 0;
    const size_t index = static_cast<size_t>(std::max(CharIndex(old, FCaret.X, o, w), 0));
    // A caret past the end of the line (srBeyondEol) needs padding. Example: line "abc", caret at
    // column 6, no tabs and Text "xy" give index 6, pad 3, inserted 2 and newLength 8.
    const size_t pad = old.size() < index ? index - old.size() : 0;
    // Inside a tab, the o columns before the caret become blanks in front of the text, so they
    // count as inserted.
    const size_t inserted = static_cast<size_t>(o) + Text.size();
    const int n = ClampInt(static_cast<int64_t>(inserted), 0, INT_MAX);
    const size_t newLength = old.size() + pad + inserted;
    BeforeTextChange(static_cast<int>(index), y, Data, n, 1);
    // The new line is built in one pass into its own allocation (a long line is copied once);
    // blanks inside a tab (o) come before the text, padding up to the caret (pad) before both.
    const std::string_view head = old.substr(0, std::min(index, old.size()));
    const std::string_view tail = old.substr(std::min(index, old.size()));
    if (o > 0) {
        std::string s(static_cast<size_t>(o), ' ');
        s += Text;
        FStrings->StoreParts(y, head, pad, s, tail);
    } else {
        FStrings->StoreParts(y, head, pad, Text, tail);
    }
    FStrings->ClearFlags(y, lfCharDataValid);
    AfterTextChange(static_cast<int>(index), y, 1);
    NotifyLinesChanged(y, y);
    // True when the line's end state changed, or when the bracket already repaints to the end. The
    // repaint then runs to the end and LineEdited is left out.
    const bool endChanged = ReparseEdited(y);
    MarkChanged(static_cast<int>(index), ClampInt(static_cast<int64_t>(newLength), 0, INT_MAX), true,
                endChanged ? AllToEnd : y, y);
    if (FOptions.Contains(S::srAllowUndo)) {
        // Blanks put in front (inside a tab, or padding up to the caret) are part of the
        // insert, which is undone from where they begin.
        const int shift = o > 0 ? o : static_cast<int>(pad);
        // In the example above, pad 3 and n 2 give shift 3 and a recorded insert of 5. Inside a
        // tab, n already includes the o blanks.
        if (shift > 0)
            RecordShiftedInsert(shift, o > 0 ? n : ClampInt(int64_t{n} + shift, 0, INT_MAX), y);
        else
            AddUndoValue(ukInsert, n);
    }
    // Marks at or after the caret on this line move right by n; the caret itself stays in front of
    // the new text.
    AdjustMarks(n, 0);
    if (!endChanged)
        LineEdited(y);
}

void TCustomEasyEditSource::RecordShiftedInsert(int Shift, int Count, int Line)
{
    // The three records form one undo group, undone from the last. The caret goes back by Shift to
    // where the blanks start, Count bytes are deleted there, and the caret moves forward by Shift
    // again.
    TUndoGroupGuard group(*this);
    AddUndo(ukCaretMove, -Shift, 0);
    // In this mode the insert carries the column where the blanks start, the same shape
    // AddUndoValue writes.
    if (CurrentUndoList().UndoOnlyChanges) {
        auto rec = std::make_unique<TEasyChangeRecord>();
        rec->X = FCaret.X - Shift;
        rec->Y = Line;
        rec->Value = Count;
        AddUndo(ukInsert, 0, 0, std::move(rec));
    } else {
        AddUndo(ukInsert, Count);
    }
    AddUndo(ukCaretMove, Shift, 0);
}

void TCustomEasyEditSource::DeleteText(int Count)
{
    if (IsReadOnly() || Count <= 0)
        return;
    TUpdateGuard outer(*this, opDelete);
    if (FCaret.Y >= LineCount())
        return;
    const bool useTab = FOptions.Contains(S::srUseTab);
    int o = 0;
    int w = 0;
    // A caret inside a tab first splits it: the tab's columns before the caret are inserted as
    // blanks, grouped in one undo step with the caret moves around them.
    if (useTab) {
        CharIndex(FStrings->RawView(FCaret.Y), FCaret.X, o, w);
        if (o > 0) {
            // The tab's part before the caret becomes blanks, in the same undo step.
            TUndoGroupGuard group(*this);
            const int back = o;
            MoveCaretBy(-back, 0);
            InsertText(std::string(static_cast<size_t>(back), ' '));
            MoveCaretBy(back, 0);
        }
    }
    TCounterGuard internal(InternalEdit);
    TUpdateGuard bracket(*this, opDelete);
    const int y = FCaret.Y;
    // The line is read only after that split, because the insert above stored new text for it.
    const std::string_view line = FStrings->RawView(y);
    const int64_t len = static_cast<int64_t>(line.size());
    const int64_t index = std::max(CharIndex(line, FCaret.X, o, w), 0);
    int64_t count = Count;
    if (Count == INT_MAX) {
        count = len - index;
    } else if (useTab && !State.Contains(CS::csUndo)) {
        int o2 = 0;
        int w2 = 0;
        int64_t endCol = std::min<int64_t>(int64_t{FCaret.X} + Count, INT_MAX);
        int64_t endIndex = FTabStops.DisplayToChar(line, static_cast<int>(endCol), o2, w2);
        if (o2 > 0)
            ++endIndex;
        count = endIndex - index + (o > 0 ? 1 : 0);
    }
    count = std::min(count, len - index);
    if (index >= len || count <= 0)
        return;
    const int n = static_cast<int>(count);
    // The record keeps the deleted bytes and their token values (when the line's data covers
    // them), plus the caret's column. Undo can then restore both through InsertTextAt.
    if (FOptions.Contains(S::srAllowUndo)) {
        auto rec = std::make_unique<TEasyChangeRecord>();
        rec->Text = std::string(line.substr(static_cast<size_t>(index), static_cast<size_t>(n)));
        const TEasyCharData data = FStrings->GetCharData(y);
        if (data.size() >= static_cast<size_t>(index + n))
            rec->CharData.assign(data.begin() + index, data.begin() + index + n);
        rec->X = FCaret.X;
        rec->Y = y;
        AddUndo(ukDelete, 0, 0, std::move(rec));
    }
    BeforeTextChange(static_cast<int>(index), y, nullptr, n, 2);
    {
        // Head and tail go together in one allocation, or in place in a long line's own text.
        const std::string_view now = FStrings->RawView(y);
        FStrings->StoreParts(y, now.substr(0, static_cast<size_t>(index)), 0, std::string_view(),
                             now.substr(static_cast<size_t>(index + n)));
        FStrings->ClearFlags(y, lfCharDataValid);
    }
    AfterTextChange(static_cast<int>(index), y, 2);
    NotifyLinesChanged(y, y);
    const bool endChanged = ReparseEdited(y);
    MarkChanged(static_cast<int>(index), ClampInt(len, 0, INT_MAX), true, endChanged ? AllToEnd : y, y);
    // Marks after the caret on this line move left by n, and marks inside the deleted span stop at
    // the caret's column.
    AdjustMarks(-n, 0);
    if (!endChanged)
        LineEdited(y);
}

void TCustomEasyEditSource::ReplaceTextStepwise(int Count, const std::string& S, bool MoveCaret)
{
    // Two separate edits at the caret. The caret stays in front of the new text unless MoveCaret
    // moves it on by the byte count of S.
    DeleteText(Count);
    InsertText(S);
    if (MoveCaret)
        MoveCaretBy(ClampInt(static_cast<int64_t>(S.size()), 0, INT_MAX), 0);
}

void TCustomEasyEditSource::ReplaceText(int Count, const std::string& S, bool MoveCaret)
{
    if (IsReadOnly())
        return;
    // The one-pass path rebuilds the line as head, S and tail. It writes the same undo records and
    // notifications as the two separate steps, and is taken only for a plain case inside an open
    // bracket.
    const int y = FCaret.Y;
    const int x = FCaret.X;
    const bool useTab = FOptions.Contains(S::srUseTab);
    // Outside a bracket (each step its own undo step), tabs (columns differ from indexes), a caret
    // past the line's end (padding) and edges of the caret's range go the step-by-step way.
    if (FUpdateDepth == 0 || y < 0 || y >= LineCount() || x < 0 || Count < 0 || S.size() > static_cast<size_t>(INT_MAX / 2) ||
        x > EasyMaxCaretColumn - static_cast<int64_t>(S.size())) {
        ReplaceTextStepwise(Count, S, MoveCaret);
        return;
    }
    const std::string_view old = FStrings->RawView(y);
    if (static_cast<size_t>(x) > old.size() ||
        (useTab && (old.find('\t') != std::string_view::npos || S.find('\t') != std::string::npos))) {
        ReplaceTextStepwise(Count, S, MoveCaret);
        return;
    }
    TCounterGuard internal(InternalEdit);
    TUpdateGuard bracket(*this, opOther);
    const size_t index = static_cast<size_t>(x);
    // The bytes removed are capped at the line end, and INT_MAX removes the rest. Example: "hello
    // world" with x 6, Count 5 and S "there" gives removed 5 and "hello there".
    const size_t removed = Count == INT_MAX ? old.size() - index : std::min(static_cast<size_t>(Count), old.size() - index);
    const int n = static_cast<int>(removed);
    const int m = static_cast<int>(S.size());
    const int64_t oldLength = static_cast<int64_t>(old.size());
    // A delete record is written only when something is removed. The insert record follows the
    // change, as in InsertTextAt, so undo removes the new text before restoring the old.
    if (n > 0 && FOptions.Contains(S::srAllowUndo)) {
        auto rec = std::make_unique<TEasyChangeRecord>();
        rec->Text.assign(old.substr(index, removed));
        const TEasyCharData data = FStrings->GetCharData(y);
        if (data.size() >= index + removed)
            rec->CharData.assign(data.begin() + static_cast<std::ptrdiff_t>(index),
                                 data.begin() + static_cast<std::ptrdiff_t>(index + removed));
        rec->X = x;
        rec->Y = y;
        AddUndo(ukDelete, 0, 0, std::move(rec));
    }
    std::string line;
    line.reserve(old.size() - removed + S.size());
    line.append(old.substr(0, index));
    line += S;
    line.append(old.substr(index + removed));
    const int64_t newLength = static_cast<int64_t>(line.size());
    // The same two calls, with the kinds DeleteText and InsertTextAt pass, that the step-by-step
    // path makes.
    if (n > 0)
        BeforeTextChange(x, y, nullptr, n, 2);
    BeforeTextChange(x, y, nullptr, m, 1);
    StoreLine(y, std::move(line));
    AfterTextChange(x, y, 1);
    NotifyLinesChanged(y, y);
    // A line below the parsed ones is parsed when it is first shown (its tokens are marked stale).
    const bool endChanged = y < ParsedCount ? ReparseEdited(y) : false;
    MarkChanged(x, ClampInt(std::max(oldLength, newLength), 0, INT_MAX), true, endChanged ? AllToEnd : y, y);
    // Marks move back by the removed count, then forward by the inserted one, as after a delete
    // followed by an insert.
    if (n > 0)
        AdjustMarks(-n, 0);
    if (FOptions.Contains(S::srAllowUndo))
        AddUndoValue(ukInsert, m);
    AdjustMarks(m, 0);
    if (!endChanged)
        LineEdited(y);
    if (MoveCaret)
        MoveCaretBy(m, 0);
}

void TCustomEasyEditSource::BreakLine()
{
    if (IsReadOnly())
        return;
    TCounterGuard internal(InternalEdit);
    TUpdateGuard bracket(*this, opBreak);
    // An empty text gets a first line, so the break has a line to split.
    if (LineCount() == 0) {
        FStrings->Add("");
        MarkChanged(0, AllToEnd, true, AllToEnd, 0);
    }
    const int y = FCaret.Y;
    if (y >= LineCount())
        return;
    const std::string_view text = FStrings->RawView(y);
    const size_t length = text.size();
    int o = 0;
    int w = 0;
    size_t index = static_cast<size_t>(std::max(CharIndex(text, FCaret.X, o, w), 0));
    // A caret inside a tab breaks after the tab.
    if (o > 0)
        ++index;
    // The bytes left on line y, used to move marks onto the new line. Example: "abcdef" broken at
    // index 2 keeps 2 bytes, and a mark at column 4 moves to column 2 of the next line.
    const size_t stayed = std::min(index, length);
    if (FollowsTextChanges()) {
        // The new line first, then the text change, each step seen on its own.
        std::string line = GetRawText(y);
        // The new line is inserted empty, then the tail and the head are stored separately; a
        // break at or past the end stores nothing.
        FStrings->Insert(y + 1, "");
        CopyFoldLevel(y);
        BeforeTextChange(static_cast<int>(index), y, nullptr, 0, 4);
        if (line.size() > index) {
            StoreLine(y + 1, line.substr(index));
            line.resize(index);
            StoreLine(y, std::move(line));
        }
    } else {
        // One change: the tail moves to the new line (a break at the start copies nothing).
        FStrings->SplitLine(y, index);
        CopyFoldLevel(y);
        BeforeTextChange(static_cast<int>(index), y, nullptr, 0, 4);
        if (length > index)
            FStrings->ClearFlags(y, lfCharDataValid);
    }
    if (FOptions.Contains(S::srAllowUndo))
        AddUndoValue(ukBreak, 0);
    AfterTextChange(static_cast<int>(index), y, 4);
    NotifyLinesChanged(y, y + 1);
    // Every line below moves down, so the repaint runs to the end.
    MarkChanged(FCaret.X, AllToEnd, true, AllToEnd, y);
    AdjustMarks(-static_cast<int>(stayed), 1);
    // The caret is still on the broken line, whose head loses its trailing blanks. This is skipped
    // during undo and redo, which have to replay the text exactly.
    if (!State.Contains(CS::csUndo))
        TrimTrailingBlanks(true);
}

void TCustomEasyEditSource::CopyFoldLevel(int Line)
{
    // A line inside a fold block passes its level to the line split off it, and that line joins
    // the block.
    if (FStrings->GetFlags(Line) & (lfInBlock | lfExpanded | lfCollapsed)) {
        FStrings->SetLineOutsideBlock(Line + 1, false);
        FStrings->SetLevel(Line + 1, FStrings->GetLevel(Line));
    }
}

void TCustomEasyEditSource::JoinLines()
{
    if (IsReadOnly())
        return;
    const int y = FCaret.Y;
    const int count = LineCount();
    if (count <= 1 || y >= count - 1)
        return;
    std::string_view line = FStrings->RawView(y);
    int o = 0;
    int w = 0;
    size_t index = static_cast<size_t>(std::max(CharIndex(line, FCaret.X, o, w), 0));
    if (o > 0)
        ++index;
    // While undoing a break, blanks after the caret are ignored, so the join drops them instead of
    // padding or refusing.
    if (State.Contains(CS::csUndo) && FUpdateDepth > 0 && line.size() > index &&
        TrimRightBlanksView(line).size() <= index)
        line = line.substr(0, index);
    if (line.size() > index)
        return;
    // Undoing a break never pads: the break left the line at most as long as the caret.
    if (State.Contains(CS::csUndo) && FUpdateDepth > 0)
        index = line.size();
    TCounterGuard internal(InternalEdit);
    TUpdateGuard bracket(*this, opJoin);
    const size_t keep = line.size();
    // Padding up to the caret. Example: "ab" with the caret at column 5 and no tabs gives index 5,
    // keep 2 and pad 3, so the result is "ab   " followed by the next line.
    const size_t pad = index - keep;
    BeforeTextChange(static_cast<int>(index), y, nullptr, static_cast<int>(pad), 3);
    // The next line's paragraph index goes into the join record. Undoing the join breaks the line
    // again and sets this index on the new line.
    const uint16_t para = FStrings->GetParaIndex(y + 1);
    if (FollowsTextChanges()) {
        std::string joined(FStrings->RawView(y).substr(0, keep));
        joined.append(pad, ' ');
        joined += FStrings->RawView(y + 1);
        FStrings->Delete(y + 1);
        StoreLine(y, std::move(joined));
    } else {
        // One change; a line emptied before the join takes the next one's text over.
        FStrings->MergeWithNext(y, keep, pad);
        FStrings->ClearFlags(y, lfCharDataValid);
    }
    if (FOptions.Contains(S::srAllowUndo)) {
        if (pad > 0) {
            // The padding is recorded as an insert at the line end, so undo removes it.
            TUndoGroupGuard group(*this);
            RecordShiftedInsert(static_cast<int>(pad), static_cast<int>(pad), y);
            AddUndoValue(ukJoin, para);
        } else {
            AddUndoValue(ukJoin, para);
            // Joining onto a line that was empty may complete the pattern FoldDeletedLine folds.
            if (keep == 0)
                FoldDeletedLine();
        }
    }
    AfterTextChange(static_cast<int>(index), y, 3);
    NotifyLinesChanged(y, y);
    MarkChanged(static_cast<int>(index), AllToEnd, true, AllToEnd, y);
    // Marks on the line below move up and right by index; marks further down move up one line.
    AdjustMarks(static_cast<int>(index), -1);
}

void TCustomEasyEditSource::FoldDeletedLine()
{
    // A block delete takes whole lines out one by one, recording for each: the caret one line
    // up onto it, its text deleted from column 0 (none when it was empty), the join of the line
    // below. Such records fold into one that keeps the lines as a block, when nothing else can
    // tell: its undo makes the same calls the three records' undo would.
    TEasyUndoList& list = *FUndoList;
    // Folding happens only in the undo list in plain mode: not while undoing, not with
    // srUndoOnlyChanges, and not for a source that follows each text change.
    if (FUndoing || list.UndoOnlyChanges || FOptions.Contains(S::srUndoOnlyChanges) || FollowsTextChanges())
        return;
    const int n = list.Count();
    if (n < 2)
        return;
    // All the folded records must share operation, group and step flags, and none may start a
    // bracket, so undo would have taken them together anyway.
    const TEasyUndoRecord& join = list.Items(n - 1);
    auto same = [&join](const TEasyUndoRecord& R) {
        return R.Operation == join.Operation && R.InGroup == join.InGroup && R.Step == join.Step && !R.FirstInBracket;
    };
    if (join.Kind != ukJoin || join.Change || !same(join))
        return;
    int at = n - 2;
    const TEasyUndoRecord* del = nullptr;
    // The delete is optional, since an empty line has none, and must start at column 0 of the
    // caret's line.
    if (list.Items(at).Kind == ukDelete) {
        del = &list.Items(at);
        const TEasyChangeRecord* c = del->Change.get();
        if (!same(*del) || !c || c->X != 0 || c->Y != FCaret.Y || c->Run || c->Deleted)
            return;
        --at;
    }
    if (at < 0)
        return;
    const TEasyUndoRecord& move = list.Items(at);
    if (move.Kind != ukCaretMove || move.Change || move.Value1 != 0 || move.Value2 != -1 || !same(move))
        return;
    // The run of the line below, when its lines went just before.
    TEasyUndoRecord* run = nullptr;
    // A run made for the line just below is extended rather than starting a second one, so a block
    // of deleted lines folds into one record.
    if (at >= 1) {
        TEasyUndoRecord& prev = list.Items(at - 1);
        if (prev.Kind == ukLinesDeleted && same(prev) && prev.Change && prev.Change->Deleted &&
            prev.Change->Y == FCaret.Y + 1)
            run = &prev;
    }
    std::unique_ptr<TEasyChangeRecord> fresh;
    if (!run) {
        fresh = std::make_unique<TEasyChangeRecord>();
        fresh->Deleted = std::make_unique<TEasyDeletedRun>();
    }
    TEasyChangeRecord& target = run ? *run->Change : *fresh;
    static const std::vector<uint16_t> none;
    target.Deleted->Add(del ? std::string_view(del->Change->Text) : std::string_view(), del ? del->Change->CharData : none,
                        del != nullptr, join.Value1);
    target.Y = FCaret.Y;
    const uint8_t operation = join.Operation;
    const uint8_t inGroup = join.InGroup;
    const uint8_t step = join.Step;
    // Drops the two or three records just folded; an extended run stays in place as the last
    // record.
    list.DropLast(n - at);
    if (!run) {
        TEasyUndoRecord& r = list.AddEmpty();
        r.Kind = ukLinesDeleted;
        r.Operation = operation;
        r.InGroup = inGroup;
        r.Step = step;
        r.Change = std::move(fresh);
    }
}

void TCustomEasyEditSource::InsertLine(int Index, const std::string& Text)
{
    if (IsReadOnly() || Index < 0)
        return;
    TUpdateGuard bracket(*this, opInsert);
    // The caret goes to the end of the line before Index, or to (0,0) for Index 0. The break there
    // leaves an empty line at Index, and Text goes in at its start, all in one insert bracket.
    if (Index == 0)
        SetCaret(0, 0);
    else
        SetCaret(LineLength(Index - 1), Index - 1);
    BreakLine();
    SetCaret(0, Index);
    InsertText(Text);
}

void TCustomEasyEditSource::TrimTrailingBlanks(bool KeepCaret)
{
    if (FOptions.Contains(S::srLeaveTrailSpaces) || IsReadOnly())
        return;
    const int y = FCaret.Y;
    if (y >= LineCount())
        return;
    std::string_view raw = FStrings->RawView(y);
    const size_t keep = TrimRightBlanksView(raw).size();
    if (keep == raw.size())
        return;
    TUpdateGuard bracket(*this, opDelete);
    // With KeepCaret, the blanks go through DeleteText, which leaves an undo record, and the caret
    // returns to where it was.
    if (KeepCaret) {
        const TPoint saved = FCaret;
        int endCol = FOptions.Contains(S::srUseTab) ? FTabStops.CharToDisplay(raw, static_cast<int>(keep))
                                                     : static_cast<int>(keep);
        MoveCaretBy(endCol - FCaret.X, 0);
        DeleteText(INT_MAX);
        MoveCaretBy(saved.X - FCaret.X, saved.Y - FCaret.Y);
    } else {
        TCounterGuard internal(InternalEdit);
        const int oldLen = static_cast<int>(std::min<size_t>(raw.size(), INT_MAX));
        StoreLine(y, std::string(raw.substr(0, keep)));
        NotifyLinesChanged(y, y);
        const bool endChanged = ReparseLine(y);
        MarkChanged(static_cast<int>(keep), oldLen, true, endChanged ? AllToEnd : y, y);
    }
}

int TCustomEasyEditSource::UnindentColumn()
{
    const int x = FCaret.X;
    // Returns the 1-based column of the first non-blank byte, or 0 for an empty or all-blank line.
    auto firstNonBlank = [](const std::string& s) -> int {
        for (size_t i = 0; i < s.size(); ++i)
            if (!IsBlank(s[i]))
                return static_cast<int>(i) + 1;
        return 0;
    };
    int line = 0;
    for (int i = std::min(FCaret.Y, LineCount()) - 1; i >= 1; --i) {
        std::string s = FStrings->Get(i);
        int f = firstNonBlank(s);
        if (f > 0 && f <= x) {
            line = i;
            break;
        }
    }
    // From the caret's column in that line, steps back over blanks and then over the word before
    // them. Example: line "  foo bar" with the caret at 8 gives 6, the start of "bar".
    std::string s = FStrings->Get(line);
    int p = std::min(x, static_cast<int>(std::min<size_t>(s.size(), INT_MAX)));
    while (p > 0 && IsBlank(s[static_cast<size_t>(p - 1)]))
        --p;
    while (p > 0 && !IsBlank(s[static_cast<size_t>(p - 1)]))
        --p;
    return std::max(p, 0);
}

void TCustomEasyEditSource::BackSpace()
{
    TUpdateGuard bracket(*this, opDelete);
    const int x = FCaret.X;
    // With srBackUnindents and only blanks before the caret, backspace jumps to the unindent
    // column and deletes the whole gap.
    if (FOptions.Contains(S::srBackUnindents) && !IsReadOnly() && FCaret.Y < LineCount() && x > 0) {
        std::string s = FStrings->Get(FCaret.Y);
        if (static_cast<size_t>(x) <= s.size() &&
            std::all_of(s.begin(), s.begin() + x, [](char c) { return IsBlank(c); })) {
            const int col = UnindentColumn();
            if (col < x) {
                MoveCaretBy(col - x, 0);
                DeleteText(x - col);
                if (FOptions.Contains(S::srUseTab)) {
                    // A deleted tab may have taken more columns than asked: fill up to the column.
                    std::string now = FStrings->Get(FCaret.Y);
                    int f = 0;
                    while (static_cast<size_t>(f) < now.size() && now[static_cast<size_t>(f)] == ' ')
                        ++f;
                    if (f < col) {
                        SetCaret(f, FCaret.Y);
                        InsertText(std::string(static_cast<size_t>(col - f), ' '));
                        SetCaret(col, FCaret.Y);
                    }
                }
                return;
            }
        }
    }
    CaretLeft();
    DeleteText(1);
}

void TCustomEasyEditSource::AutoIndentTo(bool Insert, int Column)
{
    if (!FOptions.Contains(S::srAutoIndent))
        return;
    Column = std::clamp(Column, 0, EasyMaxCaretColumn);
    TUpdateGuard bracket(*this, opInsert);
    // With srUseTab and srOptimalFill, tabs fill up to the last stop not past Column, and spaces
    // fill the rest. Example: stops at 4, 8 and 12 with Column 10 give two tabs and two spaces. A
    // stop that does not advance ends the loop.
    if (Insert && Column > 0) {
        std::string s;
        int col = 0;
        if (FOptions.Contains(S::srUseTab) && FOptions.Contains(S::srOptimalFill)) {
            for (;;) {
                int next = FTabStops.NextTabStop(col);
                if (next > Column || next <= col)
                    break;
                s += '\t';
                col = next;
            }
        }
        s.append(static_cast<size_t>(Column - col), ' ');
        InsertText(s);
    }
    // InsertText leaves the caret in front of the fill, so the caret is moved to Column
    // afterwards; without Insert, only the caret moves.
    SetCaret(Column, FCaret.Y);
}

void TCustomEasyEditSource::ClearText() { FStrings->Clear(); }

void TCustomEasyEditSource::LoadFromStream(TStream& Stream) { FStrings->LoadFromStream(Stream); }

void TCustomEasyEditSource::SaveToStream(TStream& Stream) { FStrings->SaveToStream(Stream); }

void TCustomEasyEditSource::SaveToFile(const std::string& AFileName)
{
    // Any other library error leaves as an EEasyEditError with the same message. FileName changes
    // only after a successful save.
    try {
        SafeSaveWith(AFileName, [this](TStream& Stream) { SaveToStream(Stream); });
    } catch (const EEasyEditError&) {
        throw;
    } catch (const Exception& e) {
        throw EEasyEditError(e.Message());
    }
    FileName = AFileName;
}

// ---- marks -------------------------------------------------------------------------------------------
void TCustomEasyEditSource::ShiftMarks(TEasyBookMarkList& List, int X, int Y, int DX, int DY, bool& Moved)
{
    auto& v = List.List();
    bool moved = false;
    if (v.empty()) {
        Moved = false;
        return;
    }
    for (size_t i = static_cast<size_t>(List.FirstAtOrAfter(Y)); i < v.size(); ++i) {
        TEasyBookMark& m = v[i];
        if (DY != 0) {
            // A join (DY < 0) moves only the lines below; a break also the tail of line Y.
            if (m.Y > Y || (DY > 0 && m.Y == Y && m.X >= X)) {
                if ((DY > 0 && m.Y == Y) || (DY < 0 && int64_t{m.Y} == int64_t{Y} - DY))
                    m.X = ClampInt(int64_t{m.X} + DX, 0, INT_MAX);
                m.Y = ClampInt(int64_t{m.Y} + DY, 0, INT_MAX);
                moved = true;
            }
        } else if (m.Y == Y && (DX < 0 ? m.X > X : m.X >= X) && DX != 0) {
            m.X = ClampInt(std::max<int64_t>(int64_t{m.X} + DX, DX < 0 ? X : 0), 0, INT_MAX);
            moved = true;
        }
    }
    // Moved marks are sorted again so FirstAtOrAfter keeps working.
    if (moved)
        List.Sort();
    Moved = moved;
}

void TCustomEasyEditSource::AdjustMarks(int DX, int DY)
{
    // Listeners hear of the shift first, with the caret as its origin. Line styles move only when
    // lines come or go, since they have no column.
    TRect r{FCaret.X, FCaret.Y, DX, DY};
    TEasyChangeNotification n{cnMarksShift, &r, {-1, -1}};
    NotifyListeners(reinterpret_cast<intptr_t>(&n));
    bool moved = false;
    ShiftMarks(Bookmarks, FCaret.X, FCaret.Y, DX, DY, moved);
    if (moved)
        State.Include(CS::csBookMarkChanged);
    if (DY != 0) {
        ShiftMarks(LineStyles, FCaret.X, FCaret.Y, 0, DY, moved);
        if (moved)
            State.Include(CS::csLineStyleChanged);
    }
}

void TCustomEasyEditSource::SetBookmark(int Index, TPoint Pos)
{
    if (Index < 0)
        return;
    TUpdateGuard bracket(*this, opOther);
    // Each bookmark number has at most one mark; an existing one is removed, and its line
    // repainted, before the new one is added.
    int i = Bookmarks.IndexOfMark(Index);
    if (i >= 0) {
        MarkChanged(0, AllToEnd, false, Bookmarks[i].Y, Bookmarks[i].Y);
        Bookmarks.Delete(i);
    }
    Bookmarks.Add({Pos.X, Pos.Y, Index});
    MarkChanged(0, AllToEnd, false, Pos.Y, Pos.Y);
    State.Include(CS::csBookMarkChanged);
}

void TCustomEasyEditSource::ClearBookmark(int Index)
{
    if (Index < 0)
        return;
    int i = Bookmarks.IndexOfMark(Index);
    if (i < 0)
        return;
    TUpdateGuard bracket(*this, opOther);
    MarkChanged(0, AllToEnd, false, Bookmarks[i].Y, Bookmarks[i].Y);
    Bookmarks.Delete(i);
    State.Include(CS::csBookMarkChanged);
}

void TCustomEasyEditSource::ToggleBookmark(int Index, TPoint Pos)
{
    if (Index < 0)
        return;
    int i = Bookmarks.IndexOfMark(Index);
    // Toggling on the same line clears the mark; on another line it moves the mark there.
    if (i >= 0 && Bookmarks[i].Y == Pos.Y)
        ClearBookmark(Index);
    else
        SetBookmark(Index, Pos);
}

void TCustomEasyEditSource::GotoBookmark(int Index)
{
    if (Index < 0)
        return;
    int i = Bookmarks.IndexOfMark(Index);
    if (i < 0)
        return;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{GoingToBookmark};
    GoingToBookmark = true;
    SetCaret(Bookmarks[i].X, Bookmarks[i].Y);
}

int TCustomEasyEditSource::GetLineStyle(int Line) const
{
    // Line styles are kept one per line, in line order, with the style in Index; -1 means the line
    // has none.
    int i = LineStyles.FirstAtOrAfter(Line);
    if (i < LineStyles.Count() && LineStyles.List()[static_cast<size_t>(i)].Y == Line)
        return LineStyles.List()[static_cast<size_t>(i)].Index;
    return -1;
}

// ---- undo and redo --------------------------------------------------------------------------------
void TCustomEasyEditSource::ClearUndo()
{
    FUndoList->Clear();
    FRedoList->Clear();
}

void TCustomEasyEditSource::MarkUndoStep()
{
    if (FUpdateDepth == 0 || FUndoing)
        return;
    // Flags this bracket's records so far, and through FStepBracket the ones still to come, as a
    // step. RunUndo never joins a step bracket with a neighbouring one.
    FStepBracket = true;
    TEasyUndoList& list = *FUndoList;
    for (int i = std::max(FBracketUndoStart, 0); i < list.Count(); ++i)
        list.Items(i).Step = 1;
}

void TCustomEasyEditSource::AddUndo(uint8_t Kind, int32_t Value1, int32_t Value2, std::unique_ptr<TEasyChangeRecord> Change)
{
    // While undoing, new records go to the redo list, as RunUndo sets up.
    TEasyUndoRecord& r = CurrentUndoList().AddEmpty();
    r.Kind = Kind;
    r.Operation = FOperation;
    r.InGroup = FUndoGroupDepth > 0 ? 1 : 0;
    // Only the first record after the outermost BeginUpdate, or after RunUndo resets the flag,
    // starts a bracket. RunUndo stops after such a record unless grouping applies.
    r.FirstInBracket = FFirstInBracket ? 1 : 0;
    r.Step = FStepBracket && !FUndoing ? 1 : 0;
    r.Value1 = Value1;
    r.Value2 = Value2;
    r.Change = std::move(Change);
    FFirstInBracket = false;
}

void TCustomEasyEditSource::AddUndoValue(uint8_t Kind, int Value)
{
    // With srUndoOnlyChanges, the value travels with the caret position, which ApplyUndoRecord
    // uses to place the caret; otherwise it goes into Value1.
    if (CurrentUndoList().UndoOnlyChanges) {
        auto rec = std::make_unique<TEasyChangeRecord>();
        rec->X = FCaret.X;
        rec->Y = FCaret.Y;
        rec->Value = Value;
        AddUndo(Kind, 0, 0, std::move(rec));
    } else {
        AddUndo(Kind, Value);
    }
}

void TCustomEasyEditSource::BeginUndoGroup() { ++FUndoGroupDepth; }

void TCustomEasyEditSource::EndUndoGroup()
{
    if (FUndoGroupDepth <= 0)
        return;
    if (--FUndoGroupDepth == 0 && FOptions.Contains(S::srAllowUndo))
        AddUndo(ukGroupEnd, 0);
}

void TCustomEasyEditSource::AddCharDataUndo(int X, int Y, int Count)
{
    if (!FOptions.Contains(S::srAllowUndo) || Y < 0 || Y >= LineCount() || X < 0 || Count < 0)
        return;
    auto rec = std::make_unique<TEasyChangeRecord>();
    // A snapshot of Count values starting at X, filled with EasyNoToken where the line's data is
    // shorter.
    const TEasyCharData data = FStrings->GetCharData(Y);
    rec->CharData.resize(static_cast<size_t>(Count), EasyNoToken);
    for (size_t i = 0; i < static_cast<size_t>(Count) && static_cast<size_t>(X) + i < data.size(); ++i)
        rec->CharData[i] = data[static_cast<size_t>(X) + i];
    rec->X = X;
    rec->Y = Y;
    AddUndo(ukCharData, 0, 0, std::move(rec));
}

void TCustomEasyEditSource::SetCharData(TPoint Pos, const std::vector<uint16_t>& Data)
{
    if (Pos.Y < 0 || Pos.Y >= LineCount() || Pos.X < 0 || Pos.X > EasyMaxCaretColumn)
        return;
    // The old values are recorded first, so undoing this restores them through SetCharData in
    // turn.
    AddCharDataUndo(Pos.X, Pos.Y, static_cast<int>(Data.size()));
    TEasyCharDataRef& data = FStrings->CharData(Pos.Y);
    if (data.size() < static_cast<size_t>(Pos.X) + Data.size())
        data.resize(static_cast<size_t>(Pos.X) + Data.size(), EasyNoToken);
    std::copy(Data.begin(), Data.end(), data.begin() + Pos.X);
}

void TCustomEasyEditSource::ApplyUndoRecord(TEasyUndoRecord& Record)
{
    // With srUndoOnlyChanges, caret moves are recorded only inside insert brackets. So a record
    // from ukInsert to ukBreak that has a change part places the caret itself.
    if (Record.Kind >= ukInsert && Record.Kind <= ukBreak && Record.Change && FOptions.Contains(S::srUndoOnlyChanges))
        SetCaret(Record.Change->X, Record.Change->Y);
    // Each kind is undone by its inverse edit at the caret. Those edits record themselves again on
    // the other list, which is how the redo history is built.
    switch (Record.Kind) {
    case ukCaretMove:
        MoveCaretBy(-Record.Value1, -Record.Value2);
        break;
    case ukInsert:
        DeleteText(Record.Value());
        break;
    case ukDelete:
        if (Record.Change)
            InsertTextAt(Record.Change->Text, &Record.Change->CharData);
        break;
    case ukJoin: {
        BreakLine();
        int para = Record.Value();
        if (FCaret.Y + 1 < LineCount())
            FStrings->SetParaIndex(FCaret.Y + 1, static_cast<uint16_t>(para));
        break;
    }
    case ukBreak:
        JoinLines();
        break;
    // Only UndoPastedRun writes this kind, on the redo list; redoing it replays the pasted lines.
    case ukLinesRemoved:
        if (Record.Change && Record.Change->Run)
            RedoPastedRun(*Record.Change->Run);
        break;
    case ukLinesDeleted:
        if (Record.Change && Record.Change->Deleted) {
            // The folded records undone as they were, the last line taken out first: its join,
            // its delete, the caret move onto it.
            const TEasyDeletedRun& run = *Record.Change->Deleted;
            for (size_t j = run.Count(); j-- > 0;) {
                BreakLine();
                if (FCaret.Y + 1 < LineCount())
                    FStrings->SetParaIndex(FCaret.Y + 1, static_cast<uint16_t>(run.Para[j]));
                if (run.HadText[j]) {
                    const std::vector<uint16_t> values = run.ValuesOf(j);
                    InsertTextAt(std::string(run.TextOf(j)), &values);
                }
                MoveCaretBy(0, 1);
            }
        }
        break;
    case ukCharData:
        if (Record.Change) {
            // Restoring token values is a change of its own, marked as an edit on its line.
            TUpdateGuard bracket(*this, opOther);
            SetCharData({Record.Change->X, Record.Change->Y}, Record.Change->CharData);
            MarkChanged(0, AllToEnd, true, Record.Change->Y, Record.Change->Y);
        }
        break;
    default:
        break;
    }
}

bool TCustomEasyEditSource::CanUndo() const { return FOptions.Contains(S::srAllowUndo) && !FUndoList->Empty(); }

void TCustomEasyEditSource::Undo() { RunUndo(false); }

void TCustomEasyEditSource::Redo() { RunUndo(true); }

void TCustomEasyEditSource::RunUndo(bool IsRedo)
{
    if (!FOptions.Contains(S::srAllowUndo) || IsReadOnly())
        return;
    TEasyUndoList& source = IsRedo ? *FRedoList : *FUndoList;
    if (source.Empty())
        return;
    struct TRestore {
        bool& Flag;
        bool Saved;
        ~TRestore() { Flag = Saved; }
    } restore{FUndoing, FUndoing};
    // New records go to the other list.
    FUndoing = !IsRedo;
    // The whole run is one bracket, opened with the operation of the last record.
    const uint8_t op = source.Last().Operation;
    TUpdateGuard bracket(*this, op);
    // The parse lock gathers token staleness for the whole run and reports it once; on an
    // exception, only the lock count is lowered.
    struct TParseLock {
        TCustomEasyEditSource& Owner;
        int Exceptions = std::uncaught_exceptions();
        explicit TParseLock(TCustomEasyEditSource& O) : Owner(O) { Owner.LockParse(); }
        ~TParseLock() noexcept(false)
        {
            if (std::uncaught_exceptions() != Exceptions) {
                if (Owner.FParseLock > 0)
                    --Owner.FParseLock;
            } else {
                Owner.UnlockParse();
            }
        }
    } lock(*this);
    // Only the first record this call adds is the first of a step.
    FFirstInBracket = true;
    // csUndo changes how edits behave: DeleteText counts in bytes, JoinLines does not pad,
    // BreakLine does not trim, and EndUpdate keeps the redo list.
    State.Include(CS::csUndo);
    const bool group = FOptions.Contains(S::srGroupUndo);
    bool crossed = false;  // the records popped so far ended a bracket
    bool lastStep = false;
    while (!source.Empty()) {
        // Undo first tries the shortcut for a pasted block; when the shortcut applies, it has
        // consumed records and the loop looks again.
        if (!IsRedo && UndoPastedRun(source, op, group))
            continue;
        const TEasyUndoRecord& last = source.Last();
        // Records are popped only while they belong to the run's operation or to an undo group.
        if (last.Operation != op && !last.InGroup)
            break;
        // A bracket that is a user step is never joined with another one.
        if (crossed && (last.Step || lastStep))
            break;
        TEasyUndoRecord rec = source.Pop();
        ApplyUndoRecord(rec);
        lastStep = rec.Step != 0;
        crossed = rec.FirstInBracket != 0;
        // A record that started a bracket ends the run, except in undo with srGroupUndo. Example:
        // three characters typed in three insert brackets undo one at a time, or all together with
        // srGroupUndo unless a step flag stops them.
        const bool more = IsRedo ? !rec.FirstInBracket : (!rec.FirstInBracket || group);
        if (!more)
            break;
    }
}

bool TCustomEasyEditSource::UndoPastedRun(TEasyUndoList& Source, uint8_t Op, bool Group)
{
    // A pasted run is recorded per line as: caret one line down, a break at column 0, the
    // line's text inserted. Undone one by one, each line's text is deleted, the line below is
    // joined onto it and the caret goes up a line. This takes out all such lines at once, with
    // the same result, where the one-by-one path would neither parse, pad, trim nor tell a
    // source that follows each change: after an earlier join in this step (the change runs to
    // the end), without live spelling, the caret at column 0 and no caret records in the list.
    if (Source.Empty() || Source.Last().Kind != ukInsert || FollowsTextChanges() || ChangeRect.Bottom != AllToEnd ||
        SpellActive() || FCaret.X != 0 || Source.UndoOnlyChanges || CurrentUndoList().UndoOnlyChanges)
        return false;
    // The run needs a line above the caret's line and a line below it.
    const int y = FCaret.Y;
    const int lines = LineCount();
    if (y < 1 || y + 1 >= lines)
        return false;
    // The text that ends up in the run's top line must not lose trailing blanks on the way.
    const std::string_view below = FStrings->RawView(y + 1);
    if (!FOptions.Contains(S::srLeaveTrailSpaces) && TrimRightBlanksView(below).size() != below.size())
        return false;
    // A record continues the run when it belongs to the operation or to a group, does not cross a
    // bracket unless grouping, and has no change part.
    auto continues = [&](const TEasyUndoRecord& R) {
        return (R.Operation == Op || R.InGroup) && (!R.FirstInBracket || Group) && !R.Change;
    };
    std::vector<int> removed;  // per line from the bottom: the characters its delete takes (0: none)
    int pos = Source.Count() - 1;
    // Walks back over triples of insert, break and caret move, one per line, upward from the
    // caret's line while a line above remains.
    while (pos >= 2 && y - static_cast<int>(removed.size()) >= 1) {
        const TEasyUndoRecord& ins = Source.Items(pos);
        const TEasyUndoRecord& brk = Source.Items(pos - 1);
        const TEasyUndoRecord& mv = Source.Items(pos - 2);
        if (ins.Kind != ukInsert || brk.Kind != ukBreak || mv.Kind != ukCaretMove || !continues(ins) ||
            !continues(brk) || !continues(mv) || brk.Value1 != 0 || mv.Value1 != 0 || mv.Value2 != 1)
            break;
        const size_t len = FStrings->RawView(y - static_cast<int>(removed.size())).size();
        const int n = ins.Value1;
        // The delete must empty the line: then the join takes the next line's text as it is.
        if (n < 0 || len > static_cast<size_t>(n))
            break;
        // The characters this line's delete takes: the whole line when the insert count is above
        // 0, otherwise none.
        removed.push_back(n > 0 ? static_cast<int>(len) : 0);
        pos -= 3;
    }
    const int k = static_cast<int>(removed.size());
    if (k == 0)
        return false;
    const int top = y - k + 1;

    // What the one-by-one path would record for redo, as one block. The top line stays (with
    // its states): its text and values are copied. The lines below it go: theirs are taken over.
    auto run = std::make_unique<TEasyLineRun>();
    run->Texts.reserve(static_cast<size_t>(k));
    run->Lengths.reserve(static_cast<size_t>(k));
    run->Values.reserve(static_cast<size_t>(k));
    run->Para.reserve(static_cast<size_t>(k));
    {
        // The top line stays, so its text and token values are copied rather than taken.
        const std::string_view text = FStrings->RawView(top);
        std::unique_ptr<char[]> copy;
        if (!text.empty()) {
            copy.reset(new char[text.size()]);
            std::memcpy(copy.get(), text.data(), text.size());
        }
        run->Texts.push_back(std::move(copy));
        run->Lengths.push_back(static_cast<uint32_t>(text.size()));
        TEasyCharDataRef values;
        const TEasyCharData data = FStrings->GetCharData(top);
        if (!text.empty() && data.size() >= text.size()) {
            const std::vector<uint16_t> head(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(text.size()));
            values.assign(head.data(), head.data() + head.size());
        }
        run->Values.push_back(std::move(values));
    }
    // The lines below the top one are moved into the run.
    FStrings->TakeLines(top + 1, k - 1, *run);
    run->Para.push_back(FStrings->GetParaIndex(y + 1));
    auto change = std::make_unique<TEasyChangeRecord>();
    change->Run = std::move(run);
    change->Y = top;

    TCounterGuard internal(InternalEdit);
    TUpdateGuard bracket(*this, opJoin);
    Source.DropLast(3 * k);
    // The top line keeps its own record and takes the text from below; the others go.
    FStrings->Store(top, std::string(below));
    // The top line keeps its own record but now holds the text from below, so its tokens are
    // stale.
    FStrings->ClearFlags(top, lfCharDataValid);
    // k lines go, from top + 1 through y + 1.
    FStrings->DeleteLines(top + 1, k);
    // FUndoing is set here, so this record lands on the redo list.
    AddUndo(ukLinesRemoved, 0, 0, std::move(change));
    FCaret = {0, top - 1};
    NotifyLinesChanged(top, y);
    MarkChanged(0, AllToEnd, true, AllToEnd, top);
    // The marks move as they would step by step.
    TEasyChangeNotification n{cnLinesJoined, nullptr, {y, k}};
    // One entry per line, from the bottom, giving the characters its delete took; valid only
    // during the call.
    n.Lengths = removed.data();
    NotifyListeners(reinterpret_cast<intptr_t>(&n));
    bool marks = false;
    bool styles = false;
    // Going up line by line from the bottom, bookmarks move first as the delete moves them, then
    // as the join does, while line styles move only as the join does. A list whose last mark lies
    // above the line has nothing to move.
    for (int j = 0; j < k && (Bookmarks.Count() > 0 || LineStyles.Count() > 0); ++j) {
        const int line = y - j;
        bool moved = false;
        if (Bookmarks.Count() > 0 && Bookmarks.List().back().Y >= line) {
            if (removed[static_cast<size_t>(j)] > 0) {
                ShiftMarks(Bookmarks, 0, line, -removed[static_cast<size_t>(j)], 0, moved);
                marks |= moved;
            }
            ShiftMarks(Bookmarks, 0, line, 0, -1, moved);
            marks |= moved;
        }
        if (LineStyles.Count() > 0 && LineStyles.List().back().Y > line) {
            ShiftMarks(LineStyles, 0, line, 0, -1, moved);
            styles |= moved;
        }
    }
    if (marks)
        State.Include(CS::csBookMarkChanged);
    if (styles)
        State.Include(CS::csLineStyleChanged);
    return true;
}

void TCustomEasyEditSource::RedoPastedRun(const TEasyLineRun& Run)
{
    // The one-by-one redo, from the top line down: caret down, break, the paragraph index
    // below, the text back.
    for (size_t i = 0; i < Run.Count(); ++i) {
        MoveCaretBy(0, 1);
        BreakLine();
        if (FCaret.Y + 1 < LineCount())
            FStrings->SetParaIndex(FCaret.Y + 1, Run.Para[i]);
        if (Run.HadText(i)) {
            const std::vector<uint16_t> values = Run.ValuesOf(i);
            InsertTextAt(std::string(Run.TextOf(i)), &values);
        }
    }
}

// ---- token cache ------------------------------------------------------------------------------------
bool TCustomEasyEditSource::SpellActive() const
{
    return AllowsMarking() && FOptions.Contains(S::srLiveSpell) && static_cast<bool>(OnWordSpell);
}

bool TCustomEasyEditSource::UrlMarkingActive() const { return AllowsMarking() && FOptions.Contains(S::srHighlightUrls); }

void TCustomEasyEditSource::LockParse()
{
    // The first lock drops any pending store range and starts an empty collected range; nested
    // locks only count.
    if (FParseLock++ == 0) {
        FStrings->ChangedFrom = FStrings->ChangedTo = -1;
        FLockFrom = FLockTo = -1;
    }
}

void TCustomEasyEditSource::UnlockParse()
{
    if (FParseLock <= 0 || --FParseLock > 0)
        return;
    const int from = FLockFrom;
    const int to = FLockTo;
    FLockFrom = FLockTo = -1;
    if (from < 0)
        return;
    // Lines below an inserted or deleted line keep their own token data (it moves with
    // them, and ParseLines re-checks start states), so only the changed line itself is
    // invalidated for a range that runs to the end.
    InvalidateTokens(from, to == AllToEnd ? from : to);
    TEasyChangeNotification n{cnTokensStale, nullptr, {from, to}};
    NotifyListeners(reinterpret_cast<intptr_t>(&n));
}

void TCustomEasyEditSource::InvalidateTokens(int From, int To)
{
    // Flags are cleared only when something reads token data, but the store's range is always
    // reset. In an empty text To is -1 and nothing is cleared.
    if (FParser || SpellActive() || FOptions.Contains(S::srHighlightUrls)) {
        From = std::max(From, 0);
        To = std::min(To, LineCount() - 1);
        for (int i = From; i <= To; ++i)
            FStrings->ClearFlags(i, lfCharDataValid);
    }
    FStrings->ChangedFrom = FStrings->ChangedTo = -1;
}

void TCustomEasyEditSource::ParseUpTo(int Line)
{
    if (Line < ParsedCount)
        return;
    ParseLines(ParsedCount, Line, false);
    ParsedCount = std::min(Line, std::max(LineCount() - 1, 0)) + 1;
}

bool TCustomEasyEditSource::ReparseEdited(int Line)
{
    // When the bracket already repaints to the end, whether the end state changed makes no
    // difference: the line is left for the next ParseUpTo (its flag 1 is clear).
    if (ChangeRect.Bottom == AllToEnd && !SpellActive())
        return true;
    return ReparseLine(Line);
}

bool TCustomEasyEditSource::ReparseLine(int Line)
{
    if (Line < 0 || Line >= LineCount() || !(FParser || SpellActive() || UrlMarkingActive()))
        return false;
    const uint16_t before = FStrings->GetEndState(Line);
    ParseLines(Line, Line, true);
    // A changed end state means the lines below start in another state and must be parsed again.
    return FStrings->GetEndState(Line) != before;
}

void TCustomEasyEditSource::ParseLine(int Line)
{
    // Without a parser no line's marks depend on the lines above it, so only Line is marked.
    if (FParser) {
        if (Line >= ParsedCount)
            ParseUpTo(Line);
    } else if (Line >= 0 && Line < LineCount() && !(FStrings->GetFlags(Line) & lfCharDataValid)) {
        ParseLines(Line, Line, false);
    }
}

void TCustomEasyEditSource::LineEdited(int Line)
{
    if (FOptions.Contains(S::srLiveSpell) && Line >= 0 && Line < LineCount())
        ParseLines(Line, Line, true);
}

void TCustomEasyEditSource::ParseLines(int From, int To, bool Force)
{
    const bool spell = SpellActive();
    const bool url = UrlMarkingActive();
    if (!FParser && !spell && !url)
        return;
    From = std::max(From, 0);
    To = std::min(To, LineCount() - 1);
    if (From > To)
        return;
    // Spelling splits words at the word delimiters plus DelimiterChars.
    if (spell)
        FSpellDelimiters = WordDelimiters + DelimiterChars;
    // A source parser is told which line it is reading.
    auto* source = dynamic_cast<TEasySourceParser*>(FParser);
    int state = From == 0 ? (FParser ? FParser->InitialState : 0) : FStrings->GetEndState(From - 1);
    for (int i = From; i <= To; ++i) {
        const uint8_t flags = FStrings->GetFlags(i);
        // A valid line that starts in the same state keeps its tokens, and only its end state
        // carries on. So an edit that leaves end states unchanged tokenizes just its own line.
        if (!Force && (flags & lfCharDataValid) && FStrings->GetStartState(i) == static_cast<uint16_t>(state)) {
            state = FStrings->GetEndState(i);
            continue;
        }
        FStrings->SetStartState(i, static_cast<uint16_t>(state));
        std::string_view line = FStrings->RawView(i);
        TEasyCharDataRef& data = FStrings->CharData(i);
        if (line.size() > EasyMaxTokenizedLine) {
            // Not tokenized: each keystroke would otherwise re-read megabytes.
            FStrings->FillCharData(i, line.size(), FParser ? 0 : EasyNoToken);
            FStrings->SetFlags(i, static_cast<uint8_t>(flags | lfCharDataValid));
            FStrings->SetEndState(i, static_cast<uint16_t>(state));
            continue;
        }
        data.resize(line.size());
        const int len = static_cast<int>(line.size());
        if (FParser) {
            if (source)
                source->LineIndex = i;
            // Positions are 1-based for GetToken, which moves pos past the token it reads.
            int pos = 1;
            while (pos <= len) {
                const int start = pos;
                int token = FParser->GetToken(state, line, pos);
                // A token that does not advance still moves on one byte, and one that overshoots
                // stops at the end, so the loop always ends within the line.
                if (pos <= start)
                    pos = start + 1;
                if (pos > len + 1)
                    pos = len + 1;
                // Example: a token read from pos 3 to pos 7 fills data[2] to data[5] with its
                // number, clamped to 0..65535.
                const uint16_t value = static_cast<uint16_t>(std::clamp(token, 0, 65535));
                std::fill(data.begin() + (start - 1), data.begin() + (pos - 1), value);
            }
        } else {
            std::fill(data.begin(), data.end(), EasyNoToken);
        }
        FStrings->SetFlags(i, static_cast<uint8_t>(FStrings->GetFlags(i) | lfCharDataValid));
        FStrings->SetEndState(i, static_cast<uint16_t>(state));
        // URL marks overwrite token values, and spelling marks come after both.
        if (url)
            MarkUrls(i);
        if (spell)
            MarkSpelling(i);
        FStrings->CompactCharData(i);
    }
}

void TCustomEasyEditSource::MarkUrls(int Line)
{
    std::string_view line = FStrings->RawView(Line);
    TEasyCharDataRef& data = FStrings->CharData(Line);
    if (data.size() != line.size())
        return;
    // Candidates are maximal runs of identifier and URL characters. Every byte of a run that IsURL
    // accepts gets UrlToken.
    const TCharSet urlClass = IdentChars + UrlChars;
    size_t i = 0;
    while (i < line.size()) {
        if (!urlClass.Contains(line[i])) {
            ++i;
            continue;
        }
        size_t e = i;
        while (e < line.size() && urlClass.Contains(line[e]))
            ++e;
        if (IsURL(line.substr(i, e - i)))
            std::fill(data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(e), UrlToken);
        i = e;
    }
}

void TCustomEasyEditSource::MarkSpelling(int Line)
{
    std::string_view line = FStrings->RawView(Line);
    if (FStrings->GetCharData(Line).size() != line.size())
        return;
    // While the caret's line is being edited inside a bracket, the word touching the caret is
    // skipped.
    const bool typing = State.Contains(CS::csEdit) && FUpdateDepth > 0 && Line == FCaret.Y;
    const int caretIndex = typing ? GetCaretCharPos().X : -1;
    size_t i = 0;
    while (i < line.size()) {
        if (FSpellDelimiters.Contains(line[i])) {
            ++i;
            continue;
        }
        size_t e = i;
        while (e < line.size() && !FSpellDelimiters.Contains(line[e]))
            ++e;
        const size_t start = i;
        i = e;
        // The word being typed is left alone.
        if (typing && caretIndex >= static_cast<int64_t>(start) && caretIndex <= static_cast<int64_t>(e))
            continue;
        const uint16_t first = FStrings->GetCharData(Line)[start];
        // With a parser, only words whose first byte has no token, or one of the spell tokens, are
        // checked.
        if (FParser && first != EasyNoToken &&
            std::find(FSpellTokenIndex.begin(), FSpellTokenIndex.end(), static_cast<int>(first)) == FSpellTokenIndex.end())
            continue;
        if (CheckWordSpelling(std::string(line.substr(start, e - start))))
            continue;
        // OnWordSpell may have changed the text: mark only what is still there.
        std::string_view now = FStrings->RawView(Line);
        TEasyCharDataRef& d = FStrings->CharData(Line);
        if (now.size() != line.size() || d.size() != now.size())
            return;
        // In a misspelled word, token values rise by EasyMisspelledOffset, capped at 65533, and
        // bytes with no token become EasyMisspelledNoToken.
        for (size_t k = start; k < e; ++k)
            d[k] = d[k] < EasyNoToken ? static_cast<uint16_t>(std::min<int>(d[k] + EasyMisspelledOffset, 65533))
                                       : EasyMisspelledNoToken;
    }
}

bool TCustomEasyEditSource::CheckWordSpelling(const std::string& Word)
{
    if (!OnWordSpell)
        return true;
    // Delimiters are trimmed first, and a word that is nothing else counts as correct, as does
    // every word when there is no handler.
    std::string s = TrimDelimiters(Word);
    if (s.empty())
        return true;
    bool correct = true;
    OnWordSpell(this, s, correct);
    return correct;
}

// ---- words and brackets -------------------------------------------------------------------------------
void TCustomEasyEditSource::GetWordBounds(TPoint Pos, int& Start, int Mode, int& End)
{
    // Start and End come back as 1-based inclusive byte positions, or both 0 when there is no
    // word. Mode 1 adds one trailing space, and Mode 2 adds every trailing delimiter.
    Start = End = 0;
    if (Pos.X < 0 || Pos.Y < 0 || Pos.Y >= LineCount())
        return;
    const std::string s = FStrings->Get(Pos.Y);
    if (s.empty())
        return;
    const int len = static_cast<int>(std::min<size_t>(s.size(), INT_MAX - 1));
    // 1-based positions; byte 1 is an embedded object, a word of its own.
    auto at = [&](int p) { return static_cast<uint8_t>(s[static_cast<size_t>(p - 1)]); };
    auto delim = [&](int p) { return WordDelimiters.Contains(at(p)); };
    int x = static_cast<int>(std::min<int64_t>(int64_t{Pos.X} + 1, len));
    const int remembered = x;
    // From a delimiter, the search steps left onto the word before it and back to that word's
    // start; with no word on the left, it goes right instead. Example: "foo  bar" at Pos.X 4 gives
    // 1 and 3, and "  bar" at Pos.X 0 gives 3 and 5.
    while (x > 0 && delim(x))
        --x;
    if (x > 0 && at(x) != 1)
        while (x > 1 && !delim(x - 1) && at(x - 1) != 1)
            --x;
    if (x == 0)
        x = remembered;
    while (x <= len && delim(x))
        ++x;
    if (x > len)
        return;
    Start = x;
    if (at(x) != 1)
        while (x < len && !delim(x + 1) && at(x + 1) != 1)
            ++x;
    if (Mode == 1) {
        if (x < len && at(x + 1) == ' ')
            ++x;
    } else if (Mode == 2) {
        while (x < len && delim(x + 1))
            ++x;
    }
    End = x;
}

void TCustomEasyEditSource::GetWordAt(TPoint Pos, bool Strict, std::string& Word)
{
    Word.clear();
    if (Pos.Y < 0 || Pos.Y >= LineCount())
        return;
    // With Strict, the byte under Pos must lie in a word, not on a delimiter.
    if (Strict) {
        const std::string s = FStrings->Get(Pos.Y);
        if (Pos.X < 0 || static_cast<size_t>(Pos.X) >= s.size() || WordDelimiters.Contains(s[static_cast<size_t>(Pos.X)]))
            return;
    }
    int start = 0;
    int end = 0;
    GetWordBounds(Pos, start, 0, end);
    if (end < start || (start == 0 && end == 0))
        return;
    const std::string s = FStrings->Get(Pos.Y);
    // Start and End are 1-based and inclusive, so the word begins at index start - 1 and is end -
    // start + 1 bytes long.
    Word = s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start + 1));
}

bool TCustomEasyEditSource::FindMatchingBracket(char Ch, TPoint& Pos)
{
    // Opening brackets search forward and closing ones search backward. Pos is 0-based in and out,
    // and is left unchanged when there is no match.
    switch (Ch) {
    case '(':
        return FindMatchingBracketForward('(', ')', Pos);
    case '<':
        return FindMatchingBracketForward('<', '>', Pos);
    case '[':
        return FindMatchingBracketForward('[', ']', Pos);
    case '{':
        return FindMatchingBracketForward('{', '}', Pos);
    case ')':
        return FindMatchingBracketBackward('(', ')', Pos);
    case '>':
        return FindMatchingBracketBackward('<', '>', Pos);
    case ']':
        return FindMatchingBracketBackward('[', ']', Pos);
    case '}':
        return FindMatchingBracketBackward('{', '}', Pos);
    default:
        return false;
    }
}

bool TCustomEasyEditSource::FindMatchingBracketForward(char Open, char Close, TPoint& Pos)
{
    if (Pos.Y < 0 || Pos.X < 0)
        return false;
    // Counts nested pairs from the byte after Pos through the following lines, looking only at
    // bracket bytes and never at token data. Example: "(a(b))" searched from index 0 finds index
    // 5.
    int depth = 1;
    size_t from = static_cast<size_t>(Pos.X) + 1;
    for (int y = Pos.Y; y < LineCount(); ++y, from = 0) {
        const std::string s = FStrings->Get(y);
        for (size_t i = from; i < s.size(); ++i) {
            if (s[i] == Open) {
                ++depth;
            } else if (s[i] == Close && --depth == 0) {
                Pos = {static_cast<int>(i), y};
                return true;
            }
        }
    }
    return false;
}

bool TCustomEasyEditSource::FindMatchingBracketBackward(char Open, char Close, TPoint& Pos)
{
    if (Pos.Y < 0 || Pos.X < 0 || Pos.Y >= LineCount())
        return false;
    int depth = 1;
    bool first = true;
    for (int y = Pos.Y; y >= 0; --y, first = false) {
        const std::string s = FStrings->Get(y);
        // On the starting line only the bytes before Pos.X count; earlier lines are read from
        // their ends.
        size_t i = first ? std::min(static_cast<size_t>(Pos.X), s.size()) : s.size();
        while (i > 0) {
            --i;
            if (s[i] == Close) {
                ++depth;
            } else if (s[i] == Open && --depth == 0) {
                Pos = {static_cast<int>(i), y};
                return true;
            }
        }
    }
    return false;
}

} // namespace pendrel
