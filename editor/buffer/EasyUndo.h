// Undo and redo lists: the inverse-able records of an edit source's changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Lines that undo took out of a pasted run in one step, kept as one block: their texts one
// after the other, their values, the paragraph index of the line below each, and whether
// the line had text to remove. Entry j is the line j lines above the run's last line.
struct TEasyLineRun {
    std::string Text;
    std::vector<uint32_t> TextEnds;
    std::vector<uint16_t> Values;
    std::vector<uint32_t> ValueEnds;
    std::vector<uint16_t> Para;
    std::vector<uint8_t> HadText;
    size_t Count() const { return Para.size(); }
    std::string_view TextOf(size_t J) const
    {
        const size_t b = J == 0 ? 0 : TextEnds[J - 1];
        return std::string_view(Text).substr(b, TextEnds[J] - b);
    }
    std::vector<uint16_t> ValuesOf(size_t J) const
    {
        const size_t b = J == 0 ? 0 : ValueEnds[J - 1];
        return std::vector<uint16_t>(Values.begin() + static_cast<std::ptrdiff_t>(b),
                                     Values.begin() + static_cast<std::ptrdiff_t>(ValueEnds[J]));
    }
};

// The payload of the record kinds that carry text or a caret position.
struct TEasyChangeRecord {
    std::string Text;
    std::vector<uint16_t> CharData;
    int X = 0;
    int Y = 0;
    int Value = 0;
    std::unique_ptr<TEasyLineRun> Run;  // ukLinesRemoved only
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
