// Tests of column and row headers: sizes, visibility, scaling, insertion and extent searches.
#include <gtest/gtest.h>

#include "SSFakes.h"

namespace pendrel {
namespace {

class SSHeader : public ::testing::Test, public test::SheetFixture {
protected:
    // Header 0 holds the columns and header 1 the rows, as the tests use them.
    TsxSSHeader& Cols() { return S.Header(0); }
};

TEST_F(SSHeader, HidingStoresDefaultsBelow)
{
    // Hiding entry 3 stores entries 0 to 3, and the three below are filled with the default entry:
    // flags hfDefaultSize, reference -1, size 64.
    Cols().SetVisible(3, false);
    ASSERT_EQ(Cols().Count(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Cols().GetEntry(i), (TsxSSHeaderEntry{hfDefaultSize, -1, 64}));
    EXPECT_EQ(Cols().GetEntry(3).Flags, hfDefaultSize | hfHidden);
    EXPECT_EQ(Cols().Size(3), 0);
    // A hidden entry adds nothing, so columns 0, 1, 2 and 4 give 4*64, negative when measured
    // backwards.
    EXPECT_EQ(Cols().Distance(0, 5), 4 * 64);
    EXPECT_EQ(Cols().Distance(5, 0), -4 * 64);
    EXPECT_EQ(Book.Events.Count("VisibilityChanged col 3 10"), 1);
    // Forced default size shows it again.
    Cols().SetSize(3, 64, true);
    EXPECT_EQ(Cols().GetEntry(3), (TsxSSHeaderEntry{hfDefaultSize, -1, 64}));
    EXPECT_TRUE(Cols().Visible(3));
}

TEST_F(SSHeader, SetSizeEventsAndFixedEntries)
{
    // An explicit size clears the flags, asks the listener once and refreshes the view once; the
    // same size again asks nothing.
    Cols().SetSize(2, 100);
    EXPECT_EQ(Cols().Size(2), 100);
    EXPECT_EQ(Cols().GetEntry(2).Flags, 0);
    EXPECT_EQ(Book.Events.Count("Resizing 0 2 100"), 1);
    EXPECT_EQ(Book.ViewUpdates, 1);
    Cols().SetSize(2, 100);
    EXPECT_EQ(Book.Events.Count("Resizing"), 1);
    // The listener can change the requested size, here turning 120 into 70.
    Book.Events.ResizeTo = 70;
    Cols().SetSize(2, 120);
    EXPECT_EQ(Cols().Size(2), 70);
    Book.Events.ResizeTo = -1;
    // The entry inserted at 5 with size 30 this way keeps 30 when SetSize asks for 90.
    Cols().Insert(5, 30, true, true, false);
    Cols().SetSize(5, 90);
    EXPECT_EQ(Cols().Size(5), 30);
    // The view is not refreshed while the listener is locked.
    Book.Events.BeginUpdate();
    Cols().SetSize(1, 10);
    Book.Events.EndUpdate();
    EXPECT_EQ(Book.ViewUpdates, 2);
    // Sizes are clamped to 65535.
    Cols().SetSize(1, 100000);
    EXPECT_EQ(Cols().Size(1), 65535);
}

TEST_F(SSHeader, DefaultSizeFollowsOnlyDefaultEntries)
{
    // Column 1 has its own size, column 2 was only shown and column 3 is hidden. A new default
    // reaches the default entries, the hidden entry's stored size and columns past those stored,
    // but not column 1.
    Cols().SetSize(1, 30);
    Cols().SetVisible(2, true);
    Cols().SetVisible(3, false);
    Cols().SetDefaultSize(80);
    EXPECT_EQ(Cols().Size(0), 80);
    EXPECT_EQ(Cols().Size(1), 30);
    EXPECT_EQ(Cols().GetEntry(3).Size, 80);
    EXPECT_EQ(Cols().Size(200), 80);
    // A default size of 0 is ignored.
    Cols().SetDefaultSize(0);
    EXPECT_EQ(Cols().DefaultSize(), 80);
}

TEST_F(SSHeader, ScaleSize)
{
    Cols().SetSize(1, 100);  // sized by the user: flags 0
    // Shrinking from 20 to 10 leaves the user-sized 100. Growing from 20 to 30 gives 100*30/20 =
    // 150 and marks the entry scaled, with 30 as its reference.
    Cols().ScaleSize(1, 20, 10);
    EXPECT_EQ(Cols().Size(1), 100);
    Cols().ScaleSize(1, 20, 30);
    EXPECT_EQ(Cols().Size(1), 150);
    EXPECT_EQ(Cols().GetEntry(1).Flags, hfScaled);
    EXPECT_EQ(Cols().GetEntry(1).Reference, 30);
    // Going from 30 to 15 halves 150 to 75, and the same call again leaves 75.
    Cols().ScaleSize(1, 30, 15);
    EXPECT_EQ(Cols().Size(1), 75);
    Cols().ScaleSize(1, 30, 15);
    EXPECT_EQ(Cols().Size(1), 75);
    // Default-size entries shrink too, but never to 0.
    Cols().ScaleSize(4, 64, 32);
    EXPECT_EQ(Cols().Size(4), 32);
    // 64*1/1000 would round to 0, so the size stays 64.
    Cols().ScaleSize(6, 1000, 1);
    EXPECT_EQ(Cols().Size(6), 64);
    // MulDiv rounds.
    Cols().ScaleSize(7, 3, 4);
    // 64*4/3 is 85.33, rounded to 85.
    EXPECT_EQ(Cols().Size(7), 85);
}

TEST_F(SSHeader, InsertDeleteNextVisible)
{
    // On an empty header this insert stores nothing. The next one stores entries up to index 10,
    // so Count is 11.
    Cols().Insert(10, 64, false, true, true);
    EXPECT_EQ(Cols().Count(), 0);
    Cols().Insert(10, 20, false, false, false);
    EXPECT_EQ(Cols().Count(), 11);
    // Inserting at 0 sets its size to 40 and shifts the hidden entry from 10 to 11. Deleting 0
    // brings it back to 10, and deleting past the end does nothing.
    Cols().Insert(0, 40, false, true, false);
    EXPECT_EQ(Cols().Size(0), 40);
    EXPECT_FALSE(Cols().Visible(11));
    Cols().Delete(0);
    Cols().Delete(500);
    EXPECT_FALSE(Cols().Visible(10));
    // NextVisible steps from the index in the given direction over hidden entries and returns the
    // start when nothing visible lies that way. Back from 1 meets only hidden 0, so it gives 1;
    // forward from 9 skips hidden 10 to 11; 255 is the last.
    Cols().SetVisible(0, false);
    EXPECT_EQ(Cols().NextVisible(1, false), 1);
    Cols().SetVisible(1, false);
    EXPECT_EQ(Cols().NextVisible(2, false), 2);
    EXPECT_EQ(Cols().NextVisible(9, true), 11);
    EXPECT_EQ(Cols().NextVisible(255, true), 255);
}

TEST_F(SSHeader, ExtentSearches)
{
    TsxSSHeader& Rows = S.Header(1);  // default 17
    // With rows of 17, rows 0 to 4 end at 85 and row 5 at 102, so 4 is the last row that fits in
    // 100. Backwards from 10, rows 10 and 9 take 34 and row 8 would reach 51, so 9.
    EXPECT_EQ(Rows.IndexAtExtent(0, 100, true), 4);
    EXPECT_EQ(Rows.IndexAtExtent(10, 40, false), 9);
    // Counting forward from 10, two rows take 34, which fits both 40 and exactly 34.
    EXPECT_EQ(Rows.CountAtExtent(10, 40, true), 2);
    EXPECT_EQ(Rows.CountAtExtent(10, 34, true), 2);
    // Hidden entries after the count are stepped over.
    Rows.SetVisible(12, false);
    Rows.SetVisible(13, false);
    // With 12 and 13 hidden, rows 10 to 13 fit and 14 would pass 40, so the count is 4.
    EXPECT_EQ(Rows.CountAtExtent(10, 40, true), 4);
    Rows.SetVisible(9, false);
    // Backwards with row 9 hidden, rows 10, 9 and 8 take 34, giving 3, negative for the backward
    // direction.
    EXPECT_EQ(Rows.CountAtExtent(10, 40, false), -3);
    // Far distances are sums, without walking every entry.
    EXPECT_EQ(Rows.Distance(0, 65536), 17 * 65536 - 3 * 17);
    EXPECT_EQ(Rows.IndexAtExtent(65530, 1000000, true), 65535);
}

} // namespace
} // namespace pendrel
