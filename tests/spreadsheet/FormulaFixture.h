// Test book for formulas: real cell storages on several pages, a fixed clock and random source, recorded messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/SysUtils.h"
#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/formula/sxSSFormulasCache.h"
#include "spreadsheet/data/sxSSLinks.h"
#include "spreadsheet/data/sxSSStyle.h"

namespace pendrel::test {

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

class FormulaBook : public IsxSSStorageOwner, public IsxSSFormulaBook {
public:
    explicit FormulaBook(int Pages = 1)
    {
        Styles = std::make_unique<TsxSSStyleCache>(*this);
        Cache = std::make_unique<TsxSSFormulasCache>(*this);
        for (int i = 0; i < Pages; ++i)
            AddPage("Sheet" + std::to_string(i + 1));
    }
    ~FormulaBook() override
    {
        Pages.clear();
        Cache.reset();
    }
    void AddPage(const std::string& Caption)
    {
        Pages.push_back(std::make_unique<TsxSSDataStorage>(*this));
        Captions.push_back(Caption);
    }
    TsxSSDataStorage& Page(int i) { return *Pages.at(i); }

    // IsxSSStorageOwner
    void SetModified() override {}
    TsxSSStyleCache& StyleCache() override { return *Styles; }
    IsxSSFormulaLink* FormulaLink() override { return Cache.get(); }
    IsxSSHistoryLink* HistoryLink() override { return nullptr; }
    IsxSSListener& Listener() override { return Events; }
    int DefaultColWidth() override { return 64; }
    int DefaultRowHeight() override { return 17; }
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
    void ShowMessage(const std::string& M) override { Messages.push_back(M); }

    // IsxSSFormulaBook
    int PageCount() override { return static_cast<int>(Pages.size()); }
    std::string PageCaption(int Page) override
    {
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
    double Now() override { return Clock; }
    double Random() override { return Rand.Next(); }

    TLocaleScope Scope{FormulaLocale()};
    IsxSSListener Events;
    TsxSSPalette Pal = sxDefaultPalette;
    std::unique_ptr<TsxSSStyleCache> Styles;
    std::unique_ptr<TsxSSFormulasCache> Cache;
    std::vector<std::unique_ptr<TsxSSDataStorage>> Pages;
    std::vector<std::string> Captions;
    std::vector<std::string> Messages;
    bool ShowFormulaTexts = false;
    bool R1C1 = false;
    double Clock = 45000.75;  // 15 March 2023, 18:00
    TsxSSRandom Rand{12345};

    // ---- shorthands for tests ----
    static int ColOf(const std::string& A1)
    {
        int c = 0;
        size_t i = 0;
        while (i < A1.size() && A1[i] >= 'A' && A1[i] <= 'Z')
            c = c * 26 + (A1[i++] - 'A' + 1);
        return c - 1;
    }
    static int RowOf(const std::string& A1)
    {
        size_t i = 0;
        while (i < A1.size() && A1[i] >= 'A' && A1[i] <= 'Z')
            ++i;
        return std::stoi(A1.substr(i)) - 1;
    }
    void Set(const std::string& Cell, const std::string& Text, int P = 0)
    {
        Page(P).SetCellText(ColOf(Cell), RowOf(Cell), Text);
    }
    uint32_t Handle(const std::string& Cell, int P = 0)
    {
        TsxSSCellRec r = Page(P).GetCellRec(ColOf(Cell), RowOf(Cell));
        return r.ValueType == vtFormula ? r.FormulaHandle() : 0;
    }
    // The display text after a full recalculation.
    std::string Show(const std::string& Cell, int P = 0)
    {
        Cache->RecalcAll();
        return Shown(Cell, P);
    }
    std::string Shown(const std::string& Cell, int P = 0)
    {
        uint32_t h = Handle(Cell, P);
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
        Set(Cell, Formula);
        return Show(Cell);
    }
};

} // namespace pendrel::test
