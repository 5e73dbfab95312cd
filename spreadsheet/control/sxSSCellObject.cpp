// The accessor of one cell: text, value, formula and style read and written as one undo step, row height fitted.
#include "spreadsheet/control/sxSSCellObject.h"

#include <cmath>

#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/data/sxSSUtils.h"

namespace pendrel {

// The group is opened only when the storage's owner has a history link; FGroupOpened records
// whether it was, so the destructor ends only a group this object began. Every setter called while
// the object lives records its changes inside that group.
TsxSSCellObject::TsxSSCellObject(TsxSSDataStorage& Storage, int Col, int Row)
    : FCol(Col), FStorage(Storage), FRow(Row)
{
    if (IsxSSHistoryLink* H = FStorage.Owner().HistoryLink())
        FGroupOpened = H->BeginComplexAction("Change cells");
}

// The history group is ended only if this object opened it, and after the lazily made style is
// released. An exception from either step is swallowed.
TsxSSCellObject::~TsxSSCellObject()
{
    try {
        FStyle.reset();
        if (FGroupOpened)
            if (IsxSSHistoryLink* H = FStorage.Owner().HistoryLink())
                H->EndComplexAction();
    } catch (...) {
        // nothing may escape a destructor
    }
}

TsxCustomSpreadSheetBook* TsxSSCellObject::Book() const
{
    // Gives null when the storage's owner is not a workbook; UpdateControl, AdjustRowHeight,
    // GetValueText and GetFormattedText all check for that.
    return dynamic_cast<TsxCustomSpreadSheetBook*>(&FStorage.Owner());
}

TsxSSCellStyle& TsxSSCellObject::CellStyle()
{
    // The style object is created on first use and then reused. Once it exists, HasStyle reports
    // true even if nothing was changed through it.
    if (!FStyle)
        FStyle = std::make_unique<TsxSSCellStyle>(FStorage.Owner().StyleCache(), FCol, FRow, &FStorage);
    return *FStyle;
}

bool TsxSSCellObject::StyleReadOnly()
{
    if (FStyle)
        return FStyle->ReadOnly();
    // A temporary style answers the question without creating FStyle, so asking never makes the
    // cell count as styled.
    TsxSSCellStyle Probe(FStorage.Owner().StyleCache(), FCol, FRow, &FStorage);
    return Probe.ReadOnly();
}

int TsxSSCellObject::FormatIndex()
{
    if (FStyle)
        return FStyle->StoredFormat();
    // A cell without its own style record reads the format of the style cache's record 0.
    const TsxSSCellRec Rec = FStorage.GetCellRec(FCol, FRow);
    return Rec.Style ? Rec.Style->Format : FStorage.Owner().StyleCache().Record0()->Format;
}

void TsxSSCellObject::UpdateControl()
{
    if (TsxCustomSpreadSheetBook* B = Book())
        B->UpdateControl();
}

std::string TsxSSCellObject::GetText() { return FStorage.GetCellEditText(FCol, FRow); }

void TsxSSCellObject::SetCellTextEx(const std::string& Text, bool AsFormula, bool CheckFormula)
{
    // Out-of-range coordinates and read-only cells are ignored without any error.
    if (FCol < 0 || FRow < 0 || FCol >= sxMaxCols || FRow >= sxMaxRows || StyleReadOnly())
        return;
    const int F = FormatIndex();
    double DateTime = 0;
    int64_t Amount = 0;
    // A date is tried first, then a currency amount, then the storage's own parsing. The first two
    // apply only to non-formula input that is not a plain number, when the format is 0 or of the
    // matching kind. For example, "12" always reaches SetCellText.
    if (!AsFormula && (F == 0 || IsDateTimeFormatIndex(F)) && !IsNumberText(Text) &&
        TextToDateTime(Text, DateTime)) {
        SetDateTimeValue(DateTime);
    } else if (!AsFormula && (F == 0 || IsCurrencyFormatIndex(F)) && !IsNumberText(Text) &&
               TextToCurrency(Text, Amount)) {
        // The amount is an integer scaled by 10000, so 12345 is stored as 1.2345. Format 8 is
        // applied only when the cell still had format 0.
        FStorage.SetCellValue(FCol, FRow, static_cast<double>(Amount) / 10000.0);
        if (F == 0)
            CellStyle().SetStoredFormat(8);
    } else
        FStorage.SetCellText(FCol, FRow, Text, CheckFormula, AsFormula);
    AdjustRowHeight();
    UpdateControl();
}

void TsxSSCellObject::SetText(const std::string& Text, bool Parse)
{
    if (Parse) {
        SetCellText(Text);
        return;
    }
    // Unlike the parsed path, the text is stored verbatim. The read-only check and the control
    // update are not done here.
    if (FCol < 0 || FRow < 0 || FCol >= sxMaxCols || FRow >= sxMaxRows)
        return;
    TsxSSCellRec Rec = FStorage.GetCellRec(FCol, FRow);
    // A formula being replaced is first removed from the formula link, so its handle does not
    // outlive the cell's formula.
    if (Rec.ValueType == vtFormula)
        if (IsxSSFormulaLink* L = FStorage.Owner().FormulaLink())
            L->RemoveFormula(Rec.FormulaHandle());
    Rec.ValueType = vtText;
    Rec.Value = 0;
    Rec.Text = Text;
    FStorage.SetCellRec(FCol, FRow, Rec);
    AdjustRowHeight();
}

void TsxSSCellObject::SetValue(double Number) { FStorage.SetCellValue(FCol, FRow, Number); }

bool TsxSSCellObject::SetFormula(const std::string& Text)
{
    // Success is judged by what the storage kept. A text it does not store as a formula returns
    // false.
    FStorage.SetCellText(FCol, FRow, Text, false, true);
    return FStorage.GetCellRec(FCol, FRow).ValueType == vtFormula;
}

void TsxSSCellObject::SetDateTimeValue(double Value)
{
    FStorage.SetCellValue(FCol, FRow, Value);
    // A format is chosen only for a cell still at format 0. For example, 0.5 has whole part 0 and
    // gets 21, 45000.25 gets 22, and 45000 gets 14.
    if (FormatIndex() != 0)
        return;
    double Whole = 0;
    const double Fraction = std::modf(Value, &Whole);
    CellStyle().SetStoredFormat(Whole == 0 ? 21 : Fraction != 0 ? 22 : 14);
}

std::string TsxSSCellObject::GetValueText()
{
    const TsxSSCellRec Rec = FStorage.GetCellRec(FCol, FRow);
    switch (Rec.ValueType) {
    case vtFormula:
        // A formula's text comes from the book's formula cache when there is a book, otherwise
        // from the formula link, otherwise it is empty.
        if (TsxCustomSpreadSheetBook* B = Book())
            return B->FormulasCache().DisplayText(Rec.FormulaHandle(), false);
        if (IsxSSFormulaLink* L = FStorage.Owner().FormulaLink())
            return L->ResultText(Rec.FormulaHandle());
        return {};
    case vtNumber: return NumberToText(Rec.Value);
    default: return Rec.Text;
    }
}

std::string TsxSSCellObject::GetFormattedText()
{
    std::string Text = GetValueText();
    const int F = FormatIndex();
    double V = 0;
    // With format 49, or with a value text that is not a number, the text is returned unchanged.
    // The colour output is discarded, and a precision of 2 is used when there is no book.
    if (F == 49 || !TextToNumber(Text, V))
        return Text;
    TsxCustomSpreadSheetBook* B = Book();
    TsxSSColor Color = 65535;
    return TsxSSUtils::ValueToText(F, B ? B->Precision() : 2, V, Color);
}

int TsxSSCellObject::DisplayAlignment()
{
    const TsxSSCellRec Rec = FStorage.GetCellRec(FCol, FRow);
    const TsxSSStyleRecord& St = Rec.Style ? *Rec.Style : *FStorage.Owner().StyleCache().Record0();
    // An explicit alignment is shifted down by one onto the header's 0–4 scale. Only general
    // alignment falls through: format 31 is left-aligned, numbers go right, booleans centre and
    // any other text goes left.
    if (St.HorzAlign != TsxHorzTextAlign::haGENERAL)
        return static_cast<int>(St.HorzAlign) - 1;
    if (St.Format == 31)
        return 0;
    const std::string Text = GetValueText();
    if (IsNumberText(Text))
        return 2;
    if (IsBoolText(Text))
        return 1;
    return 0;
}

bool TsxSSCellObject::HasStyle() const
{
    if (FStyle)
        return true;
    const TsxSSCellRec Rec = FStorage.GetCellRec(FCol, FRow);
    // Pointing at the cache's record 0 counts as having no style of its own.
    return Rec.Style && Rec.Style != FStorage.Owner().StyleCache().Record0();
}

TRect TsxSSCellObject::GetMergedArea() const
{
    TRect R;
    FStorage.MergedCells().Find({FCol, FRow}, R);
    return R;
}

void TsxSSCellObject::Assign(TsxSSCellObject& Source)
{
    CellStyle().SetLocked(false);
    SetCellText(Source.GetText());
    CellStyle().Assign(&Source.CellStyle());
}

void TsxSSCellObject::AdjustRowHeight()
{
    TsxCustomSpreadSheetBook* B = Book();
    if (!B || B->IsLoading() || FCol < 0 || FRow < 0 || FCol >= sxMaxCols || FRow >= sxMaxRows)
        return;
    // The width is the sum of the merged area's column sizes minus 4. For example, columns of 64
    // and 48 give 108, and a result of 0 or less stops the fitting.
    const TRect Area = GetMergedArea();
    int Width = 0;
    for (int c = Area.Left; c <= Area.Right; ++c)
        Width += FStorage.Header(0).Size(c);
    Width -= 4;
    if (Width <= 0)
        return;
    const TsxSSCellRec Rec = FStorage.GetCellRec(FCol, FRow);
    const TsxSSStyleRecord& St = Rec.Style ? *Rec.Style : *FStorage.Owner().StyleCache().Record0();
    // Only word-wrapped cells with a font are fitted; the height of any other row is left alone.
    if (!St.WordWrap || !St.Font)
        return;
    TsxCanvasWrapper& W = B->CanvasWrapper();
    W.SelectFont(St.Font->Handle);
    std::vector<TsxTextLine> Lines;
    // The wrap rectangle is given a very large height so that only the width breaks lines.
    W.WrapText(FStorage.GetCellEditText(FCol, FRow), {0, 0, Width, 0x3FFFFFFF}, Lines, TsxVertTextAlign::vaTOP,
               St.HorzAlign);
    // Line height is the height of "Wg" plus 2. For example, three lines of 15 give 45. Only a
    // single line is raised to the header's default size, so rows of two or more lines take
    // exactly the computed height.
    const int LineHeight = W.TextHeight("Wg") + 2;
    const int Count = std::max<int>(1, static_cast<int>(Lines.size()));
    int Height = Count * LineHeight;
    if (Count == 1 && Height < FStorage.Header(1).DefaultSize())
        Height = FStorage.Header(1).DefaultSize();
    FStorage.Header(1).SetSize(FRow, Height);
}

} // namespace pendrel
