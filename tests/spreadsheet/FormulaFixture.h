// Test book for formulas and files: real cell storages on several pages, a fixed clock and random source,
// recorded messages, and the book interfaces of the file reader and the undo history.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/SysUtils.h"
#include "spreadsheet/data/sxSSBookIntf.h"
#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/data/sxSSUtils.h"
#include "spreadsheet/formula/sxSSFormulasCache.h"
#include "spreadsheet/data/sxSSLinks.h"
#include "spreadsheet/data/sxSSStyle.h"

namespace pendrel::test {

// Expected texts in the tests rely on these settings: "." as the decimal point, "," as the
// thousands separator and between list items, and "$" as the money sign, as in "$1,234.50".
inline TLocaleSettings FormulaLocale()
{
    TLocaleSettings L;
    L.DecimalSeparator = '.';
    L.ThousandSeparator = ',';
    L.ListSeparator = ',';
    L.CurrencyString = "$";
    L.CurrencyFormat = 0;
    L.NegCurrFormat = 0;
    L.CurrencyDecimals = 2;
    L.ShortDateFormat = "m/d/yyyy";
    L.LongTimeFormat = "h:nn:ss AM/PM";
    return L;
}

class FormulaBook;

// A cell of the test book, over its storage and style cache.
class FormulaBookCell : public IsxSSCell {
public:
    // Holds only a reference to the page and a position. Every setter writes straight through to
    // the storage; the style object is the only thing the cell keeps of its own.
    FormulaBookCell(TsxSSDataStorage& Sheet, int Col, int Row) : FSheet(Sheet), FCol(Col), FRow(Row) {}
    IsxSSCellStyle& Style() override
    {
        // The style is built on the first request, over the owner's style cache for this one
        // position, and is reused after that.
        if (!FStyle)
            FStyle = std::make_unique<TsxSSCellStyle>(FSheet.Owner().StyleCache(), FCol, FRow, &FSheet);
        return *FStyle;
    }
    void SetCellText(const std::string& Text) override { FSheet.SetCellText(FCol, FRow, Text); }
    std::string GetText() override { return FSheet.GetCellEditText(FCol, FRow); }
    void SetCellTextEx(const std::string& Text, bool AsFormula, bool CheckFormula) override
    {
        // Passes CheckFormula before AsFormula, the order in which the storage's SetCellText takes
        // them.
        FSheet.SetCellText(FCol, FRow, Text, CheckFormula, AsFormula);
    }
    // Parse goes into the same third slot that SetCellTextEx fills with CheckFormula.
    void SetText(const std::string& Text, bool Parse) override { FSheet.SetCellText(FCol, FRow, Text, Parse); }
    void SetValue(double Number) override { FSheet.SetCellValue(FCol, FRow, Number); }
    bool SetFormula(const std::string& Text) override
    {
        // Stores the text as a formula with the check flag off. Success is then judged by reading
        // the cell back: the result is true only when the stored value type is vtFormula.
        FSheet.SetCellText(FCol, FRow, Text, false, true);
        return FSheet.GetCellRec(FCol, FRow).ValueType == vtFormula;
    }

private:
    TsxSSDataStorage& FSheet;
    int FCol, FRow;
    // Null until Style is first called.
    std::unique_ptr<TsxSSCellStyle> FStyle;
};

// A sheet of the test book with the view and protection flags a file carries.
class FormulaBookSheet : public IsxBookSheet {
public:
    // Wraps a page by reference, so the page must outlive the sheet. FormulaBook's destructor
    // clears Sheets before Pages for this reason.
    explicit FormulaBookSheet(TsxSSDataStorage& Sheet) : Storage(Sheet) {}
    void SetColRowInfo(int Kind, int Index, int Size, bool Visible) override
    {
        Storage.Header(Kind).SetSize(Index, Size);
        Storage.Header(Kind).SetVisible(Index, Visible);
    }
    void SetDefaultSize(int Kind, int Size) override { Storage.Header(Kind).SetDefaultSize(Size); }
    void SetMergedState(const TRect& Cells, bool Merge) override { Storage.SetMergedState(Cells, Merge); }
    void SetCapacity(int Cols, int Rows) override { Storage.SetCapacity(Cols, Rows); }
    // The three flags are only recorded in this object for tests to inspect; the selection goes to
    // the storage.
    void SetViewOptions(const TRect& Selection, bool Formulas, bool Grid, bool Headers) override
    {
        ShowFormulas = Formulas;
        ShowGrid = Grid;
        ShowHeaders = Headers;
        Storage.SetSelection(Selection);
    }
    void SetProtected(bool Value) override { Protected = Value; }
    std::unique_ptr<IsxSSCell> GetCell(int Col, int Row) override
    {
        // Positions outside 0..sxMaxCols-1 and 0..sxMaxRows-1 give null, so callers must check.
        // Each call makes a fresh cell object, so styles fetched through two calls for the same
        // position are separate objects.
        if (Col < 0 || Row < 0 || Col >= sxMaxCols || Row >= sxMaxRows)
            return nullptr;
        return std::make_unique<FormulaBookCell>(Storage, Col, Row);
    }

