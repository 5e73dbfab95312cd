// Random sequences of cell operations, checking the storage's invariants after every step.
#include <random>

#include <gtest/gtest.h>

#include "SSFakes.h"

namespace pendrel {
namespace {

// Parameterised by the RNG seed; Check returns an empty string when every invariant holds and
// otherwise a short reason, which the assertion prints with the step and the operation.
class SSProperty : public ::testing::TestWithParam<unsigned>, public test::SheetFixture {
protected:
    std::string Check()
    {
        const auto Ranges = S.MergedCells().List();
        // Checks every pair of merged ranges, so n ranges take n(n-1)/2 tests.
        for (size_t i = 0; i < Ranges.size(); ++i)
            for (size_t j = i + 1; j < Ranges.size(); ++j) {
                TRect X;
                // The bounds are inclusive, so {0,0,1,1} and {1,1,2,2} share B2 and count as
                // overlapping.
                if (TsxSSUtilsIntersect(Ranges[i], Ranges[j]))
                    return "ranges overlap";
            }
        // The selection must already cover every merged range it touches; expanding it must change
        // nothing.
        if (S.ExpandToMerged(S.Selection()) != S.Selection())
            return "a range cuts the selection";
        if (!CountsRight())
            return "reference counts";
        int Cols = 0, Rows = 0;
        bool Outside = false;
        // Records may exist for empty cells; only non-empty ones set the expected used counts,
        // which are one past the highest index, so a single filled cell at (12, 25) gives 13 and
        // 26.
        S.ForEachRecord([&](int c, int r, const TsxSSCellRec&) {
            if (c < 0 || r < 0 || c >= sxMaxCols || r >= sxMaxRows)
                Outside = true;
            if (!S.IsEmptyCell(c, r)) {
                Cols = std::max(Cols, c + 1);
                Rows = std::max(Rows, r + 1);
            }
        });
        if (Outside)
            return "cell outside the sheet";
        // The message gives the stored count, then the count recomputed here, for columns and then
        // for rows.
        if (S.UsedColCount() != Cols || S.UsedRowCount() != Rows)
            return "used counts " + std::to_string(S.UsedColCount()) + "/" + std::to_string(Cols) + " " +
                   std::to_string(S.UsedRowCount()) + "/" + std::to_string(Rows);
        return {};
    }
    static bool TsxSSUtilsIntersect(const TRect& A, const TRect& B)
    {
        return A.Left <= B.Right && B.Left <= A.Right && A.Top <= B.Bottom && B.Top <= A.Bottom;
    }
};

TEST_P(SSProperty, InvariantsHoldAfterEveryStep)
{
    // A fixed seed per instance makes a failing step reproducible.
    std::mt19937 Rng(GetParam());
    auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
    // Gives Left 0-9 and Top 0-19, spanning up to 4 columns and 5 rows, so it overlaps the 13 by
    // 26 block that the cell writes use and the operations act on each other's data.
    auto SmallRect = [&] {
        const int L = Pick(0, 9), T = Pick(0, 19);
        return TRect{L, T, L + Pick(0, 3), T + Pick(0, 4)};
    };
    for (int Step = 0; Step < 400; ++Step) {
        const int Op = Pick(0, 12);
        std::string What = std::to_string(Op);
        switch (Op) {
        case 0: S.SetCellText(Pick(0, 12), Pick(0, 25), std::to_string(Pick(-50, 50))); break;
        case 1: S.SetCellText(Pick(0, 12), Pick(0, 25), Pick(0, 1) ? "=A1" : "word"); break;
        case 2: S.SetCellValue(Pick(0, 12), Pick(0, 25), Pick(0, 1000) / 7.0); break;
        case 3: Background(Pick(0, 12), Pick(0, 25), Pick(0, 1) ? 56 : Pick(0, 60)); break;
        case 4: S.ClearCells(SmallRect(), Pick(0, 1)); break;
        case 5: S.InsertCells(SmallRect(), static_cast<TsxSSShiftMode>(Pick(0, 3))); break;
        case 6: S.DeleteCells(SmallRect(), static_cast<TsxSSShiftMode>(Pick(0, 3))); break;
        case 7: S.SetMergedState(SmallRect(), true); break;
        case 8: S.SetMergedState(SmallRect(), false); break;
        case 9: {
            const TRect R = SmallRect();
            std::vector<TsxSSSortDirection> D;
            for (int k = Pick(0, 3); k > 0; --k)
                D.push_back(static_cast<TsxSSSortDirection>(Pick(0, 1)));
            S.Sort(R, D);
            break;
        }
        case 10: {
            // Copies the storage and assigns the copy back, so Check tests what Assign preserves,
            // including reference counts.
            TsxSSDataStorage Copy(Book);
            Copy.Assign(S);
            S.Assign(Copy);
            break;
        }
        case 11: S.SetSelection(SmallRect()); break;
        // Writes near the last columns and rows, which tests the bounds check and the used counts
        // at their largest.
        case 12: S.SetCellText(Pick(250, 255), Pick(65530, 65535), "far"); break;
        }
        const std::string Fault = Check();
        ASSERT_TRUE(Fault.empty()) << "step " << Step << " op " << What << ": " << Fault;
    }
    // After Clear the cache must be back to a single entry with no live formulas, which shows that
    // 400 steps leaked no references.
    S.Clear();
    EXPECT_EQ(Book.Cache->Count(), 1);
    EXPECT_TRUE(Book.Formulas.Live.empty());
}

INSTANTIATE_TEST_SUITE_P(Seeds, SSProperty, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

} // namespace
} // namespace pendrel
