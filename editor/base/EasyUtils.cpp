// Editor engine base: record and listener lists, the keyword list, screen values and string, path and key utilities.
#include "editor/base/EasyUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/Services.h"

namespace pendrel {

// ---- TEasyRecordList ---------------------------------------------------------------
TEasyRecordList::TEasyRecordList(int RecordSize) : FRecordSize(std::max(RecordSize, 1)) {}

// Growth follows EasyGrowDelta. Capacity 0 grows to 4, 10 grows to 26 (plus 16), and 100 grows to
// 125 (plus a quarter).
void TEasyRecordList::Grow() { SetCapacity(FCapacity + EasyGrowDelta(FCapacity)); }

// The bad index is formatted into SListIndexError and thrown. The declaration is noreturn, so
// callers need no code path after a failed check.
void TEasyRecordList::Error(int Index) const { throw EEasyEditError(Format(SListIndexError, {Index})); }

int TEasyRecordList::Add(const void* Rec)
{
    // When the block is full it grows before the write, so dest always lies inside the block.
    if (FCount == FCapacity)
        Grow();
    // The new slot starts at byte Count * RecordSize. With RecordSize 12 and Count 3, that is byte
    // 36.
    std::byte* dest = FData.get() + static_cast<size_t>(FCount) * static_cast<size_t>(FRecordSize);
    if (Rec)
        std::memcpy(dest, Rec, static_cast<size_t>(FRecordSize));
    else
        std::memset(dest, 0, static_cast<size_t>(FRecordSize));
    // The post-increment returns the index of the record just written and then counts it.
    return FCount++;
}

void* TEasyRecordList::Items(int Index)
{
    // The mutable overload reuses the bounds check of the const one and casts the constness off
    // its result.
    return const_cast<void*>(static_cast<const TEasyRecordList*>(this)->Items(Index));
}

const void* TEasyRecordList::Items(int Index) const
{
    // Count itself is allowed (Add's slot), but only while the block reaches it.
    if (Index < 0 || Index > FCount || Index >= FCapacity)
        Error(Index);
    return FData.get() + static_cast<size_t>(Index) * static_cast<size_t>(FRecordSize);
}

void TEasyRecordList::Delete(int Index)
{
    // Only existing records, 0 to Count-1, may be deleted, unlike Items, which also accepts Count.
    if (Index < 0 || Index >= FCount)
        Error(Index);
    std::byte* at = FData.get() + static_cast<size_t>(Index) * static_cast<size_t>(FRecordSize);
    // The records after Index shift down one slot. Deleting the last record moves zero bytes, and
    // Capacity is unchanged.
    std::memmove(at, at + FRecordSize, static_cast<size_t>(FCount - Index - 1) * static_cast<size_t>(FRecordSize));
    --FCount;
}

void TEasyRecordList::SetCount(int NewCount)
{
    // NewCount may reach Capacity but not pass it, so SetCount never allocates.
    if (NewCount < 0 || NewCount > FCapacity)
        Error(NewCount);
    // A larger count zero-fills the newly exposed records, so bytes left behind by earlier deletes
    // never reappear.
    if (NewCount > FCount)
        std::memset(FData.get() + static_cast<size_t>(FCount) * static_cast<size_t>(FRecordSize), 0,
                    static_cast<size_t>(NewCount - FCount) * static_cast<size_t>(FRecordSize));
    FCount = NewCount;
}

void TEasyRecordList::SetCapacity(int NewCapacity)
{
    // Shrinking below Count is refused, so no live record can be cut off.
    if (NewCapacity < FCount)
        Error(NewCapacity);
    if (NewCapacity == FCapacity)
        return;
    std::unique_ptr<std::byte[]> block;
    // A capacity of 0 leaves block empty, which frees the storage. Otherwise a new block, zeroed
    // by make_unique, receives a copy of the live records.
    if (NewCapacity > 0) {
        block = std::make_unique<std::byte[]>(static_cast<size_t>(NewCapacity) * static_cast<size_t>(FRecordSize));
        if (FCount > 0)
            std::memcpy(block.get(), FData.get(), static_cast<size_t>(FCount) * static_cast<size_t>(FRecordSize));
    }
    FData = std::move(block);
    FCapacity = NewCapacity;
}

void TEasyRecordList::Clear()
{
    // Unlike SetCount(0), Clear frees the block as well, so the next Add allocates again.
    FData.reset();
    FCount = 0;
    FCapacity = 0;
}

// ---- TEasyNotifierList ---------------------------------------------------------------
void TEasyNotifierList::Retire(TEasyNotifierListItem& Item)
{
    // A removed procedure is kept only during a notification, because Notify's snapshot points at
    // it through raw pointers. Outside a notification the shared pointer simply goes with the
    // entry.
    if (FNotifying > 0 && Item.Proc)
        FRetired.push_back(std::move(Item.Proc));
}

void TEasyNotifierList::RemoveItem(const TEasyNotifierListItem& Item)
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        TEasyNotifierListItem& e = FItems[i];
        // Entries match on target, method type and method bytes, the same key MakeItem builds.
        // Because of this, Add replaces an existing pair instead of doubling it. Only the first
        // match is removed.
        if (e.Target == Item.Target && e.MethodType == Item.MethodType && e.MethodId == Item.MethodId) {
            Retire(e);
            FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void TEasyNotifierList::RemoveTarget(const TObject* Target)
{
    // Retiring has to happen before erase_if, because erasing destroys the shared pointers that an
    // ongoing notification may still be calling through.
    for (TEasyNotifierListItem& e : FItems)
        if (e.Target == Target)
            Retire(e);
    std::erase_if(FItems, [Target](const TEasyNotifierListItem& e) { return e.Target == Target; });
}

void TEasyNotifierList::Clear()
{
    // Every entry is retired before the vector is cleared, for the same reason as in RemoveTarget.
    for (TEasyNotifierListItem& e : FItems)
        Retire(e);
    FItems.clear();
}

void TEasyNotifierList::Notify(TObject* Sender, intptr_t Param)
{
    // Walk over a copy of the entries: a listener may add or remove entries. Removed
    // procedures are kept alive until the outermost notification ends, so the copy holds
    // plain pointers; a few listeners (the usual case) fit on the stack.
    if (FItems.size() == 1) {
        // One listener (the usual case): nothing to copy; a procedure removed meanwhile lives on.
        const TEasyNotifyProc* proc = FItems[0].Proc.get();
        // An entry without a procedure, or with an empty function, returns before the depth count
        // is touched.
        if (!proc || !*proc)
            return;
        // The guard decrements in its destructor. FRetired is therefore cleared even when the
        // listener throws, but only when the outermost Notify unwinds.
        ++FNotifying;
        struct TDepth {
            TEasyNotifierList& List;
            ~TDepth()
            {
                if (--List.FNotifying == 0)
                    List.FRetired.clear();
            }
        } depth{*this};
        (*proc)(Sender, Param);
        return;
    }
    using TCall = std::pair<TObject*, const TEasyNotifyProc*>;
    // Up to 8 entries are copied into a stack array. With 9 or more, the heap vector is sized
    // first and used instead.
    constexpr size_t Inline = 8;
    std::array<TCall, Inline> local;
    std::vector<TCall> heap;
    const size_t n = FItems.size();
    TCall* calls = local.data();
    if (n > Inline) {
        heap.resize(n);
        calls = heap.data();
    }
    // The snapshot holds raw procedure pointers. Ownership stays with FItems or, once an entry is
    // removed, with FRetired until the depth returns to 0.
    for (size_t i = 0; i < n; ++i)
        calls[i] = {FItems[i].Target, FItems[i].Proc.get()};
    struct TDepth {
        TEasyNotifierList& List;
        // The depth is raised before any listener runs, so removals made by the listeners are
        // retired and not freed.
        explicit TDepth(TEasyNotifierList& L) : List(L) { ++List.FNotifying; }
        ~TDepth()
        {
            if (--List.FNotifying == 0)
                List.FRetired.clear();
        }
    } depth(*this);
    // Before each call, the loop checks that some live entry still has the same target. A listener
    // whose target an earlier listener removed in this round is therefore not called.
    for (size_t i = 0; i < n; ++i) {
        TObject* target = calls[i].first;
        bool still = n == 1 ? (FItems.size() == 1 && FItems[0].Target == target)
                            : std::any_of(FItems.begin(), FItems.end(),
                                          [target](const TEasyNotifierListItem& e) { return e.Target == target; });
        if (still && calls[i].second && *calls[i].second)
            (*calls[i].second)(Sender, Param);
    }
}

void TEasyNotifierList::NotifyRemoval(TComponent* Sender)
{
    // The walk goes from the end. After each call the index is clamped to the current count: if
    // the count falls from 5 to 2 while at index 4, the walk resumes at index 1.
    int i = Count() - 1;
    while (i >= 0) {
        // Only targets that are components are told. Other targets are passed over.
        if (auto* component = dynamic_cast<TComponent*>(FItems[static_cast<size_t>(i)].Target))
            component->Notification(Sender, TOperation::opRemove);
        // The listener may have removed itself (or others) meanwhile.
        i = std::min(i, Count()) - 1;
    }
}

// ---- TFastStringList ---------------------------------------------------------------------
namespace {

// Only a-z are folded, by subtracting 32. Bytes above 127 stay as they are.
inline uint8_t UpAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

// Returns the difference of the first unequal folded bytes, or -1, 0 or 1 by length when one text
// is a prefix of the other. For example, "abc" against "ABD" gives 'C' - 'D' = -1.
int CompareAsciiText(std::string_view A, std::string_view B)
{
    size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        int d = int(UpAscii(static_cast<uint8_t>(A[i]))) - int(UpAscii(static_cast<uint8_t>(B[i])));
        if (d != 0)
            return d;
    }
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

int CompareOrdinal(std::string_view A, std::string_view B)
{
    // Normalises the result of string_view::compare to -1, 0 or 1.
    int c = A.compare(B);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool HoldsBlank(std::string_view S)
{
    // Any byte from 1 to 32 counts, so tabs count as well as spaces.
    return std::any_of(S.begin(), S.end(), [](char c) { return BlankChars.Contains(c); });
}

} // namespace

TFastStringList::TFastStringList(bool CaseSensitive) : FCaseSensitive(CaseSensitive)
{
    // The base list is set up sorted and with duplicates ignored before any text arrives.
    // FindBuf's binary search relies on that order.
    SetCaseSensitive(CaseSensitive);
    SetDuplicates(TDuplicates::dupIgnore);
    SetSorted(true);
}

int TFastStringList::CompareStrings(const std::string& A, const std::string& B) const
{
    // Sorting and lookups use the same case rule that was fixed at construction.
    return FCaseSensitive ? CompareOrdinal(A, B) : CompareAsciiText(A, B);
}

int TFastStringList::CompareBuf(const std::string& S, std::string_view Buffer, int Length) const
{
    // Length is capped at the buffer's size, so a Length that runs past the line end never reads
    // beyond Buffer.
    int n = std::min<int>(Length, static_cast<int>(Buffer.size()));
    return FCaseSensitive ? CompareBufStr(S, Buffer.data(), n) : CompareBufText(S, Buffer.data(), n);
}

void TFastStringList::NoteText(const std::string& S)
{
    // FHasBlanks only turns on here. Only Clear turns it off.
    if (!FHasBlanks && HoldsBlank(S))
        FHasBlanks = true;
}

int TFastStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TFastStringList::AddObject(const std::string& S, TObject* AObject)
{
    // The base sorted list places the text and ignores duplicates; the blank flag is updated after
    // that.
    int index = TStringList::AddObject(S, AObject);
    NoteText(S);
    return index;
}

void TFastStringList::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TFastStringList::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    // A sorted list finds its own place for the text.
    AddObject(S, AObject);
    (void)Index;
}

void TFastStringList::Put(int Index, const std::string& S)
{
    TStringList::Put(Index, S);
    NoteText(S);
}

void TFastStringList::Clear()
{
    TStringList::Clear();
    // With no texts left, no stored text can hold a blank.
    FHasBlanks = false;
}

bool TFastStringList::Find(const std::string& S, int& Index) const
{
    // The whole text as the buffer: every stored text is compared with all of it.
    return FindBuf(S, static_cast<int>(S.size()), Index);
}

bool TFastStringList::FindBuf(std::string_view Buffer, int Length, int& Index) const
{
    int lo = 0;
    int hi = Count() - 1;
    bool result = false;
    while (lo <= hi) {
        int probe = lo + (hi - lo) / 2;
        int c;
        // When stored texts hold blanks, a keyword may span a space. Each probe then compares by
        // keyword length on a copy of Length, and the matched length is dropped here.
        if (FHasBlanks) {
            int len = Length;
            c = CompareKeywordAt(probe, Buffer, len);
        } else {
            c = CompareBuf(FItems[static_cast<size_t>(probe)].Text, Buffer, Length);
        }
        // A negative c means the stored text sorts before the buffer, so the search moves right.
        if (c < 0) {
            lo = probe + 1;
        } else {
            hi = probe - 1;
            if (c == 0) {
                result = true;
                // Unless duplicates are accepted, lo is pinned to the match, so the loop ends with
                // Index on it. With duplicates accepted, the loop keeps narrowing to the first
                // equal entry.
                if (Duplicates() != TDuplicates::dupAccept)
                    lo = probe;
            }
        }
    }
    // On a miss, Index is the insertion point.
    Index = lo;
    return result;
}

int TFastStringList::CompareKeywordAt(int Index, std::string_view Buffer, int& Length) const
{
    // An index out of range compares as after the buffer, which stops ExtendMatch.
    if (Index < 0 || Index >= Count())
        return 1;
    const std::string& key = FItems[static_cast<size_t>(Index)].Text;
    int remaining = static_cast<int>(Buffer.size());
    // The compared length is at least Length, and at least the key's length where the buffer
    // allows it. Example: "end if" against Length 3 on "end if;" gives min(7,6) = 6, max(3,6) = 6,
    // so 6 bytes are compared.
    int len = std::max(Length, std::min(remaining, static_cast<int>(key.size())));
    len = std::min(len, remaining);
    // A keyword followed by an identifier character does not match.
    if (len < remaining && IdentChars.Contains(Buffer[static_cast<size_t>(len)]))
        ++len;
    // With the extra byte the buffer run is longer than the key. Example: "end" against "endx"
    // counts 4 bytes, and CompareBufStr returns the length difference 3 - 4 = -1.
    int c = CompareBuf(key, Buffer, len);
    // Length changes only on a match, so the caller's value survives failed probes.
    if (c == 0)
        Length = len;
    return c;
}

void TFastStringList::ExtendMatch(int& Index, std::string_view Buffer, int& Length) const
{
    // Steps forward while each next entry still matches, leaving Index and Length on the last
    // match. With entries "end" and "end if", the longer keyword wins.
    int i = Index + 1;
    while (i < Count()) {
        int len = Length;
        if (CompareKeywordAt(i, Buffer, len) != 0)
            break;
        Index = i;
        Length = len;
        ++i;
    }
}

void TFastStringList::Sort()
{
    // Always sorted, so the list's own sort (which skips a sorted list) is bypassed.
    if (Count() > 1)
        QuickSort(0, Count() - 1, [this](const TStringList&, int A, int B) {
            // Orders entries by their texts with the list's own case rule.
            return CompareStrings(FItems[static_cast<size_t>(A)].Text, FItems[static_cast<size_t>(B)].Text);
        });
}

// ---- registration lists -----------------------------------------------------------------
TEasyRegistrationList<TCustomEasyParser>& EasyParserList()
{
    // A function-local static, created on first use and shared across the whole process.
    static TEasyRegistrationList<TCustomEasyParser> list;
    return list;
}

TEasyRegistrationList<TCustomEasyEditSource>& EasyEditSourceList()
{
    static TEasyRegistrationList<TCustomEasyEditSource> list;
    return list;
}

TEasyRegistrationList<TCustomEasyEdit>& EasyEditorList()
{
    static TEasyRegistrationList<TCustomEasyEdit> list;
    return list;
}

// ---- screen -------------------------------------------------------------------------------
int PixelsPerInchX()
{
    // Read from the shell on the first call only. Later changes to the screen are not seen.
    static const int value = Shell().ScreenPixelsPerInchX();
    return value;
}

int PixelsPerInchY()
{
    static const int value = Shell().ScreenPixelsPerInchY();
    return value;
}

bool IsHighColor()
{
    static const bool value = Shell().ScreenBitsPerPixel() > 8;
    return value;
}

// ---- paths ----------------------------------------------------------------------------------
std::string GetTempDirectory()
{
    const char* env = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. Trailing slashes are stripped, so "/var/tmp//"
    // gives "/var/tmp".
    std::string dir = (env && *env) ? env : "/tmp";
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

std::string AddBackslash(const std::string& Path)
{
    // An empty path stays empty, so no lone "\" key is produced.
    if (Path.empty() || Path.back() == '\\')
        return Path;
    return Path + '\\';
}

std::string AddPathDelimiter(const std::string& Path)
{
    if (Path.empty() || Path.back() == '/')
        return Path;
    return Path + '/';
}

std::string SlashesToBackslashes(std::string Path)
{
    std::replace(Path.begin(), Path.end(), '/', '\\');
    return Path;
}

bool DirectoryExists(const std::string& Path)
{
    struct stat st {};
    // An empty path gives false without calling stat. stat follows symbolic links, so a link to a
    // folder counts as a folder.
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ForceDirectories(const std::string& Path)
{
    std::string dir = Path;
    // One trailing slash is dropped so that find_last_of finds the separator before the last name.
    if (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (dir.empty() || dir == "/" || DirectoryExists(dir))
        return;
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos) {
        // A slash at position 0 means the parent is the root: "/a" has parent "/", where the
        // recursion stops.
        std::string parent = slash == 0 ? std::string("/") : dir.substr(0, slash);
        if (parent != dir)
            ForceDirectories(parent);
    }
    // Parents are made before the child. EEXIST is accepted, so a folder that appears between the
    // exists check and mkdir does not raise.
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        throw EInOutError("Unable to create directory \"" + dir + "\": " + std::strerror(errno));
}

// ---- texts ------------------------------------------------------------------------------------
int PosFrom(std::string_view Sub, std::string_view S, int From)
{
    // An empty Sub or S gives 0, and a From below 1 is treated as 1.
    if (Sub.empty() || S.empty())
        return 0;
    if (From < 1)
        From = 1;
    auto start = static_cast<size_t>(From - 1);
    // Returns 0 before searching when start is past the end or Sub cannot fit. Example: Sub "ab"
    // in "xab" from 2 gives start 1, find returns 1, and the result is 2.
    if (start >= S.size() || S.size() - start < Sub.size())
        return 0;
    size_t at = S.find(Sub, start);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

int LastPosFrom(std::string_view Sub, std::string_view S, int From)
{
    if (Sub.empty() || S.empty() || From < 1 || Sub.size() > S.size())
        return 0;
    // The start is capped so that Sub still fits. Example: "ab" in "abcab" from 5 gives last =
    // min(4,3) = 3, rfind finds 3, and the result is 4.
    size_t last = std::min(static_cast<size_t>(From - 1), S.size() - Sub.size());
    size_t at = S.rfind(Sub, last);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

int CompareBufStr(std::string_view S, const char* Buffer, int Length)
{
    // A negative Length compares no bytes. Buffer is read only up to the shorter of S and Length.
    int n = std::min(static_cast<int>(S.size()), std::max(Length, 0));
    for (int i = 0; i < n; ++i) {
        // Bytes compare as unsigned, so 0xE9 sorts after 'z'.
        int d = int(static_cast<uint8_t>(S[static_cast<size_t>(i)])) - int(static_cast<uint8_t>(Buffer[i]));
        if (d != 0)
            return d;
    }
    // When the common bytes agree, the result is the length difference. Example: "for" against the
    // 5-byte run "forma" gives 3 - 5 = -2.
    return static_cast<int>(S.size()) - Length;
}

int CompareBufText(std::string_view S, const char* Buffer, int Length)
{
    int n = std::min(static_cast<int>(S.size()), std::max(Length, 0));
    for (int i = 0; i < n; ++i) {
        int d = int(UpAscii(static_cast<uint8_t>(S[static_cast<size_t>(i)]))) - int(UpAscii(static_cast<uint8_t>(Buffer[i])));
        if (d != 0)
            return d;
    }
    return static_cast<int>(S.size()) - Length;
}

void FillWords(uint16_t Value, uint16_t* Dest, int Count)
{
    // A zero or negative Count writes nothing.
    if (Count > 0)
        std::fill_n(Dest, Count, Value);
}

std::string RemoveTrailingLineBreak(std::string_view S)
{
    // At most two bytes are removed, in any mix of CR and LF. "a\r\n" and "a\n\n" both lose both
    // bytes, while "a\n\n\n" keeps one.
    for (int i = 0; i < 2 && !S.empty() && (S.back() == '\r' || S.back() == '\n'); ++i)
        S.remove_suffix(1);
    return std::string(S);
}

void PadRight(std::string& S, int Length)
{
    // Only pads; a longer S is not truncated.
    if (static_cast<int>(S.size()) < Length)
        S.append(static_cast<size_t>(Length) - S.size(), ' ');
}

int FirstNonBlankColumn(std::string_view S)
{
    size_t n = 0;
    // Only spaces are counted, not tabs. The result is 1-based, so "  x" gives 3, and an all-space
    // line gives its size plus one.
    while (n < S.size() && S[n] == ' ')
        ++n;
    return static_cast<int>(n) + 1;
}

std::string RemoveChars(std::string_view S, const TCharSet& Set)
{
    std::string r;
    r.reserve(S.size());
    for (char c : S)
        if (!Set.Contains(c))
            r.push_back(c);
    return r;
}

std::string TrimDelimiters(std::string_view S)
{
    // Byte 0 is added because BlankChars starts at 1. Trimming runs from both ends.
    const TCharSet trim = BlankChars + DelimiterChars + TCharSet().Include(0);
    size_t b = 0;
    size_t e = S.size();
    while (b < e && trim.Contains(S[b]))
        ++b;
    while (e > b && trim.Contains(S[e - 1]))
        --e;
    return std::string(S.substr(b, e - b));
}

std::string_view TrimRightBlanksView(std::string_view S)
{
    size_t e = S.size();
    while (e > 0 && static_cast<uint8_t>(S[e - 1]) <= 32 && S[e - 1] != '\x01')
        --e;
    return S.substr(0, e);
}

std::string TrimRightBlanks(std::string_view S) { return std::string(TrimRightBlanksView(S)); }

std::string RemoveQuotes(std::string_view S)
{
    auto quote = [](char c) { return c == '\'' || c == '"'; };
    // The two end quotes need not match, so a text wrapped in ' and " loses both.
    if (S.size() >= 2 && quote(S.front()) && quote(S.back()))
        return std::string(S.substr(1, S.size() - 2));
    return std::string(S);
}

std::string AddQuotes(std::string_view S)
{
    // Empty text becomes a pair of double quotes. Text that starts or ends with either quote is
    // returned unchanged.
    if (S.empty())
        return "\"\"";
    auto quote = [](char c) { return c == '\'' || c == '"'; };
    if (quote(S.front()) || quote(S.back()))
        return std::string(S);
    std::string r;
    r.reserve(S.size() + 2);
    r.push_back('"');
    r.append(S);
    r.push_back('"');
    return r;
}

std::string StrToHex(std::string_view S)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string r;
    // Each byte gives two uppercase digits, high nibble first, so output is twice the input
    // length.
    r.resize(S.size() * 2);
    for (size_t i = 0; i < S.size(); ++i) {
        auto b = static_cast<uint8_t>(S[i]);
        r[2 * i] = digits[b >> 4];
        r[2 * i + 1] = digits[b & 15];
    }
    return r;
}

std::string HexToStr(std::string_view S)
{
    auto digit = [](char c) -> unsigned {
        if (c >= '0' && c <= '9')
            return static_cast<unsigned>(c - '0');
        if (c >= 'a' && c <= 'f')
            return static_cast<unsigned>(c - 'a' + 10);
        // As the format defines it; other bytes give odd values but never fail.
        return static_cast<unsigned>(static_cast<uint8_t>(c)) - 'A' + 10;
    };
    std::string r;
    // The output holds size/2 bytes, so an odd trailing digit is ignored: "ABC" gives one byte.
    r.resize(S.size() / 2);
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<char>(static_cast<uint8_t>((digit(S[2 * i]) << 4) + digit(S[2 * i + 1])));
    return r;
}

namespace {

bool StartsWithText(std::string_view S, std::string_view Prefix)
{
    return S.size() >= Prefix.size() && CompareAsciiText(S.substr(0, Prefix.size()), Prefix) == 0;
}

} // namespace

bool IsEMail(std::string_view S)
{
    // A MAILTO: prefix in any case counts as mail with no further checks.
    if (StartsWithText(S, "MAILTO:"))
        return true;
    size_t at = S.find('@');
    if (at == std::string_view::npos || S.find('@', at + 1) != std::string_view::npos)
        return false;
    if (S.find('.', at + 1) == std::string_view::npos)
        return false;
    return at + 1 < S.size() && IdentChars.Contains(S[at + 1]);
}

bool HasURLPrefix(std::string_view S)
{
    for (std::string_view p : {"WWW.", "HTTP://", "GOPHER://", "FTP://", "FILE://"})
        if (StartsWithText(S, p))
            return true;
    return false;
}

bool IsURL(std::string_view S)
{
    // A quick no for most words (the token cache asks for every word): each prefix begins with one
    // of these letters, and an address holds an "@".
    if (S.empty())
        return false;
    switch (S[0]) {
    case 'M': case 'm': case 'W': case 'w': case 'H': case 'h': case 'G': case 'g': case 'F': case 'f': break;
    default:
        if (S.find('@') == std::string_view::npos)
            return false;
    }
    return IsEMail(S) || HasURLPrefix(S);
}

bool OpenURL(const std::string& URL)
{
    // Document text reaches the desktop's open verb only for web and mail targets.
    std::string target;
    // Prefixes match in any case, and the text is passed on in its original case.
    if (StartsWithText(URL, "http://") || StartsWithText(URL, "https://") || StartsWithText(URL, "ftp://") ||
        StartsWithText(URL, "mailto:"))
        target = URL;
    else if (StartsWithText(URL, "www."))
        target = "http://" + URL;
    // A control byte or DEL anywhere in the target sends it to the message path instead.
    bool safe = !target.empty() && std::none_of(target.begin(), target.end(), [](char c) {
        return static_cast<uint8_t>(c) < 32 || c == '\x7F';
    });
    if (!safe) {
        MessageDlg(URL, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    return Shell().OpenUrl(target);
}

bool IsAltDown() { return Shell().KeyboardModifiers().Contains(ssAlt); }

TShiftState GetShiftStateNow()
{
    TShiftState now = Shell().KeyboardModifiers();
    TShiftState r;
    // Only Shift, Alt and Ctrl are copied. Any other modifier the shell reports is dropped.
    for (auto e : {ssShift, ssAlt, ssCtrl})
        if (now.Contains(e))
            r.Include(e);
    return r;
}

uint8_t ShiftStateToByte(TShiftState Shift)
{
    uint8_t r = 0;
    const TShiftStateElement order[] = {ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble};
    // Bit i is set for order[i]: Shift is bit 0, Alt bit 1, Ctrl bit 2, up to Double as bit 6.
    // Shift+Ctrl therefore gives 5.
    for (int i = 0; i < 7; ++i)
        if (Shift.Contains(order[i]))
            r = static_cast<uint8_t>(r | (1u << i));
    return r;
}

} // namespace pendrel
