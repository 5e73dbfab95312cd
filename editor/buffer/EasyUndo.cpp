// Undo and redo lists: the inverse-able records of an edit source's changes.
#include "editor/buffer/EasyUndo.h"

#include <algorithm>

#include "editor/base/EasyUtils.h"

namespace pendrel {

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
                n += sizeof(TEasyLineRun) + run->Text.capacity() + run->TextEnds.capacity() * 4 +
                     run->Values.capacity() * 2 + run->ValueEnds.capacity() * 4 + run->Para.capacity() * 2 +
                     run->HadText.capacity();
        }
    return n;
}

} // namespace pendrel
