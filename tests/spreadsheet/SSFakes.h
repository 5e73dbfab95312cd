// Test doubles of the book: owner, listener, history, formulas cache and fonts, recording what they are asked.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/SysUtils.h"
#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/data/sxSSLinks.h"
#include "spreadsheet/data/sxSSStyle.h"

namespace pendrel::test {

// The locale the tests pin.
inline TLocaleSettings PinnedLocale()
{
    // Separators, currency and date/time patterns are pinned so formatted and parsed texts come
    // out the same on any machine.
    TLocaleSettings L;
    L.DecimalSeparator = '.';
    L.ThousandSeparator = ',';
    L.CurrencyString = "$";
    L.DateSeparator = '/';
    L.TimeSeparator = ':';
    L.ShortDateFormat = "m/d/yyyy";
    L.LongTimeFormat = "h:nn:ss AM/PM";
    L.TimeAMString = "AM";
    L.TimePMString = "PM";
    return L;
}

// Logs each notification as a text line for tests to count by prefix. The veto flags and ResizeTo
// let a test refuse or override a change.
struct FakeListener : IsxSSListener {
    std::vector<std::string> Events;
    bool VetoActive = false, VetoClear = false, VetoMerge = false;
    // -1 leaves the requested size; 0 or more replaces it.
    int ResizeTo = -1;
    void ActiveCellChanging(TsxSSDataStorage&, TPoint C, bool& Can) override
    {
        Events.push_back("ActiveCellChanging " + std::to_string(C.X) + "," + std::to_string(C.Y));
        // Only the veto changes Can; otherwise the caller's value stands.
        if (VetoActive)
            Can = false;
    }
    void CellChanged(TsxSSDataStorage&, int Col, int Row) override
    {
        Events.push_back("CellChanged " + std::to_string(Col) + "," + std::to_string(Row));
    }
    void DefaultStyleChanged() override { Events.push_back("DefaultStyleChanged"); }
    void SelectionChanged(TsxSSDataStorage&) override { Events.push_back("SelectionChanged"); }
    void Resizing(TsxSSDataStorage&, int Kind, int Index, uint16_t& Size) override
    {
        Events.push_back("Resizing " + std::to_string(Kind) + " " + std::to_string(Index) + " " + std::to_string(Size));
        if (ResizeTo >= 0)
            Size = static_cast<uint16_t>(ResizeTo);
    }
    void VisibilityChanged(TsxSSDataStorage&, bool IsRow, int Index, bool Prev, bool New) override
    {
        // Prev and New are printed as 0 or 1 back to back, so hiding column 3 logs
        // "VisibilityChanged col 3 10".
        Events.push_back(std::string("VisibilityChanged ") + (IsRow ? "row " : "col ") + std::to_string(Index) + " " +
                         std::to_string(Prev) + std::to_string(New));
    }
    void ClearingCells(TsxSSDataStorage&, const TRect&, bool&, bool& Can) override
    {
        Events.push_back("ClearingCells");
        if (VetoClear)
            Can = false;
    }
    void MergingCells(TsxSSDataStorage&, const TRect&, bool IsMerge, bool& Can) override
    {
        Events.push_back(std::string("MergingCells ") + (IsMerge ? "merge" : "split"));
        if (VetoMerge)
            Can = false;
    }
    void UsedExtentChanged(TsxSSDataStorage&, int Kind) override { Events.push_back("UsedExtentChanged " + std::to_string(Kind)); }
    void CellsCleared(TsxSSDataStorage&, const TRect&) override { Events.push_back("CellsCleared"); }
    // rfind from position 0 can only match at the start, which makes this a prefix test;
    // "Resizing" counts every resize line.
    int Count(const std::string& Prefix) const
    {
        int N = 0;
        for (const auto& E : Events)
            N += E.rfind(Prefix, 0) == 0;
        return N;
    }
};

struct FakeHistory : IsxSSHistoryLink {
    std::vector<std::string> Requests;
    int UpdateDepth = 0;
    bool Grant = true;
    bool ChangeData(TsxSSDataStorage&, const TRect& R) override
    {
        // While UpdateDepth is above 0, changes are neither logged nor allowed; the other requests
        // ignore the depth and answer with Grant.
        if (UpdateDepth > 0)
            return false;
        Requests.push_back("change " + std::to_string(R.Left) + "," + std::to_string(R.Top));
        return Grant;
    }
    bool InsertCells(TsxSSDataStorage&, const TRect&, int Mode) override
    {
        Requests.push_back("insert " + std::to_string(Mode));
        return Grant;
    }
    bool DeleteCells(TsxSSDataStorage&, const TRect&, int Mode) override
    {
        Requests.push_back("delete " + std::to_string(Mode));
        return Grant;
    }
    bool MergeCells(TsxSSDataStorage&, const TRect&) override
    {
        Requests.push_back("merge");
        return Grant;
    }
    bool SplitCells(TsxSSDataStorage&, const TRect&) override
    {
        Requests.push_back("split");
        return Grant;
    }
    void BeginUpdate() override { ++UpdateDepth; }
    void EndUpdate() override { --UpdateDepth; }
    // Groups are logged and always allowed.
    bool BeginComplexAction(const std::string& Caption) override
    {
        Requests.push_back("begin " + Caption);
        return true;
    }
    void EndComplexAction() override { Requests.push_back("end"); }
};

// Formulas by handle; the result text is the formula text without "=".
struct FakeFormulas : IsxSSFormulaLink {
    struct Entry {
        std::string Text;
        int Page = 0, Col = 0, Row = 0;
    };
    // Live maps a handle to the formula's text and position, and Moves logs every move as
    // "handle->col,row".
    std::map<uint32_t, Entry> Live;
    std::vector<std::string> Moves;
    // Handles start at 1 and only go up, so a handle is never reused and 0 is never issued.
    uint32_t Next = 1;
    uint32_t AddFormula(TsxSSDataStorage&, int Col, int Row, const std::string& Text) override
    {
        Live[Next] = {Text, 0, Col, Row};
        return Next++;
    }
    void RemoveFormula(uint32_t H) override { Live.erase(H); }
    uint32_t CloneFormula(uint32_t H, TsxSSDataStorage&, int Col, int Row) override
    {
        // An unknown handle gives 0; otherwise the copy gets a fresh handle at the new position.
        auto It = Live.find(H);
        if (It == Live.end())
            return 0;
        Live[Next] = {It->second.Text, 0, Col, Row};
        return Next++;
    }
    void MoveFormula(uint32_t H, int Page, int Col, int Row) override
    {
        // Moves of unknown handles are ignored and not logged.
        auto It = Live.find(H);
        if (It == Live.end())
            return;
        It->second.Page = Page;
        It->second.Col = Col;
        It->second.Row = Row;
        Moves.push_back(std::to_string(H) + "->" + std::to_string(Col) + "," + std::to_string(Row));
    }
    std::string FormulaText(uint32_t H) override
    {
        auto It = Live.find(H);
        return It == Live.end() ? std::string() : It->second.Text;
    }
    std::string ResultText(uint32_t H) override
    {
        auto It = Live.find(H);
        // Drops the first character, so "=B" gives "B".
        return It == Live.end() ? std::string() : It->second.Text.substr(1);
    }
};

// Fonts whose "Wg" extent grows with the height asked for.
struct FakeFonts : IsxSSFontService {
    std::vector<TsxSSLogFont> Created;
    uintptr_t CreateFont(const TsxSSLogFont& F) override
    {
        Created.push_back(F);
        // A font's handle is its 1-based position in Created, so handle 1 is the first font made.
        return Created.size();
    }
    void DeleteFont(uintptr_t) override {}
    TSize TextExtent(uintptr_t H, const std::string& Text) override
    {
        const TsxSSLogFont& F = Created.at(H - 1);
        // Width is half the negated height per character, and height is five quarters of the
        // negated height. Height -16 gives "Wg" an extent of 2*8 = 16 by 20.
        return {static_cast<int>(Text.size()) * -F.Height / 2, -F.Height * 5 / 4};
    }
};

// Wires the fakes together and counts SetModified calls, view updates and shown messages. The
// read-only, loading and two Use switches change its answers.
struct FakeBook : IsxSSStorageOwner {
    FakeListener Events;
    FakeHistory History;
    FakeFormulas Formulas;
    bool UseHistory = true, UseFormulas = true;
    bool IsReadOnly = false, IsSheetReadOnly = false, IsLoading = false;
    int Modified = 0, ViewUpdates = 0;
    std::vector<std::string> Messages;
    TsxSSPalette Pal = sxDefaultPalette;
    TsxSSFontDesc BookFont;
    std::unique_ptr<TsxSSStyleCache> Cache;

