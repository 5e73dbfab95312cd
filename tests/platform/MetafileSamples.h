// Generated metafiles for tests: a 100x80 picture with a red rectangle (10,10-30,30), a blue ellipse
// (40,10-60,30) and a green 2x2 bitmap stretched to 70,10-78,18, as WMF and as EMF.
#pragma once

#include <cstdint>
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
    rec += WmfRecord(0x0000, {});
    std::string w;
    Put16(w, 1);
    Put16(w, 9);
    Put16(w, 0x0300);
    Put32(w, static_cast<uint32_t>((18 + rec.size()) / 2));
    Put16(w, 4);
    Put32(w, 64);
    Put16(w, 0);
    w += rec;
    if (!Placeable)
        return w;
    std::string h;
    Put32(h, 0x9AC6CDD7u);
    for (uint32_t v : {0u, 0u, 0u, 100u, 80u, 96u})
        Put16(h, v);
    Put32(h, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= static_cast<uint16_t>(static_cast<uint8_t>(h[i]) | (static_cast<uint8_t>(h[i + 1]) << 8));
    Put16(h, sum);
    return h + w;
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
    rec += EmfRecord(14, {0, 16, 20});
    const int records = 11;
    std::string h;
    Put32(h, 1);
    Put32(h, 88);
    for (int64_t v : {0, 0, 99, 79, 0, 0, 2646, 2117})
        Put32(h, static_cast<uint32_t>(v));
    Put32(h, 0x464D4520u);
    Put32(h, 0x10000);
    Put32(h, static_cast<uint32_t>(88 + rec.size()));
    Put32(h, records);
    Put16(h, 4);
    Put16(h, 0);
    for (int64_t v : {0, 0, 0, 1024, 768, 271, 203})
        Put32(h, static_cast<uint32_t>(v));
    return h + rec;
}

} // namespace pendrel::metafiletest
