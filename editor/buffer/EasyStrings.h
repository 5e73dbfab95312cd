// Line store: the lines of a text with per-line data, fold flags and hidden lines, and the plain line search.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/base/EasyUtils.h"
#include "platform/Classes.h"
#include "platform/Types.h"

namespace pendrel {

enum class TEasyLineBreak { lbCRLF, lbCR, lbLF };

// Line flags.
constexpr uint8_t lfCharDataValid = 1;  // CharData is up to date
constexpr uint8_t lfInBlock = 4;        // body of a foldable block
constexpr uint8_t lfExpanded = 8;       // starts an expanded block
constexpr uint8_t lfCollapsed = 16;     // starts a collapsed block

// The hook through which the owning edit source sees every text read and stored.
using TEasyLineTextEvent = std::function<void(TObject* Sender, std::string& Text, bool Storing)>;

// The hidden lines, ascending. Compared by line, or by visible row: the entry at
// position k stands for row (line - k).
class TEasyVisibleLinesList : public TEasySortedList<int> {
public:
    bool CompareByRow = false;
    int CompareKey(const int& Item, const int& Key) const override
    {
        int64_t v = CompareByRow ? int64_t{Item} - SearchIndex : int64_t{Item};
        return v < Key ? -1 : (v > Key ? 1 : 0);
    }
};

namespace easy_detail {

// Asks for huge pages for a large block before it is first touched (only advice).
void AdviseHugePages(const void* Address, size_t Size);

} // namespace easy_detail

// How a line keeps its per-character values: a pointer with its mode in the low bits.
// Wide: 16-bit values; narrow: one byte each (255 stands for 65535), for lines whose values
// all fit; uniform: no allocation, the one value in the upper bits.
namespace easy_detail {
constexpr uintptr_t cdWide = 0;
constexpr uintptr_t cdNarrow = 1;
constexpr uintptr_t cdUniform = 2;
constexpr uintptr_t cdModeMask = 3;
} // namespace easy_detail

// A read-only view of one line's per-character values (the token cache). It stays valid
// until the line store changes that line's values or its lines move (insert, delete, load).
class TEasyCharData {
public:
    using value_type = uint16_t;

    // A random-access iterator over the values (read by value).
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = uint16_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = uint16_t;
        const_iterator() = default;
        const_iterator(const TEasyCharData* View, size_t Index) : FView(View), FIndex(Index) {}
        uint16_t operator*() const { return (*FView)[FIndex]; }
        uint16_t operator[](difference_type N) const { return (*FView)[FIndex + static_cast<size_t>(N)]; }
        const_iterator& operator++() { ++FIndex; return *this; }
        const_iterator operator++(int) { const_iterator t = *this; ++FIndex; return t; }
        const_iterator& operator--() { --FIndex; return *this; }
        const_iterator operator--(int) { const_iterator t = *this; --FIndex; return t; }
        const_iterator& operator+=(difference_type N) { FIndex += static_cast<size_t>(N); return *this; }
        const_iterator& operator-=(difference_type N) { FIndex -= static_cast<size_t>(N); return *this; }
        friend const_iterator operator+(const_iterator I, difference_type N) { return I += N; }
        friend const_iterator operator+(difference_type N, const_iterator I) { return I += N; }
        friend const_iterator operator-(const_iterator I, difference_type N) { return I -= N; }
        friend difference_type operator-(const const_iterator& A, const const_iterator& B)
        {
            return static_cast<difference_type>(A.FIndex) - static_cast<difference_type>(B.FIndex);
        }
        friend bool operator==(const const_iterator& A, const const_iterator& B) { return A.FIndex == B.FIndex; }
        friend auto operator<=>(const const_iterator& A, const const_iterator& B) { return A.FIndex <=> B.FIndex; }

    private:
        const TEasyCharData* FView = nullptr;
        size_t FIndex = 0;
    };
    using iterator = const_iterator;

