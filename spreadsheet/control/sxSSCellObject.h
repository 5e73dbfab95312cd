// The accessor of one cell: text, value, formula and style read and written as one undo step, row height fitted.
#pragma once

#include <memory>
#include <string>

#include "platform/Types.h"
#include "spreadsheet/data/sxSSBookIntf.h"
#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/data/sxSSStyle.h"

namespace pendrel {

class TsxCustomSpreadSheetBook;

class TsxSSCellObject : public IsxSSCell {
public:
    // Opens the undo group "Change cells" unless one is open already.
    TsxSSCellObject(TsxSSDataStorage& Storage, int Col, int Row);
    ~TsxSSCellObject() override;
    TsxSSCellObject(const TsxSSCellObject&) = delete;
    TsxSSCellObject& operator=(const TsxSSCellObject&) = delete;

    // The source's edit text stored with parsing, then its style.
    virtual void Assign(TsxSSCellObject& Source);

    // IsxSSCell
    IsxSSCellStyle& Style() override { return CellStyle(); }
    void SetCellText(const std::string& Text) override { SetCellTextEx(Text, false, true); }
    std::string GetText() override;
    void SetCellTextEx(const std::string& Text, bool AsFormula, bool CheckFormula) override;
    void SetText(const std::string& Text, bool Parse) override;
    void SetValue(double Number) override;
    bool SetFormula(const std::string& Text) override;

    TsxSSCellStyle& CellStyle();
    // The value as plain text: a formula's result, a number's general text, the text.
    std::string GetValueText();
    // The value text as the grid shows it (number format and the book's precision).
    std::string GetFormattedText();
    // 0 left, 1 centre, 2 right, 3 fill, 4 justify.
    int DisplayAlignment();
    bool HasStyle() const;
    TRect GetMergedArea() const;
    TsxSSDataStorage& Sheet() const { return FStorage; }
    void SetDateTimeValue(double Value);
    // The row's height fitted to a word-broken text (skipped while a book is being read).
    void AdjustRowHeight();
    int Col() const { return FCol; }
    int Row() const { return FRow; }

private:
    TsxCustomSpreadSheetBook* Book() const;
    // Locked cell, read-only book or protected sheet.
    bool StyleReadOnly();
    int FormatIndex();
    void UpdateControl();

    int FCol;
    bool FGroupOpened = false;
    std::unique_ptr<TsxSSCellStyle> FStyle;
    TsxSSDataStorage& FStorage;
    int FRow;
};

} // namespace pendrel
