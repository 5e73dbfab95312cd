// Tests of the key binding list, its lookup and the five built-in key maps.
#include "editor/view/EasyKeyList.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace pendrel;

namespace {

using H = TEasyKeyHandler;
using namespace vk;

// Shift bytes as the list stores them. The tables below combine them with | for multi-key shifts.
constexpr uint8_t S = kbShift;
constexpr uint8_t A = kbAlt;
constexpr uint8_t C = kbCtrl;
// The ordering test shows that an any-state binding sorts before state 0 of the same key and
// shift, because states compare as signed.
constexpr uint8_t kAny = ksAnyState;

// Trace text, so a failing check in the map loops names its binding by key, shift and state.
std::string Describe(const TEasyKeyData& B)
{
    return "key " + std::to_string(B.Key) + " shift " + std::to_string(B.Shift) + " state " +
           std::to_string(B.State);
}

std::vector<TEasyKeyData> Bindings(const TEasyKeyList& List) { return List.List(); }

// Builds a fresh list holding a single map, so every comparison runs against an independent copy.
TEasyKeyList MapOf(TEasyKeyMapping Mapping)
{
    TEasyKeyList list;
    FillKeyMap(list, Mapping);
    return list;
}

const char* MappingName(TEasyKeyMapping M)
{
    switch (M) {
    case TEasyKeyMapping::kmDefault: return "kmDefault";
    case TEasyKeyMapping::kmClassic: return "kmClassic";
    case TEasyKeyMapping::kmBrief: return "kmBrief";
    case TEasyKeyMapping::kmEpsilon: return "kmEpsilon";
    case TEasyKeyMapping::kmVisualStudio: return "kmVisualStudio";
    case TEasyKeyMapping::kmOther: return "kmOther";
    }
    return "?";
}

// Every map that produces bindings. kmOther is left out because it yields an empty list.
const TEasyKeyMapping AllMaps[] = {TEasyKeyMapping::kmDefault, TEasyKeyMapping::kmClassic,
                                   TEasyKeyMapping::kmBrief, TEasyKeyMapping::kmEpsilon,
                                   TEasyKeyMapping::kmVisualStudio};

} // namespace

// ---- the list ------------------------------------------------------------------------------------

TEST(KeyList, OrdersByKeyThenShiftThenSignedStateWithAnyStateFirst)
{
    TEasyKeyList list;
    // The bindings are added out of order. The list must sort them by key, then shift byte, then
    // state read as signed.
    list.AddKey('B', C, 2, 0, 1, H::MoveCaret);
    list.AddKey('B', 0, 1, 0, 2, H::MoveCaret);
    list.AddKey('B', C, kAny, 0, 3, H::MoveCaret);
    list.AddKey('B', C, 0, 0, 4, H::MoveCaret);
    list.AddKey(0x1234, 0, 0, 0, 5, H::MoveCaret); // key codes compare unsigned
    list.AddKey('A', C | S, 0, 0, 6, H::MoveCaret);
    list.AddKey('A', S, kAny, 0, 7, H::MoveCaret);
    list.AddKey('B', 0, kAny, 0, 8, H::MoveCaret);

    std::vector<uint8_t> commands;
    for (const TEasyKeyData& b : Bindings(list))
        commands.push_back(b.Command);
    // 'A' comes before 'B', and 0x1234 comes last. Within 'A', shift S comes before C|S. Within
    // 'B', shift 0 gives 8 (any state) then 2 (state 1), and shift C gives 3 (any state), 4 (state
    // 0), 1 (state 2).
    EXPECT_EQ(commands, (std::vector<uint8_t>{7, 6, 8, 2, 3, 4, 1, 5}));
}

TEST(KeyList, AddKeyReplacesTheBindingOfTheSameKeyShiftAndState)
{
    TEasyKeyList list;
    list.AddKey('F', C, 0, 0, ecFind, H::ShowEditDialog);
    list.AddKey('F', C, 2, 0, ecFind, H::ShowEditDialog);
    // This call has the same key, shift and state as the first binding. It replaces that binding,
    // so the count stays 2, and returns the stored binding with its new command, handler and next
    // state.
    const TEasyKeyData& added = list.AddKey('F', C, 0, 3, ecReplace, H::FindNext);
    EXPECT_EQ(added.Command, ecReplace);
    ASSERT_EQ(list.Count(), 2);
    const TEasyKeyData* b = list.FindKey('F', C, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Handler, H::FindNext);
    EXPECT_EQ(b->Command, ecReplace);
    EXPECT_EQ(b->NextState, 3);
    // The state-2 binding is a different binding and stays.
    b = list.FindKey('F', C, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Handler, H::ShowEditDialog);
}

