// Line store: the lines of a text with per-line data, fold flags and hidden lines, and the plain line search.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

// A sequence kept with a gap at the place of the last insert or delete, so that runs of
// lines inserted or deleted at one place cost amortised O(1) per line.
template <class T>
class TGapArray {
public:
    size_t size() const { return FData.size() - FGap; }
    size_t capacity() const { return FData.size(); }
    T& operator[](size_t I) { return FData[I < FGapStart ? I : I + FGap]; }
    const T& operator[](size_t I) const { return FData[I < FGapStart ? I : I + FGap]; }
    T* data() { return FData.data(); }
    void reserve(size_t N)
    {
        if (N > capacity())
            Regrow(N);
    }
    void shrink_to(size_t N) { Regrow(std::max(N, size())); }
    void clear()
    {
        FData.clear();
        FGapStart = FGap = 0;
    }
    void shrink_to_fit() { Regrow(size()); }
    T& emplace_back()
    {
        insert(size(), T{});
        return (*this)[size() - 1];
    }
    void insert(size_t Pos, T&& Value)
    {
        if (FGap == 0)
            Regrow(capacity() + std::max<size_t>(capacity() / 4, 4));
        MoveGap(Pos);
        FData[FGapStart] = std::move(Value);
        ++FGapStart;
        --FGap;
    }
    void erase(size_t Pos)
    {
        MoveGap(Pos);
        FData[FGapStart + FGap] = T{};
        ++FGap;
    }

private:
    void MoveGap(size_t Pos)
    {
        if (Pos < FGapStart)
            std::move_backward(FData.begin() + static_cast<std::ptrdiff_t>(Pos),
                               FData.begin() + static_cast<std::ptrdiff_t>(FGapStart),
                               FData.begin() + static_cast<std::ptrdiff_t>(FGapStart + FGap));
        else if (Pos > FGapStart)
            std::move(FData.begin() + static_cast<std::ptrdiff_t>(FGapStart + FGap),
                      FData.begin() + static_cast<std::ptrdiff_t>(Pos + FGap),
                      FData.begin() + static_cast<std::ptrdiff_t>(FGapStart));
        FGapStart = Pos;
    }
    void Regrow(size_t NewCapacity)
    {
        const size_t n = size();
        if (NewCapacity < n)
            NewCapacity = n;
        if (NewCapacity == capacity())
            return;
        std::vector<T> data;
        data.reserve(NewCapacity);
        AdviseHugePages(data.data(), NewCapacity * sizeof(T));
        data.resize(NewCapacity);
        const size_t after = n - FGapStart;
        std::move(FData.begin(), FData.begin() + static_cast<std::ptrdiff_t>(FGapStart), data.begin());
        std::move(FData.end() - static_cast<std::ptrdiff_t>(after), FData.end(),
                  data.end() - static_cast<std::ptrdiff_t>(after));
        FData.swap(data);
        FGap = NewCapacity - n;
    }

    std::vector<T> FData;
    size_t FGapStart = 0;
    size_t FGap = 0;
};

} // namespace easy_detail

// The text of a document as lines. Lines loaded from a stream keep their text in one
// shared block until they are changed; the per-character data, a line's own text and
// its object are allocated on first use, so that a large file costs little beyond
// its bytes.
class TEasyStrings : public TStrings {
public:
    TEasyStrings();
    ~TEasyStrings() override;
    std::string ClassName() const override { return "TEasyStrings"; }

    // ---- the TStrings contract (changing operations ignore bad indices) ----
    int GetCount() const override { return static_cast<int>(FLines.size()); }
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
    int GetCapacity() const override { return static_cast<int>(FLines.capacity()); }
    void SetCapacity(int NewCapacity) override;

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
    std::string_view RawView(int Index) const;
    const std::vector<uint16_t>& GetCharData(int Index) const;
    // The line's CharData for writing (allocated on first use); Index must be valid.
    std::vector<uint16_t>& CharData(int Index);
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
    uint8_t GetFlags(int Index) const;
    void SetFlags(int Index, uint8_t Value);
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
    bool HiddenLinesEnabled() const { return FHiddenLinesEnabled; }
    void SetHiddenLinesEnabled(bool Value);
    const TEasyVisibleLinesList& HiddenLines() const;
    int HiddenCount() const;
    int LineToRow(int Index);
    int RowToLine(int Row);

protected:
    void SetUpdateState(bool Updating) override;
    virtual void Changing();
    virtual void Changed();
    void RecordChange(int From, int To);

private:
    struct TLineExtra {
        std::unique_ptr<char[]> OwnText;  // the text of a line that is not in the shared block
        std::vector<uint16_t> CharData;
        TObject* Data = nullptr;
    };
    struct TLineRec {
        const char* Text = nullptr;  // into the shared block or into Extra->OwnText
        uint32_t Length = 0;
        uint16_t EndState = 0;
        uint16_t StartState = 0;
        uint8_t Flags = 0;
        uint8_t Hidden = 0;
        uint8_t Level = 0;
        uint8_t Sliced = 0;  // Text lies in the shared block
        uint16_t ParaIndex = 65535;
        uint16_t ParaIndex2 = 65535;
        std::unique_ptr<TLineExtra> Extra;
    };

    bool Valid(int Index) const { return Index >= 0 && Index < GetCount(); }
    TLineExtra& ExtraOf(TLineRec& Rec);
    void StoreText(TLineRec& Rec, std::string&& S);
    void ReleaseSlice(TLineRec& Rec);
    void InsertLine(int Index, std::string S, TObject* AObject);
    void ClearLines();
    void LoadBlock(std::unique_ptr<char[]> Block, size_t Size);
    void GrowFor(size_t Needed);
    void RebuildHiddenLines() const;
    void EnsureHiddenLines() const;
    void SetVisible(int Index, bool Visible);
    void UpdateBlock(int Index);

    // The fold operations' bracket: FoldingUpdate, OnChanging, OnChange, changed range.
    class TFoldBracket;

    easy_detail::TGapArray<TLineRec> FLines;
    std::unique_ptr<char[]> FBlock;  // text of loaded lines not changed since
    size_t FBlockRefs = 0;
    // The hidden list caches the Hidden bytes: changes it can't take cheaply (a mark in
    // the middle) mark it stale, and the next reader rebuilds it in one pass.
    mutable TEasyVisibleLinesList FHiddenLines;
    mutable bool FHiddenStale = false;
    bool FHiddenLinesEnabled = false;
    bool FFoldingUpdate = false;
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
