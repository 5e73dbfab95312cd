// Cell styles: the shared, interned style and font records of a book and the copy-on-write style objects.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Classes.h"
#include "platform/Types.h"
#include "spreadsheet/data/sxExcelConst.h"
#include "spreadsheet/data/sxSSErrors.h"
#include "spreadsheet/data/sxSSLinks.h"

namespace pendrel {

class TsxSSDataStorage;
class TsxSSCellStyle;
class TsxSSDefaultStyle;

enum class TsxHorzTextAlign : uint8_t { haGENERAL, haLEFT, haCENTER, haRIGHT, haFILL, haJUSTIFY };
enum class TsxVertTextAlign : uint8_t { vaTOP, vaCENTER, vaBOTTOM, vaJUSTIFY };
enum class TsxSSFillStyle : uint8_t {
    fsSolid, fsGray75, fsGray50, fsGray25, fsGray12, fsGray6, fsHorzStrip, fsVertStrip, fsRevDiagonalStrip,
    fsDiagonalStrip, fsDiagCrossHatch, fsThickCrossHatch, fsThinHorzStrip, fsThinVertStrip, fsThinRevDiagonalStrip,
    fsThinDiagonalStrip, fsThinDiagCrossHatch, fsThinThickCrossHatch
};
enum class TsxSSEdgeLineStyle : uint8_t {
    lsDefault, lsThin, lsMedium, lsDashed, lsDotted, lsThick, lsDouble, lsHair, lsMediumDashed, lsDashDot,
    lsMediumDashDot, lsDashDotDot, lsMediumDashDotDot, lsSlantedDashDot, lsNone
};
constexpr int sxFillStyleCount = 18, sxEdgeLineStyleCount = 15;

// Style record flags and font style bits.
constexpr uint8_t sfLocked = 2, sfMerged = 4;
constexpr uint8_t sxfsBold = 1, sxfsItalic = 2, sxfsUnderline = 4, sxfsStrikeOut = 8;
constexpr int sxMinFontSize = 1, sxMaxFontSize = 409;

// Edge indices.
constexpr int eLeft = 0, eTop = 1, eRight = 2, eBottom = 3;

// A shared font record with its platform font and the extent of "Wg" in it.
struct TsxSSFontRec {
    std::string Name;
    TsxSSColor Color = sxColorAuto;
    uint8_t Style = 0;
    uint8_t Charset = 1;
    int16_t Size = 10;  // points, 1..409
    uintptr_t Handle = 0;
    TSize Extent;
    bool SameFont(const TsxSSFontRec& O) const
    {
        return Name == O.Name && Size == O.Size && Charset == O.Charset && Style == O.Style && Color == O.Color;
    }
};

struct TsxSSEdgeRec {
    TsxSSEdgeLineStyle Style = TsxSSEdgeLineStyle::lsDefault;
    TsxSSColor Color = sxColorAuto;
    friend bool operator==(const TsxSSEdgeRec&, const TsxSSEdgeRec&) = default;
};

// A shared style record; cells refer to it, the cache interns it.
struct TsxSSStyleRecord {
    TxlsDataFormat Format = 0;
    TsxHorzTextAlign HorzAlign = TsxHorzTextAlign::haGENERAL;
    TsxVertTextAlign VertAlign = TsxVertTextAlign::vaCENTER;
    uint8_t WordWrap = 0;
    uint8_t Reserved = 0;
    uint8_t Flags = 0;
    TsxSSFontRec* Font = nullptr;
    TsxSSFillStyle FillStyle = TsxSSFillStyle::fsSolid;
    TsxSSColor Foreground = sxColorAutoFill;
    TsxSSColor Background = sxColorAutoFill;
    std::array<TsxSSEdgeRec, 4> Edges;
    int32_t RefCount = 0;
    // The record's place in its cache's list (bookkeeping of the cache, not content).
    uint32_t Slot = 0;

    // Every field but the reference count.
    bool SameContent(const TsxSSStyleRecord& O) const;
    size_t Hash() const;
};

class TsxSSStyleCache {
public:
    explicit TsxSSStyleCache(IsxSSStorageOwner& Book);
    ~TsxSSStyleCache();
    TsxSSStyleCache(const TsxSSStyleCache&) = delete;
    TsxSSStyleCache& operator=(const TsxSSStyleCache&) = delete;

