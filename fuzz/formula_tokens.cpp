// Fuzz target: token lists from outside are checked; accepted lists are evaluated and turned into text and file form.
// links: pendrel_spreadsheet
#include <cstdint>
#include <cstdlib>

#include "tests/spreadsheet/FormulaFixture.h"

using namespace pendrel;

namespace {
// One shared workbook for all runs. A name is added and deleted before any token list is checked.
test::FormulaBook& Book()
{
    static test::FormulaBook* book = [] {
        auto* b = new test::FormulaBook(2);
        b->Set("A1", "2");
        b->Set("B1", "x");
        b->Set("A2", "=A1+1");
        b->Cache->AddName("alpha", 0, Rect(0, 0, 1, 1), true);
        b->Cache->AddName("gone", 0, Rect(0, 0, 0, 0), true);
        b->Cache->DeleteName("gone");
        return b;
    }();
    return *book;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    test::FormulaBook& b = Book();
    // The raw input bytes are used as the token buffer unchanged.
    TsxSSTokenBuffer tokens(Data, Data + Size);
    TsxSSFormulasCache& cache = *b.Cache;
    // The validator's verdict must match CreateFromTokens. One accepting while the other refuses
    // aborts below.
    bool ok = ValidateTokens(tokens, TsxSSTokenContext{static_cast<int>(cache.NameList().size()), 2});
    uint32_t h = cache.CreateFromTokens(1, 3, 9, tokens);
    if (ok != (h != 0))
        abort();
    // Only accepted lists are turned into text and file form, evaluated, then deleted so the cache
    // does not grow across runs.
    if (h) {
        cache.FormulaText(h);
        cache.TokensForFile(h);
        cache.Calculate(h);
        cache.DisplayText(h, true);
        cache.DeleteFormula(h);
    }
    b.Messages.clear();
    return 0;
}
