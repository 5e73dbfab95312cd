// Formula cache of a book: formula records and their handles, defined names, and recalculation in dependency order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Types.h"
#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/formula/sxSSFunctionHandler.h"
#include "spreadsheet/data/sxSSLinks.h"

namespace pendrel {

// What the formula cache needs of its book.
class IsxSSFormulaBook {
public:
    virtual ~IsxSSFormulaBook() = default;
    virtual int PageCount() = 0;
    virtual std::string PageCaption(int Page) = 0;
    // The cells of a page; nullptr for a page that does not exist.
    virtual TsxSSDataStorage* Storage(int Page) = 0;
    virtual bool ShowFormulas() = 0;
    virtual int Precision() = 0;
    virtual bool R1C1ReferenceStyle() = 0;
    // Compile and cycle messages for the user.
    virtual void FormulaMessage(const std::string& Message) = 0;
    // The local date and time as a day serial from 30 December 1899.
    virtual double Now() = 0;
    // A pseudo-random number from 0 up to 1.
    virtual double Random() = 0;
};

// A 64-bit generator seeded once from the clock, for books to answer Random.
class TsxSSRandom {
public:
    TsxSSRandom();
    explicit TsxSSRandom(uint64_t Seed) : FState(Seed) {}
    double Next();

private:
    uint64_t FState;
};

// The local date and time as a day serial.
double SSNowSerial();

class TsxSSFormulasCache : public IsxSSFormulaLink, private IsxSSFormulaContext {
public:
    explicit TsxSSFormulasCache(IsxSSFormulaBook& Book);
    ~TsxSSFormulasCache() override;
    TsxSSFormulasCache(const TsxSSFormulasCache&) = delete;
    TsxSSFormulasCache& operator=(const TsxSSFormulasCache&) = delete;

    // ---- the link of the cells ----
    uint32_t AddFormula(TsxSSDataStorage& Sheet, int Col, int Row, const std::string& Text) override;
    void RemoveFormula(uint32_t Handle) override { DeleteFormula(Handle); }
    uint32_t CloneFormula(uint32_t Handle, TsxSSDataStorage& Target, int Col, int Row) override;
    void MoveFormula(uint32_t Handle, int Page, int Col, int Row) override;
    std::string FormulaText(uint32_t Handle) override;
    std::string ResultText(uint32_t Handle) override { return DisplayText(Handle, true); }
    bool ResultIsNumber(uint32_t Handle) override;

    // ---- records ----
    // Compiles Text for the cell (Page, Col, Row); the handle, 0 when it was refused.
    uint32_t CreateFormula(int Page, int Col, int Row, const std::string& Text);
    // A record for a token list from outside (clipboard, file); 0 when the list is refused.
    uint32_t CreateFromTokens(int Page, int Col, int Row, const TsxSSTokenBuffer& Tokens);
    void DeleteFormula(uint32_t Handle);
    TsxSSFormulaRec* Record(uint32_t Handle);
    const TsxSSFormulaRec* Record(uint32_t Handle) const;
    uint32_t HandleAt(int Page, int Col, int Row) const;
    int FormulaCount() const { return FFormulaCount; }
    void Clear();

    // ---- names ----
    // The index of the name, -1 when refused (Check) or when the list is full.
    int AddName(const std::string& Name, int Page, const TRect& Cells, bool Check);
    bool DeleteName(const std::string& Name);
    const std::vector<TsxSSNameRec>& NameList() const { return FNames; }
    std::vector<std::pair<std::string, int>> PageNameList();

    // ---- calculation ----
    void Calculate(uint32_t Handle);
    void RecalcAll();
    bool Locked() const { return FLockCount > 0; }
    int LockCount() const { return FLockCount; }
    void Lock(bool On);
    // AutoRecalc off locks; on unlocks and recalculates.
    void SetAutoRecalc(bool On);
    bool CycleSeen() const { return FCycleSeen; }

    // ---- texts and file form ----
    std::string DisplayText(uint32_t Handle, bool Formatted);
    std::vector<uint8_t> TokensForFile(uint32_t Handle);