    // The cache needs the owner, so it is made in the constructor body once the other members
    // exist.
    FakeBook() { Cache = std::make_unique<TsxSSStyleCache>(*this); }
    void SetModified() override { ++Modified; }
    TsxSSStyleCache& StyleCache() override { return *Cache; }
    // Turning UseFormulas or UseHistory off gives the storage no link at all.
    IsxSSFormulaLink* FormulaLink() override { return UseFormulas ? &Formulas : nullptr; }
    IsxSSHistoryLink* HistoryLink() override { return UseHistory ? &History : nullptr; }
    IsxSSListener& Listener() override { return Events; }
    // Default column width 64 and row height 17 underlie the pixel sums in the tests.
    int DefaultColWidth() override { return 64; }
    int DefaultRowHeight() override { return 17; }
    int PageIndex(const TsxSSDataStorage&) override { return 0; }
    TPoint TopLeftCell(const TsxSSDataStorage&) override { return {0, 0}; }
    const TsxSSPalette& Palette() override { return Pal; }
    TsxSSFontDesc Font() override { return BookFont; }
    bool ReadOnly() override { return IsReadOnly; }
    bool SheetReadOnly(const TsxSSDataStorage&) override { return IsSheetReadOnly; }
    bool Loading() override { return IsLoading; }
    void UpdateView(TsxSSDataStorage&) override { ++ViewUpdates; }
    void ShowMessage(const std::string& M) override { Messages.push_back(M); }
};

// A book and one sheet, under the pinned locale.
struct SheetFixture {
    // Declared first, so the locale is pinned before the book and sheet are built and restored
    // only after they are destroyed.
    TLocaleScope Scope{PinnedLocale()};
    FakeBook Book;
    std::unique_ptr<TsxSSDataStorage> Sheet = std::make_unique<TsxSSDataStorage>(Book);
    // Bound to Sheet, which is declared above and therefore built first.
    TsxSSDataStorage& S = *Sheet;