    TsxSSDataStorage& Storage;
    bool ShowFormulas = false, ShowGrid = true, ShowHeaders = true, Protected = false;
};

// One object serves as the storage owner, the formula book, the file reader's book and the undo
// history's book. As a result, every part under test sees the same pages, caches and recorded
// messages.
class FormulaBook : public IsxSSStorageOwner,
                    public IsxSSFormulaBook,
                    public IsxSpreadSheetBook,
                    public IsxSSHistoryBook {
public:
    explicit FormulaBook(int Pages = 1)
    {
        // Styles and Cache are made before any page, so StyleCache and FormulaLink already return
        // live objects when a storage is built over this owner.
        Styles = std::make_unique<TsxSSStyleCache>(*this);
        Cache = std::make_unique<TsxSSFormulasCache>(*this);
        for (int i = 0; i < Pages; ++i)
            AddPage("Sheet" + std::to_string(i + 1));
    }
    ~FormulaBook() override
    {
        // Runs before any member is destroyed. Sheets go first because each refers into a page,
        // then the pages, then the formulas cache, while Styles, Events and the locale scope still
        // exist.
        Sheets.clear();
        Pages.clear();
        Cache.reset();
    }
    void AddPage(const std::string& Caption)
    {
        // Keeps Pages, Sheets and Captions in step, so one index names the same page in all three.
        Pages.push_back(std::make_unique<TsxSSDataStorage>(*this));
        Pages.back()->SetCaption(Caption);
        Sheets.push_back(std::make_unique<FormulaBookSheet>(*Pages.back()));
        Captions.push_back(Caption);
    }
    // at throws std::out_of_range on a bad index, unlike Storage and GetSheet, which return null.
    FormulaBookSheet& Sheet(int i) { return *Sheets.at(i); }
    TsxSSDataStorage& Page(int i) { return *Pages.at(i); }

    // IsxSSStorageOwner
    void SetModified() override {}
    TsxSSStyleCache& StyleCache() override { return *Styles; }
    IsxSSFormulaLink* FormulaLink() override { return Cache.get(); }
    IsxSSHistoryLink* HistoryLink() override { return History; }
    IsxSSListener& Listener() override { return Events; }
    int DefaultColWidth() override { return 64; }
    int DefaultRowHeight() override { return 17; }
    // Finds a storage by its address. A storage not in this book yields 0, the same index as the
    // first page.
    int PageIndex(const TsxSSDataStorage& Sheet) override
    {
        for (size_t i = 0; i < Pages.size(); ++i)
            if (Pages[i].get() == &Sheet)
                return static_cast<int>(i);
        return 0;
    }
    TPoint TopLeftCell(const TsxSSDataStorage&) override { return {0, 0}; }
    const TsxSSPalette& Palette() override { return Pal; }
    TsxSSFontDesc Font() override { return {}; }
    bool ReadOnly() override { return false; }
    bool SheetReadOnly(const TsxSSDataStorage&) override { return false; }
    bool Loading() override { return false; }
    void UpdateView(TsxSSDataStorage&) override {}
    // Owner messages and formula messages share one list, which the function tests expect to stay
    // empty.
    void ShowMessage(const std::string& M) override { Messages.push_back(M); }

    // IsxSSFormulaBook
    int PageCount() override { return static_cast<int>(Pages.size()); }
    std::string PageCaption(int Page) override
    {
        // An index out of range gives an empty caption rather than failing.
        return Page >= 0 && Page < static_cast<int>(Captions.size()) ? Captions[Page] : std::string();
    }
    TsxSSDataStorage* Storage(int Page) override
    {
        return Page >= 0 && Page < static_cast<int>(Pages.size()) ? Pages[Page].get() : nullptr;
    }
    bool ShowFormulas() override { return ShowFormulaTexts; }
    int Precision() override { return 8; }
    bool R1C1ReferenceStyle() override { return R1C1; }
    void FormulaMessage(const std::string& Message) override { Messages.push_back(Message); }
    // Returns the fixed Clock, so =NOW() shows 45000.75 and =TODAY() shows its whole part, 45000.
    double Now() override { return Clock; }
    double Random() override { return Rand.Next(); }

    // IsxSpreadSheetBook
    IsxBookSheet* AddSheet(const std::string& Caption) override
    {
        AddPage(Caption);
        // The new sheet is the one AddPage just pushed last.
        return Sheets.back().get();
    }
    void BeginUpdate() override
    {
        Events.BeginUpdate();
        // UpdateCount follows the Events nesting, so a test can check that Begin and End calls
        // balance back to zero.
        ++UpdateCount;
    }
    void EndUpdate() override
    {
        Events.EndUpdate();
        --UpdateCount;
    }
    bool AddName(const std::string& Name, int Page, const TRect& Area) override
    {
        // A name already held by an entry not marked Deleted is refused before the cache is asked,
        // using SSCompareText for the comparison. Deleted entries do not block reuse.
        for (const TsxSSNameRec& N : Cache->NameList())
            if (!N.Deleted && SSCompareText(N.Name, Name) == 0)
                return false;
        // The cache reports success with a non-negative index.
        return Cache->AddName(Name, Page, Area, false) >= 0;
    }
    IsxBookSheet* GetSheet(int Index) override
    {
        return Index >= 0 && Index < static_cast<int>(Sheets.size()) ? Sheets[Index].get() : nullptr;
    }
    void SetDefaultStyleRecord(const TsxSSStyleRecord& Record) override
    {
        Styles->DefaultStyle().SetStyleRecord(Record, true);
    }
    void SetPalette(const TsxSSPalette& Colors) override { Pal = Colors; }

    // IsxSSHistoryBook
    void InsertCells(TsxSSDataStorage& Sheet, const TRect& Cells, TsxSSShiftMode Mode) override
    {
        // References held by formulas are shifted before the storage moves its cells. The last
        // argument tells an insert (false) from a delete (true).
        Cache->ShiftForInsertDelete(PageIndex(Sheet), Cells, Mode, false);
        Sheet.InsertCells(Cells, Mode);
    }
    void DeleteCells(TsxSSDataStorage& Sheet, const TRect& Cells, TsxSSShiftMode Mode) override
    {
        Cache->ShiftForInsertDelete(PageIndex(Sheet), Cells, Mode, true);
        Sheet.DeleteCells(Cells, Mode);
    }
    // Each changed rectangle is recorded in order, and duplicates are kept.
    void CellsChanged(TsxSSDataStorage&, const TRect& Cells) override { Changed.push_back(Cells); }
    void HistoryChanged() override { ++HistoryChanges; }

    // The first data member, so it is built before the others and destroyed after them;
    // FormulaLocale stays in force for the book's whole life.
    TLocaleScope Scope{FormulaLocale()};
    IsxSSListener Events;
    TsxSSPalette Pal = sxDefaultPalette;
    std::unique_ptr<TsxSSStyleCache> Styles;
    std::unique_ptr<TsxSSFormulasCache> Cache;
    std::vector<std::unique_ptr<TsxSSDataStorage>> Pages;
    std::vector<std::unique_ptr<FormulaBookSheet>> Sheets;
    std::vector<std::string> Captions;
    std::vector<std::string> Messages;
    IsxSSHistoryLink* History = nullptr;
    int UpdateCount = 0;
    std::vector<TRect> Changed;
    int HistoryChanges = 0;
    bool ShowFormulaTexts = false;
    bool R1C1 = false;
    double Clock = 45000.75;  // 15 March 2023, 18:00
    // Seeded with a constant; Random takes its next value from it.
    TsxSSRandom Rand{12345};

    // ---- shorthands for tests ----
    static int ColOf(const std::string& A1)
    {
        int c = 0;
        size_t i = 0;
        // Reads the leading capitals as a base-26 number with A as 1. "AB12" gives 1·26+2 = 28,
        // which is column 27; "Z100" gives column 25. Text with no leading capital gives -1.
        while (i < A1.size() && A1[i] >= 'A' && A1[i] <= 'Z')
            c = c * 26 + (A1[i++] - 'A' + 1);
        return c - 1;
    }
    static int RowOf(const std::string& A1)
    {
        size_t i = 0;
        while (i < A1.size() && A1[i] >= 'A' && A1[i] <= 'Z')
            ++i;
        // Parses what follows the capitals, so "Z100" gives row 99. std::stoi throws
        // std::invalid_argument when no digit follows.
        return std::stoi(A1.substr(i)) - 1;
    }
    void Set(const std::string& Cell, const std::string& Text, int P = 0)
    {
        // Writes through the page's storage directly, not through a FormulaBookCell.
        Page(P).SetCellText(ColOf(Cell), RowOf(Cell), Text);
    }
    uint32_t Handle(const std::string& Cell, int P = 0)
    {
        TsxSSCellRec r = Page(P).GetCellRec(ColOf(Cell), RowOf(Cell));
        // Cells that do not hold a formula give 0, which the helpers below treat as "no formula".
        return r.ValueType == vtFormula ? r.FormulaHandle() : 0;
    }
    // The display text after a full recalculation.
    std::string Show(const std::string& Cell, int P = 0)
    {
        // Each call recalculates the whole book, so the text reflects every edit made before it.
        Cache->RecalcAll();
        return Shown(Cell, P);
    }
    std::string Shown(const std::string& Cell, int P = 0)
    {
        uint32_t h = Handle(Cell, P);
        // A plain cell shows its stored text.
        if (!h)
            return Page(P).GetCellRec(ColOf(Cell), RowOf(Cell)).Text;
        return Cache->DisplayText(h, false);
    }
    std::string FormulaOf(const std::string& Cell, int P = 0)
    {
        uint32_t h = Handle(Cell, P);
        return h ? Cache->FormulaText(h) : std::string();
    }
    // Enters a formula in a scratch cell and gives what it shows.
    std::string Eval(const std::string& Formula, const std::string& Cell = "Z100")
    {
        // Z100 is reused by default, so each Eval replaces the previous scratch formula. A later
        // Handle("Z100") sees the last formula entered.
        Set(Cell, Formula);
        return Show(Cell);
    }
};

} // namespace pendrel::test