TEST(KeyList, AnyStateAndNormalKeysLeaveTheStateAtZero)
{
    TEasyKeyList list;
    // AddAnyStateKey sets the state to ksAnyState and the next state to 0. AddNormalKey sets both
    // to 0.
    const TEasyKeyData& any = list.AddAnyStateKey(VK_UP, 0, ecUp, H::MoveCaret);
    EXPECT_EQ(any.State, kAny);
    EXPECT_EQ(any.NextState, 0);
    const TEasyKeyData& normal = list.AddNormalKey(VK_UP, C, ecScrollUp, H::MoveCaret);
    EXPECT_EQ(normal.State, 0);
    EXPECT_EQ(normal.NextState, 0);
    EXPECT_EQ(list.Count(), 2);
}

TEST(KeyList, LookupPrefersTheStateBindingOverTheAnyStateBinding)
{
    TEasyKeyList list;
    list.AddAnyStateKey(VK_HOME, 0, ecLineStart, H::MoveCaret);
    list.AddKey(VK_HOME, 0, 2, 0, ecDocStart, H::MoveCaret);
    list.AddKey(VK_END, 0, 2, 0, ecDocEnd, H::MoveCaret); // no any-state binding for End
    // A binding in a state that reads as negative sorts before the any-state one.
    list.AddKey(VK_HOME, 0, 200, 0, ecPageTop, H::MoveCaret);

    const struct {
        uint16_t Key;
        int State;
        int Command; // -1: nothing found
    } rows[] = {
        {VK_HOME, 2, ecDocStart}, {VK_HOME, 0, ecLineStart}, {VK_HOME, 1, ecLineStart},
        {VK_HOME, 3, ecLineStart}, {VK_HOME, 200, ecLineStart}, {VK_HOME, 255, ecLineStart},
        {VK_END, 2, ecDocEnd},     {VK_END, 0, -1},           {VK_END, 255, -1},
    };
    // A lookup takes the binding for its exact state, or else falls back to the any-state binding
    // of that key and shift. Home in state 2 finds its own binding, and states 0, 1 and 3 fall
    // back to line start. End has no any-state binding, so it finds nothing outside state 2.
    for (const auto& r : rows) {
        SCOPED_TRACE("key " + std::to_string(r.Key) + " state " + std::to_string(r.State));
        // uint8_t{0} selects the byte-shift form of FindKey, not the TShiftState form used in
        // ShiftBytesMustBeEqual.
        const TEasyKeyData* b = list.FindKey(r.Key, uint8_t{0}, static_cast<uint8_t>(r.State));
        if (r.Command < 0) {
            EXPECT_EQ(b, nullptr);
        } else {
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->Command, r.Command);
        }
    }
    // The signed form of the lookup: a negative state finds only the any-state binding.
    const int any = list.IndexOfBinding(VK_HOME, 0, -1);
    ASSERT_GE(any, 0);
    EXPECT_EQ(list[any].State, kAny);
    EXPECT_EQ(list.IndexOfBinding(VK_END, 0, -1), -1);
    EXPECT_EQ(list.IndexOfBinding(VK_TAB, 0, 0), -1);
}

TEST(KeyList, ShiftBytesMustBeEqual)
{
    TEasyKeyList list;
    // A binding holding a mouse-button bit (ssLeft is bit 3).
    list.AddKey('X', TShiftState{ssCtrl, ssLeft}, 0, 0, ecCut, H::ExecuteCommand);
    // The stored shift byte keeps the mouse bit next to Ctrl, and lookups compare the whole byte.
    // Ctrl alone, in either the byte or the set form, therefore does not match.
    EXPECT_EQ(list.Items(0).Shift, C | 8);
    EXPECT_EQ(list.FindKey('X', C, 0), nullptr);
    EXPECT_EQ(list.FindKey('X', TShiftState{ssCtrl}, 0), nullptr);
    EXPECT_NE(list.FindKey('X', TShiftState{ssCtrl, ssLeft}, 0), nullptr);
    // The other way round: a keyboard binding is not found with a mouse bit held.
    list.AddNormalKey('V', C, ecPaste, H::ExecuteCommand);
    EXPECT_EQ(list.FindKey('V', TShiftState{ssCtrl, ssLeft}, 0), nullptr);
    EXPECT_NE(list.FindKey('V', TShiftState{ssCtrl}, 0), nullptr);
}

TEST(KeyList, UnknownKeyZeroFindsNothing)
{
    TEasyKeyList list = MapOf(TEasyKeyMapping::kmDefault);
    // Key code 0 is bound in none of the states tried, including 255.
    for (uint8_t state : {0, 1, 2, 3, 255})
        EXPECT_EQ(list.FindKey(0, uint8_t{0}, state), nullptr);
}

// ---- builders --------------------------------------------------------------------------------------

TEST(KeyBuilders, BasicKeysCountByVariant)
{
    // 17 basic bindings, 28 selection bindings, 62 bookmark bindings (none with Variant 2).
    const struct {
        int Variant;
        int Count;
    } rows[] = {{0, 107}, {1, 107}, {2, 45}, {3, 107}, {4, 107}};
    // Variant 2 leaves out the bookmark group. It therefore lacks Ctrl+K and Ctrl+Shift+3 and has
    // 17 + 28 = 45 bindings, against 107 for the other variants.
    for (const auto& r : rows) {
        SCOPED_TRACE("variant " + std::to_string(r.Variant));
        TEasyKeyList list;
        AddBasicKeys(list, r.Variant);
        EXPECT_EQ(list.Count(), r.Count);
        // Ctrl+K and Ctrl+Shift+3 come from the bookmark group, so finding them shows whether that
        // group was added.
        EXPECT_EQ(list.FindKey('K', C, 0) != nullptr, r.Variant != 2);
        EXPECT_EQ(list.FindKey('3', C | S, 0) != nullptr, r.Variant != 2);
    }
}

