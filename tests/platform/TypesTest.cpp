// Basic types: the fixed system colour table, rectangles with exclusive edges, sets.
#include <gtest/gtest.h>

#include "platform/Types.h"

namespace pendrel {
namespace {

// Every system colour index 0..255 goes through ColorToRGB. Listed indices must give their RGB,
// all others black, and the result's high byte must be zero, making it a plain RGB colour.
TEST(TypesColor, SystemColoursResolveThroughTheFixedTable)
{
    // Index -> #RRGGBB; every index 0..255 not listed is black.
    struct Row {
        std::vector<int> indices;
        uint32_t rgb;
    };
    const Row rows[] = {
        {{0, 4, 10, 11, 15, 19, 22, 30}, 0xD4D0C8},
        {{3, 12, 16, 17}, 0x808080},
        {{5, 9, 14, 20}, 0xFFFFFF},
        {{2, 13, 29}, 0x0A246A},
        {{1}, 0x3A6EA5},
        {{21}, 0x404040},
        {{24}, 0xFFFFE1},
        {{26}, 0x000080},
        {{27}, 0xA6CAF0},
        {{28}, 0xC0C0C0},
    };
    // Zero initialization means any index no row names expects 0, which is black.
    uint32_t expect[256] = {};
    for (const Row& r : rows)
        for (int i : r.indices)
            expect[i] = r.rgb;
    for (int i = 0; i < 256; ++i) {
        TColor c = ColorToRGB(clSystemColor | i);
        // TColor holds red in the low byte (0x00BBGGRR), so the parts are rebuilt as 0xRRGGBB to
        // compare with the table. 0x0A246A, for example, is stored as 0x6A240A.
        uint32_t rgb = (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        EXPECT_EQ(rgb, expect[i]) << "index " << i;
        EXPECT_EQ(static_cast<uint32_t>(c) >> 24, 0u) << i;
    }
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(0xD4, 0xD0, 0xC8));
    EXPECT_EQ(ColorToRGB(clHighlight), 0x6A240A);  // 0x00BBGGRR
}

// Values without the system-colour flag pass unchanged, including clNone, clDefault and a colour
// whose high byte is 0x02.
TEST(TypesColor, OtherValuesPassUnchanged)
{
    for (TColor c : {clNone, clDefault, clBlack, clWhite, clRed, RGB(1, 2, 3), static_cast<TColor>(0x02123456)})
        EXPECT_EQ(ColorToRGB(c), c);
    EXPECT_EQ(GetRValue(RGB(10, 20, 30)), 10);
    EXPECT_EQ(GetGValue(RGB(10, 20, 30)), 20);
    EXPECT_EQ(GetBValue(RGB(10, 20, 30)), 30);
}

// Right and bottom edges are exclusive: width 30 - 10 = 20 and height 50 - 20 = 30, so points at x
// = 30 or y = 50 fall outside. A zero width makes a rectangle empty.
TEST(TypesRect, EdgesAreExclusive)
{
    TRect r = Rect(10, 20, 30, 50);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 30);
    EXPECT_TRUE(r.Contains(Point(10, 20)));
    EXPECT_FALSE(r.Contains(Point(30, 20)));
    EXPECT_FALSE(r.Contains(Point(10, 50)));
    EXPECT_TRUE(Rect(0, 0, 0, 5).IsEmpty());

    TRect d;
    // Overlap is the larger left and top with the smaller right and bottom: max(10,25)=25,
    // max(20,0)=20, min(30,100)=30, min(50,21)=21.
    EXPECT_TRUE(IntersectRect(d, r, Rect(25, 0, 100, 21)));
    EXPECT_EQ(d, Rect(25, 20, 30, 21));
    // Touching rectangles share no pixel.
    EXPECT_FALSE(IntersectRect(d, r, Rect(30, 20, 40, 50)));
    // When nothing overlaps, the call returns false and resets the destination to an empty TRect.
    EXPECT_EQ(d, TRect{});
    EXPECT_TRUE(UnionRect(d, r, Rect(0, 0, 1, 1)));
    EXPECT_EQ(d, Rect(0, 0, 30, 50));
    // An empty rectangle adds nothing to a union, so the result is r itself rather than stretching
    // to the origin.
    EXPECT_TRUE(UnionRect(d, TRect{}, r));
    EXPECT_EQ(d, r);
    OffsetRect(d, -10, 5);
    EXPECT_EQ(d, Rect(0, 25, 20, 55));
    // Each side moves by the amounts given: dx 2 pushes left and right out by 2, and dy -1 pulls
    // top and bottom in by 1, so (0,25,20,55) becomes (-2,26,22,54).
    InflateRect(d, 2, -1);
    EXPECT_EQ(d, Rect(-2, 26, 22, 54));
}

// Include and Exclude chain. * is intersection and - is difference. Bold and underline set bits 0
// and 2 of the style mask.
TEST(TypesSet, ShiftStateOperations)
{
    TShiftState s{ssShift, ssCtrl};
    EXPECT_TRUE(s.Contains(ssShift));
    EXPECT_FALSE(s.Contains(ssAlt));
    s.Include(ssAlt).Exclude(ssShift);
    EXPECT_EQ(s, (TShiftState{ssAlt, ssCtrl}));
    EXPECT_EQ((s * TShiftState{ssCtrl, ssDouble}), TShiftState{ssCtrl});
    EXPECT_EQ((s - TShiftState{ssAlt, ssCtrl}).Empty(), true);
    EXPECT_EQ((TFontStyles{fsBold, fsUnderline}.Bits()), 0b101u);
}

} // namespace
} // namespace pendrel
