// Generated metafiles for tests: a 100x80 picture with a red rectangle (10,10-30,30), a blue ellipse
// (40,10-60,30) and a green 2x2 bitmap stretched to 70,10-78,18, as WMF and as EMF.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pendrel::metafiletest {

inline void Put16(std::string& B, uint32_t V)
{
    B += static_cast<char>(V & 0xFF);
    B += static_cast<char>((V >> 8) & 0xFF);
}
inline void Put32(std::string& B, uint32_t V)
{
    Put16(B, V & 0xFFFF);
    Put16(B, V >> 16);
}

// A 2x2 24-bit DIB of one colour (B, G, R bytes): info header and pixels.
inline std::string SampleDibInfo()
{
    std::string d;
    for (uint32_t v : {40u, 2u, 2u})
        Put32(d, v);
    Put16(d, 1);
    Put16(d, 24);
    for (uint32_t v : {0u, 16u, 0u, 0u, 0u, 0u})
        Put32(d, v);
    return d;
}
inline std::string SampleDibBits()
{
    std::string row = std::string("\x00\xFF\x00\x00\xFF\x00\x00\x00", 8);
    return row + row;
}

// A WMF record: size in words, function, 16-bit parameters, then raw bytes.
inline std::string WmfRecord(uint16_t Function, const std::vector<int>& Params, const std::string& Raw = {})
{
    std::string body;
    for (int p : Params)
        Put16(body, static_cast<uint32_t>(p) & 0xFFFF);
    body += Raw;
    if (body.size() % 2)
        body += '\0';
    std::string r;
    Put32(r, static_cast<uint32_t>(3 + body.size() / 2));
    Put16(r, Function);
    return r + body;
}

// A Windows metafile of the records (without the end record), with a placeable header whose box is
// 0,0-W,H at 96 per inch when Placeable.
inline std::string WmfFile(const std::string& Records, bool Placeable, int W = 100, int H = 80)
{
    const std::string rec = Records + WmfRecord(0x0000, {});
    std::string w;
    Put16(w, 1);
    Put16(w, 9);
    Put16(w, 0x0300);
    Put32(w, static_cast<uint32_t>((18 + rec.size()) / 2));
    Put16(w, 8);
    Put32(w, 64);
    Put16(w, 0);
    w += rec;
    if (!Placeable)
        return w;
    std::string h;
    Put32(h, 0x9AC6CDD7u);
    for (uint32_t v : {0u, 0u, 0u, static_cast<uint32_t>(W), static_cast<uint32_t>(H), 96u})
        Put16(h, v);
    Put32(h, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= static_cast<uint16_t>(static_cast<uint8_t>(h[i]) | (static_cast<uint8_t>(h[i + 1]) << 8));
    Put16(h, sum);
    return h + w;
}

inline std::string SampleWmf(bool Placeable)
{
    std::string rec;
    rec += WmfRecord(0x020B, {0, 0});      // window origin
    rec += WmfRecord(0x020C, {80, 100});   // window extent (y, x)
    rec += WmfRecord(0x02FA, {5, 0, 0, 0, 0});  // null pen -> slot 0
    rec += WmfRecord(0x012D, {0});
    rec += WmfRecord(0x02FC, {0, 0x00FF, 0x0000, 0});  // red brush -> slot 1
    rec += WmfRecord(0x012D, {1});
    rec += WmfRecord(0x041B, {30, 30, 10, 10});  // rectangle (bottom, right, top, left)
    rec += WmfRecord(0x01F0, {1});
    rec += WmfRecord(0x02FC, {0, 0x0000, 0x00FF, 0});  // blue brush -> slot 1
    rec += WmfRecord(0x012D, {1});
    rec += WmfRecord(0x0418, {30, 60, 10, 40});  // ellipse
    // StretchDIB: rop SRCCOPY, usage, srcH, srcW, srcY, srcX, destH, destW, destY, destX, DIB.
    rec += WmfRecord(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 8, 8, 10, 70}, SampleDibInfo() + SampleDibBits());
    return WmfFile(rec, Placeable);
}

// A brush record of a solid colour (0x00BBGGRR) for WMF.
inline std::string WmfBrush(uint32_t Color) { return WmfRecord(0x02FC, {0, static_cast<int>(Color & 0xFFFF), static_cast<int>(Color >> 16), 0}); }

