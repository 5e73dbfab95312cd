// Key bindings: the sorted binding list of an editor and the built-in key maps that fill it.
#pragma once

#include <cstdint>

#include "editor/view/EasyEditSettings.h"
#include "editor/base/EasyUtils.h"
#include "platform/Keys.h"
#include "platform/Types.h"

namespace pendrel {

// ---- editor command numbers -----------------------------------------------------------
// What a binding passes to its handler (the bookmark handlers take the bookmark index instead).
inline constexpr uint8_t ecUp = 0;
inline constexpr uint8_t ecDown = 1;
inline constexpr uint8_t ecLeft = 2;
inline constexpr uint8_t ecRight = 3;
inline constexpr uint8_t ecPageUp = 4;
inline constexpr uint8_t ecPageDown = 5;
inline constexpr uint8_t ecWordLeft = 8;
inline constexpr uint8_t ecWordRight = 9;
inline constexpr uint8_t ecLineStart = 10;
inline constexpr uint8_t ecLineEnd = 11;
inline constexpr uint8_t ecDocStart = 12;
inline constexpr uint8_t ecDocEnd = 13;
inline constexpr uint8_t ecPageTop = 14;
inline constexpr uint8_t ecPageBottom = 15;
inline constexpr uint8_t ecEnter = 16;
inline constexpr uint8_t ecEscape = 17;
inline constexpr uint8_t ecTab = 18;
inline constexpr uint8_t ecBackTab = 19;
inline constexpr uint8_t ecUndo = 20;
inline constexpr uint8_t ecRedo = 21;
inline constexpr uint8_t ecCopy = 22;
inline constexpr uint8_t ecCut = 23;
inline constexpr uint8_t ecPaste = 24;
inline constexpr uint8_t ecDeleteSelection = 25;
inline constexpr uint8_t ecFind = 26;
inline constexpr uint8_t ecReplace = 27;
inline constexpr uint8_t ecGotoLine = 28;
inline constexpr uint8_t ecMarkBlockBegin = 29;
inline constexpr uint8_t ecCopyBlock = 30;
inline constexpr uint8_t ecLowerCaseWord = 31;
inline constexpr uint8_t ecUpperCaseWord = 32;
inline constexpr uint8_t ecIndentBlock = 33;
inline constexpr uint8_t ecSelectLine = 34;
inline constexpr uint8_t ecUpperCaseBlock = 35;
inline constexpr uint8_t ecLowerCaseBlock = 36;
inline constexpr uint8_t ecUnindentBlock = 37;
inline constexpr uint8_t ecMarkBlockEnd = 38;
inline constexpr uint8_t ecSelectWord = 39;
inline constexpr uint8_t ecMoveBlock = 40;
inline constexpr uint8_t ecDeleteBlock = 41;
inline constexpr uint8_t ecGotoBlockBegin = 42;
inline constexpr uint8_t ecGotoBlockEnd = 43;
inline constexpr uint8_t ecSelectAll = 44;
inline constexpr uint8_t ecReserved45 = 45;
inline constexpr uint8_t ecToggleCaseBlock = 46;
inline constexpr uint8_t ecDeleteLine = 48;
inline constexpr uint8_t ecScrollUp = 49;
inline constexpr uint8_t ecScrollDown = 50;
inline constexpr uint8_t ecInsertLine = 51;
inline constexpr uint8_t ecCenterLine = 52;
inline constexpr uint8_t ecToggleOverwrite = 53;
inline constexpr uint8_t ecToggleCaseSensitive = 54;
inline constexpr uint8_t ecToggleRegularExpr = 55;
inline constexpr uint8_t ecBeginStreamMark = 56;
inline constexpr uint8_t ecBeginColumnMark = 57;
inline constexpr uint8_t ecUnselect = 58;
inline constexpr uint8_t ecCapitalizeBlock = 59;
inline constexpr uint8_t ecDeleteAll = 60;
inline constexpr uint8_t ecReserved61 = 61;
inline constexpr uint8_t ecReserved62 = 62;
inline constexpr uint8_t ecTabIndentBlock = 64;
inline constexpr uint8_t ecTabUnindentBlock = 65;
inline constexpr uint8_t ecSelectRow = 66;
inline constexpr uint8_t ecWordEnd = 67;

// ---- key states ---------------------------------------------------------------------------
// A binding with this state applies in every key state.
inline constexpr uint8_t ksAnyState = 255;
// The normal state; the others are the states after the prefix keys of the built-in maps.
inline constexpr uint8_t ksNormal = 0;
inline constexpr uint8_t ksCtrlK = 1;
inline constexpr uint8_t ksCtrlQ = 2;
inline constexpr uint8_t ksCtrlO = 3;
inline constexpr uint8_t ksBriefJump = 4;
inline constexpr uint8_t ksBriefStreamMark = 5;
inline constexpr uint8_t ksBriefColumnMark = 6;
inline constexpr uint8_t ksBriefHomeEnd = 7;
inline constexpr uint8_t ksCtrlX = 8;

// Shift bytes of the bindings (the shift set as bits, as ShiftStateToByte gives them).
inline constexpr uint8_t kbShift = 1;
inline constexpr uint8_t kbAlt = 2;
inline constexpr uint8_t kbCtrl = 4;

// The editor operation a binding calls with its command number; None marks a prefix key.
enum class TEasyKeyHandler : uint8_t {
    None,
    MoveCaret,
    ExtendSelection,
    ExtendColumnSelection,
    DeleteText,
    InsertText,
    EditKeyCommand,
    UndoCommand,
    ExecuteCommand,
    ShowEditDialog,
    FindNext,
    ToggleCommand,
    ToggleBookmark,
    GotoBookmark,
    ShowCodeTemplates,
    GotoMatchingBracket,
    StartIncrementalSearch,
};

// The handler's name as the editor calls it ("MoveCaret"; "" for None).
const char* KeyHandlerName(TEasyKeyHandler Handler);

// One binding: a key with a shift byte, in a key state, to a handler, a command and the next state.
struct TEasyKeyData {
    uint16_t Key = 0;
    uint8_t Shift = 0;
    uint8_t State = 0;
    uint8_t NextState = 0;
    TEasyKeyHandler Handler = TEasyKeyHandler::None;
    uint8_t Command = 0;

