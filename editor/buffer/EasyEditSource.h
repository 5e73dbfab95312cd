// Edit source: the text model behind editor views - lines, caret, options, marks, undo and the token cache.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/buffer/EasyStrings.h"
#include "editor/buffer/EasyTabStops.h"
#include "editor/buffer/EasyUndo.h"
#include "editor/base/EasyUtils.h"
#include "platform/Classes.h"
#include "platform/Types.h"

namespace pendrel {

class TCustomEasyParser;

enum class TEasyEditSourceState {
    csParagraphChanged,
    csPositionChanged,
    csParserChanged,
    csEdit,
    csCountChanged,
    csUndo,
    csBookMarkChanged,
    csLineStyleChanged,
    csReadOnlyChanged,
    csBlockChanged,
    csVisibleChanged,
    csIncrementalSearchChanged
};
using TEasyEditSourceStates = TSet<TEasyEditSourceState>;

enum class TEasySourceOption {
    srAutoIndent,
    srBackUnindents,
    srUseTab,
    srCursorThroughTabs,
    srAlwaysOnTabs,
    srOptimalFill,
    srSmartTab,
    srAllowUndo,
    srGroupUndo,
    srBeyondEof,
    srBeyondEol,
    srMoveUpAtLineBegin,
    srLeaveTrailSpaces,
    srLiveSpell,
    srMoveDownAtLineEnd,
    srAllowHiddenLines,
    srHighlightUrls,
    srUndoOnlyChanges,
    srAutoCorrect
};
using TEasySourceOptions = TSet<TEasySourceOption>;

// Tabs are kept in the lines by default, so that a file saved unchanged keeps its bytes.
inline constexpr TEasySourceOptions DefaultSourceOptions{
    TEasySourceOption::srAutoIndent, TEasySourceOption::srBackUnindents, TEasySourceOption::srUseTab,
    TEasySourceOption::srAllowUndo,  TEasySourceOption::srGroupUndo,     TEasySourceOption::srBeyondEol,
    TEasySourceOption::srHighlightUrls};

// Operations of a change bracket.
constexpr uint8_t opCaretMove = 0;
constexpr uint8_t opInsert = 1;
constexpr uint8_t opDelete = 2;
constexpr uint8_t opJoin = 3;
constexpr uint8_t opBreak = 4;
constexpr uint8_t opBlock = 5;
constexpr uint8_t opOther = 8;

// Token cache values.
constexpr uint16_t EasyNoToken = 65535;
constexpr uint16_t EasyMisspelledNoToken = 65534;
constexpr uint16_t EasyMisspelledOffset = 32767;
constexpr uint16_t EasyDefaultUrlToken = 32759;
constexpr uint16_t EasyNoParserUrlToken = 8;
// Lines longer than this are not tokenized.
constexpr size_t EasyMaxTokenizedLine = size_t{1} << 20;
// Caret columns are limited to this.
constexpr int EasyMaxCaretColumn = 1 << 20;

// A bookmark or line-style record.
struct TEasyBookMark {
    int X = 0;
    int Y = 0;
    int Index = 0;
    friend bool operator==(const TEasyBookMark&, const TEasyBookMark&) = default;
    friend bool operator<(const TEasyBookMark& A, const TEasyBookMark& B)
    {
        return A.Y != B.Y ? A.Y < B.Y : (A.X != B.X ? A.X < B.X : A.Index < B.Index);
    }
    friend bool operator<(const TEasyBookMark& A, int Line) { return A.Y < Line; }
    friend bool operator<(int Line, const TEasyBookMark& A) { return Line < A.Y; }
};

// Records ordered by line, column and index (duplicates allowed); keys compare lines.
class TEasyBookMarkList : public TEasySortedList<TEasyBookMark, int> {
public:
    TEasyBookMarkList() { Duplicates = TDuplicates::dupAccept; }
    int Compare(const TEasyBookMark& A, const TEasyBookMark& B) const override
    {
        if (A.Y != B.Y)
            return A.Y < B.Y ? -1 : 1;
        if (A.X != B.X)
            return A.X < B.X ? -1 : 1;
        return A.Index < B.Index ? -1 : (A.Index > B.Index ? 1 : 0);
    }
    int CompareKey(const TEasyBookMark& Item, const int& Key) const override
    {
        return Item.Y < Key ? -1 : (Item.Y > Key ? 1 : 0);
    }
    // The position of the record with Index, or -1.
    int IndexOfMark(int Index) const;
    // The position of the first record on Line or after it.
    int FirstAtOrAfter(int Line) const;
};

// The parameter of a listener call that is not the bracket's end.
struct TEasyChangeNotification {
    uint8_t Kind = 0;  // 0 caret move past a line end, 6 lines whose text changed, 10 marks about to shift, 15 stale token data
    TRect* Rect = nullptr;
    TPoint Pos;
    const int* Lengths = nullptr;  // kind 16 only
};
constexpr uint8_t cnCaretMove = 0;
// Pos = (first, last) line whose text changed; last 0x7FFFFFFF = to the end.
constexpr uint8_t cnLinesChanged = 6;
constexpr uint8_t cnMarksShift = 10;
constexpr uint8_t cnTokensStale = 15;
// Undo joined a run of lines up at once: for j = 0 .. Pos.Y - 1, line (Pos.X - j) lost its
// Lengths[j] characters from column 0 (marks shift by -Lengths[j], none when 0), then the line
// below was joined onto it at column 0 (marks shift by one line up), as kind 10 would tell.
constexpr uint8_t cnLinesJoined = 16;

using TEasyWordSpellEvent = std::function<void(TObject* Sender, const std::string& S, bool& Correct)>;

class TCustomEasyEditSource : public TComponent {
public:
    explicit TCustomEasyEditSource(TComponent* Owner = nullptr);
    ~TCustomEasyEditSource() override;
    std::string ClassName() const override { return "TCustomEasyEditSource"; }