// 100x80: the window is ten times the box and a viewport is set (they cancel): a red square at 10,10-30,30.
// The viewport origin then moves 20 px right: a blue square at 30,50-50,70. The window extent doubles: a green
// ellipse at 80,10-100,30. A yellow pie (the upper right quarter of 10,40-40,70 would be beyond the squares,
// so it sits at 60,40-90,70), a magenta round rectangle 5,72-95,79 with 6x6 corners, and a cyan PatBlt at
// 70,32-99,38 follow.
inline std::string MappingWmf()
{
    std::string rec;
    rec += WmfRecord(0x0103, {8});               // anisotropic
    rec += WmfRecord(0x020B, {0, 0});
    rec += WmfRecord(0x020C, {800, 1000});
    rec += WmfRecord(0x020E, {40, 50});          // viewport extent 50 x 40
    rec += WmfRecord(0x02FA, {5, 0, 0, 0, 0});   // null pen, slot 0
    rec += WmfRecord(0x012D, {0});
    rec += WmfBrush(0x0000FF);                   // slot 1
    rec += WmfRecord(0x012D, {1});
    rec += WmfRecord(0x041B, {300, 300, 100, 100});
    rec += WmfRecord(0x0211, {0, 10});           // viewport origin +10 device units = 20 px
    rec += WmfRecord(0x01F0, {1});
    rec += WmfBrush(0xFF0000);
    rec += WmfRecord(0x012D, {1});
    rec += WmfRecord(0x041B, {700, 300, 500, 100});
    rec += WmfRecord(0x0410, {1, 2, 1, 2});      // window extent x 2/1, y 2/1
    rec += WmfRecord(0x01F0, {1});
    rec += WmfBrush(0x00FF00);
    rec += WmfRecord(0x012D, {1});
    rec += WmfRecord(0x0418, {600, 1600, 200, 1200});
    // Back to the first mapping for the rest.
    rec += WmfRecord(0x0410, {2, 1, 2, 1});
    rec += WmfRecord(0x0211, {0, -10});
    rec += WmfRecord(0x01F0, {1});
    rec += WmfBrush(0x00FFFF);
    rec += WmfRecord(0x012D, {1});
    // Pie: yEnd, xEnd, yStart, xStart, bottom, right, top, left (start at 3 o'clock, end at 12 o'clock).
    rec += WmfRecord(0x081A, {400, 750, 550, 900, 700, 900, 400, 600});
    rec += WmfRecord(0x01F0, {1});
    rec += WmfBrush(0xFF00FF);
    rec += WmfRecord(0x012D, {1});
    rec += WmfRecord(0x061C, {60, 60, 790, 950, 720, 50});  // round rectangle: height, width, b, r, t, l
    rec += WmfRecord(0x01F0, {1});
    rec += WmfBrush(0xFFFF00);
    rec += WmfRecord(0x012D, {1});
    rec += WmfRecord(0x061D, {0x0021, 0x00F0, 60, 290, 320, 700});  // PatBlt PATCOPY: rop, h, w, y, x
    return WmfFile(rec, true);
}

// 100x80, three pattern-brush squares: an 8x8 one-bit DIB pattern (top four rows set: blue, the rest red) at
// 0,0-40,40; a 2x2 green 24-bit DIB pattern (its average, green) at 50,0-90,40; an 8x8 one-bit bitmap pattern in
// the text colour (yellow, clear bits) and background colour (cyan, set bits) at 0,45-40,80.
inline std::string PatternWmf()
{
    std::string info;
    for (uint32_t v : {40u, 8u, 8u})
        Put32(info, v);
    Put16(info, 1);
    Put16(info, 1);
    for (uint32_t v : {0u, 32u, 0u, 0u, 2u, 0u})
        Put32(info, v);
    Put32(info, 0x00FF0000);  // entry 0: red (bytes blue, green, red, 0)
    Put32(info, 0x000000FF);  // entry 1: blue
    std::string bits;
    for (int row = 0; row < 8; ++row)  // bottom-up: the last four rows in the file are the top ones
        bits += row < 4 ? std::string(4, '\0') : std::string("\xFF\x00\x00\x00", 4);
    std::string bitmap16;
    for (uint32_t v : {0u, 8u, 8u, 2u})
        Put16(bitmap16, v);
    bitmap16 += std::string("\x01\x01", 2);
    for (int row = 0; row < 8; ++row)  // top-down
        bitmap16 += row < 4 ? std::string("\xFF\x00", 2) : std::string(2, '\0');
    std::string rec;
    rec += WmfRecord(0x02FA, {5, 0, 0, 0, 0});  // null pen, slot 0
    rec += WmfRecord(0x012D, {0});
    rec += WmfRecord(0x0142, {5, 0}, info + bits);  // slot 1
    rec += WmfRecord(0x012D, {1});
    rec += WmfRecord(0x041B, {40, 40, 0, 0});
    rec += WmfRecord(0x0142, {5, 0}, SampleDibInfo() + SampleDibBits());  // slot 2
    rec += WmfRecord(0x012D, {2});
    rec += WmfRecord(0x041B, {40, 90, 0, 50});
    rec += WmfRecord(0x0209, {0xFFFF, 0x0000});  // text colour yellow
    rec += WmfRecord(0x0201, {0xFF00, 0x00FF});  // background colour cyan
    rec += WmfRecord(0x0142, {3, 0}, bitmap16);  // slot 3
    rec += WmfRecord(0x012D, {3});
    rec += WmfRecord(0x041B, {80, 40, 45, 0});
    return WmfFile(rec, true);
}

