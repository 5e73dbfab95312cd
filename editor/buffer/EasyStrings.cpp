// Line store: the lines of a text with per-line data, fold flags and hidden lines, and the plain line search.
#include "editor/buffer/EasyStrings.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <new>
#include <typeinfo>

#include <sys/mman.h>

#include "platform/Cp1252.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

constexpr int AllToEnd = INT_MAX;
// A line record bit beside the header's: the own text has room behind it, its capacity kept
// in the word before the text (long lines, so that a typed character moves only the tail).
constexpr uint8_t bRoomy = 4;
// The line's text is known to hold no tab (cleared whenever the text changes in a way that
// could bring one), so a long line is searched for tabs once, not on every repaint.
constexpr uint8_t bNoTab = 8;
// Own texts at least this long are allocated with room.
constexpr size_t RoomyLength = size_t{1} << 16;

size_t RoomOf(const char* Text) { return *reinterpret_cast<const size_t*>(Text - sizeof(size_t)); }

char* NewRoomyText(size_t Capacity)
{
    char* block = new char[Capacity + sizeof(size_t)];
    *reinterpret_cast<size_t*>(block) = Capacity;
    return block + sizeof(size_t);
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
        if (FOwner.FFoldBatch > 0)
            return;
        FOwner.FFoldingUpdate = true;
        FOwner.Changing();
    }
    ~TFoldBracket() noexcept(false)
    {
        FOwner.RecordChange(FFrom, AllToEnd);
        // Inside a batch the batch's end reports the change.
        if (FOwner.FFoldBatch > 0)
            return;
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

// ---- blocks ---------------------------------------------------------------------------------------
// A block's lines: the records, and per line the values and states (Tok) and the object and
// paragraph indices (Rare), each of the latter two empty until a line of the block needs it.
struct TEasyStrings::TBlock {
    std::vector<TLineRec> Rec;
    std::vector<TLineTok> Tok;
    std::vector<TLineRare> Rare;

    size_t size() const { return Rec.size(); }
    void MakeTok() { Tok.resize(Rec.size()); }
    void MakeRare() { Rare.resize(Rec.size()); }
    // Count empty value slots before Pos. The slots own no more than a pointer, so they are
    // relocated as bytes: the opened places are then made empty without releasing anything.
    static void OpenTok(std::vector<TLineTok>& Values, size_t Pos, size_t Count)
    {
        const size_t old = Values.size();
        Values.resize(old + Count);
        TLineTok* v = Values.data();
        std::memmove(static_cast<void*>(v + Pos + Count), static_cast<const void*>(v + Pos), (old - Pos) * sizeof(TLineTok));
        for (size_t i = Pos; i < Pos + Count; ++i)
            new (static_cast<void*>(v + i)) TLineTok();
    }
    // Drops the slots [From, To), which hold nothing (their values were given back).
    static void EraseTok(std::vector<TLineTok>& Values, size_t From, size_t To)
    {
        const size_t n = To - From;
        TLineTok* v = Values.data();
        std::memmove(static_cast<void*>(v + From), static_cast<const void*>(v + To), (Values.size() - To) * sizeof(TLineTok));
        for (size_t i = Values.size() - n; i < Values.size(); ++i)
            new (static_cast<void*>(v + i)) TLineTok();
        Values.resize(Values.size() - n);
    }
    // Count default lines before Pos.
    void Open(size_t Pos, size_t Count)
    {
        // A block that grows line by line takes its full room at once.
        if (Rec.capacity() < Rec.size() + Count) {
            const size_t room = std::max(Rec.size() + Count, BlockLines);
            Rec.reserve(room);
            if (!Tok.empty())
                Tok.reserve(room);
        }
        if (Count == 1) {
            // One line, the common case of typing and pasting: no general fill insert.
            Rec.emplace(Rec.begin() + static_cast<std::ptrdiff_t>(Pos));
            if (!Tok.empty())
                OpenTok(Tok, Pos, 1);
            if (!Rare.empty())
                Rare.emplace(Rare.begin() + static_cast<std::ptrdiff_t>(Pos));
            return;
        }
        Rec.insert(Rec.begin() + static_cast<std::ptrdiff_t>(Pos), Count, TLineRec{});
        if (!Tok.empty())
            OpenTok(Tok, Pos, Count);
        if (!Rare.empty())
            Rare.insert(Rare.begin() + static_cast<std::ptrdiff_t>(Pos), Count, TLineRare{});
    }
    // Drops the records [From, To) (their resources were given back already).
    void Erase(size_t From, size_t To)
    {
        auto cut = [From, To](auto& V) {
            if (!V.empty())
                V.erase(V.begin() + static_cast<std::ptrdiff_t>(From), V.begin() + static_cast<std::ptrdiff_t>(To));
        };
        cut(Rec);
        if (!Tok.empty())
            EraseTok(Tok, From, To);
        cut(Rare);
    }
    // Moves the lines from Pos on to the end of Other.
    void MoveTailTo(size_t Pos, TBlock& Other)
    {
        const size_t n = Rec.size() - Pos;
        if (n == 0)
            return;
        const size_t at = Other.size();
        auto move = [&](auto& From, auto& To) {
            if (From.empty() && To.empty())
                return;
            if (To.empty())
                To.resize(at);
            if (From.empty())
                To.resize(To.size() + n);
            else
                To.insert(To.end(), std::make_move_iterator(From.begin() + static_cast<std::ptrdiff_t>(Pos)),
                          std::make_move_iterator(From.end()));
        };
        move(Tok, Other.Tok);
        move(Rare, Other.Rare);
        Other.Rec.insert(Other.Rec.end(), Rec.begin() + static_cast<std::ptrdiff_t>(Pos), Rec.end());
        Erase(Pos, Rec.size());
    }
};

template <class F>
void TEasyStrings::ForEachLine(F&& Visit) const
{
    for (const auto& block : FBlocks)
        for (const TLineRec& rec : block->Rec)
            Visit(rec);
}

TEasyStrings::TPlace TEasyStrings::Locate(int Index) const
{
    const size_t n = FBlocks.size();
    const size_t last = FLastBlock;
    if (last < FStartsValid && Index >= FStarts[last]) {
        const size_t off = static_cast<size_t>(Index - FStarts[last]);
        const size_t size = FBlocks[last]->size();
        if (off < size)
            return {last, off};
        // Edits walk from a block into the next one: its start follows from this block's.
        if (last + 1 < n && off - size < FBlocks[last + 1]->size()) {
            if (FStartsValid == last + 1) {
                FStarts[last + 1] = FStarts[last] + static_cast<int>(size);
                ++FStartsValid;
            }
            FLastBlock = last + 1;
            return {last + 1, off - size};
        }
    } else if (last > 0 && last < FStartsValid && Index >= FStarts[last - 1]) {
        FLastBlock = last - 1;
        return {last - 1, static_cast<size_t>(Index - FStarts[last - 1])};
    }
    // Bring the starts up to date as far as the block holding Index, then search them.
    if (FStartsValid == 0) {
        FStarts[0] = 0;
        FStartsValid = 1;
    }
    while (FStartsValid < n &&
           static_cast<size_t>(FStarts[FStartsValid - 1]) + FBlocks[FStartsValid - 1]->size() <= static_cast<size_t>(Index)) {
        FStarts[FStartsValid] = FStarts[FStartsValid - 1] + static_cast<int>(FBlocks[FStartsValid - 1]->size());
        ++FStartsValid;
    }
    auto it = std::upper_bound(FStarts.begin(), FStarts.begin() + static_cast<std::ptrdiff_t>(FStartsValid), Index);
    const size_t b = static_cast<size_t>(it - FStarts.begin()) - 1;
    FLastBlock = b;
    return {b, static_cast<size_t>(Index - FStarts[b])};
}

const TEasyStrings::TLineRec& TEasyStrings::LocateRec(int Index) const
{
    const TPlace p = Locate(Index);
    const TBlock& block = *FBlocks[p.Block];
    // The block's start is known after a look-up: the next ones in it need no call.
    FHotRecs = block.Rec.data();
    FHotStart = FStarts[p.Block];
    FHotSize = block.size();
    return block.Rec[p.Offset];
}

const TEasyStrings::TLineTok* TEasyStrings::TokOf(int Index) const
{
    const TPlace p = Locate(Index);
    const TBlock& b = *FBlocks[p.Block];
    return b.Tok.empty() ? nullptr : &b.Tok[p.Offset];
}

TEasyStrings::TLineTok& TEasyStrings::TokFor(int Index)
{
    const TPlace p = Locate(Index);
    TBlock& b = *FBlocks[p.Block];
    if (b.Tok.empty())
        b.MakeTok();
    return b.Tok[p.Offset];
}

const TEasyStrings::TLineRare* TEasyStrings::RareOf(int Index) const
{
    const TPlace p = Locate(Index);
    const TBlock& b = *FBlocks[p.Block];
    return b.Rare.empty() ? nullptr : &b.Rare[p.Offset];
}

TEasyStrings::TLineRare& TEasyStrings::RareFor(int Index)
{
    const TPlace p = Locate(Index);
    TBlock& b = *FBlocks[p.Block];
    if (b.Rare.empty())
        b.MakeRare();
    return b.Rare[p.Offset];
}

void TEasyStrings::BlocksChangedFrom(size_t Block)
{
    // The starts of the blocks after Block moved; Block's own start did not.
    FStarts.resize(FBlocks.size());
    ForgetHotBlock();
    FStartsValid = std::min({FStartsValid, Block + 1, FBlocks.size()});
    // The last look-up's block stays a starting point only where its start is still known:
    // else the next look-up starts from the last block that is.
    if (FLastBlock >= FStartsValid)
        FLastBlock = FStartsValid > 0 ? FStartsValid - 1 : 0;
}

void TEasyStrings::OpenLines(int Index, size_t Count)
{
    if (Count == 0)
        return;
    if (FBlocks.empty()) {
        FBlocks.push_back(std::make_unique<TBlock>());
        FStarts.assign(1, 0);
        FStartsValid = 1;
        FLastBlock = 0;
    }
    TPlace p = Index == FCount ? TPlace{FBlocks.size() - 1, FBlocks.back()->size()} : Locate(Index);
    // A place at a block's start is also the end of the block before: lines appended there
    // move nothing, so a run of single inserts at one place stays cheap.
    if (p.Offset == 0 && p.Block > 0 && FBlocks[p.Block - 1]->size() + Count <= BlockLines)
        p = {p.Block - 1, FBlocks[p.Block - 1]->size()};
    TBlock* block = FBlocks[p.Block].get();
    if (p.Offset == 0 && Count <= BlockLines && block->size() > BlockLines / 2) {
        // Lines before a well-filled block whose neighbour before is full (or that is the
        // first) get a block of their own rather than moving all of its lines: a run of
        // inserts there (a paste, line by line) then appends to that block.
        auto fresh = std::make_unique<TBlock>();
        fresh->Rec.reserve(BlockLines);
        fresh->Open(0, Count);
        FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(p.Block), std::move(fresh));
    } else if (block->size() + Count <= BlockLines) {
        block->Open(p.Offset, Count);
    } else {
        // The block's lines after the place move to a block of their own; the new lines fill
        // this block up and then blocks between the two. Runs of inserts at one place then
        // append to a block's end.
        size_t next = p.Block + 1;
        if (p.Offset < block->size()) {
            auto tail = std::make_unique<TBlock>();
            block->MoveTailTo(p.Offset, *tail);
            FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(next), std::move(tail));
        }
        size_t room = BlockLines - block->size();
        size_t take = std::min(room, Count);
        block->Open(block->size(), take);
        size_t left = Count - take;
        std::vector<std::unique_ptr<TBlock>> fresh;
        while (left > 0) {
            auto b = std::make_unique<TBlock>();
            size_t n = std::min(left, BlockLines);
            b->Rec.reserve(n);
            b->Open(0, n);
            fresh.push_back(std::move(b));
            left -= n;
        }
        FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(next), std::make_move_iterator(fresh.begin()),
                       std::make_move_iterator(fresh.end()));
    }
    FCount += static_cast<int>(Count);
    BlocksChangedFrom(p.Block);
    // The edit goes on at the opened lines (or the line before): their block is the place
    // to start the next look-ups from.
    if (p.Block < FStartsValid) {
        const TBlock& at = *FBlocks[p.Block];
        FLastBlock = p.Block;
        FHotRecs = at.Rec.data();
        FHotStart = FStarts[p.Block];
        FHotSize = at.size();
    }
}

