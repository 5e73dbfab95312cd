// Editor engine base: character classes, messages, small containers and string, path and key utilities.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/Types.h"

namespace pendrel {

// The root of every failure the editor engine raises.
class EEasyEditError : public Exception {
public:
    using Exception::Exception;
};

// ---- character classes -------------------------------------------------------
// A set of the 256 byte values; constant-initialised so it is usable at any time.
class TCharSet {
public:
    constexpr TCharSet() = default;
    constexpr explicit TCharSet(std::string_view Members)
    {
        for (char c : Members)
            Include(static_cast<uint8_t>(c));
    }
    constexpr TCharSet& Include(uint8_t C)
    {
        FBits[C >> 6] |= uint64_t{1} << (C & 63);
        return *this;
    }
    constexpr TCharSet& IncludeRange(uint8_t First, uint8_t Last)
    {
        for (unsigned c = First; c <= Last; ++c)
            Include(static_cast<uint8_t>(c));
        return *this;
    }
    constexpr TCharSet& Exclude(uint8_t C)
    {
        FBits[C >> 6] &= ~(uint64_t{1} << (C & 63));
        return *this;
    }
    constexpr bool Contains(uint8_t C) const { return (FBits[C >> 6] >> (C & 63)) & 1u; }
    constexpr bool Contains(char C) const { return Contains(static_cast<uint8_t>(C)); }
    constexpr TCharSet operator+(const TCharSet& O) const
    {
        TCharSet r;
        for (int i = 0; i < 4; ++i)
            r.FBits[i] = FBits[i] | O.FBits[i];
        return r;
    }
    constexpr TCharSet operator-(const TCharSet& O) const
    {
        TCharSet r;
        for (int i = 0; i < 4; ++i)
            r.FBits[i] = FBits[i] & ~O.FBits[i];
        return r;
    }
    friend constexpr bool operator==(const TCharSet&, const TCharSet&) = default;

private:
    std::array<uint64_t, 4> FBits{};
};

namespace easy_detail {
constexpr TCharSet MakeIdentChars()
{
    TCharSet s;
    s.IncludeRange('0', '9').IncludeRange('A', 'Z').IncludeRange('a', 'z').Include('_');
    return s;
}
constexpr TCharSet MakeBlankChars()
{
    TCharSet s;
    s.IncludeRange(1, 32);
    return s;
}
} // namespace easy_detail

// Identifier characters: 0-9, A-Z, _, a-z.
inline constexpr TCharSet IdentChars = easy_detail::MakeIdentChars();
// Every byte from 1 to 32 (byte 0 is not a blank).
inline constexpr TCharSet BlankChars = easy_detail::MakeBlankChars();
// Word boundaries for whole-word search, TrimDelimiters and auto-correct.
inline constexpr TCharSet DelimiterChars{"!\"#$%&()*+,-./:;=?@[\\]^{|}"};
// Characters that may continue a URL after identifier characters.
inline constexpr TCharSet UrlChars{"-./:=?@~"};

// ---- messages -------------------------------------------------------------------
inline constexpr const char* SListIndexError = "List Index out of bounds Index: %d";
inline constexpr const char* SInvalidTabStop = "Invalid Tab Stop";
inline constexpr const char* SStringsCantBeNil = "Strings can't be nil";
inline constexpr const char* SUnknownRegistryType = "Unknown Registry Type";
inline constexpr const char* SInstanceExpected = "The instance of %s expected";
inline constexpr const char* SCaseSensitive = "CaseSensitive";
inline constexpr const char* SNoSelectedText = "Tried to search selected text but no text is selected";
inline constexpr const char* SSearchStringNotFound = "Search string '%s' not found";
inline constexpr const char* SReplaceOccurence = "Replace this occurence of '%s'?";
// The duplicate-item error of a sorted list.
inline constexpr const char* SDuplicateItem = "List does not allow duplicates";

// The engine's settings and histories live below this key of the current user's store.
inline const std::string RegistryRoot = "Software\\Pendrel Software\\Pendrel Editor\\";

// ---- TEasySortedList ---------------------------------------------------------------
// A list of items (integers or record pointers) kept in the order of a pluggable
// comparison. Descendants that store records override Compare and CompareKey.
template <class T = intptr_t, class TKey = T>
class TEasySortedList {
public:
    virtual ~TEasySortedList() = default;

