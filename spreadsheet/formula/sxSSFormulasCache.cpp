// Formula cache of a book: formula records and their handles, defined names, and recalculation in dependency order.
#include "spreadsheet/formula/sxSSFormulasCache.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <ctime>

#include "spreadsheet/data/sxSSErrors.h"
#include "spreadsheet/data/sxSSStyle.h"
#include "spreadsheet/data/sxSSUtils.h"

namespace pendrel {

namespace {
// A handle packs a slot index into its low 22 bits and the slot's generation into the upper 10
// bits; a generation of 0 never occurs, so handle 0 always means "no formula". For example, slot 5
// at generation 3 gives (3 << 22) | 5 = 12582917.
constexpr uint32_t kIndexBits = 22;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
// Generations run from 1 to 1023, the largest value that fits in the 10 bits above the index.
constexpr uint32_t kMaxGen = 1023;
const char* const kCycleMessage = "Calculation error. Formula cycled indexes present";


// Days from 1 March of year 0 style civil computation, shifted to the day serial.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as months of the previous year, so the leap day falls at the end
    // and doy counts from 1 March. For 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe
    // 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Tells whether an upper-cased name could be read as a cell address, so that AddName can refuse
// it. A1 form is one or two letters followed by one to five digits, with the column inside the
// sheet. R1C1 form is an optional R with digits, then C with optional digits, and nothing after.
bool LooksLikeReference(const std::string& UpperName)
{
    const std::string& s = UpperName;
    size_t i = 0;
    while (i < s.size() && s[i] >= 'A' && s[i] <= 'Z')
        ++i;
    size_t letters = i;
    size_t j = i;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9')
        ++j;
    // For "AB12": letters is 2, j reaches the end, and the column is 1 * 26 + 2 = 28, which is
    // tested against the 1-based limit sxMaxCol + 1.
    if (j == s.size() && letters >= 1 && letters <= 2 && j > letters) {
        int col = 0;
        for (size_t k = 0; k < letters; ++k)
            col = col * 26 + (s[k] - 'A' + 1);
        if (col <= sxMaxCol + 1 && j - letters <= 5)
            return true;
    }
    // R1C1 forms: R[n]C[n], Cn.
    size_t p = 0;
    // A trailing R part with nothing after it, such as "R" or "R5", is not taken as a reference.
    // "RC" and "R2C3" continue to the C part below.
    if (p < s.size() && s[p] == 'R') {
        ++p;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9')
            ++p;
        if (p == s.size())
            return false;
    }
    // A C with only digits after it matches here, so "C", "RC" and "R2C3" all count as references.
    if (p < s.size() && s[p] == 'C') {
        ++p;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9')
            ++p;
        return p == s.size();
    }
    return false;
}
} // namespace

// ---- clock and random source --------------------------------------------------------------------

double SSNowSerial()
{
    // Builds a day serial in local time, whole days plus the fraction of the day elapsed. Day 0 is
    // 30 December 1899.
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Both dates go through DaysFromCivil, so its fixed offset cancels out. For 1 January 1900 the
    // difference is 2.
    int64_t days = DaysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)) -
                   DaysFromCivil(1899, 12, 30);
    return static_cast<double>(days) + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

// The seed comes from the system clock XORed with a constant, so each instance starts from a
// different state.
TsxSSRandom::TsxSSRandom()
    : FState(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^ 0x9E3779B97F4A7C15ull)
{
}