    TEasyCharData() = default;
    TEasyCharData(const uint16_t* Data, size_t Size) : FPtr(Data), FSize(Size) {}
    // A line's stored form (see the modes above).
    static TEasyCharData Stored(uintptr_t Data, size_t Size)
    {
        TEasyCharData v;
        v.FMode = static_cast<uint8_t>(Data & easy_detail::cdModeMask);
        if (v.FMode == easy_detail::cdUniform)
            v.FValue = static_cast<uint16_t>(Data >> 2);
        else
            v.FPtr = reinterpret_cast<const void*>(Data & ~easy_detail::cdModeMask);
        v.FSize = Size;
        return v;
    }
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    uint16_t operator[](size_t I) const
    {
        switch (FMode) {
        case easy_detail::cdWide:
            return static_cast<const uint16_t*>(FPtr)[I];
        case easy_detail::cdNarrow: {
            const uint8_t b = static_cast<const uint8_t*>(FPtr)[I];
            return b == 255 ? uint16_t{65535} : b;
        }
        default:
            return FValue;
        }
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, FSize}; }
    uint16_t front() const { return (*this)[0]; }
    uint16_t back() const { return (*this)[FSize - 1]; }
    std::vector<uint16_t> ToVector() const { return std::vector<uint16_t>(begin(), end()); }
    // Readers that keep the values as a vector of their own still compile (as a copy).
    operator std::vector<uint16_t>() const { return ToVector(); }
    friend bool operator==(const TEasyCharData& A, const TEasyCharData& B)
    {
        return std::equal(A.begin(), A.end(), B.begin(), B.end());
    }
    friend bool operator==(const TEasyCharData& A, const std::vector<uint16_t>& B)
    {
        return std::equal(A.begin(), A.end(), B.begin(), B.end());
    }

private:
    const void* FPtr = nullptr;
    size_t FSize = 0;
    uint16_t FValue = 0;
    uint8_t FMode = easy_detail::cdWide;
};

// One line's per-character values and tokenizer states, as the line store keeps them.
// CharData hands out a reference for writing, used like a vector of 16-bit values; it stays
// valid until the store inserts, deletes or loads lines.
class TEasyCharDataRef {
public:
    TEasyCharDataRef() = default;
    TEasyCharDataRef(TEasyCharDataRef&& Other) noexcept { Take(Other); }
    TEasyCharDataRef& operator=(TEasyCharDataRef&& Other) noexcept
    {
        if (this != &Other) {
            Release();
            Take(Other);
        }
        return *this;
    }
    TEasyCharDataRef(const TEasyCharDataRef&) = delete;
    TEasyCharDataRef& operator=(const TEasyCharDataRef&) = delete;
    ~TEasyCharDataRef() { Release(); }

    size_t size() const { return Count; }
    bool empty() const { return Count == 0; }
    uint16_t* data();
    uint16_t* begin() { return data(); }
    uint16_t* end() { return data() + size(); }
    uint16_t& operator[](size_t I) { return data()[I]; }
    uint16_t& front() { return data()[0]; }
    uint16_t& back() { return data()[Count - 1]; }
    // New values are 0 (as a vector's), or Value.
    void resize(size_t N) { resize(N, 0); }
    void resize(size_t N, uint16_t Value);
    void assign(size_t N, uint16_t Value);
    void assign(const uint16_t* First, const uint16_t* Last);
    template <class It>
    void assign(It First, It Last)
    {
        const std::vector<uint16_t> values(First, Last);
        assign(values.data(), values.data() + values.size());
    }
    // Inserts values before Pos (a pointer into these values); returns where they start.
    template <class It>
    uint16_t* insert(uint16_t* Pos, It First, It Last)
    {
        const std::vector<uint16_t> values(First, Last);
        return InsertValues(static_cast<size_t>(Pos - data()), values.data(), values.size());
    }
    uint16_t* insert(uint16_t* Pos, size_t N, uint16_t Value)
    {
        const std::vector<uint16_t> values(N, Value);
        return InsertValues(static_cast<size_t>(Pos - data()), values.data(), N);
    }
    uint16_t* erase(uint16_t* First, uint16_t* Last);
    void push_back(uint16_t Value) { resize(Count + size_t{1}, Value); }
    void clear() { resize(0); }
    operator TEasyCharData() const;

private:
    friend class TEasyStrings;
    // Turns narrow or uniform values into 16-bit ones.
    void Widen();
    // Gives the allocation back (no values after).
    void Release();
    void Take(TEasyCharDataRef& Other)
    {
        Data = Other.Data;
        Count = Other.Count;
        StartState = Other.StartState;
        EndState = Other.EndState;
        Other.Data = 0;
        Other.Count = 0;
    }
    uint16_t* InsertValues(size_t At, const uint16_t* Values, size_t N);