    // ---- structure ----
    void ExchangePages(int A, int B);
    // Called before the book drops the page: its formulas go, later pages move down, and
    // formulas referring to it become the text "#REF!".
    void DeletePage(int Page);
    // Called before the cells move. Cells (inclusive rectangle) are inserted (moving away from
    // Cells) or deleted (the cells beyond move into Cells), shifting by Mode.
    void ShiftForInsertDelete(int Page, const TRect& Cells, TsxSSShiftMode Mode, bool Delete);
    // Moves the references on a page of a pasted formula; relative coordinates only.
    void OffsetPasted3D(uint32_t Handle, int DCol, int DRow);
    bool PastedRefsValid(uint32_t Handle);

    bool Silent = false;
    bool AbortFlag = false;

private:
    struct TSlot {
        std::unique_ptr<TsxSSFormulaRec> Rec;
        uint16_t Gen = 0;
    };

    // IsxSSFormulaContext
    int NameCount() const override { return static_cast<int>(FNames.size()); }
    const TsxSSNameRec* NameAt(int Index) const override;
    int FindName(std::string_view Name) const override;
    int PageCount() const override { return FBook.PageCount(); }
    std::string PageNameText(int Page) const override;
    bool R1C1() const override { return FBook.R1C1ReferenceStyle(); }
    void ReportError(const std::string& Message) override;
    bool Aborted() const override { return AbortFlag; }
    TsxSSValue ReadCell(int Page, int Col, int Row) override;
    void UsedExtent(int Page, int& Cols, int& Rows) const override;
    double Now() override { return FBook.Now(); }
    double Random() override { return FBook.Random(); }

    static uint64_t Key(int Page, int Col, int Row)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(Page)) << 40) |
               (static_cast<uint64_t>(static_cast<uint32_t>(Col) & 0xFFFFF) << 20) |
               (static_cast<uint64_t>(static_cast<uint32_t>(Row) & 0xFFFFF));
    }
    uint32_t Insert(std::unique_ptr<TsxSSFormulaRec> Rec);
    int SlotIndex(uint32_t Handle) const;
    void IndexAdd(TsxSSFormulaRec& Rec);
    void IndexRemove(TsxSSFormulaRec& Rec);
    void StructureChanged() { ++FStructure; }
    const std::vector<uint32_t>& Precedents(int Slot);
    void CalcStale(int Slot);
    void ReportCycleChange(bool Before);
    void InvalidateFormula(int Slot);
    bool IsStale(const TsxSSFormulaRec& R) const { return R.Result.Kind == TsxSSValueKind::Empty && !R.OnCycle; }

    IsxSSFormulaBook& FBook;
    std::vector<TSlot> FSlots;
    std::vector<uint32_t> FFree;
    int FFormulaCount = 0;
    std::vector<TsxSSNameRec> FNames;
    std::unique_ptr<TsxSSFunctionHandler> FHandler;      // compiling and texts
    std::unique_ptr<TsxSSFunctionHandler> FEvaluator;    // calculation
    int FLockCount = 0;
    bool FCycleFlag = false;
    bool FCycleSeen = false;
    std::unordered_map<uint64_t, uint32_t> FCellIndex;   // cell key -> slot
    uint64_t FStructure = 1;
    // Per-slot precedents, valid while their version equals FStructure.
    std::vector<std::vector<uint32_t>> FPrecedents;
    std::vector<uint64_t> FPrecedentsVersion;
    // Formula cells by page and column, sorted by row, for area look-ups.
    std::vector<std::vector<std::pair<int, uint32_t>>> FColumnIndex;
    uint64_t FColumnIndexVersion = 0;
};

// Holds recalculation off for the life of the scope (bulk changes of the book).
class TsxSSFormulasLock {
public:
    explicit TsxSSFormulasLock(TsxSSFormulasCache& Cache) : FCache(Cache) { FCache.Lock(true); }
    ~TsxSSFormulasLock() { FCache.Lock(false); }
    TsxSSFormulasLock(const TsxSSFormulasLock&) = delete;
    TsxSSFormulasLock& operator=(const TsxSSFormulasLock&) = delete;

private:
    TsxSSFormulasCache& FCache;
};

} // namespace pendrel