    bool Sorted = true;
    TDuplicates Duplicates = TDuplicates::dupIgnore;
    // Index of the last successful keyed lookup, tried first next time.
    int LastFound = -1;
    // The probe of the binary search in progress (read by comparisons that depend on it).
    int SearchIndex = 0;

    int Count() const { return static_cast<int>(FItems.size()); }
    int Capacity() const { return static_cast<int>(FItems.capacity()); }
    void SetCapacity(int Value) { FItems.reserve(static_cast<size_t>(std::max(Value, Count()))); }
    const T& Items(int Index) const
    {
        CheckIndex(Index);
        return FItems[static_cast<size_t>(Index)];
    }
    T& Items(int Index)
    {
        CheckIndex(Index);
        return FItems[static_cast<size_t>(Index)];
    }
    const T& operator[](int Index) const { return Items(Index); }
    T& operator[](int Index) { return Items(Index); }
    const std::vector<T>& List() const { return FItems; }
    std::vector<T>& List() { return FItems; }

    // Comparison of an entry with a key; default: Item minus Key.
    virtual int CompareKey(const T& Item, const TKey& Key) const { return DefaultCompare(Item, Key); }
    // Comparison of two entries; default: Item1 minus Item2.
    virtual int Compare(const T& Item1, const T& Item2) const { return DefaultCompare(Item1, Item2); }

    int Add(const T& Item)
    {
        if (!Sorted) {
            FItems.push_back(Item);
            return Count() - 1;
        }
        int index = 0;
        if (Find(Item, index)) {
            if (Duplicates == TDuplicates::dupIgnore)
                return index;
            if (Duplicates == TDuplicates::dupError)
                throw EListError(SDuplicateItem);
        }
        Insert(index, Item);
        return index;
    }
    void Insert(int Index, const T& Item)
    {
        if (Index < 0 || Index > Count())
            throw EListError(Format(SListIndexError, {Index}));
        FItems.insert(FItems.begin() + Index, Item);
        LastFound = -1;
    }
    void Delete(int Index)
    {
        CheckIndex(Index);
        FItems.erase(FItems.begin() + Index);
        LastFound = -1;
    }
    virtual void Clear()
    {
        FItems.clear();
        FItems.shrink_to_fit();
        LastFound = -1;
    }
    // Position of Item itself (by equality), or -1.
    int IndexOf(const T& Item) const
    {
        auto it = std::find(FItems.begin(), FItems.end(), Item);
        return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
    }

