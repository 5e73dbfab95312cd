// The palette picker and small controls: layout, colour mapping, notifications, keys, the drop-down and the format list.
#include <gtest/gtest.h>

#include "platform/EditorHost.h"
#include "platform/PopupWindow.h"
#include "spreadsheet/control/sxSSCtrls.h"

using namespace pendrel;

namespace {

// A colour panel on a headless host of a given size. The handle is marked allocated and the layout
// is computed in the constructor, and Changes counts OnChange calls.
struct Panel {
    THeadlessHost Host;
    TsxSSColorPanel P{Host};
    int Changes = 0;
    Panel(int W, int H, bool Brushes) : Host(W, H)
    {
        Host.SetHandleAllocated(true);
        P.SetIncludeBrushes(Brushes);
        P.OnChange = [this] { ++Changes; };
        P.ViewInfo().Calculate();
    }
    void Key(uint16_t K)
    {
        P.KeyDown(K, {});
    }
    // The hot item as a keyboard position without fill styles.
    int HotPos()
    {
        auto& v = P.ViewInfo();
        if (v.HotKind == ikAutomatic)
            return 0;
        return v.HotKind == ikColor ? v.HotIndex + 1 : -1;
    }
};

} // namespace

TEST(SSColorBox, WorkedLayouts)
{
    Panel plain(158, 181, false);
    const auto& v = plain.P.ViewInfo();
    // At width 158 the colour cells are 13 wide with 8 per row, from x 6 to 152. Index 40 is the
    // first cell below the separator at y 129.
    EXPECT_EQ(v.AutomaticButton, (TRect{6, 6, 152, 30}));
    EXPECT_EQ(v.ColorCells[0], (TRect{6, 37, 19, 49}));
    EXPECT_EQ(v.ColorCells[7], (TRect{139, 37, 152, 49}));
    ASSERT_EQ(v.Separators.size(), 1u);
    EXPECT_EQ(v.Separators[0], (TRect{6, 129, 152, 130}));
    EXPECT_EQ(v.ColorCells[40], (TRect{6, 137, 19, 149}));
    EXPECT_TRUE(v.FillStyleCells.empty());

    // With brushes, 18 fill-style cells take the top, which pushes the automatic button down to y
    // 102 and adds a second separator.
    Panel brushes(158, 280, true);
    const auto& w = brushes.P.ViewInfo();
    ASSERT_EQ(w.FillStyleCells.size(), 18u);
    EXPECT_EQ(w.FillStyleCells[0], (TRect{6, 7, 25, 27}));
    EXPECT_EQ(w.AutomaticButton, (TRect{6, 102, 152, 129}));
    EXPECT_EQ(w.Separators.size(), 2u);
}

TEST(SSColorBox, ColourMappingGoesThroughTheTable)
{
    EXPECT_EQ(ColorToCellIndex(56), 56);
    EXPECT_EQ(ColorToCellIndex(57), 57);
    // Colours 56 and 57 keep their index, while 248 goes to cell 58.
    EXPECT_EQ(ColorToCellIndex(248), 58);  // 248 + 8 wraps to 0
    Panel p(158, 181, false);
    p.P.SetAutomaticColor(57);
    struct Case {
        uint8_t Written, Position, Read;
    };
    // Each case writes a colour, then checks the cell it selects and the colour read back. For
    // example, 32 selects position 29 but still reads as 32.
    for (const Case& c : {Case{8, 8, 8}, Case{32, 29, 32}, Case{0, 0, 0}, Case{55, 7, 55}}) {
        p.P.SetSelectedColor(c.Written);
        EXPECT_EQ(p.P.ViewInfo().SelectedColor, c.Position) << int(c.Written);
        EXPECT_EQ(p.P.SelectedColor(), c.Read) << int(c.Written);
    }
}