TEST(KeyBuilders, SelectionKeysSwapPageAndDocumentKeysInVariantOne)
{
    const struct {
        uint16_t Key;
        uint8_t Shift;
        // Command expected in variant 1.
        uint8_t Variant1;
        // Command expected in variants 0 and 3.
        uint8_t Other;
        TEasyKeyHandler Handler;
    } rows[] = {
        {VK_PRIOR, C | S, ecDocStart, ecPageTop, H::ExtendSelection},
        {VK_NEXT, C | S, ecDocEnd, ecPageBottom, H::ExtendSelection},
        {VK_HOME, C | S, ecPageTop, ecDocStart, H::ExtendSelection},
        {VK_END, C | S, ecPageBottom, ecDocEnd, H::ExtendSelection},
        {VK_PRIOR, C | A | S, ecDocStart, ecPageTop, H::ExtendColumnSelection},
        {VK_END, C | A | S, ecPageBottom, ecDocEnd, H::ExtendColumnSelection},
        {VK_HOME, S, ecLineStart, ecLineStart, H::ExtendSelection},
        {VK_DOWN, A | S, ecDown, ecDown, H::ExtendColumnSelection},
        {VK_LEFT, C | S, ecWordLeft, ecWordLeft, H::ExtendSelection},
        {VK_RIGHT, C | A | S, ecWordRight, ecWordRight, H::ExtendColumnSelection},
    };
    // Variant 1 swaps document and page targets for Ctrl+Shift and Ctrl+Alt+Shift with PageUp,
    // PageDown, Home and End. Variants 0 and 3 share the other assignment, and keys such as
    // Shift+Home or the word moves are the same in all variants.
    for (int variant : {0, 1, 3}) {
        TEasyKeyList list;
        AddSelectionKeys(list, variant);
        EXPECT_EQ(list.Count(), 28);
        for (const auto& r : rows) {
            SCOPED_TRACE("variant " + std::to_string(variant) + " key " + std::to_string(r.Key) + " shift " +
                         std::to_string(r.Shift));
            const TEasyKeyData* b = list.FindKey(r.Key, r.Shift, 0);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->Command, variant == 1 ? r.Variant1 : r.Other);
            EXPECT_STREQ(KeyHandlerName(b->Handler), KeyHandlerName(r.Handler));
            // Selection keys are state-0 bindings only.
            EXPECT_EQ(b->State, 0);
            // None of these keys answers in state 1, so none of them is an any-state binding
            // either.
            EXPECT_EQ(list.FindKey(r.Key, r.Shift, 1), nullptr);
        }
    }
}

TEST(KeyBuilders, BookmarkKeys)
{
    TEasyKeyList list;
    AddBookmarkKeys(list);
    // 62 bindings: the Ctrl+K and Ctrl+Q prefixes plus six bindings for each of the ten digits.
    EXPECT_EQ(list.Count(), 62);
    const TEasyKeyData* k = list.FindKey('K', C, 0);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Handler, H::None);
    // Both prefixes run no handler; they only change the state. The digit rows below use state 1
    // for toggling and state 2 for going to a bookmark.
    EXPECT_EQ(k->NextState, ksCtrlK);
    const TEasyKeyData* q = list.FindKey('Q', C, 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->NextState, ksCtrlQ);
    for (int n = 0; n <= 9; ++n) {
        SCOPED_TRACE("bookmark " + std::to_string(n));
        const uint16_t key = static_cast<uint16_t>('0' + n);
        // The six bindings for each digit are: toggle in state 1, alone or with Ctrl; toggle as
        // Ctrl+Shift+digit; go to in state 2, alone or with Ctrl; and go to as Ctrl+digit.
        const struct {
            uint8_t Shift;
            uint8_t State;
            TEasyKeyHandler Handler;
        } rows[] = {{0, 1, H::ToggleBookmark}, {C, 1, H::ToggleBookmark}, {C | S, 0, H::ToggleBookmark},
                    {0, 2, H::GotoBookmark},   {C, 2, H::GotoBookmark},   {C, 0, H::GotoBookmark}};
        for (const auto& r : rows) {
            const TEasyKeyData* b = list.FindKey(key, r.Shift, r.State);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->Handler, r.Handler);
            // The bookmark number is carried in Command, so digit n gives command n.
            EXPECT_EQ(b->Command, n);
            EXPECT_EQ(b->NextState, 0);
        }
        // A digit alone in state 0 is typed, not bound.
        EXPECT_EQ(list.FindKey(key, uint8_t{0}, 0), nullptr);
    }
}

