// Undo and redo lists: the inverse-able records of an edit source's changes.
#include "editor/buffer/EasyUndo.h"

#include <algorithm>

#include "editor/base/EasyUtils.h"

namespace pendrel {

std::vector<uint16_t> TEasyLineRun::ValuesOf(size_t I) const
{
    const TEasyCharData values = Values[I];
    if (values.size() < Lengths[I])
        return {};
    return std::vector<uint16_t>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(Lengths[I]));
}

size_t TEasyLineRun::ByteSize() const
{
    size_t n = sizeof(TEasyLineRun) + Texts.capacity() * sizeof(Texts[0]) + Lengths.capacity() * 4 +
               Values.capacity() * sizeof(TEasyCharDataRef) + Para.capacity() * 2;
    for (size_t i = 0; i < Count(); ++i)
        n += Lengths[i] + Values[i].size() * 2;
    return n;
}

TEasyUndoRecord TEasyUndoList::Pop()
{
    if (FRecords.empty())
        throw EEasyEditError(Format(SListIndexError, {-1}));
    TEasyUndoRecord r = std::move(FRecords.back());
    FRecords.pop_back();
    return r;
}

void TEasyUndoList::DeleteLast()
{
    if (!FRecords.empty())
        FRecords.pop_back();
}

void TEasyUndoList::DropLast(int Count)
{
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
    size_t n = FRecords.capacity() * sizeof(TEasyUndoRecord);
    for (const TEasyUndoRecord& r : FRecords)
        if (r.Change)
        {
            n += sizeof(TEasyChangeRecord) + r.Change->Text.capacity() + r.Change->CharData.capacity() * 2;
            if (const TEasyLineRun* run = r.Change->Run.get())
                n += run->ByteSize();
        }
    return n;
}

} // namespace pendrel