void TEasyStrings::ReleaseText(TLineRec& Rec)
{
    if (Rec.Bits & bSliced) {
        if (--FBlockRefs == 0)
            FBlock.reset();
    } else if (Rec.Bits & bRoomy) {
        delete[] (Rec.Text - sizeof(size_t));
    } else if (Rec.Bits & bOwned) {
        delete[] Rec.Text;
    }
    Rec.Bits = static_cast<uint8_t>(Rec.Bits & ~(bSliced | bOwned | bRoomy | bNoTab));
    Rec.Text = nullptr;
    Rec.Length = 0;
}

void TEasyStrings::ReleaseLine(TBlock& Block, size_t Offset)
{
    ReleaseText(Block.Rec[Offset]);
    if (!Block.Tok.empty())
        Block.Tok[Offset] = TLineTok{};
}

void TEasyStrings::RemoveLines(int Index, size_t Count)
{
    if (Count == 0)
        return;
    const TPlace p = Locate(Index);
    size_t b = p.Block;
    size_t off = p.Offset;
    size_t left = Count;
    // Blocks that go whole lie one after the other: they leave the block list in one erase.
    size_t wholeFrom = 0;
    size_t wholeTo = 0;
    while (left > 0) {
        TBlock& block = *FBlocks[b];
        const size_t to = std::min(block.size(), off + left);
        for (size_t i = off; i < to; ++i)
            ReleaseLine(block, i);
        left -= to - off;
        if (off == 0 && to == block.size()) {
            if (wholeTo != b)
                wholeFrom = b;
            wholeTo = b + 1;
        } else {
            block.Erase(off, to);
        }
        ++b;
        off = 0;
    }
    if (wholeTo > wholeFrom)
        FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(wholeFrom),
                      FBlocks.begin() + static_cast<std::ptrdiff_t>(wholeTo));
    FCount -= static_cast<int>(Count);
    const size_t first = p.Block;
    BlocksChangedFrom(first == 0 ? 0 : first - 1);
    if (!FBlocks.empty())
        MergeAround(std::min(first, FBlocks.size() - 1));
}

