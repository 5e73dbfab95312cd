// Fuzz target: metafile bytes are loaded (WMF or EMF) and played on a 64x64 bitmap; bad input is refused or skipped, never a crash.
// links: pendrel_platform
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    pendrel::TMetafile m;
    try {
        m.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const pendrel::EInvalidGraphic&) {
        return 0;
    }
    pendrel::TBitmap target(64, 64);
    m.Draw(target.Canvas(), {0, 0, 64, 64});
    // A stretched play of the same records, as a selected picture in a text row draws it.
    m.Draw(target.Canvas(), {-10, 5, 200, 30});
    (void)m.SavedBytes();
    return 0;
}
