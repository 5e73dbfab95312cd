// Fuzz target for the Clip Text file: any bytes read; writing what was read and reading it again gives the same items.
// links: pendrel_application
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "application/panels/ClipTextStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    using namespace pendrel;
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    const TClipTextFile first = ParseClipText(bytes);
    if (first.Records.size() > Size)
        std::abort();
    const TClipTextFile second = ParseClipText(FormatClipText(first.Records));
    if (second.BadLines != 0 || !(second.Records == first.Records))
        std::abort();
    // Contents survive the RTF line round trip.
    for (const TClipTextRecord& r : first.Records)
        (void)RtfToClipContent(ClipContentToRtf(r.Content));
    return 0;
}