void TEasyStrings::MergeAround(size_t Block)
{
    // A small block joins a neighbour it fits into, so blocks stay reasonably full.
    auto tryMerge = [this](size_t Left) {
        if (Left + 1 >= FBlocks.size())
            return false;
        TBlock& a = *FBlocks[Left];
        TBlock& b = *FBlocks[Left + 1];
        if (a.size() + b.size() > BlockLines || (a.size() >= BlockLines / 4 && b.size() >= BlockLines / 4))
            return false;
        b.MoveTailTo(0, a);
        FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(Left + 1));
        BlocksChangedFrom(Left);
        return true;
    };
    if (Block > 0 && tryMerge(Block - 1))
        --Block;
    tryMerge(Block);
}

void TEasyStrings::StoreText(TLineRec& Rec, std::string&& S)
{
    CheckLength(S.size());
    ReleaseText(Rec);
    if (S.empty())
        return;
    char* text = new char[S.size()];
    std::memcpy(text, S.data(), S.size());
    Rec.Text = text;
    Rec.Length = static_cast<uint32_t>(S.size());
    Rec.Bits = static_cast<uint8_t>(Rec.Bits | bOwned);
}

bool TEasyStrings::HasTab(int Index) const
{
    if (!Valid(Index))
        return false;
    // The answer is kept with the record, which is cache, not content.
    TLineRec& rec = const_cast<TLineRec&>(Rec(Index));
    if ((rec.Bits & bNoTab) || rec.Length == 0)
        return false;
    if (std::memchr(rec.Text, '\t', rec.Length))
        return true;
    rec.Bits = static_cast<uint8_t>(rec.Bits | bNoTab);
    return false;
}

void TEasyStrings::GrowFor(size_t Needed)
{
    if (Needed <= FCapacity)
        return;
    size_t next = FCapacity + static_cast<size_t>(EasyGrowDelta(static_cast<int>(std::min<size_t>(FCapacity, INT_MAX))));
    FCapacity = std::max(next, Needed);
}

// ---- the TStrings contract ------------------------------------------------------------------------
std::string TEasyStrings::Get(int Index) const
{
    std::string s(RawView(Index));
    if (OnLineText && Valid(Index))
        OnLineText(const_cast<TEasyStrings*>(this), s, false);
    return s;
}

void TEasyStrings::Put(int Index, const std::string& S) { Store(Index, S); }

void TEasyStrings::Store(int Index, std::string S)
{
    if (!Valid(Index))
        return;
    Changing();
    if (OnLineText)
        OnLineText(this, S, true);
    StoreText(Rec(Index), std::move(S));
    RecordChange(Index, Index);
    Changed();
}

