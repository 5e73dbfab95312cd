// Fuzz target: any bytes as a workbook record stream, read into a fresh test book.
// links: pendrel_spreadsheet
#include <cstdint>
#include <cstdlib>

#include "spreadsheet/file/sxExcelReader.h"
#include "tests/spreadsheet/FormulaFixture.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    test::FormulaBook Book(0);
    TsxExcelFileReader Reader(Book);
    Reader.AssignRecords(std::vector<uint8_t>(Data, Data + Size));
    try {
        Reader.OpenStream();
    } catch (const ESpreadSheetError&) {
    }
    Book.Cache->RecalcAll();
    return 0;
}