TEST(KeyBuilders, CommonKeysBracketRuleFollowsTheLayout)
{
    const struct {
        const char* Layout;
        uint16_t Scan;          // what the layout's key scan answers for "["
        int Count;              // bindings of the common group
        uint16_t BracketKey;    // where Ctrl+"[" lands (0: nowhere)
        uint8_t BracketShift;
        TEasyKeyHandler Ctrl219; // what Ctrl+219 runs
    } rows[] = {
        {"US", 219, 22, 219, C, H::GotoMatchingBracket},
        {"AltGr+8", 0x0638, 23, '8', C | A, H::MoveCaret},
        {"Shift+OEM1", 0x01BA, 23, 186, C | S, H::MoveCaret},
        {"no key", 0xFFFF, 22, 0, 0, H::MoveCaret},
    };
    // The scan result says which key and shift type "[". When it is plain key 219, Ctrl+219 jumps
    // to the matching bracket. When "[" needs another key, that key plus the listed shift gets the
    // bracket binding (0x0638 leads to Ctrl+Alt+'8', 0x01BA to Ctrl+Shift+186), which is one extra
    // binding. With 0xFFFF nothing extra is added.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Layout);
        TEasyKeyList list;
        AddCommonKeys(list, r.Scan);
        EXPECT_EQ(list.Count(), r.Count);
        // VK_OEM_4 is key code 219, the "[" key in the US row.
        const TEasyKeyData* b = list.FindKey(VK_OEM_4, C, 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Handler, r.Ctrl219);
        // When Ctrl+219 is not the bracket jump, it is expected to be a MoveCaret binding with
        // ecReserved61.
        EXPECT_EQ(b->Command, r.Ctrl219 == H::MoveCaret ? ecReserved61 : 0);
        if (r.BracketKey != 0) {
            const TEasyKeyData* m = list.FindKey(r.BracketKey, r.BracketShift, 0);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->Handler, H::GotoMatchingBracket);
        }
        // The closing-bracket key keeps its ecReserved62 binding whatever the scan result.
        const TEasyKeyData* close = list.FindKey(VK_OEM_6, C, 0);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->Command, ecReserved62);
    }
    // The platform's own layout is the US one.
    TEasyKeyList list;
    AddCommonKeys(list);
    EXPECT_EQ(list.Count(), 22);
    const TEasyKeyData* b = list.FindKey(VK_OEM_4, C, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Handler, H::GotoMatchingBracket);
}

TEST(KeyBuilders, BlockKeysBindLettersAloneAndWithCtrl)
{
    TEasyKeyList list;
    AddBlockKeys(list);
    // Each row is checked both with shift 0 and with Ctrl, and both must give the same binding.
    // The second stroke of a prefix sequence therefore works whether or not Ctrl is still held.
    EXPECT_EQ(list.Count(), 46);
    const struct {
        char Letter;
        uint8_t State;
        TEasyKeyHandler Handler;
        uint8_t Command;
    } rows[] = {
        {'B', 1, H::ExecuteCommand, ecMarkBlockBegin}, {'K', 1, H::ExecuteCommand, ecMarkBlockEnd},
        {'C', 1, H::ExecuteCommand, ecCopyBlock},      {'V', 1, H::ExecuteCommand, ecMoveBlock},
        {'Y', 1, H::ExecuteCommand, ecDeleteBlock},    {'O', 1, H::ExecuteCommand, ecLowerCaseBlock},
        {'E', 1, H::ExecuteCommand, ecLowerCaseWord},  {'F', 1, H::ExecuteCommand, ecUpperCaseWord},
        {'B', 2, H::MoveCaret, ecGotoBlockBegin},      {'K', 2, H::MoveCaret, ecGotoBlockEnd},
        {'C', 2, H::MoveCaret, ecDocEnd},              {'R', 2, H::MoveCaret, ecDocStart},
        {'E', 2, H::MoveCaret, ecPageTop},             {'X', 2, H::MoveCaret, ecPageBottom},
    };
    for (const auto& r : rows) {
        for (uint8_t shift : {uint8_t{0}, C}) {
            SCOPED_TRACE(std::string(1, r.Letter) + " shift " + std::to_string(shift) + " state " +
                         std::to_string(r.State));
            const TEasyKeyData* b = list.FindKey(static_cast<uint16_t>(r.Letter), shift, r.State);
            ASSERT_NE(b, nullptr);
            EXPECT_STREQ(KeyHandlerName(b->Handler), KeyHandlerName(r.Handler));
            EXPECT_EQ(b->Command, r.Command);
            EXPECT_EQ(b->NextState, 0);
        }
    }
    // A letter outside the table finds nothing in state 1, and B finds nothing in state 0 without
    // a prefix.
    EXPECT_EQ(list.FindKey('A', uint8_t{0}, 1), nullptr);
    EXPECT_EQ(list.FindKey('B', uint8_t{0}, 0), nullptr);
}

// ---- the maps -----------------------------------------------------------------------------------