    // ---- state of the current bracket ----
    TEasyEditSourceStates State;
    int UpdateDepth() const { return FUpdateDepth; }
    uint8_t Operation() const { return FOperation; }
    TPoint OldCaret;
    int OldCount = 0;
    // First line (Top), last line (Bottom), first column (Left), last column (Right); -1 unset.
    TRect ChangeRect{-1, -1, -1, -1};

    TEasyNotifierList& Listeners() { return FListeners; }
    template <class C>
    void AddListener(void (C::*Method)(TObject*, intptr_t), C* Target)
    {
        FListeners.Add(Method, Target);
    }
    template <class C>
    void RemoveListener(void (C::*Method)(TObject*, intptr_t), C* Target)
    {
        FListeners.Remove(Method, Target);
    }

    TEasyStrings& Strings() { return *FStrings; }
    const TEasyStrings& Strings() const { return *FStrings; }
    void SetStrings(const TStrings& Value);
    int LineCount() const { return FStrings->Count(); }
    // The stored text of a line (tabs as they are).
    std::string GetRawText(int Line) const { return FStrings->GetRawText(Line); }

    TPoint Caret() const { return FCaret; }
    TCharSet WordDelimiters;
    bool UseGlobalSettings() const { return FUseGlobalSettings; }
    void SetUseGlobalSettings(bool Value);
    // Set by the global settings: applies them to a source that switches UseGlobalSettings on.
    static inline std::function<void(TCustomEasyEditSource&)> ApplyGlobalSettings;
    TEasyWordSpellEvent OnWordSpell;

    TEasyBookMarkList Bookmarks;
    TEasyBookMarkList LineStyles;
    std::string FileName;