void TEasyStrings::StoreParts(int Index, std::string_view A, size_t Blanks, std::string_view B, std::string_view C)
{
    if (!Valid(Index))
        return;
    const size_t size = A.size() + Blanks + B.size() + C.size();
    CheckLength(size);
    Changing();
    TLineRec& rec = Rec(Index);
    {
        // A head and tail of the line's own text with room: the tail moves, the rest is written
        // in place (B must not lie in that text).
        const char* t = rec.Text;
        if ((rec.Bits & bRoomy) && A.data() == t && C.data() + C.size() == t + rec.Length &&
            C.data() >= t + A.size() && size <= RoomOf(t) &&
            (B.empty() || B.data() + B.size() <= t || B.data() >= t + RoomOf(t))) {
            char* w = const_cast<char*>(t);
            std::memmove(w + A.size() + Blanks + B.size(), C.data(), C.size());
            std::memset(w + A.size(), ' ', Blanks);
            if (!B.empty())
                std::memcpy(w + A.size() + Blanks, B.data(), B.size());
            rec.Length = static_cast<uint32_t>(size);
            // Only the new part can bring a tab: what is left of the old text held none.
            if (B.find('\t') != std::string_view::npos)
                rec.Bits = static_cast<uint8_t>(rec.Bits & ~bNoTab);
            RecordChange(Index, Index);
            Changed();
            return;
        }
    }
    // The parts may lie in the line's own text: the new text is complete before the old goes.
    const bool roomy = size >= RoomyLength;
    char* text = size == 0 ? nullptr : roomy ? NewRoomyText(size + std::max<size_t>(size / 16, 4096)) : new char[size];
    if (size > 0) {
        char* p = text;
        // An empty part may have no bytes at all (a null pointer): it is not copied.
        auto put = [&p](std::string_view Part) {
            if (!Part.empty()) {
                std::memcpy(p, Part.data(), Part.size());
                p += Part.size();
            }
        };
        put(A);
        std::memset(p, ' ', Blanks);
        p += Blanks;
        put(B);
        put(C);
    }
    ReleaseText(rec);
    if (text) {
        rec.Text = text;
        rec.Length = static_cast<uint32_t>(size);
        rec.Bits = static_cast<uint8_t>(rec.Bits | (roomy ? bRoomy : bOwned));
    }
    RecordChange(Index, Index);
    Changed();
}

TObject* TEasyStrings::GetObject(int Index) const
{
    if (!Valid(Index))
        return nullptr;
    const TLineRare* rare = RareOf(Index);
    return rare ? rare->Data : nullptr;
}

void TEasyStrings::PutObject(int Index, TObject* AObject)
{
    if (!Valid(Index))
        return;
    if (!AObject && !RareOf(Index))
        return;
    Changing();
    RareFor(Index).Data = AObject;
    Changed();
}

