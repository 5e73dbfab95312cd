// Fuzz target: typed formula texts are compiled, rebuilt as text, compiled again and evaluated.
// links: pendrel_spreadsheet
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/spreadsheet/FormulaFixture.h"

using namespace pendrel;

namespace {
// Builds one workbook on the first call and reuses it across every run. It is never deleted, so
// names and cells persist between inputs.
test::FormulaBook& Book()
{
    static test::FormulaBook* book = [] {
        auto* b = new test::FormulaBook(2);
        b->AddPage("My Sheet");
        b->Set("A1", "1");
        b->Set("B1", "abc");
        b->Set("A2", "=A1*2");
        b->Set("B2", "TRUE");
        // These defined names let fuzzed formula texts resolve "alpha" and "one".
        b->Cache->AddName("alpha", 0, Rect(0, 0, 1, 1), true);
        b->Cache->AddName("one", 1, Rect(0, 0, 0, 0), true);
        return b;
    }();
    return *book;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Inputs over 20000 bytes are skipped.
    if (Size > 20000)
        return 0;
    test::FormulaBook& b = Book();
    // R1C1 mode is on only when both low bits of the first byte are set. For example, 3 turns it
    // on and 1 leaves it off, and empty input leaves it off.
    b.R1C1 = Size > 0 && (Data[0] & 1) && (Data[0] & 2);
    std::string text(reinterpret_cast<const char*>(Data), Size);
    TsxSSFormulasCache& cache = *b.Cache;
    const int col = 5, row = 7;
    // A zero handle means the text was rejected, which is allowed.
    uint32_t h = cache.CreateFormula(0, col, row, text);
    if (h) {
        TsxSSTokenBuffer tokens = cache.Record(h)->Tokens;
        if (!ValidateTokens(tokens, TsxSSTokenContext{static_cast<int>(cache.NameList().size()), 3}))
            abort();
        std::string built = cache.FormulaText(h);
        if (built.empty())
            abort();
        // Compiling the rebuilt text must reproduce the same tokens.
        uint32_t again = cache.CreateFormula(0, col, row, built);
        if (!again || cache.Record(again)->Tokens != tokens)
            abort();
        cache.RecalcAll();
        cache.DisplayText(again, true);
        cache.TokensForFile(again);
        cache.DeleteFormula(again);
    }
    // Messages are cleared because the book is shared across runs.
    b.Messages.clear();
    return 0;
}
