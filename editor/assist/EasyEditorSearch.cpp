// Find, replace, go-to and incremental search: the editor's side of the search dialogs.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "editor/view/EasyEditor.h"
#include "editor/view/EasyEditorScopes.h"
#include "platform/Services.h"

namespace pendrel {

namespace {

using BM = TEasyBlockMode;
using EO = TEasyEditorOption;
using CS = TEasyEditSourceState;
using Dir = TEasySearchDirection;
using Scope = TEasySearchScope;

// Codes 26 to 28 index the name and instance tables as Code - dlgFind.
constexpr uint8_t dlgFind = 26;
constexpr uint8_t dlgReplace = 27;
constexpr uint8_t dlgGotoLine = 28;

// Words end at the blank characters #1 to #32.
const TCharSet& SearchDelimiters()
{
    // Built once, on first use. It holds the byte values 1 to 32.
    static const TCharSet delimiters = TCharSet().IncludeRange(1, 32);
    return delimiters;
}

bool IsSearchBlank(char C)
{
    // Tested as an unsigned byte, so bytes from 128 up are never blanks.
    const auto c = static_cast<uint8_t>(C);
    return c >= 1 && c <= 32;
}

void ShowNotFoundMessage(const std::string& Text)
{
    MessageDlg("Search string '" + Text + "' not found", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

// The hourglass over every window while searches run; nested users set it once.
int BusyDepth = 0;

// Only the first of nested busy cursors sets the hourglass, and only the last one's end restores
// the default. With Wanted false it does nothing.
class TBusyCursor {
public:
    TBusyCursor(IEditorHost* Host, bool Wanted) : FHost(Wanted ? Host : nullptr)
    {
        if (FHost && BusyDepth++ == 0)
            FHost->SetScreenCursor(crHourGlass);
    }
    ~TBusyCursor()
    {
        if (FHost && --BusyDepth == 0)
            FHost->SetScreenCursor(crDefault);
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    IEditorHost* FHost;
};

// Restores a value when the scope ends.
template <class T>
class TRestoreValue {
public:
    // On scope exit the target gets Value, the value passed in, not the one it held at
    // construction.
    TRestoreValue(T& Target, T Value) : FTarget(Target), FValue(Value) {}
    ~TRestoreValue() { FTarget = FValue; }
    TRestoreValue(const TRestoreValue&) = delete;
    TRestoreValue& operator=(const TRestoreValue&) = delete;

private:
    T& FTarget;
    T FValue;
};

} // namespace

// ---- the dialog registry ----------------------------------------------------------------------
std::string& TCustomEasyEdit::DialogClass(uint8_t Code)
{
    // Returned by reference, so assigning through it changes the class name later CreateDialog
    // calls use for that code.
    static std::string names[3] = {"TFrmFindDlg", "TFrmReplDlg", "TFrmGoToDlg"};
    static std::string none;
    // Codes outside 26 to 28 get a shared string, cleared on each such call, so a write through it
    // does not last.
    if (Code < dlgFind || Code > dlgGotoLine) {
        none.clear();
        return none;
    }
    return names[Code - dlgFind];
}

IModalForm*& TCustomEasyEdit::DialogInstance(uint8_t Code)
{
    // Instances are registered per code through the returned reference. An out-of-range code gets
    // a null slot that is reset each call.
    static IModalForm* instances[3] = {nullptr, nullptr, nullptr};
    static IModalForm* none = nullptr;
    if (Code < dlgFind || Code > dlgGotoLine) {
        none = nullptr;
        return none;
    }
    return instances[Code - dlgFind];
}

bool TCustomEasyEdit::CreateDialog(uint8_t Code, IModalForm*& Form, std::string& FormName, bool& Modal)
{
    Form = nullptr;
    FormName.clear();
    Modal = true;
    bool handled = false;
    // The handler may supply a form and set handled. That skips the prefill and the registry
    // lookup below.
    if (OnBeforeCreateDialog)
        OnBeforeCreateDialog(this, Code, Form, Modal, handled);
    TEasySearchSettings& settings = GlobalSearchSettings();
    if (!handled) {
        // The selection's text, with a trailing "\n" and then "\r" removed, or else the word at
        // the caret, becomes the search text.
        if ((Code == dlgFind || Code == dlgReplace) && HasOption(EO::eoFindTextAtCursor)) {
            std::string text;
            if (FBlockMode != BM::bmNone && !IsBlockEmpty()) {
                text = SelText();
                if (!text.empty() && text.back() == '\n')
                    text.pop_back();
                if (!text.empty() && text.back() == '\r')
                    text.pop_back();
            } else {
                const TPoint caret = GetCaretPos();
                EditSource().GetWordAt(caret, false, text);
            }
            // No word at the caret keeps the last search text.
            if (!text.empty())
                settings.SetTextToFind(text);
        }
        // A registered instance is preferred; the class name is used only when there is none.
        Form = DialogInstance(Code);
        if (!Form)
            FormName = DialogClass(Code);
        if (Code == dlgGotoLine)
            settings.SetGotoLineNumber(EasySatAdd(GetCaretPos().Y, 1));
    }
    // Available with either a form or a name. Modal is cleared only for a modeless form instance.
    const bool available = Form != nullptr || !FormName.empty();
    if (available) {
        if (Form && Form->IsModeless())
            Modal = false;
        if (OnAfterCreateDialog)
            OnAfterCreateDialog(this, Code, Form);
    }
    return available;
}

void TCustomEasyEdit::ShowEditDialog(uint8_t Code)
{
    IModalForm* form = nullptr;
    std::string name;
    bool modal = true;
    if (!CreateDialog(Code, form, name, modal))
        return;
    // A modeless form is only shown; no search runs from here.
    if (!modal && form) {
        form->Show();
        return;
    }
    const int result = form ? Dialogs().ShowModal(*form) : Dialogs().ShowModal(name);
    // A service that could ask nobody answers 0: nothing was confirmed either.
    if (result == mrCancel || result == mrNone)
        return;
    TEasySearchSettings& settings = GlobalSearchSettings();
    switch (Code) {
    case dlgFind: {
        // FirstSearch marks a search started from the dialog. SearchText shows the empty-selection
        // message only then.
        settings.SetFirstSearch(true);
        settings.SetInReplace(false);
        int len = 0;
        SearchText(len, false);
        break;
    }
    case dlgReplace: {
        settings.SetFirstSearch(true);
        settings.SetInReplace(true);
        int count = 0;
        DoReplace(count);
        break;
    }
    case dlgGotoLine: {
        // The 1-based number becomes a 0-based row in 64 bits, then is clamped. Entering 0 gives
        // row 0; 500 in a 120-line text gives row 119. The column is kept.
        const int64_t line = int64_t{settings.GotoLineNumber()} - 1;
        const int last = std::max(GetLineCount() - 1, 0);
        SetCaretPos({GetCaretPos().X, static_cast<int>(std::clamp<int64_t>(line, 0, last))});
        break;
    }
    default: break;
    }
}

// ---- searching --------------------------------------------------------------------------------
namespace {

// Searches see the lines as shown (tabs widened), so their columns are display columns.
// The offset of the selection's line Index in the editor's line: the block's left edge on its
// first line, or on every line of a column block.
int SelLineOffset(TCustomEasyEdit& E, int Index)
{
    // A column block starting at column 8 gives 8 on every line. A stream block starting at 5
    // gives 5 on its first line and 0 after.
    const TRect& r = E.BlockRect();
    if (E.BlockMode() == BM::bmColumn)
        return r.Left;
    return Index == 0 ? r.Left : 0;
}

} // namespace

bool TCustomEasyEdit::SearchText(int& Len, bool Silent)
{
    // SearchLock is counted for the whole search, including the caret moves of ShowFound.
    TCountScope<int> lock(SearchLock);
    Len = 0;
    TEasySearchSettings& settings = GlobalSearchSettings();
    const bool selected = settings.Scope() == Scope::scSelectedText;
    // A selected-text scope needs a block that is not empty.
    if (selected && (FBlockMode == BM::bmNone || IsBlockEmpty())) {
        if (!Silent && settings.FirstSearch())
            MessageDlg("Tried to search selected text but no text is selected", TMsgDlgType::mtError,
                       {TMsgDlgBtn::mbOK});
        return false;
    }
    TCustomEasyEditSource& source = EditSource();
    // A found text becomes the block, and a selected scope keeps its block: the caret moves of
    // this search must not unselect.
    std::optional<TCountScope<int>> selectLock;
    // The lock exists only when a found or kept block must survive caret moves.
    if (selected || HasOption(EO::eoSelectFoundText))
        selectLock.emplace(SelectLock);
    TSourceUpdateScope bracket(source, opOther);
    if (settings.WholeWordsOnly() && !settings.RegularExpr()) {
        const std::string& t = settings.TextToFind();
        // A plain search text that starts or ends with a blank, such as " foo", turns whole words
        // off in the shared settings, and it stays off.
        if (!t.empty() && (IsSearchBlank(t.front()) || IsSearchBlank(t.back())))
            settings.SetWholeWordsOnly(false);
    }
    const bool forward = settings.Direction() == Dir::srForward;
    TPoint caret = source.Caret();
    const TStrings* lines = &Lines();
    TPoint pos;
    if (selected) {
        const TRect r = FBlockRect;
        // The block is tested as a stream from (Left, Top) to (Right, Bottom), both ends included.
        const bool inside = (caret.Y > r.Top || (caret.Y == r.Top && caret.X >= r.Left)) &&
                            (caret.Y < r.Bottom || (caret.Y == r.Bottom && caret.X <= r.Right));
        // A first search from the cursor, with the caret outside the block, starts at the block's
        // top-left.
        if (settings.FirstSearch() && settings.Origin() == TEasySearchOrigin::sgFromCursor && !inside) {
            SetCaretPos({r.Left, r.Top});
            caret = source.Caret();
        }
        // Inside a selection, the search runs on FSelStrings. The row counts from the block's top
        // and the column from that line's offset.
        lines = FSelStrings.get();
        const int index = std::max(caret.Y - r.Top, 0);
        const int column = caret.X - SelLineOffset(*this, index);
        pos = {std::max(column, 0), index};
    } else {
        pos = caret;
    }
    // Pos.X counts from 1 when a match is reported (ShowFound subtracts 1), and only forward
    // searches add the 1 here.
    if (forward)
        pos.X = EasySatAdd(pos.X, 1);
    bool found = false;
    {
        // The hourglass is shown only for searches that are not silent.
        TBusyCursor busy(FHost, !Silent);
        found = ::pendrel::SearchText(settings, *lines, pos, Len, SearchDelimiters());
    }
    if (found)
        ShowFound(settings.Scope(), forward, Len, pos);
    else if (!Silent && settings.ShowNotFound())
        ShowNotFoundMessage(settings.TextToFind());
    return found;
}

void TCustomEasyEdit::ShowFound(TEasySearchScope AScope, bool Forward, int Len, TPoint Pos)
{
    TCountScope<int> lock(SearchLock);
    int line = Pos.Y;
    int column = Pos.X > 0 ? Pos.X - 1 : 0;
    if (AScope == Scope::scSelectedText) {
        column = EasySatAdd(column, SelLineOffset(*this, line));
        line = EasySatAdd(line, FBlockRect.Top);
    }
    const int start = column;
    const int end = EasySatAdd(column, std::max(Len, 0));
    // The match is one line tall and Len columns wide; a negative Len counts as 0.
    SetMatchRect({start, line, end, line});
    TCountScope<int> selectLock(SelectLock);
    // The found text is not selected when the search ran inside an existing block, so the block
    // being searched is kept.
    if (HasOption(EO::eoSelectFoundText) && !(FBlockMode != BM::bmNone && AScope == Scope::scSelectedText))
        SelectBlock({start, line, end, line}, BM::bmStream);
    // The caret goes to the match's end going forward, or its start going backward, so the next
    // search starts past it.
    SetCaretPos({Forward ? end : start, line});
}

// ---- replacing --------------------------------------------------------------------------------
bool TCustomEasyEdit::ReplaceOne(int& Count, bool& Found)
{
    Found = false;
    if (ReadOnly())
        return false;
    TEasySearchSettings& settings = GlobalSearchSettings();
    const bool forward = settings.Direction() == Dir::srForward;
    int len = 0;
    Found = SearchText(len, false);
    // An empty match where the last replacement ended (forward) or began (backward) would be
    // replaced again and again: the search steps one column on and repeats. An empty match inside
    // a tab's shown columns is no place in the text (an insertion there splits the tab and brings
    // the next such match one column on): the search goes on past the tab. Each round starts
    // strictly further on, so the steps end.
    TCustomEasyEditSource& src = EditSource();
    const bool tabs = src.HasOption(TEasySourceOption::srUseTab);
    auto matchStart = [&] { return FMatchRect.TopLeft(); };
    // Forward, only a match exactly at the guard counts as a repeat. Backward, any match at or
    // after it counts.
    auto atOrPast = [&](TPoint P) {
        return forward ? P == FReplaceGuard
                       : (P.Y > FReplaceGuard.Y || (P.Y == FReplaceGuard.Y && P.X >= FReplaceGuard.X));
    };
    // The character shown at P and how far into its tab P lies.
    auto charAt = [&](TPoint P, int& Offset) {
        int width = 0;
        Offset = 0;
        if (!tabs || P.Y < 0 || P.Y >= src.LineCount())
            return P.X;
        // Returns the character index and sets Offset to how many shown columns into a tab P lies.
        return src.TabStopList().DisplayToChar(src.Strings().RawView(P.Y), P.X, Offset, width);
    };
    auto shownAt = [&](int Line, int Index) {
        return tabs ? src.TabStopList().CharToDisplay(src.Strings().RawView(Line), Index) : Index;
    };
    auto insideTab = [&](TPoint P) {
        int offset = 0;
        charAt(P, offset);
        return offset > 0;
    };
    TPoint from = FReplaceGuard;
    while (Found && len == 0) {
        const TPoint m = matchStart();
        if (FReplaceGuardSet && atOrPast(m)) {
            // Forward steps one column right, wrapping to the next line's start. Backward steps
            // left, wrapping to the previous line's end. Past either end gives {-1,-1}.
            const int length = from.Y < src.LineCount() ? src.LineLength(from.Y) : 0;
            if (forward) {
                if (from.X < length)
                    ++from.X;
                else if (from.Y + 1 < src.LineCount())
                    from = {0, from.Y + 1};
                else
                    from = {-1, -1};
            } else {
                if (from.X > 0)
                    --from.X;
                else if (from.Y > 0)
                    from = {src.LineLength(from.Y - 1), from.Y - 1};
                else
                    from = {-1, -1};
            }
        } else if (insideTab(m)) {
            // On to the tab's end (forward) or start (backward); a search finds no empty match
            // at its own start, so it begins one column short of that edge.
            int offset = 0;
            const int index = charAt(m, offset);
            // Example: a tab at character 3, shown from column 4 with the next character at column
            // 8. Forward resumes at 7, backward at 5.
            from = {forward ? shownAt(m.Y, index + 1) - 1 : shownAt(m.Y, index) + 1, m.Y};
        } else {
            break;
        }
        // With no position left, the search counts as not found and the match is cleared.
        if (from.Y < 0) {
            Found = false;
            SetMatchRect({});
            break;
        }
        {
            // In the search's own bracket kind, so the caret record joins the replacements' undo.
            TSourceUpdateScope bracket(src, opOther);
            TCountScope<int> lock(SearchLock);
            SetCaretPos(from);
        }
        // Repeated silently, so no not-found message appears during these steps.
        Found = SearchText(len, true);
    }
    if (!Found)
        return false;
    int answer = mrYes;
    if (settings.PromptOnReplace())
        answer = MessageDlg("Replace this occurence of '" + settings.TextToFind() + "'?", TMsgDlgType::mtWarning,
                            {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbAll});
    // A dialog that answers nothing is treated as Cancel.
    if (answer == mrCancel || answer == mrNone)
        return false;
    if (answer == mrNo)
        return true;
    TCustomEasyEditSource& source = EditSource();
    // All stops the prompts and opens an update and undo group. FAllBrackets counts these, so
    // DoReplace's TFinish can close them.
    if (answer == mrAll) {
        settings.SetPromptOnReplace(false);
        settings.SetReplaceAll(true);
        source.BeginUpdate(opOther);
        source.BeginUndoGroup();
        ++FAllBrackets;
    }
    const TRect match = FMatchRect;
    const std::string& with = settings.ReplaceWith();
    // Where the replacement ends: the caret moves by its length in columns, which falls short
    // of its end when it holds a tab, and the next search would start inside it.
    int offset = 0;
    // Taken before replacing, on the text as it was.
    const int startIndex = charAt(match.TopLeft(), offset);
    // (Inserted text stays on its line: line breaks in it are characters of the line.)
    const bool atChar = offset == 0;
    {
        TSourceUpdateScope edit(source, opOther, true);
        TCountScope<int> lock(SearchLock);
        source.SetCaret(match.Left, match.Top);
        source.ReplaceText(len, with, forward);
        // Forward, at a character edge, with a tab in the replacement: the caret goes to the shown
        // column of startIndex plus the replacement's length, capped at INT_MAX.
        if (forward && atChar && tabs && with.find('\t') != std::string::npos && match.Top < source.LineCount()) {
            const int64_t end = int64_t{startIndex} + static_cast<int64_t>(with.size());
            source.SetCaret(shownAt(match.Top, static_cast<int>(std::min<int64_t>(end, INT_MAX))), match.Top);
        }
    }
    ++Count;
    SetMatchRect({});
    // The guard is the caret after the replacement going forward, or the match's start going
    // backward.
    FReplaceGuard = {forward ? source.Caret().X : match.Left, match.Top};
    FReplaceGuardSet = true;
    return true;
}

bool TCustomEasyEdit::ReplaceAllLoop(int& Count)
{
    TEasySearchSettings& settings = GlobalSearchSettings();
    std::optional<TSourceUpdateScope> span;
    std::optional<TBusyCursor> busy;
    // Without prompts, one update bracket and one hourglass span all replacements.
    if (!settings.PromptOnReplace()) {
        span.emplace(EditSource(), opOther, true);
        busy.emplace(FHost, true);
    }
    bool found = false;
    // After the first round, no not-found message is shown when the loop runs out.
    while (ReplaceOne(Count, found))
        settings.SetShowNotFound(false);
    SetMatchRect({});
    return found;
}

bool TCustomEasyEdit::DoReplace(int& Count)
{
    TCountScope<int> selectLock(SelectLock);
    Count = 0;
    TEasySearchSettings& settings = GlobalSearchSettings();
    TCustomEasyEditSource& source = EditSource();
    // Cleared so the first match of this call is never taken for a repeat.
    FReplaceGuardSet = false;
    // Closes the brackets All answers opened and restores ShowNotFound, also on failure.
    struct TFinish {
        TCustomEasyEdit& Edit;
        TCustomEasyEditSource& Source;
        TEasySearchSettings& Settings;
        bool ShowNotFound;
        int Outer;
        ~TFinish() noexcept(false)
        {
            // While an exception is already unwinding, failures in closing the brackets are
            // swallowed; otherwise they are rethrown.
            const bool unwinding = std::uncaught_exceptions() > 0;
            Settings.SetShowNotFound(ShowNotFound);
            // Only brackets opened during this call are closed, down to the count recorded at its
            // start.
            while (Edit.FAllBrackets > Outer) {
                --Edit.FAllBrackets;
                try {
                    Source.EndUndoGroup();
                    Source.EndUpdate();
                } catch (...) {
                    if (!unwinding)
                        throw;
                }
            }
            Edit.FReplaceGuardSet = false;
        }
    } finish{*this, source, settings, settings.ShowNotFound(), FAllBrackets};
    bool found = false;
    // A single replacement. If All was answered during it, FAllBrackets has grown and the rest
    // runs as a loop.
    if (!settings.ReplaceAll()) {
        ReplaceOne(Count, found);
        settings.SetShowNotFound(false);
        if (FAllBrackets > finish.Outer)
            found = ReplaceAllLoop(Count);
    } else {
        found = ReplaceAllLoop(Count);
    }
    return found;
}

void TCustomEasyEdit::FindNext(uint8_t Code)
{
    TEasySearchSettings& settings = GlobalSearchSettings();
    // Without a block, the scope falls back to the whole text.
    if (FBlockMode == BM::bmNone || IsBlockEmpty())
        settings.SetScope(Scope::scGlobal);
    // Nothing happens while FirstSearch is set. ShowEditDialog sets it before its own search.
    if (settings.FirstSearch())
        return;
    // Once replacing, Find Next keeps replacing.
    settings.SetInReplace(settings.InReplace() || Code == dlgReplace);
    if (settings.InReplace()) {
        int count = 0;
        DoReplace(count);
    } else if (FIncSearchActive != 0) {
        IncSearchNext();
    } else {
        int len = 0;
        SearchText(len, false);
    }
}

// ---- incremental search -----------------------------------------------------------------------
TEasySearchSettings& TCustomEasyEdit::IncSearchSettings()
{
    // Made on first use with TNoStore, apart from the global settings, so incremental searches do
    // not change them.
    if (!FIncSearchSettings)
        FIncSearchSettings = std::make_unique<TEasySearchSettings>(TEasySearchSettings::TNoStore{});
    return *FIncSearchSettings;
}

void TCustomEasyEdit::ReportIncSearchChanged()
{
    TCustomEasyEditSource& source = EditSource();
    TSourceUpdateScope bracket(source, opOther);
    // The state flag is set inside an update bracket.
    source.State.Include(CS::csIncrementalSearchChanged);
}

void TCustomEasyEdit::StartIncrementalSearch(uint8_t)
{
    FIncSearchActive = 1;
    FIncSearchText.clear();
    GlobalSearchSettings().SetInReplace(false);
    ReportIncSearchChanged();
}

void TCustomEasyEdit::EndIncrementalSearch()
{
    // Ignored while FIncSearchBusy counts. IncSearchFrom, IncSearchBackspace and IncSearchNext
    // hold it around their own caret and match changes.
    if (FIncSearchBusy != 0 || FIncSearchActive == 0)
        return;
    FIncSearchActive = 0;
    FIncSearchText.clear();
    ReportIncSearchChanged();
    SetMatchRect({});
}

bool TCustomEasyEdit::IncSearchFrom(const std::string& Pattern, TPoint Start, bool Forward)
{
    TEasySearchSettings& s = IncSearchSettings();
    const TEasySearchSettings& global = GlobalSearchSettings();
    // Only case sensitivity comes from the global settings. Whole words are always off, and the
    // direction comes from the argument.
    s.SetCaseSensitive(global.CaseSensitive());
    s.SetDirection(Forward ? Dir::srForward : Dir::srBackward);
    s.SetTextToFind(Pattern);
    s.SetWholeWordsOnly(false);
    s.SetInReplace(false);
    s.SetFirstSearch(false);
    TPoint pos = Start;
    if (Forward)
        pos.X = EasySatAdd(pos.X, 1);
    int len = 0;
    bool found = false;
    {
        TBusyCursor busy(FHost, true);
        found = ::pendrel::SearchText(s, Lines(), pos, len, SearchDelimiters());
    }
    if (!found)
        return false;
    TCountScope<uint8_t> busy(FIncSearchBusy);
    TCountScope<int> searchLock(SearchLock);
    TCountScope<int> selectLock(SelectLock);
    TSourceUpdateScope bracket(EditSource(), opCaretMove);
    ShowFound(Scope::scGlobal, Forward, len, pos);
    return true;
}

void TCustomEasyEdit::IncSearchType(char Key)
{
    const std::string pattern = FIncSearchText + Key;
    const bool forward = GlobalSearchSettings().Direction() == Dir::srForward;
    // The pattern grows at the current match: searched again from its start.
    TPoint start = FMatchRect == TRect{} ? GetCaretPos() : FMatchRect.TopLeft();
    if (!forward && !(FMatchRect == TRect{}))
        start.X = EasySatAdd(start.X, 1);
    // The pattern grows only when found. A key with no match leaves the text and the match as they
    // were.
    if (IncSearchFrom(pattern, start, forward))
        FIncSearchText = pattern;
}

void TCustomEasyEdit::IncSearchBackspace()
{
    FIncSearchText.pop_back();
    const bool forward = GlobalSearchSettings().Direction() == Dir::srForward;
    TPoint start = FMatchRect == TRect{} ? GetCaretPos() : FMatchRect.TopLeft();
    if (!forward && !(FMatchRect == TRect{}))
        start.X = EasySatAdd(start.X, 1);
    // A shorter pattern that is not found clears the match, with FIncSearchBusy held so the search
    // is not ended.
    if (!IncSearchFrom(FIncSearchText, start, forward)) {
        TCountScope<uint8_t> busy(FIncSearchBusy);
        SetMatchRect({});
    }
}

void TCustomEasyEdit::IncSearchNext()
{
    const bool forward = GlobalSearchSettings().Direction() == Dir::srForward;
    const TRect oldMatch = FMatchRect;
    TPoint start = GetCaretPos();
    if (!(oldMatch == TRect{})) {
        // Past the current match: forward after it, backward before its start.
        start = oldMatch.TopLeft();
        // Forward starts at the match's start plus the pattern's length, so after it. Backward
        // starts at the match's start.
        if (forward)
            start.X = EasySatAdd(start.X, static_cast<int>(std::min<size_t>(FIncSearchText.size(), INT_MAX)));
    }
    if (IncSearchFrom(FIncSearchText, start, forward))
        return;
    // Not found: the caret and the match stay where they were.
    {
        TCountScope<uint8_t> busy(FIncSearchBusy);
        TCountScope<int> searchLock(SearchLock);
        SetMatchRect(oldMatch);
    }
    // The message depends on the global ShowNotFound, not on the incremental settings.
    if (GlobalSearchSettings().ShowNotFound())
        ShowNotFoundMessage(FIncSearchText);
}

} // namespace pendrel
