// Basic types: colours, rectangles, points, sizes, sets, shift states and virtual-key codes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace pendrel {

// 0x00BBGGRR; a value whose high byte is 0xFF names a system colour by the index in its low byte.
using TColor = int32_t;

// The cast gives a negative int32_t; each system colour ORs its index into the low byte, keeping
// the high byte 0xFF, and index 25 has no constant here.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

// Plain colours are written as 0x00BBGGRR, so clRed is 0x0000FF and clBlue is 0xFF0000.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
// Their high bytes are neither 0 nor 0xFF: RGB never yields them, because its result stays at or
// below 0xFFFFFF, and ColorToRGB returns them unchanged.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// Each channel is masked to eight bits, so RGB(256, 0, 0) gives 0 rather than spilling into green.
constexpr TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
// On a system colour these getters read the index and zero bytes, not the colour:
// GetRValue(clBtnFace) is 15, so pass such a value through ColorToRGB first.
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

// A system colour becomes its RGB value from one fixed table; anything else passes unchanged.
TColor ColorToRGB(TColor Color);

struct TPoint {
    int X = 0;
    int Y = 0;
    // Defaulted equality compares the members in declaration order, X then Y.
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Right and Bottom are exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    // Width and Height go negative when the edges are reversed; IsEmpty counts a zero or negative
    // extent as empty, so Rect(5, 5, 5, 9) is empty.
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    TPoint TopLeft() const { return {Left, Top}; }
    TPoint BottomRight() const { return {Right, Bottom}; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // Edges are exclusive on the right and bottom: Rect(0, 0, 10, 10) contains Point(9, 9) but not
    // Point(10, 0).
    bool Contains(const TPoint& P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// Takes the four edges, not a width and height.
inline TRect Rect(int Left, int Top, int Right, int Bottom) { return {Left, Top, Right, Bottom}; }
inline TPoint Point(int X, int Y) { return {X, Y}; }
bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B);
bool UnionRect(TRect& Dest, const TRect& A, const TRect& B);
void OffsetRect(TRect& R, int DX, int DY);
void InflateRect(TRect& R, int DX, int DY);

// A set of the elements of an enumeration (at most 64 elements), as the published sets are.
template <class E>
class TSet {
    // Only enumeration types are accepted, since each element's underlying value picks its bit.
    static_assert(std::is_enum_v<E>);

public:
    // A default-constructed set is empty, with mask 0.
    constexpr TSet() = default;
    // Repeated elements set the same bit, so {ssShift, ssShift} equals {ssShift}.
    constexpr TSet(std::initializer_list<E> Elements)
    {
        for (E e : Elements)
            FBits |= Bit(e);
    }
    // Keeps the bits as given, including any above the enumeration's last element; the property
    // tables turn stored ordinals back into sets this way.
    static constexpr TSet FromBits(uint64_t Bits)
    {
        TSet s;
        s.FBits = Bits;
        return s;
    }
    // The raw mask, which is the form the property tables store a set in.
    constexpr uint64_t Bits() const { return FBits; }
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    // Include and Exclude change this set in place and return it, so calls chain, as in
    // s.Include(ssShift).Exclude(ssAlt).
    constexpr TSet& Include(E e)
    {
        FBits |= Bit(e);
        return *this;
    }
    constexpr TSet& Exclude(E e)
    {
        FBits &= ~Bit(e);
        return *this;
    }
    // Union, difference and intersection, each one bit operation on the two masks, returning a new
    // set.
    constexpr TSet operator+(TSet o) const { return FromBits(FBits | o.FBits); }
    constexpr TSet operator-(TSet o) const { return FromBits(FBits & ~o.FBits); }
    constexpr TSet operator*(TSet o) const { return FromBits(FBits & o.FBits); }
    constexpr TSet& operator+=(TSet o)
    {
        FBits |= o.FBits;
        return *this;
    }
    constexpr TSet& operator-=(TSet o)
    {
        FBits &= ~o.FBits;
        return *this;
    }
    friend constexpr bool operator==(TSet, TSet) = default;

private:
    // Element e sets bit static_cast<unsigned>(e), so every element's value must be below 64 for
    // the shift to be defined.
    static constexpr uint64_t Bit(E e) { return uint64_t{1} << static_cast<unsigned>(e); }
    uint64_t FBits = 0;
};

// Elements take bits 0 to 6 in declaration order: {ssShift, ssCtrl} has Bits() equal to 5.
enum class TShiftStateElement { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateElement>;
constexpr auto ssShift = TShiftStateElement::ssShift;
constexpr auto ssAlt = TShiftStateElement::ssAlt;
constexpr auto ssCtrl = TShiftStateElement::ssCtrl;
constexpr auto ssLeft = TShiftStateElement::ssLeft;
constexpr auto ssRight = TShiftStateElement::ssRight;
constexpr auto ssMiddle = TShiftStateElement::ssMiddle;
constexpr auto ssDouble = TShiftStateElement::ssDouble;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Font styles as the published sets name them.
enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
// fsBold is bit 0 through fsStrikeOut at bit 3, so {fsBold, fsUnderline} has mask 5.
constexpr auto fsBold = TFontStyle::fsBold;
constexpr auto fsItalic = TFontStyle::fsItalic;
constexpr auto fsUnderline = TFontStyle::fsUnderline;
constexpr auto fsStrikeOut = TFontStyle::fsStrikeOut;

// Horizontal alignment: left 0, right 1, centre 2.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Writes Value into Field when they differ; True when Field changed (the setters' test).
template <class T>
bool Store(T& Field, const T& Value)
{
    // T needs operator==; storing the same value twice returns true the first time and false the
    // second, and the second call leaves Field untouched.
    if (Field == Value)
        return false;
    Field = Value;
    return true;
}

// Virtual-key codes, numbered as the keyboard messages number them.
namespace vk {
// Codes are uint16_t, and the mouse buttons share this numbering with the keys.
constexpr uint16_t VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04;
constexpr uint16_t VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D;
constexpr uint16_t VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14;
constexpr uint16_t VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
constexpr uint16_t VK_SELECT = 0x29, VK_PRINT = 0x2A, VK_EXECUTE = 0x2B, VK_SNAPSHOT = 0x2C;
constexpr uint16_t VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
constexpr uint16_t VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D;
// Keypad digits run consecutively, so VK_NUMPAD0 + n is the key for digit n, for n from 0 to 9.
constexpr uint16_t VK_NUMPAD0 = 0x60, VK_NUMPAD1 = 0x61, VK_NUMPAD2 = 0x62, VK_NUMPAD3 = 0x63, VK_NUMPAD4 = 0x64;
constexpr uint16_t VK_NUMPAD5 = 0x65, VK_NUMPAD6 = 0x66, VK_NUMPAD7 = 0x67, VK_NUMPAD8 = 0x68, VK_NUMPAD9 = 0x69;
constexpr uint16_t VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F;
// Function keys run consecutively: VK_F1 + (n - 1) is Fn for n from 1 to 12.
constexpr uint16_t VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75;
constexpr uint16_t VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B;
constexpr uint16_t VK_NUMLOCK = 0x90, VK_SCROLL = 0x91;
// Left and right pairs alternate, the left key on the even code and the right key on the odd one.
constexpr uint16_t VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5;
constexpr uint16_t VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE;
constexpr uint16_t VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE;
} // namespace vk

} // namespace pendrel
