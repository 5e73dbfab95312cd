// Column and row headers: the sizes and visibility of a sheet's columns or rows, stored only where they differ.
#include "spreadsheet/data/sxSSHeader.h"

#include <algorithm>
#include <climits>

#include "platform/MulDiv.h"
#include "spreadsheet/data/sxSSData.h"

namespace pendrel {

namespace {
// Keeps the sizes and visibility of one sheet's columns (kind 0) or rows (any other kind) in
// FEntries. Any index past the stored ones reads as the FDefault entry. Prefix sums of visible
// sizes are cached in FPrefix and rebuilt on demand, and every change calls Invalidate. Size
// changes pass through Resizing, which lets the owner's listener adjust the value, and then
// Refresh redraws the view. ClampSize fits a size into the 16-bit range 0..65535.
uint16_t ClampSize(int Size) { return static_cast<uint16_t>(std::clamp(Size, 0, 65535)); }
} // namespace

// Kind is normalized so that MaxIndex and the listener calls only ever see 0 or 1.
TsxSSHeader::TsxSSHeader(TsxSSDataStorage* Storage, int DefaultSize, int Kind)
    : FKind(Kind == 0 ? 0 : 1), FStorage(Storage)
{
    FDefault.Flags = hfDefaultSize;
    FDefault.Reference = -1;
    FDefault.Size = ClampSize(DefaultSize);
}

int TsxSSHeader::MaxIndex() const { return FKind == 0 ? sxMaxCols - 1 : sxMaxRows - 1; }

void TsxSSHeader::Clear()
{
    FEntries.clear();
    Invalidate();
}

void TsxSSHeader::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    // Entries after Index shift down one place, so each later column or row takes its
    // predecessor's size.
    FEntries.erase(FEntries.begin() + Index);
    Invalidate();
}

TsxSSHeaderEntry TsxSSHeader::GetEntry(int Index) const
{
    // Negative indices and indices past the stored ones read as the default entry.
    if (Index < 0 || Index >= Count())
        return FDefault;
    return FEntries[static_cast<size_t>(Index)];
}

int TsxSSHeader::Size(int Index) const
{
    const TsxSSHeaderEntry E = GetEntry(Index);
    return (E.Flags & hfHidden) ? 0 : E.Size;
}

bool TsxSSHeader::Visible(int Index) const { return !(GetEntry(Index).Flags & hfHidden); }

void TsxSSHeader::StoreEntry(int Index, const TsxSSHeaderEntry& Entry)
{
    if (Index < 0 || Index > MaxIndex())
        return;
    // The gap is filled with copies of FDefault so that the indices in between keep the default
    // size.
    if (Index >= Count())
        FEntries.resize(static_cast<size_t>(Index) + 1, FDefault);
    FEntries[static_cast<size_t>(Index)] = Entry;
    Invalidate();
}

// Gives the total visible size of the indices before Index, with hidden ones counting 0. Past the
// stored entries each index adds Size(N), the default size. For example, entries 20, hidden, 30
// with default 25 give FPrefix = [0, 20, 20, 50], and Prefix(5) = 50 + 2 × 25 = 100.
int64_t TsxSSHeader::Prefix(int Index)
{
    if (!FPrefixValid) {
        FPrefix.assign(FEntries.size() + 1, 0);
        for (size_t i = 0; i < FEntries.size(); ++i)
            FPrefix[i + 1] = FPrefix[i] + ((FEntries[i].Flags & hfHidden) ? 0 : FEntries[i].Size);
        FPrefixValid = true;
    }
    Index = std::clamp(Index, 0, MaxIndex() + 1);
    const int N = Count();
    if (Index <= N)
        return FPrefix[static_cast<size_t>(Index)];
    return FPrefix[static_cast<size_t>(N)] + static_cast<int64_t>(Index - N) * Size(N);
}

int TsxSSHeader::Distance(int From, int To)
{
    const int64_t D = Prefix(To) - Prefix(From);
    // A sum over up to sxMaxCols or sxMaxRows sizes can exceed int, so it is clamped.
    return static_cast<int>(std::clamp<int64_t>(D, INT_MIN, INT_MAX));
}

// Returns the farthest index, starting at Start, whose added sizes stay below Extent. With sizes
// of 20 and Extent 50 going forward from 0, the total reaches 40 at index 1, and adding the next
// would make 60, so the result is 1.
int TsxSSHeader::IndexAtExtent(int Start, int Extent, bool Forward)
{
    int Index = std::clamp(Start, 0, MaxIndex());
    int64_t Total = Size(Index);
    if (Forward) {
        while (Index < MaxIndex() && Size(Index + 1) + Total < Extent) {
            Total += Size(Index + 1);
            ++Index;
        }
    } else {
        while (Index > 0 && Size(Index - 1) + Total < Extent) {
            Total += Size(Index - 1);
            --Index;
        }
    }
    return Index;
}

// Counts the indices that fit wholly in Extent, signed by direction. With sizes of 20 and Extent
// 50, N reaches 3 at a total of 60, which is over 50, so it steps back to 2. The hidden indices
// that follow are then counted too.
int TsxSSHeader::CountAtExtent(int Start, int Extent, bool Forward)
{
    const int Step = Forward ? 1 : -1;
    int N = 0;
    int64_t Total = 0;
    while (Start + N >= 0 && Start + N <= MaxIndex() && Total < Extent) {
        Total += Size(Start + N);
        N += Step;
        if (Total > Extent)
            N -= Step;
    }
    if (Forward) {
        while (Start + N <= MaxIndex() && !Visible(Start + N))
            ++N;
    } else {
        while (N > -1 && Start + N >= 0 && !Visible(Start + N))
            --N;
    }
    return N;
}

