// Line store: the lines of a text with per-line data, fold flags and hidden lines, and the plain line search.
#include "editor/buffer/EasyStrings.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <typeinfo>

#include <sys/mman.h>

#include "platform/Cp1252.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

constexpr int AllToEnd = INT_MAX;

const std::vector<uint16_t>& NoCharData()
{
    static const std::vector<uint16_t> empty;
    return empty;
}

} // namespace

// Large blocks ask for huge pages: loading a big file then costs far fewer page faults
// and TLB misses. Only advice; nothing depends on it.
void easy_detail::AdviseHugePages(const void* Address, size_t Size)
{
    constexpr uintptr_t Huge = uintptr_t{1} << 21;
    if (Size < 8 * Huge)
        return;
    uintptr_t from = (reinterpret_cast<uintptr_t>(Address) + Huge - 1) & ~(Huge - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(Address) + Size) & ~(Huge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

namespace {

using easy_detail::AdviseHugePages;

void CheckLength(size_t Length)
{
    if (Length > std::numeric_limits<uint32_t>::max())
        throw EEasyEditError("Line too long");
}

} // namespace

// ---- the fold operations' bracket ------------------------------------------------------
class TEasyStrings::TFoldBracket {
public:
    TFoldBracket(TEasyStrings& Owner, int From) : FOwner(Owner), FSaved(Owner.FFoldingUpdate), FFrom(From)
    {
        FOwner.FFoldingUpdate = true;
        FOwner.Changing();
    }
    ~TFoldBracket() noexcept(false)
    {
        FOwner.RecordChange(FFrom, AllToEnd);
        // The change event still sees the fold flag: listeners take it for a fold, not an edit.
        struct TRestore {
            TEasyStrings& Owner;
            bool Saved;
            ~TRestore() { Owner.FFoldingUpdate = Saved; }
        } restore{FOwner, FSaved};
        if (std::uncaught_exceptions() == FExceptions)
            FOwner.Changed();
    }
    TFoldBracket(const TFoldBracket&) = delete;
    TFoldBracket& operator=(const TFoldBracket&) = delete;

private:
    TEasyStrings& FOwner;
    bool FSaved;
    int FFrom;
    int FExceptions = std::uncaught_exceptions();
};

// ---- life ---------------------------------------------------------------------------------
TEasyStrings::TEasyStrings() = default;

TEasyStrings::~TEasyStrings()
{
    OnChange = nullptr;
    OnChanging = nullptr;
    OnLineText = nullptr;
    ClearLines();
}

// ---- events and the changed range ------------------------------------------------------------
void TEasyStrings::SetUpdateState(bool Updating)
{
    if (Updating) {
        ChangedFrom = -1;
        ChangedTo = -1;
        if (OnChanging)
            OnChanging(this);
    } else if (OnChange) {
        OnChange(this);
    }
}

void TEasyStrings::Changing()
{
    if (UpdateCount() > 0)
        return;
    ChangedFrom = -1;
    ChangedTo = -1;
    if (OnChanging)
        OnChanging(this);
}

void TEasyStrings::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TEasyStrings::RecordChange(int From, int To)
{
    ChangedFrom = ChangedFrom == -1 ? From : std::min(ChangedFrom, From);
    ChangedTo = ChangedTo == -1 ? To : std::max(ChangedTo, To);
}

// ---- line records ------------------------------------------------------------------------------
TEasyStrings::TLineExtra& TEasyStrings::ExtraOf(TLineRec& Rec)
{
    if (!Rec.Extra)
        Rec.Extra = std::make_unique<TLineExtra>();
    return *Rec.Extra;
}

void TEasyStrings::ReleaseSlice(TLineRec& Rec)
{
    if (!Rec.Sliced)
        return;
    Rec.Sliced = 0;
    Rec.Text = nullptr;
    Rec.Length = 0;
    if (--FBlockRefs == 0)
        FBlock.reset();
}

void TEasyStrings::StoreText(TLineRec& Rec, std::string&& S)
{
    CheckLength(S.size());
    ReleaseSlice(Rec);
    if (S.empty()) {
        if (Rec.Extra)
            Rec.Extra->OwnText.reset();
        Rec.Text = nullptr;
        Rec.Length = 0;
        return;
    }
    // A bare buffer: the line's length is kept in the record already.
    auto text = std::make_unique_for_overwrite<char[]>(S.size());
    std::memcpy(text.get(), S.data(), S.size());
    TLineExtra& extra = ExtraOf(Rec);
    extra.OwnText = std::move(text);
    Rec.Text = extra.OwnText.get();
    Rec.Length = static_cast<uint32_t>(S.size());
}

std::string_view TEasyStrings::RawView(int Index) const
{
    if (!Valid(Index))
        return {};
    const TLineRec& rec = FLines[static_cast<size_t>(Index)];
    return rec.Text ? std::string_view(rec.Text, rec.Length) : std::string_view();
}

void TEasyStrings::GrowFor(size_t Needed)
{
    size_t cap = FLines.capacity();
    if (Needed <= cap)
        return;
    size_t next = cap + static_cast<size_t>(EasyGrowDelta(static_cast<int>(std::min<size_t>(cap, INT_MAX))));
    FLines.reserve(std::max(next, Needed));
}

// ---- the TStrings contract ------------------------------------------------------------------------
std::string TEasyStrings::Get(int Index) const
{
    std::string s(RawView(Index));
    if (OnLineText && Valid(Index))
        OnLineText(const_cast<TEasyStrings*>(this), s, false);
    return s;
}

void TEasyStrings::Put(int Index, const std::string& S)
{
    if (!Valid(Index))
        return;
    Changing();
    std::string s = S;
    if (OnLineText)
        OnLineText(this, s, true);
    StoreText(FLines[static_cast<size_t>(Index)], std::move(s));
    RecordChange(Index, Index);
    Changed();
}

TObject* TEasyStrings::GetObject(int Index) const
{
    if (!Valid(Index))
        return nullptr;
    const TLineRec& rec = FLines[static_cast<size_t>(Index)];
    return rec.Extra ? rec.Extra->Data : nullptr;
}

void TEasyStrings::PutObject(int Index, TObject* AObject)
{
    if (!Valid(Index))
        return;
    TLineRec& rec = FLines[static_cast<size_t>(Index)];
    if (!AObject && !rec.Extra)
        return;
    Changing();
    ExtraOf(rec).Data = AObject;
    Changed();
}

void TEasyStrings::InsertLine(int Index, std::string S, TObject* AObject)
{
    if (OnLineText)
        OnLineText(this, S, true);
    TLineRec rec;
    StoreText(rec, std::move(S));
    if (AObject)
        ExtraOf(rec).Data = AObject;
    if (GetCount() == INT_MAX)
        throw EEasyEditError("Too many lines");
    GrowFor(FLines.size() + 1);
    FLines.insert(static_cast<size_t>(Index), std::move(rec));
    // Hidden marks at or after the new line move down with their lines.
    if (FHiddenLinesEnabled && !FHiddenStale) {
        std::vector<int>& marks = FHiddenLines.List();
        for (auto it = std::lower_bound(marks.begin(), marks.end(), Index); it != marks.end(); ++it)
            ++*it;
        FHiddenLines.LastFound = -1;
    }
    RecordChange(Index, AllToEnd);
}

void TEasyStrings::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TEasyStrings::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    if (Index < 0 || Index > GetCount())
        return;
    Changing();
    InsertLine(Index, S, AObject);
    Changed();
}

int TEasyStrings::Add(const std::string& S) { return AddObject(S, nullptr); }

int TEasyStrings::AddObject(const std::string& S, TObject* AObject)
{
    int index = GetCount();
    InsertObject(index, S, AObject);
    return index;
}

void TEasyStrings::Delete(int Index)
{
    if (!Valid(Index))
        return;
    Changing();
    ReleaseSlice(FLines[static_cast<size_t>(Index)]);
    FLines.erase(static_cast<size_t>(Index));
    if (FHiddenLinesEnabled && !FHiddenStale) {
        std::vector<int>& marks = FHiddenLines.List();
        auto it = std::lower_bound(marks.begin(), marks.end(), Index);
        if (it != marks.end() && *it == Index)
            it = marks.erase(it);
        for (; it != marks.end(); ++it)
            --*it;
        FHiddenLines.LastFound = -1;
    }
    RecordChange(Index, AllToEnd);
    Changed();
}

void TEasyStrings::ClearLines()
{
    FLines.clear();
    FLines.shrink_to_fit();
    FBlock.reset();
    FBlockRefs = 0;
    FHiddenLines.Clear();
    FHiddenStale = false;
}

void TEasyStrings::Clear()
{
    Changing();
    ClearLines();
    RebuildHiddenLines();
    RecordChange(0, AllToEnd);
    Changed();
}

void TEasyStrings::Exchange(int Index1, int Index2)
{
    if (!Valid(Index1) || !Valid(Index2))
        return;
    Changing();
    if (Index1 != Index2) {
        // Text, CharData and object travel; flags, states and levels stay with the positions.
        TLineRec& a = FLines[static_cast<size_t>(Index1)];
        TLineRec& b = FLines[static_cast<size_t>(Index2)];
        std::swap(a.Text, b.Text);
        std::swap(a.Length, b.Length);
        std::swap(a.Sliced, b.Sliced);
        std::swap(a.Extra, b.Extra);
    }
    RecordChange(std::min(Index1, Index2), std::max(Index1, Index2));
    Changed();
}

void TEasyStrings::SetCapacity(int NewCapacity)
{
    size_t cap = static_cast<size_t>(std::max(NewCapacity, GetCount()));
    if (cap > FLines.capacity()) {
        FLines.reserve(cap);
    } else if (cap < FLines.capacity()) {
        FLines.shrink_to(cap);
    }
    RebuildHiddenLines();
}

// ---- loading and saving ---------------------------------------------------------------------------
void TEasyStrings::LoadBlock(std::unique_ptr<char[]> Block, size_t Size)
{
    TStringsUpdate bracket(*this);
    ClearLines();
    RecordChange(0, AllToEnd);
    const char* p = Block.get();
    const char* end = p + Size;
    const bool hasCR = Size > 0 && std::memchr(p, '\r', Size) != nullptr;

    // First count the lines, so the array is allocated once at its exact size.
    size_t count = 0;
    if (!hasCR) {
        for (const char* q = p; q < end;) {
            auto* nl = static_cast<const char*>(std::memchr(q, '\n', static_cast<size_t>(end - q)));
            ++count;
            if (!nl)
                break;
            q = nl + 1;
        }
    } else {
        for (const char* q = p; q < end; ++q)
            if (*q == '\n' || (*q == '\r' && (q + 1 == end || q[1] != '\n')))
                ++count;
        if (Size > 0 && end[-1] != '\n' && end[-1] != '\r')
            ++count;
    }
    if (count > static_cast<size_t>(INT_MAX))
        throw EEasyEditError("Too many lines");
    if (count == 0)
        return;
    FLines.reserve(count);
    AdviseHugePages(FLines.data(), count * sizeof(TLineRec));
    FBlock = std::move(Block);

    auto addSlice = [this](const char* From, const char* To) {
        CheckLength(static_cast<size_t>(To - From));
        TLineRec& rec = FLines.emplace_back();
        if (To > From) {
            rec.Text = From;
            rec.Length = static_cast<uint32_t>(To - From);
            rec.Sliced = 1;
            ++FBlockRefs;
        }
    };
    const char* q = p;
    while (q < end) {
        const char* brk;
        if (!hasCR) {
            brk = static_cast<const char*>(std::memchr(q, '\n', static_cast<size_t>(end - q)));
            if (!brk)
                brk = end;
        } else {
            brk = q;
            while (brk < end && *brk != '\n' && *brk != '\r')
                ++brk;
        }
        addSlice(q, brk);
        if (brk == end)
            break;
        q = brk + ((*brk == '\r' && brk + 1 < end && brk[1] == '\n') ? 2 : 1);
    }
    if (FBlockRefs == 0)
        FBlock.reset();

    // The owner's hook sees every line as it is stored.
    if (OnLineText) {
        for (size_t i = 0; i < FLines.size(); ++i) {
            TLineRec& rec = FLines[i];
            std::string_view before = rec.Text ? std::string_view(rec.Text, rec.Length) : std::string_view();
            std::string s(before);
            OnLineText(this, s, true);
            if (s != before)
                StoreText(rec, std::move(s));
        }
    }
    RebuildHiddenLines();
}

void TEasyStrings::SetText(std::string_view Text)
{
    auto block = std::make_unique_for_overwrite<char[]>(std::max<size_t>(Text.size(), 1));
    AdviseHugePages(block.get(), Text.size());
    if (!Text.empty())
        std::memcpy(block.get(), Text.data(), Text.size());
    LoadBlock(std::move(block), Text.size());
}

void TEasyStrings::LoadFromStream(TStream& Stream)
{
    int64_t size = Stream.Size() - Stream.Position();
    if (size < 0)
        size = 0;
    if (static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max() / 2)
        throw EEasyEditError("File too large");
    auto block = std::make_unique_for_overwrite<char[]>(std::max<size_t>(static_cast<size_t>(size), 1));
    AdviseHugePages(block.get(), static_cast<size_t>(size));
    int64_t got = 0;
    while (got < size) {
        int64_t n = Stream.Read(block.get() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    LoadBlock(std::move(block), static_cast<size_t>(got));
}

void TEasyStrings::SaveToStream(TStream& Stream) const
{
    std::string_view brk = LineBreak == TEasyLineBreak::lbCRLF ? "\r\n" : (LineBreak == TEasyLineBreak::lbCR ? "\r" : "\n");
    constexpr size_t Chunk = size_t{1} << 20;
    size_t total = 0;
    for (size_t i = 0; i < FLines.size(); ++i)
        total += FLines[i].Length + brk.size();
    std::string buffer;
    buffer.reserve(std::min(total, Chunk) + 16);
    auto flush = [&]() {
        if (!buffer.empty()) {
            Stream.WriteBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
            buffer.clear();
        }
    };
    for (size_t i = 0; i < FLines.size(); ++i) {
        const TLineRec& rec = FLines[i];
        if (rec.Length >= Chunk) {
            flush();
            Stream.WriteBuffer(rec.Text, rec.Length);
        } else {
            if (buffer.size() + rec.Length > Chunk)
                flush();
            if (rec.Length)
                buffer.append(rec.Text, rec.Length);
        }
        buffer.append(brk);
    }
    flush();
}

// ---- per-line data ------------------------------------------------------------------------------------
const std::vector<uint16_t>& TEasyStrings::GetCharData(int Index) const
{
    if (!Valid(Index))
        return NoCharData();
    const TLineRec& rec = FLines[static_cast<size_t>(Index)];
    return rec.Extra ? rec.Extra->CharData : NoCharData();
}

std::vector<uint16_t>& TEasyStrings::CharData(int Index)
{
    if (!Valid(Index))
        throw EEasyEditError(Format(SListIndexError, {Index}));
    return ExtraOf(FLines[static_cast<size_t>(Index)]).CharData;
}

void TEasyStrings::SetCharData(int Index, std::vector<uint16_t> Data)
{
    if (!Valid(Index))
        return;
    TLineRec& rec = FLines[static_cast<size_t>(Index)];
    if (Data.empty() && !rec.Extra)
        return;
    ExtraOf(rec).CharData = std::move(Data);
}

std::string TEasyStrings::GetCharDataText(int Index) const
{
    const std::vector<uint16_t>& data = GetCharData(Index);
    std::string r(data.size() * 2, '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        r[2 * i] = static_cast<char>(data[i] & 0xFF);
        r[2 * i + 1] = static_cast<char>(data[i] >> 8);
    }
    return r;
}

uint16_t TEasyStrings::GetCharValue(int Index, int Position) const
{
    const std::vector<uint16_t>& data = GetCharData(Index);
    if (Position < 1 || static_cast<size_t>(Position) > data.size())
        return 65535;
    return data[static_cast<size_t>(Position - 1)];
}

void TEasyStrings::SetCharValues(int Index, int Position, uint16_t Value, int Count)
{
    if (!Valid(Index) || Position < 1 || Count <= 0)
        return;
    std::vector<uint16_t>& data = CharData(Index);
    size_t from = static_cast<size_t>(Position - 1);
    size_t to = from + static_cast<size_t>(Count);
    if (to > data.size())
        data.resize(to, 65535);
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(from), data.begin() + static_cast<std::ptrdiff_t>(to), Value);
}

uint16_t TEasyStrings::GetStartState(int Index) const { return Valid(Index) ? FLines[static_cast<size_t>(Index)].StartState : 0; }
uint16_t TEasyStrings::GetEndState(int Index) const { return Valid(Index) ? FLines[static_cast<size_t>(Index)].EndState : 0; }
uint8_t TEasyStrings::GetFlags(int Index) const { return Valid(Index) ? FLines[static_cast<size_t>(Index)].Flags : 0; }
uint8_t TEasyStrings::GetLevel(int Index) const { return Valid(Index) ? FLines[static_cast<size_t>(Index)].Level : 0; }
uint16_t TEasyStrings::GetParaIndex(int Index) const { return Valid(Index) ? FLines[static_cast<size_t>(Index)].ParaIndex : 65535; }
uint16_t TEasyStrings::GetParaIndex2(int Index) const { return Valid(Index) ? FLines[static_cast<size_t>(Index)].ParaIndex2 : 65535; }
bool TEasyStrings::GetHidden(int Index) const { return Valid(Index) && FLines[static_cast<size_t>(Index)].Hidden != 0; }

void TEasyStrings::SetStartState(int Index, uint16_t Value)
{
    if (Valid(Index))
        FLines[static_cast<size_t>(Index)].StartState = Value;
}

void TEasyStrings::SetEndState(int Index, uint16_t Value)
{
    if (Valid(Index))
        FLines[static_cast<size_t>(Index)].EndState = Value;
}

void TEasyStrings::SetFlags(int Index, uint8_t Value)
{
    if (Valid(Index))
        FLines[static_cast<size_t>(Index)].Flags = Value;
}

void TEasyStrings::SetLevel(int Index, uint8_t Value)
{
    if (Valid(Index))
        FLines[static_cast<size_t>(Index)].Level = Value;
}

void TEasyStrings::SetParaIndex(int Index, uint16_t Value)
{
    if (Valid(Index))
        FLines[static_cast<size_t>(Index)].ParaIndex = Value;
}

void TEasyStrings::SetParaIndex2(int Index, uint16_t Value)
{
    if (Valid(Index))
        FLines[static_cast<size_t>(Index)].ParaIndex2 = Value;
}

// ---- folding ----------------------------------------------------------------------------------------------
void TEasyStrings::RebuildHiddenLines() const
{
    FHiddenLines.Clear();
    FHiddenStale = false;
    if (!FHiddenLinesEnabled)
        return;
    std::vector<int>& marks = FHiddenLines.List();
    for (size_t i = 0; i < FLines.size(); ++i)
        if (FLines[i].Hidden)
            marks.push_back(static_cast<int>(i));
}

void TEasyStrings::EnsureHiddenLines() const
{
    if (FHiddenStale)
        RebuildHiddenLines();
}

const TEasyVisibleLinesList& TEasyStrings::HiddenLines() const
{
    EnsureHiddenLines();
    return FHiddenLines;
}

void TEasyStrings::SetVisible(int Index, bool Visible)
{
    TLineRec& rec = FLines[static_cast<size_t>(Index)];
    const uint8_t hidden = Visible ? 0 : 1;
    if (rec.Hidden == hidden)
        return;
    rec.Hidden = hidden;
    if (!FHiddenLinesEnabled || FHiddenStale)
        return;
    // Marks at the end are kept at once; anything else waits for one rebuild.
    std::vector<int>& marks = FHiddenLines.List();
    if (!Visible && (marks.empty() || marks.back() < Index))
        marks.push_back(Index);
    else if (Visible && !marks.empty() && marks.back() == Index)
        marks.pop_back();
    else
        FHiddenStale = true;
    FHiddenLines.LastFound = -1;
}

void TEasyStrings::SetLineVisible(int Index, bool Visible)
{
    if (!Valid(Index))
        return;
    TFoldBracket bracket(*this, Index);
    SetVisible(Index, Visible);
}

bool TEasyStrings::IsLineVisible(int Index) const
{
    // The hidden list mirrors the Hidden bytes while it is switched on.
    return !FHiddenLinesEnabled || !Valid(Index) || FLines[static_cast<size_t>(Index)].Hidden == 0;
}

bool TEasyStrings::IsLineExpanded(int Index) const { return (GetFlags(Index) & lfExpanded) != 0; }
bool TEasyStrings::IsLineCollapsed(int Index) const { return (GetFlags(Index) & lfCollapsed) != 0; }

void TEasyStrings::SetLineOutsideBlock(int Index, bool Value)
{
    if (!Valid(Index))
        return;
    TFoldBracket bracket(*this, Index);
    TLineRec& rec = FLines[static_cast<size_t>(Index)];
    if (Value) {
        rec.Flags = static_cast<uint8_t>(rec.Flags & ~lfInBlock);
        SetVisible(Index, true);
        return;
    }
    rec.Flags = static_cast<uint8_t>(rec.Flags | lfInBlock);
    // Line 0 has no line before it: it counts as visible and not collapsed.
    if (Index > 0) {
        const TLineRec& prev = FLines[static_cast<size_t>(Index - 1)];
        if (prev.Hidden || (prev.Flags & lfCollapsed))
            SetVisible(Index, false);
    }
}

void TEasyStrings::UpdateBlock(int Index)
{
    const bool expanded = (FLines[static_cast<size_t>(Index)].Flags & lfExpanded) != 0;
    const int count = GetCount();
    int i = Index + 1;
    if (i >= count)
        return;
    const uint8_t level = FLines[static_cast<size_t>(i)].Level;
    for (; i < count; ++i) {
        TLineRec& rec = FLines[static_cast<size_t>(i)];
        if (!(rec.Flags & lfInBlock) || rec.Level < level)
            break;
        if (expanded && (rec.Flags & lfCollapsed))
            rec.Flags = static_cast<uint8_t>((rec.Flags & ~lfCollapsed) | lfExpanded);
        SetVisible(i, expanded);
    }
}

void TEasyStrings::SetLineExpanded(int Index, bool Value)
{
    if (!Valid(Index))
        return;
    TFoldBracket bracket(*this, Index);
    TLineRec& rec = FLines[static_cast<size_t>(Index)];
    rec.Flags = static_cast<uint8_t>(rec.Flags & ~(lfExpanded | lfCollapsed));
    if (Value)
        rec.Flags = static_cast<uint8_t>(rec.Flags | lfExpanded);
    UpdateBlock(Index);
}

void TEasyStrings::SetLineCollapsed(int Index, bool Value)
{
    if (!Valid(Index))
        return;
    TFoldBracket bracket(*this, Index);
    TLineRec& rec = FLines[static_cast<size_t>(Index)];
    rec.Flags = static_cast<uint8_t>(rec.Flags & ~(lfExpanded | lfCollapsed));
    if (Value)
        rec.Flags = static_cast<uint8_t>(rec.Flags | lfCollapsed);
    UpdateBlock(Index);
}

void TEasyStrings::ExpandEnclosingBlock(int Index)
{
    for (int i = std::min(Index, GetCount()) - 1; i >= 0; --i)
        if (IsLineCollapsed(i)) {
            SetLineExpanded(i, true);
            return;
        }
}

void TEasyStrings::SetHiddenLinesEnabled(bool Value)
{
    FHiddenLinesEnabled = Value;
    RebuildHiddenLines();
}

int TEasyStrings::HiddenCount() const { return FHiddenLinesEnabled ? HiddenLines().Count() : 0; }

int TEasyStrings::LineToRow(int Index)
{
    if (!FHiddenLinesEnabled || HiddenLines().Count() == 0)
        return Index;
    // The hidden lines before Index: the last mark below it, plus one.
    FHiddenLines.CompareByRow = false;
    int k = -1;
    FHiddenLines.FindLastAtOrBefore(Index - 1, k);
    return Index - (k + 1);
}

int TEasyStrings::RowToLine(int Row)
{
    if (!FHiddenLinesEnabled || HiddenLines().Count() == 0)
        return Row;
    // The last mark whose row is at or before Row; each mark up to it pushes the line down.
    FHiddenLines.CompareByRow = true;
    int k = -1;
    FHiddenLines.FindLastAtOrBefore(Row, k);
    FHiddenLines.CompareByRow = false;
    return Row + (k + 1);
}

// ---- SearchLines ------------------------------------------------------------------------------------------------
namespace {

std::string PrepareLine(const TStrings& Lines, int Index, bool Upper)
{
    // A plain line store without a hook is read in place (descendants may answer Get their own way).
    auto* store = typeid(Lines) == typeid(TEasyStrings) ? static_cast<const TEasyStrings*>(&Lines) : nullptr;
    std::string s = store && !store->OnLineText ? std::string(TrimRightBlanksView(store->RawView(Index)))
                                                : std::string(TrimRightBlanksView(Lines.Get(Index)));
    return Upper ? UpperCase(s) : s;
}

bool IsWholeWord(const std::string& Line, int Column, int Len, const TCharSet& Delimiters)
{
    if (Column > 1 && !Delimiters.Contains(Line[static_cast<size_t>(Column - 2)]))
        return false;
    size_t after = static_cast<size_t>(Column - 1) + static_cast<size_t>(std::max(Len, 0));
    return after >= Line.size() || Delimiters.Contains(Line[after]);
}

} // namespace

bool SearchLines(const std::string& Text, const TStrings& Lines, int Options, const TCharSet& Delimiters, TPoint& Pos,
                 int& Len, const TEasySearchCompare& Compare)
{
    Len = static_cast<int>(Text.size());
    const int count = Lines.Count();
    if (Text.empty() || count == 0)
        return false;
    const bool upper = !(Options & lsoCaseSensitive) && !Compare;
    const bool whole = (Options & lsoWholeWords) != 0;
    const bool forward = (Options & lsoForward) != 0;
    const std::string text = upper ? UpperCase(Text) : Text;

    auto tryLine = [&](const std::string& line, int& x) -> bool {
        // One line from column x on (forward) or back (backward); whole-word misses are searched past.
        for (;;) {
            int col = 0;
            int len = Len;
            if (Compare) {
                col = x;
                if (!Compare(line, col, forward, len))
                    return false;
            } else {
                col = forward ? PosFrom(text, line, x) : LastPosFrom(text, line, x);
                if (col == 0)
                    return false;
            }
            if (!whole || IsWholeWord(line, col, len, Delimiters)) {
                x = col;
                Len = len;
                return true;
            }
            x = forward ? col + 1 : col - 1;
            if (forward ? x > static_cast<int>(line.size()) : x <= 0)
                return false;
        }
    };

    int y = Pos.Y;
    int x = Pos.X;
    if (forward) {
        if (y < 0) {
            y = 0;
            x = 1;
        }
        for (; y < count; ++y, x = 1) {
            std::string line = PrepareLine(Lines, y, upper);
            if (x < 1)
                x = 1;
            if (static_cast<int>(line.size()) < x && !(Compare && line.empty() && x == 1))
                continue;
            if (tryLine(line, x)) {
                Pos = {x, y};
                return true;
            }
        }
        return false;
    }
    if (y >= count) {
        y = count - 1;
        x = INT_MAX;
    }
    for (bool first = true; y >= 0; --y, first = false) {
        std::string line = PrepareLine(Lines, y, upper);
        // The start line from Pos.X, earlier lines from their end, both within the trimmed text.
        x = first ? std::min(x, static_cast<int>(line.size())) : static_cast<int>(line.size());
        if (x <= 0 && !(Compare && line.empty() && x == 0))
            continue;
        if (tryLine(line, x)) {
            Pos = {x, y};
            return true;
        }
    }
    return false;
}

} // namespace pendrel
