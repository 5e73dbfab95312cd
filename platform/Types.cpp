// Basic types: system colours resolved through one fixed table, and rectangle arithmetic.
#include "platform/Types.h"

#include <algorithm>

namespace pendrel {

namespace {

// The classic system colours as #RRGGBB, by index; indices not listed are black.
uint32_t SystemColorRgb(unsigned index)
{
    // The index is the colour's low byte; indices not listed, such as 25 or anything above 30,
    // give black.
    switch (index) {
    case 0: case 4: case 10: case 11: case 15: case 19: case 22: case 30:
        return 0xD4D0C8;
    case 3: case 12: case 16: case 17:
        return 0x808080;
    case 5: case 9: case 14: case 20:
        return 0xFFFFFF;
    case 2: case 13: case 29:
        return 0x0A246A;
    case 1:
        return 0x3A6EA5;
    case 21:
        return 0x404040;
    case 24:
        return 0xFFFFE1;
    case 26:
        return 0x000080;
    case 27:
        return 0xA6CAF0;
    case 28:
        return 0xC0C0C0;
    default:
        return 0x000000;
    }
}

} // namespace

TColor ColorToRGB(TColor Color)
{
    // Only values whose whole high byte is 0xFF are system colours; clNone and clDefault have
    // other high bytes and come back unchanged.
    if ((static_cast<uint32_t>(Color) & 0xFF000000u) != 0xFF000000u)
        return Color;
    uint32_t rgb = SystemColorRgb(static_cast<uint32_t>(Color) & 0xFF);
    // The table keeps red in its high byte while TColor keeps red low, so the bytes are swapped:
    // clBtnFace (index 15) finds 0xD4D0C8 and returns 0xC8D0D4.
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B)
{
    // Since Right and Bottom are exclusive, rectangles that only touch (A.Right 10, B.Left 10)
    // give Left 10 and Right 10, which is empty.
    Dest = {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
    if (Dest.IsEmpty()) {
        Dest = {};
        return false;
    }
    return true;
}

bool UnionRect(TRect& Dest, const TRect& A, const TRect& B)
{
    // An empty input is ignored so it cannot stretch the union out to its corners; when both are
    // empty, Dest ends all zeros and the result is false.
    if (A.IsEmpty()) {
        Dest = B;
    } else if (B.IsEmpty()) {
        Dest = A;
    } else {
        Dest = {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
    }
    if (Dest.IsEmpty()) {
        Dest = {};
        return false;
    }
    return true;
}

void OffsetRect(TRect& R, int DX, int DY)
{
    R.Left += DX;
    R.Right += DX;
    R.Top += DY;
    R.Bottom += DY;
}

void InflateRect(TRect& R, int DX, int DY)
{
    R.Left -= DX;
    R.Right += DX;
    R.Top -= DY;
    R.Bottom += DY;
}

} // namespace pendrel
