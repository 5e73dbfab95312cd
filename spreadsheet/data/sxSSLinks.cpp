// Links from a sheet's data to its book: the font service in force and the screen resolution.
#include "spreadsheet/data/sxSSLinks.h"

namespace pendrel {

namespace {
std::unique_ptr<IsxSSFontService>& FontServiceSlot()
{
    static std::unique_ptr<IsxSSFontService> Service;
    return Service;
}
int& DpiSlot()
{
    static int Dpi = 96;
    return Dpi;
}
} // namespace

void IsxSSFontService::CharWidths(uintptr_t Handle, std::array<int, 256>& Widths, int& Height)
{
    for (int b = 0; b < 256; ++b)
        Widths[static_cast<size_t>(b)] = TextExtent(Handle, std::string(1, static_cast<char>(b))).cx;
    Height = TextExtent(Handle, "Wg").cy;
}

IsxSSFontService* SSFontService() { return FontServiceSlot().get(); }

std::unique_ptr<IsxSSFontService> SetSSFontService(std::unique_ptr<IsxSSFontService> Service)
{
    std::unique_ptr<IsxSSFontService> Old = std::move(FontServiceSlot());
    FontServiceSlot() = std::move(Service);
    return Old;
}

int SSScreenPixelsPerInchY() { return DpiSlot(); }

void SetSSScreenPixelsPerInchY(int Dpi) { DpiSlot() = Dpi > 0 ? Dpi : 96; }

} // namespace pendrel