void TEasyStrings::InsertLine(int Index, std::string S, TObject* AObject)
{
    if (OnLineText)
        OnLineText(this, S, true);
    CheckLength(S.size());
    if (GetCount() == INT_MAX)
        throw EEasyEditError("Too many lines");
    GrowFor(static_cast<size_t>(FCount) + 1);
    OpenLines(Index, 1);
    StoreText(Rec(Index), std::move(S));
    if (AObject)
        RareFor(Index).Data = AObject;
    ShiftHidden(Index, 1);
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

void TEasyStrings::InsertLines(int Index, const std::vector<std::string>& Lines)
{
    if (Index < 0 || Index > GetCount() || Lines.empty())
        return;
    if (Lines.size() > static_cast<size_t>(INT_MAX - FCount))
        throw EEasyEditError("Too many lines");
    // The texts the hook gives back, checked before anything changes.
    std::vector<std::string> texts(Lines);
    if (OnLineText)
        for (std::string& s : texts)
            OnLineText(this, s, true);
    for (const std::string& s : texts)
        CheckLength(s.size());
    Changing();
    GrowFor(static_cast<size_t>(FCount) + texts.size());
    OpenLines(Index, texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        StoreText(Rec(Index + static_cast<int>(i)), std::move(texts[i]));
    ShiftHidden(Index, static_cast<int>(texts.size()));
    RecordChange(Index, AllToEnd);
    Changed();
}

void TEasyStrings::Delete(int Index)
{
    if (!Valid(Index))
        return;
    Changing();
    RemoveLines(Index, 1);
    ShiftHidden(Index, -1);
    RecordChange(Index, AllToEnd);
    Changed();
}

void TEasyStrings::DeleteLines(int Index, int Count)
{
    if (!Valid(Index) || Count <= 0)
        return;
    Count = std::min(Count, FCount - Index);
    Changing();
    RemoveLines(Index, static_cast<size_t>(Count));
    ShiftHidden(Index, -Count);
    RecordChange(Index, AllToEnd);
    Changed();
}

void TEasyStrings::SplitLine(int Index, size_t Offset)
{
    if (!Valid(Index))
        return;
    if (FCount == INT_MAX)
        throw EEasyEditError("Too many lines");
    Changing();
    GrowFor(static_cast<size_t>(FCount) + 1);
    OpenLines(Index + 1, 1);
    TLineRec& head = Rec(Index);
    TLineRec& tail = Rec(Index + 1);
    const bool moved = Offset < head.Length;
    if (moved) {
        if (Offset == 0) {
            tail.Text = head.Text;
            tail.Length = head.Length;
            tail.Bits = static_cast<uint8_t>(tail.Bits | (head.Bits & (bSliced | bOwned | bRoomy | bNoTab)));
            head.Text = nullptr;
            head.Length = 0;
            head.Bits = static_cast<uint8_t>(head.Bits & ~(bSliced | bOwned | bRoomy));
        } else {
            StoreText(tail, std::string(head.Text + Offset, head.Length - Offset));
            // The head keeps its text where it is, unless that would hold on to a much larger block.
            if (Offset < head.Length / 2 && (head.Bits & (bOwned | bRoomy)))
                StoreText(head, std::string(head.Text, Offset));
            else
                head.Length = static_cast<uint32_t>(Offset);
        }
    }
    ShiftHidden(Index + 1, 1);
    RecordChange(moved ? Index : Index + 1, AllToEnd);
    Changed();
}

void TEasyStrings::MergeWithNext(int Index, size_t Keep, size_t Pad)
{
    if (!Valid(Index) || !Valid(Index + 1))
        return;
    {
        const TLineRec& head = Rec(Index);
        const TLineRec& next = Rec(Index + 1);
        CheckLength(std::min<size_t>(Keep, head.Length) + Pad + next.Length);
    }
    Changing();
    TLineRec& head = Rec(Index);
    TLineRec& next = Rec(Index + 1);
    Keep = std::min<size_t>(Keep, head.Length);
    if (Keep == 0 && Pad == 0) {
        ReleaseText(head);
        head.Text = next.Text;
        head.Length = next.Length;
        head.Bits = static_cast<uint8_t>(head.Bits | (next.Bits & (bSliced | bOwned | bRoomy | bNoTab)));
        next.Text = nullptr;
        next.Length = 0;
        next.Bits = static_cast<uint8_t>(next.Bits & ~(bSliced | bOwned | bRoomy | bNoTab));
    } else if (Pad == 0 && next.Length == 0) {
        head.Length = static_cast<uint32_t>(Keep);
    } else {
        std::string joined;
        joined.reserve(Keep + Pad + next.Length);
        joined.append(head.Text ? head.Text : "", Keep);
        joined.append(Pad, ' ');
        joined.append(next.Text ? next.Text : "", next.Length);
        StoreText(head, std::move(joined));
    }
    RemoveLines(Index + 1, 1);
    ShiftHidden(Index + 1, -1);
    RecordChange(Index, AllToEnd);
    Changed();
}

void TEasyStrings::TakeLines(int Index, int Count, TEasyTakenLines& Into)
{
    if (!Valid(Index) || Count <= 0)
        return;
    size_t left = static_cast<size_t>(std::min(Count, FCount - Index));
    const TPlace p = Locate(Index);
    // The lines are walked block by block, not looked up one by one.
    for (size_t b = p.Block, off = p.Offset; left > 0; ++b, off = 0) {
        TBlock& block = *FBlocks[b];
        const size_t to = std::min(block.size(), off + left);
        for (size_t i = off; i < to; ++i) {
            TLineRec& rec = block.Rec[i];
            Into.Lengths.push_back(rec.Length);
            if (rec.Length > 0 && (rec.Bits & (bSliced | bOwned | bRoomy)) == bOwned) {
                Into.Texts.emplace_back(const_cast<char*>(rec.Text));
                rec.Text = nullptr;
                rec.Length = 0;
                rec.Bits = static_cast<uint8_t>(rec.Bits & ~(bOwned | bNoTab));
            } else {
                std::unique_ptr<char[]> text;
                if (rec.Length > 0) {
                    text.reset(new char[rec.Length]);
                    std::memcpy(text.get(), rec.Text, rec.Length);
                }
                Into.Texts.push_back(std::move(text));
                ReleaseText(rec);
            }
            if (block.Tok.empty())
                Into.Values.emplace_back();
            else
                Into.Values.push_back(std::move(block.Tok[i]));
            Into.Para.push_back(block.Rare.empty() ? uint16_t{65535} : block.Rare[i].ParaIndex);
        }
        left -= to - off;
    }
}

void TEasyStrings::ClearLines()
{
    for (auto& block : FBlocks)
        for (size_t i = 0; i < block->size(); ++i)
            ReleaseLine(*block, i);
    FBlocks.clear();
    FStarts.clear();
    FStartsValid = 0;
    ForgetHotBlock();
    FLastBlock = 0;
    FCount = 0;
    FCapacity = 0;
    FBlock.reset();
    FBlockRefs = 0;
    FHiddenLines.Clear();
    FHiddenStale = false;
    FShiftBy = 0;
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
        TLineRec& a = Rec(Index1);
        TLineRec& b = Rec(Index2);
        std::swap(a.Text, b.Text);
        std::swap(a.Length, b.Length);
        const uint8_t keep = static_cast<uint8_t>(~(bSliced | bOwned | bRoomy | bNoTab));
        const uint8_t bitsA = a.Bits;
        a.Bits = static_cast<uint8_t>((a.Bits & keep) | (b.Bits & ~keep));
        b.Bits = static_cast<uint8_t>((b.Bits & keep) | (bitsA & ~keep));
        if (TokOf(Index1) || TokOf(Index2)) {
            TLineTok& ta = TokFor(Index1);
            TLineTok& tb = TokFor(Index2);
            std::swap(ta.Data, tb.Data);
            std::swap(ta.Count, tb.Count);
        }
        if (RareOf(Index1) || RareOf(Index2)) {
            TLineRare& ra = RareFor(Index1);
            TLineRare& rb = RareFor(Index2);
            std::swap(ra.Data, rb.Data);
        }
    }
    RecordChange(std::min(Index1, Index2), std::max(Index1, Index2));
    Changed();
}

void TEasyStrings::SetCapacity(int NewCapacity)
{
    FCapacity = static_cast<size_t>(std::max(NewCapacity, GetCount()));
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

    // First count the lines, so that every block is allocated once at its size.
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
    FBlock = std::move(Block);
    FBlocks.reserve((count + BlockLines - 1) / BlockLines);

    TBlock* block = nullptr;
    size_t left = count;
    auto addSlice = [&](const char* From, const char* To) {
        CheckLength(static_cast<size_t>(To - From));
        if (!block || block->size() == BlockLines) {
            FBlocks.push_back(std::make_unique<TBlock>());
            block = FBlocks.back().get();
            block->Rec.reserve(std::min(left, BlockLines));
        }
        --left;
        TLineRec& rec = block->Rec.emplace_back();
        if (To > From) {
            rec.Text = From;
            rec.Length = static_cast<uint32_t>(To - From);
            rec.Bits = bSliced;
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
    FCount = static_cast<int>(count);
    FCapacity = count;
    FStarts.assign(FBlocks.size(), 0);
    FStartsValid = 0;
    ForgetHotBlock();
    FLastBlock = 0;
    if (FBlockRefs == 0)
        FBlock.reset();

    // The owner's hook sees every line as it is stored.
    if (OnLineText) {
        for (auto& b : FBlocks) {
            for (TLineRec& rec : b->Rec) {
                std::string_view before = rec.Text ? std::string_view(rec.Text, rec.Length) : std::string_view();
                std::string s(before);
                OnLineText(this, s, true);
                if (s != before)
                    StoreText(rec, std::move(s));
            }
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
    ForEachLine([&](const TLineRec& rec) { total += rec.Length + brk.size(); });
    std::string buffer;
    buffer.reserve(std::min(total, Chunk) + 16);
    auto flush = [&]() {
        if (!buffer.empty()) {
            Stream.WriteBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
            buffer.clear();
        }
    };
    ForEachLine([&](const TLineRec& rec) {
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
    });
    flush();
}

// ---- per-character values ------------------------------------------------------------------------------
using easy_detail::cdModeMask;
using easy_detail::cdNarrow;
using easy_detail::cdUniform;
using easy_detail::cdWide;

namespace {

// Values are kept in raw allocations (wide or narrow alike); both are suitably aligned for
// the mode bits.
void* AllocateValues(size_t Bytes) { return ::operator new(Bytes); }

} // namespace

void TEasyCharDataRef::Release()
{
    if (Data && (Data & cdModeMask) != cdUniform)
        ::operator delete(reinterpret_cast<void*>(Data & ~cdModeMask));
    Data = 0;
    Count = 0;
}

void TEasyCharDataRef::Widen()
{
    if ((Data & cdModeMask) == cdWide)
        return;
    const TEasyCharData old = TEasyCharData::Stored(Data, Count);
    auto* values = static_cast<uint16_t*>(AllocateValues(size_t{Count} * sizeof(uint16_t)));
    for (size_t i = 0; i < Count; ++i)
        values[i] = old[i];
    const uint32_t count = Count;
    Release();
    Data = reinterpret_cast<uintptr_t>(values);
    Count = count;
}

uint16_t* TEasyCharDataRef::data()
{
    Widen();
    return reinterpret_cast<uint16_t*>(Data);
}

void TEasyCharDataRef::resize(size_t N, uint16_t Value)
{
    if (N == Count) {
        Widen();
        return;
    }
    if (N > std::numeric_limits<uint32_t>::max())
        throw EEasyEditError("Line too long");
    auto* values = N ? static_cast<uint16_t*>(AllocateValues(N * sizeof(uint16_t))) : nullptr;
    const size_t keep = std::min<size_t>(N, Count);
    const TEasyCharData old = TEasyCharData::Stored(Data, Count);
    for (size_t i = 0; i < keep; ++i)
        values[i] = old[i];
    std::fill(values + keep, values + N, Value);
    Release();
    Data = reinterpret_cast<uintptr_t>(values);
    Count = static_cast<uint32_t>(N);
}

void TEasyCharDataRef::assign(size_t N, uint16_t Value)
{
    if (N != Count) {
        // Every value is new: nothing to keep from the old ones.
        Release();
        resize(N, Value);
        return;
    }
    std::fill(begin(), end(), Value);
}

void TEasyCharDataRef::assign(const uint16_t* First, const uint16_t* Last)
{
    const size_t n = static_cast<size_t>(Last - First);
    const auto* own = (Data & cdModeMask) == cdWide ? reinterpret_cast<const uint16_t*>(Data) : nullptr;
    if (n && own && First >= own && First < own + Count) {
        // A part of the line's own values: copied first, as the resize may free them.
        std::vector<uint16_t> copy(First, Last);
        assign(copy.data(), copy.data() + n);
        return;
    }
    resize(n, 0);
    if (n)
        std::memcpy(data(), First, n * sizeof(uint16_t));
}

uint16_t* TEasyCharDataRef::InsertValues(size_t At, const uint16_t* Values, size_t N)
{
    const size_t old = Count;
    At = std::min(At, old);
    resize(old + N, 0);
    uint16_t* p = data();
    std::memmove(p + At + N, p + At, (old - At) * sizeof(uint16_t));
    if (N)
        std::memcpy(p + At, Values, N * sizeof(uint16_t));
    return p + At;
}

uint16_t* TEasyCharDataRef::erase(uint16_t* First, uint16_t* Last)
{
    uint16_t* p = data();
    const size_t from = static_cast<size_t>(First - p);
    const size_t to = static_cast<size_t>(Last - p);
    if (to > from) {
        std::memmove(p + from, p + to, (Count - to) * sizeof(uint16_t));
        resize(Count - (to - from));
    }
    return data() + from;
}

TEasyCharDataRef::operator TEasyCharData() const { return TEasyCharData::Stored(Data, Count); }

// ---- per-line data ------------------------------------------------------------------------------------
TEasyCharData TEasyStrings::GetCharData(int Index) const
{
    if (!Valid(Index))
        return {};
    const TLineTok* tok = TokOf(Index);
    return tok ? TEasyCharData::Stored(tok->Data, tok->Count) : TEasyCharData();
}

TEasyCharDataRef& TEasyStrings::CharData(int Index)
{
    if (!Valid(Index))
        throw EEasyEditError(Format(SListIndexError, {Index}));
    return TokFor(Index);
}

void TEasyStrings::FillCharData(int Index, size_t Count, uint16_t Value)
{
    if (!Valid(Index))
        return;
    if (Count > std::numeric_limits<uint32_t>::max())
        throw EEasyEditError("Line too long");
    TLineTok& tok = TokFor(Index);
    tok.Release();
    if (Count == 0)
        return;
    tok.Data = (uintptr_t{Value} << 2) | cdUniform;
    tok.Count = static_cast<uint32_t>(Count);
}

void TEasyStrings::CompactCharData(int Index)
{
    if (!Valid(Index))
        return;
    const TLineTok* found = TokOf(Index);
    if (!found || found->Count == 0 || (found->Data & cdModeMask) != cdWide)
        return;
    TLineTok& tok = TokFor(Index);
    const uint16_t* values = reinterpret_cast<const uint16_t*>(tok.Data);
    const size_t n = tok.Count;
    bool same = true;
    bool fits = true;
    for (size_t i = 0; i < n && (same || fits); ++i) {
        same = same && values[i] == values[0];
        fits = fits && (values[i] < 255 || values[i] == 65535);
    }
    if (same) {
        FillCharData(Index, n, values[0]);
    } else if (fits) {
        auto* bytes = static_cast<uint8_t*>(AllocateValues(n));
        for (size_t i = 0; i < n; ++i)
            bytes[i] = values[i] == 65535 ? uint8_t{255} : static_cast<uint8_t>(values[i]);
        tok.Release();
        tok.Data = reinterpret_cast<uintptr_t>(bytes) | cdNarrow;
        tok.Count = static_cast<uint32_t>(n);
    }
}

void TEasyStrings::SetCharData(int Index, std::vector<uint16_t> Data)
{
    if (!Valid(Index))
        return;
    if (Data.empty() && !TokOf(Index))
        return;
    CharData(Index).assign(Data.data(), Data.data() + Data.size());
}

std::string TEasyStrings::GetCharDataText(int Index) const
{
    const TEasyCharData data = GetCharData(Index);
    std::string r(data.size() * 2, '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        r[2 * i] = static_cast<char>(data[i] & 0xFF);
        r[2 * i + 1] = static_cast<char>(data[i] >> 8);
    }
    return r;
}

uint16_t TEasyStrings::GetCharValue(int Index, int Position) const
{
    const TEasyCharData data = GetCharData(Index);
    if (Position < 1 || static_cast<size_t>(Position) > data.size())
        return 65535;
    return data[static_cast<size_t>(Position - 1)];
}

void TEasyStrings::SetCharValues(int Index, int Position, uint16_t Value, int Count)
{
    if (!Valid(Index) || Position < 1 || Count <= 0)
        return;
    TEasyCharDataRef& data = CharData(Index);
    size_t from = static_cast<size_t>(Position - 1);
    size_t to = from + static_cast<size_t>(Count);
    if (to > data.size())
        data.resize(to, 65535);
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(from), data.begin() + static_cast<std::ptrdiff_t>(to), Value);
}

uint16_t TEasyStrings::GetStartState(int Index) const
{
    const TLineTok* tok = Valid(Index) ? TokOf(Index) : nullptr;
    return tok ? tok->StartState : 0;
}

uint16_t TEasyStrings::GetEndState(int Index) const
{
    const TLineTok* tok = Valid(Index) ? TokOf(Index) : nullptr;
    return tok ? tok->EndState : 0;
}

uint8_t TEasyStrings::GetLevel(int Index) const { return Valid(Index) ? Rec(Index).Level : 0; }
bool TEasyStrings::GetHidden(int Index) const { return Valid(Index) && Rec(Index).Hidden != 0; }

uint16_t TEasyStrings::GetParaIndex(int Index) const
{
    const TLineRare* rare = Valid(Index) ? RareOf(Index) : nullptr;
    return rare ? rare->ParaIndex : 65535;
}

uint16_t TEasyStrings::GetParaIndex2(int Index) const
{
    const TLineRare* rare = Valid(Index) ? RareOf(Index) : nullptr;
    return rare ? rare->ParaIndex2 : 65535;
}

void TEasyStrings::SetStartState(int Index, uint16_t Value)
{
    if (Valid(Index))
        TokFor(Index).StartState = Value;
}

void TEasyStrings::SetEndState(int Index, uint16_t Value)
{
    if (Valid(Index))
        TokFor(Index).EndState = Value;
}


void TEasyStrings::SetLevel(int Index, uint8_t Value)
{
    if (Valid(Index))
        Rec(Index).Level = Value;
}

void TEasyStrings::SetParaIndex(int Index, uint16_t Value)
{
    if (Valid(Index) && (Value != 65535 || RareOf(Index)))
        RareFor(Index).ParaIndex = Value;
}

void TEasyStrings::SetParaIndex2(int Index, uint16_t Value)
{
    if (Valid(Index) && (Value != 65535 || RareOf(Index)))
        RareFor(Index).ParaIndex2 = Value;
}

// ---- folding ----------------------------------------------------------------------------------------------
void TEasyStrings::RebuildHiddenLines() const
{
    FHiddenLines.Clear();
    FHiddenStale = false;
    FShiftBy = 0;
    if (!FHiddenLinesEnabled)
        return;
    std::vector<int>& marks = FHiddenLines.List();
    int i = 0;
    ForEachLine([&](const TLineRec& rec) {
        if (rec.Hidden)
            marks.push_back(i);
        ++i;
    });
}

void TEasyStrings::ShiftHidden(int Index, int Delta)
{
    if (!FHiddenLinesEnabled || FHiddenStale || Delta == 0)
        return;
    // Runs at one place add up to one pending shift, made when the list is next read.
    if (FShiftBy > 0 && Delta > 0 && Index >= FShiftAt && Index <= FShiftAt + FShiftBy) {
        FShiftBy += Delta;
        return;
    }
    if (FShiftBy < 0 && Delta < 0 && Index <= FShiftAt && Index - Delta >= FShiftAt) {
        FShiftAt = Index;
        FShiftBy += Delta;
        return;
    }
    FlushHiddenShift();
    FShiftAt = Index;
    FShiftBy = Delta;
    FHiddenLines.LastFound = -1;
}

void TEasyStrings::FlushHiddenShift() const
{
    if (FShiftBy == 0)
        return;
    std::vector<int>& marks = FHiddenLines.List();
    auto it = std::lower_bound(marks.begin(), marks.end(), FShiftAt);
    if (FShiftBy < 0) {
        auto gone = std::lower_bound(it, marks.end(), FShiftAt - FShiftBy);
        it = marks.erase(it, gone);
    }
    for (; it != marks.end(); ++it)
        *it += FShiftBy;
    FShiftBy = 0;
    FHiddenLines.LastFound = -1;
}

void TEasyStrings::EnsureHiddenLines() const
{
    if (FHiddenStale)
        RebuildHiddenLines();
    else
        FlushHiddenShift();
}

const TEasyVisibleLinesList& TEasyStrings::HiddenLines() const
{
    EnsureHiddenLines();
    return FHiddenLines;
}

void TEasyStrings::SetVisible(int Index, bool Visible)
{
    TLineRec& rec = Rec(Index);
    const uint8_t hidden = Visible ? 0 : 1;
    if (rec.Hidden == hidden)
        return;
    rec.Hidden = hidden;
    if (!FHiddenLinesEnabled || FHiddenStale)
        return;
    FlushHiddenShift();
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
    return !FHiddenLinesEnabled || !Valid(Index) || Rec(Index).Hidden == 0;
}

bool TEasyStrings::IsLineExpanded(int Index) const { return (GetFlags(Index) & lfExpanded) != 0; }
bool TEasyStrings::IsLineCollapsed(int Index) const { return (GetFlags(Index) & lfCollapsed) != 0; }

void TEasyStrings::SetLineOutsideBlock(int Index, bool Value)
{
    if (!Valid(Index))
        return;
    TFoldBracket bracket(*this, Index);
    TLineRec& rec = Rec(Index);
    if (Value) {
        rec.Flags = static_cast<uint8_t>(rec.Flags & ~lfInBlock);
        SetVisible(Index, true);
        return;
    }
    rec.Flags = static_cast<uint8_t>(rec.Flags | lfInBlock);
    // Line 0 has no line before it: it counts as visible and not collapsed.
    if (Index > 0) {
        const TLineRec& prev = Rec(Index - 1);
        if (prev.Hidden || (prev.Flags & lfCollapsed))
            SetVisible(Index, false);
    }
}

void TEasyStrings::UpdateBlock(int Index)
{
    const bool expanded = (Rec(Index).Flags & lfExpanded) != 0;
    const int count = GetCount();
    int i = Index + 1;
    if (i >= count)
        return;
    const uint8_t level = Rec(i).Level;
    for (; i < count; ++i) {
        TLineRec& rec = Rec(i);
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
    TLineRec& rec = Rec(Index);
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
    TLineRec& rec = Rec(Index);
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

void TEasyStrings::ResetFolds(bool ClearMarks)
{
    TFoldBracket bracket(*this, 0);
    const uint8_t marks = ClearMarks ? static_cast<uint8_t>(lfCollapsed | lfExpanded | lfInBlock) : 0;
    for (auto& block : FBlocks)
        for (TLineRec& rec : block->Rec) {
            rec.Flags = static_cast<uint8_t>(rec.Flags & ~marks);
            rec.Hidden = 0;
            rec.Level = 0;
        }
    FHiddenLines.Clear();
    FHiddenStale = false;
    FShiftBy = 0;
}

void TEasyStrings::BeginFoldBatch()
{
    if (FFoldBatch++ > 0)
        return;
    FBatchSavedFolding = FFoldingUpdate;
    FFoldingUpdate = true;
    Changing();
}

void TEasyStrings::EndFoldBatch()
{
    if (FFoldBatch <= 0 || --FFoldBatch > 0)
        return;
    // The change event still sees the fold flag: listeners take it for a fold, not an edit.
    struct TRestore {
        TEasyStrings& Owner;
        bool Saved;
        ~TRestore() { Owner.FFoldingUpdate = Saved; }
    } restore{*this, FBatchSavedFolding};
    if (ChangedFrom >= 0)
        Changed();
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

// The line as searched, into Out (one buffer for the whole search: no allocation per line).
void PrepareLine(const TStrings& Lines, int Index, bool Upper, std::string& Out)
{
    // A plain line store is read in place, through its hook as Get reads it (descendants may
    // answer Get their own way).
    auto* store = typeid(Lines) == typeid(TEasyStrings) ? static_cast<const TEasyStrings*>(&Lines) : nullptr;
    if (store) {
        Out.assign(store->RawView(Index));
        if (store->OnLineText)
            store->OnLineText(const_cast<TEasyStrings*>(store), Out, false);
    } else {
        Out = Lines.Get(Index);
    }
    Out.resize(TrimRightBlanksView(Out).size());
    if (Upper)
        Out = UpperCase(Out);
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
            // On past the miss, and never back to where this round began (an anchor found
            // outside the start would be found again).
            x = forward ? std::max(col, x) + 1 : std::min(col, x) - 1;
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
        std::string line;
        for (; y < count; ++y, x = 1) {
            PrepareLine(Lines, y, upper, line);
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
    std::string line;
    for (bool first = true; y >= 0; --y, first = false) {
        PrepareLine(Lines, y, upper, line);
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