    friend bool operator==(const TEasyKeyData&, const TEasyKeyData&) = default;
};

// Order of the bindings: key, then shift byte, then state as a signed byte (any state first).
int CompareKeyData(const TEasyKeyData& A, const TEasyKeyData& B);
inline bool operator<(const TEasyKeyData& A, const TEasyKeyData& B) { return CompareKeyData(A, B) < 0; }

// The bindings of one editor, sorted, at most one per (key, shift, state).
class TEasyKeyList : public TEasySortedList<TEasyKeyData> {
public:
    TEasyKeyList();

    int Compare(const TEasyKeyData& Item1, const TEasyKeyData& Item2) const override;
    int CompareKey(const TEasyKeyData& Item, const TEasyKeyData& Key) const override;

    // Adds a binding, first removing one with the same key, shift and state (the last added wins).
    // The reference stays valid until the list next changes.
    const TEasyKeyData& AddKey(uint16_t Key, uint8_t Shift, uint8_t State, uint8_t NextState, uint8_t Command,
                               TEasyKeyHandler Handler);
    const TEasyKeyData& AddKey(uint16_t Key, TShiftState Shift, uint8_t State, uint8_t NextState, uint8_t Command,
                               TEasyKeyHandler Handler);
    // A binding for every key state, leaving the state at 0.
    const TEasyKeyData& AddAnyStateKey(uint16_t Key, uint8_t Shift, uint8_t Command, TEasyKeyHandler Handler);
    // A binding for the normal state, leaving the state at 0.
    const TEasyKeyData& AddNormalKey(uint16_t Key, uint8_t Shift, uint8_t Command, TEasyKeyHandler Handler);

    // The binding that serves (Key, Shift) in State: one for that very state, else one for any
    // state; -1 when none. A negative State finds only any-state bindings.
    int IndexOfBinding(uint16_t Key, uint8_t Shift, int8_t State);
    // The binding IndexOfBinding picks, or null. State is the editor's key state byte.
    const TEasyKeyData* FindKey(uint16_t Key, uint8_t Shift, uint8_t State);
    const TEasyKeyData* FindKey(uint16_t Key, TShiftState Shift, uint8_t State);
};

// ---- the key maps -------------------------------------------------------------------------------
// Builders in the order the maps run them; each adds to the list (later bindings replace earlier ones).
void ClearKeyMap(TEasyKeyList& List);
// Arrows, page keys, editing keys; then the selection keys; then, unless Variant is 2, the bookmark keys.
void AddBasicKeys(TEasyKeyList& List, int Variant);
// Shift (stream) and Alt+Shift (column) extensions; Variant 1 swaps the Ctrl+Shift page and document keys.
void AddSelectionKeys(TEasyKeyList& List, int Variant);
// The Ctrl+K and Ctrl+Q prefixes and the ten bookmarks.
void AddBookmarkKeys(TEasyKeyList& List);
// Home and End, undo, clipboard, the Ctrl+O prefix, brackets. BracketKeyScan is the key that types
// "[" on the keyboard layout (low byte the key, high byte the shift keys it needs: 1 Shift, 2 Ctrl,
// 4 Alt; 0xFFFF when no key types it).
void AddCommonKeys(TEasyKeyList& List, uint16_t BracketKeyScan = VkKeyScan('['));
// Block commands after Ctrl+K and block moves after Ctrl+Q.
void AddBlockKeys(TEasyKeyList& List);

void DefaultKeyMap(TEasyKeyList& List);
void ClassicKeyMap(TEasyKeyList& List);
void BriefKeyMap(TEasyKeyList& List);
void EpsilonKeyMap(TEasyKeyList& List);
void VisualStudioKeyMap(TEasyKeyList& List);

// Empties the list and fills it with the map of Mapping (kmOther leaves it empty).
void FillKeyMap(TEasyKeyList& List, TEasyKeyMapping Mapping);

} // namespace pendrel