    uintptr_t Data = 0;  // owned allocation (wide or narrow) or a uniform value; see the modes
    uint32_t Count = 0;
    uint16_t StartState = 0;
    uint16_t EndState = 0;
};


// Lines taken out of a line store in one piece (TEasyStrings::TakeLines): per line its text as
// an allocation of its own, the text's length, its per-character values and states, and its
// paragraph index.
struct TEasyTakenLines {
    std::vector<std::unique_ptr<char[]>> Texts;
    std::vector<uint32_t> Lengths;
    std::vector<TEasyCharDataRef> Values;
    std::vector<uint16_t> Para;
};

// The text of a document as lines, kept in blocks of a bounded number of lines, so that
// inserting or deleting a run of k lines costs O(k + log n). Lines loaded from a stream keep
// their text in one shared block until they are changed; per-character values, states,
// objects and paragraph indices are kept per block only once some line of it has them, so
// that a large file costs little beyond its bytes.
class TEasyStrings : public TStrings {
public:
    TEasyStrings();
    ~TEasyStrings() override;
    std::string ClassName() const override { return "TEasyStrings"; }

    // ---- the TStrings contract (changing operations ignore bad indices) ----
    int GetCount() const override { return FCount; }
    std::string Get(int Index) const override;
    void Put(int Index, const std::string& S) override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void Insert(int Index, const std::string& S) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject) override;
    int Add(const std::string& S) override;
    int AddObject(const std::string& S, TObject* AObject) override;
    void Delete(int Index) override;
    void Clear() override;
    void Exchange(int Index1, int Index2) override;
    int GetCapacity() const override { return static_cast<int>(FCapacity); }
    void SetCapacity(int NewCapacity) override;

    // Put that takes the text over (no copy of a long line).
    void Store(int Index, std::string S);
    // The source's own edit of a line: the parts one after the other become its text in one
    // allocation, without the hook (the text is the line's own already).
    void StoreParts(int Index, std::string_view A, size_t Blanks, std::string_view B, std::string_view C);
    // Runs of lines as one change: O(k + log n). The hook sees each inserted line.
    void InsertLines(int Index, const std::vector<std::string>& Lines);
    void DeleteLines(int Index, int Count);
    // The source's own line break and join, each one change; the texts move without the hook.
    // SplitLine puts the text of Index from Offset on into a new line after it; a break at the
    // start moves the text instead of copying it.
    void SplitLine(int Index, size_t Offset);
    // Line Index keeps its first Keep bytes, then Pad blanks and the text of the next line,
    // which goes away; an empty head takes the next line's text over without a copy.
    void MergeWithNext(int Index, size_t Keep, size_t Pad);
    // The source's own block edits: the texts, values and paragraph indices of Count lines from
    // Index on are appended to Into, and the lines are left without text and values. A text the
    // line owns moves without a copy. No change event: the caller deletes or refills the lines
    // in the same change.
    void TakeLines(int Index, int Count, TEasyTakenLines& Into);

    // Lines split at CR, LF and CR LF; a final break adds no line; every other byte is kept.
    // One change bracket, linear in the size.
    void SetText(std::string_view Text) override;
    // (LoadFromFile and SaveToFile, the latter through the safe save, come from TStrings.)
    void LoadFromStream(TStream& Stream) override;
    // Every line, raw, followed by the break of LineBreak (the last one too).
    void SaveToStream(TStream& Stream) const override;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
    TEasyLineTextEvent OnLineText;
    TEasyLineBreak LineBreak = TEasyLineBreak::lbLF;

    // The first and last line changed since the last update began (-1 when none;
    // ChangedTo is 2147483647 when everything from a line on changed).
    int ChangedFrom = -1;
    int ChangedTo = -1;
    bool FoldingUpdate() const { return FFoldingUpdate; }

    // ---- per-line data (no change events; bad indices read as a new line's values) ----
    std::string GetRawText(int Index) const { return std::string(RawView(Index)); }
    std::string_view RawView(int Index) const
    {
        if (!Valid(Index))
            return {};
        const TLineRec& rec = Rec(Index);
        return rec.Text ? std::string_view(rec.Text, rec.Length) : std::string_view();
    }
    // Whether the raw text holds a tab. Kept with the line until its text changes, so a long
    // line is searched once, not on every repaint.
    bool HasTab(int Index) const;
    TEasyCharData GetCharData(int Index) const;
    // The line's CharData for writing; Index must be valid.
    TEasyCharDataRef& CharData(int Index);
    // Count copies of Value as the line's CharData, without an allocation.
    void FillCharData(int Index, size_t Count, uint16_t Value);
    // Keeps the line's CharData in its smallest form: one value, or a byte each where all fit.
    void CompactCharData(int Index);
    void SetCharData(int Index, std::vector<uint16_t> Data);
    // CharData as bytes, two per character (low byte first).
    std::string GetCharDataText(int Index) const;
    // Value at the 1-based Position; 65535 when the line or position does not exist.
    uint16_t GetCharValue(int Index, int Position) const;
    // Stores Value for Count characters from the 1-based Position (CharData grows as needed).
    void SetCharValues(int Index, int Position, uint16_t Value, int Count);
    uint16_t GetStartState(int Index) const;
    void SetStartState(int Index, uint16_t Value);
    uint16_t GetEndState(int Index) const;
    void SetEndState(int Index, uint16_t Value);
    uint8_t GetFlags(int Index) const { return Valid(Index) ? Rec(Index).Flags : 0; }
    void SetFlags(int Index, uint8_t Value)
    {
        if (Valid(Index))
            Rec(Index).Flags = Value;
    }
    // Clears the flags of Mask (one look-up where GetFlags and SetFlags take two).
    void ClearFlags(int Index, uint8_t Mask)
    {
        if (Valid(Index)) {
            TLineRec& rec = Rec(Index);
            rec.Flags = static_cast<uint8_t>(rec.Flags & ~Mask);
        }
    }
    uint8_t GetLevel(int Index) const;
    void SetLevel(int Index, uint8_t Value);
    uint16_t GetParaIndex(int Index) const;
    void SetParaIndex(int Index, uint16_t Value);
    uint16_t GetParaIndex2(int Index) const;
    void SetParaIndex2(int Index, uint16_t Value);
    bool GetHidden(int Index) const;

    // ---- folding ----
    void SetLineOutsideBlock(int Index, bool Value);
    void SetLineVisible(int Index, bool Visible);
    bool IsLineVisible(int Index) const;
    bool IsLineExpanded(int Index) const;
    bool IsLineCollapsed(int Index) const;
    void SetLineExpanded(int Index, bool Value);
    void SetLineCollapsed(int Index, bool Value);
    void ExpandEnclosingBlock(int Index);
    // Every line shown with level 0; with ClearMarks also without its collapsed, expanded and
    // in-block marks. One fold change.
    void ResetFolds(bool ClearMarks);
    // Fold operations inside a batch fire one change, at the end of the outermost batch.
    void BeginFoldBatch();
    void EndFoldBatch();
    bool HiddenLinesEnabled() const { return FHiddenLinesEnabled; }
    void SetHiddenLinesEnabled(bool Value);
    const TEasyVisibleLinesList& HiddenLines() const;
    int HiddenCount() const;
    int LineToRow(int Index);
    int RowToLine(int Row);

    // The most lines one block holds.
    static constexpr size_t BlockLines = 256;

