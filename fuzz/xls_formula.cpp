// Fuzz target: any bytes as the tokens of a formula record; an accepted text must compile or be refused cleanly.
// links: pendrel_spreadsheet
#include <cstdint>
#include <cstdlib>

#include "spreadsheet/file/sxFormulaReader.h"
#include "tests/spreadsheet/FormulaFixture.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static test::FormulaBook* Book = [] {
        auto* B = new test::FormulaBook(2);
        B->Cache->AddName("alpha", 0, Rect(0, 0, 1, 1), true);
        return B;
    }();
    static TsxFormulaReader* Reader = [] {
        auto* R = new TsxFormulaReader;
        R->SheetNames = {"Sheet1", "", "Sheet2"};
        R->ExternSheets = {0, 1, 2, -1};
        R->Names = {"alpha", ""};
        return R;
    }();
    if (Size < 3)
        return 0;
    const int Col = Data[0], Row = Data[1] * 257;
    std::string Text;
    if (Reader->ToText(Col, Row, Text, Size - 2, Data + 2)) {
        if (Text.size() < 2 || Text[0] != '=')
            std::abort();
        Book->Page(0).SetCellText(Col, Row, Text, false, true);
        Book->Cache->RecalcAll();
        Book->Page(0).SetCellText(Col, Row, "", false);
    }
    return 0;
}