// 100x80: a blue PolyPolygon of the square 10,10-50,50 and the square 20,20-40,40 inside it, in the alternate
// fill mode (the inner square is a hole) or the winding one (both run the same way: no hole).
inline std::string HolesWmf(bool Winding)
{
    std::string rec;
    rec += WmfRecord(0x02FA, {5, 0, 0, 0, 0});
    rec += WmfRecord(0x012D, {0});
    rec += WmfBrush(0xFF0000);
    rec += WmfRecord(0x012D, {1});
    rec += WmfRecord(0x0106, {Winding ? 2 : 1});
    rec += WmfRecord(0x0538, {2, 4, 4, 10, 10, 50, 10, 50, 50, 10, 50, 20, 20, 40, 20, 40, 40, 20, 40});
    return WmfFile(rec, true);
}

// An EMF record: type, size, 32-bit parameters, then raw bytes.
inline std::string EmfRecord(uint32_t Type, const std::vector<int64_t>& Params, const std::string& Raw = {})
{
    std::string body;
    for (int64_t p : Params)
        Put32(body, static_cast<uint32_t>(p));
    body += Raw;
    while (body.size() % 4)
        body += '\0';
    std::string r;
    Put32(r, Type);
    Put32(r, static_cast<uint32_t>(8 + body.size()));
    return r + body;
}

// An enhanced metafile of the records (without EOF): bounds 0,0-W-1,H-1, frame in hundredths of a millimetre
// for W x H pixels at 96 per inch, reference device 1024x768 pixels on 271x203 mm.
inline std::string EmfFile(const std::string& Records, int Handles, int W = 100, int H = 80)
{
    const std::string rec = Records + EmfRecord(14, {0, 16, 20});
    int records = 1;  // the header
    for (size_t at = 0; at + 8 <= rec.size(); ++records)
        at += static_cast<uint8_t>(rec[at + 4]) | (static_cast<uint8_t>(rec[at + 5]) << 8);
    std::string h;
    Put32(h, 1);
    Put32(h, 88);
    for (int64_t v : {int64_t{0}, int64_t{0}, int64_t{W - 1}, int64_t{H - 1}, int64_t{0}, int64_t{0},
                      (int64_t{W} * 254000 / 96 + 50) / 100, (int64_t{H} * 254000 / 96 + 50) / 100})
        Put32(h, static_cast<uint32_t>(v));
    Put32(h, 0x464D4520u);
    Put32(h, 0x10000);
    Put32(h, static_cast<uint32_t>(88 + rec.size()));
    Put32(h, static_cast<uint32_t>(records));
    Put16(h, static_cast<uint32_t>(Handles));
    Put16(h, 0);
    for (int64_t v : {0, 0, 0, 1024, 768, 271, 203})
        Put32(h, static_cast<uint32_t>(v));
    return h + rec;
}

inline std::string SampleEmf()
{
    std::string rec;
    rec += EmfRecord(38, {1, 5, 0, 0, 0});  // CreatePen ih 1: null
    rec += EmfRecord(37, {1});
    rec += EmfRecord(39, {2, 0, 0x0000FF, 0});  // red brush ih 2
    rec += EmfRecord(37, {2});
    rec += EmfRecord(43, {10, 10, 30, 30});
    rec += EmfRecord(39, {3, 0, 0xFF0000, 0});  // blue brush ih 3
    rec += EmfRecord(37, {3});
    rec += EmfRecord(42, {40, 10, 60, 30});
    // StretchDIBits: bounds, xDest, yDest, xSrc, ySrc, cxSrc, cySrc, offBmi, cbBmi, offBits, cbBits,
    // usage, rop, cxDest, cyDest; the DIB follows at byte 80.
    const std::string info = SampleDibInfo(), bits = SampleDibBits();
    rec += EmfRecord(81, {70, 10, 77, 17, 70, 10, 0, 0, 2, 2, 80, static_cast<int64_t>(info.size()),
                          80 + static_cast<int64_t>(info.size()), static_cast<int64_t>(bits.size()), 0, 0x00CC0020,
                          8, 8},
                     info + bits);
    return EmfFile(rec, 4);
}