    // Binary search with Compare (a plain IndexOf when not sorted). Index is the
    // position found or the insertion point.
    bool Find(const T& Item, int& Index)
    {
        if (!Sorted) {
            Index = IndexOf(Item);
            return Index >= 0;
        }
        return BinarySearch([&](const T& e) { return Compare(e, Item); }, Index);
    }
    // Binary search with CompareKey (a linear scan when not sorted).
    bool FindKey(const TKey& Key, int& Index)
    {
        if (!Sorted) {
            for (int i = 0; i < Count(); ++i)
                if (CompareKey(FItems[static_cast<size_t>(i)], Key) == 0) {
                    Index = i;
                    return true;
                }
            Index = Count();
            return false;
        }
        if (Duplicates != TDuplicates::dupAccept && LastFound >= 0 && LastFound < Count() &&
            CompareKey(FItems[static_cast<size_t>(LastFound)], Key) == 0) {
            Index = LastFound;
            return true;
        }
        return BinarySearch([&](const T& e) { return CompareKey(e, Key); }, Index);
    }
    // The last entry that compares at or below Key (an upper-bound search); SearchIndex
    // holds each probe while CompareKey runs, for comparisons that depend on the
    // position. Index is -1 when every entry lies above Key. True when it compares equal.
    bool FindLastAtOrBefore(const TKey& Key, int& Index)
    {
        int lo = 0;
        int hi = Count() - 1;
        Index = -1;
        bool equal = false;
        while (lo <= hi) {
            int probe = lo + (hi - lo) / 2;
            SearchIndex = probe;
            int c = CompareKey(FItems[static_cast<size_t>(probe)], Key);
            if (c <= 0) {
                Index = probe;
                equal = c == 0;
                lo = probe + 1;
            } else {
                hi = probe - 1;
            }
        }
        return Index >= 0 && equal;
    }
    int IndexOfKey(const TKey& Key)
    {
        int index = 0;
        return FindKey(Key, index) ? index : -1;
    }
    // Deletes the entry equal to Item; its former index, or -1.
    int Remove(const T& Item)
    {
        int index = 0;
        bool found = Sorted ? Find(Item, index) : (index = IndexOf(Item)) >= 0;
        if (!found)
            return -1;
        Delete(index);
        return index;
    }
    // Quicksort with Compare (middle element as pivot).
    void Sort()
    {
        if (Count() > 1)
            QuickSort(0, Count() - 1);
        LastFound = -1;
    }

protected:
    template <class A, class B>
    static int DefaultCompare(const A& X, const B& Y)
    {
        if constexpr (std::is_arithmetic_v<A> && std::is_arithmetic_v<B>) {
            int64_t d = static_cast<int64_t>(X) - static_cast<int64_t>(Y);
            return d < 0 ? -1 : (d > 0 ? 1 : 0);
        } else if constexpr (std::is_pointer_v<A> && std::is_same_v<A, B>) {
            return std::less<A>()(X, Y) ? -1 : (std::less<A>()(Y, X) ? 1 : 0);
        } else {
            return X < Y ? -1 : (Y < X ? 1 : 0);
        }
    }

private:
    void CheckIndex(int Index) const
    {
        if (Index < 0 || Index >= Count())
            throw EListError(Format(SListIndexError, {Index}));
    }
    template <class F>
    bool BinarySearch(F Cmp, int& Index)
    {
        int lo = 0;
        int hi = Count() - 1;
        bool result = false;
        while (lo <= hi) {
            int probe = lo + (hi - lo) / 2;
            SearchIndex = probe;
            int c = Cmp(FItems[static_cast<size_t>(probe)]);
            if (c < 0) {
                lo = probe + 1;
            } else {
                hi = probe - 1;
                if (c == 0) {
                    result = true;
                    if (Duplicates != TDuplicates::dupAccept) {
                        LastFound = probe;
                        lo = probe;
                    }
                }
            }
        }
        Index = lo;
        return result;
    }
    void QuickSort(int L, int R)
    {
        int i = L;
        do {
            i = L;
            int j = R;
            T pivot = FItems[static_cast<size_t>(L + (R - L) / 2)];
            do {
                while (Compare(FItems[static_cast<size_t>(i)], pivot) < 0)
                    ++i;
                while (Compare(FItems[static_cast<size_t>(j)], pivot) > 0)
                    --j;
                if (i <= j) {
                    std::swap(FItems[static_cast<size_t>(i)], FItems[static_cast<size_t>(j)]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (L < j)
                QuickSort(L, j);
            L = i;
        } while (i < R);
    }

    std::vector<T> FItems;
};

// ---- TEasyRecordList -------------------------------------------------------------
// Growth shared by the record list and the line store: above 64 by a quarter, above 8 by 16, else by 4.
constexpr int EasyGrowDelta(int Capacity) { return Capacity > 64 ? Capacity / 4 : (Capacity > 8 ? 16 : 4); }

// A list of fixed-size records in one contiguous block.
class TEasyRecordList : public TObject {
public:
    explicit TEasyRecordList(int RecordSize);
    ~TEasyRecordList() override = default;
    std::string ClassName() const override { return "TEasyRecordList"; }

    int Count() const { return FCount; }
    int Capacity() const { return FCapacity; }
    int RecordSize() const { return FRecordSize; }
    // Copies RecordSize bytes from Rec (zeros when Rec is null) to a new record at the end.
    int Add(const void* Rec = nullptr);
    // Address of a record; Count itself is allowed (the slot Add fills next).
    void* Items(int Index);
    const void* Items(int Index) const;
    void Delete(int Index);
    // Sets Count within 0..Capacity (drops records from the end).
    void SetCount(int NewCount);
    void SetCapacity(int NewCapacity);
    virtual void Clear();

protected:
    virtual void Grow();
    [[noreturn]] virtual void Error(int Index) const;

private:
    int FRecordSize;
    int FCount = 0;
    int FCapacity = 0;
    std::unique_ptr<std::byte[]> FData;
};

// Typed access to a record list of trivially copyable records.
template <class T>
class TEasyRecordListOf : public TEasyRecordList {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TEasyRecordListOf() : TEasyRecordList(static_cast<int>(sizeof(T))) {}
    int Add(const T& Rec) { return TEasyRecordList::Add(&Rec); }
    T& operator[](int Index) { return *static_cast<T*>(Items(Index)); }
    const T& operator[](int Index) const { return *static_cast<const T*>(Items(Index)); }
};

// ---- TEasyNotifierList ---------------------------------------------------------------
// A listener: a method bound to its object, told about changes with a parameter.
using TEasyNotifyProc = std::function<void(TObject* Sender, intptr_t Param)>;

class TEasyNotifierListItem {
public:
    TObject* Target = nullptr;
    // Shared, so that a notification in progress keeps the procedure alive cheaply.
    std::shared_ptr<const TEasyNotifyProc> Proc;
    // What identifies the method (its type and bytes): an entry equals another with the
    // same method and target.
    std::type_index MethodType = typeid(void);
    std::array<unsigned char, 2 * sizeof(void*)> MethodId{};
};

class TEasyNotifierList : public TObject {
public:
    std::string ClassName() const override { return "TEasyNotifierList"; }

    // Adds Target.*Method, first removing an equal entry.
    template <class C>
    void Add(void (C::*Method)(TObject*, intptr_t), C* Target)
    {
        TEasyNotifierListItem item = MakeItem(Method, Target);
        item.Proc = std::make_shared<const TEasyNotifyProc>(
            [Target, Method](TObject* Sender, intptr_t Param) { (Target->*Method)(Sender, Param); });
        RemoveItem(item);
        FItems.push_back(std::move(item));
    }
    template <class C>
    void Remove(void (C::*Method)(TObject*, intptr_t), C* Target)
    {
        RemoveItem(MakeItem(Method, Target));
    }
    // Removes every entry bound to Target.
    void RemoveTarget(const TObject* Target);
    int Count() const { return static_cast<int>(FItems.size()); }
    const TEasyNotifierListItem& Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    void Clear();

    // Calls every listener in list order (listeners may remove themselves meanwhile).
    void Notify(TObject* Sender, intptr_t Param);
    // Tells every component listener, from the end, that Sender is being removed.
    void NotifyRemoval(TComponent* Sender);

private:
    template <class C>
    static TEasyNotifierListItem MakeItem(void (C::*Method)(TObject*, intptr_t), C* Target)
    {
        static_assert(std::is_base_of_v<TObject, C>);
        using M = void (C::*)(TObject*, intptr_t);
        static_assert(sizeof(M) <= sizeof(TEasyNotifierListItem::MethodId));
        TEasyNotifierListItem item;
        item.Target = Target;
        item.MethodType = typeid(M);
        std::memcpy(item.MethodId.data(), &Method, sizeof(M));
        return item;
    }
    void RemoveItem(const TEasyNotifierListItem& Item);
    // Keeps a removed entry's procedure alive while a notification may still be calling it.
    void Retire(TEasyNotifierListItem& Item);
    std::vector<TEasyNotifierListItem> FItems;
    int FNotifying = 0;
    std::vector<std::shared_ptr<const TEasyNotifyProc>> FRetired;
};

// ---- TFastStringList --------------------------------------------------------------------
// A sorted keyword list that looks texts up directly in a line buffer. Always sorted,
// duplicates ignored; case sensitivity is fixed at creation (without case only a-z fold).
class TFastStringList : public TStringList {
public:
    explicit TFastStringList(bool CaseSensitive = false);
    std::string ClassName() const override { return "TFastStringList"; }

    // Set when any stored text holds a blank (then lookups compare whole keywords).
    bool HasBlanks() const { return FHasBlanks; }

    int Add(const std::string& S) override;
    int AddObject(const std::string& S, TObject* AObject) override;
    void Insert(int Index, const std::string& S) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject) override;
    void Put(int Index, const std::string& S) override;
    void Clear() override;
    bool Find(const std::string& S, int& Index) const override;
    void Sort() override;

    // Binary search comparing each stored text with the first Length bytes of Buffer
    // (Buffer runs to the end of the line; Length is the identifier run at its start).
    bool FindBuf(std::string_view Buffer, int Length, int& Index) const;
    // Compares entry Index with the keyword at Buffer; equal results store the compared
    // length in Length. Returns <0, 0, >0 as the entry sorts before, equal, after.
    int CompareKeywordAt(int Index, std::string_view Buffer, int& Length) const;
    // From Index on, the last following entry that still matches at Buffer, and its length.
    void ExtendMatch(int& Index, std::string_view Buffer, int& Length) const;

protected:
    int CompareStrings(const std::string& A, const std::string& B) const override;

private:
    int CompareBuf(const std::string& S, std::string_view Buffer, int Length) const;
    void NoteText(const std::string& S);
    bool FCaseSensitive;
    bool FHasBlanks = false;
};

// ---- registration lists ------------------------------------------------------------------
class TCustomEasyParser;
class TCustomEasyEditSource;
class TCustomEasyEdit;

// A process-wide list of live objects of one kind; members join when created and leave
// when destroyed.
template <class T>
class TEasyRegistrationList {
public:
    void Add(T* Item)
    {
        if (std::find(FItems.begin(), FItems.end(), Item) == FItems.end())
            FItems.push_back(Item);
    }
    void Remove(T* Item)
    {
        auto it = std::find(FItems.begin(), FItems.end(), Item);
        if (it != FItems.end())
            FItems.erase(it);
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    T* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    bool Contains(const T* Item) const { return std::find(FItems.begin(), FItems.end(), Item) != FItems.end(); }
    // Calls Fn for every member; members that leave during the walk are skipped safely.
    template <class F>
    void ForEach(F Fn) const
    {
        std::vector<T*> snapshot = FItems;
        for (T* item : snapshot)
            if (Contains(item))
                Fn(item);
    }

private:
    std::vector<T*> FItems;
};

TEasyRegistrationList<TCustomEasyParser>& EasyParserList();
TEasyRegistrationList<TCustomEasyEditSource>& EasyEditSourceList();
TEasyRegistrationList<TCustomEasyEdit>& EasyEditorList();

// ---- screen ----------------------------------------------------------------------------
// The screen's dots per inch, read once from the shell service on first use.
int PixelsPerInchX();
int PixelsPerInchY();
// True when the screen has more than 8 bits per pixel.
bool IsHighColor();

// ---- utilities (1-based positions, as everywhere in the engine) ---------------------------
// $TMPDIR or /tmp, without a trailing "/" ("/" itself is kept).
std::string GetTempDirectory();
// Path with "\" appended when not empty and not already ending in one (registry key paths).
std::string AddBackslash(const std::string& Path);
// Path with "/" appended when not empty and not already ending in one (folders).
std::string AddPathDelimiter(const std::string& Path);
std::string SlashesToBackslashes(std::string Path);
bool DirectoryExists(const std::string& Path);
// Creates the folder and any missing parents; stops at "/". Raises EInOutError when a folder can't be made.
void ForceDirectories(const std::string& Path);

constexpr int Min(int A, int B) { return A < B ? A : B; }
constexpr int Max(int A, int B) { return A > B ? A : B; }
inline void SwapInt(int& A, int& B) { std::swap(A, B); }
inline void SortPair(int& A, int& B)
{
    if (A > B)
        std::swap(A, B);
}
inline void SwapRectPoints(TRect& R)
{
    std::swap(R.Left, R.Right);
    std::swap(R.Top, R.Bottom);
}
inline bool IsNullRect(const TRect& R) { return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0; }
constexpr bool CharInSet(char C, const TCharSet& Set) { return Set.Contains(C); }

// First occurrence of Sub in S at position From or later; 0 when none.
int PosFrom(std::string_view Sub, std::string_view S, int From);
// Last occurrence of Sub in S starting at position From or before; 0 when none.
int LastPosFrom(std::string_view Sub, std::string_view S, int From);
// Compare the first min(Length(S), Length) bytes (ordinal / a-z folded); when they agree, Length(S) - Length.
int CompareBufStr(std::string_view S, const char* Buffer, int Length);
int CompareBufText(std::string_view S, const char* Buffer, int Length);
void FillWords(uint16_t Value, uint16_t* Dest, int Count);
// S without up to two trailing CR or LF bytes.
std::string RemoveTrailingLineBreak(std::string_view S);
void PadRight(std::string& S, int Length);
int FirstNonBlankColumn(std::string_view S);
std::string RemoveChars(std::string_view S, const TCharSet& Set);
std::string TrimDelimiters(std::string_view S);
// Without trailing bytes 0-32; byte 1 stops the trimming.
std::string TrimRightBlanks(std::string_view S);
std::string_view TrimRightBlanksView(std::string_view S);
std::string RemoveQuotes(std::string_view S);
std::string AddQuotes(std::string_view S);
std::string StrToHex(std::string_view S);
std::string HexToStr(std::string_view S);
bool IsEMail(std::string_view S);
bool HasURLPrefix(std::string_view S);
bool IsURL(std::string_view S);
// Opens http, https, ftp and mailto targets ("www." as http) through the desktop; any
// other text is shown in an information message instead and the result is False.
bool OpenURL(const std::string& URL);
bool IsAltDown();
TShiftState GetShiftStateNow();
uint8_t ShiftStateToByte(TShiftState Shift);

} // namespace pendrel
