// Cell styles: the shared, interned style and font records of a book and the copy-on-write style objects.
#include "spreadsheet/data/sxSSStyle.h"

#include <algorithm>

#include "platform/MulDiv.h"
#include "platform/TypInfo.h"
#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/data/sxSSUtils.h"

namespace pendrel {

namespace {

// Out-of-range colors are pinned to the nearest end, so a negative value becomes 0 and any value
// above sxColorAuto becomes sxColorAuto.
TsxSSColor ClampColor(int C) { return static_cast<TsxSSColor>(std::clamp(C, 0, static_cast<int>(sxColorAuto))); }
int ClampFontSize(int S) { return std::clamp(S, sxMinFontSize, sxMaxFontSize); }
// Out-of-range fill values fall back to fsSolid instead of being clamped, so both -1 and
// sxFillStyleCount give fsSolid.
TsxSSFillStyle ClampFill(int V)
{
    return (V >= 0 && V < sxFillStyleCount) ? static_cast<TsxSSFillStyle>(V) : TsxSSFillStyle::fsSolid;
}
// Out-of-range line values fall back to lsDefault instead of being clamped to the nearest valid
// style.
TsxSSEdgeLineStyle ClampLine(int V)
{
    return (V >= 0 && V < sxEdgeLineStyleCount) ? static_cast<TsxSSEdgeLineStyle>(V) : TsxSSEdgeLineStyle::lsDefault;
}
// Accepts any index IsValidFormatIndex approves, plus 49, which is where SetFormatIndex stores
// public index 34. Every other value becomes 0.
int ValidFormat(int F) { return (IsValidFormatIndex(F) || F == 49) ? F : 0; }

// Folds V into the running hash H. The mix depends on order, so the same values mixed in another
// order give a different hash.
void HashMix(size_t& H, uint64_t V) { H ^= V + 0x9E3779B97F4A7C15ull + (H << 6) + (H >> 2); }

// Sets the referenced flag for the life of the scope and clears it on exit, even when an exception
// leaves the scope. Apply uses it so that a neighbour's mirrored edge does not mirror back.
class TReentry {
public:
    explicit TReentry(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TReentry() { FFlag = false; }
    TReentry(const TReentry&) = delete;
    TReentry& operator=(const TReentry&) = delete;

private:
    bool& FFlag;
};

// Fill-style names in enum order, so index i names value i. The brush property table uses them.
const std::vector<std::string> FillNames = {
    "fsSolid", "fsGray75", "fsGray50", "fsGray25", "fsGray12", "fsGray6", "fsHorzStrip", "fsVertStrip",
    "fsRevDiagonalStrip", "fsDiagonalStrip", "fsDiagCrossHatch", "fsThickCrossHatch", "fsThinHorzStrip",
    "fsThinVertStrip", "fsThinRevDiagonalStrip", "fsThinDiagonalStrip", "fsThinDiagCrossHatch",
    "fsThinThickCrossHatch"};
// Line-style names in enum order, so index i names value i. The edge property table uses them.
const std::vector<std::string> LineNames = {
    "lsDefault", "lsThin", "lsMedium", "lsDashed", "lsDotted", "lsThick", "lsDouble", "lsHair", "lsMediumDashed",
    "lsDashDot", "lsMediumDashDot", "lsDashDotDot", "lsMediumDashDotDot", "lsSlantedDashDot", "lsNone"};

} // namespace

// ---- records -------------------------------------------------------------------------

bool TsxSSStyleRecord::SameContent(const TsxSSStyleRecord& O) const
{
    // Every field except RefCount and Slot takes part, so records in different slots or with
    // different counts still compare equal. Font compares by pointer, which works because GetFont
    // interns fonts.
    return Format == O.Format && HorzAlign == O.HorzAlign && VertAlign == O.VertAlign && WordWrap == O.WordWrap &&
           Reserved == O.Reserved && Flags == O.Flags && Font == O.Font && FillStyle == O.FillStyle &&
           Foreground == O.Foreground && Background == O.Background && Edges == O.Edges;
}

// Packs the scalar fields into one word, then mixes in the font pointer, both colors and a
// polynomial fold of the four edges. RefCount, Slot and Reserved stay out, so records that are
// equal under SameContent always hash alike.
size_t TsxSSStyleRecord::Hash() const
{
    size_t H = 0;
    HashMix(H, Format | static_cast<uint64_t>(HorzAlign) << 16 | static_cast<uint64_t>(VertAlign) << 24 |
                   static_cast<uint64_t>(WordWrap) << 32 | static_cast<uint64_t>(Flags) << 40 |
                   static_cast<uint64_t>(FillStyle) << 48);
    HashMix(H, reinterpret_cast<uintptr_t>(Font));
    HashMix(H, Foreground | static_cast<uint64_t>(Background) << 16);
    uint64_t E = 0;
    for (const TsxSSEdgeRec& Edge : Edges)
        E = E * 1000003u + (static_cast<uint64_t>(Edge.Style) << 16 | Edge.Color);
    HashMix(H, E);
    return H;
}

// ---- TsxSSStyleCache ---------------------------------------------------------------------

TsxSSStyleCache::TsxSSStyleCache(IsxSSStorageOwner& Book) : FBook(Book)
{
    // The book's default font seeds record 0, the record that unstyled cells fall back to. Its
    // color is first converted to an index into the book palette.
    const TsxSSFontDesc F = FBook.Font();
    auto R0 = std::make_unique<TsxSSStyleRecord>();
    R0->Font = GetFont(F.Name, F.Style, ColorToPaletteIndex(F.Color, FBook.Palette(), sxColorAuto), F.Size, F.Charset);
    // Record 0 starts with one reference, and AddRef and Release skip it, so it stays in slot 0
    // for the life of the cache.
    R0->RefCount = 1;
    FStyles.push_back(std::move(R0));
    HashIn(FStyles.front().get());
    // The default style is built last because its constructor reads Record0.
    FDefaultStyle = std::make_unique<TsxSSDefaultStyle>(*this);
}

TsxSSStyleCache::~TsxSSStyleCache()
{
    // The default style points into this cache, so it is destroyed before the fonts its record may
    // use.
    FDefaultStyle.reset();
    FreeFonts(0);
}

// Deletes the platform handles of fonts from index From onward and drops those records; From 0
// frees them all. Without a font service the records are still dropped, but no handle is deleted.
void TsxSSStyleCache::FreeFonts(size_t From)
{
    IsxSSFontService* S = SSFontService();
    for (size_t i = From; i < FFonts.size(); ++i)
        if (S && FFonts[i]->Handle)
            S->DeleteFont(FFonts[i]->Handle);
    FFonts.resize(std::min(From, FFonts.size()));
}

TsxSSLogFont TsxSSStyleCache::MakeLogFont(const TsxSSFontRec& Font)
{
    TsxSSLogFont L;
    // A negative height asks for a character height in screen pixels. For example, size 10 at 96
    // pixels per inch gives -MulDiv(10, 96, 72) = -13.
    L.Height = -MulDiv(ClampFontSize(Font.Size), SSScreenPixelsPerInchY(), 72);
    L.Weight = (Font.Style & sxfsBold) ? 700 : 400;
    L.Italic = (Font.Style & sxfsItalic) != 0;
    L.Underline = (Font.Style & sxfsUnderline) != 0;
    L.StrikeOut = (Font.Style & sxfsStrikeOut) != 0;
    L.Charset = Font.Charset;
    // A face named "Default" is created as Tahoma; every other name is passed through unchanged.
    L.FaceName = SameText(Font.Name, "Default") ? std::string("Tahoma") : Font.Name;
    return L;
}

// Without a font service the record gets no handle and no measured extent. Otherwise the extent of
// the sample "Wg" is measured once here, and SetFont later uses it to rescale rows.
void TsxSSStyleCache::CreateHandle(TsxSSFontRec& Font)
{
    IsxSSFontService* S = SSFontService();
    if (!S)
        return;
    Font.Handle = S->CreateFont(MakeLogFont(Font));
    if (Font.Handle)
        Font.Extent = S->TextExtent(Font.Handle, "Wg");
}

// Returns the single shared record for these attributes, creating it and its handle on first
// request. Only the low four style bits count, and color and size are clamped first, so a size of
// 500 and sxMaxFontSize give the same record. Fonts are freed only by Reset, FreeFonts or the
// destructor, so style records can compare fonts by pointer.
TsxSSFontRec* TsxSSStyleCache::GetFont(const std::string& Name, uint8_t Style, TsxSSColor Color, int Size,
                                       uint8_t Charset)
{
    TsxSSFontRec Key;
    Key.Name = Name;
    Key.Style = Style & 15;
    Key.Color = ClampColor(Color);
    Key.Size = static_cast<int16_t>(ClampFontSize(Size));
    Key.Charset = Charset;
    // Lookup is a linear scan over every interned font.
    for (const auto& F : FFonts)
        if (F->SameFont(Key))
            return F.get();
    FFonts.push_back(std::make_unique<TsxSSFontRec>(Key));
    CreateHandle(*FFonts.back());
    return FFonts.back().get();
}

// Maps any font record to the equal font interned in this cache.
TsxSSFontRec* TsxSSStyleCache::GetFontFromRec(const TsxSSFontRec& Font)
{
    return GetFont(Font.Name, Font.Style, Font.Color, Font.Size, Font.Charset);
}

// An out-of-range index returns nullptr instead of throwing.
TsxSSFontRec* TsxSSStyleCache::GetFontRec(int Index) const
{
    if (Index < 0 || Index >= FontCount())
        return nullptr;
    return FFonts[static_cast<size_t>(Index)].get();
}

// FIndex maps a content hash to its records and can hold several records per hash. FLive is the
// set that Contains tests. The key is computed from the content, so a record must not change while
// it is hashed in.
void TsxSSStyleCache::HashIn(TsxSSStyleRecord* R)
{
    FIndex.emplace(R->Hash(), R);
    FLive.insert(R);
}

// Must run before a record's content changes or the record is freed, because the entry is found
// through the current hash. Only the entry for this exact pointer is erased.
void TsxSSStyleCache::Unhash(TsxSSStyleRecord* R)
{
    FLive.erase(R);
    auto [B, E] = FIndex.equal_range(R->Hash());
    for (auto It = B; It != E; ++It)
        if (It->second == R) {
            FIndex.erase(It);
            return;
        }
}

// Interns a record. An existing record with equal content is returned unchanged; otherwise a copy
// is appended with RefCount 0, and the caller must take any reference.
TsxSSStyleRecord* TsxSSStyleCache::FindOrAdd(const TsxSSStyleRecord& Record)
{
    auto [B, E] = FIndex.equal_range(Record.Hash());
    for (auto It = B; It != E; ++It)
        if (It->second->SameContent(Record))
            return It->second;
    // Compaction runs only when there are more than 64 holes and they fill over half the slots.
    // For example, 70 holes out of 130 slots compacts, but 70 out of 150 does not.
    if (FHoles > 64 && FHoles * 2 > FStyles.size())
        Compact();
    auto R = std::make_unique<TsxSSStyleRecord>(Record);
    R->RefCount = 0;
    // Slot stores the vector position so Remove can clear the entry without searching. Compact
    // renumbers it.
    R->Slot = static_cast<uint32_t>(FStyles.size());
    FStyles.push_back(std::move(R));
    HashIn(FStyles.back().get());
    return FStyles.back().get();
}

// Maps the record's font to this cache's interned font, or to record 0's font when it has none,
// then interns the copy.
TsxSSStyleRecord* TsxSSStyleCache::CopyIn(const TsxSSStyleRecord& Record)
{
    TsxSSStyleRecord Copy = Record;
    Copy.Font = Record.Font ? GetFontFromRec(*Record.Font) : Record0()->Font;
    return FindOrAdd(Copy);
}

// Null and record 0 are ignored, so record 0's count never changes.
void TsxSSStyleCache::AddRef(TsxSSStyleRecord* Record)
{
    if (Record && Record != Record0())
        ++Record->RefCount;
}

// Leaves a null hole instead of erasing, so other records keep valid slots until Compact runs. The
// slot check skips the reset when that slot no longer holds this record.
void TsxSSStyleCache::Remove(TsxSSStyleRecord* Record)
{
    Unhash(Record);
    const size_t Slot = Record->Slot;
    if (Slot < FStyles.size() && FStyles[Slot].get() == Record) {
        FStyles[Slot].reset();
        ++FHoles;
    }
}

// Erases the holes left by Remove and renumbers every Slot, so afterwards a record's index equals
// its position. It is const because index lookups call it, so FStyles and FHoles change through a
// const method.
void TsxSSStyleCache::Compact() const
{
    if (FHoles == 0)
        return;
    std::erase_if(FStyles, [](const auto& P) { return !P; });
    for (size_t i = 0; i < FStyles.size(); ++i)
        FStyles[i]->Slot = static_cast<uint32_t>(i);
    FHoles = 0;
}

void TsxSSStyleCache::Release(TsxSSStyleRecord* Record)
{
    if (!Record || Record == Record0())
        return;
    // When the count drops below 1, the record is unhashed and freed, and any pointer to it held
    // elsewhere dangles.
    if (--Record->RefCount < 1)
        Remove(Record);
}

// Compacts first so that Index names the same position GetStyle and IndexOfRecord use. Index 0 and
// out-of-range indexes do nothing.
void TsxSSStyleCache::Release(int Index)
{
    Compact();
    if (Index > 0 && Index < Count())
        Release(FStyles[static_cast<size_t>(Index)].get());
}

// Frees a record that no cell references, such as one a style object interned but never handed to
// a cell. Contains is tested before RefCount is read, so a pointer already freed is left alone.
void TsxSSStyleCache::ReleaseIfUnused(TsxSSStyleRecord* Record)
{
    if (Record && Record != Record0() && Contains(Record) && Record->RefCount < 1)
        Remove(Record);
}

// When several records share this content, the one with the smallest index wins; -1 means none
// matches. Each comparison compacts and scans, so cost grows with matches times records.
int TsxSSStyleCache::IndexOf(const TsxSSStyleRecord& Record) const
{
    auto [B, E] = FIndex.equal_range(Record.Hash());
    const TsxSSStyleRecord* Found = nullptr;
    for (auto It = B; It != E; ++It)
        if (It->second->SameContent(Record) && (!Found || IndexOfRecord(It->second) < IndexOfRecord(Found)))
            Found = It->second;
    return Found ? IndexOfRecord(Found) : -1;
}

// Linear search after compaction. The result is a GetStyle position until the next Remove.
int TsxSSStyleCache::IndexOfRecord(const TsxSSStyleRecord* Record) const
{
    Compact();
    for (size_t i = 0; i < FStyles.size(); ++i)
        if (FStyles[i].get() == Record)
            return static_cast<int>(i);
    return -1;
}

// Drops every style except record 0 and every font except record 0's. It does nothing while the
// cache is updating.
void TsxSSStyleCache::Reset()
{
    if (Updating())
        return;
    TsxSSStyleRecord* R0 = Record0();
    FStyles.resize(1);
    FHoles = 0;
    FIndex.clear();
    FLive.clear();
    // Record 0's font goes first; every other font is freed with its handle.
    auto It = std::find_if(FFonts.begin(), FFonts.end(), [&](const auto& F) { return F.get() == R0->Font; });
    if (It != FFonts.end())
        std::iter_swap(FFonts.begin(), It);
    // With record 0's font moved to index 0, freeing from 1 keeps only that font; if record 0 has
    // no font, every font is freed.
    FreeFonts(R0->Font ? 1 : 0);
    // The count goes back to 1 as in the constructor, and the default style reloads its working
    // copy from the reset record.
    R0->RefCount = 1;
    HashIn(R0);
    FDefaultStyle->Reload();
}

// Compacts so Index is a dense position. An out-of-range index throws EStyleError instead of
// returning null.
TsxSSStyleRecord* TsxSSStyleCache::GetStyle(int Index) const
{
    Compact();
    if (Index < 0 || Index >= Count())
        throw EStyleError("Invalid cell style");
    return FStyles[static_cast<size_t>(Index)].get();
}

// Commits a style object's working copy. Kind says what changed, and 5 means an edge change named
// by EdgeIndex; that case also writes the facing edge of the neighbouring cell.
void TsxSSStyleCache::Apply(TsxSSCellStyle& Style, int Kind, int EdgeIndex)
{
    if (Style.IsDefaultStyle()) {
        // Record 0 changes in place; its right and bottom edges follow left and top.
        TsxSSStyleRecord* R0 = Record0();
        // Record 0's hash follows its content, so it leaves the index before the overwrite and
        // rejoins after. Its count is saved because copying FWork overwrites it.
        Unhash(R0);
        const int32_t Count = R0->RefCount;
        *R0 = Style.FWork;
        R0->Slot = 0;
        R0->Edges[eRight] = R0->Edges[eLeft];
        R0->Edges[eBottom] = R0->Edges[eTop];
        R0->RefCount = Count;
        HashIn(R0);
        // The working copy is refreshed so it carries the mirrored edges. The generation counter
        // lets holders of record 0 see that it changed.
        Style.FWork = *R0;
        Style.FRecord = R0;
        ++FDefaultGeneration;
        FBook.Listener().DefaultStyleChanged();
        return;
    }
    FBook.SetModified();
    TsxSSStyleRecord* Cur = Style.FRecord;
    // Edits never change a shared record in place. The working copy is interned, which gives
    // either an existing equal record or a new one.
    TsxSSStyleRecord* New = FindOrAdd(Style.FWork);
    if (New != Cur) {
        Style.FRecord = New;
        if (Style.TiedToCell())
            Style.FStorage->SetCellStyle(Style.FCol, Style.FRow, New);  // releases the old record
        // A record no cell took (a style object's earlier one) goes; Cur may be freed already.
        ReleaseIfUnused(Cur);
    }
    // DC and DR give the neighbour across edges 0 to 3 (left, top, right, bottom), and (EdgeIndex
    // + 2) % 4 is the neighbour's facing edge. For example, the right edge (2) of column 5, row 3
    // sets the left edge (0) of column 6, row 3. FReentrant stops the neighbour's change from
    // mirroring back.
    if (Kind == 5 && EdgeIndex >= 0 && EdgeIndex < 4 && Style.TiedToCell() && !FReentrant) {
        static const int DC[4] = {-1, 0, 1, 0}, DR[4] = {0, -1, 0, 1};
        const int NC = Style.FCol + DC[EdgeIndex], NR = Style.FRow + DR[EdgeIndex];
        // Neighbours outside the sheet are skipped, such as the cell left of column 0.
        if (NC >= 0 && NR >= 0 && NC < sxMaxCols && NR < sxMaxRows) {
            TReentry Guard(FReentrant);
            const TsxSSEdgeRec E = Style.FWork.Edges[static_cast<size_t>(EdgeIndex)];
            // The temporary neighbour commits its edge to storage through this same Apply, and its
            // destructor runs when this block ends.
            TsxSSCellStyle Neighbour(*this, NC, NR, Style.FStorage);
            Neighbour.Borders().Edge((EdgeIndex + 2) % 4).SetEdge(E.Style, E.Color);
        }
    }
}

// ---- sub-styles ------------------------------------------------------------------------------

void TsxSSStyle::Changed()
{
    // Nothing is reported inside an update. Otherwise the OnChange handler runs first, and then
    // the owning cell style commits the change with this sub-style's kind.
    if (FUpdateCount > 0)
        return;
    if (OnChange)
        OnChange(this);
    FOwner.StyleChanged(this, FKind);
}

void TsxSSStyle::EndUpdate()
{
    // Only the call that brings the count back to zero reports a change; a call made when the
    // count is already zero does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

// With no font the getters report an empty name, size 10, no style bits, charset 1 and
// sxColorAuto.
std::string TsxSSFont::Name() const { return FOwner.Work().Font ? FOwner.Work().Font->Name : std::string(); }
int TsxSSFont::Size() const { return FOwner.Work().Font ? FOwner.Work().Font->Size : 10; }
uint8_t TsxSSFont::Style() const { return FOwner.Work().Font ? FOwner.Work().Font->Style : 0; }
uint8_t TsxSSFont::Charset() const { return FOwner.Work().Font ? FOwner.Work().Font->Charset : 1; }
TsxSSColor TsxSSFont::FontColor() const { return FOwner.Work().Font ? FOwner.Work().Font->Color : sxColorAuto; }

void TsxSSFont::SetFont(const std::string& Name, int Size, TsxSSColor Color, uint8_t Style, uint8_t Charset)
{
    // Read-only styles ignore the call. The font is interned first, so asking for the current
    // attributes returns the same record and ends without notifying.
    if (FOwner.ReadOnly())
        return;
    TsxSSStyleRecord& W = FOwner.WorkForUpdate();
    TsxSSFontRec* Old = W.Font;
    TsxSSFontRec* New = FOwner.Cache().GetFont(Name, Style, ClampColor(Color), ClampFontSize(Size), Charset);
    if (New == Old)
        return;
    const int OldHeight = Old ? Old->Extent.cy : 0;
    W.Font = New;
    // Passes the old and new sample heights to RescaleRow, which decides whether the row is
    // resized.
    FOwner.RescaleRow(OldHeight, New->Extent.cy);
    Changed();
}

TsxSSFontDesc TsxSSFont::AssignToDesc() const
{
    TsxSSFontDesc D;
    D.Name = Name();
    D.Style = Style();
    D.Size = Size();
    D.Charset = Charset();
    const TsxSSColor C = FontColor();
    // Colors below 56 are palette indexes and are turned into a color through the book palette;
    // any other value becomes black.
    D.Color = C < 56 ? FOwner.Cache().Book().Palette()[C] : clBlack;
    return D;
}

void TsxSSFont::Assign(const TPersistent* Source)
{
    // Another font's attributes go through SetFont, so clamping and notification apply; any other
    // source goes to the base class.
    if (const auto* F = dynamic_cast<const TsxSSFont*>(Source)) {
        SetFont(F->Name(), F->Size(), F->FontColor(), F->Style(), F->Charset());
        return;
    }
    TsxSSStyle::Assign(Source);
}

TsxSSFillStyle TsxSSBrush::Style() const { return FOwner.Work().FillStyle; }
TsxSSColor TsxSSBrush::BackgroundColor() const { return FOwner.Work().Background; }
TsxSSColor TsxSSBrush::ForegroundColor() const { return FOwner.Work().Foreground; }

void TsxSSBrush::SetBrush(TsxSSFillStyle Style, TsxSSColor Background, TsxSSColor Foreground)
{
    if (FOwner.ReadOnly())
        return;
    // All three values are clamped before comparing, so a request that clamps to the current
    // values changes nothing and sends no notification.
    Style = ClampFill(static_cast<int>(Style));
    Background = ClampColor(Background);
    Foreground = ClampColor(Foreground);
    TsxSSStyleRecord& W = FOwner.WorkForUpdate();
    if (W.FillStyle == Style && W.Background == Background && W.Foreground == Foreground)
        return;
    W.FillStyle = Style;
    W.Background = Background;
    W.Foreground = Foreground;
    Changed();
}

void TsxSSBrush::Assign(const TPersistent* Source)
{
    if (const auto* B = dynamic_cast<const TsxSSBrush*>(Source)) {
        SetBrush(B->Style(), B->BackgroundColor(), B->ForegroundColor());
        return;
    }
    TsxSSStyle::Assign(Source);
}

// The raw edge from the working copy, without the merged-cell and fill adjustments that Style
// applies.
TsxSSEdgeRec TsxSSEdgeStyle::Stored() const { return FOwner.Work().Edges[static_cast<size_t>(FIndex)]; }

// Reports the effective line style. An edge inside a merged range gives lsNone; for example, in a
// merge from column 2 to 4 the left edge of column 3 is inner. Otherwise an explicit style wins. A
// default edge on a cell with a non-solid fill or a background below 56 gives lsNone, and
// lsDefault otherwise.
TsxSSEdgeLineStyle TsxSSEdgeStyle::Style() const
{
    const TsxSSStyleRecord& W = FOwner.Work();
    const TsxSSEdgeRec E = Stored();
    if (!FOwner.IsDefaultStyle() && (W.Flags & sfMerged) && FOwner.TiedToCell()) {
        TRect M;
        const int C = FOwner.Col(), R = FOwner.Row();
        if (FOwner.Storage()->MergedCells().Find({C, R}, M)) {
            const bool Inner = (FIndex == eLeft && C != M.Left) || (FIndex == eTop && R != M.Top) ||
                               (FIndex == eRight && C != M.Right) || (FIndex == eBottom && R != M.Bottom);
            if (Inner)
                return TsxSSEdgeLineStyle::lsNone;
        }
    }
    if (E.Style != TsxSSEdgeLineStyle::lsDefault)
        return E.Style;
    if (FOwner.IsDefaultStyle())
        return TsxSSEdgeLineStyle::lsDefault;
    if (W.FillStyle != TsxSSFillStyle::fsSolid || W.Background < 56)
        return TsxSSEdgeLineStyle::lsNone;
    return TsxSSEdgeLineStyle::lsDefault;
}

TsxSSColor TsxSSEdgeStyle::Color() const
{
    // A default line reports sxColorAuto whatever color is stored.
    return Style() == TsxSSEdgeLineStyle::lsDefault ? sxColorAuto : Stored().Color;
}

void TsxSSEdgeStyle::SetPacked(const TsxSSEdgeRec& Edge) { SetEdge(Edge.Style, Edge.Color); }

void TsxSSEdgeStyle::SetEdge(TsxSSEdgeLineStyle Style, TsxSSColor Color)
{
    if (FOwner.ReadOnly())
        return;
    // Both values are clamped before comparing, so a write that matches the stored edge sends no
    // notification.
    TsxSSEdgeRec E{ClampLine(static_cast<int>(Style)), ClampColor(Color)};
    TsxSSEdgeRec& W = FOwner.WorkForUpdate().Edges[static_cast<size_t>(FIndex)];
    if (W == E)
        return;
    W = E;
    Changed();
}

void TsxSSEdgeStyle::Assign(const TPersistent* Source)
{
    if (const auto* E = dynamic_cast<const TsxSSEdgeStyle*>(Source)) {
        // Copies the stored edge, not the effective one, so the source's merged-cell and fill
        // adjustments are not carried over.
        SetPacked(E->Stored());
        return;
    }
    TsxSSStyle::Assign(Source);
}

TsxSSEdgeStyle& TsxSSBorderStyle::Edge(int Index)
{
    // Sub-objects are created on first use and owned here. In the default style, indexes 2 and 3
    // map to 0 and 1, so right and bottom reads and writes land on left and top. Apply then
    // mirrors them.
    Index = std::clamp(Index, 0, 3);
    // The default style has two edges: right and bottom are left and top.
    if (FOwner.IsDefaultStyle() && Index >= 2)
        Index -= 2;
    auto& E = FEdges[static_cast<size_t>(Index)];
    if (!E)
        E = std::make_unique<TsxSSEdgeStyle>(FOwner, Index);
    return *E;
}

void TsxSSBorderStyle::Assign(const TPersistent* Source)
{
    if (const auto* B = dynamic_cast<const TsxSSBorderStyle*>(Source)) {
        // Edge is non-const because it may create the object, hence the const_cast on the source.
        auto& Other = const_cast<TsxSSBorderStyle&>(*B);
        for (int i = 0; i < 4; ++i)
            Edge(i).Assign(&Other.Edge(i));
        return;
    }
    TsxSSStyle::Assign(Source);
}

// Default borders hold no state of their own; both views forward to the default style's left and
// top edges.
TsxSSEdgeStyle& TsxSSDefaultBorders::VerticalBorders() { return FOwner.Borders().Edge(eLeft); }
TsxSSEdgeStyle& TsxSSDefaultBorders::HorizontalBorders() { return FOwner.Borders().Edge(eTop); }

void TsxSSDefaultBorders::Assign(const TPersistent* Source)
{
    if (const auto* B = dynamic_cast<const TsxSSDefaultBorders*>(Source)) {
        auto& Other = const_cast<TsxSSDefaultBorders&>(*B);
        VerticalBorders().Assign(&Other.VerticalBorders());
        HorizontalBorders().Assign(&Other.HorizontalBorders());
        return;
    }
    TsxSSStyle::Assign(Source);
}

// ---- TsxSSCellStyle -----------------------------------------------------------------------------

TsxSSCellStyle::TsxSSCellStyle(TsxSSStyleCache& Cache, int Col, int Row, TsxSSDataStorage* Storage)
    : FCol(Col), FRow(Row), FCache(Cache), FStorage(Storage)
{
    // A cell without a style record, or a style not tied to a valid cell, starts from record 0.
    // Every setter edits the private copy FWork, and FRecord stays the shared record until Apply
    // swaps it.
    if (Storage && Col >= 0 && Row >= 0) {
        FRecord = Storage->GetCellRec(Col, Row).Style;
        if (!FRecord)
            FRecord = Cache.Record0();
    } else
        FRecord = Cache.Record0();
    FWork = *FRecord;
}

TsxSSCellStyle::TsxSSCellStyle(TsxSSStyleCache& Cache) : FCache(Cache)
{
    // An untied style starts as a copy of record 0.
    FRecord = Cache.Record0();
    FWork = *FRecord;
}

TsxSSCellStyle::~TsxSSCellStyle()
{
    // Writes the record back when the cell now holds a different one, then frees the record if
    // nothing references it. Contains skips a record that has already been freed.
    try {
        if (TiedToCell() && FCache.Contains(FRecord)) {
            if (FStorage->GetCellRec(FCol, FRow).Style != FRecord)
                FStorage->SetCellStyle(FCol, FRow, FRecord);
            FCache.ReleaseIfUnused(FRecord);
        } else if (!IsDefaultStyle())
            FCache.ReleaseIfUnused(FRecord);
    } catch (...) {
        // a failing listener must not escape a destructor
    }
}

bool TsxSSCellStyle::ReadOnly() const
{
    // A style is read-only if it is locked, the book is read-only, or its sheet is read-only; an
    // untied style skips the sheet test.
    if (FWork.Flags & sfLocked)
        return true;
    if (FCache.Book().ReadOnly())
        return true;
    return FStorage && FCache.Book().SheetReadOnly(*FStorage);
}

// The default style tests only its own locked flag, not the book or sheet.
bool TsxSSDefaultStyle::ReadOnly() const { return (FWork.Flags & sfLocked) != 0; }

void TsxSSDefaultStyle::Reload()
{
    // Reset calls this so the pointer and the working copy follow the reset record 0.
    FRecord = FCache.Record0();
    FWork = *FRecord;
}

TsxSSDefaultBorders& TsxSSDefaultStyle::DefaultBorders()
{
    if (!FDefaultBorders)
        FDefaultBorders = std::make_unique<TsxSSDefaultBorders>(*this);
    return *FDefaultBorders;
}

void TsxSSCellStyle::StyleChanged(TsxSSStyle* Sender, int Kind)
{
    // Inside an update nothing is committed, and edits wait in FWork until EndUpdate. An edge
    // change (kind 5) passes the edge's index so Apply can mirror it, and every other change
    // passes -1.
    if (FUpdateCount > 0)
        return;
    if (OnChange)
        OnChange(this);
    int Edge = -1;
    if (Kind == 5)
        if (auto* E = dynamic_cast<TsxSSEdgeStyle*>(Sender))
            Edge = E->Index();
    FCache.Apply(*this, Kind, Edge);
}

void TsxSSCellStyle::EndUpdate()
{
    // The final EndUpdate commits all pending edits at once with kind 8.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        StyleChanged(nullptr, 8);
}

void TsxSSCellStyle::RescaleRow(int OldExtent, int NewExtent)
{
    // Untied styles, loading books and rows at or past sxMaxRows are skipped, as are equal, zero
    // or negative extents. Otherwise header 1 scales this row from OldExtent to NewExtent.
    if (!TiedToCell() || FCache.Book().Loading() || FRow >= sxMaxRows)
        return;
    if (OldExtent == NewExtent || OldExtent <= 0 || NewExtent <= 0)
        return;
    FStorage->Header(1).ScaleSize(FRow, OldExtent, NewExtent);
}

TsxSSBorderStyle& TsxSSCellStyle::Borders()
{
    // Created on first use and kept for the life of this style, so the returned reference stays
    // valid.
    if (!FBorders)
        FBorders = std::make_unique<TsxSSBorderStyle>(*this);
    return *FBorders;
}

TsxSSBrush& TsxSSCellStyle::Brush()
{
    if (!FBrush)
        FBrush = std::make_unique<TsxSSBrush>(*this);
    return *FBrush;
}

TsxSSFont& TsxSSCellStyle::Font()
{
    if (!FFont)
        FFont = std::make_unique<TsxSSFont>(*this);
    return *FFont;
}

int TsxSSCellStyle::Format() const
{
    // Turns the stored format into a public index. Values up to 22 pass through and larger stored
    // values drop by 15 (38 gives 23); the short and long date formats report 35 and 36.
    const int F = FWork.Format;
    if (F == sxFormatShortDate)
        return 35;
    if (F == sxFormatLongDate)
        return 36;
    return F > 22 ? F - 15 : F;
}

void TsxSSCellStyle::SetFormatIndex(int Value)
{
    // Inverse of Format. Values 0 to 22 are kept, 23 to 34 gain 15 (34 becomes 49), 35 and 36
    // become the date formats, and anything else stores 0.
    int Stored = 0;
    if (Value >= 0 && Value <= 22)
        Stored = Value;
    else if (Value >= 23 && Value <= 34)
        Stored = Value + 15;
    else if (Value == 35)
        Stored = sxFormatShortDate;
    else if (Value == 36)
        Stored = sxFormatLongDate;
    SetStoredFormat(Stored);
}

void TsxSSCellStyle::SetStoredFormat(int Value)
{
    // An invalid format becomes 0 before the comparison, so it clears the format.
    Value = ValidFormat(Value);
    if (ReadOnly() || FWork.Format == Value)
        return;
    FWork.Format = static_cast<TxlsDataFormat>(Value);
    StyleChanged(nullptr, 7);
}

void TsxSSCellStyle::SetHorzTextAlign(TsxHorzTextAlign V)
{
    // Values past haJUSTIFY become haGENERAL.
    if (static_cast<int>(V) > static_cast<int>(TsxHorzTextAlign::haJUSTIFY))
        V = TsxHorzTextAlign::haGENERAL;
    if (ReadOnly() || FWork.HorzAlign == V)
        return;
    FWork.HorzAlign = V;
    StyleChanged(nullptr, 0);
}

void TsxSSCellStyle::SetVertTextAlign(TsxVertTextAlign V)
{
    // Values past vaJUSTIFY become vaCENTER.
    if (static_cast<int>(V) > static_cast<int>(TsxVertTextAlign::vaJUSTIFY))
        V = TsxVertTextAlign::vaCENTER;
    if (ReadOnly() || FWork.VertAlign == V)
        return;
    FWork.VertAlign = V;
    StyleChanged(nullptr, 0);
}

void TsxSSCellStyle::SetWordBreak(bool V)
{
    if (ReadOnly() || WordBreak() == V)
        return;
    // WordWrap is stored as 0 or 1, whatever value was passed.
    FWork.WordWrap = V ? 1 : 0;
    StyleChanged(nullptr, 0);
}

void TsxSSCellStyle::SetMerged(bool V)
{
    if (ReadOnly() || IsMerged() == V)
        return;
    // Only the merged bit changes; it commits with kind 1.
    FWork.Flags = static_cast<uint8_t>(V ? (FWork.Flags | sfMerged) : (FWork.Flags & ~sfMerged));
    StyleChanged(nullptr, 1);
}

void TsxSSCellStyle::SetLocked(bool V)
{
    if (ReadOnly() || Locked() == V)
        return;
    FWork.Flags = static_cast<uint8_t>(V ? (FWork.Flags | sfLocked) : (FWork.Flags & ~sfLocked));
    StyleChanged(nullptr, 2);
}

void TsxSSCellStyle::SetFlags(uint8_t V)
{
    // Bits other than locked and merged are dropped before the comparison.
    V &= sfLocked | sfMerged;
    if (ReadOnly() || FWork.Flags == V)
        return;
    FWork.Flags = V;
    StyleChanged(nullptr, 2);
}

void TsxSSCellStyle::Assign(const TPersistent* Source)
{
    // Copies every visible attribute of another cell style but keeps this style's merged flag. The
    // locked flag follows whether the source is read-only, so a source in a read-only book locks
    // this style. Other sources go to TPersistent.
    const auto* O = dynamic_cast<const TsxSSCellStyle*>(Source);
    if (!O) {
        TPersistent::Assign(Source);
        return;
    }
    if (ReadOnly() || O == this)
        return;
    const TsxSSStyleRecord& S = O->FWork;
    FWork.HorzAlign = S.HorzAlign;
    FWork.VertAlign = S.VertAlign;
    FWork.Format = S.Format;
    FWork.WordWrap = S.WordWrap;
    FWork.Edges = S.Edges;
    // The font is re-interned through this cache, and record 0's font stands in when the source
    // has none.
    FWork.Font = S.Font ? FCache.GetFontFromRec(*S.Font) : FCache.Record0()->Font;
    FWork.FillStyle = S.FillStyle;
    FWork.Background = S.Background;
    FWork.Foreground = S.Foreground;
    FWork.Flags = static_cast<uint8_t>(O->ReadOnly() ? (FWork.Flags | sfLocked) : (FWork.Flags & ~sfLocked));
    StyleChanged(nullptr, 8);
}

void TsxSSCellStyle::SetEdge(int EdgeIndex, int LineStyle, int Color)
{
    // Out-of-range edge indexes are ignored here, while Edge() would clamp them.
    if (EdgeIndex < 0 || EdgeIndex > 3)
        return;
    Borders().Edge(EdgeIndex).SetEdge(ClampLine(LineStyle), ClampColor(Color));
}

void TsxSSCellStyle::SetBrush(int FillStyle, int Background, int Foreground)
{
    Brush().SetBrush(ClampFill(FillStyle), ClampColor(Background), ClampColor(Foreground));
}

void TsxSSCellStyle::SetFormat(int Format) { SetStoredFormat(Format); }

void TsxSSCellStyle::SetFont(const TsxSSFontRec& Font)
{
    this->Font().SetFont(Font.Name, Font.Size, Font.Color, Font.Style, Font.Charset);
}

// Loads a whole record, clamping each field as the setters do, and commits once with kind 0. With
// AllEdges false, only edges that carry an explicit style overwrite this style's edges. A null
// font leaves the font unchanged.
void TsxSSCellStyle::SetStyleRecord(const TsxSSStyleRecord& Record, bool AllEdges)
{
    if (ReadOnly())
        return;
    FWork.FillStyle = ClampFill(static_cast<int>(Record.FillStyle));
    FWork.Background = ClampColor(Record.Background);
    FWork.Foreground = ClampColor(Record.Foreground);
    if (Record.Font) {
        TsxSSFontRec* Old = FWork.Font;
        FWork.Font = FCache.GetFontFromRec(*Record.Font);
        RescaleRow(Old ? Old->Extent.cy : 0, FWork.Font->Extent.cy);
    }
    for (size_t i = 0; i < 4; ++i)
        if (AllEdges || Record.Edges[i].Style != TsxSSEdgeLineStyle::lsDefault)
            FWork.Edges[i] = {ClampLine(static_cast<int>(Record.Edges[i].Style)), ClampColor(Record.Edges[i].Color)};
    FWork.Format = static_cast<TxlsDataFormat>(ValidFormat(Record.Format));
    const auto H = static_cast<int>(Record.HorzAlign) <= static_cast<int>(TsxHorzTextAlign::haJUSTIFY)
                       ? Record.HorzAlign
                       : TsxHorzTextAlign::haGENERAL;
    // A general horizontal alignment is not applied to a style tied to a cell, so that cell keeps
    // its current alignment.
    if (!(H == TsxHorzTextAlign::haGENERAL && TiedToCell()))
        FWork.HorzAlign = H;
    FWork.VertAlign = static_cast<int>(Record.VertAlign) <= static_cast<int>(TsxVertTextAlign::vaJUSTIFY)
                          ? Record.VertAlign
                          : TsxVertTextAlign::vaCENTER;
    FWork.WordWrap = Record.WordWrap ? 1 : 0;
    // Keeps this style's merged bit and takes only the locked bit from Record.
    FWork.Flags = static_cast<uint8_t>((FWork.Flags & sfMerged) | (Record.Flags & sfLocked));
    StyleChanged(nullptr, 0);
}

// ---- published properties -----------------------------------------------------------------------

const TPropertyTable* TsxSSFont::PropertyTable() const
{
    // Built on first call and shared by all fonts. Each Default applies to the property declared
    // just before it.
    static const TPropertyTable Table =
        TPropertyTable::Of<TsxSSFont>("TsxSSFont")
            .String("Name", [](TsxSSFont& F) { return F.Name(); }, [](TsxSSFont& F, std::string V) { F.SetName(V); })
            .Integer("Size", [](TsxSSFont& F) { return F.Size(); }, [](TsxSSFont& F, int V) { F.SetSize(V); })
            .Default(8)
            .Set("Style", [](TsxSSFont& F) { return static_cast<uint32_t>(F.Style()); },
                 [](TsxSSFont& F, uint32_t V) { F.SetStyle(static_cast<uint8_t>(V)); },
                 {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})
            .Default(0u)
            .Integer("Charset", [](TsxSSFont& F) { return static_cast<int>(F.Charset()); },
                     [](TsxSSFont& F, int V) { F.SetCharset(static_cast<uint8_t>(V)); })
            .Default(1)
            .Integer("FontColor", [](TsxSSFont& F) { return static_cast<int>(F.FontColor()); },
                     [](TsxSSFont& F, int V) { F.SetFontColor(ClampColor(V)); })
            .Default(0)
            .Build();
    return &Table;
}

const TPropertyTable* TsxSSBrush::PropertyTable() const
{
    // Built once; the color setters clamp before storing, like the brush setters.
    static const TPropertyTable Table =
        TPropertyTable::Of<TsxSSBrush>("TsxSSBrush")
            .Enum("Style", [](TsxSSBrush& B) { return B.Style(); }, [](TsxSSBrush& B, TsxSSFillStyle V) { B.SetStyle(V); },
                  FillNames)
            .Default(TsxSSFillStyle::fsSolid)
            .Integer("BackgroundColor", [](TsxSSBrush& B) { return static_cast<int>(B.BackgroundColor()); },
                     [](TsxSSBrush& B, int V) { B.SetBackgroundColor(ClampColor(V)); })
            .Default(56)
            .Integer("ForegroundColor", [](TsxSSBrush& B) { return static_cast<int>(B.ForegroundColor()); },
                     [](TsxSSBrush& B, int V) { B.SetForegroundColor(ClampColor(V)); })
            .Default(56)
            .Build();
    return &Table;
}

const TPropertyTable* TsxSSEdgeStyle::PropertyTable() const
{
    // Built once. Color is read through Color(), so a default line always reports sxColorAuto.
    static const TPropertyTable Table =
        TPropertyTable::Of<TsxSSEdgeStyle>("TsxSSEdgeStyle")
            .Integer("Color", [](TsxSSEdgeStyle& E) { return static_cast<int>(E.Color()); },
                     [](TsxSSEdgeStyle& E, int V) { E.SetColor(ClampColor(V)); })
            .Default(57)
            .Enum("Style", [](TsxSSEdgeStyle& E) { return E.Style(); },
                  [](TsxSSEdgeStyle& E, TsxSSEdgeLineStyle V) { E.SetStyle(V); }, LineNames)
            .Default(TsxSSEdgeLineStyle::lsDefault)
            .Build();
    return &Table;
}

const TPropertyTable* TsxSSBorderStyle::PropertyTable() const
{
    // Each edge is exposed as a nested object reached through the border style's accessors.
    static const TPropertyTable Table = TPropertyTable::Of<TsxSSBorderStyle>("TsxSSBorderStyle")
                                            .Object("Bottom", [](TsxSSBorderStyle& B) { return &B.Bottom(); })
                                            .Object("Left", [](TsxSSBorderStyle& B) { return &B.Left(); })
                                            .Object("Right", [](TsxSSBorderStyle& B) { return &B.Right(); })
                                            .Object("Top", [](TsxSSBorderStyle& B) { return &B.Top(); })
                                            .Build();
    return &Table;
}

const TPropertyTable* TsxSSDefaultBorders::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TsxSSDefaultBorders>("TsxSSDefaultBorders")
            .Object("HorizontalBorders", [](TsxSSDefaultBorders& B) { return &B.HorizontalBorders(); })
            .Object("VerticalBorders", [](TsxSSDefaultBorders& B) { return &B.VerticalBorders(); })
            .Build();
    return &Table;
}

const TPropertyTable* TsxSSCellStyle::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TsxSSCellStyle>("TsxSSCellStyle")
            .Object("Borders", [](TsxSSCellStyle& S) { return &S.Borders(); })
            .Object("Brush", [](TsxSSCellStyle& S) { return &S.Brush(); })
            .Object("Font", [](TsxSSCellStyle& S) { return &S.Font(); })
            .Integer("Format", [](TsxSSCellStyle& S) { return S.Format(); },
                     [](TsxSSCellStyle& S, int V) { S.SetFormatIndex(V); })
            .Default(0)
            .Enum("HorzTextAlign", [](TsxSSCellStyle& S) { return S.HorzTextAlign(); },
                  [](TsxSSCellStyle& S, TsxHorzTextAlign V) { S.SetHorzTextAlign(V); },
                  {"haGENERAL", "haLEFT", "haCENTER", "haRIGHT", "haFILL", "haJUSTIFY"})
            .Default(TsxHorzTextAlign::haGENERAL)
            .Enum("VertTextAlign", [](TsxSSCellStyle& S) { return S.VertTextAlign(); },
                  [](TsxSSCellStyle& S, TsxVertTextAlign V) { S.SetVertTextAlign(V); },
                  {"vaTOP", "vaCENTER", "vaBOTTOM", "vaJUSTIFY"})
            .Default(TsxVertTextAlign::vaCENTER)
            .Boolean("WordBreak", [](TsxSSCellStyle& S) { return S.WordBreak(); },
                     [](TsxSSCellStyle& S, bool V) { S.SetWordBreak(V); })
            .Default(false)
            .Build();
    return &Table;
}

const TPropertyTable* TsxSSDefaultStyle::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TsxSSDefaultStyle>("TsxSSDefaultStyle", TsxSSCellStyle::PropertyTable())
            .Object("Borders", [](TsxSSDefaultStyle& S) { return &S.DefaultBorders(); })
            .Build();
    return &Table;
}

} // namespace pendrel