TEST(SSColorBox, AutomaticColourSelectsTheButtonSilently)
{
    Panel p(158, 181, false);
    p.P.SetAutomaticColor(57);
    p.Changes = 0;
    // Writing the automatic colour selects the button with no cell selected, raises no OnChange
    // and reads back as 64.
    p.P.SetSelectedColor(57);
    EXPECT_EQ(p.Changes, 0);
    EXPECT_EQ(p.P.ViewInfo().SelectedColor, sxNoItem);
    EXPECT_EQ(p.P.SelectedColor(), 64);

    // With automatic set to 0, 57 is an ordinary colour again and reads back as itself.
    p.P.SetAutomaticColor(0);
    p.P.SetSelectedColor(57);
    EXPECT_EQ(p.P.SelectedColor(), 57);
    p.P.SetSelectedColor(248);
    EXPECT_EQ(p.P.ViewInfo().SelectedColor, 58);
    EXPECT_EQ(p.P.SelectedColor(), 248);
}

TEST(SSColorBox, NotificationsOnWritesAndClicks)
{
    Panel p(158, 181, false);
    p.P.SetAutomaticColor(57);
    p.P.SetSelectedColor(8);
    p.Changes = 0;
    // Writing the colour that is already selected still raises OnChange.
    p.P.SetSelectedColor(8);  // unchanged, still reported
    EXPECT_EQ(p.Changes, 1);

    // A click that changes the selection reports twice, one that does not once.
    const TRect cell3 = p.P.ViewInfo().ColorCells[3];
    p.Changes = 0;
    p.P.MouseDown(TMouseButton::mbLeft, {}, cell3.Left + 2, cell3.Top + 2);
    EXPECT_EQ(p.Changes, 2);
    EXPECT_EQ(p.P.ViewInfo().SelectedColor, 3);
    p.Changes = 0;
    p.P.MouseDown(TMouseButton::mbLeft, {}, cell3.Left + 2, cell3.Top + 2);
    EXPECT_EQ(p.Changes, 1);
    // A click on nothing reports nothing.
    p.Changes = 0;
    // The panel's bottom-right pixel is on no item.
    p.P.MouseDown(TMouseButton::mbLeft, {}, 157, 180);
    EXPECT_EQ(p.Changes, 0);
}

TEST(SSColorBox, HigherIndexWinsNearTwoCells)
{
    // On a 100-pixel panel the grown cells 0 and 1 overlap at x 13 and 14.
    Panel p(100, 120, false);
    const auto& v = p.P.ViewInfo();
    // Each cell's hit area reaches 3 pixels past its edges. Here the grown cells 0 and 1 overlap,
    // so the point 2 pixels left of cell 1 lies in both.
    ASSERT_GT(v.ColorCells[0].Right + 3, v.ColorCells[1].Left - 3);
    const int x = v.ColorCells[1].Left - 2, y = v.ColorCells[0].Top + 1;
    int index = 0;
    EXPECT_EQ(p.P.ViewInfo().HitTest(x, y, index), ikColor);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(p.P.ViewInfo().HitTest(v.AutomaticButton.Left + 1, v.AutomaticButton.Top + 1, index), ikAutomatic);
}

TEST(SSColorBox, KeysMoveTheHotItemWithWrap)
{
    Panel p(158, 181, false);
    struct Case {
        int From;  // keyboard position: 0 the automatic button, 1-56 the colour cells
        uint16_t Key;
        int To;
    };
    // Keys 37 to 40 are left, up, right and down. Up from the top row clamps to position 1, except
    // from 0 or 1, which wrap to 56. Down from 0 goes to 1, and otherwise moves 8 positions.
    const Case cases[] = {
        {0, 38, 56},  {1, 38, 56},  {2, 38, 1},   {8, 38, 1},  {9, 38, 1},  {20, 38, 12},
        {0, 40, 1},   {1, 40, 9},   {49, 40, 0},  {56, 40, 0}, {56, 39, 0}, {0, 37, 56},
    };
    for (const Case& c : cases) {
        if (c.From == 0)
            p.P.ViewInfo().SetHotItem(ikAutomatic, 0);
        else
            p.P.ViewInfo().SetHotItem(ikColor, c.From - 1);
        p.Key(c.Key);
        // Position 49 + 8 = 57 wraps past the last position to the automatic button.
        EXPECT_EQ(p.HotPos(), c.To) << c.From << " key " << c.Key;
    }
    // Enter selects the hot item; without one, "Automatic".
    p.P.ViewInfo().SetHotItem(ikColor, 5);
    // Key 13 is Enter.
    p.Key(13);
    EXPECT_EQ(p.P.ViewInfo().SelectedColor, 5);
    p.P.ViewInfo().SetHotItem(ikNone, sxNoItem);
    p.Key(13);
    EXPECT_EQ(p.P.ViewInfo().SelectedColor, sxNoItem);
}

