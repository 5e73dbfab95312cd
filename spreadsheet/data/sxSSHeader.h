// Column and row headers: the sizes and visibility of a sheet's columns or rows, stored only where they differ.
#pragma once

#include <cstdint>
#include <vector>

namespace pendrel {

class TsxSSDataStorage;

constexpr uint8_t hfHidden = 1, hfFixed = 2, hfDefaultSize = 4, hfScaled = 8;

struct TsxSSHeaderEntry {
    uint8_t Flags = hfDefaultSize;
    int32_t Reference = -1;
    uint16_t Size = 0;
    friend bool operator==(const TsxSSHeaderEntry&, const TsxSSHeaderEntry&) = default;
};

class TsxSSHeader {
public:
    // Kind 0 columns, 1 rows. Storage may be absent (no events then).
    TsxSSHeader(TsxSSDataStorage* Storage, int DefaultSize, int Kind);
    virtual ~TsxSSHeader() = default;
    TsxSSHeader(const TsxSSHeader&) = delete;
    TsxSSHeader& operator=(const TsxSSHeader&) = delete;

    virtual void Clear();
    virtual void Delete(int Index);
    virtual int IndexAtExtent(int Start, int Extent, bool Forward);
    virtual int CountAtExtent(int Start, int Extent, bool Forward);
    virtual int Distance(int From, int To);
    virtual int NextVisible(int Index, bool Forward);
    virtual void Insert(int Index, int Size, bool Fixed, bool Visible, bool IsDefault);
    virtual void ScaleSize(int Index, int Base, int Target);
    virtual void Assign(const TsxSSHeader& Other);

    TsxSSHeaderEntry GetEntry(int Index) const;
    int Size(int Index) const;
    bool Visible(int Index) const;
    int DefaultSize() const { return FDefault.Size; }
    int Count() const { return static_cast<int>(FEntries.size()); }
    int Kind() const { return FKind; }
    // The highest index the sheet has (255 columns, 65535 rows).
    int MaxIndex() const;

    void SetSize(int Index, int Size, bool Force = false);
    void SetVisible(int Index, bool Visible);
    void SetDefaultSize(int Size);
    void StoreEntry(int Index, const TsxSSHeaderEntry& Entry);

private:
    bool Resizing(int Index, int& Size);
    void Refresh();
    int64_t Prefix(int Index);
    void Invalidate() { FPrefixValid = false; }

    TsxSSHeaderEntry FDefault;
    std::vector<TsxSSHeaderEntry> FEntries;
    int FKind;
    TsxSSDataStorage* FStorage;
    // Running sums of the sizes of the stored entries, rebuilt after a change.
    std::vector<int64_t> FPrefix;
    bool FPrefixValid = false;
};

} // namespace pendrel