    // The copy-on-write step after a change of kind Kind (5: an edge, EdgeIndex names it).
    void Apply(TsxSSCellStyle& Style, int Kind, int EdgeIndex = -1);
    TsxSSFontRec* GetFont(const std::string& Name, uint8_t Style, TsxSSColor Color, int Size, uint8_t Charset);
    TsxSSFontRec* GetFontFromRec(const TsxSSFontRec& Font);
    // The equal record of this cache (from any cache's record); a new one is added when none.
    TsxSSStyleRecord* CopyIn(const TsxSSStyleRecord& Record);
    // The equal record, or a new copy appended (count 0 until a cell refers to it).
    TsxSSStyleRecord* FindOrAdd(const TsxSSStyleRecord& Record);
    // One more or one less stored cell on a record; other records than 0 are freed below 1.
    void AddRef(TsxSSStyleRecord* Record);
    void Release(TsxSSStyleRecord* Record);
    void Release(int Index);
    // Frees a record that no cell refers to (a style object's record it did not keep).
    void ReleaseIfUnused(TsxSSStyleRecord* Record);
    int IndexOf(const TsxSSStyleRecord& Record) const;
    int IndexOfRecord(const TsxSSStyleRecord* Record) const;
    // Whether the record is one of this cache's live records (constant time).
    bool Contains(const TsxSSStyleRecord* Record) const { return Record && FLive.count(Record) != 0; }
    void Reset();
    // Raises EStyleError "Invalid cell style" beyond the records.
    TsxSSStyleRecord* GetStyle(int Index) const;
    int Count() const
    {
        Compact();
        return static_cast<int>(FStyles.size());
    }
    int FontCount() const { return static_cast<int>(FFonts.size()); }
    TsxSSFontRec* GetFontRec(int Index) const;
    TsxSSStyleRecord* Record0() const { return FStyles.front().get(); }
    TsxSSDefaultStyle& DefaultStyle() { return *FDefaultStyle; }
    IsxSSStorageOwner& Book() const { return FBook; }
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate()
    {
        if (FUpdateCount > 0)
            --FUpdateCount;
    }
    bool Updating() const { return FUpdateCount > 0; }
    // Grows whenever record 0 changes in place (emptiness of cells depends on it).
    uint64_t DefaultGeneration() const { return FDefaultGeneration; }
    bool Reentrant() const { return FReentrant; }

    // The platform font a font record asks for.
    static TsxSSLogFont MakeLogFont(const TsxSSFontRec& Font);

private:
    void Unhash(TsxSSStyleRecord* Record);
    void HashIn(TsxSSStyleRecord* Record);
    void Remove(TsxSSStyleRecord* Record);
    void CreateHandle(TsxSSFontRec& Font);
    void FreeFonts(size_t From);
    // Freed records leave holes that index-based reads close first; Apply never walks the list.
    void Compact() const;