    TEasySourceOptions Options() const { return FOptions; }
    void SetOptions(TEasySourceOptions Value);
    bool HasOption(TEasySourceOption O) const { return FOptions.Contains(O); }
    bool Modified = false;
    int InternalEdit = 0;
    int ParseLock() const { return FParseLock; }
    TCustomEasyParser* Parser() const { return FParser; }
    void SetParser(TCustomEasyParser* Value);
    int ParsedCount = 0;
    TTabStopList& TabStopList() { return FTabStops; }
    const std::string& TabStops() const { return FTabStops.TabStops(); }
    void SetTabStops(const std::string& Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool GoingToBookmark = false;
    bool KeepCaretInText() const { return FKeepCaretInText; }
    void SetKeepCaretInText(bool Value) { FKeepCaretInText = Value; }
    bool ExtraFlag = false;

    // ---- virtual slots ----
    virtual void ParserChanged(TObject* Sender, intptr_t Param);
    virtual void AdjustMarks(int DX, int DY);
    virtual void BeforeTextChange(int X, int Y, const std::vector<uint16_t>* Data, int Count, int Kind) {}
    virtual void AfterTextChange(int X, int Y, int Kind) {}
    virtual bool IsReadOnly() const { return FReadOnly; }
    virtual void SetExtraFlag(bool Value) { ExtraFlag = Value; }
    virtual void LockParse();
    virtual void UnlockParse();
    virtual void ApplyUndoRecord(TEasyUndoRecord& Record);
    virtual bool CheckWordSpelling(const std::string& Word);
    virtual void SpellTokensChanged();
    virtual bool AllowsMarking() const { return true; }
    // A source that follows each text change through BeforeTextChange and AfterTextChange,
    // one line at a time and in their order; the others get line breaks, joins and the undo of
    // pasted runs in fewer, larger steps.
    virtual bool FollowsTextChanges() const { return false; }
    virtual void BeginUpdate(uint8_t AOperation);
    virtual void EndUpdate();
    virtual void InsertText(const std::string& S);
    virtual void InsertLine(int Index, const std::string& S);
    virtual void DeleteText(int Count);
    // Count characters at the caret replaced by S (Replace All's step): the text, undo records and
    // caret of DeleteText(Count), InsertText(S) and, with MoveCaret, MoveCaretBy(S's length), with
    // the line stored once and, beyond the parsed lines, left for the next parse.
    virtual void ReplaceText(int Count, const std::string& S, bool MoveCaret);
    void ReplaceTextStepwise(int Count, const std::string& S, bool MoveCaret);
    virtual void JoinLines();
    virtual void BreakLine();
    virtual void ClearText();
    virtual void LoadFromStream(TStream& Stream);
    virtual void SaveToStream(TStream& Stream);
    // A view tells its source about keys that end typing runs (16 Enter, 17 Escape, 63 double click).
    virtual void KeyNotification(uint8_t Command) { LastKeyNotification = Command; }
    uint8_t LastKeyNotification = 0;

    // ---- caret and editing ----
    void InsertTextAt(const std::string& S, const std::vector<uint16_t>* Data);
    void SetCaret(int X, int Y);
    void SetCaretX(int X) { SetCaret(X, FCaret.Y); }
    void SetCaretY(int Y) { SetCaret(FCaret.X, Y); }
    void MoveCaretBy(int DX, int DY) { DoMoveCaretBy(DX, DY, false); }
    // The caret with X as a character index (with srUseTab).
    TPoint GetCaretCharPos() const;
    void CaretLeft();
    void CaretRight(bool Force = false);
    void BackSpace();
    void AutoIndentTo(bool Insert, int Column);
    int UnindentColumn();
    void TrimTrailingBlanks(bool KeepCaret);
    void EnsureCaretLine();
    bool CaretBeyondEof() const { return FCaret.Y >= LineCount(); }
    void MarkChanged(int FromCol, int ToCol, bool Edit, int ToLine, int FromLine);
    // The display length of a line (its character count without srUseTab).
    int LineLength(int Line) const;

    // ---- marks ----
    void SetBookmark(int Index, TPoint Pos);
    void ClearBookmark(int Index);
    void ToggleBookmark(int Index, TPoint Pos);
    void GotoBookmark(int Index);
    int GetLineStyle(int Line) const;
    static void ShiftMarks(TEasyBookMarkList& List, int X, int Y, int DX, int DY, bool& Moved);

    // Saves through the safe save; FileName changes only when the save completed.
    void SaveToFile(const std::string& AFileName);

    // ---- undo and redo ----
    TEasyUndoList& UndoList() { return *FUndoList; }
    TEasyUndoList& RedoList() { return *FRedoList; }
    void AddUndo(uint8_t Kind, int32_t Value1, int32_t Value2 = 0, std::unique_ptr<TEasyChangeRecord> Change = nullptr);
    void AddUndoValue(uint8_t Kind, int Value);
    void BeginUndoGroup();
    void EndUndoGroup();
    int UndoGroupDepth() const { return FUndoGroupDepth; }
    // Makes the open bracket one user step: its records are undone on their own even where
    // srGroupUndo would join them with the brackets of the same operation around them.
    void MarkUndoStep();
    // Leaves one group level without its end record (for unwinding after a failure).
    void EndUndoGroupSilently()
    {
        if (FUndoGroupDepth > 0)
            --FUndoGroupDepth;
    }
    void AddCharDataUndo(int X, int Y, int Count);
    void SetCharData(TPoint Pos, const std::vector<uint16_t>& Data);
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const { return !FRedoList->Empty(); }

    // ---- token cache and marks ----
    uint16_t UrlToken = EasyNoParserUrlToken;
    TStringList& SpellTokens() { return FSpellTokens; }
    // The parser's index of each SpellTokens entry (-1 without one).
    const std::vector<int>& SpellTokenIndices() const { return FSpellTokenIndex; }
    void ParseLines(int From, int To, bool Force);
    void ParseUpTo(int Line);
    // Brings Line's token data up to date, with the lines above it where a parser carries state.
    void ParseLine(int Line);
    bool ReparseLine(int Line);
    void InvalidateTokens(int From, int To);
    void RefreshTokenNumbers();
    void LineEdited(int Line);
    bool SpellActive() const;
    bool UrlMarkingActive() const;
    void GetWordBounds(TPoint Pos, int& Start, int Mode, int& End);
    void GetWordAt(TPoint Pos, bool Strict, std::string& Word);
    bool FindMatchingBracket(char Ch, TPoint& Pos);
    bool FindMatchingBracketForward(char Open, char Close, TPoint& Pos);
    bool FindMatchingBracketBackward(char Open, char Close, TPoint& Pos);

    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    void NotifyListeners(intptr_t Param);
    // Tells the views which lines changed their text (kind 6).
    void NotifyLinesChanged(int First, int Last);
    void RereadDelimiters();

private:
    class TUpdateGuard;
    class TCounterGuard;
    void DoMoveCaretBy(int DX, int DY, bool Placement);
    void StoreLine(int Line, std::string S);
    // A line broken off Line continues its fold block at its level.
    void CopyFoldLevel(int Line);
    void RecordShiftedInsert(int Shift, int Count, int Line);
    int CharIndex(std::string_view Raw, int X, int& Offset, int& TabWidth) const;
    void StringsChanged(TObject* Sender);
    void LineText(TObject* Sender, std::string& Text, bool Storing);
    void ClearUndo();
    // The list new records go to: the redo list while undoing.
    TEasyUndoList& CurrentUndoList() { return FUndoing ? *FRedoList : *FUndoList; }
    void RunUndo(bool Redo);
    // Undoes the run of pasted lines at the end of Source in one step; false when there is none.
    bool UndoPastedRun(TEasyUndoList& Source, uint8_t Op, bool Group);
    void RedoPastedRun(const TEasyLineRun& Run);
    // Folds the records of a whole line a block delete just took out into the run of such lines.
    void FoldDeletedLine();
    void MarkUrls(int Line);
    bool ReparseEdited(int Line);
    void MarkSpelling(int Line);

    std::unique_ptr<TEasyStrings> FStrings;
    std::unique_ptr<TEasyUndoList> FUndoList;
    std::unique_ptr<TEasyUndoList> FRedoList;
    TEasyNotifierList FListeners;
    TTabStopList FTabStops;
    TStringList FSpellTokens;
    std::vector<int> FSpellTokenIndex;
    TCharSet FSpellDelimiters;
    TPoint FCaret;
    TEasySourceOptions FOptions = DefaultSourceOptions;
    TCustomEasyParser* FParser = nullptr;
    int FUpdateDepth = 0;
    int FBracketExceptions = 0;  // exceptions in flight when the outermost bracket began
    uint8_t FOperation = 0;
    int FParseLock = 0;
    int FUndoGroupDepth = 0;
    bool FFirstInBracket = false;
    bool FStepBracket = false;
    int FBracketUndoStart = 0;
    bool FUndoing = false;  // records go to the redo list
    bool FReadOnly = false;
    bool FKeepCaretInText = false;
    bool FUseGlobalSettings = false;
    bool FRefreshingSpellTokens = false;
    bool FClearModified = false;
    int FLockFrom = -1;  // lines changed while parsing is locked
    int FLockTo = -1;
};

// The published edit source.
class TEasyEditSource : public TCustomEasyEditSource {
public:
    using TCustomEasyEditSource::TCustomEasyEditSource;
    std::string ClassName() const override { return "TEasyEditSource"; }
};

} // namespace pendrel
