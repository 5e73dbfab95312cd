// Font manager: every font measured once (256 byte widths and nine metrics), for text widths and fitting.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Graphics.h"

namespace pendrel {

// Indices into TEasyFontRecord::Metrics, in the record's order.
enum TEasyFontMetric {
    fmOverhang,
    fmAscent,
    fmDescent,
    fmAveCharWidth,
    fmHeight,
    fmMaxCharWidth,
    fmSubscriptSize,
    fmSubscriptOffset,
    fmSuperscriptOffset
};

// One measured font, keyed by the font's description (family, pixel size, weight, italic,
// underline, strike-out, pitch), so that equal fonts share a record and a changed font gets its own.
struct TEasyFontRecord {
    std::string Font;
    std::array<int, 9> Metrics{};
    std::array<int, 256> Widths{};
};

// The records, ordered by key.
class TEasyFontList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const TEasyFontRecord& Items(int Index) const { return *FItems.at(static_cast<size_t>(Index)); }
    // Index of Key, or -(insertion point) - 1.
    int Find(std::string_view Key) const;
    int Insert(int Index, std::unique_ptr<TEasyFontRecord> Record);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TEasyFontRecord>> FItems;
};

class TEasyFontManager {
public:
    // The sum of the widths of the first Length bytes; Info receives the font's record.
    int TextWidth(const TFont& Font, const char* Text, int Length, const TEasyFontRecord*& Info);
    int TextWidth(const TFont& Font, std::string_view Text);
    int TextWidth(const TFont& Font, const char* Text, int Length);
    // How many of the first Length bytes fit into MaxWidth; Width receives their width. The first
    // byte that does not fit still counts without Exact when more than half of it fits.
    int TextFit(const TFont& Font, const char* Text, int Length, int& Width, bool Exact, int MaxWidth);
    const TEasyFontRecord& FontInfo(const TFont& Font);

    // How many fonts were measured (each once).
    int MeasureCount() const { return FMeasureCount; }
    int FontCount() const { return FList.Count(); }

private:
    const TEasyFontRecord& Lookup(const TFont& Font);
    TEasyFontList FList;
    int FLastIndex = -1;
    int FMeasureCount = 0;
};

// The program's one font manager.
TEasyFontManager& FontManager();

} // namespace pendrel