double TsxSSRandom::Next()
{
    // The state advances by a fixed constant on each call, and the sum is then mixed with shift,
    // XOR and multiply steps.
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The shift keeps the top 53 bits, and the division scales them into [0, 1). The result can be
    // 0 but never 1.
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

// ---- the cache -----------------------------------------------------------------------------------

TsxSSFormulasCache::TsxSSFormulasCache(IsxSSFormulaBook& Book)
    : FBook(Book)
{
    // Both handlers share this cache as their context. FHandler compiles text and converts tokens
    // to text or to file form, while FEvaluator is used only to evaluate records during
    // calculation.
    IsxSSFormulaContext* context = this;
    FHandler = std::make_unique<TsxSSFunctionHandler>(context);
    FEvaluator = std::make_unique<TsxSSFunctionHandler>(context);
}

TsxSSFormulasCache::~TsxSSFormulasCache() = default;

// Returns -1 when the generation is 0, the index is past the slots, the slot is empty, or the slot
// has been reused under a newer generation. A handle kept after DeleteFormula therefore stops
// resolving.
int TsxSSFormulasCache::SlotIndex(uint32_t Handle) const
{
    uint32_t idx = Handle & kIndexMask;
    uint32_t gen = Handle >> kIndexBits;
    if (gen == 0 || idx >= FSlots.size() || !FSlots[idx].Rec || FSlots[idx].Gen != gen)
        return -1;
    return static_cast<int>(idx);
}

TsxSSFormulaRec* TsxSSFormulasCache::Record(uint32_t Handle)
{
    int s = SlotIndex(Handle);
    return s < 0 ? nullptr : FSlots[s].Rec.get();
}

const TsxSSFormulaRec* TsxSSFormulasCache::Record(uint32_t Handle) const
{
    int s = SlotIndex(Handle);
    return s < 0 ? nullptr : FSlots[s].Rec.get();
}

uint32_t TsxSSFormulasCache::HandleAt(int Page, int Col, int Row) const
{
    auto it = FCellIndex.find(Key(Page, Col, Row));
    return it == FCellIndex.end() ? 0 : FSlots[it->second].Rec->Handle;
}

void TsxSSFormulasCache::IndexAdd(TsxSSFormulaRec& Rec)
{
    FCellIndex[Key(static_cast<int>(Rec.Page), Rec.Col, Rec.Row)] = Rec.Handle & kIndexMask;
}

void TsxSSFormulasCache::IndexRemove(TsxSSFormulaRec& Rec)
{
    auto it = FCellIndex.find(Key(static_cast<int>(Rec.Page), Rec.Col, Rec.Row));
    if (it != FCellIndex.end() && it->second == (Rec.Handle & kIndexMask))
        FCellIndex.erase(it);
}

// Any record already in the target cell is deleted first. The new record then takes a free slot
// (most recently freed first) or a new one, gets a handle from the bumped generation, and is added
// to the cell index. Returns 0 only when no slot can be added.
uint32_t TsxSSFormulasCache::Insert(std::unique_ptr<TsxSSFormulaRec> Rec)
{
    // One formula per cell: a record already there goes.
    uint32_t old = HandleAt(static_cast<int>(Rec->Page), Rec->Col, Rec->Row);
    if (old)
        DeleteFormula(old);
    uint32_t idx;
    if (!FFree.empty()) {
        idx = FFree.back();
        FFree.pop_back();
    } else {
        // Keeps every index below kIndexMask so that it fits the 22 index bits of a handle.
        if (FSlots.size() >= kIndexMask)
            return 0;
        idx = static_cast<uint32_t>(FSlots.size());
        FSlots.emplace_back();
    }
    TSlot& slot = FSlots[idx];
    // From 0 this gives 1, and from 1023 it wraps back to 1, so reusing a slot always changes the
    // handle it hands out.
    slot.Gen = static_cast<uint16_t>(slot.Gen % kMaxGen + 1);
    Rec->Handle = (static_cast<uint32_t>(slot.Gen) << kIndexBits) | idx;
    slot.Rec = std::move(Rec);
    IndexAdd(*slot.Rec);
    ++FFormulaCount;
    StructureChanged();
    return slot.Rec->Handle;
}

uint32_t TsxSSFormulasCache::CreateFormula(int Page, int Col, int Row, const std::string& Text)
{
    // Compile failures of any kind (a false return, an exception, or AbortFlag raised by
    // ReportError while Silent) discard the record and return 0. An exception also marks the
    // discarded record as broken.
    auto rec = std::make_unique<TsxSSFormulaRec>();
    rec->Page = static_cast<uint32_t>(Page);
    rec->Col = Col;
    rec->Row = Row;
    rec->State = 2;
    bool ok = false;
    try {
        ok = FHandler->Compile(Text, *rec);
    } catch (const std::exception&) {
        AbortFlag = true;
        rec->Tokens.clear();
        rec->Broken = 1;
    }
    // AbortFlag is read and cleared here so that a later compile does not see an abort left over
    // from this one.
    bool aborted = AbortFlag;
    AbortFlag = false;
    if (!ok || aborted || rec->Tokens.empty())
        return 0;
    return Insert(std::move(rec));
}

uint32_t TsxSSFormulasCache::CreateFromTokens(int Page, int Col, int Row, const TsxSSTokenBuffer& Tokens)
{
    // Tokens from outside are checked against the current number of names and pages before they
    // are stored. A bad position or an invalid token yields 0 and leaves the cache unchanged.
    if (Page < 0 || Page >= FBook.PageCount() || Col < 0 || Col > sxMaxCol || Row < 0 || Row > sxMaxRow ||
        !ValidateTokens(Tokens, TsxSSTokenContext{NameCount(), FBook.PageCount()}))
        return 0;
    auto rec = std::make_unique<TsxSSFormulaRec>();
    rec->Page = static_cast<uint32_t>(Page);
    rec->Col = Col;
    rec->Row = Row;
    rec->Tokens = Tokens;
    return Insert(std::move(rec));
}

uint32_t TsxSSFormulasCache::AddFormula(TsxSSDataStorage& Sheet, int Col, int Row, const std::string& Text)
{
    // The page is the position of this storage within the book; if the book does not list it, the
    // storage's own PageIndex is used instead.
    int page = -1;
    for (int i = 0; i < FBook.PageCount(); ++i)
        if (FBook.Storage(i) == &Sheet) {
            page = i;
            break;
        }
    if (page < 0)
        page = Sheet.PageIndex();
    return CreateFormula(page, Col, Row, Text);
}

uint32_t TsxSSFormulasCache::CloneFormula(uint32_t Handle, TsxSSDataStorage& Target, int Col, int Row)
{
    const TsxSSFormulaRec* src = Record(Handle);
    if (!src)
        return 0;
    // The copy keeps the source's tokens and flags. Calculation marks and the cycle flag are reset
    // so the clone starts outside any calculation pass, and Insert gives it a new handle.
    auto rec = std::make_unique<TsxSSFormulaRec>(*src);
    int page = -1;
    for (int i = 0; i < FBook.PageCount(); ++i)
        if (FBook.Storage(i) == &Target) {
            page = i;
            break;
        }
    rec->Page = static_cast<uint32_t>(page < 0 ? Target.PageIndex() : page);
    rec->Col = Col;
    rec->Row = Row;
    rec->CalcMark = rec->CalcDepth = 0;
    rec->OnCycle = false;
    return Insert(std::move(rec));
}

void TsxSSFormulasCache::MoveFormula(uint32_t Handle, int Page, int Col, int Row)
{
    TsxSSFormulaRec* rec = Record(Handle);
    if (!rec)
        return;
    if (static_cast<int>(rec->Page) == Page && rec->Col == Col && rec->Row == Row)
        return;
    // The record leaves the cell index before the lookup, so HandleAt finds only some other
    // formula at the destination, and that formula is deleted.
    IndexRemove(*rec);
    uint32_t other = HandleAt(Page, Col, Row);
    if (other && other != Handle)
        DeleteFormula(other);
    rec->Page = static_cast<uint32_t>(Page);
    rec->Col = Col;
    rec->Row = Row;
    rec->Result = TsxSSValue();
    IndexAdd(*rec);
    StructureChanged();
}

std::string TsxSSFormulasCache::FormulaText(uint32_t Handle)
{
    TsxSSFormulaRec* rec = Record(Handle);
    return rec ? FHandler->TokensToText(*rec) : std::string();
}

void TsxSSFormulasCache::DeleteFormula(uint32_t Handle)
{
    // The slot keeps its generation after the record is released, so this handle stays invalid
    // even after the slot is reused.
    int s = SlotIndex(Handle);
    if (s < 0)
        return;
    IndexRemove(*FSlots[s].Rec);
    FSlots[s].Rec.reset();
    FFree.push_back(static_cast<uint32_t>(s));
    --FFormulaCount;
    StructureChanged();
}

void TsxSSFormulasCache::Clear()
{
    FNames.clear();
    // Slots keep their generations, so that no handle given out before becomes valid again.
    FFree.clear();
    // Slots are pushed from the highest index down, so FFree.back() hands out slot 0 first when
    // formulas are added again.
    for (size_t i = FSlots.size(); i-- > 0;) {
        FSlots[i].Rec.reset();
        FFree.push_back(static_cast<uint32_t>(i));
    }
    FCellIndex.clear();
    FFormulaCount = 0;
    FLockCount = 0;
    FPrecedents.clear();
    FPrecedentsVersion.clear();
    StructureChanged();
}

// ---- names ---------------------------------------------------------------------------------------

const TsxSSNameRec* TsxSSFormulasCache::NameAt(int Index) const
{
    return Index >= 0 && Index < static_cast<int>(FNames.size()) ? &FNames[Index] : nullptr;
}

int TsxSSFormulasCache::FindName(std::string_view Name) const
{
    for (size_t i = 0; i < FNames.size(); ++i)
        if (!FNames[i].Deleted && SSCompareText(FNames[i].Name, Name) == 0)
            return static_cast<int>(i);
    return -1;
}

int TsxSSFormulasCache::AddName(const std::string& Name, int Page, const TRect& Cells, bool Check)
{
    if (Check) {
        // With Check set, a name is refused if it is empty, longer than 255 characters, starts
        // with a digit, or contains a listed character, the locale's list separator, or a control
        // character.
        if (Name.empty() || Name.size() > 255 || (Name[0] >= '0' && Name[0] <= '9'))
            return -1;
        static const std::string_view refused = " ()&@#%^+-*/\\|,.;{}[]'?\"<>=!:$";
        for (char c : Name)
            if (refused.find(c) != std::string_view::npos || c == Locale().ListSeparator ||
                static_cast<unsigned char>(c) < 32)
                return -1;
        double x = 0;
        bool b = false;
        // A name is also refused if it would read as a number, a boolean or a cell reference, or
        // if it duplicates a live name. Without Check, duplicates are accepted.
        if (TextToNumber(Name, x) || TextToBool(Name, b) || LooksLikeReference(UpperCase(Name)))
            return -1;
        if (FindName(Name) >= 0)
            return -1;
    }
    if (Name.empty())
        return -1;
    TsxSSNameRec rec;
    rec.Name = Name;
    rec.Page = Page;
    rec.Left = Cells.Left;
    rec.Top = Cells.Top;
    rec.Right = Cells.Right;
    rec.Bottom = Cells.Bottom;
    // A deleted name of the same spelling gets its slot back.
    for (size_t i = 0; i < FNames.size(); ++i)
        if (FNames[i].Deleted && SSCompareText(FNames[i].Name, Name) == 0) {
            FNames[i] = rec;
            StructureChanged();
            return static_cast<int>(i);
        }
    // The limit keeps every name index within the 16 bits that a name token holds, as read by
    // GetU16 in Precedents.
    if (FNames.size() >= 0xFFFF)
        return -1;
    FNames.push_back(rec);
    StructureChanged();
    return static_cast<int>(FNames.size() - 1);
}

bool TsxSSFormulasCache::DeleteName(const std::string& Name)
{
    int i = FindName(Name);
    if (i < 0)
        return false;
    FNames[i].Deleted = true;
    StructureChanged();
    return true;
}

std::string TsxSSFormulasCache::PageNameText(int Page) const
{
    // Only a space triggers quoting. A caption such as "My Sheet" becomes "'My Sheet'".
    std::string cap = FBook.PageCaption(Page);
    if (cap.find(' ') != std::string::npos)
        return "'" + cap + "'";
    return cap;
}

std::vector<std::pair<std::string, int>> TsxSSFormulasCache::PageNameList()
{
    std::vector<std::pair<std::string, int>> list;
    for (int i = 0; i < FBook.PageCount(); ++i)
        list.emplace_back(PageNameText(i), i);
    return list;
}

void TsxSSFormulasCache::ReportError(const std::string& Message)
{
    // When Silent is set, the message is dropped and only AbortFlag records the failure.
    // CreateFormula checks and clears that flag.
    if (Silent)
        AbortFlag = true;
    else
        FBook.FormulaMessage(Message);
}

// ---- cells for the evaluator -------------------------------------------------------------------------

TsxSSValue TsxSSFormulasCache::ReadCell(int Page, int Col, int Row)
{
    // Positions outside the sheet read as empty rather than failing.
    if (Col < 0 || Col > sxMaxCol || Row < 0 || Row > sxMaxRow)
        return {};
    auto it = FCellIndex.find(Key(Page, Col, Row));
    if (it != FCellIndex.end()) {
        const TsxSSFormulaRec& r = *FSlots[it->second].Rec;
        // A formula on a cycle reads as empty, so the values that depend on it do not take a
        // partial result.
        if (r.OnCycle)
            return {};
        return r.Result;
    }
    TsxSSDataStorage* st = FBook.Storage(Page);
    if (!st || Col >= st->UsedCols() || Row >= st->UsedRows())
        return {};
    TsxSSCellRec rec = st->GetCellRec(Col, Row);
    // A cell the storage marks as a formula, but which has no record in this cache, reads as
    // empty.
    if (rec.ValueType == vtFormula)
        return {};
    // A number counts only when the cell has no text. Its value goes through Round15 before the
    // evaluator sees it.
    if (rec.ValueType == vtNumber && rec.Text.empty())
        return TsxSSValue::MakeNumber(Round15(rec.Value));
    if (rec.Text.empty())
        return {};
    return TsxSSValue::MakeText(std::move(rec.Text));
}

void TsxSSFormulasCache::UsedExtent(int Page, int& Cols, int& Rows) const
{
    TsxSSDataStorage* st = FBook.Storage(Page);
    Cols = st ? std::min(st->UsedCols(), sxMaxCol + 1) : 0;
    Rows = st ? std::min(st->UsedRows(), sxMaxRow + 1) : 0;
}

// ---- dependencies and calculation ---------------------------------------------------------------------

const std::vector<uint32_t>& TsxSSFormulasCache::Precedents(int Slot)
{
    // Returns the record's referenced formula slots, cached per slot and rebuilt only when
    // FStructure differs from the stored version. The returned reference stays valid only until a
    // later call grows FPrecedents.
    if (FPrecedents.size() < FSlots.size()) {
        FPrecedents.resize(FSlots.size());
        FPrecedentsVersion.resize(FSlots.size(), 0);
    }
    std::vector<uint32_t>& out = FPrecedents[Slot];
    // Every StructureChanged call changes FStructure and so invalidates all cached lists at once.
    if (FPrecedentsVersion[Slot] == FStructure)
        return out;
    out.clear();
    FPrecedentsVersion[Slot] = FStructure;
    const TsxSSFormulaRec& rec = *FSlots[Slot].Rec;
    // Normalizes a rectangle and clips it to the sheet. A single cell is found through FCellIndex;
    // a larger area uses the per-column index below.
    auto addRect = [&](int page, int l, int t, int r, int b) {
        if (l > r)
            std::swap(l, r);
        if (t > b)
            std::swap(t, b);
        l = std::max(l, 0);
        t = std::max(t, 0);
        r = std::min(r, sxMaxCol);
        b = std::min(b, sxMaxRow);
        if (l > r || t > b)
            return;
        if (l == r && t == b) {
            auto it = FCellIndex.find(Key(page, l, t));
            if (it != FCellIndex.end())
                out.push_back(it->second);
            return;
        }
        // Built lazily once per structure version. There is one vector of (row, slot) pairs per
        // page and column, sorted by row, covering pages up to the highest page any record uses.
        if (FColumnIndexVersion != FStructure) {
            int pages = 1;
            for (const auto& s : FSlots)
                if (s.Rec)
                    pages = std::max(pages, static_cast<int>(s.Rec->Page & 0xFFFF) + 1);
            FColumnIndex.assign(static_cast<size_t>(pages) * (sxMaxCol + 1), {});
            for (size_t i = 0; i < FSlots.size(); ++i)
                if (FSlots[i].Rec) {
                    const auto& fr = *FSlots[i].Rec;
                    if (fr.Col >= 0 && fr.Col <= sxMaxCol)
                        FColumnIndex[(fr.Page & 0xFFFF) * (sxMaxCol + 1) + fr.Col].emplace_back(fr.Row, static_cast<uint32_t>(i));
                }
            for (auto& v : FColumnIndex)
                std::sort(v.begin(), v.end());
            FColumnIndexVersion = FStructure;
        }
        for (int c = l; c <= r; ++c) {
            size_t k = static_cast<size_t>(page) * (sxMaxCol + 1) + c;
            if (k >= FColumnIndex.size())
                break;
            const auto& col = FColumnIndex[k];
            // The pair (t, 0) sorts before every entry in row t, so the scan starts at the first
            // formula whose row is t or greater and stops after row b.
            auto it = std::lower_bound(col.begin(), col.end(), std::make_pair(t, 0u));
            for (; it != col.end() && it->first <= b; ++it)
                out.push_back(it->second);
        }
    };
    const TsxSSTokenBuffer& tk = rec.Tokens;
    size_t at = 0;
    while (at < tk.size()) {
        const uint8_t* t = tk.data() + at;
        // The walk stops at the first token whose size cannot be determined, so the tokens after
        // it add no precedents.
        size_t n = TokenSizeChecked(t, tk.size() - at);
        if (n == 0)
            break;
        uint8_t code = t[0];
        if (code == ptg::Name) {
            // A name token holds its name index in the 16 bits after the code byte. A deleted or
            // unknown name adds nothing.
            const TsxSSNameRec* nm = NameAt(GetU16(t + 1));
            if (nm && !nm->Deleted)
                addRect(nm->Page, nm->Left, nm->Top, nm->Right, nm->Bottom);
        } else if (code == ptg::Ref || code == ptg::Area || code == ptg::Ref3d || code == ptg::Area3d) {
            TsxSSRefToken r = DecodeRef(t);
            int64_t r1 = r.Row1, r2 = r.Row2, c1 = r.Col1, c2 = r.Col2;
            int page = static_cast<int>(rec.Page & 0xFFFF);
            // Tokens for which OnPage holds give their own page and take their coordinates as
            // stored. Other tokens add the formula's position to each relative part; for example,
            // a relative row offset of -2 in a formula on row 10 means row 8.
            if (r.OnPage()) {
                page = r.Page;
            } else {
                if (!r.RowAbs1) r1 += rec.Row;
                if (!r.RowAbs2) r2 += rec.Row;
                if (!r.ColAbs1) c1 += rec.Col;
                if (!r.ColAbs2) c2 += rec.Col;
            }
            if (r1 >= 0 && r2 >= 0 && c1 >= 0 && c2 >= 0 && r1 <= sxMaxRow && r2 <= sxMaxRow && c1 <= sxMaxCol &&
                c2 <= sxMaxCol)
                addRect(page, static_cast<int>(c1), static_cast<int>(r1), static_cast<int>(c2), static_cast<int>(r2));
        }
        at += n;
    }
    return out;
}

void TsxSSFormulasCache::CalcStale(int Root)
{
    // Calculates the stale records reachable from Root with an explicit stack instead of
    // recursion. Each slot gets an enter frame and an exit frame, and a record is evaluated only
    // on exit, after everything it depends on.
    if (!IsStale(*FSlots[Root].Rec))
        return;
    struct TFrame {
        int Slot;
        bool Exit;
    };
    // path holds the slots entered but not yet exited. CalcDepth is a slot's 1-based position in
    // path, which is how a cycle finds where it starts.
    std::vector<TFrame> stack{{Root, false}};
    std::vector<int> path;
    try {
        while (!stack.empty()) {
            TFrame f = stack.back();
            stack.pop_back();
            TsxSSFormulaRec& r = *FSlots[f.Slot].Rec;
            // A record that is no longer stale, or is already on the path, is skipped on entry, so
            // each pass evaluates it at most once.
            if (!f.Exit) {
                if (!IsStale(r) || r.CalcMark > 0)
                    continue;
                r.CalcMark = 1;
                path.push_back(f.Slot);
                r.CalcDepth = static_cast<int32_t>(path.size());
                // The exit frame goes under the precedents' enter frames, so all precedents pop
                // first.
                stack.push_back({f.Slot, true});
                const std::vector<uint32_t>& prec = Precedents(f.Slot);
                for (uint32_t p : prec) {
                    TsxSSFormulaRec& pr = *FSlots[p].Rec;
                    if (!IsStale(pr))
                        continue;
                    if (pr.CalcMark > 0) {
                        // Reached again while being calculated: every record from there on is a cycle.
                        FCycleFlag = true;
                        // Example: A1 = B1 and B1 = A1. A enters at depth 1 and B at depth 2; B's
                        // precedent A is still marked, so path entries from index 0 on, both A and
                        // B, are marked as on a cycle.
                        for (size_t k = static_cast<size_t>(pr.CalcDepth - 1); k < path.size(); ++k)
                            FSlots[path[k]].Rec->OnCycle = true;
                        continue;
                    }
                    stack.push_back({static_cast<int>(p), false});
                }
            } else {
                // Marks are cleared on exit so that the next pass can enter this record again.
                path.pop_back();
                r.CalcMark = 0;
                r.CalcDepth = 0;
                if (!r.OnCycle)
                    FEvaluator->Evaluate(r);
            }
        }
    } catch (...) {
        // If evaluation throws, the records still on the path have their marks cleared before the
        // exception goes on; otherwise they would be skipped as "in progress" from then on.
        for (int s : path) {
            FSlots[s].Rec->CalcMark = 0;
            FSlots[s].Rec->CalcDepth = 0;
        }
        throw;
    }
}

void TsxSSFormulasCache::ReportCycleChange(bool Before)
{
    // The book gets the message only when FCycleSeen has just turned from false to true, so a
    // cycle that stays in place is reported once.
    if (FCycleSeen != Before && FCycleSeen)
        FBook.FormulaMessage(kCycleMessage);
}

void TsxSSFormulasCache::Calculate(uint32_t Handle)
{
    int s = SlotIndex(Handle);
    // Nothing is calculated while the cache is locked or for a broken record.
    if (s < 0 || Locked() || FSlots[s].Rec->Broken)
        return;
    TsxSSFormulaRec& r = *FSlots[s].Rec;
    r.Result = TsxSSValue();
    r.OnCycle = false;
    bool before = FCycleSeen;
    FCycleFlag = false;
    CalcStale(s);
    // A single calculation can set FCycleSeen but never clears it; only RecalcAll, which checks
    // every record, can clear it.
    if (FCycleFlag)
        FCycleSeen = true;
    ReportCycleChange(before);
    FCycleFlag = false;
}

void TsxSSFormulasCache::RecalcAll()
{
    if (Locked() || FFormulaCount == 0)
        return;
    bool before = FCycleSeen;
    FCycleFlag = false;
    // Every result is cleared first, so the loop below recalculates all records, in dependency
    // order, exactly once.
    for (auto& s : FSlots)
        if (s.Rec) {
            s.Rec->Result = TsxSSValue();
            s.Rec->OnCycle = false;
            s.Rec->CalcMark = 0;
            s.Rec->CalcDepth = 0;
        }
    for (size_t i = 0; i < FSlots.size(); ++i)
        if (FSlots[i].Rec)
            CalcStale(static_cast<int>(i));
    // After a full pass, FCycleSeen reflects only whether this pass found a cycle.
    FCycleSeen = FCycleFlag;
    ReportCycleChange(before);
    FCycleFlag = false;
}

void TsxSSFormulasCache::Lock(bool On)
{
    // Locks nest: each true call needs a matching false call, and unlocking at zero does nothing.
    if (On)
        ++FLockCount;
    else if (FLockCount > 0)
        --FLockCount;
}

void TsxSSFormulasCache::SetAutoRecalc(bool On)
{
    // Turning auto recalculation on removes one lock level; RecalcAll then runs only if no other
    // lock is still held.
    Lock(!On);
    if (On)
        RecalcAll();
}

// ---- texts --------------------------------------------------------------------------------------------

bool TsxSSFormulasCache::ResultIsNumber(uint32_t Handle)
{
    const TsxSSFormulaRec* rec = Record(Handle);
    // While the book shows formulas, the cell displays text, so the result is not treated as a
    // number.
    return rec && !rec->Broken && !rec->OnCycle && !FBook.ShowFormulas() &&
           rec->Result.Kind == TsxSSValueKind::Number;
}

std::string TsxSSFormulasCache::DisplayText(uint32_t Handle, bool Formatted)
{
    TsxSSFormulaRec* rec = Record(Handle);
    if (!rec)
        return {};
    TsxSSDataStorage* st = FBook.Storage(static_cast<int>(rec->Page & 0xFFFF));
    // A broken record shows whatever text the storage cell holds.
    if (rec->Broken)
        return st ? st->GetCellRec(rec->Col, rec->Row).Text : std::string();
    if (FBook.ShowFormulas()) {
        std::string t = FHandler->TokensToText(*rec);
        if (t.empty() && st)
            return st->GetCellRec(rec->Col, rec->Row).Text;
        return t;
    }
    // A stale result is calculated on demand. The handle is then looked up again, and an empty
    // text is returned if it no longer resolves.
    if (IsStale(*rec)) {
        Calculate(Handle);
        rec = Record(Handle);
        if (!rec)
            return {};
    }
    if (rec->OnCycle)
        return {};
    const TsxSSValue& v = rec->Result;
    switch (v.Kind) {
    // An empty result displays as "0".
    case TsxSSValueKind::Empty: return "0";
    case TsxSSValueKind::Error: return ErrorText(v.Error);
    case TsxSSValueKind::Text: return v.Text;
    case TsxSSValueKind::Boolean: return BoolToText(v.Number != 0);
    case TsxSSValueKind::Number: {
        if (!Formatted)
            return NumberToText(v.Number);
        // With Formatted set, the number uses the format of the cell's style, or format 0 when the
        // cell has no style, together with the book's precision.
        int format = 0;
        if (st) {
            TsxSSCellRec cell = st->GetCellRec(rec->Col, rec->Row);
            if (cell.Style)
                format = cell.Style->Format;
        }
        TsxSSColor color = sxColorAuto;
        return TsxSSUtils::ValueToText(format, FBook.Precision(), v.Number, color);
    }
    default: return ErrorText(errValue);
    }
}

std::vector<uint8_t> TsxSSFormulasCache::TokensForFile(uint32_t Handle)
{
    TsxSSFormulaRec* rec = Record(Handle);
    return rec ? FHandler->TokensToBiff(*rec) : std::vector<uint8_t>();
}

// ---- structure ------------------------------------------------------------------------------------------

void TsxSSFormulasCache::InvalidateFormula(int Slot)
{
    if (!FSlots[Slot].Rec)
        return;
    TsxSSFormulaRec& r = *FSlots[Slot].Rec;
    // The handle, storage and position are copied first, because DeleteFormula releases the
    // record. The cell then holds the text "#REF!".
    uint32_t handle = r.Handle;
    TsxSSDataStorage* st = FBook.Storage(static_cast<int>(r.Page & 0xFFFF));
    int col = r.Col, row = r.Row;
    DeleteFormula(handle);
    if (st)
        st->SetCellText(col, row, "#REF!", false);
}

void TsxSSFormulasCache::ExchangePages(int A, int B)
{
    if (A == B)
        return;
    auto swapPage = [A, B](int p) { return p == A ? B : p == B ? A : p; };
    // Cell index keys include the page, so the index is rebuilt as records are renumbered.
    FCellIndex.clear();
    for (auto& s : FSlots) {
        if (!s.Rec)
            continue;
        TsxSSFormulaRec& r = *s.Rec;
        r.Page = static_cast<uint32_t>(swapPage(static_cast<int>(r.Page)));
        size_t at = 0;
        while (at < r.Tokens.size()) {
            uint8_t* t = r.Tokens.data() + at;
            size_t n = TokenSizeChecked(t, r.Tokens.size() - at);
            if (n == 0)
                break;
            // Only 3D reference tokens carry a page number, held in the 16 bits after the code
            // byte. All other tokens are left unchanged.
            if (t[0] == ptg::Ref3d || t[0] == ptg::Area3d)
                PutU16(t + 1, static_cast<uint16_t>(swapPage(GetU16(t + 1))));
            at += n;
        }
        IndexAdd(r);
    }
    for (auto& nm : FNames)
        nm.Page = swapPage(nm.Page);
    StructureChanged();
}

void TsxSSFormulasCache::DeletePage(int Page)
{
    if (Page < 0)
        throw ESpreadSheetError("Invalid page number");
    // Formulas on the deleted page are removed during the scan. Formulas elsewhere that refer to
    // that page through 3D tokens are collected and turned into "#REF!" only after the scan.
    std::vector<int> invalid;
    for (size_t i = 0; i < FSlots.size(); ++i) {
        if (!FSlots[i].Rec)
            continue;
        TsxSSFormulaRec& r = *FSlots[i].Rec;
        if (static_cast<int>(r.Page) == Page) {
            DeleteFormula(r.Handle);
            continue;
        }
        size_t at = 0;
        while (at < r.Tokens.size()) {
            const uint8_t* t = r.Tokens.data() + at;
            size_t n = TokenSizeChecked(t, r.Tokens.size() - at);
            if (n == 0)
                break;
            if ((t[0] == ptg::Ref3d || t[0] == ptg::Area3d) && GetU16(t + 1) == Page) {
                invalid.push_back(static_cast<int>(i));
                break;
            }
            at += n;
        }
    }
    // Invalidated formulas are deleted before renumbering, so the pass below touches only the
    // records that remain.
    for (int s : invalid)
        InvalidateFormula(s);
    FCellIndex.clear();
    for (auto& s : FSlots) {
        if (!s.Rec)
            continue;
        TsxSSFormulaRec& r = *s.Rec;
        // Pages after the deleted one move down by one in record pages, in 3D tokens and in names.
        // Names on the deleted page are marked deleted.
        if (static_cast<int>(r.Page) > Page)
            --r.Page;
        size_t at = 0;
        while (at < r.Tokens.size()) {
            uint8_t* t = r.Tokens.data() + at;
            size_t n = TokenSizeChecked(t, r.Tokens.size() - at);
            if (n == 0)
                break;
            if ((t[0] == ptg::Ref3d || t[0] == ptg::Area3d) && GetU16(t + 1) > Page)
                PutU16(t + 1, static_cast<uint16_t>(GetU16(t + 1) - 1));
            at += n;
        }
        IndexAdd(r);
    }
    for (auto& nm : FNames) {
        if (nm.Page == Page)
            nm.Deleted = true;
        else if (nm.Page > Page)
            --nm.Page;
    }
    StructureChanged();
}

void TsxSSFormulasCache::ShiftForInsertDelete(int Page, const TRect& Cells, TsxSSShiftMode Mode, bool Delete)
{
    // Horizontal modes move columns; the others move rows. Banded modes move only cells whose
    // other coordinate lies within the rectangle's span, while entire rows or columns move
    // everything.
    const bool horizontal = Mode == TsxSSShiftMode::smCellsHorizontal || Mode == TsxSSShiftMode::smEntireColumns;
    const bool banded = Mode == TsxSSShiftMode::smCellsHorizontal || Mode == TsxSSShiftMode::smCellsVertical;
    const int first = horizontal ? Cells.Left : Cells.Top;
    const int last = horizontal ? Cells.Right : Cells.Bottom;
    const int width = last - first + 1;
    const int bandLo = horizontal ? Cells.Top : Cells.Left;
    const int bandHi = horizontal ? Cells.Bottom : Cells.Right;
    const int64_t maxPos = horizontal ? sxMaxCol : sxMaxRow;
    if (width <= 0)
        return;
    constexpr int64_t kGone = INT64_MIN;
    // Insert pushes positions at or after first by width. Delete keeps positions before first,
    // drops those inside, and pulls later ones back. For example, deleting columns 3 to 5 keeps 2,
    // drops 4, and maps 7 to 4.
    auto mapPos = [&](int64_t p) -> int64_t {
        if (!Delete)
            return p >= first ? p + width : p;
        if (p < first)
            return p;
        if (p <= last)
            return kGone;
        return p - width;
    };
    auto inBand = [&](int64_t lo, int64_t hi) {
        if (!banded)
            return true;
        if (lo > hi)
            std::swap(lo, hi);
        return lo >= bandLo && hi <= bandHi;
    };
    // Maps the span [a, b] (in either order); false when nothing of it is left or it leaves the sheet.
    auto mapSpan = [&](int64_t& a, int64_t& b) {
        // With columns 3 to 5 deleted, the span [2, 4] becomes [2, 2], [4, 8] becomes [3, 5], and
        // [3, 5] ends with na 3 above nb 2, so it is refused.
        bool swapped = a > b;
        if (swapped)
            std::swap(a, b);
        int64_t na = mapPos(a), nb = mapPos(b);
        if (Delete) {
            if (na == kGone)
                na = first;  // the first cell after the deleted ones
            if (nb == kGone)
                nb = first - 1;
        }
        // An inserted span pushed past the last row or column also fails.
        if (na > nb || na < 0 || nb > maxPos)
            return false;
        a = na;
        b = nb;
        if (swapped)
            std::swap(a, b);
        return true;
    };

    // Names of that page.
    for (auto& nm : FNames) {
        if (nm.Deleted || nm.Page != Page)
            continue;
        // A name outside the band keeps its cells. A name whose span cannot be mapped is marked
        // deleted rather than moved.
        int64_t a = horizontal ? nm.Left : nm.Top, b = horizontal ? nm.Right : nm.Bottom;
        if (!inBand(horizontal ? nm.Top : nm.Left, horizontal ? nm.Bottom : nm.Right))
            continue;
        if (!mapSpan(a, b)) {
            nm.Deleted = true;
            continue;
        }
        (horizontal ? nm.Left : nm.Top) = static_cast<int>(a);
        (horizontal ? nm.Right : nm.Bottom) = static_cast<int>(b);
    }

    std::vector<int> invalid;
    std::vector<int> gone;
    for (size_t i = 0; i < FSlots.size(); ++i) {
        if (!FSlots[i].Rec)
            continue;
        TsxSSFormulaRec& r = *FSlots[i].Rec;
        const bool onPage = static_cast<int>(r.Page) == Page;
        const int64_t oldPos = horizontal ? r.Col : r.Row;
        const int64_t other = horizontal ? r.Row : r.Col;
        int64_t newPos = oldPos;
        // The formula's own cell moves with the shift. If its cell is deleted, or pushed off the
        // sheet, the record is removed after the loop.
        if (onPage && inBand(other, other)) {
            newPos = mapPos(oldPos);
            if (newPos == kGone || newPos > maxPos) {
                gone.push_back(static_cast<int>(i));
                continue;
            }
        }
        bool bad = false;
        TsxSSTokenBuffer& tk = r.Tokens;
        size_t at = 0;
        while (at < tk.size() && !bad) {
            uint8_t* t = tk.data() + at;
            size_t n = TokenSizeChecked(t, tk.size() - at);
            if (n == 0)
                break;
            uint8_t code = t[0];
            // Plain references are adjusted only in formulas on the shifted page, and 3D
            // references only when they name that page.
            bool plain = (code == ptg::Ref || code == ptg::Area) && onPage;
            bool threeD = (code == ptg::Ref3d || code == ptg::Area3d) && GetU16(t + 1) == Page;
            if (plain || threeD) {
                TsxSSRefToken ref = DecodeRef(t);
                int64_t oldCur = threeD ? 0 : oldPos, newCur = threeD ? 0 : newPos;
                int64_t oCur = threeD ? 0 : other;
                bool absA = horizontal ? ref.ColAbs1 : ref.RowAbs1;
                bool absB = horizontal ? ref.ColAbs2 : ref.RowAbs2;
                bool absOA = horizontal ? ref.RowAbs1 : ref.ColAbs1;
                bool absOB = horizontal ? ref.RowAbs2 : ref.ColAbs2;
                int32_t& sa = horizontal ? ref.Col1 : ref.Row1;
                int32_t& sb = horizontal ? ref.Col2 : ref.Row2;
                int32_t oa = horizontal ? ref.Row1 : ref.Col1;
                int32_t ob = horizontal ? ref.Row2 : ref.Col2;
                // Relative parts become absolute positions using the formula's old position. 3D
                // coordinates are taken as stored, so the current position for them is 0.
                int64_t pa = (absA || threeD) ? sa : sa + oldCur;
                int64_t pb = (absB || threeD) ? sb : sb + oldCur;
                int64_t qa = (absOA || threeD) ? oa : oa + oCur;
                int64_t qb = (absOB || threeD) ? ob : ob + oCur;
                if (inBand(qa, qb)) {
                    if (!mapSpan(pa, pb)) {
                        bad = true;
                        break;
                    }
                }
                // The mapped positions are turned back into offsets from the formula's new
                // position. For example, a formula at column 10 refers to column 8; inserting two
                // columns at 5 maps the target to 10 and moves the formula to 12, so the offset
                // stays -2.
                int64_t na = (absA || threeD) ? pa : pa - newCur;
                int64_t nb = (absB || threeD) ? pb : pb - newCur;
                sa = static_cast<int32_t>(na);
                sb = static_cast<int32_t>(nb);
                // A single-cell reference keeps its second corner equal to its first before it is
                // encoded again.
                if (!ref.IsArea()) {
                    ref.Row2 = ref.Row1;
                    ref.Col2 = ref.Col1;
                }
                TsxSSTokenBuffer enc;
                EncodeRef(ref, enc);
                std::copy(enc.begin(), enc.end(), t);
            }
            at += n;
        }
        if (bad) {
            invalid.push_back(static_cast<int>(i));
            continue;
        }
        // The cell index is rebuilt from scratch below, so the old entry only needs removing
        // before the position changes.
        if (newPos != oldPos) {
            IndexRemove(r);
            (horizontal ? r.Col : r.Row) = static_cast<int32_t>(newPos);
        }
    }
    // Records are deleted and invalidated only after the loop, so no slot is freed while the slots
    // are being walked.
    for (int s : gone)
        if (FSlots[s].Rec)
            DeleteFormula(FSlots[s].Rec->Handle);
    for (int s : invalid)
        InvalidateFormula(s);
    // Every result is cleared so that the next calculation re-evaluates the shifted formulas.
    FCellIndex.clear();
    for (auto& s : FSlots)
        if (s.Rec) {
            s.Rec->Result = TsxSSValue();
            IndexAdd(*s.Rec);
        }
    StructureChanged();
}

void TsxSSFormulasCache::OffsetPasted3D(uint32_t Handle, int DCol, int DRow)
{
    TsxSSFormulaRec* rec = Record(Handle);
    if (!rec)
        return;
    size_t at = 0;
    while (at < rec->Tokens.size()) {
        uint8_t* t = rec->Tokens.data() + at;
        size_t n = TokenSizeChecked(t, rec->Tokens.size() - at);
        if (n == 0)
            break;
        if (t[0] == ptg::Ref3d || t[0] == ptg::Area3d) {
            TsxSSRefToken r = DecodeRef(t);
            // Shifted relative parts are clamped to one step outside the sheet, so a reference
            // pushed off the edge stays out of range and PastedRefsValid refuses it.
            if (!r.RowAbs1) r.Row1 = std::clamp(r.Row1 + DRow, -1, sxMaxRow + 1);
            if (!r.RowAbs2) r.Row2 = std::clamp(r.Row2 + DRow, -1, sxMaxRow + 1);
            if (!r.ColAbs1) r.Col1 = std::clamp(r.Col1 + DCol, -1, sxMaxCol + 1);
            if (!r.ColAbs2) r.Col2 = std::clamp(r.Col2 + DCol, -1, sxMaxCol + 1);
            if (!r.IsArea()) {
                r.Row2 = r.Row1;
                r.Col2 = r.Col1;
            }
            TsxSSTokenBuffer enc;
            EncodeRef(r, enc);
            std::copy(enc.begin(), enc.end(), t);
        }
        at += n;
    }
    rec->Result = TsxSSValue();
}

bool TsxSSFormulasCache::PastedRefsValid(uint32_t Handle)
{
    TsxSSFormulaRec* rec = Record(Handle);
    if (!rec)
        return false;
    size_t at = 0;
    while (at < rec->Tokens.size()) {
        const uint8_t* t = rec->Tokens.data() + at;
        size_t n = TokenSizeChecked(t, rec->Tokens.size() - at);
        if (n == 0)
            break;
        if (t[0] == ptg::Ref || t[0] == ptg::Area || t[0] == ptg::Ref3d || t[0] == ptg::Area3d) {
            TsxSSRefToken r = DecodeRef(t);
            bool page3 = r.OnPage();
            // Relative parts are resolved against the formula's cell, while tokens for which
            // OnPage holds are used as stored. Any corner outside the sheet makes the paste
            // invalid; an unknown handle also yields false.
            int64_t r1 = r.Row1 + ((r.RowAbs1 || page3) ? 0 : rec->Row), r2 = r.Row2 + ((r.RowAbs2 || page3) ? 0 : rec->Row);
            int64_t c1 = r.Col1 + ((r.ColAbs1 || page3) ? 0 : rec->Col), c2 = r.Col2 + ((r.ColAbs2 || page3) ? 0 : rec->Col);
            if (r1 < 0 || r2 < 0 || c1 < 0 || c2 < 0 || r1 > sxMaxRow || r2 > sxMaxRow || c1 > sxMaxCol || c2 > sxMaxCol)
                return false;
        }
        at += n;
    }
    return true;
}

} // namespace pendrel
