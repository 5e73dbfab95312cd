// Undo and redo lists: the inverse-able records of an edit source's changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/buffer/EasyStrings.h"
#include "platform/Classes.h"

namespace pendrel {

// Record kinds.
constexpr uint8_t ukCaretMove = 0;   // {DX, DY}
constexpr uint8_t ukInsert = 1;      // characters inserted
constexpr uint8_t ukDelete = 2;      // change record with the deleted text
constexpr uint8_t ukJoin = 3;        // the removed line's ParaIndex
constexpr uint8_t ukBreak = 4;       // 0
constexpr uint8_t ukGroupEnd = 9;    // end of an explicit undo group
constexpr uint8_t ukCharData = 11;   // change record with previous per-character data
constexpr uint8_t ukParaIndex = 13;  // {Line, previous value}: the rich source's own
constexpr uint8_t ukLinesRemoved = 14;  // change record with a run of lines undone at once
constexpr uint8_t ukLinesDeleted = 15;  // change record with a run of whole lines a block delete took out

// Lines that undo took out of a pasted run in one step, kept as one block: entry I is the line
// I lines below the run's top, with its text and values as the line store held them (taken
// over, not copied), and Para[I] the paragraph index of the line below it.
struct TEasyLineRun : TEasyTakenLines {
    size_t Count() const { return Lengths.size(); }
    bool HadText(size_t I) const { return Lengths[I] > 0; }
    std::string_view TextOf(size_t I) const
    {
        return Lengths[I] > 0 ? std::string_view(Texts[I].get(), Lengths[I]) : std::string_view();
    }
    // The line's values when it had one for each character (the rest dropped); else none.
    std::vector<uint16_t> ValuesOf(size_t I) const;
    size_t ByteSize() const;
};

// Whole lines a block delete took out one after another, kept as one block. Each was: the caret
// one line up onto it, its text deleted from column 0 (when it had any), the line below joined
// onto it. Entry J is the J-th line taken out (the lowest last): its text and values one after
// the other, whether it had text, and the paragraph index its join recorded.
struct TEasyDeletedRun {
    std::string Text;
    std::vector<uint32_t> TextEnds;
    std::vector<uint16_t> Values;
    std::vector<uint32_t> ValueEnds;
    std::vector<int32_t> Para;
    std::vector<uint8_t> HadText;
    size_t Count() const { return Para.size(); }
    void Add(std::string_view LineText, const std::vector<uint16_t>& LineValues, bool LineHadText, int32_t LinePara);
    std::string_view TextOf(size_t J) const;
    std::vector<uint16_t> ValuesOf(size_t J) const;
    size_t ByteSize() const;
};

// The payload of the record kinds that carry text or a caret position.
struct TEasyChangeRecord {
    std::string Text;
    std::vector<uint16_t> CharData;
    int X = 0;
    int Y = 0;
    int Value = 0;
    std::unique_ptr<TEasyLineRun> Run;  // ukLinesRemoved only
    std::unique_ptr<TEasyDeletedRun> Deleted;  // ukLinesDeleted only
};

// One undo record. Kinds 0, 1, 3, 4, 9 and 13 keep their values inline; a change
// record is allocated only where the kind (or UndoOnlyChanges) needs one.
struct TEasyUndoRecord {
    uint8_t Kind = 0;
    uint8_t Operation = 0;
    uint8_t InGroup = 0;
    uint8_t FirstInBracket = 0;
    uint8_t Step = 0;  // part of a bracket that is one user step: never undone together with another bracket
    int32_t Value1 = 0;  // DX, N, ParaIndex, Line
    int32_t Value2 = 0;  // DY, previous value
    std::unique_ptr<TEasyChangeRecord> Change;

    // The value of kinds 1, 3 and 4 whichever way it is held.
    int Value() const { return Change ? Change->Value : Value1; }
};

// An unbounded list of undo records; the last record is undone first.
class TEasyUndoList : public TObject {
public:
    std::string ClassName() const override { return "TEasyUndoList"; }

    // Kinds 1, 3 and 4 carry a change record with the caret position when set.
    bool UndoOnlyChanges = false;

    int Count() const { return static_cast<int>(FRecords.size()); }
    bool Empty() const { return FRecords.empty(); }
    TEasyUndoRecord& Items(int Index) { return FRecords.at(static_cast<size_t>(Index)); }
    const TEasyUndoRecord& Items(int Index) const { return FRecords.at(static_cast<size_t>(Index)); }
    TEasyUndoRecord& Last() { return FRecords.back(); }
    void Add(TEasyUndoRecord Record) { FRecords.push_back(std::move(Record)); }
    // A new empty record at the end, filled in place.
    TEasyUndoRecord& AddEmpty() { return FRecords.emplace_back(); }
    // Takes the last record out of the list.
    TEasyUndoRecord Pop();
    void DeleteLast();
    // Drops the last Count records.
    void DropLast(int Count);
    void Clear();
    // Heap bytes held by the records and their payloads.
    size_t ByteSize() const;

private:
    std::vector<TEasyUndoRecord> FRecords;
};

} // namespace pendrel