TEST(KeyMap, BindingCountsOfEachMap)
{
    // Counted from the maps' tables: the groups each map runs plus its own new bindings.
    const struct {
        TEasyKeyMapping Mapping;
        int Count;
    } rows[] = {
        {TEasyKeyMapping::kmDefault, 107 + 22 + 46 + 22},
        {TEasyKeyMapping::kmClassic, 107 + 46 + 22 + 21},
        {TEasyKeyMapping::kmBrief, 45 + 97},
        {TEasyKeyMapping::kmEpsilon, 107 + 49},
        {TEasyKeyMapping::kmVisualStudio, 107 + 46 + 42},
        {TEasyKeyMapping::kmOther, 0},
    };
    // 107 and 45 are the basic group with and without bookmarks, 22 is the common group and 46 is
    // the block group, as counted by the builder tests above. kmOther gives no bindings.
    for (const auto& r : rows) {
        SCOPED_TRACE(MappingName(r.Mapping));
        EXPECT_EQ(MapOf(r.Mapping).Count(), r.Count);
    }
}

TEST(KeyMap, DistinctiveBindings)
{
    // Each row names a map, the state the lookup is made in, a key and shift, and whether a
    // binding is expected. If one is, it also gives the handler, command and next state the
    // binding must have.
    const struct {
        TEasyKeyMapping Mapping;
        uint8_t State;
        uint16_t Key;
        uint8_t Shift;
        bool Found;
        TEasyKeyHandler Handler;
        uint8_t Command;
        // The state the key leads to; prefix keys such as Ctrl+K set it, and most bindings return
        // to 0.
        uint8_t NextState;
    } rows[] = {
        // Two-stroke block commands: Ctrl+K then B or Ctrl+B; an unbound second key finds nothing.
        {TEasyKeyMapping::kmDefault, 0, 'K', C, true, H::None, 0, 1},
        {TEasyKeyMapping::kmDefault, 1, 'B', 0, true, H::ExecuteCommand, ecMarkBlockBegin, 0},
        {TEasyKeyMapping::kmDefault, 1, 'B', C, true, H::ExecuteCommand, ecMarkBlockBegin, 0},
        {TEasyKeyMapping::kmDefault, 1, 'A', 0, false, H::None, 0, 0},
        // Arrows serve every state and return it to 0.
        {TEasyKeyMapping::kmDefault, 1, VK_UP, 0, true, H::MoveCaret, ecUp, 0},
        {TEasyKeyMapping::kmDefault, 2, VK_RIGHT, 0, true, H::MoveCaret, ecRight, 0},
        {TEasyKeyMapping::kmDefault, 0, '3', C | S, true, H::ToggleBookmark, 3, 0},
        {TEasyKeyMapping::kmDefault, 1, '3', 0, true, H::ToggleBookmark, 3, 0},
        {TEasyKeyMapping::kmDefault, 2, '7', C, true, H::GotoBookmark, 7, 0},
        {TEasyKeyMapping::kmDefault, 0, '7', C, true, H::GotoBookmark, 7, 0},
        {TEasyKeyMapping::kmDefault, 0, 'A', C, true, H::ExecuteCommand, ecSelectAll, 0},
        {TEasyKeyMapping::kmDefault, 2, 'A', C, true, H::ShowEditDialog, ecReplace, 0},
        {TEasyKeyMapping::kmDefault, 0, 'Y', C, true, H::DeleteText, ecDeleteLine, 0},
        {TEasyKeyMapping::kmDefault, 2, 'Y', C, true, H::DeleteText, ecLineEnd, 0},
        {TEasyKeyMapping::kmDefault, 0, 'T', C, true, H::DeleteText, ecWordEnd, 0},
        {TEasyKeyMapping::kmDefault, 0, 'O', C, true, H::None, 0, 3},
        {TEasyKeyMapping::kmDefault, 3, 'U', C, true, H::ExecuteCommand, ecToggleCaseBlock, 0},
        {TEasyKeyMapping::kmDefault, 3, VK_HOME, C, true, H::MoveCaret, ecDocStart, 0},
        {TEasyKeyMapping::kmDefault, 0, VK_OEM_4, C, true, H::GotoMatchingBracket, 0, 0},
        {TEasyKeyMapping::kmDefault, 0, VK_OEM_6, C, true, H::MoveCaret, ecReserved62, 0},
        {TEasyKeyMapping::kmDefault, 0, 'G', C | S, true, H::InsertText, ecReserved45, 0},
        {TEasyKeyMapping::kmDefault, 0, 'E', C, true, H::StartIncrementalSearch, 0, 0},
        {TEasyKeyMapping::kmDefault, 0, 'J', C, true, H::ShowCodeTemplates, 0, 0},
        {TEasyKeyMapping::kmDefault, 0, VK_F3, 0, true, H::FindNext, ecFind, 0},
        {TEasyKeyMapping::kmDefault, 0, VK_INSERT, 0, true, H::ToggleCommand, ecToggleOverwrite, 0},
        {TEasyKeyMapping::kmDefault, 0, VK_BACK, A | S, true, H::UndoCommand, ecRedo, 0},
        {TEasyKeyMapping::kmDefault, 0, VK_RETURN, C, false, H::None, 0, 0},
        // Classic: Ctrl letters move the caret; the selection variant swaps page and document keys.
        {TEasyKeyMapping::kmClassic, 0, 'A', C, true, H::MoveCaret, ecWordLeft, 0},
        {TEasyKeyMapping::kmClassic, 0, 'E', C, true, H::MoveCaret, ecUp, 0},
        {TEasyKeyMapping::kmClassic, 0, 'V', C, true, H::ToggleCommand, ecToggleOverwrite, 0},
        {TEasyKeyMapping::kmClassic, 0, 'S', C | S, true, H::FindNext, ecFind, 0},
        {TEasyKeyMapping::kmClassic, 0, VK_PRIOR, C | S, true, H::ExtendSelection, ecDocStart, 0},
        {TEasyKeyMapping::kmClassic, 4, VK_HOME, C, true, H::MoveCaret, ecPageTop, 0},
        {TEasyKeyMapping::kmClassic, 0, VK_NEXT, C, true, H::MoveCaret, ecDocEnd, 0},
        {TEasyKeyMapping::kmClassic, 1, 'K', 0, true, H::ExecuteCommand, ecMarkBlockEnd, 0},
        // Brief: no bookmark group and no Ctrl+K prefix; marking states 5 and 6; Home twice.
        {TEasyKeyMapping::kmBrief, 0, VK_HOME, S, true, H::ExtendSelection, ecLineStart, 0},
        {TEasyKeyMapping::kmBrief, 7, VK_HOME, S, true, H::MoveCaret, ecLineStart, 0},
        {TEasyKeyMapping::kmBrief, 0, VK_HOME, 0, true, H::MoveCaret, ecLineStart, 7},
        {TEasyKeyMapping::kmBrief, 7, VK_HOME, 0, true, H::MoveCaret, ecDocStart, 0},
        {TEasyKeyMapping::kmBrief, 7, VK_END, 0, true, H::MoveCaret, ecDocEnd, 0},
        {TEasyKeyMapping::kmBrief, 0, 'A', A, true, H::ExtendSelection, ecBeginStreamMark, 5},
        {TEasyKeyMapping::kmBrief, 0, 'C', A, true, H::ExtendColumnSelection, ecBeginColumnMark, 6},
        {TEasyKeyMapping::kmBrief, 5, VK_DOWN, 0, true, H::ExtendSelection, ecDown, 5},
        {TEasyKeyMapping::kmBrief, 6, VK_END, 0, true, H::ExtendColumnSelection, ecLineEnd, 6},
        {TEasyKeyMapping::kmBrief, 5, VK_ESCAPE, 0, true, H::ExecuteCommand, ecUnselect, 0},
        {TEasyKeyMapping::kmBrief, 0, VK_ESCAPE, 0, true, H::EditKeyCommand, ecEscape, 0},
        {TEasyKeyMapping::kmBrief, 0, 'K', C, true, H::DeleteText, ecLineStart, 0},
        {TEasyKeyMapping::kmBrief, 0, 'A', C, true, H::ExecuteCommand, 11, 0},
        {TEasyKeyMapping::kmBrief, 0, '4', C, false, H::None, 0, 0},
        {TEasyKeyMapping::kmBrief, 0, '4', A, true, H::ToggleBookmark, 4, 0},
        {TEasyKeyMapping::kmBrief, 0, 'J', A, true, H::None, 0, 4},
        {TEasyKeyMapping::kmBrief, 4, '4', 0, true, H::GotoBookmark, 4, 0},
        {TEasyKeyMapping::kmBrief, 0, 'O', C, true, H::None, 0, 3},
        {TEasyKeyMapping::kmBrief, 3, 'O', C, true, H::ExecuteCommand, ecToggleCaseBlock, 0},
        {TEasyKeyMapping::kmBrief, 0, VK_SUBTRACT, 0, true, H::ExecuteCommand, ecCut, 0},
        {TEasyKeyMapping::kmBrief, 0, VK_MULTIPLY, 0, true, H::UndoCommand, ecUndo, 0},
        {TEasyKeyMapping::kmBrief, 0, VK_F6, C, true, H::ToggleCommand, ecToggleRegularExpr, 0},
        {TEasyKeyMapping::kmBrief, 0, VK_RETURN, C, true, H::InsertText, ecInsertLine, 0},
        {TEasyKeyMapping::kmBrief, 2, VK_PRIOR, C, true, H::MoveCaret, ecDocStart, 0},
        // Epsilon: Ctrl+X prefix (state 8).
        {TEasyKeyMapping::kmEpsilon, 0, 'X', C, true, H::None, 0, 8},
        {TEasyKeyMapping::kmEpsilon, 8, 'U', 0, true, H::UndoCommand, ecUndo, 0},
        {TEasyKeyMapping::kmEpsilon, 8, 'U', C, true, H::UndoCommand, ecUndo, 0},
        {TEasyKeyMapping::kmEpsilon, 8, 'R', 0, true, H::UndoCommand, ecRedo, 0},
        {TEasyKeyMapping::kmEpsilon, 8, '0', C, true, H::DeleteText, ecDeleteAll, 0},
        {TEasyKeyMapping::kmEpsilon, 0, '0', C, true, H::GotoBookmark, 0, 0},
        {TEasyKeyMapping::kmEpsilon, 8, VK_TAB, C, true, H::ExecuteCommand, ecIndentBlock, 0},
        {TEasyKeyMapping::kmEpsilon, 8, 'N', C, true, H::ShowEditDialog, ecFind, 0},
        {TEasyKeyMapping::kmEpsilon, 0, 'N', C, true, H::MoveCaret, ecDown, 0},
        {TEasyKeyMapping::kmEpsilon, 0, '5', A | S, true, H::ShowEditDialog, ecFind, 0},
        {TEasyKeyMapping::kmEpsilon, 0, '7', A | S, true, H::ShowEditDialog, ecReplace, 0},
        {TEasyKeyMapping::kmEpsilon, 0, 'H', C | A, true, H::DeleteText, ecWordLeft, 0},
        {TEasyKeyMapping::kmEpsilon, 0, 'C', A, true, H::ExecuteCommand, ecCapitalizeBlock, 0},
        {TEasyKeyMapping::kmEpsilon, 0, VK_HOME, 0, true, H::MoveCaret, ecPageTop, 0},
        {TEasyKeyMapping::kmEpsilon, 1, VK_HOME, 0, false, H::None, 0, 0},
        {TEasyKeyMapping::kmEpsilon, 0, VK_SUBTRACT, A, true, H::MoveCaret, ecPageTop, 0},
        {TEasyKeyMapping::kmEpsilon, 0, VK_F6, C | S, true, H::MoveCaret, ecPageDown, 0},
        // Visual Studio: Ctrl+K Ctrl+E and Ctrl+F change the block's case; the plain letters keep the word's.
        {TEasyKeyMapping::kmVisualStudio, 1, 'E', C, true, H::ExecuteCommand, ecLowerCaseBlock, 0},
        {TEasyKeyMapping::kmVisualStudio, 1, 'F', C, true, H::ExecuteCommand, ecUpperCaseBlock, 0},
        {TEasyKeyMapping::kmVisualStudio, 1, 'E', 0, true, H::ExecuteCommand, ecLowerCaseWord, 0},
        {TEasyKeyMapping::kmVisualStudio, 2, 'A', 0, true, H::ShowEditDialog, ecReplace, 0},
        {TEasyKeyMapping::kmVisualStudio, 2, VK_OEM_6, C, true, H::MoveCaret, ecReserved61, 0},
        {TEasyKeyMapping::kmVisualStudio, 0, VK_OEM_4, A, true, H::MoveCaret, ecReserved62, 0},
        {TEasyKeyMapping::kmVisualStudio, 0, VK_OEM_4, C, false, H::None, 0, 0},
        {TEasyKeyMapping::kmVisualStudio, 0, 'I', C, true, H::FindNext, ecFind, 0},
        {TEasyKeyMapping::kmVisualStudio, 0, VK_F3, A, true, H::ShowEditDialog, ecFind, 0},
        {TEasyKeyMapping::kmVisualStudio, 0, 'T', C, true, H::DeleteText, ecWordLeft, 0},
        {TEasyKeyMapping::kmVisualStudio, 0, VK_DELETE, C, true, H::ExecuteCommand, ecDeleteBlock, 0},
        {TEasyKeyMapping::kmVisualStudio, 2, VK_NEXT, C, true, H::MoveCaret, ecPageBottom, 0},
        {TEasyKeyMapping::kmVisualStudio, 0, 'A', C, false, H::None, 0, 0},
    };
    // A fresh map is built for each row. A row with Found false expects neither an exact binding
    // nor an any-state fallback for that key and shift.
    for (const auto& r : rows) {
        TEasyKeyList list = MapOf(r.Mapping);
        SCOPED_TRACE(std::string(MappingName(r.Mapping)) + " state " + std::to_string(r.State) + " key " +
                     std::to_string(r.Key) + " shift " + std::to_string(r.Shift));
        const TEasyKeyData* b = list.FindKey(r.Key, r.Shift, r.State);
        if (!r.Found) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(KeyHandlerName(b->Handler), KeyHandlerName(r.Handler));
        EXPECT_EQ(b->Command, r.Command);
        EXPECT_EQ(b->NextState, r.NextState);
    }
}