protected:
    void SetUpdateState(bool Updating) override;
    virtual void Changing();
    virtual void Changed();
    void RecordChange(int From, int To);

private:
    // Bits of a line record.
    static constexpr uint8_t bSliced = 1;  // Text lies in the shared block
    static constexpr uint8_t bOwned = 2;   // Text is the line's own allocation
    struct TLineRec {
        const char* Text = nullptr;
        uint32_t Length = 0;
        uint8_t Flags = 0;
        uint8_t Hidden = 0;
        uint8_t Level = 0;
        uint8_t Bits = 0;
    };
    using TLineTok = TEasyCharDataRef;
    struct TLineRare {
        TObject* Data = nullptr;
        uint16_t ParaIndex = 65535;
        uint16_t ParaIndex2 = 65535;
    };
    struct TBlock;
    // A line's place: its block's position in the block list and the line's within it.
    struct TPlace {
        size_t Block;
        size_t Offset;
    };

    bool Valid(int Index) const { return Index >= 0 && Index < FCount; }
    TPlace Locate(int Index) const;
    // A line's record: from the block of the last look-up without a call, else through Locate.
    TLineRec& Rec(int Index) { return const_cast<TLineRec&>(std::as_const(*this).Rec(Index)); }
    const TLineRec& Rec(int Index) const
    {
        const uint64_t off = static_cast<uint64_t>(int64_t{Index} - FHotStart);
        return off < FHotSize ? FHotRecs[off] : LocateRec(Index);
    }
    const TLineRec& LocateRec(int Index) const;
    void ForgetHotBlock() const { FHotSize = 0; }
    const TLineTok* TokOf(int Index) const;
    TLineTok& TokFor(int Index);
    const TLineRare* RareOf(int Index) const;
    TLineRare& RareFor(int Index);
    void StoreText(TLineRec& Rec, std::string&& S);
    void ReleaseText(TLineRec& Rec);
    void ReleaseLine(TBlock& Block, size_t Offset);
    // Opens Count default lines before Index (the counts and the block index follow).
    void OpenLines(int Index, size_t Count);
    void RemoveLines(int Index, size_t Count);
    void MergeAround(size_t Block);
    void BlocksChangedFrom(size_t Block);
    void InsertLine(int Index, std::string S, TObject* AObject);
    void ClearLines();
    void LoadBlock(std::unique_ptr<char[]> Block, size_t Size);
    void GrowFor(size_t Needed);
    void RebuildHiddenLines() const;
    void EnsureHiddenLines() const;
    void ShiftHidden(int Index, int Delta);
    void FlushHiddenShift() const;
    void SetVisible(int Index, bool Visible);
    void UpdateBlock(int Index);
    template <class F>
    void ForEachLine(F&& Visit) const;

    // The fold operations' bracket: FoldingUpdate, OnChanging, OnChange, changed range.
    class TFoldBracket;

    std::vector<std::unique_ptr<TBlock>> FBlocks;
    // First line of each block; entries before FStartsValid are up to date.
    mutable std::vector<int> FStarts;
    mutable size_t FStartsValid = 0;
    mutable size_t FLastBlock = 0;  // the block of the last look-up
    // That block's first line, line count and records, while its start is known and no
    // block has changed since (the size is 0 otherwise).
    mutable const TLineRec* FHotRecs = nullptr;
    mutable int64_t FHotStart = 0;
    mutable uint64_t FHotSize = 0;
    int FCount = 0;
    size_t FCapacity = 0;
    std::unique_ptr<char[]> FBlock;  // text of loaded lines not changed since
    size_t FBlockRefs = 0;
    // The hidden list caches the Hidden bytes: changes it can't take cheaply (a mark in
    // the middle) mark it stale, and the next reader rebuilds it in one pass. Inserted or
    // deleted runs at one place shift the marks behind them once, when the list is next read.
    mutable TEasyVisibleLinesList FHiddenLines;
    mutable bool FHiddenStale = false;
    mutable int FShiftAt = 0;     // marks at or after this line (before the shift) ...
    mutable int FShiftBy = 0;     // ... move by this; a negative shift first drops [FShiftAt, FShiftAt - FShiftBy)
    bool FHiddenLinesEnabled = false;
    bool FFoldingUpdate = false;
    int FFoldBatch = 0;
    bool FBatchSavedFolding = false;
};