TEST(SSColorBox, BrushReadsSolidWithoutFillStyles)
{
    Panel p(158, 181, false);
    // Without fill styles the panel reports solid whatever was stored. Turning brushes on shows
    // the stored Gray50 again.
    p.P.SetSelectedBrush(TsxSSFillStyle::fsGray50);
    EXPECT_EQ(p.P.SelectedBrush(), TsxSSFillStyle::fsSolid);
    p.P.SetIncludeBrushes(true);
    EXPECT_EQ(p.P.SelectedBrush(), TsxSSFillStyle::fsGray50);
}

TEST(SSColorBox, ComboDropsDownAndStaysOpenOnChoice)
{
    THeadlessHost host(151, 23);
    host.SetHandleAllocated(true);
    TsxSSColorComboBox combo(host);
    int changes = 0;
    combo.OnChange = [&] { ++changes; };
    auto& popup = dynamic_cast<THeadlessHostPopup&>(combo.Popup());
    // The drop-down is sized for the panel with brushes. Turning brushes off later shortens it to
    // a bottom of 180.
    EXPECT_EQ(popup.HostBounds(), (TRect{7, 5, 165, 285}));
    EXPECT_EQ(popup.ClientSize(), (TSize{168, 290}));
    EXPECT_FALSE(popup.Shown());

    // Key 40 (down) opens the drop-down and presses the combo box.
    uint16_t down = 40;
    combo.KeyDown(down, {});
    EXPECT_TRUE(popup.Shown());
    EXPECT_TRUE(combo.Pressed());
    // Choosing a colour in the drop-down reports through the combo box and leaves it open.
    TsxSSColorPanel& panel = combo.Panel();
    const TRect cell = panel.ViewInfo().ColorCells[10];
    panel.MouseDown(TMouseButton::mbLeft, {}, cell.Left + 1, cell.Top + 1);
    // As with a direct click, a click that changes the selection reports twice.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(popup.Shown());
    EXPECT_EQ(combo.SelectedColor(), panel.SelectedColor());
    // A key the panel does not use closes the drop-down.
    uint16_t other = 'A';
    panel.KeyDown(other, {});
    EXPECT_FALSE(popup.Shown());
    EXPECT_FALSE(combo.Pressed());

    combo.SetIncludeBrushes(false);
    EXPECT_EQ(popup.HostBounds(), (TRect{7, 5, 165, 180}));
}

TEST(SSColorBox, StyleListReportsItsFirstEntry)
{
    THeadlessListHost list;
    TsxSSStyleListBox box(list);
    std::vector<int> reported;
    box.OnSelectFormat = [&](TsxSSStyleListBox&, int F) { reported.push_back(F); };
    const TsxSSFormatEntry entries[] = {{"0", 0, 1}, {"0.00", 0, 2}, {"#,##0", 0, 3}};
    // Setting items reports the third field of the first entry (1) right away and leaves
    // StoredIndex at -1.
    box.SetItems(entries, 2);
    EXPECT_TRUE(list.Visible());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(reported, std::vector<int>{1});
    EXPECT_EQ(box.StoredIndex(), -1);
    // Clicking the entry at index 2 reports its value, 3.
    box.SelectItem(2);
    box.ItemClick();
    EXPECT_EQ(reported, (std::vector<int>{1, 3}));
    // A null list with -1 hides the list and empties the entries.
    box.SetItems(nullptr, -1);
    EXPECT_FALSE(list.Visible());
    EXPECT_TRUE(box.Entries().empty());
}