inline uint32_t FloatBits(float F)
{
    uint32_t v;
    std::memcpy(&v, &F, sizeof v);
    return v;
}

// 100x80: a world transform doubling sizes puts a red square at 10,10-30,30; a quarter turn plus a move puts
// the 20x10 rectangle at 50,10-60,30 in blue. Without transform: anisotropic window 0,0-200,160 on viewport
// 100x80, halved by ScaleWindowExt to 100x80 again: a green pie (upper right quarter of 10,40-40,70), a magenta
// round rectangle 50,40-90,70 with 10x10 corners, a black PolylineTo from 5,75 to 95,75, a yellow PATCOPY
// BitBlt at 70,32-99,38, and the green 2x2 DIB by SetDIBitsToDevice at 2,2 (2x2 pixels).
inline std::string TransformEmf()
{
    std::string rec;
    rec += EmfRecord(38, {1, 5, 0, 0, 0});  // null pen ih 1
    rec += EmfRecord(37, {1});
    rec += EmfRecord(39, {2, 0, 0x0000FF, 0});
    rec += EmfRecord(37, {2});
    const auto f = [](float V) { return static_cast<int64_t>(FloatBits(V)); };
    rec += EmfRecord(35, {f(2), f(0), f(0), f(2), f(0), f(0)});  // SetWorldTransform: scale 2
    rec += EmfRecord(43, {5, 5, 15, 15});
    rec += EmfRecord(36, {f(1), f(0), f(0), f(1), f(0), f(0), 1});  // ModifyWorldTransform: identity
    rec += EmfRecord(40, {2});
    rec += EmfRecord(39, {2, 0, 0xFF0000, 0});
    rec += EmfRecord(37, {2});
    // A quarter turn: x' = -y + 60, y' = x + 10, set as identity then right-multiplied.
    rec += EmfRecord(36, {f(0), f(1), f(-1), f(0), f(60), f(10), 3});
    rec += EmfRecord(43, {0, 0, 20, 10});
    rec += EmfRecord(36, {f(1), f(0), f(0), f(1), f(0), f(0), 1});
    rec += EmfRecord(17, {8});                       // anisotropic
    rec += EmfRecord(9, {200, 160});                 // window extent
    rec += EmfRecord(11, {100, 80});                 // viewport extent
    rec += EmfRecord(32, {1, 2, 1, 2});              // ScaleWindowExt: x 1/2, y 1/2
    rec += EmfRecord(40, {2});
    rec += EmfRecord(39, {2, 0, 0x00FF00, 0});
    rec += EmfRecord(37, {2});
    rec += EmfRecord(47, {10, 40, 40, 70, 40, 55, 25, 40});  // Pie: box, start radial, end radial
    rec += EmfRecord(40, {2});
    rec += EmfRecord(39, {2, 0, 0xFF00FF, 0});
    rec += EmfRecord(37, {2});
    rec += EmfRecord(44, {50, 40, 90, 70, 20, 20});  // RoundRect
    rec += EmfRecord(38, {3, 0, 1, 0, 0x000000});    // black pen ih 3, width 1
    rec += EmfRecord(37, {3});
    rec += EmfRecord(27, {5, 75});                   // MoveToEx
    rec += EmfRecord(6, {0, 0, 0, 0, 1, 95, 75});    // PolylineTo: bounds, count, points
    rec += EmfRecord(40, {2});
    rec += EmfRecord(39, {2, 0, 0x00FFFF, 0});
    rec += EmfRecord(37, {2});
    // BitBlt without a source: bounds, x, y, cx, cy, rop, xSrc, ySrc, xform (6), bk colour, usage, 4 zero sizes.
    rec += EmfRecord(76, {0, 0, 0, 0, 70, 32, 29, 6, 0x00F00021, 0, 0, f(1), f(0), f(0), f(1), f(0), f(0), 0, 0,
                          0, 0, 0, 0});
    const std::string info = SampleDibInfo(), bits = SampleDibBits();
    // SetDIBitsToDevice: bounds, xDest, yDest, xSrc, ySrc, cx, cy, offBmi, cbBmi, offBits, cbBits, usage,
    // start scan, scans; the DIB follows at byte 76.
    rec += EmfRecord(80, {0, 0, 0, 0, 2, 2, 0, 0, 2, 2, 76, static_cast<int64_t>(info.size()),
                          76 + static_cast<int64_t>(info.size()), static_cast<int64_t>(bits.size()), 0, 0, 2},
                     info + bits);
    return EmfFile(rec, 4);
}

} // namespace pendrel::metafiletest
