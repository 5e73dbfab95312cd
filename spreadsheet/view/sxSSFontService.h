// Fonts of the workbook engine on the platform: one shared face per font description, with its per-byte advances.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Graphics.h"
#include "spreadsheet/data/sxSSLinks.h"

namespace pendrel {

// The style layer's font service over TFont. Equal font requests share one handle (counted);
// handles stay valid for the service's life, so a wrapper holding one never dangles.
class TsxSSFontService : public IsxSSFontService {
public:
    uintptr_t CreateFont(const TsxSSLogFont& Font) override;
    void DeleteFont(uintptr_t Handle) override;
    TSize TextExtent(uintptr_t Handle, const std::string& Text) override;
    void CharWidths(uintptr_t Handle, std::array<int, 256>& Widths, int& Height) override;
    const TFont* PlatformFont(uintptr_t Handle) override;

    // The handle for a platform font (shared, not counted: it lives as long as the service).
    uintptr_t HandleOf(const TFont& Font);
    int FontCount() const { return static_cast<int>(FFonts.size()); }
    int UseCount(uintptr_t Handle) const;

private:
    struct TEntry {
        TsxSSLogFont Log;
        TFont Font;
        std::array<int, 256> Widths{};
        int Height = 0;
        int Uses = 0;
    };
    TEntry* Entry(uintptr_t Handle) const;
    uintptr_t Find(const TsxSSLogFont& Font);
    std::vector<std::unique_ptr<TEntry>> FFonts;
};

// The log font that draws a platform font.
TsxSSLogFont LogFontOf(const TFont& Font);

} // namespace pendrel