TEST(KeyMap, EveryMapIsSortedAndConsistent)
{
    // Command numbers this test treats as unused. No handler that takes a command may carry one of
    // them.
    const std::set<int> unused = {6, 7, 47, 63};
    for (TEasyKeyMapping m : AllMaps) {
        SCOPED_TRACE(MappingName(m));
        // For each map the loop checks strict order, keyboard-only shift bits, handler and command
        // ranges, and that every state reached has bindings.
        TEasyKeyList list = MapOf(m);
        std::set<int> statesReached;
        std::set<int> statesBound;
        for (int i = 0; i < list.Count(); ++i) {
            const TEasyKeyData& b = list[i];
            SCOPED_TRACE(Describe(b));
            if (i > 0) {
                // Strictly increasing order also rules out two bindings with the same key, shift
                // and state.
                EXPECT_LT(CompareKeyData(list[i - 1], b), 0);
            }
            // Only Shift, Alt and Ctrl bits may be stored. A mouse bit would make keyboard-only
            // lookups miss the binding, as ShiftBytesMustBeEqual shows.
            EXPECT_EQ(b.Shift & ~(S | A | C), 0);
            // Prefix keys change the state; handlers with commands outside the table do not exist.
            if (b.Handler == H::None) {
                // A binding with no handler is a prefix key, which is useful only if it moves to
                // another state.
                EXPECT_NE(b.NextState, 0);
            } else if (b.Handler == H::ToggleBookmark || b.Handler == H::GotoBookmark) {
                // Bookmark handlers carry the bookmark number 0 to 9 in Command.
                EXPECT_LE(b.Command, 9);
            } else {
                EXPECT_LE(b.Command, ecWordEnd);
                EXPECT_EQ(unused.count(b.Command), 0u);
            }
            if (b.State == kAny) {
                // An any-state binding answers in every state and must lead back to state 0.
                EXPECT_EQ(b.NextState, 0);
            } else {
                statesBound.insert(b.State);
            }
            // The next states are collected here, so that after the loop each state a prefix
            // reaches can be checked for bindings of its own.
            if (b.NextState != 0)
                statesReached.insert(b.NextState);
        }
        // Every state a key leads to has bindings of its own.
        for (int s : statesReached)
            EXPECT_EQ(statesBound.count(s), 1u) << "state " << s;
    }
}

