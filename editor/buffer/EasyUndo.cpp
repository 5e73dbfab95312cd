// Undo and redo lists: the inverse-able records of an edit source's changes.
#include "editor/buffer/EasyUndo.h"

#include <algorithm>

#include "editor/base/EasyUtils.h"

namespace pendrel {

std::vector<uint16_t> TEasyLineRun::ValuesOf(size_t I) const
{
    // Fewer stored values than Lengths[I] gives an empty vector; otherwise the result is the first
    // Lengths[I] values.
    const TEasyCharData values = Values[I];
    if (values.size() < Lengths[I])
        return {};
    return std::vector<uint16_t>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(Lengths[I]));
}

size_t TEasyLineRun::ByteSize() const
{
    // The estimate adds the containers' capacities, then for each line its length plus two bytes
    // per stored value.
    size_t n = sizeof(TEasyLineRun) + Texts.capacity() * sizeof(Texts[0]) + Lengths.capacity() * 4 +
               Values.capacity() * sizeof(TEasyCharDataRef) + Para.capacity() * 2;
    for (size_t i = 0; i < Count(); ++i)
        n += Lengths[i] + Values[i].size() * 2;
    return n;
}

void TEasyDeletedRun::Add(std::string_view LineText, const std::vector<uint16_t>& LineValues, bool LineHadText,
                          int32_t LinePara)
{
    // Lines are packed into shared buffers, and each end vector records the running end offset.
    // Line J spans from the previous end (0 for the first line) to its own, so "ab", "", "cde"
    // give TextEnds 2, 2, 5.
    Text.append(LineText);
    TextEnds.push_back(static_cast<uint32_t>(Text.size()));
    Values.insert(Values.end(), LineValues.begin(), LineValues.end());
    ValueEnds.push_back(static_cast<uint32_t>(Values.size()));
    Para.push_back(LinePara);
    HadText.push_back(LineHadText ? 1 : 0);
}

std::string_view TEasyDeletedRun::TextOf(size_t J) const
{
    const size_t b = J == 0 ? 0 : TextEnds[J - 1];
    // In the example above, TextOf(2) is the three characters from offset 2.
    return std::string_view(Text).substr(b, TextEnds[J] - b);
}

std::vector<uint16_t> TEasyDeletedRun::ValuesOf(size_t J) const
{
    const size_t b = J == 0 ? 0 : ValueEnds[J - 1];
    return std::vector<uint16_t>(Values.begin() + static_cast<std::ptrdiff_t>(b),
                                 Values.begin() + static_cast<std::ptrdiff_t>(ValueEnds[J]));
}

size_t TEasyDeletedRun::ByteSize() const
{
    return sizeof(TEasyDeletedRun) + Text.capacity() + TextEnds.capacity() * 4 + Values.capacity() * 2 +
           ValueEnds.capacity() * 4 + Para.capacity() * 4 + HadText.capacity();
}

TEasyUndoRecord TEasyUndoList::Pop()
{
    // An empty list throws a list index error carrying -1 instead of reading back().
    if (FRecords.empty())
        throw EEasyEditError(Format(SListIndexError, {-1}));
    // The record is moved out, so the caller now owns it.
    TEasyUndoRecord r = std::move(FRecords.back());
    FRecords.pop_back();
    return r;
}

void TEasyUndoList::DeleteLast()
{
    // Does nothing on an empty list.
    if (!FRecords.empty())
        FRecords.pop_back();
}

void TEasyUndoList::DropLast(int Count)
{
    // Count is clamped to 0..size, so a negative count drops nothing and a count above the size
    // clears the list.
    const size_t n = std::min(FRecords.size(), static_cast<size_t>(std::max(Count, 0)));
    FRecords.erase(FRecords.end() - static_cast<std::ptrdiff_t>(n), FRecords.end());
}

void TEasyUndoList::Clear()
{
    // A large block is given back; a small one is kept for the next records.
    if (FRecords.capacity() > 65536)
        std::vector<TEasyUndoRecord>().swap(FRecords);
    else
        FRecords.clear();
}

size_t TEasyUndoList::ByteSize() const
{
    // The estimate is based on capacity: the record slots, then for each change its own size, its
    // text, two bytes per CharData entry, and its run or deleted block when one is present.
    size_t n = FRecords.capacity() * sizeof(TEasyUndoRecord);
    for (const TEasyUndoRecord& r : FRecords)
        if (r.Change)
        {
            n += sizeof(TEasyChangeRecord) + r.Change->Text.capacity() + r.Change->CharData.capacity() * 2;
            if (const TEasyLineRun* run = r.Change->Run.get())
                n += run->ByteSize();
            if (const TEasyDeletedRun* deleted = r.Change->Deleted.get())
                n += deleted->ByteSize();
        }
    return n;
}

} // namespace pendrel