    std::string Text(int C, int R) const { return S.GetCellRec(C, R).Text; }
    // A record with its style's background set to Color.
    TsxSSStyleRecord* Background(int Col, int Row, int Color)
    {
        TsxSSCellStyle St(*Book.Cache, Col, Row, &S);
        St.Brush().SetBackgroundColor(static_cast<TsxSSColor>(Color));
        return St.Record();
    }
    // Every record's reference count equals the number of stored cells that use it.
    bool CountsRight() const
    {
        std::map<const TsxSSStyleRecord*, int> Uses;
        S.ForEachRecord([&](int, int, const TsxSSCellRec& R) { ++Uses[R.Style]; });
        // Index 0 is skipped. Every other record must be used by at least one cell, and by exactly
        // as many as its count.
        for (int i = 1; i < Book.Cache->Count(); ++i) {
            const TsxSSStyleRecord* R = Book.Cache->GetStyle(i);
            // Uses[R] gives 0 for a record no cell uses, which fails the check.
            if (R->RefCount != Uses[R] || R->RefCount < 1)
                return false;
        }
        // The reverse check: each style a cell points to must be found in the cache.
        for (const auto& [R, N] : Uses)
            if (Book.Cache->IndexOfRecord(R) < 0)
                return false;
        return true;
    }
};

} // namespace pendrel::test