TEST(KeyMap, AddingABindingReplacesAndKeepsTheCount)
{
    TEasyKeyList list = MapOf(TEasyKeyMapping::kmDefault);
    const int count = list.Count();
    // The default map already binds Ctrl+F in state 0, so adding it again replaces that binding
    // and the count does not change.
    list.AddNormalKey('F', C, ecReplace, H::ShowEditDialog);
    EXPECT_EQ(list.Count(), count);
    const TEasyKeyData* b = list.FindKey('F', C, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Command, ecReplace);
    // The state-2 Ctrl+F binding is untouched.
    b = list.FindKey('F', C, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Command, ecFind);
}

TEST(KeyMap, RefillingReplacesTheWholeList)
{
    TEasyKeyList list;
    FillKeyMap(list, TEasyKeyMapping::kmBrief);
    // Alt+A, checked below, exists only in Brief. F12 is added on top of the map, so the refill
    // can be shown to drop it.
    list.AddNormalKey(VK_F12, 0, ecSelectAll, H::ExecuteCommand); // the application's own binding
    ASSERT_NE(list.FindKey('A', A, 0), nullptr);

    // FillKeyMap starts from an empty list. Alt+A and F12 are gone afterwards, and the result
    // equals a freshly built default map.
    FillKeyMap(list, TEasyKeyMapping::kmDefault);
    EXPECT_EQ(list.Count(), MapOf(TEasyKeyMapping::kmDefault).Count());
    EXPECT_EQ(list.FindKey('A', A, 0), nullptr);
    EXPECT_EQ(list.FindKey(VK_F12, uint8_t{0}, 0), nullptr);
    EXPECT_EQ(Bindings(list), Bindings(MapOf(TEasyKeyMapping::kmDefault)));

    // Filling the same map twice gives the same list, not a doubled one.
    FillKeyMap(list, TEasyKeyMapping::kmDefault);
    EXPECT_EQ(Bindings(list), Bindings(MapOf(TEasyKeyMapping::kmDefault)));

    // kmOther empties the list and adds nothing.
    FillKeyMap(list, TEasyKeyMapping::kmOther);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FindKey(VK_UP, uint8_t{0}, 0), nullptr);
}

TEST(KeyMap, NamedMapsMatchTheEntryPoint)
{
    using Builder = void (*)(TEasyKeyList&);
    // Each named builder is paired with the mapping whose FillKeyMap result it must reproduce.
    const struct {
        TEasyKeyMapping Mapping;
        Builder Build;
    } rows[] = {{TEasyKeyMapping::kmDefault, DefaultKeyMap},
                {TEasyKeyMapping::kmClassic, ClassicKeyMap},
                {TEasyKeyMapping::kmBrief, BriefKeyMap},
                {TEasyKeyMapping::kmEpsilon, EpsilonKeyMap},
                {TEasyKeyMapping::kmVisualStudio, VisualStudioKeyMap}};
    for (const auto& r : rows) {
        SCOPED_TRACE(MappingName(r.Mapping));
        // Each map clears what was there first.
        TEasyKeyList list;
        // F12 is not part of any map, so matching MapOf afterwards shows the builder removed it.
        list.AddNormalKey(VK_F12, 0, ecSelectAll, H::ExecuteCommand);
        r.Build(list);
        EXPECT_EQ(Bindings(list), Bindings(MapOf(r.Mapping)));
    }
}
