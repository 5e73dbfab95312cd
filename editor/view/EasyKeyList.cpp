// Key bindings: the sorted binding list of an editor and the built-in key maps that fill it.
#include "editor/view/EasyKeyList.h"

namespace pendrel {

namespace {

using H = TEasyKeyHandler;
using namespace vk;

// S, A and C are shorthand for the kbShift, kbAlt and kbCtrl shift bits, so the builders below can
// OR them, e.g. C | S for Ctrl+Shift.
constexpr uint8_t S = kbShift;
constexpr uint8_t A = kbAlt;
constexpr uint8_t C = kbCtrl;

// The key of a digit or letter: its character code.
constexpr uint16_t Ch(char Letter) { return static_cast<uint16_t>(static_cast<unsigned char>(Letter)); }
// Character code of a single digit, valid for N from 0 to 9: Digit(7) gives '7', which is 55.
constexpr uint16_t Digit(int N) { return static_cast<uint16_t>('0' + N); }
// Narrows a bookmark number to the byte stored in a binding's Command field. The bookmark loops
// pass only 0 to 9, so nothing is lost.
constexpr uint8_t Byte(int N) { return static_cast<uint8_t>(N); }

// A letter bound alone and with Ctrl in one state.
void AddLetterPair(TEasyKeyList& List, char Letter, uint8_t State, uint8_t Command, TEasyKeyHandler Handler)
{
    // Both entries use next state 0, so this letter works after the prefix key whether or not Ctrl
    // is still held.
    List.AddKey(Ch(Letter), 0, State, 0, Command, Handler);
    List.AddKey(Ch(Letter), C, State, 0, Command, Handler);
}

// The eight movement keys of the selection and marking groups, with their movement commands.
struct TMoveKey {
    // Virtual key code the movement key is bound to.
    uint16_t Key;
    // Movement command passed to the selection handler with that key.
    uint8_t Command;
};
// The key list is sorted, so the order of this table has no effect: each key appears once and
// makes its own entry.
constexpr TMoveKey SelectionMoveKeys[] = {{VK_LEFT, ecLeft},      {VK_RIGHT, ecRight},  {VK_UP, ecUp},
                                          {VK_DOWN, ecDown},      {VK_HOME, ecLineStart}, {VK_END, ecLineEnd},
                                          {VK_PRIOR, ecPageUp},   {VK_NEXT, ecPageDown}};
// Same eight key and command pairs as SelectionMoveKeys in another order. They are bound by
// BriefKeyMap for its two marking states.
constexpr TMoveKey MarkingMoveKeys[] = {{VK_UP, ecUp},         {VK_DOWN, ecDown},      {VK_LEFT, ecLeft},
                                        {VK_RIGHT, ecRight},   {VK_PRIOR, ecPageUp},   {VK_NEXT, ecPageDown},
                                        {VK_HOME, ecLineStart}, {VK_END, ecLineEnd}};

// The shift byte of the keys a key scan's high byte asks for (1 Shift, 2 Ctrl, 4 Alt there).
uint8_t ScanShiftToByte(uint8_t Needed)
{
    // Converts bit by bit. For example, Needed 6 (Ctrl and Alt) gives C | A, and Needed 0 gives 0.
    uint8_t r = 0;
    if (Needed & 1)
        r |= S;
    if (Needed & 2)
        r |= C;
    if (Needed & 4)
        r |= A;
    return r;
}

} // namespace

// Maps a handler to its enumerator name. None and any value outside the switch both give an empty
// string, so an empty result does not tell them apart.
const char* KeyHandlerName(TEasyKeyHandler Handler)
{
    switch (Handler) {
    case H::None: return "";
    case H::MoveCaret: return "MoveCaret";
    case H::ExtendSelection: return "ExtendSelection";
    case H::ExtendColumnSelection: return "ExtendColumnSelection";
    case H::DeleteText: return "DeleteText";
    case H::InsertText: return "InsertText";
    case H::EditKeyCommand: return "EditKeyCommand";
    case H::UndoCommand: return "UndoCommand";
    case H::ExecuteCommand: return "ExecuteCommand";
    case H::ShowEditDialog: return "ShowEditDialog";
    case H::FindNext: return "FindNext";
    case H::ToggleCommand: return "ToggleCommand";
    case H::ToggleBookmark: return "ToggleBookmark";
    case H::GotoBookmark: return "GotoBookmark";
    case H::ShowCodeTemplates: return "ShowCodeTemplates";
    case H::GotoMatchingBracket: return "GotoMatchingBracket";
    case H::StartIncrementalSearch: return "StartIncrementalSearch";
    }
    // Reached only for a value that matches no case above.
    return "";
}

// Orders bindings by key, then shift byte, then state. All bindings of one key and shift therefore
// form one contiguous run, and IndexOfBinding scans exactly that run.
int CompareKeyData(const TEasyKeyData& A, const TEasyKeyData& B)
{
    // Example: key 37 sorts before key 39 whatever their shifts or states.
    if (A.Key != B.Key)
        return A.Key < B.Key ? -1 : 1;
    if (A.Shift != B.Shift)
        return A.Shift < B.Shift ? -1 : 1;
    // Signed, so that any state (255, that is -1) comes first within a key and shift.
    const auto sa = static_cast<int8_t>(A.State);
    const auto sb = static_cast<int8_t>(B.State);
    // NextState, Command and Handler are not compared. Two bindings with the same key, shift and
    // state compare equal, which is how AddKey finds the entry to replace.
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

// ---- TEasyKeyList -----------------------------------------------------------------------------

TEasyKeyList::TEasyKeyList()
{
    // The list stays in CompareKeyData order. AddKey and IndexOfBinding both depend on Find
    // reporting a position in that order.
    Sorted = true;
    // AddKey does its own replacement: it deletes an equal entry before inserting. This keeps at
    // most one binding per key, shift and state.
    Duplicates = TDuplicates::dupIgnore;
}

// Sorting and lookup both use CompareKeyData, so Find agrees with the order the entries were
// inserted in.
int TEasyKeyList::Compare(const TEasyKeyData& Item1, const TEasyKeyData& Item2) const
{
    return CompareKeyData(Item1, Item2);
}

// Lookup compares a stored item against a probe using the same ordering as Compare.
int TEasyKeyList::CompareKey(const TEasyKeyData& Item, const TEasyKeyData& Key) const
{
    return CompareKeyData(Item, Key);
}

// Adds a binding, or replaces the one with the same key, shift and state, so within a map the last
// call for such a triple wins. For example, ClassicKeyMap's Ctrl+A replaces the select-all binding
// that AddCommonKeys made.
const TEasyKeyData& TEasyKeyList::AddKey(uint16_t Key, uint8_t Shift, uint8_t State, uint8_t NextState,
                                         uint8_t Command, TEasyKeyHandler Handler)
{
    // NextState is the state the editor moves to after this key. Command is the value handed to
    // Handler.
    TEasyKeyData data;
    data.Key = Key;
    data.Shift = Shift;
    data.State = State;
    data.NextState = NextState;
    data.Handler = Handler;
    data.Command = Command;
    int index = 0;
    // When an equal entry exists, index is its position; otherwise index is where the new entry
    // keeps the list sorted.
    if (Find(data, index))
        Delete(index);
    Insert(index, data);
    // Returns the stored entry at its final position.
    return Items(index);
}

// Converts the shift set to the byte used in the list, then adds as above.
const TEasyKeyData& TEasyKeyList::AddKey(uint16_t Key, TShiftState Shift, uint8_t State, uint8_t NextState,
                                         uint8_t Command, TEasyKeyHandler Handler)
{
    return AddKey(Key, ShiftStateToByte(Shift), State, NextState, Command, Handler);
}

// Binds the key in every state, with next state 0. A binding for the same key and shift in a
// specific state still takes priority in IndexOfBinding.
const TEasyKeyData& TEasyKeyList::AddAnyStateKey(uint16_t Key, uint8_t Shift, uint8_t Command,
                                                 TEasyKeyHandler Handler)
{
    return AddKey(Key, Shift, ksAnyState, 0, Command, Handler);
}

// Binds the key only in the ksNormal state, with next state 0.
const TEasyKeyData& TEasyKeyList::AddNormalKey(uint16_t Key, uint8_t Shift, uint8_t Command, TEasyKeyHandler Handler)
{
    return AddKey(Key, Shift, ksNormal, 0, Command, Handler);
}

// Returns the index of the binding for this key and shift in State, falling back to the any-state
// binding. Returns -1 when neither exists. A negative State matches only the any-state entry.
int TEasyKeyList::IndexOfBinding(uint16_t Key, uint8_t Shift, int8_t State)
{
    // The any-state probe sorts first in the run of this key and shift, so the position
    // found is where that run starts (or would start).
    TEasyKeyData probe;
    probe.Key = Key;
    probe.Shift = Shift;
    probe.State = ksAnyState;
    int index = 0;
    // The return value is ignored: only the position matters, whether or not an any-state entry
    // exists.
    Find(probe, index);
    int result = -1;
    const std::vector<TEasyKeyData>& items = List();
    // The loop stops at the first entry with another key or shift, so it never reads past this
    // run.
    for (int i = index; i < Count(); ++i) {
        const TEasyKeyData& b = items[static_cast<size_t>(i)];
        if (b.Key != Key || b.Shift != Shift)
            break;
        // The any-state entry comes first in the run. A later entry for the exact state overwrites
        // result, so the specific binding wins. In BriefKeyMap, Shift+Home in ksNormal finds
        // ExtendSelection rather than the any-state MoveCaret.
        if (b.State == ksAnyState)
            result = i;
        else if (State >= 0 && static_cast<int8_t>(b.State) == State)
            result = i;
    }
    return result;
}

const TEasyKeyData* TEasyKeyList::FindKey(uint16_t Key, uint8_t Shift, uint8_t State)
{
    // The cast makes a state of 128 or more negative; 200, for example, becomes -56. Such a lookup
    // then finds only an any-state binding.
    const int index = IndexOfBinding(Key, Shift, static_cast<int8_t>(State));
    // On success, returns a pointer into the vector returned by List(); returns nullptr when no
    // binding matched.
    return index < 0 ? nullptr : &List()[static_cast<size_t>(index)];
}

const TEasyKeyData* TEasyKeyList::FindKey(uint16_t Key, TShiftState Shift, uint8_t State)
{
    // Converts the shift set to its byte form and looks it up as above.
    return FindKey(Key, ShiftStateToByte(Shift), State);
}

// ---- builders ------------------------------------------------------------------------------------

void ClearKeyMap(TEasyKeyList& List) { List.Clear(); }

// The caller passes Variant: DefaultKeyMap 0, ClassicKeyMap 1, BriefKeyMap 2, EpsilonKeyMap 3,
// VisualStudioKeyMap 4. Only 1 (page and document swap in AddSelectionKeys) and 2 (no bookmark
// keys) change the result.
void AddBasicKeys(TEasyKeyList& List, int Variant)
{
    // The plain arrows and page keys move the caret in every state unless a state-specific binding
    // for the same key exists, such as the Brief marking states.
    List.AddAnyStateKey(VK_UP, 0, ecUp, H::MoveCaret);
    List.AddAnyStateKey(VK_DOWN, 0, ecDown, H::MoveCaret);
    List.AddAnyStateKey(VK_LEFT, 0, ecLeft, H::MoveCaret);
    List.AddAnyStateKey(VK_RIGHT, 0, ecRight, H::MoveCaret);
    List.AddAnyStateKey(VK_PRIOR, 0, ecPageUp, H::MoveCaret);
    List.AddAnyStateKey(VK_NEXT, 0, ecPageDown, H::MoveCaret);
    // DeleteText receives a movement command that gives the extent: ecRight for Delete, ecLeft for
    // Backspace.
    List.AddNormalKey(VK_DELETE, 0, ecRight, H::DeleteText);
    List.AddNormalKey(VK_BACK, 0, ecLeft, H::DeleteText);
    List.AddNormalKey(VK_BACK, S, ecLeft, H::DeleteText);
    List.AddNormalKey(VK_RETURN, 0, ecEnter, H::EditKeyCommand);
    List.AddNormalKey(VK_RETURN, S, ecEnter, H::EditKeyCommand);
    List.AddNormalKey(VK_ESCAPE, 0, ecEscape, H::EditKeyCommand);
    List.AddNormalKey(VK_TAB, 0, ecTab, H::EditKeyCommand);
    List.AddNormalKey(VK_TAB, S, ecBackTab, H::EditKeyCommand);
    List.AddNormalKey(VK_LEFT, C, ecWordLeft, H::MoveCaret);
    List.AddNormalKey(VK_RIGHT, C, ecWordRight, H::MoveCaret);
    // Command 0: the code-templates handler gets no command value here.
    List.AddNormalKey(Ch('J'), C, 0, H::ShowCodeTemplates);
    AddSelectionKeys(List, Variant);
    // BriefKeyMap binds its own Alt-based bookmark keys instead of the Ctrl+K and Ctrl+Q
    // sequences.
    if (Variant != 2)
        AddBookmarkKeys(List);
}

void AddSelectionKeys(TEasyKeyList& List, int Variant)
{
    // Shift with the eight movement keys extends a stream selection.
    for (const TMoveKey& k : SelectionMoveKeys)
        List.AddNormalKey(k.Key, S, k.Command, H::ExtendSelection);
    // Alt+Shift with the same keys extends a column selection.
    for (const TMoveKey& k : SelectionMoveKeys)
        List.AddNormalKey(k.Key, A | S, k.Command, H::ExtendColumnSelection);
    List.AddNormalKey(VK_LEFT, C | S, ecWordLeft, H::ExtendSelection);
    List.AddNormalKey(VK_RIGHT, C | S, ecWordRight, H::ExtendSelection);
    List.AddNormalKey(VK_LEFT, C | A | S, ecWordLeft, H::ExtendColumnSelection);
    List.AddNormalKey(VK_RIGHT, C | A | S, ecWordRight, H::ExtendColumnSelection);
    // With Variant 1, Ctrl+Shift+PgUp and PgDn reach the document start and end, and
    // Ctrl+Shift+Home and End reach the page top and bottom. Every other variant does the reverse.
    // ClassicKeyMap's plain Ctrl bindings follow the same swap.
    const TMoveKey pages[] = {{VK_PRIOR, Variant == 1 ? ecDocStart : ecPageTop},
                              {VK_NEXT, Variant == 1 ? ecDocEnd : ecPageBottom},
                              {VK_HOME, Variant == 1 ? ecPageTop : ecDocStart},
                              {VK_END, Variant == 1 ? ecPageBottom : ecDocEnd}};
    // These four commands are bound both as stream selection (Ctrl+Shift) and as column selection
    // (Ctrl+Alt+Shift) below.
    for (const TMoveKey& k : pages)
        List.AddNormalKey(k.Key, C | S, k.Command, H::ExtendSelection);
    for (const TMoveKey& k : pages)
        List.AddNormalKey(k.Key, C | A | S, k.Command, H::ExtendColumnSelection);
}

void AddBookmarkKeys(TEasyKeyList& List)
{
    // Ctrl+K and Ctrl+Q only change the state: handler None and command 0. The key that follows is
    // then looked up in ksCtrlK or ksCtrlQ.
    List.AddKey(Ch('K'), C, ksNormal, ksCtrlK, 0, H::None);
    List.AddKey(Ch('Q'), C, ksNormal, ksCtrlQ, 0, H::None);
    for (int n = 0; n <= 9; ++n) {
        // After Ctrl+K, digit n with or without Ctrl toggles bookmark n. The bookmark number
        // travels in the Command byte.
        List.AddKey(Digit(n), 0, ksCtrlK, 0, Byte(n), H::ToggleBookmark);
        List.AddKey(Digit(n), C, ksCtrlK, 0, Byte(n), H::ToggleBookmark);
    }
    for (int n = 0; n <= 9; ++n)
        List.AddNormalKey(Digit(n), C | S, Byte(n), H::ToggleBookmark);
    for (int n = 0; n <= 9; ++n) {
        // After Ctrl+Q, digit n with or without Ctrl goes to bookmark n.
        List.AddKey(Digit(n), 0, ksCtrlQ, 0, Byte(n), H::GotoBookmark);
        List.AddKey(Digit(n), C, ksCtrlQ, 0, Byte(n), H::GotoBookmark);
    }
    for (int n = 0; n <= 9; ++n)
        List.AddNormalKey(Digit(n), C, Byte(n), H::GotoBookmark);
}

void AddCommonKeys(TEasyKeyList& List, uint16_t BracketKeyScan)
{
    // Home and End move within the line in every state. BriefKeyMap does not call this function,
    // so its two-step Home and End have no any-state entry to compete with.
    List.AddAnyStateKey(VK_HOME, 0, ecLineStart, H::MoveCaret);
    List.AddAnyStateKey(VK_END, 0, ecLineEnd, H::MoveCaret);
    List.AddNormalKey(VK_BACK, A, ecUndo, H::UndoCommand);
    List.AddNormalKey(VK_BACK, A | S, ecRedo, H::UndoCommand);
    List.AddNormalKey(VK_DELETE, S, ecCut, H::ExecuteCommand);
    List.AddNormalKey(VK_DELETE, C, ecDeleteSelection, H::ExecuteCommand);
    List.AddNormalKey(VK_INSERT, S, ecPaste, H::ExecuteCommand);
    List.AddNormalKey(VK_INSERT, C, ecCopy, H::ExecuteCommand);
    List.AddNormalKey(VK_INSERT, 0, ecToggleOverwrite, H::ToggleCommand);
    // Ctrl+Q followed by Ctrl+F, Ctrl+A or Ctrl+Y: find, replace, and delete to the end of the
    // line.
    List.AddKey(Ch('F'), C, ksCtrlQ, 0, ecFind, H::ShowEditDialog);
    List.AddKey(Ch('A'), C, ksCtrlQ, 0, ecReplace, H::ShowEditDialog);
    List.AddKey(Ch('Y'), C, ksCtrlQ, 0, ecLineEnd, H::DeleteText);
    List.AddNormalKey(VK_BACK, C, ecWordLeft, H::DeleteText);
    List.AddNormalKey(Ch('A'), C, ecSelectAll, H::ExecuteCommand);
    List.AddNormalKey(Ch('G'), C | S, ecReserved45, H::InsertText);
    // Ctrl+O is a prefix key. The three bindings below apply to the key pressed after it.
    List.AddKey(Ch('O'), C, ksNormal, ksCtrlO, 0, H::None);
    List.AddKey(Ch('G'), C, ksCtrlO, 0, ecGotoLine, H::ShowEditDialog);
    List.AddKey(Ch('L'), C, ksCtrlO, 0, ecSelectLine, H::ExecuteCommand);
    List.AddKey(Ch('U'), C, ksCtrlO, 0, ecToggleCaseBlock, H::ExecuteCommand);
    List.AddNormalKey(VK_OEM_4, C, ecReserved61, H::MoveCaret);
    List.AddNormalKey(VK_OEM_6, C, ecReserved62, H::MoveCaret);
    // Ctrl with the key that types "[" on this layout, plus any shift keys that key needs.
    // Where that is key 219 alone this replaces the Ctrl+219 binding above.
    const auto bracketKey = static_cast<uint8_t>(BracketKeyScan & 0xFF);
    // Three values mean no binding is added: 0xFFFF, or a low byte of 0 or 0xFF. For example,
    // 0x0635 gives key 0x35, and high byte 6 adds Ctrl and Alt, so Ctrl+Alt+5 is bound.
    if (BracketKeyScan != 0xFFFF && bracketKey != 0 && bracketKey != 0xFF)
        List.AddNormalKey(bracketKey, C | ScanShiftToByte(static_cast<uint8_t>(BracketKeyScan >> 8)), 0,
                          H::GotoMatchingBracket);
    List.AddNormalKey(Ch('E'), C, 0, H::StartIncrementalSearch);
}

// Binds each letter after Ctrl+K to a block command, and after Ctrl+Q to a caret move. Both forms
// work with or without Ctrl, via AddLetterPair.
void AddBlockKeys(TEasyKeyList& List)
{
    const struct {
        char Letter;
        uint8_t Command;
    } blockKeys[] = {{'B', ecMarkBlockBegin}, {'C', ecCopyBlock},      {'E', ecLowerCaseWord},
                     {'F', ecUpperCaseWord},  {'I', ecIndentBlock},    {'L', ecSelectLine},
                     {'N', ecUpperCaseBlock}, {'O', ecLowerCaseBlock}, {'U', ecUnindentBlock},
                     {'K', ecMarkBlockEnd},   {'T', ecSelectWord},     {'V', ecMoveBlock},
                     {'Y', ecDeleteBlock}},
      moveKeys[] = {{'B', ecGotoBlockBegin}, {'C', ecDocEnd},   {'D', ecLineEnd},     {'E', ecPageTop},
                    {'K', ecGotoBlockEnd},   {'R', ecDocStart}, {'S', ecLineStart},   {'T', ecPageTop},
                    {'U', ecPageBottom},     {'X', ecPageBottom}};
    // Command values go to ExecuteCommand in state ksCtrlK.
    for (const auto& k : blockKeys)
        AddLetterPair(List, k.Letter, ksCtrlK, k.Command, H::ExecuteCommand);
    // Movement commands go to MoveCaret in state ksCtrlQ.
    for (const auto& k : moveKeys)
        AddLetterPair(List, k.Letter, ksCtrlQ, k.Command, H::MoveCaret);
}

// ---- the maps --------------------------------------------------------------------------------------

void DefaultKeyMap(TEasyKeyList& List)
{
    // Every map starts from an empty list. Order matters afterwards, because a later add replaces
    // an earlier one with the same key, shift and state.
    ClearKeyMap(List);
    AddBasicKeys(List, 0);
    AddCommonKeys(List);
    AddBlockKeys(List);
    // Ctrl+Home and End reach the document ends, and Ctrl+PgUp and PgDn reach the page top and
    // bottom, in every state.
    List.AddAnyStateKey(VK_HOME, C, ecDocStart, H::MoveCaret);
    List.AddAnyStateKey(VK_END, C, ecDocEnd, H::MoveCaret);
    List.AddAnyStateKey(VK_PRIOR, C, ecPageTop, H::MoveCaret);
    List.AddAnyStateKey(VK_NEXT, C, ecPageBottom, H::MoveCaret);
    List.AddNormalKey(Ch('X'), C, ecCut, H::ExecuteCommand);
    List.AddNormalKey(Ch('V'), C, ecPaste, H::ExecuteCommand);
    List.AddNormalKey(Ch('C'), C, ecCopy, H::ExecuteCommand);
    List.AddNormalKey(VK_F3, 0, ecFind, H::FindNext);
    List.AddNormalKey(Ch('F'), C, ecFind, H::ShowEditDialog);
    List.AddNormalKey(Ch('R'), C, ecReplace, H::ShowEditDialog);
    List.AddNormalKey(VK_DOWN, C, ecScrollDown, H::MoveCaret);
    List.AddNormalKey(VK_UP, C, ecScrollUp, H::MoveCaret);
    List.AddNormalKey(Ch('Z'), C, ecUndo, H::UndoCommand);
    // Ctrl+Shift+Y deletes to the end of the line. Plain Ctrl+Y, below, deletes the whole line.
    List.AddNormalKey(Ch('Y'), C | S, ecLineEnd, H::DeleteText);
    List.AddNormalKey(Ch('Y'), C, ecDeleteLine, H::DeleteText);
    // Ctrl+L repeats the last search through FindNext, as F3 does.
    List.AddNormalKey(Ch('L'), C, ecFind, H::FindNext);
    List.AddNormalKey(Ch('I'), C, ecTab, H::EditKeyCommand);
    List.AddNormalKey(Ch('N'), C, ecInsertLine, H::InsertText);
    List.AddNormalKey(Ch('T'), C, ecWordEnd, H::DeleteText);
    List.AddNormalKey(Ch('Z'), C | S, ecRedo, H::UndoCommand);
    List.AddNormalKey(Ch('I'), C | S, ecIndentBlock, H::ExecuteCommand);
    List.AddNormalKey(Ch('U'), C | S, ecUnindentBlock, H::ExecuteCommand);
}

// Block keys come before common keys here, the reverse of DefaultKeyMap. The letter bindings that
// follow replace some entries from both.
void ClassicKeyMap(TEasyKeyList& List)
{
    ClearKeyMap(List);
    AddBasicKeys(List, 1);
    AddBlockKeys(List);
    AddCommonKeys(List);
    // Replaces AddCommonKeys' Ctrl+A (select all) with a word move left.
    List.AddNormalKey(Ch('A'), C, ecWordLeft, H::MoveCaret);
    List.AddNormalKey(Ch('C'), C, ecPageBottom, H::MoveCaret);
    List.AddNormalKey(Ch('D'), C, ecRight, H::MoveCaret);
    // Replaces AddCommonKeys' Ctrl+E (incremental search) with a caret move up.
    List.AddNormalKey(Ch('E'), C, ecUp, H::MoveCaret);
    List.AddNormalKey(Ch('F'), C, ecWordRight, H::MoveCaret);
    List.AddNormalKey(Ch('G'), C, ecRight, H::DeleteText);
    List.AddNormalKey(Ch('H'), C, ecLeft, H::DeleteText);
    List.AddNormalKey(Ch('I'), C, ecTab, H::EditKeyCommand);
    List.AddNormalKey(Ch('L'), C, ecFind, H::FindNext);
    List.AddNormalKey(Ch('N'), C, ecEnter, H::EditKeyCommand);
    List.AddNormalKey(Ch('R'), C, ecPageUp, H::MoveCaret);
    List.AddNormalKey(Ch('S'), C, ecLeft, H::MoveCaret);
    List.AddNormalKey(Ch('T'), C, ecWordEnd, H::DeleteText);
    List.AddNormalKey(Ch('V'), C, ecToggleOverwrite, H::ToggleCommand);
    List.AddNormalKey(Ch('W'), C, ecPageDown, H::MoveCaret);
    List.AddNormalKey(Ch('X'), C, ecDown, H::MoveCaret);
    List.AddNormalKey(Ch('Y'), C, ecDeleteLine, H::DeleteText);
    List.AddNormalKey(Ch('Z'), C, ecUp, H::MoveCaret);
    List.AddNormalKey(Ch('S'), C | S, ecFind, H::FindNext);
    List.AddNormalKey(VK_BACK, S, ecLeft, H::DeleteText);
    // In every state Ctrl+Home and End go to the page top and bottom, and Ctrl+PgUp and PgDn to
    // the document ends. This matches the Variant 1 selection keys.
    List.AddAnyStateKey(VK_HOME, C, ecPageTop, H::MoveCaret);
    List.AddAnyStateKey(VK_END, C, ecPageBottom, H::MoveCaret);
    List.AddAnyStateKey(VK_PRIOR, C, ecDocStart, H::MoveCaret);
    List.AddAnyStateKey(VK_NEXT, C, ecDocEnd, H::MoveCaret);
}

// Variant 2 omits the Ctrl+K and Ctrl+Q bookmark keys. This map adds neither common nor block
// keys, so only the bindings below are added on top of AddBasicKeys.
void BriefKeyMap(TEasyKeyList& List)
{
    ClearKeyMap(List);
    AddBasicKeys(List, 2);
    List.AddNormalKey(VK_SUBTRACT, 0, ecCut, H::ExecuteCommand);
    List.AddNormalKey(VK_INSERT, 0, ecPaste, H::ExecuteCommand);
    List.AddNormalKey(VK_ADD, 0, ecCopy, H::ExecuteCommand);
    List.AddNormalKey(VK_MULTIPLY, 0, ecUndo, H::UndoCommand);
    // Command 11 is not one ExecuteCommand runs: the key is only consumed.
    List.AddNormalKey(Ch('A'), C, ecLineEnd, H::ExecuteCommand);
    List.AddNormalKey(Ch('B'), C, ecPageBottom, H::MoveCaret);
    List.AddNormalKey(Ch('C'), C, ecCenterLine, H::MoveCaret);
    List.AddNormalKey(Ch('D'), C, ecPageDown, H::MoveCaret);
    List.AddNormalKey(Ch('E'), C, ecPageUp, H::MoveCaret);
    // Ctrl+K deletes back to the start of the line; Alt+K, below, deletes to the end.
    List.AddNormalKey(Ch('K'), C, ecLineStart, H::DeleteText);
    List.AddNormalKey(Ch('M'), C, ecEnter, H::EditKeyCommand);
    List.AddNormalKey(Ch('T'), C, ecPageTop, H::MoveCaret);
    List.AddNormalKey(Ch('U'), C, ecRedo, H::UndoCommand);
    List.AddNormalKey(VK_BACK, C, ecWordLeft, H::DeleteText);
    List.AddNormalKey(VK_RETURN, C, ecInsertLine, H::InsertText);
    List.AddNormalKey(Ch('D'), A, ecDeleteLine, H::DeleteText);
    List.AddNormalKey(Ch('G'), A, ecGotoLine, H::ShowEditDialog);
    List.AddNormalKey(Ch('I'), A, ecToggleOverwrite, H::ToggleCommand);
    List.AddNormalKey(Ch('K'), A, ecLineEnd, H::DeleteText);
    List.AddNormalKey(Ch('U'), A, ecUndo, H::UndoCommand);
    List.AddNormalKey(VK_BACK, A, ecWordRight, H::DeleteText);
    // Ctrl+O enters ksCtrlO, and a second Ctrl+O then toggles the case of the block.
    List.AddKey(Ch('O'), C, ksNormal, ksCtrlO, 0, H::None);
    List.AddKey(Ch('O'), C, ksCtrlO, 0, ecToggleCaseBlock, H::ExecuteCommand);
    List.AddNormalKey(VK_F5, 0, ecFind, H::ShowEditDialog);
    List.AddNormalKey(VK_F5, A, ecFind, H::ShowEditDialog);
    List.AddNormalKey(VK_F6, 0, ecReplace, H::ShowEditDialog);
    List.AddNormalKey(VK_F6, A, ecReplace, H::ShowEditDialog);
    // Shift+F5 and Shift+F6 repeat the last find or replace without the dialog.
    List.AddNormalKey(VK_F5, S, ecFind, H::FindNext);
    List.AddNormalKey(VK_F6, S, ecReplace, H::FindNext);
    List.AddNormalKey(VK_F5, C, ecToggleCaseSensitive, H::ToggleCommand);
    List.AddNormalKey(VK_F6, C, ecToggleRegularExpr, H::ToggleCommand);
    List.AddNormalKey(Ch('S'), A, ecFind, H::ShowEditDialog);
    List.AddNormalKey(Ch('S'), C, ecFind, H::FindNext);
    List.AddNormalKey(Ch('T'), A, ecReplace, H::ShowEditDialog);
    List.AddAnyStateKey(VK_HOME, S, ecLineStart, H::MoveCaret);
    List.AddAnyStateKey(VK_END, S, ecLineEnd, H::MoveCaret);
    List.AddAnyStateKey(VK_END, C, ecPageBottom, H::MoveCaret);
    List.AddAnyStateKey(VK_HOME, C, ecPageTop, H::MoveCaret);
    List.AddAnyStateKey(VK_PRIOR, C, ecDocStart, H::MoveCaret);
    List.AddAnyStateKey(VK_NEXT, C, ecDocEnd, H::MoveCaret);
    // Alt+digit toggles that bookmark directly.
    for (int n = 0; n <= 9; ++n)
        List.AddNormalKey(Digit(n), A, Byte(n), H::ToggleBookmark);
    // Alt+J is a prefix. Digit n after it, with or without Alt, goes to bookmark n.
    List.AddKey(Ch('J'), A, ksNormal, ksBriefJump, 0, H::None);
    for (int n = 0; n <= 9; ++n) {
        List.AddKey(Digit(n), 0, ksBriefJump, 0, Byte(n), H::GotoBookmark);
        List.AddKey(Digit(n), A, ksBriefJump, 0, Byte(n), H::GotoBookmark);
    }
    // Alt+A and Alt+C start marking: they run the begin-mark command and switch to the stream or
    // column marking state. The movement keys below then keep extending the selection.
    List.AddKey(Ch('A'), A, ksNormal, ksBriefStreamMark, ecBeginStreamMark, H::ExtendSelection);
    List.AddKey(Ch('C'), A, ksNormal, ksBriefColumnMark, ecBeginColumnMark, H::ExtendColumnSelection);
    // Alt+L selects the line and also enters stream marking, so later movement extends from that
    // line.
    List.AddKey(Ch('L'), A, ksNormal, ksBriefStreamMark, ecSelectLine, H::ExecuteCommand);
    List.AddKey(Ch('M'), A, ksNormal, ksBriefStreamMark, ecRight, H::ExtendSelection);
    // While marking, the movement keys extend the block and keep the marking state.
    for (const TMoveKey& k : MarkingMoveKeys)
        List.AddKey(k.Key, 0, ksBriefStreamMark, ksBriefStreamMark, k.Command, H::ExtendSelection);
    // These state-specific entries outrank AddBasicKeys' any-state arrows in IndexOfBinding. For
    // example, Up in ksBriefColumnMark finds ExtendColumnSelection, not MoveCaret.
    for (const TMoveKey& k : MarkingMoveKeys)
        List.AddKey(k.Key, 0, ksBriefColumnMark, ksBriefColumnMark, k.Command, H::ExtendColumnSelection);
    // Escape clears the selection and sets next state 0, which ends either marking state.
    List.AddKey(VK_ESCAPE, 0, ksBriefStreamMark, 0, ecUnselect, H::ExecuteCommand);
    List.AddKey(VK_ESCAPE, 0, ksBriefColumnMark, 0, ecUnselect, H::ExecuteCommand);
    // Home or End twice goes to the start or end of the text.
    List.AddKey(VK_HOME, 0, ksNormal, ksBriefHomeEnd, ecLineStart, H::MoveCaret);
    List.AddKey(VK_END, 0, ksNormal, ksBriefHomeEnd, ecLineEnd, H::MoveCaret);
    List.AddKey(VK_HOME, 0, ksBriefHomeEnd, 0, ecDocStart, H::MoveCaret);
    List.AddKey(VK_END, 0, ksBriefHomeEnd, 0, ecDocEnd, H::MoveCaret);
}

// Variant 3 binds the same basic keys as variant 0, including the Ctrl+K and Ctrl+Q bookmark
// sequences.
void EpsilonKeyMap(TEasyKeyList& List)
{
    ClearKeyMap(List);
    AddBasicKeys(List, 3);
    List.AddNormalKey(Ch('Y'), C, ecPaste, H::ExecuteCommand);
    List.AddNormalKey(Ch('W'), A, ecCopy, H::ExecuteCommand);
    List.AddNormalKey(Ch('W'), C, ecCut, H::ExecuteCommand);
    List.AddNormalKey(Ch('H'), C, ecLeft, H::DeleteText);
    List.AddNormalKey(Ch('H'), C | A, ecWordLeft, H::DeleteText);
    List.AddNormalKey(Ch('D'), C, ecRight, H::DeleteText);
    List.AddNormalKey(Ch('D'), A, ecWordRight, H::DeleteText);
    List.AddNormalKey(Ch('C'), A, ecCapitalizeBlock, H::ExecuteCommand);
    List.AddNormalKey(Ch('M'), C, ecEnter, H::EditKeyCommand);
    List.AddNormalKey(Ch('O'), C, ecInsertLine, H::InsertText);
    List.AddNormalKey(Ch('L'), A, ecLowerCaseWord, H::ExecuteCommand);
    List.AddNormalKey(Ch('U'), A, ecUpperCaseWord, H::ExecuteCommand);
    // Ctrl+X is a prefix key for the bindings in state ksCtrlX below.
    List.AddKey(Ch('X'), C, ksNormal, ksCtrlX, 0, H::None);
    AddLetterPair(List, 'G', ksCtrlX, ecGotoLine, H::ShowEditDialog);
    // After Ctrl+X, only Ctrl+N opens the find dialog; plain N is not bound in that state.
    List.AddKey(Ch('N'), C, ksCtrlX, 0, ecFind, H::ShowEditDialog);
    AddLetterPair(List, 'R', ksCtrlX, ecRedo, H::UndoCommand);
    AddLetterPair(List, 'U', ksCtrlX, ecUndo, H::UndoCommand);
    // Ctrl+X followed by Ctrl+0 deletes all the text.
    List.AddKey(Digit(0), C, ksCtrlX, 0, ecDeleteAll, H::DeleteText);
    List.AddKey(VK_TAB, C, ksCtrlX, 0, ecIndentBlock, H::ExecuteCommand);
    List.AddNormalKey(VK_F10, C, ecRedo, H::UndoCommand);
    List.AddNormalKey(VK_F9, C, ecUndo, H::UndoCommand);
    List.AddNormalKey(VK_INSERT, 0, ecToggleOverwrite, H::ToggleCommand);
    List.AddNormalKey(VK_BACK, A, ecWordLeft, H::DeleteText);
    List.AddNormalKey(Ch('B'), C, ecLeft, H::MoveCaret);
    List.AddNormalKey(Ch('F'), C, ecRight, H::MoveCaret);
    List.AddNormalKey(Ch('B'), A, ecWordLeft, H::MoveCaret);
    List.AddNormalKey(Ch('F'), A, ecWordRight, H::MoveCaret);
    List.AddNormalKey(Ch('A'), C, ecLineStart, H::MoveCaret);
    List.AddNormalKey(Ch('E'), C, ecLineEnd, H::MoveCaret);
    List.AddNormalKey(Ch('P'), C, ecUp, H::MoveCaret);
    List.AddNormalKey(Ch('N'), C, ecDown, H::MoveCaret);
    List.AddNormalKey(Ch('V'), C, ecPageDown, H::MoveCaret);
    List.AddNormalKey(Ch('V'), A, ecPageUp, H::MoveCaret);
    List.AddNormalKey(Ch('Z'), A, ecScrollDown, H::MoveCaret);
    List.AddNormalKey(Ch('Z'), C, ecScrollUp, H::MoveCaret);
    List.AddNormalKey(Ch('S'), C | A, ecFind, H::ShowEditDialog);
    List.AddNormalKey(Digit(5), A | S, ecFind, H::ShowEditDialog);
    List.AddNormalKey(Ch('R'), C | A, ecReplace, H::ShowEditDialog);
    List.AddNormalKey(Digit(7), A | S, ecReplace, H::ShowEditDialog);
    // Plain Home and End go to the page top and bottom, but only in ksNormal; this map adds no
    // any-state Home or End.
    List.AddNormalKey(VK_HOME, 0, ecPageTop, H::MoveCaret);
    List.AddNormalKey(VK_END, 0, ecPageBottom, H::MoveCaret);
    List.AddNormalKey(VK_HOME, C, ecDocStart, H::MoveCaret);
    List.AddNormalKey(VK_END, C, ecDocEnd, H::MoveCaret);
    List.AddNormalKey(VK_F6, C, ecPageDown, H::MoveCaret);
    List.AddNormalKey(VK_F6, C | S, ecPageDown, H::MoveCaret);
    List.AddNormalKey(VK_SUBTRACT, A, ecPageTop, H::MoveCaret);
}

// Variant 4 binds the same basic keys as variant 0. Block keys are added, but AddCommonKeys is not
// called, so clipboard, undo and overwrite keys are bound here directly.
void VisualStudioKeyMap(TEasyKeyList& List)
{
    ClearKeyMap(List);
    AddBasicKeys(List, 4);
    AddBlockKeys(List);
    List.AddNormalKey(VK_DELETE, S, ecCut, H::ExecuteCommand);
    List.AddNormalKey(Ch('X'), C, ecCut, H::ExecuteCommand);
    List.AddNormalKey(VK_INSERT, S, ecPaste, H::ExecuteCommand);
    List.AddNormalKey(Ch('V'), C, ecPaste, H::ExecuteCommand);
    List.AddNormalKey(VK_INSERT, C, ecCopy, H::ExecuteCommand);
    List.AddNormalKey(Ch('C'), C, ecCopy, H::ExecuteCommand);
    List.AddNormalKey(VK_F3, 0, ecFind, H::FindNext);
    List.AddNormalKey(Ch('I'), C, ecFind, H::FindNext);
    List.AddNormalKey(Ch('F'), C, ecFind, H::ShowEditDialog);
    List.AddNormalKey(VK_F3, A, ecFind, H::ShowEditDialog);
    List.AddNormalKey(Ch('G'), A, ecGotoLine, H::ShowEditDialog);
    List.AddNormalKey(Ch('H'), C, ecReplace, H::ShowEditDialog);
    List.AddNormalKey(Ch('L'), C, ecDeleteLine, H::DeleteText);
    List.AddNormalKey(Ch('Y'), C, ecDeleteLine, H::DeleteText);
    List.AddNormalKey(Ch('T'), C, ecWordLeft, H::DeleteText);
    List.AddNormalKey(VK_BACK, C, ecWordLeft, H::DeleteText);
    List.AddNormalKey(Ch('Y'), C | S, ecLineEnd, H::DeleteText);
    List.AddNormalKey(Ch('Z'), C, ecUndo, H::UndoCommand);
    List.AddNormalKey(VK_BACK, A, ecUndo, H::UndoCommand);
    List.AddNormalKey(Ch('Z'), C | S, ecRedo, H::UndoCommand);
    List.AddNormalKey(VK_BACK, A | S, ecRedo, H::UndoCommand);
    // Ctrl+K Ctrl+E and Ctrl+K Ctrl+F change the case of the block here, not of the word.
    List.AddKey(Ch('E'), C, ksCtrlK, 0, ecLowerCaseBlock, H::ExecuteCommand);
    // Only the Ctrl forms are replaced. AddBlockKeys also bound plain E and F after Ctrl+K, and
    // those keep ecLowerCaseWord and ecUpperCaseWord.
    List.AddKey(Ch('F'), C, ksCtrlK, 0, ecUpperCaseBlock, H::ExecuteCommand);
    List.AddNormalKey(VK_DOWN, C, ecScrollDown, H::MoveCaret);
    List.AddNormalKey(VK_UP, C, ecScrollUp, H::MoveCaret);
    // After Ctrl+Q, plain A, F and Y add to the Ctrl forms that AddBlockKeys did not bind for
    // these letters.
    List.AddKey(Ch('A'), 0, ksCtrlQ, 0, ecReplace, H::ShowEditDialog);
    List.AddKey(Ch('F'), 0, ksCtrlQ, 0, ecFind, H::ShowEditDialog);
    List.AddKey(Ch('Y'), 0, ksCtrlQ, 0, ecLineEnd, H::DeleteText);
    // The same command is reached three ways: after Ctrl+Q with or without Ctrl, or directly with
    // Alt. The same holds for VK_OEM_4 below.
    List.AddKey(VK_OEM_6, 0, ksCtrlQ, 0, ecReserved61, H::MoveCaret);
    List.AddKey(VK_OEM_6, C, ksCtrlQ, 0, ecReserved61, H::MoveCaret);
    List.AddNormalKey(VK_OEM_6, A, ecReserved61, H::MoveCaret);
    List.AddKey(VK_OEM_4, 0, ksCtrlQ, 0, ecReserved62, H::MoveCaret);
    List.AddKey(VK_OEM_4, C, ksCtrlQ, 0, ecReserved62, H::MoveCaret);
    List.AddNormalKey(VK_OEM_4, A, ecReserved62, H::MoveCaret);
    List.AddNormalKey(VK_INSERT, 0, ecToggleOverwrite, H::ToggleCommand);
    List.AddNormalKey(Ch('I'), C | S, ecIndentBlock, H::ExecuteCommand);
    List.AddNormalKey(Ch('U'), C | S, ecUnindentBlock, H::ExecuteCommand);
    List.AddNormalKey(VK_DELETE, C, ecDeleteBlock, H::ExecuteCommand);
    // Home, End and the Ctrl page keys are any-state here, so they also work after the Ctrl+K or
    // Ctrl+Q prefix.
    List.AddAnyStateKey(VK_HOME, 0, ecLineStart, H::MoveCaret);
    List.AddAnyStateKey(VK_END, 0, ecLineEnd, H::MoveCaret);
    List.AddAnyStateKey(VK_HOME, C, ecDocStart, H::MoveCaret);
    List.AddAnyStateKey(VK_END, C, ecDocEnd, H::MoveCaret);
    List.AddAnyStateKey(VK_PRIOR, C, ecPageTop, H::MoveCaret);
    List.AddAnyStateKey(VK_NEXT, C, ecPageBottom, H::MoveCaret);
}

void FillKeyMap(TEasyKeyList& List, TEasyKeyMapping Mapping)
{
    // Each map function clears the list itself before filling it.
    switch (Mapping) {
    case TEasyKeyMapping::kmDefault: DefaultKeyMap(List); return;
    case TEasyKeyMapping::kmClassic: ClassicKeyMap(List); return;
    case TEasyKeyMapping::kmBrief: BriefKeyMap(List); return;
    case TEasyKeyMapping::kmEpsilon: EpsilonKeyMap(List); return;
    case TEasyKeyMapping::kmVisualStudio: VisualStudioKeyMap(List); return;
    case TEasyKeyMapping::kmOther: break;
    }
    // kmOther, or any value the switch does not name, leaves the list empty.
    ClearKeyMap(List);
}

} // namespace pendrel
