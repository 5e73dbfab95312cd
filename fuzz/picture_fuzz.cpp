// Fuzz target: picture decoding (BMP, PNG, JPEG by signature; ICO) must reject bad input with an error, never crash.
// links: pendrel_platform
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    pendrel::TBitmap bitmap;
    try {
        pendrel::DecodePicture(std::string_view(reinterpret_cast<const char*>(Data), Size), bitmap);
    } catch (const pendrel::EInvalidGraphic&) {
    }
    // Icons have no signature of their own: the same bytes go to the icon reader too.
    try {
        pendrel::DecodeIcon(std::string_view(reinterpret_cast<const char*>(Data), Size), bitmap);
    } catch (const pendrel::EInvalidGraphic&) {
    }
    return 0;
}
