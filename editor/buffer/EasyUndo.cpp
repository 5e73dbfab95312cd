// Undo and redo lists: the inverse-able records of an edit source's changes.
#include "editor/buffer/EasyUndo.h"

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
            n += sizeof(TEasyChangeRecord) + r.Change->Text.capacity() + r.Change->CharData.capacity() * 2;
    return n;
}

} // namespace pendrel