    IsxSSStorageOwner& FBook;
    std::vector<std::unique_ptr<TsxSSFontRec>> FFonts;
    mutable std::vector<std::unique_ptr<TsxSSStyleRecord>> FStyles;
    mutable size_t FHoles = 0;
    std::unordered_multimap<size_t, TsxSSStyleRecord*> FIndex;
    std::unordered_set<const TsxSSStyleRecord*> FLive;
    std::unique_ptr<TsxSSDefaultStyle> FDefaultStyle;
    bool FReentrant = false;
    int FUpdateCount = 0;
    uint64_t FDefaultGeneration = 0;
    friend class TsxSSCellStyle;
};

// The base of the sub-styles: kind 4 brush, 5 edge, 6 font.
class TsxSSStyle : public TPersistent {
public:
    TsxSSStyle(TsxSSCellStyle& Owner, int Kind) : FOwner(Owner), FKind(Kind) {}
    std::string ClassName() const override { return "TsxSSStyle"; }
    virtual void Changed();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int Kind() const { return FKind; }
    TsxSSCellStyle& Owner() const { return FOwner; }
    TNotifyEvent OnChange;

protected:
    TsxSSCellStyle& FOwner;
    int FKind;
    int FUpdateCount = 0;
};

class TsxSSFont : public TsxSSStyle {
public:
    explicit TsxSSFont(TsxSSCellStyle& Owner) : TsxSSStyle(Owner, 6) {}
    std::string ClassName() const override { return "TsxSSFont"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;
    // The book-independent description of the font (colour through the palette: black beyond it).
    TsxSSFontDesc AssignToDesc() const;
    virtual void SetFont(const std::string& Name, int Size, TsxSSColor Color, uint8_t Style, uint8_t Charset);

    std::string Name() const;
    int Size() const;
    uint8_t Style() const;
    uint8_t Charset() const;
    TsxSSColor FontColor() const;
    void SetName(const std::string& V) { SetFont(V, Size(), FontColor(), Style(), Charset()); }
    void SetSize(int V) { SetFont(Name(), V, FontColor(), Style(), Charset()); }
    void SetStyle(uint8_t V) { SetFont(Name(), Size(), FontColor(), V, Charset()); }
    void SetCharset(uint8_t V) { SetFont(Name(), Size(), FontColor(), Style(), V); }
    void SetFontColor(TsxSSColor V) { SetFont(Name(), Size(), V, Style(), Charset()); }
};

class TsxSSBrush : public TsxSSStyle {
public:
    explicit TsxSSBrush(TsxSSCellStyle& Owner) : TsxSSStyle(Owner, 4) {}
    std::string ClassName() const override { return "TsxSSBrush"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;
    virtual void SetBrush(TsxSSFillStyle Style, TsxSSColor Background, TsxSSColor Foreground);
    TsxSSFillStyle Style() const;
    TsxSSColor BackgroundColor() const;
    TsxSSColor ForegroundColor() const;
    void SetStyle(TsxSSFillStyle V) { SetBrush(V, BackgroundColor(), ForegroundColor()); }
    void SetBackgroundColor(TsxSSColor V) { SetBrush(Style(), V, ForegroundColor()); }
    void SetForegroundColor(TsxSSColor V) { SetBrush(Style(), BackgroundColor(), V); }
};

class TsxSSEdgeStyle : public TsxSSStyle {
public:
    TsxSSEdgeStyle(TsxSSCellStyle& Owner, int Index) : TsxSSStyle(Owner, 5), FIndex(Index) {}
    std::string ClassName() const override { return "TsxSSEdgeStyle"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;
    virtual void SetPacked(const TsxSSEdgeRec& Edge);
    virtual void SetEdge(TsxSSEdgeLineStyle Style, TsxSSColor Color);
    // As read: inner edges of a merged range and the grid under a fill read lsNone.
    TsxSSEdgeLineStyle Style() const;
    TsxSSColor Color() const;
    TsxSSEdgeRec Stored() const;
    void SetStyle(TsxSSEdgeLineStyle V) { SetEdge(V, Stored().Color); }
    void SetColor(TsxSSColor V) { SetEdge(Stored().Style, V); }
    int Index() const { return FIndex; }

private:
    int FIndex;
};

class TsxSSBorderStyle : public TsxSSStyle {
public:
    explicit TsxSSBorderStyle(TsxSSCellStyle& Owner) : TsxSSStyle(Owner, 5) {}
    std::string ClassName() const override { return "TsxSSBorderStyle"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;
    TsxSSEdgeStyle& Edge(int Index);
    TsxSSEdgeStyle& Left() { return Edge(eLeft); }
    TsxSSEdgeStyle& Top() { return Edge(eTop); }
    TsxSSEdgeStyle& Right() { return Edge(eRight); }
    TsxSSEdgeStyle& Bottom() { return Edge(eBottom); }

private:
    std::array<std::unique_ptr<TsxSSEdgeStyle>, 4> FEdges;
};

class TsxSSDefaultBorders : public TsxSSStyle {
public:
    explicit TsxSSDefaultBorders(TsxSSCellStyle& Owner) : TsxSSStyle(Owner, 5) {}
    std::string ClassName() const override { return "TsxSSDefaultBorders"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;
    TsxSSEdgeStyle& VerticalBorders();
    TsxSSEdgeStyle& HorizontalBorders();
};

// The cell-style interface (the file reader styles cells through it).
class IsxSSCellStyle {
public:
    virtual ~IsxSSCellStyle() = default;
    virtual void SetEdge(int EdgeIndex, int LineStyle, int Color) = 0;
    virtual void SetBrush(int FillStyle, int Background, int Foreground) = 0;
    virtual void SetFormat(int Format) = 0;
    virtual void SetFont(const TsxSSFontRec& Font) = 0;
    virtual void SetStyleRecord(const TsxSSStyleRecord& Record, bool AllEdges) = 0;
};

class TsxSSCellStyle : public TPersistent, public IsxSSCellStyle {
public:
    // Tied to the cell (Col, Row) of Storage; Col or Row -1 or no storage: record 0.
    TsxSSCellStyle(TsxSSStyleCache& Cache, int Col, int Row, TsxSSDataStorage* Storage);
    ~TsxSSCellStyle() override;
    std::string ClassName() const override { return "TsxSSCellStyle"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;

    virtual void StyleChanged(TsxSSStyle* Sender, int Kind);
    virtual void RescaleRow(int OldExtent, int NewExtent);
    virtual bool IsDefaultStyle() const { return false; }

    TsxSSBorderStyle& Borders();
    TsxSSBrush& Brush();
    TsxSSFont& Font();
    // The published format: the dialog's list index (stored 164 → 35, 165 → 36, above 22 → −15).
    int Format() const;
    void SetFormatIndex(int Value);
    TxlsDataFormat StoredFormat() const { return FWork.Format; }
    void SetStoredFormat(int Value);
    TsxHorzTextAlign HorzTextAlign() const { return FWork.HorzAlign; }
    void SetHorzTextAlign(TsxHorzTextAlign V);
    TsxVertTextAlign VertTextAlign() const { return FWork.VertAlign; }
    void SetVertTextAlign(TsxVertTextAlign V);
    bool WordBreak() const { return FWork.WordWrap != 0; }
    void SetWordBreak(bool V);
    bool IsMerged() const { return (FWork.Flags & sfMerged) != 0; }
    void SetMerged(bool V);
    bool Locked() const { return (FWork.Flags & sfLocked) != 0; }
    void SetLocked(bool V);
    uint8_t Flags() const { return FWork.Flags; }
    void SetFlags(uint8_t V);
    virtual bool ReadOnly() const;
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    // The cell-style interface.
    void SetEdge(int EdgeIndex, int LineStyle, int Color) override;
    void SetBrush(int FillStyle, int Background, int Foreground) override;
    void SetFormat(int Format) override;
    void SetFont(const TsxSSFontRec& Font) override;
    void SetStyleRecord(const TsxSSStyleRecord& Record, bool AllEdges) override;

    int Col() const { return FCol; }
    int Row() const { return FRow; }
    TsxSSDataStorage* Storage() const { return FStorage; }
    TsxSSStyleCache& Cache() const { return FCache; }
    TsxSSStyleRecord* Record() const { return FRecord; }
    const TsxSSStyleRecord& Work() const { return FWork; }
    TsxSSStyleRecord& WorkForUpdate() { return FWork; }
    bool TiedToCell() const { return FStorage && FCol >= 0 && FRow >= 0; }
    TNotifyEvent OnChange;

protected:
    TsxSSCellStyle(TsxSSStyleCache& Cache);  // the default style object

    std::unique_ptr<TsxSSBorderStyle> FBorders;
    std::unique_ptr<TsxSSBrush> FBrush;
    std::unique_ptr<TsxSSFont> FFont;
    int FCol = -1, FRow = -1;
    int FUpdateCount = 0;
    TsxSSStyleCache& FCache;
    TsxSSDataStorage* FStorage = nullptr;
    TsxSSStyleRecord* FRecord = nullptr;
    TsxSSStyleRecord FWork;
    friend class TsxSSStyleCache;
};

class TsxSSDefaultStyle : public TsxSSCellStyle {
public:
    explicit TsxSSDefaultStyle(TsxSSStyleCache& Cache) : TsxSSCellStyle(Cache) {}
    std::string ClassName() const override { return "TsxSSDefaultStyle"; }
    const TPropertyTable* PropertyTable() const override;
    bool IsDefaultStyle() const override { return true; }
    bool ReadOnly() const override;
    TsxSSDefaultBorders& DefaultBorders();
    // Takes record 0 again after it changed in place.
    void Reload();

private:
    std::unique_ptr<TsxSSDefaultBorders> FDefaultBorders;
};

} // namespace pendrel