int TsxSSHeader::NextVisible(int Index, bool Forward)
{
    int I;
    if (Forward)
        I = std::max(Index + 1, 0);
    else {
        I = std::max(Index - 1, 0);
        // Going backward, it scans down first; if it reaches 0 without a visible index, the
        // forward scan below continues from there.
        while (I > 0 && (!Visible(I) || Size(I) == 0))
            --I;
    }
    while (I < MaxIndex() && (!Visible(I) || Size(I) == 0))
        ++I;
    return std::min(I, MaxIndex());
}

void TsxSSHeader::Insert(int Index, int Size, bool Fixed, bool Visible, bool IsDefault)
{
    if (Index < 0 || Index > MaxIndex())
        return;
    TsxSSHeaderEntry E;
    E.Flags = static_cast<uint8_t>((Fixed ? hfFixed : 0) | (Visible ? 0 : hfHidden) | (IsDefault ? hfDefaultSize : 0));
    E.Reference = -1;
    E.Size = ClampSize(Size);
    if (Index < Count()) {
        FEntries.insert(FEntries.begin() + Index, E);
        // An insert can push the last entry past MaxIndex, so it is dropped.
        if (Count() > MaxIndex() + 1)
            FEntries.resize(static_cast<size_t>(MaxIndex()) + 1);
        Invalidate();
    } else if (!(IsDefault && Visible && !Fixed))
        StoreEntry(Index, E);
}

bool TsxSSHeader::Resizing(int Index, int& Size)
{
    uint16_t S = ClampSize(Size);
    if (FStorage)
        FStorage->Owner().Listener().Resizing(*FStorage, FKind, Index, S);
    Size = S;
    return true;
}

void TsxSSHeader::Refresh()
{
    // While the listener is locked no redraw happens.
    if (FStorage && !FStorage->Owner().Listener().IsLocked())
        FStorage->Owner().UpdateView(*FStorage);
}

void TsxSSHeader::SetSize(int Index, int Size, bool Force)
{
    if (Index < 0 || Index > MaxIndex())
        return;
    Size = ClampSize(Size);
    TsxSSHeaderEntry E = GetEntry(Index);
    if (!Force && Size == E.Size)
        return;
    // Fixed entries keep their size.
    if (E.Flags & hfFixed)
        return;
    Resizing(Index, Size);
    if (!Force && Size == E.Size)
        return;
    // Clearing hfDefaultSize stops SetDefaultSize from overwriting this explicit size.
    E.Flags = static_cast<uint8_t>(E.Flags & ~(hfDefaultSize | hfScaled));
    if (Force && Size == FDefault.Size) {
        // The flags are replaced wholly, so a forced reset to the default size also clears
        // hfHidden and hfFixed.
        E.Flags = hfDefaultSize;
        E.Reference = -1;
    }
    E.Size = static_cast<uint16_t>(Size);
    StoreEntry(Index, E);
    Refresh();
}

void TsxSSHeader::ScaleSize(int Index, int Base, int Target)
{
    if (Index < 0 || Index > MaxIndex() || Base <= 0)
        return;
    TsxSSHeaderEntry E = GetEntry(Index);
    // Reference holds the last Target, so scaling twice to the same target does nothing.
    if (E.Reference == Target)
        return;
    // For example, size 20, Base 96 and Target 144 give 30.
    int NewSize = ClampSize(MulDiv(E.Size, Target, Base));
    // An unscaled entry is shrunk only when it has the default size, and never to zero.
    if (NewSize <= E.Size && !(E.Flags & hfScaled)) {
        if (!(E.Flags & hfDefaultSize))
            return;
        if (NewSize == E.Size || NewSize == 0)
            return;
    }
    Resizing(Index, NewSize);
    if (NewSize == E.Size)
        return;
    // A listener answer of 0 returns the entry to the default size and flags.
    if (NewSize == 0) {
        NewSize = FDefault.Size;
        E.Flags = static_cast<uint8_t>((E.Flags & ~hfScaled) | hfDefaultSize);
    } else
        E.Flags = static_cast<uint8_t>((E.Flags | hfScaled) & ~hfDefaultSize);
    E.Size = static_cast<uint16_t>(NewSize);
    E.Reference = Target;
    StoreEntry(Index, E);
    Refresh();
}

void TsxSSHeader::SetVisible(int Index, bool Visible)
{
    if (Index < 0 || Index > MaxIndex())
        return;
    TsxSSHeaderEntry E = GetEntry(Index);
    const bool Was = !(E.Flags & hfHidden);
    if (Was == Visible)
        return;
    // Only the hidden flag changes, so showing an index again restores its earlier size.
    E.Flags = static_cast<uint8_t>(Visible ? (E.Flags & ~hfHidden) : (E.Flags | hfHidden));
    StoreEntry(Index, E);
    if (FStorage)
        FStorage->Owner().Listener().VisibilityChanged(*FStorage, FKind == 1, Index, Was, Visible);
}

void TsxSSHeader::SetDefaultSize(int Size)
{
    Size = ClampSize(Size);
    if (Size == 0 || Size == FDefault.Size)
        return;
    // Only entries still flagged hfDefaultSize follow the new default.
    for (TsxSSHeaderEntry& E : FEntries)
        if (E.Flags & hfDefaultSize)
            E.Size = static_cast<uint16_t>(Size);
    FDefault.Size = static_cast<uint16_t>(Size);
    Invalidate();
}

void TsxSSHeader::Assign(const TsxSSHeader& Other)
{
    // Only sizes are copied; FKind and FStorage stay as they are.
    FDefault = Other.FDefault;
    FEntries = Other.FEntries;
    Invalidate();
}

} // namespace pendrel
