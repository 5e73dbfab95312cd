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