// A batch of fold operations for the life of a scope.
class TFoldBatchScope {
public:
    explicit TFoldBatchScope(TEasyStrings& Lines) : FLines(Lines) { FLines.BeginFoldBatch(); }
    ~TFoldBatchScope() noexcept(false) { FLines.EndFoldBatch(); }
    TFoldBatchScope(const TFoldBatchScope&) = delete;
    TFoldBatchScope& operator=(const TFoldBatchScope&) = delete;

private:
    TEasyStrings& FLines;
};

// ---- plain search over a line list ----
constexpr int lsoCaseSensitive = 1;
constexpr int lsoWholeWords = 2;
constexpr int lsoForward = 4;

// A replacement for the substring search: gets the (trimmed, maybe upper-cased) line and
// the 1-based start column, returns whether it matched and sets the column and length.
using TEasySearchCompare = std::function<bool(const std::string& Line, int& Column, bool Forward, int& Len)>;

// Searches Lines for Text from Pos (X 1-based column, Y line). On success Pos is the
// hit's (column, line) and Len its length.
bool SearchLines(const std::string& Text, const TStrings& Lines, int Options, const TCharSet& Delimiters,
                 TPoint& Pos, int& Len, const TEasySearchCompare& Compare = nullptr);

} // namespace pendrel
