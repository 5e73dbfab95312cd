// A workbook control on the headless window with the engine fonts, and shorthands for cells by their A1 names.
#pragma once

#include <memory>
#include <string>

#include "SSViewFakes.h"
#include "platform/EditorHost.h"
#include "platform/MemoEdit.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

namespace pendrel::test {

// Zero-based column from the leading upper-case letters: 'B' gives 2 - 1 = 1, 'AA' gives 1·26 + 1
// - 1 = 26.
inline int ColOfA1(const std::string& A1)
{
    int c = 0;
    size_t i = 0;
    while (i < A1.size() && A1[i] >= 'A' && A1[i] <= 'Z')
        c = c * 26 + (A1[i++] - 'A' + 1);
    return c - 1;
}
// Zero-based row from the digits after the letters: 'B2' gives 1. std::stoi throws when no digits
// follow.
inline int RowOfA1(const std::string& A1)
{
    size_t i = 0;
    while (i < A1.size() && A1[i] >= 'A' && A1[i] <= 'Z')
        ++i;
    return std::stoi(A1.substr(i)) - 1;
}

struct BookFixture {
    // Members are built in declaration order and destroyed in reverse, so the locale and font
    // scopes outlive the host and the book.
    TLocaleScope Scope{PinnedLocale()};
    FontServiceScope Fonts;
    THeadlessHost Host{800, 600};
    std::unique_ptr<TsxSpreadSheetBook> Owned = std::make_unique<TsxSpreadSheetBook>(Host);
    // Book refers to the object Owned holds, valid as long as the fixture.
    TsxSpreadSheetBook& Book = *Owned;

    TsxSSBookSheet& Sheet(int P = 0) { return Book.Pages(P); }
    void Set(const std::string& Cell, const std::string& Text, int P = 0)
    {
        Sheet(P).GetCellObject(ColOfA1(Cell), RowOfA1(Cell))->SetCellText(Text);
    }
    std::string Text(const std::string& Cell, int P = 0)
    {
        return Sheet(P).Storage().GetCellEditText(ColOfA1(Cell), RowOfA1(Cell));
    }
    std::string Value(const std::string& Cell, int P = 0)
    {
        return Sheet(P).GetCellObject(ColOfA1(Cell), RowOfA1(Cell))->GetValueText();
    }
    std::unique_ptr<TsxSSCellObject> Obj(const std::string& Cell, int P = 0)
    {
        return Sheet(P).GetCellObject(ColOfA1(Cell), RowOfA1(Cell));
    }
    // The editor's memo on the headless host is cast to the headless type, whose extra members the
    // tests use.
    THeadlessMemo& Memo() { return static_cast<THeadlessMemo&>(Book.CellEditor().Memo()); }
};

} // namespace pendrel::test
